/*
 * Stores tax passwords encrypted and invalidates older ones. EncryptTaxPassword and
 * DecryptTaxPassword turn the trimmed text into its stored form and back. The dialog's constructor
 * decrypts a copied or modified row's password into the controls. SaveRecord reads the controls,
 * encrypts, writes the record and, for an add or a copy, invalidates every other row of the same
 * client and type.
 */
#include "AppendTaxPwdForm.h"

#include "BusinessWindows.h"
#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "MBForm.h"
#include "Record.h"

QString EncryptTaxPassword(const QString &plain) {
    const QString text = plain.trimmed();
    const QString stored = CryptText(text, QString::fromLatin1(CryptDefaultKey), 0);
    // Mode 0 gives the stored text and mode 1 reads it back. If the round trip does not return the
    // trimmed input, the cipher lost characters, so the save stops here instead of storing text
    // that cannot be read back.
    if (CryptText(stored, QString::fromLatin1(CryptDefaultKey), 1) != text)
        throw ECmError(QStringLiteral("密码只能由字母、数字和西文符号组成"));
    return stored;
}

QString DecryptTaxPassword(const QString &stored) {
    const QString text = stored.trimmed();
    try {
        // A stored text that CryptText rejects with ECmError is shown trimmed but otherwise
        // unchanged.
        return CryptText(text, QString::fromLatin1(CryptDefaultKey), 1);
    } catch (const ECmError &) {
        return text;
    }
}

void InvalidateOlderTaxPasswords(const QString &newId) {
    TClientDataSet *dataSet = GetConnection()->DataSet();
    QString clientId;
    QString typeId;
    {
        dataSet->Close();
        dataSet->SetCommandText(
            QStringLiteral("select client_id,type_id from t_tax_pwd where id = %1")
                .arg(QuotedStr(newId)));
        TDataSetCloser closer(*dataSet);
        dataSet->Open();
        // Without a row for newId there is no client and type to match, so nothing is updated.
        if (dataSet->IsEmpty())
            return;
        clientId = dataSet->FieldByName(QStringLiteral("client_id")).AsString().trimmed();
        typeId = dataSet->FieldByName(QStringLiteral("type_id")).AsString().trimmed();
    }
    ExecuteStatement(*dataSet,
                     QStringLiteral("update t_tax_pwd set is_invalid = 1,modify_user_id = "
                                    "%1,modify_date = getdate() where client_id = %2 "
                                    "and type_id = %3 and id <> %4")
                         .arg(QuotedStr(business::UserId()), QuotedStr(clientId), QuotedStr(typeId),
                              QuotedStr(newId)));
}

TFrmAppendTaxPwd::TFrmAppendTaxPwd(QWidget *owner, TEditingInfo *lpEditingInfo, bool bPreview,
                                   bool *pRet)
    : TFrmEditorContainer(owner, lpEditingInfo, bPreview, pRet) {
    setObjectName(QStringLiteral("FrmAppendTaxPwd"));
    // A copied row brings its stored password: shown as the password it
    // stands for, it is encrypted once more on saving and no more.
    if (!PreviewMode() && (Operation() == EditingCopy || Operation() == EditingModify)) {
        KRecord1->SetValues(PasswordColumn, DecryptTaxPassword(KRecord1->Values(PasswordColumn)));
        KRecord1->Output(this, int(Operation()));
    }
}

bool TFrmAppendTaxPwd::SaveRecord() {
    ReadControls();
    // Encrypting after ReadControls means the control's plain text is what gets encrypted. An
    // ECmError here leaves before WriteRecord, so nothing is saved and FSaved stays false.
    KRecord1->SetValues(PasswordColumn, EncryptTaxPassword(KRecord1->Values(PasswordColumn)));
    if (!WriteRecord())
        return false;
    FSaved = true;
    // The row is saved: an invalidation the server refuses is told, not
    // reported as a failed save (which would invite saving the row twice).
    if (Operation() == EditingAdd || Operation() == EditingCopy)
        RunShowingErrors([this] { InvalidateOlderTaxPasswords(KRecord1->Id()); });
    return true;
}
