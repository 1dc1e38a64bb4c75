// Painting of TKGrid: only the caption row and the data rows inside the
// paint event's rectangle are drawn.

#include "Glass.h"
#include "KGrid.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The colour of the grid's background and of the placeholder band.
const QColor GridColor(255, 255, 255);
// Colour of every grid line and of the left edge line drawn after the cells.
const QColor LineColor = clSilver;

// Text takes only the pen's colour: a solid pen of that colour is kept as it
// is, since making a pen for every cell of a page costs an allocation each.
void SetTextPen(QPainter &painter, const QColor &color) {
    // The current pen is read by reference and replaced only when its style, brush style or colour
    // differ, so a run of same-coloured cells sets it once.
    const QPen &pen = painter.pen();
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
        pen.color() != color)
        painter.setPen(color);
}

} // namespace

// Rows come from the scroll position: with, say, DataTop() 25, RowPitch() 20, FTopRow 0, a
// 100-pixel viewport and all of it to paint, lastVisible is min(RowCount() - 1, 75 / 20 = 3), and
// rows 0 to 3 are painted.
void TKGrid::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, GridColor);
    painter.setFont(font());

    const int xOffset = horizontalScrollBar()->value();
    const int height = viewport()->height();
    const int lastVisible =
        std::min(RowCount() - 1, FTopRow + (std::max(0, height - DataTop())) / RowPitch());
    // A rectangle starting inside the caption row gives a negative quotient; the max keeps
    // firstRow at FTopRow.
    const int firstRow = std::max(FTopRow, FTopRow + (area.top() - DataTop()) / RowPitch());
    const int lastRow =
        std::min(lastVisible, FTopRow + std::max(0, area.bottom() - DataTop()) / RowPitch());
    const int gridBottom = DataTop() + (lastVisible - FTopRow + 1) * RowPitch() - LineWidth;

    // Columns that meet the paint rectangle.
    int firstCol = -1;
    int lastCol = -1;
    // Columns with a negative width are hidden; the right edge counts the line after a column, so
    // a rectangle covering only that line still paints the column.
    for (int col = 0; col < ColCount(); ++col) {
        if (FColWidths[col] < 0)
            continue;
        const int left = ColLeft(col) - xOffset;
        const int right = left + FColWidths[col] + LineWidth;
        if (right <= area.left() || left > area.right())
            continue;
        if (firstCol < 0)
            firstCol = col;
        lastCol = col;
    }

    // Lines are drawn before the early return, so they appear even when no column meets the
    // rectangle.
    PaintLines(painter, firstRow, lastRow, gridBottom);
    if (firstCol < 0)
        return;

    if (area.top() < DataTop()) {
        for (int col = firstCol; col <= lastCol; ++col) {
            if (FColWidths[col] >= 0)
                PaintCaptionCell(painter, col, CellRect(col, 0));
        }
    }
    const bool focused = hasFocus();
    for (int row = firstRow; row <= lastRow; ++row) {
        // With FEmpty set, row 1 is drawn as one placeholder band across the whole grid width
        // instead of as cells.
        if (FEmpty && row == 1) {
            const int top = DataTop() + (row - FTopRow) * RowPitch();
            PaintEmptyBand(painter, QRect(-xOffset, top, GridWidth() + 1, FRowHeight + 1));
            continue;
        }
        for (int col = firstCol; col <= lastCol; ++col) {
            if (FColWidths[col] >= 0)
                PaintCell(painter, col, row, CellRect(col, row),
                          focused && IsCellSelected(col, row));
        }
    }
    // Column lines sit right of each column, so the grid's left edge is drawn here, after the
    // cells, and only while column 0 is painted.
    if (firstCol == 0) {
        painter.setPen(LineColor);
        painter.drawLine(0, 0, 0, gridBottom);
    }
}

void TKGrid::PaintLines(QPainter &painter, int firstRow, int lastRow, int bottom) {
    const int xOffset = horizontalScrollBar()->value();
    const int right = GridWidth() - xOffset;
    painter.setPen(LineColor);
    // Horizontal lines under the caption row and under every painted row.
    painter.drawLine(-xOffset, FRowHeight, right - 1, FRowHeight);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = DataTop() + (row - FTopRow) * RowPitch() + FRowHeight;
        painter.drawLine(-xOffset, y, right - 1, y);
    }
    // Vertical lines right of every shown column.
    for (int col = 0; col < ColCount(); ++col) {
        if (FColWidths[col] < 0)
            continue;
        // x is the column's right edge in viewport terms; lines outside the viewport are skipped.
        const int x = ColLeft(col) + FColWidths[col] - xOffset;
        if (x >= 0 && x < viewport()->width())
            painter.drawLine(x, 0, x, bottom);
    }
}

void TKGrid::PaintCaptionCell(QPainter &painter, int col, const QRect &rect) {
    // The frame is one pixel larger than the cell, with a white line down its left side drawn over
    // it; the caption is centred with a 2-pixel inset.
    GradientFrame(painter, rect.adjusted(0, 0, 1, 1), clWhite, true, 0, clSilver, clLight3D);
    painter.setPen(clWhite);
    painter.drawLine(rect.left(), rect.top() + 1, rect.left(), rect.bottom() - 1);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect.adjusted(2, 2, -2, -2),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, DisplayText(col, 0));
}

void TKGrid::PaintEmptyBand(QPainter &painter, const QRect &rowRect) {
    painter.fillRect(rowRect, GridColor);
    painter.setPen(clSilver);
    painter.drawText(rowRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     EmptyPlaceholder);
}

void TKGrid::PaintCell(QPainter &painter, int col, int row, const QRect &cellRect, bool selected) {
    QRect rect = cellRect;
    if (col == 0)
        rect.setLeft(rect.left() + 1);
    // Selected cells are grey; otherwise odd rows are white and even rows clStripe, so row 1 is
    // white and row 2 striped.
    const QColor background = selected ? clGray : (row % 2 == 1 ? clWhite : clStripe);
    painter.fillRect(rect, background);
    if (IsCheckCol(col)) {
        const bool checked = IsCheckedText(FCells.Cell(col, row));
        // A check column shows a box when FCheckChange or FAlwaysCheckBoxes is set, else only a
        // mark for checked cells, and never its text.
        if (FCheckChange || FAlwaysCheckBoxes)
            DrawCheckBox(painter, rect.adjusted(1, 1, -1, -1), checked);
        else if (checked)
            DrawCheckMark(painter, rect, selected ? clWhite : clBlack);
        return;
    }
    const QString text = DisplayText(col, row);
    if (text.isEmpty())
        return;
    SetTextPen(painter, selected ? clWhite : palette().color(QPalette::Text));
    painter.drawText(rect.adjusted(2, 2, -2, -2),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
