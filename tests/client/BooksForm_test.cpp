// The account-set window: the accountant is changed in place through the
// employees' combo box laid over the "会计" cell, against a real server with
// the shipped catalogue and mapping files.
#include "BooksForm.h"
#include "CmAPI.h"
#include "KComboBox.h"
#include "KGrid.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"
#include "RecordWindowTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;
using namespace recordtest;

namespace {

// Ids and names hold quotes, so that every statement must quote them.
const QString Accountant1 = QStringLiteral("{E'1}");
const QString Accountant2 = QStringLiteral("{E2}");
const QString Company = QStringLiteral("{C'1}");

class BooksFormTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        // Drops the trigger that the refusal test creates, so every other test starts with updates
        // on t_company allowed.
        runSql(QStringLiteral("drop trigger if exists refuse_accountant"));
        runSql(QStringLiteral("delete from t_company"));
        // Keeps only the super administrator, so the combo box lists exactly the two employees
        // seeded next; the first test expects a count of 2 without the administrator.
        runSql(QStringLiteral("delete from t_employee where id <> ") + QuotedStr(AdminId));
        // The doubled quote in O''Brien is the SQL escape, so the stored name is O'Brien, which
        // the combo box must then show and look up.
        runSql(
            QStringLiteral("insert into t_employee(id,name) values (%1,'O''Brien'),(%2,'王会计')")
                .arg(QuotedStr(Accountant1), QuotedStr(Accountant2)));
        // 甲公司 starts with Accountant1 and 乙公司 with no accountant. 本公司 has kind 2, and the first
        // test expects it to have no row in the grid.
        runSql(QStringLiteral("insert into t_company(id,kind,code,name,accountant_id) values "
                              "(%1,1,'001','甲公司',%2),('{C2}',1,'002','乙公司',null),"
                              "('{C3}',2,'003','本公司',null)")
                   .arg(QuotedStr(Company), QuotedStr(Accountant1)));
        // Registers the client window classes so that openModuleInto can create the books module's
        // window.
        RegisterClientWindowClasses();
        // Reset here so the last test's check that no editor opened counts only its own calls.
        EditorsOpened = 0;
    }
    void TearDown() override {
        // Destroys the window before dropping the trigger and before the base teardown.
        FWindow.reset();
        runSql(QStringLiteral("drop trigger if exists refuse_accountant"));
        ListWindowTest::TearDown();
    }
    TFrmBooks *open() {
        TFrmBooks *window = openModuleInto(FWindow, QStringLiteral("books"), -1);
        // Starts 1600 pixels wide; the last test narrows it to 500 to bring up a horizontal scroll
        // bar.
        showWide(window, 1600);
        return window;
    }
    int rowOf(const QString &name) const {
        // Finds the row whose 客户名称 cell holds the name; the first test relies on -1 for a company
        // that is not listed.
        return gridRowOf(FWindow->GrdMain, QStringLiteral("客户名称"), name);
    }
    void clickCell(const QString &caption, int row) {
        clickGridCell(FWindow->GrdMain, caption, row);
    }
    // Chooses an employee in the combo box as a user does, also the one it
    // shows already.
    void choose(const QString &name) {
        TKComboBox *combo = FWindow->CbbEmployees;
        const int index = combo->findText(name);
        // A failed ASSERT returns from this helper only, so the calling test goes on after the
        // failure has been recorded.
        ASSERT_GE(index, 0) << name.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QString storedAccountant(const QString &company) const {
        // A null accountant_id comes back as an empty QString, which the last check of the second
        // test compares against.
        return selectFirst(QStringLiteral("select accountant_id from t_company where id = ") +
                           QuotedStr(company));
    }
    std::unique_ptr<TFrmBooks> FWindow;
};

TEST_F(BooksFormTest, EmployeesComboFollowsTheAccountantCell) {
    TFrmBooks *window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("账套管理"));
    // The employees without the super administrator, values their ids.
    TKComboBox *combo = window->CbbEmployees;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->ValueByCaption(QStringLiteral("O'Brien")), Accountant1);
    EXPECT_EQ(combo->ValueByCaption(QStringLiteral("王会计")), Accountant2);
    // Hidden until an accountant cell is clicked.
    EXPECT_FALSE(combo->isVisible());

    const int row = rowOf(QStringLiteral("甲公司"));
    ASSERT_GE(row, 1);
    EXPECT_EQ(rowOf(QStringLiteral("本公司")), -1);
    clickCell(QStringLiteral("会计"), row);
    ASSERT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->Text(), QStringLiteral("O'Brien"));
    // Laid over the cell it edits.
    TKGrid *grid = window->GrdMain;
    const QRect cell = grid->CellRect(grid->ColOf(QStringLiteral("会计")), row);
    // CellRect is in viewport coordinates, so the cell and the combo box are both mapped to window
    // coordinates before they are compared.
    const QPoint cellAt = grid->viewport()->mapTo(window, cell.topLeft());
    const QPoint comboAt = combo->mapTo(window, QPoint(0, 0));
    // A 3-pixel tolerance allows for the frame between the cell and the combo box.
    EXPECT_LE(std::abs(comboAt.x() - cellAt.x()), 3);
    EXPECT_LE(std::abs(comboAt.y() - cellAt.y()), 3);

    // A row without an accountant shows no one chosen.
    const int other = rowOf(QStringLiteral("乙公司"));
    clickCell(QStringLiteral("会计"), other);
    EXPECT_TRUE(combo->isVisible());
    // With no accountant stored, no entry is current, rather than the last one shown.
    EXPECT_EQ(combo->currentIndex(), -1);

    // Clicking a cell in another column hides the combo box again.
    clickCell(QStringLiteral("客户名称"), other);
    EXPECT_FALSE(combo->isVisible());
    // No note may have been shown; on failure the recorded texts are printed, joined by '|'.
    EXPECT_TRUE(TNoteRecorder::records().isEmpty())
        << TNoteRecorder::texts().join('|').toStdString();
}

