// The data-entry editor as a host uses it: libeditor.so linked and called
// through its C exports, against a real server, driven by names as a user
// would. The editor library has its own connection; the common library holds
// the logged-in user; the program folder and the note recorder are shared.
#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmEditing.h"
#include "CommonExports.h"
#include "ConnectedServer.h"
#include "EditorExports.h"
#include "MBForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Drives the shared editor library end to end, as a host would: each test writes a mapping file
// into the program folder, fills a TEditingRecord, and calls ShowEditor or EditorPreview through
// the C exports. The editor dialog is modal, so each test first registers a preset action with
// TNoteRecorder by dialog class name. That action works the dialog through its named child widgets
// and writes what it sees into the global Seen, and the test body checks Seen afterwards along
// with the rows and log lines in the database. The suite logs in once with a preset login dialog,
// and each test starts from empty tables. A last, separate test runs the command-line tool and
// checks how it refuses bad arguments.
const QString AdminId = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");

// Reinterprets QString's ushort code units as char16_t for the exports; the pointer stays valid
// only while the QString lives and is unchanged, as with the named local passed to EditorPreview.
const char16_t *utf16(const QString &text) {
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The mapping of h3_book: a key made by "#NewId", the name (natural key,
// required), a remark, the owner from the calling record and the creator.
QByteArray BookMapping(bool readOnly = false) {
    // ReadOnly is written as -1 when set and 0 otherwise, the same flag form NotNull uses below;
    // the two files written in SetUp differ only in this value.
    QString children =
        QStringLiteral("<Property Name=\"Property\"><Caption>账簿</Caption><Table>h3_book</Table>"
                       "<OrderField>name</OrderField><NatureKey>name</NatureKey>"
                       "<PrimaryKey>id</PrimaryKey><ForeignKey>owner_id</ForeignKey>"
                       "<Provider>dspPublic</Provider><ReadOnly>%1</ReadOnly></Property>")
            .arg(readOnly ? QStringLiteral("-1") : QStringLiteral("0"));
    // Each column is a flat list of alternating key and value; the key, owner and creator columns
    // carry only an Insert entry, while name and remark also carry Update and Display.
    children +=
        column({QStringLiteral("Field"), QStringLiteral("id"), QStringLiteral("DataType"),
                QStringLiteral("varchar"), QStringLiteral("Insert"), QStringLiteral("#NewId")});
    children += column({QStringLiteral("Field"), QStringLiteral("name"), QStringLiteral("Caption"),
                        QStringLiteral("名称"), QStringLiteral("DataType"),
                        QStringLiteral("varchar"), QStringLiteral("Size"), QStringLiteral("50"),
                        QStringLiteral("NotNull"), QStringLiteral("-1"), QStringLiteral("Insert"),
                        QStringLiteral("name"), QStringLiteral("Update"), QStringLiteral("name"),
                        QStringLiteral("Display"), QStringLiteral("name")});
    children +=
        column({QStringLiteral("Field"), QStringLiteral("remark"), QStringLiteral("Caption"),
                QStringLiteral("备注"), QStringLiteral("DataType"), QStringLiteral("varchar"),
                QStringLiteral("Size"), QStringLiteral("30"), QStringLiteral("Insert"),
                QStringLiteral("remark"), QStringLiteral("Update"), QStringLiteral("remark"),
                QStringLiteral("Display"), QStringLiteral("remark")});
    children +=
        column({QStringLiteral("Field"), QStringLiteral("owner_id"), QStringLiteral("DataType"),
                QStringLiteral("varchar"), QStringLiteral("Insert"), QStringLiteral("#ForeignId")});
    children += column({QStringLiteral("Field"), QStringLiteral("create_user_id"),
                        QStringLiteral("DataType"), QStringLiteral("varchar"),
                        QStringLiteral("Insert"), QStringLiteral("#UserId")});
    return document(children);
}

// The dialog the library shows (its class is the library's own copy, so it is
// found by class name), and its parts by name.
QWidget *editorWindow() {
    // Only visible windows count, so this returns nullptr once the dialog has closed; the refusal
    // test relies on that to prove no editor was left open.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("TFrmEditorContainer"))
            return widget;
    }
    return nullptr;
}
QLineEdit *edit(QWidget *window, const char *name) {
    return window->findChild<QLineEdit *>(QString::fromLatin1(name));
}
void trigger(QWidget *window, const char *action) {
    // A missing action fails the calling preset at once and names the action; the ASSERT returns
    // from this helper only, not from the test.
    auto *item = window->findChild<QAction *>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
}
void clickSave(QWidget *window) {
    auto *save = window->findChild<QWidget *>(QStringLiteral("BtnSave"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    // Clicks 10 pixels in from the left, halfway down the button, after asserting that it exists
    // and is enabled.
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(10, save->height() / 2));
}

// What the preset actions saw, for the test body to check.
struct TSeen {
    QString Caption;
    QString Name;
    QString Remark;
    bool SaveVisible = false;
    bool SaveEnabledAtStart = true;
    bool SaveEnabledAfterName = false;
    QString NewId1;
    QString NewId2;
    int CancelRight = 0;
    int PanelWidth = 0;
};
// Global because presets are plain functions or captureless lambdas with nowhere else to put
// results; SetUp resets it before every test.
TSeen Seen;

void typeAndSave(QDialog *window) {
    Seen.Caption = window->windowTitle();
    // Read before any typing, while the required name is still empty; the Add test expects Save to
    // be disabled here.
    Seen.SaveEnabledAtStart = window->findChild<QWidget *>(QStringLiteral("BtnSave"))->isEnabled();
    // Typed letters first, then the rest as a paste (QTest types ASCII only).
    QTest::keyClicks(edit(window, "name"), QStringLiteral("ONeil"));
    // Replaces the typed text entirely, so the saved name is the pasted one; typing first still
    // sends real key events to the field.
    edit(window, "name")->setText(QStringLiteral("O'Neil 会计事务所"));
    Seen.SaveEnabledAfterName =
        window->findChild<QWidget *>(QStringLiteral("BtnSave"))->isEnabled();
    edit(window, "remark")->setText(QStringLiteral("月结"));
    clickSave(window);
}

void readAndSave(QDialog *window) {
    Seen.Caption = window->windowTitle();
    Seen.Name = edit(window, "name")->text();
    Seen.Remark = edit(window, "remark")->text();
    edit(window, "remark")->setText(QStringLiteral("季结"));
    clickSave(window);
}

void addTwiceThenCancel(QDialog *window) {
    // Each save-and-add should store the current name and leave an empty form for the next, so
    // each pass checks that the name field was cleared.
    for (const QString &name : {QStringLiteral("甲账簿"), QStringLiteral("乙账簿")}) {
        edit(window, "name")->setText(name);
        trigger(window, "mniSaveAndAdd");
        EXPECT_EQ(edit(window, "name")->text(), QString()) << "cleared after the save";
    }
    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("BtnCancel")), Qt::LeftButton);
}

