/*
 * Line edit that answers value messages, takes its required flag from CMM_SETREQUIRED and filters
 * typed keys by LimitType when Limit is on; an empty, required, unfocused edit shows a grey mark.
 */
#include "KEdit.h"

#include "CmWindowAPI.h"
#include "KValueMessages.h"

#include <QKeyEvent>
#include <QPainter>

TKEdit::TKEdit(QWidget *parent) : TMessageWindow<QLineEdit>(parent), TBoundLabelControl(this) {}

void TKEdit::SetNotNull(bool value) {
    if (FNotNull == value)
        return;
    FNotNull = value;
    update();
}

void TKEdit::SetLimitType(TLimitType value) {
    if (FLimitType == value)
        return;
    FLimitType = value;
    if (value == ltNone || value == ltLetter)
        clear();
    else
        setText(QStringLiteral("0"));
}

bool TKEdit::WndProc(TMessage &message) {
    if (message.Msg == CMM_SETREQUIRED) {
        // Only WParam 1 makes the edit required; any other value clears the flag.
        SetNotNull(message.WParam == 1);
        message.Result = 0;
        return true;
    }
    return AnswerValueMessage(
        message, [this] { return text(); }, [this](const QString &value) { setText(value); },
        [this] { clear(); }, [this] { return !FNotNull || !text().isEmpty(); });
}

void TKEdit::keyPressEvent(QKeyEvent *event) {
    if (HandlePageKey(this, event) || HandleEnterKey(this, event))
        return;
    int key = KeyCharOf(event);
    if (key != 0 && FLimit) {
        // The filter sets key to 0 to reject it; the event is then accepted so the line edit never
        // inserts it.
        FilterLimitedKey(key, FLimitType, text());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TKEdit::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    // The mark is drawn only when required, empty and without focus.
    if (!FNotNull || !text().isEmpty() || hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QColor(192, 192, 192));
    painter.drawText(rect().adjusted(2, 2, 0, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     RequiredMarkText);
}
