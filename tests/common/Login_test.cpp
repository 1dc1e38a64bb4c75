/*
 * Exercises the login window on this program's connection, shown without a modal loop, by typing
 * as a user and pressing its buttons. Results come back through the id, name, digest and flag
 * pointers passed to the constructor. An accepted or cancelled window closes and frees itself, and
 * closed() flushes deferred deletes to detect that. Login history is read from the LoginHistory
 * section of the shared config.
 */
#include "CommonSession.h"
#include "CommonTestSupport.h"
#include "KButtons.h"
#include "KCheckBox.h"
#include "KLabelControls.h"
#include "Login.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace commontest;

namespace {

// The one text every refused login shows in LblState.
const QString Refused = QString::fromUtf8(LoginRefusedText);

// Types a text key by key; characters beyond ASCII arrive as key events that
// carry their text, as an input method delivers them.
void typeText(QWidget *widget, const QString &text) {
    for (const QChar ch : text) {
        // ASCII goes through keyClick. Other characters have no key code, so they are sent as
        // Key_unknown carrying their text.
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A login window on this program's connection, shown without a modal loop,
// with the references it writes.
class LoginTest : public CommonServerTest {
protected:
    void TearDown() override {
        if (FForm)
            delete FForm.data();
        CommonServerTest::TearDown();
    }

    TFrmLogin *open() {
        // The window writes the user id, name, password digest and accept flag through these
        // pointers.
        FForm = new TFrmLogin(nullptr, &FUserId, &FUserName, &FUserPwd, &FResult);
        FForm->show();
        return FForm;
    }
    // Types a name and a password and presses "登录".
    void login(const QString &name, const QString &password) {
        // Both fields are emptied first, so a name from the history cannot merge with the typed
        // one.
        FForm->CbbUser->setEditText(QString());
        typeText(FForm->CbbUser, name);
        FForm->EdtPwd->clear();
        typeText(FForm->EdtPwd, password);
        QTest::mouseClick(FForm->BtnLogin, Qt::LeftButton);
    }
    // Whether the window closed (it frees itself then).
    bool closed() {
        // The window deletes itself later; flushing deferred deletes lets the QPointer turn null
        // before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return FForm.isNull();
    }
    QStringList history() {
        QStringList names;
        // Each entry becomes "key=value", e.g. "0=张三".
        for (const auto &entry : ReadConfigSection(QStringLiteral("LoginHistory")))
            names.append(entry.first + QLatin1Char('=') + entry.second);
        return names;
    }

    QPointer<TFrmLogin> FForm;
    QString FUserId, FUserName, FUserPwd;
    bool FResult = false;
};

} // namespace

TEST_F(LoginTest, TheWindowIsBuiltAsDesigned) {
    TFrmLogin *form = open();
    EXPECT_EQ(form->size(), QSize(280, 170));
    EXPECT_TRUE(form->CbbUser->isEditable());
    EXPECT_EQ(form->CbbUser->EditLabel()->Caption(), QStringLiteral("用户名"));
    EXPECT_EQ(form->EdtPwd->EditLabel()->Caption(), QStringLiteral("密码"));
    EXPECT_EQ(form->EdtPwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form->ChkMark->isChecked());
    EXPECT_EQ(form->LblClearHistory->text(), QStringLiteral("清除登录历史"));
    EXPECT_TRUE(form->LblState->text().isEmpty());
    EXPECT_EQ(form->Label1->text(), QStringLiteral("缺省密码：1"));
    // Root is this program's folder.
    EXPECT_EQ(form->Root(), GetAppPath());
    // Without a history the name box has the focus.
    EXPECT_EQ(form->focusWidget(), form->CbbUser);
}

TEST_F(LoginTest, ASuccessfulLoginStoresTheSessionMarksTheUserAndRemembersTheName) {
    open();
    // The name is trimmed before lookup, so "  张三 " finds 张三.
    login(QStringLiteral("  张三 "), QStringLiteral("secret"));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(FResult);
    EXPECT_EQ(FUserId, ZhangId);
    EXPECT_EQ(FUserName, QStringLiteral("张三"));
    // The stored password is the digest of the typed text, not the text itself.
    EXPECT_EQ(FUserPwd, PasswordDigest(QStringLiteral("secret")));
    EXPECT_EQ(activated(ZhangId), QStringLiteral("True"));
    // A new name is remembered under the first free key, here 0.
    EXPECT_EQ(history(), QStringList({QStringLiteral("0=张三")}));
}

// Two remembered names fill the box and the first is selected. An existing name matching in
// another letter case ("o'neil" for "O'Neil") adds nothing, and a new name takes key 2.
TEST_F(LoginTest, TheHistoryFillsTheBoxSelectsTheFirstAndGrowsUnderKeyK) {
    WriteConfigValue(QStringLiteral("LoginHistory"), QStringLiteral("0"), QStringLiteral("李四"));
    WriteConfigValue(QStringLiteral("LoginHistory"), QStringLiteral("1"), QStringLiteral("o'neil"));
    TFrmLogin *form = open();
    ASSERT_EQ(form->CbbUser->count(), 2);
    EXPECT_EQ(form->CbbUser->currentText(), QStringLiteral("李四"));
    // A remembered name leaves the password to type.
    EXPECT_EQ(form->focusWidget(), form->EdtPwd);

    // Known in another letter case: nothing written.
    login(QStringLiteral("O'Neil"), QStringLiteral("secret"));
    EXPECT_TRUE(closed());
    EXPECT_EQ(FUserId, OneilId);
    EXPECT_EQ(history(), QStringList({QStringLiteral("0=李四"), QStringLiteral("1=o'neil")}));

    // Clears every activated flag, including the one O'Neil's login set, so 张三 can log in.
    run(QStringLiteral("update t_employee set activated = 0"));
    open();
    login(QStringLiteral("张三"), QStringLiteral("secret"));
    EXPECT_TRUE(closed());
    EXPECT_EQ(history(), QStringList({QStringLiteral("0=李四"), QStringLiteral("1=o'neil"),
                                      QStringLiteral("2=张三")}));
}

TEST_F(LoginTest, WithRememberUncheckedTheHistoryStaysAsItWas) {
    TFrmLogin *form = open();
    form->ChkMark->setChecked(false);
    login(QStringLiteral("张三"), QStringLiteral("secret"));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(FResult);
    EXPECT_TRUE(history().isEmpty());
}

// Logins that are refused with the one message, the window staying open.
struct TRefusalCase {
    const char *Name;
    QString User;
    QString Password;
};

PRINT_CASE_BY_NAME(TRefusalCase)

class LoginRefusalTest : public LoginTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(LoginRefusalTest, IsRefusedWithTheCommonMessage) {
    TFrmLogin *form = open();
    login(GetParam().User, GetParam().Password);
    // A refused login keeps the window open, shows the common message, empties the password and
    // writes no session, flag or history.
    ASSERT_FALSE(closed());
    EXPECT_EQ(form->LblState->text(), Refused);
    EXPECT_TRUE(form->EdtPwd->text().isEmpty());
    EXPECT_FALSE(FResult);
    EXPECT_TRUE(FUserId.isEmpty());
    EXPECT_TRUE(history().isEmpty());
    // Only 李四, seeded as logged in elsewhere, stays marked.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_employee where activated = 1")),
              QStringLiteral("1")); // 李四 alone

    // Typing in the password clears the message.
    typeText(form->EdtPwd, QStringLiteral("x"));
    EXPECT_TRUE(form->LblState->text().isEmpty());
}

// "Secret" differs from "secret" in its first character, which the digest takes, so it is refused.
// The quote cases must find no user rather than change the query.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LoginRefusalTest,
    ::testing::Values(
        TRefusalCase{"WrongPassword", QStringLiteral("张三"), QStringLiteral("Secret")},
        TRefusalCase{"UnknownName", QStringLiteral("王五"), QStringLiteral("secret")},
        TRefusalCase{"LoggedInElsewhere", QStringLiteral("李四"), QStringLiteral("secret")},
        TRefusalCase{"MayNotLogIn", QStringLiteral("访客"), QStringLiteral("secret")},
        TRefusalCase{"QuoteInjectionInTheName", QStringLiteral("' or 1=1 --"),
                     QStringLiteral("anything")},
        TRefusalCase{"QuoteInjectionInBoth", QStringLiteral("x' or '1'='1"),
                     QStringLiteral("x' or '1'='1")}),
    testsupport::CaseName());

