#pragma once

// TFrmComplaintProcess: the handling of clients' complaints. Marking one as
// finished is a check in the grid, possible in category "0" (not finished)
// and set once. Complaints stay editable.

#include "CustomSortForm.h"

class TFrmComplaintProcess : public TFrmCustomSort {
    Q_OBJECT

public:
    TFrmComplaintProcess(QWidget *owner, const QString &moduleCode);

    // Opens the category; the check column can be clicked only in category
    // "0".
    void TvMainChange(QTreeWidgetItem *node) override;
    // A finished row stays so (with a note); otherwise, after the question,
    // the row is marked on the server and the cell flips.
    void GrdMainCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange);
};
