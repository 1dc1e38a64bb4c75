// The data service against a real Server program: sessions, providers,
// database switching, the fixed statements of the system on the seeded
// database, bad input and concurrent load.
#include "CmAPI.h"
#include "CmErrors.h"
#include "PgCluster.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "dataservice/DataFrame.h"
#include "dataservice/DataServiceClient.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::errorOf;
using testsupport::passwordDigest;

const QString Admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
const QString Sentinel = QStringLiteral("{6C9DF2A6-F267-4B12-AA33-64DE366B32BF}");

// An engine behind the service, with what its own SQL and messages look like
// where the two engines differ.
struct TEngineCase {
    const char *Name;
    const char *MissingTable; // part of the error of a select from t_none
    const char *Padded;       // i as a text of 40 digits with leading zeros
    const char *FailsAt25000; // an expression that fails once i reaches 25000
    const char *Failure;      // part of its error
};

PRINT_CASE_BY_NAME(TEngineCase)

const TEngineCase SqliteEngine{"sqlite", "no such table: t_none", "printf('%040d', i)",
                               "case when i < 25000 then i else abs(-9223372036854775807 - 1) end",
                               "integer overflow"};
// On SQLite, abs of the smallest 64-bit integer overflows; on PostgreSQL the divisor reaches zero
// when i reaches 25000.
const TEngineCase PostgresEngine{"postgresql", "\"t_none\" does not exist",
                                 "lpad(i::text, 40, '0')", "1 / (25000 - i)", "division by zero"};

// Every test runs on both engines; on PostgreSQL each on a database of its
// own in the cluster the test program shares.
class DataServiceTest : public ::testing::TestWithParam<TEngineCase> {
protected:
    void SetUp() override {
        if (postgres()) {
            // Without a PostgreSQL cluster the PostgreSQL cases are skipped. The database name
            // combines the process id with a counter that grows with each test in this process,
            // for example service_4242_3, so processes and tests never share one.
            SKIP_WITHOUT_POSTGRESQL();
            static int count = 0;
            FDatabase = QStringLiteral("service_%1_%2").arg(::getpid()).arg(++count);
        }
        // The engine lines are added before start, and a failed start prints the server log.
        FServer.setConfig(config(testsupport::ServerProcess::defaultConfig()));
        ASSERT_TRUE(FServer.start()) << FServer.log().toStdString();
    }
    void TearDown() override {
        // The server is stopped before the databases are dropped. Both names are dropped, because
        // one test also creates the second database.
        FServer.stop();
        if (!FDatabase.isEmpty())
            for (const QString &name : {FDatabase, secondDatabase()})
                testsupport::PgCluster::shared()->dropDatabase(name);
    }

    bool postgres() const { return std::string(GetParam().Name) == PostgresEngine.Name; }
    // On SQLite the names are fixed and stand for files under Data in the server root.
    QString database() const { return postgres() ? FDatabase : QStringLiteral("finance"); }
    QString secondDatabase() const {
        return postgres() ? FDatabase + QStringLiteral("_second") : QStringLiteral("second");
    }
    // A configuration for this test's engine and database.
    QString config(QString text) const {
        // For PostgreSQL the engine and cluster connection are added, and the database is renamed
        // to this test's own, or added when the text names none.
        if (!postgres())
            return text;
        QString lines = QStringLiteral("Engine=postgresql\nPgConnection=%1")
                            .arg(testsupport::PgCluster::shared()->connection());
        if (text.contains(QLatin1String("DataBase=finance")))
            text.replace(QLatin1String("DataBase=finance"), QLatin1String("DataBase=") + FDatabase);
        else if (!text.contains(QLatin1String("DataBase=")))
            lines += QLatin1String("\nDataBase=") + FDatabase;
        return testsupport::ServerProcess::withServerLines(text, lines);
    }
    bool databaseExists(const QString &name) const {
        // On SQLite a database is a file; on PostgreSQL the name is looked up in pg_database,
        // quoted by QuotedStr.
        if (!postgres())
            return QFileInfo::exists(FServer.root() + QStringLiteral("Data/%1.db").arg(name));
        return testsupport::PgCluster::shared()
                   ->psql(QStringLiteral("select count(*) from pg_database where datname = %1")
                              .arg(QuotedStr(name)))
                   .trimmed() == QLatin1String("1");
    }

    void connect(TDataServiceClient &client) { client.connectTo(FServer.host(), FServer.port()); }

