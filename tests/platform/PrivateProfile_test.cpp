/*
 * Tests the profile functions that read and write sectioned key=value text files: readString,
 * readSection, sectionNames, writeString and eraseSection. Each test works on files in a fresh
 * QTemporaryDir held by the fixture. It writes the starting bytes with writeFile and checks the
 * result byte for byte with readFile. Reads match section and key names without regard to case and
 * fall back to the given default. Writes change only the lines they must, keep the file's line
 * ends and text encoding, and return false, leaving the file as it was, when the target cannot be
 * written.
 */
#include "PrivateProfile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets its own temporary folder, removed along with the fixture, so files never carry
// over from one test to the next.
class PrivateProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Builds a path inside the temporary folder; the default name is the profile that most tests
    // use.
    QString file(const QString &name = QStringLiteral("config.ini")) const {
        return dir.filePath(name);
    }
};

// Mixes the case of section and key names and puts spaces around one '=' and after its value. It
// also places comments both before the first section and inside one, so reads and in-place writes
// are checked against all of these.
const QByteArray kMixedCase = "; settings of the workstation\n"
                              "[config]\n"
                              "APPNAME=客户管理\n"
                              "mainWindow = {ABC}  \n"
                              "\n"
                              "[SERVER]\n"
                              "server=10.0.0.5\n"
                              "PORT=4306\n"
                              "\n"
                              "[ServerProviders]\n"
                              "qryPublic=dspPublic\n"
                              "; a comment inside a section\n"
                              "qryLog=dspLog\n";

} // namespace

