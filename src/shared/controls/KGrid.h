#pragma once

// TKGrid: the string grid on which the system shows every list. Row 0 is the
// fixed caption row, data rows start at 1, there is no fixed column. Cells live
// in TKGridCells: the grid's own texts, or a shared reference to the rows of a
// dataset shown (ShowDataSet) whose texts are made when read. Painting touches
// only the rows that are visible, so lists of a hundred thousand rows show and
// scroll smoothly.

#include "KGridCells.h"

#include <QAbstractScrollArea>
#include <QChar>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class TClientDataSet;

// Set of check columns: bit n stands for column n; columns 32 and beyond can
// never be check columns.
using TGridChecks = quint32;

// Asked before a check cell is toggled: AChecked is the state before the
// toggle; clearing CanChange keeps the cell as it is.
using TCheckChangeEvent = std::function<void(int ACol, int ARow, bool AChecked, bool &CanChange)>;

class TKGrid : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool CanDelete READ CanDelete WRITE SetCanDelete)
    Q_PROPERTY(bool CheckChange READ CheckChange WRITE SetCheckChange)
    Q_PROPERTY(bool Empty READ Empty WRITE SetEmpty)
    // Published as a text so that scripts can set it by name: the first
    // character counts, an empty text means none.
    Q_PROPERTY(QString Delimiter READ DelimiterText WRITE SetDelimiterText)
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int Row READ Row WRITE SetRow)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool Editing READ Editing WRITE SetEditing)
    Q_PROPERTY(bool AlwaysCheckBoxes READ AlwaysCheckBoxes WRITE SetAlwaysCheckBoxes)

public:
    // Texts of a check cell, as the Boolean-to-text conversion writes them.
    static inline const QString CheckedText = QStringLiteral("-1");
    static inline const QString UncheckedText = QStringLiteral("0");
    // Shown centred in the data area of an empty grid.
    static inline const QString EmptyPlaceholder = QStringLiteral("没有可供显示的项");

    explicit TKGrid(QWidget *parent = nullptr);
    ~TKGrid() override;

    // ------------------------------------------------------------ string grid
    int ColCount() const { return FCells.ColCount(); }
    void SetColCount(int count);
    // At least two rows: the caption row and one data row.
    int RowCount() const { return FCells.RowCount(); }
    void SetRowCount(int count);
    int FixedRows() const { return 1; }
    int DefaultRowHeight() const { return FRowHeight; }
    void SetDefaultRowHeight(int height);

    QString Cells(int col, int row) const { return FCells.Cell(col, row); }
    void SetCells(int col, int row, const QString &text);
    // The texts of a row in column order.
    QStringList Rows(int row) const { return FCells.Row(row); }

    // Width of a column in pixels; -1 for a hidden column.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);

    // Current cell and selection. With row selection the whole current row is
    // selected, and a range of rows when the user drags or holds Shift.
    int Row() const { return FRow; }
    void SetRow(int row);
    int Col() const { return FCol; }
    void SetCol(int col);
    int SelectionTop() const;
    int SelectionBottom() const;
    bool IsRowSelected(int row) const;
    // Whether a data cell is selected: a cell of a selected row with row
    // selection, only the current cell without.
    bool IsCellSelected(int col, int row) const;
    // First data row shown below the caption row.
    int TopRow() const { return FTopRow; }
    void SetTopRow(int row);
    // Number of data rows that fit entirely in the view.
    int VisibleRowCount() const;

    // The cell's rectangle in viewport coordinates; empty when the cell is
    // scrolled out of view, hidden or does not exist.
    QRect CellRect(int col, int row) const;
    // The cell under a point of the viewport; false when there is none.
    bool MouseToCell(const QPoint &point, int &col, int &row) const;
    // Total width of the columns with their grid lines.
    int GridWidth() const;

    // ------------------------------------------------------------ grid
    void ShowCaptions(const QStringList &captions, const QList<int> &widths, TGridChecks checks);
    void SetChecks(TGridChecks checks);
    TGridChecks Checks() const { return FChecks; }
    // Whether a column is a check column (never for columns 32 and beyond).
    bool IsCheckCol(int col) const;
    // Whether a check cell's text reads as checked: a non-zero integer or "true".
    static bool IsCheckedText(const QString &text);

    void ShowDataSet(TClientDataSet &dataSet, const QStringList &fields);
    void AddRow(int count);
    void AddCol(int count);
    void Insert();
    void Delete();
    void MoveUp();
    void MoveDown();

    int ColOf(const QString &caption) const;
    QString CellByCaption(const QString &caption, int row) const;
    void SetCellByCaption(const QString &caption, int row, const QString &text);
    // The cell's top-left corner in the parent's coordinates, plus 2 pixels.
    QPoint CellPoint(int col, int row) const;
    // Places ctrl over the cell with the column's width, hands it the cell
    // text (CMM_SETVALUE) and shows it.
    void EmbedInCell(QWidget *ctrl, int col, int row);
    // Writes the grid as tab-separated GBK text. Raises ECmError when the file
    // cannot be written; true when it was.
    bool Export(const QString &fileName, bool append);
    // The export bytes of one row, line end included.
    QByteArray ExportLine(int row) const;

    // ------------------------------------------------------------ properties
    bool CanDelete() const { return FCanDelete; }
    void SetCanDelete(bool value) { FCanDelete = value; }
    bool CheckChange() const { return FCheckChange; }
    void SetCheckChange(bool value);
    bool Empty() const { return FEmpty; }
    void SetEmpty(bool value);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar value);
    QString DelimiterText() const { return FDelimiter.isNull() ? QString() : QString(FDelimiter); }
    void SetDelimiterText(const QString &text) { SetDelimiter(text.isEmpty() ? QChar() : text[0]); }
    // Draws check cells as standard check boxes whatever CheckChange says (the
    // layout designer's look); toggling still follows CheckChange.
    bool AlwaysCheckBoxes() const { return FAlwaysCheckBoxes; }
    void SetAlwaysCheckBoxes(bool value);
    // Whole-row selection (on by default); off, the current cell is selected
    // alone and Left/Right move it.
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool value);
    // In-place editing of data cells (off by default): F2, Enter, a typed
    // character or a click on the current cell open an editor over it.
    bool Editing() const { return FEditing; }
    void SetEditing(bool value);
    // Whether the in-place editor is open, and the editor itself (or none).
    bool EditorMode() const;
    QLineEdit *InplaceEditor() const { return FEditor; }
    // Opens the editor on the current cell; initial replaces the cell text
    // when given. Nothing happens without Editing, on an empty grid or on a
    // check cell.
    void ShowEditor(const QString *initial = nullptr);
    // Closes the editor; without commit the cell gets its text back.
    void HideEditor(bool commit = true);
    const TCheckChangeEvent &OnCheckChange() const { return FOnCheckChange; }
    void SetOnCheckChange(TCheckChangeEvent handler) { FOnCheckChange = std::move(handler); }

    // The text a cell shows: cut at the first delimiter when one is set.
    QString DisplayText(int col, int row) const;