    // A session starts and answers, but has no provider to open anything with.
    void expectSessionWithoutProviders() {
        TDataServiceClient client;
        connect(client);
        // Echo needs no provider, so it works, while an open of dspPublic must fail.
        EXPECT_EQ(client.echoString(QStringLiteral("x")), QStringLiteral("x"));
        EXPECT_FALSE(errorOf([&] {
                         client.open(QStringLiteral("dspPublic"), QStringLiteral("select 1"));
                     }).isEmpty());
    }

    testsupport::ServerProcess FServer;
    QString FDatabase;
};

// What holds on the embedded engine only.
class SqliteDataServiceTest : public DataServiceTest {};

TEST_P(DataServiceTest, EchoAndReverse) {
    TDataServiceClient client;
    connect(client);
    EXPECT_EQ(client.echoString(QStringLiteral("你好 abc")), QStringLiteral("你好 abc"));
    // The reversal works on whole code points: the emoji's surrogate pair stays together, so
    // "ab中😀" becomes "😀中ba".
    EXPECT_EQ(client.reverseString(QStringLiteral("ab中😀")), QStringLiteral("😀中ba"));
}

TEST_P(DataServiceTest, UnknownProviderAndRefusedStatementKeepTheSession) {
    TDataServiceClient client;
    connect(client);
    EXPECT_TRUE(errorOf([&] {
                    client.open(QStringLiteral("dspNone"), QStringLiteral("select 1"));
                }).contains(QStringLiteral("dspNone")));
    const QString refused = errorOf(
        [&] { client.open(QStringLiteral("dspPublic"), QStringLiteral("select * from t_none")); });
    // The engine's own message comes back to the client, and the session survives it.
    EXPECT_TRUE(refused.contains(QString::fromUtf8(GetParam().MissingTable)))
        << refused.toStdString();
    // Providers are found without regard to case; the session goes on.
    EXPECT_EQ(client.open(QStringLiteral("DSPPUBLIC"), QStringLiteral("select 1 as a")).Rows.size(),
              1);
}

TEST_P(DataServiceTest, OpenReturnsAllRowsExecuteNone) {
    TDataServiceClient client;
    connect(client);
    client.execute(QStringLiteral("dspPublic"),
                   QStringLiteral("create table t_many(id integer primary key, name varchar(20))"));
    client.execute(QStringLiteral("dspPublic"),
                   QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                  "where i < 3000) insert into t_many select i, 'r' || i from n"));
    const TDataPacket packet = client.open(
        QStringLiteral("dspPublic"), QStringLiteral("select id, name from t_many order by id"));
    // The recursive query inserted ids 1 to 3000, so row 2999 holds r3000, and a varchar column
    // reports ftString.
    ASSERT_EQ(packet.Rows.size(), 3000);
    EXPECT_EQ(packet.Columns[0].Name, QStringLiteral("id"));
    EXPECT_EQ(packet.Columns[1].DataType, int(ftString));
    EXPECT_EQ(packet.Rows[2999][1].toString(), QStringLiteral("r3000"));
}

TEST_P(DataServiceTest, LongRepliesComeInPartsAndStayWhole) {
    TDataServiceClient client;
    connect(client);
    const QString rows =
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                       "where i < 30000) ");
    const TDataPacket packet =
        client.open(QStringLiteral("dspPublic"),
                    rows + QStringLiteral("select i, %1 as t from n").arg(GetParam().Padded));
    ASSERT_EQ(packet.Rows.size(), 30000);
    // Samples every 997th row; row i must hold i + 1, so no part is lost or reordered.
    for (int i = 0; i < 30000; i += 997)
        EXPECT_EQ(packet.Rows[i][0].toInt(), i + 1);
    EXPECT_EQ(packet.Rows.last()[1].toString(),
              QStringLiteral("%1").arg(30000, 40, 10, QLatin1Char('0')));

    // A later select of a batch replaces the parts the first one sent.
    const TDataPacket last = client.open(
        QStringLiteral("dspPublic"),
        rows + QStringLiteral("select i, %1 from n; select 'only' as x").arg(GetParam().Padded));
    // Only the last select's single row and single column remain.
    ASSERT_EQ(last.Rows.size(), 1);
    EXPECT_EQ(last.Columns.size(), 1);

    // A statement that fails after parts went out is an error, not a part.
    const QString error = errorOf([&] {
        client.open(QStringLiteral("dspPublic"),
                    rows + QStringLiteral("select %1, %2 from n")
                               .arg(GetParam().Padded, GetParam().FailsAt25000));
    });
    // The second column fails at i = 25000, after parts of the reply have gone out; the client
    // must raise the engine's error, and the next echo shows the session is still in step.
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().Failure))) << error.toStdString();
    EXPECT_EQ(client.echoString(QStringLiteral("after")), QStringLiteral("after"));
}

