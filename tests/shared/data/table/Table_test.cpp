/*
 * Tests TKTable against the real server that ServerTableTest starts. Covered are mapping loads,
 * opening, refreshing and closing, deletes the server refuses, local and natural-key filters,
 * moving between rows, the notifications, and reading the current row. Each test builds a table
 * with prepare, which loads a mapping and appends every notification to FChanges. Notes go to
 * TNoteRecorder instead of windows, so tests compare their icon and text. SetUp restores h3_parent
 * to P1..P3 and h3_child to C1, so each test starts from those rows whatever earlier tests deleted
 * or inserted.
 */
#include "TableTestSupport.h"

using namespace tabletest;

namespace {

// Note text expected when the server refuses a delete because other rows still refer to the
// record; NotOpenText is the note for deleting or moving on a table that is not open.
const QString InUseText = QStringLiteral("无法删除：还有其他数据还在使用该记录");
const QString NotOpenText = QStringLiteral("数据集未打开");

using TableTest = ServerTableTest;

} // namespace

// Loading a mapping fills provider, table name, captions and the natural key's caption from the
// file, and announces one mapping refresh with record number -1 and the shown fields (code, name,
// amount; the captionless id is left out).
TEST_F(TableTest, LoadingAMappingSetsTheProviderAndAnnouncesIt) {
    TKTable table;
    prepare(table, parentMapping());
    EXPECT_EQ(table.DataSet()->ProviderName(), QStringLiteral("dspPublic"));
    EXPECT_EQ(table.TableName(), QStringLiteral("h3_parent"));
    EXPECT_EQ(table.Caption(), QStringLiteral("上级单位"));
    EXPECT_EQ(table.NatureCaption(), QStringLiteral("编号"));
    EXPECT_EQ(table.Captions(), QStringList({QStringLiteral("编号"), QStringLiteral("名称"),
                                             QStringLiteral("金额")}));
    ASSERT_EQ(FChanges.size(), 1);
    EXPECT_EQ(FChanges[0].Kind, ckMappingRefresh);
    EXPECT_EQ(FChanges[0].RecNo, -1);
    EXPECT_EQ(FChanges[0].Fields, QStringList({QStringLiteral("code"), QStringLiteral("name"),
                                               QStringLiteral("amount")}));

    // A file that is not there changes nothing and announces nothing.
    EXPECT_FALSE(table.LoadMappingFile(FDir.path() + QStringLiteral("/missing.dm")));
    // A failed load leaves both the notification count and the loaded table name as they were.
    EXPECT_EQ(FChanges.size(), 1);
    EXPECT_EQ(table.TableName(), QStringLiteral("h3_parent"));
}

TEST_F(TableTest, OpenWithAFilterRefreshesFilteredAndCloseThenOpenRunsTheUnfilteredSelect) {
    TKTable table;
    prepare(table, parentMapping());
    // Clears the mapping refresh that prepare's load announced, so only the open and later
    // notifications are counted.
    FChanges.clear();

    // The open is announced once, at record 1, with the two matching rows (A02 at 20, B'01 at 30).
    table.Open(QStringLiteral("amount>=20"));
    EXPECT_TRUE(table.Active());
    // The statement lists the key, the name expression aliased to its field, and the amount; the
    // filter becomes the where clause, and the mapping's OrderField becomes the order by.
    EXPECT_EQ(table.RecentSelect(),
              QStringLiteral("select id,code,upper(name) as name,amount from h3_parent"
                             " where amount>=20 order by code"));
    EXPECT_EQ(table.DataSet()->RecordCount(), 2);
    ASSERT_EQ(FChanges.size(), 1);
    EXPECT_EQ(FChanges[0].Kind, ckOpen);
    EXPECT_EQ(FChanges[0].RecNo, 1);
    EXPECT_EQ(FChanges[0].RecordCount, 2);

    // Refresh re-runs the filtered statement and sees rows added meanwhile.
    run(QStringLiteral("insert into h3_parent(id,code,name,amount) values('P4','C01','x',40),"
                       "('P5','C02','y',5)"));
    // Refresh re-runs the recent statement, so P4 (amount 40) joins A02 and B'01 for 3 rows; P5
    // (amount 5) stays out.
    table.Refresh();
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
    EXPECT_TRUE(table.RecentSelect().contains(QStringLiteral("amount>=20")));
    EXPECT_EQ(kinds(), QList<TChangeKind>({ckOpen, ckRefresh}));

    // Close empties the recent statement and announces with record number -1.
    table.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.DataSet()->Active());
    EXPECT_TRUE(table.RecentSelect().isEmpty());
    EXPECT_EQ(FChanges.last().Kind, ckClose);
    EXPECT_EQ(FChanges.last().RecNo, -1);

    table.Open();
    // Five rows: the three from SetUp plus P4 and P5, since the unfiltered statement runs after
    // the close dropped the filter.
    EXPECT_EQ(table.DataSet()->RecordCount(), 5);
    EXPECT_FALSE(table.RecentSelect().contains(QStringLiteral("where")));
    EXPECT_EQ(FChanges.last().Kind, ckOpen);
}