signals:
    // The current cell moved (by mouse or keys).
    void CellSelected(int col, int row);
    void Clicked();
    void DoubleClicked();
    // A check cell was toggled by mouse.
    void CheckToggled(int col, int row, bool checked);
    // The in-place editor changed a cell's text.
    void CellEdited(int col, int row, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets a property that painting shows and repaints when it changed; true
    // when it changed.
    template <typename T> bool SetShown(T &field, const T &value) {
        if (field == value)
            return false;
        field = value;
        viewport()->update();
        return true;
    }
    // Blank-row test: at most one data row, and every cell of row 1 outside
    // the check columns empty.
    bool HoldsNoData() const;
    void ClearData();
    void ToggleCheckAt(const QPoint &point);
    void MoveCurrent(int row, bool extend);
    void ScrollToRow(int row);
    // Column under a point of the caption row whose right border is near it;
    // -1 for none.
    int SizingColAt(const QPoint &point) const;
    void Relayout();
    void UpdateScrollBars();
    int ColLeft(int col) const;
    int DataTop() const { return FRowHeight + LineWidth; }
    int RowPitch() const { return FRowHeight + LineWidth; }
    // Makes the first shown column from start on, walking by step, current.
    void MoveColFrom(int start, int step);
    void ScrollToCol(int col);
    void PlaceEditor();

    // Painting (KGridPaint.cpp).
    void PaintCell(QPainter &painter, int col, int row, const QRect &rect, bool selected);
    void PaintCaptionCell(QPainter &painter, int col, const QRect &rect);
    void PaintEmptyBand(QPainter &painter, const QRect &rowRect);
    void PaintLines(QPainter &painter, int firstRow, int lastRow, int bottom);

    static constexpr int LineWidth = 1;

    TKGridCells FCells;
    QList<int> FColWidths;
    QList<int> FColLefts; // left edge of every column in content coordinates
    int FRowHeight = 18;
    int FRow = 1;
    int FCol = 0;
    int FAnchorRow = 1;
    int FTopRow = 1;
    int FSizingCol = -1;
    int FSizingStart = 0;
    int FSizingWidth = 0;
    bool FSelecting = false;

    TGridChecks FChecks = 0;
    TCheckChangeEvent FOnCheckChange;
    bool FCheckChange = false;
    bool FEmpty = true;
    QChar FDelimiter;
    bool FCanDelete = true;
    bool FAlwaysCheckBoxes = false;
    bool FRowSelect = true;
    bool FEditing = false;
    QLineEdit *FEditor = nullptr;
    int FEditCol = -1;
    int FEditRow = -1;
    QString FEditOriginal;
};
