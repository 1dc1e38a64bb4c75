// The common library as a host uses it: linked, and called through its C
// interface only. The library holds its own connection and session; the
// program folder and the note recorder are shared with this program.
#include "CommonExports.h"
#include "CommonTestSupport.h"
#include "KTreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>

using namespace commontest;

namespace {

// The pointer lives only as long as the QString, so callers pass it within one full expression; a
// temporary such as utf16(QStringLiteral("Test")) inside a SetConfig call lives until that call
// returns.
const char16_t *utf16(const QString &text) {
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// A null pointer from the library becomes a null QString, which compares equal to QString() in the
// expectations below.
QString text(const char16_t *value) {
    return value != nullptr ? QString::fromUtf16(value) : QString();
}

// An empty result means the library's last call recorded no error.
QString lastError() {
    return text(CommonLastError());
}

// The top-level window of a class made by the library (found by name: its
// class is the library's own copy).
QWidget *topLevelOf(const char *className) {
    // QObject::inherits compares meta-object class names, so this finds a class compiled into the
    // library even though this program's copy of that class is a different type.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    }
    // Returns nullptr when no visible top-level window of that class is open.
    return nullptr;
}

// Plays a user at the library's login window, by names only.
template <const char16_t *Name, const char16_t *Password> void typeLogin(QDialog *window) {
    auto *user = window->findChild<QComboBox *>(QStringLiteral("CbbUser"));
    auto *pwd = window->findChild<QLineEdit *>(QStringLiteral("EdtPwd"));
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pwd, nullptr);
    user->setEditText(QString::fromUtf16(Name));
    pwd->setText(QString::fromUtf16(Password));
    // The login button's slot is called by name, so the dialog's own login logic runs as if the
    // button had been pressed.
    QMetaObject::invokeMethod(window, "BtnLoginClick");
}

// Template arguments of typeLogin and loginAs must have static storage, so the names and passwords
// are namespace-scope arrays. Secret matches the password whose digest CommonServerTest seeds, and
// AdminPassword is the super administrator's "1".
constexpr char16_t AdminName[] = u"超级管理员";
constexpr char16_t AdminPassword[] = u"1";
constexpr char16_t ZhangName[] = u"张三";
constexpr char16_t Secret[] = u"secret";

class CommonExportsTest : public CommonServerTest {
protected:
    // The Messages section is erased before InitCommonDLL, so the library's message table starts
    // empty and any code without its own setMessage shows the fallback text.
    void SetUp() override {
        CommonServerTest::SetUp();
        EraseConfigSection(QStringLiteral("Messages"));
        InitCommonDLL(0);
    }
    // Logs in through the library's own window.
    template <const char16_t *Name, const char16_t *Password> bool loginAs() {
        // The preset runs typeLogin when the library opens TFrmLogin modally, and Login then
        // answers whether that window accepted the user.
        TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), &typeLogin<Name, Password>);
        return Login();
    }
    // The config key is the code in decimal, e.g. code 206 becomes key "206" in section Messages.
    static void setMessage(int code, const QString &value) {
        WriteConfigValue(QStringLiteral("Messages"), QString::number(code), value);
    }
};

// Which box a code selects, and what MsgBox answers when a question is
// answered yes.
struct TMsgCase {
    // Names the generated test instance.
    const char *Name;
    int Code;
    // The icon kind that MsgBox is expected to record.
    int Kind;
    // What MsgBox must return, with ID_YES preset only for question kinds.
    int Result;
};

PRINT_CASE_BY_NAME(TMsgCase)

class MsgBoxTest : public CommonExportsTest, public ::testing::WithParamInterface<TMsgCase> {};

} // namespace

// setMessage is followed by a second InitCommonDLL because the message table is read at init, as
// ASecondInitReplacesTheMessageTable shows.
TEST_P(MsgBoxTest, TheCodeRangeChoosesTheBox) {
    const TMsgCase &c = GetParam();
    setMessage(c.Code, QStringLiteral("消息 %1").arg(c.Code));
    InitCommonDLL(0);
    // Only a question takes an answer; the other boxes return ID_NO without one.
    if (c.Kind == MB_ICONQUESTION)
        TNoteRecorder::presetAnswer(ID_YES);
    EXPECT_EQ(MsgBox(0, c.Code), c.Result);
    EXPECT_EQ(TNoteRecorder::records(),
              QList<TNoteRecord>({{c.Kind, QStringLiteral("消息 %1").arg(c.Code)}}));
    EXPECT_EQ(lastError(), QString());
}

