#pragma once

// TFrmLayoutsmith: the layout designer. It edits one mapping file at a time:
// in full mode every table setting and all fourteen attributes of every
// column, in user mode (the modules' mapping files listed in a tree) only the
// captions, widths and order of the columns. A preview grid shows the list's
// column headers as they will look; "界面预览" saves and asks the client's main
// window to show the generated entry dialog of the file.

#include "messages/MessageWindow.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QGroupBox;
class QMenu;
class QMimeData;
class QStatusBar;
class QTimer;
class QTreeWidgetItem;
class TKButton;
class TKCheckBox;
class TKComboBox;
class TKEdit;
class TKGrid;
class TKMenuButton;
class TKPanel;
class TKTreeView;
class TMappingDesigner;

// Runs an action of the designer; what it raises is shown as an error note
// and never passes on. False when the action raised.
bool RunDesignerAction(const std::function<void()> &action);

class TFrmLayoutsmith : public TMessageWindow<QDialog> {
    Q_OBJECT
    Q_PROPERTY(bool UserMode READ UserMode WRITE SetUserMode)
    Q_PROPERTY(QString DirProfiles READ DirProfiles WRITE SetDirProfiles)
    Q_PROPERTY(QString MappingFileName READ MappingFileName WRITE SetMappingFileName)
    // Whether the mapping shown is the one in the file (read by hosts and tests).
    Q_PROPERTY(bool Saved READ Saved)

public:
    // The caption of the window before a file is opened.
    static inline const QString BaseCaption = QStringLiteral("用户界面设计器");
    // The interval of the automatic save in full mode: five minutes.
    static constexpr int AutoSaveInterval = 300000;
    // Preview columns dragged narrower than this are stored as hidden (0).
    static constexpr int MinPreviewWidth = 12;
    // The format of a column dragged from the field grid onto a key edit.
    static inline const QString FieldDragFormat =
        QStringLiteral("application/x-finance-layoutsmith-field");

    // mainWindow is the handle of the client's main window that answers the
    // preview request (0 for none); in user mode the modules' mapping files
    // are listed in the tree and only captions and widths are edited.
    TFrmLayoutsmith(QWidget *owner, std::uintptr_t mainWindow, bool bUserMode);
    ~TFrmLayoutsmith() override;

    // Reads a mapping file into the window. A file that cannot be read shows
    // an error and leaves the window as it was; false then.
    bool Open(const QString &fileName);
    // Writes the window's mapping into the file (replacing it as a whole).
    // An error is shown and leaves the file and the window's state as they
    // were; false then.
    bool Save(const QString &fileName);

    bool UserMode() const { return FUserMode; }
    void SetUserMode(bool value) { FUserMode = value; }
    QString DirProfiles() const { return FDirProfiles; }
    void SetDirProfiles(const QString &value) { FDirProfiles = value; }
    QString MappingFileName() const { return FMappingFileName; }
    void SetMappingFileName(const QString &value) { FMappingFileName = value; }
    bool Saved() const { return FSaved; }
    TMappingDesigner *MappingDesigner() const { return FMappingDesigner.get(); }

    // The drag of the field grid's current row, as a drop on a key edit
    // expects it.
    QMimeData *FieldDragData() const;
    // Whether a drop carries a column of this window's field grid.
    bool IsFieldDrag(const QMimeData *data) const;
    // Drops the field of the grid's current row on a key edit.
    void DropField(QWidget *target);

    // The header of the caption and the width column of the mode's grid.
    QString CaptionHeader() const;
    QString WidthHeader() const;

