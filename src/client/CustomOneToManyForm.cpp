/*
 * Builds the master-detail list window: a category tree on the left, and on the right a master
 * pane above a detail pane, each with its own tool bar, grid and popup menu. Choosing a tree node
 * opens the master table filtered by the node's code. Clicking a master row, or most changes to
 * the master's data, reopens the active detail table filtered by that row's key. Detail tables
 * arrive through the CMM_ADDDETAILTABLE message; each one gets a tab, a data-change handler and
 * the program server, and only the active table's changes reach the detail grid. Rights from
 * SetRightFlags decide the add buttons, the menu items and whether editors open read-only.
 */
#include "CustomOneToManyForm.h"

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
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

// Widgets are built before the tables. LayoutToolbar returns early while PnlTop or FMasterTable is
// still null, so layout calls made during construction are harmless.
TFrmCustomOneToMany::TFrmCustomOneToMany(QWidget *owner, const QString &moduleCode)
    : TFrmBaseForm(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmCustomOneToMany"));
    splLeft = NewTreeSplitter(this, QStringLiteral("splLeft"), QStringLiteral("pnlLeft"), &pnlLeft,
                              &TvMain);
    pnlClient = NewListPane(splLeft, QStringLiteral("pnlClient"));
    splBottom = new QSplitter(Qt::Vertical, pnlClient);
    splBottom->setObjectName(QStringLiteral("splBottom"));
    splBottom->setHandleWidth(1);
    splBottom->setChildrenCollapsible(false);
    pnlClient->layout()->addWidget(splBottom);

    pnlMaster = NewListPane(splBottom, QStringLiteral("pnlMaster"));
    PnlTop = NewToolbar(pnlMaster, QStringLiteral("PnlTop"), QStringLiteral("BtnMasterAdd"),
                        QStringLiteral("BtnMasterMore"), QStringLiteral("BeMasterSearch"),
                        &BtnMasterAdd, &BtnMasterMore, &BeMasterSearch);
    GrdMaster = NewListGrid(pnlMaster, QStringLiteral("GrdMaster"));
    pnlMaster->layout()->addWidget(PnlTop);
    pnlMaster->layout()->addWidget(GrdMaster);

    pnlDetail = NewListPane(splBottom, QStringLiteral("pnlDetail"));
    TcDetail = new QTabBar(pnlDetail);
    TcDetail->setObjectName(QStringLiteral("TcDetail"));
    TcDetail->setFixedHeight(21);
    TcDetail->setExpanding(false);
    PnlBottom = NewToolbar(pnlDetail, QStringLiteral("PnlBottom"), QStringLiteral("BtnDetailAdd"),
                           QStringLiteral("BtnDetailMore"), QStringLiteral("BeDetailSearch"),
                           &BtnDetailAdd, &BtnDetailMore, &BeDetailSearch);
    GrdDetail = NewListGrid(pnlDetail, QStringLiteral("GrdDetail"));
    pnlDetail->layout()->addWidget(TcDetail);
    pnlDetail->layout()->addWidget(PnlBottom);
    pnlDetail->layout()->addWidget(GrdDetail);
    splBottom->addWidget(pnlMaster);
    splBottom->addWidget(pnlDetail);
    splBottom->setStretchFactor(0, 1);
    // The pane sizes add up to 596, so the detail pane starts 257 high and the master gets 339.
    // Stretch factor 1 on index 0 gives the master pane any extra height.
    splBottom->setSizes({596 - 257, 257});
    splLeft->addWidget(pnlClient);
    LayOutWindow(splLeft, &SbState);

    // Actions and callbacks are listed in the same order: Modify, Search, Export, Refresh, Copy,
    // Delete. mniN1 sits among the actions but has no callback of its own. Callbacks taking an int
    // receive a grid row.
    PmMaster =
        NewListMenu(BtnMasterMore, QStringLiteral("PmMaster"), QStringLiteral("mniMaster"),
                    QStringLiteral("mniN1"),
                    {&mniMasterModify, &mniMasterSearch, &mniMasterExport, &mniMasterRefresh,
                     &mniMasterCopy, &mniN1, &mniMasterDelete},
                    GrdMaster,
                    {[this](int row) { ModifyMaster(row); }, [this] { CompositeSearchMaster(); },
                     [this] { ExportMaster(); }, [this] { RefreshMaster(); },
                     [this](int row) { CopyMaster(row); }, [this](int row) { DeleteMaster(row); }});
    PmDetail =
        NewListMenu(BtnDetailMore, QStringLiteral("PmDetail"), QStringLiteral("mniDetail"),
                    QStringLiteral("mniN2"),
                    {&mniDetailModify, &mniDetailSearch, &mniDetailExport, &mniDetailRefresh,
                     &mniDetailCopy, &mniN2, &mniDetailDelete},
                    GrdDetail,
                    {[this](int row) { ModifyDetail(row); }, [this] { CompositeSearchDetail(); },
                     [this] { ExportDetail(); }, [this] { RefreshDetail(); },
                     [this](int row) { CopyDetail(row); }, [this](int row) { DeleteDetail(row); }});

    // FormCreate
    FMasterTable = NewListTable(QStringLiteral("FMasterTable"));
    // The record-number argument is dropped; the master handler only needs the data set, the
    // change kind and the non-key fields.
    FMasterTable->SetOnDataChange(
        [this](TClientDataSet &dataSet, int, const QStringList &fields, TChangeKind kind) {
            MasterDataChange(dataSet, kind, fields);
        });
    // The detail table list is parented to the window. Its two callbacks keep the tab bar and the
    // detail grid in step with the active table.
    FDetailTables = new TDetailTables(this);
    FDetailTables->setObjectName(QStringLiteral("FDetailTables"));
    FDetailTables->SetOnActiveTableChange([this](int index) { ActiveDetailChange(index); });
    FDetailTables->SetOnAfterAddTable(
        [this](const QString &caption, TKTable *table) { DetailTableAdded(caption, table); });
    // Both tool bars stay locked until there is something to act on. The master unlocks in
    // OpenByNode and the detail unlocks in GrdMasterClick.
    LockMasterToolbar(true);
    LockDetailToolbar(true);

    WatchCategoryTree(TvMain, [this](QTreeWidgetItem *node) { OpenByNode(node); });
    // QTabBar reports -1 when it has no current tab, and that value must not reach SetActiveIndex.
    connect(TcDetail, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            Guard([this, index] { FDetailTables->SetActiveIndex(index); });
    });
    connect(BtnMasterAdd, &TKStateControl::clicked, this,
            [this] { Guard([this] { AppendMaster(); }); });
    connect(BtnDetailAdd, &TKStateControl::clicked, this,
            [this] { Guard([this] { AppendDetail(); }); });
    connect(BeMasterSearch->EditButton(), &TKStateControl::clicked, this,
            [this] { Guard([this] { QuickSearchMaster(BeMasterSearch->text()); }); });
    connect(BeDetailSearch->EditButton(), &TKStateControl::clicked, this,
            [this] { Guard([this] { QuickSearchDetail(BeDetailSearch->text()); }); });
    connect(PmMaster, &QMenu::aboutToShow, this, [this] { PmMasterPopup(); });
    connect(PmDetail, &QMenu::aboutToShow, this, [this] { PmDetailPopup(); });
    connect(GrdMaster, &TKGrid::Clicked, this, [this] { Guard([this] { GrdMasterClick(); }); });
}

