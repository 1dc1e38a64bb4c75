// The message facility and the window helpers built on it.
#include "CmAPI.h"
#include "CmClassRegistry.h"
#include "CmWindowAPI.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// A form that answers a few messages and publishes properties.
class TTestForm : public TMessageWindow<QWidget> {
    Q_OBJECT
    Q_PROPERTY(QString MappingFile READ MappingFile WRITE SetMappingFile)
    Q_PROPERTY(int RightFlags READ RightFlags WRITE SetRightFlags)
    Q_PROPERTY(bool ShowTree READ ShowTree WRITE SetShowTree)
    Q_PROPERTY(QString ReadOnlyText READ ReadOnlyText)

public:
    // The code argument is kept in FCode, so a test can see whether CreateWindowByClassName passed
    // its third argument through to the constructor.
    TTestForm(QWidget *owner = nullptr, const QString &code = QString())
        : TMessageWindow<QWidget>(owner), FCode(code) {}

    QString MappingFile() const { return FMappingFile; }
    void SetMappingFile(const QString &v) { FMappingFile = v; }
    int RightFlags() const { return FRightFlags; }
    void SetRightFlags(int v) { FRightFlags = v; }
    bool ShowTree() const { return FShowTree; }
    void SetShowTree(bool v) { FShowTree = v; }
    // ReadOnlyText has a READ accessor but no WRITE, so SetPublishedProperty refuses it and
    // reading it always gives "fixed".
    QString ReadOnlyText() const { return QStringLiteral("fixed"); }

    QString FCode;
    // Every message that reaches WndProc is appended here in arrival order, including ones the
    // switch does not answer, so tests can check that a message arrived even when it got no reply.
    QList<TMessage> FReceived;
    QString FLastText;
    QString FCopyText;
    // When set, CMM_DELETEROW throws instead of replying; SendToOwner turns that into -1.
    bool FThrow = false;

protected:
    // Returning true marks the message as answered, with message.Result as the reply; returning
    // false leaves it unanswered, and the tests then see a reply of 0.
    bool WndProc(TMessage &message) override {
        FReceived.append(message);
        switch (message.Msg) {
        case CMM_SETPROPERTY:
            // SetPropertyByMessage replies 1 when the named property was set and 0 otherwise, as
            // SetPropertyMessage checks.
            message.Result = SetPropertyByMessage(this, message);
            return true;
        case CMM_ADDNODE:
            FLastText = LParamText(message);
            // The reply folds in WParam so tests can see both parameters arrived: WParam 3 gives
            // 10, WParam 2 gives 9, WParam 0 gives 7.
            message.Result = 7 + qintptr(message.WParam);
            return true;
        case WM_COPYDATA:
            // A copy-data message is answered with 1 once its text is stored.
            FCopyText = CopyDataText(message);
            message.Result = 1;
            return true;
        case CMM_DELETEROW:
            if (FThrow)
                throw std::runtime_error("refused");
            // With a WParam of 4 the reply is 40, which SendToOwner returns unchanged.
            message.Result = qintptr(message.WParam) * 10;
            return true;
        default:
            // Any other message, including WM_NEXTDLGCTL, is left to the facility.
            return false;
        }
    }

private:
    QString FMappingFile;
    int FRightFlags = 0;
    bool FShowTree = false;
};

} // namespace

// The text travels as a pointer in LParam and the number as WParam; the reply 7 + 3 = 10 proves
// both reached WndProc.
TEST(WindowMessage, SendDeliversNumberParametersAndReply) {
    TTestForm form;
    const QString text = QStringLiteral("全部#all");
    EXPECT_EQ(SendWindowMessage(&form, CMM_ADDNODE, 3, qintptr(TextParam(text))), 10);
    ASSERT_EQ(form.FReceived.size(), 1);
    EXPECT_EQ(form.FReceived[0].Msg, CMM_ADDNODE);
    EXPECT_EQ(form.FReceived[0].WParam, 3u);
    EXPECT_EQ(form.FLastText, text);
}

// A reply of 0 comes back in three cases: a message the form does not handle, a null receiver, and
// a plain QObject with no handler at all.
TEST(WindowMessage, UnansweredAndMissingReceiversReplyZero) {
    TTestForm form;
    EXPECT_EQ(SendWindowMessage(&form, CMM_OPENTABLE, 1, 0), 0);
    EXPECT_EQ(SendWindowMessage(nullptr, CMM_OPENTABLE, 1, 0), 0);
    QObject plain;
    EXPECT_EQ(SendWindowMessage(&plain, CMM_ADDNODE, 0, 0), 0);
}

