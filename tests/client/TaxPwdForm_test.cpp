// The tax-password list and its entry dialog against a real server with the
// shipped mapping files and catalogue.
#include "AppendTaxPwdForm.h"
#include "CmAPI.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "KButtons.h"
#include "KGrid.h"
#include "ListWindowTestSupport.h"
#include "MainForm.h"
#include "TaxPwdForm.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace listtest;

namespace {

// Key that SetUp uses to seed cipher text with CryptText mode 0 and that stored() uses to read it
// back with mode 1; the same pair of calls checks the window's own values in the first test.
const QString Key = QString::fromLatin1(CryptDefaultKey);
// A client whose id holds a quote, and the two password types of the seed.
const QString Client = QStringLiteral("{C'1}");
// The other client's national-type row must come through every invalidation unchanged, so it shows
// that invalidation is limited to the client.
const QString OtherClient = QStringLiteral("{C2}");
// The seed rows refer to the types by these ids, while the dialog's type combo is driven by its
// shown text instead.
const QString NationalType = QStringLiteral("{269001D9-B183-5B16-A0D9-ADF598BEF112}");
const QString LocalType = QStringLiteral("{FCF3C09A-D518-5041-9CF2-D3CE2A50C527}");

// What the preset dialog actions type, and what they saw.
QString TypedPassword;
// Filled by saveCopyUnchanged with what the dialog's password edit held when it opened, and
// cleared in SetUp.
QString ShownPassword;
// Set by every preset action except saveTwiceAndCancel and reset in SetUp, so a test can tell
// whether the entry dialog was opened at all.
bool DialogShown = false;

// Finds the dialog's password edit by its object name "pwd"; it yields null if there is none,
// which the callers assert against before using it.
QLineEdit *passwordEdit(QDialog *window) {
    return window->findChild<QLineEdit *>(QStringLiteral("pwd"));
}

// The ASSERT_ macros only return from this helper, so a missing or disabled save button is
// reported and the click is skipped; the click at x=10, half height, lands inside the button.
void clickSave(QDialog *window) {
    auto *save = window->findChild<QWidget *>(QStringLiteral("BtnSave"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(10, save->height() / 2));
}

// A new national-tax password typed and saved.
void typeNationalPassword(QDialog *window) {
    // Set before anything can fail, so a later failed assertion still shows that the dialog did
    // open.
    DialogShown = true;
    auto *type = window->findChild<QComboBox *>(QStringLiteral("typeid"));
    ASSERT_NE(type, nullptr);
    // findText gives -1 if no item has this text, and index -1 leaves the combo with nothing
    // chosen.
    type->setCurrentIndex(type->findText(QStringLiteral("国税申报密码")));
    ASSERT_NE(passwordEdit(window), nullptr);
    // TypedPassword is set by each test before it presets this action.
    passwordEdit(window)->setText(TypedPassword);
    clickSave(window);
}

// The copy saved as loaded (the password erased and typed again as shown,
// which turns the save button on).
void saveCopyUnchanged(QDialog *window) {
    DialogShown = true;
    ASSERT_NE(passwordEdit(window), nullptr);
    // Read before the edit is cleared, to record what the dialog loaded for the copied row; the
    // test expects plain text here.
    ShownPassword = passwordEdit(window)->text();
    passwordEdit(window)->clear();
    passwordEdit(window)->setText(ShownPassword);
    clickSave(window);
}

// Two passwords saved with "保存并添加(&A)", then "取消".
void saveTwiceAndCancel(QDialog *window) {
    // Each round chooses the type and types a password before triggering save-and-add, so two rows
    // are saved while the dialog stays open.
    auto *type = window->findChild<QComboBox *>(QStringLiteral("typeid"));
    for (const char *pwd : {"first", "second"}) {
        type->setCurrentIndex(type->findText(QStringLiteral("国税申报密码")));
        passwordEdit(window)->setText(QString::fromLatin1(pwd));
        window->findChild<QAction *>(QStringLiteral("mniSaveAndAdd"))->trigger();
    }
    // Cancelling after both saves closes the dialog; the test expects that this path gives no
    // "保存成功" note.
    window->findChild<TKButton *>(QStringLiteral("BtnCancel"))->Click();
}

// The typed text must never reach the table, because the dialog is cancelled at once.
void cancelAtOnce(QDialog *window) {
    DialogShown = true;
    passwordEdit(window)->setText(QStringLiteral("never"));
    window->findChild<TKButton *>(QStringLiteral("BtnCancel"))->Click();
}

// Each test runs against freshly seeded t_tax_pwd and t_company rows and an empty t_log, and owns
// the opened window through FWindow.
class TaxPwdFormTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        // Emptied first, so each test starts from exactly the rows inserted below.
        for (const char *table : {"t_tax_pwd", "t_company", "t_log"})
            runSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        // QuotedStr keeps the quote inside Client's id from ending the SQL literal.
        runSql(QStringLiteral("insert into t_company(id,kind,name) values (%1,1,'甲公司'),"
                              "(%2,1,'乙公司')")
                   .arg(QuotedStr(Client), QuotedStr(OtherClient)));
        // Older passwords of the client's national type (one already
        // invalid), and passwords of another type and another client.
        const struct {
            const char *Id;
            QString ClientId, TypeId;
            const char *Pwd;
            int Invalid;
            const char *Created;
        } rows[] = {{"{P1}", Client, NationalType, "old-1", 0, "2024-01-01 08:00:00"},
                    {"{P2}", Client, NationalType, "old-0", 1, "2023-01-01 08:00:00"},
                    {"{P3}", Client, LocalType, "local", 0, "2024-01-01 08:00:00"},
                    {"{P4}", OtherClient, NationalType, "other", 0, "2024-01-01 08:00:00"}};
        // Each password is encrypted with CryptText mode 0 so that the table holds cipher text.
        // The first arg call fills %1 to %4, and the next two fill %5 and %6 in turn.
        for (const auto &r : rows)
            runSql(QStringLiteral("insert into t_tax_pwd(id,client_id,type_id,pwd,is_invalid,"
                                  "create_date) values (%1,%2,%3,%4,%5,%6)")
                       .arg(QuotedStr(QString::fromLatin1(r.Id)), QuotedStr(r.ClientId),
                            QuotedStr(r.TypeId),
                            QuotedStr(CryptText(QString::fromLatin1(r.Pwd), Key, 0)))
                       .arg(r.Invalid)
                       .arg(QuotedStr(QString::fromLatin1(r.Created))));
        // The dialog flags are reset here so that no earlier test's result can leak into this one.
        RegisterClientWindowClasses();
        DialogShown = false;
        ShownPassword.clear();
    }
    void TearDown() override {
        // Preset modals are dropped and the window is destroyed before the base fixture tears
        // down.
        TNoteRecorder::clearModals();
        FWindow.reset();
        ListWindowTest::TearDown();
    }
    // The catalogue's module with the client's node chosen.
    TFrmTaxPwd *openClient(int rights = 63) {
        // The rights value defaults to 63 and is passed on unchanged to openModuleInto.
        TFrmTaxPwd *window = openModuleInto(FWindow, QStringLiteral("tax_password"), rights);
        // The node text is the caption, then '#', then the client id. Choosing it by caption on
        // the next line filters the list to that client, and that id is what
        // FEditingInfo.ForeignId later holds.
        SendTextMessage(window, CMM_ADDNODE, QStringLiteral("客户甲#") + Client);
        chooseTreeNode(window->TvMain, QStringLiteral("客户甲"));
        return window;
    }
    QStringList passwords() const {
        // The column is found by its header "密码", so the helper does not depend on the column
        // order.
        return gridColumn(FWindow->GrdMain, FWindow->GrdMain->ColOf(QStringLiteral("密码")));
    }
    int rowOf(const QString &password) const {
        const int col = FWindow->GrdMain->ColOf(QStringLiteral("密码"));
        // Row 0 is the header row, so the scan starts at 1. A result of -1 means not found, which
        // is why the tests check EXPECT_GT(..., 0).
        for (int row = 1; row < FWindow->GrdMain->RowCount(); ++row)
            if (FWindow->GrdMain->Cells(col, row) == password)
                return row;
        return -1;
    }
    // Every password of the client as "password|is_invalid", decrypted.
    static QStringList stored(const QString &client = Client) {
        QStringList result;
        // Each result row comes back with its columns joined by '|', giving the pwd and is_invalid
        // parts.
        for (const QString &row :
             selectRows(QStringLiteral("select pwd,is_invalid from t_tax_pwd where client_id = %1")
                            .arg(QuotedStr(client)))) {
            const QStringList parts = row.split(QLatin1Char('|'));
            // Only pwd is decrypted (mode 1); is_invalid stays as the server renders it, "True" or
            // "False".
            result << CryptText(parts[0], Key, 1) + QLatin1Char('|') + parts[1];
        }
        // Sorting makes the comparisons independent of the order the query returns.
        result.sort();
        return result;
    }
    std::unique_ptr<TFrmTaxPwd> FWindow;
};