void duplicateStaysOpen(QDialog *window) {
    edit(window, "name")->setText(QStringLiteral("重复账簿"));
    trigger(window, "mniSave");
    // Stays empty if the dialog closed, so a match with the typed name shows that the refused save
    // left the dialog open with its input intact.
    Seen.Name = window->isVisible() ? edit(window, "name")->text() : QString();
}

void lookAndCancel(QDialog *window) {
    Seen.Caption = window->windowTitle();
    QWidget *save = window->findChild<QWidget *>(QStringLiteral("BtnSave"));
    QWidget *cancel = window->findChild<QWidget *>(QStringLiteral("BtnCancel"));
    QWidget *panel = window->findChild<QWidget *>(QStringLiteral("PnlBottom"));
    Seen.SaveVisible = save->isVisible();
    Seen.CancelRight = cancel->geometry().right();
    Seen.PanelWidth = panel->width();
    // Read twice so the preview test can check that each read yields a fresh key and not a stored
    // one.
    Seen.NewId1 = window->property("NewId").toString();
    Seen.NewId2 = window->property("NewId").toString();
    // In preview the save buttons do nothing.
    trigger(window, "mniSave");
    trigger(window, "mniSaveAndAdd");
    QTest::mouseClick(cancel, Qt::LeftButton);
}

