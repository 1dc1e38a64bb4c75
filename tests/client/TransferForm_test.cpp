// The hand-over window against a real server with the shipped mapping files
// and catalogue.
#include "CmAPI.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "KButtons.h"
#include "KGrid.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"
#include "TransferForm.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;

namespace {

// A colleague who has the administrator's name: a comparison of names
// cannot tell their hand-overs apart.
const QString Namesake = QStringLiteral("{U2}");
// The quote in this id checks that the queries quote it.
const QString MyOpenId = QStringLiteral("{T'1}");

// Counts the editor dialogs that were opened; cancelEditor rejects each one, so nothing is saved.
int EditorsOpened = 0;
void cancelEditor(QDialog *window) {
    ++EditorsOpened;
    window->reject();
}

class TransferFormTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        for (const char *table : {"t_transfer_detail", "t_transfer", "t_log"})
            runSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        // Deleted before it is inserted, so a leftover namesake row cannot break the insert; only
        // its id differs from the administrator's.
        runSql(QStringLiteral("delete from t_employee where id = %1").arg(QuotedStr(Namesake)));
        runSql(QStringLiteral("insert into t_employee(id,code,name) values (%1,'u2','超级管理员')")
                   .arg(QuotedStr(Namesake)));
        const struct {
            QString Id;
            const char *Title;
            int Confirmed;
            QString Creator;
        } rows[] = {{MyOpenId, "我的交接", 0, AdminId},
                    {QStringLiteral("{T2}"), "同名同事的交接", 0, Namesake},
                    {QStringLiteral("{T3}"), "我已确认的交接", 1, AdminId},
                    {QStringLiteral("{T4}"), "同事已确认的交接", 1, Namesake}};
        // This gives each creator one open and one confirmed hand-over.
        for (const auto &r : rows)
            runSql(QStringLiteral("insert into t_transfer(id,title,is_confirm,create_user_id) "
                                  "values (%1,%2,%3,%4)")
                       .arg(QuotedStr(r.Id), QuotedStr(QString::fromUtf8(r.Title)))
                       .arg(r.Confirmed)
                       .arg(QuotedStr(r.Creator)));
        // D1 hangs under the administrator's open hand-over and D3 under the confirmed T3.
        runSql(QStringLiteral("insert into t_transfer_detail(id,transfer_id,content) values "
                              "('{D1}',%1,'账簿'),('{D3}','{T3}','发票')")
                   .arg(QuotedStr(MyOpenId)));
        RegisterClientWindowClasses();
        EditorsOpened = 0;
    }
    void TearDown() override {
        TNoteRecorder::clearModals();
        FWindow.reset();
        ListWindowTest::TearDown();
    }
    TFrmTransfer *openModule() {
        TFrmTransfer *window = openModuleInto(FWindow, QStringLiteral("transfer"), 63);
        // The window is sized, shown and given events so that its grid cells have geometry for the
        // real clicks in clickCheck.
        window->resize(900, 600);
        window->show();
        QApplication::processEvents();
        return window;
    }
    // The window on every hand-over, whatever its category.
    TFrmTransfer *openAll() {
        // Built directly from the mapping files, with no tree category; opening the master with an
        // empty filter loads all four hand-overs.
        FWindow = std::make_unique<TFrmTransfer>(nullptr, QString());
        FWindow->SetRightFlags(63);
        FWindow->SetMappingFile(profile(QStringLiteral("Transfer.dm")));
        SendTextMessage(FWindow.get(), CMM_ADDDETAILTABLE, QStringLiteral("TransferDetail.dm"));
        FWindow->MasterTable()->Open(QString());
        return FWindow.get();
    }
    QStringList titles() const { return gridColumn(FWindow->GrdMaster, titleCol()); }
    int titleCol() const { return FWindow->GrdMaster->ColOf(QStringLiteral("交接事项")); }
    // Returns the first check column, or -1 if the grid has none.
    int checkCol() const {
        for (int col = 0; col < FWindow->GrdMaster->ColCount(); ++col)
            if (FWindow->GrdMaster->IsCheckCol(col))
                return col;
        return -1;
    }
    int rowOf(const QString &title) const {
        // Row 0 is the header row; -1 means no row has this title.
        for (int row = 1; row < FWindow->GrdMaster->RowCount(); ++row)
            if (FWindow->GrdMaster->Cells(titleCol(), row) == title)
                return row;
        return -1;
    }
    // A real click on the confirmation cell of a row; whether it shows ticked
    // afterwards.
    bool clickCheck(int row) {
        TKGrid *grid = FWindow->GrdMaster;
        const QRect cell = grid->CellRect(checkCol(), row);
        // An empty rectangle means the cell is not laid out, so the click would miss it.
        EXPECT_FALSE(cell.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The result is read from the cell's text after the click.
        return TKGrid::IsCheckedText(grid->Cells(checkCol(), row));
    }
    static QString confirmed(const QString &id) {
        // The two columns come back joined by '|', so a hand-over with no modify_user_id reads
        // "False|".
        return selectFirst(QStringLiteral("select is_confirm,modify_user_id from t_transfer "
                                          "where id = %1")
                               .arg(QuotedStr(id)));
    }
    std::unique_ptr<TFrmTransfer> FWindow;
};