TEST_F(TaxPwdFormTest, GridShowsPlainPasswordsWhileTheDatabaseHoldsCipherText) {
    TFrmTaxPwd *window = openClient();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("报税密码 - 客户甲"));
    // The list holds three rows: P4 belongs to OtherClient and is left out, while the already
    // invalid old-0 is still listed.
    EXPECT_EQ(passwords(), (QStringList{QStringLiteral("local"), QStringLiteral("old-0"),
                                        QStringLiteral("old-1")}));
    // The stored texts are cipher text, and so is what the table holds.
    for (const QString &pwd : selectRows(QStringLiteral("select pwd from t_tax_pwd"))) {
        // All clients' stored texts are checked, so no plain fragment may appear in any of them.
        EXPECT_FALSE(pwd.contains(QStringLiteral("old")) || pwd.contains(QStringLiteral("local")))
            << pwd.toStdString();
    }
    // The dataset's current record still holds cipher text: decrypting its pwd field gives the
    // plain text that the grid shows.
    window->Table()->SetRecNo(rowOf(QStringLiteral("old-1")));
    EXPECT_EQ(CryptText(window->Table()->Values(QStringLiteral("pwd")), Key, 1),
              QStringLiteral("old-1"));
    // Refreshing decrypts the new rows, never the shown ones twice.
    window->RefreshTable();
    // Still three rows, and old-1 still readable, which means the rows already decrypted were not
    // decrypted a second time.
    EXPECT_EQ(passwords().size(), 3);
    EXPECT_GT(rowOf(QStringLiteral("old-1")), 0);
}

