// The layout designer window.
#include "LayoutsmithForm.h"

#include "CmAPI.h"
#include "CmClasses.h"
#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "HelpForm.h"
#include "KButtons.h"
#include "KCheckBox.h"
#include "KComboBox.h"
#include "KEdit.h"
#include "KGrid.h"
#include "KPanel.h"
#include "KTreeView.h"
#include "MBForm.h"
#include "MappingDesigner.h"
#include "PrivateProfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

using namespace designer;

namespace {

// Status-bar and note texts; SetSaved shows one of the first two after every change of the saved
// state.
const QString SavedText = QStringLiteral("已保存");
const QString UnsavedText = QStringLiteral("未保存");
const QString SaveSucceededText = QStringLiteral("保存成功");
const QString NoFileText = QStringLiteral("没有选择映射文件，未保存");
const QString NoMainWindowText = QStringLiteral("没有可显示界面预览的主窗口");
const QString DeleteRowQuestion = QStringLiteral("删除选中行？");
const QString MappingFilter = QStringLiteral("映射文件(*.dm)");

// A 32-pixel arrow for the move buttons, grey for the disabled look.
QIcon ArrowIcon(bool up, bool grey = false) {
    // Drawn on a transparent 32×32 pixmap, which matches the move buttons' SetIconSize(32).
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The up arrow's point is at (16, 3), its head spans x 3 to 29 at y 16, and its shaft runs
    // between x 11 and 21 down to y 29; the down arrow mirrors it top to bottom.
    if (up) {
        path.moveTo(16, 3);
        path.lineTo(29, 16);
        path.lineTo(21, 16);
        path.lineTo(21, 29);
        path.lineTo(11, 29);
        path.lineTo(11, 16);
        path.lineTo(3, 16);
    } else {
        path.moveTo(16, 29);
        path.lineTo(29, 16);
        path.lineTo(21, 16);
        path.lineTo(21, 3);
        path.lineTo(11, 3);
        path.lineTo(11, 16);
        path.lineTo(3, 16);
    }
    path.closeSubpath();
    // The grey pen and fill give the disabled icon; the blue ones give the normal icon.
    painter.setPen(QPen(grey ? QColor(150, 150, 150) : QColor(40, 90, 150), 1));
    painter.fillPath(path, grey ? QColor(200, 200, 200) : QColor(70, 130, 200));
    painter.drawPath(path);
    return QIcon(pixmap);
}

// The folder of the mapping files: [Config] DirProfiles of config.ini, taken
// from the program folder unless it is absolute, with a trailing separator.
QString ProfilesFolder(const QString &root) {
    // The default "Profiles\\" applies when the key is missing; if GetConfig answers null, the
    // same folder is used in forward-slash form.
    const char16_t *value = GetConfig(u"Config", u"DirProfiles", u"Profiles\\");
    QString dir = value != nullptr ? QString::fromUtf16(value) : QStringLiteral("Profiles/");
    // Backslashes become slashes, so "Data\\Maps" ends up as "Data/Maps/" after the separator step
    // below; an empty value stays empty.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // A relative folder is joined to root with no separator added, so root must supply its own.
    return QDir::isAbsolutePath(dir) ? dir : root + dir;
}

} // namespace

// Runs action under RunShowingErrors with the designer's fallback error text, so an exception ends
// as an error note; the answer is RunShowingErrors's own.
bool RunDesignerAction(const std::function<void()> &action) {
    return RunShowingErrors(action, QStringLiteral("界面设计器发生未知错误"));
}

TFrmLayoutsmith::TFrmLayoutsmith(QWidget *owner, std::uintptr_t mainWindow, bool bUserMode)
    : TMessageWindow<QDialog>(owner) {
    // 1: the window, the program folder, the mapping folder, the mode.
    setObjectName(QStringLiteral("FrmLayoutsmith"));
    // Closing only hides the window: the object stays alive for whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(BaseCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(917, 523);
    // Opens maximised; 917×523 is the size set before that.
    setWindowState(Qt::WindowMaximized);
    FRoot = GetAppPath();
    FSaved = true;
    // Needs FRoot, so GetAppPath has to run first.
    FDirProfiles = ProfilesFolder(FRoot);
    FUserMode = bUserMode;
    FMainWindow = mainWindow;

    // Creates every widget used below, so it must come before the mode settings.
    CreateControls();

    // 2-3: the tree in user mode; the field grid is edited cell by cell.
    TvLeft->SetReadOnly(true);
    // The tree panel exists in both modes but is shown only in user mode.
    PnlLeft->setVisible(FUserMode);
    GrdFieldInfos->SetRowSelect(false);
    GrdFieldInfos->SetEditing(true);

    // 4: the designer object of the mode, which lays out the field grid.
    FMappingDesigner = NewDesigner();
    FMappingDesigner->InitGrid(*GrdFieldInfos);

    if (FUserMode) {
        // 5: the modules' mapping files.
        Guarded([this] { LoadModuleTree(); });
    } else {
        // 6: the cell combos, the grid's menu and the automatic save.
        LoadDicTypes();
        LoadSQLFunctions();
        // Only full mode starts the auto-save timer here; in user mode, saving happens from the
        // menu.
        TirAutoSave->setInterval(AutoSaveInterval);
        TirAutoSave->start();
    }
    // 7.
    UpdateMoveButtons();
    // FSaved is already true; this call also puts the first text into the status bar.
    SetSaved(true);
}

TFrmLayoutsmith::~TFrmLayoutsmith() = default;

