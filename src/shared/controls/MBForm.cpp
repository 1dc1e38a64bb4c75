/*
 * Implements the system's message box and the recorder behind it. ShowMessageBox records each text
 * first. It then takes a preset answer, falls back to the error output without widgets, or builds
 * a TFrmMessageBox: notes show without waiting and close themselves, and questions run modally and
 * write their answer through a pointer. The recorder keeps notes, answers, the show switch and
 * modal actions as whole lists in application properties, rewritten on each change. ExecModal
 * plays a preset modal action instead of a modal loop.
 */
#include "MBForm.h"

#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "Glass.h"
#include "KButtons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QWindow>

// ---------------------------------------------------------------- recorder

namespace {

// The recorder is process-wide: every program and library holds its own copy
// of this code, so the state lives in dynamic properties of the one
// application object, which all copies share. Without an application object
// it lives here.
const char RecordsProperty[] = "cmNoteRecords";
const char AnswersProperty[] = "cmNoteAnswers";
const char ShowWindowsProperty[] = "cmNoteShowWindows";
const char ModalsProperty[] = "cmNoteModals";

QVariantMap &LocalRecorder() {
    static QVariantMap state;
    return state;
}

QVariant RecorderValue(const char *name) {
    if (QCoreApplication *app = QCoreApplication::instance())
        return app->property(name);
    return LocalRecorder().value(QString::fromLatin1(name));
}

void SetRecorderValue(const char *name, const QVariant &value) {
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(name, value);
    else
        LocalRecorder().insert(QString::fromLatin1(name), value);
}

// The font of the box's text.
QFont NoteFont() {
    return QFont(QStringLiteral("Tahoma"), 9);
}

// Draws a round badge with a symbol for the box's pictures.
QPixmap Badge(int size, const QColor &fill, const QString &symbol) {
    // The background is transparent so only the circle shows, and the gradient's lighter centre
    // sits up and to the left; the symbol is two thirds of the size, so 32 gives a 21-pixel glyph.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(fill.darker(130), 1));
    QRadialGradient gradient(QPointF(size * 0.35, size * 0.3), size * 0.75);
    gradient.setColorAt(0, fill.lighter(150));
    gradient.setColorAt(1, fill);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size * 2 / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, symbol);
    return pixmap;
}

} // namespace

QList<TNoteRecord> TNoteRecorder::records() {
    QList<TNoteRecord> result;
    // Each entry is a two-element list of kind and text; any other shape is skipped rather than
    // read.
    for (const QVariant &entry : RecorderValue(RecordsProperty).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2)
            result.append({pair[0].toInt(), pair[1].toString()});
    }
    return result;
}

QStringList TNoteRecorder::texts() {
    QStringList result;
    for (const TNoteRecord &record : records())
        result.append(record.Text);
    return result;
}

TNoteRecord TNoteRecorder::last() {
    const QList<TNoteRecord> all = records();
    return all.isEmpty() ? TNoteRecord() : all.last();
}

void TNoteRecorder::clear() {
    SetRecorderValue(RecordsProperty, QVariantList());
}

void TNoteRecorder::record(int kind, const QString &text) {
    QVariantList all = RecorderValue(RecordsProperty).toList();
    // Drops the oldest until there is room, so the list never exceeds TailLength: with 64 stored,
    // one is removed and the new one makes 64 again.
    while (all.size() >= TailLength)
        all.removeFirst();
    all.append(QVariant(QVariantList{kind, text}));
    SetRecorderValue(RecordsProperty, all);
}

void TNoteRecorder::presetAnswer(int answer) {
    QVariantList answers = RecorderValue(AnswersProperty).toList();
    answers.append(answer);
    SetRecorderValue(AnswersProperty, answers);
}

void TNoteRecorder::clearAnswers() {
    SetRecorderValue(AnswersProperty, QVariantList());
}

