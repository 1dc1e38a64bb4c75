/*
 * Implements the frameless login dialog, which hands a successful login back through pointers the
 * caller supplies. The constructor builds the controls and fills the user list from
 * [LoginHistory]. The login button, or Return in the password field, runs TryLogin: it queries
 * t_employee by name and password digest, marks the account logged in and passes the result to
 * Accept. The caller's strings and flag must outlive the dialog. One event filter serves the
 * password field, the clear-history label and dragging by the panel.
 */
#include "Login.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "CommonSession.h"
#include "Glass.h"
#include "KButtons.h"
#include "KCheckBox.h"
#include "KLabelControls.h"
#include "KPanel.h"
#include "MBForm.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Keys in this section are the position numbers RememberName writes; the values are the names, and
// LoadHistory reads only the values.
const QString HistorySection = QStringLiteral("LoginHistory");

constexpr int FormWidth = 280;
constexpr int FormHeight = 170;

QLabel *MakeLabel(QWidget *parent, const QString &text, const QColor &color) {
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Any of the four pointers may be null; each write through them checks first.
TFrmLogin::TFrmLogin(QWidget *owner, QString *pUserId, QString *pUserName, QString *pUserPwd,
                     bool *pLoginResult)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), FPUserId(pUserId),
      FPUserName(pUserName), FPUserPwd(pUserPwd), FPLoginResult(pLoginResult), FRoot(GetAppPath()) {
    setObjectName(QStringLiteral("FrmLogin"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the rounded panel shows.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(FormWidth, FormHeight);

    PnlInner = new TKPanel(this);
    PnlInner->setObjectName(QStringLiteral("PnlInner"));
    PnlInner->setGeometry(0, 0, FormWidth, FormHeight);
    PnlInner->SetBorder(true);
    PnlInner->SetBorderColor(clSilver);
    PnlInner->SetStartColor(clWhite);
    PnlInner->SetEndColor(clLight3D);
    PnlInner->SetRound(8);
    PnlInner->SetSpacing(10);
    // The panel's filter turns mouse drags into window moves, as the frameless dialog has no title
    // bar.
    PnlInner->installEventFilter(this);

    CbbUser = new TKComboBox(PnlInner);
    CbbUser->setObjectName(QStringLiteral("CbbUser"));
    CbbUser->EditLabel()->SetCaption(QStringLiteral("用户名"));
    CbbUser->setGeometry(80, 18, 170, 22);
    CbbUser->setEditable(true);

    EdtPwd = new TKEdit(PnlInner);
    EdtPwd->setObjectName(QStringLiteral("EdtPwd"));
    EdtPwd->EditLabel()->SetCaption(QStringLiteral("密码"));
    EdtPwd->SetLabelPosition(lpLeft);
    EdtPwd->setGeometry(80, 48, 170, 22);
    EdtPwd->setEchoMode(QLineEdit::Password);
    EdtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    EdtPwd->installEventFilter(this);
    // Typing a password clears a refusal message left by ShowRefusal.
    connect(EdtPwd, &QLineEdit::textEdited, this, [this] {
        if (!LblState->text().isEmpty())
            LblState->clear();
    });

    ChkMark = new TKCheckBox(PnlInner);
    ChkMark->setObjectName(QStringLiteral("ChkMark"));
    ChkMark->setText(QStringLiteral("记住用户名"));
    ChkMark->setChecked(true);
    ChkMark->setGeometry(80, 76, 90, 20);

    LblClearHistory = MakeLabel(PnlInner, QStringLiteral("清除登录历史"), clGray);
    LblClearHistory->setObjectName(QStringLiteral("LblClearHistory"));
    QFont underlined = LblClearHistory->font();
    underlined.setUnderline(true);
    LblClearHistory->setFont(underlined);
    LblClearHistory->setCursor(Qt::PointingHandCursor);
    LblClearHistory->setGeometry(176, 78, 80, 16);
    LblClearHistory->installEventFilter(this);

    BtnLogin = new TKButton(PnlInner);
    BtnLogin->setObjectName(QStringLiteral("BtnLogin"));
    BtnLogin->SetCaption(QStringLiteral("登录"));
    BtnLogin->setGeometry(80, 102, 75, 24);
    connect(BtnLogin, &TKButton::clicked, this, &TFrmLogin::BtnLoginClick);

    BtnCancel = new TKButton(PnlInner);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->SetCaption(QStringLiteral("取消"));
    BtnCancel->setGeometry(175, 102, 75, 24);
    connect(BtnCancel, &TKButton::clicked, this, &TFrmLogin::BtnCancelClick);

    LblState = MakeLabel(PnlInner, QString(), Qt::red);
    LblState->setObjectName(QStringLiteral("LblState"));
    LblState->setAlignment(Qt::AlignCenter);
    LblState->setGeometry(10, 130, FormWidth - 20, 16);

    Label1 = MakeLabel(PnlInner, QStringLiteral("缺省密码：") + QString::fromUtf8(DefaultPassword),
                       clGray);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(14, 150, FormWidth - 28, 14);

    setTabOrder(CbbUser, EdtPwd);
    setTabOrder(EdtPwd, ChkMark);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LoadHistory();
}

// The account must be a system user with activated = 0. TryLogin sets activated to 1 and
// LogOutUser resets it, so a user still marked by another login finds no row and is refused. The
// password is compared as its digest.
QString TFrmLogin::LoginStatement(const QString &name, const QString &digest) {
    return QStringLiteral("select id from t_employee where name = %1 and pwd = %2"
                          " and activated = 0 and sys_user = 1")
        .arg(QuotedStr(name), QuotedStr(digest));
}

void TFrmLogin::LoadHistory() {
    // Without config.ini the list is left as it is; otherwise it is rebuilt in file order and the
    // first name selected.
    if (!QFileInfo::exists(ConfigFileName()))
        return;
    CbbUser->clear();
    for (const auto &entry : ReadConfigSection(HistorySection))
        CbbUser->Add(entry.second, entry.second);
    if (CbbUser->count() > 0)
        CbbUser->setCurrentIndex(0);
}

void TFrmLogin::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // With a remembered name the password is what is left to type.
    if (CbbUser->currentIndex() >= 0 && !CbbUser->currentText().isEmpty())
        EdtPwd->setFocus();
    else
        CbbUser->setFocus();
}

// Only ECmError is caught here: it shows as an error note and the dialog stays open for another
// try.
void TFrmLogin::BtnLoginClick() {
    bool accepted = false;
    try {
        accepted = TryLogin();
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
        return;
    }
    if (accepted)
        accept();
}

bool TFrmLogin::TryLogin() {
    // The name is trimmed but the password is not, so spaces typed into it are part of the digest.
    const QString name = CbbUser->currentText().trimmed();
    const QString digest = PasswordDigest(EdtPwd->text());
    TClientDataSet *dataSet = GetConnection()->DataSet();
    dataSet->Close();
    QString id;
    {
        TDataSetCloser closer(*dataSet);
        dataSet->SetCommandText(LoginStatement(name, digest));
        dataSet->Open();
        // An empty result means a wrong name or password, or an account that is not allowed in;
        // the refusal is shown and the block is left.
        if (dataSet->IsEmpty()) {
            ShowRefusal();
            return false;
        }
        dataSet->First();
        id = dataSet->FieldByName(QStringLiteral("id")).AsString().trimmed();
    }
    // The mark comes first: when it fails, nothing of the login is kept.
    if (name != QString::fromUtf8(SuperAdministratorName))
        ExecuteStatement(
            *dataSet,
            QStringLiteral("update t_employee set activated = 1 where id = %1").arg(QuotedStr(id)));
    // Reached after the mark, or without one for the super administrator, whose account is never
    // marked and so is never shut out by the activated = 0 condition.
    Accept(id, name, digest);
    return true;
}

void TFrmLogin::Accept(const QString &id, const QString &name, const QString &digest) {
    if (FPUserName)
        *FPUserName = name;
    if (FPUserId)
        *FPUserId = id;
    if (FPUserPwd)
        *FPUserPwd = digest;
    if (FPLoginResult)
        *FPLoginResult = true;
    // The name is remembered only after every out value has been written.
    if (ChkMark->isChecked())
        RememberName(name);
}

void TFrmLogin::RememberName(const QString &name) {
    // Names are compared without case, so Alice and ALICE count as one. A new name goes under the
    // key equal to the current count: with two names loaded, it is written at key 2. The list
    // itself is not changed.
    for (int i = 0; i < CbbUser->count(); ++i) {
        if (CbbUser->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    WriteConfigValue(HistorySection, QString::number(CbbUser->count()), name);
}

void TFrmLogin::ShowRefusal() {
    // The password is cleared and the name kept, so only the password needs retyping.
    EdtPwd->clear();
    LblState->setText(QString::fromUtf8(LoginRefusedText));
}

void TFrmLogin::BtnCancelClick() {
    if (FPLoginResult)
        *FPLoginResult = false;
    reject();
}

void TFrmLogin::LblClearHistoryClick() {
    // Nothing happens on an empty list; the typed text is saved and restored because clearing the
    // combo box drops it.
    if (CbbUser->count() == 0)
        return;
    const QString typed = CbbUser->currentText();
    if (QFileInfo::exists(ConfigFileName()))
        EraseConfigSection(HistorySection);
    CbbUser->clear();
    CbbUser->setEditText(typed);
}

bool TFrmLogin::eventFilter(QObject *watched, QEvent *event) {
    if (watched == EdtPwd && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in the password field runs the login and is swallowed, so the field does
        // not process the key further.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            BtnLoginClick();
            return true; // swallowed
        }
    } else if (watched == LblClearHistory && event->type() == QEvent::MouseButtonRelease) {
        // Every button release on the label is consumed, but only the left button clears the
        // history.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            LblClearHistoryClick();
        return true;
    } else if (watched == PnlInner) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                FDragging = true;
                // The cursor's offset from the window's top-left is kept at the press; each move
                // places the window at the cursor minus that offset, so it follows the drag
                // without jumping.
                FDragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            }
            break;
        case QEvent::MouseMove:
            if (FDragging)
                move(mouse->globalPosition().toPoint() - FDragOffset);
            break;
        case QEvent::MouseButtonRelease:
            FDragging = false;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
