// Connection patterns of hostile or careless clients against a real Server:
// each ends its own session (or gets a clear error) within the limits the
// settings give, and every other session keeps working.
#include "CmErrors.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "dataservice/DataFrame.h"
#include "dataservice/DataServiceClient.h"

#include <QCborMap>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using testsupport::errorOf;

// Every raw request frame names this provider, and the client calls in these tests pass it too.
const QString Public = QStringLiteral("dspPublic");
// A recursive count with no stop condition, so the statement only ends when the server interrupts
// it or its session ends.
const QString Endless = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                       "from n) select count(*) from n");

// Builds one request as a CBOR map with id, class, op, provider and text, encoded by the data
// service's frame encoder, so a test can write exact bytes to a raw socket without the client's
// own checks.
QByteArray requestFrame(const QString &op, const QString &text, int id = 1) {
    QCborMap request;
    request.insert(QStringLiteral("id"), id);
    request.insert(QStringLiteral("class"), QStringLiteral("TServerMethods"));
    request.insert(QStringLiteral("op"), op);
    request.insert(QStringLiteral("provider"), Public);
    request.insert(QStringLiteral("text"), text);
    return dataservice::encodeFrame(request);
}

// Whether the server closes the socket within the time given (polled).
bool closedWithin(QTcpSocket &socket, int ms) {
    // Polls in 50 ms steps: waitForReadyRead drives the socket without an event loop so a
    // disconnect is noticed, and readAll drops any reply so the buffer never grows.
    const QDeadlineTimer deadline(ms);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(50);
        socket.readAll();
    }
    // Judged on the state after the loop, so a close in the last step still counts.
    return socket.state() != QAbstractSocket::ConnectedState;
}

class HostileClientTest : public ::testing::Test {
protected:
    // Starts the server with these [Server] lines added to the usual config.
    void startWith(const QString &settings) {
        // Every "[Server]\n" header in the default config gets the settings right after it, so
        // each added line lands inside that section, for example "FrameTimeout=1\n".
        FServer.setConfig(testsupport::ServerProcess::defaultConfig().replace(
            QStringLiteral("[Server]\n"), QStringLiteral("[Server]\n") + settings));
        ASSERT_TRUE(FServer.start()) << FServer.log().toStdString();
    }
    bool connectRaw(QTcpSocket &socket) {
        // A bare TCP connection with no client handshake, for tests that send partial or malformed
        // bytes.
        socket.connectToHost(FServer.host(), FServer.port());
        return socket.waitForConnected(5000);
    }
    // Waits (bounded) until the log holds the text.
    bool logShows(const QString &text, int ms = 15000) {
        // Polls the server log every 50 ms, 15 s by default, and checks once more after the
        // deadline.
        const QDeadlineTimer deadline(ms);
        while (!FServer.log().contains(text) && !deadline.hasExpired())
            QThread::msleep(50);
        return FServer.log().contains(text);
    }
    void expectServing() {
        // A fresh client, so the check fails if the server stopped accepting new sessions, not
        // only if old ones broke.
        TDataServiceClient client;
        client.connectTo(FServer.host(), FServer.port());
        EXPECT_EQ(client.echoString(QStringLiteral("still")), QStringLiteral("still"));
    }

    testsupport::ServerProcess FServer;
};

TEST_F(HostileClientTest, NulStatementAndHugeValueGetErrorsAndTheSessionGoesOn) {
    startWith(QString());
    TDataServiceClient client;
    client.connectTo(FServer.host(), FServer.port());
    // The statement carries an embedded NUL character; the error must name it, and the same client
    // is reused for the next two calls to show the session survives.
    const QString nul = errorOf([&] {
        client.open(Public, QStringLiteral("select 1") + QChar(u'\0') + QStringLiteral("x"));
    });
    EXPECT_TRUE(nul.contains(QStringLiteral("NUL"))) << nul.toStdString();
    const QString huge =
        errorOf([&] { client.open(Public, QStringLiteral("select zeroblob(200000000)")); });
    EXPECT_TRUE(huge.contains(QStringLiteral("长度上限"))) << huge.toStdString();
    EXPECT_EQ(client.open(Public, QStringLiteral("select 1")).Rows.size(), 1);
}