bool TNoteRecorder::takeAnswer(int &answer) {
    QVariantList answers = RecorderValue(AnswersProperty).toList();
    if (answers.isEmpty())
        return false;
    // Answers are consumed first in, first out; the shortened list is written back so each preset
    // answers exactly one question.
    answer = answers.takeFirst().toInt();
    SetRecorderValue(AnswersProperty, answers);
    return true;
}

void TNoteRecorder::setShowWindows(bool show) {
    SetRecorderValue(ShowWindowsProperty, show);
}

void TNoteRecorder::presetModal(const QString &className, TModalAction action) {
    QVariantList modals = RecorderValue(ModalsProperty).toList();
    // The function pointer is kept as an integer so it fits in a QVariant on the shared
    // application object; takeModal casts it back.
    modals.append(QVariant(QVariantList{className, reinterpret_cast<qulonglong>(action)}));
    SetRecorderValue(ModalsProperty, modals);
}

void TNoteRecorder::clearModals() {
    SetRecorderValue(ModalsProperty, QVariantList());
}

TNoteRecorder::TModalAction TNoteRecorder::takeModal(const QString &className) {
    QVariantList modals = RecorderValue(ModalsProperty).toList();
    // Class names match case-insensitively and only the first matching entry is removed, so
    // actions preset for one class run in the order queued.
    for (qsizetype i = 0; i < modals.size(); ++i) {
        const QVariantList entry = modals.at(i).toList();
        if (entry.size() == 2 && entry[0].toString().compare(className, Qt::CaseInsensitive) == 0) {
            modals.removeAt(i);
            SetRecorderValue(ModalsProperty, modals);
            return reinterpret_cast<TModalAction>(entry[1].toULongLong());
        }
    }
    return nullptr;
}