// Each detail table holds its own lambda capturing this, so every one is cleared, not only the
// list's callbacks.
TFrmCustomOneToMany::~TFrmCustomOneToMany() {
    // No notification may reach a half-destroyed window.
    FMasterTable->SetOnDataChange(nullptr);
    FDetailTables->SetOnActiveTableChange(nullptr);
    FDetailTables->SetOnAfterAddTable(nullptr);
    for (int i = 0; i < FDetailTables->Count(); ++i)
        FDetailTables->Tables(i)->SetOnDataChange(nullptr);
}

void TFrmCustomOneToMany::LockMasterToolbar(bool locked) {
    LockToolbarControls(locked, BtnMasterAdd, BtnMasterMore, BeMasterSearch);
}

void TFrmCustomOneToMany::LockDetailToolbar(bool locked) {
    LockToolbarControls(locked, BtnDetailAdd, BtnDetailMore, BeDetailSearch);
}

// One flag value grants both halves the same rights. The individual property setters can make them
// differ afterwards, until the next call to this method.
void TFrmCustomOneToMany::SetRightFlags(int value) {
    TFrmBaseForm::SetRightFlags(value);
    FCanAppendMaster = FCanAppendDetail = RightGranted(value, RightAppend);
    FCanModifyMaster = FCanModifyDetail = RightGranted(value, RightModify);
    FCanDeleteMaster = FCanDeleteDetail = RightGranted(value, RightDelete);
    FCanExportMaster = FCanExportDetail = RightGranted(value, RightExport);
    FCanPrintMaster = FCanPrintDetail = RightGranted(value, RightPrint);
    LayoutToolbar();
}

