// Showing a large result in the grid, side by side with Qt's QTableView over a
// plain table model holding the same rows, and with the grid filled with
// copied texts (every value turned into its text up front).
//
//   BM_GridVsTableView/<rows>  rows x 10 values (texts with Chinese, ids,
//       date-times, amounts, Booleans). The rows and their reply payload are
//       made before any timer. Every repetition fetches (decodes the reply
//       payload and fills the client dataset), then each side in turn, in an
//       order that rotates from one repetition to the next:
//         show + one paint, the heap the side added, PageDown + paint (per
//         page, over 100 pages), clear + one paint.
//       Counters are medians over the repetitions, in milliseconds of the GUI
//       thread's processor time and MiB, and ratios: grid / view,
//       grid / copied, show / fetch.
//   BM_ReadTexts               the texts of a hundred pages read as painting
//       reads them: made when read against read from copies, per cell.
//   BM_PageDownByTurns         page down + paint through 300,000 rows, the shown
//       grid and the copied one taking turns page by page.
//   BM_ScrollTopToBottom       every page of the list rendered, top to bottom.
//
// BENCH_PAGES sets the pages of BM_PageDownByTurns (default 2000), so that a
// run under callgrind stays short; BENCH_SIDE=0 pages only the shown grid,
// BENCH_SIDE=1 only the copied one, so that callgrind counts each alone.
//
// Run: build/bench/bench_grid_showdataset --benchmark_filter=GridVsTableView

#include "ClientDataSet.h"
#include "KGrid.h"
#include "dataservice/ReplyCodec.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCborValue>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int ColumnCount = 10;
constexpr int Repetitions = 10;
constexpr int PagesDown = 100;
const QSize ViewSize(800, 600);

QStringList FieldNames() {
    QStringList names;
    for (int c = 0; c < ColumnCount; ++c)
        names << QStringLiteral("field%1").arg(c);
    return names;
}

QStringList Captions() {
    QStringList captions;
    for (int c = 0; c < ColumnCount; ++c)
        captions << QStringLiteral("列%1").arg(c);
    return captions;
}

// The rows as a list window of the system holds them.
TDataPacket MakePacket(int rowCount) {
    TDataPacket packet;
    const QStringList names = FieldNames();
    const int types[ColumnCount] = {ftString,  ftInteger, ftGuid,   ftDateTime, ftFloat,
                                    ftBoolean, ftString,  ftString, ftString,   ftFloat};
    for (int c = 0; c < ColumnCount; ++c)
        packet.Columns.append({names[c], types[c]});
    packet.Rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        TDataRow row;
        row.reserve(ColumnCount);
        row.append(QStringLiteral("客户名称%1有限公司 ").arg(r));
        row.append(qint64(r));
        row.append(QStringLiteral("{%1-33CC-479F-8374-56A710BBFACF}").arg(r, 8, 16, QChar(u'0')));
        row.append(QStringLiteral("2024-%1-%2 10:20:30")
                       .arg(r % 12 + 1, 2, 10, QChar(u'0'))
                       .arg(r % 28 + 1, 2, 10, QChar(u'0')));
        row.append(r * 13.37);
        row.append(r % 3 == 0);
        row.append(QStringLiteral(" 代理记账，第%1号 ").arg(r));
        row.append(QStringLiteral("91110108%1").arg(r, 10, 10, QChar(u'0')));
        row.append(r % 5 == 0 ? QVariant() : QVariant(QStringLiteral("010-6%1").arg(r % 10000000)));
        row.append(r * 0.01);
        packet.Rows.append(std::move(row));
    }
    return packet;
}

// The reply payload of an open as the data service sends it.
QByteArray ReplyPayload(const TDataPacket &packet) {
    QCborMap reply = dataservice::packetToCbor(packet);
    reply.insert(QStringLiteral("id"), 1);
    reply.insert(QStringLiteral("ok"), true);
    return reply.toCborValue().toCbor();
}

// Fetching: the reply payload is decoded and fills the dataset.
void Fetch(TClientDataSet &dataSet, const QByteArray &payload) {
    dataservice::TReply reply;
    QString error;
    if (!dataservice::decodeReply(payload, reply, error))
        qFatal("reply payload: %s", qPrintable(error));
    dataSet.Close();
    dataSet.SetData(reply.Packet);
}