TEST_P(DataServiceTest, EmptyProviderSectionGivesSessionsWithoutProviders) {
    // The server reads the changed configuration for each new session, so setting it after start
    // applies to the next client.
    FServer.setConfig(config(QStringLiteral("[Server]\nDataBase=finance\n[ServerProviders]\n")));
    expectSessionWithoutProviders();
}

// Without a configuration the server runs the embedded engine on its file.
TEST_P(SqliteDataServiceTest, MissingConfigMeansDefaultDatabaseAndNoProviders) {
    // The server is already running; the next session finds no configuration, has no providers and
    // falls back to Data/finance.db.
    QFile::remove(FServer.root() + QStringLiteral("config.ini"));
    expectSessionWithoutProviders();
    EXPECT_TRUE(QFileInfo::exists(FServer.root() + QStringLiteral("Data/finance.db")));
}

TEST_P(DataServiceTest, BadProviderNamesFailTheSessionStart) {
    // A repeated key, the same provider in another case, a key starting with a digit and a
    // provider with a space; each fails the first request of the session with a message naming the
    // culprit.
    const struct {
        const char *Section;
        const char *Named;
    } cases[] = {{"q1=dspPublic\nq1=dspOther\n", "q1"},
                 {"q1=dspPublic\nq2=DSPPUBLIC\n", "DSPPUBLIC"},
                 {"1bad=dspPublic\n", "1bad"},
                 {"q1=dsp Public\n", "dsp Public"}};
    for (const auto &c : cases) {
        FServer.setConfig(
            config(QStringLiteral("[ServerProviders]\n") + QString::fromUtf8(c.Section)));
        TDataServiceClient client;
        connect(client);
        const QString error = errorOf([&] { client.echoString(QStringLiteral("x")); });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Named))) << error.toStdString();
    }
    // An empty provider name is no error, but nobody can name it.
    FServer.setConfig(config(QStringLiteral("[ServerProviders]\nq1=\nq2=dspPublic\n")));
    TDataServiceClient client;
    connect(client);
    EXPECT_EQ(client.open(QStringLiteral("dspPublic"), QStringLiteral("select 1")).Rows.size(), 1);
    // An empty provider name is neither an error nor reachable by passing an empty name.
    EXPECT_FALSE(errorOf([&] { client.open(QString(), QStringLiteral("select 1")); }).isEmpty());
}

TEST_P(DataServiceTest, TwoClientsHaveTheirOwnSessions) {
    TDataServiceClient a;
    TDataServiceClient b;
    connect(a);
    connect(b);
    // newid() and getdate() must be available on both engines.
    a.execute(QStringLiteral("dspLog"),
              QStringLiteral(
                  "insert into t_log(id,activity,log_date) values(newid(),'from a',getdate())"));
    // The select uses different case from the inserted text, so the match must not depend on case.
    const TDataPacket seen =
        b.open(QStringLiteral("dspPublic"),
               QStringLiteral("select activity from t_log where activity = 'FROM A'"));
    EXPECT_EQ(seen.Rows.size(), 1);
    // A refused statement in one session does not disturb the other.
    EXPECT_FALSE(errorOf([&] {
                     a.execute(QStringLiteral("dspPublic"), QStringLiteral("bogus"));
                 }).isEmpty());
    EXPECT_EQ(b.echoString(QStringLiteral("ok")), QStringLiteral("ok"));
}

TEST_P(DataServiceTest, NewSessionsUseAChangedDatabaseName) {
    TDataServiceClient before;
    connect(before);
    before.execute(QStringLiteral("dspPublic"),
                   QStringLiteral("insert into t_log(id,activity) values(newid(),'first')"));
    // The spaces around the new name must be trimmed.
    FServer.setConfig(config(testsupport::ServerProcess::defaultConfig())
                          .replace(QLatin1String("DataBase=") + database(),
                                   QStringLiteral("DataBase=  %1  ").arg(secondDatabase())));
    TDataServiceClient after;
    connect(after);
    // The new session works on the second database, which has a t_log of its own and no rows in it
    // yet.
    EXPECT_EQ(
        after.open(QStringLiteral("dspPublic"), QStringLiteral("select * from t_log")).Rows.size(),
        0);
    EXPECT_TRUE(databaseExists(secondDatabase()));
    // The session opened before keeps its database.
    EXPECT_EQ(
        before.open(QStringLiteral("dspPublic"), QStringLiteral("select * from t_log")).Rows.size(),
        1);
    // A name that cannot be a file is the error of every request of the session.
    FServer.setConfig(
        config(QStringLiteral("[Server]\nDataBase=../x\n[ServerProviders]\nq=dspPublic\n")));
    TDataServiceClient bad;
    connect(bad);
    EXPECT_TRUE(errorOf([&] {
                    bad.open(QStringLiteral("dspPublic"), QStringLiteral("select 1"));
                }).contains(QStringLiteral("数据库名称无效")));
}