TEST_F(HostileClientTest, StatementOfAVanishedClientIsStopped) {
    startWith(QString());
    {
        QTcpSocket socket;
        // The raw socket is the first session, which is why the log is watched for "session 1".
        ASSERT_TRUE(connectRaw(socket));
        socket.write(requestFrame(QStringLiteral("open"), Endless));
        socket.waitForBytesWritten(5000);
        ASSERT_TRUE(logShows(QStringLiteral("session 1 started")));
        // abort drops the connection at once, without a clean close, while the endless statement
        // is still running.
        socket.abort();
    }
    EXPECT_TRUE(logShows(QStringLiteral("session 1 ended"))) << FServer.log().toStdString();
    expectServing();
    EXPECT_EQ(FServer.stop(), 0);
}

TEST_F(HostileClientTest, StopEndsRunningAndWaitingSessions) {
    startWith(QString());
    TDataServiceClient holder;
    holder.connectTo(FServer.host(), FServer.port());
    // begin immediate takes the write lock and never commits, so the waiting thread's insert
    // blocks behind it.
    holder.execute(Public, QStringLiteral("begin immediate"));
    QString endlessError;
    QString waitingError;
    std::thread endless([&] {
        endlessError = errorOf([&] {
            TDataServiceClient client;
            client.connectTo(FServer.host(), FServer.port());
            client.open(Public, Endless);
        });
    });
    std::thread waiting([&] {
        waitingError = errorOf([&] {
            TDataServiceClient client;
            client.connectTo(FServer.host(), FServer.port());
            client.execute(Public,
                           QStringLiteral("insert into t_log(id, activity) values(newid(), 'w')"));
        });
    });
    // The holder is session 1, so "session 3 started" means both thread clients have connected.
    ASSERT_TRUE(logShows(QStringLiteral("session 3 started")));
    QThread::msleep(300); // both statements are under way
    // Stopped by SIGTERM, not killed after the grace period.
    EXPECT_EQ(FServer.stop(), 0) << FServer.log().toStdString();
    endless.join();
    waiting.join();
    // Both clients must get an error rather than hang: one from its running statement, one from
    // its blocked insert.
    EXPECT_FALSE(endlessError.isEmpty());
    EXPECT_FALSE(waitingError.isEmpty());
    EXPECT_TRUE(FServer.log().contains(QStringLiteral("stopped")));
}

TEST_F(HostileClientTest, StatementTimeLimitSetting) {
    // The limit is given in seconds; the error reports it in milliseconds, so 1 becomes "1000".
    startWith(QStringLiteral("StatementTimeout=1\n"));
    TDataServiceClient client;
    client.connectTo(FServer.host(), FServer.port());
    const QString error = errorOf([&] { client.open(Public, Endless); });
    EXPECT_TRUE(error.contains(QStringLiteral("1000 毫秒"))) << error.toStdString();
    // The session itself outlives the interrupted statement.
    EXPECT_EQ(client.echoString(QStringLiteral("x")), QStringLiteral("x"));
}

TEST_F(HostileClientTest, UnfinishedFrameRightBehindACompleteOneTimesOut) {
    startWith(QStringLiteral("FrameTimeout=1\n"));
    QTcpSocket socket;
    ASSERT_TRUE(connectRaw(socket));
    // The first frame is complete and gets served; only the first 10 bytes of the second follow,
    // so the server holds a partial frame that must time out after FrameTimeout=1, logged as 1000
    // ms.
    socket.write(requestFrame(QStringLiteral("EchoString"), QStringLiteral("a")) +
                 requestFrame(QStringLiteral("EchoString"), QStringLiteral("b")).left(10));
    socket.waitForBytesWritten(5000);
    EXPECT_TRUE(closedWithin(socket, 15000));
    EXPECT_TRUE(logShows(QStringLiteral("not completed within 1000 ms")));
    expectServing();
}

TEST_F(HostileClientTest, IdleSessionsEndWhenTheSettingSaysSo) {
    startWith(QStringLiteral("IdleTimeout=1\n"));
    QTcpSocket idle;
    // A connection that never sends anything, to be closed after IdleTimeout=1 second.
    ASSERT_TRUE(connectRaw(idle));
    EXPECT_TRUE(closedWithin(idle, 15000));
    EXPECT_TRUE(logShows(QStringLiteral("idle for 1000 ms")));
    expectServing();
}

