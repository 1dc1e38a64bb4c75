// The command-line client against a real server.
#include "ServerProcess.h"
#include "TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct TRunResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TRunResult financeSql(const testsupport::ServerProcess &server, QStringList arguments,
                      const QByteArray &input = QByteArray()) {
    // The --host and --port options come first, so each case lists only its own options and
    // statement.
    arguments = QStringList{QStringLiteral("--host"), server.host(), QStringLiteral("--port"),
                            QString::number(server.port())} +
                arguments;
    QProcess process;
    // The client is started from the test binaries' folder. Each wait, for start and for finish,
    // gives up after 30 seconds.
    process.start(testsupport::binDir() + QStringLiteral("/finance-sql"), arguments);
    process.waitForStarted(30000);
    process.write(input);
    // Closing the write channel ends standard input, so a client that reads its statement from
    // there sees the end even when the input is empty.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return TRunResult{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                      QString::fromUtf8(process.readAllStandardError())};
}

TEST(FinanceSqlTest, OpensSelectsExecutesTheRestAndReportsErrors) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();

    TRunResult run =
        financeSql(server, {QStringLiteral("insert into t_log(id,activity) values('{1}','a\tb')")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());

    // Leading spaces and an upper-case SELECT are still read as a query. The output is a header
    // line of column names, then one tab-separated line for each row.
    run = financeSql(server, {QStringLiteral("  SELECT id, activity from t_log")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("id\tactivity\n{1}\ta b\n"));

    run = financeSql(server, {QStringLiteral("select name, sys_user, activated from t_employee")});
    // Boolean columns print as True and False.
    EXPECT_EQ(run.Out, QStringLiteral("name\tsys_user\tactivated\n超级管理员\tTrue\tFalse\n"));

    // --provider sends the statement to dspLog. With --open, a statement that begins with "with"
    // is still opened as a query and its rows are printed.
    run = financeSql(server, {QStringLiteral("--provider"), QStringLiteral("dspLog"),
                              QStringLiteral("--open"),
                              QStringLiteral("with x as (select 1 as n) select n from x")});
    EXPECT_EQ(run.Out, QStringLiteral("n\n1\n"));

    // A failing statement exits with 1 and puts the server's message on standard error.
    run = financeSql(server, {QStringLiteral("select * from t_missing")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("no such table: t_missing")))
        << run.Err.toStdString();

    run = financeSql(server, {QStringLiteral("--provider"), QStringLiteral("dspNone"),
                              QStringLiteral("select 1")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("dspNone")));

    // Once the server is stopped the test only requires a nonzero exit code and some text on
    // standard error. The exact code is left open.
    server.stop();
    run = financeSql(server, {QStringLiteral("select 1")});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_FALSE(run.Err.isEmpty());
}

TEST(FinanceSqlTest, ReadsTheStatementFromStandardInput) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    // Each case holds the arguments, the bytes written to standard input and the expected standard
    // output. No statement argument, or a lone "-", reads the statement from standard input.
    // "--exec -" runs it with nothing printed.
    const struct {
        QStringList Arguments;
        QByteArray Input;
        QString Out;
    } cases[] = {
        {{}, "select 1 as n", QStringLiteral("n\n1\n")},
        {{QStringLiteral("-")}, "select '中' as t\n", QStringLiteral("t\n中\n")},
        {{QStringLiteral("--exec"), QStringLiteral("-")},
         "insert into t_log(id, activity) values('{9}', 'x')",
         QString()},
        // Far beyond what a command line holds.
        {{},
         "select length('" + QByteArray(300000, 'x') + "') as n",
         QStringLiteral("n\n300000\n")},
    };
    for (const auto &c : cases) {
        const TRunResult run = financeSql(server, c.Arguments, c.Input);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Out, c.Out);
    }
    // Input of only whitespace ends with 2, apart from the 1 that statement errors give.
    const TRunResult empty = financeSql(server, {}, QByteArray("  \n"));
    EXPECT_EQ(empty.ExitCode, 2);
}

} // namespace
