#pragma once

// TFrmModifyPwd: the logged-in user changes the own password. The current
// password is checked against the digest the library holds since the login;
// a change stores the new digest there too, so a second change in the same
// run needs the new password. The window stays open after a change and frees
// itself when it closes.

#include <QDialog>

class TKButton;
class TKEdit;
class TKPanel;

class TFrmModifyPwd : public QDialog {
    Q_OBJECT

public:
    explicit TFrmModifyPwd(QWidget *owner = nullptr);

    TKPanel *PnlClient = nullptr;
    TKButton *btnOK = nullptr;
    TKEdit *EdtPwd = nullptr;
    TKEdit *EdtNewPwd = nullptr;
    TKEdit *EdtConfirm = nullptr;

public slots:
    void btnOKClick();
};

// Shows a new password window modally; its modal result.
int ShowModifyPwdWindow();
