// The data service against the engine it serves:
//  - BM_OpenThroughService vs BM_OpenInProcess: the same 10,000-row select
//    through a real Server over loopback TCP and directly on the engine in
//    this process (the ratio of the two is the cost of the service);
//  - BM_RoundTrip: small statements per second with 1 and 8 sessions at once,
//    with the 99th percentile latency per session as a counter (p99_ms).
#include "DatabaseSetup.h"
#include "SqliteEngine.h"
#include "dataservice/DataFrame.h"
#include "dataservice/DataServiceClient.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QString Select = QStringLiteral("select id, name, n, amount, d, flag from t_bench");

class BenchServer {
public:
    BenchServer() {
        QFile config(FDir.filePath(QStringLiteral("config.ini")));
        config.open(QIODevice::WriteOnly);
        config.write("[Server]\nDataBase=bench\n[ServerProviders]\nqryPublic=dspPublic\n");
        config.close();
        FProcess.setStandardErrorFile(FDir.filePath(QStringLiteral("server.log")));
        FProcess.start(QStringLiteral(FINANCE_BIN_DIR "/Server"),
                       {QStringLiteral("--headless"), QStringLiteral("--root"), FDir.path(),
                        QStringLiteral("--port"), QStringLiteral("0")});
        FProcess.waitForStarted();
        static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && FPort == 0) {
            QFile log(FDir.filePath(QStringLiteral("server.log")));
            if (log.open(QIODevice::ReadOnly)) {
                const auto match = listening.match(QString::fromUtf8(log.readAll()));
                if (match.hasMatch())
                    FPort = quint16(match.captured(1).toUInt());
            }
            QThread::msleep(20);
        }
        TDataServiceClient client;
        client.connectTo(QStringLiteral("127.0.0.1"), FPort);
        client.execute(
            QStringLiteral("dspPublic"),
            QStringLiteral("create table t_bench(id varchar(38) primary key, name varchar(50), "
                           "n int, amount money, d datetime, flag bit)"));
        client.execute(
            QStringLiteral("dspPublic"),
            QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k "
                           "where i < 10000) insert into t_bench select newid(), '名称' || i, i, "
                           "i * 1.5, getdate(), i % 2 from k"));
        client.execute(QStringLiteral("dspPublic"),
                       QStringLiteral("create table t_small(id integer primary key, v int)"));
        client.execute(QStringLiteral("dspPublic"),
                       QStringLiteral("insert into t_small values(1, 1)"));
        FFile = dbsetup::databaseFile(FDir.path(), QStringLiteral("bench"));
    }
    ~BenchServer() {
        FProcess.terminate();
        FProcess.waitForFinished(10000);
    }
    quint16 port() const { return FPort; }
    QString file() const { return FFile; }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
    QString FFile;
};

BenchServer &server() {
    static BenchServer instance;
    return instance;
}

void BM_OpenThroughService(benchmark::State &state) {
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    for (auto _ : state) {
        const TDataPacket packet = client.open(QStringLiteral("dspPublic"), Select);
        if (packet.Rows.size() != 10000)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(packet.Rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_OpenThroughService)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenInProcess(benchmark::State &state) {
    TSqliteDatabase database;
    database.open(server().file());
    for (auto _ : state) {
        const TDataPacket packet = database.run(Select);
        if (packet.Rows.size() != 10000)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(packet.Rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_OpenInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client's share: decoding the reply of the 10,000-row select.
void BM_DecodeReply(benchmark::State &state) {
    TSqliteDatabase database;
    database.open(server().file());
    const TDataPacket packet = database.run(Select);
    QCborMap map = dataservice::packetToCbor(packet);
    map.insert(QStringLiteral("id"), 1);
    map.insert(QStringLiteral("ok"), true);
    const QByteArray payload = map.toCborValue().toCbor();
    for (auto _ : state) {
        dataservice::TReply reply;
        QString error;
        if (!dataservice::decodeReply(payload, reply, error))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(reply.Packet.Rows.data());
    }
    state.counters["payload_kb"] = double(payload.size()) / 1024.0;
}
BENCHMARK(BM_DecodeReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrip(benchmark::State &state) {
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    std::vector<double> latencies;
    latencies.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        client.open(QStringLiteral("dspPublic"),
                    QStringLiteral("select v from t_small where id = 1"));
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies.empty()
                           ? 0
                           : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    const double p50 = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    state.counters["p50_ms"] = benchmark::Counter(p50, benchmark::Counter::kAvgThreads);
    state.counters["p99_ms"] = benchmark::Counter(p99, benchmark::Counter::kAvgThreads);
    state.counters["round_trips"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTrip)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