// When the profile path is not a file, only the base class sees the value; the master table, the
// title and the tool bar stay unchanged.
void TFrmCustomOneToMany::SetMappingFile(const QString &value) {
    TFrmBaseForm::SetMappingFile(value);
    const QString path = ProfilePath(value);
    if (!QFileInfo(path).isFile())
        return;
    FMasterTable->LoadMappingFile(path);
    setWindowTitle(FMasterTable->Caption());
    LayoutToolbar();
}

void TFrmCustomOneToMany::LayoutToolbar() {
    if (PnlTop == nullptr || FMasterTable == nullptr)
        return;
    // The master table is passed as the field source only when its mapping has a field list;
    // otherwise nullptr goes in its place.
    PlaceToolbar(PnlTop, BtnMasterAdd, BtnMasterMore, BeMasterSearch, FCanAppendMaster,
                 FMasterTable->Mapping()->HasFieldList() ? FMasterTable : nullptr);
    // The detail tool bar gets a table only when one exists and an index is active; before the
    // first detail table arrives it is laid out with none.
    const TKTable *active = FDetailTables->Count() > 0 && FDetailTables->ActiveIndex() >= 0
                                ? FDetailTables->Active()
                                : nullptr;
    PlaceToolbar(PnlBottom, BtnDetailAdd, BtnDetailMore, BeDetailSearch, FCanAppendDetail, active);
}

void TFrmCustomOneToMany::PmMasterPopup() {
    // Menu items are recomputed each time the menu opens, from the current rights and from whether
    // the grid has rows.
    ApplyPopupRules(FCanModifyMaster, FCanExportMaster, FCanDeleteMaster, FCanAppendMaster,
                    !GrdMaster->Empty(), mniMasterModify, mniMasterSearch, mniMasterExport,
                    mniMasterRefresh, mniMasterCopy, mniMasterDelete);
}

void TFrmCustomOneToMany::PmDetailPopup() {
    ApplyPopupRules(FCanModifyDetail, FCanExportDetail, FCanDeleteDetail, FCanAppendDetail,
                    !GrdDetail->Empty(), mniDetailModify, mniDetailSearch, mniDetailExport,
                    mniDetailRefresh, mniDetailCopy, mniDetailDelete);
}

// An empty name, or a name whose profile path is not a file, is ignored without a message.
void TFrmCustomOneToMany::AddDetailTable(const QString &file) {
    if (file.isEmpty())
        return;
    const QString path = ProfilePath(file);
    if (QFileInfo(path).isFile())
        FDetailTables->AddTable(path);
}

