#include "KCheckBox.h"

#include "CmMessages.h"
#include "KValueMessages.h"

TKCheckBox::TKCheckBox(QWidget *parent) : TMessageWindow<QCheckBox>(parent) {}

QString TKCheckBox::ValueText() const {
    return isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TKCheckBox::WndProc(TMessage &message) {
    // The check box takes a number to set and its reply buffer in lParam, and
    // does not answer CMM_CLEARVALUE.
    return AnswerValueMessage(
        message, [this] { return ValueText(); }, [this](qintptr value) { setChecked(value != 0); },
        nullptr, AlwaysValid, {.BufferInLParam = true});
}
