/*
 * Tests the role-and-rights window against a live test database, covering the employee tree, role
 * links per employee, per-operation rights per role, role deletion and editing, and what a user
 * can do once logged in. RightTest::SetUp resets the session and seeds one department holding two
 * employees and two extra roles beside the administrator role. The helpers find rows by key and
 * click grid cells the way a user would. Each check then reads t_user_role or t_role_operation
 * back with group_concat, so a duplicated row would show up as a joined value.
 */
#include "CmEditing.h"
#include "CmWindowAPI.h"
#include "CommonSession.h"
#include "CommonTestSupport.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "Right.h"
#include "RightManager.h"
#include "Table.h"

#include <QPointer>
#include <QTest>

using namespace commontest;

namespace {

// The super administrator's id as a QString, compared against modify_user_id columns.
const QString SuperId = QString::fromUtf8(SuperAdministratorId);
const QString AdminRoleId = QStringLiteral("{38A19D71-8722-5E3F-9FC4-4568A615BBC7}");
const QString ClientOperationId = QStringLiteral("{5F5173D7-AD40-580F-A225-A3B9C04C1C31}");
const QString BooksOperationId = QStringLiteral("{58A11C23-C324-5ED6-9EEF-C03BF46BF74A}");
const QString ClerkRoleId = QStringLiteral("{B0000000-0000-0000-0000-000000000001}");
const QString AuditRoleId = QStringLiteral("{B0000000-0000-0000-0000-000000000002}");
const QString DepartmentId = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
const QString DepartmentTypeId = QStringLiteral("{6A37B236-92BD-55EE-BAA9-96E1048FF4B6}");
// Caption of the role grid's check column, used to look up both the column index and its cells.
const QString Included = QStringLiteral("包含");

// A stand-in for the client's main window: answers the editor request with
// a saved role and keeps a copy of the record it got.
class FakeMainWindow : public TMessageWindow<QWidget> {
public:
    // Registers this widget under the main window's class name so the form under test can find it
    // and send it CMM_OPENEDITOR.
    FakeMainWindow() { SetWindowClassName(this, MainWindowClassName()); }

    // Copy of the last editing request; owned here, never freed by the class, so the test deletes
    // it.
    TEditingRecord *Received = nullptr;
    // Value handed back as the message result; nonzero also makes an add request insert the new
    // role.
    qintptr Answer = 1;

protected:
    bool WndProc(TMessage &message) override {
        // Other messages return false so they are handled as they would be without this override.
        if (message.Msg != CMM_OPENEDITOR)
            return false;
        // Frees the previous request so repeated editor calls do not leak.
        delete Received;
        // LParam carries a TEditingInfo pointer valid only during the message, so it is copied
        // into an owned record.
        Received = new TEditingRecord(*reinterpret_cast<const TEditingInfo *>(message.LParam));
        // Inserts the role the editor would have saved, so the form's reload finds a new row.
        if (Answer != 0 && Received->Operation == EditingAdd)
            testsupport::runSql(
                QStringLiteral("insert into t_role(id, name) values(%1, '新角色')")
                    .arg(QuotedStr(QStringLiteral("{B0000000-0000-0000-0000-0000000000FF}"))));
        message.Result = Answer;
        return true;
    }
};

class RightTest : public CommonServerTest {
protected:
    void SetUp() override {
        // Clears links left by an earlier test before the base setup runs, and again in TearDown.
        removeLinks();
        CommonServerTest::SetUp();
        // Resets the session so no user is logged in; modifiers and log names then fall back to
        // the super administrator.
        CommonSession() = TCommonSession();
        // Keeps only the administrator role, so each test starts with exactly the roles seeded
        // below.
        run(QStringLiteral("delete from t_role where id <> %1").arg(QuotedStr(AdminRoleId)));
        // Deletes then reinserts the department so reruns do not collide on its id.
        run(QStringLiteral("delete from t_dic where id = %1").arg(QuotedStr(DepartmentId)));
        run(QStringLiteral(
                "insert into t_dic(id, type_id, code, name) values(%1, %2, 'd1', '会计部')")
                .arg(QuotedStr(DepartmentId), QuotedStr(DepartmentTypeId)));
        // Puts 张三 and O'Neil in the department; 李四 is left out, which the tree test relies on.
        run(QStringLiteral("update t_employee set department_id = %1 where id in (%2, %3)")
                .arg(QuotedStr(DepartmentId), QuotedStr(ZhangId), QuotedStr(OneilId)));
        run(QStringLiteral("insert into t_role(id, name) values(%1, '会计'), (%2, '审计')")
                .arg(QuotedStr(ClerkRoleId), QuotedStr(AuditRoleId)));
    }
    void TearDown() override {
        // The QPointer is null if the form was already destroyed, which avoids a double delete.
        if (FForm)
            delete FForm.data();
        CommonSession() = TCommonSession();
        removeLinks();
        CommonServerTest::TearDown();
    }
    // Links of employees other than the super administrator keep them from
    // being deleted by the next test.
    static void removeLinks() {
        testsupport::runSql(QStringLiteral("delete from t_user_role where user_id <> %1")
                                .arg(QuotedStr(QString::fromUtf8(SuperAdministratorId))));
    }

