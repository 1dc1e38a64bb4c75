/*
 * Manages roles and rights. The employee tree picks an employee, the roles grid checks the roles
 * that employee holds, and the rights grid shows the four right bits per operation of the role in
 * the roles grid's current row. Four tables feed the grids; their change callbacks redraw the
 * grids, and opening a link table fills the check cells. Before a link table is opened or a check
 * is written, the missing link or rights rows are inserted, so each check updates a row that
 * exists. DsMain is shared, one statement at a time, by the tree queries, those inserts and
 * updates, and the super administrator test.
 */
#include "Right.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmEditing.h"
#include "CmErrors.h"
#include "CmMessages.h"
#include "CmSpecial.h"
#include "CmWindowAPI.h"
#include "CommonSession.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KPanel.h"
#include "KTreeView.h"
#include "LogManager.h"
#include "MBForm.h"
#include "Table.h"
#include "WindowParts.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

// A caption and a bit at the same index belong together: ShowRoleRights and RightsCheckChange walk
// both arrays side by side.
const char *const RightCaptions[RightColumnCount] = {"新增", "修改", "删除", "导出"};
const int RightBits[RightColumnCount] = {2, 4, 8, 16};

namespace {

// Node states tell tree nodes apart: only EmployeeState nodes stay selectable and are accepted by
// SelectNode.
constexpr int DepartmentState = 0;
constexpr int EmployeeState = 1;

QString Caption(int index) {
    return QString::fromUtf8(RightCaptions[index]);
}

// Binds a table to a grid for the change kinds the window shows.
void BindTable(TKTable *table, TKGrid *grid, bool followsEdits) {
    // With followsEdits, appends, edits and deletes in the table also reach the grid; without it
    // the grid follows only opens, refreshes and closes. A mapping refresh redraws captions,
    // widths and checks.
    table->SetOnDataChange([table, grid, followsEdits](TClientDataSet &dataSet, int,
                                                       const QStringList &fields,
                                                       TChangeKind kind) {
        switch (kind) {
        case ckOpen:
        case ckRefresh:
            grid->ShowDataSet(dataSet, fields);
            break;
        case ckAppend:
        case ckModify:
            if (followsEdits)
                grid->ShowDataSet(dataSet, fields);
            break;
        case ckClose:
            grid->SetEmpty(true);
            break;
        case ckDelete:
            if (followsEdits)
                grid->Delete();
            break;
        case ckMappingRefresh:
            grid->ShowCaptions(table->Captions(), table->Widths(), table->Checks());
            break;
        default:
            break;
        }
    });
}

} // namespace

// Example: add and delete granted gives 2|8 = 10, then 10|1|32 = 43; nothing granted gives 0.
int OperationRightOf(const bool granted[RightColumnCount]) {
    int right = 0;
    for (int i = 0; i < RightColumnCount; ++i) {
        if (granted[i])
            right |= RightBits[i];
    }
    // 1 and 32 are only added when some right is granted, so a row with no rights stays 0 and not
    // 33.
    return right == 0 ? 0 : right | 1 | 32;
}

