#pragma once

// TFrmCustomSort: the single-table list window. A category tree on the left,
// the table's rows in a grid on the right and a tool bar above it; which table
// and columns come from the mapping file, what the user may do from the
// rights value. Rows are added and changed through the data-entry editor.

#include "BaseForm.h"
#include "Table.h"

#include <QString>

class QAction;
class QFileDialog;
class QMenu;
class QSplitter;
class QStatusBar;
class QWidget;
class TKButton;
class TKButtonEdit;
class TKGrid;
class TKMenuButton;
class TKPanel;
class TKTreeView;
class QTreeWidgetItem;

class TFrmCustomSort : public TFrmBaseForm {
    Q_OBJECT
    Q_PROPERTY(bool CanAppend READ CanAppend WRITE SetCanAppend)
    Q_PROPERTY(bool CanModify READ CanModify WRITE SetCanModify)
    Q_PROPERTY(bool CanDelete READ CanDelete WRITE SetCanDelete)
    Q_PROPERTY(bool CanExport READ CanExport WRITE SetCanExport)
    Q_PROPERTY(bool CanPrint READ CanPrint WRITE SetCanPrint)

public:
    TFrmCustomSort(QWidget *owner, const QString &moduleCode);
    ~TFrmCustomSort() override;

    void SetMappingFile(const QString &value) override;
    void SetRightFlags(int value) override;
    void LayoutToolbar() override;

    // Record operations; business windows override them.
    virtual void AppendRecord();
    virtual void CopyRecord(int ARow);
    virtual void ModifyRecord(int ARow);
    virtual void DeleteRecord(int ARow);
    virtual void RefreshTable();
    virtual void QuickSearch(const QString &AText);
    virtual void CompositeSearch();
    // Writes the grid to a file the save dialog gives.
    virtual void ExportTable();

    bool CanAppend() const { return FCanAppend; }
    void SetCanAppend(bool value) { FCanAppend = value; }
    bool CanModify() const { return FCanModify; }
    void SetCanModify(bool value) { FCanModify = value; }
    bool CanDelete() const { return FCanDelete; }
    void SetCanDelete(bool value) { FCanDelete = value; }
    bool CanExport() const { return FCanExport; }
    void SetCanExport(bool value) { FCanExport = value; }
    bool CanPrint() const { return FCanPrint; }
    void SetCanPrint(bool value) { FCanPrint = value; }

    // Enables or disables the add button, the menu button and the search box.
    void LockToolbar(bool locked);
    // Sets the visibility and enabled state of the menu items for the rights
    // and the grid, as before every pop-up.
    void PmMenusPopup();
    // Opens the table with the foreign-key filter of a node, as choosing it.
    void OpenByNode(QTreeWidgetItem *node);
    // A node of the tree was chosen: opens the table for it. Business
    // windows add their own rules for the category.
    virtual void TvMainChange(QTreeWidgetItem *node);

    TKTable *Table() const { return FTable; }

    QWidget *PnlLeft = nullptr;
    TKTreeView *TvMain = nullptr;
    QSplitter *SplLeft = nullptr;
    QWidget *PnlClient = nullptr;
    TKPanel *PnlTop = nullptr;
    TKButton *BtnAdd = nullptr;
    TKMenuButton *BtnMore = nullptr;
    TKButtonEdit *BeSearch = nullptr;
    TKGrid *GrdMain = nullptr;
    QStatusBar *SbState = nullptr;
    QMenu *PmMenus = nullptr;
    QAction *mniModify = nullptr;
    QAction *mniSearch = nullptr;
    QAction *mniExport = nullptr;
    QAction *mniRefresh = nullptr;
    QAction *mniCopy = nullptr;
    QAction *mniN1 = nullptr;
    QAction *mniDelete = nullptr;

protected:
    bool WndProc(TMessage &message) override;
    void FormClose() override;
    // The tree's selected node's code and text, empty without a selection.
    QString SelectedCode() const;
    QString SelectedText() const;
    // Runs the editor on FEditingInfo; on a save tells "保存成功" and
    // refreshes the table.
    void RunEditor(const QString &recordId, quint32 operation, bool readOnly);

private:
    void TableDataChange(TClientDataSet &DataSet, int RecNo, const QStringList &NoPkFields,
                         TChangeKind ChangeKind);
    void LoadTree(quint32 msg, const QString &text);

    TKTable *FTable = nullptr;
    bool FCanAppend = false;
    bool FCanModify = false;
    bool FCanDelete = false;
    bool FCanExport = false;
    bool FCanPrint = false;
};
