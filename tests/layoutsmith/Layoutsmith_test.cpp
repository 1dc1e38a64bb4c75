// The layout designer window driven as a user drives it: open, edit cells,
// move rows, drag preview columns and grid rows, choose from the cell combos,
// save and preview; and the library's export loaded and unloaded by name.
#include "CmWindowAPI.h"
#include "HelpForm.h"
#include "KButtons.h"
#include "KComboBox.h"
#include "KEdit.h"
#include "KPanel.h"
#include "KTreeView.h"
#include "LayoutsmithExports.h"
#include "LayoutsmithTestSupport.h"
#include "Mapping.h"
#include "MappingDesigner.h"
#include "messages/MessageWindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLibrary>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

using namespace layoutsmithtest;
using namespace designer;
using namespace testsupport;

namespace {

// The status bar's current message is where the window shows its saved or unsaved text.
QString statusOf(const TFrmLayoutsmith &window) {
    return window.SbState->currentMessage();
}

// The columns of a mapping file as "field:caption:width".
QStringList columnsOf(const QString &file) {
    // Loads through TMapping rather than the designer, so each check reads what a separate reader
    // sees in the file. EXPECT instead of ASSERT lets the caller's comparison still report what
    // differs.
    TMapping mapping;
    EXPECT_TRUE(mapping.LoadFromFile(file));
    QStringList result;
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        const TFieldInfo &info = *mapping.FieldInfos(i);
        // For example, the second field of Change.dm gives "client_id:客户:160".
        result.append(QStringLiteral("%1:%2:%3").arg(info.Field, info.Caption).arg(info.Width));
    }
    return result;
}

// Stands in for the client's main window: records the preview requests.
class TProbeMainWindow : public TMessageWindow<QWidget> {
public:
    QStringList Previews;

protected:
    // Takes only CMM_PREVIEWEDITOR and records its LParam text, which is the path the window asks
    // to preview; every other message returns false.
    bool WndProc(TMessage &message) override {
        if (message.Msg != CMM_PREVIEWEDITOR)
            return false;
        Previews.append(LParamText(message));
        return true;
    }
};

using LayoutsmithUserMode = DesignerFolderTest;
using LayoutsmithFullMode = DesignerFolderTest;

} // namespace

// ---------------------------------------------------------------- user mode

TEST_F(LayoutsmithUserMode, TreeOpensTheFileAndOnlyCaptionAndWidthChangeInIt) {
    TFrmLayoutsmith &window = make(true);
    EXPECT_TRUE(window.PnlLeft->isVisible());
    EXPECT_EQ(window.DirProfiles(), FRoot + QStringLiteral("Profiles/"));
    EXPECT_EQ(window.GrdFieldInfos->Cells(0, 0), HdrUserCaption);
    // The saved text shows even before any file is open.
    EXPECT_EQ(statusOf(window), QStringLiteral("已保存"));

    TKTreeNode *node = window.TvLeft->FindNode(nullptr, QStringLiteral("Change.dm"));
    ASSERT_NE(node, nullptr);
    window.TvLeft->setCurrentItem(node);
    // setCurrentItem does not emit itemClicked, so the click signal is emitted by hand to reach
    // the window's open-on-click handler.
    emit window.TvLeft->itemClicked(node, 0);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_EQ(window.MappingFileName(), file);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("用户界面设计器 - ") + file);
    EXPECT_EQ(statusOf(window), QStringLiteral("未保存")); // the preview rebuild marks it
    // Row 0 is the header, so 12 data rows match the 12 preview columns, one per field including
    // the zero-width id.
    EXPECT_EQ(window.GrdFieldInfos->RowCount() - 1, 12);
    EXPECT_EQ(window.GrdPreview->ColCount(), 12);
    // A mapping width of 0 shows as -1 in the preview, which hides the column.
    EXPECT_EQ(window.GrdPreview->ColWidths(0), -1); // id has width 0
    EXPECT_EQ(window.GrdPreview->Cells(1, 0), QStringLiteral("客户"));

    const QByteArray before = readFile(file);
    // Row 2 is client_id. In user mode, column 0 holds the caption (see the header check above)
    // and column 1 holds the width.
    typeIntoCell(window.GrdFieldInfos, 0, 2, QStringLiteral("Client X"));
    typeIntoCell(window.GrdFieldInfos, 1, 2, QStringLiteral("200"));
    // The preview follows while the user types.
    EXPECT_EQ(window.GrdPreview->Cells(1, 0), QStringLiteral("Client X"));
    EXPECT_EQ(window.GrdPreview->ColWidths(1), 200);

    window.mniSaveClick();
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(statusOf(window), QStringLiteral("已保存"));
    // Exactly the caption line and the width line changed. A user-mode save rewrites nothing else
    // in the file.
    EXPECT_EQ(changedLines(before, readFile(file)),
              (QStringList{QStringLiteral("<Caption>客户</Caption> => <Caption>Client X</Caption>"),
                           QStringLiteral("<Width>160</Width> => <Width>200</Width>")}));
}

