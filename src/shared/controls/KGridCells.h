#pragma once

#include "dataservice/DataPacket.h"

#include <QHash>
#include <QList>
#include <QString>

// The texts of a string grid: ColCount x RowCount cells.
//
// The grid's own texts are kept row by row in one flat list, so that a whole
// row is contiguous and rows can be appended, cleared, moved and removed
// without touching the other rows' texts.
//
// The rows from a given row on can instead be linked to a dataset's rows
// (Link): the store then holds a shared reference to the rows and to the
// order they are shown in, and makes a cell's text only when it is read. A
// linked row that is written to, and every row added to a linked store, gets
// texts of its own; moving, swapping and removing linked rows moves only row
// numbers. What a cell reads is always what copying the texts up front would
// have given.
//
// Addresses outside the grid read as an empty text and are ignored on write.
class TKGridCells {
public:
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }

    // Resizing keeps the texts of the cells that stay inside the grid; new
    // cells are empty.
    void SetColCount(int count);
    void SetRowCount(int count);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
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

    // Replaces the rows from firstRow on by dataset rows: grid row
    // firstRow + i shows rows[order[i]], grid column c its value
    // columns[c] (columns beyond the list, and beyond ColCount, stay empty).
    // A value reads as the dataset's text of it, trimmed. The lists are
    // shared, not copied. Rows before firstRow keep their texts; the row
    // count becomes firstRow + order.size().
    void Link(int firstRow, const QList<TDataRow> &rows, const QList<int> &order,
              const QList<int> &columns);
    // Whether rows are linked to a dataset.
    bool Linked() const { return FLinked; }
    // Gives every linked row texts of its own and drops the link.
    void Unlink();

    // The text a linked value reads as: the dataset's text, trimmed.
    static QString ValueText(const QVariant &value);

private:
    // Flat store: rows 0 .. FFlatRows-1.
    qsizetype index(int col, int row) const { return qsizetype(row) * FColCount + col; }
    // A row from FFlatRows on, by its key in FKeys: a key of zero or more is
    // a dataset row, a negative key a row of the grid's own.
    qint32 KeyOf(int row) const { return FKeys[row - FFlatRows]; }
    QString LinkedCell(int col, qint32 key) const;
    // The own texts of a linked row, made from its current texts on first use.
    QList<QString> &OwnRow(qint32 key);
    qint32 NewOwnKey() { return --FLastOwnKey; }
    void DropOwnRows(qsizetype fromKeyIndex);

    QList<QString> FCells;
    int FColCount = 0;
    int FRowCount = 0;

    bool FLinked = false;
    int FFlatRows = 0; // rows held in FCells; all of them unless linked
    QList<TDataRow> FSourceRows;
    QList<int> FSourceCols;
    QList<qint32> FKeys;                // one per row from FFlatRows on
    QHash<qint32, QList<QString>> FOwn; // texts of rows written to or added
    qint32 FLastOwnKey = 0;
};