TFrmRight::TFrmRight(QWidget *owner, bool load) : TMessageWindow<QDialog>(owner) {
    setObjectName(QStringLiteral("FrmRight"));
    setWindowTitle(QStringLiteral("权限管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The size it gets back from the maximised state.
    resize(900, 600);
    setWindowState(Qt::WindowMaximized);

    FDirProfiles = ProfilesFolder();
    FUserId = CommonSession().UserId;
    if (FUserId.isEmpty())
        FUserId = QString::fromUtf8(SuperAdministratorId);

    QVBoxLayout *layout = MakeWindowLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    TvEmployees = new TKTreeView(splitter);
    TvEmployees->setObjectName(QStringLiteral("TvEmployees"));
    TvEmployees->setHeaderHidden(true);

    pnlClient = new QWidget(splitter);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    QVBoxLayout *clientLayout = MakeWindowLayout(pnlClient);
    PnlRoles = AddToolPanel(pnlClient, clientLayout, QStringLiteral("PnlRoles"), 32);
    BtnAdd = new TKButton(PnlRoles);
    BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
    BtnAdd->SetCaption(QStringLiteral("新增"));
    BtnAdd->setGeometry(6, 4, 75, 24);

    auto *grids = new QSplitter(Qt::Horizontal, pnlClient);
    GrdRoles = new TKGrid(grids);
    GrdRoles->setObjectName(QStringLiteral("GrdRoles"));
    // Name, remark and the "包含" check side by side.
    GrdRoles->setMinimumWidth(330);
    GrdRights = new TKGrid(grids);
    GrdRights->setObjectName(QStringLiteral("GrdRights"));
    GrdRights->SetCanDelete(false);
    grids->setStretchFactor(1, 1);
    clientLayout->addWidget(grids, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 700});

    SbState = AddStatusBar(this, layout);

    // DsMain gets no parent, which is why the destructor deletes it; the tables are children of
    // the window.
    DsMain = new TClientDataSet();
    DsMain->SetProviderName(QString::fromUtf8(RightManagerProvider));
    // Without load neither DsMain nor the tables get a remote server, LoadTables opens nothing and
    // the tree stays empty.
    if (load)
        DsMain->SetRemoteServer(GetConnection()->RemoteServer());

    TbRoles = new TKTable(this);
    TbRights = new TKTable(this);
    TbUserRole = new TKTable(this);
    TbRoleRight = new TKTable(this);
    for (TKTable *table : {TbRoles, TbRights, TbUserRole, TbRoleRight}) {
        if (load)
            table->SetRemoteServer(GetConnection()->RemoteServer());
        table->SetPrimaryKey(QStringLiteral("id"));
    }
    BindTable(TbRoles, GrdRoles, true);
    BindTable(TbRights, GrdRights, false);
    // Only an open of a link table fills the check cells; SelectNode and SelectRole reopen these
    // tables on each choice.
    TbUserRole->SetOnDataChange(
        [this](TClientDataSet &, int, const QStringList &, TChangeKind kind) {
            if (kind == ckOpen)
                ShowUserRoles();
        });
    TbRoleRight->SetOnDataChange(
        [this](TClientDataSet &, int, const QStringList &, TChangeKind kind) {
            if (kind == ckOpen)
                ShowRoleRights();
        });

    // The handlers decide through canChange whether the click changes the cell; a failed write
    // leaves it as it was.
    GrdRoles->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        RolesCheckChange(col, row, checked, canChange);
    });
    GrdRights->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        RightsCheckChange(col, row, checked, canChange);
    });
    connect(GrdRoles, &TKGrid::CellSelected, this, [this](int, int row) { SelectRole(row); });
    connect(GrdRoles, &TKGrid::DoubleClicked, this, &TFrmRight::EditRole);
    connect(BtnAdd, &TKButton::clicked, this, [this] { BtnAddClick(); });
    connect(TvEmployees, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { SelectNode(current); });

    LoadTables(load);
    if (load)
        BuildEmployeeTree();
}

TFrmRight::~TFrmRight() {
    for (TKTable *table : {TbRoles, TbRights, TbUserRole, TbRoleRight}) {
        // The callbacks are removed before Close, so the close notifications no longer reach the
        // grids or this window while it is being destroyed.
        table->SetOnDataChange(nullptr);
        table->Close();
    }
    delete DsMain;
}

void TFrmRight::LoadTables(bool open) {
    TbRoles->LoadMappingFile(FDirProfiles + QStringLiteral("Role.dm"));
    TbRights->LoadMappingFile(FDirProfiles + QStringLiteral("Operation.dm"));
    TbUserRole->LoadMappingFile(FDirProfiles + QStringLiteral("UserRole.dm"));
    TbRoleRight->LoadMappingFile(FDirProfiles + QStringLiteral("RoleRight.dm"));
    // Only roles and operations are opened here; the link tables wait for a chosen employee or
    // role.
    if (open)
        RunShowingErrors([this] {
            TbRoles->Open();
            TbRights->Open();
        });
    GrdRoles->SetCheckChange(true);
    GrdRights->SetCheckChange(true);
}

void TFrmRight::BuildEmployeeTree() {
    RunShowingErrors([this] {
        TvEmployees->clear();
        {
            TDataSetCloser closer(*DsMain);
            DsMain->Close();
            // Departments are added first so that the employee rows, whose department id comes
            // back as parent_id, find their parent nodes in the second query. The super
            // administrator is left out of the employee query.
            DsMain->SetCommandText(QStringLiteral("select id,name,parent_id from getdics(%1)")
                                       .arg(QuotedStr(QStringLiteral("department"))));
            DsMain->Open();
            BuildTreeFromDataSet(DsMain, TvEmployees, nullptr, DepartmentState,
                                 QStringLiteral("parent_id"), QStringLiteral("name"), QString(),
                                 QStringLiteral("id"));
        }
        {
            TDataSetCloser closer(*DsMain);
            DsMain->Close();
            DsMain->SetCommandText(
                QStringLiteral("select id,name,department_id as parent_id from t_employee"
                               " where id <> %1 order by name")
                    .arg(QuotedStr(QString::fromUtf8(SuperAdministratorId))));
            DsMain->Open();
            BuildTreeFromDataSet(DsMain, TvEmployees, nullptr, EmployeeState,
                                 QStringLiteral("parent_id"), QStringLiteral("name"),
                                 QStringLiteral("id"), QStringLiteral("id"));
        }
        // Departments only group the employees.
        for (TKTreeNode *node : TvEmployees->AllNodes()) {
            if (TKTreeView::NodeState(node) != EmployeeState)
                node->setFlags(node->flags() & ~Qt::ItemIsSelectable);
        }
        TvEmployees->expandAll();
    });
}

