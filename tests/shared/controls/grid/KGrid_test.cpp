/*
 * Exercises TKGrid, a string grid whose row 0 holds the column captions and whose data rows start
 * at 1. Each test gets a fresh 900x400 window with a grid named GrdMain at (10, 20) from
 * GridTest::SetUp. Fill adds three captioned columns of widths 100, 80 and 120 with each cell
 * reading "col:row". Error notes go to TNoteRecorder with no windows shown, so tests compare the
 * recorded icons and texts. Messages the grid sends to its owner window or to an embedded control
 * are caught with InstallMessageHook.
 */
#include "ClientDataSet.h"
#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "KGrid.h"
#include "MBForm.h"
#include "TestSupport.h"
#include "messages/MessageWindow.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window holding one grid, sized so that every test cell is visible.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Notes are kept off screen and cleared, so each test's record lists hold only its own
        // notes. The grid is a Qt child of window, and the unique_ptr's deletion of window removes
        // both.
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
        window = std::make_unique<QWidget>();
        window->resize(900, 400);
        grid = new TKGrid(window.get());
        grid->setObjectName(QStringLiteral("GrdMain"));
        grid->setGeometry(10, 20, 880, 360);
        window->show();
    }

    // Three columns and the given number of data rows, cell (c, r) = "c:r".
    void Fill(int rows) {
        grid->ShowCaptions({QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("备注")},
                           {100, 80, 120}, 0);
        // On a fresh grid the single blank row counts as the first data row. So AddRow(rows) ends
        // with rows + 1 rows, and cells are written from row 1 on.
        grid->AddRow(rows);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 0; c < 3; ++c)
                grid->SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
        }
    }

    QPoint CellCenter(int col, int row) const { return grid->CellRect(col, row).center(); }

    void Click(int col, int row) {
        // Clicks go to the viewport because CellRect is in viewport coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(col, row));
    }

    std::unique_ptr<QWidget> window;
    TKGrid *grid = nullptr;
};

TEST_F(GridTest, StartsEmptyWithCaptionRowAndOneBlankRow) {
    EXPECT_TRUE(grid->Empty());
    // Two rows: the caption row plus the blank row that stands in for "no data" while Empty is
    // true.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->DefaultRowHeight(), 18);
    EXPECT_TRUE(grid->CanDelete());
    EXPECT_FALSE(grid->CheckChange());
    EXPECT_TRUE(grid->Delimiter().isNull());
    EXPECT_EQ(grid->Checks(), 0u);
}

TEST_F(GridTest, PublishedPropertiesAreReachableByName) {
    EXPECT_TRUE(grid->setProperty("CanDelete", false));
    EXPECT_FALSE(grid->CanDelete());
    EXPECT_TRUE(grid->setProperty("CheckChange", true));
    EXPECT_TRUE(grid->CheckChange());
    // setProperty returns true only for declared Qt properties, so these checks also prove the
    // three are published.
    EXPECT_TRUE(grid->setProperty("Delimiter", QChar(u' ')));
    EXPECT_EQ(grid->Delimiter(), QChar(u' '));
    EXPECT_EQ(grid->property("Empty").toBool(), true);
    // As a window script sets them: by name, ignoring case, from texts.
    EXPECT_TRUE(SetPublishedProperty(grid, QStringLiteral("delimiter"), QStringLiteral("-")));
    EXPECT_EQ(grid->Delimiter(), QChar(u'-'));
    // The text "-1" reads as true for a boolean property.
    EXPECT_TRUE(SetPublishedProperty(grid, QStringLiteral("candelete"), QStringLiteral("-1")));
    EXPECT_TRUE(grid->CanDelete());
}

struct AddRowCase {
    // count is passed to AddRow; rowCount and empty are the expected RowCount and Empty
    // afterwards.
    int initialRows; // data rows added before; 0 leaves the grid empty
    int count;
    int rowCount;
    bool empty;
};

// Lets gtest print a case readably in failure messages instead of as raw bytes.
void PrintTo(const AddRowCase &c, std::ostream *os) {
    *os << c.initialRows << " rows, add " << c.count;
}

class AddRowTest : public GridTest, public ::testing::WithParamInterface<AddRowCase> {};

TEST_P(AddRowTest, FollowsTheRowCountRules) {
    const AddRowCase c = GetParam();
    if (c.initialRows > 0)
        Fill(c.initialRows);
    grid->AddRow(c.count);
    EXPECT_EQ(grid->RowCount(), c.rowCount);
    EXPECT_EQ(grid->Empty(), c.empty);
}