// AsMessageEvent gives back the event only when its type is the fixed message type; other event
// types and null give null.
TEST(WindowMessage, EventTypeIsFixed) {
    EXPECT_EQ(int(MessageEventType), 45000);
    TMessageEvent event(CMM_SHOWTREE, 1, 2);
    EXPECT_EQ(AsMessageEvent(&event), &event);
    QEvent other(QEvent::User);
    EXPECT_EQ(AsMessageEvent(&other), nullptr);
    EXPECT_EQ(AsMessageEvent(nullptr), nullptr);
}

// The hook sees every message sent to the target, answered or not, so seen reaches 2. When it
// returns false, the plain QObject has nothing else to answer, and the reply is 0. Installing a
// hook on null returns null.
TEST(WindowMessage, HookAnswersBeforeTheObject) {
    QObject target;
    int seen = 0;
    InstallMessageHook(&target, [&](QObject *receiver, TMessage &message) {
        EXPECT_EQ(receiver, &target);
        ++seen;
        if (message.Msg != CMM_CHECKVALUE)
            return false;
        message.Result = 1;
        return true;
    });
    EXPECT_EQ(SendWindowMessage(&target, CMM_CHECKVALUE), 1);
    EXPECT_EQ(SendWindowMessage(&target, CMM_CLEARVALUE), 0);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(InstallMessageHook(nullptr, {}), nullptr);
}

// MakeWParam puts its first argument in the low 16 bits and its second in the high 16 bits; HiWord
// and LoWord take them back apart.
TEST(WindowMessage, ParameterWords) {
    const quintptr wParam = MakeWParam(7, quint16(CMM_VALUECHANGED));
    EXPECT_EQ(wParam, (quintptr(CMM_VALUECHANGED) << 16) | 7u);
    EXPECT_EQ(HiWord(wParam), CMM_VALUECHANGED);
    EXPECT_EQ(LoWord(wParam), 7);
}

// The message numbers are pinned to fixed values, so any change to the numbering fails here.
TEST(WindowMessage, MessageNumbers) {
    EXPECT_EQ(CMM_SETVALUE, 45156u);
    EXPECT_EQ(CMM_OPENEDITOR, 45161u);
    EXPECT_EQ(CMM_DELETEROW, 45174u);
    EXPECT_EQ(CMM_SETPROPERTY, 45185u);
    EXPECT_EQ(CMM_PREVIEWEDITOR, 45195u);
    EXPECT_EQ(CMM_ERRORSHOWN, 45199u);
    EXPECT_EQ(CMM_SHOWTREE, 45202u);
    EXPECT_EQ(WM_NEXTDLGCTL, 40u);
    EXPECT_EQ(WM_COPYDATA, 74u);
}

// ---------------------------------------------------------------- owner, focus, keys

class FocusTest : public ::testing::Test {
protected:
    // The form is shown and must become active before focus checks mean anything. Focus starts on
    // the middle edit, so moves in both directions can be seen.
    void SetUp() override {
        form = std::make_unique<TTestForm>();
        auto *layout = new QVBoxLayout(form.get());
        for (int i = 0; i < 3; ++i) {
            edits[i] = new QLineEdit(form.get());
            layout->addWidget(edits[i]);
        }
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        edits[1]->setFocus();
        ASSERT_EQ(form->focusWidget(), edits[1]);
    }

    std::unique_ptr<TTestForm> form;
    // The edits are children of the form and are deleted with it, so they need no cleanup of their
    // own.
    QLineEdit *edits[3] = {};
};

// Enter moves focus to the next edit and is swallowed by setting the key to 0. Any other key is
// left as it was, and so is the focus.
TEST_F(FocusTest, EnterMovesToTheNextControlAndIsSwallowed) {
    int key = VK_RETURN;
    EnterToNextControl(edits[1], key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form->focusWidget(), edits[2]);
    key = 'a';
    EnterToNextControl(edits[2], key);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(form->focusWidget(), edits[2]);
}

TEST_F(FocusTest, PageKeysMoveForwardAndBack) {
    struct Case {
        int key;
        int expectedKey;
        int expectedFocus;
    };
    // Each case starts from the focus the previous case left, so the order matters. Focus starts
    // at edit 1: PageDown goes to 2, PageUp to 1, PageUp again to 0, and 'x' is passed back
    // unchanged with focus still on 0.
    const Case cases[] = {{VK_NEXT, 0, 2}, {VK_PRIOR, 0, 1}, {VK_PRIOR, 0, 0}, {'x', 'x', 0}};
    for (const Case &c : cases) {
        int key = c.key;
        PageKeyToFocus(form->focusWidget(), key);
        EXPECT_EQ(key, c.expectedKey) << c.key;
        EXPECT_EQ(form->focusWidget(), edits[c.expectedFocus]) << c.key;
    }
}

