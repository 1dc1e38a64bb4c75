/*
 * Builds the single-table list window: a category tree beside a tool bar, a grid and a "more"
 * popup menu. Choosing a node opens the table filtered by the node's code and unlocks the tool
 * bar, and every data change is drawn into the grid. Rights come from SetRightFlags, and a
 * read-only mapping then takes away append, modify and delete. Window messages can build a
 * dictionary-type tree, open the table unfiltered, show or hide the tree, and delete the current
 * row.
 */
#include "CustomSortForm.h"

#include "CmAPI.h"
#include "CmMessages.h"
#include "CmSpecial.h"
#include "CmWindowAPI.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KPanel.h"
#include "KTreeView.h"
#include "MBForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

TFrmCustomSort::TFrmCustomSort(QWidget *owner, const QString &moduleCode)
    : TFrmBaseForm(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmCustomSort"));
    SplLeft = NewTreeSplitter(this, QStringLiteral("SplLeft"), QStringLiteral("PnlLeft"), &PnlLeft,
                              &TvMain);
    PnlClient = NewListPane(SplLeft, QStringLiteral("PnlClient"));
    auto *clientLayout = static_cast<QVBoxLayout *>(PnlClient->layout());
    PnlTop = NewToolbar(PnlClient, QStringLiteral("PnlTop"), QStringLiteral("BtnAdd"),
                        QStringLiteral("BtnMore"), QStringLiteral("BeSearch"), &BtnAdd, &BtnMore,
                        &BeSearch);
    clientLayout->addWidget(PnlTop);
    GrdMain = NewListGrid(PnlClient, QStringLiteral("GrdMain"));
    // Stretch 1 gives the grid all the height the tool bar does not use.
    clientLayout->addWidget(GrdMain, 1);
    SplLeft->addWidget(PnlClient);
    LayOutWindow(SplLeft, &SbState);

    PmMenus = NewListMenu(
        BtnMore, QStringLiteral("PmMenus"), QStringLiteral("mni"), QStringLiteral("mniN1"),
        {&mniModify, &mniSearch, &mniExport, &mniRefresh, &mniCopy, &mniN1, &mniDelete}, GrdMain,
        {[this](int row) { ModifyRecord(row); }, [this] { CompositeSearch(); },
         [this] { ExportTable(); }, [this] { RefreshTable(); },
         [this](int row) { CopyRecord(row); }, [this](int row) { DeleteRecord(row); }});

    // FormCreate
    FTable = NewListTable(QStringLiteral("FTable"));
    FTable->SetOnDataChange(
        [this](TClientDataSet &dataSet, int recNo, const QStringList &fields, TChangeKind kind) {
            TableDataChange(dataSet, recNo, fields, kind);
        });
    // The tool bar stays locked until a node is opened or the tree is hidden.
    LockToolbar(true);

    // Node changes go through the virtual TvMainChange, so a subclass can act before or instead of
    // OpenByNode.
    WatchCategoryTree(TvMain, [this](QTreeWidgetItem *node) { TvMainChange(node); });
    connect(BtnAdd, &TKStateControl::clicked, this, [this] { Guard([this] { AppendRecord(); }); });
    connect(BeSearch->EditButton(), &TKStateControl::clicked, this,
            [this] { Guard([this] { QuickSearch(BeSearch->text()); }); });
    connect(PmMenus, &QMenu::aboutToShow, this, [this] { PmMenusPopup(); });
}

TFrmCustomSort::~TFrmCustomSort() {
    // The table's notifications must not reach a half-destroyed window.
    if (FTable != nullptr)
        FTable->SetOnDataChange(nullptr);
}

void TFrmCustomSort::LockToolbar(bool locked) {
    LockToolbarControls(locked, BtnAdd, BtnMore, BeSearch);
}

// Rights are read fresh from the flags. A call made after SetMappingFile on a read-only table
// grants append, modify and delete again.
void TFrmCustomSort::SetRightFlags(int value) {
    TFrmBaseForm::SetRightFlags(value);
    FCanModify = RightGranted(value, RightModify);
    FCanDelete = RightGranted(value, RightDelete);
    FCanExport = RightGranted(value, RightExport);
    FCanPrint = RightGranted(value, RightPrint);
    FCanAppend = RightGranted(value, RightAppend);
    LayoutToolbar();
}

void TFrmCustomSort::SetMappingFile(const QString &value) {
    TFrmBaseForm::SetMappingFile(value);
    const QString path = ProfilePath(value);
    if (!QFileInfo(path).isFile())
        return;
    FTable->LoadMappingFile(path);
    setWindowTitle(FTable->Caption());
    // A read-only mapping turns off the three editing rights. Export and print are kept.
    if (FTable->ReadOnly()) {
        FCanAppend = false;
        FCanModify = false;
        FCanDelete = false;
    }
    LayoutToolbar();
}