    TKPanel *PnlLeft = nullptr;
    TKTreeView *TvLeft = nullptr;
    QWidget *PnlClient = nullptr;
    TKPanel *PnlInput = nullptr;
    TKEdit *EdtTableName = nullptr;
    TKEdit *EdtTableCode = nullptr;
    TKEdit *EdtPrimaryKey = nullptr;
    TKEdit *EdtNatureKey = nullptr;
    TKEdit *EdtCaption = nullptr;
    TKEdit *EdtForeignKey = nullptr;
    TKEdit *EdtOrderField = nullptr;
    TKEdit *EdtProviderName = nullptr;
    TKEdit *EdtForeignMask = nullptr;
    TKEdit *EdtFixedFilter = nullptr;
    TKCheckBox *ChkReadOnly = nullptr;
    QWidget *PnlSubClient = nullptr;
    TKGrid *GrdFieldInfos = nullptr;
    TKComboBox *CbbDicType = nullptr;
    TKComboBox *CbbSQLFunctions = nullptr;
    QWidget *PnlSubRight = nullptr;
    TKMenuButton *BtnMenus = nullptr;
    TKButton *BtnMoveUp = nullptr;
    TKButton *BtnMoveDown = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    TKGrid *GrdPreview = nullptr;
    QStatusBar *SbState = nullptr;
    QMenu *PmMenus = nullptr;
    QAction *mniClear = nullptr;
    QAction *mniOpen = nullptr;
    QAction *mniSave = nullptr;
    QAction *mniSaveAs = nullptr;
    QAction *mniPreview = nullptr;
    QAction *mniTableProperty = nullptr;
    QAction *mniHelp = nullptr;
    QMenu *PmGrd = nullptr;
    QAction *mniDelete = nullptr;
    QAction *mniInsert = nullptr;
    QFileDialog *DlgOpen = nullptr;
    QFileDialog *DlgSave = nullptr;
    QTimer *TirAutoSave = nullptr;

public slots:
    // The menu commands and events, callable by name from another library.
    void PmMenusPopup();
    void mniClearClick();
    void mniOpenClick();
    void mniSaveClick();
    void mniSaveAsClick();
    void mniPreviewClick();
    void mniTablePropertyClick();
    void mniHelpClick();
    void PmGrdPopup();
    void mniDeleteClick();
    void mniInsertClick();
    void BtnMoveUpClick();
    void BtnMoveDownClick();
    void CbbDicTypeSelect();
    void CbbSQLFunctionsSelect();
    void GrdPreviewMouseUp();
    void TirAutoSaveTimer();
    void TvLeftClick(QTreeWidgetItem *node);
    void UpdateMoveButtons();
    void RefreshPreview();
    void RefreshPreviewColumn(int row);

protected:
    bool WndProc(TMessage &message) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    TKEdit *AddEdit(const char *name, const QString &caption, const QRect &geometry);
    void LayoutInput();
    // A new designer object for the mode.
    std::unique_ptr<TMappingDesigner> NewDesigner() const;
    void LoadModuleTree();
    void LoadDicTypes();
    void LoadSQLFunctions();
    void SetSaved(bool value);
    void ShowMappingCaption();
    // Whether the field grid holds data rows.
    bool HasRows() const;
    int DataRowCount() const;
    // The file that "保存" and "界面预览" write: the open file, else in user
    // mode the selected node's file, else the file chosen in the save dialog;
    // empty when none results.
    QString FileForSave();
    // The file chosen in a file dialog; empty when it was cancelled.
    QString ChooseFile(QFileDialog *dialog, const QString &proposed);
    QString NodeFile() const;
    void HideCellCombos();
    // Moves the current row, and the designer's column with it, one place up
    // (step -1) or down (step 1).
    void MoveCurrentRow(int step);
    void GrdFieldInfosSelectCell(int col, int row);
    void GrdFieldInfosCellEdited(int col, int row);
    // Runs an event handler; what it raises is shown as an error note.
    static void Guarded(const std::function<void()> &action) { RunDesignerAction(action); }

    bool FUserMode = false;
    QString FDirProfiles;
    QString FMappingFileName;
    QString FRoot;
    std::uintptr_t FMainWindow = 0;
    std::unique_ptr<TMappingDesigner> FMappingDesigner;
    bool FSaved = true;
    // Where a left press on the field grid began, for the drag of a column.
    QPoint FDragStart;
    bool FDragArmed = false;
};
