// Export of the layout designer library.
//
// The client unloads the library as soon as the export returns, so before it
// returns the export frees everything the library's code made that would
// otherwise outlive the call: the window itself, notes still on the screen
// (their close timers would run code that is gone) and deferred deletions.
// Where the process keeps a reference into the library that cannot be taken
// back (a type registered with Qt's meta-type registry by this library first,
// or the data connection's clean-up at exit), the library stays mapped until
// the process ends instead of being unloaded.
#include "ClientConnection.h"
#include "LayoutsmithExports.h"
#include "LayoutsmithForm.h"
#include "MBForm.h"
#include "messages/MessageWindow.h"

#include <QApplication>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>

#define LAYOUTSMITH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The file this code was loaded from and where it is mapped.
Dl_info LibraryInfo() {
    Dl_info info{};
    dladdr(reinterpret_cast<const void *>(&LibraryInfo), &info);
    return info;
}

bool InThisLibrary(const void *address) {
    Dl_info info{};
    return address != nullptr && dladdr(address, &info) != 0 &&
           info.dli_fbase == LibraryInfo().dli_fbase;
}

// Deletes the top-level windows whose class is this library's own.
void FreeLibraryWindows() {
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (InThisLibrary(widget->metaObject()))
            windows.append(widget);
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Qt warns about every id it does not know; the search below asks for such
// ids on purpose.
QtMessageHandler PreviousHandler = nullptr;

void QuietUnknownTypeHandler(QtMsgType type, const QMessageLogContext &context,
                             const QString &message) {
    if (message.startsWith(QLatin1String("Trying to construct an instance of an invalid type")))
        return;
    if (PreviousHandler != nullptr)
        PreviousHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Whether Qt's meta-type registry holds a type description of this library.
// Custom type ids are handed out from QMetaType::User + 1 on; a short run of
// unused ids ends the search.
bool RegistryRefersToLibrary() {
    constexpr int UnusedRun = 8;
    PreviousHandler = qInstallMessageHandler(QuietUnknownTypeHandler);
    bool found = false;
    int unused = 0;
    for (int id = QMetaType::User + 1; unused < UnusedRun && !found; ++id) {
        const QMetaType type(id);
        if (!type.isValid()) {
            ++unused;
            continue;
        }
        unused = 0;
        found = InThisLibrary(type.iface());
    }
    qInstallMessageHandler(PreviousHandler);
    return found;
}

// Keeps the library mapped for the rest of the process when something the
// process keeps points into it.
void StayLoadedIfReferenced() {
    if (!RegistryRefersToLibrary() && !HasConnection())
        return;
    const Dl_info info = LibraryInfo();
    if (info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

int RunLayoutsmith(std::uintptr_t appHandle, std::uintptr_t mainWindow, bool userMode,
                   const char16_t *mappingFile) {
    int result = QDialog::Rejected;
    RunDesignerAction([&] {
        QPointer<TFrmLayoutsmith> window =
            new TFrmLayoutsmith(WindowFromHandle(appHandle), mainWindow, userMode);
        if (mappingFile != nullptr && *mappingFile != u'\0')
            window->Open(QString::fromUtf16(mappingFile));
        result = ExecModal(window);
        delete window.data();
    });
    FreeLibraryWindows();
    StayLoadedIfReferenced();
    return result;
}

} // namespace

LAYOUTSMITH_EXPORT int ShowLayoutsmith(std::uintptr_t appHandle, std::uintptr_t mainWindow,
                                       bool userMode) {
    return RunLayoutsmith(appHandle, mainWindow, userMode, nullptr);
}

LAYOUTSMITH_EXPORT int ShowLayoutsmithFile(std::uintptr_t appHandle, std::uintptr_t mainWindow,
                                           bool userMode, const char16_t *mappingFile) {
    return RunLayoutsmith(appHandle, mainWindow, userMode, mappingFile);
}
