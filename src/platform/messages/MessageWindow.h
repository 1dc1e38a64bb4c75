#pragma once

// Ways for a window or any other object to answer window messages.

#include "WindowMessage.h"

#include <QObject>
#include <functional>

// A window class that answers messages in WndProc. Use it as the base of a
// form or control: class TFrmX : public TMessageWindow<QDialog> { Q_OBJECT ... }.
template <class Base> class TMessageWindow : public Base {
public:
    using Base::Base;

protected:
    // Answers a message: sets message.Result and returns true when the message
    // was handled; false hands it to the default handling.
    virtual bool WndProc(TMessage &message) {
        Q_UNUSED(message);
        return false;
    }

    bool event(QEvent *event) override {
        if (TMessageEvent *messageEvent = AsMessageEvent(event)) {
            if (!messageEvent->Handled && WndProc(messageEvent->Message))
                messageEvent->Handled = true;
            return messageEvent->Handled;
        }
        return Base::event(event);
    }
};

// A handler installed on an object from outside: returns true when it handled
// the message (and set its Result).
using TMessageHandler = std::function<bool(QObject *receiver, TMessage &message)>;

// The event filter behind InstallMessageHook; a child of the object it watches.
class TMessageHook : public QObject {
public:
    TMessageHook(QObject *target, TMessageHandler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMessageHandler FHandler;
};

// Lets handler answer the messages sent to target before the target's own
// handling. The hook lives as long as the target or until it is deleted.
TMessageHook *InstallMessageHook(QObject *target, TMessageHandler handler);

// A window handle as it crosses a library boundary, and back. WindowFromHandle
// returns nullptr for a handle that is not a live widget of this process.
quintptr WindowHandle(const QObject *window);
QWidget *WindowFromHandle(quintptr handle);
