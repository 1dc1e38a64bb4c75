// The data service against the engine it serves, side by side in one run:
//  - BM_OpenSideBySide/N: the same N-row select of a 10-column register
//    through a real Server over loopback TCP and directly on the engine in
//    this process, timed in alternating pairs; ratio is the median of
//    service / in process per pair;
//  - BM_FirstPart: time from sending a 100,000-row open to the first reply
//    frame, next to the whole open;
//  - BM_SessionStart: connect and first reply against opening the database
//    in this process, in alternating pairs;
//  - BM_RoundTrip: small statements per second with 1 and 8 sessions at once,
//    with the 50th and 99th percentile latency per session as counters.
//
// BENCH_SERVER names another Server program to measure instead of the one of
// this build (for figures before and after a change of the server).
#include "BenchServer.h"
#include "BenchTiming.h"
#include "DatabaseSetup.h"
#include "SqliteEngine.h"
#include "dataservice/DataServiceClient.h"
#include "dataservice/ReplyCodec.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QString Public = QStringLiteral("dspPublic");

using benchserver::registerSelect;

class BenchServer {
public:
    BenchServer() {
        QFile config(FDir.filePath(QStringLiteral("config.ini")));
        config.open(QIODevice::WriteOnly);
        config.write("[Server]\nDataBase=bench\n[ServerProviders]\nqryPublic=dspPublic\n");
        config.close();
        const QString program = !qEnvironmentVariableIsEmpty("BENCH_SERVER")
                                    ? qEnvironmentVariable("BENCH_SERVER")
                                    : QStringLiteral(FINANCE_BIN_DIR "/Server");
        FPort = benchserver::start(FProcess, FDir.path(), program);
        TDataServiceClient client;
        client.connectTo(QStringLiteral("127.0.0.1"), FPort);
        client.execute(Public, benchserver::registerTable());
        client.execute(
            Public,
            QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k "
                           "where i < 100000) insert into t_register select newid(), "
                           "'C' || printf('%06d', i), '客户名称' || i, newid(), i, i * 1.25, "
                           "i / 7.0, getdate(), i % 2, '备注：第 ' || i || ' 行' from k"));
        client.execute(Public,
                       QStringLiteral("create table t_small(id integer primary key, v int)"));
        client.execute(Public, QStringLiteral("insert into t_small values(1, 1)"));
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

using benchtiming::median;
using benchtiming::millisecondsOf;

using benchtiming::sideBySide;

void BM_OpenSideBySide(benchmark::State &state) {
    const int rows = int(state.range(0));
    const QString select = registerSelect(rows);
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    TSqliteDatabase database;
    database.open(server().file());
    bool wrongCount = false;
    sideBySide(
        state,
        [&] {
            const TDataPacket packet = client.open(Public, select);
            wrongCount |= packet.Rows.size() != rows;
            benchmark::DoNotOptimize(packet.Rows.data());
        },
        [&] {
            const TDataPacket packet = database.run(select);
            wrongCount |= packet.Rows.size() != rows;
            benchmark::DoNotOptimize(packet.Rows.data());
        });
    if (wrongCount)
        state.SkipWithError("wrong row count");
}
BENCHMARK(BM_OpenSideBySide)
    ->Arg(10000)
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_OpenSideBySide)
    ->Arg(100000)
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Sends a 100,000-row open on a raw connection and reads the reply frames:
// first_part_ms until the first frame is complete, whole_ms until the last.
void BM_FirstPart(benchmark::State &state) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server().port());
    socket.waitForConnected(5000);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    std::vector<double> firstParts, wholes;
    qint64 id = 0;
    for (auto _ : state) {
        QCborMap request;
        request.insert(QStringLiteral("id"), ++id);
        request.insert(QStringLiteral("class"), QStringLiteral("TServerMethods"));
        request.insert(QStringLiteral("op"), QStringLiteral("open"));
        request.insert(QStringLiteral("provider"), Public);
        request.insert(QStringLiteral("text"), registerSelect(100000));
        const QByteArray frame = dataservice::encodeFrame(request);
        dataservice::TFrameReader reader(dataservice::MaxReplySize);
        const auto start = std::chrono::steady_clock::now();
        socket.write(frame);
        socket.flush();
        double firstPart = -1;
        bool done = false;
        while (!done) {
            if (!socket.waitForReadyRead(30000)) {
                state.SkipWithError("no reply");
                return;
            }
            reader.append(socket.readAll());
            QByteArray payload;
            while (reader.nextPayload(payload) == dataservice::TFrameReader::TState::Frame) {
                const double now = std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
                if (firstPart < 0)
                    firstPart = now;
                dataservice::TReply reply;
                QString error;
                dataservice::decodeReply(payload, reply, error);
                if (!reply.More) {
                    wholes.push_back(now);
                    done = true;
                }
            }
        }
        firstParts.push_back(firstPart);
        state.SetIterationTime(wholes.back() / 1000.0);
    }
    state.counters["first_part_ms"] = median(firstParts);
    state.counters["whole_ms"] = median(wholes);
}
BENCHMARK(BM_FirstPart)->Iterations(15)->Unit(benchmark::kMillisecond)->UseManualTime();

// A new session up to its first reply against opening the database here.
void BM_SessionStart(benchmark::State &state) {
    sideBySide(
        state,
        [&] {
            TDataServiceClient client;
            client.connectTo(QStringLiteral("127.0.0.1"), server().port());
            benchmark::DoNotOptimize(client.echoString(QStringLiteral("x")));
        },
        [&] {
            TSqliteDatabase database;
            database.open(server().file());
            benchmark::DoNotOptimize(database.isOpen());
        });
}
BENCHMARK(BM_SessionStart)->Iterations(101)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RoundTrip(benchmark::State &state) {
    TDataServiceClient client;
    client.connectTo(QStringLiteral("127.0.0.1"), server().port());
    benchtiming::roundTrips(
        state, [&] { client.open(Public, QStringLiteral("select v from t_small where id = 1")); });
}
BENCHMARK(BM_RoundTrip)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

// The client's share: decoding the reply of the 10,000-row select.
void BM_DecodeReply(benchmark::State &state) {
    TSqliteDatabase database;
    database.open(server().file());
    const TDataPacket packet = database.run(registerSelect(10000));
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
