// The single-table list window against a real server with the shipped
// mapping files and catalogue, driven with QTest.
#include "CmClassRegistry.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CustomSortForm.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;

namespace {

// A composite search typed as a user does: one condition 姓名 相似 "O'N".
// The window and its grid come from the common library, so they are driven
// through Qt's own classes, names and slots.
void searchNameLike(QDialog *window) {
    // Adds one filter row and shows the caption list inside it.
    QMetaObject::invokeMethod(window, "BtnAddFilterClick");
    auto *grid = window->findChild<QAbstractScrollArea *>(QStringLiteral("GrdFilter"));
    ASSERT_NE(grid, nullptr);
    // The item: the embedded list of captions, moved by the keyboard.
    auto *items = window->findChild<QComboBox *>(QStringLiteral("CbbCaptions"));
    ASSERT_TRUE(items->isVisibleTo(window));
    const int name = items->findText(QStringLiteral("姓名"));
    ASSERT_GE(name, 0);
    // Starts one entry away from 姓名, on the entry before it or on entry 1 when 姓名 is first. The
    // key press then lands on 姓名, so the choice arrives as keyboard input; for example, 姓名 at 3
    // starts at 2 and Down reaches 3.
    items->setCurrentIndex(name - 1 < 0 ? 1 : name - 1);
    QTest::keyClick(items, name == 0 ? Qt::Key_Up : Qt::Key_Down);
    // The operator: a click on its cell embeds the operators.
    const int rowY = 21 + 1 + 10;
    // x 150 is taken as the operator column, and x 220 as the value column further right.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(120 + 30, rowY));
    auto *symbols = window->findChild<QComboBox *>(QStringLiteral("CbbSymbol"));
    ASSERT_TRUE(symbols->isVisibleTo(window));
    // Index 3 and then Down leaves index 4 current, chosen by a key event as in the caption list.
    symbols->setCurrentIndex(3);
    QTest::keyClick(symbols, Qt::Key_Down);
    // The value: typed into the cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(120 + 60 + 40, rowY));
    grid->setFocus();
    // Shift+O starts editing the value cell with O; the line editor it opens then receives 'N,
    // giving O'N with its quote.
    QTest::keyClick(grid, Qt::Key_O, Qt::ShiftModifier);
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("'N"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Runs the search with the one condition entered.
    QMetaObject::invokeMethod(window, "BtnSearchClick");
}
// Adds a filter row and closes without searching; the composite search then shows every row again.
void closeWithoutSearching(QDialog *window) {
    QMetaObject::invokeMethod(window, "BtnAddFilterClick");
    window->reject();
}

void typeManagerAndSave(QDialog *window) {
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("新专管员"));
    auto *save = window->findChild<QWidget *>(QStringLiteral("BtnSave"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    // Clicks 10 pixels in, at mid-height, so the click falls on the save button itself.
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(10, save->height() / 2));
}

class CustomSortFormTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        runSql(QStringLiteral("delete from t_company"));
        runSql(QStringLiteral("delete from t_manager"));
        runSql(QStringLiteral("delete from t_log"));
        // O''Neil is stored as O'Neil under LevyNational; 张三 and 李四 are under LevyLocal.
        runSql(QStringLiteral("insert into t_manager(id,name,levy_unit_id) values"
                              "('{M1}','O''Neil','%1'),('{M2}','张三','%2'),('{M3}','李四','%2')")
                   .arg(LevyNational, LevyLocal));
        RegisterClientWindowClasses();
    }
    void TearDown() override {
        FWindow.reset();
        ListWindowTest::TearDown();
    }
    TFrmCustomSort *openModule(const QString &code, int rights) {
        return openModuleInto(FWindow, code, rights);
    }
    // A window on one mapping file, its table open without a filter.
    TFrmCustomSort *openMapping(const QString &file, int rights) {
        // Builds the window on one mapping file: the tree is shown, then the table is opened,
        // which shows every row without a filter.
        FWindow = std::make_unique<TFrmCustomSort>(nullptr, QString());
        FWindow->SetRightFlags(rights);
        FWindow->SetMappingFile(file);
        SendWindowMessage(FWindow.get(), CMM_SHOWTREE, 0);
        SendWindowMessage(FWindow.get(), CMM_OPENTABLE, 0);
        return FWindow.get();
    }
    QStringList column(int col) const { return gridColumn(FWindow->GrdMain, col); }
    void chooseNode(const QString &caption) { chooseTreeNode(FWindow->TvMain, caption); }
    std::unique_ptr<TFrmCustomSort> FWindow;
};

