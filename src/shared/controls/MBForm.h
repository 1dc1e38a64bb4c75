#pragma once

#include <functional>

// The system's own message box: a borderless note (information or error) that
// sizes itself to its text and closes by itself after two seconds, and a modal
// yes/no question. ShowInfoNote, ShowErrorNote and AskYesNo are the ways the
// rest of the system opens it.
//
// Every text shown also goes to TNoteRecorder, which tests read; a test can
// preset the answers of the next questions, so that no modal loop runs.

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class QTimer;
class TKButton;

// The kinds, by the platform's message-box icon numbers.
constexpr int MB_ICONERROR = 16;
constexpr int MB_ICONQUESTION = 32;
constexpr int MB_ICONINFORMATION = 64;

// The answers of the question.
constexpr int ID_YES = 6;
constexpr int ID_NO = 7;

// Shows an information note without waiting.
void ShowInfoNote(const QString &text);
// Shows an error note without waiting; it tells the active window (45199).
void ShowErrorNote(const QString &text);
// Runs an action and shows what it raises as an error note (unknownText for
// anything that is no exception of ours or the library's); whether it ran
// through. Handlers of windows and exports run their work through it, so no
// exception reaches the event loop or crosses a library boundary.
bool RunShowingErrors(const std::function<void()> &action,
                      const QString &unknownText = QStringLiteral("发生未知错误"));
// Asks a question modally: 6 for "确定", 7 for anything else.
int AskYesNo(const QString &text);
// Shows a box of any kind: the question (32) modally with its answer, every
// other kind as a note without waiting (the reply is then 0). In a program
// without widgets the text goes to the error output and a question answers 7.
int ShowMessageBox(const QString &text, int kind);

struct TNoteRecord {
    int Kind = 0;
    QString Text;

    bool operator==(const TNoteRecord &) const = default;
};

// Process-wide record of the texts the message box helpers were asked to
// show, in order: the last TailLength of them, so that a program that runs
// for weeks holds no growing list. Tests clear it before they act, and so
// read every note they caused. It is one record for the whole process: a note
// shown by a library's copy of these helpers is seen by the program that
// loaded it, and an answer preset by the program is taken by the library's
// question.
class TNoteRecorder {
public:
    static constexpr qsizetype TailLength = 64;

    static QList<TNoteRecord> records();
    static QStringList texts();
    static TNoteRecord last();
    static void clear();
    static void record(int kind, const QString &text);

    // Queues the answer of the next question: that question is recorded and
    // answered at once, without a window.
    static void presetAnswer(int answer);
    static void clearAnswers();
    static bool takeAnswer(int &answer);

    // With false the notes are recorded but no window is shown (for tests of
    // code that reports through notes). Questions without a preset answer
    // then answer 7. On by default.
    static void setShowWindows(bool show);
    static bool showWindows();

    // Queues an action for the next modal window of a class (its class name):
    // ExecModal then shows that window without a modal loop, runs the action
    // on it (which drives it as a user would, by names and properties) and
    // returns the window's result; a window still open afterwards is
    // rejected. The action is a plain function, so a program can preset it
    // for a window that a library opens.
    using TModalAction = void (*)(QDialog *window);
    static void presetModal(const QString &className, TModalAction action);
    static void clearModals();
    static TModalAction takeModal(const QString &className);
};

// Runs a dialog modally and returns its result, or plays the preset action of
// its class without a modal loop (TNoteRecorder::presetModal). A dialog that
// frees itself on close is gone when this returns.
int ExecModal(QDialog *window);

class TFrmMessageBox : public QDialog {
    Q_OBJECT

public:
    // Lays the box out for its kind; lpResult, when given, receives the answer
    // of the question (6 from "确定", 7 from "取消").
    TFrmMessageBox(QWidget *owner, const QString &text, int mbIcon, int *lpResult = nullptr);

    QString Text() const { return FText; }
    int MBIcon() const { return FMBIcon; }
    bool IsQuestion() const { return FMBIcon == MB_ICONQUESTION; }
    QRect TextRect() const { return FTextRect; }
    QRect FillRect() const { return FFillRect; }
    QRect IconRect() const { return QRect(FIcoX, FIcoY, FIcoSize, FIcoSize); }
    int TextFlags() const { return FTextFormat; }
    QTimer *CloseTimer() const { return TmrClose; }
    TKButton *SureButton() const { return BtnSure; }
    TKButton *CancelButton() const { return BtnCancel; }
    // The window the box was centred over and told about an error (at show).
    QWidget *ActiveWindowAtShow() const { return FActiveAtShow; }

    // The note width for a text: text width in the canvas font + 68, at least 160.
    static int NoteWidthFor(const QString &text);
    // The pictures: 0 information, 1 error (32 × 32), and the question (48 × 48).
    static QPixmap NotePicture(int index);
    static QPixmap QuestionPicture();

public slots:
    void TmrCloseTimer();
    void BtnSureClick();
    void BtnCancelClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void LayoutByKind();

    QTimer *TmrClose = nullptr;
    TKButton *BtnSure = nullptr;
    TKButton *BtnCancel = nullptr;
    QString FText;
    int FMBIcon = MB_ICONINFORMATION;
    QPixmap FIcon;
    QRect FTextRect;
    QRect FFillRect;
    int *FLPResult = nullptr;
    int FIcoX = 12;
    int FIcoY = 9;
    int FIcoSize = 32;
    int FTextFormat = 0;
    bool FShownOnce = false;
    QPointer<QWidget> FActiveAtShow;
    // Mouse on the background: where the press was and whether it became a drag.
    bool FPressed = false;
    bool FDragging = false;
    QPoint FPressGlobal;
    QPoint FPressWindowPos;
};