TEST_F(TransferFormTest, OwnCategoryListsOnlyTheUsersRowsWhichAreConfirmedByTickingOnce) {
    TFrmTransfer *window = openModule();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("工作交接"));
    ASSERT_GE(titleCol(), 0);
    chooseTreeNode(window->TvMain, QStringLiteral("我的未确认交接"));
    // The namesake's open hand-over is left out, so the category filters by creator id, not by
    // name.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("我的交接")});
    // Ticking is allowed in the user's own unconfirmed category.
    EXPECT_TRUE(window->GrdMaster->CheckChange());
    window->GrdMaster->SetRow(1);
    // The click loads the details and turns on the detail tool bar for an editable hand-over.
    window->GrdMasterClick();
    EXPECT_TRUE(window->BtnDetailAdd->isEnabled());
    EXPECT_EQ(gridColumn(window->GrdDetail, window->GrdDetail->ColOf(QStringLiteral("交接内容"))),
              QStringList{QStringLiteral("账簿")});

    // Answered no: nothing changes.
    TNoteRecorder::presetAnswer(ID_NO);
    // The preset ID_NO answers the confirmation question.
    EXPECT_FALSE(clickCheck(1));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("你确定确认当前的工作交接吗？"));
    EXPECT_EQ(confirmed(MyOpenId), QStringLiteral("False|"));

    TNoteRecorder::presetAnswer(ID_YES);
    EXPECT_TRUE(clickCheck(1));
    EXPECT_EQ(confirmed(MyOpenId), QStringLiteral("True|") + AdminId);

    // A confirmation cannot be taken back: no question, the cell stays.
    TNoteRecorder::clear();
    TNoteRecorder::presetAnswer(ID_YES);
    EXPECT_TRUE(clickCheck(1));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    // The unused preset answer is dropped so it cannot answer a later question.
    TNoteRecorder::clearAnswers();
    EXPECT_EQ(confirmed(MyOpenId), QStringLiteral("True|") + AdminId);
}

TEST_F(TransferFormTest, OtherCategoriesCannotBeTickedAndKeepTheDetailToolbarLocked) {
    TFrmTransfer *window = openModule();
    chooseTreeNode(window->TvMain, QStringLiteral("我的未确认交接"));
    window->GrdMaster->SetRow(1);
    window->GrdMasterClick();
    ASSERT_TRUE(window->BtnDetailAdd->isEnabled());

    chooseTreeNode(window->TvMain, QStringLiteral("已确认交接"));
    // The confirmed category lists the confirmed hand-overs of both creators.
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("同事已确认的交接"), QStringLiteral("我已确认的交接")}));
    EXPECT_FALSE(window->GrdMaster->CheckChange());
    EXPECT_FALSE(window->BtnDetailAdd->isEnabled());
    const int row = rowOf(QStringLiteral("我已确认的交接"));
    TNoteRecorder::presetAnswer(ID_YES);
    // On a confirmed row a click raises no question, and the cell keeps its tick.
    EXPECT_TRUE(clickCheck(row));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    TNoteRecorder::clearAnswers();
    window->GrdMasterClick();
    EXPECT_FALSE(window->BtnDetailAdd->isEnabled());
    EXPECT_FALSE(window->BtnDetailMore->isEnabled());
}

