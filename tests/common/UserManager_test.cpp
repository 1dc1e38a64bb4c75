/*
 * Drives the user-manager and password-change windows against a test server and judges their
 * effect by whether an employee can log in. UserManagerTest opens a new TFrmUserManager in each
 * test, finds grid rows by employee id through the form's Ids list, and clicks grid cells or the
 * reset button. ModifyPwdTest puts 张三 with the digest of "secret" into the session, shows
 * TFrmModifyPwd, and fills its three edits before clicking OK. Both fixtures delete their form
 * before the base tear-down, and both read the last message box through TNoteRecorder. canLogIn is
 * the shared check: a password works when the login statement returns any row.
 */
#include "CommonSession.h"
#include "CommonTestSupport.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KLabelControls.h"
#include "Login.h"
#include "ModifyPwd.h"
#include "UserManager.h"

#include <QPointer>
#include <QStatusBar>
#include <QTest>

using namespace commontest;

namespace {

// The super administrator's id as a QString, so it can be looked up in the form's Ids and quoted
// into SQL like the other test ids.
const QString SuperId = QString::fromUtf8(SuperAdministratorId);

// Whether an employee may log in with a password now.
bool canLogIn(const QString &name, const QString &password) {
    // Builds the statement with TFrmLogin::LoginStatement and the digest that PasswordDigest gives
    // for the password. Any returned row counts as a successful login, so the tests check the
    // database state that the login statement sees.
    return !testsupport::selectRows(TFrmLogin::LoginStatement(name, PasswordDigest(password)))
                .isEmpty();
}

class UserManagerTest : public CommonServerTest {
protected:
    // QPointer becomes null once the widget is destroyed, so the delete only runs on a form that
    // still exists. The form is removed before the base class tears down the rest of the test
    // environment.
    void TearDown() override {
        if (FForm)
            delete FForm.data();
        CommonServerTest::TearDown();
    }

    // Creates and shows a new form and keeps it in FForm. Every test calls this before the helpers
    // below, because they all dereference FForm.
    TFrmUserManager *open() {
        FForm = new TFrmUserManager();
        FForm->show();
        return FForm;
    }
    // Row 0 of the grid holds the captions, so the index in Ids is shifted by one. For example,
    // the third id gives row 3, and an unknown id gives -1 + 1 = 0, which is the caption row.
    int rowOf(const QString &id) { return FForm->Ids().indexOf(id) + 1; }
    // Following the caption row checked in the first test, column 0 is the name, column 1 the 在线
    // switch and column 2 the 系统用户 switch.
    void clickCell(int col, int row) { clickGridCell(FForm->GrdUser, col, row); }
    // Finds the column by its caption instead of its position, then reads that column in the
    // employee's row.
    QString cell(const QString &caption, const QString &id) {
        return FForm->GrdUser->CellByCaption(caption, rowOf(id));
    }

    // A guarded pointer, so TearDown can tell whether the form still exists.
    QPointer<TFrmUserManager> FForm;
};

} // namespace

// The test database is expected to hold five employees, the super administrator among them. Switch
// cells read "-1" when on and "0" when off, as the next test shows when it turns 李四's switch off.
// The reset button stays disabled until a row is chosen by clicking its name cell.
TEST_F(UserManagerTest, EveryEmployeeIsListedWithTheSwitches) {
    open();
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("用户管理"));
    EXPECT_EQ(FForm->size(), QSize(533, 415));
    EXPECT_EQ(FForm->Ids().size(), 5);
    EXPECT_GT(rowOf(SuperId), 0);
    EXPECT_EQ(FForm->GrdUser->Rows(0),
              QStringList(
                  {QStringLiteral("用户名"), QStringLiteral("在线"), QStringLiteral("系统用户")}));
    EXPECT_EQ(cell(QStringLiteral("用户名"), LiId), QStringLiteral("李四"));
    EXPECT_EQ(cell(QStringLiteral("在线"), LiId), QStringLiteral("-1"));
    EXPECT_EQ(cell(QStringLiteral("系统用户"), GuestId), QStringLiteral("0"));
    EXPECT_FALSE(FForm->BtnResetPwd->isEnabled());
    clickCell(0, rowOf(ZhangId));
    EXPECT_TRUE(FForm->BtnResetPwd->isEnabled());
}

