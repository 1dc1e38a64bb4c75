// The column buffers: ClearBuffers, DataToBuffers from a client dataset, and
// ObjectToBuffer/BufferToObject for every control kind and entry form.
#include "ClientDataSet.h"
#include "CmErrors.h"
#include "EntryTestSupport.h"
#include "KCheckBox.h"
#include "KLabelControls.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace entrytest;

namespace {

// A mapping with one column of every kind and entry form, its controls
// generated on a host that offers NewId, UserId and ForeignId.
class EntryBuffersTest : public ::testing::Test {
protected:
    // Tests how a mapping moves values between its per-column buffers, the generated entry
    // controls, host properties and a client dataset. ObjectToBuffer fills each buffer from a
    // control or a host property named in the column's Insert entry (operation 2) or Update entry
    // (modify), and leaves columns with an empty entry unchanged. BufferToObject goes the other
    // way through the Display entry. DataToBuffers copies the dataset's current row, and
    // ClearBuffers empties every buffer. The fixture builds one column of each kind and generates
    // controls before it sets the host properties and combo items, because those are read only
    // when the buffers are filled.
    void SetUp() override {
        FMapping.SetPrimaryKey(QStringLiteral("id"));
        FMapping.SetForeignKey(QStringLiteral("region_id"));
        AddColumn(FMapping, {QStringLiteral("id"), QStringLiteral("编号"), ftGuid, 38,
                             QStringLiteral("#NewId"), QString(), QString()});
        AddColumn(FMapping, {QStringLiteral("region_id"), QStringLiteral("地区"), ftGuid, 38,
                             QStringLiteral("regionid"), QStringLiteral("regionid"),
                             QStringLiteral("#ForeignCaption")});
        AddColumn(FMapping, {QStringLiteral("name"), QStringLiteral("名称"), ftString, 40});
        AddColumn(FMapping, {QStringLiteral("remark"), QStringLiteral("备注"), ftString, 400});
        AddColumn(FMapping, {QStringLiteral("done"), QStringLiteral("已办结"), ftBoolean, 1});
        AddColumn(FMapping,
                  {QStringLiteral("visit_date"), QStringLiteral("走访日期"), ftDateTime, 8});
        // Reference and creator columns become combo boxes with no items; their items are added at
        // the end of SetUp.
        AddColumn(FMapping, ReferenceColumn(QStringLiteral("kind_id"), QStringLiteral("类型")));
        AddColumn(FMapping, CreatorColumn());
        // The values are field, caption, type and size, followed by the Insert, Update and Display
        // entries. "#UserId" reads the host's UserId property, so this column is filled only on
        // modify.
        AddColumn(FMapping, {QStringLiteral("modify_user_id"), QStringLiteral("修改人"), ftGuid, 38,
                             QString(), QStringLiteral("#UserId"), QStringLiteral("=")});
        // An Update entry that starts with "*" empties the buffer on modify, because the
        // expression supplies the value.
        AddColumn(FMapping, {QStringLiteral("modify_date"), QStringLiteral("修改日期"), ftDateTime,
                             8, QString(), QStringLiteral("*getdate()"), QString()});
        AddColumn(FMapping, {QStringLiteral("status"), QStringLiteral("状态"), ftInteger, 4,
                             QStringLiteral("$1"), QStringLiteral("$2"), QString()});
        AddColumn(FMapping, {QStringLiteral("ghost"), QStringLiteral("无控件"), ftString, 20,
                             QStringLiteral("nosuchcontrol"), QStringLiteral("#Id"),
                             QStringLiteral("nosuchcontrol")});
        // The three entries spell the control name in different cases, and each of them finds the
        // control "code".
        AddColumn(FMapping,
                  {QStringLiteral("code"), QStringLiteral("代码"), ftString, 20,
                   QStringLiteral("CODE"), QStringLiteral("Code"), QStringLiteral("CoDe")});
        // GenerateControls places its controls on this container and creates none without one.
        FMapping.SetControlsContainer(&FHost);
        FMapping.GenerateControls();

        // These properties are read when ObjectToBuffer runs, so setting them after generation is
        // enough.
        FHost.SetNewId(QStringLiteral("{NEW}"));
        FHost.SetUserId(QStringLiteral("{USER}"));
        FHost.SetForeignId(QStringLiteral("{REGION}"));
        kind()->Add(QStringLiteral("一般"), QStringLiteral("{K1}"));
        kind()->Add(QStringLiteral("重要"), QStringLiteral("{K2}"));
        creator()->Add(QStringLiteral("张三"), QStringLiteral("{U1}"));
        creator()->Add(QStringLiteral("李四"), QStringLiteral("{U2}"));
    }

