/*
 * Builds the client's main window: the menu tree on the left, a tab bar and a text browser for the
 * start page on the right, and four status panels below. FormCreate must run once before any menu
 * item is used, because it sets the program folder, the module catalogue, the logged-in user's
 * menus and rights, and the registered window classes that OpenModule relies on. A click or Enter
 * on a menu item goes through TvMenusClick to OpenModule. OpenModule either creates a catalogue
 * window by its class name and hands it the user's rights, or sends the code to the built-in
 * actions. WndProc answers the editor requests and the copy-data version report, and closeEvent
 * logs the user out after a confirming question.
 */
#include "MainForm.h"

#include "BooksForm.h"
#include "CmAPI.h"
#include "CmClassRegistry.h"
#include "CmEditing.h"
#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "ComplaintProcessForm.h"
#include "ConsultationForm.h"
#include "CustomOneToManyForm.h"
#include "CustomSortForm.h"
#include "EditorExports.h"
#include "KTreeView.h"
#include "MBForm.h"
#include "MaterialForm.h"
#include "TaxPwdForm.h"
#include "TransferForm.h"
#include "presence/WindowPresence.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLibrary>
#include <QProcess>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The code of a message that tells the user a module code is unknown.
constexpr int UnknownModuleMessage = 206;

// Copies a text returned by the common library at once, because the library reuses its buffer on
// the next call of the same export.
QString CommonText(const char16_t *text) {
    return CommonResultText(text);
}
// Reads config.ini through the library; def is returned when the key has no value.
QString Config(const char *section, const char *key, const QString &def = QString()) {
    return CommonConfigValue(section, key, def);
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent) : TMessageWindow<QMainWindow>(parent) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("主窗体"));
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    setFont(font);
    // FormCreate later claims this same class name, so the name set here decides where the
    // updater's new-version report arrives.
    SetWindowClassName(this,
                       Config("Config", "MainWindow", QString::fromLatin1(DefaultMainWindowClass)));

    auto *splitter = new QSplitter(this);
    TvMenus = new TKMenuTree(splitter);
    TvMenus->setObjectName(QStringLiteral("TvMenus"));
    TvMenus->SetItemHeight(32);
    TvMenus->setIndentation(19);
    TvMenus->SetSpacing(18);
    TvMenus->SetActiveColor(Qt::gray);
    TvMenus->SetBorderColor(QColor(192, 192, 192));
    TvMenus->SetStartColor(Qt::white);
    TvMenus->SetEndColor(palette().color(QPalette::Midlight));
    TvMenus->setMinimumWidth(155);
    auto *pnlClient = new QWidget(splitter);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbcMain = new QTabBar(pnlClient);
    tbcMain->setObjectName(QStringLiteral("tbcMain"));
    tbcMain->addTab(QStringLiteral("起始页"));
    tbcMain->setFixedHeight(20);
    tbcMain->setExpanding(false);
    layout->addWidget(tbcMain);
    WbMain = new QTextBrowser(pnlClient);
    WbMain->setObjectName(QStringLiteral("WbMain"));
    // Links in the start page open in the system browser instead of replacing the page.
    WbMain->setOpenExternalLinks(true);
    layout->addWidget(WbMain, 1);
    splitter->addWidget(TvMenus);
    splitter->addWidget(pnlClient);
    // Only the right pane grows with the window; 155 matches the tree's minimum width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({155, 800});
    setCentralWidget(splitter);

    // Panels of 200, 200, 200 and 50 pixels; only the last, 50-wide panel gets stretch 1 and takes
    // all extra status-bar width.
    for (const int width : {200, 200, 200, 50}) {
        auto *panel = new QLabel(this);
        panel->setMinimumWidth(width);
        statusBar()->addWidget(panel, width == 50 ? 1 : 0);
        StatusPanels.append(panel);
    }
    // Panel 0 receives the running version in FormCreate and panel 1 receives the new version in
    // ShowNewVersion.
    StatusPanels[0]->setObjectName(QStringLiteral("StatusVersion"));
    StatusPanels[1]->setObjectName(QStringLiteral("StatusNewVersion"));

    connect(TvMenus, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { TvMenusClick(item); });
    // Enter on a menu item opens it as a click does.
    TvMenus->installEventFilter(this);
}

