// The per-user designer: its two-column grid of captions and widths, reading
// it back by position, and the preview of the list's column headers.
#include "DesignerTestSupport.h"
#include "KGrid.h"
#include "MappingDesigner.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace designertest;

namespace {

// Tests the per-user mapping designer against a file loaded in SetUp. InitGrid lays out a
// two-column grid headed by caption and width, ShowToGrid puts one row per column under that
// header, and ReadFromGrid writes captions and widths back by row position and changes nothing
// else. A grid with more data rows than columns is rejected before anything is written, while
// fewer rows leave the remaining columns as they were. Preview builds the list headers from the
// last file read, not from grid edits, so a save and reload is needed before edits show there.
const QString CaptionHdr = QStringLiteral("列标题");
const QString WidthHdr = QStringLiteral("列宽");

// The key column, three shown columns (one a check column) and a hidden one.
QString sampleFile() {
    // Five columns at positions 0 to 4: the key, a text column, a check column, a hidden column of
    // width 0, and a column with an Insert entry.
    return QStringLiteral("<Property Name=\"Property\"><PrimaryKey>id</PrimaryKey>"
                          "<Table>t_visit</Table></Property>") +
           column(
               {"Field", "id", "Caption", "编号", "Width", "50", "DataType", "uniqueidentifier"}) +
           column({"Field", "name", "Caption", "名称", "Width", "100", "Size", "40"}) +
           column({"Field", "done", "Caption", "已办结", "Width", "40", "Check", "-1", "DataType",
                   "bit"}) +
           column({"Field", "hidden", "Caption", "隐藏", "Width", "0"}) +
           column({"Field", "remark", "Caption", "备注", "Width", "150", "Insert", "remark"});
}

class UserDesignerTest : public ::testing::Test {
protected:
    // Every test starts from this loaded sample; an ASSERT failure in SetUp stops the test body
    // from running.
    void SetUp() override { ASSERT_TRUE(loadMapping(FMapping, FDir, sampleFile())); }