// The credentials are template arguments so that each instantiation is a plain function with no
// captured state, which can be passed as a preset by address; the arrays below have static
// storage, as such arguments need.
template <const char16_t *Name, const char16_t *Password> void typeLogin(QDialog *window) {
    window->findChild<QComboBox *>(QStringLiteral("CbbUser"))
        ->setEditText(QString::fromUtf16(Name));
    window->findChild<QLineEdit *>(QStringLiteral("EdtPwd"))->setText(QString::fromUtf16(Password));
    // The login class belongs to the library, so its click handler is called by name through Qt's
    // meta-object system and not through a typed pointer.
    QMetaObject::invokeMethod(window, "BtnLoginClick");
}
constexpr char16_t AdminName[] = u"超级管理员";
constexpr char16_t AdminPassword[] = u"1";

class EditorTest : public ConnectedServerTest {
protected:
    static void SetUpTestSuite() {
        ConnectedServerTest::SetUpTestSuite();
        // Created once per suite, so each suite with its own server gets the table; rows are
        // cleared per test in SetUp instead.
        runSql(QStringLiteral("create table h3_book(id varchar(38) primary key, name varchar(50),"
                              " remark varchar(30), owner_id varchar(38),"
                              " create_user_id varchar(38), create_date datetime,"
                              " modify_date datetime)"));
        InitCommonDLL(0);
        // Registered before Login, which shows the modal login dialog that this preset fills in
        // and confirms.
        TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"),
                                   &typeLogin<AdminName, AdminPassword>);
        ASSERT_TRUE(Login());
    }
    static void TearDownTestSuite() {
        LogOut();
        ConnectedServerTest::TearDownTestSuite();
    }
    void SetUp() override {
        ConnectedServerTest::SetUp();
        runSql(QStringLiteral("delete from h3_book"));
        runSql(QStringLiteral("delete from t_log"));
        Seen = TSeen();
        // The mapping lies in the program folder, named without a folder.
        ASSERT_TRUE(writeFile(GetAppPath() + QStringLiteral("Book.dm"), BookMapping()));
        ASSERT_TRUE(writeFile(GetAppPath() + QStringLiteral("BookRO.dm"), BookMapping(true)));
    }
    // Columns come back joined by '|' in insert order, with nulls as empty fields; for example, a
    // row with no owner or creator reads "name|remark||".
    static QStringList books() {
        return selectRows(QStringLiteral(
            "select name, remark, owner_id, create_user_id from h3_book order by rowid"));
    }
    static QStringList logLines() {
        return selectRows(QStringLiteral("select activity from t_log order by log_date, rowid"));
    }
};

TEST_F(EditorTest, AddSavesTheRecordWithItsKeyOwnerAndCreatorAndLogsIt) {
    TEditingRecord record;
    record.MappingFile = QStringLiteral("Book.dm");
    record.Operation = EditingAdd;
    record.ForeignId = QStringLiteral("{OWNER-1}");
    record.ForeignCaption = QStringLiteral("甲公司");
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &typeAndSave);
    EXPECT_TRUE(ShowEditor(0, record.Info()));

    // The caption joins the mapping's caption and the record's ForeignCaption with " - ".
    EXPECT_EQ(Seen.Caption, QStringLiteral("账簿 - 甲公司"));
    EXPECT_FALSE(Seen.SaveEnabledAtStart);
    EXPECT_TRUE(Seen.SaveEnabledAfterName);
    // A name with a quote goes in and comes back unchanged.
    EXPECT_EQ(books(), QStringList{QStringLiteral("O'Neil 会计事务所|月结|{OWNER-1}|") + AdminId});
    // 38 characters is the braced form of a GUID, 36 plus two braces, which also matches the
    // varchar(38) key column.
    EXPECT_EQ(record.RecordId.size(), 38);
    EXPECT_EQ(selectFirst(QStringLiteral("select id from h3_book")), record.RecordId);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("超级管理员 新增了 账簿 O'Neil 会计事务所")});
}

