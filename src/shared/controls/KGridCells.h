#pragma once

#include <QList>
#include <QString>

// The texts of a string grid: ColCount x RowCount cells kept row by row in one
// flat list, so that a whole row is contiguous and rows can be appended,
// cleared, moved and removed without touching the other rows' texts.
// Addresses outside the grid read as an empty text and are ignored on write.
class TKGridCells {
public:
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }

    // Resizing keeps the texts of the cells that stay inside the grid; new
    // cells are empty.
    void SetColCount(int count);
    void SetRowCount(int count);

    const QString &Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    void SetCell(int col, int row, QString &&text);
    bool Contains(int col, int row) const {
        return col >= 0 && row >= 0 && col < FColCount && row < FRowCount;
    }

    // The texts of one row, in column order.
    QList<QString> Row(int row) const;
    void ClearRow(int row);
    // Empties every row from the given one on; the row count stays.
    void ClearRowsFrom(int row);
    // Removes a row; the rows below move up by one.
    void DeleteRow(int row);
    // Moves the row at from to index to; the rows between shift by one.
    void MoveRow(int from, int to);
    void SwapRows(int a, int b);

private:
    qsizetype index(int col, int row) const { return qsizetype(row) * FColCount + col; }

    QList<QString> FCells;
    int FColCount = 0;
    int FRowCount = 0;
};