    // Finds a generated control by object name under the host; if it is missing, a failure naming
    // it is recorded.
    template <class T> T *control(const char *name) {
        auto *c = FHost.findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    TKEdit *name() { return control<TKEdit>("name"); }
    TKMemo *remark() { return control<TKMemo>("remark"); }
    TKCheckBox *done() { return control<TKCheckBox>("done"); }
    TKDateTimePicker *visit() { return control<TKDateTimePicker>("visitdate"); }
    TKComboBox *kind() { return control<TKComboBox>("kindid"); }
    TKComboBox *creator() { return control<TKComboBox>("createuserid"); }
    TKEdit *code() { return control<TKEdit>("code"); }
    QString buffer(const char *field) { return FMapping.Buffers(QLatin1String(field)); }

    // Index 1 of the kind combo selects the item with id {K2}; the time part of the visit date is
    // dropped later.
    void fillControls() {
        name()->setText(QStringLiteral("北京分公司"));
        remark()->setPlainText(QStringLiteral("第一行\n第二行"));
        done()->setChecked(true);
        visit()->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        kind()->setCurrentIndex(1);
        code()->setText(QStringLiteral("A01"));
    }

    TEntryHost FHost;
    TTestUserDesigner FMapping;
};

TEST_F(EntryBuffersTest, ObjectToBufferOnInsertTakesInsertEntries) {
    fillControls();
    FMapping.ClearBuffers();
    // ClearBuffers runs first, so each value checked below comes from a control or a host
    // property.
    FMapping.ObjectToBuffer(&FHost, 2);
    EXPECT_FALSE(FMapping.BufferEmpty());
    EXPECT_EQ(buffer("id"), QStringLiteral("{NEW}"));
    EXPECT_EQ(buffer("region_id"), QStringLiteral("{REGION}")); // foreign key, whatever the entry
    EXPECT_EQ(buffer("name"), QStringLiteral("北京分公司"));
    EXPECT_EQ(buffer("remark"), QStringLiteral("第一行\n第二行"));
    // A checked box is written as "-1" and an unchecked one as "0".
    EXPECT_EQ(buffer("done"), QStringLiteral("-1"));
    // The picker uses a date-only format, so 14:30 is not kept.
    EXPECT_EQ(buffer("visit_date"), QStringLiteral("2024-03-05"));
    EXPECT_EQ(buffer("kind_id"), QStringLiteral("{K2}"));
    EXPECT_EQ(buffer("create_user_id"), QStringLiteral("{USER}"));
    EXPECT_EQ(buffer("modify_user_id"), QString());   // empty Insert: unchanged
    EXPECT_EQ(buffer("status"), QString());           // "$": the statement has the value
    EXPECT_EQ(buffer("ghost"), QString());            // no such control
    EXPECT_EQ(buffer("code"), QStringLiteral("A01")); // control names ignore case

    done()->setChecked(false);
    FMapping.ObjectToBuffer(&FHost, 3);
    EXPECT_EQ(buffer("done"), QStringLiteral("0"));
}

TEST_F(EntryBuffersTest, ObjectToBufferOnModifyTakesUpdateEntriesAndKeepsTheRest) {
    // As read from the server.
    for (const char *field : {"id", "create_user_id", "modify_date", "ghost"})
        FMapping.SetBuffers(QLatin1String(field), QStringLiteral("server:") + field);
    fillControls();
    // Columns with an empty Update entry keep their preset value, so id stays server:id instead of
    // taking the host's {NEW}.
    FMapping.ObjectToBuffer(&FHost, EntryOperationModify);
    EXPECT_EQ(buffer("id"), QStringLiteral("server:id"));
    EXPECT_EQ(buffer("create_user_id"), QStringLiteral("server:create_user_id"));
    EXPECT_EQ(buffer("modify_user_id"), QStringLiteral("{USER}"));
    EXPECT_EQ(buffer("modify_date"), QString()); // "*": emptied, the expression is the value
    EXPECT_EQ(buffer("ghost"), QString());       // "#Id": the host has no such property
    EXPECT_EQ(buffer("region_id"), QStringLiteral("{REGION}"));
    EXPECT_EQ(buffer("name"), QStringLiteral("北京分公司"));
    EXPECT_EQ(buffer("code"), QStringLiteral("A01"));
}

TEST_F(EntryBuffersTest, ForeignKeyWithoutForeignIdPropertyGivesEmpty) {
    QWidget plain;
    FMapping.SetBuffers(QStringLiteral("region_id"), QStringLiteral("old"));
    // A plain QWidget has no such properties and no controls, so the region_id buffer set to "old"
    // and the others become empty.
    FMapping.ObjectToBuffer(&plain, 2);
    EXPECT_EQ(buffer("region_id"), QString());
    EXPECT_EQ(buffer("id"), QString());
    EXPECT_EQ(buffer("name"), QString());
}

TEST_F(EntryBuffersTest, CheckedBoxGoesIntoTheInsertAsItsBooleanLiteral) {
    done()->setChecked(true);
    // With a table name set, GenerateAppendSql builds the insert, and the check box's "-1" appears
    // as the boolean literal made by SqlValueText.
    FMapping.SetTableName(QStringLiteral("t_visit"));
    FMapping.ObjectToBuffer(&FHost, 2);
    ASSERT_EQ(buffer("done"), QStringLiteral("-1"));
    EXPECT_TRUE(
        FMapping.GenerateAppendSql().contains(SqlValueText(QStringLiteral("-1"), ftBoolean)));
}

TEST_F(EntryBuffersTest, BufferToObjectFillsControlsAndProperties) {
    // The Display entry of region_id, "#ForeignCaption", sends this value to the host property
    // rather than to a control.
    FMapping.SetBuffers(QStringLiteral("region_id"), QStringLiteral("华北"));
    FMapping.SetBuffers(QStringLiteral("name"), QStringLiteral("上海公司"));
    FMapping.SetBuffers(QStringLiteral("remark"), QStringLiteral("多行\n备注"));
    FMapping.SetBuffers(QStringLiteral("done"), QStringLiteral("True"));
    FMapping.SetBuffers(QStringLiteral("visit_date"), QStringLiteral("2023-11-20 08:15:00"));
    // The lower-case id still matches the item {K2}.
    FMapping.SetBuffers(QStringLiteral("kind_id"), QStringLiteral("{k2}"));
    // "李四" is no item id, so the matching caption chooses {U2}.
    FMapping.SetBuffers(QStringLiteral("create_user_id"), QStringLiteral("李四"));
    FMapping.SetBuffers(QStringLiteral("code"), QStringLiteral("B02"));
    FMapping.BufferToObject(&FHost, 4);

    EXPECT_EQ(FHost.ForeignCaption(), QStringLiteral("华北"));
    EXPECT_EQ(name()->text(), QStringLiteral("上海公司"));
    EXPECT_EQ(remark()->toPlainText(), QStringLiteral("多行\n备注"));
    EXPECT_TRUE(done()->isChecked());
    EXPECT_EQ(visit()->dateTime(), QDateTime(QDate(2023, 11, 20), QTime(8, 15)));
    EXPECT_EQ(kind()->Value(), QStringLiteral("{K2}"));    // by id, ignoring case
    EXPECT_EQ(creator()->Value(), QStringLiteral("{U2}")); // by caption
    EXPECT_EQ(code()->text(), QStringLiteral("B02"));
}

TEST_F(EntryBuffersTest, StoredValueLongerThanTheTypingLimitIsNotCut) {
    // name: varchar(40), typing limit 20 characters; a stored value of 30
    // single-byte characters fits the column.
    ASSERT_EQ(name()->maxLength(), 20);
    // 30 characters, more than the typing limit of 20.
    const QString stored = QStringLiteral("0200004509001234567-ABCDEFGHIJ");
    FMapping.SetBuffers(QStringLiteral("name"), stored);
    FMapping.BufferToObject(&FHost, 4);
    EXPECT_EQ(name()->text(), stored);
    // Reading back returns the full text, so a later write does not cut the stored value.
    FMapping.ObjectToBuffer(&FHost, 4);
    EXPECT_EQ(buffer("name"), stored);
}

TEST(EntryBlankEntries, CountWithoutTheirSurroundingBlanks) {
    TTestUserDesigner mapping;
    // Each of the three entries has surrounding blanks, which are trimmed before use.
    AddColumn(mapping, {QStringLiteral("name"),
                        {},
                        ftString,
                        40,
                        QStringLiteral(" name "),
                        QStringLiteral("  "),
                        QStringLiteral("\tname")});
    AddColumn(mapping, {QStringLiteral("owner"),
                        {},
                        ftString,
                        40,
                        QStringLiteral(" #UserId"),
                        QStringLiteral(" "),
                        QStringLiteral(" ")});
    // After trimming, the owner column's entries are a host property and two blanks, so it gets no
    // control.
    EXPECT_FALSE(EntryHasControl(mapping, *mapping.FieldInfos(1)));
    TEntryHost host;
    host.SetUserId(QStringLiteral("{USER}"));
    mapping.SetControlsContainer(&host);
    mapping.GenerateControls();
    auto *name = qobject_cast<TKEdit *>(mapping.FieldInfos(0)->Control.data());
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isEnabled()); // a blank Update entry is empty

