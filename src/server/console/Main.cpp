/*
 * The server console form: the constructor builds the tray icon with its menu, two fixed-position
 * group boxes for settings and for backup or restore, and a status memo, and wires their signals.
 * FormCreate must run afterwards; it registers the window class, fills the controls through
 * ReadSettings and shows the tray icon. Edits to the port or database name enable Save only while
 * FLoading is clear, so filling the controls from code never marks them changed. Backup and
 * restore go from ChooseFile and BtnBrowseClick to BtnExecuteClick, which calls RunMaintenance on
 * the shared engine and then refreshes the status. The close box only hides the window;
 * mniQuitClick sets FCanClose for one close() call so that closeEvent asks before quitting.
 */
#include "Main.h"

#include "CmAPI.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "KButtons.h"
#include "KCheckBox.h"
#include "KComboBox.h"
#include "KEdit.h"
#include "KMemo.h"
#include "MBForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

// Every child widget is placed at absolute pixel positions that fit inside this fixed 420 by 313
// client area.
constexpr int FormWidth = 420;
constexpr int FormHeight = 313;
constexpr int DefaultPort = 4305;
// Longest backup path read back (config values are otherwise cut shorter).
constexpr int BackupPathMax = 4096;
// Used when [Config] ServerWindow is absent; FormCreate registers the result as this window's
// class name.
constexpr char DefaultServerWindow[] = "{835AC090-645C-4BFF-BDEC-265DDBF7B3F9}";
// Used when [Config] AppName is absent; the name goes into the title, the tray tooltip, the
// balloon and the autostart entry name.
constexpr char DefaultAppName[] = "财务客户管理系统";

// def is passed through to CommonConfigValue as the fallback for a missing key.
QString Config(const char *section, const char *key, const QString &def = QString()) {
    return CommonConfigValue(section, key, def);
}
// Writes key into the [Server] section; a false result makes BtnSaveClick report the config file
// name.
bool SetServerConfig(const char *key, const QString &value) {
    const QString keyText = QString::fromLatin1(key);
    return SetConfig(u"Server", CommonArgument(keyText), CommonArgument(value));
}

// Backup opens a save dialog pre-filled with the proposed name, and restore allows only an
// existing file; the default suffix adds .bak to a typed name that has none. Returns empty when
// the dialog is cancelled or nothing is selected.
QString DialogFile(TMaintenanceOp op, const QString &proposed) {
    const QString filter = QStringLiteral("备份文件(*.bak)");
    QFileDialog dialog(nullptr, QString(), QString(), filter);
    dialog.setDefaultSuffix(QStringLiteral("bak"));
    if (op == TMaintenanceOp::Backup) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(proposed);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

} // namespace

