#pragma once

// What the tests of the business list windows share: counting the editors a
// window opens, showing a window wide enough for every column, finding a row
// and clicking a cell of its grid as a user does.

#include "KGrid.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace recordtest {

// Each editor counted is closed without saving; preset with
// TNoteRecorder::presetModal("TFrmEditorContainer", &countEditor).
inline int EditorsOpened = 0;
inline void countEditor(QDialog *window) {
    ++EditorsOpened;
    window->reject();
}

// Shows the window with room for the grid's columns, laid out.
inline void showWide(QWidget *window, int width) {
    window->resize(width, 500);
    window->show();
    QApplication::processEvents();
}

// The first data row whose cell under the caption holds the text; -1 when
// none does.
inline int gridRowOf(const TKGrid *grid, const QString &caption, const QString &text) {
    const int col = grid->ColOf(caption);
    for (int row = 1; col >= 0 && !grid->Empty() && row < grid->RowCount(); ++row)
        if (grid->Cells(col, row) == text)
            return row;
    return -1;
}

// A left click in the middle of the cell under the caption, which must be in
// view.
inline void clickGridCell(TKGrid *grid, const QString &caption, int row) {
    const QRect cell = grid->CellRect(grid->ColOf(caption), row);
    ASSERT_FALSE(cell.isEmpty()) << caption.toStdString();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace recordtest