    mapping.SetBuffers(QStringLiteral("name"), QStringLiteral("北京"));
    mapping.BufferToObject(&host, 4);
    EXPECT_EQ(name->text(), QStringLiteral("北京"));
    name->setText(QStringLiteral("上海"));
    mapping.ObjectToBuffer(&host, 4);
    EXPECT_EQ(mapping.Buffers(QStringLiteral("name")), QStringLiteral("北京")); // unchanged
    // Operation 2 takes the trimmed Insert entry "name", so the typed text is read, and " #UserId"
    // fills owner from the host.
    mapping.ObjectToBuffer(&host, 2);
    EXPECT_EQ(mapping.Buffers(QStringLiteral("name")), QStringLiteral("上海"));
    EXPECT_EQ(mapping.Buffers(QStringLiteral("owner")), QStringLiteral("{USER}"));
}

TEST_F(EntryBuffersTest, BufferToObjectReadsCheckBoxTexts) {
    // A nonzero integer or "true" in any case checks the box; "0", "false", empty text and words
    // such as "yes" clear it.
    const struct {
        QString Buffer;
        bool Checked;
    } cases[] = {{"-1", true}, {"1", true},      {"2", true},      {"true", true}, {"TRUE", true},
                 {"0", false}, {"false", false}, {"False", false}, {"", false},    {"yes", false}};
    for (const auto &c : cases) {
        // Each case starts from the opposite state, so a call that did nothing would fail.
        done()->setChecked(!c.Checked);
        FMapping.SetBuffers(QStringLiteral("done"), c.Buffer);
        FMapping.BufferToObject(&FHost, 4);
        EXPECT_EQ(done()->isChecked(), c.Checked) << c.Buffer.toStdString();
    }
}

TEST_F(EntryBuffersTest, BufferToObjectTakesNowForATextThatIsNoDate) {
    visit()->setDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    FMapping.SetBuffers(QStringLiteral("visit_date"), QStringLiteral("不是日期"));
    // A one-second margin on each side bounds the current time that the picker takes for text that
    // is not a date.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    FMapping.BufferToObject(&FHost, 4);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_GE(visit()->dateTime(), before);
    EXPECT_LE(visit()->dateTime(), after);
    // A date-only text gives midnight of that day, and the leap day 2020-02-29 is accepted.
    FMapping.SetBuffers(QStringLiteral("visit_date"), QStringLiteral("2020-02-29"));
    FMapping.BufferToObject(&FHost, 4);
    EXPECT_EQ(visit()->dateTime(), QDateTime(QDate(2020, 2, 29), QTime(0, 0)));
}

TEST_F(EntryBuffersTest, BufferToObjectSkipsUnknownNamesAndExpressions) {
    // The id column's Display entry is empty, so {OTHER} must not reach the host and {KEEP} stays.
    FHost.SetNewId(QStringLiteral("{KEEP}"));
    FMapping.SetBuffers(QStringLiteral("ghost"), QStringLiteral("x"));
    FMapping.SetBuffers(QStringLiteral("id"), QStringLiteral("{OTHER}")); // Display empty
    name()->setText(QStringLiteral("原值"));
    FMapping.SetBuffers(QStringLiteral("name"), QStringLiteral("新值"));
    FMapping.BufferToObject(&FHost, 0);
    EXPECT_EQ(FHost.NewId(), QStringLiteral("{KEEP}"));
    EXPECT_EQ(name()->text(), QStringLiteral("新值"));
    // A null host is passed in both directions; the test needs only that neither call crashes.
    FMapping.BufferToObject(nullptr, 0);
    FMapping.ObjectToBuffer(nullptr, 2);
}

TEST_F(EntryBuffersTest, TimeColumnKeepsItsTimeOfDay) {
    TTestUserDesigner mapping;
    AddColumn(mapping, {QStringLiteral("start_time"), QStringLiteral("开始时间"), ftTime, 8});
    QWidget host;
    mapping.SetControlsContainer(&host);
    mapping.GenerateControls();
    mapping.SetBuffers(QStringLiteral("start_time"), QStringLiteral("09:45:10"));
    mapping.BufferToObject(&host, 4);
    // The buffer is emptied before ObjectToBuffer, so 09:45:10 comes from the time picker, which
    // keeps the seconds.
    mapping.SetBuffers(QStringLiteral("start_time"), QString());
    mapping.ObjectToBuffer(&host, 4);
    EXPECT_EQ(mapping.Buffers(QStringLiteral("start_time")), QStringLiteral("09:45:10"));
}

// ---------------------------------------------------------------- datasets

TDataPacket VisitPacket() {
    TDataPacket packet;
    packet.Columns = {{QStringLiteral("id"), ftGuid},
                      {QStringLiteral("region_name"), ftString},
                      {QStringLiteral("name"), ftString},
                      {QStringLiteral("done"), ftBoolean},
                      {QStringLiteral("visit_date"), ftDateTime},
                      {QStringLiteral("amount"), ftInteger}};
    // Values match the columns by position; the second row has nulls for region_name, visit_date
    // and amount.
    packet.Rows = {
        {QStringLiteral("{A}"), QStringLiteral("华北"), QStringLiteral("北京分公司"), true,
         QStringLiteral("2024-03-05 14:30:00"), qint64(12)},
        {QStringLiteral("{B}"), QVariant(), QStringLiteral("上海公司"), false, QVariant(),
         QVariant()},
    };
    return packet;
}

std::unique_ptr<TMappingDesigner> VisitMapping() {
    // A plain TMappingDesigner rather than the per-user test designer.
    auto mapping = std::make_unique<TMappingDesigner>();
    AddColumn(*mapping, {QStringLiteral("id")});
    // A computed column read under its alias.
    AddColumn(*mapping, {QStringLiteral("region_id"), QStringLiteral("地区"), ftString, 20,
                         QString(), QString(), QString(), false, QStringLiteral("region_name")});
    // The field is in upper case, yet both the dataset column and the buffer are found as "name".
    AddColumn(*mapping, {QStringLiteral("NAME")});
    AddColumn(*mapping, {QStringLiteral("done"), {}, ftBoolean, 1});
    AddColumn(*mapping, {QStringLiteral("visit_date"), {}, ftDateTime, 8});
    AddColumn(*mapping, {QStringLiteral("amount"), {}, ftInteger, 4});
    // No field: takes no part and is not read.
    AddColumn(*mapping, {QString(), QStringLiteral("合计"), ftString, 20, QString(), QString(),
                         QString(), false, QStringLiteral("total")});
    return mapping;
}

TEST(EntryDataToBuffers, ReadsTheCurrentRowByAliasElseField) {
    auto mapping = VisitMapping();
    // The column without a field is not read, yet its stale buffer ends up empty.
    mapping->SetBuffers(QStringLiteral("total"), QStringLiteral("stale"));
    TClientDataSet dataSet;
    dataSet.SetData(VisitPacket());
    // DataToBuffers reads the current row, so the cursor is moved to the first row first.
    dataSet.First();
    mapping->DataToBuffers(dataSet);
    EXPECT_FALSE(mapping->BufferEmpty());
    EXPECT_EQ(mapping->Buffers(QStringLiteral("id")), QStringLiteral("{A}"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("region_name")), QStringLiteral("华北"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("name")), QStringLiteral("北京分公司"));
    // Booleans arrive as "True" or "False", integers as digits, and date-times with seconds.
    EXPECT_EQ(mapping->Buffers(QStringLiteral("done")), QStringLiteral("True"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("visit_date")),
              QStringLiteral("2024-03-05 14:30:00"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("amount")), QStringLiteral("12"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("total")), QString());

    dataSet.Next();
    mapping->DataToBuffers(dataSet);
    EXPECT_EQ(mapping->Buffers(QStringLiteral("id")), QStringLiteral("{B}"));
    // A null value becomes empty text, and so does the null amount below.
    EXPECT_EQ(mapping->Buffers(QStringLiteral("region_name")), QString()); // null
    EXPECT_EQ(mapping->Buffers(QStringLiteral("done")), QStringLiteral("False"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("amount")), QString());
}

TEST(EntryDataToBuffers, MissingFieldRaisesAndKeepsWhatWasRead) {
    auto mapping = VisitMapping();
    // These two columns have no field in the dataset, so reading the first one raises ECmError.
    AddColumn(*mapping, {QStringLiteral("phone")});
    AddColumn(*mapping, {QStringLiteral("fax")});
    TDataPacket packet = VisitPacket();
    TClientDataSet dataSet;
    dataSet.SetData(packet);
    dataSet.First();
    EXPECT_THROW(mapping->DataToBuffers(dataSet), ECmError);
    // Columns read before the error keep their values and phone stays empty, while BufferEmpty
    // stays true because the read did not finish.
    EXPECT_EQ(mapping->Buffers(QStringLiteral("name")), QStringLiteral("北京分公司"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("phone")), QString());
    EXPECT_TRUE(mapping->BufferEmpty());
}

TEST(EntryDataToBuffers, ReadEditAndWriteBackThroughTheControls) {
    auto mapping = VisitMapping();
    TEntryHost host;
    mapping->SetControlsContainer(&host);
    mapping->GenerateControls();
    TClientDataSet dataSet;
    dataSet.SetData(VisitPacket());
    dataSet.First();
    mapping->DataToBuffers(dataSet);
    // The "True" buffer checks the box, and the box writes "-1" back.
    mapping->BufferToObject(&host, 4);
    host.findChild<TKEdit *>(QStringLiteral("name"))->setText(QStringLiteral("北京总公司"));
    mapping->ObjectToBuffer(&host, 4);
    EXPECT_EQ(mapping->Buffers(QStringLiteral("name")), QStringLiteral("北京总公司"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("done")), QStringLiteral("-1"));
    // The picker keeps the date: the short date format has no time.
    EXPECT_EQ(mapping->Buffers(QStringLiteral("visit_date")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(mapping->Buffers(QStringLiteral("amount")), QStringLiteral("12"));
}

TEST(EntryClearBuffers, EmptiesEveryBuffer) {
    auto mapping = VisitMapping();
    for (int i = 0; i < mapping->FieldCount(); ++i)
        mapping->FieldInfos(i)->Buffer = QStringLiteral("x");
    // BufferEmpty is forced to false, so ClearBuffers must set it back.
    mapping->SetBufferEmpty(false);
    mapping->ClearBuffers();
    EXPECT_TRUE(mapping->BufferEmpty());
    for (int i = 0; i < mapping->FieldCount(); ++i)
        EXPECT_TRUE(mapping->FieldInfos(i)->Buffer.isEmpty());
    // A mapping with no columns still reports empty buffers after ClearBuffers.
    TMapping empty;
    empty.ClearBuffers();
    EXPECT_TRUE(empty.BufferEmpty());
}

} // namespace