TEST_P(DataServiceTest, SessionEndingWithAnOpenRequest) {
    {
        QTcpSocket socket;
        socket.connectToHost(FServer.host(), FServer.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        QCborMap request;
        request.insert(QStringLiteral("id"), 1);
        request.insert(QStringLiteral("class"), QStringLiteral("TServerMethods"));
        request.insert(QStringLiteral("op"), QStringLiteral("open"));
        request.insert(QStringLiteral("provider"), QStringLiteral("dspPublic"));
        request.insert(
            QStringLiteral("text"),
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                           "where i < 200000) select i, 'x' || i from n"));
        // A 200000-row open is sent and the connection cut while the reply is still being
        // produced; the server must survive and serve the next client.
        socket.write(dataservice::encodeFrame(request));
        socket.waitForBytesWritten(5000);
        socket.abort();
    }
    TDataServiceClient client;
    connect(client);
    EXPECT_EQ(client.echoString(QStringLiteral("still")), QStringLiteral("still"));
}

// Raw bytes sent on a connection of their own; the server must close it.
bool serverClosesAfter(const testsupport::ServerProcess &server, const QByteArray &bytes) {
    QTcpSocket socket;
    socket.connectToHost(server.host(), server.port());
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    for (int i = 0; i < 100 && socket.state() == QAbstractSocket::ConnectedState; ++i)
        socket.waitForReadyRead(100);
    return socket.state() != QAbstractSocket::ConnectedState;
}