TEST_F(CustomSortFormTest, CatalogueModuleOpensWithTreeRowsAndLockedToolbar) {
    // The rights value 62 locks the tool bar until a category is chosen.
    TFrmCustomSort *window = openModule(QStringLiteral("tax_manager"), 62);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("税务专管员"));
    EXPECT_EQ(window->TvMain->topLevelItemCount(), 2);
    // "opentable" shows every row, the tool bar stays locked.
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("张三"),
                                      QStringLiteral("李四")}));
    EXPECT_FALSE(window->BtnAdd->isEnabled());
    EXPECT_FALSE(window->BtnMore->isEnabled());
    EXPECT_FALSE(window->BeSearch->isEnabled());
    EXPECT_EQ(window->BeSearch->TextHint(), QStringLiteral("按 姓名 搜索..."));

    // Choosing a node filters the rows to that category, appends the node's caption to the title
    // and unlocks the tool bar and the search box.
    chooseNode(QStringLiteral("地税"));
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("税务专管员 - 地税"));
    EXPECT_TRUE(window->BtnAdd->isEnabled());
    EXPECT_TRUE(window->BtnMore->isEnabled());
    EXPECT_TRUE(window->BeSearch->isEnabled());
}

TEST_F(CustomSortFormTest, OnlyRecordNodesCanBeChosen) {
    TFrmCustomSort *window = openModule(QStringLiteral("tax_manager"), 62);
    // A node added by message is not a record node, so clicking it selects nothing and the tool
    // bar stays locked.
    SendTextMessage(window, CMM_ADDNODE, QStringLiteral("全部"));
    chooseNode(QStringLiteral("全部"));
    EXPECT_EQ(window->TvMain->Selected(), nullptr);
    EXPECT_FALSE(window->BtnAdd->isEnabled());
}

TEST_F(CustomSortFormTest, FocusOnTheTreeChoosesNoCategory) {
    TFrmCustomSort *window = openModule(QStringLiteral("tax_manager"), 62);
    window->show();
    window->TvMain->setFocus();
    // Lets the focus change be processed before the checks.
    QApplication::processEvents();
    // The view makes its first node current when it gets the focus; that
    // chooses nothing.
    EXPECT_EQ(window->TvMain->Selected(), nullptr);
    EXPECT_FALSE(window->BtnAdd->isEnabled());
    EXPECT_EQ(column(0).size(), 3);
    // A click chooses it.
    const QRect first = window->TvMain->visualItemRect(window->TvMain->topLevelItem(0));
    // Clicks the centre of the first top-level node so the view receives a real mouse click.
    QTest::mouseClick(window->TvMain->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(window->BtnAdd->isEnabled());
    EXPECT_EQ(column(0), QStringList{QStringLiteral("O'Neil")});
}

TEST_F(CustomSortFormTest, QuickSearchDoublesQuotesAndEmptyTextShowsEveryKeyedRow) {
    TFrmCustomSort *window = openModule(QStringLiteral("tax_manager"), 62);
    // Sent here because the search box, disabled after opening, must be enabled for typing.
    SendWindowMessage(window, CMM_SHOWTREE, 0);
    ASSERT_TRUE(window->BeSearch->isEnabled());
    // Typed with real key events; Enter presses the search button.
    QTest::keyClicks(window->BeSearch, QStringLiteral("O'Ne"));
    QTest::keyClick(window->BeSearch, Qt::Key_Return);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty())
        << TNoteRecorder::texts().join('|').toStdString();
    EXPECT_EQ(column(0), QStringList{QStringLiteral("O'Neil")});

    // Enter with empty text shows all three rows again.
    window->BeSearch->clear();
    QTest::keyClick(window->BeSearch, Qt::Key_Return);
    EXPECT_EQ(column(0).size(), 3);
}

