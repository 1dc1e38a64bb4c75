/*
 * Decides, for each typed character, whether an edit with a given input limit takes it, and
 * swallows the rejected ones with a beep. Forbidden characters are refused under every limit.
 * Other non-alphanumeric characters pass, while letters, digits and "." are checked against the
 * limit and the edit's current text.
 */
#include "CmKeyFilter.h"

#include "CmWindowAPI.h"

namespace {

bool IsAsciiLetter(int key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

bool IsAsciiDigit(int key) {
    return key >= '0' && key <= '9';
}

} // namespace

bool IsForbiddenKey(int key) {
    switch (key) {
    case ' ':
    case '%':
    case '\'':
    case '*':
    case '+':
    case ',':
    case '<':
    case '=':
    case '>':
    case '?':
        return true;
    default:
        return false;
    }
}

bool LimitedKeyAccepted(int key, TLimitType limitType, const QString &text) {
    if (IsForbiddenKey(key))
        return false;
    const bool letter = IsAsciiLetter(key);
    const bool digit = IsAsciiDigit(key);
    const bool stop = key == '.';
    if (!letter && !digit && !stop)
        return true;

    switch (limitType) {
    case ltLetter:
        return letter;
    case ltInt:
        if (!digit)
            return false;
        // A leading zero is refused: "0" typed into an empty edit fails, but typed after "5" it
        // passes.
        return key != '0' || !text.isEmpty();
    case ltFloat:
    case ltMoney:
        if (letter)
            return false;
        if (stop)
            return !text.isEmpty() && !text.contains(QLatin1Char('.'));
        return true;
    case ltNone:
    default:
        return true;
    }
}

void FilterLimitedKey(int &key, TLimitType limitType, const QString &text) {
    if (key != 0 && !LimitedKeyAccepted(key, limitType, text))
        RejectKey(key);
}
