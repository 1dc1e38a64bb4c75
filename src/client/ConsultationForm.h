#pragma once

// TFrmConsultation: the consultations registered for clients. Marking one as
// followed up is a check in the grid, possible in category "0" (not followed
// up) and set once; a followed-up consultation can no longer be changed.

#include "CustomSortForm.h"

class TFrmConsultation : public TFrmCustomSort {
    Q_OBJECT

public:
    TFrmConsultation(QWidget *owner, const QString &moduleCode);

    // Opens the category; the check column can be clicked only in category
    // "0".
    void TvMainChange(QTreeWidgetItem *node) override;
    // No for an empty grid (silently) and for a followed-up row (with a note).
    bool CanModifyConsultation(int ARow);
    void ModifyRecord(int ARow) override;
    // A followed-up row stays so (with a note); otherwise, after the
    // question, the row is marked on the server and the cell flips.
    void GrdMainCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange);
};
