#pragma once

// TFrmTaxPwd: the list of tax passwords. The database holds every password
// encrypted; the grid shows it decrypted. A password is never changed: a new
// one is added through the tax-password dialog (also when starting from a
// copy of a row), and adding it invalidates the older ones of the same client
// and type.

#include "CustomSortForm.h"

class TFrmTaxPwd : public TFrmCustomSort {
    Q_OBJECT

public:
    TFrmTaxPwd(QWidget *owner, const QString &moduleCode);

    void AppendRecord() override;
    void CopyRecord(int ARow) override;
    void ModifyRecord(int ARow) override;

    // Replaces the stored text in every cell of the "密码" column by the
    // password it stands for; the dataset keeps the stored text.
    void DecryptPasswords();

    static inline const QString PasswordCaption = QStringLiteral("密码");

private:
    void TaxPwdDataChange(TClientDataSet &DataSet, const QStringList &NoPkFields,
                          TChangeKind ChangeKind);
    // Runs the tax-password dialog for a new row (an empty key) or for a
    // copy of a row; refreshes the list after any save.
    void RunTaxPwdDialog(const QString &recordId, quint32 operation);
};
