#pragma once

// TFrmAppendTaxPwd: the entry dialog of the tax-password list. It is the
// generated data-entry dialog with one change on the way to the server: the
// password typed in the "pwd" column is stored encrypted under the fixed key
// (CryptDefaultKey). A copied row's password is shown decrypted, so that
// saving encrypts it exactly once. Every new password invalidates all the
// other passwords of its client and type.

#include "EditorContainer.h"

#include <QString>

class TFrmAppendTaxPwd : public TFrmEditorContainer {
    Q_OBJECT

public:
    TFrmAppendTaxPwd(QWidget *owner, TEditingInfo *lpEditingInfo, bool bPreview,
                     bool *pRet = nullptr);

    // Reads the controls, encrypts the password and saves; after an insert
    // the older passwords of the pair become invalid.
    bool SaveRecord() override;

    // Whether any save succeeded while the dialog was open ("保存并添加(&A)"
    // saves without closing).
    bool Saved() const { return FSaved; }

    // The column of the password in the mapping.
    static inline const QString PasswordColumn = QStringLiteral("pwd");

private:
    bool FSaved = false;
};

// The stored form of a password: trimmed and encrypted under the fixed key.
// A password that the cipher cannot give back unchanged (characters beyond
// Latin-1) raises ECmError instead of being stored corrupted.
QString EncryptTaxPassword(const QString &plain);
// The password of a stored text; a text that cannot be read as cipher text
// (not made of hexadecimal pairs) is given back as it is.
QString DecryptTaxPassword(const QString &stored);
// Marks every other password of the new row's client and type as invalid,
// by the user now logged in; the new row stays valid.
void InvalidateOlderTaxPasswords(const QString &newId);
