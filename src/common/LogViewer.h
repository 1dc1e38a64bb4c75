#pragma once

// TFrmLogViewer: the activity log t_log through the mapping "Log.dm", newest
// first. The administrator deletes single entries or the whole log, and finds
// lines by a part of their activity text with the search box. The window
// frees itself when it closes.

#include <QDialog>
#include <QString>

class QMenu;
class QAction;
class TKButtonEdit;
class TKGrid;
class TKMenuButton;
class TKPanel;
class TKTable;

class TFrmLogViewer : public QDialog {
    Q_OBJECT

public:
    // Without load the window reads no rows from the server (pictures).
    explicit TFrmLogViewer(QWidget *owner = nullptr, bool load = true);
    ~TFrmLogViewer() override;

    TKPanel *PnlTop = nullptr;
    TKGrid *GrdMain = nullptr;
    TKMenuButton *BtnDelete = nullptr;
    QMenu *PmDelete = nullptr;
    QAction *mniDelete = nullptr;
    QAction *mniClear = nullptr;
    TKButtonEdit *BeSearch = nullptr;
    TKTable *TbLog = nullptr;

    // The local filter for a search text: the lines whose activity holds the
    // text, every character taken literally; empty for an empty text.
    static QString SearchFilter(const QString &text);

    // Enables the delete commands exactly when the grid has rows.
    void UpdateDeleteCommands();

public slots:
    // Deletes the entry of the grid's current row.
    void DeleteCurrent();
    // Deletes every entry of the log.
    void ClearAll();
    // Shows only the lines whose activity holds the search box's text.
    void Search();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceSearchBox();
};

// Shows a new log viewer modally; its modal result.
int ShowLogViewerWindow();