TFrmMain::~TFrmMain() = default;

// Returns false when config.ini names no server window class, when a window of that class is
// already present, or when the server program is missing or not executable; otherwise it returns
// the result of startDetached. root is joined to "Server" without a separator, so it must end with
// one.
bool TFrmMain::StartServerIfAbsent(const QString &root) {
    const QString serverClass = Config("Config", "ServerWindow").trimmed();
    if (serverClass.isEmpty() || TWindowPresence::IsPresent(serverClass))
        return false;
    const QString program = root + QStringLiteral("Server");
    if (!QFileInfo(program).isExecutable())
        return false;
    // The server lives on after the client; it ends with the machine or its
    // administrator.
    return QProcess::startDetached(program, ServerStartArguments(QGuiApplication::platformName()),
                                   root);
}

// For example, "xcb" and "wayland-egl" get no arguments, while "offscreen" or any other platform
// gets {"--headless"}.
QStringList TFrmMain::ServerStartArguments(const QString &platformName) {
    // On a desktop the console starts hidden in the notification area;
    // elsewhere the server serves without a window.
    if (platformName == QLatin1String("xcb") || platformName.startsWith(QLatin1String("wayland")))
        return {};
    return {QStringLiteral("--headless")};
}

bool TFrmMain::FormCreate() {
    // FRoot is the base of every later path: Server, Manager.xml, Start.html, help.html and
    // libLayoutsmith.so.
    FRoot = GetAppPath();
    // The result is ignored, so a server that did not start does not stop the client.
    StartServerIfAbsent(FRoot);
    // The library must be set up before Login, which is one of its exports.
    InitCommonDLL(WindowHandle(this));
    // The manager exists even when LoadInfo throws, so OpenModule can still ask it about standard
    // modules.
    FModuleManager = std::make_unique<TModuleManager>();
    try {
        FModuleManager->LoadInfo(FRoot + QStringLiteral("Manager.xml"));
    } catch (const ECmError &error) {
        // The program goes on with its own modules only.
        ShowErrorNote(error.message());
    }
    // A refused or cancelled login makes main return 0 without showing the window.
    if (!Login())
        return false;
    // Set only after a successful login, so closeEvent asks its question and logs out only in that
    // case.
    FLoggedIn = true;
    TKTreeView *tree = TvMenus;
    // SetMenus needs the address of a pointer variable, so a local copy of TvMenus supplies one.
    SetMenus(&tree);
    // Each export clears the last error when it starts, so only a failure of SetMenus can be
    // thrown here; main catches it, shows it and returns 1.
    RaiseCommonError();
    FRightManager.InitInfos(CommonText(GetUserId()));
    // The help group is added after SetMenus because SetMenus replaces the nodes of the tree.
    AddHelpGroup();
    // Registration must come before any OpenModule call, since CreateWindowByClassName only finds
    // registered classes.
    RegisterClientWindowClasses();
    setWindowTitle(Config("Config", "AppName"));
    const QString version = FileVersionText(QCoreApplication::applicationFilePath(), true);
    StatusPanels[0]->setText(QStringLiteral("主程序版本：") + version);
    StartUpdater(WindowHandle(this), version);
    // The updater's new-version report arrives on the main window's class.
    FPresence = std::make_unique<TWindowPresence>();
    // The handler is connected only when this window won the claim on its class name.
    if (FPresence->Claim(WindowClassNameOf(this)))
        connect(FPresence.get(), &TWindowPresence::TextReceived, this,
                [this](const QString &text) { ShowNewVersion(text); });
    return true;
}

void TFrmMain::FormShow() {
    // Without Start.html in the program folder, the browser stays empty.
    const QString start = FRoot + QStringLiteral("Start.html");
    if (QFileInfo::exists(start))
        WbMain->setSource(QUrl::fromLocalFile(start));
}