TEST_F(FocusTest, NextDialogControlMessageMovesFocus) {
    // WParam 0 moves forward (edit 1 to 2) and a nonzero WParam moves back (2 to 1). The reply is
    // 0.
    EXPECT_EQ(SendWindowMessage(form.get(), WM_NEXTDLGCTL, 0, 0), 0);
    EXPECT_EQ(form->focusWidget(), edits[2]);
    SendWindowMessage(form.get(), WM_NEXTDLGCTL, 1, 0);
    EXPECT_EQ(form->focusWidget(), edits[1]);
}

// From a child edit the message reaches the owning form and gives 4 * 10 = 40. The result is -1
// when the handler throws, when the widget has no owner, when the object is no widget, and when it
// is null.
TEST(SendToOwner, RepliesOrMinusOne) {
    TTestForm form;
    auto *edit = new QLineEdit(&form);
    EXPECT_EQ(SendToOwner(edit, CMM_DELETEROW, 4, 0), 40);
    form.FThrow = true;
    EXPECT_EQ(SendToOwner(edit, CMM_DELETEROW, 4, 0), -1);
    QLineEdit lonely;
    EXPECT_EQ(SendToOwner(&lonely, CMM_DELETEROW, 4, 0), -1);
    QObject notAWidget;
    EXPECT_EQ(SendToOwner(&notAWidget, CMM_DELETEROW, 4, 0), -1);
    EXPECT_EQ(SendToOwner(nullptr, CMM_DELETEROW, 4, 0), -1);
}

TEST(KeyHelpers, RejectKeySwallows) {
    int key = 'q';
    RejectKey(key);
    EXPECT_EQ(key, 0);
}

// KeyCharOf gives the character code, with Enter as VK_RETURN. VirtualKeyOf gives key codes, with
// PageDown as VK_NEXT and a letter in upper case. A null event gives 0.
TEST(KeyHelpers, KeyCodesOfKeyEvents) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(KeyCharOf(&enter), VK_RETURN);
    EXPECT_EQ(KeyCharOf(&letter), 'a');
    EXPECT_EQ(VirtualKeyOf(&pageDown), VK_NEXT);
    EXPECT_EQ(VirtualKeyOf(&letter), 'A');
    EXPECT_EQ(KeyCharOf(nullptr), 0);
}

// ---------------------------------------------------------------- properties

TEST(PublishedProperty, LookupIgnoresCase) {
    // The lookup ignores case and also finds properties inherited from QWidget, such as "Enabled".
    // An empty name or a null object finds nothing. PublishedPropertyName returns the spelling the
    // class declares.
    TTestForm form;
    EXPECT_TRUE(HasPublishedProperty(&form, QStringLiteral("MappingFile")));
    EXPECT_TRUE(HasPublishedProperty(&form, QStringLiteral("mappingfile")));
    EXPECT_TRUE(HasPublishedProperty(&form, QStringLiteral("RIGHTFLAGS")));
    EXPECT_TRUE(HasPublishedProperty(&form, QStringLiteral("Enabled")));
    EXPECT_FALSE(HasPublishedProperty(&form, QStringLiteral("NoSuchThing")));
    EXPECT_FALSE(HasPublishedProperty(&form, QString()));
    EXPECT_FALSE(HasPublishedProperty(nullptr, QStringLiteral("MappingFile")));
    EXPECT_EQ(PublishedPropertyName(&form, QStringLiteral("mappingFILE")),
              QStringLiteral("MappingFile"));
}

TEST(PublishedProperty, SetFromTextConvertsOrRefuses) {
    TTestForm form;
    struct Case {
        const char *name;
        const char *text;
        bool ok;
        const char *readBack;
    };
    // All cases share one form, so a refused set leaves the earlier value: "abc" keeps 63 and
    // "maybe" keeps True. For the bool property, "-1" and "true" set it, "0" clears it, and it
    // reads back as "True" or "False". A missing property reads back as empty.
    const Case cases[] = {
        {"mappingfile", "Client.dm", true, "Client.dm"},
        {"RightFlags", "63", true, "63"},
        {"RightFlags", "abc", false, "63"},
        {"ShowTree", "-1", true, "True"},
        {"ShowTree", "0", true, "False"},
        {"ShowTree", "true", true, "True"},
        {"ShowTree", "maybe", false, "True"},
        {"ReadOnlyText", "x", false, "fixed"},
        {"Missing", "x", false, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetPublishedProperty(&form, QString::fromUtf8(c.name), QString::fromUtf8(c.text)),
                  c.ok)
            << c.name << "=" << c.text;
        EXPECT_EQ(PublishedPropertyText(&form, QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.readBack))
            << c.name;
    }
}