// 李四 starts with 在线 on, and the login with "secret" fails. One click on the 在线 cell stores False,
// shows "0" in the grid, and after that the same login succeeds.
TEST_F(UserManagerTest, SwitchingOnlineOffLetsAUserLogInAgain) {
    ASSERT_FALSE(canLogIn(QStringLiteral("李四"), QStringLiteral("secret")));
    open();
    clickCell(1, rowOf(LiId));
    EXPECT_EQ(activated(LiId), QStringLiteral("False"));
    EXPECT_EQ(cell(QStringLiteral("在线"), LiId), QStringLiteral("0"));
    EXPECT_TRUE(canLogIn(QStringLiteral("李四"), QStringLiteral("secret")));
}

// Each click on the 系统用户 cell changes the flag: 访客 becomes able to log in and O'Neil can no longer
// log in. For the super administrator the click is refused with a note, and both the cell ("-1")
// and the stored sys_user (True) stay as they were. A click on its 在线 cell is still written
// through and leaves that value True.
TEST_F(UserManagerTest, SystemUserSwitchesForEveryoneButTheSuperAdministrator) {
    open();
    clickCell(2, rowOf(GuestId));
    EXPECT_TRUE(canLogIn(QStringLiteral("访客"), QStringLiteral("secret")));
    clickCell(2, rowOf(OneilId));
    EXPECT_FALSE(canLogIn(QStringLiteral("O'Neil"), QStringLiteral("secret")));
    EXPECT_EQ(cell(QStringLiteral("系统用户"), OneilId), QStringLiteral("0"));

    clickCell(2, rowOf(SuperId));
    EXPECT_EQ(TNoteRecorder::last().Text, QString::fromUtf8(UserManagerSysUserText));
    EXPECT_EQ(cell(QStringLiteral("系统用户"), SuperId), QStringLiteral("-1"));
    EXPECT_EQ(scalar(QStringLiteral("select sys_user from t_employee where id = %1")
                         .arg(QuotedStr(SuperId))),
              QStringLiteral("True"));
    // Its "在线" switch can be changed.
    clickCell(1, rowOf(SuperId));
    EXPECT_EQ(activated(SuperId), QStringLiteral("True"));
}

// Resetting O'Neil makes the default password work and "secret" fail. It reports success in the
// status bar and disables the button again until the next selection. The same reset on the super
// administrator only shows a note. The stored digest is read before the click and compared after
// it to show that nothing was written.
TEST_F(UserManagerTest, APasswordResetMakesTheDefaultPasswordWork) {
    open();
    clickCell(0, rowOf(OneilId));
    QTest::mouseClick(FForm->BtnResetPwd, Qt::LeftButton);
    EXPECT_TRUE(canLogIn(QStringLiteral("O'Neil"), QString::fromUtf8(DefaultPassword)));
    EXPECT_FALSE(canLogIn(QStringLiteral("O'Neil"), QStringLiteral("secret")));
    EXPECT_EQ(FForm->SbState->currentMessage(), QStringLiteral("O'Neil 密码重置成功"));
    EXPECT_FALSE(FForm->BtnResetPwd->isEnabled());

    const QString superPwd =
        scalar(QStringLiteral("select pwd from t_employee where id = %1").arg(QuotedStr(SuperId)));
    clickCell(0, rowOf(SuperId));
    QTest::mouseClick(FForm->BtnResetPwd, Qt::LeftButton);
    EXPECT_EQ(TNoteRecorder::last().Text, QString::fromUtf8(UserManagerResetSuperText));
    EXPECT_EQ(
        scalar(QStringLiteral("select pwd from t_employee where id = %1").arg(QuotedStr(SuperId))),
        superPwd);
}

