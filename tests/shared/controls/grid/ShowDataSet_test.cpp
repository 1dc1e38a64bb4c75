// ShowDataSet keeps a reference to the dataset's rows and makes texts when they
// are read: every text read back, and every edit, must be what copying the
// texts up front (field text, trimmed, record by record) gives.
#include "ClientDataSet.h"
#include "KGrid.h"
#include "KGridCells.h"
#include "MBForm.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using TTexts = QList<QStringList>;

// The texts a copy made up front holds: the trimmed text of every field, for
// every record from the first, as the dataset reads them.
TTexts CopiedTexts(TClientDataSet &dataSet, const QStringList &fields) {
    TTexts rows;
    // Walks the records with First/Next, so afterwards the dataset stands at Eof, and only the
    // records the dataset walks under its current filter are copied.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList row;
        // Each field is looked up by name for every record, so the order of the given field list,
        // not the dataset's column order, sets the column order of a row.
        for (const QString &name : fields)
            row.append(dataSet.FieldByName(name).AsString().trimmed());
        rows.append(row);
    }
    return rows;
}

// Fills a grid with texts of its own, as ShowDataSet did by copying.
void FillWithCopies(TKGrid &grid, const TTexts &rows, int fieldCount) {
    // The grid is emptied first, so filling it a second time, as ShowingAgainReplacesTheRows does,
    // replaces the earlier rows instead of adding to them. An empty record list leaves it in that
    // empty state.
    grid.SetEmpty(true);
    if (rows.isEmpty())
        return;
    // Columns only ever grow here. A grid with five captions that gets two fields keeps its five
    // columns, and the other three stay blank.
    if (grid.ColCount() < fieldCount)
        grid.SetColCount(fieldCount);
    // Rows are added below the caption row 0, so record r lands in grid row r + 1. For example,
    // three records fill rows 1 to 3.
    grid.AddRow(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            grid.SetCells(c, r + 1, rows[r][c]);
    }
}

// Every way of reading a grid: cells, rows, cells by caption, displayed texts,
// export lines, and the counts and state around them.
void ExpectSameTexts(const TKGrid &shown, const TKGrid &copied) {
    // Counts are asserted rather than expected, because the loops below index both grids by the
    // shown grid's counts and would read past the copy otherwise.
    ASSERT_EQ(shown.RowCount(), copied.RowCount());
    ASSERT_EQ(shown.ColCount(), copied.ColCount());
    EXPECT_EQ(shown.Empty(), copied.Empty());
    // The current row is compared too, since edits such as Insert, Delete and MoveUp move it.
    EXPECT_EQ(shown.Row(), copied.Row());
    for (int row = 0; row < shown.RowCount(); ++row) {
        SCOPED_TRACE(row);
        for (int col = 0; col < shown.ColCount(); ++col) {
            EXPECT_EQ(shown.Cells(col, row), copied.Cells(col, row)) << "col " << col;
            // DisplayText can differ from Cells. After SetDelimiter, a date cell shows only the
            // part before the blank, so both readings are checked.
            EXPECT_EQ(shown.DisplayText(col, row), copied.DisplayText(col, row)) << "col " << col;
        }
        EXPECT_EQ(shown.Rows(row), copied.Rows(row));
        EXPECT_EQ(shown.ExportLine(row), copied.ExportLine(row));
        for (int col = 0; col < shown.ColCount(); ++col) {
            // Row 0 holds the captions. A caption is only used when ColOf maps it back to this
            // very column, which skips empty captions and captions that ColOf resolves to an
            // earlier column.
            const QString caption = shown.Cells(col, 0);
            if (!caption.isEmpty() && shown.ColOf(caption) == col) {
                EXPECT_EQ(shown.CellByCaption(caption, row), copied.CellByCaption(caption, row));
            }
        }
    }
}