// The lambda captures the table pointer so DetailDataChange can tell which table sent the change.
void TFrmCustomOneToMany::DetailTableAdded(const QString &ACaption, TKTable *ATable) {
    ATable->SetOnDataChange(
        [this, ATable](TClientDataSet &dataSet, int, const QStringList &fields, TChangeKind kind) {
            DetailDataChange(ATable, dataSet, kind, fields);
        });
    ATable->SetRemoteServer(ProgramServer());
    // Signals are blocked so that adding a tab cannot emit currentChanged and call SetActiveIndex
    // from inside the table list's add notification. The tab is then moved by hand to match the
    // active index.
    const QSignalBlocker blocker(TcDetail);
    TcDetail->addTab(ACaption);
    TcDetail->setCurrentIndex(FDetailTables->ActiveIndex());
    // The first table became active before it had its tab and server.
    if (FDetailTables->Count() == 1)
        ActiveDetailChange(0);
}

// The index argument is ignored; the active table is read again from the list. The grid is cleared
// first, so a table without a server shows its captions with no rows.
void TFrmCustomOneToMany::ActiveDetailChange(int index) {
    Q_UNUSED(index);
    GrdDetail->SetEmpty(true);
    TKTable *active = FDetailTables->Active();
    if (active != nullptr)
        GrdDetail->ShowCaptions(active->Captions(),
                                QList<int>(active->Widths().begin(), active->Widths().end()),
                                active->Checks());
    // Loading is skipped until the table has its server. That is why DetailTableAdded repeats this
    // call for the first table.
    if (active != nullptr && active->RemoteServer() != nullptr)
        LoadDetail();
    LayoutToolbar();
}

// Closing the master also closes the detail tables. Deletes, mapping refreshes and table changes
// leave the detail as it is. Every other kind reloads the detail for the master grid's current
// row.
void TFrmCustomOneToMany::MasterDataChange(TClientDataSet &DataSet, TChangeKind ChangeKind,
                                           const QStringList &NoPkFields) {
    ShowTableChange(GrdMaster, *FMasterTable, DataSet, NoPkFields, ChangeKind);
    if (ChangeKind == ckClose)
        FDetailTables->Close();
    else if (ChangeKind != ckDelete && ChangeKind != ckMappingRefresh &&
             ChangeKind != ckTableChange)
        LoadDetail();
}

void TFrmCustomOneToMany::DetailDataChange(TKTable *table, TClientDataSet &DataSet,
                                           TChangeKind ChangeKind, const QStringList &NoPkFields) {
    // Only the active table is shown.
    if (FDetailTables->ActiveIndex() < 0 ||
        FDetailTables->ActiveIndex() >= FDetailTables->Count() || table != FDetailTables->Active())
        return;
    ShowTableChange(GrdDetail, *table, DataSet, NoPkFields, ChangeKind);
}

// The busy scope is a block, so it ends once Open returns, before the caption is rebuilt and the
// master tool bar unlocks. The detail tool bar stays locked.
void TFrmCustomOneToMany::OpenByNode(QTreeWidgetItem *node) {
    const TKNodeInfo info = TKTreeView::NodeInfoOf(node);
    {
        TBusyScope busy(SbState, QStringLiteral("正在打开"));
        FMasterTable->Open(FMasterTable->ForeignKeyFilterBy(info.Code));
    }
    UpdateCaption();
    LockMasterToolbar(false);
}

void TFrmCustomOneToMany::GrdMasterClick() {
    // With no master rows or no active detail table the click does nothing, and the detail tool
    // bar keeps its lock state.
    if (GrdMaster->Empty() || FDetailTables->Count() == 0 || FDetailTables->Active() == nullptr)
        return;
    LoadDetail();
    LockDetailToolbar(false);
}

