// Showing a large result in the grid, measured against fetching it into the
// client dataset, and scrolling the grid from the top to the bottom with every
// page rendered offscreen.
//
//   BM_Fetch             the rows arrive as a data packet and fill the dataset
//   BM_ShowDataSet       ShowDataSet of the filled dataset
//   BM_ShowVsFetch       both side by side; counter "ratio" = show / fetch
//   BM_ScrollTopToBottom every page of the list rendered, top to bottom

#include "ClientDataSet.h"
#include "KGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

constexpr int RowCount = 100000;
constexpr int ColumnCount = 10;

QStringList FieldNames() {
    QStringList names;
    for (int c = 0; c < ColumnCount; ++c)
        names << QStringLiteral("field%1").arg(c);
    return names;
}

// The rows as the data service hands them over: texts, numbers, date-times.
TDataPacket MakePacket() {
    TDataPacket packet;
    const QStringList names = FieldNames();
    for (int c = 0; c < ColumnCount; ++c)
        packet.Columns.append({names[c], c == 1 ? int(ftInteger) : int(ftString)});
    packet.Rows.reserve(RowCount);
    for (int r = 0; r < RowCount; ++r) {
        TDataRow row;
        row.reserve(ColumnCount);
        row.append(QStringLiteral("客户名称%1").arg(r));
        row.append(qint64(r));
        row.append(QStringLiteral("2024-01-%1 10:20:30").arg(r % 28 + 1, 2, 10, QLatin1Char('0')));
        for (int c = 3; c < ColumnCount; ++c)
            row.append(QStringLiteral("第%1行第%2列 ").arg(r).arg(c));
        packet.Rows.append(std::move(row));
    }
    return packet;
}

void Fetch(TClientDataSet &dataSet) {
    dataSet.Close();
    dataSet.SetData(MakePacket());
}

std::unique_ptr<TKGrid> MakeGrid() {
    auto grid = std::make_unique<TKGrid>();
    grid->resize(800, 600);
    QStringList captions;
    QList<int> widths;
    for (int c = 0; c < ColumnCount; ++c) {
        captions << QStringLiteral("列%1").arg(c);
        widths << 76;
    }
    grid->ShowCaptions(captions, widths, 0);
    grid->show();
    return grid;
}

void BM_Fetch(benchmark::State &state) {
    TClientDataSet dataSet;
    for (auto _ : state) {
        Fetch(dataSet);
        benchmark::DoNotOptimize(dataSet.RecordCount());
    }
    state.counters["rows"] = RowCount;
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowDataSet(benchmark::State &state) {
    TClientDataSet dataSet;
    Fetch(dataSet);
    const QStringList fields = FieldNames();
    auto grid = MakeGrid();
    for (auto _ : state) {
        grid->ShowDataSet(dataSet, fields);
        benchmark::DoNotOptimize(grid->RowCount());
    }
    state.counters["rows"] = RowCount;
}
BENCHMARK(BM_ShowDataSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowVsFetch(benchmark::State &state) {
    TClientDataSet dataSet;
    const QStringList fields = FieldNames();
    auto grid = MakeGrid();
    double fetchNs = 0;
    double showNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        grid->SetEmpty(true);
        timer.start();
        Fetch(dataSet);
        fetchNs += double(timer.nsecsElapsed());
        timer.start();
        grid->ShowDataSet(dataSet, fields);
        // The first page painted belongs to showing the result.
        grid->repaint();
        showNs += double(timer.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["fetch_ms"] = fetchNs / n / 1e6;
    state.counters["show_ms"] = showNs / n / 1e6;
    state.counters["ratio"] = showNs / fetchNs;
}
BENCHMARK(BM_ShowVsFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollTopToBottom(benchmark::State &state) {
    TClientDataSet dataSet;
    Fetch(dataSet);
    auto grid = MakeGrid();
    grid->ShowDataSet(dataSet, FieldNames());
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int pages = 0;
    double renderNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        pages = 0;
        timer.start();
        QScrollBar *bar = grid->verticalScrollBar();
        for (int top = 0;; top += bar->pageStep()) {
            bar->setValue(top);
            QPainter painter(&image);
            grid->viewport()->render(&painter);
            ++pages;
            if (top >= bar->maximum())
                break;
        }
        renderNs += double(timer.nsecsElapsed());
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = renderNs / double(state.iterations()) / pages / 1e6;
}
BENCHMARK(BM_ScrollTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
