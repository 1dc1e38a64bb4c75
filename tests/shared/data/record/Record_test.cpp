/*
 * Exercises TKRecord over the live table r5_item, which is described by a mapping file written
 * into the fixture's temporary folder. Each test loads the mapping with prepare. It then either
 * opens a stored row by id into the value buffers, or fills the buffers with fill and calls Append
 * or Update. Both writes first run the statement from GenerateCheckRepeatSql and refuse with the
 * Repeated note when that statement finds a row. Several cases inspect the statement itself to pin
 * how keys, GUID references, check-box columns and dates enter it and how text is quoted.
 */
#include "EntryControls.h"
#include "KEdit.h"
#include "Record.h"
#include "RecordTestSupport.h"

#include <QWidget>

using namespace recordtest;

namespace {

// This is the error note text that a refused Append or Update leaves; tests compare notes against
// it.
const QString Repeated = QStringLiteral("已存在相同记录");

// The table r5_item: a text key, a natural key, a GUID reference, a bit and
// an int check-box column, and the two dates the duplicate check skips.
class RecordTest : public ServerTest {
protected:
    // The table is created once per suite, and SetUp only resets its rows.
    static void SetUpTestSuite() {
        ServerTest::SetUpTestSuite();
        run(QStringLiteral("create table r5_item(id varchar(38) primary key, code varchar(20),"
                           " name varchar(40), parent_id varchar(38), enabled bit, mark int,"
                           " create_date datetime, modify_date datetime)"));
    }
    void SetUp() override {
        ServerTest::SetUp();
        run(QStringLiteral("delete from r5_item"));
        // There are two seed rows. {I1} has a quoted name, a parent, a ticked bit and mark -1.
        // {I2} has no parent and both flags cleared. Tests rely on these values and on a starting
        // count of 2.
        run(QStringLiteral("insert into r5_item values"
                           "('{I1}','A01','O''Hara trading','{P1}',1,-1,'2020-01-01 08:00:00',"
                           "'2020-01-02 08:00:00'),"
                           "('{I2}','A02','Beijing branch',null,0,0,'2021-01-01 08:00:00',"
                           "'2021-01-02 08:00:00')"));
    }

    // The mapping of r5_item. The id takes its value from the buffer on
    // insert; the others from controls named after them (Insert and Update
    // entries), the dates from the server.
    QString itemMapping() {
        // The table-level properties give the caption, the table, the natural key, the primary key
        // and the provider the record's dataset takes on load.
        QString children = QStringLiteral(
            "<Property Name=\"Property\"><Caption>项目</Caption><Table>r5_item</Table>"
            "<NatureKey>code</NatureKey><PrimaryKey>id</PrimaryKey>"
            "<Provider>dspPublic</Provider></Property>");
        // The id column has only an Insert entry, #NewId, with no Update or Display entry.
        children +=
            column({QStringLiteral("Field"), QStringLiteral("id"), QStringLiteral("DataType"),
                    QStringLiteral("varchar"), QStringLiteral("Insert"), QStringLiteral("#NewId")});
        // code and name use controls of the same name for both operations and are displayed.
        for (const char *name : {"code", "name"})
            children +=
                column({QStringLiteral("Field"), QLatin1String(name), QStringLiteral("DataType"),
                        QStringLiteral("varchar"), QStringLiteral("Insert"), QLatin1String(name),
                        QStringLiteral("Update"), QLatin1String(name), QStringLiteral("Display"),
                        QLatin1String(name)});
        // parent_id is a GUID column whose control is named parentid rather than after the field.
        children += column({QStringLiteral("Field"), QStringLiteral("parent_id"),
                            QStringLiteral("DataType"), QStringLiteral("uniqueidentifier"),
                            QStringLiteral("Insert"), QStringLiteral("parentid"),
                            QStringLiteral("Update"), QStringLiteral("parentid")});
        // Both check-box columns carry Check -1, but the bit and int types make the check
        // statement convert their buffers differently, as the RecordCheckTest cases show.
        children +=
            column({QStringLiteral("Field"), QStringLiteral("enabled"), QStringLiteral("DataType"),
                    QStringLiteral("bit"), QStringLiteral("Check"), QStringLiteral("-1"),
                    QStringLiteral("Insert"), QStringLiteral("enabled"), QStringLiteral("Update"),
                    QStringLiteral("enabled")});
        children +=
            column({QStringLiteral("Field"), QStringLiteral("mark"), QStringLiteral("DataType"),
                    QStringLiteral("int"), QStringLiteral("Check"), QStringLiteral("-1"),
                    QStringLiteral("Insert"), QStringLiteral("mark"), QStringLiteral("Update"),
                    QStringLiteral("mark")});
        // The dates take *getdate() on insert and update, and the check statement leaves them out.
        for (const char *name : {"create_date", "modify_date"})
            children += column({QLatin1String("Field"), QLatin1String(name),
                                QStringLiteral("DataType"), QStringLiteral("datetime"),
                                QStringLiteral("Insert"), QStringLiteral("*getdate()"),
                                QStringLiteral("Update"), QStringLiteral("*getdate()")});
        // The returned path is what LoadMappingFile reads.
        return writeMapping(QStringLiteral("item.dm"), document(children));
    }

