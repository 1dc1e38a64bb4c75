// Exports of the common services library. Texts cross the library boundary as
// zero-terminated UTF-16; a returned text stays valid until the next call of
// the same export.
#include "CmAPI.h"

#include <QString>

#define COMMON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char16_t *keepText(QString &store, const QString &text) {
    store = text;
    return reinterpret_cast<const char16_t *>(store.utf16());
}

QString fromUtf16(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

COMMON_EXPORT const char16_t *GetConfig(const char16_t *section, const char16_t *key,
                                        const char16_t *def) {
    static thread_local QString result;
    return keepText(result, ReadConfigValue(fromUtf16(section), fromUtf16(key), fromUtf16(def)));
}

COMMON_EXPORT bool SetConfig(const char16_t *section, const char16_t *key, const char16_t *value) {
    return WriteConfigValue(fromUtf16(section), fromUtf16(key), fromUtf16(value));
}