// Each edit is a child of PnlInput placed by absolute geometry, because the panel has no layout.
TKEdit *TFrmLayoutsmith::AddEdit(const char *name, const QString &caption, const QRect &geometry) {
    auto *edit = new TKEdit(PnlInput);
    edit->setObjectName(QString::fromLatin1(name));
    edit->EditLabel()->SetCaption(caption);
    edit->setGeometry(geometry);
    edit->SetLimit(false);
    return edit;
}

void TFrmLayoutsmith::CreateControls() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // Stretch 1 gives the top row all spare height, while the preview box and status bar keep
    // their fixed heights.
    root->addLayout(top, 1);

    // The tree of the modules' mapping files (user mode).
    PnlLeft = new TKPanel(this);
    PnlLeft->setObjectName(QStringLiteral("PnlLeft"));
    PnlLeft->setFixedWidth(132);
    auto *leftLayout = new QVBoxLayout(PnlLeft);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    TvLeft = new TKTreeView(PnlLeft);
    TvLeft->setObjectName(QStringLiteral("TvLeft"));
    TvLeft->setHeaderHidden(true);
    leftLayout->addWidget(TvLeft);
    top->addWidget(PnlLeft);

    PnlClient = new QWidget(this);
    PnlClient->setObjectName(QStringLiteral("PnlClient"));
    auto *clientLayout = new QVBoxLayout(PnlClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    // Stretch 1 gives the client area all width beyond the 132-pixel tree panel.
    top->addWidget(PnlClient, 1);

    // The table settings, hidden until asked for.
    PnlInput = new TKPanel(PnlClient);
    PnlInput->setObjectName(QStringLiteral("PnlInput"));
    PnlInput->setFixedHeight(104);
    PnlInput->SetBorder(true);
    // Column x-positions are 220 apart and rows are 24 apart; with 130-wide edits, each column
    // leaves 90 pixels before the next one.
    constexpr int Col[] = {82, 302, 522, 742};
    constexpr int EditWidth = 130;
    constexpr int Row[] = {6, 30, 54, 78};
    EdtTableName =
        AddEdit("EdtTableName", QStringLiteral("TableName"), QRect(Col[0], Row[0], EditWidth, 20));
    EdtTableCode =
        AddEdit("EdtTableCode", QStringLiteral("TableCode"), QRect(Col[1], Row[0], EditWidth, 20));
    EdtPrimaryKey = AddEdit("EdtPrimaryKey", QStringLiteral("PrimaryKey"),
                            QRect(Col[2], Row[0], EditWidth, 20));
    EdtNatureKey =
        AddEdit("EdtNatureKey", QStringLiteral("NatureKey"), QRect(Col[3], Row[0], EditWidth, 20));
    EdtCaption =
        AddEdit("EdtCaption", QStringLiteral("Caption"), QRect(Col[0], Row[1], EditWidth, 20));
    EdtForeignKey = AddEdit("EdtForeignKey", QStringLiteral("ForeignKey"),
                            QRect(Col[1], Row[1], EditWidth, 20));
    EdtOrderField = AddEdit("EdtOrderField", QStringLiteral("OrderField"),
                            QRect(Col[2], Row[1], EditWidth, 20));
    EdtProviderName = AddEdit("EdtProviderName", QStringLiteral("ProviderName"),
                              QRect(Col[3], Row[1], EditWidth, 20));
    // ForeignMask spans columns 0 to 2 (522 − 82 + 130 = 570 wide), ending at x 652 like the third
    // column's edits; FixedFilter's 790 width likewise ends at 872 like the fourth column.
    EdtForeignMask = AddEdit("EdtForeignMask", QStringLiteral("ForeignMask"),
                             QRect(Col[0], Row[2], Col[2] - Col[0] + EditWidth, 20));
    EdtFixedFilter = AddEdit("EdtFixedFilter", QStringLiteral("FixedFilter"),
                             QRect(Col[0], Row[3], Col[3] - Col[0] + EditWidth, 20));
    EdtForeignMask->setMaxLength(32767);
    EdtFixedFilter->setMaxLength(32767);
    ChkReadOnly = new TKCheckBox(PnlInput);
    ChkReadOnly->setObjectName(QStringLiteral("ChkReadOnly"));
    ChkReadOnly->setText(QStringLiteral("只读"));
    // Sits in column 3 of row 2, to the right of the wide ForeignMask edit.
    ChkReadOnly->setGeometry(Col[3], Row[2], EditWidth, 20);
    // Stays hidden until mniTableProperty toggles it.
    PnlInput->setVisible(false);
    clientLayout->addWidget(PnlInput);

    // The field grid with its cell combos and the buttons on the right.
    PnlSubClient = new QWidget(PnlClient);
    PnlSubClient->setObjectName(QStringLiteral("PnlSubClient"));
    auto *subLayout = new QHBoxLayout(PnlSubClient);
    subLayout->setContentsMargins(0, 0, 0, 0);
    subLayout->setSpacing(0);
    GrdFieldInfos = new TKGrid(PnlSubClient);
    GrdFieldInfos->setObjectName(QStringLiteral("GrdFieldInfos"));
    GrdFieldInfos->SetCheckChange(true);
    GrdFieldInfos->SetAlwaysCheckBoxes(true);
    GrdFieldInfos->SetCanDelete(true);
    subLayout->addWidget(GrdFieldInfos, 1);
    CbbDicType = new TKComboBox(PnlSubClient);
    CbbDicType->setObjectName(QStringLiteral("CbbDicType"));
    // Both combos start hidden; GrdFieldInfosSelectCell embeds one into a Sort or Expression cell,
    // and HideCellCombos takes them away again.
    CbbDicType->setVisible(false);
    CbbSQLFunctions = new TKComboBox(PnlSubClient);
    CbbSQLFunctions->setObjectName(QStringLiteral("CbbSQLFunctions"));
    CbbSQLFunctions->setVisible(false);

    PnlSubRight = new QWidget(PnlSubClient);
    PnlSubRight->setObjectName(QStringLiteral("PnlSubRight"));
    PnlSubRight->setFixedWidth(64);
    BtnMenus = new TKMenuButton(PnlSubRight);
    BtnMenus->setObjectName(QStringLiteral("BtnMenus"));
    BtnMenus->SetCaption(QStringLiteral("菜单"));
    BtnMenus->SetRound(5);
    BtnMenus->setGeometry(7, 6, 50, 22);
    BtnMoveUp = new TKButton(PnlSubRight);
    BtnMoveUp->setObjectName(QStringLiteral("BtnMoveUp"));
    BtnMoveDown = new TKButton(PnlSubRight);
    BtnMoveDown->setObjectName(QStringLiteral("BtnMoveDown"));
    // The buttons are 65 tall and placed 73 apart, so up sits at y 40, down at y 113, with an
    // 8-pixel gap between them.
    int y = 40;
    for (TKButton *button : {BtnMoveUp, BtnMoveDown}) {
        button->SetIconSize(32);
        // The comparison picks the up arrow for BtnMoveUp and the down arrow for BtnMoveDown.
        button->SetIcon(ArrowIcon(button == BtnMoveUp));
        button->SetDisableIcon(ArrowIcon(button == BtnMoveUp, true));
        button->SetIconPosition(Glass::ipTop);
        button->SetRound(5);
        button->setGeometry(7, y, 50, 65);
        y += 73;
    }
    BtnMoveUp->setToolTip(QStringLiteral("上移"));
    BtnMoveDown->setToolTip(QStringLiteral("下移"));
    subLayout->addWidget(PnlSubRight);
    clientLayout->addWidget(PnlSubClient, 1);

    // The preview of the list's column headers.
    GroupBox1 = new QGroupBox(QStringLiteral("表格预览"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(105);
    GroupBox1->setAutoFillBackground(true);
    QPalette white = GroupBox1->palette();
    white.setColor(QPalette::Window, Qt::white);
    GroupBox1->setPalette(white);
    auto *previewLayout = new QVBoxLayout(GroupBox1);
    previewLayout->setContentsMargins(4, 4, 4, 4);
    GrdPreview = new TKGrid(GroupBox1);
    GrdPreview->setObjectName(QStringLiteral("GrdPreview"));
    previewLayout->addWidget(GrdPreview);
    root->addWidget(GroupBox1);

    SbState = new QStatusBar(this);
    SbState->setObjectName(QStringLiteral("SbState"));
    SbState->setSizeGripEnabled(false);
    root->addWidget(SbState);

    // The menus.
    PmMenus = new QMenu(this);
    PmMenus->setObjectName(QStringLiteral("PmMenus"));
    auto addAction = [](QMenu *menu, const char *name, const QString &text) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    mniClear = addAction(PmMenus, "mniClear", QStringLiteral("清空(&C)"));
    mniOpen = addAction(PmMenus, "mniOpen", QStringLiteral("打开(&O)"));
    mniSave = addAction(PmMenus, "mniSave", QStringLiteral("保存(&S)"));
    mniSaveAs = addAction(PmMenus, "mniSaveAs", QStringLiteral("另存为(&A)"));
    mniPreview = addAction(PmMenus, "mniPreview", QStringLiteral("界面预览(&P)"));
    mniTableProperty =
        addAction(PmMenus, "mniTableProperty", QStringLiteral("显示/隐藏表属性(&T)"));
    PmMenus->addSeparator();
    mniHelp = addAction(PmMenus, "mniHelp", QStringLiteral("帮助(&H)"));
    BtnMenus->SetPopupMenu(PmMenus);

    PmGrd = new QMenu(this);
    PmGrd->setObjectName(QStringLiteral("PmGrd"));
    mniDelete = addAction(PmGrd, "mniDelete", QStringLiteral("删除(&D)"));
    mniInsert = addAction(PmGrd, "mniInsert", QStringLiteral("插入(&I)"));

    // Both dialogs use Qt's own widget dialog with the .dm suffix and filter; DlgOpen then accepts
    // only an existing file, while DlgSave accepts any name.
    for (QFileDialog **dialog : {&DlgOpen, &DlgSave}) {
        *dialog = new QFileDialog(this);
        (*dialog)->setOption(QFileDialog::DontUseNativeDialog, true);
        (*dialog)->setDefaultSuffix(QStringLiteral("dm"));
        (*dialog)->setNameFilter(MappingFilter);
    }
    DlgOpen->setObjectName(QStringLiteral("DlgOpen"));
    DlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    DlgOpen->setFileMode(QFileDialog::ExistingFile);
    DlgSave->setObjectName(QStringLiteral("DlgSave"));
    DlgSave->setAcceptMode(QFileDialog::AcceptSave);
    DlgSave->setFileMode(QFileDialog::AnyFile);

    TirAutoSave = new QTimer(this);
    TirAutoSave->setObjectName(QStringLiteral("TirAutoSave"));

    // Events.
    connect(PmMenus, &QMenu::aboutToShow, this, &TFrmLayoutsmith::PmMenusPopup);
    connect(BtnMenus, &TKMenuButton::clicked, BtnMenus, &TKMenuButton::MenuPopup);
    connect(mniClear, &QAction::triggered, this, &TFrmLayoutsmith::mniClearClick);
    connect(mniOpen, &QAction::triggered, this, &TFrmLayoutsmith::mniOpenClick);
    connect(mniSave, &QAction::triggered, this, &TFrmLayoutsmith::mniSaveClick);
    connect(mniSaveAs, &QAction::triggered, this, &TFrmLayoutsmith::mniSaveAsClick);
    connect(mniPreview, &QAction::triggered, this, &TFrmLayoutsmith::mniPreviewClick);
    connect(mniTableProperty, &QAction::triggered, this, &TFrmLayoutsmith::mniTablePropertyClick);
    connect(mniHelp, &QAction::triggered, this, &TFrmLayoutsmith::mniHelpClick);
    connect(PmGrd, &QMenu::aboutToShow, this, &TFrmLayoutsmith::PmGrdPopup);
    connect(mniDelete, &QAction::triggered, this, &TFrmLayoutsmith::mniDeleteClick);
    connect(mniInsert, &QAction::triggered, this, &TFrmLayoutsmith::mniInsertClick);
    connect(BtnMoveUp, &TKButton::clicked, this, &TFrmLayoutsmith::BtnMoveUpClick);
    connect(BtnMoveDown, &TKButton::clicked, this, &TFrmLayoutsmith::BtnMoveDownClick);
    // activated fires only when the user picks an entry, so filling or embedding the combos
    // changes no cell.
    connect(CbbDicType, &QComboBox::activated, this, &TFrmLayoutsmith::CbbDicTypeSelect);
    connect(CbbSQLFunctions, &QComboBox::activated, this, &TFrmLayoutsmith::CbbSQLFunctionsSelect);
    connect(TirAutoSave, &QTimer::timeout, this, &TFrmLayoutsmith::TirAutoSaveTimer);
    connect(TvLeft, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { TvLeftClick(node); });
    // Selecting a cell can change the current row, which decides what the move buttons allow.
    connect(GrdFieldInfos, &TKGrid::CellSelected, this, [this](int col, int row) {
        GrdFieldInfosSelectCell(col, row);
        UpdateMoveButtons();
    });
    connect(GrdFieldInfos, &TKGrid::Clicked, this, &TFrmLayoutsmith::UpdateMoveButtons);
    connect(GrdFieldInfos, &TKGrid::CellEdited, this,
            [this](int col, int row, const QString &) { GrdFieldInfosCellEdited(col, row); });
    connect(GrdFieldInfos, &TKGrid::CheckToggled, this, [this] { SetSaved(false); });
    // Table settings changed by the user wait for a save as column edits do.
    for (TKEdit *edit :
         {EdtTableName, EdtTableCode, EdtPrimaryKey, EdtNatureKey, EdtCaption, EdtForeignKey,
          EdtOrderField, EdtProviderName, EdtForeignMask, EdtFixedFilter})
        connect(edit, &QLineEdit::textEdited, this, [this] { SetSaved(false); });
    // clicked fires only on user clicks, not on setChecked, so loading a file through Open does
    // not mark the window unsaved here.
    connect(ChkReadOnly, &QCheckBox::clicked, this, [this] { SetSaved(false); });

    // Mouse events of a grid arrive at its viewport, so the filters sit there; eventFilter tells
    // the watched objects apart.
    GrdFieldInfos->viewport()->installEventFilter(this);
    GrdPreview->viewport()->installEventFilter(this);
    // Only these five edits accept drops; DropField fills them from the current row's field name.
    for (TKEdit *edit :
         {EdtPrimaryKey, EdtNatureKey, EdtOrderField, EdtForeignKey, EdtForeignMask}) {
        edit->setAcceptDrops(true);
        edit->installEventFilter(this);
    }
}

// Every designer the window holds comes from here, so an opened or cleared mapping keeps the kind
// that matches the mode.
std::unique_ptr<TMappingDesigner> TFrmLayoutsmith::NewDesigner() const {
    if (FUserMode)
        return std::make_unique<TUserMappingDesigner>();
    return std::make_unique<TMappingDesigner>();
}

// ---------------------------------------------------------------- set-up

void TFrmLayoutsmith::LoadModuleTree() {
    // The manager is local and lives only while Manager.xml from the program folder is read and
    // the tree is built.
    TModuleManager manager;
    manager.LoadInfo(FRoot + QStringLiteral("Manager.xml"));
    TvLeft->clear();
    manager.BuildLayoutsmithTree(TvLeft);
    TvLeft->expandAll();
}

void TFrmLayoutsmith::LoadDicTypes() {
    CbbDicType->clear();
    // The leading blank entry lets a cell be cleared. DicTypes entries pass their name and value
    // separately, while SQLFunctions entries pass the value twice, so their keys play no part.
    CbbDicType->Add(QString(), QString());
    const QString file = FRoot + QStringLiteral("Design.ini");
    for (const profile::TNameValue &line : profile::readSection(file, QStringLiteral("DicTypes")))
        CbbDicType->Add(line.first, line.second);
}

void TFrmLayoutsmith::LoadSQLFunctions() {
    CbbSQLFunctions->clear();
    CbbSQLFunctions->Add(QString(), QString());
    const QString file = FRoot + QStringLiteral("Design.ini");
    for (const profile::TNameValue &line :
         profile::readSection(file, QStringLiteral("SQLFunctions")))
        CbbSQLFunctions->Add(line.second, line.second);
}

// ---------------------------------------------------------------- open and save

bool TFrmLayoutsmith::Open(const QString &fileName) {
    // The file is read into a designer object of its own, so a file that
    // cannot be read leaves the window's mapping, and the file it came from,
    // as they were.
    std::unique_ptr<TMappingDesigner> designer = NewDesigner();
    // Only ECmError is caught here; any other exception goes on to the caller's guard.
    try {
        // A false answer also leaves the window untouched, and this method shows no note for it.
        if (!designer->LoadFromFile(fileName))
            return false;
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
        return false;
    }
    // The old designer is freed only now, after the new one has loaded.
    FMappingDesigner = std::move(designer);
    // A combo may sit over a cell of the old grid, so it is hidden before the grid is rebuilt.
    HideCellCombos();
    const TMappingDesigner &m = *FMappingDesigner;
    EdtCaption->setText(m.Caption());
    EdtTableCode->setText(m.TableCode());
    EdtOrderField->setText(m.OrderField());
    EdtPrimaryKey->setText(m.PrimaryKey());
    EdtForeignKey->setText(m.ForeignKey());
    EdtNatureKey->setText(m.NatureKey());
    EdtTableName->setText(m.TableName());
    EdtProviderName->setText(m.ProviderName());
    EdtFixedFilter->setText(m.FixedFilter());
    EdtForeignMask->setText(m.ForeignMask());
    ChkReadOnly->setChecked(m.ReadOnly());
    FMappingDesigner->ShowToGrid(*GrdFieldInfos);
    // Row 0 holds the column headers, so row 1 is the first data row.
    GrdFieldInfos->SetRow(1);
    // Set only after a successful load, so Save and the auto-save target the file that is actually
    // shown.
    FMappingFileName = fileName;
    ShowMappingCaption();
    // RefreshPreview marks the window unsaved, so after an open the next auto-save tick writes the
    // file back.
    RefreshPreview();
    UpdateMoveButtons();
    return true;
}

bool TFrmLayoutsmith::Save(const QString &fileName) {
    // Without a name, nothing is written and the saved state stays as it was.
    if (fileName.isEmpty()) {
        ShowInfoNote(NoFileText);
        return false;
    }
    try {
        GrdFieldInfos->HideEditor(true);
        TMappingDesigner &m = *FMappingDesigner;
        // The edits' texts reach the designer only here, so its table settings are current only
        // after a save.
        m.SetCaption(EdtCaption->text());
        m.SetTableCode(EdtTableCode->text());
        m.SetOrderField(EdtOrderField->text());
        m.SetPrimaryKey(EdtPrimaryKey->text());
        m.SetForeignKey(EdtForeignKey->text());
        m.SetNatureKey(EdtNatureKey->text());
        m.SetTableName(EdtTableName->text());
        m.SetProviderName(EdtProviderName->text());
        m.SetFixedFilter(EdtFixedFilter->text());
        m.SetForeignMask(EdtForeignMask->text());
        m.SetReadOnly(ChkReadOnly->isChecked());
        // An empty grid keeps only its blank row: no columns, not one blank one.
        if (!HasRows()) {
            // In full mode, an empty grid clears the designer's columns; in user mode, the
            // designer is left as loaded, so its columns are written unchanged.
            if (!FUserMode)
                m.Clear();
        } else {
            m.ReadFromGrid(*GrdFieldInfos);
        }
        // The override cursor is restored on both paths: the inner catch restores it and rethrows,
        // so an ECmError still reaches the note below and other exceptions reach the caller's
        // guard.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            m.SaveToFile(fileName);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
        return false;
    }
    // On success, the written file becomes the window's file; this is how Save As moves the window
    // over to the new name.
    FMappingFileName = fileName;
    SetSaved(true);
    ShowMappingCaption();
    return true;
}

// FSaved is what the auto-save timer checks; the status bar mirrors it.
void TFrmLayoutsmith::SetSaved(bool value) {
    FSaved = value;
    SbState->showMessage(value ? SavedText : UnsavedText);
}

void TFrmLayoutsmith::ShowMappingCaption() {
    setWindowTitle(FMappingFileName.isEmpty()
                       ? BaseCaption
                       : BaseCaption + QStringLiteral(" - ") + FMappingFileName);
}

// An empty grid still keeps its blank row, so RowCount cannot tell empty; the grid's Empty flag
// does.
bool TFrmLayoutsmith::HasRows() const {
    return !GrdFieldInfos->Empty();
}

// RowCount includes header row 0: a header plus three fields gives RowCount 4 and answers 3, while
// an empty grid answers 0 despite its blank row.
int TFrmLayoutsmith::DataRowCount() const {
    return HasRows() ? GrdFieldInfos->RowCount() - 1 : 0;
}

// User mode names its caption and width columns differently, so every lookup of those columns goes
// through these two methods.
QString TFrmLayoutsmith::CaptionHeader() const {
    return FUserMode ? HdrUserCaption : HdrCaption;
}

QString TFrmLayoutsmith::WidthHeader() const {
    return FUserMode ? HdrUserWidth : HdrWidth;
}

// The selected node's code is a file name relative to the mapping folder; a node without a code
// gives an empty name.
QString TFrmLayoutsmith::NodeFile() const {
    const QString code = TvLeft->NodeInfo().Code;
    return code.isEmpty() ? QString() : FDirProfiles + code;
}

// Starts in the mapping folder when it exists and preselects proposed; cancelling, or accepting
// with no file, gives an empty name.
QString TFrmLayoutsmith::ChooseFile(QFileDialog *dialog, const QString &proposed) {
    if (QFileInfo::exists(FDirProfiles))
        dialog->setDirectory(FDirProfiles);
    if (!proposed.isEmpty())
        dialog->selectFile(proposed);
    if (ExecModal(dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// The order is: the window's current file, then in user mode the selected node's file, then a name
// asked for with DlgSave. An empty answer makes Save show NoFileText.
QString TFrmLayoutsmith::FileForSave() {
    if (!FMappingFileName.isEmpty())
        return FMappingFileName;
    if (FUserMode)
        return NodeFile();
    return ChooseFile(DlgSave, QString());
}

// ---------------------------------------------------------------- menu commands

void TFrmLayoutsmith::PmMenusPopup() {
    // User mode keeps only Save, Preview and Help.
    mniClear->setVisible(!FUserMode);
    mniOpen->setVisible(!FUserMode);
    mniSaveAs->setVisible(!FUserMode);
    mniTableProperty->setVisible(!FUserMode);
    const bool rows = HasRows();
    // Saving and previewing need at least one data row.
    mniSave->setEnabled(rows);
    mniSaveAs->setEnabled(rows);
    mniPreview->setEnabled(rows);
}

void TFrmLayoutsmith::mniClearClick() {
    Guarded([this] {
        HideCellCombos();
        GrdFieldInfos->HideEditor(false);
        // Leaves the grid with its single blank row.
        GrdFieldInfos->SetEmpty(true);
        for (TKEdit *edit : {EdtCaption, EdtTableCode, EdtOrderField, EdtPrimaryKey, EdtForeignKey,
                             EdtNatureKey, EdtTableName, EdtProviderName, EdtFixedFilter})
            edit->clear();
        // A cleared window starts a new mapping: it is saved under a name the
        // user chooses, never over the file that was open, and it carries
        // nothing of that file's settings.
        FMappingDesigner = NewDesigner();
        FMappingFileName.clear();
        ShowMappingCaption();
        // On the now empty grid, this shows one blank preview column and marks the window unsaved.
        RefreshPreview();
        UpdateMoveButtons();
    });
}

void TFrmLayoutsmith::mniOpenClick() {
    Guarded([this] {
        // In user mode, Open reloads the selected node's file instead of asking for one.
        const QString file = FUserMode ? NodeFile() : ChooseFile(DlgOpen, QString());
        if (!file.isEmpty())
            Open(file);
    });
}

void TFrmLayoutsmith::mniSaveClick() {
    Guarded([this] {
        // Save shows its own notes on failure; the success note appears only for menu saves, so
        // the auto-save stays silent.
        if (Save(FileForSave()))
            ShowInfoNote(SaveSucceededText);
    });
}

void TFrmLayoutsmith::mniSaveAsClick() {
    Guarded([this] {
        // Only the file name is proposed; the dialog starts in the mapping folder when that folder
        // exists.
        const QString proposed =
            FMappingFileName.isEmpty() ? QString() : QFileInfo(FMappingFileName).fileName();
        const QString file = ChooseFile(DlgSave, proposed);
        if (!file.isEmpty() && Save(file))
            ShowInfoNote(SaveSucceededText);
    });
}

void TFrmLayoutsmith::mniPreviewClick() {
    Guarded([this] {
        // A preview always shows the saved file.
        if (!Save(FileForSave()))
            return;
        QWidget *mainWindow = WindowFromHandle(FMainWindow);
        if (mainWindow == nullptr) {
            ShowInfoNote(NoMainWindowText);
            return;
        }
        // Save has just set FMappingFileName, so the main window receives the name of the file
        // that was written.
        SendTextMessage(mainWindow, CMM_PREVIEWEDITOR, FMappingFileName);
    });
}

void TFrmLayoutsmith::mniTablePropertyClick() {
    // Shows or hides the table-settings panel, which is created hidden.
    PnlInput->setVisible(!PnlInput->isVisible());
}

void TFrmLayoutsmith::mniHelpClick() {
    Guarded([this] {
        QWidget *over = WindowFromHandle(FMainWindow);
        // Centred over the client's main window when its handle resolves, otherwise over this
        // window; the dialog lives on the stack and is gone once ExecModal returns.
        TFrmHelp help(over != nullptr ? over : this);
        ExecModal(&help);
    });
}

// ---------------------------------------------------------------- field grid

void TFrmLayoutsmith::PmGrdPopup() {
    // Called by eventFilter just before PmGrd pops up.
    const bool rows = HasRows();
    mniDelete->setEnabled(rows);
    // An empty grid takes its first row by an insert, so a new mapping can be
    // built from nothing.
    mniInsert->setEnabled(true);
}

void TFrmLayoutsmith::mniDeleteClick() {
    Guarded([this] {
        // User mode never deletes rows; the Delete-key path through WndProc skips user mode as
        // well.
        if (FUserMode || !HasRows())
            return;
        if (AskYesNo(DeleteRowQuestion) != ID_YES)
            return;
        HideCellCombos();
        GrdFieldInfos->HideEditor(false);
        // Only the grid loses the row, not the designer, so afterwards FieldCount no longer
        // matches DataRowCount (see MoveCurrentRow).
        GrdFieldInfos->Delete();
        RefreshPreview();
        SetSaved(false);
        UpdateMoveButtons();
    });
}

void TFrmLayoutsmith::mniInsertClick() {
    Guarded([this] {
        if (FUserMode)
            return;
        HideCellCombos();
        GrdFieldInfos->HideEditor(true);
        // As with a delete, only the grid gains a row, which ends the row-by-row match with the
        // designer.
        GrdFieldInfos->Insert();
        RefreshPreview();
        SetSaved(false);
        UpdateMoveButtons();
    });
}

void TFrmLayoutsmith::BtnMoveUpClick() {
    MoveCurrentRow(-1);
}

void TFrmLayoutsmith::BtnMoveDownClick() {
    MoveCurrentRow(1);
}

void TFrmLayoutsmith::MoveCurrentRow(int step) {
    Guarded([this, step] {
        const int row = GrdFieldInfos->Row();
        const int target = row + step;
        // Data rows are 1 to RowCount − 1: with RowCount 4, row 1 cannot go up (target 0) and row
        // 3 cannot go down (target 4).
        if (!HasRows() || row < 1 || target < 1 || target >= GrdFieldInfos->RowCount())
            return;
        GrdFieldInfos->HideEditor(true);
        HideCellCombos();
        // The designer's columns follow the grid row by row until an insert or
        // a delete in full mode; the grid is what a save reads then.
        const bool inStep = FMappingDesigner->FieldCount() == DataRowCount();
        if (step < 0) {
            if (inStep)
                FMappingDesigner->MoveUp(row - 1);
            GrdFieldInfos->MoveUp();
        } else {
            if (inStep)
                FMappingDesigner->MoveDown(row - 1);
            GrdFieldInfos->MoveDown();
        }
        UpdateMoveButtons();
        RefreshPreview();
    });
}

void TFrmLayoutsmith::UpdateMoveButtons() {
    if (!HasRows()) {
        BtnMoveUp->setEnabled(false);
        BtnMoveDown->setEnabled(false);
        return;
    }
    const int row = GrdFieldInfos->Row();
    BtnMoveUp->setEnabled(row != 1);
    // With a single data row, RowCount is 2, so row 1 is both first and last and both buttons are
    // disabled.
    BtnMoveDown->setEnabled(row != GrdFieldInfos->RowCount() - 1);
}

void TFrmLayoutsmith::HideCellCombos() {
    CbbDicType->setVisible(false);
    CbbSQLFunctions->setVisible(false);
}

void TFrmLayoutsmith::GrdFieldInfosSelectCell(int col, int row) {
    HideCellCombos();
    // Combos appear only in full mode and only on data rows; the clicked column is recognised by
    // its caption in header row 0, compared without case.
    if (FUserMode || !HasRows() || row < 1)
        return;
    const QString header = GrdFieldInfos->Cells(col, 0);
    if (header.compare(HdrSort, Qt::CaseInsensitive) == 0)
        GrdFieldInfos->EmbedInCell(CbbDicType, col, row);
    else if (header.compare(HdrExpression, Qt::CaseInsensitive) == 0)
        GrdFieldInfos->EmbedInCell(CbbSQLFunctions, col, row);
}

void TFrmLayoutsmith::GrdFieldInfosCellEdited(int col, int row) {
    const QString header = GrdFieldInfos->Cells(col, 0);
    // Caption and width edits refresh that preview column, which marks the window unsaved itself;
    // every other edit marks it directly, so every edit ends unsaved.
    if (header.compare(CaptionHeader(), Qt::CaseInsensitive) == 0 ||
        header.compare(WidthHeader(), Qt::CaseInsensitive) == 0)
        RefreshPreviewColumn(row);
    else
        SetSaved(false);
}

void TFrmLayoutsmith::CbbDicTypeSelect() {
    Guarded([this] {
        const int row = GrdFieldInfos->Row();
        if (FUserMode || !HasRows() || row < 1)
            return;
        // Writes the chosen entry's value into the Sort cell of the current row; the blank entry
        // writes its own value.
        GrdFieldInfos->SetCellByCaption(HdrSort, row, CbbDicType->Value());
        SetSaved(false);
    });
}

void TFrmLayoutsmith::CbbSQLFunctionsSelect() {
    Guarded([this] {
        const int row = GrdFieldInfos->Row();
        if (FUserMode || !HasRows() || row < 1)
            return;
        // Choosing the blank entry clears the expression but leaves the alias as it was.
        const QString format = CbbSQLFunctions->Value();
        if (format.isEmpty()) {
            GrdFieldInfos->SetCellByCaption(HdrExpression, row, QString());
        } else {
            // The expression keeps the column's name as its alias, so the
            // list still finds the column under it.
            const QString field = GrdFieldInfos->CellByCaption(HdrField, row);
            // Every "%s" is replaced on a copy, since format is const: with "UPPER(%s)" and field
            // NAME, the expression becomes UPPER(NAME) and the alias becomes NAME.
            GrdFieldInfos->SetCellByCaption(HdrExpression, row,
                                            QString(format).replace(QStringLiteral("%s"), field));
            GrdFieldInfos->SetCellByCaption(HdrAlias, row, field);
        }
        SetSaved(false);
    });
}

// ---------------------------------------------------------------- drag and drop

QMimeData *TFrmLayoutsmith::FieldDragData() const {
    // The data carries the field grid's address as decimal text; setMimeData on the QDrag takes
    // ownership of it.
    auto *data = new QMimeData;
    data->setData(FieldDragFormat,
                  QByteArray::number(static_cast<qulonglong>(
                      reinterpret_cast<quintptr>(static_cast<const void *>(GrdFieldInfos)))));
    return data;
}

bool TFrmLayoutsmith::IsFieldDrag(const QMimeData *data) const {
    if (data == nullptr || !data->hasFormat(FieldDragFormat))
        return false;
    // Data that is not a number reads as 0, which never equals a live grid's address, so drags
    // from other windows or programs are refused.
    const quintptr grid = data->data(FieldDragFormat).toULongLong();
    return grid == reinterpret_cast<quintptr>(static_cast<const void *>(GrdFieldInfos)) &&
           HasRows();
}

void TFrmLayoutsmith::DropField(QWidget *target) {
    const int row = GrdFieldInfos->Row();
    if (!HasRows() || row < 1)
        return;
    // The field comes from the grid's current row at drop time.
    const QString field = GrdFieldInfos->CellByCaption(HdrField, row);
    // These three edits each take the field name as it is.
    if (target == EdtPrimaryKey || target == EdtNatureKey || target == EdtOrderField) {
        qobject_cast<QLineEdit *>(target)->setText(field);
    } else if (target == EdtForeignKey || target == EdtForeignMask) {
        // Dropping on either foreign edit fills both: field DEPT_ID gives ForeignKey DEPT_ID and
        // ForeignMask DEPT_ID=%value%.
        EdtForeignKey->setText(field);
        EdtForeignMask->setText(field + QStringLiteral("=%value%"));
    } else {
        // Other targets change nothing and leave the saved state alone.
        return;
    }
    SetSaved(false);
}

bool TFrmLayoutsmith::eventFilter(QObject *watched, QEvent *event) {
    if (watched == GrdFieldInfos->viewport()) {
        // Only full mode reacts here: a right-click opens the grid menu and is consumed, while any
        // other press arms a drag; in user mode no drag is ever armed.
        if (event->type() == QEvent::MouseButtonPress && !FUserMode) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                PmGrdPopup();
                PmGrd->popup(mouse->globalPosition().toPoint());
                return true;
            }
            // The press still reaches the grid (the filter answers false), so the cell under it is
            // selected as usual.
            FDragStart = mouse->position().toPoint();
            FDragArmed = true;
        } else if (event->type() == QEvent::MouseMove && FDragArmed) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(mouse->buttons() & Qt::LeftButton)) {
                FDragArmed = false;
            } else if ((mouse->position().toPoint() - FDragStart).manhattanLength() >=
                       QApplication::startDragDistance()) {
                FDragArmed = false;
                // No drag starts while a cell editor is open or the grid is empty; the move then
                // goes on to the grid.
                if (HasRows() && !GrdFieldInfos->EditorMode()) {
                    auto *drag = new QDrag(GrdFieldInfos);
                    drag->setMimeData(FieldDragData());
                    // exec blocks until the drop or its cancellation; answering true keeps the
                    // grid from also handling this move.
                    drag->exec(Qt::CopyAction);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            FDragArmed = false;
        }
        return false;
    }
    if (watched == GrdPreview->viewport()) {
        // The grid sizes a column while the mouse moves, so the widths are
        // final when the button is released.
        if (event->type() == QEvent::MouseButtonRelease)
            GrdPreviewMouseUp();
        return false;
    }
    // What remains are the five drop edits given a filter in CreateControls.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Data that is not a field drag is left to the edit's own drag handling.
        if (!IsFieldDrag(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!IsFieldDrag(drop->mimeData()))
            return false;
        drop->acceptProposedAction();
        // Consumed after DropField, so the edit's own drop handling does not insert the dragged
        // text as well.
        DropField(static_cast<QWidget *>(watched));
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- preview

void TFrmLayoutsmith::RefreshPreview() {
    const int rows = DataRowCount();
    if (rows == 0) {
        // An empty grid gets one blank preview column, with width −1 as RefreshPreviewColumn uses
        // for zero or unreadable widths.
        GrdPreview->ShowCaptions({QString()}, {-1}, 0);
        SetSaved(false);
        return;
    }
    // The column count is set once here; data row r then fills preview column r − 1.
    GrdPreview->SetColCount(rows);
    for (int row = 1; row <= rows; ++row)
        RefreshPreviewColumn(row);
}

void TFrmLayoutsmith::RefreshPreviewColumn(int row) {
    const int rows = DataRowCount();
    if (rows == 0 || row < 1 || row > rows)
        return;
    GrdPreview->SetColCount(rows);
    GrdPreview->SetCells(row - 1, 0, GrdFieldInfos->CellByCaption(CaptionHeader(), row));
    bool ok = false;
    // Surrounding spaces are trimmed: " 80 " gives 80, while "0", "" or "abc" give −1.
    int width = GrdFieldInfos->CellByCaption(WidthHeader(), row).trimmed().toInt(&ok);
    if (!ok || width <= 0)
        width = -1;
    GrdPreview->SetColWidths(row - 1, width);
    // Every refresh, including those run by Open, marks the window unsaved.
    SetSaved(false);
}

void TFrmLayoutsmith::GrdPreviewMouseUp() {
    Guarded([this] {
        const int rows = DataRowCount();
        if (rows == 0)
            return;
        // The smaller count keeps the loop inside both the preview's columns and the grid's data
        // rows.
        const int count = std::min(GrdPreview->ColCount(), rows);
        for (int col = 0; col < count; ++col) {
            int width = GrdPreview->ColWidths(col);
            // A column dragged narrower than MinPreviewWidth is written as 0, which the refresh
            // below then shows with width −1.
            if (width < MinPreviewWidth)
                width = 0;
            GrdFieldInfos->SetCellByCaption(WidthHeader(), col + 1, QString::number(width));
        }
        // Runs on every button release, so even a click that resized nothing marks the window
        // unsaved.
        RefreshPreview();
    });
}

// ---------------------------------------------------------------- tree, timer, messages

void TFrmLayoutsmith::TvLeftClick(QTreeWidgetItem *node) {
    Guarded([this, node] {
        // Nodes without node info, or with an empty code, open nothing.
        if (node == nullptr || !TKTreeView::HasNodeInfo(node))
            return;
        const QString code = TKTreeView::NodeInfoOf(node).Code;
        if (!code.isEmpty())
            Open(FDirProfiles + code);
    });
}

void TFrmLayoutsmith::TirAutoSaveTimer() {
    Guarded([this] {
        // Only a window that already has a file is auto-saved; Save still shows an error note if
        // the write fails.
        if (!FMappingFileName.isEmpty() && !FSaved)
            Save(FMappingFileName);
    });
}

// Handles CMM_DELETEROW with a result of 0 and answers true; every other message answers false so
// it is handled elsewhere.
bool TFrmLayoutsmith::WndProc(TMessage &message) {
    // The Delete key of the field grid asks as the grid's menu does.
    if (message.Msg == CMM_DELETEROW) {
        if (!FUserMode)
            mniDeleteClick();
        message.Result = 0;
        return true;
    }
    return false;
}
