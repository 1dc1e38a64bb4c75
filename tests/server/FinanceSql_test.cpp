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

TRunResult financeSql(const testsupport::ServerProcess &server, QStringList arguments) {
    arguments = QStringList{QStringLiteral("--host"), server.host(), QStringLiteral("--port"),
                            QString::number(server.port())} +
                arguments;
    QProcess process;
    process.start(testsupport::binDir() + QStringLiteral("/finance-sql"), arguments);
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

    run = financeSql(server, {QStringLiteral("  SELECT id, activity from t_log")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("id\tactivity\n{1}\ta b\n"));

    run = financeSql(server, {QStringLiteral("select name, sys_user, activated from t_employee")});
    EXPECT_EQ(run.Out, QStringLiteral("name\tsys_user\tactivated\n超级管理员\tTrue\tFalse\n"));

    run = financeSql(server, {QStringLiteral("--provider"), QStringLiteral("dspLog"),
                              QStringLiteral("--open"),
                              QStringLiteral("with x as (select 1 as n) select n from x")});
    EXPECT_EQ(run.Out, QStringLiteral("n\n1\n"));

    run = financeSql(server, {QStringLiteral("select * from t_missing")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("no such table: t_missing")))
        << run.Err.toStdString();

    run = financeSql(server, {QStringLiteral("--provider"), QStringLiteral("dspNone"),
                              QStringLiteral("select 1")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("dspNone")));

    server.stop();
    run = financeSql(server, {QStringLiteral("select 1")});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_FALSE(run.Err.isEmpty());
}

} // namespace