TEST_F(TransferFormTest, OnlyTheCreatorByIdChangesAnUnconfirmedHandOverOrItsDetails) {
    // Uses the category-free window, so every case's row is in the grid.
    TFrmTransfer *window = openAll();
    const struct {
        const char *Title;
        bool Allowed;
    } cases[] = {{"我的交接", true}, {"同名同事的交接", false}, {"我已确认的交接", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        TNoteRecorder::clear();
        EditorsOpened = 0;
        const int row = rowOf(QString::fromUtf8(c.Title));
        ASSERT_GT(row, 0);
        window->GrdMaster->SetRow(row);
        // The preset is set just before the trigger and cleared right after, so only this modify
        // can meet it.
        TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &cancelEditor);
        window->mniMasterModify->trigger();
        TNoteRecorder::clearModals();
        EXPECT_EQ(EditorsOpened, c.Allowed ? 1 : 0);
        // The namesake's row is refused despite the shared name, and so is the administrator's own
        // confirmed one.
        if (!c.Allowed)
            EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("非创建人或已确认记录不允许修改"));
        else
            EXPECT_TRUE(TNoteRecorder::records().isEmpty())
                << TNoteRecorder::texts().join('|').toStdString();
    }

    // The details of a confirmed hand-over can neither be changed nor
    // deleted (the Delete key reaches the window whatever the tool bar).
    window->GrdMaster->SetRow(rowOf(QStringLiteral("我已确认的交接")));
    // Loads the detail rows of the chosen master row, here D3.
    window->LoadDetail();
    ASSERT_FALSE(window->GrdDetail->Empty());
    EditorsOpened = 0;
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &cancelEditor);
    window->ModifyDetail(1);
    TNoteRecorder::clearModals();
    EXPECT_EQ(EditorsOpened, 0);
    TNoteRecorder::presetAnswer(ID_YES);
    window->GrdDetail->setFocus();
    // The Delete key is sent to the focused detail grid; the confirmation is preset to yes, so
    // only the window's own check can stop the deletion.
    QTest::keyClick(window->GrdDetail, Qt::Key_Delete);
    TNoteRecorder::clearAnswers();
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("非创建人或已确认记录不允许修改"));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_transfer_detail where id='{D3}'")),
              QStringLiteral("1"));
}

TEST_F(TransferFormTest, ConfirmationTheServerRefusesIsToldAndLeavesTheCellUnticked) {
    TFrmTransfer *window = openModule();
    chooseTreeNode(window->TvMain, QStringLiteral("我的未确认交接"));
    // Aborts every update on t_transfer, so the confirmation fails on the server.
    runSql(QStringLiteral("create trigger tr_refuse_confirm before update on t_transfer "
                          "begin select raise(abort, '不允许确认'); end"));
    TNoteRecorder::presetAnswer(ID_YES);
    // The tick state is read before the trigger is dropped.
    const bool ticked = clickCheck(1);
    runSql(QStringLiteral("drop trigger tr_refuse_confirm"));
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(TNoteRecorder::last().Text.contains(QStringLiteral("不允许确认")))
        << TNoteRecorder::texts().join('|').toStdString();
    EXPECT_EQ(confirmed(MyOpenId), QStringLiteral("False|"));
}

TEST_F(TransferFormTest, EmptyGridRefusesModifyingWithoutANote) {
    TFrmTransfer *window = openModule();
    // The rows are removed after the window opens; choosing the node reads the now empty list.
    runSql(QStringLiteral("delete from t_transfer"));
    chooseTreeNode(window->TvMain, QStringLiteral("我的未确认交接"));
    ASSERT_TRUE(window->GrdMaster->Empty());
    // With no current row the check fails without any note.
    EXPECT_FALSE(window->CanModifyTransfer());
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
}

} // namespace