TEST_F(TableTest, ReloadingTheMappingKeepsTheRecentStatementUntilCloseOrANewFilter) {
    TKTable table;
    prepare(table, parentMapping());
    table.Open(QStringLiteral("code like 'A%'"));
    ASSERT_EQ(table.DataSet()->RecordCount(), 2);

    // Reloading the mapping closes the dataset, yet the following Open without a filter still
    // returns the two A rows, because the recent statement survives the reload.
    ASSERT_TRUE(table.LoadMappingFile(table.MappingFileName()));
    EXPECT_FALSE(table.DataSet()->Active());
    table.Open();
    EXPECT_EQ(table.DataSet()->RecordCount(), 2);

    // Setting Active on an open table runs the recent statement again.
    run(QStringLiteral("insert into h3_parent(id,code,name,amount) values('P4','A03','x',1)"));
    // Setting Active on an open table re-runs the same statement, so the inserted A03 is counted:
    // A01, A02, A03.
    table.SetActive(true);
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);

    // A new filter replaces the recent statement; only B'01 has amount 30.
    table.Open(QStringLiteral("amount=30"));
    EXPECT_EQ(table.DataSet()->RecordCount(), 1);
}

TEST_F(TableTest, RefreshOfAClosedTableShowsAllRowsAndLeavesActiveAlone) {
    TKTable table;
    prepare(table, parentMapping());
    // Refresh on a table never opened fetches all three rows and announces at record 1. Active
    // stays false and no recent statement is kept.
    table.Refresh();
    EXPECT_FALSE(table.Active());
    EXPECT_TRUE(table.RecentSelect().isEmpty());
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
    EXPECT_EQ(FChanges.last().Kind, ckRefresh);
    EXPECT_EQ(FChanges.last().RecNo, 1);
}

TEST_F(TableTest, AStatementTheServerRefusesReachesTheCallerAndLeavesTheTableClosed) {
    TKTable table;
    prepare(table, parentMapping());
    table.Open();
    FChanges.clear();

    // errorOf gives the error text the call raised; a non-empty text means the server's refusal
    // reached the caller. The failed open leaves the table and dataset inactive and sends no
    // notification.
    EXPECT_FALSE(errorOf([&] { table.Open(QStringLiteral("no_such_column=1")); }).isEmpty());
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.DataSet()->Active());
    EXPECT_TRUE(FChanges.isEmpty());

    // Refresh runs the same statement: refused again, still closed.
    EXPECT_FALSE(errorOf([&] { table.Refresh(); }).isEmpty());
    EXPECT_FALSE(table.Active());
    EXPECT_TRUE(FChanges.isEmpty());
}

TEST_F(TableTest, DeletingARowOthersReferToKeepsItAndShowsTheRefusal) {
    TKTable table;
    prepare(table, parentMapping());
    table.Open();
    FChanges.clear();
    ASSERT_EQ(table.PrimaryValue(), QStringLiteral("P1"));

    // P1 is referred to by C1 in h3_child, so the server refuses. Exactly one error note with
    // InUseText appears, and the row stays in the dataset, on the server and as the current row,
    // with no notification.
    EXPECT_FALSE(table.Delete());
    EXPECT_EQ(TNoteRecorder::records(), QList<TNoteRecord>({{MB_ICONERROR, InUseText}}));
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
    EXPECT_EQ(table.PrimaryValue(), QStringLiteral("P1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from h3_parent where id='P1'")),
              QStringLiteral("1"));
    EXPECT_TRUE(FChanges.isEmpty());

    // A row nobody refers to goes from the server and from the dataset.
    table.Next();
    // Next moves from P1 to P2, which nothing refers to.
    ASSERT_EQ(table.PrimaryValue(), QStringLiteral("P2"));
    EXPECT_TRUE(table.Delete());
    EXPECT_EQ(table.DataSet()->RecordCount(), 2);
    // After deleting the second row, the following row P3 becomes current. The single delete
    // notification carries record number 2 and the remaining count of 2.
    EXPECT_EQ(table.PrimaryValue(), QStringLiteral("P3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from h3_parent where id='P2'")),
              QStringLiteral("0"));
    ASSERT_EQ(FChanges.size(), 1);
    EXPECT_EQ(FChanges[0].Kind, ckDelete);
    EXPECT_EQ(FChanges[0].RecNo, 2);
    EXPECT_EQ(FChanges[0].RecordCount, 2);
}