// Two grids side by side: one shown from the dataset, one filled with copies.
class ShownVsCopiedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is turned off for the test and turned back on in TearDown.
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
        window = std::make_unique<QWidget>();
        window->resize(1000, 400);
        // Both grids are children of window, so the unique_ptr deletes them with it; shown and
        // copied are not owners.
        shown = new TKGrid(window.get());
        copied = new TKGrid(window.get());
        shown->setGeometry(0, 0, 495, 400);
        copied->setGeometry(505, 0, 495, 400);
        for (TKGrid *grid : {shown, copied})
            grid->ShowCaptions(captions, {70, 60, 50, 90, 60}, 0);
        window->show();
    }
    void TearDown() override { TNoteRecorder::setShowWindows(true); }

    void Show(TClientDataSet &dataSet) {
        // CopiedTexts runs after ShowDataSet and starts from First itself, so it reads the same
        // records wherever ShowDataSet left the dataset.
        shown->ShowDataSet(dataSet, fields);
        FillWithCopies(*copied, CopiedTexts(dataSet, fields), int(fields.size()));
    }
    void Both(const std::function<void(TKGrid &)> &action) {
        // The action runs on the shown grid first, then on the copy, so both see the same sequence
        // of calls.
        action(*shown);
        action(*copied);
    }

    const QStringList captions = {QStringLiteral("名称"), QStringLiteral("金额"),
                                  QStringLiteral("已付"), QStringLiteral("时间"),
                                  QStringLiteral("备注")};
    // These names match the first five columns built by Records; the sixth column, id, is not
    // shown by default.
    const QStringList fields = {QStringLiteral("name"), QStringLiteral("amount"),
                                QStringLiteral("paid"), QStringLiteral("at"),
                                QStringLiteral("note")};
    std::unique_ptr<QWidget> window;
    TKGrid *shown = nullptr;
    TKGrid *copied = nullptr;
};

// ---------------------------------------------------------------- awkward values

struct TValueCase {
    const char *Name;
    QVariant Value;
    QString Text; // what the cell reads
};
PRINT_CASE_BY_NAME(TValueCase)

const TValueCase ValueCases[] = {
    {"Null", QVariant(), QString()},
    {"NullText", QVariant(QMetaType::fromType<QString>()), QString()},
    {"EmptyText", QString(), QString()},
    {"BlanksOnly", QStringLiteral("   \t "), QString()},
    {"BlanksToTrim", QStringLiteral("  客户甲 \r\n"), QStringLiteral("客户甲")},
    {"InnerBlanksKept", QStringLiteral(" 北京 分公司 "), QStringLiteral("北京 分公司")},
    {"IdeographicSpaceTrimmed", QStringLiteral("\u3000税务\u3000"), QStringLiteral("税务")},
    {"Chinese", QStringLiteral("代理记账（月度）"), QStringLiteral("代理记账（月度）")},
    {"True", true, QStringLiteral("True")},
    {"False", false, QStringLiteral("False")},
    {"WholeNumber", qint64(-1234567890123), QStringLiteral("-1234567890123")},
    {"Zero", qint64(0), QStringLiteral("0")},
    {"ManyDecimals", 3.141592653589793, QStringLiteral("3.141592653589793")},
    {"BinaryFraction", 0.1 + 0.2, QStringLiteral("0.30000000000000004")},
    {"WholeDouble", 12500.0, QStringLiteral("12500")},
    {"TinyDouble", 1.5e-9, QStringLiteral("1.5e-09")},
    {"DateTimeText", QStringLiteral("2024-02-29 23:59:59"), QStringLiteral("2024-02-29 23:59:59")},
    {"DateTimeValue", QDateTime(QDate(2024, 2, 29), QTime(8, 5, 0)),
     QStringLiteral("2024-02-29T08:05:00.000")},
    {"Guid", QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}"),
     QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}")},
    {"CommaAndQuote", QStringLiteral(" a,\"b\" "), QStringLiteral("a,\"b\"")},
};

class ShownValueTest : public ShownVsCopiedTest,
                       public ::testing::WithParamInterface<TValueCase> {};

// The value stands in every column of the middle row, between rows of plain
// values; each column is read as every kind of field.
TEST_P(ShownValueTest, ReadsAsTheCopyDoes) {
    const TValueCase &c = GetParam();
    TDataPacket packet;
    // Every column is declared as a string field whatever the value's type, so the texts depend on
    // how the value itself converts, as the expected texts show (True, 0.30000000000000004, an ISO
    // date with milliseconds).
    for (const QString &name : fields)
        packet.Columns.append({name, int(ftString)});
    // Plain records before and after the case's row check that its value does not leak into its
    // neighbours and that they read as usual.
    packet.Rows = {{QStringLiteral("前"), qint64(1), false, QStringLiteral("2024-01-01 00:00:00"),
                    QStringLiteral(" 前 ")},
                   TDataRow(fields.size(), c.Value),
                   {QStringLiteral("后"), 2.5, true, QString(), QVariant()}};
    TClientDataSet dataSet;
    dataSet.SetData(packet);
    Show(dataSet);
    // Grid row 2 is the middle record: row 0 holds the captions and row 1 the first record.
    for (int col = 0; col < fields.size(); ++col)
        EXPECT_EQ(shown->Cells(col, 2), c.Text) << "col " << col;
    ExpectSameTexts(*shown, *copied);
}