TEST_F(BooksFormTest, ChoosingAnAccountantUpdatesTheRowEvenTheSameOneAgain) {
    TFrmBooks *window = open();
    const int row = rowOf(QStringLiteral("甲公司"));
    ASSERT_GE(row, 1);
    clickCell(QStringLiteral("会计"), row);
    choose(QStringLiteral("王会计"));
    // The choice is written to the database and to the grid cell, and the combo box then hides.
    EXPECT_EQ(storedAccountant(Company), Accountant2);
    EXPECT_EQ(window->GrdMain->CellByCaption(QStringLiteral("会计"), row),
              QStringLiteral("王会计"));
    EXPECT_FALSE(window->CbbEmployees->isVisible());

    // Changed behind the window's back, then the accountant the cell shows
    // chosen again: the update still runs.
    runSql(QStringLiteral("update t_company set accountant_id = %1 where id = %2")
               .arg(QuotedStr(Accountant1), QuotedStr(Company)));
    clickCell(QStringLiteral("会计"), row);
    EXPECT_EQ(window->CbbEmployees->Text(), QStringLiteral("王会计"));
    choose(QStringLiteral("王会计"));
    EXPECT_EQ(storedAccountant(Company), Accountant2);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty())
        << TNoteRecorder::texts().join('|').toStdString();
    // No other row changed.
    EXPECT_EQ(storedAccountant(QStringLiteral("{C2}")), QString());
}

TEST_F(BooksFormTest, RefusedUpdateKeepsTheCellAndSaysWhy) {
    // An SQLite trigger that aborts every update of t_company with the given message, so the
    // window's update fails on the server.
    runSql(QStringLiteral("create trigger refuse_accountant before update on t_company begin "
                          "select raise(abort, '拒绝更换会计'); end"));
    TFrmBooks *window = open();
    const int row = rowOf(QStringLiteral("甲公司"));
    clickCell(QStringLiteral("会计"), row);
    choose(QStringLiteral("王会计"));
    // After the refusal both the database and the cell keep O'Brien.
    EXPECT_EQ(storedAccountant(Company), Accountant1);
    EXPECT_EQ(window->GrdMain->CellByCaption(QStringLiteral("会计"), row),
              QStringLiteral("O'Brien"));
    EXPECT_FALSE(window->CbbEmployees->isVisible());
    // Exactly one note is shown: an error carrying the server's message.
    ASSERT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    EXPECT_TRUE(TNoteRecorder::last().Text.contains(QStringLiteral("拒绝更换会计")));
}

TEST_F(BooksFormTest, EditorNeverOpensAndRefreshHidesTheCombo) {
    TFrmBooks *window = open();
    const int row = rowOf(QStringLiteral("甲公司"));
    // Any TFrmEditorContainer shown as a modal is routed to countEditor. The record editor must
    // not open, and a note saying only the accountant can be changed appears instead.
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &countEditor);
    window->ModifyRecord(row);
    TNoteRecorder::clearModals();
    EXPECT_EQ(EditorsOpened, 0);
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{QStringLiteral("只允许单独修改会计")});

    // The rows shown again may lie elsewhere: the combo box goes.
    clickCell(QStringLiteral("会计"), row);
    ASSERT_TRUE(window->CbbEmployees->isVisible());
    // Refreshing hides the combo box, since the rows shown again may have moved.
    window->RefreshTable();
    EXPECT_FALSE(window->CbbEmployees->isVisible());

    // So does scrolling the grid under it.
    window->resize(500, 500);
    QApplication::processEvents();
    QScrollBar *bar = window->GrdMain->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Calls the select-cell handler directly, with the column of 会计, to show the combo box again.
    window->GrdMainSelectCell(window->GrdMain->ColOf(QStringLiteral("会计")), row);
    ASSERT_TRUE(window->CbbEmployees->isVisible());
    // Moves the bar to a different value whatever its current one, 0 to 1 or anything else to 0,
    // so a scroll always happens.
    bar->setValue(bar->value() == 0 ? 1 : 0);
    EXPECT_FALSE(window->CbbEmployees->isVisible());
}

} // namespace
