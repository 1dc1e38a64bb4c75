// The client's main window against a real server: the start after a login,
// the module dispatch, the messages other deliverables send it and closing.
#include "CmAPI.h"
#include "CmClassRegistry.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "ConnectedServer.h"
#include "KTreeView.h"
#include "MBForm.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "presence/WindowPresence.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUuid>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A module window as the catalogue names it: records its rights and script.
class TFrmProbeModule : public TMessageWindow<QDialog> {
    Q_OBJECT
    Q_PROPERTY(int RightFlags READ RightFlags WRITE SetRightFlags)
    Q_PROPERTY(QString MappingFile READ MappingFile WRITE SetMappingFile)

public:
    // The code is logged as passed in: OpenModule("CLIENT") makes it log "create client".
    TFrmProbeModule(QWidget *owner, const QString &code) : TMessageWindow<QDialog>(owner) {
        Log.append(QStringLiteral("create ") + code);
    }
    int RightFlags() const { return FRightFlags; }
    // Every write is logged, so the order of create, rights and mapping in Log is the order in
    // which the main window sets them.
    void SetRightFlags(int value) {
        FRightFlags = value;
        Log.append(QStringLiteral("rights %1").arg(value));
    }
    QString MappingFile() const { return FMappingFile; }
    void SetMappingFile(const QString &value) {
        FMappingFile = value;
        Log.append(QStringLiteral("mapping ") + value);
    }
    // Shared by all instances and cleared in SetUp, so it can still be read after the window is
    // gone.
    static inline QStringList Log;

protected:
    // Answers the two messages the catalogue's script sends. Property items arrive as
    // CMM_SETPROPERTY and go through SetPropertyByMessage, whose result is returned to the sender;
    // the opentable command arrives as CMM_OPENTABLE. Returning false leaves every other message
    // to the base.
    bool WndProc(TMessage &message) override {
        if (message.Msg == CMM_SETPROPERTY) {
            message.Result = SetPropertyByMessage(this, message);
            return true;
        }
        if (message.Msg == CMM_OPENTABLE) {
            Log.append(QStringLiteral("open"));
            return true;
        }
        return false;
    }

private:
    int FRightFlags = -1;
    QString FMappingFile;
};

// The administrator's login preset, typing SuperAdministratorName and the password "1".
void AdminLogin(QDialog *window) {
    window->findChild<QComboBox *>(QStringLiteral("CbbUser"))
        ->setEditText(QString::fromUtf8(SuperAdministratorName));
    window->findChild<QLineEdit *>(QStringLiteral("EdtPwd"))->setText(QStringLiteral("1"));
    QMetaObject::invokeMethod(window, "BtnLoginClick");
}

// Two modules: Client, whose script sets the mapping file and then runs opentable, and books,
// whose class is never registered, for the note about a class not built yet.
const char Catalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Manager>
  <Module Code="Client" ClassName="TFrmProbeModule">
    <Item Type="property" Name="MappingFile" Param="Client.dm"/>
    <Item Type="command" Name="opentable" Param="1"/>
  </Module>
  <Module Code="books" ClassName="TFrmNotBuiltYet"/>
</Manager>
)";

class MainFormTest : public ConnectedServerTest {
protected:
    void SetUp() override {
        ConnectedServerTest::SetUp();
        // Written over Manager.xml in the program folder, where the main window's dispatch reads
        // it.
        ASSERT_TRUE(writeFile(GetAppPath() + QStringLiteral("Manager.xml"), Catalogue));
        // Registered by class name so the main window can create it from the catalogue; TearDown
        // unregisters it.
        RegisterWindowClass<TFrmProbeModule>();
        TFrmProbeModule::Log.clear();
        runSql(QStringLiteral("delete from t_log"));
        runSql(QStringLiteral("update t_employee set activated = 0"));
        InitCommonDLL(0);
        TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), &AdminLogin);
        FWindow = std::make_unique<TFrmMain>();
        ASSERT_TRUE(FWindow->FormCreate());
        TNoteRecorder::clear();
    }
    void TearDown() override {
        if (FWindow) {
            // Answer 6, which ClosingAsksAndLogsOut shows lets closing go ahead.
            TNoteRecorder::presetAnswer(6);
            FWindow->close();
            FWindow.reset();
        }
        UnregisterWindowClass(QStringLiteral("TFrmProbeModule"));
        ConnectedServerTest::TearDown();
    }
    QStringList topCaptions() const {
        QStringList captions;
        for (int i = 0; i < FWindow->TvMenus->topLevelItemCount(); ++i)
            captions.append(FWindow->TvMenus->topLevelItem(i)->text(0));
        return captions;
    }
    std::unique_ptr<TFrmMain> FWindow;
};

