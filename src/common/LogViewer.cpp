/*
 * Builds the log viewer dialog: a tool panel with a delete menu button and a search box above a
 * grid, fed by a table opened through the Log.dm mapping. The table reports every change through
 * one callback that keeps the grid in step. Each command that can change the rows ends with
 * UpdateDeleteCommands, so the delete controls follow whether the grid is empty.
 */
#include "LogViewer.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CommonSession.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KGrid.h"
#include "KPanel.h"
#include "LogManager.h"
#include "MBForm.h"
#include "Table.h"
#include "WindowParts.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The search box's width and its gap to the window's right edge; PlaceSearchBox uses both to keep
// it right-aligned.
constexpr int SearchWidth = 201;
constexpr int SearchRightGap = 26;

} // namespace

TFrmLogViewer::TFrmLogViewer(QWidget *owner, bool load) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmLogViewer"));
    setWindowTitle(QStringLiteral("系统日志"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(677, 482);

    QVBoxLayout *layout = MakeWindowLayout(this);
    PnlTop = AddToolPanel(this, layout, QStringLiteral("PnlTop"), 40);

    PmDelete = new QMenu(this);
    PmDelete->setObjectName(QStringLiteral("PmDelete"));
    mniDelete = PmDelete->addAction(QStringLiteral("删除(&D)"));
    mniDelete->setObjectName(QStringLiteral("mniDelete"));
    mniClear = PmDelete->addAction(QStringLiteral("删除全部(&C)"));
    mniClear->setObjectName(QStringLiteral("mniClear"));

    BtnDelete = new TKMenuButton(PnlTop);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnDelete->SetCaption(QStringLiteral("删除"));
    BtnDelete->SetPopupMenu(PmDelete);
    BtnDelete->setGeometry(8, 9, 81, 22);

    BeSearch = new TKButtonEdit(PnlTop);
    BeSearch->setObjectName(QStringLiteral("BeSearch"));
    BeSearch->SetTextHint(QStringLiteral("按行为描述查询"));
    BeSearch->SetButtonPosition(TKButtonEdit::bpRight);
    BeSearch->setGeometry(0, 9, SearchWidth, 22);

    GrdMain = new TKGrid(this);
    GrdMain->setObjectName(QStringLiteral("GrdMain"));
    GrdMain->SetRowSelect(true);
    GrdMain->SetCanDelete(false);
    layout->addWidget(GrdMain, 1);

    connect(BtnDelete, &TKMenuButton::clicked, this, [this] {
        // The drop-down part opens the menu; the rest deletes.
        if (!BtnDelete->MouseInDrop())
            DeleteCurrent();
    });
    connect(mniDelete, &QAction::triggered, this, &TFrmLogViewer::DeleteCurrent);
    connect(mniClear, &QAction::triggered, this, &TFrmLogViewer::ClearAll);
    connect(BeSearch, &QLineEdit::returnPressed, this, &TFrmLogViewer::Search);
    if (BeSearch->EditButton() != nullptr)
        connect(BeSearch->EditButton(), &TKEditButton::clicked, this, [this] { Search(); });

    TbLog = new TKTable(this);
    // Without load the table gets no remote server and is never opened, but the mapping is still
    // read so the grid shows its captions.
    if (load)
        TbLog->SetRemoteServer(GetConnection()->RemoteServer());
    TbLog->SetOnDataChange(
        [this](TClientDataSet &dataSet, int, const QStringList &fields, TChangeKind kind) {
            switch (kind) {
            case ckClose:
                GrdMain->SetEmpty(true);
                break;
            case ckDelete:
                // The grid's current row is the row the table deleted.
                GrdMain->Delete();
                break;
            // A new mapping or table empties the grid and rebuilds its columns from the table's
            // captions, widths and checks; any other kind redraws the rows for the changed fields.
            case ckMappingRefresh:
            case ckTableChange:
                GrdMain->SetEmpty(true);
                GrdMain->ShowCaptions(TbLog->Captions(), TbLog->Widths(), TbLog->Checks());
                break;
            default:
                GrdMain->ShowDataSet(dataSet, fields);
                break;
            }
        });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const QString mappingFile = ProfilesFolder() + QStringLiteral("Log.dm");
    RunShowingErrors([&] {
        // Open runs only when LoadMappingFile returns true and load was asked for.
        if (TbLog->LoadMappingFile(mappingFile) && load)
            TbLog->Open();
    });
    UpdateDeleteCommands();
    PlaceSearchBox();
}

TFrmLogViewer::~TFrmLogViewer() {
    // The callback is dropped first, so the Close below no longer drives the grid from inside the
    // destructor.
    TbLog->SetOnDataChange(nullptr);
    TbLog->Close();
}

QString TFrmLogViewer::SearchFilter(const QString &text) {
    if (text.isEmpty())
        return QString();
    QString pattern;
    // Each %, _, ! and [ gets a preceding '!', the escape named in the clause, so it matches
    // itself; '!' needs it too because it is the escape. Example: 50%_off becomes 50!%!_off, and
    // the wrapped pattern %50!%!_off% finds it anywhere in the activity.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('!') ||
            ch == QLatin1Char('['))
            pattern += QLatin1Char('!');
        pattern += ch;
    }
    return QStringLiteral("activity like %1 escape '!'")
        .arg(QuotedStr(QLatin1Char('%') + pattern + QLatin1Char('%')));
}

void TFrmLogViewer::UpdateDeleteCommands() {
    const bool hasRows = !GrdMain->Empty();
    mniDelete->setEnabled(hasRows);
    mniClear->setEnabled(hasRows);
    BtnDelete->setEnabled(hasRows);
}

void TFrmLogViewer::DeleteCurrent() {
    if (GrdMain->Empty() || !TbLog->Active())
        return;
    // The grid's row picks the table record, so the ckDelete that Delete reports removes that same
    // row from the grid.
    TbLog->SetRecNo(GrdMain->Row());
    TbLog->Delete();
    UpdateDeleteCommands();
}

void TFrmLogViewer::ClearAll() {
    RunShowingErrors([this] {
        // The manager deletes the entries and Refresh re-reads the table; the delete commands are
        // updated afterwards whether or not this failed.
        CommonLogManager().Clear();
        TbLog->Refresh();
    });
    UpdateDeleteCommands();
}

void TFrmLogViewer::Search() {
    // An empty or all-blank search text gives an empty filter for Open.
    RunShowingErrors([this] { TbLog->Open(SearchFilter(BeSearch->text().trimmed())); });
    UpdateDeleteCommands();
}

void TFrmLogViewer::PlaceSearchBox() {
    // The tool bar spans the window's width.
    BeSearch->move(width() - SearchWidth - SearchRightGap, BeSearch->y());
    BeSearch->UpdateButton();
}

void TFrmLogViewer::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    PlaceSearchBox();
}

int ShowLogViewerWindow() {
    // The window has no owner and is freed by WA_DeleteOnClose when it closes.
    return ExecCommonModal(new TFrmLogViewer());
}
