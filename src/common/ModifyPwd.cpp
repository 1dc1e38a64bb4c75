/*
 * Lets the logged-in user change the password with three masked edits and one button. btnOKClick
 * refuses, in this order, empty fields, a new password that differs from its confirmation, and a
 * current password whose digest differs from the session's. It then writes the new digest to the
 * employee row and, only when that ran without error, to the session as well.
 */
#include "ModifyPwd.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CommonSession.h"
#include "KButtons.h"
#include "KLabelControls.h"
#include "KPanel.h"
#include "MBForm.h"
#include "WindowParts.h"

namespace {

// Builds one masked, required edit with its caption on the left; the three edits differ only in
// name, caption and top, and sit 30 pixels apart.
TKEdit *MakePasswordEdit(QWidget *parent, const QString &name, const QString &caption, int top) {
    auto *edit = new TKEdit(parent);
    edit->setObjectName(name);
    edit->EditLabel()->SetCaption(caption);
    edit->SetLabelPosition(lpLeft);
    edit->SetNotNull(true);
    edit->setGeometry(90, top, 160, 22);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return edit;
}

} // namespace

TFrmModifyPwd::TFrmModifyPwd(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmModifyPwd"));
    setWindowTitle(QStringLiteral("修改密码"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(274, 160);

    PnlClient = new TKPanel(this);
    PnlClient->setObjectName(QStringLiteral("PnlClient"));
    PnlClient->setGeometry(0, 0, 274, 160);

    EdtPwd = MakePasswordEdit(PnlClient, QStringLiteral("EdtPwd"), QStringLiteral("当前密码"), 16);
    EdtNewPwd =
        MakePasswordEdit(PnlClient, QStringLiteral("EdtNewPwd"), QStringLiteral("新密码"), 46);
    EdtConfirm =
        MakePasswordEdit(PnlClient, QStringLiteral("EdtConfirm"), QStringLiteral("确认密码"), 76);

    btnOK = new TKButton(PnlClient);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->SetCaption(QStringLiteral("确定"));
    btnOK->setGeometry(175, 116, 75, 24);
    connect(btnOK, &TKButton::clicked, this, [this] { btnOKClick(); });

    setTabOrder(EdtPwd, EdtNewPwd);
    setTabOrder(EdtNewPwd, EdtConfirm);
    // The window is centred over the owner; ShowModifyPwdWindow passes none, so that window keeps
    // the placement Qt gives it.
    if (owner != nullptr)
        move(owner->geometry().center() - rect().center());
}

void TFrmModifyPwd::btnOKClick() {
    if (EdtPwd->text().isEmpty() || EdtNewPwd->text().isEmpty() || EdtConfirm->text().isEmpty()) {
        ShowErrorNote(QStringLiteral("密码不能为空"));
        return;
    }
    if (EdtNewPwd->text() != EdtConfirm->text()) {
        ShowErrorNote(QStringLiteral("新密码不一致"));
        return;
    }
    TCommonSession &session = CommonSession();
    // Digests are compared, never plain text: the session holds only the digest kept since login
    // or since the last change here.
    if (PasswordDigest(EdtPwd->text()) != session.UserPwd) {
        ShowErrorNote(QStringLiteral("密码错误"));
        return;
    }
    const QString digest = PasswordDigest(EdtNewPwd->text());
    // RunShowingErrors reports whether the lambda finished. On a server error its note is shown
    // and the session keeps the old digest, so the database and the session still agree.
    const bool changed = RunShowingErrors([&] {
        ExecuteStatement(*GetConnection()->DataSet(),
                         QStringLiteral("update t_employee set pwd = %1 where id = %2")
                             .arg(QuotedStr(digest), QuotedStr(session.UserId)));
    });
    if (!changed)
        return;
    session.UserPwd = digest;
    ShowInfoNote(QStringLiteral("密码修改成功"));
    // The edits are emptied so that a further change, with the window still open, starts from
    // blank fields.
    EdtPwd->clear();
    EdtNewPwd->clear();
    EdtConfirm->clear();
}

int ShowModifyPwdWindow() {
    return ExecCommonModal(new TFrmModifyPwd());
}