// Checks that help is the last top group, with three children from help to about, that the version
// is in the first panel and that the rights are loaded.
TEST_F(MainFormTest, StartFillsMenusHelpGroupCaptionAndVersion) {
    const QStringList top = topCaptions();
    ASSERT_GE(top.size(), 2);
    EXPECT_EQ(top.last(), QStringLiteral("帮助"));
    const TKTreeNode *help = FWindow->TvMenus->topLevelItem(top.size() - 1);
    ASSERT_EQ(help->childCount(), 3);
    EXPECT_EQ(TKTreeView::NodeInfoOf(help->child(0)).Code, QStringLiteral("help"));
    EXPECT_EQ(TKTreeView::NodeInfoOf(help->child(2)).Code, QStringLiteral("about"));
    EXPECT_TRUE(FWindow->StatusPanels[0]->text().startsWith(QStringLiteral("主程序版本：")));
    EXPECT_TRUE(FWindow->RightManager().Loaded());
    // The log was cleared in SetUp, so the single entry is this start's login.
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_log where activity like "
                                         "'%登录系统'")),
              QStringLiteral("1"));
}

TEST_F(MainFormTest, DispatchOpensCatalogueModulesAndRefusesUnknownCodes) {
    // The probe's modal show records whether the window is visible at that point, after the script
    // has run.
    TNoteRecorder::presetModal(QStringLiteral("TFrmProbeModule"), [](QDialog *window) {
        TFrmProbeModule::Log.append(window->isVisible() ? QStringLiteral("shown")
                                                        : QStringLiteral("hidden"));
    });
    FWindow->OpenModule(QStringLiteral("CLIENT"));
    // The super administrator holds every right on the client module.
    ASSERT_EQ(TFrmProbeModule::Log.size(), 5);
    EXPECT_EQ(TFrmProbeModule::Log[0], QStringLiteral("create client"));
    // Compared with RightOf so the check holds whatever rights the administrator has loaded.
    EXPECT_EQ(TFrmProbeModule::Log[1], QStringLiteral("rights %1").arg(FWindow->RightOf("client")));
    EXPECT_EQ(TFrmProbeModule::Log.mid(2),
              (QStringList{QStringLiteral("mapping Client.dm"), QStringLiteral("open"),
                           QStringLiteral("shown")}));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());

    // Unknown and empty codes are told with message 206; a known code the
    // catalogue lacks opens nothing; a class not built yet is said so.
    for (const QString &code : {QStringLiteral("nonsense"), QString()}) {
        TNoteRecorder::clear();
        FWindow->OpenModule(code);
        // Each code must give exactly one note.
        EXPECT_EQ(TNoteRecorder::records().size(), 1) << code.toStdString();
    }
    TNoteRecorder::clear();
    FWindow->OpenModule(QStringLiteral("change"));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    // books names an unregistered class; its single note carries the class name.
    FWindow->OpenModule(QStringLiteral("books"));
    ASSERT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_TRUE(TNoteRecorder::last().Text.contains(QStringLiteral("TFrmNotBuiltYet")));
}

TEST_F(MainFormTest, GroupNodesOpenNothing) {
    // Top item 0 is a group node; clicking it must neither open a module nor show a note.
    TKTreeNode *group = FWindow->TvMenus->topLevelItem(0);
    emit FWindow->TvMenus->itemClicked(group, 0);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    EXPECT_TRUE(TFrmProbeModule::Log.isEmpty());
}

