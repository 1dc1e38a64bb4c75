/*
 * Keeps one process-wide list of class names and their factories, searched linearly by name
 * ignoring case, and makes windows by name through it. Registering a name that is already present
 * replaces its factory in place, so each name appears once and the list keeps the order of first
 * registration.
 */
#include "CmClassRegistry.h"

#include <QList>
#include <QPair>

namespace {

using TEntry = QPair<QString, TWindowFactory>;

QList<TEntry> &Registry() {
    // A function-local static is built on its first call, so registrations made during the static
    // initialisation of other files still find a ready list.
    static QList<TEntry> registry;
    return registry;
}

qsizetype IndexOf(const QString &className) {
    const QList<TEntry> &registry = Registry();
    for (qsizetype i = 0; i < registry.size(); ++i) {
        if (registry.at(i).first.compare(className, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

void RegisterWindowClass(const QString &className, TWindowFactory factory) {
    if (className.isEmpty() || !factory)
        return;
    const qsizetype index = IndexOf(className);
    // Replacing keeps the first spelling of the name: registering "tform" after "TForm" leaves
    // "TForm" listed.
    if (index >= 0)
        Registry()[index].second = std::move(factory);
    else
        Registry().append({className, std::move(factory)});
}

void UnregisterWindowClass(const QString &className) {
    const qsizetype index = IndexOf(className);
    if (index >= 0)
        Registry().removeAt(index);
}

bool IsWindowClassRegistered(const QString &className) {
    return IndexOf(className) >= 0;
}

QStringList RegisteredWindowClasses() {
    QStringList names;
    for (const TEntry &entry : Registry())
        names.append(entry.first);
    return names;
}

QWidget *CreateWindowByClassName(const QString &className, QWidget *owner,
                                 const QString &moduleCode) {
    const qsizetype index = IndexOf(className);
    if (index < 0)
        return nullptr;
    return Registry().at(index).second(owner, moduleCode);
}
