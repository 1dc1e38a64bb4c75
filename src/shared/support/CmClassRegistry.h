#pragma once

// Window classes registered by name: the virtual constructor. A module window
// is made from the class name the module catalogue gives, with its owner (the
// parent widget, nullptr for the application) and the module code. Each
// program and library keeps its own registry. Names compare ignoring case.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

using TWindowFactory = std::function<QWidget *(QWidget *owner, const QString &moduleCode)>;

// Registers (or replaces) the factory of a window class; an empty name or
// factory is ignored.
void RegisterWindowClass(const QString &className, TWindowFactory factory);
// Registers a QWidget class T with a constructor T(QWidget *owner, const QString &moduleCode)
// under its own class name.
template <class T> void RegisterWindowClass() {
    RegisterWindowClass(
        QString::fromLatin1(T::staticMetaObject.className()),
        [](QWidget *owner, const QString &code) -> QWidget * { return new T(owner, code); });
}
void UnregisterWindowClass(const QString &className);
bool IsWindowClassRegistered(const QString &className);
// The registered class names in registration order.
QStringList RegisteredWindowClasses();
// Makes a window of a registered class; nullptr for an unknown class name.
QWidget *CreateWindowByClassName(const QString &className, QWidget *owner,
                                 const QString &moduleCode);
