// The client program of the workstations: splash, main window, login.
#include "CommonExports.h"
#include "MBForm.h"
#include "MainForm.h"
#include "messages/MessageWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Finance"));
    // The menu entry of the installed package and its icon from the theme.
    QGuiApplication::setDesktopFileName(QStringLiteral("finance"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("finance")));

    InitCommonDLL(0);
    ShowSplashWindow();
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    CloseSplashWindow();

    TFrmMain window;
    try {
        if (!window.FormCreate())
            return 0;
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
        return 1;
    }
    window.showMaximized();
    window.FormShow();
    return app.exec();
}