TEST_F(EditorTest, CopyStartsFromTheSourceAndInsertsUnderANewKey) {
    runSql(QStringLiteral("insert into h3_book(id,name,remark) values('{B1}','源账簿','月结')"));
    TEditingRecord record;
    record.MappingFile = QStringLiteral("Book.dm");
    record.Operation = EditingCopy;
    record.RecordId = QStringLiteral("{B1}");
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), [](QDialog *window) {
        Seen.Name = edit(window, "name")->text();
        edit(window, "name")->setText(QStringLiteral("副本账簿"));
        clickSave(window);
    });
    EXPECT_TRUE(ShowEditor(0, record.Info()));
    EXPECT_EQ(Seen.Name, QStringLiteral("源账簿"));
    // Copy must insert under a fresh key, so the record's key changes and the source row stays,
    // leaving two rows in all.
    EXPECT_NE(record.RecordId, QStringLiteral("{B1}"));
    EXPECT_EQ(
        selectFirst(
            QStringLiteral("select name from h3_book where id=%1").arg(QuotedStr(record.RecordId))),
        QStringLiteral("副本账簿"));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from h3_book")), QStringLiteral("2"));
}

TEST_F(EditorTest, ModifyShowsTheRecordAndUpdatesIt) {
    runSql(QStringLiteral("insert into h3_book(id,name,remark) values('{B1}','源账簿','月结')"));
    TEditingRecord record;
    record.MappingFile = QStringLiteral("Book.dm");
    record.Operation = EditingModify;
    record.RecordId = QStringLiteral("{B1}");
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &readAndSave);
    EXPECT_TRUE(ShowEditor(0, record.Info()));
    EXPECT_EQ(Seen.Name, QStringLiteral("源账簿"));
    EXPECT_EQ(Seen.Remark, QStringLiteral("月结"));
    EXPECT_EQ(record.RecordId, QStringLiteral("{B1}"));
    // Owner and creator stay empty because the source row was inserted without them and the modify
    // path does not fill them.
    EXPECT_EQ(books(), QStringList{QStringLiteral("源账簿|季结||")});
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("超级管理员 修改了 账簿 源账簿")});
}

TEST_F(EditorTest, SaveAndAddTwiceThenCancelInsertsTwoAndAnswersFalse) {
    TEditingRecord record;
    record.MappingFile = QStringLiteral("Book.dm");
    record.Operation = EditingAdd;
    TNoteRecorder::clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &addTwiceThenCancel);
    // Cancel makes the call answer false even though both save-and-add steps wrote their rows.
    EXPECT_FALSE(ShowEditor(0, record.Info()));
    EXPECT_EQ(books(), (QStringList{QStringLiteral("甲账簿|||") + AdminId,
                                    QStringLiteral("乙账簿|||") + AdminId}));
    EXPECT_EQ(logLines().size(), 2);
    // Message 0 of the message table told the user after each save.
    EXPECT_EQ(TNoteRecorder::records().size(), 2);
}