bool RunShowingErrors(const std::function<void()> &action, const QString &unknownText) {
    // ECmError is caught first so its own message is shown; every exception ends here after its
    // note, and the result tells the caller whether the action ran through.
    try {
        action();
        return true;
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
    } catch (const std::exception &error) {
        ShowErrorNote(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorNote(unknownText);
    }
    return false;
}

int ExecModal(QDialog *window) {
    const TNoteRecorder::TModalAction action =
        TNoteRecorder::takeModal(QString::fromLatin1(window->metaObject()->className()));
    if (action == nullptr)
        return window->exec();
    // The action may close or delete the window, so the guard is checked before each later use; a
    // deleted window counts as rejected.
    QPointer<QDialog> guard(window);
    window->show();
    action(window);
    if (guard && guard->isVisible())
        guard->reject();
    const int result = guard ? guard->result() : QDialog::Rejected;
    // Delivers pending deferred deletions, so a dialog that deletes itself on close is freed
    // before this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

bool TNoteRecorder::showWindows() {
    const QVariant value = RecorderValue(ShowWindowsProperty);
    return !value.isValid() || value.toBool();
}

// ---------------------------------------------------------------- helpers

namespace {

// A program without widgets (the headless server) cannot show a box: the
// text goes to the error output instead and a question answers no.
bool CanShowWindows() {
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void ReportWithoutWindow(const QString &text) {
    QTextStream(stderr) << text << Qt::endl;
}

} // namespace

int ShowMessageBox(const QString &text, int kind) {
    // Every text is recorded before any other decision, so tests see notes even when no window
    // appears.
    TNoteRecorder::record(kind, text);
    const bool canShow = CanShowWindows();
    if (!canShow)
        ReportWithoutWindow(text);
    if (kind == MB_ICONQUESTION) {
        int answer = ID_NO;
        // A preset answer wins even in a program without widgets; otherwise a hidden or windowless
        // run answers no without showing anything.
        if (TNoteRecorder::takeAnswer(answer))
            return answer;
        if (!TNoteRecorder::showWindows() || !canShow)
            return ID_NO;
        // The answer starts as no, so a question closed other than by the sure button, for example
        // by a click on its background, gives no.
        auto *box = new TFrmMessageBox(nullptr, text, kind, &answer);
        box->exec();
        return answer;
    }
    if (!TNoteRecorder::showWindows() || !canShow)
        return 0;
    auto *box = new TFrmMessageBox(nullptr, text, kind);
    box->show();
    return 0;
}

void ShowInfoNote(const QString &text) {
    ShowMessageBox(text, MB_ICONINFORMATION);
}

void ShowErrorNote(const QString &text) {
    ShowMessageBox(text, MB_ICONERROR);
}

int AskYesNo(const QString &text) {
    return ShowMessageBox(text, MB_ICONQUESTION);
}

// ---------------------------------------------------------------- TFrmMessageBox

TFrmMessageBox::TFrmMessageBox(QWidget *owner, const QString &text, int mbIcon, int *lpResult)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FText(text),
      FMBIcon(mbIcon), FLPResult(lpResult) {
    // Closing deletes the box, so callers create it with new and must not touch it after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, clWhite);
    palette.setColor(QPalette::WindowText, clBlack);
    setPalette(palette);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Two-second single shot; LayoutByKind starts it for notes only, so questions stay until
    // answered or clicked away.
    TmrClose = new QTimer(this);
    TmrClose->setObjectName(QStringLiteral("TmrClose"));
    TmrClose->setInterval(2000);
    TmrClose->setSingleShot(true);
    connect(TmrClose, &QTimer::timeout, this, &TFrmMessageBox::TmrCloseTimer);

    // The question's buttons, hidden until the layout shows them.
    const auto makeButton = [this](const QString &name, const QString &caption, int left,
                                   void (TFrmMessageBox::*onClick)()) {
        auto *button = new TKButton(this);
        button->setObjectName(name);
        button->SetCaption(caption);
        button->SetIconSize(0);
        // Placed at the design top of 111 first; LayoutByKind reads that y for the question's text
        // bottom before moving the buttons to 120, which is why it runs after both exist.
        button->setGeometry(left, 111, 70, 22);
        button->hide();
        connect(button, &TKButton::clicked, this, onClick);
        return button;
    };
    BtnSure = makeButton(QStringLiteral("BtnSure"), QStringLiteral("确定"), 78,
                         &TFrmMessageBox::BtnSureClick);
    BtnCancel = makeButton(QStringLiteral("BtnCancel"), QStringLiteral("取消"), 198,
                           &TFrmMessageBox::BtnCancelClick);

    LayoutByKind();
}

int TFrmMessageBox::NoteWidthFor(const QString &text) {
    // Icon margin 12 on three sides of the 32-pixel icon, at least 160.
    const QFontMetrics metrics(NoteFont());
    // Example: text 200 pixels wide gives 200 + 36 + 32 = 268; text 50 pixels wide gives 118,
    // raised to 160.
    return qMax(160, metrics.horizontalAdvance(text) + 3 * 12 + 32);
}

QPixmap TFrmMessageBox::NotePicture(int index) {
    if (index == 0)
        return Badge(32, QColor(30, 110, 210), QStringLiteral("i"));
    return Badge(32, QColor(210, 40, 40), QStringLiteral("×"));
}

QPixmap TFrmMessageBox::QuestionPicture() {
    return Badge(48, QColor(30, 110, 210), "?");
}

void TFrmMessageBox::LayoutByKind() {
    if (FMBIcon == MB_ICONQUESTION) {
        FIcoX = 15;
        FIcoY = 40;
        FIcoSize = 48;
        setFixedSize(300, 165);
        FIcon = QuestionPicture();
        // Design top of BtnSure (111) − 5 is the text's bottom.
        FTextRect = QRect(QPoint(2 * FIcoX + FIcoSize, FIcoY + 8),
                          QPoint(width() - FIcoX - 1, BtnSure->y() - 5 - 1));
        // The top 28-pixel band is the caption strip paintEvent fills and labels; with the
        // 48-pixel icon at 15, the text above spans x 78 to 284 and y 48 to 105.
        FFillRect = QRect(0, 0, width(), 28);
        FTextFormat = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        BtnSure->move(78, 120);
        BtnSure->show();
        BtnCancel->move(BtnSure->x() + 120, 120);
        BtnCancel->show();
        return;
    }
    FIcoX = 12;
    FIcoY = 9;
    FIcoSize = 32;
    // Notes size to their single text line: with the 32-pixel icon at 12, text runs from x 56 to
    // width − 11 over the full 50-pixel height.
    const int width = NoteWidthFor(FText);
    setFixedSize(width, 50);
    FIcon = NotePicture(FMBIcon == MB_ICONINFORMATION ? 0 : 1);
    FTextRect = QRect(QPoint(2 * FIcoX + FIcoSize, 0), QPoint(width - 10 - 1, 50 - 1));
    FFillRect = rect();
    FTextFormat = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // The note appears without taking focus from the user's window, and its close timer counts
    // from here, at construction.
    setAttribute(Qt::WA_ShowWithoutActivating);
    TmrClose->start();
}

void TFrmMessageBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    GradientFrame(painter, FFillRect, clWhite, true, 0, clGray, clLight3D);
    painter.drawPixmap(QRect(FIcoX, FIcoY, FIcoSize, FIcoSize), FIcon);
    painter.setFont(NoteFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(FTextRect, FTextFormat, FText);
    // Being frameless, the question draws its own caption text in the top band and a one-pixel
    // border round the whole box.
    if (IsQuestion()) {
        painter.setPen(clGray);
        painter.drawText(QRect(8, 0, width() - 8, FFillRect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QStringLiteral("提示"));
        painter.setPen(QPen(clSilver, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TFrmMessageBox::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    QWidget *active = QApplication::activeWindow();
    if (active == this)
        active = nullptr;
    FActiveAtShow = active;
    // Centred over the active window; over the screen when there is none.
    QRect area;
    if (active != nullptr)
        area = active->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Example: a 1920 × 1080 area at the origin and a 300 × 165 box place it at 810, 457.
    if (area.isValid())
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    // Only error notes send their text to the active window, with the error-shown message.
    if (FMBIcon == MB_ICONERROR && active != nullptr)
        SendTextMessage(active, CMM_ERRORSHOWN, FText, 0);
    raise();
}

void TFrmMessageBox::closeEvent(QCloseEvent *event) {
    TmrClose->stop();
    QDialog::closeEvent(event);
}

void TFrmMessageBox::TmrCloseTimer() {
    close();
}

void TFrmMessageBox::BtnSureClick() {
    if (FLPResult != nullptr)
        *FLPResult = ID_YES;
    close();
}

void TFrmMessageBox::BtnCancelClick() {
    if (FLPResult != nullptr)
        *FLPResult = ID_NO;
    close();
}

void TFrmMessageBox::mousePressEvent(QMouseEvent *event) {
    FPressed = true;
    FDragging = false;
    FPressGlobal = event->globalPosition().toPoint();
    FPressWindowPos = pos();
    event->accept();
}

void TFrmMessageBox::mouseMoveEvent(QMouseEvent *event) {
    if (!FPressed)
        return;
    const QPoint delta = event->globalPosition().toPoint() - FPressGlobal;
    // Movement below the platform's drag distance is ignored, so a slightly shaky click still
    // closes the box on release.
    if (!FDragging && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    if (!FDragging) {
        FDragging = true;
        // The window system moves the window as if its caption were dragged;
        // where it cannot, the box follows the mouse itself.
        if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
            // The window system now owns the drag; clearing the press ignores later moves, and the
            // drag flag keeps the release from counting as a click.
            FPressed = false;
            return;
        }
    }
    move(FPressWindowPos + delta);
}

void TFrmMessageBox::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs a left-button press that never became a drag and a release inside the box.
    const bool click = FPressed && !FDragging && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    FDragging = false;
    event->accept();
    // A click on the background closes the box, whatever its kind.
    if (click)
        close();
}