TEST_F(LayoutsmithUserMode, MenusRightButtonAndCombosAreThoseOfUserMode) {
    TFrmLayoutsmith &window = make(true);
    // Called directly to run the visibility and enabled-state update that normally comes before
    // the menu is shown.
    window.PmMenusPopup();
    for (QAction *hidden :
         {window.mniClear, window.mniOpen, window.mniSaveAs, window.mniTableProperty})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(window.mniSave->isVisible());
    EXPECT_TRUE(window.mniHelp->isVisible());
    // Nothing to save or preview before a file is open.
    EXPECT_FALSE(window.mniSave->isEnabled());
    EXPECT_FALSE(window.mniPreview->isEnabled());
    EXPECT_FALSE(window.BtnMoveUp->isEnabled());
    EXPECT_FALSE(window.BtnMoveDown->isEnabled());

    ASSERT_TRUE(window.Open(profile(QStringLiteral("Change.dm"))));
    window.PmMenusPopup();
    EXPECT_TRUE(window.mniSave->isEnabled());
    EXPECT_TRUE(window.mniPreview->isEnabled());
    EXPECT_FALSE(window.BtnMoveUp->isEnabled()); // first row
    EXPECT_TRUE(window.BtnMoveDown->isEnabled());

    const QRect cell = window.GrdFieldInfos->CellRect(0, 2);
    QTest::mousePress(window.GrdFieldInfos->viewport(), Qt::RightButton, Qt::NoModifier,
                      cell.center());
    // In user mode a right-click on a data cell opens no grid menu.
    EXPECT_FALSE(window.PmGrd->isVisible());
    clickCell(window.GrdFieldInfos, 1, 3);
    // Clicking a cell in user mode brings up neither combo. It still updates the move buttons: row
    // 3 has a row above it, so Move Up turns on.
    EXPECT_FALSE(window.CbbDicType->isVisible());
    EXPECT_FALSE(window.CbbSQLFunctions->isVisible());
    EXPECT_TRUE(window.BtnMoveUp->isEnabled());
}

TEST_F(LayoutsmithUserMode, MovesCarryEveryAttributeWithTheColumn) {
    TFrmLayoutsmith &window = make(true);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    TMappingDesigner original;
    ASSERT_TRUE(original.LoadFromFile(file));

    window.GrdFieldInfos->SetRow(3);
    // Row 3 goes to row 2. Row 4, which now holds change_date, then goes to row 5.
    window.BtnMoveUpClick(); // type_id before client_id
    EXPECT_EQ(window.GrdFieldInfos->Row(), 2);
    window.GrdFieldInfos->SetRow(4);
    window.BtnMoveDownClick(); // change_date after before_content
    EXPECT_EQ(window.GrdFieldInfos->Row(), 5);
    EXPECT_EQ(window.GrdPreview->Cells(1, 0), QStringLiteral("变更类型"));
    EXPECT_EQ(statusOf(window), QStringLiteral("未保存"));
    ASSERT_TRUE(window.Save(file));

    // The same moves applied to a separately loaded designer use indexes one below the grid rows
    // (row 3 is index 2, row 4 is index 3). Matching the saved bytes shows every attribute
    // travelled with its column.
    original.MoveUp(2);
    original.MoveDown(3);
    EXPECT_EQ(readFile(file), original.SaveToBytes());
}