// By these cases, codes up to 99 (including 0 and negatives) give information, exactly 100 and 200
// give questions, 101..199 and 201..299 give errors, and 300 and above (300, 4000) give questions.
INSTANTIATE_TEST_SUITE_P(Codes, MsgBoxTest,
                         ::testing::Values(TMsgCase{"Zero", 0, MB_ICONINFORMATION, ID_NO},
                                           TMsgCase{"Negative", -3, MB_ICONINFORMATION, ID_NO},
                                           TMsgCase{"C99", 99, MB_ICONINFORMATION, ID_NO},
                                           TMsgCase{"C100", 100, MB_ICONQUESTION, ID_YES},
                                           TMsgCase{"C101", 101, MB_ICONERROR, ID_NO},
                                           TMsgCase{"C199", 199, MB_ICONERROR, ID_NO},
                                           TMsgCase{"C200", 200, MB_ICONQUESTION, ID_YES},
                                           TMsgCase{"C201", 201, MB_ICONERROR, ID_NO},
                                           TMsgCase{"C206", 206, MB_ICONERROR, ID_NO},
                                           TMsgCase{"C299", 299, MB_ICONERROR, ID_NO},
                                           TMsgCase{"C300", 300, MB_ICONQUESTION, ID_YES},
                                           TMsgCase{"C4000", 4000, MB_ICONQUESTION, ID_YES}),
                         testsupport::CaseName());

// Neither 150 nor 350 is in the table, so each shows the fallback text with its range's icon. With
// no preset answer the question for 350 returns ID_NO, like the error for 150.
TEST_F(CommonExportsTest, AMissingCodeShowsTheFallbackTextInItsRangesBox) {
    EXPECT_EQ(MsgBox(0, 150), ID_NO);
    EXPECT_EQ(MsgBox(0, 350), ID_NO); // a question without an answer says no
    EXPECT_EQ(TNoteRecorder::records(),
              QList<TNoteRecord>({{MB_ICONERROR, QStringLiteral("未找到相应的消息提示文本")},
                                  {MB_ICONQUESTION, QStringLiteral("未找到相应的消息提示文本")}}));
}

// The table is a copy taken at InitCommonDLL: the second MsgBox still shows "旧的" after the file
// changes, and only the third, after a new init, shows "新的".
TEST_F(CommonExportsTest, ASecondInitReplacesTheMessageTable) {
    setMessage(5, QStringLiteral("旧的"));
    InitCommonDLL(0);
    MsgBox(0, 5);
    setMessage(5, QStringLiteral("新的"));
    MsgBox(0, 5); // the table stays until the next InitCommonDLL
    InitCommonDLL(0);
    MsgBox(0, 5);
    EXPECT_EQ(TNoteRecorder::texts(), QStringList({QStringLiteral("旧的"), QStringLiteral("旧的"),
                                                   QStringLiteral("新的")}));
}

TEST_F(CommonExportsTest, TheShippedMessagesHoldTheCodesTheProgramsUse) {
    const QString shipped = testsupport::binDir() + QStringLiteral("/config.ini");
    ASSERT_TRUE(QFile::exists(shipped));
    // The test server's address and port are read before the shipped file replaces the config,
    // then written back, so the library still reaches this server.
    const QString host = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), {});
    const QString port = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), {});
    QFile::remove(ConfigFileName());
    ASSERT_TRUE(QFile::copy(shipped, ConfigFileName()));
    // The copy may keep the shipped file's permissions, so owner read and write are set before
    // WriteConfigValue.
    QFile::setPermissions(ConfigFileName(), QFile::ReadOwner | QFile::WriteOwner);
    WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), host);
    WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), port);
    InitCommonDLL(0);
    // Codes 0 and 206 must both be in the shipped Messages section; either showing the fallback
    // text fails the loop.
    MsgBox(0, 0);
    MsgBox(0, 206);
    const QStringList texts = TNoteRecorder::texts();
    ASSERT_EQ(texts.size(), 2);
    for (const QString &shown : texts)
        EXPECT_NE(shown, QStringLiteral("未找到相应的消息提示文本"));
}

