/*
 * Builds the data-entry dialog from a mapping file. The constructor sets the defaults, picks the
 * designer class by preview mode, loads the mapping, generates the controls and places the button
 * bar below them. Outside preview it also binds a TKRecord to the same mapping and reads the
 * record for a copy or change. Each control change, whether a Qt signal or a WM_COMMAND message,
 * rechecks whether saving is possible. A save moves control values into the record and writes it;
 * TrySave adds the error display, and pRet tells the caller whether a save closed the dialog.
 */
#include "EditorContainer.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CommonExports.h"
#include "EntryControls.h"
#include "KButtons.h"
#include "KPanel.h"
#include "MBForm.h"
#include "MappingDesigner.h"
#include "Record.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

constexpr int BottomHeight = 40;
constexpr int ButtonMargin = 15;
// The password a new user gets (one character); the dialog offers its digest.
const QString DefaultUserPassword = QStringLiteral("1");

// A null text pointer gives an empty string instead of being read.
QString CommonText(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

TFrmEditorContainer::TFrmEditorContainer(QWidget *owner, TEditingInfo *lpEditingInfo, bool bPreview,
                                         bool *pRet)
    : TMessageWindow<QDialog>(owner) {
    setObjectName(QStringLiteral("FrmEditorContainer"));
    // The dialog is not deleted on close, so it stays alive after exec and its creator must delete
    // it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("数据录入界面"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The Midlight background matches the colour where the bottom panel's gradient ends.
    pal.setColor(QPalette::Window, pal.color(QPalette::Midlight));
    setPalette(pal);
    resize(462, 304);

    PnlBottom = new TKPanel(this);
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->SetBorder(true);
    PnlBottom->SetBorderColor(QColor(192, 192, 192));
    PnlBottom->SetStartColor(Qt::white);
    PnlBottom->SetEndColor(palette().color(QPalette::Midlight));
    PnlBottom->SetRound(0);
    PnlBottom->SetSpacing(10);

    BtnSave = new TKMenuButton(PnlBottom);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->SetCaption(QStringLiteral("保存"));
    BtnSave->setEnabled(false);
    BtnSave->setCursor(Qt::PointingHandCursor);
    BtnSave->SetRound(5);
    BtnSave->resize(81, 22);
    pmSave = new QMenu(this);
    pmSave->setObjectName(QStringLiteral("pmSave"));
    mniSave = pmSave->addAction(QStringLiteral("保存并返回(&S)"));
    mniSave->setObjectName(QStringLiteral("mniSave"));
    mniSaveAndAdd = pmSave->addAction(QStringLiteral("保存并添加(&A)"));
    mniSaveAndAdd->setObjectName(QStringLiteral("mniSaveAndAdd"));
    BtnSave->SetPopupMenu(pmSave);

    BtnCancel = new TKButton(PnlBottom);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->SetCaption(QStringLiteral("取消"));
    BtnCancel->SetIconSpacing(8);
    BtnCancel->SetSpacing(5);
    BtnCancel->SetRound(5);
    BtnCancel->SetTransparent(true);
    BtnCancel->resize(70, 22);

    // Clicking the button itself does the same as "保存并返回".
    connect(BtnSave, &TKMenuButton::clicked, this, [this] { BtnSaveClick(); });
    connect(mniSave, &QAction::triggered, this, [this] { mniSaveClick(); });
    connect(mniSaveAndAdd, &QAction::triggered, this, [this] { mniSaveAndAddClick(); });
    connect(BtnCancel, &TKButton::clicked, this, [this] { BtnCancelClick(); });

    // 1-2: the defaults and the caller's result.
    SetDefaultPwd(PasswordDigest(DefaultUserPassword));
    SetRoot(GetAppPath());
    FPResult = pRet;
    // Reset now so that closing the dialog any way other than a save leaves the caller with false.
    if (FPResult)
        *FPResult = false;

    // 3: the designer; the per-user class in preview fills no lookup list.
    SetPreviewMode(bPreview);
    FMappingDesigner =
        bPreview ? std::make_unique<TUserMappingDesigner>() : std::make_unique<TMappingDesigner>();

    // 4-6: the caller's record and the mapping.
    FPEditingInfo = lpEditingInfo;
    // A null lpEditingInfo is read as a value-initialised TEditingInfo, so the reads below never
    // dereference null.
    const TEditingInfo empty{};
    const TEditingInfo &info = lpEditingInfo ? *lpEditingInfo : empty;
    SetOperation(info.Operation);
    FForeignCaption = EditingText(info.ForeignCaption);
    SetForeignId(EditingText(info.ForeignId));
    QString mappingFile = EditingText(info.MappingFile);
    // A relative path is joined to Root: "Maps/a.xml" becomes GetAppPath() + "Maps/a.xml".
    if (!mappingFile.isEmpty() && QDir::isRelativePath(mappingFile))
        mappingFile = Root() + mappingFile;
    FMappingDesigner->LoadFromFile(mappingFile);
    // The caller's ReadOnly only adds restriction; a mapping that is read-only stays read-only.
    if (!FMappingDesigner->ReadOnly())
        FMappingDesigner->SetReadOnly(info.ReadOnly);

    // 7-8: the controls, then the button bar below them.
    FMappingDesigner->FreeControls();
    FMappingDesigner->SetControlsContainer(this);
    FMappingDesigner->GenerateControls();
    // Must follow GenerateControls, because it takes the dialog's height after generation as the
    // controls' area.
    AdjustLayout();
    // Runs after generation and after the bottom bar exists, so that it reaches every generated
    // control and can skip the bar.
    WatchControls();

    // 9: the record, read from the server for a copy or a change.
    KRecord1 = new TKRecord(this);
    KRecord1->setObjectName(QStringLiteral("KRecord1"));
    // In preview no record is bound, so nothing is read from or written to the server.
    if (!PreviewMode()) {
        SetUserId(CommonText(GetUserId()));
        KRecord1->SetRemoteServer(GetConnection()->RemoteServer());
        KRecord1->LoadMappingFile(mappingFile);
        KRecord1->SetId(EditingText(info.RecordId));
        // An add opens nothing and starts from empty controls; a copy or change reads the stored
        // record and writes its values into the controls.
        if (FOperation == EditingCopy || FOperation == EditingModify) {
            KRecord1->Open();
            KRecord1->Output(this, int(FOperation));
        }
    }
}

TFrmEditorContainer::~TFrmEditorContainer() {
    // Frees the generated controls through the designer while the dialog still exists, before the
    // designer itself is destroyed.
    if (FMappingDesigner)
        FMappingDesigner->FreeControls();
}

void TFrmEditorContainer::SetForeignCaption(const QString &value) {
    FForeignCaption = value;
    // The title is rebuilt only when a designer exists to supply the caption.
    if (FMappingDesigner)
        setWindowTitle(FMappingDesigner->Caption() + QStringLiteral(" - ") + value);
}

QString TFrmEditorContainer::GetNewId() const {
    return NewGuidText();
}

void TFrmEditorContainer::AdjustLayout() {
    // With a generated height of 300, the dialog grows to 340 to make room for the bar.
    FGeneratedHeight = height();
    resize(width(), FGeneratedHeight + BottomHeight);
    QString caption = FMappingDesigner->Caption();
    if (PreviewMode())
        caption += QStringLiteral(" - 界面预览");
    else if (!FForeignCaption.isEmpty())
        caption += QStringLiteral(" - ") + FForeignCaption;
    if (FMappingDesigner->ReadOnly()) {
        BtnSave->hide();
        caption += QStringLiteral("（只读）");
    }
    setWindowTitle(caption);
    // Places the bar at once; a null event skips the base handler.
    resizeEvent(nullptr);
}

void TFrmEditorContainer::resizeEvent(QResizeEvent *event) {
    if (event)
        QDialog::resizeEvent(event);
    // Resize events that come before the bar is built are ignored.
    if (!PnlBottom)
        return;
    // With a width of 462, right is 447: Save (81 wide) goes to x 366 and Cancel (70 wide) to 366
    // − 15 − 70 = 281.
    PnlBottom->setGeometry(0, height() - BottomHeight, width(), BottomHeight);
    const int right = PnlBottom->width() - ButtonMargin;
    if (BtnSave->isHidden()) {
        BtnCancel->move(right - BtnCancel->width(), 10);
    } else {
        BtnSave->move(right - BtnSave->width(), 10);
        BtnCancel->move(BtnSave->x() - ButtonMargin - BtnCancel->width(), 10);
    }
}

void TFrmEditorContainer::WatchControls() {
    // Every kind of change a generated control can make.
    const auto check = [this] { CheckSaveButton(); };
    // findChildren searches recursively, so controls nested in containers are connected too.
    for (QWidget *child : findChildren<QWidget *>()) {
        // The bar's own buttons are skipped so that their state changes do not trigger a recheck.
        if (child == BtnSave || child == BtnCancel || PnlBottom->isAncestorOf(child))
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(child))
            connect(edit, &QLineEdit::textChanged, this, check);
        else if (auto *combo = qobject_cast<QComboBox *>(child)) {
            // Both signals are used, so that a selection and typed text in an editable combo each
            // trigger a recheck.
            connect(combo, &QComboBox::currentIndexChanged, this, check);
            connect(combo, &QComboBox::editTextChanged, this, check);
        } else if (auto *button = qobject_cast<QAbstractButton *>(child))
            connect(button, &QAbstractButton::toggled, this, check);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(child))
            connect(memo, &QPlainTextEdit::textChanged, this, check);
        else if (auto *text = qobject_cast<QTextEdit *>(child))
            connect(text, &QTextEdit::textChanged, this, check);
        else if (auto *date = qobject_cast<QDateTimeEdit *>(child))
            connect(date, &QDateTimeEdit::dateTimeChanged, this, check);
    }
}