TEST_F(LayoutsmithUserMode, SaveWithoutAFileOnlySaysSo) {
    TFrmLayoutsmith &window = make(true);
    window.mniSaveClick();
    window.mniPreviewClick();
    // Save and Preview with no file both give the same note, and no file name is taken up.
    EXPECT_EQ(TNoteRecorder::texts(), (QStringList{QStringLiteral("没有选择映射文件，未保存"),
                                                   QStringLiteral("没有选择映射文件，未保存")}));
    EXPECT_TRUE(window.MappingFileName().isEmpty());
}

// ---------------------------------------------------------------- full mode

TEST_F(LayoutsmithFullMode, MenusAndTheGridMenu) {
    TFrmLayoutsmith &window = make(false);
    EXPECT_FALSE(window.PnlLeft->isVisible());
    EXPECT_FALSE(window.PnlInput->isVisible());
    // The full mode grid has 14 columns, and the tree and table-property panels stay hidden until
    // asked for.
    EXPECT_EQ(window.GrdFieldInfos->ColCount(), 14);
    window.PmMenusPopup();
    for (QAction *action : {window.mniClear, window.mniOpen, window.mniSave, window.mniSaveAs,
                            window.mniPreview, window.mniTableProperty, window.mniHelp})
        EXPECT_TRUE(action->isVisible()) << action->objectName().toStdString();
    // Save As stays disabled until a file is open.
    EXPECT_FALSE(window.mniSaveAs->isEnabled());
    window.mniTablePropertyClick();
    EXPECT_TRUE(window.PnlInput->isVisible());

    ASSERT_TRUE(window.Open(profile(QStringLiteral("Change.dm"))));
    EXPECT_EQ(window.EdtTableName->text(), QStringLiteral("t_change"));
    EXPECT_EQ(window.EdtOrderField->text(), QStringLiteral("change_date desc"));
    const QRect cell = window.GrdFieldInfos->CellRect(0, 2);
    QTest::mousePress(window.GrdFieldInfos->viewport(), Qt::RightButton, Qt::NoModifier,
                      cell.center());
    // In full mode the right-click opens the grid menu with Delete enabled. The menu is then
    // hidden so it does not stay open.
    EXPECT_TRUE(window.PmGrd->isVisible());
    EXPECT_TRUE(window.mniDelete->isEnabled());
    window.PmGrd->hide();
}

TEST_F(LayoutsmithFullMode, MoveUpAndDownChangeTheColumnOrderInTheFile) {
    TFrmLayoutsmith &window = make(false);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    const QStringList before = columnsOf(file);
    window.GrdFieldInfos->SetRow(2);
    window.BtnMoveDownClick();
    window.BtnMoveDownClick();
    window.mniSaveClick();
    QStringList expected = before;
    // Two moves down from row 2 take list index 1 to index 3.
    expected.move(1, 3);
    EXPECT_EQ(columnsOf(file), expected);

    window.GrdFieldInfos->SetRow(1);
    window.UpdateMoveButtons();
    EXPECT_FALSE(window.BtnMoveUp->isEnabled());
    // This does nothing, so expected stays as it was.
    window.BtnMoveUpClick(); // nothing above the first row
    window.GrdFieldInfos->SetRow(12);
    window.UpdateMoveButtons();
    EXPECT_FALSE(window.BtnMoveDown->isEnabled());
    // Row 12 is the last field, so only Move Down is off. Move Up takes index 11 to 10.
    window.BtnMoveUpClick();
    window.mniSaveClick();
    expected.move(11, 10);
    EXPECT_EQ(columnsOf(file), expected);
}

