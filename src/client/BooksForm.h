#pragma once

// TFrmBooks: the account sets kept for clients. The only change allowed is
// the accountant, chosen in place from the employees in a combo box laid over
// the grid's "会计" cell.

#include "CustomSortForm.h"

class TKComboBox;

class TFrmBooks : public TFrmCustomSort {
    Q_OBJECT

public:
    TFrmBooks(QWidget *owner, const QString &moduleCode);

    // Refused with a note: the editor never opens for account sets.
    void ModifyRecord(int ARow) override;
    // Whatever shows other rows hides the combo box first, so that it never
    // stands over a row it was not laid on.
    void TvMainChange(QTreeWidgetItem *node) override;
    void RefreshTable() override;
    void QuickSearch(const QString &AText) override;
    void CompositeSearch() override;
    // A cell of the "会计" column gets the combo box laid over it; any other
    // cell hides it.
    void GrdMainSelectCell(int ACol, int ARow);
    // The chosen employee (also the one shown before) becomes the
    // accountant of the grid's current row on the server and in the cell.
    void CbbEmployeesClick();

    // A drop-down list of the employees (captions their names, values their
    // ids), hidden until a "会计" cell is selected.
    TKComboBox *CbbEmployees = nullptr;
};