// "secXYZ" has 6 characters, so the digest takes the bytes of "sec", the same as for "secret", and
// the login is accepted.
TEST_F(LoginTest, OnlyTheFirstHalfOfAShortPasswordCounts) {
    // The stored digest rule's known weakness: "secXYZ" passes for "secret".
    open();
    login(QStringLiteral("张三"), QStringLiteral("secXYZ"));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(FResult);
}

// The first login marks 张三 as activated, so the second is refused as logged in elsewhere.
TEST_F(LoginTest, ASecondLoginOfTheSameUserIsRefused) {
    open();
    login(QStringLiteral("张三"), QStringLiteral("secret"));
    ASSERT_TRUE(closed());
    // Outputs are reset so the second attempt's result is not confused with the first.
    FResult = false;
    FUserId.clear();
    TFrmLogin *form = open();
    login(QStringLiteral("张三"), QStringLiteral("secret"));
    ASSERT_FALSE(closed());
    EXPECT_EQ(form->LblState->text(), Refused);
    EXPECT_FALSE(FResult);
}

// The super administrator's flag stays False after each round, so the second login is not refused.
TEST_F(LoginTest, TheSuperAdministratorIsNeverMarkedAndMayLogInTwice) {
    for (int round = 0; round < 2; ++round) {
        open();
        login(SuperName(), QStringLiteral("1"));
        ASSERT_TRUE(closed()) << "round " << round;
        EXPECT_EQ(FUserId, QLatin1String(SuperAdministratorId));
        EXPECT_EQ(activated(QLatin1String(SuperAdministratorId)), QStringLiteral("False"));
    }
}

