// Pictures of the common library's windows: the login window empty, with a
// history and after a refusal, and the splash window.
#include "Gallery.h"
#include "KLabelControls.h"
#include "Login.h"
#include "Splash.h"

#include <QLabel>

namespace {

// Builds a login window with null for all five constructor arguments. The user list is emptied so
// each picture starts with no history; the history picture adds its own entries.
TFrmLogin *MakeLogin() {
    auto *form = new TFrmLogin(nullptr, nullptr, nullptr, nullptr, nullptr);
    // The gallery owns and frees the window.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->CbbUser->clear();
    return form;
}

void RegisterCommonWindowPictures() {
    TGallery::Add(QStringLiteral("TFrmLogin-empty"), QStringLiteral("登录窗口"),
                  [] { return MakeLogin(); });
    TGallery::Add(
        QStringLiteral("TFrmLogin-history"), QStringLiteral("登录窗口 有登录历史"),
        [] {
            TFrmLogin *form = MakeLogin();
            form->CbbUser->Add(QStringLiteral("张三"), QStringLiteral("张三"));
            form->CbbUser->Add(QStringLiteral("李四"), QStringLiteral("李四"));
            form->CbbUser->setCurrentIndex(0);
            return form;
        },
        [](QWidget *widget) {
            // The password is typed in Prepare, after RenderAll has shown the window.
            static_cast<TFrmLogin *>(widget)->EdtPwd->setText(QStringLiteral("secret"));
        });
    TGallery::Add(
        QStringLiteral("TFrmLogin-refused"), QStringLiteral("登录窗口 登录被拒绝"),
        [] { return MakeLogin(); },
        [](QWidget *widget) {
            auto *form = static_cast<TFrmLogin *>(widget);
            form->CbbUser->setEditText(QStringLiteral("张三"));
            // Shows a typed user name with the refusal text in the state label.
            form->LblState->setText(QString::fromUtf8(LoginRefusedText));
        });
    TGallery::Add(QStringLiteral("TFrmSplash-splash"), QStringLiteral("启动画面与关于窗口"), [] {
        // Delete-on-close is off, as for the login window, so only the gallery's unique_ptr frees
        // the splash.
        auto *splash = new TFrmSplash(nullptr, false);
        splash->setAttribute(Qt::WA_DeleteOnClose, false);
        return splash;
    });
}

} // namespace

// Added to the gallery when RunRegistrations runs.
GALLERY_REGISTRATION(RegisterCommonWindowPictures)
