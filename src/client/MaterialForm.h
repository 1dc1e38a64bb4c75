#pragma once

// TFrmMaterial: the materials lent to clients' staff. Returning is a check in
// the grid's "归还" column, set once; a returned material can no longer be
// changed.

#include "CustomSortForm.h"

class TFrmMaterial : public TFrmCustomSort {
    Q_OBJECT

public:
    TFrmMaterial(QWidget *owner, const QString &moduleCode);

    // Refused with a note for a returned material (a "归还" cell that reads as
    // no Boolean counts as returned); otherwise the editor opens as usual.
    void ModifyRecord(int ARow) override;
    // A returned material stays returned; otherwise, after the question, the
    // row is marked as returned on the server and the cell flips.
    void GrdMainCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange);
};
