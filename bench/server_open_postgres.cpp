// The data service on PostgreSQL against libpq in this process, side by side
// in one run:
//  - BM_PgOpenSideBySide/N: the same N-row select of a 10-column register
//    through a real Server (Engine=postgresql) over loopback TCP and with
//    libpq in this process (PQexec, every value read), timed in alternating
//    pairs; ratio is the median of service / in process per pair;
//  - BM_PgOpenAgainstEngine/N: the same against the PostgreSQL engine in this
//    process building the packet (the baseline of bench_server_open);
//  - BM_PgEngineAgainstLibpq/N: the engine in this process building the
//    packet against libpq in this process: what the engine adds;
//  - BM_PgRoundTrip: small statements per second with 1 and 8 sessions at
//    once, with the 50th and 99th percentile latency per session.
//
// BENCH_PG names the PostgreSQL server as a libpq connection string
// ("host=/tmp/x port=5433 user=finance"); the role must be allowed to create
// databases. Without it every benchmark is skipped. The embedded engine's
// figures come from bench_server_open.
#include "BenchServer.h"
#include "BenchTiming.h"
#include "PgEngine.h"
#include "dataservice/DataServiceClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {

const QString Public = QStringLiteral("dspPublic");

using benchserver::registerSelect;

class PgBenchServer {
public:
    PgBenchServer() {
        FConnection = qEnvironmentVariable("BENCH_PG");
        if (FConnection.isEmpty())
            return;
        FDatabase =
            QStringLiteral("bench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        QFile config(FDir.filePath(QStringLiteral("config.ini")));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("[Server]\nDataBase=%1\nEngine=postgresql\nPgConnection=%2\n"
                                    "[ServerProviders]\nqryPublic=dspPublic\n[Config]\n"
                                    "ServerWindow=%3\n")
                         .arg(FDatabase, FConnection, QUuid::createUuid().toString())
                         .toUtf8());
        config.close();
        FPort =
            benchserver::start(FProcess, FDir.path(), QStringLiteral(FINANCE_BIN_DIR "/Server"));
        TDataServiceClient client;
        client.connectTo(QStringLiteral("127.0.0.1"), FPort);
        client.execute(Public, benchserver::registerTable());
        client.execute(Public,
                       QStringLiteral("insert into t_register select newid(), 'C' || "
                                      "lpad(i::text, 6, '0'), '客户名称' || i, newid(), i, "
                                      "i * 1.25, i / 7.0, getdate(), i % 2, '备注：第 ' || i || "
                                      "' 行' from generate_series(1, 100000) i"));
        client.execute(Public, QStringLiteral("create index ix_register_n on t_register(n)"));
        client.execute(Public, QStringLiteral("create table t_small(id int primary key, v int)"));
        client.execute(Public, QStringLiteral("insert into t_small values(1, 1)"));
    }
    ~PgBenchServer() {
        FProcess.terminate();
        FProcess.waitForFinished(10000);
        if (PGconn *connection = connect(QStringLiteral("postgres"))) {
            PQclear(PQexec(connection, QStringLiteral("drop database if exists %1 with (force)")
                                           .arg(FDatabase)
                                           .toUtf8()
                                           .constData()));
            PQfinish(connection);
        }
    }
    bool available() const { return FPort != 0; }
    quint16 port() const { return FPort; }
    PGconn *connect(const QString &database) const {
        if (FConnection.isEmpty())
            return nullptr;
        PGconn *connection =
            PQconnectdb((FConnection + QStringLiteral(" dbname=") + database).toUtf8().constData());
        if (PQstatus(connection) != CONNECTION_OK) {
            PQfinish(connection);
            return nullptr;
        }
        return connection;
    }
    QString database() const { return FDatabase; }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    QString FConnection;
    QString FDatabase;
    quint16 FPort = 0;
};

PgBenchServer &server() {
    static PgBenchServer instance;
    return instance;
}

using benchtiming::sideBySide;

