// The master-detail list window against a real server with the shipped
// mapping files and catalogue (the client module with its detail tabs).
#include "CmClassRegistry.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CustomOneToManyForm.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"

#include <QAction>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;

namespace {

// Type id of the region dictionary entries; the two t_dic rows of this type become the tree's 东区
// and 西区 nodes.
const QString RegionType = QStringLiteral("{DC524345-971A-529A-9FD8-AF9D6E284F0A}");

class CustomOneToManyFormTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        // The detail tables are emptied before t_company, which their client_id columns refer to,
        // and the log is emptied as well.
        for (const char *table :
             {"t_scope", "t_contact_enterprise", "t_license_deadline", "t_company", "t_log"})
            runSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        runSql(QStringLiteral("delete from t_dic where type_id='%1'").arg(RegionType));
        runSql(QStringLiteral("insert into t_dic(id,type_id,code,name) values"
                              "('{R1}','%1','r1','东区'),('{R2}','%1','r2','西区')")
                   .arg(RegionType));
        // 甲公司 and 乙公司 are in 东区, 丙公司 in 西区.
        runSql(QStringLiteral("insert into t_company(id,kind,code,name,region_id) values"
                              "('{C1}',1,'001','甲公司','{R1}'),('{C2}',1,'002','乙公司','{R1}'),"
                              "('{C3}',1,'003','丙公司','{R2}')"));
        // 甲公司 has two contacts, 乙公司 one and 丙公司 none; 乙公司's contact later blocks its deletion.
        runSql(
            QStringLiteral("insert into t_contact_enterprise(id,client_id,contact_person) values"
                           "('{E1}','{C1}','王五'),('{E2}','{C1}','赵六'),('{E3}','{C2}','钱七')"));
        // Only 甲公司 has a business scope, so the scope tab is empty for 乙公司.
        runSql(QStringLiteral("insert into t_scope(id,client_id,content) values"
                              "('{S1}','{C1}','代理记账')"));
        RegisterClientWindowClasses();
    }
    void TearDown() override {
        FWindow.reset();
        ListWindowTest::TearDown();
    }
    TFrmCustomOneToMany *openModule(const QString &code, int rights) {
        return openModuleInto(FWindow, code, rights);
    }
    static QStringList column(const TKGrid *grid, int col) { return gridColumn(grid, col); }
    void chooseNode(const QString &caption) { chooseTreeNode(FWindow->TvMain, caption); }
    int masterRow(const QString &name) const {
        const int col = FWindow->GrdMaster->ColOf(QStringLiteral("名称"));
        // Row 0 is the caption row, so the scan starts at 1; -1 means no master row has that name.
        for (int row = 1; row < FWindow->GrdMaster->RowCount(); ++row)
            if (FWindow->GrdMaster->Cells(col, row) == name)
                return row;
        return -1;
    }
    void clickMaster(const QString &name) {
        // Selects the row, then calls the click handler, which loads that row's details in these
        // tests.
        FWindow->GrdMaster->SetRow(masterRow(name));
        FWindow->GrdMasterClick();
    }
    std::unique_ptr<TFrmCustomOneToMany> FWindow;
};

TEST_F(CustomOneToManyFormTest, ClientModuleShowsTabsMasterAndDetailRowsOfTheClickedRow) {
    // Rights 63 give every command, as the rights table in the single-table tests shows.
    TFrmCustomOneToMany *window = openModule(QStringLiteral("client"), 63);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("客户资料"));
    ASSERT_EQ(window->TcDetail->count(), 3);
    EXPECT_EQ(window->TcDetail->tabText(0), QStringLiteral("企业联系"));
    EXPECT_EQ(window->TcDetail->tabText(2), QStringLiteral("证照期限"));
    EXPECT_EQ(window->TvMain->topLevelItemCount(), 2);
    // Both tool bars locked, the master grid empty until a category is chosen.
    EXPECT_FALSE(window->BtnMasterAdd->isEnabled());
    EXPECT_FALSE(window->BtnDetailAdd->isEnabled());
    // The master grid stays empty until a tree node is chosen.
    EXPECT_TRUE(window->GrdMaster->Empty());

    chooseNode(QStringLiteral("东区"));
    const int nameCol = window->GrdMaster->ColOf(QStringLiteral("名称"));
    EXPECT_EQ(column(window->GrdMaster, nameCol),
              (QStringList{QStringLiteral("乙公司"), QStringLiteral("甲公司")}));
    EXPECT_TRUE(window->BtnMasterAdd->isEnabled());
    // Add detail stays locked until a master row is clicked.
    EXPECT_FALSE(window->BtnDetailAdd->isEnabled());

    clickMaster(QStringLiteral("甲公司"));
    EXPECT_TRUE(window->BtnDetailAdd->isEnabled());
    const int personCol = window->GrdDetail->ColOf(QStringLiteral("联系人"));
    ASSERT_GE(personCol, 0);
    EXPECT_EQ(column(window->GrdDetail, personCol),
              (QStringList{QStringLiteral("王五"), QStringLiteral("赵六")}));
    // The search hint names the caption of the first tab's search column.
    EXPECT_EQ(window->BeDetailSearch->TextHint(), QStringLiteral("按 联系人 搜索..."));

    // Another tab: the detail grid takes its captions and rows.
    window->TcDetail->setCurrentIndex(1);
    const int scopeCol = window->GrdDetail->ColOf(QStringLiteral("经营范围"));
    ASSERT_GE(scopeCol, 0);
    EXPECT_EQ(column(window->GrdDetail, scopeCol), QStringList{QStringLiteral("代理记账")});

    clickMaster(QStringLiteral("乙公司"));
    // 乙公司 has no scope, so the scope tab shows no rows.
    EXPECT_TRUE(window->GrdDetail->Empty());
}