QString TFrmRight::MissingLinksStatement(const QString &userId, const QString &employeeId) {
    // Pairs the one employee with every role and inserts a disabled link for each pair that has
    // none, so a second run adds nothing; userId fills both creator and modifier.
    return QStringLiteral(
               "insert into t_user_role(user_id,role_id,enabled,id,create_user_id,modify_user_id)"
               " select u.id,r.id,0,newid(),%1,%1 from t_employee u,t_role r where u.id=%2"
               " and not exists (select 1 from t_user_role x"
               " where x.user_id=u.id and x.role_id=r.id)")
        .arg(QuotedStr(userId), QuotedStr(employeeId));
}

QString TFrmRight::MissingRightsStatement(const QString &userId, const QString &roleId) {
    const QString sentinel = QuotedStr(QString::fromUtf8(SentinelGuid));
    // Works like MissingLinksStatement for one role and all operations, with right 0. isnull maps
    // a null parent_id to the sentinel, which then fails the comparison, so only operations with a
    // parent get rows.
    return QStringLiteral("insert into t_role_operation(role_id,operation_id,operation_right,"
                          "create_user_id,modify_user_id,id)"
                          " select r.id,o.id,0,%1,%1,newid() from t_role r,t_operation o"
                          " where r.id=%2 and isnull(o.parent_id, %3) <> %3"
                          " and not exists (select 1 from t_role_operation x"
                          " where x.role_id=r.id and x.operation_id=o.id)")
        .arg(QuotedStr(userId), QuotedStr(roleId), sentinel);
}

void TFrmRight::Execute(const QString &statement) {
    ExecuteStatement(*DsMain, statement);
}

void TFrmRight::SelectNode(QTreeWidgetItem *node) {
    if (node == nullptr)
        return;
    if (TKTreeView::NodeState(node) != EmployeeState) {
        // A department is no choice: the employee chosen before stays.
        const QSignalBlocker blocker(TvEmployees);
        TvEmployees->setCurrentItem(FEmployeeNode);
        return;
    }
    FEmployeeNode = node;
    FEmployeeId = TKTreeView::NodeInfoOf(node).Code;
    SbState->showMessage(node->text(0));
    RunShowingErrors([this] {
        // Every role gets a link, also roles made after the employee's
        // first links, so that each role check has a row to change.
        Execute(MissingLinksStatement(FUserId, FEmployeeId));
        TbUserRole->Open(TbUserRole->ForeignKeyFilterBy(FEmployeeId));
    });
}

void TFrmRight::ShowUserRoles() {
    const QString included = QStringLiteral("包含");
    // Runs on each open of TbUserRole; with no rows in the roles grid there is nothing to mark.
    if (GrdRoles->Empty())
        return;
    QHash<QString, int> rowOfRole;
    // Row 0 of the grid holds the captions, so data rows start at 1 and match TbRoles record
    // numbers. Every row is unchecked first so that the roles of the employee chosen before do not
    // stay checked.
    for (int row = 1; row < GrdRoles->RowCount(); ++row) {
        GrdRoles->SetCellByCaption(included, row, TKGrid::UncheckedText);
        rowOfRole.insert(RoleIdAt(row).toLower(), row);
    }
    TClientDataSet *links = TbUserRole->DataSet();
    for (links->First(); !links->Eof(); links->Next()) {
        if (!links->FieldByName(QStringLiteral("enabled")).AsBoolean())
            continue;
        // Ids are compared lowercase on both sides, so a case difference does not lose a match;
        // links to roles not in the grid are skipped.
        const QString roleId =
            links->FieldByName(QStringLiteral("role_id")).AsString().trimmed().toLower();
        if (rowOfRole.contains(roleId))
            GrdRoles->SetCellByCaption(included, rowOfRole.value(roleId), TKGrid::CheckedText);
    }
    GrdRoles->viewport()->update();
}

