/*
 * Handles consultations: the check column marks a row as followed up, through t_consultation's
 * finished field, only in category "0". A row that is already marked may not be edited.
 * ModifyRecord first asks CanModifyConsultation, which reads the mark through RowMarked, and only
 * then passes the row to the base editor.
 */
#include "ConsultationForm.h"

#include "BusinessWindows.h"
#include "KGrid.h"
#include "MBForm.h"

TFrmConsultation::TFrmConsultation(QWidget *owner, const QString &moduleCode)
    : TFrmCustomSort(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmConsultation"));
    setWindowTitle(QStringLiteral("咨询登记"));
    GrdMain->SetOnCheckChange([this](int col, int row, bool checked, bool &canChange) {
        GrdMainCheckChange(col, row, checked, canChange);
    });
}

void TFrmConsultation::TvMainChange(QTreeWidgetItem *node) {
    GrdMain->SetCheckChange(SelectedCode() == QStringLiteral("0"));
    TFrmCustomSort::TvMainChange(node);
}

bool TFrmConsultation::CanModifyConsultation(int ARow) {
    // With an empty grid there is no row to edit, so the call returns false without showing a
    // note.
    if (GrdMain->Empty())
        return false;
    // Because RowMarked also reads the grid's cell, a row ticked in this session is refused even
    // before the table is read again.
    if (business::RowMarked(Table(), GrdMain, ARow, QStringLiteral("finished"))) {
        ShowErrorNote(QStringLiteral("已跟进记录不允许修改"));
        return false;
    }
    return true;
}

void TFrmConsultation::ModifyRecord(int ARow) {
    if (CanModifyConsultation(ARow))
        TFrmCustomSort::ModifyRecord(ARow);
}

void TFrmConsultation::GrdMainCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange) {
    Q_UNUSED(ACol);
    // This is the same set-once rule as for complaints, with its own notes; a ticked cell is never
    // unticked.
    business::MarkStatusOnce(AChecked, CanChange, QStringLiteral("已跟进记录不允许改变状态"),
                             QStringLiteral("你确定要把状态修改为“已跟进”吗？"), [this, ARow] {
                                 return business::FinishedStatement(
                                     Table(), ARow, QStringLiteral("t_consultation"));
                             });
}