TEST_F(CommonExportsTest, GetConfigCutsValuesAt64CharactersAndAnswersTheDefault) {
    // The value is 71 characters long: 70 'x' followed by one Chinese character.
    const QString longValue = QString(70, QLatin1Char('x')) + QStringLiteral("尾");
    ASSERT_TRUE(
        SetConfig(utf16(QStringLiteral("Test")), utf16(QStringLiteral("Long")), utf16(longValue)));
    // Section and key are matched without regard to case ("test"/"LONG" finds "Test"/"Long"). The
    // answer is cut to 64 characters, so only the first 64 'x' remain and the Chinese character is
    // dropped.
    EXPECT_EQ(text(GetConfig(utf16(QStringLiteral("test")), utf16(QStringLiteral("LONG")),
                             utf16(QStringLiteral("d")))),
              longValue.left(64));
    EXPECT_EQ(text(GetConfig(utf16(QStringLiteral("Test")), utf16(QStringLiteral("Missing")),
                             utf16(QStringLiteral("默认")))),
              QStringLiteral("默认"));
    // A null default for a missing key comes back as a null pointer or an empty text, both read as
    // QString().
    EXPECT_EQ(text(GetConfig(utf16(QStringLiteral("Nope")), utf16(QStringLiteral("Missing")),
                             utf16(QString()))),
              QString());
}

TEST_F(CommonExportsTest, SetConfigOnAReadOnlyFileAnswersFalseAndChangesNothing) {
    const QString file = ConfigFileName();
    const QByteArray before = testsupport::readFile(file);
    // With no owner write permission, SetConfig must fail.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    const bool written = SetConfig(utf16(QStringLiteral("Test")), utf16(QStringLiteral("K")),
                                   utf16(QStringLiteral("v")));
    // Write permission is restored before any expectation, so later steps and teardown can still
    // write the file.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_FALSE(written);
    // A refused write answers false but records no error text, and the file's bytes stay as they
    // were.
    EXPECT_EQ(lastError(), QString());
    EXPECT_EQ(testsupport::readFile(file), before);
}

TEST_F(CommonExportsTest, LoginWritesItsLineAndLogOutTwiceWritesTwoLines) {
    // The extra parentheses keep the comma of the template arguments from splitting the macro
    // argument.
    ASSERT_TRUE((loginAs<ZhangName, Secret>())) << lastError().toStdString();
    EXPECT_EQ(text(GetUserId()), ZhangId);
    EXPECT_EQ(text(GetUserName()), QStringLiteral("张三"));
    // A successful login sets the user's activated flag in t_employee.
    EXPECT_EQ(activated(ZhangId), QStringLiteral("True"));

    LogOut();
    EXPECT_EQ(lastError(), QString());
    EXPECT_EQ(activated(ZhangId), QStringLiteral("False"));
    // The flag is set again by hand so the second LogOut has something to clear; each LogOut still
    // writes its own "退出系统" line.
    run(QStringLiteral("update t_employee set activated = 1 where id = %1")
            .arg(QuotedStr(ZhangId)));
    LogOut();
    EXPECT_EQ(activated(ZhangId), QStringLiteral("False"));
    EXPECT_EQ(logLines(),
              QStringList({QStringLiteral("张三 登录系统"), QStringLiteral("张三 退出系统"),
                           QStringLiteral("张三 退出系统")}));
    // The session stays after LogOut.
    EXPECT_EQ(text(GetUserId()), ZhangId);
}

// With t_log renamed, the "登录系统" line cannot be written, yet the login still succeeds and the user
// is still marked.
TEST_F(CommonExportsTest, ALoginWhoseLogLineFailsIsStillALoginAndTellsTheError) {
    run(QStringLiteral("alter table t_log rename to t_log_away"));
    const bool accepted = loginAs<ZhangName, Secret>();
    // The error is read before t_log is renamed back, since the rename statement runs through this
    // program's connection.
    const QString error = lastError();
    run(QStringLiteral("alter table t_log_away rename to t_log"));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(text(GetUserId()), ZhangId);
    EXPECT_EQ(activated(ZhangId), QStringLiteral("True"));
}