void TFrmCustomSort::LayoutToolbar() {
    if (PnlTop == nullptr)
        return;
    PlaceToolbar(PnlTop, BtnAdd, BtnMore, BeSearch, FCanAppend,
                 FTable != nullptr && FTable->Mapping()->HasFieldList() ? FTable : nullptr);
}

void TFrmCustomSort::PmMenusPopup() {
    ApplyPopupRules(FCanModify, FCanExport, FCanDelete, FCanAppend, !GrdMain->Empty(), mniModify,
                    mniSearch, mniExport, mniRefresh, mniCopy, mniDelete);
}

void TFrmCustomSort::TableDataChange(TClientDataSet &DataSet, int RecNo,
                                     const QStringList &NoPkFields, TChangeKind ChangeKind) {
    Q_UNUSED(RecNo);
    ShowTableChange(GrdMain, *FTable, DataSet, NoPkFields, ChangeKind);
}

// The node is dereferenced for the title, so it must not be null.
void TFrmCustomSort::OpenByNode(QTreeWidgetItem *node) {
    const TKNodeInfo info = TKTreeView::NodeInfoOf(node);
    {
        TBusyScope busy(SbState, QStringLiteral("正在打开"));
        FTable->Open(FTable->ForeignKeyFilterBy(info.Code));
    }
    setWindowTitle(FTable->Caption() + QStringLiteral(" - ") + node->text(0));
    LockToolbar(false);
}

void TFrmCustomSort::TvMainChange(QTreeWidgetItem *node) {
    OpenByNode(node);
}

QString TFrmCustomSort::SelectedCode() const {
    return SelectedNodeCode(TvMain);
}

QString TFrmCustomSort::SelectedText() const {
    return SelectedNodeText(TvMain);
}

void TFrmCustomSort::RunEditor(const QString &recordId, quint32 operation, bool readOnly) {
    // The selected node's code and text go to the editor as the record's foreign values.
    EditTableRecord(FTable, recordId, operation, SelectedCode(), SelectedText(), readOnly);
}

void TFrmCustomSort::AppendRecord() {
    // A missing right does not block the editor; it opens read-only. Copy follows the append
    // right.
    RunEditor(QString(), EditingAdd, !FCanAppend);
}

void TFrmCustomSort::CopyRecord(int ARow) {
    RunEditor(RowKey(FTable, ARow), EditingCopy, !FCanAppend);
}

void TFrmCustomSort::ModifyRecord(int ARow) {
    RunEditor(RowKey(FTable, ARow), EditingModify, !FCanModify);
}

void TFrmCustomSort::DeleteRecord(int ARow) {
    // Without the delete right the request is dropped silently.
    if (!FCanDelete)
        return;
    DeleteRowOf(FTable, ARow);
}

void TFrmCustomSort::RefreshTable() {
    RefreshTableOf(FTable);
}

void TFrmCustomSort::QuickSearch(const QString &AText) {
    QuickSearchTable(FTable, AText);
}

void TFrmCustomSort::CompositeSearch() {
    CompositeSearchTable(FTable);
}

void TFrmCustomSort::ExportTable() {
    ExportGridOf(GrdMain, FTable->Caption());
}

bool TFrmCustomSort::WndProc(TMessage &message) {
    if (AnswerTreeMessage(TvMain, message))
        return true;
    switch (message.Msg) {
    case CMM_LOADDICTIONARYTYPES:
        Guard([this] { BuildDictionaryTypeTree(TvMain); });
        return true;
    case CMM_OPENTABLE:
        // The table is opened with an empty filter, with no tree node involved.
        Guard([this] {
            TBusyScope busy(SbState, QStringLiteral("正在打开"));
            FTable->Open(QString());
        });
        return true;
    case CMM_SHOWTREE: {
        // A non-zero WParam shows the tree. Hiding it unlocks the tool bar, because no node choice
        // will come to unlock it; showing it again does not lock it.
        const bool show = message.WParam != 0;
        PnlLeft->setVisible(show);
        if (!show)
            LockToolbar(false);
        return true;
    }
    case CMM_DELETEROW:
        Guard([this] { DeleteRecord(GrdMain->Row()); });
        return true;
    default:
        return TFrmBaseForm::WndProc(message);
    }
}

// Closing the table with the window also sends its change notification while the window still
// exists.
void TFrmCustomSort::FormClose() {
    // The table goes with the window.
    FTable->Close();
}
