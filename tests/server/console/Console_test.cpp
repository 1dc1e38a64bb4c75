// The server console: settings shown and saved for the next start, the close
// box that only hides, quitting with its question, the tray menu, and backup
// and restore through the window with their notes and status.
#include "Autostart.h"
#include "CmAPI.h"
#include "DatabaseSetup.h"
#include "KButtons.h"
#include "KCheckBox.h"
#include "KComboBox.h"
#include "KEdit.h"
#include "KMemo.h"
#include "MBForm.h"
#include "Main.h"
#include "SqliteDataEngine.h"
#include "SqliteEngine.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a temporary application folder with its own config.ini, a private config home,
// and a console window on port 4305.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FSavedPath = GetAppPath();
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Pointing XDG_CONFIG_HOME into the temporary folder keeps anything written under the
        // user's config home, such as the autostart entry, out of the real one.
        qputenv("XDG_CONFIG_HOME", (FDir.path() + QStringLiteral("/home-config")).toUtf8());
        SetAppPath(FDir.path());
        // config.ini must exist before the window is built, because FormCreate reads it to fill
        // the fields and the status.
        ASSERT_TRUE(testsupport::writeFile(
            GetAppPath() + QStringLiteral("config.ini"),
            "[Config]\nAppName=测试系统\n[Server]\nServer=10.0.0.5\nPort=4305\n"
            "DataBase=finance\nBackupTime=\nBackupPath=\n"));
        dbsetup::setScriptFolder(testsupport::sourceDir() + QStringLiteral("/data/sql"));
        // Notes are recorded without windows, so questions take their answers from presetAnswer
        // instead of waiting for a user.
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
        TNoteRecorder::clearAnswers();
        FWindow = std::make_unique<TFrmMain>(FEngine, 4305);
        FWindow->FormCreate();
    }
    void TearDown() override {
        // The window goes first, while the engine it was given and the temporary folder still
        // exist.
        FWindow.reset();
        dbsetup::setScriptFolder(QString());
        SetAppPath(FSavedPath);
        // An empty saved value restores the variable by removing it, not by setting it to an empty
        // string.
        if (FSavedConfigHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", FSavedConfigHome);
        TNoteRecorder::clear();
        TNoteRecorder::clearAnswers();
    }

    // The status text shown in the window's info box.
    QString status() const { return FWindow->MmoInfo->toPlainText(); }
    QString config(const char *key) const {
        return ReadConfigValue(QStringLiteral("Server"), QString::fromLatin1(key), QString(), 4096);
    }
    // Rows of t_log whose activity is the text.
    int logRows(const QString &activity) {
        // Opens a separate connection and releases it at once; a connection left open counts as a
        // held session and makes a restore fail.
        auto connection = FEngine.connect(GetAppPath(), QStringLiteral("finance"));
        const int count = static_cast<TSqliteDatabase *>(connection.get())
                              ->run(QStringLiteral("select count(*) from t_log where activity = %1")
                                        .arg(QuotedStr(activity)))
                              .Rows[0][0]
                              .toInt();
        FEngine.release(std::move(connection));
        return count;
    }
    void addLog(const QString &activity) {
        auto connection = FEngine.connect(GetAppPath(), QStringLiteral("finance"));
        static_cast<TSqliteDatabase *>(connection.get())
            ->run(QStringLiteral("insert into t_log(id, activity) values (newid(), %1)")
                      .arg(QuotedStr(activity)));
        FEngine.release(std::move(connection));
    }
    // Chooses the operation and the file as a user would and runs it.
    void execute(bool backup, const QString &file) {
        (backup ? FWindow->RbBackup : FWindow->RbRestore)->setChecked(true);
        FWindow->ChooseFile = [file](TMaintenanceOp, const QString &) { return file; };
        FWindow->BtnBrowse->Click();
        ASSERT_TRUE(FWindow->BtnExecute->isEnabled());
        FWindow->BtnExecute->Click();
    }

    // Declaration order matters: FWindow is destroyed before FEngine, and FDir last of all.
    QTemporaryDir FDir;
    QString FSavedPath;
    QByteArray FSavedConfigHome;
    TSqliteEngine FEngine;
    std::unique_ptr<TFrmMain> FWindow;
};

// The window starts hidden with the status taken from config.ini; Save and Execute stay disabled
// until something changes or a file is chosen.
TEST_F(ConsoleTest, StartsHiddenWithItsStatus) {
    EXPECT_TRUE(FWindow->isHidden());
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("测试系统 - 服务器"));
    EXPECT_TRUE(status().contains(QStringLiteral("数据库名称：finance")));
    EXPECT_TRUE(status().contains(QStringLiteral("数据库类型：SQLite 3.")));
    EXPECT_TRUE(status().contains(QStringLiteral("服务器：10.0.0.5")));
    EXPECT_EQ(FWindow->CbbPort->Text(), QStringLiteral("4305"));
    EXPECT_FALSE(FWindow->BtnSave->isEnabled());
    EXPECT_FALSE(FWindow->BtnExecute->isEnabled());
    EXPECT_FALSE(FWindow->EdtPwd->isEnabled());
    EXPECT_EQ(FWindow->EdtPwd->text(), QStringLiteral("908172"));
}