    // Shows the form so the grids and tree are filled as a user would see them.
    TFrmRight *open() {
        FForm = new TFrmRight();
        FForm->show();
        return FForm;
    }
    // Departments and employees share one tree, so a lookup by text finds either; returns the
    // first match or nullptr.
    TKTreeNode *nodeOf(const QString &text) {
        for (TKTreeNode *node : FForm->TvEmployees->AllNodes()) {
            if (node->text(0) == text)
                return node;
        }
        return nullptr;
    }
    void selectEmployee(const QString &name) {
        TKTreeNode *node = nodeOf(name);
        // Stops the test if the employee is missing rather than selecting nothing.
        ASSERT_NE(node, nullptr) << name.toStdString();
        FForm->TvEmployees->setCurrentItem(node);
    }
    // Row of the role with that key, or -1 when it is absent, as the deletion test shows.
    int roleRow(const QString &roleId) { return rowOfKey(FForm->TbRoles, roleId); }
    int operationRow(const QString &operationId) { return rowOfKey(FForm->TbRights, operationId); }
    static void clickCell(TKGrid *grid, int col, int row) { clickGridCell(grid, col, row); }
    // Clicks column 0 of the role's row, which makes that role current and loads its rights.
    void clickRole(const QString &roleId) { clickCell(FForm->GrdRoles, 0, roleRow(roleId)); }
    // Clicks the role's check cell for the chosen employee, adding or flipping that employee's
    // link.
    void toggleIncluded(const QString &roleId) {
        clickCell(FForm->GrdRoles, FForm->GrdRoles->ColOf(Included), roleRow(roleId));
    }
    void toggleRight(const QString &operationId, const QString &caption) {
        clickCell(FForm->GrdRights, FForm->GrdRights->ColOf(caption), operationRow(operationId));
    }
    // group_concat joins every matching link, so "1" means one enabled link, while a duplicate
    // would read "1,1".
    static QString enabled(const QString &userId, const QString &roleId) {
        return scalar(QStringLiteral("select group_concat(enabled) from t_user_role"
                                     " where user_id = %1 and role_id = %2")
                          .arg(QuotedStr(userId), QuotedStr(roleId)));
    }
    // Same joining as enabled(), for the stored right number of one role and operation.
    static QString right(const QString &roleId, const QString &operationId) {
        return scalar(QStringLiteral("select group_concat(operation_right) from t_role_operation"
                                     " where role_id = %1 and operation_id = %2")
                          .arg(QuotedStr(roleId), QuotedStr(operationId)));
    }
    // Reads the four right cells in RightCaptions order; the tests show that order is add, modify,
    // remove, export, with "-1" for checked and "0" for clear.
    QStringList rightCells(const QString &operationId) {
        QStringList cells;
        for (int i = 0; i < RightColumnCount; ++i)
            cells.append(FForm->GrdRights->CellByCaption(QString::fromUtf8(RightCaptions[i]),
                                                         operationRow(operationId)));
        return cells;
    }

    // Guarded pointer so TearDown can tell whether the form still exists.
    QPointer<TFrmRight> FForm;
};

} // namespace