TEST_F(LayoutsmithFullMode, PreviewWidthsDraggedBackAndZeroHides) {
    TFrmLayoutsmith &window = make(false);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    const int widthCol = window.GrdFieldInfos->ColOf(HdrWidth);
    // A preview column dragged to 8 pixels, another to 150.
    window.GrdPreview->SetColWidths(1, 8);
    window.GrdPreview->SetColWidths(2, 150);
    // Releasing the mouse on the preview copies the dragged widths back into the Width column. The
    // 8-pixel column is stored as 0, the 150 is kept, and the untouched next column keeps its 90.
    QTest::mouseRelease(window.GrdPreview->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(5, 5));
    EXPECT_EQ(window.GrdFieldInfos->Cells(widthCol, 2), QStringLiteral("0"));
    EXPECT_EQ(window.GrdFieldInfos->Cells(widthCol, 3), QStringLiteral("150"));
    EXPECT_EQ(window.GrdFieldInfos->Cells(widthCol, 4), QStringLiteral("90"));
    EXPECT_EQ(window.GrdPreview->ColWidths(1), -1); // 0 hides the column
    window.mniSaveClick();
    const QStringList columns = columnsOf(file);
    EXPECT_EQ(columns[1], QStringLiteral("client_id:客户:0"));
    EXPECT_EQ(columns[2], QStringLiteral("type_id:变更类型:150"));

    // A width typed as 0, or as no number, hides the preview column.
    typeIntoCell(window.GrdFieldInfos, widthCol, 3, QStringLiteral("abc"));
    // Text that is not a number hides the preview column just as 0 does.
    EXPECT_EQ(window.GrdPreview->ColWidths(2), -1);
    typeIntoCell(window.GrdFieldInfos, widthCol, 3, QStringLiteral("75"));
    EXPECT_EQ(window.GrdPreview->ColWidths(2), 75);
}

TEST_F(LayoutsmithFullMode, CellCombosFillSortAndExpression) {
    TFrmLayoutsmith &window = make(false);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    TKGrid *grid = window.GrdFieldInfos;
    // The combos hold an empty item and the lines of Design.ini.
    ASSERT_GT(window.CbbDicType->count(), 17);
    EXPECT_TRUE(window.CbbDicType->ItemInfo(0)->Value.isEmpty());
    EXPECT_EQ(window.CbbDicType->ItemInfo(1)->Caption, QStringLiteral("客户区域"));
    EXPECT_EQ(window.CbbDicType->ItemInfo(1)->Value, QStringLiteral("client_region"));
    EXPECT_EQ(window.CbbSQLFunctions->ItemInfo(1)->Caption, QStringLiteral("dbo.getuser(%s)"));

    // Row 5 is before_content, a plain text column.
    const int sortCol = grid->ColOf(HdrSort);
    clickCell(grid, sortCol, 5);
    ASSERT_TRUE(window.CbbDicType->isVisible());
    EXPECT_FALSE(window.CbbSQLFunctions->isVisible());
    // The combo sits over the clicked cell and takes that column's width.
    EXPECT_EQ(window.CbbDicType->width(), grid->ColWidths(sortCol));
    window.CbbDicType->setCurrentIndex(window.CbbDicType->findText(QStringLiteral("行业")));
    window.CbbDicTypeSelect();
    // The cell stores the type's code, not the caption chosen in the combo.
    EXPECT_EQ(grid->CellByCaption(HdrSort, 5), QStringLiteral("industry"));

    const int expressionCol = grid->ColOf(HdrExpression);
    clickCell(grid, expressionCol, 5);
    EXPECT_FALSE(window.CbbDicType->isVisible());
    ASSERT_TRUE(window.CbbSQLFunctions->isVisible());
    window.CbbSQLFunctions->setCurrentIndex(
        window.CbbSQLFunctions->findText(QStringLiteral("convert(varchar(10), %s, 120)")));
    window.CbbSQLFunctionsSelect();
    // The template's %s is replaced by the row's field name, and the alias is set to that field.
    EXPECT_EQ(grid->CellByCaption(HdrExpression, 5),
              QStringLiteral("convert(varchar(10), before_content, 120)"));
    EXPECT_EQ(grid->CellByCaption(HdrAlias, 5), QStringLiteral("before_content"));
    EXPECT_EQ(statusOf(window), QStringLiteral("未保存"));
    window.mniSaveClick();
    TMapping saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    // Index 4 in the saved mapping is grid row 5.
    const TFieldInfo &info = *saved.FieldInfos(4);
    EXPECT_EQ(info.Sort, QStringLiteral("industry"));
    EXPECT_EQ(info.Expression, QStringLiteral("convert(varchar(10), before_content, 120)"));
    EXPECT_EQ(info.Alias, QStringLiteral("before_content"));

    // The empty item clears the expression and keeps the alias.
    clickCell(grid, expressionCol, 3);
    // Index 0 is the empty item.
    window.CbbSQLFunctions->setCurrentIndex(0);
    window.CbbSQLFunctionsSelect();
    EXPECT_TRUE(grid->CellByCaption(HdrExpression, 3).isEmpty());
    EXPECT_EQ(grid->CellByCaption(HdrAlias, 3), QStringLiteral("type_id"));
}