bool TFrmEditorContainer::WndProc(TMessage &message) {
    if (message.Msg == WM_COMMAND) {
        // The notification code is the high word of WParam: for example, 0x03000005 gives 0x300.
        const quint32 code = quint32(message.WParam >> 16) & 0xFFFF;
        if (code == 0 || code == 9 || code == 0x300 || code == CMM_VALUECHANGED)
            CheckSaveButton();
        return false;
    }
    return false;
}

void TFrmEditorContainer::CheckSaveButton() {
    BtnSave->setEnabled(FMappingDesigner->IsDataReady());
}

void TFrmEditorContainer::ClearControls() {
    for (int i = 0; i < FMappingDesigner->FieldCount(); ++i) {
        // Fields with no entry control have an empty name and are skipped.
        const QString name = EntryControlName(*FMappingDesigner->FieldInfos(i));
        if (name.isEmpty())
            continue;
        for (QWidget *control : findChildren<QWidget *>()) {
            // The first control whose object name matches, ignoring case, is cleared, and the
            // search stops there.
            if (control->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                SendWindowMessage(control, CMM_CLEARVALUE, 0, 0);
                break;
            }
        }
    }
}

bool TFrmEditorContainer::SaveRecord() {
    ReadControls();
    return WriteRecord();
}

void TFrmEditorContainer::ReadControls() {
    KRecord1->Input(this, int(FOperation));
}

