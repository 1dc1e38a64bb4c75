// The data service against the engine it serves:
//  - BM_OpenSideBySide: the same 10,000-row select through a real Server over
//    loopback TCP and directly on the engine in this process, timed in
//    alternating pairs; the median ratio of the two is the cost of the
//    service;
//  - BM_RoundTrip: small statements per second with 1 and 8 sessions at once,
//    with the 99th percentile latency per session as a counter (p99_ms).
#include "DatabaseSetup.h"
#include "SqliteEngine.h"
#include "dataservice/DataServiceClient.h"
#include "dataservice/ReplyCodec.h"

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

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Run> double millisecondsOf(Run &&run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One iteration opens the select once through the service and once on the
// engine in this process, the order alternating, so that whatever else the
// machine does falls on both sides alike. The counters are medians over the
// pairs: service_ms, in_process_ms and ratio (service / in process per pair).
void BM_OpenSideBySide(benchmark::State &state) {
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    TSqliteDatabase database;
    database.open(server().file());
    bool wrongCount = false;
    auto throughService = [&] {
        const TDataPacket packet = client.open(QStringLiteral("dspPublic"), Select);
        wrongCount |= packet.Rows.size() != 10000;
        benchmark::DoNotOptimize(packet.Rows.data());
    };
    auto inProcess = [&] {
        const TDataPacket packet = database.run(Select);
        wrongCount |= packet.Rows.size() != 10000;
        benchmark::DoNotOptimize(packet.Rows.data());
    };
    std::vector<double> serviceTimes, baselineTimes, ratios;
    bool serviceFirst = false;
    for (auto _ : state) {
        serviceFirst = !serviceFirst;
        double service = 0;
        double baseline = 0;
        if (serviceFirst) {
            service = millisecondsOf(throughService);
            baseline = millisecondsOf(inProcess);
        } else {
            baseline = millisecondsOf(inProcess);
            service = millisecondsOf(throughService);
        }
        if (wrongCount) {
            state.SkipWithError("wrong row count");
            break;
        }
        serviceTimes.push_back(service);
        baselineTimes.push_back(baseline);
        ratios.push_back(baseline > 0 ? service / baseline : 0);
        state.SetIterationTime((service + baseline) / 1000.0);
    }
    state.counters["service_ms"] = median(serviceTimes);
    state.counters["in_process_ms"] = median(baselineTimes);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_OpenSideBySide)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);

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