QString TFrmRight::RoleIdAt(int row) const {
    // The row is 1-based and may not pass the record count. On success the call moves TbRoles to
    // that record, so a later read of its current record sees this row.
    if (GrdRoles->Empty() || row < 1 || !TbRoles->Active() ||
        row > TbRoles->DataSet()->RecordCount())
        return QString();
    TbRoles->SetRecNo(row);
    return TbRoles->PrimaryValue();
}

QString TFrmRight::OperationIdAt(int row) const {
    if (GrdRights->Empty() || row < 1 || !TbRights->Active() ||
        row > TbRights->DataSet()->RecordCount())
        return QString();
    TbRights->SetRecNo(row);
    return TbRights->PrimaryValue();
}

void TFrmRight::RolesCheckChange(int, int row, bool checked, bool &canChange) {
    // canChange stays false on every early return, so the grid keeps the old check unless the
    // update ran.
    canChange = false;
    if (FEmployeeId.isEmpty()) {
        ShowErrorNote(QString::fromUtf8(RightNoEmployeeText));
        return;
    }
    const QString roleId = RoleIdAt(row);
    if (roleId.isEmpty())
        return;
    RunShowingErrors([&] {
        // The links are completed again in case a role was added since the employee was selected,
        // so the update finds its row.
        Execute(MissingLinksStatement(FUserId, FEmployeeId));
        // checked is the cell's state before the click, as the toggling in RightsCheckChange
        // shows, so the stored value is its opposite: unchecking writes 0 and checking writes 1.
        Execute(QStringLiteral("update t_user_role set enabled=%1,modify_user_id = %2,"
                               "modify_date=getdate() where user_id=%3 and role_id=%4")
                    .arg(checked ? 0 : 1)
                    .arg(QuotedStr(FUserId), QuotedStr(FEmployeeId), QuotedStr(roleId)));
        canChange = true;
    });
}

void TFrmRight::SelectRole(int row) {
    const QString roleId = RoleIdAt(row);
    if (roleId.isEmpty())
        return;
    RunShowingErrors([&] {
        // A role gets a rights row for every operation it has none for: new
        // roles, and operations added after the role's rows were made.
        Execute(MissingRightsStatement(FUserId, roleId));
        // Opening with the role filter fires ckOpen, which runs ShowRoleRights.
        TbRoleRight->Open(TbRoleRight->ForeignKeyFilterBy(roleId));
    });
}

void TFrmRight::ShowRoleRights() {
    if (GrdRights->Empty())
        return;
    QHash<QString, int> rowOfOperation;
    // All four right cells of every row are cleared first, so the rights of the role shown before
    // do not linger.
    for (int row = 1; row < GrdRights->RowCount(); ++row) {
        for (int i = 0; i < RightColumnCount; ++i)
            GrdRights->SetCellByCaption(Caption(i), row, TKGrid::UncheckedText);
        rowOfOperation.insert(OperationIdAt(row).toLower(), row);
    }
    TClientDataSet *rights = TbRoleRight->DataSet();
    for (rights->First(); !rights->Eof(); rights->Next()) {
        const QString operationId =
            rights->FieldByName(QStringLiteral("operation_id")).AsString().trimmed().toLower();
        const auto found = rowOfOperation.constFind(operationId);
        if (found == rowOfOperation.constEnd())
            continue;
        // Each bit sets its own column: 43 (1+2+8+32) checks 新增 and 删除 and leaves 修改 and 导出
        // unchecked.
        const int right = rights->FieldByName(QStringLiteral("operation_right")).AsInteger();
        for (int i = 0; i < RightColumnCount; ++i)
            GrdRights->SetCellByCaption(Caption(i), found.value(),
                                        (right & RightBits[i]) != 0 ? TKGrid::CheckedText
                                                                    : TKGrid::UncheckedText);
    }
    GrdRights->viewport()->update();
}