// 张三 with the administrator's password is refused. The session keeps the administrator's id, and
// because t_log was emptied first, an empty log shows the refused attempt wrote no line.
TEST_F(CommonExportsTest, ARefusedLoginLeavesTheSessionAndWritesNothing) {
    ASSERT_TRUE((loginAs<AdminName, AdminPassword>()));
    const QString before = text(GetUserId());
    run(QStringLiteral("delete from t_log"));
    EXPECT_FALSE((loginAs<ZhangName, AdminPassword>()));
    EXPECT_EQ(text(GetUserId()), before);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(CommonExportsTest, SetMenusFillsTheCallersTreeWithTheSuperAdministratorsMenus) {
    ASSERT_TRUE((loginAs<AdminName, AdminPassword>()));
    // The super administrator is not marked as activated after logging in.
    EXPECT_EQ(activated(QLatin1String(SuperAdministratorId)), QStringLiteral("False"));
    TKTreeView view;
    view.Add(nullptr, QStringLiteral("旧节点"));
    TKTreeView *tree = &view;
    // SetMenus takes the address of a tree pointer, and it replaces the node added above instead
    // of appending to it.
    SetMenus(&tree);
    EXPECT_EQ(lastError(), QString());

    const QStringList menus =
        rows(QStringLiteral("select id,code,name,parent_id from getmenus(%1) order by ordering")
                 .arg(QuotedStr(QLatin1String(SuperAdministratorId))));
    // The tree must match getmenus row for row: each node's id, code, text and parent id form a
    // row of that query, and each child sits under the node whose id is its ParentId.
    ASSERT_FALSE(menus.isEmpty());
    const QList<TKTreeNode *> nodes = view.AllNodes();
    ASSERT_EQ(nodes.size(), menus.size());
    for (TKTreeNode *node : nodes) {
        const TKNodeInfo info = TKTreeView::NodeInfoOf(node);
        // Each filled node has state 1.
        EXPECT_EQ(TKTreeView::NodeState(node), 1);
        EXPECT_EQ(node->text(0), info.Text);
        const QString row = info.Id + QLatin1Char('|') + info.Code + QLatin1Char('|') + info.Text +
                            QLatin1Char('|') + info.ParentId;
        EXPECT_TRUE(menus.contains(row)) << row.toStdString();
        if (node->parent() != nullptr) {
            EXPECT_EQ(TKTreeView::NodeInfoOf(node->parent()).Id, info.ParentId);
        }
    }
    // More than one level proves children were nested under their parents and not all added at the
    // top.
    EXPECT_GT(view.LevelCount(), 1);
}

// 张三 has no menus, so the old node is removed and the tree ends empty. A null tree pointer is
// ignored without an error.
TEST_F(CommonExportsTest, SetMenusForAUserWithoutMenusEmptiesTheTree) {
    ASSERT_TRUE((loginAs<ZhangName, Secret>()));
    TKTreeView view;
    view.Add(nullptr, QStringLiteral("旧节点"));
    TKTreeView *tree = &view;
    SetMenus(&tree);
    EXPECT_EQ(view.topLevelItemCount(), 0);
    SetMenus(nullptr); // nothing to fill, nothing happens
    EXPECT_EQ(lastError(), QString());
}

TEST_F(CommonExportsTest, AddLogStoresATextWithAQuote) {
    // The quotes are stored literally, so the text must reach the database as a value and not be
    // spliced into the SQL unescaped.
    AddLog(utf16(QStringLiteral("O'Brien 新增了 客户资料 'A01'")));
    EXPECT_EQ(lastError(), QString());
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("O'Brien 新增了 客户资料 'A01'")}));
}

TEST_F(CommonExportsTest, ClearExpiredLogKeepsTheConfiguredDays) {
    // A timestamp the given number of days from now, quoted for SQL in the format t_log uses.
    const auto at = [](int days) {
        return QuotedStr(QDateTime::currentDateTime().addDays(days).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    run(QStringLiteral("insert into t_log(id,activity,log_date) values"
                       "('a','old',%1),('b','recent',%2)")
            .arg(at(-11), at(-9)));
    WriteConfigValue(QStringLiteral("Log"), QStringLiteral("Max"), QStringLiteral("10"));
    ClearExpiredLog();
    WriteConfigValue(QStringLiteral("Log"), QStringLiteral("Max"), QStringLiteral("30"));
    EXPECT_EQ(lastError(), QString());
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("recent")}));
}

