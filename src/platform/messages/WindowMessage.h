#pragma once

// Window messages: a number with two word-sized parameters and a result,
// delivered synchronously to a QObject as a custom event.
//
// The event type is a fixed number compiled into every deliverable, so that a
// message sent by code in one shared library is recognised by a window made
// in another (each library holds its own copy of these classes; only the
// event type number and the layout of TMessageEvent are shared).
//
// A receiver handles messages in one of three ways:
//  - derive from TMessageWindow<Base> and override WndProc (see MessageWindow.h);
//  - override QObject::event and test the event with AsMessageEvent;
//  - install a message hook (InstallMessageHook) on any object.
// A message nobody handles goes to DefaultWindowProc, which knows the few
// platform messages the system relies on (WM_NEXTDLGCTL).

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QtGlobal>

// The platform messages the system uses besides its own numbers.
constexpr quint32 WM_NEXTDLGCTL = 0x0028; // 40: wParam 0 next control, 1 previous control
constexpr quint32 WM_COPYDATA = 0x004A;   // 74: lParam points to a TCopyDataStruct
constexpr quint32 WM_COMMAND = 0x0111;    // 273: notification code in the high word of wParam

// The fixed event type of window messages; the same in every deliverable.
constexpr QEvent::Type MessageEventType = static_cast<QEvent::Type>(45000);

// One message with its parameters and the receiver's reply.
struct TMessage {
    quint32 Msg = 0;
    quintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// The copy-data block of WM_COPYDATA: a tag, the size of the data in bytes
// and a pointer to the data, valid for the duration of the call.
struct TCopyDataStruct {
    quintptr dwData = 0;
    quint32 cbData = 0;
    const void *lpData = nullptr;
};

// The event that carries a message. Handled is set by whoever answers it;
// Result is the reply returned to the sender.
class TMessageEvent : public QEvent {
public:
    TMessageEvent(quint32 msg, quintptr wParam, qintptr lParam);

    TMessage Message;
    bool Handled = false;
};

// The message event behind an event, or nullptr when it is some other event.
TMessageEvent *AsMessageEvent(QEvent *event);

// Sends a message to a receiver and returns its reply; 0 when the receiver is
// missing or nobody answers. Exceptions raised by the receiver propagate.
qintptr SendWindowMessage(QObject *receiver, quint32 msg, quintptr wParam = 0, qintptr lParam = 0);

// Default handling of a message that no handler answered: WM_NEXTDLGCTL moves
// the focus to the next (wParam 0) or previous (wParam non-zero) control of
// the receiving widget's window. Returns the reply.
qintptr DefaultWindowProc(QObject *receiver, TMessage &message);

// Moves the focus of a widget's window to the next or previous control in tab
// order, starting from the window's focus widget; false when nothing moved.
bool FocusNextPrevControl(QWidget *widget, bool next);

// The words of a parameter (a WM_COMMAND wParam carries the notification code
// in its high word and the control id in its low word).
constexpr quint16 LoWord(quintptr value) {
    return quint16(value & 0xFFFF);
}
constexpr quint16 HiWord(quintptr value) {
    return quint16((value >> 16) & 0xFFFF);
}
constexpr quintptr MakeWParam(quint16 low, quint16 high) {
    return (quintptr(high) << 16) | quintptr(low);
}

// Text parameters: a zero-terminated UTF-16 text passed as a message parameter.
inline quintptr TextParam(const QString &text) {
    return reinterpret_cast<quintptr>(text.utf16());
}
// The text a parameter points to; an empty text for a null parameter.
QString ParamText(quintptr param);