TEST_F(HostileClientTest, SessionsPerAddressAreCapped) {
    startWith(QStringLiteral("MaxSessionsPerAddress=2\n"));
    // Held by unique_ptr so reset() can end exactly this session later in the test.
    auto first = std::make_unique<TDataServiceClient>();
    TDataServiceClient second;
    first->connectTo(FServer.host(), FServer.port());
    second.connectTo(FServer.host(), FServer.port());
    EXPECT_EQ(first->echoString(QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(second.echoString(QStringLiteral("2")), QStringLiteral("2"));
    TDataServiceClient third;
    // The third connection from the same address is over MaxSessionsPerAddress=2, so connecting or
    // the first call must fail.
    EXPECT_FALSE(errorOf([&] {
                     third.connectTo(FServer.host(), FServer.port());
                     third.echoString(QStringLiteral("3"));
                 }).isEmpty());
    EXPECT_TRUE(logShows(QStringLiteral("MaxSessionsPerAddress")));
    // A session that ends makes room for the next.
    first.reset();
    ASSERT_TRUE(logShows(QStringLiteral("session 1 ended")));
    EXPECT_EQ(second.echoString(QStringLiteral("2")), QStringLiteral("2"));
    expectServing();
}

TEST_F(HostileClientTest, RequestBuffersOfAllSessionsAreCapped) {
    startWith(QStringLiteral("MaxBufferedRequestMB=1\n"));
    TDataServiceClient bystander;
    // Connected before the hostile socket so its session already exists and must stay usable.
    bystander.connectTo(FServer.host(), FServer.port());
    QTcpSocket socket;
    ASSERT_TRUE(connectRaw(socket));
    // The four header bytes are followed by a big-endian length of 2 * 1024 * 1024 = 2,097,152,
    // twice the 1 MB budget, while only 1,000 bytes of body are sent; the declared size alone must
    // get the socket closed.
    QByteArray header("FS\x01\x00", 4);
    char length[4];
    qToBigEndian<quint32>(2 * 1024 * 1024, length);
    header.append(length, 4);
    socket.write(header + QByteArray(1000, 'x'));
    socket.waitForBytesWritten(5000);
    EXPECT_TRUE(closedWithin(socket, 15000));
    EXPECT_TRUE(logShows(QStringLiteral("MaxBufferedRequestMB")));
    EXPECT_EQ(bystander.echoString(QStringLiteral("b")), QStringLiteral("b"));
    // A request within the budget is served.
    EXPECT_EQ(bystander.echoString(QString(100000, QLatin1Char('y'))).size(), 100000);
}

// One access case: a name for the test, [Server] lines to add, and whether a client should be
// served.
struct TAccess {
    const char *Name;
    const char *Settings;
    bool Served;
};

PRINT_CASE_BY_NAME(TAccess)

class AccessTest : public HostileClientTest, public ::testing::WithParamInterface<TAccess> {};

TEST_P(AccessTest, BindAndAllowList) {
    startWith(QString::fromUtf8(GetParam().Settings));
    TDataServiceClient client;
    const QString error = errorOf([&] {
        client.connectTo(FServer.host(), FServer.port());
        client.echoString(QStringLiteral("x"));
    });
    // Served cases must finish the echo with no error, refused ones must fail.
    EXPECT_EQ(error.isEmpty(), GetParam().Served) << error.toStdString();
    if (!GetParam().Served) {
        EXPECT_TRUE(logShows(QStringLiteral("not in [Server] AllowFrom")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AccessTest,
    ::testing::Values(TAccess{"Default", "", true},
                      TAccess{"BoundToLoopback", "Bind=127.0.0.1\n", true},
                      TAccess{"AllowedSubnet", "AllowFrom=10.0.0.0/8, 127.0.0.0/8\n", true},
                      TAccess{"AllowedAddress", "AllowFrom=127.0.0.1\n", true},
                      TAccess{"OtherSubnetOnly", "AllowFrom=10.1.0.0/16\n", false},
                      TAccess{"OtherAddressOnly", "AllowFrom=192.168.1.20\n", false}),
    testsupport::CaseName());

TEST_F(HostileClientTest, UnreadableBindOrAllowListStopsTheStart) {
    // One unreadable entry is enough: the allow list also holds a valid subnet, yet the start must
    // still fail.
    for (const char *settings : {"Bind=not-an-address\n", "AllowFrom=10.0.0.0/8, nonsense\n"}) {
        FServer.setConfig(testsupport::ServerProcess::defaultConfig().replace(
            QStringLiteral("[Server]\n"),
            QStringLiteral("[Server]\n") + QString::fromUtf8(settings)));
        // Started with a 5000 argument so the failed start doesn't hold the test for long.
        EXPECT_FALSE(FServer.start(5000)) << settings;
        EXPECT_TRUE(FServer.log().contains(QStringLiteral("cannot listen"))) << settings;
    }
}

TEST_F(HostileClientTest, KillDuringWritesLosesNoAcknowledgedRow) {
    startWith(QString());
    {
        TDataServiceClient setup;
        setup.connectTo(FServer.host(), FServer.port());
        setup.execute(Public, QStringLiteral("create table t_kill(id integer primary key, "
                                             "worker int, n int, note varchar(100))"));
    }
    constexpr int Workers = 4;
    constexpr int MaxRows = 3000;
    std::atomic_int total{0};
    // Per worker, the number of inserts whose reply came back; each thread writes only its own
    // slot, and the main thread reads them after join.
    std::vector<int> acknowledged(Workers, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < Workers; ++w) {
        writers.emplace_back([&, w] {
            // errorOf swallows the error when the kill cuts the connection, which ends that
            // worker's loop.
            errorOf([&] {
                TDataServiceClient client;
                client.connectTo(FServer.host(), FServer.port());
                for (int i = 0; i < MaxRows; ++i) {
                    client.execute(Public, QStringLiteral("insert into t_kill(worker, n, note) "
                                                          "values(%1, %2, 'written')")
                                               .arg(w)
                                               .arg(i));
                    // Counted only after execute returned, so it holds acknowledged rows only.
                    acknowledged[w] = i + 1;
                    ++total;
                }
            });
        });
    }
    const QDeadlineTimer enough(30000);
    // Waits for 400 acknowledged inserts across all workers, or 30 s, so the kill lands mid-write.
    while (total < 400 && !enough.hasExpired())
        QThread::msleep(5);
    // kill ends the process without a clean stop, unlike stop().
    FServer.kill();
    for (auto &writer : writers)
        writer.join();

    // The restart reopens the same data folder, so the check sees what survived the kill.
    ASSERT_TRUE(FServer.start()) << FServer.log().toStdString();
    TDataServiceClient check;
    check.connectTo(FServer.host(), FServer.port());
    EXPECT_EQ(check.open(Public, QStringLiteral("pragma integrity_check")).Rows[0][0].toString(),
              QStringLiteral("ok"));
    for (int w = 0; w < Workers; ++w) {
        const int stored = check
                               .open(Public, QStringLiteral("select count(*) from t_kill where "
                                                            "worker = %1")
                                                 .arg(w))
                               .Rows[0][0]
                               .toInt();
        // Every acknowledged row is there; one more may have been committed
        // when its reply was lost.
        EXPECT_GE(stored, acknowledged[w]) << w;
        // At most one unacknowledged row per worker, since each client has only one insert in
        // flight.
        EXPECT_LE(stored, acknowledged[w] + 1) << w;
    }
}

TEST_F(HostileClientTest, DataFolderAndDatabaseFilesAreNotWorldReadable) {
    startWith(QString());
    // A served request guarantees the data folder and database file exist before they are
    // examined.
    expectServing();
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(QString(FServer.root() + QStringLiteral("Data")).toLocal8Bit(), &folder), 0);
    ASSERT_EQ(
        ::stat(QString(FServer.root() + QStringLiteral("Data/finance.db")).toLocal8Bit(), &file),
        0);
    // Masking with 0777 keeps the permission bits: 0750 lets the group list the folder and others
    // nothing, 0640 lets the group read the file and others nothing.
    EXPECT_EQ(folder.st_mode & 0777, 0750u);
    EXPECT_EQ(file.st_mode & 0777, 0640u);
}

} // namespace
