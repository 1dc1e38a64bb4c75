#include "KGridCells.h"

#include <algorithm>

namespace {
const QString EmptyText;
}

void TKGridCells::SetColCount(int count) {
    count = std::max(count, 0);
    if (count == FColCount)
        return;
    QList<QString> cells(qsizetype(count) * FRowCount);
    const int kept = std::min(count, FColCount);
    for (int row = 0; row < FRowCount; ++row) {
        for (int col = 0; col < kept; ++col)
            cells[qsizetype(row) * count + col] = std::move(FCells[index(col, row)]);
    }
    FCells = std::move(cells);
    FColCount = count;
}

void TKGridCells::SetRowCount(int count) {
    count = std::max(count, 0);
    FCells.resize(qsizetype(count) * FColCount);
    FRowCount = count;
}

const QString &TKGridCells::Cell(int col, int row) const {
    return Contains(col, row) ? FCells[index(col, row)] : EmptyText;
}

void TKGridCells::SetCell(int col, int row, const QString &text) {
    if (Contains(col, row))
        FCells[index(col, row)] = text;
}

void TKGridCells::SetCell(int col, int row, QString &&text) {
    if (Contains(col, row))
        FCells[index(col, row)] = std::move(text);
}

QList<QString> TKGridCells::Row(int row) const {
    if (row < 0 || row >= FRowCount)
        return {};
    return FCells.mid(index(0, row), FColCount);
}

void TKGridCells::ClearRow(int row) {
    if (row < 0 || row >= FRowCount)
        return;
    for (int col = 0; col < FColCount; ++col)
        FCells[index(col, row)].clear();
}

void TKGridCells::ClearRowsFrom(int row) {
    for (int r = std::max(row, 0); r < FRowCount; ++r)
        ClearRow(r);
}

void TKGridCells::DeleteRow(int row) {
    if (row < 0 || row >= FRowCount)
        return;
    FCells.remove(index(0, row), FColCount);
    --FRowCount;
}

void TKGridCells::MoveRow(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= FRowCount || to >= FRowCount)
        return;
    const auto first = FCells.begin();
    if (from > to)
        std::rotate(first + index(0, to), first + index(0, from), first + index(0, from + 1));
    else
        std::rotate(first + index(0, from), first + index(0, from + 1), first + index(0, to + 1));
}

void TKGridCells::SwapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= FRowCount || b >= FRowCount)
        return;
    for (int col = 0; col < FColCount; ++col)
        FCells[index(col, a)].swap(FCells[index(col, b)]);
}