namespace {

// Each test runs as 张三, holding the digest of "secret" in the session. So the window's
// current-password check starts from "secret".
class ModifyPwdTest : public CommonServerTest {
protected:
    void SetUp() override {
        CommonServerTest::SetUp();
        // The session holds the digest, not the plain text, in the same form PasswordDigest gives
        // canLogIn.
        CommonSession() = TCommonSession{ZhangId, QStringLiteral("张三"),
                                         PasswordDigest(QStringLiteral("secret"))};
        FForm = new TFrmModifyPwd();
        FForm->show();
    }
    void TearDown() override {
        if (FForm)
            delete FForm.data();
        // Clears the session again, so later tests do not run as 张三.
        CommonSession() = TCommonSession();
        CommonServerTest::TearDown();
    }
    // Sets the current, new and confirmation edits in that order, then clicks OK. Tests judge the
    // outcome by TNoteRecorder::last() and canLogIn.
    void change(const QString &current, const QString &fresh, const QString &confirm) {
        FForm->EdtPwd->setText(current);
        FForm->EdtNewPwd->setText(fresh);
        FForm->EdtConfirm->setText(confirm);
        QTest::mouseClick(FForm->btnOK, Qt::LeftButton);
    }

    QPointer<TFrmModifyPwd> FForm;
};

} // namespace

// The four refusals are an empty current password, an empty new password, a confirmation that
// differs only in letter case (abc123 against ABC123), and a wrong current password. Each must
// show its error note with the error icon and leave "secret" working.
TEST_F(ModifyPwdTest, RefusalsWriteNothing) {
    struct Case {
        const char *current, *fresh, *confirm, *note;
    };
    const Case cases[] = {{"", "abc123", "abc123", "密码不能为空"},
                          {"secret", "", "abc123", "密码不能为空"},
                          {"secret", "abc123", "ABC123", "新密码不一致"},
                          {"wrong1", "abc123", "abc123", "密码错误"}};
    // SCOPED_TRACE labels each failure with the expected note, because all cases share the same
    // assertions.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        change(QString::fromUtf8(c.current), QString::fromUtf8(c.fresh),
               QString::fromUtf8(c.confirm));
        EXPECT_EQ(TNoteRecorder::last(), (TNoteRecord{MB_ICONERROR, QString::fromUtf8(c.note)}));
        EXPECT_TRUE(canLogIn(QStringLiteral("张三"), QStringLiteral("secret")));
    }
}

// After a successful change the window stays open, and the current and confirmation edits are
// cleared. The new password becomes the one the window checks, so on the second change "secret" is
// refused and abc123 is accepted.
TEST_F(ModifyPwdTest, ASecondChangeNeedsThePasswordOfTheFirst) {
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(FForm->size(), QSize(274, 160));
    change(QStringLiteral("secret"), QStringLiteral("abc123"), QStringLiteral("abc123"));
    EXPECT_EQ(TNoteRecorder::last(),
              (TNoteRecord{MB_ICONINFORMATION, QStringLiteral("密码修改成功")}));
    EXPECT_TRUE(canLogIn(QStringLiteral("张三"), QStringLiteral("abc123")));
    EXPECT_TRUE(FForm->EdtPwd->text().isEmpty());
    EXPECT_TRUE(FForm->EdtConfirm->text().isEmpty());
    EXPECT_TRUE(FForm->isVisible());

    change(QStringLiteral("secret"), QStringLiteral("xyz789"), QStringLiteral("xyz789"));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("密码错误"));
    change(QStringLiteral("abc123"), QStringLiteral("xyz789"), QStringLiteral("xyz789"));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("密码修改成功"));
    EXPECT_TRUE(canLogIn(QStringLiteral("张三"), QStringLiteral("xyz789")));
}