// CaseName names each instance after the case's Name field.
INSTANTIATE_TEST_SUITE_P(Values, ShownValueTest, ::testing::ValuesIn(ValueCases),
                         testsupport::CaseName());

// ---------------------------------------------------------------- a list of records

TDataPacket Records(int count) {
    TDataPacket packet;
    // There are six columns, one more than the grid shows; id is read only by filters and by the
    // two-field test.
    packet.Columns = {
        {QStringLiteral("name"), int(ftString)},  {QStringLiteral("amount"), int(ftFloat)},
        {QStringLiteral("paid"), int(ftBoolean)}, {QStringLiteral("at"), int(ftDateTime)},
        {QStringLiteral("note"), int(ftString)},  {QStringLiteral("id"), int(ftInteger)}};
    // For r = 4 the row is a name with blanks to trim, amount 400.5, paid false (4 % 3 != 0), at
    // 2024-03-05 09:30:00 (4 % 28 + 1 = 5, padded to two digits), and a null note because 4 % 4 ==
    // 0. Notes hold a comma and quotes for the export check.
    for (int r = 1; r <= count; ++r) {
        packet.Rows.append(
            {QStringLiteral("  客户%1 ").arg(r), r * 100.125, r % 3 == 0,
             QStringLiteral("2024-03-%1 09:30:00").arg(r % 28 + 1, 2, 10, QChar(u'0')),
             r % 4 == 0 ? QVariant() : QVariant(QStringLiteral("备注 %1, 第\"%1\"").arg(r)),
             qint64(r)});
    }
    return packet;
}

TEST_F(ShownVsCopiedTest, FilteredViewAsItStoodWhenShown) {
    TClientDataSet dataSet;
    dataSet.SetData(Records(40));
    // Of 40 records this keeps ids 11 to 40 except those whose name holds a 5 (15, 25 and 35),
    // which leaves 27 records and 28 grid rows.
    dataSet.SetFilter(QStringLiteral("id > 10 and not (name like '%5%')"));
    dataSet.SetFiltered(true);
    Show(dataSet);
    EXPECT_EQ(shown->RowCount(), dataSet.RecordCount() + 1);
    ExpectSameTexts(*shown, *copied);
    // The dataset is left where walking it to the end leaves it.
    EXPECT_TRUE(dataSet.Eof());
    // RecNo equals RecordCount: the walk ended on the last filtered record.
    EXPECT_EQ(dataSet.RecNo(), dataSet.RecordCount());

    // Later changes of the dataset do not reach the rows shown.
    dataSet.First();
    // Deleting a record, dropping the filter and then closing the dataset each change what the
    // dataset holds. After each step the shown grid must still read exactly as the copy made at
    // show time.
    dataSet.Delete();
    dataSet.SetFiltered(false);
    ExpectSameTexts(*shown, *copied);
    dataSet.Close();
    ExpectSameTexts(*shown, *copied);
}

TEST_F(ShownVsCopiedTest, DelimiterCutsShownTexts) {
    TClientDataSet dataSet;
    dataSet.SetData(Records(5));
    Show(dataSet);
    // A blank as delimiter cuts every displayed text at its first blank. Record 1's time,
    // 2024-03-02 09:30:00, shows as its date alone.
    Both([](TKGrid &grid) { grid.SetDelimiter(QChar(u' ')); });
    EXPECT_EQ(shown->DisplayText(3, 1), QStringLiteral("2024-03-02"));
    ExpectSameTexts(*shown, *copied);
}

TEST_F(ShownVsCopiedTest, FewerFieldsThanColumnsLeaveTheRestEmpty) {
    TClientDataSet dataSet;
    dataSet.SetData(Records(3));
    // Both grids get the same two names, one spelled in another case than its column, so whatever
    // lookup FieldByName does applies to both, and only two of the five columns get texts.
    shown->ShowDataSet(dataSet, {QStringLiteral("NOTE"), QStringLiteral("id")});
    FillWithCopies(*copied, CopiedTexts(dataSet, {QStringLiteral("NOTE"), QStringLiteral("id")}),
                   2);
    // The column count stays at the five captions and does not shrink to the two fields.
    EXPECT_EQ(shown->ColCount(), 5);
    ExpectSameTexts(*shown, *copied);
}

