#pragma once

// The value messages that every entry control answers (CMM_SETVALUE,
// CMM_GETVALUE, CMM_CLEARVALUE, CMM_SETREQUIRED, CMM_CHECKVALUE) share the
// reply of the get-value message: the text, cut to a limit, copied into the
// caller's buffer with a terminating zero.

#include <QString>
#include <QtGlobal>

// Longest text a control copies for CMM_GETVALUE; the buffer holds one more
// character for the terminating zero.
constexpr int ValueReplyMax = 128;
// The memo copies longer texts.
constexpr int MemoValueReplyMax = 512;

// Copies at most maxLength characters of text and a terminating zero into the
// UTF-16 buffer at the address buffer; returns the number of characters
// copied. A surrogate pair is never cut in half. A null buffer receives
// nothing and gives 0.
qintptr WriteValueReply(quintptr buffer, const QString &text, int maxLength = ValueReplyMax);
