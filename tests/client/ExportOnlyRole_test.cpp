// A user whose one role may only export, against a real server with the
// shipped data: logged in through the main window, the modules of that role
// are in the menu and their list windows, opened from it, offer export but
// neither add, modify nor delete.
#include "CustomOneToManyForm.h"
#include "CustomSortForm.h"
#include "KGrid.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;

namespace {

// Fixed ids for the clerk, the export-only role and the region; SetUp deletes any rows with these
// ids before inserting them, so each test starts from the same rows.
const QString ClerkId = QStringLiteral("{E0000000-0000-0000-0000-000000000001}");
const QString ExportRoleId = QStringLiteral("{E0000000-0000-0000-0000-000000000002}");
const QString RegionId = QStringLiteral("{E0000000-0000-0000-0000-000000000003}");
// Dictionary type that the region row is inserted under, so that the client window's tree offers a
// category with the region's name.
const QString ClientRegionType = QStringLiteral("{DC524345-971A-529A-9FD8-AF9D6E284F0A}");
// The operations granted to the role in SetUp, one for each module under test; both client halves
// read the one client operation.
const QString ClientOperation = QStringLiteral("{5F5173D7-AD40-580F-A225-A3B9C04C1C31}");
const QString TaxManagerOperation = QStringLiteral("{143FBA3F-F64E-5E14-874A-2491382ED684}");
// 1 + 16 export + 32 print: what the rights window stores for "导出" alone.
constexpr int ExportOnly = 49;

// Modal preset for the login dialog: types the name and the password "1" of the employee SetUp
// inserts, then calls the login slot by name through the meta-object system, so that slot must
// stay invokable.
void clerkLogin(QDialog *window) {
    window->findChild<QComboBox *>(QStringLiteral("CbbUser"))
        ->setEditText(QStringLiteral("王会计"));
    window->findChild<QLineEdit *>(QStringLiteral("EdtPwd"))->setText(QStringLiteral("1"));
    QMetaObject::invokeMethod(window, "BtnLoginClick");
}

// One half of a list window: its add button, its pop-up menu and the menu's
// record commands, by object name.
struct TListHalf {
    // Name labels the case; Module is the catalogue code that is opened and whose right is
    // checked; WindowClass is the class whose modal show is intercepted; Category is the tree
    // caption chosen before the grid is read.
    const char *Name;
    const char *Module;
    const char *WindowClass;
    const char *Category;
    // Object names looked up with child(); only the grid lookup is asserted, so a wrong name for
    // the other widgets ends in a null dereference rather than a failed check.
    const char *Grid;
    const char *Add;
    const char *Menu;
    const char *Modify;
    const char *Export;
    const char *Delete;
};

// Three cases: the master and detail halves of the one-to-many window share the client module and
// its region category, and the tax manager sort window has its own category.
const TListHalf Halves[] = {
    {"client_master", "client", "TFrmCustomOneToMany", "华东区", "GrdMaster", "BtnMasterAdd",
     "PmMaster", "mniMasterModify", "mniMasterExport", "mniMasterDelete"},
    {"client_detail", "client", "TFrmCustomOneToMany", "华东区", "GrdDetail", "BtnDetailAdd",
     "PmDetail", "mniDetailModify", "mniDetailExport", "mniDetailDelete"},
    {"tax_manager", "tax_manager", "TFrmCustomSort", "国税", "GrdMain", "BtnAdd", "PmMenus",
     "mniModify", "mniExport", "mniDelete"},
};

// What the window showed, read while it is open (modal windows are driven
// without a loop, so the checks run in the preset action).
const TListHalf *Half = nullptr;
// Lines appended in a fixed order by inspectListWindow and compared whole by the test, so adding
// or reordering a line changes the expected list; SetUp clears it.
QStringList Seen;

// Finds a descendant by its Latin-1 object name; null when no child has the name or the type does
// not match.
template <class T> T *child(QWidget *window, const char *name) {
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Runs as the list window's modal preset. An ASSERT here returns only from this function, so the
// test then sees a shorter Seen and fails on the comparison.
void inspectListWindow(QDialog *window) {
    // The rights the main window set on the window, read back as text.
    Seen.append(QStringLiteral("rights ") + window->property("RightFlags").toString());
    auto *tree = child<QTreeWidget>(window, "TvMain");
    // Exactly one node must carry the category caption; making it current fills the grids with
    // that category's rows.
    const auto nodes =
        tree->findItems(QString::fromUtf8(Half->Category), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(nodes.size(), 1);
    tree->setCurrentItem(nodes.first());
    auto *grid = child<TKGrid>(window, Half->Grid);
    ASSERT_NE(grid, nullptr);
    // Emitting Clicked on the master grid is what fills the detail grid with the contacts of the
    // master's row; the non-empty check below relies on it.
    if (QString::fromLatin1(Half->Grid) == QLatin1String("GrdDetail")) {
        // The detail half opens with a master row chosen.
        auto *master = child<TKGrid>(window, "GrdMaster");
        ASSERT_FALSE(master->Empty());
        emit master->Clicked();
    }
    ASSERT_FALSE(grid->Empty()) << Half->Grid;
    // The tool bar is unlocked by the category, but add stays hidden.
    QWidget *add = child<QWidget>(window, Half->Add);
    Seen.append(QStringLiteral("add ") +
                (add->isVisibleTo(window) ? QStringLiteral("shown") : QStringLiteral("hidden")));
    auto *menu = child<QMenu>(window, Half->Menu);
    // Emitted so the window sets up the menu's actions as it does before a pop-up, without the
    // menu ever being shown.
    emit menu->aboutToShow();
    // The order Modify, Delete, Export is the order of the expected list in the test, not the
    // order of the struct's fields.
    for (const char *name : {Half->Modify, Half->Delete, Half->Export}) {
        const QAction *action = child<QAction>(window, name);
        Seen.append(QString::fromLatin1(name) + QLatin1Char(' ') +
                    (action->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")) +
                    (action->isEnabled() ? QStringLiteral(" enabled") : QString()));
    }
    // The Delete key deletes nothing, even with the question answered yes.
    const int rows = grid->RowCount();
    // The yes answer is preset so that a confirmation, if one were asked, would go ahead;
    // comparing the row count afterwards proves the key removed nothing. Answers are cleared so
    // none is left over for the export.
    TNoteRecorder::presetAnswer(ID_YES);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    TNoteRecorder::clearAnswers();
    // The comparison is passed to arg as an integer, so a kept row count prints as 1.
    Seen.append(QStringLiteral("rows kept %1").arg(grid->RowCount() == rows));
    // Export works.
    TNoteRecorder::presetModal(QStringLiteral("QFileDialog"), &chooseExportTarget);
    child<QAction>(window, Half->Export)->trigger();
    Seen.append(TNoteRecorder::texts().join(u'|'));
}

// Overrides ListWindowTest's suite setup so that no administrator logs in through the common
// library; each test instead logs the clerk in through a new main window.
class ExportOnlyRoleTest : public ListWindowTest, public ::testing::WithParamInterface<TListHalf> {
protected:
    static void SetUpTestSuite() { installShippedData(); }
    // Skips ListWindowTest's LogOut because this suite never logs in at suite level; each test's
    // main window is closed in TearDown.
    static void TearDownTestSuite() { ConnectedServerTest::TearDownTestSuite(); }
    void SetUp() override {
        ListWindowTest::SetUp();
        // Copying fails when the catalogue is already in place, so either a copy or an existing
        // file passes.
        ASSERT_TRUE(QFile::copy(catalogue(), GetAppPath() + QStringLiteral("Manager.xml")) ||
                    QFile::exists(GetAppPath() + QStringLiteral("Manager.xml")));
        // The log is cleared so that the final check sees only this test's login.
        runSql(QStringLiteral("delete from t_log"));
        runSql(QStringLiteral("update t_employee set activated = 0"));
        runSql(QStringLiteral("delete from t_contact_enterprise"));
        runSql(QStringLiteral("delete from t_company"));
        runSql(QStringLiteral("delete from t_manager"));
        // The role's link rows go before the employee and role rows they refer to.
        for (const char *table : {"t_user_role", "t_role_operation"})
            runSql(QStringLiteral("delete from %1 where role_id = %2")
                       .arg(QLatin1String(table), QuotedStr(ExportRoleId)));
        runSql(QStringLiteral("delete from t_employee where id = %1").arg(QuotedStr(ClerkId)));
        runSql(QStringLiteral("delete from t_role where id = %1").arg(QuotedStr(ExportRoleId)));
        runSql(QStringLiteral("delete from t_dic where id = %1").arg(QuotedStr(RegionId)));
        // The password is stored as the digest of "1", the text clerkLogin types.
        runSql(QStringLiteral("insert into t_employee(id, code, name, pwd, activated, sys_user) "
                              "values(%1, 'c1', '王会计', %2, 0, 1)")
                   .arg(QuotedStr(ClerkId), QuotedStr(PasswordDigest(QStringLiteral("1")))));
        runSql(QStringLiteral("insert into t_role(id, name) values(%1, '只能导出')")
                   .arg(QuotedStr(ExportRoleId)));
        runSql(QStringLiteral("insert into t_user_role(id, user_id, role_id, enabled) "
                              "values(newid(), %1, %2, 1)")
                   .arg(QuotedStr(ClerkId), QuotedStr(ExportRoleId)));
        // Both operations get the same right value, which the test reads back through RightOf and
        // through the window's RightFlags.
        for (const QString &operation : {ClientOperation, TaxManagerOperation})
            runSql(QStringLiteral("insert into t_role_operation(id, role_id, operation_id, "
                                  "operation_right) values(newid(), %1, %2, %3)")
                       .arg(QuotedStr(ExportRoleId), QuotedStr(operation))
                       .arg(ExportOnly));
        // A client in a region of its own, with a contact; a tax manager.
        runSql(QStringLiteral("insert into t_dic(id, type_id, code, name) values(%1, %2, 'east', "
                              "'华东区')")
                   .arg(QuotedStr(RegionId), QuotedStr(ClientRegionType)));
        // One row each with the fixed ids C1, K1 and M1, so every grid has a row and each count at
        // the end is 1.
        runSql(QStringLiteral("insert into t_company(id, kind, name, region_id) values"
                              "('{C1}', 1, '甲公司', %1)")
                   .arg(QuotedStr(RegionId)));
        runSql(QStringLiteral("insert into t_contact_enterprise(id, client_id, contact_person)"
                              " values('{K1}', '{C1}', '赵联系')"));
        runSql(QStringLiteral("insert into t_manager(id, name, levy_unit_id) values"
                              "('{M1}', '张三', %1)")
                   .arg(QuotedStr(LevyNational)));
        // The login preset is set before FormCreate, which shows the login dialog.
        InitCommonDLL(0);
        TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), &clerkLogin);
        FWindow = std::make_unique<TFrmMain>();
        ASSERT_TRUE(FWindow->FormCreate());
        // Notes from the start are dropped so that later checks see only those of the list window.
        TNoteRecorder::clear();
        Seen.clear();
        // Half points at this test's parameter, which inspectListWindow reads.
        Half = &GetParam();
        // The export goes into the fixture's temporary folder, which is removed along with the
        // fixture.
        ExportTarget = FExportDir.path() + QStringLiteral("/list.xls");
    }
    // The preset ID_YES answers the main window's closing question; the window is destroyed before
    // the base teardown runs.
    void TearDown() override {
        if (FWindow) {
            TNoteRecorder::presetAnswer(ID_YES);
            FWindow->close();
            FWindow.reset();
        }
        ListWindowTest::TearDown();
    }
    // Walks every item of the menu tree depth first, so group captions and their modules' captions
    // come in one list.
    QStringList menuEntries() const {
        QStringList entries;
        for (QTreeWidgetItemIterator it(FWindow->TvMenus); *it; ++it)
            entries.append((*it)->text(0));
        return entries;
    }
    std::unique_ptr<TFrmMain> FWindow;
    QTemporaryDir FExportDir;
};

PRINT_CASE_BY_NAME(TListHalf)

} // namespace

TEST_P(ExportOnlyRoleTest, ListWindowOffersExportButNoAddModifyOrDelete) {
    // The menu holds the role's modules and the help group only.
    QStringList entries = menuEntries();
    // Everything before the help group must be exactly these four captions, so any module outside
    // the role's operations fails the test.
    const int help = entries.indexOf(QStringLiteral("帮助"));
    ASSERT_GE(help, 0);
    EXPECT_EQ(entries.mid(0, help),
              (QStringList{QStringLiteral("客户管理"), QStringLiteral("客户资料"),
                           QStringLiteral("基础资料"), QStringLiteral("税务专管员")}));
    // The right loaded for the module equals the value SetUp stored.
    EXPECT_EQ(FWindow->RightOf(QString::fromLatin1(Half->Module)), ExportOnly);

    // The list window's modal show runs inspectListWindow, and OpenModule returns only after it
    // has finished.
    TNoteRecorder::presetModal(QString::fromLatin1(Half->WindowClass), &inspectListWindow);
    FWindow->OpenModule(QString::fromLatin1(Half->Module));
    // The last entry is the only note the export records, its success message.
    EXPECT_EQ(Seen,
              (QStringList{QStringLiteral("rights 49"), QStringLiteral("add hidden"),
                           QString::fromLatin1(Half->Modify) + QStringLiteral(" hidden"),
                           QString::fromLatin1(Half->Delete) + QStringLiteral(" hidden"),
                           QString::fromLatin1(Half->Export) + QStringLiteral(" shown enabled"),
                           QStringLiteral("rows kept 1"), QStringLiteral("导出成功")}));
    // A non-empty file at ExportTarget shows that the export wrote data.
    EXPECT_TRUE(QFileInfo(ExportTarget).size() > 0);
    // Nothing was deleted or changed, so nothing but the login was logged.
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_company")), QStringLiteral("1"));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_contact_enterprise")),
              QStringLiteral("1"));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_manager")), QStringLiteral("1"));
    // The log, cleared in SetUp, holds only the clerk's login.
    EXPECT_EQ(selectRows(QStringLiteral("select activity from t_log")),
              QStringList{QStringLiteral("王会计 登录系统")});
}

// One test for each entry of Halves, named through CaseName.
INSTANTIATE_TEST_SUITE_P(Halves, ExportOnlyRoleTest, ::testing::ValuesIn(Halves),
                         testsupport::CaseName());
