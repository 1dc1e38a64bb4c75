/*
 * Shared base of the list windows. It builds the toolbar, the grid, the tree splitter, the status
 * bar and the "more" menu, then wires them to operations passed in as callbacks. Menu actions,
 * double clicks, tree selections, messages and window events run their work inside Guard.
 * TBusyScope shows a wait cursor and, for work lasting at least ShowAfterMs, progress and the
 * elapsed time in FStatus. Busy scopes write to the status bar only after LayOutWindow has set
 * FStatus. Every table made by NewListTable gets the server chosen by ProgramServer at the moment
 * it is created.
 */
#include "BaseForm.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmMessages.h"
#include "CmSpecial.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "EditorExports.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KPanel.h"
#include "KTreeView.h"
#include "MBForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <iterator>

namespace {

// The name under which a column comes back from the table's select: the
// alias of a computed column that has one, else the field.
QString SelectedColumnName(const TFieldInfo &info) {
    // Only a computed column (non-empty Expression) answers with its Alias. For example,
    // Expression "a+b" with Alias "total" gives "total", while an empty Expression with Alias "x"
    // still gives Field.
    if (!info.Expression.isEmpty() && !info.Alias.isEmpty())
        return info.Alias;
    return info.Field;
}

// A null pointer from the common library becomes an empty string.
QString FromCommon(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

TFrmBaseForm::TFrmBaseForm(QWidget *owner, const QString &moduleCode)
    : TMessageWindow<QDialog>(owner) {
    Q_UNUSED(moduleCode);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(772, 596);
    QFont face(QStringLiteral("Tahoma"));
    face.setPixelSize(11);
    setFont(face);
    // FDirProfiles is the application path plus the [Config] DirProfiles value, or "Profiles\\"
    // when it is not set. ProfilePath later turns its back slashes into forward slashes.
    FRoot = GetAppPath();
    FDirProfiles = FRoot + ReadConfigValue(QStringLiteral("Config"), QStringLiteral("DirProfiles"),
                                           QStringLiteral("Profiles\\"));
}

TFrmBaseForm::~TFrmBaseForm() = default;

namespace {
// This override is shared by every form in the process. SetProgramServer changes it, and it is
// read again each time a table is created.
TRemoteServer *ProgramServerOverride = nullptr;
}

TRemoteServer *TFrmBaseForm::ProgramServer() {
    // With no override set, the server of the current client connection is used.
    return ProgramServerOverride != nullptr ? ProgramServerOverride
                                            : GetConnection()->RemoteServer();
}

void TFrmBaseForm::SetProgramServer(TRemoteServer *server) {
    ProgramServerOverride = server;
}

void TFrmBaseForm::SetMappingFile(const QString &value) {
    FMappingFile = value;
}

void TFrmBaseForm::SetRightFlags(int value) {
    FRightFlags = value;
}

QString TFrmBaseForm::ProfilePath(const QString &value) const {
    // A value with a colon or an absolute path is returned unchanged. For example, "list.ini" with
    // FDirProfiles "D:\\App\\Profiles" becomes "D:/App/Profiles/list.ini".
    if (value.contains(QLatin1Char(':')) || QDir::isAbsolutePath(value))
        return value;
    // Folders of the settings file may be written with back slashes.
    QString folder = FDirProfiles;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A separator is added only to a non-empty folder, so an empty FDirProfiles leaves value
    // alone.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + value;
}

bool TFrmBaseForm::WndProc(TMessage &message) {
    // Only CMM_SETPROPERTY is consumed, and its result goes back in message.Result. Every other
    // message gets false.
    if (message.Msg == CMM_SETPROPERTY) {
        Guard([&] { message.Result = SetPropertyByMessage(this, message); });
        return true;
    }
    return false;
}

void TFrmBaseForm::resizeEvent(QResizeEvent *event) {
    TMessageWindow<QDialog>::resizeEvent(event);
    // The toolbar is placed after the base class has handled the resize, so it uses the new size.
    Guard([this] { LayoutToolbar(); });
}

bool TFrmBaseForm::eventFilter(QObject *watched, QEvent *event) {
    // NewToolbar installs the window as a filter on each panel it makes, so resizing any TKPanel
    // places the toolbar again.
    if (event->type() == QEvent::Resize && watched->inherits("TKPanel"))
        Guard([this] { LayoutToolbar(); });
    return TMessageWindow<QDialog>::eventFilter(watched, event);
}

void TFrmBaseForm::closeEvent(QCloseEvent *event) {
    // FormClose runs before the base class handles the close.
    Guard([this] { FormClose(); });
    TMessageWindow<QDialog>::closeEvent(event);
}

void TFrmBaseForm::ShowError(const QString &text) {
    ShowErrorNote(text);
}

// ---------------------------------------------------------------- TBusyScope

TBusyScope::TBusyScope(QStatusBar *status, const QString &text) : FStatus(status), FText(text) {
    // The override cursor is pushed here and popped in the destructor. Nested scopes therefore
    // restore the cursor in the reverse order they were created.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FTimer.start();
}

TBusyScope::~TBusyScope() {
    QApplication::restoreOverrideCursor();
    // The summary is written only if progress was already shown or the work took at least
    // ShowAfterMs. For example, 2340 ms ends with "正在刷新完成，用时 2.3 秒".
    if (FStatus != nullptr && (FShown || FTimer.elapsed() >= ShowAfterMs))
        FStatus->showMessage(QStringLiteral("%1完成，用时 %2 秒")
                                 .arg(FText)
                                 .arg(double(FTimer.elapsed()) / 1000.0, 0, 'f', 1));
}

void TBusyScope::Step(int done, int total) {
    // With no status bar, or before ShowAfterMs has passed, nothing is shown and no events are
    // processed.
    if (FStatus == nullptr || FTimer.elapsed() < ShowAfterMs)
        return;
    FShown = true;
    // With both counts known the message reads "text… 3/10". A negative done or a total of zero
    // shows the text with an ellipsis only.
    if (done >= 0 && total > 0)
        FStatus->showMessage(QStringLiteral("%1… %2/%3").arg(FText).arg(done).arg(total));
    else
        FStatus->showMessage(FText + QStringLiteral("…"));
    // Repainting and processing events without user input lets the message appear during a long
    // loop while clicks and keys wait.
    FStatus->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------- list windows

bool TFrmBaseForm::LoadTreeMessage(TKTreeView *tree, const TMessage &message) {
    const QString text = LParamText(message);
    TKTreeNode *start = nullptr;
    switch (message.Msg) {
    case CMM_LOADCLIENT:
    case CMM_LOADBRU:
    case CMM_LOADOURCOMPANY:
    case CMM_LOADEMPLOYEE: {
        // Non-empty text first adds a caption-code node, which becomes the start node for the
        // build. Otherwise the build starts with null.
        if (!text.isEmpty())
            start = AddCaptionCodeNode(tree, text);
        // The busy scope covers only the tree build.
        TBusyScope busy(FStatus, QStringLiteral("正在载入分类"));
        if (message.Msg == CMM_LOADCLIENT)
            BuildClientTree(tree, start);
        else if (message.Msg == CMM_LOADBRU)
            BuildBruTree(tree, start);
        else if (message.Msg == CMM_LOADOURCOMPANY)
            BuildOurCompanyTree(tree, start);
        else
            BuildEmployeeTree(tree, start);
        return true;
    }
    case CMM_LOADDICTIONARY: {
        TBusyScope busy(FStatus, QStringLiteral("正在载入分类"));
        BuildDictionaryTree(tree, text);
        return true;
    }
    // Adding a node shows no busy scope. An empty text adds nothing but still counts as handled.
    case CMM_ADDNODE:
        if (!text.isEmpty())
            AddCaptionCodeNode(tree, text);
        return true;
    default:
        // Messages not listed here return false.
        return false;
    }
}

bool TFrmBaseForm::IsTreeMessage(quint32 msg) {
    // These cases must stay the same as LoadTreeMessage's. AnswerTreeMessage uses this list to
    // report a message as answered before it runs the load.
    switch (msg) {
    case CMM_LOADCLIENT:
    case CMM_LOADBRU:
    case CMM_LOADOURCOMPANY:
    case CMM_LOADEMPLOYEE:
    case CMM_LOADDICTIONARY:
    case CMM_ADDNODE:
        return true;
    default:
        return false;
    }
}

bool TFrmBaseForm::AnswerTreeMessage(TKTreeView *tree, const TMessage &message) {
    if (!IsTreeMessage(message.Msg))
        return false;
    // Once the message is recognised it counts as answered, whatever happens to the load inside
    // Guard.
    Guard([&] { LoadTreeMessage(tree, message); });
    return true;
}

bool TFrmBaseForm::NodeSelectable(const QTreeWidgetItem *node) {
    // Only nodes in record state can be chosen. Category nodes are refused.
    return node != nullptr && TKTreeView::NodeState(node) == NodeStateRecord;
}

void TFrmBaseForm::WatchCategoryTree(TKTreeView *tree,
                                     std::function<void(QTreeWidgetItem *)> open) {
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree, open] {
        // Clearing the selection and calling setCurrentItem below emit itemSelectionChanged again.
        // The flag makes those nested calls return at once.
        if (FChangingNode)
            return;
        QTreeWidgetItem *node = tree->selectedItems().value(0);
        // Selecting the chosen node again does not open it a second time.
        if (node == nullptr || node == FChosenNode)
            return;
        if (!NodeSelectable(node)) {
            FChangingNode = true;
            // The previous node is restored only if it is still among the tree's nodes. Otherwise
            // it is forgotten, so an item that left the tree is never made current.
            const bool kept = FChosenNode != nullptr && tree->AllNodes().contains(FChosenNode);
            tree->clearSelection();
            if (kept)
                tree->setCurrentItem(FChosenNode);
            else
                FChosenNode = nullptr;
            FChangingNode = false;
            return;
        }
        // FChosenNode is updated before open runs, so open sees the node as already chosen.
        FChosenNode = node;
        Guard([&open, node] { open(node); });
    });
}

void TFrmBaseForm::ShowTableChange(TKGrid *grid, const TKTable &table, TClientDataSet &dataSet,
                                   const QStringList &noPkFields, TChangeKind changeKind) {
    switch (changeKind) {
    case ckClose:
        grid->SetEmpty(true);
        break;
    case ckDelete:
        // A row is removed only when the current row is above 0 and the grid is not empty.
        if (grid->Row() > 0 && !grid->Empty())
            grid->Delete();
        break;
    case ckMappingRefresh:
    case ckTableChange:
        // A mapping or table change empties the grid and redraws the captions, widths and check
        // columns without loading rows. Any other kind loads dataSet in full.
        grid->SetEmpty(true);
        grid->ShowCaptions(table.Captions(),
                           QList<int>(table.Widths().begin(), table.Widths().end()),
                           table.Checks());
        break;
    default:
        grid->ShowDataSet(dataSet, noPkFields);
        break;
    }
}

QString TFrmBaseForm::QuickSearchFilter(const TKTable &table, const QString &text) {
    // A table with no nature key gets no quick-search filter.
    if (table.NatureKey().isEmpty())
        return QString();
    const TFieldInfo *info = table.FieldInfoBy(table.NatureKey());
    // The selected column name is used so that a computed key is matched by its alias.
    const QString column = SelectedColumnName(*info);
    // String keys match by containment: the text "A1" gives the column, " like ", and "%A1%"
    // passed through QuotedStr. Other types compare for equality through SqlValueText.
    if (info->DataType == ftString || info->DataType == ftWideString)
        return column + QStringLiteral(" like ") +
               QuotedStr(QStringLiteral("%") + text + QStringLiteral("%"));
    return column + QStringLiteral(" = ") + SqlValueText(text, info->DataType);
}

void TFrmBaseForm::QuickSearchTable(TKTable *table, const QString &text) {
    if (text.isEmpty())
        table->Filter(QString());
    // Without a nature key no filter is built.
    if (table->NatureKey().isEmpty())
        return;
    table->Filter(QuickSearchFilter(*table, text));
}

void TFrmBaseForm::CompositeSearchTable(TKTable *table) {
    const QString file = table->MappingFileName();
    const QString filter =
        FromCommon(ShowSearchWindow(reinterpret_cast<const char16_t *>(file.utf16())));
    // An error reported by the common library wins. The note is shown and the table keeps its
    // current filter.
    const QString error = FromCommon(CommonLastError());
    if (!error.isEmpty()) {
        ShowErrorNote(error);
        return;
    }
    table->Filter(filter);
}

void TFrmBaseForm::RefreshTableOf(TKTable *table) {
    // The scope lasts until Refresh returns, so the summary shows how long the refresh took.
    TBusyScope busy(FStatus, QStringLiteral("正在刷新"));
    table->Refresh();
}

void TFrmBaseForm::DeleteRowOf(TKTable *table, int row) {
    if (AskYesNo(QStringLiteral("您确定要删除选中的记录吗？")) == 7)
        return;
    TBusyScope busy(FStatus, QStringLiteral("正在删除"));
    // The row is made current and its nature value is read before Delete, so the log line can name
    // the deleted row.
    table->SetRecNo(row);
    const QString natureValue =
        table->NatureKey().isEmpty() ? QString() : table->Values(table->NatureKey());
    // A failed delete writes no log line.
    if (!table->Delete())
        return;
    // The log line holds the user, the table caption and the nature value, which is empty when the
    // table has no nature key.
    const QString line = QStringLiteral("%1 删除了 %2 %3")
                             .arg(FromCommon(GetUserName()), table->Caption(), natureValue);
    AddLog(reinterpret_cast<const char16_t *>(line.utf16()));
}

QFileDialog *TFrmBaseForm::SaveDialog() {
    // The save dialog is created once, parented to the form, and reused by every later export.
    if (FDlgSave == nullptr) {
        FDlgSave = new QFileDialog(this);
        FDlgSave->setObjectName(QStringLiteral("DlgSave"));
        FDlgSave->setAcceptMode(QFileDialog::AcceptSave);
        FDlgSave->setOption(QFileDialog::DontUseNativeDialog, true);
        FDlgSave->setDefaultSuffix(QStringLiteral("xls"));
        FDlgSave->setNameFilter(QStringLiteral("Excel工作簿(*.xls)"));
    }
    return FDlgSave;
}

void TFrmBaseForm::ExportGridOf(TKGrid *grid, const QString &caption) {
    QFileDialog *dialog = SaveDialog();
    dialog->selectFile(caption);
    // Cancelling, or accepting with no file, exports nothing.
    if (ExecModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString file = dialog->selectedFiles().constFirst();
    bool written = false;
    {
        TBusyScope busy(FStatus, QStringLiteral("正在导出"));
        try {
            written = grid->Export(file, false);
        } catch (const std::exception &) {
            written = false;
        }
    }
    ShowInfoNote(written ? QStringLiteral("导出成功") : QStringLiteral("导出失败"));
}

bool TFrmBaseForm::EditRecord(const QString &mappingFile, const QString &recordId,
                              quint32 operation, const QString &foreignId,
                              const QString &foreignCaption, bool readOnly) {
    FEditingInfo.MappingFile = mappingFile;
    FEditingInfo.RecordId = recordId;
    FEditingInfo.Operation = operation;
    FEditingInfo.ForeignId = foreignId;
    FEditingInfo.ForeignCaption = foreignCaption;
    FEditingInfo.ReadOnly = readOnly;
    // When ShowEditor returns false no note is shown, and EditTableRecord does not refresh.
    if (!ShowEditor(WindowHandle(this), FEditingInfo.Info()))
        return false;
    ShowInfoNote(QStringLiteral("保存成功"));
    return true;
}

void TFrmBaseForm::EditTableRecord(TKTable *table, const QString &recordId, quint32 operation,
                                   const QString &foreignId, const QString &foreignCaption,
                                   bool readOnly) {
    // The table is refreshed only after a successful save.
    if (EditRecord(table->MappingFileName(), recordId, operation, foreignId, foreignCaption,
                   readOnly))
        RefreshTableOf(table);
}

QString TFrmBaseForm::RowKey(TKTable *table, int row) {
    // Moving the table's current record is a side effect of reading the key.
    table->SetRecNo(row);
    return table->Values(table->PrimaryKey());
}

void TFrmBaseForm::ApplyPopupRules(bool canModify, bool canExport, bool canDelete, bool canAppend,
                                   bool hasRows, QAction *modify, QAction *search,
                                   QAction *exportItem, QAction *refresh, QAction *copy,
                                   QAction *deleteItem) {
    // Visibility follows the rights, and most actions are enabled only when there are rows. Copy
    // also needs the append right, and search is always shown and enabled.
    modify->setVisible(canModify);
    exportItem->setVisible(canExport);
    deleteItem->setVisible(canDelete);
    modify->setEnabled(canModify && hasRows);
    exportItem->setEnabled(hasRows);
    refresh->setEnabled(hasRows);
    copy->setEnabled(canAppend && hasRows);
    deleteItem->setEnabled(canDelete && hasRows);
    search->setVisible(true);
    search->setEnabled(true);
}

QList<QAction *> TFrmBaseForm::BuildListMenu(QMenu *menu, const QString &prefix,
                                             const QString &separatorName) {
    // NewListMenu matches its targets to this order by index. The entry with no name becomes a
    // separator named separatorName.
    const struct {
        const char *Name;
        QString Caption;
    } items[] = {
        {"Modify", QStringLiteral("修改(&M)")},     {"Search", QStringLiteral("查询(&S)")},
        {"Export", QStringLiteral("导出(&E)")},     {"Refresh", QStringLiteral("刷新(&R)")},
        {"Copy", QStringLiteral("从选中新增(&C)")}, {nullptr, QString()},
        {"Delete", QStringLiteral("删除(&D)")}};
    QList<QAction *> actions;
    for (const auto &item : items) {
        QAction *action = item.Name ? menu->addAction(item.Caption) : menu->addSeparator();
        action->setObjectName(item.Name ? prefix + QString::fromLatin1(item.Name) : separatorName);
        actions.append(action);
    }
    return actions;
}

void TFrmBaseForm::PlaceToolbar(QWidget *panel, QWidget *add, QWidget *more, QWidget *search,
                                bool canAppend, const TKTable *table) {
    // With the append right, more sits 20 px to the right of add. Without it, add is hidden and
    // more takes its place at x 8.
    if (canAppend) {
        add->setVisible(true);
        add->move(8, 5);
        more->move(add->x() + add->width() + 20, 5);
    } else {
        add->setVisible(false);
        more->move(8, 5);
    }
    auto *edit = static_cast<TKButtonEdit *>(search);
    // The search box and its button show only when the table has a nature key. Otherwise placing
    // stops here.
    const bool hasKey = table != nullptr && !table->NatureKey().isEmpty();
    edit->setVisible(hasKey);
    if (edit->EditButton() != nullptr)
        edit->EditButton()->setVisible(hasKey);
    if (!hasKey)
        return;
    const int right = panel->contentsRect().right() + 1;
    // The box is right-aligned 26 px inside the panel's content edge and centred vertically. For
    // example, a content right of 771 and Widths of 201 give x = 772 - 26 - 201 = 545.
    edit->move(right - 26 - edit->Widths(), (panel->height() - edit->height()) / 2);
    edit->UpdateButton();
    edit->SetTextHint(QStringLiteral("按 ") + table->NatureCaption() + QStringLiteral(" 搜索..."));
}

TKPanel *TFrmBaseForm::NewToolbar(QWidget *parent, const QString &panelName, const QString &addName,
                                  const QString &moreName, const QString &searchName,
                                  TKButton **add, TKMenuButton **more, TKButtonEdit **search) {
    auto *panel = new TKPanel(parent);
    panel->setObjectName(panelName);
    // The window is installed as the panel's filter so its eventFilter sees panel resizes and
    // places the toolbar again.
    if (QWidget *window = parent->window())
        panel->installEventFilter(window);
    panel->setFixedHeight(32);
    panel->SetBorder(false);
    panel->SetStartColor(Qt::white);
    panel->SetEndColor(parent->palette().color(QPalette::Midlight));
    panel->SetSpacing(10);
    *add = new TKButton(panel);
    (*add)->setObjectName(addName);
    (*add)->resize(70, 22);
    (*add)->SetCaption(QStringLiteral("新增"));
    (*add)->SetIconSize(18);
    (*add)->SetRound(5);
    (*add)->setCursor(Qt::PointingHandCursor);
    *more = new TKMenuButton(panel);
    (*more)->setObjectName(moreName);
    (*more)->resize(81, 22);
    (*more)->SetCaption(QStringLiteral("更多操作"));
    *search = new TKButtonEdit(panel);
    (*search)->setObjectName(searchName);
    (*search)->resize(201, 21);
    (*search)->SetButtonPosition(TKButtonEdit::bpRight);
    (*search)->SetTextHint(QStringLiteral("搜索..."));
    return panel;
}

TKGrid *TFrmBaseForm::NewListGrid(QWidget *parent, const QString &name) {
    auto *grid = new TKGrid(parent);
    grid->setObjectName(name);
    grid->SetDefaultRowHeight(18);
    grid->SetRowSelect(true);
    grid->SetCheckChange(false);
    return grid;
}

QSplitter *TFrmBaseForm::NewTreeSplitter(QWidget *parent, const QString &splitterName,
                                         const QString &leftName, QWidget **left,
                                         TKTreeView **tree) {
    auto *splitter = new QSplitter(Qt::Horizontal, parent);
    splitter->setObjectName(splitterName);
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                                .arg(parent->palette().color(QPalette::Midlight).name()));
    *left = new QWidget(splitter);
    (*left)->setObjectName(leftName);
    auto *layout = new QVBoxLayout(*left);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TKTreeView(*left);
    view->setObjectName(QStringLiteral("TvMain"));
    view->setIndentation(19);
    view->SetFilterFormat(QStringLiteral("id = '$Value'"));
    view->SetReadOnly(true);
    view->setHeaderHidden(true);
    layout->addWidget(view);
    splitter->addWidget(*left);
    *tree = view;
    return splitter;
}

void TFrmBaseForm::LayOutWindow(QSplitter *splitter, QStatusBar **status) {
    splitter->setStretchFactor(1, 1);
    // The tree pane starts at 172 px. The stretch factor on index 1 sends any later growth to the
    // list side.
    splitter->setSizes({172, width() - 172});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    *status = new QStatusBar(this);
    (*status)->setObjectName(QStringLiteral("SbState"));
    (*status)->setSizeGripEnabled(false);
    layout->addWidget(*status);
    // From here on, the form's busy scopes can write to this status bar.
    FStatus = *status;
}

QWidget *TFrmBaseForm::NewListPane(QWidget *parent, const QString &name) {
    auto *pane = new QWidget(parent);
    pane->setObjectName(name);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return pane;
}

TKTable *TFrmBaseForm::NewListTable(const QString &name) {
    auto *table = new TKTable(this);
    table->setObjectName(name);
    // The table takes the server ProgramServer returns now. A later SetProgramServer does not
    // reach this table through this call.
    table->SetRemoteServer(ProgramServer());
    return table;
}

QMenu *TFrmBaseForm::NewListMenu(TKMenuButton *more, const QString &menuName, const QString &prefix,
                                 const QString &separatorName, const TListMenuItems &items,
                                 TKGrid *grid, const TListOperations &ops) {
    auto *menu = new QMenu(this);
    menu->setObjectName(menuName);
    const QList<QAction *> actions = BuildListMenu(menu, prefix, separatorName);
    // This order must match BuildListMenu's items, seven entries each, because actions are
    // assigned by index.
    QAction **targets[] = {items.Modify, items.Search,    items.Export, items.Refresh,
                           items.Copy,   items.Separator, items.Delete};
    for (int i = 0; i < int(std::size(targets)); ++i)
        *targets[i] = actions[i];
    more->SetPopupMenu(menu);
    // Row actions read grid->Row() when they fire, not when they are wired. A double click runs
    // the same operation as Modify.
    OnRowAction(*items.Modify, grid, ops.Modify);
    OnAction(*items.Search, ops.Search);
    OnAction(*items.Export, ops.Export);
    OnAction(*items.Refresh, ops.Refresh);
    OnRowAction(*items.Copy, grid, ops.Copy);
    OnRowAction(*items.Delete, grid, ops.Delete);
    OnRowDoubleClick(grid, ops.Modify);
    return menu;
}

void TFrmBaseForm::LockToolbarControls(bool locked, QWidget *add, QWidget *more,
                                       TKButtonEdit *search) {
    add->setEnabled(!locked);
    more->setEnabled(!locked);
    search->setEnabled(!locked);
    if (search->EditButton() != nullptr)
        search->EditButton()->setEnabled(!locked);
}

void TFrmBaseForm::OnAction(QAction *action, std::function<void()> op) {
    // op is copied into the connection, and each trigger runs it inside Guard.
    connect(action, &QAction::triggered, this, [this, op] { Guard([&op] { op(); }); });
}

void TFrmBaseForm::OnRowAction(QAction *action, TKGrid *grid, std::function<void(int)> op) {
    connect(action, &QAction::triggered, this,
            [this, grid, op] { Guard([grid, &op] { op(grid->Row()); }); });
}

void TFrmBaseForm::OnRowDoubleClick(TKGrid *grid, std::function<void(int)> op) {
    connect(grid, &TKGrid::DoubleClicked, this, [this, grid, op] {
        // A double click on an empty grid does nothing. The menu's row actions pass grid->Row()
        // without this check.
        if (!grid->Empty())
            Guard([grid, &op] { op(grid->Row()); });
    });
}

QString TFrmBaseForm::SelectedNodeCode(const TKTreeView *tree) {
    const QTreeWidgetItem *node = tree->Selected();
    // The result is empty when nothing is selected or the node carries no node info.
    return node != nullptr && TKTreeView::HasNodeInfo(node) ? TKTreeView::NodeInfoOf(node).Code
                                                            : QString();
}

QString TFrmBaseForm::SelectedNodeText(const TKTreeView *tree) {
    const QTreeWidgetItem *node = tree->Selected();
    return node != nullptr ? node->text(0) : QString();
}