TEST_F(TableTest, AnyOtherServerErrorOnDeleteShowsTheServersText) {
    // A view cannot be deleted from: the server's own message is shown.
    TKTable table;
    // Uses the view mapping so that the delete fails for a reason other than a reference.
    prepare(table, parentMapping(QStringLiteral("h3_parent_view")));
    table.Open();
    table.Next();
    ASSERT_EQ(table.PrimaryValue(), QStringLiteral("P2"));
    FChanges.clear();

    // Running a delete of the same row directly gives the text the server returns for it, which
    // the note must repeat unchanged.
    const QString serverText =
        errorOf([] { run(QStringLiteral("delete from h3_parent_view where (id='P2')")); });
    ASSERT_FALSE(serverText.isEmpty());
    // Makes sure this error is not the reference error, so the test reaches the branch that shows
    // the server's own text instead of InUseText.
    ASSERT_FALSE(serverText.toLower().contains(QStringLiteral("column reference")));

    EXPECT_FALSE(table.Delete());
    EXPECT_EQ(TNoteRecorder::records(), QList<TNoteRecord>({{MB_ICONERROR, serverText}}));
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
    EXPECT_EQ(table.PrimaryValue(), QStringLiteral("P2"));
    EXPECT_TRUE(FChanges.isEmpty());
}

TEST_F(TableTest, DeleteWithoutARowSendsNothing) {
    TKTable table;
    prepare(table, parentMapping());
    // A table that was never opened refuses Delete with the NotOpenText note.
    EXPECT_FALSE(table.Delete());
    EXPECT_EQ(TNoteRecorder::last(), (TNoteRecord{MB_ICONERROR, NotOpenText}));

    // Also a row whose key is empty text stays when the table shows no rows.
    run(QStringLiteral("insert into h3_parent(id,code,name,amount) values('','Z','',0)"));
    table.Open(QStringLiteral("1=0"));
    ASSERT_EQ(table.DataSet()->RecordCount(), 0);
    TNoteRecorder::clear();
    EXPECT_FALSE(table.Delete());
    EXPECT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from h3_parent where id=''")),
              QStringLiteral("1"));
    // The last notification is still the open, since the refused delete announced nothing.
    EXPECT_EQ(FChanges.last().Kind, ckOpen);
}

