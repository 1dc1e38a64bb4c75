/*
 * Marks complaints as finished through the grid's check column. TvMainChange allows checks only in
 * category "0". Each check change goes through MarkStatusOnce, which updates t_complaint for the
 * row.
 */
#include "ComplaintProcessForm.h"

#include "BusinessWindows.h"
#include "KGrid.h"

TFrmComplaintProcess::TFrmComplaintProcess(QWidget *owner, const QString &moduleCode)
    : TFrmCustomSort(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmComplaintProcess"));
    setWindowTitle(QStringLiteral("投诉处理"));
    GrdMain->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        GrdMainCheckChange(col, row, checked, canChange);
    });
}

void TFrmComplaintProcess::TvMainChange(QTreeWidgetItem *node) {
    // The check column is enabled or disabled before the base class opens the category, so the
    // rule matches the rows that are shown.
    GrdMain->SetCheckChange(SelectedCode() == QStringLiteral("0"));
    TFrmCustomSort::TvMainChange(node);
}

void TFrmComplaintProcess::GrdMainCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange) {
    Q_UNUSED(ACol);
    business::MarkStatusOnce(AChecked, CanChange, QStringLiteral("已办结记录不允许改变状态"),
                             QStringLiteral("你确定要把状态修改为“办结”吗？"), [this, ARow] {
                                 return business::FinishedStatement(Table(), ARow,
                                                                    QStringLiteral("t_complaint"));
                             });
}
