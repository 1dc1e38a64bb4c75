// A message sent by code in one shared library reaches a window made in
// another, each library holding its own copy of the shared classes.
#include "CmWindowAPI.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using CreateWindowFn = quintptr (*)(const char16_t *);
using DestroyWindowFn = void (*)(quintptr);
using LastTextFn = const char16_t *(*)(quintptr);
using SetAppPathFn = void (*)(const char16_t *);
using SetPropertyFn = qintptr (*)(quintptr, const char16_t *, const char16_t *);
using ReadPropertyFn = const char16_t *(*)(quintptr, const char16_t *);
using SendToMainFn = qintptr (*)(const char16_t *);
using FindMainFn = quintptr (*)();
using InheritsFn = int (*)(quintptr, const char *);

const char16_t *Utf16(const QString &text) {
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

TEST(CrossLibrary, MessagesAndPropertiesCrossTheBoundary) {
    QLibrary libA(QStringLiteral(CROSSLIB_DIR "/libcrossa.so"));
    QLibrary libB(QStringLiteral(CROSSLIB_DIR "/libcrossb.so"));
    ASSERT_TRUE(libA.load()) << libA.errorString().toStdString();
    ASSERT_TRUE(libB.load()) << libB.errorString().toStdString();

    auto createWindow = reinterpret_cast<CreateWindowFn>(libA.resolve("crossa_create_window"));
    auto destroyWindow = reinterpret_cast<DestroyWindowFn>(libA.resolve("crossa_destroy_window"));
    auto lastText = reinterpret_cast<LastTextFn>(libA.resolve("crossa_last_text"));
    auto setAppPath = reinterpret_cast<SetAppPathFn>(libB.resolve("crossb_set_app_path"));
    auto setProperty = reinterpret_cast<SetPropertyFn>(libB.resolve("crossb_set_property"));
    auto readProperty = reinterpret_cast<ReadPropertyFn>(libB.resolve("crossb_read_property"));
    auto sendToMain = reinterpret_cast<SendToMainFn>(libB.resolve("crossb_send_to_main"));
    auto findMain = reinterpret_cast<FindMainFn>(libB.resolve("crossb_find_main"));
    auto inherits = reinterpret_cast<InheritsFn>(libB.resolve("crossb_inherits"));
    ASSERT_TRUE(createWindow && destroyWindow && lastText && setAppPath && setProperty &&
                readProperty && sendToMain && findMain && inherits);

    QTemporaryDir dir; // no config.ini: the default main window class name
    ASSERT_TRUE(dir.isValid());
    setAppPath(Utf16(dir.path() + QLatin1Char('/')));

    const QString className = QString::fromLatin1(DefaultMainWindowClass);
    const quintptr window = createWindow(Utf16(className));
    ASSERT_NE(window, 0u);

    // Library B finds the window made in library A by its window class name
    // and knows its class only by name.
    EXPECT_EQ(findMain(), window);
    EXPECT_EQ(inherits(window, "TCrossTarget"), 1);
    EXPECT_EQ(inherits(window, "QWidget"), 1);

    // A text message from B is answered by A's window.
    EXPECT_EQ(sendToMain(Utf16(QStringLiteral("全部#all"))), 42);
    EXPECT_EQ(QString::fromUtf16(lastText(window)), QStringLiteral("全部#all"));

    // A property set by name through the facility in B is read back in B and here.
    EXPECT_EQ(
        setProperty(window, Utf16(QStringLiteral("mappingfile")), Utf16(QStringLiteral("客户.dm"))),
        1);
    EXPECT_EQ(QString::fromUtf16(readProperty(window, Utf16(QStringLiteral("MappingFile")))),
              QStringLiteral("客户.dm"));
    EXPECT_EQ(setProperty(window, Utf16(QStringLiteral("RightFlags")), Utf16(QStringLiteral("7"))),
              1);
    EXPECT_EQ(QString::fromUtf16(readProperty(window, Utf16(QStringLiteral("rightflags")))),
              QStringLiteral("7"));
    EXPECT_EQ(setProperty(window, Utf16(QStringLiteral("Nothing")), Utf16(QStringLiteral("7"))), 0);

    // This test program's own copy reaches the same window the same way.
    QWidget *widget = WindowFromHandle(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->property("MappingFile").toString(), QStringLiteral("客户.dm"));
    EXPECT_EQ(SendTextMessage(widget, CMM_ADDNODE, QStringLiteral("本地")), 42);
    EXPECT_EQ(QString::fromUtf16(lastText(window)), QStringLiteral("本地"));

    destroyWindow(window);
    EXPECT_EQ(findMain(), 0u);
    EXPECT_EQ(setProperty(window, Utf16(QStringLiteral("RightFlags")), Utf16(QStringLiteral("1"))),
              0);
}
