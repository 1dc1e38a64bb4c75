#pragma once

// TFrmMain: the server console. It lives in the notification area (where the
// desktop has none it is an ordinary window that minimises instead of
// hiding), shows the status of the running service, saves the port and
// database name for the next start, switches starting with the desktop on
// and off, and backs up and restores the database.

#include "Autostart.h"
#include "DataEngine.h"
#include "ServerMaintenance.h"

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QRadioButton;
class QSystemTrayIcon;
class TKButton;
class TKCheckBox;
class TKComboBox;
class TKEdit;
class TKMemo;

// In a namespace of its own, so that a program that also shows the client's
// main window (the gallery) can hold both.
namespace serverconsole {

class TFrmMain : public QWidget {
    Q_OBJECT

public:
    // The engine of the running service (maintenance goes through it); the
    // port is the one in force.
    TFrmMain(TDataEngine &engine, int port, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Reads the settings, shows the tray icon with its balloon and the
    // autostart state. The window stays hidden.
    void FormCreate();

    QSystemTrayIcon *TriMain = nullptr;
    QMenu *PmTray = nullptr;
    QAction *mniShow = nullptr;
    QAction *N1 = nullptr;
    QAction *mniQuit = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    TKComboBox *CbbPort = nullptr;
    TKButton *BtnSave = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QRadioButton *RbBackup = nullptr;
    QRadioButton *RbRestore = nullptr;
    TKEdit *EdtFileName = nullptr;
    TKButton *BtnBrowse = nullptr;
    TKEdit *EdtPwd = nullptr;
    TKButton *BtnExecute = nullptr;
    TKEdit *EdtDataBase = nullptr;
    TKMemo *MmoInfo = nullptr;
    TKCheckBox *ChkAutoRun = nullptr;

    // Asks for the backup file (save dialog for a backup, open dialog for a
    // restore); empty when cancelled. Tests replace it.
    std::function<QString(TMaintenanceOp op, const QString &proposed)> ChooseFile;

    // Whether the desktop has a notification area; without one the close
    // box minimises the window.
    bool TrayAvailable() const { return FTrayAvailable; }
    void SetTrayAvailable(bool value) { FTrayAvailable = value; }

    // The texts of the tray menu as they are before it opens.
    void PmTrayPopup();
    void mniShowClick();
    void mniQuitClick();
    void BtnSaveClick();
    void BtnBrowseClick();
    void BtnExecuteClick();
    void ShowStatus();
    // Answers a maintenance request of another process (Server --backup /
    // --restore) and shows its result in the status.
    QString AnswerRequest(const QString &request);
    // The desktop session ends: the service stops without asking.
    void EndSession();

    // Called when the desktop session ends (stops the service).
    std::function<void()> OnEndSession;

    int Port() const { return FPort; }
    QString DataBaseName() const { return FDataBaseName; }
    QString BackupTime() const { return FBackupTime; }
    QString BackupPath() const { return FBackupPath; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ReadSettings();
    void SettingsChanged();
    void OperationChanged();
    void ChkAutoRunClick(bool checked);
    void HideWindow();

    TDataEngine &FEngine;
    QString FRoot;
    QString FAppName;
    bool FCanClose = false;
    int FPort = 0;
    QString FDataBaseName;
    QString FIP;
    QString FBackupTime;
    QString FBackupPath;
    QString FServerWindow;
    bool FTrayAvailable = false;
    // Set while the controls are filled from the settings.
    bool FLoading = false;
};

} // namespace serverconsole

using serverconsole::TFrmMain;
