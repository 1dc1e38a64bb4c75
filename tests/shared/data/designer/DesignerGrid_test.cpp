// The designer grid of TMappingDesigner: its layout, the cell texts written by
// ShowToGrid and read back by ReadFromGrid, and the grid's empty state.
#include "DesignerTestSupport.h"
#include "KGrid.h"
#include "MappingDesigner.h"

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// The fourteen header captions in grid order; Check, Tip and NotNull sit at indices 4, 12 and 13,
// which are the check columns.
const QStringList Headers = {"Alias",    "Field",   "Expression", "Caption", "Check",
                             "DataType", "Size",    "Width",      "Sort",    "Insert",
                             "Update",   "Display", "Tip",        "NotNull"};
// The expected pixel width of each header column, in the same order as Headers.
const QList<int> HeaderWidths = {60, 60, 100, 80, 40, 60, 40, 40, 80, 100, 100, 100, 30, 40};

// A mapping with one column of every sort of value.
void fillSample(TMappingDesigner &mapping) {
    // Fills seven columns, so a shown grid has eight rows: the header plus one row for each
    // column.
    addColumn(mapping, fieldInfo("", "id", "编号", ftGuid, 38, 0, "", "", "#NewId", "#Id", "#Id"));
    // The only sample column with a buffer; the grid has no buffer column, so the round trip
    // clears it.
    addColumn(mapping,
              fieldInfo("client_id", "client_id", "客户", ftGuid, 38, 120, "dbo.getdic(client_id)",
                        "clients", "clientid", "clientid", "clientid", false, true, true, "{C1}"));
    addColumn(mapping, fieldInfo("", "done", "已办结", ftBoolean, 1, 40, "", "", "done", "done",
                                 "done", true, false, false));
    // A negative width, which the grid must keep as the text "-5".
    addColumn(mapping, fieldInfo("", "amount", "金额", ftCurrency, 8, -5));
    addColumn(mapping, fieldInfo("", "visit", "走访时间", ftDateTime, 8, 100));
    // A caption holding a space and a tab, to show that cell text is neither trimmed nor split.
    addColumn(mapping, fieldInfo("", "remark", "备注，含 空格\t与制表", ftWideString, 400, 200));
    addColumn(mapping, fieldInfo("", "old", "未知类型", ftUnknown, 0, 0));
}

// InitGrid drops the three existing rows and the stale cell, and leaves a header row plus one
// blank row in the empty state.
TEST(DesignerGridTest, InitGridLaysOutFourteenColumns) {
    TKGrid grid;
    grid.AddRow(3);
    grid.SetCells(0, 2, QStringLiteral("stale"));
    TMappingDesigner mapping;
    mapping.InitGrid(grid);

    EXPECT_TRUE(grid.Empty());
    EXPECT_EQ(grid.RowCount(), 2);
    ASSERT_EQ(grid.ColCount(), 14);
    EXPECT_EQ(grid.Rows(0), Headers);
    for (int col = 0; col < 14; ++col) {
        EXPECT_EQ(grid.ColWidths(col), HeaderWidths[col]) << col;
        EXPECT_EQ(grid.Cells(col, 1), QString()) << col;
    }
    // One bit for each check-box column, set at that column's index.
    EXPECT_EQ(grid.Checks(), TGridChecks((1u << 4) | (1u << 12) | (1u << 13)));
    EXPECT_FALSE(mapping.UserMode());
}

TEST(DesignerGridTest, ShowToGridWritesOneRowPerColumn) {
    TMappingDesigner mapping;
    fillSample(mapping);
    TKGrid grid;
    mapping.ShowToGrid(grid);

    EXPECT_FALSE(grid.Empty());
    ASSERT_EQ(grid.RowCount(), 8);
    // Booleans are shown as "-1" or "0" and the type by its enumerator name; the buffer "{C1}"
    // does not appear in the row.
    EXPECT_EQ(grid.Rows(2), QStringList({"client_id", "client_id", "dbo.getdic(client_id)", "客户",
                                         "0", "ftGuid", "38", "120", "clients", "clientid",
                                         "clientid", "clientid", "-1", "-1"}));
    EXPECT_EQ(grid.CellByCaption(QStringLiteral("Check"), 3), QStringLiteral("-1"));
    EXPECT_EQ(grid.CellByCaption(QStringLiteral("DataType"), 3), QStringLiteral("ftBoolean"));
    EXPECT_EQ(grid.CellByCaption(QStringLiteral("Width"), 4), QStringLiteral("-5"));
    EXPECT_EQ(grid.CellByCaption(QStringLiteral("DataType"), 5), QStringLiteral("ftDateTime"));
    EXPECT_EQ(grid.CellByCaption(QStringLiteral("DataType"), 7), QStringLiteral("ftUnknown"));
}

