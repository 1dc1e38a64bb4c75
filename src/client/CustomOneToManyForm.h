#pragma once

// TFrmCustomOneToMany: the master-detail list window. A category tree on the
// left, the master table's grid at the top right and, below it, one tab per
// detail table with the active detail table's rows for the selected master
// row. Both halves follow the single-table window's rules, each with its own
// rights, tool bar and menu.

#include "BaseForm.h"
#include "DetailTables.h"
#include "Table.h"

#include <QString>

class QAction;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabBar;
class QTreeWidgetItem;
class TKButton;
class TKButtonEdit;
class TKGrid;
class TKMenuButton;
class TKPanel;
class TKTreeView;

class TFrmCustomOneToMany : public TFrmBaseForm {
    Q_OBJECT
    Q_PROPERTY(bool CanAppendMaster READ CanAppendMaster WRITE SetCanAppendMaster)
    Q_PROPERTY(bool CanModifyMaster READ CanModifyMaster WRITE SetCanModifyMaster)
    Q_PROPERTY(bool CanDeleteMaster READ CanDeleteMaster WRITE SetCanDeleteMaster)
    Q_PROPERTY(bool CanExportMaster READ CanExportMaster WRITE SetCanExportMaster)
    Q_PROPERTY(bool CanPrintMaster READ CanPrintMaster WRITE SetCanPrintMaster)
    Q_PROPERTY(bool CanAppendDetail READ CanAppendDetail WRITE SetCanAppendDetail)
    Q_PROPERTY(bool CanModifyDetail READ CanModifyDetail WRITE SetCanModifyDetail)
    Q_PROPERTY(bool CanDeleteDetail READ CanDeleteDetail WRITE SetCanDeleteDetail)
    Q_PROPERTY(bool CanExportDetail READ CanExportDetail WRITE SetCanExportDetail)
    Q_PROPERTY(bool CanPrintDetail READ CanPrintDetail WRITE SetCanPrintDetail)

public:
    TFrmCustomOneToMany(QWidget *owner, const QString &moduleCode);
    ~TFrmCustomOneToMany() override;

    void SetMappingFile(const QString &value) override;
    void SetRightFlags(int value) override;
    void LayoutToolbar() override;

    // Master operations.
    virtual void AppendMaster();
    virtual void CopyMaster(int ARow);
    virtual void ModifyMaster(int ARow);
    virtual void DeleteMaster(int ARow);
    virtual void RefreshMaster();
    virtual void QuickSearchMaster(const QString &AText);
    virtual void CompositeSearchMaster();
    virtual void ExportMaster();
    // Detail operations, on the active detail table.
    virtual void AppendDetail();
    virtual void CopyDetail(int ARow);
    virtual void ModifyDetail(int ARow);
    virtual void DeleteDetail(int ARow);
    virtual void RefreshDetail();
    virtual void QuickSearchDetail(const QString &AText);
    virtual void CompositeSearchDetail();
    virtual void ExportDetail();

#define FIN_RIGHT_PROPERTY(Name)                                                                   \
    bool Name() const {                                                                            \
        return F##Name;                                                                            \
    }                                                                                              \
    void Set##Name(bool value) {                                                                   \
        F##Name = value;                                                                           \
    }
    FIN_RIGHT_PROPERTY(CanAppendMaster)
    FIN_RIGHT_PROPERTY(CanModifyMaster)
    FIN_RIGHT_PROPERTY(CanDeleteMaster)
    FIN_RIGHT_PROPERTY(CanExportMaster)
    FIN_RIGHT_PROPERTY(CanPrintMaster)
    FIN_RIGHT_PROPERTY(CanAppendDetail)
    FIN_RIGHT_PROPERTY(CanModifyDetail)
    FIN_RIGHT_PROPERTY(CanDeleteDetail)
    FIN_RIGHT_PROPERTY(CanExportDetail)
    FIN_RIGHT_PROPERTY(CanPrintDetail)
#undef FIN_RIGHT_PROPERTY

    void LockMasterToolbar(bool locked);
    void LockDetailToolbar(bool locked);
    void PmMasterPopup();
    void PmDetailPopup();
    // Opens the master table for a chosen node; business windows add their
    // own conditions.
    virtual void OpenByNode(QTreeWidgetItem *node);
    // The click on the master grid: loads the detail and unlocks its tool bar.
    virtual void GrdMasterClick();
    // Empties the detail grid and opens the active detail table for the
    // master grid's current row.
    void LoadDetail();
    void UpdateCaption();

    TKTable *MasterTable() const {
        return FMasterTable;
    }
    TDetailTables *DetailTables() const {
        return FDetailTables;
    }

    QWidget *pnlLeft = nullptr;
    TKTreeView *TvMain = nullptr;
    QSplitter *splLeft = nullptr;
    QWidget *pnlClient = nullptr;
    QSplitter *splBottom = nullptr;
    QWidget *pnlMaster = nullptr;
    QWidget *pnlDetail = nullptr;
    TKPanel *PnlTop = nullptr;
    TKButton *BtnMasterAdd = nullptr;
    TKMenuButton *BtnMasterMore = nullptr;
    TKButtonEdit *BeMasterSearch = nullptr;
    TKGrid *GrdMaster = nullptr;
    QTabBar *TcDetail = nullptr;
    TKPanel *PnlBottom = nullptr;
    TKButton *BtnDetailAdd = nullptr;
    TKMenuButton *BtnDetailMore = nullptr;
    TKButtonEdit *BeDetailSearch = nullptr;
    TKGrid *GrdDetail = nullptr;
    QMenu *PmMaster = nullptr;
    QAction *mniMasterModify = nullptr;
    QAction *mniMasterSearch = nullptr;
    QAction *mniMasterExport = nullptr;
    QAction *mniMasterRefresh = nullptr;
    QAction *mniMasterCopy = nullptr;
    QAction *mniN1 = nullptr;
    QAction *mniMasterDelete = nullptr;
    QMenu *PmDetail = nullptr;
    QAction *mniDetailModify = nullptr;
    QAction *mniDetailSearch = nullptr;
    QAction *mniDetailExport = nullptr;
    QAction *mniDetailRefresh = nullptr;
    QAction *mniDetailCopy = nullptr;
    QAction *mniN2 = nullptr;
    QAction *mniDetailDelete = nullptr;
    QStatusBar *SbState = nullptr;

protected:
    bool WndProc(TMessage &message) override;
    void FormClose() override;
    QString SelectedCode() const;
    QString SelectedText() const;
    // Foreign id and caption of a detail operation: the master's current
    // key and natural-key value.
    QString MasterNatureValue() const;
    void RunDetailEditor(const QString &recordId, quint32 operation, bool readOnly);

private:
    void MasterDataChange(TClientDataSet &DataSet, TChangeKind ChangeKind,
                          const QStringList &NoPkFields);
    void DetailDataChange(TKTable *table, TClientDataSet &DataSet, TChangeKind ChangeKind,
                          const QStringList &NoPkFields);
    void ActiveDetailChange(int index);
    void DetailTableAdded(const QString &ACaption, TKTable *ATable);
    void AddDetailTable(const QString &file);

    TKTable *FMasterTable = nullptr;
    TDetailTables *FDetailTables = nullptr;
    bool FCanAppendMaster = false;
    bool FCanModifyMaster = false;
    bool FCanDeleteMaster = false;
    bool FCanExportMaster = false;
    bool FCanPrintMaster = false;
    bool FCanAppendDetail = false;
    bool FCanModifyDetail = false;
    bool FCanDeleteDetail = false;
    bool FCanExportDetail = false;
    bool FCanPrintDetail = false;
};
