/*
 * String grid drawn in a scroll area's viewport, with texts in FCells. Row 0 is the caption row,
 * always drawn at the top; data rows start at 1 and at least one always exists. FColWidths holds
 * widths, -1 for a hidden column, and Relayout rebuilds the column offsets in FColLefts and the
 * scroll ranges from them; FTopRow is the vertical scroll value plus one. FRow and FAnchorRow
 * bound the selected row range; keyboard and mouse moves go through MoveCurrent, which clamps,
 * scrolls into view and emits CellSelected. FEmpty marks the single blank data row as holding no
 * data.
 */
#include "KGrid.h"

#include "CmWindowAPI.h"
#include "MBForm.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace {

constexpr int DefaultColWidth = 64;
constexpr int DefaultColCount = 5;
// Distance from a column border within which the caption row offers sizing.
constexpr int SizingMargin = 3;
constexpr int MinSizingWidth = 4;

} // namespace

TKGrid::TKGrid(QWidget *parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets mouseMoveEvent switch to the sizing cursor over caption borders with no button
    // held.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    FCells.SetColCount(DefaultColCount);
    FCells.SetRowCount(2);
    FColWidths = QList<int>(DefaultColCount, DefaultColWidth);
    Relayout();
}

TKGrid::~TKGrid() = default;

// ---------------------------------------------------------------- string grid

void TKGrid::SetColCount(int count) {
    // At least one column; the current column is pulled back into range.
    count = std::max(count, 1);
    if (count == ColCount())
        return;
    FCells.SetColCount(count);
    FColWidths.resize(count, DefaultColWidth);
    FCol = std::min(FCol, count - 1);
    Relayout();
}

void TKGrid::SetRowCount(int count) {
    // Two rows minimum: the caption row and one data row.
    count = std::max(count, 2);
    if (count == RowCount())
        return;
    FCells.SetRowCount(count);
    FRow = std::min(FRow, count - 1);
    FAnchorRow = std::min(FAnchorRow, count - 1);
    Relayout();
}

void TKGrid::SetDefaultRowHeight(int height) {
    height = std::max(height, 1);
    if (height == FRowHeight)
        return;
    FRowHeight = height;
    Relayout();
}

void TKGrid::SetCells(int col, int row, const QString &text) {
    if (!FCells.Contains(col, row))
        return;
    FCells.SetCell(col, row, text);
    const QRect rect = CellRect(col, row);
    // Only a cell currently on screen is repainted, its rectangle grown one pixel at the right and
    // bottom.
    if (!rect.isEmpty())
        viewport()->update(rect.adjusted(0, 0, 1, 1));
}

int TKGrid::ColWidths(int col) const {
    return col >= 0 && col < FColWidths.size() ? FColWidths[col] : 0;
}

void TKGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= FColWidths.size())
        return;
    // Any negative width is stored as -1, the hidden marker every layout loop skips.
    FColWidths[col] = width < 0 ? -1 : width;
    Relayout();
}

void TKGrid::SetRow(int row) {
    // Row 0 is the caption row and cannot become current.
    if (row < 1 || row >= RowCount())
        return;
    MoveCurrent(row, false);
}

void TKGrid::SetCol(int col) {
    if (col < 0 || col >= ColCount() || col == FCol)
        return;
    FCol = col;
    emit CellSelected(FCol, FRow);
}

int TKGrid::SelectionTop() const {
    return std::min(FRow, FAnchorRow);
}

int TKGrid::SelectionBottom() const {
    return std::max(FRow, FAnchorRow);
}

bool TKGrid::IsRowSelected(int row) const {
    return row >= SelectionTop() && row <= SelectionBottom();
}

void TKGrid::SetTopRow(int row) {
    // Scroll value is the top data row minus one; scrollContentsBy then updates FTopRow.
    verticalScrollBar()->setValue(row - 1);
}

int TKGrid::VisibleRowCount() const {
    // Whole rows only: with a viewport 100 high, DataTop 20 and pitch 18, (100 - 20) / 18 gives 4.
    return std::max(0, (viewport()->height() - DataTop()) / RowPitch());
}

int TKGrid::ColLeft(int col) const {
    return FColLefts.value(col, 0);
}

int TKGrid::GridWidth() const {
    // The last offset lies past the last column's line, so one LineWidth is taken off.
    return FColLefts.isEmpty() ? 0 : FColLefts.back() - LineWidth;
}

