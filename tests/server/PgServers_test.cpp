// Several servers on one PostgreSQL database: the service keeps nothing
// between statements, so clients spread over the servers see one database,
// and a server that dies loses nothing it acknowledged.
#include "CmErrors.h"
#include "PgCluster.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "dataservice/DataServiceClient.h"

#include <QProcess>
#include <QSemaphore>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The first argument of every execute and open call in these tests.
const QString Public = QStringLiteral("dspPublic");

class PgServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_POSTGRESQL();
        // Unique per process and per test: the gtest random seed plus a static counter that grows
        // with each SetUp.
        FDatabase = QStringLiteral("servers_%1_%2")
                        .arg(::getpid())
                        .arg(::testing::UnitTest::GetInstance()->random_seed() + FCount++);
        for (auto &server : FServers) {
            server = std::make_unique<testsupport::ServerProcess>();
            // Both servers get the same config: engine postgresql, the cluster's connection, and
            // FDatabase in place of finance. So they share one database.
            server->setConfig(testsupport::ServerProcess::withServerLines(
                                  testsupport::ServerProcess::configWithOwnClass(),
                                  QStringLiteral("Engine=postgresql\nPgConnection=%1")
                                      .arg(testsupport::PgCluster::shared()->connection()))
                                  .replace(QStringLiteral("DataBase=finance"),
                                           QStringLiteral("DataBase=") + FDatabase));
            ASSERT_TRUE(server->start()) << server->log().toStdString();
        }
    }
    void TearDown() override {
        // The servers stop before the database is dropped, so none still holds a session on it.
        for (auto &server : FServers)
            server.reset();
        if (!FDatabase.isEmpty())
            testsupport::PgCluster::shared()->dropDatabase(FDatabase);
    }

    // Each writer inserts rows through its server and notes every one the
    // server acknowledged; it stops at the first error.
    struct TWriter {
        // Server is 0 or 1. Acknowledged lists the ids whose execute returned. Error is the first
        // failure's message, empty if there was none.
        int Server = 0;
        QStringList Acknowledged;
        QString Error;
    };
    void write(TWriter &writer, int rows, QSemaphore *acknowledged) {
        try {
            TDataServiceClient client;
            client.connectTo(FServers[writer.Server]->host(), FServers[writer.Server]->port());
            for (int i = 0; i < rows; ++i) {
                // The id is "s<server>-<writer address as a number>-<i>". The address keeps ids of
                // writers on the same server apart.
                const QString id =
                    QStringLiteral("s%1-%2-%3").arg(writer.Server).arg(quintptr(&writer)).arg(i);
                client.execute(
                    Public,
                    QStringLiteral("insert into t_log(id, activity) values ('%1', 'x')").arg(id));
                // An id is noted only after execute returns, and the semaphore, when given, is
                // released once per such row.
                writer.Acknowledged << id;
                if (acknowledged)
                    acknowledged->release();
            }
        } catch (const ECmError &error) {
            // Only ECmError is caught. The loop ends at the first failure, keeping the ids
            // acknowledged so far.
            writer.Error = error.message();
        }
    }
    QSet<QString> storedIds(int server) {
        // A fresh client reads through the given server. It asks for activity 'x' only, which is
        // what write inserts.
        TDataServiceClient client;
        client.connectTo(FServers[server]->host(), FServers[server]->port());
        QSet<QString> ids;
        for (const TDataRow &row :
             client.open(Public, QStringLiteral("select id from t_log where activity = 'x'")).Rows)
            ids.insert(row[0].toString());
        return ids;
    }

    static inline int FCount = 0;
    QString FDatabase;
    std::unique_ptr<testsupport::ServerProcess> FServers[2];
};

TEST_F(PgServersTest, EightWritersOnEachOfTwoServersLoseNothing) {
    // 16 writers, alternating between servers by index parity, 40 rows each.
    constexpr int WritersPerServer = 8;
    constexpr int Rows = 40;
    std::vector<TWriter> writers(2 * WritersPerServer);
    std::vector<std::thread> threads;
    for (size_t w = 0; w < writers.size(); ++w) {
        writers[w].Server = int(w % 2);
        // Each thread gets its own writer by index. writers is never resized after the threads
        // start, so the reference stays valid.
        threads.emplace_back([&, w] { write(writers[w], Rows, nullptr); });
    }
    for (auto &thread : threads)
        thread.join();
    QSet<QString> acknowledged;
    for (const TWriter &writer : writers) {
        EXPECT_TRUE(writer.Error.isEmpty()) << writer.Error.toStdString();
        for (const QString &id : writer.Acknowledged)
            acknowledged.insert(id);
    }
    // 2 × 8 × 40 = 640 distinct ids. Fewer would mean a lost acknowledgement or a repeated id.
    EXPECT_EQ(acknowledged.size(), 2 * WritersPerServer * Rows);
    // Both servers see every row, whichever server wrote it.
    EXPECT_EQ(storedIds(0), acknowledged);
    // Each server sees every row, whichever server wrote it.
    EXPECT_EQ(storedIds(1), acknowledged);
}