TEST_F(CustomSortFormTest, RightsShowAndEnableTheCommands) {
    // Each case sets rights and the commands it should show: 0 shows none, 3 only adding and
    // copying, 63 everything.
    const struct {
        const char *Name;
        int Rights;
        bool Add, Modify, Export, Delete, CopyEnabled;
    } cases[] = {{"none", 0, false, false, false, false, false},
                 {"add only", 3, true, false, false, false, true},
                 {"all", 63, true, true, true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmCustomSort *window = openMapping(profile(QStringLiteral("TaxManager.dm")), c.Rights);
        window->PmMenusPopup();
        EXPECT_EQ(window->BtnAdd->isVisibleTo(window), c.Add);
        // BtnMore sits at 8 when the add button is hidden, and at 98 (8 + 70 + 20) when the add
        // button is shown.
        EXPECT_EQ(window->BtnMore->x(), c.Add ? 8 + 70 + 20 : 8);
        EXPECT_EQ(window->mniModify->isVisible(), c.Modify);
        EXPECT_EQ(window->mniExport->isVisible(), c.Export);
        EXPECT_EQ(window->mniDelete->isVisible(), c.Delete);
        EXPECT_TRUE(window->mniSearch->isVisible() && window->mniSearch->isEnabled());
        EXPECT_EQ(window->mniCopy->isEnabled(), c.CopyEnabled);
        EXPECT_TRUE(window->mniRefresh->isEnabled());

        // Without the delete right the Delete key deletes nothing.
        TNoteRecorder::presetAnswer(6);
        window->GrdMain->setFocus();
        QTest::keyClick(window->GrdMain, Qt::Key_Delete);
        // Clears any answer left unused so that it cannot carry into the next case.
        TNoteRecorder::clearAnswers();
        EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_manager")),
                  c.Delete ? QStringLiteral("2") : QStringLiteral("3"));
    }
}

TEST_F(CustomSortFormTest, EmptyGridDisablesRefreshAndRowCommands) {
    // With no rows, refresh and the row commands are disabled while search stays enabled.
    runSql(QStringLiteral("delete from t_manager"));
    TFrmCustomSort *window = openMapping(profile(QStringLiteral("TaxManager.dm")), 63);
    window->PmMenusPopup();
    EXPECT_FALSE(window->mniRefresh->isEnabled());
    EXPECT_FALSE(window->mniModify->isEnabled());
    EXPECT_FALSE(window->mniDelete->isEnabled());
    EXPECT_FALSE(window->mniExport->isEnabled());
    EXPECT_TRUE(window->mniSearch->isEnabled());
}

TEST_F(CustomSortFormTest, ReadOnlyMappingWithdrawsAddModifyDelete) {
    // This mapping is read-only: adding, modifying and deleting are withdrawn for every right,
    // while export stays.
    TFrmCustomSort *window = openMapping(profile(QStringLiteral("Books.dm")), 63);
    EXPECT_FALSE(window->CanAppend());
    EXPECT_FALSE(window->CanModify());
    EXPECT_FALSE(window->CanDelete());
    EXPECT_TRUE(window->CanExport());
    EXPECT_FALSE(window->BtnAdd->isVisibleTo(window));
}

TEST_F(CustomSortFormTest, MappingWithoutNaturalKeyHasNoSearchBoxAndMissingFileLeavesWindowEmpty) {
    // This mapping has no natural key, so the search box is hidden and a quick search shows no
    // note.
    TFrmCustomSort *window = openMapping(profile(QStringLiteral("TransferDetail.dm")), 63);
    EXPECT_FALSE(window->BeSearch->isVisibleTo(window));
    // The quick search then changes nothing.
    window->QuickSearch(QStringLiteral("x"));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());

    // A mapping file that does not exist leaves the title set beforehand and shows no note.
    TFrmCustomSort missing(nullptr, QString());
    missing.setWindowTitle(QStringLiteral("默认"));
    missing.SetMappingFile(QStringLiteral("NoSuchFile.dm"));
    EXPECT_EQ(missing.windowTitle(), QStringLiteral("默认"));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
}