TEST_F(EditorTest, ADuplicateIsRefusedWithTheDialogStillOpenAndNothingLogged) {
    // Equal in every column but the key and the dates.
    runSql(QStringLiteral("insert into h3_book(id,name,remark,owner_id,create_user_id) values"
                          "('{B1}','重复账簿','','',%1)")
               .arg(QuotedStr(AdminId)));
    TEditingRecord record;
    record.MappingFile = QStringLiteral("Book.dm");
    record.Operation = EditingAdd;
    TNoteRecorder::clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &duplicateStaysOpen);
    // The existing row has the empty remark and owner that this add would produce and the same
    // creator, so only the key and dates differ.
    EXPECT_FALSE(ShowEditor(0, record.Info()));
    EXPECT_EQ(Seen.Name, QStringLiteral("重复账簿"));
    EXPECT_TRUE(TNoteRecorder::texts().contains(QStringLiteral("已存在相同记录")));
    EXPECT_EQ(selectFirst(QStringLiteral("select count(*) from h3_book")), QStringLiteral("1"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(EditorTest, ReadOnlyHidesSaveAndPutsCancelAtTheRight) {
    // Read-only is reached both ways: by the caller's flag with a writable mapping, and by a
    // mapping file whose own ReadOnly flag is set; both must look the same.
    for (const bool byCaller : {true, false}) {
        TEditingRecord record;
        record.MappingFile = byCaller ? QStringLiteral("Book.dm") : QStringLiteral("BookRO.dm");
        record.Operation = EditingAdd;
        record.ReadOnly = byCaller;
        TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &lookAndCancel);
        EXPECT_FALSE(ShowEditor(0, record.Info()));
        EXPECT_TRUE(Seen.Caption.endsWith(QStringLiteral("（只读）")))
            << Seen.Caption.toStdString();
        EXPECT_FALSE(Seen.SaveVisible);
        // QRect::right() is left plus width minus one, so this means a 15-pixel margin at the
        // right; with a 400-pixel panel the button's right() is 384.
        EXPECT_EQ(Seen.CancelRight, Seen.PanelWidth - 15 - 1);
    }
}

TEST_F(EditorTest, NullRecordAndUnknownOperationAreRefusedWithANote) {
    TNoteRecorder::clear();
    EXPECT_FALSE(ShowEditor(0, nullptr));
    TEditingRecord record;
    record.MappingFile = QStringLiteral("Book.dm");
    record.Operation = 7;
    EXPECT_FALSE(ShowEditor(0, record.Info()));
    // Both refusals note in call order, and neither leaves an editor window open.
    EXPECT_EQ(TNoteRecorder::texts(), (QStringList{QStringLiteral("lpEditingInfo 指针不存在"),
                                                   QStringLiteral("未知的编辑操作：7")}));
    EXPECT_EQ(editorWindow(), nullptr);
}

// Preview reads nothing from the server: it runs with the server stopped.
// Stopping it breaks every connection made to it (the libraries' too), so
// this runs in a suite of its own, with a server of its own.
class EditorPreviewTest : public EditorTest {};

TEST_F(EditorPreviewTest, PreviewNeverContactsTheServerAndItsSaveDoesNothing) {
    Connected.server()->stop();
    const QString file = GetAppPath() + QStringLiteral("Book.dm");
    TNoteRecorder::clear();
    TNoteRecorder::presetModal(QStringLiteral("TFrmEditorContainer"), &lookAndCancel);
    // Preview takes the full path of the mapping file, whereas ShowEditor records name the file
    // without a folder.
    EditorPreview(0, utf16(file));
    EXPECT_EQ(Seen.Caption, QStringLiteral("账簿 - 界面预览"));
    EXPECT_TRUE(Seen.SaveVisible);
    EXPECT_EQ(Seen.NewId1.size(), 38);
    EXPECT_NE(Seen.NewId1, Seen.NewId2);
    // An empty recorder shows that neither save action nor the stopped server produced a note.
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    // The server is restarted before teardown, and the connection GetConnection returns, broken by
    // the stop, is closed.
    ASSERT_TRUE(Connected.server()->start());
    GetConnection()->Close();
}

} // namespace

namespace {

// The command-line editor refuses what it cannot open before any window.
TEST(FinanceEditorTool, RefusesBadArgumentsWithAClearMessage) {
    // The mapping is written to a temporary folder, so the one valid file is known to exist and
    // the other name is known to be absent.
    const QString program = binDir() + QStringLiteral("/finance-editor");
    QTemporaryDir dir;
    const QString mapping = dir.filePath(QStringLiteral("Book.dm"));
    ASSERT_TRUE(writeFile(mapping, BookMapping()));
    const struct {
        QStringList Arguments;
        const char *Message;
    } cases[] = {
        {{}, "需要恰好一个映射文件"},
        {{dir.filePath(QStringLiteral("none.dm"))}, "找不到映射文件"},
        {{QStringLiteral("--op"), QStringLiteral("delete"), mapping}, "未知的操作：delete"},
        {{QStringLiteral("--op"), QStringLiteral("modify"), mapping}, "修改需要 --id"},
    };
    for (const auto &c : cases) {
        QProcess process;
        // The child process gets the test's own environment, so it finds what the test run can
        // find.
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(program, c.Arguments);
        // Each case waits up to 20 seconds; every refusal must exit with code 2 and name its
        // reason on standard error.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 2) << c.Message;
        EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                        .contains(QString::fromUtf8(c.Message)))
            << c.Message;
    }
}

} // namespace
