/*
 * Keeps the grid texts in one of two forms: a flat row-by-row list for rows 0 to FFlatRows-1, and,
 * for the rows after them, a key per row in FKeys into shared dataset rows. Edited rows keep their
 * own texts in FOwn. Reads of linked rows go through LinkedCell, which prefers own texts and
 * otherwise formats the dataset value. Writes go through OwnRow, which first copies the row's
 * current texts. Any change that touches a flat row first calls Unlink to turn every row into flat
 * texts, and SetRowCount drops the link once no linked row is left.
 */
#include "KGridCells.h"

#include "ClientDataSet.h"

#include <algorithm>
#include <climits>

namespace {

// Moves the row of the given width at from to index to in a row-by-row list;
// the rows between shift by one.
template <typename Iterator>
void RotateRow(Iterator first, qsizetype from, qsizetype to, qsizetype width) {
    // Moving down rotates [to, from] so row from comes first; moving up rotates [from, to] so it
    // comes last. With width 1 and rows 0,1,2,3, from 3 to 1 gives 0,3,1,2, and from 1 to 3 gives
    // 0,2,3,1.
    if (from > to)
        std::rotate(first + to * width, first + from * width, first + (from + 1) * width);
    else
        std::rotate(first + from * width, first + (from + 1) * width, first + (to + 1) * width);
}

} // namespace

QString TKGridCells::ValueText(const QVariant &value) {
    QString text = TField::TextOf(value);
    // Most texts have nothing to trim: they are handed on as they are (read
    // through a const reference, which does not detach a shared text).
    const QString &read = text;
    // A text that is empty or has no whitespace at either end is already trimmed.
    if (read.isEmpty() || (!read.front().isSpace() && !read.back().isSpace()))
        return text;
    // The rvalue call lets trimmed reuse the text's own buffer.
    return std::move(text).trimmed();
}

void TKGridCells::SetColCount(int count) {
    count = std::max(count, 0);
    if (count == FColCount)
        return;
    // The row stride changes, so each kept cell moves to a new list. index() still uses the old
    // FColCount until the end, so going from 3 to 2 columns, cell (1,2) moves from 7 to 5.
    QList<QString> cells(qsizetype(count) * FFlatRows);
    const int kept = std::min(count, FColCount);
    for (int row = 0; row < FFlatRows; ++row) {
        for (int col = 0; col < kept; ++col)
            cells[qsizetype(row) * count + col] = std::move(FCells[index(col, row)]);
    }
    FCells = std::move(cells);
    // A linked column that is cut off stays empty when it comes back.
    if (FSourceCols.size() > count)
        FSourceCols.resize(count);
    // Own rows are cut or padded with empty texts to the new width.
    for (QList<QString> &own : FOwn)
        own.resize(count);
    FColCount = count;
}

void TKGridCells::SetRowCount(int count) {
    count = std::max(count, 0);
    // No linked row would be left, so the link state is dropped, and FCells.resize below keeps the
    // flat rows.
    if (FLinked && count <= FFlatRows) {
        FLinked = false;
        FSourceRows = {};
        FSourceCols = {};
        FKeys = {};
        FOwn = {};
    }
    // Rows of the grid's own get keys from -1 down; should they run out, the
    // rows take texts of their own instead.
    if (FLinked && count - FFlatRows - FKeys.size() > qsizetype(FLastOwnKey) - INT_MIN)
        Unlink();
    if (!FLinked) {
        FCells.resize(qsizetype(count) * FColCount);
        FRowCount = FFlatRows = count;
        return;
    }
    const qsizetype linkedRows = count - FFlatRows;
    // Own texts are dropped while FKeys still holds the keys that are being removed.
    if (linkedRows < FKeys.size()) {
        DropOwnRows(linkedRows);
        FKeys.resize(linkedRows);
    } else {
        FKeys.reserve(linkedRows);
        // New rows get fresh negative keys with no own texts, so they read empty until written.
        while (FKeys.size() < linkedRows)
            FKeys.append(NewOwnKey());
    }
    FRowCount = count;
}

void TKGridCells::DropOwnRows(qsizetype fromKeyIndex) {
    if (FOwn.isEmpty())
        return;
    // Removes the own texts of the keys at fromKeyIndex and after. The empty check skips the walk
    // in the common case.
    for (qsizetype i = fromKeyIndex; i < FKeys.size(); ++i)
        FOwn.remove(FKeys[i]);
}

QString TKGridCells::LinkedCell(int col, qint32 key) const {
    if (!FOwn.isEmpty()) {
        const auto own = FOwn.constFind(key);
        // value() gives an empty text for a column beyond the own row.
        if (own != FOwn.cend())
            return own->value(col);
    }
    // A negative key without own texts, a key beyond the dataset, or a column with no mapping
    // reads empty.
    if (key < 0 || key >= FSourceRows.size() || col >= FSourceCols.size())
        return QString();
    const TDataRow &values = FSourceRows[key];
    const int column = FSourceCols[col];
    return column >= 0 && column < values.size() ? ValueText(values[column]) : QString();
}

QString TKGridCells::Cell(int col, int row) const {
    if (!Contains(col, row))
        return QString();
    return row < FFlatRows ? FCells[index(col, row)] : LinkedCell(col, KeyOf(row));
}

