// Runs the gallery program into a temporary folder and checks its pictures.
#include "TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The gallery executable is looked for in the test support's binary folder.
QString GalleryProgram() {
    return testsupport::binDir() + QStringLiteral("/finance-gallery");
}

QStringList RunGallery(const QStringList &arguments, int *exitCode) {
    QProcess process;
    // Standard error is kept apart, so only what the program prints on standard output reaches the
    // parsed list.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program draw without a display; the rest of the environment
    // is inherited.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(GalleryProgram(), arguments);
    // Waits up to 120000 ms; a program that does not finish in time reports exit code -1 and no
    // names.
    if (!process.waitForFinished(120000)) {
        *exitCode = -1;
        return {};
    }
    *exitCode = process.exitCode();
    // Output is split into lines, dropping empty ones, so a trailing newline adds no blank name.
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(Gallery, RendersEveryListedPicture) {
    // Stops at once when the gallery program is not found next to the tests.
    ASSERT_TRUE(QFileInfo::exists(GalleryProgram()));
    int exitCode = 0;
    // With --list the program only prints the file names it would write.
    const QStringList names = RunGallery({QStringLiteral("--list")}, &exitCode);
    ASSERT_EQ(exitCode, 0);

    // The pictures of the buttons, panel, button edit, trees and message box,
    // of the common library's windows and of the data-entry dialog.
    const char *expected[] = {
        "kbutton-normal",
        "kbutton-hover",
        "kbutton-pressed",
        "kbutton-disabled",
        "kbutton-transparent",
        "kmenubutton-normal",
        "kmenubutton-hover-caption",
        "kmenubutton-hover-drop",
        "kmenubutton-pressed",
        "kmenubutton-disabled",
        "kpanel-left",
        "kpanel-center",
        "kpanel-right",
        "kpanel-border",
        "kbuttonedit-empty",
        "kbuttonedit-text",
        "kbuttonedit-hover",
        "kbuttonedit-disabled",
        "kbuttonedit-left",
        "ktreeview-normal",
        "ktreeview-selected",
        "ktreeview-empty",
        "kmenutree-collapsed",
        "kmenutree-open",
        "msgbox-info",
        "msgbox-error",
        "msgbox-question",
        "glass-gradientframe",
        "glass-arrows",
        "glass-checks",
        "TFrmLogin-empty",
        "TFrmLogin-history",
        "TFrmLogin-refused",
        "TFrmSplash-splash",
        "TFrmEditorContainer-10columns",
        "TFrmEditorContainer-20columns",
        "TFrmEditorContainer-30columns",
        "TFrmEditorContainer-readonly",
        "Finance-TFrmMain-start",
        "TFrmLayoutsmith-full",
        "TFrmLayoutsmith-user",
        "TFrmLayoutsmith-combo",
        "TFrmHelp-help",
        "TFrmCustomSort-tree",
        "TFrmCustomSort-locked",
        "TFrmCustomOneToMany-detail",
        "TFrmSearch-filled",
        "TFrmTaxPwd-decrypted",
        "TFrmAppendTaxPwd-new",
        "TFrmTransfer-confirmed",
        "Server-TFrmMain-settings-changed",
        "Server-TFrmMain-backup-chosen",
        "Server-TFrmMain-restore-chosen",
        "Server-TFrmMain-tray-menu",
        "TFrmRight-roles",
        "TFrmUserManager-users",
        "TFrmModifyPwd-typed",
        "TFrmLogViewer-log",
        "TFrmLogViewer-search",
        "TFrmMaterial-returned",
        "TFrmBooks-accountant",
        "TFrmConsultation-open",
        "TFrmComplaintProcess-open",
    };
    // Each expected picture must be listed with a .png suffix; extra names in the list are
    // allowed.
    for (const char *name : expected)
        EXPECT_TRUE(names.contains(QString::fromLatin1(name) + QStringLiteral(".png"))) << name;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The pictures subfolder is not created here, so the gallery has to create it.
    const QString out = dir.filePath(QStringLiteral("pictures"));
    // Given a folder, the program writes one file for each listed name.
    RunGallery({out}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    for (const QString &name : names) {
        const QString file = out + QLatin1Char('/') + name;
        const QByteArray bytes = testsupport::readFile(file);
        // A file of 300 bytes or fewer stops the test at once.
        ASSERT_GT(bytes.size(), 300) << name.toStdString();
        // Each file must begin with the eight-byte PNG signature and load as an image larger than
        // 30 pixels each way.
        EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << name.toStdString();
        const QImage image(file);
        EXPECT_GT(image.width(), 30) << name.toStdString();
        EXPECT_GT(image.height(), 30) << name.toStdString();
    }
}

TEST(Gallery, WithoutAFolderItExplainsItsUse) {
    int exitCode = 0;
    RunGallery({}, &exitCode);
    // Run with no arguments, the program exits with code 2.
    EXPECT_EQ(exitCode, 2);
}