TEST(PublishedProperty, SetPropertyMessage) {
    TTestForm form;
    // The name and the value go as a text pair; the reply is 1 once the property is set and 0 for
    // an unknown name.
    EXPECT_EQ(SendTextPairMessage(&form, CMM_SETPROPERTY, QStringLiteral("MappingFile"),
                                  QStringLiteral("客户.dm")),
              1);
    EXPECT_EQ(form.MappingFile(), QStringLiteral("客户.dm"));
    EXPECT_EQ(
        SendTextPairMessage(&form, CMM_SETPROPERTY, QStringLiteral("Unknown"), QStringLiteral("1")),
        0);
}

// ---------------------------------------------------------------- texts

TEST(MessageTexts, TextAndPairMessagesRoundTrip) {
    TTestForm form;
    // With WParam 2 the reply is 9. An empty text arrives as an empty string, and the reply is
    // then 7.
    EXPECT_EQ(SendTextMessage(&form, CMM_ADDNODE, QStringLiteral("华东#east"), 2), 9);
    EXPECT_EQ(form.FLastText, QStringLiteral("华东#east"));
    EXPECT_EQ(SendTextMessage(&form, CMM_ADDNODE, QString()), 7);
    EXPECT_EQ(form.FLastText, QString());

    // CMM_OPENTABLE is not answered, so only its arrival is checked. Its texts have to be decoded
    // from a message built by hand.
    SendTextPairMessage(&form, CMM_OPENTABLE, QStringLiteral("甲"), QStringLiteral("乙"));
    ASSERT_FALSE(form.FReceived.isEmpty());
    // The texts are only valid during the call; read them as the receiver would.
    TMessage message;
    const QString a = QStringLiteral("名称");
    const QString b = QStringLiteral("值");
    // The first text goes in WParam and the second in LParam; WParamLParamTexts reads them back in
    // that order.
    message.WParam = TextParam(a);
    message.LParam = qintptr(TextParam(b));
    const auto texts = WParamLParamTexts(message);
    EXPECT_EQ(texts.first, a);
    EXPECT_EQ(texts.second, b);
    // A default message carries no text pointer and gives an empty string.
    EXPECT_EQ(LParamText(TMessage()), QString());
}

TEST(MessageTexts, CopyDataTextStaysInsideTheBlock) {
    TTestForm form;
    EXPECT_EQ(SendCopyDataText(&form, QStringLiteral("1.0.0.2")), 1);
    EXPECT_EQ(form.FCopyText, QStringLiteral("1.0.0.2"));

    const char16_t data[] = u"ABCDEF";
    TCopyDataStruct block;
    block.lpData = data;
    // cbData counts bytes, so 3 * 2 bytes give "ABC". With cbData 0 the text is read up to its
    // terminating zero, which gives "ABCDEF". A null data pointer, or a message with no block at
    // all, gives an empty string.
    block.cbData = 3 * sizeof(char16_t); // no terminating zero inside the block
    TMessage message;
    message.Msg = WM_COPYDATA;
    message.LParam = reinterpret_cast<qintptr>(&block);
    EXPECT_EQ(CopyDataText(message), QStringLiteral("ABC"));
    block.cbData = 0;
    EXPECT_EQ(CopyDataText(message), QStringLiteral("ABCDEF"));
    block.lpData = nullptr;
    EXPECT_EQ(CopyDataText(message), QString());
    EXPECT_EQ(CopyDataText(TMessage()), QString());
}

TEST(MessageTexts, MousePointUsesUnsignedWords) {
    struct Case {
        qintptr lParam;
        QPoint point;
    };
    // X is the low word and Y the high word, both read unsigned: 0x00C80064 gives (100, 200), and
    // 0xFFFF0001 gives y = 65535, not -1.
    const Case cases[] = {
        {0x00C80064, QPoint(100, 200)}, {0xFFFF0001, QPoint(1, 65535)}, {0, QPoint(0, 0)}};
    for (const Case &c : cases) {
        TMessage message;
        message.LParam = c.lParam;
        EXPECT_EQ(MousePoint(message), c.point);
    }
    TMessage message;
    // MakePointParam packs a point the same way MousePoint unpacks it.
    message.LParam = MakePointParam(QPoint(12, 34));
    EXPECT_EQ(MousePoint(message), QPoint(12, 34));
}