// Worked cases: from empty, adding 3 reuses the blank row, giving 1 + 3 = 4. From 4 data rows (5
// rows), adding 3 gives 8. Zero or negative counts leave an empty grid at 2 rows and still Empty.
// Adding 0 to 2 data rows changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, AddRowTest,
                         ::testing::Values(AddRowCase{0, 1, 2, false}, AddRowCase{0, 3, 4, false},
                                           AddRowCase{4, 3, 8, false}, AddRowCase{0, 0, 2, true},
                                           AddRowCase{0, -2, 2, true}, AddRowCase{2, 0, 3, false}),
                         [](const ::testing::TestParamInfo<AddRowCase> &info) {
                             const AddRowCase &c = info.param;
                             // The sign becomes "Minus" because gtest parameter names may hold
                             // only letters, digits and underscores: {0, -2} is named
                             // From0AddMinus2.
                             return "From" + std::to_string(c.initialRows) + "Add" +
                                    (c.count < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(c.count));
                         });

TEST_F(GridTest, AddColWidensOnlyForPositiveCounts) {
    Fill(1);
    // Zero and negative counts add no column; adding 2 later keeps the existing cells.
    grid->AddCol(0);
    grid->AddCol(-1);
    EXPECT_EQ(grid->ColCount(), 3);
    grid->AddCol(2);
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("2:1"));
}

TEST_F(GridTest, ShowCaptionsSetsCaptionsWidthsHiddenColumnsAndChecks) {
    // A width of 0 hides a column: ColWidths reports -1 and its CellRect is empty. Column 2
    // therefore starts at 51, which is 50 plus one grid line. GridWidth 121 counts lines only
    // between visible columns. Bit 2 of the mask makes column 2 a check column.
    grid->ShowCaptions({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {50, 0, 70},
                       0b100);
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("b"));
    EXPECT_EQ(grid->ColWidths(0), 50);
    EXPECT_EQ(grid->ColWidths(1), -1);
    EXPECT_TRUE(grid->CellRect(1, 0).isEmpty());
    EXPECT_EQ(grid->CellRect(2, 0).left(), 51);
    EXPECT_EQ(grid->GridWidth(), 50 + 1 + 70);
    EXPECT_TRUE(grid->IsCheckCol(2));
    EXPECT_FALSE(grid->IsCheckCol(0));
}

TEST_F(GridTest, ShowCaptionsWithMismatchedArraysChangesNothing) {
    Fill(1);
    // Two captions but one width. The call records one error note and keeps captions, widths and
    // checks as they were.
    grid->ShowCaptions({QStringLiteral("x"), QStringLiteral("y")}, {10}, 1);
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("名称"));
    EXPECT_EQ(grid->ColWidths(0), 100);
    EXPECT_EQ(grid->Checks(), 0u);
    EXPECT_EQ(TNoteRecorder::records(),
              (QList<TNoteRecord>{{MB_ICONERROR, QStringLiteral("标题数组与列宽数组长度不一致")}}));
}

TEST_F(GridTest, DeleteOnTheOnlyDataRowLeavesABlankEmptyGrid) {
    Fill(1);
    // Deleting the only data row clears its cells but keeps it as the blank row, and Empty turns
    // true.
    grid->Delete();
    EXPECT_TRUE(grid->Empty());
    EXPECT_EQ(grid->RowCount(), 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(grid->Cells(c, 1).isEmpty());
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("名称"));
}

TEST_F(GridTest, DeleteOnAnEmptyGridDoesNothing) {
    grid->Delete();
    EXPECT_TRUE(grid->Empty());
    EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(GridTest, DeleteRemovesTheCurrentRowAndKeepsItsIndex) {
    Fill(3);
    grid->SetRow(2);
    // Row 3 moves up into index 2 and the current row stays 2. Rows left: caption, "0:1", "0:3".
    grid->Delete();
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("0:3"));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_FALSE(grid->Empty());
    // Row 2 is the last row here, so deleting it leaves the current row at 1.
    grid->Delete(); // the last row now: the current row moves up
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0:1"));
}

TEST_F(GridTest, DeleteLeavingOnlyCheckValuesCountsAsEmpty) {
    Fill(2);
    // Column 1 becomes a check column. After clearing row 2's other cells, only its check cell
    // holds text, and a row with nothing else counts as empty. Once row 1 is deleted the grid is
    // Empty, and that leftover check text is cleared too.
    grid->SetChecks(0b10);
    grid->SetCells(0, 2, QString());
    grid->SetCells(2, 2, QString());
    grid->SetRow(1);
    grid->Delete();
    EXPECT_TRUE(grid->Empty());
    EXPECT_TRUE(grid->Cells(1, 1).isEmpty());
}

