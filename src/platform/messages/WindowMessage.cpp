#include "WindowMessage.h"

#include <QCoreApplication>
#include <QWidget>

TMessageEvent::TMessageEvent(quint32 msg, quintptr wParam, qintptr lParam)
    : QEvent(MessageEventType) {
    Message.Msg = msg;
    Message.WParam = wParam;
    Message.LParam = lParam;
}

TMessageEvent *AsMessageEvent(QEvent *event) {
    // The type number alone identifies the event: the class itself may come
    // from another library's copy of this code, so no dynamic_cast here.
    if (event == nullptr || event->type() != MessageEventType)
        return nullptr;
    return static_cast<TMessageEvent *>(event);
}

qintptr SendWindowMessage(QObject *receiver, quint32 msg, quintptr wParam, qintptr lParam) {
    if (receiver == nullptr)
        return 0;
    TMessageEvent event(msg, wParam, lParam);
    event.setAccepted(false);
    QCoreApplication::sendEvent(receiver, &event);
    if (!event.Handled)
        event.Message.Result = DefaultWindowProc(receiver, event.Message);
    return event.Message.Result;
}

namespace {

// Reaches the protected QWidget::focusNextPrevChild through a member pointer,
// which keeps the call virtual.
struct FocusChainAccess : QWidget {
    static bool Move(QWidget *widget, bool next) {
        bool (QWidget::*method)(bool) = &FocusChainAccess::focusNextPrevChild;
        return (widget->*method)(next);
    }
};

} // namespace

bool FocusNextPrevControl(QWidget *widget, bool next) {
    if (widget == nullptr)
        return false;
    QWidget *window = widget->window();
    QWidget *before = window->focusWidget();
    FocusChainAccess::Move(window, next);
    return window->focusWidget() != before;
}

qintptr DefaultWindowProc(QObject *receiver, TMessage &message) {
    if (message.Msg == WM_NEXTDLGCTL) {
        if (receiver != nullptr && receiver->isWidgetType())
            FocusNextPrevControl(static_cast<QWidget *>(receiver), message.WParam == 0);
        return 0;
    }
    return 0;
}

QString ParamText(quintptr param) {
    if (param == 0)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(param));
}