// Index 1 of the port box gives 4306 and the typed 2 extends the name to finance2; both go to
// config.ini, yet the status and the reopened window keep 4305 and finance.
TEST_F(ConsoleTest, SavedPortIsNotThePortInForceWhenShownAgain) {
    FWindow->mniShowClick();
    FWindow->CbbPort->setCurrentIndex(1);
    EXPECT_TRUE(FWindow->BtnSave->isEnabled());
    QTest::keyClicks(FWindow->EdtDataBase, QStringLiteral("2"));
    FWindow->BtnSave->Click();
    EXPECT_FALSE(FWindow->BtnSave->isEnabled());
    EXPECT_EQ(config("Port"), QStringLiteral("4306"));
    EXPECT_EQ(config("DataBase"), QStringLiteral("finance2"));
    // The status keeps what is in force.
    EXPECT_TRUE(status().contains(QStringLiteral("数据库名称：finance\n")));
    FWindow->close();
    FWindow->mniShowClick();
    EXPECT_EQ(FWindow->CbbPort->Text(), QStringLiteral("4305"));
    EXPECT_EQ(FWindow->EdtDataBase->text(), QStringLiteral("finance"));
}

TEST_F(ConsoleTest, CloseBoxOnlyHidesAndDropsUnsavedEdits) {
    // Both cases run in turn: with a tray the window hides, without one it minimises.
    for (const bool tray : {true, false}) {
        FWindow->SetTrayAvailable(tray);
        FWindow->mniShowClick();
        QTest::keyClicks(FWindow->EdtDataBase, QStringLiteral("x"));
        EXPECT_TRUE(FWindow->BtnSave->isEnabled());
        // close returns false because the close is refused; the unsaved name edit is dropped and
        // no note is shown.
        EXPECT_FALSE(FWindow->close());
        // Without a notification area the window minimises instead.
        EXPECT_EQ(FWindow->isHidden(), tray);
        EXPECT_EQ(FWindow->isMinimized(), !tray);
        EXPECT_EQ(FWindow->EdtDataBase->text(), QStringLiteral("finance"));
        EXPECT_FALSE(FWindow->BtnSave->isEnabled());
        EXPECT_TRUE(TNoteRecorder::texts().isEmpty());
    }
    EXPECT_EQ(config("DataBase"), QStringLiteral("finance"));
}

// With answer 7 preset the quit is not carried out and the window stays visible; with 6 it hides.
TEST_F(ConsoleTest, QuittingAsksFirst) {
    FWindow->mniShowClick();
    TNoteRecorder::presetAnswer(7);
    FWindow->mniQuit->trigger();
    EXPECT_TRUE(FWindow->isVisible());
    EXPECT_EQ(TNoteRecorder::last().Text,
              QStringLiteral("关闭服务器会影响所有的客户端，您确定要退出服务器吗？"));
    TNoteRecorder::presetAnswer(6);
    FWindow->mniQuit->trigger();
    EXPECT_FALSE(FWindow->isVisible());
}

TEST_F(ConsoleTest, TrayMenuShowsAndHides) {
    FWindow->SetTrayAvailable(true);
    // PmTrayPopup sets the caption of mniShow from the window's current visibility before the menu
    // is used.
    FWindow->PmTrayPopup();
    EXPECT_EQ(FWindow->mniShow->text(), QStringLiteral("显示窗口(&S)"));
    FWindow->mniShow->trigger();
    EXPECT_TRUE(FWindow->isVisible());
    FWindow->PmTrayPopup();
    EXPECT_EQ(FWindow->mniShow->text(), QStringLiteral("隐藏窗口(&H)"));
    FWindow->mniShow->trigger();
    EXPECT_TRUE(FWindow->isHidden());
    EXPECT_EQ(FWindow->mniQuit->text(), QStringLiteral("退出(&Q)"));
}

// The tray and the window show the system's own server picture, in every
// size the package installs for the icon theme, rather than a style's icon.
TEST_F(ConsoleTest, TrayAndWindowShowTheServerIcon) {
    // Every icon-theme size listed must be present in the tray icon.
    const QList<QSize> sizes = FWindow->TriMain->icon().availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    const QImage tray = FWindow->TriMain->icon().pixmap(QSize(32, 32)).toImage();
    // The tray and window icons must render the same 32x32 image.
    const QImage window = FWindow->windowIcon().pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(tray.isNull());
    EXPECT_EQ(tray.convertToFormat(QImage::Format_ARGB32),
              window.convertToFormat(QImage::Format_ARGB32));
    // The picture's green ground, not a style's computer symbol.
    EXPECT_EQ(tray.pixelColor(3, 16).rgb() & 0xFFFFFF, 0x17755Au);
}