TEST_F(CustomSortFormTest, DeleteAsksRemovesRowAndLogsRefusesRowInUse) {
    // 甲公司 refers to 张三 ({M2}), so 张三's deletion must be refused.
    runSql(QStringLiteral("insert into t_company(id,kind,name,manager_id) values"
                          "('{C1}',1,'甲公司','{M2}')"));
    TFrmCustomSort *window = openMapping(profile(QStringLiteral("TaxManager.dm")), 63);
    // Finds a row by the first column; returns -1 when the name is absent.
    const auto rowOf = [&](const QString &name) {
        for (int row = 1; row < window->GrdMain->RowCount(); ++row)
            if (window->GrdMain->Cells(0, row) == name)
                return row;
        return -1;
    };
    // Answered no: nothing happens.
    TNoteRecorder::presetAnswer(7);
    window->DeleteRecord(rowOf(QStringLiteral("李四")));
    EXPECT_EQ(column(0).size(), 3);

    TNoteRecorder::presetAnswer(6);
    window->GrdMain->SetRow(rowOf(QStringLiteral("李四")));
    window->GrdMain->setFocus();
    QTest::keyClick(window->GrdMain, Qt::Key_Delete);
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("张三")}));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_manager where id='{M3}'")),
              QStringLiteral("0"));
    EXPECT_EQ(selectRows(QStringLiteral("select activity from t_log")),
              QStringList{QStringLiteral("超级管理员 删除了 税务专管员 李四")});

    // Clears the notes so that last() is the refusal, not the earlier confirmation.
    TNoteRecorder::clear();
    TNoteRecorder::presetAnswer(6);
    window->DeleteRecord(rowOf(QStringLiteral("张三")));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("无法删除：还有其他数据还在使用该记录"));
    EXPECT_EQ(column(0).size(), 2);
    // The refusal writes no log line; only 李四's deletion is logged.
    EXPECT_EQ(selectRows(QStringLiteral("select activity from t_log")).size(), 1);
}

TEST_F(CustomSortFormTest, ExportReportsSuccessAndFailure) {
    TFrmCustomSort *window = openMapping(profile(QStringLiteral("TaxManager.dm")), 63);
    QTemporaryDir dir;
    // ExportTarget names the file, and the modal QFileDialog is routed to chooseExportTarget.
    ExportTarget = dir.path() + QStringLiteral("/managers.xls");
    TNoteRecorder::presetModal(QStringLiteral("QFileDialog"), &chooseExportTarget);
    window->mniExport->trigger();
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("导出成功"));
    EXPECT_TRUE(QFileInfo(ExportTarget).size() > 0);

    // A folder that does not exist makes the export fail with the failure note.
    ExportTarget = dir.path() + QStringLiteral("/no/such/folder/managers.xls");
    TNoteRecorder::presetModal(QStringLiteral("QFileDialog"), &chooseExportTarget);
    window->mniExport->trigger();
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("导出失败"));
}

TEST_F(CustomSortFormTest, CompositeSearchFiltersAndClosingWithoutSearchRemovesFilter) {
    TFrmCustomSort *window = openMapping(profile(QStringLiteral("TaxManager.dm")), 63);
    // The TFrmSearch dialog is routed to searchNameLike, which enters 姓名 相似 O'N and searches.
    TNoteRecorder::presetModal(QStringLiteral("TFrmSearch"), &searchNameLike);
    window->mniSearch->trigger();
    EXPECT_TRUE(TNoteRecorder::records().isEmpty())
        << TNoteRecorder::texts().join('|').toStdString();
    EXPECT_EQ(column(0), QStringList{QStringLiteral("O'Neil")});

    // The second search closes without searching, which removes the filter and brings all three
    // rows back.
    TNoteRecorder::presetModal(QStringLiteral("TFrmSearch"), &closeWithoutSearching);
    window->CompositeSearch();
    EXPECT_EQ(column(0).size(), 3);
}

TEST_F(CustomSortFormTest, AppendThroughEditorSavesRefreshesAndTells) {
    TFrmCustomSort *window = openModule(QStringLiteral("tax_manager"), 63);
    // Choosing 国税 first makes it the foreign key the new record is saved with.
    chooseNode(QStringLiteral("国税"));
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &typeManagerAndSave);
    // The add button opens the editor, which typeManagerAndSave fills in and saves.
    QTest::mouseClick(window->BtnAdd, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("保存成功"));
    EXPECT_EQ(window->FEditingInfo.ForeignCaption, QStringLiteral("国税"));
    EXPECT_EQ(window->FEditingInfo.ForeignId, LevyNational);
    // After saving, the refreshed grid shows both 国税 managers, and the new row is stored under
    // LevyNational.
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("新专管员")}));
    EXPECT_EQ(
        selectFirst(QStringLiteral("select levy_unit_id from t_manager where name='新专管员'")),
        LevyNational);
}

} // namespace