// The caption is refreshed and the grid emptied before any check, so every early return leaves the
// detail grid empty.
void TFrmCustomOneToMany::LoadDetail() {
    UpdateCaption();
    GrdDetail->SetEmpty(true);
    if (GrdMaster->Empty() || FDetailTables->Count() == 0 || FDetailTables->ActiveIndex() < 0)
        return;
    TKTable *active = FDetailTables->Active();
    // Opening needs an active detail table that has a server and an open master table.
    if (active == nullptr || active->RemoteServer() == nullptr || !FMasterTable->Active())
        return;
    // The key of the master grid's current row becomes the detail table's foreign-key filter.
    const QString key = RowKey(FMasterTable, GrdMaster->Row());
    TBusyScope busy(SbState, QStringLiteral("正在打开明细"));
    active->Open(active->ForeignKeyFilterBy(key));
}

// The title joins up to three parts with " - ": the master caption, the selected node's text, and
// the active detail's foreign-key value. For example, caption "A", node "B" and value "7" give "A
// - B - 7". The value is read from the detail data set as it stands when this runs.
void TFrmCustomOneToMany::UpdateCaption() {
    QString caption = FMasterTable->Caption();
    if (TvMain->Selected() != nullptr)
        caption += QStringLiteral(" - ") + TvMain->Selected()->text(0);
    if (FDetailTables->Count() > 0 && FDetailTables->ActiveIndex() >= 0 &&
        FDetailTables->ActiveIndex() < FDetailTables->Count()) {
        TKTable *active = FDetailTables->Active();
        const QString value = active->DataSet()->Active() && !active->DataSet()->IsEmpty()
                                  ? active->Values(active->ForeignKey())
                                  : QString();
        if (!value.isEmpty())
            caption += QStringLiteral(" - ") + value;
    }
    setWindowTitle(caption);
}

QString TFrmCustomOneToMany::SelectedCode() const {
    return SelectedNodeCode(TvMain);
}

QString TFrmCustomOneToMany::SelectedText() const {
    return SelectedNodeText(TvMain);
}

// ---------------------------------------------------------------- master

void TFrmCustomOneToMany::AppendMaster() {
    // Adding passes no record id. The selected node's code and text go to the editor. Without the
    // append right the editor still opens, but read-only.
    EditTableRecord(FMasterTable, QString(), EditingAdd, SelectedCode(), SelectedText(),
                    !FCanAppendMaster);
}

void TFrmCustomOneToMany::CopyMaster(int ARow) {
    EditTableRecord(FMasterTable, RowKey(FMasterTable, ARow), EditingCopy, SelectedCode(),
                    SelectedText(), !FCanAppendMaster);
}

void TFrmCustomOneToMany::ModifyMaster(int ARow) {
    EditTableRecord(FMasterTable, RowKey(FMasterTable, ARow), EditingModify, SelectedCode(),
                    SelectedText(), !FCanModifyMaster);
}

// Without the delete right the request is dropped silently.
void TFrmCustomOneToMany::DeleteMaster(int ARow) {
    if (FCanDeleteMaster)
        DeleteRowOf(FMasterTable, ARow);
}

void TFrmCustomOneToMany::RefreshMaster() {
    RefreshTableOf(FMasterTable);
}

void TFrmCustomOneToMany::QuickSearchMaster(const QString &AText) {
    QuickSearchTable(FMasterTable, AText);
}

void TFrmCustomOneToMany::CompositeSearchMaster() {
    CompositeSearchTable(FMasterTable);
}

void TFrmCustomOneToMany::ExportMaster() {
    ExportGridOf(GrdMaster, FMasterTable->Caption());
}

// ---------------------------------------------------------------- detail

QString TFrmCustomOneToMany::MasterNatureValue() const {
    // Returns empty when the master table has no natural key; otherwise it is that field's value
    // in the master's current record.
    return FMasterTable->NatureKey().isEmpty() ? QString()
                                               : FMasterTable->Values(FMasterTable->NatureKey());
}

