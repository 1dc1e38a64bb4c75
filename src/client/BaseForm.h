#pragma once

// TFrmBaseForm: the common base of the client's list windows. It holds the
// program and profile folders, the editing record handed to the data-entry
// editor, and answers CMM_SETPROPERTY for the module catalogue's "property"
// commands. Mapping file and rights go through virtual setters that the list
// windows override.

#include "CmEditing.h"
#include "Table.h"
#include "messages/MessageWindow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QFileDialog;
class QSplitter;
class QStatusBar;
class QTreeWidgetItem;
class TKButton;
class TKButtonEdit;
class TKGrid;
class TKMenuButton;
class TKPanel;
class TKTreeView;

class TFrmBaseForm : public TMessageWindow<QDialog> {
    Q_OBJECT
    Q_PROPERTY(QString Root READ Root WRITE SetRoot)
    Q_PROPERTY(QString DirProfiles READ DirProfiles WRITE SetDirProfiles)
    Q_PROPERTY(QString MappingFile READ MappingFile WRITE SetMappingFile)
    Q_PROPERTY(int RightFlags READ RightFlags WRITE SetRightFlags)

public:
    // The virtual constructor of every list window: owner and module code
    // (the code is not kept).
    TFrmBaseForm(QWidget *owner, const QString &moduleCode);
    ~TFrmBaseForm() override;

    const QString &Root() const { return FRoot; }
    void SetRoot(const QString &value) { FRoot = value; }
    const QString &DirProfiles() const { return FDirProfiles; }
    void SetDirProfiles(const QString &value) { FDirProfiles = value; }
    // The value last assigned; assigning loads the window's mapping file.
    const QString &MappingFile() const { return FMappingFile; }
    virtual void SetMappingFile(const QString &value);
    // The value last assigned; assigning applies the user's rights.
    int RightFlags() const { return FRightFlags; }
    virtual void SetRightFlags(int value);
    // Arranges the tool bar; run on every resize.
    virtual void LayoutToolbar() {}

    // The server the list windows' tables talk to: the program's connection,
    // unless another one was put in its place (the gallery shows the windows
    // with rows of its own, without a server).
    static TRemoteServer *ProgramServer();
    static void SetProgramServer(TRemoteServer *server);

    // A mapping file name as a path: itself when it holds ":" or is absolute,
    // else below DirProfiles.
    QString ProfilePath(const QString &value) const;

    // The calling record of the editor, kept between calls.
    TEditingRecord FEditingInfo;

protected:
    bool WndProc(TMessage &message) override;
    void resizeEvent(QResizeEvent *event) override;
    // A tool bar panel is laid out again whenever it changes its size.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Frees what the window holds when it closes.
    virtual void FormClose() {}

    // Runs a message handler so that no exception leaves it: errors are
    // shown as error notes.
    template <typename Body> void Guard(Body &&body);
    void ShowError(const QString &text);

    // ------------------------------------------------------------ shared by the list windows

    // Answers the category-tree messages 45187 to 45191 and 45200 into a
    // tree; false for other messages.
    bool LoadTreeMessage(TKTreeView *tree, const TMessage &message);
    // Whether a message is one of those category-tree messages.
    static bool IsTreeMessage(quint32 msg);
    // For a category-tree message: loads the tree, guarded, and is true;
    // false for other messages, which it leaves alone.
    bool AnswerTreeMessage(TKTreeView *tree, const TMessage &message);
    // Whether a node may be chosen: only nodes of state index 1.
    static bool NodeSelectable(const QTreeWidgetItem *node);
    // Calls open when the user chooses a node of the tree (selects it by
    // mouse, keys or code); a node that may not be chosen loses the
    // selection to the node chosen before. The current item a view takes
    // when it gets the focus chooses nothing.
    void WatchCategoryTree(TKTreeView *tree, std::function<void(QTreeWidgetItem *)> open);
    // A grid following its table's change notification.
    static void ShowTableChange(TKGrid *grid, const TKTable &table, TClientDataSet &dataSet,
                                const QStringList &noPkFields, TChangeKind changeKind);
    // The quick-search filter of a table for a text: empty with no natural
    // key; on a text key "like '%text%'", else "= text", the text always as
    // a literal with its quotes doubled.
    static QString QuickSearchFilter(const TKTable &table, const QString &text);
    // Quick search on a table: an empty text clears the filter first; no
    // natural key does nothing more.
    void QuickSearchTable(TKTable *table, const QString &text);
    // The composite search of the common library on a table's mapping; its
    // result (empty when closed without searching) becomes the filter.
    void CompositeSearchTable(TKTable *table);
    // Re-reads a table with its statement, showing progress.
    void RefreshTableOf(TKTable *table);
    // Asks and deletes a row of a table; the table's notification removes
    // the grid row.
    void DeleteRowOf(TKTable *table, int row);
    // The save dialog proposes a file name; the grid writes it and the note
    // tells "导出成功" or "导出失败".
    void ExportGridOf(TKGrid *grid, const QString &caption);
    // Calls the editor with FEditingInfo filled; true on a save, which is
    // told with "保存成功".
    bool EditRecord(const QString &mappingFile, const QString &recordId, quint32 operation,
                    const QString &foreignId, const QString &foreignCaption, bool readOnly);
    // EditRecord on a table's mapping file; a save re-reads the table.
    void EditTableRecord(TKTable *table, const QString &recordId, quint32 operation,
                         const QString &foreignId, const QString &foreignCaption, bool readOnly);
    // The primary-key value of a row: the table positioned on it first.
    static QString RowKey(TKTable *table, int row);
    // Pop-up rules of a list's menu.
    static void ApplyPopupRules(bool canModify, bool canExport, bool canDelete, bool canAppend,
                                bool hasRows, QAction *modify, QAction *search, QAction *exportItem,
                                QAction *refresh, QAction *copy, QAction *deleteItem);
    // Builds a pop-up menu with the list items (modify, search, export,
    // refresh, copy, separator, delete), named with the prefix given.
    static QList<QAction *> BuildListMenu(QMenu *menu, const QString &prefix,
                                          const QString &separatorName);
    // Places the add and more buttons and the search box on a tool bar.
    static void PlaceToolbar(QWidget *panel, QWidget *add, QWidget *more, QWidget *search,
                             bool canAppend, const TKTable *table);

