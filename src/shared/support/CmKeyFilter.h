#pragma once

// Input limits of the labelled edit and the key filter that applies them.

#include <QObject>
#include <QString>

namespace CmLimits {
Q_NAMESPACE

// What an edit accepts: anything, letters only, whole numbers, decimals, money.
enum TLimitType { ltNone = 0, ltLetter = 1, ltInt = 2, ltFloat = 3, ltMoney = 4 };
Q_ENUM_NS(TLimitType)

} // namespace CmLimits

using CmLimits::TLimitType;
using enum CmLimits::TLimitType;

// Characters no entry control takes, whatever its limit: they would break the
// statements built from the entered values.
bool IsForbiddenKey(int key);

// Whether a typed character passes the limit, given the edit's whole current
// text. Keys that are neither ASCII letters, digits nor "." always pass unless
// they are forbidden.
bool LimitedKeyAccepted(int key, TLimitType limitType, const QString &text);

// The key filter of the labelled edit: a character that does not pass is
// swallowed with a beep (RejectKey); the key is 0 afterwards.
void FilterLimitedKey(int &key, TLimitType limitType, const QString &text);
