#include "KMemo.h"

#include "CmKeyFilter.h"
#include "CmWindowAPI.h"
#include "KValueMessages.h"

#include <QKeyEvent>

TKMemo::TKMemo(QWidget *parent)
    : TMessageWindow<QPlainTextEdit>(parent), FLabelLink(this, /*sidesAtTop=*/true) {
    setTabChangesFocus(true);
}

bool TKMemo::WndProc(TMessage &message) {
    switch (message.Msg) {
    case CMM_SETVALUE:
        setPlainText(LParamText(message));
        message.Result = 0;
        return true;
    case CMM_GETVALUE:
        message.Result = WriteValueReply(message.WParam, toPlainText(), MemoValueReplyMax);
        return true;
    case CMM_CLEARVALUE:
        clear();
        message.Result = 0;
        return true;
    case CMM_CHECKVALUE:
        message.Result = 1;
        return true;
    default:
        return false;
    }
}

void TKMemo::keyPressEvent(QKeyEvent *event) {
    int key = KeyCharOf(event);
    if (key != 0) {
        if (IsForbiddenKey(key))
            RejectKey(key);
        else
            EnterToNextControl(this, key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}