TEST_F(PrivateProfileTest, ReadsNamesWithoutRegardToCase) {
    ASSERT_TRUE(writeFile(file(), kMixedCase));
    // Each case asks with a different case from the file. "mainwindow" must read "{ABC}" with the
    // surrounding spaces trimmed. The last two rows ask for a key and a section the file lacks, so
    // they read the default "dflt".
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Config", "AppName", "客户管理"}, {"CONFIG", "mainwindow", "{ABC}"},
        {"Server", "Server", "10.0.0.5"},  {"server", "port", "4306"},
        {"Server", "DataBase", "dflt"},    {"Missing", "Key", "dflt"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(profile::readString(file(), QString::fromUtf8(c.section),
                                      QString::fromUtf8(c.key), QStringLiteral("dflt")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
}

TEST_F(PrivateProfileTest, MissingOrUnreadableFileReadsDefaults) {
    // "none.ini" is never created, so the default comes back.
    EXPECT_EQ(profile::readString(file(QStringLiteral("none.ini")), QStringLiteral("a"),
                                  QStringLiteral("b"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A folder in place of the file cannot be read.
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
    EXPECT_EQ(profile::readString(file(QStringLiteral("folder.ini")), QStringLiteral("a"),
                                  QStringLiteral("b"), QStringLiteral("d")),
              QStringLiteral("d"));
    // readSection on the folder gives an empty list rather than failing.
    EXPECT_TRUE(
        profile::readSection(file(QStringLiteral("folder.ini")), QStringLiteral("a")).isEmpty());
}

TEST_F(PrivateProfileTest, UnwritableFileGivesFalseAndKeepsNothingHalfWritten) {
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
    // Writing and erasing over a folder both report false.
    EXPECT_FALSE(profile::writeString(file(QStringLiteral("folder.ini")), QStringLiteral("a"),
                                      QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_FALSE(profile::eraseSection(file(QStringLiteral("folder.ini")), QStringLiteral("a")));
    // A file below a plain file has no folder to live in.
    ASSERT_TRUE(writeFile(file(QStringLiteral("plain")), "x"));
    // "plain" is a file, so no folder can exist for "plain/config.ini"; the write fails and
    // "plain" keeps its single byte.
    EXPECT_FALSE(profile::writeString(file(QStringLiteral("plain/config.ini")), QStringLiteral("a"),
                                      QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_EQ(readFile(file(QStringLiteral("plain"))), QByteArray("x"));
}

TEST_F(PrivateProfileTest, AFileWithoutItsOwnersWritePermissionIsReadOnlyEvenForRoot) {
    ASSERT_TRUE(writeFile(file(), "[a]\nb=old\n"));
    // Leaves only read bits set. Root could open such a file for writing regardless, so the write
    // must be refused even when the test runs with root's rights.
    ASSERT_TRUE(QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup));
    const bool written = profile::writeString(file(), QStringLiteral("a"), QStringLiteral("b"),
                                              QStringLiteral("new"));
    const bool erased = profile::eraseSection(file(), QStringLiteral("a"));
    // Write permission is restored before any check, so the temporary folder can still be removed
    // whatever the outcome.
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(written);
    EXPECT_FALSE(erased);
    EXPECT_EQ(readFile(file()), QByteArray("[a]\nb=old\n"));
}

TEST_F(PrivateProfileTest, WriteKeepsEveryOtherLine) {
    ASSERT_TRUE(writeFile(file(), kMixedCase));
    // "Server"/"Port" matches "[SERVER]"/"PORT=4306". Only the value changes; the key keeps its
    // case as written and every other byte stays as it was.
    ASSERT_TRUE(profile::writeString(file(), QStringLiteral("Server"), QStringLiteral("Port"),
                                     QStringLiteral("5000")));
    QByteArray expected = kMixedCase;
    expected.replace("PORT=4306", "PORT=5000");
    EXPECT_EQ(readFile(file()), expected);
}

TEST_F(PrivateProfileTest, WriteCreatesFileSectionAndKey) {
    ASSERT_TRUE(profile::writeString(file(), QStringLiteral("Server"), QStringLiteral("Port"),
                                     QStringLiteral("4305")));
    // A missing file is created holding the section header followed by the key.
    EXPECT_EQ(readFile(file()), QByteArray("[Server]\nPort=4305\n"));

    // "server" finds the existing "[Server]" section, so DataBase joins it and the header keeps
    // its first spelling. The new "Log" section then goes at the end, after a blank line.
    ASSERT_TRUE(profile::writeString(file(), QStringLiteral("server"), QStringLiteral("DataBase"),
                                     QStringLiteral("finance")));
    ASSERT_TRUE(profile::writeString(file(), QStringLiteral("Log"), QStringLiteral("Max"),
                                     QStringLiteral("30")));
    EXPECT_EQ(readFile(file()),
              QByteArray("[Server]\nPort=4305\nDataBase=finance\n\n[Log]\nMax=30\n"));
}

TEST_F(PrivateProfileTest, NewKeyGoesAfterTheSectionsLastEntry) {
    ASSERT_TRUE(writeFile(file(), kMixedCase));
    ASSERT_TRUE(profile::writeString(file(), QStringLiteral("CONFIG"),
                                     QStringLiteral("DirProfiles"), QStringLiteral("Profiles/")));
    QByteArray expected = kMixedCase;
    // The new key lands right after "mainWindow = {ABC}  ", before the blank line that ends the
    // section, not at the start of the next section.
    expected.replace("{ABC}  \n", "{ABC}  \nDirProfiles=Profiles/\n");
    EXPECT_EQ(readFile(file()), expected);
}

TEST_F(PrivateProfileTest, KeepsWindowsLineEndsAndGbkText) {
    // The file is GBK with Windows line ends. The read must decode it, and the write must append a
    // line in the same encoding ending in "\r\n".
    QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(
        QStringLiteral("[Messages]\r\n1=保存成功\r\n"));
    ASSERT_TRUE(writeFile(file(), gbk));
    EXPECT_EQ(profile::readString(file(), QStringLiteral("messages"), QStringLiteral("1"), {}),
              QStringLiteral("保存成功"));
    ASSERT_TRUE(profile::writeString(file(), QStringLiteral("Messages"), QStringLiteral("2"),
                                     QStringLiteral("删除成功")));
    EXPECT_EQ(readFile(file()), QTextCodec::codecForName("GBK")->fromUnicode(
                                    QStringLiteral("[Messages]\r\n1=保存成功\r\n2=删除成功\r\n")));
}

TEST_F(PrivateProfileTest, SectionLinesInFileOrderAndErase) {
    ASSERT_TRUE(writeFile(file(), kMixedCase));
    // Comment lines inside the section are skipped, so two entries come back in file order.
    const auto lines = profile::readSection(file(), QStringLiteral("serverproviders"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              profile::TNameValue(QStringLiteral("qryPublic"), QStringLiteral("dspPublic")));
    EXPECT_EQ(lines[1], profile::TNameValue(QStringLiteral("qryLog"), QStringLiteral("dspLog")));
    // Section names come back with their case as written in the file.
    EXPECT_EQ(profile::sectionNames(file()),
              QStringList({QStringLiteral("config"), QStringLiteral("SERVER"),
                           QStringLiteral("ServerProviders")}));

    ASSERT_TRUE(profile::eraseSection(file(), QStringLiteral("SERVER")));
    QByteArray expected = kMixedCase;
    // Erasing removes the header, its entries and the blank line after them; the leading comment
    // and the other sections stay.
    expected.replace("[SERVER]\nserver=10.0.0.5\nPORT=4306\n\n", "");
    EXPECT_EQ(readFile(file()), expected);
    // Erasing a section that does not exist, or in a file that does not exist, counts as success.
    EXPECT_TRUE(profile::eraseSection(file(), QStringLiteral("Nothing")));
    EXPECT_TRUE(profile::eraseSection(file(QStringLiteral("absent.ini")), QStringLiteral("x")));
}

TEST_F(PrivateProfileTest, RefusesKeysAndValuesThatWouldBreakTheFile) {
    // A key holding '=', a value holding a line break and an empty section name are all refused
    // with false.
    EXPECT_FALSE(profile::writeString(file(), QStringLiteral("a"), QStringLiteral("k=v"),
                                      QStringLiteral("x")));
    EXPECT_FALSE(profile::writeString(file(), QStringLiteral("a"), QStringLiteral("k"),
                                      QStringLiteral("line\nbreak")));
    EXPECT_FALSE(profile::writeString(file(), QString(), QStringLiteral("k"), QStringLiteral("x")));
}