// Traced from the cases: any right adds 33 (1 + 32); add adds 2, modify 4, remove 8 and export 16.
// Export alone gives 33 + 16 = 49, while no right gives 0 rather than 33.
TEST(OperationRightTest, AnyRightAddsOneAndThirtyTwoAndNoneIsZero) {
    struct Case {
        bool add, modify, remove, exportRight;
        int expected;
    };
    // 45 is 33 + 4 (modify) + 8 (remove); 63 is 33 + 2 + 4 + 8 + 16.
    const Case cases[] = {{false, false, false, false, 0},
                          {false, false, false, true, 49},
                          {true, false, false, false, 35},
                          {true, true, true, true, 63},
                          {false, true, true, false, 45}};
    for (const Case &c : cases) {
        // Array order must match RightColumnCount and the caption order: add, modify, remove,
        // export.
        const bool granted[RightColumnCount] = {c.add, c.modify, c.remove, c.exportRight};
        EXPECT_EQ(OperationRightOf(granted), c.expected);
    }
}

TEST_F(RightTest, TheTreeHoldsDepartmentsWithTheirEmployeesButNotTheSuperAdministrator) {
    open();
    // The super administrator must not be offered for role editing.
    EXPECT_EQ(nodeOf(SuperName()), nullptr);
    TKTreeNode *department = nodeOf(QStringLiteral("会计部"));
    ASSERT_NE(department, nullptr);
    QStringList below;
    for (int i = 0; i < department->childCount(); ++i)
        below.append(department->child(i)->text(0));
    // Sorted because the order of children under the department is not what is checked.
    below.sort();
    EXPECT_EQ(below, QStringList({QStringLiteral("O'Neil"), QStringLiteral("张三")}));
    // 李四 has no department set in SetUp, yet still appears in the tree.
    EXPECT_NE(nodeOf(QStringLiteral("李四")), nullptr);
    EXPECT_TRUE(FForm->windowState() & Qt::WindowMaximized);
    EXPECT_GE(FForm->GrdRoles->ColOf(Included), 0);
    // The grid must have the check column, and its default row height must be 18.
    EXPECT_EQ(FForm->GrdRoles->DefaultRowHeight(), 18);
}

TEST_F(RightTest, ADepartmentCannotBeSelectedAndTheEmployeeChosenBeforeStays) {
    open();
    // Selecting a department leaves the form with no employee id.
    FForm->TvEmployees->setCurrentItem(nodeOf(QStringLiteral("会计部")));
    EXPECT_EQ(FForm->EmployeeId(), QString());
    selectEmployee(QStringLiteral("张三"));
    EXPECT_EQ(FForm->EmployeeId(), ZhangId);
    // With an employee chosen, picking the department again must not move the selection off him.
    FForm->TvEmployees->setCurrentItem(nodeOf(QStringLiteral("会计部")));
    EXPECT_EQ(FForm->EmployeeId(), ZhangId);
    EXPECT_EQ(FForm->TvEmployees->currentItem(), nodeOf(QStringLiteral("张三")));
    // Departments are shown without the selectable flag.
    EXPECT_FALSE(nodeOf(QStringLiteral("会计部"))->flags() & Qt::ItemIsSelectable);
}

TEST_F(RightTest, TogglingARoleBeforeChoosingAnEmployeeIsRefused) {
    open();
    toggleIncluded(ClerkRoleId);
    // With no employee chosen, the click only raises a note; the cell stays clear and no link is
    // written.
    EXPECT_EQ(TNoteRecorder::last().Text, QString::fromUtf8(RightNoEmployeeText));
    EXPECT_FALSE(
        TKGrid::IsCheckedText(FForm->GrdRoles->CellByCaption(Included, roleRow(ClerkRoleId))));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_user_role where role_id = %1")
                         .arg(QuotedStr(ClerkRoleId))),
              QStringLiteral("0"));
}