// The console's picture in every size the package installs for the hicolor
// theme; the resources live in this static library, so they are registered
// here before the first use.
static QIcon ServerConsoleIcon() {
    Q_INIT_RESOURCE(ServerIcons);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/finance-server-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace serverconsole {

// port is the port the service actually listens on, not the configured one. The settings controls
// stay empty until FormCreate. ChooseFile defaults to DialogFile and can be replaced after
// construction.
TFrmMain::TFrmMain(TDataEngine &engine, int port, QWidget *parent)
    : QWidget(parent), FEngine(engine), FPort(port) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(FormWidth, FormHeight);
    setWindowIcon(ServerConsoleIcon());
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xE3, 0xE3, 0xE3));
    setPalette(colours);
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    setFont(font);
    ChooseFile = DialogFile;

    PmTray = new QMenu(this);
    PmTray->setObjectName(QStringLiteral("PmTray"));
    mniShow = PmTray->addAction(QStringLiteral("显示窗口(&S)"));
    mniShow->setObjectName(QStringLiteral("mniShow"));
    N1 = PmTray->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mniQuit = PmTray->addAction(QStringLiteral("退出(&Q)"));
    mniQuit->setObjectName(QStringLiteral("mniQuit"));
    connect(PmTray, &QMenu::aboutToShow, this, &TFrmMain::PmTrayPopup);
    connect(mniShow, &QAction::triggered, this, &TFrmMain::mniShowClick);
    connect(mniQuit, &QAction::triggered, this, &TFrmMain::mniQuitClick);

    TriMain = new QSystemTrayIcon(this);
    TriMain->setObjectName(QStringLiteral("TriMain"));
    TriMain->setIcon(ServerConsoleIcon());
    TriMain->setContextMenu(PmTray);
    connect(TriMain, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A plain click on the tray icon only brings back a hidden window; hiding it again
                // goes through the menu.
                if (reason == QSystemTrayIcon::Trigger && isHidden())
                    mniShowClick();
            });
    // Sampled once here; SetTrayAvailable can override it before FormCreate decides whether to
    // show the icon.
    FTrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();

    GroupBox1 = new QGroupBox(QStringLiteral("服务器设置"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 6, 404, 84);
    CbbPort = new TKComboBox(GroupBox1);
    CbbPort->setObjectName(QStringLiteral("CbbPort"));
    CbbPort->EditLabel()->SetCaption(QStringLiteral("端口"));
    CbbPort->setGeometry(72, 22, 110, 22);
    CbbPort->Add(QStringLiteral("4305"), QStringLiteral("4305"));
    CbbPort->Add(QStringLiteral("4306"), QStringLiteral("4306"));
    // Both setting edits route to SettingsChanged, which ignores changes made while FLoading is
    // set.
    connect(CbbPort, &QComboBox::currentIndexChanged, this, &TFrmMain::SettingsChanged);
    EdtDataBase = new TKEdit(GroupBox1);
    EdtDataBase->setObjectName(QStringLiteral("EdtDataBase"));
    EdtDataBase->EditLabel()->SetCaption(QStringLiteral("数据库名称"));
    EdtDataBase->SetLabelPosition(lpLeft);
    EdtDataBase->setGeometry(72, 52, 110, 22);
    connect(EdtDataBase, &QLineEdit::textEdited, this, &TFrmMain::SettingsChanged);
    ChkAutoRun = new TKCheckBox(GroupBox1);
    ChkAutoRun->setObjectName(QStringLiteral("ChkAutoRun"));
    ChkAutoRun->setText(QStringLiteral("开机启动(推荐)"));
    ChkAutoRun->setGeometry(200, 24, 120, 20);
    connect(ChkAutoRun, &QCheckBox::clicked, this, &TFrmMain::ChkAutoRunClick);
    BtnSave = new TKButton(GroupBox1);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->SetCaption(QStringLiteral("保存"));
    BtnSave->setGeometry(320, 50, 75, 24);
    connect(BtnSave, &TKButton::clicked, this, &TFrmMain::BtnSaveClick);

    GroupBox2 = new QGroupBox(QStringLiteral("数据库维护"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 96, 404, 110);
    RbBackup = new QRadioButton(QStringLiteral("备份数据库"), GroupBox2);
    RbBackup->setObjectName(QStringLiteral("RbBackup"));
    RbBackup->setGeometry(12, 20, 100, 20);
    RbBackup->setChecked(true);
    RbRestore = new QRadioButton(QStringLiteral("恢复数据库"), GroupBox2);
    RbRestore->setObjectName(QStringLiteral("RbRestore"));
    RbRestore->setGeometry(120, 20, 100, 20);
    // In the exclusive pair, RbBackup toggles whenever the choice changes, so this one connection
    // covers both buttons.
    connect(RbBackup, &QRadioButton::toggled, this, &TFrmMain::OperationChanged);
    EdtFileName = new TKEdit(GroupBox2);
    EdtFileName->setObjectName(QStringLiteral("EdtFileName"));
    EdtFileName->EditLabel()->SetCaption(QStringLiteral("备份文件"));
    EdtFileName->SetLabelPosition(lpLeft);
    EdtFileName->setGeometry(72, 46, 240, 22);
    EdtFileName->setReadOnly(true);
    BtnBrowse = new TKButton(GroupBox2);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    BtnBrowse->SetCaption(QStringLiteral("浏览"));
    BtnBrowse->setGeometry(320, 45, 75, 24);
    connect(BtnBrowse, &TKButton::clicked, this, &TFrmMain::BtnBrowseClick);
    EdtPwd = new TKEdit(GroupBox2);
    EdtPwd->setObjectName(QStringLiteral("EdtPwd"));
    EdtPwd->EditLabel()->SetCaption(QStringLiteral("访问密码"));
    EdtPwd->SetLabelPosition(lpLeft);
    EdtPwd->setGeometry(72, 76, 240, 22);
    EdtPwd->setEchoMode(QLineEdit::Password);
    EdtPwd->setText(QStringLiteral("908172"));
    EdtPwd->setEnabled(false);
    BtnExecute = new TKButton(GroupBox2);
    BtnExecute->setObjectName(QStringLiteral("BtnExecute"));
    BtnExecute->SetCaption(QStringLiteral("备份"));
    BtnExecute->setGeometry(320, 75, 75, 24);
    // Stays disabled until BtnBrowseClick leaves a file name in EdtFileName.
    BtnExecute->setEnabled(false);
    connect(BtnExecute, &TKButton::clicked, this, &TFrmMain::BtnExecuteClick);

    MmoInfo = new TKMemo(this);
    MmoInfo->setObjectName(QStringLiteral("MmoInfo"));
    MmoInfo->setGeometry(8, 214, 404, 92);
    MmoInfo->setReadOnly(true);
    MmoInfo->setEnabled(false);
}

TFrmMain::~TFrmMain() = default;

// The window class is registered before anything else. ReadSettings must come before the autostart
// query, because the entry name is built from FAppName.
void TFrmMain::FormCreate() {
    FRoot = GetAppPath();
    FServerWindow = Config("Config", "ServerWindow", QString::fromLatin1(DefaultServerWindow));
    SetWindowClassName(this, FServerWindow);
    ReadSettings();
    if (FTrayAvailable)
        TriMain->show();
    FCanClose = false;
    BtnSave->setEnabled(false);
    ChkAutoRun->setChecked(RunAtStartup(TRunMode::Query, FAppName + QStringLiteral("服务器"),
                                        QCoreApplication::applicationFilePath()));
    if (FTrayAvailable)
        TriMain->showMessage(FAppName, QStringLiteral("服务器启动成功"),
                             QSystemTrayIcon::Information, 1000);
}

// FLoading brackets the programmatic fills so they do not enable Save. The port box shows FPort,
// the port in force, even if the config holds a different one.
void TFrmMain::ReadSettings() {
    FLoading = true;
    FAppName = Config("Config", "AppName", QString::fromUtf8(DefaultAppName));
    setWindowTitle(FAppName + QStringLiteral(" - 服务器"));
    TriMain->setToolTip(windowTitle());
    CbbPort->SetText(QString::number(FPort));
    FDataBaseName = ConfiguredDataBaseName();
    EdtDataBase->setText(FDataBaseName);
    FIP = Config("Server", "Server", QStringLiteral("127.0.0.1"));
    FBackupTime = Config("Server", "BackupTime");
    FBackupPath = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("BackupPath"), QString(),
                                  BackupPathMax);
    FLoading = false;
    ShowStatus();
}