void TFrmMain::AddHelpGroup() {
    // The group is a top-level node, which TvMenusClick ignores; its children carry the codes
    // "help", "home" and "about" that OpenBuiltIn handles.
    TKTreeNode *group = TvMenus->Add(nullptr, QStringLiteral("帮助"));
    TvMenus->AddItem(group, QStringLiteral("帮助内容"), QStringLiteral("help"));
    TvMenus->AddItem(group, QStringLiteral("官方网站"), QStringLiteral("home"));
    TvMenus->AddItem(group, QStringLiteral("关于系统"), QStringLiteral("about"));
}

void TFrmMain::TvMenusClick(QTreeWidgetItem *item) {
    // Top-level nodes are groups, so a click opens something only for a child item.
    if (item == nullptr || item->parent() == nullptr)
        return;
    // What goes wrong in a module reaches the user, not the event loop.
    try {
        // An item without node info passes an empty code, which OpenModule answers with the
        // unknown-module message.
        OpenModule(TKTreeView::HasNodeInfo(item) ? TKTreeView::NodeInfoOf(item).Code : QString());
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
    } catch (const std::exception &error) {
        ShowErrorNote(QString::fromUtf8(error.what()));
    }
}

// The first entry whose code matches without regard to case wins; for example, the code "material"
// matches an entry "Material".
int TFrmMain::RightOf(const QString &code) const {
    for (const TRightInfo &info : FRightManager.RightInfos()) {
        if (info.ModuleCode.compare(code, Qt::CaseInsensitive) == 0)
            return info.Right;
    }
    return 0;
}

void TFrmMain::OpenModule(const QString &moduleCode) {
    // An empty code, or one missing from KnownModuleCodes, opens nothing and shows message 206.
    if (moduleCode.isEmpty() || !TextInArray(moduleCode, KnownModuleCodes)) {
        MsgBox(WindowHandle(this), UnknownModuleMessage);
        return;
    }
    // The code is lowercased only after the check, so the catalogue and built-in lookups always
    // see lowercase text.
    const QString code = moduleCode.toLower();
    if (FModuleManager && FModuleManager->IsStandardModule(code)) {
        const QString className = FModuleManager->ClassNameBy(code);
        // Returns null when no registered class has this name.
        QWidget *window = CreateWindowByClassName(className, this, code);
        if (window == nullptr) {
            ShowInfoNote(
                QStringLiteral("模块“%1”的窗口（%2）在此版本中尚未提供").arg(code, className));
            return;
        }
        // The rights are written as decimal text before InitWindow, and only to windows that
        // publish RightFlags.
        if (HasPublishedProperty(window, QStringLiteral("RightFlags")))
            SetPublishedProperty(window, QStringLiteral("RightFlags"),
                                 QString::number(RightOf(code)));
        FModuleManager->InitWindow(window, code);
        // The window deletes itself when closed, so the main window keeps no pointer to it.
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        // A dialog runs modally until it closes; any other window is shown application-modal and
        // this call returns at once.
        if (auto *dialog = qobject_cast<QDialog *>(window))
            ExecModal(dialog);
        else {
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
        }
        return;
    }
    // Built-in codes are tried only when the catalogue does not list the code as a standard
    // module.
    if (TextInArray(code, BuiltInModuleCodes))
        OpenBuiltIn(code);
    // A known code the catalogue lacks opens nothing.
}

// The trailing RaiseCommonError turns an error left by a library export into an ECmError, which
// TvMenusClick then shows.
void TFrmMain::OpenBuiltIn(const QString &code) {
    if (code == QLatin1String("modify_password"))
        ModifyPassword();
    else if (code == QLatin1String("right"))
        ShowRightManager();
    else if (code == QLatin1String("user_manager"))
        ShowUserManager();
    else if (code == QLatin1String("layoutsmith"))
        OpenLayoutsmith();
    else if (code == QLatin1String("system_log"))
        ShowLogViewer();
    else if (code == QLatin1String("help")) {
        const QString help = FRoot + QStringLiteral("help.html");
        // A missing help file and a failed open both produce the same error note.
        if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
            ShowErrorNote(QStringLiteral("无法打开帮助文件“%1”").arg(help));
    } else if (code == QLatin1String("home")) {
        const QString home = Config("Config", "HomePage");
        if (home.isEmpty())
            ShowInfoNote(
                QStringLiteral("没有设置官方网站的地址（config.ini 的 [Config] HomePage）"));
        else if (!QDesktopServices::openUrl(QUrl(home)))
            ShowErrorNote(QStringLiteral("无法打开“%1”").arg(home));
    } else if (code == QLatin1String("about"))
        ShowAboutWindow();
    RaiseCommonError();
}