TEST_F(GridTest, InsertOnAnEmptyGridOnlyClearsEmpty) {
    // With no data, Insert takes the blank row as a real row and adds none.
    grid->Insert();
    EXPECT_FALSE(grid->Empty());
    EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(GridTest, InsertShiftsTheCurrentRowAndTheRowsBelowDown) {
    Fill(3);
    grid->SetRow(2);
    // A blank row goes in at row 2, old rows 2 and 3 move to 3 and 4, and the current row follows
    // its data to 3.
    grid->Insert();
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0:1"));
    EXPECT_TRUE(grid->Cells(0, 2).isEmpty());
    EXPECT_EQ(grid->Cells(0, 3), QStringLiteral("0:2"));
    EXPECT_EQ(grid->Cells(0, 4), QStringLiteral("0:3"));
    EXPECT_EQ(grid->Row(), 3); // the selection stays on the row it was on
}

TEST_F(GridTest, MoveUpAndDownSwapRowsAndCarryTheSelection) {
    // MoveUp and MoveDown swap the current row with its neighbour and carry the current row along.
    // They do nothing at the first or last data row.
    Fill(3);
    grid->SetRow(1);
    grid->MoveUp(); // nothing above row 1
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0:1"));
    grid->MoveDown();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0:2"));
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("0:1"));
    grid->SetRow(3);
    grid->MoveDown(); // nothing below the last row
    EXPECT_EQ(grid->Row(), 3);
    grid->MoveUp();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("0:3"));
}

TEST_F(GridTest, SetEmptyClearsDataRows) {
    Fill(5);
    // Five data rows shrink back to the single blank row; the caption row survives.
    grid->SetEmpty(true);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(grid->Cells(0, 1).isEmpty());
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("名称"));
}

TEST_F(GridTest, CellsByCaptionIgnoreCase) {
    grid->ShowCaptions({QStringLiteral("Name"), QStringLiteral("Value")}, {60, 60}, 0);
    grid->AddRow(1);
    // Caption lookup ignores case and returns -1 when no caption matches.
    EXPECT_EQ(grid->ColOf(QStringLiteral("VALUE")), 1);
    EXPECT_EQ(grid->ColOf(QStringLiteral("nothing")), -1);
    grid->SetCellByCaption(QStringLiteral("value"), 1, QStringLiteral("42"));
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("42"));
    EXPECT_EQ(grid->CellByCaption(QStringLiteral("Value"), 1), QStringLiteral("42"));
}

TEST_F(GridTest, UnknownCaptionReadsEmptyAndDropsWrites) {
    // A missing caption reads as empty text and drops the write. Each of the two calls records the
    // same note, so two texts are expected.
    Fill(1);
    EXPECT_TRUE(grid->CellByCaption(QStringLiteral("缺少"), 1).isEmpty());
    grid->SetCellByCaption(QStringLiteral("缺少"), 1, QStringLiteral("x"));
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(grid->Cells(c, 1), QStringLiteral("x"));
    EXPECT_EQ(TNoteRecorder::texts(),
              (QStringList{QStringLiteral("找不到列'缺少'"), QStringLiteral("找不到列'缺少'")}));
}

TEST_F(GridTest, CheckColumnsStopAtIndex31) {
    QStringList captions;
    QList<int> widths;
    for (int i = 0; i < 40; ++i) {
        captions << QString::number(i);
        widths << 18;
    }
    // The check mask has 32 bits, so even with every bit set only columns 0..31 can be check
    // columns. Clicking column 33 leaves its "0" alone, while the empty cell in column 31 reads as
    // unchecked and toggles to CheckedText.
    grid->ShowCaptions(captions, widths, 0xFFFFFFFFu);
    EXPECT_TRUE(grid->IsCheckCol(31));
    EXPECT_FALSE(grid->IsCheckCol(32));
    EXPECT_FALSE(grid->IsCheckCol(39));
    grid->AddRow(1);
    grid->SetCheckChange(true);
    grid->SetCells(33, 1, QStringLiteral("0"));
    Click(33, 1);
    EXPECT_EQ(grid->Cells(33, 1), QStringLiteral("0"));
    Click(31, 1);
    EXPECT_EQ(grid->Cells(31, 1), TKGrid::CheckedText);
}

TEST(GridCheckText, ReadsNonZeroNumbersAndTrueAsChecked) {
    // Non-zero numbers and "True" count as checked. "0", empty text, "False" and other words do
    // not.
    EXPECT_TRUE(TKGrid::IsCheckedText(QStringLiteral("-1")));
    EXPECT_TRUE(TKGrid::IsCheckedText(QStringLiteral("1")));
    EXPECT_TRUE(TKGrid::IsCheckedText(QStringLiteral("True")));
    EXPECT_FALSE(TKGrid::IsCheckedText(QStringLiteral("0")));
    EXPECT_FALSE(TKGrid::IsCheckedText(QString()));
    EXPECT_FALSE(TKGrid::IsCheckedText(QStringLiteral("False")));
    EXPECT_FALSE(TKGrid::IsCheckedText(QStringLiteral("是")));
}

class CheckClickTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // Column 1 becomes the only check column, with row 1 unchecked and row 2 checked.
        Fill(2);
        grid->SetChecks(0b10);
        grid->SetCells(1, 1, TKGrid::UncheckedText);
        grid->SetCells(1, 2, TKGrid::CheckedText);
    }
};