TEST_F(MainFormTest, MessagesOfOtherDeliverables) {
    // 45161 without a record does nothing and answers 0.
    EXPECT_EQ(SendWindowMessage(FWindow.get(), CMM_OPENEDITOR, 0, 0), 0);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    // The updater's report, by window message and across processes.
    SendCopyDataText(FWindow.get(), QStringLiteral("1.0.0.9"));
    EXPECT_EQ(FWindow->StatusPanels[1]->text(), QStringLiteral("有新版本：1.0.0.9"));
    // The main window is found by its class name.
    EXPECT_EQ(FindMainWindow(), FWindow.get());

    // The updater, another process, reaches the window through its class.
    const QString mainClass = WindowClassNameOf(FWindow.get());
    QThread *updater = QThread::create(
        [mainClass] { TWindowPresence::SendText(mainClass, QStringLiteral("1.0.1.0"), 5000); });
    updater->start();
    // Waits in steps of 10 ms, up to 500 of them, handling events, until the panel no longer ends
    // with the older version.
    for (int i = 0; i < 500 && FWindow->StatusPanels[1]->text().endsWith("1.0.0.9"); ++i)
        QTest::qWait(10);
    // Joined before deletion so the thread object outlives its run.
    updater->wait();
    delete updater;
    EXPECT_EQ(FWindow->StatusPanels[1]->text(), QStringLiteral("有新版本：1.0.1.0"));
}

TEST_F(MainFormTest, ClosingAsksAndLogsOut) {
    // Answer 7 refuses the question: close returns false and no exit is logged; with answer 6 the
    // second close goes through and logs one exit.
    TNoteRecorder::presetAnswer(7);
    EXPECT_FALSE(FWindow->close());
    EXPECT_TRUE(selectRows(QStringLiteral("select activity from t_log where activity like "
                                          "'%退出系统'"))
                    .isEmpty());
    TNoteRecorder::presetAnswer(6);
    EXPECT_TRUE(FWindow->close());
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_log where activity like "
                                         "'%退出系统'")),
              QStringLiteral("1"));
    // Reset here so TearDown does not close the window a second time.
    FWindow.reset();
}

// The layout designer: the library loaded by name, shown in user mode, a
// mapping opened from its tree and previewed through this window's 45195,
// unloaded; twice in one run.
QStringList LayoutsmithSeen;

// Logs the editor's class and its PreviewMode property as the editor is shown.
void RecordEditorPreview(QDialog *editor) {
    LayoutsmithSeen.append(QString::fromLatin1(editor->metaObject()->className()) +
                           QStringLiteral(" preview=") +
                           editor->property("PreviewMode").toString());
}

// Logs UserMode, opens the first mapping of the left tree, previews it and then logs the open
// mapping file; with no tree or an empty one only UserMode is logged and the comparison fails.
void DriveLayoutsmith(QDialog *window) {
    LayoutsmithSeen.append(window->property("UserMode").toString());
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TvLeft"));
    if (tree == nullptr || tree->topLevelItemCount() == 0)
        return;
    tree->setCurrentItem(tree->topLevelItem(0));
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    // Set before the preview action, because that action shows the editor modally.
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &RecordEditorPreview);
    window->findChild<QAction *>(QStringLiteral("mniPreview"))->trigger();
    LayoutsmithSeen.append(window->property("MappingFileName").toString());
}

