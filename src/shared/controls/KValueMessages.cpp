#include "KValueMessages.h"

#include <algorithm>
#include <cstring>

qintptr WriteValueReply(quintptr buffer, const QString &text, int maxLength) {
    if (buffer == 0 || maxLength < 0)
        return 0;
    qsizetype length = std::min<qsizetype>(text.size(), maxLength);
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    auto *target = reinterpret_cast<char16_t *>(buffer);
    std::memcpy(target, text.utf16(), static_cast<size_t>(length) * sizeof(char16_t));
    target[length] = 0;
    return length;
}