TEST_F(ShownVsCopiedTest, ShowingAgainReplacesTheRows) {
    TClientDataSet dataSet;
    dataSet.SetData(Records(30));
    Show(dataSet);
    // A hand edit on row 3 before showing again must be gone afterwards on both grids.
    Both([](TKGrid &grid) { grid.SetCells(0, 3, QStringLiteral("改过")); });
    // paid is true where r % 3 == 0, so this keeps 10 of the 30 records.
    dataSet.SetFilter(QStringLiteral("paid = 1"));
    dataSet.SetFiltered(true);
    Show(dataSet);
    ExpectSameTexts(*shown, *copied);
    TClientDataSet none;
    // A dataset with no records must leave the shown grid empty, like the copy.
    none.SetData(Records(0));
    Show(none);
    EXPECT_TRUE(shown->Empty());
    ExpectSameTexts(*shown, *copied);
}

// ---------------------------------------------------------------- the grid's own edits

struct TEditCase {
    const char *Name;
    std::function<void(TKGrid &)> Edit;
};
PRINT_CASE_BY_NAME(TEditCase)

void Select(TKGrid &grid, int col, int row) {
    // The row is set before the column, and both grids get the same order of calls.
    grid.SetRow(row);
    grid.SetCol(col);
}

const TEditCase EditCases[] = {
    {"SetCells", [](TKGrid &g) { g.SetCells(1, 4, QStringLiteral("999")); }},
    {"SetCellsBeyondTheFields",
     [](TKGrid &g) {
         // Adding two columns to the five gives column 6, a column no field fills.
         g.AddCol(2);
         g.SetCells(6, 2, QStringLiteral("新列"));
     }},
    {"SetCellByCaption", [](TKGrid &g) { g.SetCellByCaption(QStringLiteral("备注"), 1, {}); }},
    {"InsertAboveCurrent",
     [](TKGrid &g) {
         // Two inserts at row 3 with a write between them check that the inserted rows shift the
         // shown records the same way on both grids.
         Select(g, 0, 3);
         g.Insert();
         g.SetCells(0, 3, QStringLiteral("插入"));
         g.Insert();
     }},
    {"DeleteCurrent",
     [](TKGrid &g) {
         // Deletes a middle row, then the last row, whose index is taken after the first delete.
         Select(g, 0, 2);
         g.Delete();
         Select(g, 0, g.RowCount() - 1);
         g.Delete();
     }},
    {"DeleteEveryRow",
     [](TKGrid &g) {
         // The loop ends only when the grid reports itself empty, so Delete must eventually empty
         // both grids.
         while (!g.Empty())
             g.Delete();
     }},
    {"MoveUpAndDown",
     [](TKGrid &g) {
         Select(g, 0, 5);
         g.MoveUp();
         g.MoveUp();
         Select(g, 0, 1);
         g.MoveDown();
         // The write lands on row 2 after the move, so it hits whichever record moved there.
         g.SetCells(2, 2, QStringLiteral("-1"));
         g.MoveDown();
     }},
    {"AddRowsAndWrite",
     [](TKGrid &g) {
         g.AddRow(3);
         g.SetCells(4, g.RowCount() - 1, QStringLiteral("末行"));
     }},
    {"FewerRowsThenMore",
     [](TKGrid &g) {
         // Shrinking to 4 rows drops row 5 and keeps row 3. Growing back to 7 must bring back
         // blank rows, not the dropped text.
         g.SetCells(1, 3, QStringLiteral("留"));
         g.SetCells(1, 5, QStringLiteral("去"));
         g.SetRowCount(4);
         g.SetRowCount(7);
     }},
    {"FewerColumnsThenMore",
     [](TKGrid &g) {
         g.SetCells(4, 2, QStringLiteral("留"));
         // As with rows, column 4 is dropped by shrinking to two columns and must come back blank.
         g.SetColCount(2);
         g.SetColCount(5);
     }},
    {"CaptionsAgain",
     [](TKGrid &g) {
         // Three captions on a grid with five columns replace the caption row while the record
         // rows stay as they are.
         g.ShowCaptions({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")},
                        {50, 50, 50}, 0);
     }},
    {"EditorCommits",
     [](TKGrid &g) {
         // The typed text is handed to ShowEditor, and HideEditor(true) ends the edit; both grids
         // must end with the same cell.
         g.SetEditing(true);
         Select(g, 3, 2);
         const QString typed = QStringLiteral("2025-01-01");
         g.ShowEditor(&typed);
         g.HideEditor(true);
     }},
    {"EditorRollsBack",
     [](TKGrid &g) {
         g.SetEditing(true);
         Select(g, 0, 4);
         g.ShowEditor();
         // The text goes straight into the in-place editor, and HideEditor(false) ends the edit;
         // both grids must read the same afterwards.
         g.InplaceEditor()->setText(QStringLiteral("临时"));
         g.HideEditor(false);
     }},
    {"CheckToggledByMouse",
     [](TKGrid &g) {
         g.SetChecks(TGridChecks(1) << 2);
         g.SetCheckChange(true);
         for (int row : {1, 3, 6}) {
             // Clicking the centre of the paid cell through the viewport goes through the grid's
             // own mouse handling, as a user's click would.
             const QPoint at = g.CellRect(2, row).center();
             QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
         }
     }},
    {"SetEmpty", [](TKGrid &g) { g.SetEmpty(true); }},
};

class ShownEditTest : public ShownVsCopiedTest, public ::testing::WithParamInterface<TEditCase> {};

// The same edit on the shown grid and on the copy leaves the same texts, and
// the dataset's rows are not touched by it.
TEST_P(ShownEditTest, EditsLikeTheCopy) {
    TClientDataSet dataSet;
    dataSet.SetData(Records(12));
    // Filtering out id 4 leaves 11 records, so the grid has rows 0 to 11 and every edit case's row
    // indexes exist.
    dataSet.SetFilter(QStringLiteral("id <> 4"));
    dataSet.SetFiltered(true);
    Show(dataSet);
    // A snapshot of the dataset's rows, to show afterwards that no grid edit wrote back into them.
    const TDataPacket before = dataSet.Data();
    Both(GetParam().Edit);
    ExpectSameTexts(*shown, *copied);
    EXPECT_EQ(dataSet.Data().Rows, before.Rows);
    // Further edits on top keep them alike.
    Both([](TKGrid &g) {
        // More edits after the case's own edit: an insert at the last row, a write to row 1 and a
        // move.
        Select(g, 0, g.RowCount() - 1);
        g.Insert();
        g.SetCells(1, 1, QStringLiteral("再改"));
        Select(g, 0, 2);
        g.MoveDown();
    });
    ExpectSameTexts(*shown, *copied);
}

INSTANTIATE_TEST_SUITE_P(Edits, ShownEditTest, ::testing::ValuesIn(EditCases),
                         testsupport::CaseName());

TEST_F(ShownVsCopiedTest, ExportWritesTheSameBytes) {
    TClientDataSet dataSet;
    dataSet.SetData(Records(25));
    Show(dataSet);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shownFile = dir.filePath(QStringLiteral("shown.txt"));
    const QString copiedFile = dir.filePath(QStringLiteral("copied.txt"));
    // The first export writes a new file and the second appends to it, so each file holds the rows
    // twice and both the new-file and append paths are compared.
    for (bool append : {false, true}) {
        EXPECT_TRUE(shown->Export(shownFile, append));
        EXPECT_TRUE(copied->Export(copiedFile, append));
    }
    const QByteArray bytes = testsupport::readFile(shownFile);
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, testsupport::readFile(copiedFile));
}

