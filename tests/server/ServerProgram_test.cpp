// The Server program: one per machine with console and headless servers
// mixed, and --backup/--restore from the command line, through a running
// server's local socket or directly when none runs.
#include "ServerProcess.h"
#include "TestSupport.h"
#include "dataservice/DataServiceClient.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// FirstConsole and SecondConsole choose console or headless mode for the process started first and
// for the one started second.
struct TMixCase {
    const char *Name;
    bool FirstConsole;
    bool SecondConsole;
};

// Three of the four orders are covered; two headless processes are not among them.
const TMixCase MixCases[] = {
    {"ConsoleThenHeadless", true, false},
    {"HeadlessThenConsole", false, true},
    {"ConsoleThenConsole", true, true},
};

class OneServerMixedTest : public ::testing::TestWithParam<TMixCase> {};

// The two processes share one configuration from configWithOwnClass, so they compete for a single
// server; the second must fail to start and exit with code 3 while the first keeps running,
// whatever the console and headless mix.
TEST_P(OneServerMixedTest, TheSecondEndsAtOnce) {
    const QString config = testsupport::ServerProcess::configWithOwnClass();
    testsupport::ServerProcess first;
    testsupport::ServerProcess second;
    first.setConfig(config);
    second.setConfig(config);
    first.setConsole(GetParam().FirstConsole);
    second.setConsole(GetParam().SecondConsole);
    ASSERT_TRUE(first.start()) << first.log().toStdString();
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.stop(), 3);
    EXPECT_TRUE(first.isRunning());
    if (GetParam().FirstConsole) {
        // The console logs its start after the port is open; wait for the line.
        QDeadlineTimer deadline(20000);
        // Polled every 20 ms for up to 20 seconds; the check after the loop fails only if the line
        // never appeared.
        while (!first.log().contains(QStringLiteral("console started")) && !deadline.hasExpired())
            QThread::msleep(20);
        EXPECT_TRUE(first.log().contains(QStringLiteral("console started")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OneServerMixedTest, ::testing::ValuesIn(MixCases),
                         testsupport::CaseName());

class CommandLineMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override { FServer.setConfig(testsupport::ServerProcess::configWithOwnClass()); }
    // Runs Server with the arguments on the server's root; the exit code.
    int server(const QStringList &arguments) {
        QProcess process;
        // Standard error is merged into the same stream, so failure texts that Server prints can
        // be matched in FOutput.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(testsupport::binDir() + QStringLiteral("/Server"),
                      arguments + QStringList{QStringLiteral("--root"), FServer.root()});
        // Closing standard input leaves nothing to answer the restore question, which is why
        // --restore without --yes exits with 1 below.
        process.closeWriteChannel();
        // A run longer than 60 seconds gives -1 and leaves FOutput holding the previous run's
        // text.
        if (!process.waitForFinished(60000))
            return -1;
        FOutput = QString::fromUtf8(process.readAll());
        return process.exitCode();
    }
    // Each call opens its own client on the running server and runs the statement on the dspPublic
    // connection.
    void execute(const QString &sql) {
        TDataServiceClient client;
        client.connectTo(FServer.host(), FServer.port());
        client.execute(QStringLiteral("dspPublic"), sql);
    }
    // Counts t_log rows with the given activity through a fresh client; the text is placed into
    // the quoted literal unchanged.
    int count(const QString &activity) {
        TDataServiceClient client;
        client.connectTo(FServer.host(), FServer.port());
        return client
            .open(QStringLiteral("dspPublic"),
                  QStringLiteral("select count(*) from t_log where activity = '%1'").arg(activity))
            .Rows[0][0]
            .toInt();
    }

    testsupport::ServerProcess FServer;
    QString FOutput;
};

// A row added before the backup must survive every restore, a row added after it must vanish;
// restores are refused without --yes, while a client holds a session, and for a missing file.
TEST_F(CommandLineMaintenanceTest, ThroughTheRunningServerAndDirectly) {
    ASSERT_TRUE(FServer.start()) << FServer.log().toStdString();
    execute(QStringLiteral("insert into t_log(id, activity) values (newid(), 'kept')"));
    const QString file = FServer.root() + QStringLiteral("cli.bak");
    ASSERT_EQ(server({QStringLiteral("--backup"), file}), 0) << FOutput.toStdString();
    // The running server's own log records the backup, showing that the command went through that
    // server rather than to the file directly.
    EXPECT_TRUE(FServer.log().contains(QStringLiteral("done"))) << FServer.log().toStdString();
    execute(QStringLiteral("insert into t_log(id, activity) values (newid(), 'dropped')"));
    // Without a terminal to answer the question, only --yes restores.
    EXPECT_EQ(server({QStringLiteral("--restore"), file}), 1);
    EXPECT_EQ(count(QStringLiteral("dropped")), 1);
    ASSERT_EQ(server({QStringLiteral("--restore"), file, QStringLiteral("--yes")}), 0)
        << FOutput.toStdString();
    EXPECT_EQ(count(QStringLiteral("dropped")), 0);
    EXPECT_EQ(count(QStringLiteral("kept")), 1);

    // A client holding a session: refused, data intact.
    execute(QStringLiteral("insert into t_log(id, activity) values (newid(), 'held')"));
    {
        TDataServiceClient client;
        client.connectTo(FServer.host(), FServer.port());
        // The echo gives the client a session that lasts until the closing brace destroys the
        // client, so only this restore meets a held session.
        client.echoString(QStringLiteral("x"));
        EXPECT_EQ(server({QStringLiteral("--restore"), file, QStringLiteral("--yes")}), 1);
        EXPECT_TRUE(FOutput.contains(QStringLiteral("恢复失败"))) << FOutput.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("held")), 1);

    // No server running: directly on the database.
    FServer.stop();
    ASSERT_EQ(server({QStringLiteral("--restore"), file, QStringLiteral("--yes")}), 0)
        << FOutput.toStdString();
    ASSERT_TRUE(FServer.start());
    EXPECT_EQ(count(QStringLiteral("held")), 0);
    EXPECT_EQ(count(QStringLiteral("kept")), 1);
    // A backup file that does not exist also ends with exit code 1.
    EXPECT_EQ(server({QStringLiteral("--restore"), FServer.root() + QStringLiteral("none.bak"),
                      QStringLiteral("--yes")}),
              1);
}

} // namespace