// With t_log renamed, AddLog fails. Its error is kept as text, and RaiseCommonError throws an
// error carrying that same text.
TEST_F(CommonExportsTest, AnErrorOfADirectExportReachesTheHostAsText) {
    run(QStringLiteral("alter table t_log rename to t_log_away"));
    AddLog(utf16(QStringLiteral("x")));
    const QString error = lastError();
    run(QStringLiteral("alter table t_log_away rename to t_log"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::errorOf([] { RaiseCommonError(); }), error);

    // The next call starts clean.
    AddLog(utf16(QStringLiteral("y")));
    EXPECT_EQ(lastError(), QString());
    EXPECT_NO_THROW(RaiseCommonError());
}

namespace {

// The caption of the last window that a preset action saw.
QString &seenCaption() {
    // A function-local static, so noteCaption can write it from a preset action that is a plain
    // function pointer.
    static QString caption;
    return caption;
}

void noteCaption(QDialog *window) {
    seenCaption() = window->windowTitle();
}

} // namespace

// Each preset only notes the caption and leaves the window open. Each export must still return
// CommonModalCancel, show the expected caption, record no error and show no note.
TEST_F(CommonExportsTest, TheWindowExportsShowTheirWindowsModallyAndAnswerItsResult) {
    struct Case {
        const char *className;
        int (*show)();
        const char *caption;
    };
    const Case cases[] = {{"TFrmRight", &ShowRightManager, "权限管理"},
                          {"TFrmUserManager", &ShowUserManager, "用户管理"},
                          {"TFrmLogViewer", &ShowLogViewer, "系统日志"},
                          {"TFrmModifyPwd", &ModifyPassword, "修改密码"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        seenCaption().clear();
        TNoteRecorder::presetModal(QString::fromLatin1(c.className), &noteCaption);
        EXPECT_EQ(c.show(), CommonModalCancel);
        EXPECT_EQ(seenCaption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(lastError(), QString());
    }
    EXPECT_EQ(TNoteRecorder::records().size(), 0);
}

TEST_F(CommonExportsTest, SearchWindowOnAMissingMappingTellsAndReturnsNoFilter) {
    // A mapping file that does not exist shows one note that is not an information note and
    // returns an empty filter.
    EXPECT_EQ(text(ShowSearchWindow(utf16(QStringLiteral("/nowhere/Client.dm")))), QString());
    ASSERT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_NE(TNoteRecorder::last().Kind, MB_ICONINFORMATION);
}

TEST_F(CommonExportsTest, TheSplashShowsThePictureUntilClosedAndTheAboutWindowClosesOnAClick) {
    // Closing when no splash is open must neither fail nor record an error.
    CloseSplashWindow(); // none open: nothing happens
    EXPECT_EQ(lastError(), QString());

    // Without the picture: the design size.
    ShowSplashWindow();
    QWidget *splash = topLevelOf("TFrmSplash");
    ASSERT_NE(splash, nullptr);
    // Without Images/Splash.jpg the splash keeps its design size of 347 by 240 and has no picture.
    EXPECT_EQ(splash->size(), QSize(347, 240));
    EXPECT_FALSE(splash->property("HasPicture").toBool());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    CloseSplashWindow();
    // Closing schedules the splash for deferred deletion; flushing DeferredDelete events destroys
    // it so the search finds none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(topLevelOf("TFrmSplash"), nullptr);

    // GetAppPath() ends in a separator, so the picture goes under Images/ in this program's
    // folder, where ShowSplashWindow looks for it.
    const QString picture = GetAppPath() + QStringLiteral("Images/Splash.jpg");
    QDir().mkpath(GetAppPath() + QStringLiteral("Images"));
    ASSERT_TRUE(QFile::copy(testsupport::binDir() + QStringLiteral("/Images/Splash.jpg"), picture));
    ShowSplashWindow();
    splash = topLevelOf("TFrmSplash");
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->property("HasPicture").toBool());
    // A click does not close the splash.
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_TRUE(splash->isVisible());
    CloseSplashWindow();
    CloseSplashWindow();

    // The about window is the splash class shown modally with CloseByClick set. A click inside the
    // preset hides it, and the modal call then returns CommonModalCancel.
    TNoteRecorder::presetModal(QStringLiteral("TFrmSplash"), [](QDialog *window) {
        EXPECT_TRUE(window->property("CloseByClick").toBool());
        QTest::mouseClick(window, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(ShowAboutWindow(), CommonModalCancel);
    // The copied picture is removed so later tests see the splash without it.
    QFile::remove(picture);
}