// ---------------------------------------------------------------- the cell store

// The store itself, linked and flat side by side, also under the moves the
// grid never makes (rows above the linked ones), which give every row texts
// of its own.
struct TStoreCase {
    const char *Name;
    std::function<void(TKGridCells &)> Change;
    // Every case that moves, deletes or swaps the caption row 0, unlinks the store, or deletes
    // every linked row is marked as no longer linked; the others keep the link.
    bool StaysLinked = true; // whether the linked store still refers to the rows
};
PRINT_CASE_BY_NAME(TStoreCase)

const TStoreCase StoreCases[] = {
    {"Nothing", [](TKGridCells &) {}},
    {"Unlink", [](TKGridCells &s) { s.Unlink(); }, false},
    {"DeleteCaptionRow", [](TKGridCells &s) { s.DeleteRow(0); }, false},
    {"MoveCaptionRowDown", [](TKGridCells &s) { s.MoveRow(0, 3); }, false},
    {"MoveRowToTheTop", [](TKGridCells &s) { s.MoveRow(4, 0); }, false},
    {"SwapWithCaptionRow", [](TKGridCells &s) { s.SwapRows(2, 0); }, false},
    {"WriteThenMoveCaptionRow",
     [](TKGridCells &s) {
         // A write, a cleared row and a new row come before the caption row moves, so the texts
         // must survive the store giving up its link.
         s.SetCell(1, 2, QStringLiteral("写"));
         s.ClearRow(4);
         s.SetRowCount(s.RowCount() + 1);
         s.SetCell(0, s.RowCount() - 1, QStringLiteral("新"));
         s.MoveRow(0, 2);
     },
     false},
    {"MoveLinkedRows",
     [](TKGridCells &s) {
         // Moves and swaps only among rows 1 to 6, the linked rows, so the link stays.
         s.MoveRow(1, 5);
         s.MoveRow(6, 2);
         s.SwapRows(3, 4);
     }},
    {"WriteClearAndDelete",
     [](TKGridCells &s) {
         s.SetCell(1, 2, QStringLiteral("写"));
         s.ClearRow(3);
         s.DeleteRow(2);
         s.SetCell(0, 0, QStringLiteral("标题"));
     }},
    {"DeleteEveryLinkedRow",
     [](TKGridCells &s) {
         // Deletes every row below the captions, then grows back to three rows, which must read
         // blank like the flat store's.
         while (s.RowCount() > 1)
             s.DeleteRow(1);
         s.SetRowCount(3);
     },
     false},
    {"GrowThenWriteNewRowThenMove",
     [](TKGridCells &s) {
         s.SetRowCount(s.RowCount() + 2);
         s.SetCell(2, s.RowCount() - 1, QStringLiteral("新"));
         // The new row, with its text, is moved up to row 1 among the linked rows and then cleared
         // there.
         s.MoveRow(s.RowCount() - 1, 1);
         s.ClearRow(1);
     }},
    {"ColumnsAwayAndBack",
     [](TKGridCells &s) {
         s.SetCell(2, 1, QStringLiteral("留"));
         // Shrinking to one column and growing back to four must blank column 2, including the
         // text written into it.
         s.SetColCount(1);
         s.SetColCount(4);
     }},
    {"LinkAgainBelowMoreRows",
     [](TKGridCells &s) {
         s.SetCell(0, 1, QStringLiteral("第一行"));
         const TDataPacket packet = Records(2);
         // Links again from row 2 with records 1 and 0 and the packet's columns 0 and 5, over a
         // store that already has text in row 1.
         s.Link(2, packet.Rows, {1, 0}, {0, 5});
     }},
};