TEST_F(LoginTest, EnterInThePasswordLogsInAndIsSwallowed) {
    TFrmLogin *form = open();
    typeText(form->CbbUser, QStringLiteral("张三"));
    typeText(form->EdtPwd, QStringLiteral("secret"));
    // Return in the password box logs in and closes the window.
    QTest::keyClick(form->EdtPwd, Qt::Key_Return);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(FResult);
}

TEST_F(LoginTest, CancelStoresFalseAndCloses) {
    // Preset to true so the check shows that Cancel writes false.
    FResult = true;
    TFrmLogin *form = open();
    QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(FResult);
    EXPECT_TRUE(FUserId.isEmpty());
}

TEST_F(LoginTest, ClearingTheHistoryErasesTheSectionAndKeepsTheTypedName) {
    WriteConfigValue(QStringLiteral("LoginHistory"), QStringLiteral("0"), QStringLiteral("李四"));
    TFrmLogin *form = open();
    form->CbbUser->setEditText(QStringLiteral("张三"));
    // Clearing removes the items and the section from the file but keeps the typed name.
    QTest::mouseClick(form->LblClearHistory, Qt::LeftButton);
    EXPECT_EQ(form->CbbUser->count(), 0);
    EXPECT_EQ(form->CbbUser->currentText(), QStringLiteral("张三"));
    EXPECT_TRUE(history().isEmpty());
    EXPECT_FALSE(testsupport::readFile(ConfigFileName()).contains("[LoginHistory]"));

    // With no items it does nothing.
    WriteConfigValue(QStringLiteral("LoginHistory"), QStringLiteral("0"), QStringLiteral("王五"));
    QTest::mouseClick(form->LblClearHistory, Qt::LeftButton);
    EXPECT_EQ(history(), QStringList({QStringLiteral("0=王五")}));
}

TEST_F(LoginTest, AServerErrorIsShownAndTheWindowStaysOpen) {
    TFrmLogin *form = open();
    // With t_employee renamed the lookup fails: an error note is shown and the window stays open
    // without a result.
    run(QStringLiteral("alter table t_employee rename to t_employee_away"));
    login(QStringLiteral("张三"), QStringLiteral("secret"));
    run(QStringLiteral("alter table t_employee_away rename to t_employee"));
    EXPECT_FALSE(closed());
    EXPECT_FALSE(FResult);
    ASSERT_FALSE(TNoteRecorder::records().isEmpty());
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    EXPECT_TRUE(form->isVisible());
}

// LoginUser shows the window modally; on success the session holds the user and one "登录系统" line is
// written.
TEST_F(LoginTest, TheLoginOfTheSessionWritesItsLogLine) {
    // LoginUser shows the window modally; the preset action plays the user.
    TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), [](QDialog *window) {
        auto *form = static_cast<TFrmLogin *>(window);
        typeText(form->CbbUser, QStringLiteral("O'Neil"));
        typeText(form->EdtPwd, QStringLiteral("secret"));
        QTest::mouseClick(form->BtnLogin, Qt::LeftButton);
    });
    ASSERT_TRUE(LoginUser());
    EXPECT_EQ(CommonSession().UserId, OneilId);
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("O'Neil 登录系统")}));

    // A cancelled login leaves the session and writes nothing.
    TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), [](QDialog *) {});
    EXPECT_FALSE(LoginUser());
    EXPECT_EQ(CommonSession().UserId, OneilId);
    EXPECT_EQ(logLines().size(), 1);
}