TEST_F(CheckClickTest, ClickTogglesWhenCheckChangeIsOn) {
    grid->SetCheckChange(true);
    QList<QList<int>> calls;
    // The handler gets the cell, its state before the toggle, and canChange already true. So the
    // click on unchecked row 1 records {1, 1, 0, 1} and the click on checked row 2 records {1, 2,
    // 1, 1}.
    grid->SetOnCheckChange([&](int col, int row, bool checked, bool &canChange) {
        calls.append({col, row, checked ? 1 : 0, canChange ? 1 : 0});
    });
    Click(1, 1);
    EXPECT_EQ(grid->Cells(1, 1), TKGrid::CheckedText);
    Click(1, 2);
    EXPECT_EQ(grid->Cells(1, 2), TKGrid::UncheckedText);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (QList<int>{1, 1, 0, 1}));
    EXPECT_EQ(calls[1], (QList<int>{1, 2, 1, 1}));
}

TEST_F(CheckClickTest, ClickDoesNothingWhenCheckChangeIsOff) {
    Click(1, 1);
    EXPECT_EQ(grid->Cells(1, 1), TKGrid::UncheckedText);
}

TEST_F(CheckClickTest, ClickOnCaptionRowOrOtherColumnTogglesNothing) {
    grid->SetCheckChange(true);
    bool asked = false;
    grid->SetOnCheckChange([&](int, int, bool, bool &) { asked = true; });
    // Neither the caption row nor a non-check column calls the handler or changes text.
    Click(1, 0);
    Click(0, 1);
    EXPECT_FALSE(asked);
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("金额"));
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("0:1"));
    EXPECT_EQ(grid->Cells(1, 1), TKGrid::UncheckedText);
}

TEST_F(CheckClickTest, HandlerRefusingKeepsTheCell) {
    grid->SetCheckChange(true);
    // Setting canChange to false vetoes the toggle.
    grid->SetOnCheckChange([](int, int, bool, bool &canChange) { canChange = false; });
    Click(1, 1);
    EXPECT_EQ(grid->Cells(1, 1), TKGrid::UncheckedText);
}

TEST_F(CheckClickTest, ClickOnEmptyGridTogglesNothing) {
    // Row 1 is only the blank row here, so a click toggles nothing and the cell stays empty.
    grid->SetEmpty(true);
    grid->SetCheckChange(true);
    Click(1, 1);
    EXPECT_TRUE(grid->Cells(1, 1).isEmpty());
}

TEST_F(GridTest, DelimiterCutsTheDisplayedText) {
    Fill(2);
    grid->SetCells(2, 1, QStringLiteral("2024-01-05 10:20:30"));
    grid->SetCells(2, 2, QStringLiteral("无分隔"));
    // The delimiter only shortens DisplayText to the part before it. "2024-01-05 10:20:30" shows
    // "2024-01-05", text without the delimiter shows whole, and Cells keeps the full text. A null
    // QChar turns cutting off.
    grid->SetDelimiter(QChar(u' '));
    EXPECT_EQ(grid->DisplayText(2, 1), QStringLiteral("2024-01-05"));
    EXPECT_EQ(grid->DisplayText(2, 2), QStringLiteral("无分隔"));
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("2024-01-05 10:20:30"));
    grid->SetDelimiter(QChar());
    EXPECT_EQ(grid->DisplayText(2, 1), QStringLiteral("2024-01-05 10:20:30"));
}

// Records the messages that reach the grid's window.
struct SentMessage {
    quint32 msg;
    quintptr wParam;
    QString text;
};

TEST_F(GridTest, DeleteKeySendsDeleteRowToTheOwner) {
    QList<SentMessage> sent;
    // The hook marks CMM_DELETEROW handled (returns true, Result 1) and passes every other message
    // on.
    InstallMessageHook(window.get(), [&](QObject *, TMessage &m) {
        if (m.Msg != CMM_DELETEROW)
            return false;
        // LParam carries the grid's object name; ParamText reads it back as text.
        sent.append({m.Msg, m.WParam, ParamText(quintptr(m.LParam))});
        m.Result = 1;
        return true;
    });
    Fill(3);
    grid->SetRow(2);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].msg, CMM_DELETEROW);
    // WParam is the current data row.
    EXPECT_EQ(sent[0].wParam, 2u);
    EXPECT_EQ(sent[0].text, QStringLiteral("GrdMain"));
    // Sending the message is all the key does; removing the row is left to the owner, so all 4
    // rows remain.
    EXPECT_EQ(grid->RowCount(), 4); // the owner decides and deletes
}