TEST_F(RightTest, RoleChecksShowAndChangeTheEmployeesLinksWithTheSuperAdministratorAsModifier) {
    // O'Neil starts with an enabled link to the audit role, which must show as checked.
    run(QStringLiteral("insert into t_user_role(id, user_id, role_id, enabled) values"
                       "(newid(), %1, %2, 1)")
            .arg(QuotedStr(OneilId), QuotedStr(AuditRoleId)));
    open();
    selectEmployee(QStringLiteral("O'Neil"));
    // Check cells hold "-1" for included and "0" for not included.
    EXPECT_EQ(FForm->GrdRoles->CellByCaption(Included, roleRow(AuditRoleId)), QStringLiteral("-1"));
    EXPECT_EQ(FForm->GrdRoles->CellByCaption(Included, roleRow(ClerkRoleId)), QStringLiteral("0"));

    toggleIncluded(ClerkRoleId);
    // Toggling a role with no link creates one, enabled.
    EXPECT_EQ(enabled(OneilId, ClerkRoleId), QStringLiteral("1"));
    EXPECT_EQ(FForm->GrdRoles->CellByCaption(Included, roleRow(ClerkRoleId)), QStringLiteral("-1"));
    toggleIncluded(AuditRoleId);
    // Toggling an existing link stores enabled = 0 instead of deleting it, since group_concat
    // still returns a value.
    EXPECT_EQ(enabled(OneilId, AuditRoleId), QStringLiteral("0"));
    // No user is logged in, so every changed link names the super administrator as modifier.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(distinct modify_user_id) from t_user_role"
                                    " where user_id = %1 and role_id in (%2, %3)")
                         .arg(QuotedStr(OneilId), QuotedStr(ClerkRoleId), QuotedStr(AuditRoleId))),
              SuperId);

    // Choosing another employee shows that employee's links.
    selectEmployee(QStringLiteral("张三"));
    // The grid is reloaded for the new employee rather than keeping O'Neil's checks.
    EXPECT_EQ(FForm->GrdRoles->CellByCaption(Included, roleRow(ClerkRoleId)), QStringLiteral("0"));
    EXPECT_EQ(FForm->GrdRoles->CellByCaption(Included, roleRow(AuditRoleId)), QStringLiteral("0"));
}

TEST_F(RightTest, ARoleMadeAfterTheEmployeeHeldOneCanStillBeGranted) {
    // 张三 holds 会计; 审计 comes later and has no link for him.
    run(QStringLiteral("delete from t_role where id = %1").arg(QuotedStr(AuditRoleId)));
    // The clerk link is written before the audit role exists, so 张三 has no row for that role.
    run(QStringLiteral("insert into t_user_role(id, user_id, role_id, enabled) values"
                       "(newid(), %1, %2, 1)")
            .arg(QuotedStr(ZhangId), QuotedStr(ClerkRoleId)));
    run(QStringLiteral("insert into t_role(id, name) values(%1, '审计')")
            .arg(QuotedStr(AuditRoleId)));
    open();
    selectEmployee(QStringLiteral("张三"));
    // Granting the later role must still create a link for 张三.
    toggleIncluded(AuditRoleId);
    EXPECT_EQ(enabled(ZhangId, AuditRoleId), QStringLiteral("1"));
    // Choosing him again makes no second link.
    selectEmployee(QStringLiteral("O'Neil"));
    selectEmployee(QStringLiteral("张三"));
    // His link count must equal the number of roles, so reselecting him cannot have added a
    // duplicate link.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_user_role where user_id = %1")
                         .arg(QuotedStr(ZhangId))),
              scalar(QStringLiteral("select count(*) from t_role")));
    EXPECT_EQ(FForm->GrdRoles->CellByCaption(Included, roleRow(AuditRoleId)), QStringLiteral("-1"));
}

TEST_F(RightTest, ARoleWithoutRightsGetsARowPerOperationAllClear) {
    open();
    // Opening a role with no rights writes one clear row per operation that has a parent.
    clickRole(ClerkRoleId);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from t_role_operation where role_id = %1"
                              " and operation_right = 0")
                   .arg(QuotedStr(ClerkRoleId))),
        scalar(QStringLiteral("select count(*) from t_operation where parent_id is not null")));
    // Row 0 is the header; every data row must show all four rights clear.
    for (int row = 1; row < FForm->GrdRights->RowCount(); ++row) {
        for (int i = 0; i < RightColumnCount; ++i)
            EXPECT_EQ(FForm->GrdRights->CellByCaption(QString::fromUtf8(RightCaptions[i]), row),
                      QStringLiteral("0"));
    }
}