void TFrmRight::RightsCheckChange(int col, int row, bool checked, bool &canChange) {
    canChange = false;
    if (row < 1 || GrdRights->Empty()) {
        ShowErrorNote(QString::fromUtf8(RightNoRoleText));
        return;
    }
    // The role comes from the roles grid's current row, the role whose rights the grid shows.
    const QString roleId = RoleIdAt(GrdRoles->Row());
    const QString operationId = OperationIdAt(row);
    if (roleId.isEmpty()) {
        ShowErrorNote(QString::fromUtf8(RightNoRoleText));
        return;
    }
    if (operationId.isEmpty())
        return;
    // The cells still show the state before the click, so only the clicked column is flipped.
    // Example: 新增 and 修改 checked and a click on 删除 gives 2|4|8 plus 1 and 32, which is 47.
    bool granted[RightColumnCount];
    for (int i = 0; i < RightColumnCount; ++i) {
        granted[i] = TKGrid::IsCheckedText(GrdRights->CellByCaption(Caption(i), row));
        if (GrdRights->ColOf(Caption(i)) == col)
            granted[i] = !granted[i];
    }
    RunShowingErrors([&] {
        // Only removing a right (checked true) is refused for a role the super administrator
        // holds; the return leaves canChange false, so the cell keeps its check.
        if (checked && SuperAdministratorHolds(roleId)) {
            ShowErrorNote(QString::fromUtf8(RightSuperRoleText));
            return;
        }
        Execute(MissingRightsStatement(FUserId, roleId));
        Execute(QStringLiteral("update t_role_operation set operation_right=%1,"
                               "modify_user_id = %2,modify_date=getdate()"
                               " where role_id=%3 and operation_id=%4")
                    .arg(OperationRightOf(granted))
                    .arg(QuotedStr(FUserId), QuotedStr(roleId), QuotedStr(operationId)));
        canChange = true;
    });
}

bool TFrmRight::SuperAdministratorHolds(const QString &roleId) {
    // DsMain is reused for a one-row count; n is the number of enabled links of the super
    // administrator to the role.
    TDataSetCloser closer(*DsMain);
    DsMain->Close();
    DsMain->SetCommandText(
        QStringLiteral("select count(*) as n from t_user_role where user_id=%1 and role_id=%2"
                       " and enabled=1")
            .arg(QuotedStr(QString::fromUtf8(SuperAdministratorId)), QuotedStr(roleId)));
    DsMain->Open();
    return DsMain->FieldByName(QStringLiteral("n")).AsInteger() > 0;
}

bool TFrmRight::OpenRoleEditor(const QString &roleId, quint32 operation) {
    TEditingRecord record;
    record.RecordId = roleId;
    record.MappingFile = TbRoles->MappingFileName();
    record.Operation = operation;
    record.ReadOnly = false;
    // The record's info is passed as a pointer in the message's last argument; a nonzero result
    // counts as saved, and the callers then refresh TbRoles.
    return SendToMainWindow(CMM_OPENEDITOR, 0, reinterpret_cast<qintptr>(record.Info())) != 0;
}

void TFrmRight::BtnAddClick() {
    RunShowingErrors([this] {
        // The current row's role id goes with the add operation; it is empty when no row holds a
        // role.
        if (OpenRoleEditor(RoleIdAt(GrdRoles->Row()), EditingAdd))
            TbRoles->Refresh();
    });
}

void TFrmRight::EditRole() {
    const QString roleId = RoleIdAt(GrdRoles->Row());
    if (roleId.isEmpty())
        return;
    RunShowingErrors([&] {
        if (OpenRoleEditor(roleId, EditingModify))
            TbRoles->Refresh();
    });
}

void TFrmRight::DeleteRole(int row) {
    if (RoleIdAt(row).isEmpty())
        return;
    if (AskYesNo(QString::fromUtf8(RightDeleteQuestion)) != ID_YES)
        return;
    RunShowingErrors([&] {
        // The table and the grid are moved to the row first, so Delete removes this record and the
        // nature value is read from it before it is gone.
        TbRoles->SetRecNo(row);
        GrdRoles->SetRow(row);
        const QString nature = TbRoles->Values(TbRoles->NatureKey());
        if (!TbRoles->Delete())
            return;
        // Nobody logged in: the change is the super administrator's, as the
        // modifier columns say.
        const QString user = CommonSession().UserName.isEmpty()
                                 ? QString::fromUtf8(SuperAdministratorName)
                                 : CommonSession().UserName;
        CommonLogManager().Add(
            QStringLiteral("%1 删除了 %2 %3").arg(user, TbRoles->Caption(), nature));
        // The rights shown belonged to the role just gone or to another.
        SelectRole(GrdRoles->Row());
    });
}

bool TFrmRight::WndProc(TMessage &message) {
    // The row to delete comes in WParam; true marks the message handled, and any other message
    // gets false.
    if (message.Msg == CMM_DELETEROW) {
        DeleteRole(static_cast<int>(message.WParam));
        message.Result = 0;
        return true;
    }
    return false;
}

int ShowRightWindow() {
    return ExecCommonModal(new TFrmRight());
}
