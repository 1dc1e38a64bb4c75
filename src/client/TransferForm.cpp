/*
 * Adds ownership and confirmation rules to the one-to-many window for work hand-overs. Opening a
 * category adds an own-records filter for category "0" and enables the master check cell only
 * there. Every modify, copy, add or delete path first asks CanModifyTransfer, which re-reads the
 * creator and the confirmed flag from the server for the master grid's current row. A confirmation
 * runs an update statement through MarkStatusOnce.
 */
#include "TransferForm.h"

#include "BusinessWindows.h"
#include "ClientConnection.h"
#include "CmAPI.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "MBForm.h"

#include <QStatusBar>

namespace {

// A value read as a Boolean; a text that is none reads as false.
bool ReadsAsTrue(const TField &field) {
    // Any exception from AsBoolean reads as false, so an unreadable is_confirm value counts as
    // unconfirmed.
    try {
        return field.AsBoolean();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TFrmTransfer::TFrmTransfer(QWidget *owner, const QString &moduleCode)
    : TFrmCustomOneToMany(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmTransfer"));
    setWindowTitle(QStringLiteral("工作交接"));
    GrdMaster->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        // A handler must not let an exception into the grid's mouse event.
        const bool ran =
            RunShowingErrors([&] { GrdMasterCheckChange(col, row, checked, canChange); });
        // When the handler threw, the cell keeps its old state.
        if (!ran)
            canChange = false;
    });
}

void TFrmTransfer::OpenByNode(QTreeWidgetItem *node) {
    const QString code = TKTreeView::NodeInfoOf(node).Code;
    const bool own = code == OwnCategory;
    // The category's foreign-key filter may be empty.
    QString filter = MasterTable()->ForeignKeyFilterBy(code);
    if (own) {
        const QString mine = QStringLiteral("create_user_id = ") + QuotedStr(business::UserId());
        // For example, an empty filter becomes create_user_id = 'u1', and filter X becomes "X and
        // create_user_id = 'u1'".
        filter = filter.isEmpty() ? mine : filter + QStringLiteral(" and ") + mine;
    }
    {
        // The busy mark stays only while Open runs.
        TBusyScope busy(SbState, QStringLiteral("正在打开"));
        MasterTable()->Open(filter);
    }
    UpdateCaption();
    LockMasterToolbar(false);
    // The check cell can be ticked only in the user's own category.
    GrdMaster->SetCheckChange(own);
    if (!own)
        LockDetailToolbar(true);
}

void TFrmTransfer::GrdMasterClick() {
    // Without rows, detail tables or an active detail table, the click changes nothing.
    if (GrdMaster->Empty() || DetailTables()->Count() == 0 || DetailTables()->Active() == nullptr)
        return;
    LoadDetail();
    // The detail tool bar is unlocked only in the user's own category.
    LockDetailToolbar(SelectedCode() != OwnCategory);
}

bool TFrmTransfer::CanModifyTransfer() {
    if (GrdMaster->Empty())
        return false;
    // The grid shows the creator's name; who created the hand-over and
    // whether it is confirmed are read from the row itself.
    const QString id = RowKey(MasterTable(), GrdMaster->Row());
    const QString user = business::UserId();
    bool allowed = false;
    // The connection's shared dataset is closed before its statement is replaced; the closer
    // closes it again when the block ends.
    TClientDataSet *dataSet = GetConnection()->DataSet();
    dataSet->Close();
    dataSet->SetCommandText(
        QStringLiteral("select create_user_id,is_confirm from t_transfer where id = %1")
            .arg(QuotedStr(id)));
    {
        TDataSetCloser closer(*dataSet);
        dataSet->Open();
        // A missing row or an empty user id leaves allowed false.
        if (!dataSet->IsEmpty() && !user.isEmpty()) {
            const QString creator =
                dataSet->FieldByName(QStringLiteral("create_user_id")).AsString().trimmed();
            // The creator is trimmed and compared without regard to case, and a confirmed
            // hand-over is refused even for its creator.
            allowed = creator.compare(user, Qt::CaseInsensitive) == 0 &&
                      !ReadsAsTrue(dataSet->FieldByName(QStringLiteral("is_confirm")));
        }
    }
    if (!allowed)
        ShowErrorNote(QStringLiteral("非创建人或已确认记录不允许修改"));
    return allowed;
}

void TFrmTransfer::ModifyMaster(int ARow) {
    if (CanModifyTransfer())
        TFrmCustomOneToMany::ModifyMaster(ARow);
}

void TFrmTransfer::ModifyDetail(int ARow) {
    if (CanModifyTransfer())
        TFrmCustomOneToMany::ModifyDetail(ARow);
}

void TFrmTransfer::AppendDetail() {
    // With an empty master grid, the detail is added without the check.
    if (GrdMaster->Empty() || CanModifyTransfer())
        TFrmCustomOneToMany::AppendDetail();
}

void TFrmTransfer::CopyDetail(int ARow) {
    if (CanModifyTransfer())
        TFrmCustomOneToMany::CopyDetail(ARow);
}

void TFrmTransfer::DeleteDetail(int ARow) {
    // CanDeleteDetail is asked first, so the server is queried only when the detail may be
    // deleted.
    if (CanDeleteDetail() && CanModifyTransfer())
        TFrmCustomOneToMany::DeleteDetail(ARow);
}

void TFrmTransfer::GrdMasterCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange) {
    Q_UNUSED(ACol);
    // A confirmation is final; the cell flips only when the statement went
    // through.
    business::MarkStatusOnce(AChecked, CanChange, QString(),
                             QStringLiteral("你确定确认当前的工作交接吗？"), [this, ARow] {
                                 // The row's key is read when MarkStatusOnce calls the builder,
                                 // after the user has agreed.
                                 const QString id = RowKey(MasterTable(), ARow);
                                 return QStringLiteral(
                                            "update t_transfer set is_confirm = 1,modify_user_id = "
                                            "%1,modify_date = getdate() where id = %2")
                                     .arg(QuotedStr(business::UserId()), QuotedStr(id));
                             });
}