// ---------------------------------------------------------------- windows by class name

class MainWindowTest : public ::testing::Test {
protected:
    // The app path is pointed at an empty temporary directory, so no config.ini is found and the
    // default class name applies. The old path is saved so TearDown can restore it for later
    // tests.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = GetAppPath();
        SetAppPath(dir.path() + QLatin1Char('/'));
    }
    void TearDown() override { SetAppPath(savedPath); }

    QTemporaryDir dir;
    QString savedPath;
};

TEST_F(MainWindowTest, DefaultClassNameFindsTheWindow) {
    EXPECT_EQ(MainWindowClassName(), QString::fromLatin1(DefaultMainWindowClass));
    // Before any window carries the class name, nothing is found and sending to the main window
    // replies 0.
    EXPECT_EQ(FindMainWindow(), nullptr);
    EXPECT_EQ(SendToMainWindow(CMM_ADDNODE), 0);

    TTestForm main;
    // The name is set in lower case and still found, so the match ignores case. The reply is then
    // 7 + 1 = 8.
    SetWindowClassName(&main, QString::fromLatin1(DefaultMainWindowClass).toLower());
    EXPECT_EQ(FindMainWindow(), &main);
    EXPECT_EQ(SendToMainWindow(CMM_ADDNODE, 1, 0), 8);
}

TEST_F(MainWindowTest, ConfiguredNameIsCutTo63Characters) {
    const QString longName = QString(70, QLatin1Char('M'));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("config.ini")),
                                       ("[Config]\nMainWindow=" + longName + "\n").toUtf8()));
    // A configured name of 70 characters is cut to 63. SetWindowClassName cuts to the same length,
    // so the two still match.
    EXPECT_EQ(MainWindowClassName(), longName.left(63));
    TTestForm main;
    SetWindowClassName(&main, longName);
    EXPECT_EQ(WindowClassNameOf(&main).size(), 63);
    EXPECT_EQ(FindMainWindow(), &main);

    // A child widget with the name is no top-level window.
    TTestForm other;
    auto *child = new QWidget(&other);
    // The main form is renamed so that the only match left is a child widget. A child is not a
    // top-level window, so nothing is found.
    SetWindowClassName(&main, QStringLiteral("x"));
    SetWindowClassName(child, longName);
    EXPECT_EQ(FindMainWindow(), nullptr);
}

TEST(WindowHandle, OnlyLiveWidgetsComeBack) {
    auto *widget = new QWidget;
    // A handle leads back to its widget only while the widget lives. After delete, and for 0 or an
    // arbitrary number, the result is null.
    const quintptr handle = WindowHandle(widget);
    EXPECT_EQ(WindowFromHandle(handle), widget);
    delete widget;
    EXPECT_EQ(WindowFromHandle(handle), nullptr);
    EXPECT_EQ(WindowFromHandle(0), nullptr);
    EXPECT_EQ(WindowFromHandle(12345), nullptr);
}

// ---------------------------------------------------------------- class registry

TEST(ClassRegistry, VirtualConstructorByName) {
    // The template form registers the class under its class name, and lookup ignores case.
    // Creating by name passes the owner and the code string to the constructor.
    RegisterWindowClass<TTestForm>();
    EXPECT_TRUE(IsWindowClassRegistered(QStringLiteral("TTestForm")));
    EXPECT_TRUE(IsWindowClassRegistered(QStringLiteral("ttestform")));
    QWidget owner;
    std::unique_ptr<QWidget> window(
        CreateWindowByClassName(QStringLiteral("TTESTFORM"), &owner, QStringLiteral("client")));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->inherits("TTestForm"));
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(static_cast<TTestForm *>(window.get())->FCode, QStringLiteral("client"));
    window.reset();

    // An unregistered name creates nothing and returns null.
    EXPECT_EQ(CreateWindowByClassName(QStringLiteral("TFrmUnknown"), nullptr, QString()), nullptr);

    RegisterWindowClass(QStringLiteral("TFrmPlain"),
                        [](QWidget *o, const QString &) { return new QWidget(o); });
    EXPECT_TRUE(RegisteredWindowClasses().contains(QStringLiteral("TFrmPlain")));
    // Unregistering also ignores case. A registration under an empty name does not take effect.
    UnregisterWindowClass(QStringLiteral("tfrmplain"));
    EXPECT_FALSE(IsWindowClassRegistered(QStringLiteral("TFrmPlain")));
    RegisterWindowClass(QString(), [](QWidget *, const QString &) { return nullptr; });
    EXPECT_FALSE(IsWindowClassRegistered(QString()));
}

#include "WindowMessage_test.moc"