TEST_F(LayoutsmithFullMode, GridRowDroppedOnKeyEdits) {
    TFrmLayoutsmith &window = make(false);
    ASSERT_TRUE(window.Open(profile(QStringLiteral("Change.dm"))));
    window.mniTablePropertyClick();
    window.GrdFieldInfos->SetRow(3); // type_id
    // Sends an enter event and then a drop event, and reports whether the enter was accepted. Qt
    // events do not own their mime data, so it is deleted only after both events have used it.
    auto drop = [&](QWidget *target, QMimeData *data) {
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropEvent(QPointF(3, 3), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
        delete data;
        return accepted;
    };
    // A drop on the foreign mask fills the foreign key with the row's field and builds the mask
    // "field=%value%".
    EXPECT_TRUE(drop(window.EdtForeignMask, window.FieldDragData()));
    EXPECT_EQ(window.EdtForeignKey->text(), QStringLiteral("type_id"));
    EXPECT_EQ(window.EdtForeignMask->text(), QStringLiteral("type_id=%value%"));
    window.GrdFieldInfos->SetRow(4);
    EXPECT_TRUE(drop(window.EdtPrimaryKey, window.FieldDragData()));
    EXPECT_EQ(window.EdtPrimaryKey->text(), QStringLiteral("change_date"));
    // A drop on the foreign key also rewrites the mask to match.
    EXPECT_TRUE(drop(window.EdtForeignKey, window.FieldDragData()));
    EXPECT_EQ(window.EdtForeignMask->text(), QStringLiteral("change_date=%value%"));

    // A drag that does not come from this window's field grid is not taken.
    auto *foreign = new QMimeData;
    // The format is correct, but the payload did not come from this window's grid. The drop is
    // refused and the key keeps the value loaded from the file.
    foreign->setData(TFrmLayoutsmith::FieldDragFormat, "12345");
    EXPECT_FALSE(drop(window.EdtNatureKey, foreign));
    EXPECT_EQ(window.EdtNatureKey->text(), QStringLiteral("client_id"));
}

TEST_F(LayoutsmithFullMode, AutoSaveRunsOnItsTimerOnlyWhenUnsaved) {
    TFrmLayoutsmith &window = make(false);
    EXPECT_TRUE(window.TirAutoSave->isActive());
    // 300000 ms is five minutes.
    EXPECT_EQ(window.TirAutoSave->interval(), 300000);
    const QString file = profile(QStringLiteral("Change.dm"));
    // The tick handler is called directly instead of waiting for the timer.
    window.TirAutoSaveTimer(); // nothing open: nothing written
    ASSERT_TRUE(window.Open(file));
    const QByteArray before = readFile(file);
    typeIntoCell(window.GrdFieldInfos, window.GrdFieldInfos->ColOf(HdrCaption), 8,
                 QStringLiteral("Remark"));
    window.TirAutoSaveTimer();
    EXPECT_EQ(statusOf(window), QStringLiteral("已保存"));
    EXPECT_EQ(changedLines(before, readFile(file)),
              QStringList{QStringLiteral("<Caption>备注</Caption> => <Caption>Remark</Caption>")});
    // Saved: the next tick leaves the file alone.
    ASSERT_TRUE(QFile::remove(file));
    window.TirAutoSaveTimer();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(TNoteRecorder::texts().isEmpty());

    TFrmLayoutsmith user(nullptr, 0, true);
    // A user-mode window never starts the timer.
    EXPECT_FALSE(user.TirAutoSave->isActive());
}

TEST_F(LayoutsmithFullMode, UnreadableFileLeavesWindowAndFilesAlone) {
    TFrmLayoutsmith &window = make(false);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    const QString broken = profile(QStringLiteral("Broken.dm"));
    // The XML is cut off, so loading it fails.
    ASSERT_TRUE(writeFile(broken, "<Mapping><Property Name=\"Column\">"));
    EXPECT_FALSE(window.Open(broken));
    EXPECT_FALSE(window.Open(profile(QStringLiteral("Missing.dm"))));
    // Two notes, one per failed open; the last is for the missing file. The earlier file and its
    // 12 rows stay loaded.
    ASSERT_EQ(TNoteRecorder::records().size(), 2);
    EXPECT_TRUE(TNoteRecorder::last().Text.startsWith(QStringLiteral("找不到文件'")));
    EXPECT_EQ(window.MappingFileName(), file);
    EXPECT_EQ(window.GrdFieldInfos->RowCount() - 1, 12);
    // The automatic save writes the file that is open, not the broken one.
    window.TirAutoSaveTimer();
    EXPECT_EQ(readFile(broken), QByteArray("<Mapping><Property Name=\"Column\">"));
}

TEST_F(LayoutsmithFullMode, SaveKeepsEveryCharacterAndFailsCleanly) {
    TFrmLayoutsmith &window = make(false);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    // 喆 is outside GB2312, the emoji outside the BMP: both go out as
    // character references and come back as they were.
    const QString caption = QStringLiteral("客户喆😀");
    window.GrdFieldInfos->SetCellByCaption(HdrCaption, 2, caption);
    ASSERT_TRUE(window.Save(file));
    // &#21894; is the decimal reference for 喆.
    EXPECT_TRUE(readFile(file).contains("&#21894;"));
    EXPECT_EQ(columnsOf(file)[1], QStringLiteral("client_id:") + caption + QStringLiteral(":160"));

    // A file that cannot be written: an error, the old file and name stay.
    window.GrdFieldInfos->SetCellByCaption(HdrCaption, 2, QStringLiteral("x"));
    // The preview refresh marks the window unsaved, so the test can see that the failed save
    // leaves that state.
    window.RefreshPreviewColumn(2);
    TNoteRecorder::clear();
    EXPECT_FALSE(window.Save(FRoot + QStringLiteral("no-such-folder/Change.dm")));
    ASSERT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    EXPECT_EQ(window.MappingFileName(), file);
    EXPECT_EQ(statusOf(window), QStringLiteral("未保存"));
    // Saving does not create a missing folder.
    EXPECT_FALSE(QFile::exists(FRoot + QStringLiteral("no-such-folder")));
}

TEST_F(LayoutsmithFullMode, ClearStartsANewMappingBuiltByInserts) {
    TFrmLayoutsmith &window = make(false);
    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    const QByteArray before = readFile(file);
    window.mniClearClick();
    EXPECT_TRUE(window.GrdFieldInfos->Empty());
    EXPECT_TRUE(window.EdtTableName->text().isEmpty());
    EXPECT_TRUE(window.EdtPrimaryKey->text().isEmpty());
    EXPECT_TRUE(window.MappingFileName().isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("用户界面设计器"));
    // After Clear there is no file name, so the tick writes nothing and the old file keeps its
    // bytes.
    window.TirAutoSaveTimer();
    EXPECT_EQ(readFile(file), before);

    // Insert on the empty grid gives the first row; delete asks first.
    window.PmGrdPopup();
    EXPECT_TRUE(window.mniInsert->isEnabled());
    EXPECT_FALSE(window.mniDelete->isEnabled());
    window.mniInsertClick();
    window.mniInsertClick();
    EXPECT_EQ(window.GrdFieldInfos->RowCount() - 1, 2);
    window.GrdFieldInfos->SetCellByCaption(HdrField, 1, QStringLiteral("name"));
    window.GrdFieldInfos->SetCellByCaption(HdrCaption, 1, QStringLiteral("名称"));
    window.GrdFieldInfos->SetCellByCaption(HdrWidth, 1, QStringLiteral("120"));
    window.RefreshPreview();
    EXPECT_EQ(window.GrdPreview->ColCount(), 2);
    window.GrdFieldInfos->SetRow(2);
    // Each delete asks once. ID_NO keeps the row and ID_YES removes it, along with its preview
    // column.
    TNoteRecorder::presetAnswer(ID_NO);
    window.mniDeleteClick();
    EXPECT_EQ(window.GrdFieldInfos->RowCount() - 1, 2);
    TNoteRecorder::presetAnswer(ID_YES);
    window.mniDeleteClick();
    EXPECT_EQ(window.GrdFieldInfos->RowCount() - 1, 1);
    EXPECT_EQ(window.GrdPreview->ColCount(), 1);
    EXPECT_EQ(TNoteRecorder::texts(),
              (QStringList{QStringLiteral("删除选中行？"), QStringLiteral("删除选中行？")}));

    // The new mapping is saved under the name chosen in the save dialog.
    const QString newFile = profile(QStringLiteral("New.dm"));
    // Static, so the captureless lambda can read it.
    static QString chosen;
    chosen = newFile;
    TNoteRecorder::presetModal(QStringLiteral("QFileDialog"), [](QDialog *dialog) {
        static_cast<QFileDialog *>(dialog)->selectFile(chosen);
        dialog->done(QDialog::Accepted);
    });
    // With no file name, Save opens the file dialog, and the preset hook picks New.dm. The file
    // Clear left behind is untouched.
    window.mniSaveClick();
    EXPECT_EQ(window.MappingFileName(), newFile);
    EXPECT_EQ(columnsOf(newFile), QStringList{QStringLiteral("name:名称:120")});
    EXPECT_EQ(readFile(file), before);
}

TEST_F(LayoutsmithFullMode, PreviewSavesThenAsksTheMainWindow) {
    TProbeMainWindow mainWindow;
    // The probe window is passed as the main window that preview requests go to.
    TFrmLayoutsmith &window = make(false, WindowHandle(&mainWindow));
    // A never-saved mapping asks for a file name; a cancelled dialog only says so.
    window.mniInsertClick();
    TNoteRecorder::presetModal(QStringLiteral("QFileDialog"),
                               [](QDialog *dialog) { dialog->reject(); });
    // A never-saved mapping makes Preview ask for a name first. The cancelled dialog leaves only
    // the no-file note and sends no request.
    window.mniPreviewClick();
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{QStringLiteral("没有选择映射文件，未保存")});
    EXPECT_TRUE(mainWindow.Previews.isEmpty());

    const QString file = profile(QStringLiteral("Change.dm"));
    ASSERT_TRUE(window.Open(file));
    const QByteArray before = readFile(file);
    typeIntoCell(window.GrdFieldInfos, window.GrdFieldInfos->ColOf(HdrWidth), 2,
                 QStringLiteral("170"));
    window.mniPreviewClick();
    // Preview saves the change first and then sends the file path to the main window once.
    EXPECT_EQ(mainWindow.Previews, QStringList{file});
    EXPECT_EQ(changedLines(before, readFile(file)),
              QStringList{QStringLiteral("<Width>160</Width> => <Width>170</Width>")});

    // Without a main window the file is saved and the user told.
    TNoteRecorder::clear();
    // A main window of 0 means no window to ask, so Preview saves and shows a note instead.
    TFrmLayoutsmith alone(nullptr, 0, false);
    ASSERT_TRUE(alone.Open(file));
    alone.mniPreviewClick();
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{QStringLiteral("没有可显示界面预览的主窗口")});
    EXPECT_TRUE(alone.Saved());
}