// Bytes the heap hands out at the moment, mapped blocks included.
qint64 HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// A plain model over the rows: the value itself is the display text.
class TRowsModel : public QAbstractTableModel {
public:
    void SetRows(const QList<TDataRow> &rows) {
        beginResetModel();
        FRows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex &parent) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return FRows[index.row()].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return QStringLiteral("列%1").arg(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<TDataRow> FRows;
};

std::unique_ptr<TKGrid> MakeGrid() {
    auto grid = std::make_unique<TKGrid>();
    grid->resize(ViewSize);
    grid->ShowCaptions(Captions(), QList<int>(ColumnCount, 76), 0);
    grid->show();
    return grid;
}

// What ShowDataSet did before it linked the rows: every field's text, trimmed,
// copied into the grid record by record.
void ShowCopies(TKGrid &grid, TClientDataSet &dataSet, const QStringList &fields) {
    QList<TField> columns;
    for (const QString &name : fields)
        columns.append(dataSet.FieldByName(name));
    grid.SetEmpty(true);
    const int records = dataSet.RecordCount();
    if (records <= 0)
        return;
    grid.AddRow(records);
    dataSet.First();
    for (int row = 1; !dataSet.Eof() && row < grid.RowCount(); ++row) {
        for (int col = 0; col < columns.size(); ++col)
            grid.SetCells(col, row, columns[col].AsString().trimmed());
        dataSet.Next();
    }
}

// One paint of the whole widget, scroll bars and headers included, as the
// screen would get it.
void Paint(QWidget *widget) {
    static QImage image(ViewSize, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    widget->render(&painter);
}

void PageDown(QWidget *target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// One way of showing the rows: how to show them, how to clear them, and the
// widget that is painted and paged.
struct TSide {
    const char *Name;
    QWidget *Widget;
    std::function<void()> Show;
    std::function<void()> Clear;
    std::vector<double> ShowMs = {}, PageMs = {}, ClearMs = {}, AddedMiB = {};
};

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Milliseconds of processor time this thread spent since start(): everything
// measured runs on the one GUI thread, and on a machine shared with builds the
// wall clock would count the time other processes ran.
class TThreadTimer {
public:
    void start() { FStart = Now(); }
    double elapsedMs() const { return double(Now() - FStart) / 1e6; }

private:
    static qint64 Now() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    qint64 FStart = 0;
};

void Measure(TSide &side) {
    TThreadTimer timer;
    const qint64 heapBefore = HeapInUse();
    timer.start();
    side.Show();
    Paint(side.Widget);
    side.ShowMs.push_back(timer.elapsedMs());
    side.AddedMiB.push_back(double(HeapInUse() - heapBefore) / (1024.0 * 1024.0));

    timer.start();
    for (int page = 0; page < PagesDown; ++page) {
        PageDown(side.Widget);
        Paint(side.Widget);
    }
    side.PageMs.push_back(timer.elapsedMs() / PagesDown);

    timer.start();
    side.Clear();
    Paint(side.Widget);
    side.ClearMs.push_back(timer.elapsedMs());
}

void BM_GridVsTableView(benchmark::State &state) {
    const int rowCount = int(state.range(0));
    const QByteArray payload = ReplyPayload(MakePacket(rowCount));
    const QStringList fields = FieldNames();
    TClientDataSet dataSet;

    auto grid = MakeGrid();
    auto copied = MakeGrid();
    auto model = std::make_unique<TRowsModel>();
    auto view = std::make_unique<QTableView>();
    view->resize(ViewSize);
    view->setModel(model.get());
    view->show();

    TSide sides[] = {
        {"grid", grid.get(), [&] { grid->ShowDataSet(dataSet, fields); },
         [&] { grid->SetEmpty(true); }},
        {"view", view.get(),
         [&] {
             model->SetRows(dataSet.Data().Rows);
             view->setCurrentIndex(model->index(0, 0));
         },
         [&] { model->SetRows({}); }},
        {"copied", copied.get(), [&] { ShowCopies(*copied, dataSet, fields); },
         [&] { copied->SetEmpty(true); }},
    };
    std::vector<double> fetchMs;
    for (auto _ : state) {
        for (int rep = 0; rep < Repetitions; ++rep) {
            TThreadTimer timer;
            timer.start();
            Fetch(dataSet, payload);
            fetchMs.push_back(timer.elapsedMs());
            for (int i = 0; i < 3; ++i)
                Measure(sides[(rep + i) % 3]);
        }
    }

    const TSide &g = sides[0];
    const TSide &v = sides[1];
    const TSide &c = sides[2];
    state.counters["rows"] = rowCount;
    state.counters["fetch_ms"] = Median(fetchMs);
    for (const TSide &side : sides) {
        const std::string name = side.Name;
        state.counters[name + "_show_ms"] = Median(side.ShowMs);
        state.counters[name + "_page_ms"] = Median(side.PageMs);
        state.counters[name + "_clear_ms"] = Median(side.ClearMs);
        state.counters[name + "_MiB"] = Median(side.AddedMiB);
    }
    state.counters["show_grid_per_view"] = Median(g.ShowMs) / Median(v.ShowMs);
    state.counters["page_grid_per_view"] = Median(g.PageMs) / Median(v.PageMs);
    state.counters["page_grid_per_copied"] = Median(g.PageMs) / Median(c.PageMs);
    state.counters["show_grid_per_fetch"] = Median(g.ShowMs) / Median(fetchMs);
    std::fprintf(stderr,
                 "%d rows, median of %d: fetch %.2f ms\n"
                 "  %-7s %10s %10s %10s %10s\n",
                 rowCount, Repetitions, Median(fetchMs), "side", "show+paint", "page+paint",
                 "clear", "heap MiB");
    for (const TSide &side : sides)
        std::fprintf(stderr, "  %-7s %10.2f %10.3f %10.2f %10.2f\n", side.Name, Median(side.ShowMs),
                     Median(side.PageMs), Median(side.ClearMs), Median(side.AddedMiB));
    std::fprintf(stderr,
                 "  grid/view: show %.2fx, page %.2fx; grid/copied: show %.3fx, page %.2fx; "
                 "grid show/fetch %.3f\n",
                 Median(g.ShowMs) / Median(v.ShowMs), Median(g.PageMs) / Median(v.PageMs),
                 Median(g.ShowMs) / Median(c.ShowMs), Median(g.PageMs) / Median(c.PageMs),
                 Median(g.ShowMs) / Median(fetchMs));
}
BENCHMARK(BM_GridVsTableView)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Reading the texts of the first 3,300 rows (a hundred pages) of 300,000 with
// DisplayText, as painting does: made from the dataset's values against read
// from copies; sides alternate.
void BM_ReadTexts(benchmark::State &state) {
    constexpr int Rows = 3300;
    TClientDataSet dataSet;
    Fetch(dataSet, ReplyPayload(MakePacket(300000)));
    const QStringList fields = FieldNames();
    auto grid = MakeGrid();
    auto copied = MakeGrid();
    grid->ShowDataSet(dataSet, fields);
    ShowCopies(*copied, dataSet, fields);
    std::vector<double> gridMs;
    std::vector<double> copiedMs;
    for (auto _ : state) {
        for (int rep = 0; rep < Repetitions; ++rep) {
            for (int i = 0; i < 2; ++i) {
                const bool shown = (rep + i) % 2 == 0;
                const TKGrid &which = shown ? *grid : *copied;
                TThreadTimer timer;
                timer.start();
                qsizetype length = 0;
                for (int row = 1; row <= Rows; ++row) {
                    for (int col = 0; col < ColumnCount; ++col)
                        length += which.DisplayText(col, row).size();
                }
                benchmark::DoNotOptimize(length);
                (shown ? gridMs : copiedMs).push_back(timer.elapsedMs());
            }
        }
    }
    const double cells = double(Rows) * ColumnCount;
    state.counters["grid_ns_per_cell"] = Median(gridMs) * 1e6 / cells;
    state.counters["copied_ns_per_cell"] = Median(copiedMs) * 1e6 / cells;
}
BENCHMARK(BM_ReadTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

// Page down + paint through 300,000 rows, the shown grid and the grid with
// copied texts taking turns page by page, so that both see the same machine.
void BM_PageDownByTurns(benchmark::State &state) {
    const int Pages = qEnvironmentVariableIntValue("BENCH_PAGES") > 0
                          ? qEnvironmentVariableIntValue("BENCH_PAGES")
                          : 2000;
    const int onlySide =
        qEnvironmentVariableIsSet("BENCH_SIDE") ? qEnvironmentVariableIntValue("BENCH_SIDE") : -1;
    TClientDataSet dataSet;
    Fetch(dataSet, ReplyPayload(MakePacket(300000)));
    const QStringList fields = FieldNames();
    auto grid = MakeGrid();
    auto copied = MakeGrid();
    grid->ShowDataSet(dataSet, fields);
    ShowCopies(*copied, dataSet, fields);
    TKGrid *const sides[2] = {grid.get(), copied.get()};
    double ms[2] = {0, 0};
    for (auto _ : state) {
        for (int page = 0; page < Pages; ++page) {
            for (int i = 0; i < 2; ++i) {
                const int side = (page + i) % 2;
                if (onlySide >= 0 && side != onlySide)
                    continue;
                TThreadTimer timer;
                timer.start();
                PageDown(sides[side]);
                Paint(sides[side]);
                ms[side] += timer.elapsedMs();
            }
        }
    }
    state.counters["grid_page_ms"] = ms[0] / Pages;
    state.counters["copied_page_ms"] = ms[1] / Pages;
    state.counters["page_grid_per_copied"] = ms[0] / ms[1];
}
BENCHMARK(BM_PageDownByTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollTopToBottom(benchmark::State &state) {
    TClientDataSet dataSet;
    Fetch(dataSet, ReplyPayload(MakePacket(100000)));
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