TEST_P(DataServiceTest, BadInputEndsOnlyItsOwnSession) {
    TDataServiceClient bystander;
    connect(bystander);

    // A 4-byte header and then a 4-byte big-endian length of MaxRequestSize + 1, so the size check
    // fires before any body arrives.
    QByteArray oversized("FS\x01\x00", 4);
    char length[4];
    qToBigEndian<quint32>(quint32(dataservice::MaxRequestSize + 1), length);
    oversized.append(length, 4);
    EXPECT_TRUE(serverClosesAfter(FServer, oversized));
    // Text that is not a frame header gives the bad-magic message.
    EXPECT_TRUE(serverClosesAfter(FServer, QByteArray("GET / HTTP/1.0\r\n\r\n")));
    // A header declaring 3 bytes, followed by three 0xFF bytes, which are not valid CBOR.
    QByteArray notCbor("FS\x01\x00\x00\x00\x00\x03", 8);
    notCbor.append("\xff\xff\xff", 3);
    EXPECT_TRUE(serverClosesAfter(FServer, notCbor));
    {
        QTcpSocket socket;
        socket.connectToHost(FServer.host(), FServer.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        QCborMap request;
        request.insert(QStringLiteral("op"), QStringLiteral("EchoString"));
        // Only the first 10 bytes of a valid frame are sent before hanging up, so the connection
        // ends in the middle of a frame.
        socket.write(dataservice::encodeFrame(request).left(10));
        socket.waitForBytesWritten(5000);
        socket.disconnectFromHost();
    }
    TDataServiceClient next;
    connect(next);
    // New and existing sessions still work after every bad connection.
    EXPECT_EQ(next.echoString(QStringLiteral("next")), QStringLiteral("next"));
    EXPECT_EQ(bystander.echoString(QStringLiteral("bystander")), QStringLiteral("bystander"));
    // The last message may reach the log a little later, so it is polled for up to 50 rounds of 50
    // ms.
    for (int i = 0; i < 50 && !FServer.log().contains(QStringLiteral("middle of a frame")); ++i)
        QThread::msleep(50);
    const QString log = FServer.log();
    EXPECT_TRUE(log.contains(QStringLiteral("exceeds the limit"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("bad frame magic")));
    EXPECT_TRUE(log.contains(QStringLiteral("malformed CBOR")));
    EXPECT_TRUE(log.contains(QStringLiteral("middle of a frame")));
}

TEST_P(DataServiceTest, EightSessionsInsertingAtOnceLoseNothing) {
    {
        TDataServiceClient setup;
        connect(setup);
        setup.execute(
            QStringLiteral("dspPublic"),
            QStringLiteral("create table t_load(id varchar(38) primary key, worker int, n int)"));
    }
    constexpr int Workers = 8;
    constexpr int Rows = 500;
    std::vector<QString> errors(Workers);
    // -1 marks a worker that never finished its read-back.
    std::vector<int> readBack(Workers, -1);
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        // Each thread has its own client and session and writes only its own slots, so the vectors
        // need no lock.
        threads.emplace_back([&, w] {
            try {
                TDataServiceClient client;
                client.connectTo(FServer.host(), FServer.port());
                for (int i = 0; i < Rows; ++i)
                    client.execute(
                        QStringLiteral("dspPublic"),
                        QStringLiteral("insert into t_load(id, worker, n) values(newid(), %1, %2)")
                            .arg(w)
                            .arg(i));
                readBack[w] =
                    int(client
                            .open(QStringLiteral("dspPublic"),
                                  QStringLiteral("select n from t_load where worker = %1").arg(w))
                            .Rows.size());
            } catch (const ECmError &error) {
                errors[w] = error.message();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int w = 0; w < Workers; ++w) {
        EXPECT_TRUE(errors[w].isEmpty()) << errors[w].toStdString();
        EXPECT_EQ(readBack[w], Rows);
    }
    TDataServiceClient check;
    connect(check);
    // 8 workers with 500 rows each must give 4000 rows in total.
    EXPECT_EQ(check.open(QStringLiteral("dspPublic"), QStringLiteral("select count(*) from t_load"))
                  .Rows[0][0]
                  .toInt(),
              Workers * Rows);
    // No lock conflict may show up in the log, even if the server has recovered from it.
    EXPECT_FALSE(FServer.log().contains(QStringLiteral("locked")));
}

// Every DataServiceTest runs once per engine; the embedded-engine suite runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Engines, DataServiceTest, ::testing::Values(SqliteEngine, PostgresEngine),
                         testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Engines, SqliteDataServiceTest, ::testing::Values(SqliteEngine),
                         testsupport::CaseName());

TEST(DataServiceClientTest, UnreachableServerIsAClearError) {
    QTcpServer probe;
    // Listening on port 0 takes a free port, and closing the listener leaves that port with nobody
    // behind it.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    TDataServiceClient client;
    const QString error = errorOf([&] { client.connectTo(QStringLiteral("127.0.0.1"), port); });
    EXPECT_TRUE(error.contains(QStringLiteral("无法连接到服务器"))) << error.toStdString();
    EXPECT_FALSE(client.isConnected());
    // After a failed connect, every call raises the not-connected message.
    EXPECT_TRUE(errorOf([&] {
                    client.echoString(QStringLiteral("x"));
                }).contains(QStringLiteral("未连接")));
}

TEST(DataServiceClientTest, ServerGoneBetweenCalls) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start());
    TDataServiceClient client;
    client.connectTo(server.host(), server.port());
    EXPECT_EQ(client.echoString(QStringLiteral("a")), QStringLiteral("a"));
    // A clean stop gives exit code 0; the next call then fails and the client counts itself as
    // disconnected.
    EXPECT_EQ(server.stop(), 0);
    EXPECT_FALSE(errorOf([&] { client.echoString(QStringLiteral("b")); }).isEmpty());
    EXPECT_FALSE(client.isConnected());
}

TEST(PasswordDigestTest, DefaultPasswordOfTheSeed) {
    // A fixed digest of the seed's password 1; a change in passwordDigest breaks logins with the
    // seeded accounts, and this line shows it.
    EXPECT_EQ(passwordDigest(QStringLiteral("1")),
              QStringLiteral("c4ca4238a0b923820dcc509a6f75849b"));
}

} // namespace

// One server per machine: a second server of the same window class ends at
// once with the reason in its log, and may start once the first has gone.
TEST(OneServerPerMachine, ASecondServerOfTheSameClassEnds) {
    // Both servers get the same configuration, and so the same window class.
    const QString config = testsupport::ServerProcess::configWithOwnClass();
    testsupport::ServerProcess first;
    testsupport::ServerProcess second;
    first.setConfig(config);
    second.setConfig(config);
    ASSERT_TRUE(first.start()) << first.log().toStdString();
    EXPECT_FALSE(second.start());
    // The second server ends on its own with exit code 3 and the reason in its log, while the
    // first keeps running.
    EXPECT_EQ(second.stop(), 3);
    EXPECT_TRUE(second.log().contains(QStringLiteral("another server already runs")))
        << second.log().toStdString();
    EXPECT_TRUE(first.isRunning());

    first.stop();
    // Once the first server has stopped, the class is free and the second can start.
    EXPECT_TRUE(second.start()) << second.log().toStdString();
}