TEST_F(GridTest, DeleteKeySendsNothingWhenNotAllowedOrEmpty) {
    QList<SentMessage> sent;
    InstallMessageHook(window.get(), [&](QObject *, TMessage &m) {
        if (m.Msg == CMM_DELETEROW)
            sent.append({m.Msg, m.WParam, QString()});
        return m.Msg == CMM_DELETEROW;
    });
    // On an empty grid the key sends nothing and records no note, as the check after Fill
    // confirms.
    QTest::keyClick(grid, Qt::Key_Delete); // empty grid
    Fill(1);
    EXPECT_TRUE(TNoteRecorder::texts().isEmpty());
    grid->SetCanDelete(false);
    // With CanDelete off the key records the error note instead of sending the message.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(TNoteRecorder::records(),
              (QList<TNoteRecord>{{MB_ICONERROR, QStringLiteral("不允许删除")}}));
}

TEST_F(GridTest, KeysMoveTheCurrentRowWithinTheDataRows) {
    Fill(3);
    grid->SetRow(1);
    // Up on row 1 stays put because the caption row cannot become current. Three Downs stop at the
    // last data row, Shift+Up spans rows 2..3, and Home and End jump to the first and last data
    // rows.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 3);
    QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(grid->SelectionTop(), 2);
    EXPECT_EQ(grid->SelectionBottom(), 3);
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(grid->Row(), 1);
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(grid->Row(), 3);
}

TEST_F(GridTest, ClickOnDataRowMakesItCurrent) {
    Fill(3);
    Click(2, 3);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 2);
    // A click on the caption row leaves the current row where it was.
    Click(0, 0); // the caption row is not selectable
    EXPECT_EQ(grid->Row(), 3);
}

TEST_F(GridTest, ShiftClickSelectsARangeOfRows) {
    Fill(5);
    Click(0, 2);
    // Shift extends from the previous current row (2) to the clicked one (4), which becomes
    // current; row 5 stays unselected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(0, 4));
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(grid->SelectionTop(), 2);
    EXPECT_EQ(grid->SelectionBottom(), 4);
    EXPECT_FALSE(grid->IsRowSelected(5));
}

TEST_F(GridTest, DraggingACaptionBorderResizesTheColumn) {
    Fill(1);
    // x is one past column 0's right edge, on the line between columns. y = 9 lies inside the
    // 18-pixel caption row, where borders can be dragged.
    const QPoint border(grid->CellRect(0, 0).right() + 1, 9);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, border);
    // The move is built by hand so that its buttons field reports the held left button during the
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(50, 0)),
                     grid->viewport()->mapToGlobal(QPointF(border + QPoint(50, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, border + QPoint(50, 0));
    // Dragging the border 50 pixels right widens column 0 from 100 to 150, and column 1 then
    // starts at 151.
    EXPECT_EQ(grid->ColWidths(0), 150);
    EXPECT_EQ(grid->CellRect(1, 0).left(), 151);
}

TEST_F(GridTest, CellPointIsInParentCoordinatesPlusTwo) {
    Fill(2);
    const QRect rect = grid->CellRect(1, 2);
    const QPoint inGrid = grid->viewport()->mapTo(grid, rect.topLeft());
    // CellPoint is the cell's top-left mapped into the window, the grid's parent: the grid's (10,
    // 20) position plus the viewport offset plus a (2, 2) inset.
    EXPECT_EQ(grid->CellPoint(1, 2), QPoint(10, 20) + inGrid + QPoint(2, 2));
    EXPECT_EQ(rect.left(), 101);
    // Rows are 18 high plus a 1-pixel line, so row 2 starts at 2 * 19 = 38; column 1 starts at 100
    // + 1.
    EXPECT_EQ(rect.top(), 2 * 19);
}

TEST_F(GridTest, EmbedInCellPlacesTheControlAndHandsItTheText) {
    Fill(2);
    auto *edit = new QLineEdit(window.get());
    edit->hide();
    QString received;
    // The hook returns true for every message, so nothing sent to the edit goes further; it keeps
    // the CMM_SETVALUE text.
    InstallMessageHook(edit, [&](QObject *, TMessage &m) {
        if (m.Msg == CMM_SETVALUE)
            received = ParamText(quintptr(m.LParam));
        return true;
    });
    // EmbedInCell hands the control the cell text through CMM_SETVALUE, moves it to CellPoint,
    // gives it the column's width (120) and shows it.
    grid->EmbedInCell(edit, 2, 1);
    EXPECT_EQ(received, QStringLiteral("2:1"));
    EXPECT_EQ(edit->pos(), grid->CellPoint(2, 1));
    EXPECT_EQ(edit->width(), 120);
    EXPECT_FALSE(edit->isHidden());
}

TEST_F(GridTest, ScrollingMovesTheTopRow) {
    Fill(1000);
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
    // With 1000 rows, SetRow(500) scrolls so that row 500 falls in TopRow .. TopRow +
    // VisibleRowCount - 1. Rows scrolled out above give an empty CellRect, and MouseToCell maps
    // the shown rect back to row 500.
    grid->SetRow(500);
    EXPECT_LE(grid->TopRow(), 500);
    EXPECT_GT(grid->TopRow() + grid->VisibleRowCount(), 500);
    EXPECT_FALSE(grid->CellRect(0, 500).isEmpty());
    EXPECT_TRUE(grid->CellRect(0, 1).isEmpty());
    int col = -1;
    int row = -1;
    ASSERT_TRUE(grid->MouseToCell(grid->CellRect(0, 500).center(), col, row));
    EXPECT_EQ(row, 500);
}

// ---------------------------------------------------------------- cells and editing

TEST_F(GridTest, WithoutRowSelectTheCurrentCellIsSelectedAlone) {
    Fill(2);
    grid->SetRowSelect(false);
    // A zero width set here still leaves a column that the Right key stops on.
    grid->SetColWidths(1, 0); // zero wide, yet a column of its own
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Col(), 1);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Col(), 2);
    QTest::keyClick(grid, Qt::Key_Right); // no column further right
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_TRUE(grid->IsCellSelected(2, 1));
    EXPECT_FALSE(grid->IsCellSelected(0, 1));
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(grid->Col(), 0);
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(grid->Col(), 2);
    // Ctrl+End moves to the last data row, not the last column.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 2);
    grid->SetRowSelect(true);
    // With RowSelect back on, the whole current row (2) is selected and nothing of row 1.
    EXPECT_TRUE(grid->IsCellSelected(0, 2));
    EXPECT_FALSE(grid->IsCellSelected(2, 1));
}