TEST_F(TaxPwdFormTest, NewPasswordIsStoredEncryptedAndInvalidatesEveryOlderOneOfItsPair) {
    TFrmTaxPwd *window = openClient();
    // The surrounding spaces and the quote check that the stored value is trimmed to "new'pwd" and
    // that the quote survives the SQL.
    TypedPassword = QStringLiteral(" new'pwd ");
    // The preset action runs when a TFrmAppendTaxPwd dialog is shown modally.
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &typeNationalPassword);
    // A real click on BtnAdd rather than a call to AppendRecord, so the button's connection is
    // covered too.
    QTest::mouseClick(window->BtnAdd, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(DialogShown);
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("保存成功"))
        << TNoteRecorder::texts().join('|').toStdString();
    // The new row is valid, every older one of the client's national type is
    // not; the other type and the other client keep theirs.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("local|False"), QStringLiteral("new'pwd|False"),
                                     QStringLiteral("old-0|True"), QStringLiteral("old-1|True")}));
    // The other client's national-type password keeps its valid state.
    EXPECT_EQ(stored(OtherClient), QStringList{QStringLiteral("other|False")});
    // A pattern match on the plain fragment finds nothing, so only cipher text of the new password
    // was written.
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from t_tax_pwd where pwd like '%new%'")),
              QStringLiteral("0"));
    // Invalidating P1 records the logged-in administrator as its modifier.
    EXPECT_EQ(selectFirst(QStringLiteral("select modify_user_id from t_tax_pwd where id='{P1}'")),
              AdminId);
    // The list was read again and shows the new password in plain text.
    EXPECT_GT(rowOf(QStringLiteral("new'pwd")), 0);
    // After the save, the editing state still points at the chosen client.
    EXPECT_EQ(window->FEditingInfo.ForeignId, Client);
}

TEST_F(TaxPwdFormTest, CopyGoesThroughTheDialogEncryptsOnceAndInvalidatesOlderPasswords) {
    TFrmTaxPwd *window = openClient();
    // The row is chosen before the popup handler runs, so the menu items are enabled or disabled
    // for that row.
    window->GrdMain->SetRow(rowOf(QStringLiteral("old-1")));
    window->PmMenusPopup();
    ASSERT_TRUE(window->mniCopy->isEnabled());
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &saveCopyUnchanged);
    window->mniCopy->trigger();
    ASSERT_TRUE(DialogShown);
    // The dialog offers the password, not its cipher text.
    EXPECT_EQ(ShownPassword, QStringLiteral("old-1"));
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("保存成功"));
    // After the save, FEditingInfo.RecordId holds the copy's id. The query's two columns come back
    // joined by '|'.
    const QString copy =
        selectFirst(QStringLiteral("select pwd,is_invalid from t_tax_pwd where id = %1")
                        .arg(QuotedStr(window->FEditingInfo.RecordId)));
    ASSERT_FALSE(copy.isEmpty());
    // A single decryption gives back old-1, so the copy was encrypted exactly once and not stored
    // as cipher text of the cipher text.
    EXPECT_EQ(CryptText(copy.section(QLatin1Char('|'), 0, 0), Key, 1), QStringLiteral("old-1"));
    EXPECT_EQ(copy.section(QLatin1Char('|'), 1), QStringLiteral("False"));
    EXPECT_EQ(selectFirst(QStringLiteral("select is_invalid from t_tax_pwd where id='{P1}'")),
              QStringLiteral("True"));
    // Both the original, now invalid, and the copy are listed with the same plain text.
    EXPECT_EQ(passwords().count(QStringLiteral("old-1")), 2);
}

