// A module window ready against fetching the same rows, side by side:
//  - BM_ModuleReadyVsFetch: a TFrmCustomSort for the tax-manager module made
//    as the main window makes it (rights, the shipped mapping file, the
//    levy-unit tree from the server, the table of 10,000 rows opened and
//    shown in the grid, the window painted), against opening the mapping's
//    select for the same rows on the same connection. Timed in alternating
//    pairs (freeing the window is not timed); the counters are medians:
//    ready_ms, fetch_ms and ratio.
#include "BenchTiming.h"
#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmMessages.h"
#include "CustomSortForm.h"
#include "KGrid.h"
#include "MBForm.h"
#include "Mapping.h"
#include "PrivateProfile.h"
#include "dataservice/DataServiceClient.h"
#include "messages/WindowMessage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int Rows = 10000;

QByteArray readAll(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Server with the shipped config.ini on a new database holding Rows tax
// managers, and this program's folder (config.ini and the shipped mapping
// files) pointed at it.
class BenchSetup {
public:
    BenchSetup() {
        const QString data = QStringLiteral(FINANCE_SOURCE_DIR "/data/");
        QFile config(FServerDir.filePath(QStringLiteral("config.ini")));
        config.open(QIODevice::WriteOnly);
        config.write(readAll(data + QStringLiteral("config.ini")));
        config.close();
        // A window class of its own: the machine's one server may run meanwhile.
        profile::writeString(config.fileName(), QStringLiteral("Config"),
                             QStringLiteral("ServerWindow"),
                             QStringLiteral("bench-list-window-") + QUuid::createUuid().toString());
        FProcess.setStandardErrorFile(FServerDir.filePath(QStringLiteral("server.log")));
        FProcess.start(QStringLiteral(FINANCE_BIN_DIR "/Server"),
                       {QStringLiteral("--headless"), QStringLiteral("--root"), FServerDir.path(),
                        QStringLiteral("--port"), QStringLiteral("0")});
        FProcess.waitForStarted();
        static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && FPort == 0) {
            const auto match = listening.match(
                QString::fromUtf8(readAll(FServerDir.filePath(QStringLiteral("server.log")))));
            if (match.hasMatch())
                FPort = quint16(match.captured(1).toUInt());
            QThread::msleep(20);
        }
        TDataServiceClient client;
        client.connectTo(QStringLiteral("127.0.0.1"), FPort);
        client.execute(QStringLiteral("dspPublic"),
                       QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 "
                                      "from k where i < %1) insert into t_manager(id,name,phone,"
                                      "mobile,remark) select newid(), '专管员' || i, "
                                      "'010-' || (60000000 + i), '139' || (10000000 + i), "
                                      "'第 ' || i || ' 位' from k")
                           .arg(Rows));

        SetAppPath(FClientDir.path());
        WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"),
                         QStringLiteral("127.0.0.1"));
        WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), QString::number(FPort));
        const QString profiles = FClientDir.filePath(QStringLiteral("Profiles"));
        QDir().mkpath(profiles);
        for (const QString &file : QDir(data + QStringLiteral("Profiles"))
                                       .entryList({QStringLiteral("*.dm")}, QDir::Files))
            QFile::copy(data + QStringLiteral("Profiles/") + file,
                        profiles + QLatin1Char('/') + file);
        FMapping.LoadFromFile(profiles + QStringLiteral("/TaxManager.dm"));
    }
    ~BenchSetup() {
        FreeConnection();
        FProcess.terminate();
        FProcess.waitForFinished(10000);
    }
    const TMapping &mapping() const { return FMapping; }

private:
    QTemporaryDir FServerDir;
    QTemporaryDir FClientDir;
    QProcess FProcess;
    quint16 FPort = 0;
    TMapping FMapping;
};

BenchSetup &setup() {
    static BenchSetup instance;
    return instance;
}

using benchtiming::sideBySide;

// The window made and shown; freeing it is not part of the time.
TFrmCustomSort *ReadyWindow = nullptr;

void moduleReady() {
    auto *window = new TFrmCustomSort(nullptr, QStringLiteral("tax_manager"));
    SendWindowMessage(window, CMM_SETPROPERTY, TextParam(QStringLiteral("RightFlags")),
                      qintptr(TextParam(QStringLiteral("63"))));
    const QString file = QStringLiteral("TaxManager.dm");
    SendWindowMessage(window, CMM_SETPROPERTY, TextParam(QStringLiteral("MappingFile")),
                      qintptr(TextParam(file)));
    const QString levy = QStringLiteral("levy_unit");
    SendWindowMessage(window, CMM_LOADDICTIONARY, 0, qintptr(TextParam(levy)));
    SendWindowMessage(window, CMM_OPENTABLE);
    window->show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(window->grab().size());
    if (window->GrdMain->RowCount() != Rows + 1)
        qFatal("the window shows %d rows: %s [%s] %s", window->GrdMain->RowCount() - 1,
               qPrintable(TNoteRecorder::texts().join('|')), qPrintable(window->windowTitle()),
               qPrintable(window->Table()->RecentSelect()));
    ReadyWindow = window;
}

void freeWindow() {
    delete ReadyWindow;
    ReadyWindow = nullptr;
}

void fetch() {
    TClientDataSet dataSet;
    dataSet.SetRemoteServer(GetConnection()->RemoteServer());
    dataSet.SetProviderName(setup().mapping().ProviderName());
    dataSet.SetCommandText(setup().mapping().GenerateSelectSql());
    dataSet.Open();
    if (dataSet.RecordCount() != Rows)
        qFatal("fetched %d rows", dataSet.RecordCount());
    dataSet.Close();
}

void BM_ModuleReadyVsFetch(benchmark::State &state) {
    setup();
    moduleReady(); // warm both paths once
    freeWindow();
    fetch();
    sideBySide(state, moduleReady, fetch, {"ready_ms", "fetch_ms"}, freeWindow);
}
BENCHMARK(BM_ModuleReadyVsFetch)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Notes are recorded, not shown.
    TNoteRecorder::setShowWindows(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
