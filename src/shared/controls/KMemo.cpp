/*
 * Caps what the user adds at MaxLength on three routes (typed keys, pasted or dropped text, and
 * input-method commits), each measured against RoomLeft(). Text set through setPlainText,
 * including by value messages, is not cut.
 */
#include "KMemo.h"

#include "CmKeyFilter.h"
#include "CmWindowAPI.h"
#include "KValueMessages.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <limits>

TKMemo::TKMemo(QWidget *parent)
    : TMessageWindow<QPlainTextEdit>(parent), TBoundLabelControl(this, /*sidesAtTop=*/true) {
    setTabChangesFocus(true);
}

bool TKMemo::WndProc(TMessage &message) {
    return AnswerValueMessage(
        message, [this] { return toPlainText(); },
        [this](const QString &value) { setPlainText(value); }, [this] { clear(); }, AlwaysValid,
        {.ReplyMax = MemoValueReplyMax});
}

void TKMemo::keyPressEvent(QKeyEvent *event) {
    if (HandleEnterKey(this, event))
        return;
    int key = KeyCharOf(event);
    if (key != 0) {
        // Forbidden keys are reported and accepted, so the base class never inserts them.
        if (IsForbiddenKey(key)) {
            RejectKey(key);
            event->accept();
            return;
        }
        // A printable character beyond the maximum length is not typed.
        if (key >= 0x20 && key != 0x7F && RoomLeft() < event->text().size()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Room is the limit less the text that stays: with MaxLength 10, seven characters and two of them
// selected, 10 - (7 - 2) leaves 5.
int TKMemo::RoomLeft() const {
    if (FMaxLength <= 0)
        return std::numeric_limits<int>::max();
    const QTextCursor cursor = textCursor();
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    const qsizetype length = document()->characterCount() - 1; // without the final paragraph
    return static_cast<int>(qMax<qsizetype>(0, FMaxLength - (length - selected)));
}

void TKMemo::insertFromMimeData(const QMimeData *source) {
    // Without a limit, or without text in the source, the base class inserts as usual.
    if (FMaxLength <= 0 || source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    // The pasted text is cut to the room left through WholeCharactersLength before it is inserted.
    textCursor().insertText(text.left(WholeCharactersLength(text, RoomLeft())));
    ensureCursorVisible();
}

void TKMemo::inputMethodEvent(QInputMethodEvent *event) {
    const int room = RoomLeft();
    const QString commit = event->commitString();
    if (FMaxLength > 0 && commit.size() > room) {
        // A commit longer than the room is replaced by a copy with the same preedit, attributes
        // and replacement range but a shortened commit string.
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(commit.left(WholeCharactersLength(commit, room)),
                            event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}