// The expected text is the sample as it is, except that column 1 has its buffer cleared.
TEST(DesignerGridTest, RoundTripGivesTheSameColumnsWithEmptyBuffers) {
    TMappingDesigner mapping;
    fillSample(mapping);
    QStringList expected = describeAll(mapping);
    // Works on a copy, so the mapping itself keeps its buffer until it is read from the grid.
    expected[1] = describe([&] {
        TFieldInfo info = *mapping.FieldInfos(1);
        info.Buffer.clear();
        return info;
    }());

    TKGrid grid;
    mapping.ShowToGrid(grid);
    mapping.ReadFromGrid(grid);
    EXPECT_EQ(describeAll(mapping), expected);

    // A second round changes nothing further.
    mapping.ShowToGrid(grid);
    // A second show and read must give the same result, so the conversion settles after one round.
    mapping.ReadFromGrid(grid);
    EXPECT_EQ(describeAll(mapping), expected);
}

// A type code outside the enumeration and ftInvalid itself both read back from the grid as
// ftInvalid.
TEST(DesignerGridTest, CodesOutsideTheEnumerationComeBackInvalid) {
    TMappingDesigner mapping;
    addColumn(mapping, fieldInfo("", "a", "甲", static_cast<TFieldType>(77)));
    addColumn(mapping, fieldInfo("", "b", "乙", ftInvalid));
    TKGrid grid;
    mapping.ShowToGrid(grid);
    // Never the empty text, which would read back as ftString.
    EXPECT_FALSE(grid.CellByCaption(QStringLiteral("DataType"), 1).isEmpty());
    mapping.ReadFromGrid(grid);
    EXPECT_EQ(mapping.FieldInfos(0)->DataType, ftInvalid);
    EXPECT_EQ(mapping.FieldInfos(1)->DataType, ftInvalid);

    // The file holds an empty type, which reads back as ftWideString.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("invalid.dm"));
    // Saving and reloading takes another path: the type is written empty and reads back as
    // ftWideString, while an empty grid cell reads as ftString.
    mapping.SaveToFile(path);
    TMapping reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    EXPECT_EQ(reread.FieldInfos(0)->DataType, ftWideString);
}

// The text of a default column of type ftString: what one blank grid row reads back as.
TEST(DesignerGridTest, EmptyGridReadsAsOneBlankColumn) {
    TFieldInfo blankInfo;
    blankInfo.DataType = ftString;
    const QString blank = describe(blankInfo);
    // Right after InitGrid, and after showing a mapping without columns.
    TKGrid grid;
    TMappingDesigner mapping;
    fillSample(mapping);
    // InitGrid on a filled mapping, then reading, replaces all seven columns with one blank
    // column.
    mapping.InitGrid(grid);
    mapping.ReadFromGrid(grid);
    EXPECT_EQ(describeAll(mapping), QStringList({blank}));

    TMappingDesigner none;
    // Showing a full mapping and then one without columns returns the grid to the same empty state
    // that InitGrid leaves.
    mapping.ShowToGrid(grid);
    none.ShowToGrid(grid);
    EXPECT_TRUE(grid.Empty());
    EXPECT_EQ(grid.RowCount(), 2);
    none.ReadFromGrid(grid);
    // Even a blank grid leaves the mapping with a field list of one blank column.
    EXPECT_TRUE(none.HasFieldList());
    EXPECT_EQ(describeAll(none), QStringList({blank}));
}

// A header, the text written into that cell, and the attribute expected at its position in
// describe().
struct TCellCase {
    const char *Header;
    const char *Text;
    const char *Expected; // the attribute as describe() shows it
    int Index;            // its position in describe()
};

// Lets gtest print a failing case as its header and cell text instead of raw bytes.
void PrintTo(const TCellCase &c, std::ostream *os) {
    *os << c.Header << " \"" << c.Text << "\"";
}

class DesignerCellTest : public ::testing::TestWithParam<TCellCase> {};

