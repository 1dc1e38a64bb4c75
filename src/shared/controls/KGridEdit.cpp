// Cell selection without whole rows, and the in-place editor of TKGrid. The
// editor writes the cell at every change; cancelling puts the old text back.

#include "KGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

bool TKGrid::IsCellSelected(int col, int row) const {
    return FRowSelect ? IsRowSelected(row) : (col == FCol && row == FRow);
}

void TKGrid::SetRowSelect(bool value) {
    // When the mode changes, the anchor is reset to the current row.
    if (SetShown(FRowSelect, value))
        FAnchorRow = FRow;
}

void TKGrid::SetEditing(bool value) {
    if (value == FEditing)
        return;
    // Turning editing off closes an open editor and keeps its text.
    if (!value)
        HideEditor(true);
    FEditing = value;
}

bool TKGrid::EditorMode() const {
    return FEditor && FEditor->isVisible();
}

void TKGrid::ShowEditor(const QString *initial) {
    // The caption row, hidden columns, check columns and an empty grid are never edited.
    if (!FEditing || FEmpty || !FCells.Contains(FCol, FRow) || FRow < 1 || IsCheckCol(FCol) ||
        ColWidths(FCol) < 0)
        return;
    // Moving the editor to another cell first keeps the text of the cell it leaves.
    if (EditorMode())
        HideEditor(true);
    // The cell is scrolled into view first: CellRect is empty off screen, and PlaceEditor would
    // then close the editor again.
    ScrollToRow(FRow);
    ScrollToCol(FCol);
    if (!FEditor) {
        // Created once, as a child of the viewport so that CellRect's viewport coordinates place
        // it. The filter takes its keys and focus loss.
        FEditor = new QLineEdit(viewport());
        FEditor->setFrame(false);
        FEditor->installEventFilter(this);
        connect(FEditor, &QLineEdit::textEdited, this, [this](const QString &text) {
            // textEdited fires only for the user's typing, not for setText. The check skips writes
            // once the edited cell no longer exists.
            if (!FCells.Contains(FEditCol, FEditRow))
                return;
            SetCells(FEditCol, FEditRow, text);
            emit CellEdited(FEditCol, FEditRow, text);
        });
    }
    FEditCol = FCol;
    FEditRow = FRow;
    FEditOriginal = FCells.Cell(FCol, FRow);
    FEditor->setFont(font());
    FEditor->setText(FEditOriginal);
    PlaceEditor();
    FEditor->show();
    FEditor->setFocus(Qt::OtherFocusReason);
    // A typed character replaces the text and is written at once, since setText emits no
    // textEdited.
    if (initial) {
        FEditor->setText(*initial);
        SetCells(FEditCol, FEditRow, *initial);
        emit CellEdited(FEditCol, FEditRow, *initial);
    } else {
        FEditor->selectAll();
    }
}

void TKGrid::HideEditor(bool commit) {
    if (!EditorMode())
        return;
    // The old text is put back only when it changed, so an unchanged cancel emits nothing.
    if (!commit && FCells.Contains(FEditCol, FEditRow) &&
        FCells.Cell(FEditCol, FEditRow) != FEditOriginal) {
        SetCells(FEditCol, FEditRow, FEditOriginal);
        emit CellEdited(FEditCol, FEditRow, FEditOriginal);
    }
    // Read before hide(), which moves focus away from the editor; focus then goes back to the
    // grid.
    const bool hadFocus = FEditor->hasFocus();
    FEditCol = -1;
    FEditRow = -1;
    FEditor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void TKGrid::PlaceEditor() {
    if (!FEditor)
        return;
    const QRect rect = CellRect(FEditCol, FEditRow);
    // A cell that is scrolled away or hidden closes the editor, keeping its text.
    if (rect.isEmpty()) {
        HideEditor(true);
        return;
    }
    FEditor->setGeometry(rect);
}

bool TKGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            HideEditor(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            HideEditor(true);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            HideEditor(true);
            // Up/Down/Page keys close the editor and then move the current row as the grid's own
            // key handling does.
            keyPressEvent(key);
            return true;
        default:
            break;
        }
    } else if (watched == FEditor && event->type() == QEvent::FocusOut) {
        auto *focus = static_cast<QFocusEvent *>(event);
        // A popup or a switch of window leaves the editor open; any other loss of focus closes it,
        // keeping the text.
        if (focus->reason() != Qt::PopupFocusReason &&
            focus->reason() != Qt::ActiveWindowFocusReason)
            HideEditor(true);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TKGrid::MoveColFrom(int start, int step) {
    // Hidden columns are skipped. With widths 50, -1, 40, start 1 and step 1 select column 2. When
    // no column is shown, the current column stays.
    for (int col = start; col >= 0 && col < ColCount(); col += step) {
        if (ColWidths(col) < 0)
            continue;
        FCol = col;
        ScrollToCol(col);
        viewport()->update();
        emit CellSelected(FCol, FRow);
        return;
    }
}

void TKGrid::ScrollToCol(int col) {
    if (col < 0 || col >= ColCount() || ColWidths(col) < 0)
        return;
    QScrollBar *bar = horizontalScrollBar();
    const int left = ColLeft(col);
    const int right = left + ColWidths(col);
    // Aligns the left edge when the column sits left of the view, and otherwise aligns the right
    // edge, but never past the left. With a 200-pixel view and a column at 300 that is 250 wide,
    // min(300, 350) gives 300.
    if (left < bar->value())
        bar->setValue(left);
    else if (right > bar->value() + viewport()->width())
        bar->setValue(std::min(left, right - viewport()->width()));
}