TEST_F(RightTest, GrantingOnlyExportStores49AndClearingTheLastRightStores0) {
    open();
    clickRole(ClerkRoleId);
    // Export alone: 33 + 16 = 49.
    toggleRight(ClientOperationId, QStringLiteral("导出"));
    EXPECT_EQ(right(ClerkRoleId, ClientOperationId), QStringLiteral("49"));
    EXPECT_EQ(rightCells(ClientOperationId),
              QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("-1")}));
    // Adding add: 49 + 2 = 51.
    toggleRight(ClientOperationId, QStringLiteral("新增"));
    EXPECT_EQ(right(ClerkRoleId, ClientOperationId), QStringLiteral("51"));
    toggleRight(ClientOperationId, QStringLiteral("导出"));
    toggleRight(ClientOperationId, QStringLiteral("新增"));
    // Clearing both rights stores 0, not the bare 33.
    EXPECT_EQ(right(ClerkRoleId, ClientOperationId), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select modify_user_id from t_role_operation where role_id = %1"
                                    " and operation_id = %2")
                         .arg(QuotedStr(ClerkRoleId), QuotedStr(ClientOperationId))),
              SuperId);
}

TEST_F(RightTest, RightsRowsInAnotherOrderLandOnTheirOperations) {
    // Stored books first, then client: the grid lists client first.
    run(QStringLiteral("insert into t_role_operation(id, role_id, operation_id, operation_right)"
                       " values(newid(), %1, %2, 45), (newid(), %1, %3, 35)")
            .arg(QuotedStr(AuditRoleId), QuotedStr(BooksOperationId.toLower()),
                 QuotedStr(ClientOperationId)));
    open();
    // Guards the premise that client sits above books in the grid.
    ASSERT_LT(operationRow(ClientOperationId), operationRow(BooksOperationId));
    clickRole(AuditRoleId);
    // 45 for books is modify + remove; 35 for client is add alone.
    EXPECT_EQ(rightCells(BooksOperationId),
              QStringList({QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("-1"),
                           QStringLiteral("0")}));
    EXPECT_EQ(rightCells(ClientOperationId),
              QStringList({QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0")}));
}

TEST_F(RightTest, TheSuperAdministratorsRoleKeepsItsRights) {
    open();
    clickRole(AdminRoleId);
    // Any change to the administrator role is refused with a note.
    toggleRight(ClientOperationId, QStringLiteral("删除"));
    EXPECT_EQ(TNoteRecorder::last().Text, QString::fromUtf8(RightSuperRoleText));
    // The stored value stays 63 and the remove cell stays checked.
    EXPECT_EQ(right(AdminRoleId, ClientOperationId), QStringLiteral("63"));
    EXPECT_EQ(rightCells(ClientOperationId).at(2), QStringLiteral("-1"));
}

TEST_F(RightTest, ALoggedInUserIsRecordedAsModifier) {
    // With a logged-in user, that user is recorded as the modifier.
    CommonSession().UserId = ZhangId;
    CommonSession().UserName = QStringLiteral("张三");
    open();
    EXPECT_EQ(FForm->UserId(), ZhangId);
    clickRole(ClerkRoleId);
    toggleRight(ClientOperationId, QStringLiteral("修改"));
    // Modifier and right are read in one query; modify alone gives 33 + 4 = 37.
    EXPECT_EQ(scalar(QStringLiteral("select modify_user_id || '|' || operation_right"
                                    " from t_role_operation where role_id = %1"
                                    " and operation_id = %2")
                         .arg(QuotedStr(ClerkRoleId), QuotedStr(ClientOperationId))),
              ZhangId + QStringLiteral("|37"));
}

TEST_F(RightTest, DeletingARoleAsksRefusesWhileHeldAndLogsTheDeletion) {
    // Only the user name is set; it is what the deletion log line carries.
    CommonSession().UserName = QStringLiteral("张三");
    // The audit role is held by 张三, so deleting it must be refused.
    run(QStringLiteral("insert into t_user_role(id, user_id, role_id, enabled) values"
                       "(newid(), %1, %2, 1)")
            .arg(QuotedStr(ZhangId), QuotedStr(AuditRoleId)));
    open();
    // Counted before deleting, to check that exactly one row goes away.
    const int rolesBefore = FForm->GrdRoles->RowCount();

    // 7 is the Win32 IDNO answer: the role stays.
    TNoteRecorder::presetAnswer(7);
    SendToOwner(FForm->GrdRoles, CMM_DELETEROW, roleRow(ClerkRoleId));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_role where id = %1")
                         .arg(QuotedStr(ClerkRoleId))),
              QStringLiteral("1"));

    // 6 is IDYES, but the held role is refused with an error note.
    TNoteRecorder::presetAnswer(6);
    SendToOwner(FForm->GrdRoles, CMM_DELETEROW, roleRow(AuditRoleId));
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_role where id = %1")
                         .arg(QuotedStr(AuditRoleId))),
              QStringLiteral("1"));

    TNoteRecorder::presetAnswer(6);
    // Confirmed deletion of an unheld role removes the record and its grid row.
    SendToOwner(FForm->GrdRoles, CMM_DELETEROW, roleRow(ClerkRoleId));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_role where id = %1")
                         .arg(QuotedStr(ClerkRoleId))),
              QStringLiteral("0"));
    EXPECT_EQ(FForm->GrdRoles->RowCount(), rolesBefore - 1);
    EXPECT_EQ(roleRow(ClerkRoleId), -1);
    // The log entry names the session user and the role.
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("张三 删除了 角色 会计")}));
}