QRect TKGrid::CellRect(int col, int row) const {
    // Hidden columns, rows scrolled above the top and rows starting below the viewport give an
    // empty rectangle; the caption row ignores vertical scrolling.
    if (!FCells.Contains(col, row) || FColWidths[col] < 0)
        return {};
    const int x = ColLeft(col) - horizontalScrollBar()->value();
    if (row == 0)
        return QRect(x, 0, FColWidths[col], FRowHeight);
    if (row < FTopRow)
        return {};
    const int y = DataTop() + (row - FTopRow) * RowPitch();
    if (y >= viewport()->height())
        return {};
    return QRect(x, y, FColWidths[col], FRowHeight);
}

bool TKGrid::MouseToCell(const QPoint &point, int &col, int &row) const {
    col = -1;
    row = -1;
    if (point.x() < 0 || point.y() < 0)
        return false;
    const int x = point.x() + horizontalScrollBar()->value();
    for (int c = 0; c < ColCount(); ++c) {
        // A column's hit area includes its right grid line.
        if (FColWidths[c] >= 0 && x >= ColLeft(c) && x < ColLeft(c) + FColWidths[c] + LineWidth) {
            col = c;
            break;
        }
    }
    // Points above DataTop hit the caption row; below the last row, row stays -1.
    if (point.y() < DataTop()) {
        row = 0;
    } else {
        const int r = FTopRow + (point.y() - DataTop()) / RowPitch();
        if (r < RowCount())
            row = r;
    }
    return col >= 0 && row >= 0;
}

void TKGrid::Relayout() {
    // Cell positions change, so the editor is hidden first.
    HideEditor(true);
    FColLefts.resize(ColCount() + 1);
    int x = 0;
    for (int c = 0; c < ColCount(); ++c) {
        FColLefts[c] = x;
        // Hidden columns take no width and share the next column's left: widths 64, -1, 30 with
        // LineWidth 1 give offsets 0, 65, 65, 96.
        if (FColWidths[c] >= 0)
            x += FColWidths[c] + LineWidth;
    }
    FColLefts[ColCount()] = x;
    UpdateScrollBars();
    viewport()->update();
}

void TKGrid::UpdateScrollBars() {
    const int rows = std::max(1, VisibleRowCount());
    const int dataRows = RowCount() - 1;
    QScrollBar *vertical = verticalScrollBar();
    // The range counts data rows beyond one page: 10 data rows with 4 visible gives 0 to 6.
    vertical->setRange(0, std::max(0, dataRows - rows));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, GridWidth() - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(DefaultColWidth / 4);
    // setRange may clamp the value, so FTopRow is resynced.
    FTopRow = vertical->value() + 1;
}

void TKGrid::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TKGrid::scrollContentsBy(int dx, int dy) {
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // Offsets are ignored; the top row is read from the scroll bar itself.
    FTopRow = verticalScrollBar()->value() + 1;
    if (EditorMode())
        PlaceEditor();
    viewport()->update();
}

void TKGrid::ScrollToRow(int row) {
    if (row < 1)
        return;
    const int rows = std::max(1, VisibleRowCount());
    // Scrolls only as far as needed to bring the row to the top or bottom edge.
    if (row < FTopRow)
        SetTopRow(row);
    else if (row >= FTopRow + rows)
        SetTopRow(row - rows + 1);
}

void TKGrid::MoveCurrent(int row, bool extend) {
    // Clamped to data rows; extend keeps the anchor so the selected range grows.
    row = std::clamp(row, 1, RowCount() - 1);
    const bool moved = row != FRow;
    FRow = row;
    if (!extend)
        FAnchorRow = row;
    ScrollToRow(row);
    viewport()->update();
    // CellSelected only fires when the row actually changed.
    if (moved)
        emit CellSelected(FCol, FRow);
}

// ---------------------------------------------------------------- captions and checks