TEST_F(PgServersTest, KilledServerLosesNothingItAcknowledgedWhileTheOtherServes) {
    constexpr int WritersPerServer = 8;
    constexpr int Rows = 60;
    std::vector<TWriter> writers(2 * WritersPerServer);
    QSemaphore acknowledgedByFirst;
    std::vector<std::thread> threads;
    for (size_t w = 0; w < writers.size(); ++w) {
        writers[w].Server = int(w % 2);
        threads.emplace_back([&, w] {
            write(writers[w], Rows, writers[w].Server == 0 ? &acknowledgedByFirst : nullptr);
        });
    }
    // Killed in the middle of its writers' work.
    acknowledgedByFirst.acquire(WritersPerServer * 5);
    // The kill follows the 40th row acknowledged by server 0's writers (8 × 5 of their 480), so it
    // lands while they are still writing.
    FServers[0]->kill();
    for (auto &thread : threads)
        thread.join();
    QSet<QString> acknowledged;
    for (const TWriter &writer : writers) {
        // Only server 1's writers must finish all 60 rows without error. Server 0's writers are
        // not checked for errors.
        if (writer.Server == 1) {
            EXPECT_TRUE(writer.Error.isEmpty()) << writer.Error.toStdString();
            EXPECT_EQ(writer.Acknowledged.size(), Rows);
        }
        for (const QString &id : writer.Acknowledged)
            acknowledged.insert(id);
    }
    const QSet<QString> stored = storedIds(1);
    // Every acknowledged id is stored. Each writer sends one execute at a time, so at most one
    // unacknowledged insert per writer of the killed server (8) can be in; that is the bound
    // below.
    EXPECT_TRUE(stored.contains(acknowledged));
    // An insert the killed server had not acknowledged may or may not be in,
    // but nothing else is.
    EXPECT_LE(stored.size(), acknowledged.size() + WritersPerServer);
}

// Long replies of PostgreSQL go out in parts while the rows come, as from the
// embedded engine: whole in the end, a later select of a batch replacing an
// earlier one, and a failure after parts went out an error, not a part.
TEST_F(PgServersTest, LongRepliesComeInPartsAndStayWhole) {
    TDataServiceClient client;
    client.connectTo(FServers[0]->host(), FServers[0]->port());
    // 30000 rows of about 40 characters of text make a reply long enough to go out in parts.
    const QString rows = QStringLiteral("select i, lpad(i::text, 40, '0') as t "
                                        "from generate_series(1, 30000) i");
    const TDataPacket packet = client.open(Public, rows);
    ASSERT_EQ(packet.Rows.size(), 30000);
    // Every 997th row is sampled to check order and values without comparing all 30000; row i
    // holds i + 1.
    for (int i = 0; i < 30000; i += 997)
        EXPECT_EQ(packet.Rows[i][0].toInt(), i + 1);
    EXPECT_EQ(packet.Rows.last()[1].toString(),
              QStringLiteral("%1").arg(30000, 40, 10, QLatin1Char('0')));

    // In the batch, the long select is replaced by the later one, so one row with one column
    // arrives.
    const TDataPacket last = client.open(Public, rows + QStringLiteral("; select 'only' as x"));
    ASSERT_EQ(last.Rows.size(), 1);
    EXPECT_EQ(last.Columns.size(), 1);

    const QString error = testsupport::errorOf([&] {
        // The division fails at i = 29000, after 28999 rows, so parts may already be out. The
        // client must still get an error, and the echo afterwards shows the connection still
        // answers.
        client.open(Public, QStringLiteral("select i, 1 / (29000 - i) as q, lpad(i::text, 40, '0') "
                                           "from generate_series(1, 30000) i"));
    });
    EXPECT_TRUE(error.contains(QLatin1String("division by zero"))) << error.toStdString();
    EXPECT_EQ(client.echoString(QStringLiteral("after")), QStringLiteral("after"));
}

// Server --backup and --restore on PostgreSQL: through the running server
// and directly, as with the embedded engine.
TEST_F(PgServersTest, CommandLineBackupAndRestore) {
    // One server is enough; the other is stopped first.
    FServers[1].reset();
    testsupport::ServerProcess &server = *FServers[0];
    QString output;
    // Runs the Server binary with the server's --root. It returns -1 if the process runs past 60
    // s, otherwise the exit code, and keeps the merged output for failure messages.
    auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(testsupport::binDir() + QStringLiteral("/Server"),
                      arguments + QStringList{QStringLiteral("--root"), server.root()});
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return -1;
        output = QString::fromUtf8(process.readAll());
        return process.exitCode();
    };
    auto count = [&] {
        TDataServiceClient client;
        client.connectTo(server.host(), server.port());
        return client.open(Public, QStringLiteral("select count(*) from t_log")).Rows[0][0].toInt();
    };
    auto insert = [&](const QString &activity) {
        TDataServiceClient client;
        client.connectTo(server.host(), server.port());
        client.execute(
            Public,
            QStringLiteral("insert into t_log(id, activity) values (newid(), '%1')").arg(activity));
    };
    insert(QStringLiteral("kept"));
    const QString file = server.root() + QStringLiteral("cli.bak");
    // A backup through the running server, with one 'kept' row in it.
    ASSERT_EQ(run({QStringLiteral("--backup"), file}), 0) << output.toStdString();
    insert(QStringLiteral("dropped"));
    ASSERT_EQ(count(), 2);
    // A restore with --yes while the server runs brings the count back to 1.
    ASSERT_EQ(run({QStringLiteral("--restore"), file, QStringLiteral("--yes")}), 0)
        << output.toStdString();
    EXPECT_EQ(count(), 1);

    insert(QStringLiteral("dropped"));
    // A restore again, this time directly with the server stopped. After a restart the server
    // still shows the one restored row.
    server.stop();
    ASSERT_EQ(run({QStringLiteral("--restore"), file, QStringLiteral("--yes")}), 0)
        << output.toStdString();
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    EXPECT_EQ(count(), 1);
}

} // namespace