    // The parts every list window builds the same way: a tool bar panel
    // with its add button, more-operations button and search box, a list
    // grid and the category tree.
    static TKPanel *NewToolbar(QWidget *parent, const QString &panelName, const QString &addName,
                               const QString &moreName, const QString &searchName, TKButton **add,
                               TKMenuButton **more, TKButtonEdit **search);
    static TKGrid *NewListGrid(QWidget *parent, const QString &name);
    // A splitter whose left pane (width 172) holds the category tree; the
    // caller adds the right pane.
    static QSplitter *NewTreeSplitter(QWidget *parent, const QString &splitterName,
                                      const QString &leftName, QWidget **left, TKTreeView **tree);
    // The window's layout: the splitter filling it and the status bar below.
    void LayOutWindow(QSplitter *splitter, QStatusBar **status);
    // A pane whose vertical layout, without margins or spacing, stacks a
    // list's parts (tool bar, grid ...) the caller adds.
    static QWidget *NewListPane(QWidget *parent, const QString &name);
    // A table of the window named name, talking to ProgramServer().
    TKTable *NewListTable(const QString &name);

    // Where the items of a list menu go, in the menu's order.
    struct TListMenuItems {
        QAction **Modify;
        QAction **Search;
        QAction **Export;
        QAction **Refresh;
        QAction **Copy;
        QAction **Separator;
        QAction **Delete;
    };
    // What a list's menu items and a double click on its grid do.
    struct TListOperations {
        std::function<void(int)> Modify;
        std::function<void()> Search;
        std::function<void()> Export;
        std::function<void()> Refresh;
        std::function<void(int)> Copy;
        std::function<void(int)> Delete;
    };
    // A list's pop-up menu of the window named menuName, its items built
    // with BuildListMenu and handed out, popped up by the more button. The
    // items run the operations, guarded, those on a row with the grid's
    // current row; a double click on the grid with rows modifies its current
    // row.
    QMenu *NewListMenu(TKMenuButton *more, const QString &menuName, const QString &prefix,
                       const QString &separatorName, const TListMenuItems &items, TKGrid *grid,
                       const TListOperations &ops);
    // Enables or disables a tool bar's add button, more button and search
    // box with its button.
    static void LockToolbarControls(bool locked, QWidget *add, QWidget *more, TKButtonEdit *search);

    // The triggered action runs op, guarded.
    void OnAction(QAction *action, std::function<void()> op);
    // The triggered action runs op on the grid's current row, guarded.
    void OnRowAction(QAction *action, TKGrid *grid, std::function<void(int)> op);
    // A double click on a grid with rows runs op on its current row, guarded.
    void OnRowDoubleClick(TKGrid *grid, std::function<void(int)> op);

    // The code of the tree's selected node, empty without a selection or
    // node information; its text, empty without a selection.
    static QString SelectedNodeCode(const TKTreeView *tree);
    static QString SelectedNodeText(const TKTreeView *tree);

    // The save dialog of the exports (DlgSave), made when first needed.
    QFileDialog *SaveDialog();
    QStatusBar *StatusBarOf() const { return FStatus; }

    QStatusBar *FStatus = nullptr;
    QTreeWidgetItem *FChosenNode = nullptr;
    bool FChangingNode = false;
    QFileDialog *FDlgSave = nullptr;
    QString FRoot;
    QString FDirProfiles;
    QString FMappingFile;
    int FRightFlags = 0;
};

// Long work of a window: a busy cursor at once and, when the work took more
// than half a second, its text and duration in the status bar. Step() keeps
// the window painted during work of many steps.
class TBusyScope {
public:
    TBusyScope(QStatusBar *status, const QString &text);
    ~TBusyScope();
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;
    // Shows the progress text once half a second has passed, and lets the
    // window repaint.
    void Step(int done = -1, int total = -1);
    // Work longer than this shows its progress.
    static constexpr int ShowAfterMs = 500;

private:
    QStatusBar *FStatus;
    QString FText;
    QElapsedTimer FTimer;
    bool FShown = false;
};

template <typename Body> void TFrmBaseForm::Guard(Body &&body) {
    try {
        body();
    } catch (const std::exception &error) {
        ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
    }
}