TEST_F(RightTest, ADeletionWithNobodyLoggedInIsLoggedAsTheSuperAdministrators) {
    open();
    TNoteRecorder::presetAnswer(6);
    SendToOwner(FForm->GrdRoles, CMM_DELETEROW, roleRow(ClerkRoleId));
    // With no user name set, the log entry uses the super administrator's name.
    EXPECT_EQ(logLines(), QStringList({SuperName() + QStringLiteral(" 删除了 角色 会计")}));
}

TEST_F(RightTest, RolesAreAddedAndEditedThroughTheMainWindowsEditor) {
    FakeMainWindow main;
    // The main window must be shown so the form can find it by class name.
    main.show();
    open();
    // The add button sends an add request with the role mapping file, not read-only.
    QTest::mouseClick(FForm->BtnAdd, Qt::LeftButton);
    ASSERT_NE(main.Received, nullptr);
    EXPECT_EQ(main.Received->Operation, EditingAdd);
    EXPECT_TRUE(main.Received->MappingFile.endsWith(QStringLiteral("Role.dm")));
    EXPECT_FALSE(main.Received->ReadOnly);
    // The role inserted by the fake window must appear after the reload; row 0 is the header.
    EXPECT_GT(roleRow(QStringLiteral("{B0000000-0000-0000-0000-0000000000FF}")), 0);

    // Editing uses the current grid row, so the clerk row is selected first.
    FForm->GrdRoles->SetRow(roleRow(ClerkRoleId));
    FForm->EditRole();
    EXPECT_EQ(main.Received->Operation, EditingModify);
    EXPECT_EQ(main.Received->RecordId, ClerkRoleId);
    // The fake window does not free its last record.
    delete main.Received;
}

TEST_F(RightTest, AUserWhoseRoleMayOnlyExportSeesTheModuleWithTheExportRightAlone) {
    open();
    selectEmployee(QStringLiteral("张三"));
    // Links 张三 to the clerk role, then grants that role export alone on the client operation.
    toggleIncluded(ClerkRoleId);
    clickRole(ClerkRoleId);
    toggleRight(ClientOperationId, QStringLiteral("导出"));
    ASSERT_EQ(right(ClerkRoleId, ClientOperationId), QStringLiteral("49"));

    // The menus and rights that the client loads for the user at login.
    CommonSession().UserId = ZhangId;
    TKTreeView menus;
    FillMenus(&menus);
    QStringList entries;
    for (TKTreeNode *node : menus.AllNodes())
        entries.append(node->text(0));
    // Only the client module and its entry are listed; books, with no rights, is left out.
    EXPECT_EQ(entries, QStringList({QStringLiteral("客户管理"), QStringLiteral("客户资料")}));

    TRightManager rights;
    rights.InitInfos(ZhangId);
    EXPECT_TRUE(rights.CanExport(QStringLiteral("client")));
    // The role with export alone also reports print as allowed.
    EXPECT_TRUE(rights.CanPrint(QStringLiteral("client")));
    EXPECT_FALSE(rights.CanAppend(QStringLiteral("client")));
    EXPECT_FALSE(rights.CanModify(QStringLiteral("client")));
    EXPECT_FALSE(rights.CanDelete(QStringLiteral("client")));
    // Books has no right row for the clerk role, so export there is denied.
    EXPECT_FALSE(rights.CanExport(QStringLiteral("books")));
}
