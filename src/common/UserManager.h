#pragma once

// TFrmUserManager: lists every employee with the switches "在线" (logged in,
// t_employee.activated) and "系统用户" (may log in, sys_user) and resets
// passwords to the default password. Clearing "在线" lets a user log in again
// whose program ended without logging out. The super administrator stays a
// system user and keeps the password it has. The window frees itself when it
// closes.

#include <QDialog>
#include <QString>
#include <QStringList>

class QStatusBar;
class TKButton;
class TKGrid;
class TKPanel;

inline constexpr char UserManagerSysUserText[] = "不允许修改“超级用户”的准入权限";
inline constexpr char UserManagerResetSuperText[] = "不允许重置“超级用户”密码";

class TFrmUserManager : public QDialog {
    Q_OBJECT

public:
    // Without load the window reads no rows from the server (pictures).
    explicit TFrmUserManager(QWidget *owner = nullptr, bool load = true);

    TKPanel *PnlTop = nullptr;
    TKGrid *GrdUser = nullptr;
    TKButton *BtnResetPwd = nullptr;
    QStatusBar *SbState = nullptr;

    // The employee id of each data row: entry k belongs to grid row k + 1.
    const QStringList &Ids() const { return FIds; }

public slots:
    void BtnResetPwdClick();

private:
    void LoadUsers();
    void GrdUserCheckChange(int col, int row, bool checked, bool &canChange);
    // The id of the grid's current row; empty when there is none.
    QString CurrentId() const;

    QStringList FIds;
};

// Shows a new user manager modally; its modal result.
int ShowUserManagerWindow();