TEST_F(GridTest, InplaceEditorWritesTheCellAndCancelRestoresIt) {
    Fill(2);
    grid->SetEditing(true);
    grid->SetRowSelect(false);
    grid->SetRow(2);
    grid->SetCol(1);
    QList<QString> edits;
    QObject::connect(grid, &TKGrid::CellEdited, [&](int col, int row, const QString &text) {
        edits.append(QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(text));
    });
    // F2 opens the editor on the current cell.
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("99"));
    // Typing writes through to the cell at once, and each keystroke emits CellEdited ("9", then
    // "99").
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("99"));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    // Escape restores the text from before the edit and emits CellEdited once more with it.
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("1:2"));
    EXPECT_EQ(edits, (QList<QString>{"1,2=9", "1,2=99", "1,2=1:2"}));

    // A printable key opens the editor with that character replacing the text; Return then commits
    // "ab" and closes the editor.
    QTest::keyClick(grid, Qt::Key_A); // a typed character replaces the text
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_B);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("ab"));
}

TEST_F(GridTest, NoEditorWithoutEditingOnEmptyGridsOrOnCheckCells) {
    Fill(1);
    // F2 opens nothing while Editing is off, on a check cell (0b1 makes column 0 a check column)
    // or on an empty grid.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditorMode());
    grid->SetEditing(true);
    grid->SetChecks(0b1);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditorMode());
    grid->SetEmpty(true);
    grid->SetChecks(0);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditorMode());
}

// ---------------------------------------------------------------- painting

QImage Render(TKGrid *grid) {
    // Paints the viewport into an off-screen image so pixels can be read without depending on the
    // screen.
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    grid->viewport()->render(&image);
    return image;
}

TEST_F(GridTest, PaintsStripesAndTheSelectedRowOnlyWithFocus) {
    Fill(3);
    grid->SetRow(2);
    const QRect row1 = grid->CellRect(2, 1);
    const QRect row2 = grid->CellRect(2, 2);
    QImage image = Render(grid);
    // Near the right edge of the last column no text is drawn.
    EXPECT_EQ(QColor(image.pixel(row1.right() - 1, row1.center().y())), QColor(255, 255, 255));
    // Row 1 is plain white and row 2 has the (248, 246, 248) stripe; the current row is not
    // highlighted while the grid lacks focus.
    EXPECT_EQ(QColor(image.pixel(row2.right() - 1, row2.center().y())), QColor(248, 246, 248));
    window->activateWindow();
    grid->setFocus();
    // Without an active window and focus the highlight cannot appear, so the test is skipped
    // rather than failed.
    if (!QTest::qWaitForWindowActive(window.get()) || !grid->hasFocus())
        GTEST_SKIP() << "no window activation on this platform";
    image = Render(grid);
    // With focus the current row is painted gray (128, 128, 128) and the other row keeps its
    // colour.
    EXPECT_EQ(QColor(image.pixel(row2.right() - 1, row2.center().y())), QColor(128, 128, 128));
    EXPECT_EQ(QColor(image.pixel(row1.right() - 1, row1.center().y())), QColor(255, 255, 255));
}

int DarkPixels(const QImage &image, const QRect &rect) {
    // Counts pixels with lightness below 100 inside rect, both edges included.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += QColor(image.pixel(x, y)).lightness() < 100 ? 1 : 0;
    }
    return count;
}