void TKGrid::ShowCaptions(const QStringList &captions, const QList<int> &widths,
                          TGridChecks checks) {
    // Mismatched lengths leave the grid unchanged after the note.
    if (captions.size() != widths.size()) {
        ShowErrorNote(QStringLiteral("标题数组与列宽数组长度不一致"));
        return;
    }
    SetColCount(int(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        FCells.SetCell(i, 0, captions[i]);
        // A width of 0 hides the column.
        FColWidths[i] = widths[i] == 0 ? -1 : widths[i];
    }
    if (captions.isEmpty())
        FCells.ClearRow(0);
    Relayout();
    SetChecks(checks);
}

void TKGrid::SetChecks(TGridChecks checks) {
    SetShown(FChecks, checks);
}

bool TKGrid::IsCheckCol(int col) const {
    // One bit per column, so only the first 32 columns can hold check boxes.
    return col >= 0 && col < 32 && (FChecks & (TGridChecks(1) << col)) != 0;
}

bool TKGrid::IsCheckedText(const QString &text) {
    bool ok = false;
    // Numbers are checked when nonzero, e.g. "-1" or "1"; other text only when it is "true" in any
    // case, so empty text is unchecked.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (ok)
        return value != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- rows and columns

bool TKGrid::HoldsNoData() const {
    // Several data rows always count as data; a single row holds none when all its non-check cells
    // are empty.
    if (RowCount() > 2)
        return false;
    for (int col = 0; col < ColCount(); ++col) {
        if (!IsCheckCol(col) && !FCells.Cell(col, 1).isEmpty())
            return false;
    }
    return true;
}

void TKGrid::ClearData() {
    // Dropping every data row before adding the blank one also lets go of
    // the rows of a dataset shown before.
    FCells.SetRowCount(1);
    FCells.SetRowCount(2);
    FRow = 1;
    FAnchorRow = 1;
    verticalScrollBar()->setValue(0);
}

void TKGrid::SetEmpty(bool value) {
    if (value == FEmpty)
        return;
    FEmpty = value;
    // Becoming empty drops all data rows, leaving one blank row.
    if (value)
        ClearData();
    Relayout();
}

void TKGrid::AddRow(int count) {
    if (count <= 0)
        return;
    // Row numbers stay within int range.
    count = std::min(count, std::numeric_limits<int>::max() - 1 - RowCount());
    // Adding to an empty grid replaces its blank row: count 3 yields rows 1 to 3 (RowCount 4), not
    // 5.
    if (!FEmpty)
        FCells.SetRowCount(RowCount() + count);
    else
        FCells.SetRowCount(count > 1 ? count + 1 : 2);
    FEmpty = false;
    Relayout();
}

void TKGrid::AddCol(int count) {
    count = std::min(count, std::numeric_limits<int>::max() - ColCount());
    if (count > 0)
        SetColCount(ColCount() + count);
}

void TKGrid::Insert() {
    // The blank row of an empty grid simply becomes the first real row.
    if (FEmpty) {
        SetEmpty(false);
        return;
    }
    const int last = RowCount();
    const int at = FRow;
    // Append a row, then move it to the current position: with FRow 3, the blank row lands at 3
    // and FRow becomes 4.
    FCells.SetRowCount(last + 1);
    FCells.MoveRow(last, at);
    // As with every row move, the selection stays on the rows it was on,
    // which now sit one lower; the blank row takes their old place.
    FRow = at + 1;
    FAnchorRow = FRow;
    Relayout();
    emit CellSelected(FCol, FRow);
}

void TKGrid::Delete() {
    if (FEmpty || FRow < 1 || FRow >= RowCount())
        return;
    const int index = FRow;
    // The last remaining data row is cleared rather than deleted, keeping one data row.
    if (RowCount() - 1 > 1) {
        FCells.DeleteRow(index);
    } else {
        FCells.SetRowCount(2);
        FCells.ClearRow(1);
    }
    // A single blank row left over marks the grid empty again.
    SetEmpty(HoldsNoData());
    // The current index stays, or falls back to the new last row when the last row was deleted.
    FRow = std::min(index, RowCount() - 1);
    FAnchorRow = FRow;
    Relayout();
    emit CellSelected(FCol, FRow);
}

void TKGrid::MoveUp() {
    // Row 1 cannot move up, since row 0 holds the captions.
    if (FRow < 2)
        return;
    FCells.SwapRows(FRow, FRow - 1);
    MoveCurrent(FRow - 1, false);
}

void TKGrid::MoveDown() {
    if (FRow < 1 || FRow + 1 >= RowCount())
        return;
    FCells.SwapRows(FRow, FRow + 1);
    MoveCurrent(FRow + 1, false);
}

// ---------------------------------------------------------------- cells by caption

int TKGrid::ColOf(const QString &caption) const {
    for (int col = 0; col < ColCount(); ++col) {
        // First caption matching ignoring case.
        if (FCells.Cell(col, 0).compare(caption, Qt::CaseInsensitive) == 0)
            return col;
    }
    return -1;
}

namespace {

// The column with the caption; -1 after a note when there is none.
int NotedColOf(const TKGrid &grid, const QString &caption) {
    const int col = grid.ColOf(caption);
    if (col < 0)
        ShowErrorNote(QStringLiteral("找不到列'") + caption + QLatin1Char('\''));
    return col;
}

} // namespace

QString TKGrid::CellByCaption(const QString &caption, int row) const {
    const int col = NotedColOf(*this, caption);
    return col < 0 ? QString() : FCells.Cell(col, row);
}

void TKGrid::SetCellByCaption(const QString &caption, int row, const QString &text) {
    const int col = NotedColOf(*this, caption);
    if (col >= 0)
        SetCells(col, row, text);
}

QString TKGrid::DisplayText(int col, int row) const {
    QString text = FCells.Cell(col, row);
    // A null delimiter shows the full text; otherwise only the part before it, so with '|' the
    // text "Red|7" shows "Red".
    if (FDelimiter.isNull())
        return text;
    const qsizetype at = text.indexOf(FDelimiter);
    return at < 0 ? text : text.left(at);
}

// ---------------------------------------------------------------- embedding

QPoint TKGrid::CellPoint(int col, int row) const {
    const QRect rect = CellRect(col, row);
    const QPoint cell = rect.isEmpty() ? QPoint() : viewport()->mapTo(this, rect.topLeft());
    // The point is in the grid parent's coordinates, 2 pixels inside the cell; an off-screen cell
    // gives the grid's own corner plus 2.
    return geometry().topLeft() + cell + QPoint(2, 2);
}

void TKGrid::EmbedInCell(QWidget *ctrl, int col, int row) {
    if (!ctrl || !FCells.Contains(col, row))
        return;
    ScrollToRow(row);
    QPoint point = CellPoint(col, row);
    QWidget *gridParent = parentWidget();
    // A control with another parent gets the point mapped through global coordinates.
    if (gridParent && ctrl->parentWidget() && ctrl->parentWidget() != gridParent)
        point = ctrl->parentWidget()->mapFromGlobal(gridParent->mapToGlobal(point));
    ctrl->move(point);
    // The control takes the column width, keeps its height and receives the cell text as
    // CMM_SETVALUE.
    ctrl->resize(std::max(ColWidths(col), 0), ctrl->height());
    SendTextMessage(ctrl, CMM_SETVALUE, FCells.Cell(col, row));
    ctrl->setVisible(true);
}

// ---------------------------------------------------------------- properties

void TKGrid::SetCheckChange(bool value) {
    SetShown(FCheckChange, value);
}

void TKGrid::SetAlwaysCheckBoxes(bool value) {
    SetShown(FAlwaysCheckBoxes, value);
}

void TKGrid::SetDelimiter(QChar value) {
    SetShown(FDelimiter, value);
}

// ---------------------------------------------------------------- keys and mouse

void TKGrid::keyPressEvent(QKeyEvent *event) {
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const int page = std::max(1, VisibleRowCount());
    switch (event->key()) {
    case Qt::Key_Up:
        MoveCurrent(FRow - 1, extend);
        break;
    case Qt::Key_Down:
        MoveCurrent(FRow + 1, extend);
        break;
    case Qt::Key_PageUp:
        MoveCurrent(FRow - page, extend);
        break;
    case Qt::Key_PageDown:
        MoveCurrent(FRow + page, extend);
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Rows with row selection or Ctrl, columns otherwise.
        const bool home = event->key() == Qt::Key_Home;
        if (FRowSelect || (event->modifiers() & Qt::ControlModifier))
            MoveCurrent(home ? 1 : RowCount() - 1, extend);
        else
            MoveColFrom(home ? 0 : ColCount() - 1, home ? 1 : -1);
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // With row selection, left and right scroll sideways instead of changing column.
        if (FRowSelect)
            horizontalScrollBar()->triggerAction(step < 0 ? QAbstractSlider::SliderSingleStepSub
                                                          : QAbstractSlider::SliderSingleStepAdd);
        else
            MoveColFrom(FCol + step, step);
        break;
    }
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without editing these keys go to the base handler unaccepted.
        if (!FEditing) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        ShowEditor();
        break;
    // Delete only reaches the owner request below, after the event is accepted.
    case Qt::Key_Delete:
        break;
    default: {
        const QString text = event->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // A printable key without Ctrl or Alt opens the editor starting with the typed text.
        if (FEditing && typed && !FEmpty) {
            ShowEditor(&text);
            break;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    }
    event->accept();
    if (event->key() == Qt::Key_Delete && !FEmpty) {
        // Asks the owner to delete the current row, passing the grid's object name, or notes
        // refusal.
        if (FCanDelete)
            SendToOwner(this, CMM_DELETEROW, quintptr(FRow), qintptr(TextParam(objectName())));
        else
            ShowErrorNote(QStringLiteral("不允许删除"));
    }
}

int TKGrid::SizingColAt(const QPoint &point) const {
    if (point.y() < 0 || point.y() >= DataTop())
        return -1;
    const int x = point.x() + horizontalScrollBar()->value();
    // Searched from the last column, so where two borders lie within the margin the rightmost
    // column is sized.
    for (int c = ColCount() - 1; c >= 0; --c) {
        if (FColWidths[c] < 0)
            continue;
        const int border = ColLeft(c) + FColWidths[c];
        if (std::abs(x - border) <= SizingMargin)
            return c;
    }
    return -1;
}

void TKGrid::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    FSizingCol = SizingColAt(point);
    // A press near a caption border starts sizing from this x and the column's width.
    if (FSizingCol >= 0) {
        FSizingStart = point.x();
        FSizingWidth = FColWidths[FSizingCol];
        return;
    }
    int col = -1;
    int row = -1;
    if (MouseToCell(point, col, row) && row >= 1) {
        // Compared before FCol changes, so it means a click on the already current cell.
        const bool sameCell = col == FCol && row == FRow;
        HideEditor(true);
        FSelecting = true;
        FCol = col;
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        // MoveCurrent would not emit for an unchanged row, so a column change is reported here.
        if (row == FRow)
            emit CellSelected(FCol, FRow);
        MoveCurrent(row, extend);
        if (FEditing && sameCell && !extend)
            ShowEditor();
    }
}

void TKGrid::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    if (FSizingCol >= 0) {
        // New width is start width plus drag distance, at least 4: width 64 dragged 70 pixels left
        // gives 4.
        const int width = std::max(MinSizingWidth, FSizingWidth + point.x() - FSizingStart);
        if (width != FColWidths[FSizingCol]) {
            FColWidths[FSizingCol] = width;
            Relayout();
        }
        return;
    }
    if (FSelecting && (event->buttons() & Qt::LeftButton)) {
        int col = -1;
        int row = -1;
        // Dragging below or above the viewport extends to the row just past that edge, which
        // MoveCurrent scrolls into view.
        if (point.y() >= viewport()->height())
            row = std::min(RowCount() - 1, FTopRow + VisibleRowCount());
        else if (point.y() < DataTop())
            row = std::max(1, FTopRow - 1);
        else
            MouseToCell(point, col, row);
        if (row >= 1)
            MoveCurrent(row, true);
        return;
    }
    // With no drag running, only the cursor tracks whether a border is under the mouse.
    viewport()->setCursor(SizingColAt(point) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TKGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const bool wasSelecting = FSelecting;
    FSizingCol = -1;
    FSelecting = false;
    // Clicked fires only after a press that chose a data cell.
    if (wasSelecting)
        emit Clicked();
    if (FCheckChange && !FEmpty)
        ToggleCheckAt(event->position().toPoint());
}

void TKGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        int col = -1;
        int row = -1;
        if (MouseToCell(event->position().toPoint(), col, row) && row >= 1) {
            emit DoubleClicked();
            if (FEditing)
                ShowEditor();
        }
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void TKGrid::ToggleCheckAt(const QPoint &point) {
    int col = -1;
    int row = -1;
    if (!MouseToCell(point, col, row) || row < 1 || !IsCheckCol(col))
        return;
    const bool checked = IsCheckedText(FCells.Cell(col, row));
    bool canChange = true;
    // The handler may veto the toggle by clearing canChange.
    if (FOnCheckChange)
        FOnCheckChange(col, row, checked, canChange);
    if (!canChange)
        return;
    SetCells(col, row, checked ? UncheckedText : CheckedText);
    emit CheckToggled(col, row, !checked);
}

void TKGrid::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TKGrid::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool TKGrid::viewportEvent(QEvent *event) {
    // Leaving the viewport restores the cursor except during column sizing.
    if (event->type() == QEvent::Leave && FSizingCol < 0)
        viewport()->unsetCursor();
    return QAbstractScrollArea::viewportEvent(event);
}
