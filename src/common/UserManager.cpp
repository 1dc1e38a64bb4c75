/*
 * Lists the rows of t_employee in a three-column grid: the name, plus check columns bound to
 * activated and sys_user. LoadUsers fills the grid and FIds side by side, so grid row k + 1
 * belongs to FIds[k], and CurrentId relies on that pairing. Toggling a check cell runs
 * GrdUserCheckChange, which writes the update itself and lets the grid flip the check only when
 * the statement succeeded. A password reset stores the digest of the default password. The super
 * administrator's id is refused for both the sys_user switch and the reset.
 */
#include "UserManager.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CommonSession.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KPanel.h"
#include "MBForm.h"
#include "WindowParts.h"

#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString NameCaption = QStringLiteral("用户名");
const QString OnlineCaption = QStringLiteral("在线");
const QString SysUserCaption = QStringLiteral("系统用户");

// Case-insensitive, so an id differing only in letter case still counts as the super
// administrator.
bool IsSuperAdministrator(const QString &id) {
    return id.compare(QString::fromUtf8(SuperAdministratorId), Qt::CaseInsensitive) == 0;
}

// The text a bit column shows in a check cell.
QString CheckText(const TField &field) {
    return field.AsBoolean() ? TKGrid::CheckedText : TKGrid::UncheckedText;
}

} // namespace

TFrmUserManager::TFrmUserManager(QWidget *owner, bool load) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmUserManager"));
    setWindowTitle(QStringLiteral("用户管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(533, 415);

    QVBoxLayout *layout = MakeWindowLayout(this);
    PnlTop = AddToolPanel(this, layout, QStringLiteral("PnlTop"), 40);
    BtnResetPwd = new TKButton(PnlTop);
    BtnResetPwd->setObjectName(QStringLiteral("BtnResetPwd"));
    BtnResetPwd->SetCaption(QStringLiteral("密码重置"));
    BtnResetPwd->setGeometry(8, 8, 81, 24);
    BtnResetPwd->setEnabled(false);

    GrdUser = new TKGrid(this);
    GrdUser->setObjectName(QStringLiteral("GrdUser"));
    GrdUser->SetCanDelete(false);
    GrdUser->SetRowSelect(true);
    GrdUser->SetDefaultRowHeight(18);
    layout->addWidget(GrdUser, 1);

    SbState = AddStatusBar(this, layout);

    GrdUser->ShowCaptions({NameCaption, OnlineCaption, SysUserCaption}, {150, 100, 100}, 0);
    // A bit mask of check columns: bits 1 and 2 give 6, so columns 1 and 2 become check cells and
    // column 0 (the name) stays text.
    GrdUser->SetChecks((1u << 1) | (1u << 2));
    GrdUser->SetCheckChange(true);
    // The handler decides through canChange whether the grid may flip the clicked check.
    GrdUser->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        GrdUserCheckChange(col, row, checked, canChange);
    });
    // The reset button is enabled only after a click on a grid that has rows.
    connect(GrdUser, &TKGrid::Clicked, this,
            [this] { BtnResetPwd->setEnabled(!GrdUser->Empty()); });
    connect(BtnResetPwd, &TKButton::clicked, this, [this] { BtnResetPwdClick(); });

    if (owner != nullptr)
        move(owner->geometry().center() - rect().center());
    // Without load the grid stays empty and no statement reaches the server.
    if (load)
        RunShowingErrors([this] { LoadUsers(); });
}

void TFrmUserManager::LoadUsers() {
    TClientDataSet *dataSet = GetConnection()->DataSet();
    dataSet->Close();
    TDataSetCloser closer(*dataSet);
    dataSet->SetCommandText(
        QStringLiteral("select id,name,activated,sys_user from t_employee order by name"));
    dataSet->Open();
    FIds.clear();
    // The grid is emptied and then given one row per record, numbered from 1 (row 0 holds the
    // captions). For example, three records fill rows 1 to 3 and FIds[0] to FIds[2].
    GrdUser->SetEmpty(true);
    GrdUser->AddRow(dataSet->RecordCount());
    int row = 1;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next(), ++row) {
        // Ids are trimmed so that the super administrator check and the quoted id in later updates
        // use the text without surrounding spaces.
        FIds.append(dataSet->FieldByName(QStringLiteral("id")).AsString().trimmed());
        GrdUser->SetCells(0, row,
                          dataSet->FieldByName(QStringLiteral("name")).AsString().trimmed());
        GrdUser->SetCells(1, row, CheckText(dataSet->FieldByName(QStringLiteral("activated"))));
        GrdUser->SetCells(2, row, CheckText(dataSet->FieldByName(QStringLiteral("sys_user"))));
    }
}

QString TFrmUserManager::CurrentId() const {
    // Grid row 1 maps to FIds[0]; the caption row 0 gives -1 and so an empty id.
    const int index = GrdUser->Row() - 1;
    if (GrdUser->Empty() || index < 0 || index >= FIds.size())
        return QString();
    return FIds.at(index);
}

void TFrmUserManager::GrdUserCheckChange(int col, int row, bool checked, bool &canChange) {
    // Starts as refused, so every early return leaves the cell unchanged.
    canChange = false;
    // Makes the clicked row current so CurrentId reads that row's id.
    GrdUser->SetRow(row);
    const QString id = CurrentId();
    if (id.isEmpty()) {
        BtnResetPwd->setEnabled(false);
        return;
    }
    // Bit columns: a cleared cell is switched on (1), a checked one off.
    const QString value = checked ? QStringLiteral("0") : QStringLiteral("1");
    QString column;
    // Columns are matched by caption rather than by index.
    if (col == GrdUser->ColOf(SysUserCaption)) {
        if (IsSuperAdministrator(id)) {
            ShowErrorNote(QString::fromUtf8(UserManagerSysUserText));
            return;
        }
        column = QStringLiteral("sys_user");
    } else if (col == GrdUser->ColOf(OnlineCaption)) {
        column = QStringLiteral("activated");
    } else {
        return;
    }
    // The check flips only when the update ran without error; a failed statement is shown as a
    // note and the cell keeps its state.
    canChange = RunShowingErrors([&] {
        ExecuteStatement(*GetConnection()->DataSet(),
                         QStringLiteral("update t_employee set %1 = %2 where id=%3")
                             .arg(column, value, QuotedStr(id)));
    });
}

void TFrmUserManager::BtnResetPwdClick() {
    const QString id = CurrentId();
    if (id.isEmpty()) {
        BtnResetPwd->setEnabled(false);
        return;
    }
    if (IsSuperAdministrator(id)) {
        ShowErrorNote(QString::fromUtf8(UserManagerResetSuperText));
        return;
    }
    RunShowingErrors([&] {
        ExecuteStatement(
            *GetConnection()->DataSet(),
            QStringLiteral("update t_employee set pwd=%1 where id=%2")
                .arg(QuotedStr(PasswordDigest(QString::fromUtf8(DefaultPassword))), QuotedStr(id)));
        // The name comes from the current row. The button is disabled again, so another reset
        // needs a fresh click on the grid.
        SbState->showMessage(GrdUser->CellByCaption(NameCaption, GrdUser->Row()) +
                             QStringLiteral(" 密码重置成功"));
        BtnResetPwd->setEnabled(false);
    });
}

int ShowUserManagerWindow() {
    // Uses the default arguments: no owner, and the rows are loaded.
    return ExecCommonModal(new TFrmUserManager());
}