TEST_F(GridTest, CheckMarksAreDrawnCentredAndNeverBeyondColumn31) {
    QStringList captions;
    QList<int> widths;
    for (int i = 0; i < 34; ++i) {
        captions << QString();
        // Only columns 31 and 33 get a width (60); all the others are zero wide, so the two are
        // easy to find.
        widths << (i == 31 || i == 33 ? 60 : 0);
    }
    // All 32 bits are set, yet only column 31 of the two becomes a check column.
    grid->ShowCaptions(captions, widths, 0xFFFFFFFFu);
    grid->AddRow(2);
    grid->SetCells(31, 1, TKGrid::CheckedText);
    grid->SetCells(33, 1, TKGrid::CheckedText);
    grid->SetCells(31, 2, TKGrid::UncheckedText);
    const QImage image = Render(grid);
    const QRect mark = grid->CellRect(31, 1);
    const QRect text = grid->CellRect(33, 1);
    // Column 31: a mark in the middle, nothing where text would start.
    EXPECT_GT(DarkPixels(image, QRect(mark.left() + 24, mark.top(), 14, mark.height())), 0);
    EXPECT_EQ(DarkPixels(image, QRect(mark.left() + 2, mark.top(), 12, mark.height())), 0);
    // An unchecked cell draws nothing by default.
    EXPECT_EQ(DarkPixels(image, grid->CellRect(31, 2)), 0);
    // Column 33 shows its text like any other column.
    EXPECT_GT(DarkPixels(image, QRect(text.left() + 2, text.top(), 12, text.height())), 0);
    EXPECT_EQ(DarkPixels(image, QRect(text.left() + 24, text.top(), 14, text.height())), 0);

    // The unchecked cell shows a box once boxes are always drawn.
    const QRect box = grid->CellRect(31, 2);
    // Any pixel other than the row-2 stripe colour means something was drawn in the unchecked
    // cell.
    auto marked = [&](const QImage &picture) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (QColor(picture.pixel(x, y)) != QColor(248, 246, 248))
                    return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(marked(image));
    grid->SetAlwaysCheckBoxes(true);
    EXPECT_TRUE(marked(Render(grid)));
}

TEST_F(GridTest, EmptyGridShowsThePlaceholderInSilver) {
    // Fill(0) sets captions but adds no data rows.
    Fill(0);
    const QImage image = Render(grid);
    // The placeholder is drawn somewhere in the first data row's band, at least one pixel of it
    // silver (192, 192, 192).
    const int top = grid->CellRect(0, 1).top();
    bool silver = false;
    for (int y = top; y < top + grid->DefaultRowHeight(); ++y) {
        for (int x = 0; x < grid->GridWidth(); ++x)
            silver = silver || QColor(image.pixel(x, y)) == QColor(192, 192, 192);
    }
    EXPECT_TRUE(silver);
    // The band is the grid's colour, with no stripes or selection.
    EXPECT_EQ(QColor(image.pixel(2, top + 2)), QColor(255, 255, 255));
}

// ---------------------------------------------------------------- ShowDataSet

TDataPacket Packet(int rows) {
    // Names carry spaces around them to test trimming; amount is r * 10 and paid is true for even
    // r.
    TDataPacket packet;
    packet.Columns = {{QStringLiteral("name"), int(ftString)},
                      {QStringLiteral("amount"), int(ftInteger)},
                      {QStringLiteral("paid"), int(ftBoolean)}};
    for (int r = 1; r <= rows; ++r)
        packet.Rows.append({QStringLiteral("  客户%1 ").arg(r), qint64(r * 10), r % 2 == 0});
    return packet;
}

class ShowDataSetTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // Two columns and the text in row 1 let the tests see whether ShowDataSet touched the
        // grid.
        grid->ShowCaptions({QStringLiteral("名称"), QStringLiteral("金额")}, {100, 80}, 0);
        grid->AddRow(1);
        grid->SetCells(0, 1, QStringLiteral("旧"));
    }
    // AMOUNT differs in case from the packet's "amount", and row 3 still reads "30", so field
    // lookup ignores case.
    const QStringList fields = {QStringLiteral("name"), QStringLiteral("AMOUNT"),
                                QStringLiteral("paid")};
};

TEST_F(ShowDataSetTest, ClosedDataSetOrNoFieldsLeaveTheGridUnchanged) {
    // A dataset that never got data stands in as closed here.
    TClientDataSet closed;
    grid->ShowDataSet(closed, fields);
    TClientDataSet open;
    open.SetData(Packet(3));
    // An open dataset with an empty field list is also ignored.
    grid->ShowDataSet(open, {});
    EXPECT_FALSE(grid->Empty());
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("旧"));
}

TEST_F(ShowDataSetTest, ZeroRecordsLeaveTheGridEmpty) {
    TClientDataSet dataSet;
    dataSet.SetData(Packet(0));
    // With no records the old row is cleared and the grid goes back to Empty with its blank row.
    grid->ShowDataSet(dataSet, fields);
    EXPECT_TRUE(grid->Empty());
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(grid->Cells(0, 1).isEmpty());
}