// ---------------------------------------------------------------- help and export

namespace {
// Filled inside the modal hook, since the help dialog runs modally inside mniHelpClick.
QStringList HelpShown;
} // namespace

TEST_F(LayoutsmithFullMode, HelpWindowShowsTheInstructions) {
    TFrmLayoutsmith &window = make(false);
    HelpShown.clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmHelp"), [](QDialog *help) {
        HelpShown.append(help->windowTitle());
        HelpShown.append(QString::number(help->width()) + QLatin1Char('x') +
                         QString::number(help->height()));
        auto *memo = help->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        HelpShown.append(memo != nullptr && memo->isReadOnly() ? memo->toPlainText()
                                                               : QStringLiteral("no memo"));
    });
    window.mniHelpClick();
    ASSERT_EQ(HelpShown.size(), 3);
    EXPECT_EQ(HelpShown[0], QStringLiteral("使用说明"));
    EXPECT_EQ(HelpShown[1], QStringLiteral("396x208"));
    const QStringList lines = HelpShown[2].split(QLatin1Char('\n'));
    // The instructions are seven lines: a title, a blank line, and the numbered items.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("界面设计器使用说明："));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[6],
              QStringLiteral("3、上、下箭头可以调整列显示顺序，且会同步更新数据录入控件的位置"));
}