TEST_F(CustomOneToManyFormTest, DeleteKeyDeletesFromTheGridItIsPressedIn) {
    TFrmCustomOneToMany *window = openModule(QStringLiteral("client"), 63);
    chooseNode(QStringLiteral("东区"));
    clickMaster(QStringLiteral("甲公司"));
    const int personCol = window->GrdDetail->ColOf(QStringLiteral("联系人"));
    // Makes the row of 赵六 current so that the Delete key acts on it.
    for (int row = 1; row < window->GrdDetail->RowCount(); ++row)
        if (window->GrdDetail->Cells(personCol, row) == QStringLiteral("赵六"))
            window->GrdDetail->SetRow(row);
    // The preset answer 6 is taken as yes to the confirmation, as opposed to 7, which the
    // single-table test uses for no.
    TNoteRecorder::presetAnswer(6);
    window->GrdDetail->setFocus();
    QTest::keyClick(window->GrdDetail, Qt::Key_Delete);
    EXPECT_EQ(column(window->GrdDetail, personCol), QStringList{QStringLiteral("王五")});
    // Deleting in the detail grid leaves all three companies in place and logs one line naming the
    // tab and the contact.
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_company")), QStringLiteral("3"));
    EXPECT_EQ(selectRows(QStringLiteral("select activity from t_log")),
              QStringList{QStringLiteral("超级管理员 删除了 企业联系 赵六")});

    // In the master grid the master row goes; 乙公司 has a contact and stays.
    TNoteRecorder::presetAnswer(6);
    window->GrdMaster->SetRow(masterRow(QStringLiteral("乙公司")));
    window->GrdMaster->setFocus();
    QTest::keyClick(window->GrdMaster, Qt::Key_Delete);
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("无法删除：还有其他数据还在使用该记录"));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_company")), QStringLiteral("3"));
}

TEST_F(CustomOneToManyFormTest, DetailAddWithoutMasterRowsIsRefusedAndRightsFollowTheMaster) {
    runSql(QStringLiteral("delete from t_contact_enterprise"));
    runSql(QStringLiteral("delete from t_scope"));
    runSql(QStringLiteral("delete from t_company"));
    // Rights 0 with every company gone: a category is chosen but there is no master row.
    TFrmCustomOneToMany *window = openModule(QStringLiteral("client"), 0);
    chooseNode(QStringLiteral("西区"));
    // Without a master row, adding a detail is refused with a note.
    window->AppendDetail();
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("未指定主表记录"));
    EXPECT_FALSE(window->CanAppendDetail());
    // With no rights both add buttons are hidden, not just disabled.
    EXPECT_FALSE(window->BtnMasterAdd->isVisibleTo(window));
    EXPECT_FALSE(window->BtnDetailAdd->isVisibleTo(window));
    // Runs the popup's update so that the menu items' state is current before it is checked.
    window->PmDetailPopup();
    EXPECT_FALSE(window->mniDetailDelete->isVisible());
    EXPECT_TRUE(window->mniDetailSearch->isEnabled());
}

TEST_F(CustomOneToManyFormTest, MissingDetailFileAddsNoTabAndCloseClosesEveryDetail) {
    // The employee module opens with a single detail tab.
    TFrmCustomOneToMany *window = openModule(QStringLiteral("employee"), 63);
    ASSERT_EQ(window->TcDetail->count(), 1);
    // A detail file that does not exist adds no tab and shows no note.
    SendTextMessage(window, CMM_ADDDETAILTABLE, QStringLiteral("NoSuchFile.dm"));
    EXPECT_EQ(window->TcDetail->count(), 1);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());

    // Closing the master table empties the master grid and closes the active detail table too.
    window->MasterTable()->Open(QString());
    window->MasterTable()->Close();
    EXPECT_TRUE(window->GrdMaster->Empty());
    EXPECT_FALSE(window->DetailTables()->Active()->Active());
}

} // namespace