    QTemporaryDir FDir;
    TUserMappingDesigner FMapping;
    TKGrid FGrid;
};

TEST_F(UserDesignerTest, InitGridLaysOutCaptionAndWidth) {
    // The grid starts with extra rows and check bit 1 set, so the test shows that InitGrid clears
    // both.
    FGrid.AddRow(4);
    FGrid.SetChecks(1u << 1);
    FMapping.InitGrid(FGrid);
    EXPECT_TRUE(FGrid.Empty());
    // Row 0 holds the headers and one blank row follows, yet Empty() still reports the grid as
    // empty.
    EXPECT_EQ(FGrid.RowCount(), 2);
    ASSERT_EQ(FGrid.ColCount(), 2);
    EXPECT_EQ(FGrid.Rows(0), QStringList({CaptionHdr, WidthHdr}));
    EXPECT_EQ(FGrid.ColWidths(0), 200);
    EXPECT_EQ(FGrid.ColWidths(1), 200);
    EXPECT_TRUE(FMapping.UserMode());
}

TEST_F(UserDesignerTest, ShowToGridListsCaptionsAndWidths) {
    // Called through the base class: the per-user grid all the same.
    TMappingDesigner &designer = FMapping;
    designer.ShowToGrid(FGrid);
    ASSERT_EQ(FGrid.ColCount(), 2);
    // One header row plus all five columns, the key and hidden ones included, so row n shows the
    // column at position n-1; for example, row 4 is the hidden column with width "0".
    ASSERT_EQ(FGrid.RowCount(), 6);
    EXPECT_EQ(FGrid.Rows(1), QStringList({"编号", "50"}));
    EXPECT_EQ(FGrid.Rows(4), QStringList({"隐藏", "0"}));
    EXPECT_EQ(FGrid.Rows(5), QStringList({"备注", "150"}));
}

TEST_F(UserDesignerTest, RoundTripKeepsEveryColumn) {
    const QStringList before = describeAll(FMapping);
    FMapping.ShowToGrid(FGrid);
    FMapping.ReadFromGrid(FGrid);
    EXPECT_EQ(describeAll(FMapping), before);
}

TEST_F(UserDesignerTest, OnlyCaptionAndWidthChange) {
    const QStringList before = describeAll(FMapping);
    FMapping.ShowToGrid(FGrid);
    // Row numbers are one more than positions: row 2 edits FieldInfos(1), row 4 edits position 3,
    // and row 5 edits position 4.
    FGrid.SetCellByCaption(CaptionHdr, 2, QStringLiteral("客户名称"));
    FGrid.SetCellByCaption(WidthHdr, 2, QStringLiteral("180"));
    FGrid.SetCellByCaption(WidthHdr, 4, QStringLiteral("60"));
    // A width that is not a number reads back as 0 (checked below), and the column's other
    // settings stay.
    FGrid.SetCellByCaption(WidthHdr, 5, QStringLiteral("宽"));
    FMapping.ReadFromGrid(FGrid);

    const TFieldInfo &name = *FMapping.FieldInfos(1);
    EXPECT_EQ(name.Caption, QStringLiteral("客户名称"));
    EXPECT_EQ(name.Width, 180);
    // Size is not in the grid, so it keeps the 40 from the file.
    EXPECT_EQ(name.Size, 40);
    EXPECT_EQ(FMapping.FieldInfos(3)->Width, 60);
    EXPECT_EQ(FMapping.FieldInfos(4)->Width, 0);
    EXPECT_EQ(FMapping.FieldInfos(4)->Insert, QStringLiteral("remark"));
    // Row 3 was not edited, so the check column's whole description matches the snapshot.
    EXPECT_EQ(describe(*FMapping.FieldInfos(2)), before[2]);
    EXPECT_EQ(FMapping.TableName(), QStringLiteral("t_visit"));
}

TEST_F(UserDesignerTest, MoreRowsThanColumnsFailsBeforeAnyChange) {
    const QStringList before = describeAll(FMapping);
    FMapping.ShowToGrid(FGrid);
    FGrid.SetCellByCaption(CaptionHdr, 1, QStringLiteral("改过"));
    // Six data rows for five columns makes ReadFromGrid fail, and the caption already edited in
    // row 1 is not applied either.
    FGrid.AddRow(1);
    EXPECT_FALSE(errorOf([&] { FMapping.ReadFromGrid(FGrid); }).isEmpty());
    EXPECT_EQ(describeAll(FMapping), before);

    // Fewer rows: the columns below them keep their values.
    FMapping.ShowToGrid(FGrid);
    // Removing row 5 leaves four data rows, so position 4 is not read and keeps its caption.
    FGrid.SetRow(5);
    FGrid.Delete();
    FGrid.SetCellByCaption(CaptionHdr, 1, QStringLiteral("改过"));
    FMapping.ReadFromGrid(FGrid);
    EXPECT_EQ(FMapping.FieldInfos(0)->Caption, QStringLiteral("改过"));
    EXPECT_EQ(FMapping.FieldInfos(4)->Caption, QStringLiteral("备注"));
}

TEST_F(UserDesignerTest, EmptyMappingGridCannotBeReadBack) {
    // A designer with no file has no columns, so its grid is empty, reading it back is an error,
    // and the field count stays 0.
    TUserMappingDesigner none;
    none.ShowToGrid(FGrid);
    EXPECT_TRUE(FGrid.Empty());
    EXPECT_FALSE(errorOf([&] { none.ReadFromGrid(FGrid); }).isEmpty());
    EXPECT_EQ(none.FieldCount(), 0);
}

TEST_F(UserDesignerTest, PreviewShowsTheDisplayListsOfTheFile) {
    TQuietNotes notes;
    FMapping.ShowToGrid(FGrid);
    TKGrid preview;
    preview.AddRow(2);
    FMapping.Preview(preview);

    // The key column is left out; the list keeps one trailing hidden entry.
    ASSERT_EQ(preview.ColCount(), 4);
    // The key and the zero-width column are left out; the last entry has an empty caption.
    EXPECT_EQ(preview.Rows(0), QStringList({"名称", "已办结", "备注", ""}));
    EXPECT_EQ(preview.ColWidths(0), 100);
    EXPECT_EQ(preview.ColWidths(1), 40);
    EXPECT_EQ(preview.ColWidths(2), 150);
    EXPECT_EQ(preview.ColWidths(3), -1);
    // Bit 1 marks the second shown column, the check column.
    EXPECT_EQ(preview.Checks(), TGridChecks(1u << 1));
    EXPECT_EQ(preview.RowCount(), 3);
    // Preview raises no note and leaves no modal dialog open.
    EXPECT_TRUE(TNoteRecorder::texts().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Grid edits read back do not change the lists; the next file read does.
    FGrid.SetCellByCaption(CaptionHdr, 2, QStringLiteral("客户名称"));
    FMapping.ReadFromGrid(FGrid);
    // ReadFromGrid changed the caption, but the preview still shows the caption from the file.
    FMapping.Preview(preview);
    EXPECT_EQ(preview.Cells(0, 0), QStringLiteral("名称"));
    const QString path = FDir.filePath(QStringLiteral("saved.dm"));
    // Saving and loading again rebuilds the lists, so the edited caption appears in the preview.
    FMapping.SaveToFile(path);
    ASSERT_TRUE(FMapping.LoadFromFile(path));
    FMapping.Preview(preview);
    EXPECT_EQ(preview.Cells(0, 0), QStringLiteral("客户名称"));
}

TEST(UserDesignerPreviewTest, WithoutAFileThePreviewHasNoCaptions) {
    TQuietNotes notes;
    TUserMappingDesigner mapping;
    TKGrid preview;
    // The preview starts with two captions and check bit 0; with no file, Preview cuts it to one
    // empty column and clears the checks.
    preview.ShowCaptions({"甲", "乙"}, {10, 20}, 1u);
    mapping.Preview(preview);
    EXPECT_EQ(preview.ColCount(), 1);
    EXPECT_EQ(preview.Cells(0, 0), QString());
    EXPECT_EQ(preview.Checks(), TGridChecks(0));
    EXPECT_TRUE(TNoteRecorder::texts().isEmpty());
}

} // namespace
