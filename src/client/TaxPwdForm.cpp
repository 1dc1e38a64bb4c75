/*
 * Shows tax passwords decrypted in the grid and routes adding and copying through the tax-password
 * dialog instead of the data-entry editor. The table's data-change handler redraws the grid and
 * then decrypts the "密码" column. Modifying is always refused with a note.
 */
#include "TaxPwdForm.h"

#include "AppendTaxPwdForm.h"
#include "KGrid.h"
#include "MBForm.h"

#include <memory>

TFrmTaxPwd::TFrmTaxPwd(QWidget *owner, const QString &moduleCode)
    : TFrmCustomSort(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmTaxPwd"));
    setWindowTitle(QStringLiteral("报税密码"));
    // FormCreate
    Table()->SetOnDataChange([this](TClientDataSet &dataSet, int, const QStringList &fields,
                                    TChangeKind kind) { TaxPwdDataChange(dataSet, fields, kind); });
}

// The grid is redrawn first, then decrypted, because the redraw puts the stored text back into the
// cells.
void TFrmTaxPwd::TaxPwdDataChange(TClientDataSet &DataSet, const QStringList &NoPkFields,
                                  TChangeKind ChangeKind) {
    ShowTableChange(GrdMain, *Table(), DataSet, NoPkFields, ChangeKind);
    // Decryption runs after every change except closing and deleting.
    if (ChangeKind != ckClose && ChangeKind != ckDelete)
        DecryptPasswords();
}

void TFrmTaxPwd::DecryptPasswords() {
    if (GrdMain->Empty())
        return;
    const int col = GrdMain->ColOf(PasswordCaption);
    if (col < 0)
        return;
    // Row 0 is the header, so decryption starts at row 1.
    for (int row = 1; row < GrdMain->RowCount(); ++row)
        GrdMain->SetCells(col, row, DecryptTaxPassword(GrdMain->Cells(col, row)));
}

void TFrmTaxPwd::ModifyRecord(int ARow) {
    Q_UNUSED(ARow);
    ShowErrorNote(QStringLiteral("无法修改密码，请直接新增，系统会自动作废过往密码"));
}

void TFrmTaxPwd::AppendRecord() {
    RunTaxPwdDialog(QString(), EditingAdd);
}

void TFrmTaxPwd::CopyRecord(int ARow) {
    RunTaxPwdDialog(RowKey(Table(), ARow), EditingCopy);
}

void TFrmTaxPwd::RunTaxPwdDialog(const QString &recordId, quint32 operation) {
    FEditingInfo.MappingFile = Table()->MappingFileName();
    FEditingInfo.RecordId = recordId;
    FEditingInfo.Operation = operation;
    FEditingInfo.ForeignId = SelectedCode();
    FEditingInfo.ForeignCaption = SelectedText();
    // A copy opens read-only for a user without the add right.
    FEditingInfo.ReadOnly = operation == EditingCopy && !CanAppend();
    bool result = false;
    bool saved = false;
    {
        // The dialog is destroyed at the end of this block, before the note and the refresh; it
        // reports a save through result.
        auto dialog = std::make_unique<TFrmAppendTaxPwd>(this, FEditingInfo.Info(), false, &result);
        ExecModal(dialog.get());
        // Saved is read before the dialog is destroyed; it reflects any save made through
        // "保存并添加(&A)".
        saved = dialog->Saved();
    }
    if (result)
        ShowInfoNote(QStringLiteral("保存成功"));
    // "保存并添加(&A)" saves without closing: what was saved is shown even
    // when the dialog was left through "取消".
    if (saved)
        RefreshTable();
}
