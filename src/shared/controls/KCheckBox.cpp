#include "KCheckBox.h"

#include "CmMessages.h"
#include "KValueMessages.h"

TKCheckBox::TKCheckBox(QWidget *parent) : TMessageWindow<QCheckBox>(parent) {}

QString TKCheckBox::ValueText() const {
    return isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TKCheckBox::WndProc(TMessage &message) {
    switch (message.Msg) {
    case CMM_SETVALUE:
        setChecked(message.LParam != 0);
        message.Result = 0;
        return true;
    case CMM_GETVALUE:
        // The check box takes its buffer in lParam.
        message.Result = WriteValueReply(static_cast<quintptr>(message.LParam), ValueText());
        return true;
    case CMM_CHECKVALUE:
        message.Result = 1;
        return true;
    default:
        return false;
    }
}
