/*
 * Hooks window messages into a QObject through an event filter that is a child of its target, and
 * converts widget pointers to integer handles and back.
 */
#include "MessageWindow.h"

#include <QApplication>
#include <QWidget>

TMessageHook::TMessageHook(QObject *target, TMessageHandler handler)
    : QObject(target), FHandler(std::move(handler)) {
    if (target != nullptr)
        target->installEventFilter(this);
}

// Non-message events and already handled messages pass on unchanged, as do all events when there
// is no handler. A handler returning false lets the message go on to the target.
bool TMessageHook::eventFilter(QObject *watched, QEvent *event) {
    TMessageEvent *messageEvent = AsMessageEvent(event);
    if (messageEvent == nullptr || messageEvent->Handled || !FHandler)
        return QObject::eventFilter(watched, event);
    if (FHandler(watched, messageEvent->Message)) {
        messageEvent->Handled = true;
        return true;
    }
    return false;
}

TMessageHook *InstallMessageHook(QObject *target, TMessageHandler handler) {
    if (target == nullptr)
        return nullptr;
    // Parented to target, so it is destroyed with it.
    return new TMessageHook(target, std::move(handler));
}

quintptr WindowHandle(const QObject *window) {
    return reinterpret_cast<quintptr>(window);
}

QWidget *WindowFromHandle(quintptr handle) {
    if (handle == 0)
        return nullptr;
    // Only a handle that names a live widget is turned back into a pointer.
    const QWidgetList widgets = QApplication::allWidgets();
    // A linear search over all live widgets, so the handle of a deleted widget yields nullptr.
    for (QWidget *widget : widgets) {
        if (reinterpret_cast<quintptr>(widget) == handle)
            return widget;
    }
    return nullptr;
}
