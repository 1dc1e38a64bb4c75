/*
 * Connects controls to the window-message layer. It moves focus on Enter and page keys, sets and
 * reads Qt properties from text, passes texts as message parameters, finds top-level windows by a
 * stored class name and packs mouse points. SendToOwner is the common path for controls: it
 * resolves the control's top-level window and sends there, turning a missing owner or a thrown
 * exception into -1. Texts cross as pointers to local copies that live through the synchronous
 * SendWindowMessage call.
 */
#include "CmWindowAPI.h"

#include "CmAPI.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QWidget>
#include <exception>

// ---------------------------------------------------------------- owner and focus

QWidget *OwnerWindowOf(QObject *control) {
    // A widget that is itself a window has no owner, so keys typed in a top-level widget are not
    // forwarded.
    if (control == nullptr || !control->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(control);
    if (widget->isWindow())
        return nullptr;
    return widget->window();
}

qintptr SendToOwner(QObject *control, quint32 msg, quintptr wParam, qintptr lParam) {
    QWidget *owner = OwnerWindowOf(control);
    if (owner == nullptr)
        return -1;
    // Exceptions from the receiving handler stop here so they cannot leave a key handler, and the
    // caller sees -1 just as for a missing owner.
    try {
        return SendWindowMessage(owner, msg, wParam, lParam);
    } catch (...) {
        return -1;
    }
}

void EnterToNextControl(QObject *control, int &key) {
    if (key != VK_RETURN)
        return;
    // WM_NEXTDLGCTL with wParam 0 asks the owner to focus the next control. The key becomes 0 so
    // the caller does not treat Enter again.
    SendToOwner(control, WM_NEXTDLGCTL, 0, 0);
    key = 0;
}

void PageKeyToFocus(QObject *control, int &virtualKey) {
    if (virtualKey == VK_NEXT) {
        SendToOwner(control, WM_NEXTDLGCTL, 0, 0);
        virtualKey = 0;
    } else if (virtualKey == VK_PRIOR) {
        // wParam 1 steps focus back, so Page Up goes to the previous control and Page Down to the
        // next.
        SendToOwner(control, WM_NEXTDLGCTL, 1, 0);
        virtualKey = 0;
    }
}

bool HandlePageKey(QWidget *control, QKeyEvent *event) {
    int virtualKey = VirtualKeyOf(event);
    if (virtualKey != VK_NEXT && virtualKey != VK_PRIOR)
        return false;
    PageKeyToFocus(control, virtualKey);
    // Accepting the event keeps the page key from reaching the parent widget after focus has
    // moved.
    event->accept();
    return true;
}

bool HandleEnterKey(QWidget *control, QKeyEvent *event) {
    // KeyCharOf maps both Return and keypad Enter to VK_RETURN, so either key moves focus.
    int key = KeyCharOf(event);
    if (key != VK_RETURN)
        return false;
    EnterToNextControl(control, key);
    event->accept();
    return true;
}

void RejectKey(int &key) {
    key = 0;
    QApplication::beep();
}

int KeyCharOf(const QKeyEvent *event) {
    if (event == nullptr)
        return 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return VK_RETURN;
    const QString text = event->text();
    // Only the first character of the event text counts. A key without text, such as an arrow,
    // gives 0.
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

int VirtualKeyOf(const QKeyEvent *event) {
    if (event == nullptr)
        return 0;
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        break;
    }
    // Qt's codes for 0-9 and A-Z equal their ASCII codes, which the virtual keys use too, so they
    // pass through unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    return 0;
}

// ---------------------------------------------------------------- published properties

namespace {

int PropertyIndex(const QObject *object, const QString &name) {
    if (object == nullptr || name.isEmpty())
        return -1;
    // The most derived class wins, as a property redeclared by a subclass
    // hides the one of its base (the controls' Width hides QWidget's width).
    const QMetaObject *meta = object->metaObject();
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

bool HasPublishedProperty(const QObject *object, const QString &name) {
    return PropertyIndex(object, name) >= 0;
}

QString PublishedPropertyName(const QObject *object, const QString &name) {
    const int index = PropertyIndex(object, name);
    if (index < 0)
        return {};
    return QString::fromLatin1(object->metaObject()->property(index).name());
}

bool SetPublishedProperty(QObject *object, const QString &name, const QString &text) {
    const int index = PropertyIndex(object, name);
    if (index < 0)
        return false;
    const QMetaProperty property = object->metaObject()->property(index);
    if (!property.isWritable())
        return false;
    QVariant value;
    const QMetaType type = property.metaType();
    // Any integer text sets the bool by whether it is non-zero ("2" true, "0" false). "true" and
    // "false" in any case are also taken, and an empty text means false. Any other text is refused
    // and leaves the property as it was.
    if (type.id() == QMetaType::Bool) {
        const QString t = text.trimmed();
        bool isNumber = false;
        const qlonglong number = t.toLongLong(&isNumber);
        if (isNumber)
            value = number != 0;
        else if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            value = true;
        else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            value = false;
        else
            return false;
    } else if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        bool ok = false;
        // An enum takes either its number or its key name, and the result must be a defined value:
        // "7" is refused for an enum without 7.
        int number = text.trimmed().toInt(&ok);
        if (!ok)
            number = enumerator.keyToValue(text.trimmed().toLatin1().constData(), &ok);
        if (!ok || enumerator.valueToKey(number) == nullptr)
            return false;
        value = number;
    } else {
        value = text;
        if (type.id() != QMetaType::QString) {
            // The text is converted to the property's own type. Types that QVariant cannot build
            // from a string are refused here.
            if (!value.convert(type))
                return false;
            // QVariant turns unparsable numbers into 0; refuse them instead.
            if (type.id() == QMetaType::Int || type.id() == QMetaType::LongLong ||
                type.id() == QMetaType::UInt || type.id() == QMetaType::Double) {
                bool ok = false;
                // The double parse only tests whether the text is a number; the value written is
                // the one that convert produced.
                text.trimmed().toDouble(&ok);
                if (!ok)
                    return false;
            }
        }
    }
    return property.write(object, value);
}

QString PublishedPropertyText(const QObject *object, const QString &name) {
    const int index = PropertyIndex(object, name);
    if (index < 0)
        return {};
    const QVariant value = object->metaObject()->property(index).read(object);
    // Booleans read back as "True" or "False", texts that SetPublishedProperty accepts again.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

qintptr SetPropertyByMessage(QObject *window, const TMessage &message) {
    const auto [name, text] = WParamLParamTexts(message);
    // The reply is 1 when the named property took the lParam text, and 0 for an unknown, read-only
    // or unparsable case.
    return SetPublishedProperty(window, name, text) ? 1 : 0;
}

// ---------------------------------------------------------------- message texts

QString LParamText(const TMessage &message) {
    return ParamText(quintptr(message.LParam));
}

QPair<QString, QString> WParamLParamTexts(const TMessage &message) {
    return {ParamText(message.WParam), ParamText(quintptr(message.LParam))};
}

QString CopyDataText(const TMessage &message) {
    const auto *block = reinterpret_cast<const TCopyDataStruct *>(message.LParam);
    if (block == nullptr || block->lpData == nullptr)
        return {};
    const auto *chars = static_cast<const char16_t *>(block->lpData);
    // A cbData of 0 means the size is unknown, so the text is read up to its terminating zero.
    if (block->cbData == 0)
        return QString::fromUtf16(chars);
    // Never read past the block: stop at its size or at the first zero.
    const qsizetype count = block->cbData / sizeof(char16_t);
    qsizetype length = 0;
    while (length < count && chars[length] != 0)
        ++length;
    return QString::fromUtf16(chars, length);
}

qintptr SendTextMessage(QObject *window, quint32 msg, const QString &text, quintptr wParam) {
    const QString copy = text; // keeps the characters alive and zero-terminated
    return SendWindowMessage(window, msg, wParam, qintptr(TextParam(copy)));
}

qintptr SendTextPairMessage(QObject *window, quint32 msg, const QString &text1,
                            const QString &text2) {
    const QString first = text1;
    // Both texts are copied for the same reason as in SendTextMessage: each must stay alive and
    // zero-terminated through the call.
    const QString second = text2;
    return SendWindowMessage(window, msg, TextParam(first), qintptr(TextParam(second)));
}

qintptr SendCopyDataText(QObject *window, const QString &text, quintptr tag) {
    const QString copy = text;
    TCopyDataStruct block;
    block.dwData = tag;
    // The size counts the terminating zero. For "abc" it is (3+1)*2 = 8 bytes, which CopyDataText
    // reads as four characters and stops at the zero.
    block.cbData = quint32((copy.size() + 1) * sizeof(char16_t));
    block.lpData = copy.utf16();
    // The block lives on the stack, so the receiver may use it only during this synchronous send.
    return SendWindowMessage(window, WM_COPYDATA, 0, reinterpret_cast<qintptr>(&block));
}

// ---------------------------------------------------------------- windows by class name

void SetWindowClassName(QWidget *window, const QString &className) {
    if (window == nullptr)
        return;
    // Names are cut to WindowClassNameMax (63) characters both here and in FindWindowByClassName,
    // so a longer name still matches after the cut.
    window->setProperty(WindowClassProperty, className.left(WindowClassNameMax));
}

QString WindowClassNameOf(const QWidget *window) {
    if (window == nullptr)
        return {};
    return window->property(WindowClassProperty).toString();
}

QWidget *FindWindowByClassName(const QString &className) {
    const QString name = className.left(WindowClassNameMax);
    if (name.isEmpty())
        return nullptr;
    // Only top-level widgets are searched, and the first match in the application's list wins.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (WindowClassNameOf(window).compare(name, Qt::CaseInsensitive) == 0)
            return window;
    }
    return nullptr;
}

QString MainWindowClassName() {
    // The class comes from [Config] MainWindow of config.ini, or DefaultMainWindowClass when the
    // file, section or key is missing.
    return ReadConfigValue(QStringLiteral("Config"), QStringLiteral("MainWindow"),
                           QString::fromLatin1(DefaultMainWindowClass), WindowClassNameMax);
}

QWidget *FindMainWindow() {
    return FindWindowByClassName(MainWindowClassName());
}

qintptr SendToMainWindow(quint32 msg, quintptr wParam, qintptr lParam) {
    QWidget *window = FindMainWindow();
    // Without a main window the reply is 0, not the -1 that SendToOwner gives.
    if (window == nullptr)
        return 0;
    return SendWindowMessage(window, msg, wParam, lParam);
}

// ---------------------------------------------------------------- mouse

QPoint MousePoint(const TMessage &message) {
    const auto bits = quint64(message.LParam);
    // The low 16 bits are x and the next 16 are y, read unsigned, so an x of -1 packed by
    // MakePointParam comes back as 65535.
    return QPoint(int(bits & 0xFFFF), int((bits >> 16) & 0xFFFF));
}

qintptr MakePointParam(const QPoint &point) {
    // Each coordinate is cut to 16 bits and y goes into the high word: (3, 5) gives 0x00050003.
    return qintptr((quint32(point.y() & 0xFFFF) << 16) | quint32(point.x() & 0xFFFF));
}
