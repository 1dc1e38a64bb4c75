#pragma once

// Helpers that talk to windows: sending messages to a control's owner or to the
// client's main window, the focus keys, published properties by name, the
// texts carried by message parameters and finding a top-level window by its
// window class name.
//
// A window carries its window class name in the dynamic property named by
// WindowClassProperty (set with SetWindowClassName); FindWindowByClassName
// walks the application's top-level widgets for the one carrying a name. The
// property is looked up by name, so a window made in one library is found from
// another.

#include "CmMessages.h"
#include "messages/MessageWindow.h"

#include <QPair>
#include <QPoint>
#include <QString>
#include <QVariant>

class QKeyEvent;
class QObject;
class QWidget;

// ---------------------------------------------------------------- owner and focus

// The window a control belongs to: the top-level widget above it, or nullptr
// when the control is not a widget or is itself a top-level window.
QWidget *OwnerWindowOf(QObject *control);

// Sends a message to the control's owner window and returns the reply; -1 when
// the owner is missing or the sending raises an error.
qintptr SendToOwner(QObject *control, quint32 msg, quintptr wParam = 0, qintptr lParam = 0);

// Enter (13) asks the owner to move the focus to the next control and is
// swallowed (key set to 0). Other keys stay untouched.
void EnterToNextControl(QObject *control, int &key);
// Page Down (34) moves the focus to the next control, Page Up (33) to the
// previous one; both are then swallowed (code set to 0).
void PageKeyToFocus(QObject *control, int &virtualKey);
// Moves the focus on a Page Down or Page Up press as PageKeyToFocus does and
// accepts the event; true when the key was used that way, false for other keys
// (and a null event), which the control then handles itself.
bool HandlePageKey(QWidget *control, QKeyEvent *event);
// Moves the focus on to the next control on Enter as EnterToNextControl does
// and accepts the event; true when the key was Enter, false otherwise (and for
// a null event).
bool HandleEnterKey(QWidget *control, QKeyEvent *event);
// Swallows the key and sounds the default beep.
void RejectKey(int &key);

// The character code of a key press as the key helpers see it (13 for Enter
// and Return, otherwise the first character typed; 0 for none).
int KeyCharOf(const QKeyEvent *event);
// The virtual-key code of a key press (13 Enter, 33 Page Up, 34 Page Down,
// 46 Delete, letters and digits as their upper-case character); 0 for others.
int VirtualKeyOf(const QKeyEvent *event);

// ---------------------------------------------------------------- published properties

// Whether the object's class publishes a property of that name, ignoring case.
bool HasPublishedProperty(const QObject *object, const QString &name);
// The exact name of a published property matched ignoring case; empty when none.
QString PublishedPropertyName(const QObject *object, const QString &name);
// Sets a published property (name ignoring case) from its text form, converted
// to the property's type ("-1", "1", "true" are true for Booleans). False when
// the object has no such writable property or the text does not convert; the
// property then keeps its value.
bool SetPublishedProperty(QObject *object, const QString &name, const QString &text);
// The text form of a published property (name ignoring case); empty when none.
QString PublishedPropertyText(const QObject *object, const QString &name);
// Answers CMM_SETPROPERTY for a window: sets the property named by wParam from
// the text in lParam when the window publishes it. Reply 1 when set, else 0.
qintptr SetPropertyByMessage(QObject *window, const TMessage &message);

// ---------------------------------------------------------------- message texts

// The text that the message's lParam points to (empty for none).
QString LParamText(const TMessage &message);
// The texts that wParam and lParam point to.
QPair<QString, QString> WParamLParamTexts(const TMessage &message);
// The text of a WM_COPYDATA message: the UTF-16 text in the copy-data block,
// ending at its size or at its first zero character.
QString CopyDataText(const TMessage &message);

// Sends the message with the text as lParam and wParam as given.
qintptr SendTextMessage(QObject *window, quint32 msg, const QString &text, quintptr wParam = 0);
// Sends the message with text1 as wParam and text2 as lParam.
qintptr SendTextPairMessage(QObject *window, quint32 msg, const QString &text1,
                            const QString &text2);
// Sends WM_COPYDATA with the text (and its terminating zero) as the data.
qintptr SendCopyDataText(QObject *window, const QString &text, quintptr tag = 0);

// ---------------------------------------------------------------- windows by class name

// Name of the dynamic property that carries a window's window class name.
inline constexpr char WindowClassProperty[] = "cmWindowClassName";

// Gives a window its window class name (cut to WindowClassNameMax characters).
void SetWindowClassName(QWidget *window, const QString &className);
QString WindowClassNameOf(const QWidget *window);
// The first top-level widget carrying the window class name (ignoring case);
// nullptr for none or an empty name.
QWidget *FindWindowByClassName(const QString &className);

// Default of [Config] MainWindow.
inline constexpr char DefaultMainWindowClass[] = "{858F0386-C209-4963-B2FC-66A2B9259223}";

// The window class name of the client's main window: [Config] MainWindow, cut
// to WindowClassNameMax characters.
QString MainWindowClassName();
// The client's main window in this process, or nullptr.
QWidget *FindMainWindow();
// Sends a message to FindMainWindow(); 0 when there is none.
qintptr SendToMainWindow(quint32 msg, quintptr wParam = 0, qintptr lParam = 0);

// ---------------------------------------------------------------- mouse

// The point of a mouse message: x = low 16 bits, y = high 16 bits of lParam.
QPoint MousePoint(const TMessage &message);
// lParam of a mouse message at a point.
qintptr MakePointParam(const QPoint &point);