TEST_F(MainFormTest, LayoutDesignerLoadedTwicePreviewsThroughTheMainWindow) {
    // The library and the mapping are copied from the build folder into the program folder, where
    // the main window loads the designer.
    const QString library = GetAppPath() + QStringLiteral("libLayoutsmith.so");
    const QString mapping = GetAppPath() + QStringLiteral("Profiles/Client.dm");
    ASSERT_TRUE(writeFile(library, readFile(binDir() + QStringLiteral("/libLayoutsmith.so"))));
    ASSERT_TRUE(writeFile(mapping, readFile(binDir() + QStringLiteral("/Profiles/Client.dm"))));
    LayoutsmithSeen.clear();
    // Two rounds show that the designer loads again after it is unloaded; after each round no
    // top-level widget of its class may remain.
    for (int round = 0; round < 2; ++round) {
        TNoteRecorder::presetModal(QStringLiteral("TFrmLayoutsmith"), &DriveLayoutsmith);
        FWindow->OpenModule(QStringLiteral("layoutsmith"));
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_STRNE(widget->metaObject()->className(), "TFrmLayoutsmith");
    }
    const QStringList once{QStringLiteral("true"),
                           QStringLiteral("TFrmEditorContainer preview=true"), mapping};
    EXPECT_EQ(LayoutsmithSeen, once + once);
    EXPECT_TRUE(TNoteRecorder::records().isEmpty())
        << TNoteRecorder::texts().join(u'|').toStdString();

    // Without the library the user is told, and nothing else happens.
    ASSERT_TRUE(QFile::remove(library));
    FWindow->OpenModule(QStringLiteral("layoutsmith"));
    ASSERT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_TRUE(TNoteRecorder::last().Text.startsWith(QStringLiteral("无法载入界面设计器")));
}

// A client does not start a server while one answers for the server's class.
TEST(MainFormServerStart, NoSecondServer) {
    QTemporaryDir root;
    const QString saved = GetAppPath();
    SetAppPath(root.path());
    // A fresh class name, so no server already running answers for it.
    const QString serverClass = QUuid::createUuid().toString();
    ASSERT_TRUE(writeFile(GetAppPath() + QStringLiteral("config.ini"),
                          QStringLiteral("[Config]\nServerWindow=%1\n").arg(serverClass).toUtf8()));
    // No server program in the folder: nothing to start.
    EXPECT_FALSE(TFrmMain::StartServerIfAbsent(GetAppPath()));
    // A "server" that only records being started.
    ASSERT_TRUE(writeFile(GetAppPath() + QStringLiteral("Server"),
                          "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started\"\n"));
    // Owner execute permission lets StartServerIfAbsent run the script.
    QFile::setPermissions(GetAppPath() + QStringLiteral("Server"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // While this presence holds the server's class, nothing is started; once it is released, the
    // script is started.
    TWindowPresence running;
    ASSERT_TRUE(running.Claim(serverClass));
    EXPECT_FALSE(TFrmMain::StartServerIfAbsent(GetAppPath()));
    running.Release();
    EXPECT_TRUE(TFrmMain::StartServerIfAbsent(GetAppPath()));
    // Off a desktop (the tests' offscreen platform) the server starts headless.
    const QString started = GetAppPath() + QStringLiteral("started");
    // Polls for up to 20 seconds until the script has written a whole line.
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
        if (readFile(started).endsWith('\n'))
            break;
        QThread::msleep(10);
    }
    // The script writes its arguments, so the file holds the arguments the server was started
    // with.
    EXPECT_EQ(readFile(started).trimmed(), QByteArray("--headless"));
    SetAppPath(saved);
}

// On a desktop the console starts, hidden in the notification area.
TEST(MainFormServerStart, ConsoleOnADesktopHeadlessElsewhere) {
    // xcb and wayland-egl count as desktops and get no arguments, while offscreen and minimal get
    // --headless.
    EXPECT_EQ(TFrmMain::ServerStartArguments(QStringLiteral("xcb")), QStringList());
    EXPECT_EQ(TFrmMain::ServerStartArguments(QStringLiteral("wayland-egl")), QStringList());
    EXPECT_EQ(TFrmMain::ServerStartArguments(QStringLiteral("offscreen")),
              QStringList{QStringLiteral("--headless")});
    EXPECT_EQ(TFrmMain::ServerStartArguments(QStringLiteral("minimal")),
              QStringList{QStringLiteral("--headless")});
}

} // namespace

#include "MainForm_test.moc"