// Writes one cell of the single data row, reads the grid back, and picks one field of describe()
// split on '|'.
TEST_P(DesignerCellTest, CellTextsConvert) {
    const TCellCase &c = GetParam();
    TMappingDesigner mapping;
    addColumn(mapping, fieldInfo("", "f", "列", ftString, 10, 10));
    TKGrid grid;
    mapping.ShowToGrid(grid);
    grid.SetCellByCaption(QString::fromUtf8(c.Header), 1, QString::fromUtf8(c.Text));
    mapping.ReadFromGrid(grid);
    EXPECT_EQ(describe(*mapping.FieldInfos(0)).split(QLatin1Char('|'))[c.Index],
              QString::fromUtf8(c.Expected));
}

// Size and Width trim spaces and read 0 for text that is not a 32-bit integer. DataType matches
// enumerator names in any case, gives ftString (1) when empty, and gives -1 for an unknown name.
// Check reads "TRUE" and "1" as true. Caption is kept untrimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignerCellTest,
    ::testing::Values(TCellCase{"Size", "abc", "0", 5}, TCellCase{"Size", " 12 ", "12", 5},
                      TCellCase{"Size", "1.5", "0", 5}, TCellCase{"Width", "", "0", 6},
                      TCellCase{"Width", "-3", "-3", 6}, TCellCase{"Width", "99999999999", "0", 6},
                      TCellCase{"DataType", "", "1", 4}, TCellCase{"DataType", "ftinteger", "3", 4},
                      TCellCase{"DataType", "ftGuid", "35", 4},
                      TCellCase{"DataType", "varchar", "-1", 4},
                      TCellCase{"Check", "TRUE", "-1", 12}, TCellCase{"Check", "1", "-1", 12},
                      TCellCase{"Check", "yes", "0", 12}, TCellCase{"Check", "", "0", 12},
                      TCellCase{"Tip", "-1", "-1", 11}, TCellCase{"NotNull", "false", "0", 13},
                      TCellCase{"Caption", " 客户 ", " 客户 ", 1}),
    // Named by the column and numbered: several cases try one column.
    [](const ::testing::TestParamInfo<TCellCase> &info) {
        // The index keeps the names unique when several cases share a header.
        return std::string(info.param.Header) + "_" + std::to_string(info.index);
    });

// Editing a caption and deleting the grid row of "done" leave the mapping unchanged until
// ReadFromGrid.
TEST(DesignerGridTest, GridEditsReachTheMappingOnlyWhenRead) {
    TMappingDesigner mapping;
    fillSample(mapping);
    TKGrid grid;
    mapping.ShowToGrid(grid);
    grid.SetCellByCaption(QStringLiteral("Caption"), 3, QStringLiteral("完成"));
    grid.SetRow(3);
    // Delete removes the current row chosen by SetRow, here the one for column 2.
    grid.Delete();
    EXPECT_EQ(mapping.FieldCount(), 7);
    EXPECT_EQ(mapping.FieldInfos(2)->Caption, QStringLiteral("已办结"));

    mapping.ReadFromGrid(grid);
    ASSERT_EQ(mapping.FieldCount(), 6);
    // After reading, the deleted column is gone and amount moves up into its place.
    EXPECT_EQ(mapping.FieldInfos(2)->Field, QStringLiteral("amount"));
    // The display lists are those of the last file read (here none).
    EXPECT_TRUE(mapping.Captions().isEmpty());
}

// With the Tip header renamed, every data row's read of Tip raises an error note; the rows are
// still read, and Tip stays false.
TEST(DesignerGridTest, MissingHeaderIsReportedForEveryAccess) {
    TQuietNotes notes;
    TMappingDesigner mapping;
    fillSample(mapping);
    TKGrid grid;
    mapping.ShowToGrid(grid);
    grid.SetCells(grid.ColOf(QStringLiteral("Tip")), 0, QStringLiteral("Hint"));
    mapping.ReadFromGrid(grid);

    // Seven notes, one for each of the seven data rows.
    EXPECT_EQ(TNoteRecorder::texts(), QStringList(7, QStringLiteral("找不到列'Tip'")));
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    ASSERT_EQ(mapping.FieldCount(), 7);
    EXPECT_FALSE(mapping.FieldInfos(1)->Tip);
    EXPECT_EQ(mapping.FieldInfos(1)->Field, QStringLiteral("client_id"));
}

} // namespace