// The backup file name holds a space, non-Latin text and an apostrophe, checking that such paths
// reach both the backup and the restore unchanged.
TEST_F(ConsoleTest, BackupAndRestoreThroughTheWindow) {
    addLog(QStringLiteral("in the backup"));
    const QString file = FDir.path() + QStringLiteral("/备份 O'Neil.bak");
    execute(true, file);
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("备份成功"));
    // After a successful backup the file field is cleared and Execute disabled, and the backup
    // time is written to config.ini.
    EXPECT_TRUE(FWindow->EdtFileName->text().isEmpty());
    EXPECT_FALSE(FWindow->BtnExecute->isEnabled());
    EXPECT_TRUE(status().contains(QStringLiteral("备份路径：") + file)) << status().toStdString();
    EXPECT_FALSE(config("BackupTime").isEmpty());

    addLog(QStringLiteral("after the backup"));
    TNoteRecorder::clear();
    // Answer 7 declines the overwrite question, so the only note is the question and the later row
    // is still there.
    TNoteRecorder::presetAnswer(7);
    execute(false, file);
    EXPECT_EQ(FWindow->BtnExecute->Caption(), QStringLiteral("恢复"));
    // Declined: nothing happens.
    EXPECT_EQ(TNoteRecorder::texts(),
              QStringList{QStringLiteral("本操作将会覆盖原数据库，您确定要继续吗？")});
    EXPECT_EQ(logRows(QStringLiteral("after the backup")), 1);

    // Answer 6 accepts; the restore replaces the database with the backed-up one, removing the
    // later row.
    TNoteRecorder::presetAnswer(6);
    FWindow->BtnExecute->Click();
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("恢复成功"));
    EXPECT_EQ(logRows(QStringLiteral("after the backup")), 0);
    EXPECT_EQ(logRows(QStringLiteral("in the backup")), 1);
    EXPECT_TRUE(status().contains(QStringLiteral("最近备份：") + config("BackupTime")));
    EXPECT_TRUE(status().contains(QStringLiteral("备份路径：") + file));
}

// When the configured database does not exist yet, the restore creates it without asking first.
TEST_F(ConsoleTest, RestoreOntoAMissingDatabaseDoesNotAsk) {
    addLog(QStringLiteral("x"));
    const QString file = FDir.path() + QStringLiteral("/a.bak");
    execute(true, file);
    // A console whose database does not exist yet.
    ASSERT_TRUE(WriteConfigValue(QStringLiteral("Server"), QStringLiteral("DataBase"),
                                 QStringLiteral("fresh")));
    // A new window is needed because the database name is read from config.ini only when the
    // window is created.
    FWindow = std::make_unique<TFrmMain>(FEngine, 4305);
    FWindow->FormCreate();
    TNoteRecorder::clear();
    execute(false, file);
    EXPECT_EQ(TNoteRecorder::texts(), QStringList{QStringLiteral("恢复成功")});
    EXPECT_TRUE(FEngine.exists(GetAppPath(), QStringLiteral("fresh")));
}

TEST_F(ConsoleTest, RestoreWithAClientConnectedFailsAndKeepsTheData) {
    addLog(QStringLiteral("old"));
    const QString file = FDir.path() + QStringLiteral("/a.bak");
    execute(true, file);
    addLog(QStringLiteral("new"));
    const QString time = config("BackupTime");
    // This open connection acts as a client session, so the restore fails and the data and the
    // backup time stay as they were.
    auto session = FEngine.connect(GetAppPath(), QStringLiteral("finance"));
    TNoteRecorder::clear();
    TNoteRecorder::presetAnswer(6);
    execute(false, file);
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("恢复失败"));
    // The session is released before logRows, whose own connection would otherwise not be the only
    // one.
    FEngine.release(std::move(session));
    EXPECT_EQ(logRows(QStringLiteral("new")), 1);
    EXPECT_EQ(config("BackupTime"), time);
    // A file that is no backup fails the same way.
    ASSERT_TRUE(testsupport::writeFile(FDir.path() + QStringLiteral("/junk.bak"), "junk"));
    TNoteRecorder::presetAnswer(6);
    execute(false, FDir.path() + QStringLiteral("/junk.bak"));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("恢复失败"));
    EXPECT_EQ(logRows(QStringLiteral("new")), 1);
}

// Clicking the box writes the autostart file; a window created afterwards reads the box's state
// from that file, and clicking again removes it.
TEST_F(ConsoleTest, AutorunCheckBoxWritesAndRemovesTheEntry) {
    EXPECT_FALSE(FWindow->ChkAutoRun->isChecked());
    FWindow->ChkAutoRun->click();
    EXPECT_TRUE(QFileInfo::exists(AutostartFileName()));
    FWindow = std::make_unique<TFrmMain>(FEngine, 4305);
    FWindow->FormCreate();
    EXPECT_TRUE(FWindow->ChkAutoRun->isChecked());
    FWindow->ChkAutoRun->click();
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
}

} // namespace