QList<QString> &TKGridCells::OwnRow(qint32 key) {
    auto own = FOwn.find(key);
    if (own == FOwn.end()) {
        // Every column is copied, not just the one being written, so the others still read what
        // they did before.
        QList<QString> texts(FColCount);
        for (int col = 0; col < FColCount; ++col)
            texts[col] = LinkedCell(col, key);
        own = FOwn.insert(key, std::move(texts));
    }
    return *own;
}

void TKGridCells::SetCell(int col, int row, const QString &text) {
    if (!Contains(col, row))
        return;
    if (row < FFlatRows)
        FCells[index(col, row)] = text;
    else
        OwnRow(KeyOf(row))[col] = text;
}

QList<QString> TKGridCells::Row(int row) const {
    if (row < 0 || row >= FRowCount)
        return {};
    if (row < FFlatRows)
        return FCells.mid(index(0, row), FColCount);
    QList<QString> texts;
    texts.reserve(FColCount);
    const qint32 key = KeyOf(row);
    for (int col = 0; col < FColCount; ++col)
        texts.append(LinkedCell(col, key));
    return texts;
}

void TKGridCells::ClearRow(int row) {
    if (row < 0 || row >= FRowCount)
        return;
    if (row < FFlatRows) {
        for (int col = 0; col < FColCount; ++col)
            FCells[index(col, row)].clear();
        return;
    }
    // A row of the grid's own without texts reads empty; a dataset row needs
    // empty texts of its own.
    const qint32 key = KeyOf(row);
    if (key < 0)
        FOwn.remove(key);
    else
        FOwn.insert(key, QList<QString>(FColCount));
}

void TKGridCells::DeleteRow(int row) {
    if (row < 0 || row >= FRowCount)
        return;
    // Removing a flat row would shift where the linked rows start, so every row becomes flat
    // first.
    if (row < FFlatRows)
        Unlink();
    if (!FLinked) {
        FCells.remove(index(0, row), FColCount);
        FRowCount = FFlatRows = FRowCount - 1;
        return;
    }
    // The key is removed before SetRowCount, so the key count already matches and no keys are
    // added. With FFlatRows 1 and rows 0 and 1, deleting row 1 calls SetRowCount(1), which drops
    // the link.
    FOwn.remove(KeyOf(row));
    FKeys.removeAt(row - FFlatRows);
    SetRowCount(FRowCount - 1); // lets go of the dataset after its last row
}

void TKGridCells::MoveRow(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= FRowCount || to >= FRowCount)
        return;
    // When both ends are linked rows, only their keys move. A flat end makes everything flat
    // first.
    if (std::min(from, to) < FFlatRows)
        Unlink();
    if (FLinked)
        RotateRow(FKeys.begin(), from - FFlatRows, to - FFlatRows, 1);
    else
        RotateRow(FCells.begin(), from, to, FColCount);
}

void TKGridCells::SwapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= FRowCount || b >= FRowCount)
        return;
    if (std::min(a, b) < FFlatRows)
        Unlink();
    if (FLinked) {
        std::swap(FKeys[a - FFlatRows], FKeys[b - FFlatRows]);
        return;
    }
    for (int col = 0; col < FColCount; ++col)
        FCells[index(col, a)].swap(FCells[index(col, b)]);
}

void TKGridCells::Link(int firstRow, const QList<TDataRow> &rows, const QList<int> &order,
                       const QList<int> &columns) {
    firstRow = std::max(firstRow, 0);
    // Pads or cuts the rows to firstRow; Unlink then turns any remaining linked rows into flat
    // texts, so the rows before firstRow keep their texts and FFlatRows becomes firstRow.
    SetRowCount(firstRow);
    Unlink();
    // With no rows to show, the store stays flat with firstRow rows.
    if (order.isEmpty())
        return;
    FLinked = true;
    FSourceRows = rows;
    FKeys = order;
    FSourceCols = columns;
    // Mappings beyond ColCount are cut, so SetColCount can leave the new columns empty.
    if (FSourceCols.size() > FColCount)
        FSourceCols.resize(FColCount);
    FOwn.clear();
    // FOwn is empty, so negative keys can start again from -1.
    FLastOwnKey = 0;
    FRowCount = firstRow + int(order.size());
}

void TKGridCells::Unlink() {
    if (!FLinked)
        return;
    QList<QString> cells = std::move(FCells);
    // Flat rows are row-major, so resizing keeps them in place and only adds room for the linked
    // rows.
    cells.resize(qsizetype(FRowCount) * FColCount);
    for (int row = FFlatRows; row < FRowCount; ++row) {
        const qint32 key = KeyOf(row);
        auto own = FOwn.find(key);
        for (int col = 0; col < FColCount; ++col)
            cells[index(col, row)] =
                own != FOwn.end() ? std::move((*own)[col]) : LinkedCell(col, key);
    }
    const int rows = FRowCount;
    // Called only after every linked text has been read: it clears FKeys, FOwn and the dataset
    // reference, and empties FCells, which is then restored.
    SetRowCount(0); // drops the link
    FCells = std::move(cells);
    FRowCount = FFlatRows = rows;
}
