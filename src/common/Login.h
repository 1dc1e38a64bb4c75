#pragma once

// TFrmLogin: the login window. It checks the typed user name and password
// against the employee table, refuses a user who is logged in elsewhere,
// marks the user as logged in (never the super administrator, who may be
// logged in at several places) and keeps a history of user names in
// [LoginHistory] of config.ini.
//
// The accepted id, name and password digest are written through the
// references given at construction; a null reference is not written. The
// window frees itself when it closes.

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class TKButton;
class TKCheckBox;
class TKComboBox;
class TKEdit;
class TKPanel;

// The one refusal text of the login window.
inline constexpr char LoginRefusedText[] = "用户名或密码错误，或已在别处登录";

class TFrmLogin : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Root READ Root)

public:
    TFrmLogin(QWidget *owner, QString *pUserId, QString *pUserName, QString *pUserPwd,
              bool *pLoginResult);

    // The folder of the host program, whose config.ini holds the history.
    const QString &Root() const { return FRoot; }

    TKPanel *PnlInner = nullptr;
    TKButton *BtnLogin = nullptr;
    TKButton *BtnCancel = nullptr;
    TKComboBox *CbbUser = nullptr;
    TKEdit *EdtPwd = nullptr;
    TKCheckBox *ChkMark = nullptr;
    QLabel *LblClearHistory = nullptr;
    QLabel *LblState = nullptr;
    QLabel *Label1 = nullptr;

    // The statement that finds the employee who may log in with a name and
    // a password digest.
    static QString LoginStatement(const QString &name, const QString &digest);

public slots:
    // Checks the name and password: accepts and closes, or shows the refusal
    // and stays open. A server error is shown and the window stays open.
    void BtnLoginClick();
    void BtnCancelClick();
    // Erases the history from config.ini and the combo box; the typed name
    // stays.
    void LblClearHistoryClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void LoadHistory();
    // Runs the check; true when the login was accepted.
    bool TryLogin();
    void Accept(const QString &id, const QString &name, const QString &digest);
    void RememberName(const QString &name);
    void ShowRefusal();

    QString *FPUserId;
    QString *FPUserName;
    QString *FPUserPwd;
    bool *FPLoginResult;
    QString FRoot;
    // Dragging the window by its panel.
    bool FDragging = false;
    QPoint FDragOffset;
};