// The select with libpq in this process, every value read; the row count.
int readWithLibpq(PGconn *connection, const QByteArray &text) {
    PGresult *result = PQexec(connection, text.constData());
    size_t bytes = 0;
    const int count = PQntuples(result);
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < PQnfields(result); ++c)
            bytes += size_t(PQgetlength(result, r, c)) + (PQgetvalue(result, r, c) ? 1 : 0);
    }
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
    return count;
}

// Times an N-row select of the register two ways in alternating pairs; each
// way gives the number of rows it read.
using TOpen = std::function<qsizetype(const QString &select)>;
void openSideBySide(benchmark::State &state, const TOpen &first, const TOpen &second) {
    const int rows = int(state.range(0));
    const QString select = registerSelect(rows);
    bool wrongCount = false;
    sideBySide(
        state, [&] { wrongCount |= first(select) != rows; },
        [&] { wrongCount |= second(select) != rows; });
    if (wrongCount)
        state.SkipWithError("row count differs");
}

#define PG_OPEN_BENCHMARK(name)                                                                    \
    BENCHMARK(name)                                                                                \
        ->Arg(10000)                                                                               \
        ->Arg(100000)                                                                              \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseManualTime()                                                                          \
        ->Iterations(10)

// Skips the benchmark when BENCH_PG names no server.
bool skippedWithoutServer(benchmark::State &state) {
    if (server().available())
        return false;
    state.SkipWithError("BENCH_PG names no PostgreSQL server");
    return true;
}

void BM_PgOpenSideBySide(benchmark::State &state) {
    if (skippedWithoutServer(state))
        return;
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    PGconn *connection = server().connect(server().database());
    openSideBySide(
        state, [&](const QString &select) { return client.open(Public, select).Rows.size(); },
        [&](const QString &select) {
            return qsizetype(readWithLibpq(connection, select.toUtf8()));
        });
    PQfinish(connection);
}
PG_OPEN_BENCHMARK(BM_PgOpenSideBySide);

// The same against the engine in this process building the packet, as the
// embedded engine's benchmark measures it (BM_OpenSideBySide).
void BM_PgOpenAgainstEngine(benchmark::State &state) {
    if (skippedWithoutServer(state))
        return;
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    TPgEngine engine(qEnvironmentVariable("BENCH_PG"));
    std::unique_ptr<TEngineConnection> connection = engine.connect(QString(), server().database());
    auto &database = dynamic_cast<TPgConnection &>(*connection);
    openSideBySide(
        state, [&](const QString &select) { return client.open(Public, select).Rows.size(); },
        [&](const QString &select) { return database.run(select).Rows.size(); });
    engine.release(std::move(connection));
}
PG_OPEN_BENCHMARK(BM_PgOpenAgainstEngine);

// The engine in this process building the packet against libpq in this
// process reading every value: what the engine itself adds.
void BM_PgEngineAgainstLibpq(benchmark::State &state) {
    if (skippedWithoutServer(state))
        return;
    TPgEngine engine(qEnvironmentVariable("BENCH_PG"));
    std::unique_ptr<TEngineConnection> connection = engine.connect(QString(), server().database());
    auto &database = dynamic_cast<TPgConnection &>(*connection);
    PGconn *plain = server().connect(server().database());
    openSideBySide(
        state, [&](const QString &select) { return database.run(select).Rows.size(); },
        [&](const QString &select) { return qsizetype(readWithLibpq(plain, select.toUtf8())); });
    PQfinish(plain);
    engine.release(std::move(connection));
}
PG_OPEN_BENCHMARK(BM_PgEngineAgainstLibpq);

void BM_PgRoundTrip(benchmark::State &state) {
    if (skippedWithoutServer(state))
        return;
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    benchtiming::roundTrips(
        state, [&] { client.open(Public, QStringLiteral("select v from t_small where id = 1")); });
}
BENCHMARK(BM_PgRoundTrip)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