// The designer library is loaded for each call and unloaded after its modal window returns.
void TFrmMain::OpenLayoutsmith() {
    // int ShowLayoutsmith(appHandle, mainWindow, userMode): the modal result.
    using TShowLayoutsmith = int (*)(std::uintptr_t, std::uintptr_t, bool);
    QLibrary library(FRoot + QStringLiteral("libLayoutsmith.so"));
    auto show = reinterpret_cast<TShowLayoutsmith>(library.resolve("ShowLayoutsmith"));
    // resolve returns null both when the library cannot be loaded and when it lacks the symbol;
    // errorString tells which.
    if (show == nullptr) {
        ShowErrorNote(QStringLiteral("无法载入界面设计器：%1").arg(library.errorString()));
        return;
    }
    // The modal result is not used.
    show(WindowHandle(qApp->activeWindow()), WindowHandle(this), true);
    library.unload();
}

void TFrmMain::ShowNewVersion(const QString &version) {
    StatusPanels[1]->setText(QStringLiteral("有新版本：") + version);
}

bool TFrmMain::WndProc(TMessage &message) {
    switch (message.Msg) {
    case CMM_OPENEDITOR: {
        // 0 is the answer for a missing editing record and for an editor that did not save.
        message.Result = 0;
        if (message.LParam == 0)
            return true;
        // The editor writes a new key into a copy; the sender's record stays.
        TEditingRecord copy(*reinterpret_cast<const TEditingInfo *>(message.LParam));
        // The sender receives 1 when ShowEditor returns true.
        message.Result = ShowEditor(WindowHandle(this), copy.Info()) ? 1 : 0;
        return true;
    }
    case CMM_PREVIEWEDITOR:
        // LParam is read as a zero-terminated UTF-16 text.
        EditorPreview(WindowHandle(this), reinterpret_cast<const char16_t *>(message.LParam));
        message.Result = 0;
        return true;
    case WM_COPYDATA:
        // The copy-data carries the new version's text; 1 acknowledges it.
        ShowNewVersion(CopyDataText(message));
        message.Result = 1;
        return true;
    // Returning false leaves every other message to the caller.
    default:
        return false;
    }
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == TvMenus && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // currentItem can be null; TvMenusClick returns at once in that case.
            TvMenusClick(TvMenus->currentItem());
            // The key is consumed so that the tree does not also handle it.
            return true;
        }
    }
    return TMessageWindow<QMainWindow>::eventFilter(watched, event);
}

void TFrmMain::closeEvent(QCloseEvent *event) {
    // Any answer other than 6 keeps the window open.
    if (FLoggedIn && AskYesNo(QStringLiteral("您确定要退出系统？")) != 6) {
        event->ignore();
        return;
    }
    if (FLoggedIn) {
        LogOut();
        FLoggedIn = false;
    }
    // The catalogue and the presence claim are released before the window accepts the close.
    FModuleManager.reset();
    FPresence.reset();
    event->accept();
}

// Each class registered here becomes reachable by its class name in OpenModule.
void RegisterClientWindowClasses() {
    RegisterWindowClass<TFrmCustomSort>();
    RegisterWindowClass<TFrmCustomOneToMany>();
    RegisterWindowClass<TFrmTaxPwd>();
    RegisterWindowClass<TFrmTransfer>();
    RegisterWindowClass<TFrmMaterial>();
    RegisterWindowClass<TFrmBooks>();
    RegisterWindowClass<TFrmConsultation>();
    RegisterWindowClass<TFrmComplaintProcess>();
}