// Shows six fields from the members. It is called again after every change to FBackupTime or
// FBackupPath.
void TFrmMain::ShowStatus() {
    MmoInfo->setPlainText(
        QStringLiteral("服务器版本：%1\n数据库名称：%2\n数据库类型：%3\n服务器：%4\n最近备份：%"
                       "5\n备份路径：%6")
            .arg(FileVersionText(QCoreApplication::applicationFilePath(), true), FDataBaseName,
                 FEngine.description(), FIP, FBackupTime, FBackupPath));
}

void TFrmMain::SettingsChanged() {
    if (!FLoading)
        BtnSave->setEnabled(true);
}

void TFrmMain::OperationChanged() {
    BtnExecute->SetCaption(RbBackup->isChecked() ? QStringLiteral("备份") : QStringLiteral("恢复"));
}

// Accepts only 1 to 65535 after trimming: "4306" passes, while "0", "70000" and "abc" are
// rejected. The values are saved for the next start; FPort and FDataBaseName keep their current
// values.
void TFrmMain::BtnSaveClick() {
    const QString port = CbbPort->Text().trimmed();
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535) {
        ShowErrorNote(QStringLiteral("端口必须是 1 到 65535 之间的数字"));
        return;
    }
    // Port is written first, so if writing DataBase fails the new port is already stored.
    if (!SetServerConfig("Port", port) ||
        !SetServerConfig("DataBase", EdtDataBase->text().trimmed())) {
        ShowErrorNote(QStringLiteral("无法写入配置文件 %1").arg(ConfigFileName()));
        return;
    }
    BtnSave->setEnabled(false);
}

// Uses the same entry name and path as the query in FormCreate: checked writes the entry,
// unchecked deletes it.
void TFrmMain::ChkAutoRunClick(bool checked) {
    RunAtStartup(checked ? TRunMode::Write : TRunMode::Delete, FAppName + QStringLiteral("服务器"),
                 QCoreApplication::applicationFilePath());
}