void TFrmCustomOneToMany::RunDetailEditor(const QString &recordId, quint32 operation,
                                          bool readOnly) {
    // Detail editors get the master's primary value and natural-key value in place of the tree
    // selection that master editors receive.
    TKTable *active = FDetailTables->Active();
    EditTableRecord(active, recordId, operation, FMasterTable->PrimaryValue(), MasterNatureValue(),
                    readOnly);
}

// Adding a detail needs a master row; if there is none, an error note is shown and nothing else
// happens.
void TFrmCustomOneToMany::AppendDetail() {
    if (GrdMaster->Empty()) {
        ShowErrorNote(QStringLiteral("未指定主表记录"));
        return;
    }
    if (FDetailTables->Count() == 0 || FDetailTables->Active() == nullptr)
        return;
    // The master's current record is moved to the grid's row so that PrimaryValue and
    // MasterNatureValue read the row the user picked.
    FMasterTable->SetRecNo(GrdMaster->Row());
    RunDetailEditor(QString(), EditingAdd, !FCanAppendDetail);
}

void TFrmCustomOneToMany::CopyDetail(int ARow) {
    // Each detail operation is a no-op while there is no active detail table.
    if (FDetailTables->Count() == 0 || FDetailTables->Active() == nullptr)
        return;
    RunDetailEditor(RowKey(FDetailTables->Active(), ARow), EditingCopy, !FCanAppendDetail);
}

void TFrmCustomOneToMany::ModifyDetail(int ARow) {
    if (FDetailTables->Count() == 0 || FDetailTables->Active() == nullptr)
        return;
    RunDetailEditor(RowKey(FDetailTables->Active(), ARow), EditingModify, !FCanModifyDetail);
}

void TFrmCustomOneToMany::DeleteDetail(int ARow) {
    if (FCanDeleteDetail && FDetailTables->Count() > 0 && FDetailTables->Active() != nullptr)
        DeleteRowOf(FDetailTables->Active(), ARow);
}

void TFrmCustomOneToMany::RefreshDetail() {
    if (FDetailTables->Count() > 0 && FDetailTables->Active() != nullptr)
        RefreshTableOf(FDetailTables->Active());
}

void TFrmCustomOneToMany::QuickSearchDetail(const QString &AText) {
    if (FDetailTables->Count() > 0 && FDetailTables->Active() != nullptr)
        QuickSearchTable(FDetailTables->Active(), AText);
}

void TFrmCustomOneToMany::CompositeSearchDetail() {
    if (FDetailTables->Count() > 0 && FDetailTables->Active() != nullptr)
        CompositeSearchTable(FDetailTables->Active());
}

void TFrmCustomOneToMany::ExportDetail() {
    if (FDetailTables->Count() > 0 && FDetailTables->Active() != nullptr)
        ExportGridOf(GrdDetail, FDetailTables->Active()->Caption());
}

// ---------------------------------------------------------------- messages

bool TFrmCustomOneToMany::WndProc(TMessage &message) {
    // Tree messages are answered first. Anything neither the tree nor the cases below handle goes
    // to the base window.
    if (AnswerTreeMessage(TvMain, message))
        return true;
    switch (message.Msg) {
    case CMM_ADDDETAILTABLE:
        // The message's text parameter is the mapping file name of the detail table to add.
        Guard([&] { AddDetailTable(LParamText(message)); });
        return true;
    case CMM_DELETEROW:
        Guard([&] {
            // The target grid is chosen by name, without regard to case. Any text other than
            // "grdmaster" deletes the detail grid's current row.
            if (LParamText(message).toLower() == QLatin1String("grdmaster"))
                DeleteMaster(GrdMaster->Row());
            else
                DeleteDetail(GrdDetail->Row());
        });
        return true;
    default:
        return TFrmBaseForm::WndProc(message);
    }
}

// Only the master table is closed here. If that close reaches MasterDataChange as ckClose, the
// detail tables are closed with it.
void TFrmCustomOneToMany::FormClose() {
    FMasterTable->Close();
}