namespace {
QStringList ExportSeen;

// Runs in place of the library window's modal loop. It reads the window's state through Qt
// properties, clicks the first tree node to open it, and accepts so that show() returns Accepted.
void DriveLibraryWindow(QDialog *window) {
    ExportSeen.append(window->property("UserMode").toString());
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TvLeft"));
    // With no tree or an empty tree, only the mode entry is recorded and the window is not
    // accepted, so the checks on the list and the result fail.
    if (tree == nullptr || tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *node = tree->topLevelItem(0);
    tree->setCurrentItem(node);
    emit tree->itemClicked(node, 0);
    ExportSeen.append(window->property("MappingFileName").toString());
    ExportSeen.append(window->property("Saved").toString());
    window->accept();
}
} // namespace

TEST_F(LayoutsmithUserMode, ExportLoadedAndUnloadedTwice) {
    ExportSeen.clear();
    for (int round = 0; round < 2; ++round) {
        // The library is loaded fresh on each round. The second round shows it can be loaded again
        // after a clean unload.
        QLibrary library(QDir(binDir()).filePath(QStringLiteral("libLayoutsmith.so")));
        auto show = reinterpret_cast<TShowLayoutsmith>(library.resolve("ShowLayoutsmith"));
        ASSERT_NE(show, nullptr) << library.errorString().toStdString();
        TNoteRecorder::presetModal(QStringLiteral("TFrmLayoutsmith"), &DriveLibraryWindow);
        EXPECT_EQ(show(0, 0, true), QDialog::Accepted);
        // The unload must succeed, and no designer window may remain among the top-level widgets.
        EXPECT_TRUE(library.unload());
        // Nothing the library made is left behind.
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_STRNE(widget->metaObject()->className(), "TFrmLayoutsmith");
    }
    // Each round records user mode true, the first node Client.dm, and saved false, because
    // opening rebuilds the preview and marks the window unsaved.
    EXPECT_EQ(ExportSeen,
              (QStringList{QStringLiteral("true"), profile(QStringLiteral("Client.dm")),
                           QStringLiteral("false"), QStringLiteral("true"),
                           profile(QStringLiteral("Client.dm")), QStringLiteral("false")}));
}