TEST_F(TaxPwdFormTest, ModifyIsRefusedAndACancelledDialogChangesNothing) {
    TFrmTaxPwd *window = openClient();
    // Both dialog classes are preset, so a modify that opened either dialog would set DialogShown.
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &cancelAtOnce);
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &cancelAtOnce);
    window->GrdMain->SetRow(rowOf(QStringLiteral("old-1")));
    window->mniModify->trigger();
    EXPECT_FALSE(DialogShown);
    EXPECT_EQ(TNoteRecorder::last().Text,
              QStringLiteral("无法修改密码，请直接新增，系统会自动作废过往密码"));
    TNoteRecorder::clearModals();

    // Baseline for the cancelled append.
    const QStringList before = stored();
    TNoteRecorder::clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &cancelAtOnce);
    window->AppendRecord();
    EXPECT_TRUE(DialogShown);
    // Cancelling leaves no note at all.
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    EXPECT_EQ(stored(), before);
}

TEST_F(TaxPwdFormTest, SaveAndAddInvalidatesThePasswordSavedBeforeAndTheListShowsBoth) {
    TFrmTaxPwd *window = openClient();
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &saveTwiceAndCancel);
    window->AppendRecord();
    // The second save invalidated "first", the password saved just before it in the same dialog.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("first|True"), QStringLiteral("local|False"),
                                     QStringLiteral("old-0|True"), QStringLiteral("old-1|True"),
                                     QStringLiteral("second|False")}));
    EXPECT_GT(rowOf(QStringLiteral("second")), 0);
    // Saving through save-and-add gives no success note.
    EXPECT_FALSE(TNoteRecorder::texts().contains(QStringLiteral("保存成功")));
}

TEST_F(TaxPwdFormTest, PasswordTheCipherCannotKeepIsRefused) {
    TFrmTaxPwd *window = openClient();
    const QStringList before = stored();
    // Non-Latin text that the cipher cannot keep is refused with a note, and nothing is stored.
    TypedPassword = QStringLiteral("密码");
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &typeNationalPassword);
    window->AppendRecord();
    EXPECT_TRUE(
        TNoteRecorder::texts().contains(QStringLiteral("密码只能由字母、数字和西文符号组成")))
        << TNoteRecorder::texts().join('|').toStdString();
    EXPECT_EQ(stored(), before);
}

TEST_F(TaxPwdFormTest, InvalidationTheServerRefusesIsToldAndTheSavedRowStays) {
    TFrmTaxPwd *window = openClient();
    // SQLite trigger that aborts every update on t_tax_pwd: inserting the new row still works, but
    // invalidating older rows fails.
    runSql(QStringLiteral("create trigger tr_refuse_invalid before update on t_tax_pwd "
                          "begin select raise(abort, '不允许作废'); end"));
    TypedPassword = QStringLiteral("kept");
    TNoteRecorder::presetModal(QStringLiteral("TFrmAppendTaxPwd"), &typeNationalPassword);
    window->AppendRecord();
    // Dropped right after the call, before any expectation, so it cannot be left in place for
    // later tests.
    runSql(QStringLiteral("drop trigger tr_refuse_invalid"));
    EXPECT_TRUE(TNoteRecorder::texts().join('|').contains(QStringLiteral("不允许作废")))
        << TNoteRecorder::texts().join('|').toStdString();
    EXPECT_EQ(TNoteRecorder::last().Text, QStringLiteral("保存成功"));
    // The new row is kept even though the invalidation failed, and old-1 therefore stays valid.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("kept|False"), QStringLiteral("local|False"),
                                     QStringLiteral("old-0|True"), QStringLiteral("old-1|False")}));
    EXPECT_GT(rowOf(QStringLiteral("kept")), 0);
}

TEST(TaxPasswordCipher, EncryptsTrimmedTextAndLeavesForeignTextAsItIs) {
    // The surrounding spaces are trimmed before encryption, and the quote is kept.
    const QString stored = EncryptTaxPassword(QStringLiteral("  abc'1 "));
    EXPECT_NE(stored, QStringLiteral("abc'1"));
    EXPECT_EQ(DecryptTaxPassword(stored), QStringLiteral("abc'1"));
    // Text that is not cipher text comes back unchanged.
    EXPECT_EQ(DecryptTaxPassword(QStringLiteral("明文")), QStringLiteral("明文"));
    EXPECT_EQ(EncryptTaxPassword(QString()), QString());
}

} // namespace
