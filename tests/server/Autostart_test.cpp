// The autostart entry of the desktop session in a temporary home folder:
// written, queried and removed; failures answer false.
#include "Autostart.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved first so TearDown can put the variable back; pointing it at the temporary folder
        // puts the entry under FDir/autostart instead of the user's own folder.
        FSaved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FDir.path().toUtf8());
    }
    void TearDown() override {
        // An unset variable and an empty one both read back empty here, so either way the variable
        // ends up unset.
        if (FSaved.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", FSaved);
    }

    QTemporaryDir FDir;
    QByteArray FSaved;
    const QString FName = QStringLiteral("财务客户管理系统服务器");
    // The space, double quotes and dollar sign test how the Exec line is quoted.
    const QString FProgram = QStringLiteral("/opt/my \"finance\"/$Server");
};

TEST_F(AutostartTest, WrittenQueriedAndRemoved) {
    EXPECT_EQ(AutostartFileName(),
              FDir.path() + QStringLiteral("/autostart/finance-server.desktop"));
    EXPECT_FALSE(RunAtStartup(TRunMode::Query, FName, FProgram));
    EXPECT_TRUE(RunAtStartup(TRunMode::Write, FName, FProgram));
    EXPECT_TRUE(RunAtStartup(TRunMode::Query, FName, FProgram));
    // Compared without regard to case; another program is not this one.
    EXPECT_TRUE(RunAtStartup(TRunMode::Query, FName, FProgram.toUpper()));
    EXPECT_FALSE(RunAtStartup(TRunMode::Query, FName, QStringLiteral("/opt/other/Server")));
    const QString text = QString::fromUtf8(testsupport::readFile(AutostartFileName()));
    EXPECT_TRUE(text.contains(QStringLiteral("Name=") + FName));
    // The whole path is wrapped in double quotes, each quote and dollar sign gets a backslash, and
    // that backslash is doubled again in the file.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my \\\\\"finance\\\\\"/\\\\$Server\"")))
        << text.toStdString();
    EXPECT_TRUE(RunAtStartup(TRunMode::Delete, FName, FProgram));
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
    // Deleting an entry that is already gone answers false.
    EXPECT_FALSE(RunAtStartup(TRunMode::Delete, FName, FProgram));
    EXPECT_FALSE(RunAtStartup(TRunMode::Query, FName, FProgram));
}

TEST_F(AutostartTest, AHiddenEntryDoesNotStartTheServer) {
    ASSERT_TRUE(RunAtStartup(TRunMode::Write, FName, FProgram));
    QFile file(AutostartFileName());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // An entry with Hidden=true is disabled, so Query must no longer report the program.
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(RunAtStartup(TRunMode::Query, FName, FProgram));
}

TEST_F(AutostartTest, AWriteThatFailsAnswersFalse) {
    // The autostart folder's place is taken by a file.
    ASSERT_TRUE(testsupport::writeFile(FDir.path() + QStringLiteral("/autostart"), "x"));
    EXPECT_FALSE(RunAtStartup(TRunMode::Write, FName, FProgram));
    EXPECT_FALSE(RunAtStartup(TRunMode::Query, FName, FProgram));
}

} // namespace