    // The record is pointed at the suite's server before the mapping is loaded, and a failed load
    // fails the test.
    void prepare(TKRecord &record) {
        record.SetRemoteServer(GetConnection()->RemoteServer());
        ASSERT_TRUE(record.LoadMappingFile(itemMapping()));
    }
    // Buffers of a new row.
    static void fill(TKRecord &record, const QString &id, const QString &code, const QString &name,
                     const QString &parent, const QString &enabled, const QString &mark) {
        // Buffers are keyed by field name, not control name, so parent_id is set here although its
        // control is parentid; the date buffers are never set.
        record.SetValues(QStringLiteral("id"), id);
        record.SetValues(QStringLiteral("code"), code);
        record.SetValues(QStringLiteral("name"), name);
        record.SetValues(QStringLiteral("parent_id"), parent);
        record.SetValues(QStringLiteral("enabled"), enabled);
        record.SetValues(QStringLiteral("mark"), mark);
    }
};

} // namespace

TEST_F(RecordTest, LoadingAMappingSetsTheProviderAndAMissingFileStillResetsIt) {
    TKRecord record;
    prepare(record);
    EXPECT_EQ(record.DataSet()->ProviderName(), QStringLiteral("dspPublic"));
    EXPECT_EQ(record.Caption(), QStringLiteral("项目"));
    EXPECT_EQ(record.PrimaryKey(), QStringLiteral("id"));
    EXPECT_EQ(record.NatureKey(), QStringLiteral("code"));

    // The provider is changed first to show that the failed load below puts dspPublic back, while
    // the caption stays as it was.
    record.DataSet()->SetProviderName(QStringLiteral("dspOther"));
    EXPECT_FALSE(record.LoadMappingFile(FDir.path() + QStringLiteral("/missing.dm")));
    EXPECT_EQ(record.DataSet()->ProviderName(), QStringLiteral("dspPublic"));
    EXPECT_EQ(record.Caption(), QStringLiteral("项目"));
    // The failure is reported by a note as well as by the false result.
    EXPECT_FALSE(TNoteRecorder::records().isEmpty());
}