void TFrmMain::BtnBrowseClick() {
    const TMaintenanceOp op =
        RbBackup->isChecked() ? TMaintenanceOp::Backup : TMaintenanceOp::Restore;
    // For example, today's date gives "yyyy-MM-dd.bak"; only the backup dialog uses this name.
    const QString proposed =
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak");
    QString file = ChooseFile ? ChooseFile(op, proposed) : QString();
    // A cancelled dialog keeps the previously chosen file, so Execute stays enabled if one is
    // already there.
    if (!file.isEmpty())
        EdtFileName->setText(file);
    BtnExecute->setEnabled(!EdtFileName->text().isEmpty());
}

void TFrmMain::BtnExecuteClick() {
    const bool backup = RbBackup->isChecked();
    const QString file = EdtFileName->text();
    if (file.isEmpty())
        return;
    try {
        // Confirmation is asked only for a restore over an existing database; any answer other
        // than 6 cancels. exists() can throw ECmError, which is reported instead.
        if (!backup && FEngine.exists(GetAppPath(), FDataBaseName) &&
            AskYesNo(QStringLiteral("本操作将会覆盖原数据库，您确定要继续吗？")) != 6)
            return;
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MmoInfo->setPlainText(backup ? QStringLiteral("正在备份数据库……")
                                 : QStringLiteral("正在恢复数据库……"));
    // RunMaintenance blocks the event loop, so the progress text is painted now or it would never
    // appear.
    MmoInfo->repaint();
    const TMaintenanceResult result = RunMaintenance(
        FEngine, backup ? TMaintenanceOp::Backup : TMaintenanceOp::Restore, FDataBaseName, file);
    QApplication::restoreOverrideCursor();
    if (!result.Ok) {
        // On failure the memo goes back from the progress text to the normal status; the chosen
        // file is kept so the operation can be retried.
        ShowStatus();
        ShowInfoNote(backup ? QStringLiteral("备份失败") : QStringLiteral("恢复失败"));
        return;
    }
    ShowInfoNote(backup ? QStringLiteral("备份成功") : QStringLiteral("恢复成功"));
    BtnExecute->setEnabled(false);
    // Backup time comes from the result, while the path is read back from the config, where
    // maintenance records it.
    FBackupTime = result.Time;
    FBackupPath = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("BackupPath"), QString(),
                                  BackupPathMax);
    ShowStatus();
    EdtFileName->clear();
}

// The answer is plain text, so the backup time and path are read back from the config to refresh
// the status.
QString TFrmMain::AnswerRequest(const QString &request) {
    const QString answer = AnswerMaintenanceRequest(FEngine, FDataBaseName, request);
    FBackupTime = Config("Server", "BackupTime");
    FBackupPath = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("BackupPath"), QString(),
                                  BackupPathMax);
    ShowStatus();
    return answer;
}

void TFrmMain::PmTrayPopup() {
    // A minimized window counts as not shown, so the menu offers to show it.
    const bool shown = isVisible() && !isMinimized();
    mniShow->setText(shown ? QStringLiteral("隐藏窗口(&H)") : QStringLiteral("显示窗口(&S)"));
}

void TFrmMain::mniShowClick() {
    // The same check as PmTrayPopup, so the action always matches the caption the menu showed.
    if (isVisible() && !isMinimized()) {
        HideWindow();
        return;
    }
    showNormal();
    // The window is re-centred on the primary screen's available area each time it is shown.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
}

void TFrmMain::mniQuitClick() {
    // FCanClose is set only for the duration of this close(), so a later close box goes back to
    // just hiding.
    FCanClose = true;
    close();
    FCanClose = false;
}

void TFrmMain::HideWindow() {
    // Without a notification area a hidden window could not be brought back, so it is minimized
    // instead.
    if (FTrayAvailable)
        hide();
    else
        showMinimized();
}

void TFrmMain::closeEvent(QCloseEvent *event) {
    if (FCanClose) {
        // Only an answer of 6 quits; the tray icon is hidden before quitting so it does not
        // linger.
        if (AskYesNo(QStringLiteral("关闭服务器会影响所有的客户端，您确定要退出服务器吗？")) == 6) {
            event->accept();
            TriMain->hide();
            QCoreApplication::quit();
        } else {
            event->ignore();
        }
        return;
    }
    // The close box only hides the window; unsaved edits are dropped.
    event->ignore();
    HideWindow();
    // Unsaved edits are replaced by the values in force; FLoading keeps these fills from
    // re-enabling Save.
    FLoading = true;
    EdtDataBase->setText(FDataBaseName);
    CbbPort->SetText(QString::number(FPort));
    FLoading = false;
    BtnSave->setEnabled(false);
}

void TFrmMain::EndSession() {
    // Does nothing when no handler is set.
    if (OnEndSession)
        OnEndSession();
}

} // namespace serverconsole
