#pragma once

// TFrmTransfer: the work hand-overs with their details. Category "0" lists
// the user's own hand-overs, where one is confirmed by ticking its check
// cell; a confirmation is final. Only the creator may change a hand-over (or
// its details), and only while it is unconfirmed.

#include "CustomOneToManyForm.h"

class TFrmTransfer : public TFrmCustomOneToMany {
    Q_OBJECT

public:
    TFrmTransfer(QWidget *owner, const QString &moduleCode);

    void ModifyMaster(int ARow) override;
    void ModifyDetail(int ARow) override;
    void AppendDetail() override;
    void CopyDetail(int ARow) override;
    void DeleteDetail(int ARow) override;
    // TvMainChange: category "0" holds only the user's own hand-overs and
    // lets them be confirmed; other categories neither confirm nor unlock the
    // detail tool bar.
    void OpenByNode(QTreeWidgetItem *node) override;
    void GrdMasterClick() override;

    // Whether the user may change the master grid's current hand-over: the
    // user created it and it is not confirmed; otherwise the error note
    // "非创建人或已确认记录不允许修改" (none for an empty grid).
    bool CanModifyTransfer();

    // The category whose hand-overs the user may confirm.
    static inline const QString OwnCategory = QStringLiteral("0");

private:
    void GrdMasterCheckChange(int ACol, int ARow, bool AChecked, bool &CanChange);
};
