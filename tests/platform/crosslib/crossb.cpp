// Test library B: reaches windows made elsewhere only through messages,
// properties by name and class names.
#include "CmAPI.h"
#include "CmWindowAPI.h"

#include <QWidget>

namespace {
QString LastResult;
}

// Passes the application path on to SetAppPath.
extern "C" Q_DECL_EXPORT void crossb_set_app_path(const char16_t *path) {
    SetAppPath(QString::fromUtf16(path));
}

extern "C" Q_DECL_EXPORT qintptr crossb_set_property(quintptr handle, const char16_t *name,
                                                     const char16_t *value) {
    // Sets a property by sending its name and value as a CMM_SETPROPERTY message, and returns the
    // window's answer.
    return SendTextPairMessage(WindowFromHandle(handle), CMM_SETPROPERTY, QString::fromUtf16(name),
                               QString::fromUtf16(value));
}

extern "C" Q_DECL_EXPORT const char16_t *crossb_read_property(quintptr handle,
                                                              const char16_t *name) {
    // LastResult keeps the text alive after the call returns, so the pointer stays valid until the
    // next read.
    LastResult = PublishedPropertyText(WindowFromHandle(handle), QString::fromUtf16(name));
    return reinterpret_cast<const char16_t *>(LastResult.utf16());
}

extern "C" Q_DECL_EXPORT qintptr crossb_send_to_main(const char16_t *text) {
    // Sends the text as CMM_ADDNODE to whichever window FindMainWindow returns, and gives back the
    // answer.
    return SendTextMessage(FindMainWindow(), CMM_ADDNODE, QString::fromUtf16(text));
}

extern "C" Q_DECL_EXPORT quintptr crossb_find_main() {
    return WindowHandle(FindMainWindow());
}

// Returns 1 only for a known handle whose window inherits the named class, and 0 otherwise, so C
// callers get a plain int.
extern "C" Q_DECL_EXPORT int crossb_inherits(quintptr handle, const char *className) {
    QWidget *window = WindowFromHandle(handle);
    return window != nullptr && window->inherits(className) ? 1 : 0;
}
