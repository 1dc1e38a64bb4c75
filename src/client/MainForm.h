#pragma once

// TFrmMain: the client's main window. It starts the server when none runs,
// logs the user in, fills the menu tree with the user's menus, loads the
// user's rights and opens a module when its menu item is clicked; other
// deliverables ask it to show the data-entry editor (45161) or its preview
// (45195), and the updater reports a new version to it.

#include "CmClasses.h"
#include "RightManager.h"
#include "messages/MessageWindow.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QTabBar;
class QTextBrowser;
class QTreeWidgetItem;
class TKMenuTree;
class TWindowPresence;

class TFrmMain : public TMessageWindow<QMainWindow> {
    Q_OBJECT

public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The start: server, catalogue, login, menus, rights, help group, window
    // classes, caption, version and updater. False when the login was refused
    // or cancelled; the program then ends without showing the window.
    bool FormCreate();
    // Shows the start page.
    void FormShow();

    // Opens a module by its code (see the dispatch in MainForm.cpp).
    void OpenModule(const QString &code);

    // Starts the server of the program folder unless one answers for the
    // server's window class; whether one was started.
    static bool StartServerIfAbsent(const QString &root);
    // How the server is started on a platform: the console (hidden in the
    // notification area) on a desktop, else headless.
    static QStringList ServerStartArguments(const QString &platformName);

    TKMenuTree *TvMenus = nullptr;
    QTabBar *tbcMain = nullptr;
    QTextBrowser *WbMain = nullptr;
    QList<QLabel *> StatusPanels;

    TModuleManager *ModuleManager() const { return FModuleManager.get(); }
    const TRightManager &RightManager() const { return FRightManager; }
    // The rights bits of the user for a module; 0 without an entry.
    int RightOf(const QString &code) const;

protected:
    bool WndProc(TMessage &message) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TvMenusClick(QTreeWidgetItem *item);
    void AddHelpGroup();
    void ShowNewVersion(const QString &version);
    void OpenBuiltIn(const QString &code);
    void OpenLayoutsmith();

    QString FRoot;
    std::unique_ptr<TModuleManager> FModuleManager;
    TRightManager FRightManager;
    std::unique_ptr<TWindowPresence> FPresence;
    bool FLoggedIn = false;
};

// Registers the window classes the catalogue names that this program has.
void RegisterClientWindowClasses();