TEST_F(RecordTest, OpenReadsTheRowByItsKeyIntoTheBuffers) {
    TKRecord record;
    prepare(record);
    record.SetId(QStringLiteral("{I1}"));
    // Open selects the row whose primary key equals the id and copies each mapped column into its
    // buffer.
    record.Open();
    EXPECT_EQ(record.Values(QStringLiteral("code")), QStringLiteral("A01"));
    EXPECT_EQ(record.Values(QStringLiteral("name")), QStringLiteral("O'Hara trading"));
    EXPECT_EQ(record.Values(QStringLiteral("parent_id")), QStringLiteral("{P1}"));
    // The bit column reads back as the text True rather than 1.
    EXPECT_EQ(record.Values(QStringLiteral("enabled")), QStringLiteral("True"));
    EXPECT_EQ(record.Values(QStringLiteral("mark")), QStringLiteral("-1"));
    // The dataset is closed again once the buffers are filled.
    EXPECT_FALSE(record.DataSet()->Active());

    // An empty id leaves the buffers as they are; an unknown one empties them.
    record.SetId(QString());
    record.Open();
    EXPECT_EQ(record.Values(QStringLiteral("code")), QStringLiteral("A01"));
    // This id is matched as a literal value, so it finds no row and every buffer is emptied.
    record.SetId(QStringLiteral("x' or '1'='1"));
    record.Open();
    EXPECT_EQ(record.Values(QStringLiteral("code")), QString());
    EXPECT_EQ(record.Values(QStringLiteral("name")), QString());
}

TEST_F(RecordTest, OutputAndInputMoveValuesThroughTheEntryControls) {
    TKRecord record;
    prepare(record);
    record.SetId(QStringLiteral("{I2}"));
    record.Open();

    QWidget dialog;
    auto *code = new TKEdit(&dialog);
    code->setObjectName(QStringLiteral("code"));
    auto *name = new TKEdit(&dialog);
    name->setObjectName(QStringLiteral("name"));
    // Output copies each buffer into the dialog child whose object name matches the column's
    // control name.
    EXPECT_TRUE(record.Output(&dialog, EntryOperationModify));
    EXPECT_EQ(code->text(), QStringLiteral("A02"));
    EXPECT_EQ(name->text(), QStringLiteral("Beijing branch"));

    name->setText(QStringLiteral("Tianjin branch"));
    // Input reads the edited text back into the name buffer.
    EXPECT_TRUE(record.Input(&dialog, EntryOperationModify));
    EXPECT_EQ(record.Values(QStringLiteral("name")), QStringLiteral("Tianjin branch"));
}

