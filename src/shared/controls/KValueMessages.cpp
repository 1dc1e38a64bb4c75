/*
 * Builds the get-value reply: the text is cut to a limit, stepped back one unit where the cut
 * would split a surrogate pair, and copied with a terminating zero.
 */
#include "KValueMessages.h"

#include <cstring>

qsizetype WholeCharactersLength(const QString &text, qsizetype maxLength) {
    if (maxLength <= 0)
        return 0;
    if (maxLength >= text.size())
        return text.size();
    // Example: maxLength 4 with a high surrogate at index 3 gives 3, leaving the whole pair out.
    return text.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : maxLength;
}

qintptr WriteValueReply(quintptr buffer, const QString &text, int maxLength) {
    if (buffer == 0 || maxLength < 0)
        return 0;
    const qsizetype length = WholeCharactersLength(text, maxLength);
    auto *target = reinterpret_cast<char16_t *>(buffer);
    std::memcpy(target, text.utf16(), static_cast<size_t>(length) * sizeof(char16_t));
    target[length] = 0;
    return length;
}