bool TFrmEditorContainer::WriteRecord() {
    // An add or a copy inserts a new row; any other operation updates the opened record.
    const bool insert = FOperation == EditingAdd || FOperation == EditingCopy;
    const bool saved = insert ? KRecord1->Append() : KRecord1->Update();
    if (!saved)
        return false;
    if (insert) {
        // The key the insert used (made by "#NewId" or given by the dialog).
        KRecord1->SetId(KRecord1->Values(KRecord1->PrimaryKey()));
    }
    // The pointer passed to SetRecordId is valid only during the call, because id is a local
    // string.
    if (insert && FPEditingInfo && FPEditingInfo->SetRecordId) {
        const QString id = KRecord1->Id();
        FPEditingInfo->SetRecordId(FPEditingInfo->Context,
                                   reinterpret_cast<const char16_t *>(id.utf16()));
    }
    const QString natureKey = KRecord1->NatureKey();
    // For example, "<user> 新增了 <caption> <value>"; the last part is empty when the mapping has no
    // nature key.
    const QString line = QStringLiteral("%1 %2 %3 %4")
                             .arg(CommonText(::GetUserName()),
                                  insert ? QStringLiteral("新增了") : QStringLiteral("修改了"),
                                  FMappingDesigner->Caption(),
                                  natureKey.isEmpty() ? QString() : KRecord1->Values(natureKey));
    // The record is saved: a log line that cannot be written is shown, not
    // reported as a failed save (which would invite saving it twice).
    AddLog(reinterpret_cast<const char16_t *>(line.utf16()));
    if (const QString error = CommonText(CommonLastError()); !error.isEmpty())
        ShowErrorNote(error);
    return true;
}

bool TFrmEditorContainer::TrySave() {
    bool saved = false;
    // An error thrown by the save leaves saved false after the note is shown.
    RunShowingErrors([&] { saved = SaveRecord(); });
    return saved;
}

void TFrmEditorContainer::BtnSaveClick() {
    mniSaveClick();
}

void TFrmEditorContainer::mniSaveClick() {
    // In preview mode a save does nothing.
    if (PreviewMode())
        return;
    if (!TrySave())
        return;
    if (FPResult)
        *FPResult = true;
    accept();
}

void TFrmEditorContainer::mniSaveAndAddClick() {
    if (PreviewMode())
        return;
    if (!TrySave())
        return;
    MsgBox(WindowHandle(this), 0);
    // The dialog stays open with the same Operation, so after an add or copy the next save inserts
    // another row.
    ClearControls();
}

void TFrmEditorContainer::BtnCancelClick() {
    if (FPResult)
        *FPResult = false;
    // Sets the result explicitly, even though the constructor already set it to false.
    reject();
}