TEST_F(RecordTest, AppendWritesANewRowAndRefusesAnIdenticalOne) {
    TKRecord record;
    prepare(record);
    // The quotes and ampersand in the texts must survive the insert unchanged.
    fill(record, QStringLiteral("{I3}"), QStringLiteral("B'01"), QStringLiteral("O'Neil & Co"),
         QStringLiteral("{P1}"), QStringLiteral("-1"), QStringLiteral("0"));
    ASSERT_TRUE(record.Append());
    // A successful append records no note.
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    // scalar joins the selected columns with |, so one comparison checks all five stored values;
    // the -1 sent to the bit column is stored and read back as True.
    EXPECT_EQ(scalar(QStringLiteral("select code, name, parent_id, enabled, mark from r5_item"
                                    " where id = '{I3}'")),
              QStringLiteral("B'01|O'Neil & Co|{P1}|True|0"));

    // The same values again (the id included) are the same record.
    EXPECT_FALSE(record.Append());
    // The refusal leaves an error note with the Repeated text, and the count below shows no row
    // was added.
    EXPECT_EQ(TNoteRecorder::last(), (TNoteRecord{MB_ICONERROR, Repeated}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from r5_item")), QStringLiteral("3"));

    // A fresh id alone does not make a new record: an insert's key is new by
    // construction, so the test leaves it out.
    record.SetValues(QStringLiteral("id"), QStringLiteral("{I4}"));
    // This is refused because the check for an append leaves the id out, and the remaining columns
    // still match {I3}.
    EXPECT_FALSE(record.Append());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from r5_item")), QStringLiteral("3"));
    // GenerateCheckRepeatSql(false) omits the primary key and the default form includes it; the
    // refusal above shows Append uses the form without it.
    EXPECT_FALSE(record.GenerateCheckRepeatSql(false).contains(QStringLiteral("{I4}")));
    EXPECT_TRUE(record.GenerateCheckRepeatSql().contains(QStringLiteral("{I4}")));

    // Another value in any column does.
    record.SetValues(QStringLiteral("name"), QStringLiteral("O'Neil & Sons"));
    // With name changed, the check finds nothing, so a fourth row is written.
    EXPECT_TRUE(record.Append());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from r5_item")), QStringLiteral("4"));
}

TEST_F(RecordTest, AnEmptyKeyBufferComparesTheOtherColumnsOnly) {
    TKRecord record;
    prepare(record);
    // As read back from the server: the bit column reads "True".
    fill(record, QString(), QStringLiteral("A01"), QStringLiteral("O'Hara trading"),
         QStringLiteral("{P1}"), QStringLiteral("True"), QStringLiteral("-1"));
    // Giving the id field the type ftGuid makes its empty buffer produce an isnull condition
    // instead of an equality.
    record.Mapping()->FieldInfoBy(QStringLiteral("id"))->DataType = ftGuid;
    // The same GUID literal stands on both sides, so the condition selects rows whose id is not
    // null and not that literal.
    EXPECT_TRUE(record.GenerateCheckRepeatSql().contains(
        QStringLiteral("isnull(id, '{6C9DF2A6-F267-4B12-AA33-64DE366B32BF}') <> "
                       "'{6C9DF2A6-F267-4B12-AA33-64DE366B32BF}'")));
    // Every other buffer equals {I1}'s stored values, so the append is refused.
    EXPECT_FALSE(record.Append());
    EXPECT_EQ(TNoteRecorder::last().Text, Repeated);
}

TEST_F(RecordTest, UpdateOfTheRowWithItsOwnValuesIsRefusedAndAChangeIsWritten) {
    TKRecord record;
    prepare(record);
    record.SetId(QStringLiteral("{I1}"));
    record.Open();
    // Updating the opened row with its own unchanged values counts as a duplicate and is refused.
    EXPECT_FALSE(record.Update());
    EXPECT_EQ(TNoteRecorder::last().Text, Repeated);

    record.SetValues(QStringLiteral("name"), QStringLiteral("O'Hara & sons"));
    // After name changes, the check finds nothing, and the row is rewritten in place, so the count
    // stays 2.
    ASSERT_TRUE(record.Update());
    EXPECT_EQ(scalar(QStringLiteral("select name from r5_item where id = '{I1}'")),
              QStringLiteral("O'Hara & sons"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from r5_item")), QStringLiteral("2"));
}

TEST_F(RecordTest, AGuidColumnWithAnEmptyBufferMatchesEverySetReferenceButNoNull) {
    TKRecord record;
    prepare(record);
    // Both rows alike but for the id; {I1} has a parent, {I2} none.
    run(QStringLiteral("update r5_item set code = 'Z', name = 'n', enabled = 0, mark = 0"));
    // parent_id is left empty, while both rows now share every other compared value.
    fill(record, QStringLiteral("{I1}"), QStringLiteral("Z"), QStringLiteral("n"), QString(),
         QStringLiteral("0"), QStringLiteral("0"));
    // With id {I1}, the check returns that one row, because the empty GUID buffer matches its set
    // parent.
    EXPECT_EQ(rows(record.GenerateCheckRepeatSql()).size(), 1);
    EXPECT_FALSE(record.Append()) << "a set reference matches the empty buffer";

    record.SetValues(QStringLiteral("id"), QStringLiteral("{I2}"));
    // With id {I2}, whose parent is null, the same empty buffer matches nothing.
    EXPECT_TRUE(rows(record.GenerateCheckRepeatSql()).isEmpty()) << "a null reference does not";
}

// How a check-box column's buffer goes into the duplicate check.
struct TCheckCase {
    const char *Name;
    const char *Column;
    const char *Buffer;
    // This is the exact text expected inside the check statement, leading space included.
    const char *Condition;
};

PRINT_CASE_BY_NAME(TCheckCase)

class RecordCheckTest : public RecordTest, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(RecordCheckTest, CheckColumnsCompareAsTheirNumbers) {
    TKRecord record;
    prepare(record);
    // Both flags start at 0, and then one column is overridden with the case's buffer.
    fill(record, QStringLiteral("{I9}"), QStringLiteral("c"), QStringLiteral("n"),
         QStringLiteral("{P}"), QStringLiteral("0"), QStringLiteral("0"));
    record.SetValues(QLatin1String(GetParam().Column), QLatin1String(GetParam().Buffer));
    const QString sql = record.GenerateCheckRepeatSql();
    EXPECT_TRUE(sql.contains(QLatin1String(GetParam().Condition))) << sql.toStdString();
}

// For the int column, True and FALSE become 1 and 0 whatever their case, and -1 stays -1. For the
// bit column, both -1 and true become 1.
INSTANTIATE_TEST_SUITE_P(
    Buffers, RecordCheckTest,
    ::testing::Values(TCheckCase{"IntTrue", "mark", "True", " mark = 1"},
                      TCheckCase{"IntFalse", "mark", "FALSE", " mark = 0"},
                      TCheckCase{"IntCheckedBox", "mark", "-1", " mark = -1"},
                      // A bit column stores 1 for a ticked box, so -1 compares as 1.
                      TCheckCase{"BitCheckedBox", "enabled", "-1", " enabled = 1"},
                      TCheckCase{"BitTrue", "enabled", "true", " enabled = 1"}),
    testsupport::CaseName());

TEST_F(RecordTest, TheCheckStatementSkipsTheDatesAndQuotesEveryText) {
    TKRecord record;
    prepare(record);
    fill(record, QStringLiteral("{I9}"), QStringLiteral("x' or '1'='1"), QStringLiteral("n"),
         QStringLiteral("{P}"), QStringLiteral("1"), QStringLiteral("2"));
    // The full statement is a select with one and-joined equality per compared column in mapping
    // order. The dates are left out, text is quoted with single quotes doubled, and the check
    // columns are bare numbers.
    EXPECT_EQ(record.GenerateCheckRepeatSql(),
              QStringLiteral("select * from r5_item where id = '{I9}' and code = 'x'' or "
                             "''1''=''1' and name = 'n' and parent_id = '{P}' and enabled = 1"
                             " and mark = 2"));
    // Run as written, the quoted injection text matches no code, so no row comes back.
    EXPECT_TRUE(rows(record.GenerateCheckRepeatSql()).isEmpty());
}

TEST_F(RecordTest, ServerErrorsReachTheCallerAndLeaveTheDataSetClosed) {
    TKRecord record;
    prepare(record);
    fill(record, QStringLiteral("{I9}"), QStringLiteral("c"), QStringLiteral("n"),
         QStringLiteral("{P}"), QStringLiteral("0"), QStringLiteral("0"));
    // Pointing the mapping at an unknown table makes the server reject the statement; the error
    // must leave Append with the dataset closed.
    record.Mapping()->SetTableName(QStringLiteral("r5_missing"));
    EXPECT_FALSE(testsupport::errorOf([&] { record.Append(); }).isEmpty());
    EXPECT_FALSE(record.DataSet()->Active());
    // A number column holding no number is refused before anything is sent.
    record.Mapping()->SetTableName(QStringLiteral("r5_item"));
    record.SetValues(QStringLiteral("mark"), QStringLiteral("1; drop table r5_item"));
    EXPECT_FALSE(testsupport::errorOf([&] { record.Append(); }).isEmpty());
    // The count of 2 after the refusal shows that nothing was inserted and the table still exists.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from r5_item")), QStringLiteral("2"));
}
