/*
 * Lists materials and lets a row be marked returned once by ticking its "归还" check cell; a
 * confirmed tick writes is_return = 1 for that row. ModifyRecord refuses to open the editor for a
 * row already marked returned.
 */
#include "MaterialForm.h"

#include "BusinessWindows.h"
#include "CmAPI.h"
#include "KGrid.h"
#include "MBForm.h"

namespace {
const QString ReturnedCaption = QStringLiteral("归还");
}

TFrmMaterial::TFrmMaterial(QWidget *owner, const QString &moduleCode)
    : TFrmCustomSort(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmMaterial"));
    setWindowTitle(QStringLiteral("资料管理"));
    // FormCreate
    GrdMain->SetCheckChange(true);
    GrdMain->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        GrdMainCheckChange(col, row, checked, canChange);
    });
}

void TFrmMaterial::ModifyRecord(int ARow) {
    // The default true makes a cell that is not a readable Boolean count as returned.
    if (business::BooleanOfText(GrdMain->CellByCaption(ReturnedCaption, ARow), true)) {
        ShowErrorNote(QStringLiteral("不允许修改已归还资料记录"));
        return;
    }
    TFrmCustomSort::ModifyRecord(ARow);
}

void TFrmMaterial::GrdMainCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange) {
    Q_UNUSED(ACol);
    // MarkStatusOnce receives the question and a builder of the update statement, which it calls
    // only after the user agrees.
    business::MarkStatusOnce(
        AChecked, CanChange, QString(), QStringLiteral("你确定把记录状态改成“归还”吗？"),
        [this, ARow] {
            // The row's key comes from the table, not from the grid's visible cells.
            const QString key = RowKey(Table(), ARow);
            return QStringLiteral("update t_material set is_return = 1,modify_user_id = %1,"
                                  "modify_date = getdate() where id = %2")
                .arg(QuotedStr(business::UserId()), QuotedStr(key));
        });
}