class CellStoreTest : public ::testing::TestWithParam<TStoreCase> {};

TEST_P(CellStoreTest, LinkedReadsAsFlat) {
    const TDataPacket packet = Records(9);
    // order picks which records fill store rows 1 to 6 and in what order. For example, row 1 shows
    // record 8 and row 2 shows record 0.
    const QList<int> order = {8, 0, 3, 5, 1, 7};
    // Store columns 0, 1 and 2 show the packet's columns 0, 4 and 2 (name, note, paid); store
    // column 3 has no packet column.
    const QList<int> columns = {0, 4, 2};
    TKGridCells linked;
    TKGridCells flat;
    for (TKGridCells *store : {&linked, &flat}) {
        store->SetColCount(4);
        store->SetRowCount(1);
        // Row 0 is a caption row that is not linked, on both stores alike.
        store->SetCell(0, 0, QStringLiteral("名称"));
    }
    linked.Link(1, packet.Rows, order, columns);
    ASSERT_TRUE(linked.Linked());
    flat.SetRowCount(int(order.size()) + 1);
    for (int i = 0; i < order.size(); ++i) {
        // Store row i + 1 gets the text of record order[i], made by ValueText, which is what the
        // linked store is expected to give on reading.
        for (int col = 0; col < columns.size(); ++col)
            flat.SetCell(col, i + 1,
                         TKGridCells::ValueText(packet.Rows[order[i]].value(columns[col])));
    }
    GetParam().Change(linked);
    // The same change runs on both stores.
    GetParam().Change(flat);
    EXPECT_EQ(linked.Linked(), GetParam().StaysLinked);
    ASSERT_EQ(linked.RowCount(), flat.RowCount());
    ASSERT_EQ(linked.ColCount(), flat.ColCount());
    // The reads go one past each end (row -1 and RowCount, column -1 and ColCount), so reads out
    // of range must match too.
    for (int row = -1; row <= linked.RowCount(); ++row) {
        EXPECT_EQ(linked.Row(row), flat.Row(row)) << "row " << row;
        for (int col = -1; col <= linked.ColCount(); ++col)
            EXPECT_EQ(linked.Cell(col, row), flat.Cell(col, row)) << col << ", " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, CellStoreTest, ::testing::ValuesIn(StoreCases),
                         testsupport::CaseName());

} // namespace