TEST_F(ShowDataSetTest, FillsOneRowPerRecordWithTrimmedTexts) {
    TClientDataSet dataSet;
    dataSet.SetData(Packet(3));
    grid->ShowDataSet(dataSet, fields);
    EXPECT_FALSE(grid->Empty());
    // The grid grows from two to three columns; the first caption stays as it was.
    EXPECT_EQ(grid->ColCount(), 3); // widened to the field list
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("客户1"));
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("30"));
    // A boolean field is shown as "True" or "False"; row 2 has an even r, so it is paid.
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("True"));
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("名称"));
}

TEST_F(ShowDataSetTest, OneRecordGivesOneDataRow) {
    TClientDataSet dataSet;
    dataSet.SetData(Packet(1));
    grid->ShowDataSet(dataSet, fields);
    // One record fills the blank row, so no row is added.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("客户1"));
}

TEST_F(ShowDataSetTest, UnknownFieldRaisesBeforeTheGridChanges) {
    TClientDataSet dataSet;
    dataSet.SetData(Packet(2));
    // Every field name is checked first, so the ECmError comes while the grid still shows its old
    // content.
    EXPECT_THROW(grid->ShowDataSet(dataSet, {QStringLiteral("name"), QStringLiteral("nope")}),
                 ECmError);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("旧"));
}

TEST_F(GridTest, CtrlEndReachesTheLastOfAHundredThousandRows) {
    Fill(0);
    // Reusing the blank row, AddRow(100000) ends with the last data row at index 100000.
    grid->AddRow(100000);
    grid->SetCells(0, 100000, QStringLiteral("最后一行"));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 100000);
    const QRect last = grid->CellRect(0, 100000);
    ASSERT_FALSE(last.isEmpty());
    // The last row must be fully inside the viewport, at the bottom, so TopRow + VisibleRowCount -
    // 1 equals 100000.
    EXPECT_LE(last.bottom(), grid->viewport()->height());
    EXPECT_EQ(grid->TopRow() + grid->VisibleRowCount() - 1, 100000);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->TopRow(), 1);
}

// ---------------------------------------------------------------- export

class GridExportTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // ASSERT in SetUp stops the test before any export when no temporary folder could be made.
        ASSERT_TRUE(dir.isValid());
        grid->ShowCaptions({QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("备注")},
                           {100, 80, 120}, 0);
        grid->AddRow(2);
        // The texts hold a comma, quotes, an empty cell and a space so that the fixture covers how
        // these are written. Index i goes to column i % 3 of row 1 + i / 3, so i = 4 is the empty
        // cell (1, 2).
        const QStringList cells = {QStringLiteral("张三"),
                                   QStringLiteral("1,000"),
                                   QStringLiteral("say \"hi\""),
                                   QStringLiteral("李四"),
                                   QString(),
                                   QStringLiteral("2024-01-05 10:20:30")};
        for (int i = 0; i < cells.size(); ++i)
            grid->SetCells(i % 3, 1 + i / 3, cells[i]);
    }

    QByteArray Fixture(const char *name) const {
        // Expected files come from the source tree, not the build folder.
        return testsupport::readFile(testsupport::sourceDir() +
                                     "/tests/shared/controls/grid/fixtures/" + name);
    }

    QTemporaryDir dir;
};

TEST_F(GridExportTest, WritesCaptionsAndRowsAsTabbedGbkText) {
    const QString file = dir.filePath(QStringLiteral("导出.txt"));
    // The output must match the fixture byte for byte.
    EXPECT_TRUE(grid->Export(file, false));
    const QByteArray expected = Fixture("export_expected.txt");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(testsupport::readFile(file), expected);
    // Writing again without append replaces the file.
    EXPECT_TRUE(grid->Export(file, false));
    EXPECT_EQ(testsupport::readFile(file), expected);
}

TEST_F(GridExportTest, AppendWritesDataRowsOnly) {
    const QString file = dir.filePath(QStringLiteral("append.txt"));
    EXPECT_TRUE(grid->Export(file, false));
    // Appending adds only the data rows after what is already there, with no second caption line.
    EXPECT_TRUE(grid->Export(file, true));
    EXPECT_EQ(testsupport::readFile(file), Fixture("export_appended.txt"));
}

TEST_F(GridExportTest, AppendCreatesAMissingFile) {
    const QString file = dir.filePath(QStringLiteral("new.txt"));
    EXPECT_TRUE(grid->Export(file, true));
    // A missing file is created and holds only the two data lines, with no caption line.
    EXPECT_EQ(testsupport::readFile(file), grid->ExportLine(1) + grid->ExportLine(2));
}

TEST_F(GridExportTest, UnwritablePathRaises) {
    const QString file = dir.filePath(QStringLiteral("missing/folder/x.txt"));
    // A missing folder or an empty path raises ECmError instead of returning false.
    EXPECT_THROW(grid->Export(file, false), ECmError);
    EXPECT_THROW(grid->Export(QString(), false), ECmError);
}

} // namespace