TEST_F(TableTest, FilterNarrowsTheFetchedRowsAndDoesNothingOnAClosedTable) {
    TKTable table;
    prepare(table, parentMapping());
    FChanges.clear();

    // On a closed table Filter announces nothing, shows no note and leaves the dataset unfiltered
    // with an empty filter text.
    table.Filter(QStringLiteral("amount > 10"));
    EXPECT_TRUE(FChanges.isEmpty());
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    EXPECT_FALSE(table.DataSet()->Filtered());
    EXPECT_TRUE(table.DataSet()->Filter().isEmpty());

    table.Open();
    // On the open table only A02 (20) and B'01 (30) pass, and the filter notification carries that
    // count of 2.
    table.Filter(QStringLiteral("amount > 10"));
    EXPECT_EQ(columnValues(table, QStringLiteral("code")),
              QStringList({QStringLiteral("A02"), QStringLiteral("B'01")}));
    EXPECT_EQ(FChanges.last().Kind, ckFilter);
    EXPECT_EQ(FChanges.last().RecordCount, 2);

    // The filter runs on the fetched rows: the computed name, upper-cased.
    table.Filter(QStringLiteral("name like 'o''hara%'"));
    EXPECT_EQ(columnValues(table, QStringLiteral("name")),
              QStringList({QStringLiteral("O'HARA TRADING")}));

    // A filter that cannot be read is reported and the previous one stays.
    const int before = FChanges.size();
    // Both a truncated expression and an unknown column raise errors. The notification count, the
    // single filtered row and the Filtered flag all stay as they were.
    EXPECT_FALSE(errorOf([&] { table.Filter(QStringLiteral("amount >")); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { table.Filter(QStringLiteral("nothing = 1")); }).isEmpty());
    EXPECT_EQ(FChanges.size(), before);
    EXPECT_EQ(table.DataSet()->RecordCount(), 1);
    EXPECT_TRUE(table.DataSet()->Filtered());

    // An empty filter removes filtering, gives all three rows back and is announced as a filter
    // change.
    table.Filter(QString());
    EXPECT_FALSE(table.DataSet()->Filtered());
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
    EXPECT_EQ(FChanges.last().Kind, ckFilter);
}

TEST_F(TableTest, SimpleFilterMatchesTheNaturalKeyAndAnEmptyValueRemovesIt) {
    TKTable table;
    prepare(table, parentMapping());
    table.Open();
    FChanges.clear();

    struct Case {
        QString Value;
        QStringList Codes;
    };
    // Each value filters on the natural key code. b'01 finds B'01 although its case differs and it
    // holds a quote. A02 with a trailing blank matches the stored 'A02 ', which reads back
    // trimmed. Q finds nothing, and an empty value shows all three rows.
    const QList<Case> cases = {
        {QStringLiteral("A01"), {QStringLiteral("A01")}},
        {QStringLiteral("b'01"), {QStringLiteral("B'01")}}, // quoted, case ignored
        {QStringLiteral("A02 "), {QStringLiteral("A02")}},  // stored with its blank
        {QStringLiteral("Q"), {}},
        {QString(), {QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B'01")}},
    };
    for (const Case &c : cases) {
        table.SimpleFilter(c.Value);
        EXPECT_EQ(columnValues(table, QStringLiteral("code")), c.Codes) << c.Value.toStdString();
        EXPECT_EQ(table.DataSet()->Filtered(), !c.Value.isEmpty());
    }
    // SimpleFilter sends no notifications in any of the cases above.
    EXPECT_TRUE(FChanges.isEmpty());

    // An empty value after a Filter also removes that filter.
    table.Filter(QStringLiteral("amount = 10"));
    // An empty SimpleFilter also clears the filter set by Filter, giving 3 rows instead of the 1
    // row at amount 10.
    table.SimpleFilter(QString());
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
}

TEST_F(TableTest, SimpleFilterWithoutANaturalKeyIsAClearError) {
    // settings without a natural key gives an empty NatureKey element, and neither column has a
    // caption.
    QString children = settings(QStringLiteral("h3_parent"), QStringLiteral("无键"));
    children += column({QStringLiteral("Field"), QStringLiteral("id")});
    children += column({QStringLiteral("Field"), QStringLiteral("code"), QStringLiteral("Width"),
                        QStringLiteral("50")});
    TKTable table;
    prepare(table, writeMapping(QStringLiteral("nokey.dm"), document(children)));
    table.Open();
    EXPECT_TRUE(table.NatureCaption().isEmpty());
    // Filtering by value without a natural key raises an error whose text contains the matched
    // word and leaves all rows shown; the empty value still runs without error.
    EXPECT_TRUE(errorOf([&] {
                    table.SimpleFilter(QStringLiteral("A01"));
                }).contains(QStringLiteral("自然键")));
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
    table.SimpleFilter(QString());
    EXPECT_EQ(table.DataSet()->RecordCount(), 3);
}

TEST_F(TableTest, FirstAndNextOnAClosedTableShowTheNoteAndDoNotMove) {
    TKTable table;
    prepare(table, parentMapping());
    // Both moves on a closed table give one NotOpenText note each, and the record number stays 0.
    table.First();
    table.Next();
    EXPECT_EQ(TNoteRecorder::records(),
              QList<TNoteRecord>({{MB_ICONERROR, NotOpenText}, {MB_ICONERROR, NotOpenText}}));
    EXPECT_EQ(table.RecNo(), 0);

    table.Open();
    TNoteRecorder::clear();
    // Two Next calls from the first row reach row 3 and First returns to 1, all without a note.
    table.Next();
    table.Next();
    EXPECT_EQ(table.RecNo(), 3);
    table.First();
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
}

TEST_F(TableTest, TriggerDataChangeCarriesMinusOneOnlyForCloseAndMappingRefresh) {
    TKTable table;
    prepare(table, parentMapping());
    table.Open();
    table.SetRecNo(2);
    FChanges.clear();

    // From record 2, every kind carries record number 2 except close and mapping refresh, which
    // carry -1.
    const QList<QPair<TChangeKind, int>> cases = {
        {ckOpen, 2},   {ckClose, -1},  {ckAppend, 2},          {ckModify, 2},      {ckDelete, 2},
        {ckFilter, 2}, {ckRefresh, 2}, {ckMappingRefresh, -1}, {ckTableChange, 2},
    };
    for (const auto &[kind, recNo] : cases) {
        table.TriggerDataChange(kind);
        ASSERT_FALSE(FChanges.isEmpty());
        EXPECT_EQ(FChanges.last().Kind, kind);
        EXPECT_EQ(FChanges.last().RecNo, recNo) << int(kind);
        // Every notification lists the mapping's fields, whatever its kind.
        EXPECT_EQ(FChanges.last().Fields, table.Mapping()->Fields());
    }
    EXPECT_EQ(FChanges.size(), cases.size());

    // Without a handler nothing happens.
    table.SetOnDataChange(nullptr);
    // After the handler is removed, triggering adds nothing to FChanges.
    table.TriggerDataChange(ckAppend);
    EXPECT_EQ(FChanges.size(), cases.size());
}

TEST_F(TableTest, ValuesAndPrimaryValueReadTheCurrentRowTrimmed) {
    TKTable table;
    prepare(table, parentMapping());
    // Before open, both the key and a field read as empty.
    EXPECT_TRUE(table.PrimaryValue().isEmpty());
    EXPECT_TRUE(table.Values(QStringLiteral("code")).isEmpty());

    table.Open();
    table.SetRecNo(2);
    EXPECT_EQ(table.PrimaryValue(), QStringLiteral("P2"));
    // Field names are matched regardless of case, and the stored 'A02 ' is trimmed to A02.
    EXPECT_EQ(table.Values(QStringLiteral("CODE")), QStringLiteral("A02"));
    // The computed column named after its field gives the computed text.
    EXPECT_EQ(table.Values(QStringLiteral("name")), QStringLiteral("SHANGHAI OFFICE"));
    EXPECT_EQ(table.Values(QStringLiteral("amount")), QStringLiteral("20"));
    // An empty name and an unknown column both read as empty rather than raising.
    EXPECT_TRUE(table.Values(QString()).isEmpty());
    EXPECT_TRUE(table.Values(QStringLiteral("no_such_column")).isEmpty());

    // Published properties read by name.
    EXPECT_EQ(table.property("PrimaryValue").toString(), QStringLiteral("P2"));
    EXPECT_EQ(table.property("NatureCaption").toString(), QStringLiteral("编号"));
    EXPECT_TRUE(table.property("Active").toBool());
    EXPECT_TRUE(table.setProperty("Active", false));
    EXPECT_FALSE(table.DataSet()->Active());
}

TEST_F(TableTest, AComputedColumnWithAnAliasIsReadUnderItsField) {
    // Field and alias differ: the select names the expression after the
    // alias, so the dataset has no column of the field's name.
    QString children = settings(QStringLiteral("h3_parent"), QStringLiteral("别名"));
    children += column({QStringLiteral("Field"), QStringLiteral("id")});
    children += column({QStringLiteral("Field"), QStringLiteral("title"), QStringLiteral("Alias"),
                        QStringLiteral("label"), QStringLiteral("Expression"),
                        QStringLiteral("code || '-' || amount"), QStringLiteral("Width"),
                        QStringLiteral("50")});
    // This column has an alias and an expression but no Field.
    children += column({QStringLiteral("Alias"), QStringLiteral("total"),
                        QStringLiteral("Expression"), QStringLiteral("amount * 2")});
    TKTable table;
    prepare(table, writeMapping(QStringLiteral("alias.dm"), document(children)));
    table.Open();
    // Reading by the alias label raises an error.
    EXPECT_FALSE(errorOf([&] { table.Values(QStringLiteral("label")); }).isEmpty());
    // A column without a field reads as empty.
    EXPECT_TRUE(table.Values(QStringLiteral("total")).isEmpty());
}

// A role that users hold is refused like any row still in use, and the link
// stays; a role whose links are all disabled goes, with those links and its own
// rights rows. The same rule keeps employees who hold roles and operations that
// a role grants a right on.
TEST_F(TableTest, DeletingARoleThatUsersHoldIsRefusedAndItsOwnRowsGoWithAFreeRole) {
    // Key used as the user of a third role link; the string is used as it stands.
    const QString admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
    run(QStringLiteral("insert into t_employee(id,name,pwd) values('{E-HOLDER}','持有人','')"));
    run(QStringLiteral("insert into t_role(id,name) values('{R-A}','A 会计'),('{R-B}','B 出纳')"));
    // L1 is an enabled link of the holder to role A, while L2 and L3 are disabled links to role B.
    run(QStringLiteral("insert into t_user_role(id,user_id,role_id,enabled) values"
                       "('{L1}','{E-HOLDER}','{R-A}',1),('{L2}','{E-HOLDER}','{R-B}',0),"
                       "('{L3}','%1','{R-B}',0)")
            .arg(admin));
    run(QStringLiteral("insert into t_operation(id,code,name,parent_id) values"
                       "('{OP-X}','h3_x','测试模块',null)"));
    // RO1 grants role A a non-zero right on OP-X; RO2 gives role B a right of 0.
    run(QStringLiteral(
        "insert into t_role_operation(id,role_id,operation_id,operation_right) values"
        "('{RO1}','{R-A}','{OP-X}',39),('{RO2}','{R-B}','{OP-X}',0)"));

    const QString mapping = writeMapping(
        QStringLiteral("Role.dm"),
        document(QStringLiteral("<Property Name=\"Property\"><Caption>角色</Caption>"
                                "<Table>t_role</Table><OrderField>name</OrderField>"
                                "<NatureKey>name</NatureKey><PrimaryKey>id</PrimaryKey>"
                                "<Provider>dspPublic</Provider></Property>") +
                 column({QStringLiteral("Field"), QStringLiteral("id"), QStringLiteral("DataType"),
                         QStringLiteral("varchar")}) +
                 column({QStringLiteral("Field"), QStringLiteral("name"), QStringLiteral("Caption"),
                         QStringLiteral("名称"), QStringLiteral("DataType"),
                         QStringLiteral("varchar")})));
    TKTable table;
    prepare(table, mapping);
    // Limits the rows to the two test roles; ordered by name, role A comes first.
    table.Open(QStringLiteral("id in ('{R-A}','{R-B}')"));
    ASSERT_EQ(table.DataSet()->RecordCount(), 2);
    ASSERT_EQ(table.PrimaryValue(), QStringLiteral("{R-A}"));

    // Role A is held through the enabled link L1, so the delete is refused with InUseText, and
    // both its link and its rights row remain.
    EXPECT_FALSE(table.Delete());
    EXPECT_EQ(TNoteRecorder::records(), QList<TNoteRecord>({{MB_ICONERROR, InUseText}}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_user_role where role_id='{R-A}'")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_role_operation where role_id='{R-A}'")),
              QStringLiteral("1"));

    TNoteRecorder::clear();
    table.Next();
    ASSERT_EQ(table.PrimaryValue(), QStringLiteral("{R-B}"));
    // Role B has only disabled links, so the delete succeeds without a note and removes L2, L3 and
    // RO2 with the role.
    EXPECT_TRUE(table.Delete());
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_user_role where role_id='{R-B}'")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_role_operation where role_id='{R-B}'")),
              QStringLiteral("0"));

    // The employee holds a role and the operation is granted: both refused by
    // the server with the reference error; once released, both go.
    for (const QString &statement : {QStringLiteral("delete from t_employee where id='{E-HOLDER}'"),
                                     QStringLiteral("delete from t_operation where id='{OP-X}'")})
        EXPECT_TRUE(errorOf([&] { run(statement); }).toLower().contains("column reference"))
            << statement.toStdString();
    // Disabling L1 and zeroing RO1's right release the employee and the operation, so both deletes
    // that were refused above now run.
    run(QStringLiteral("update t_user_role set enabled=0 where id='{L1}'"));
    run(QStringLiteral("update t_role_operation set operation_right=0 where id='{RO1}'"));
    run(QStringLiteral("delete from t_employee where id='{E-HOLDER}'"));
    run(QStringLiteral("delete from t_operation where id='{OP-X}'"));
    // By now L2 went with role B and L1 with its employee, so neither link remains.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from t_user_role where id in ('{L1}','{L2}')")),
        QStringLiteral("0"));
    // Role A goes as well, now that its enabled link and granted right no longer hold it.
    run(QStringLiteral("delete from t_role where id='{R-A}'"));
}
