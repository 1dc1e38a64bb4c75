#pragma once

// The value messages that every entry control answers (CMM_SETVALUE,
// CMM_GETVALUE, CMM_CLEARVALUE, CMM_SETREQUIRED, CMM_CHECKVALUE): the reply of
// the get-value message (the text, cut to a limit, copied into the caller's
// buffer with a terminating zero) and the answering of the set, get, clear and
// check messages from a control's own small callables.

#include "CmMessages.h"
#include "CmWindowAPI.h"

#include <QString>
#include <QtGlobal>
#include <type_traits>

// Longest text a control copies for CMM_GETVALUE; the buffer holds one more
// character for the terminating zero.
constexpr int ValueReplyMax = 128;
// The memo copies longer texts.
constexpr int MemoValueReplyMax = 512;

// How many of the first maxLength characters of text can be taken without
// splitting a surrogate pair: maxLength, one fewer where the cut would fall
// inside a pair, the whole length when the text is shorter; 0 for a negative
// maxLength.
qsizetype WholeCharactersLength(const QString &text, qsizetype maxLength);

// Copies at most maxLength characters of text and a terminating zero into the
// UTF-16 buffer at the address buffer; returns the number of characters
// copied. A surrogate pair is never cut in half. A null buffer receives
// nothing and gives 0.
qintptr WriteValueReply(quintptr buffer, const QString &text, int maxLength = ValueReplyMax);

// Where a control finds the parameters of the value messages.
struct TValueMessageForm {
    // Longest text copied for CMM_GETVALUE.
    int ReplyMax = ValueReplyMax;
    // The reply buffer of CMM_GETVALUE is in lParam (the check box) instead of
    // wParam.
    bool BufferInLParam = false;
};

// The check of a control whose value is always valid.
inline constexpr auto AlwaysValid = [] { return true; };

// Answers CMM_SETVALUE, CMM_GETVALUE, CMM_CLEARVALUE and CMM_CHECKVALUE with
// the control's callables and gives true; gives false for every other message
// (the control's own ones):
// - get: QString() — the value, written into the reply buffer (result = length);
// - set: void(const QString &) taking the text lParam points to, or
//   void(qintptr) taking lParam itself (the check box's number); result 0;
// - clear: void(), result 0; nullptr when the control leaves CMM_CLEARVALUE
//   unanswered;
// - check: bool() — whether the value is valid; result 1 when it is, else 0.
template <typename Get, typename Set, typename Clear, typename Check>
bool AnswerValueMessage(TMessage &message, Get &&get, Set &&set, Clear &&clear, Check &&check,
                        TValueMessageForm form = {}) {
    switch (message.Msg) {
    case CMM_SETVALUE:
        if constexpr (std::is_invocable_v<Set &, const QString &>)
            set(LParamText(message));
        else
            set(message.LParam);
        message.Result = 0;
        return true;
    case CMM_GETVALUE: {
        const quintptr buffer =
            form.BufferInLParam ? static_cast<quintptr>(message.LParam) : message.WParam;
        message.Result = WriteValueReply(buffer, get(), form.ReplyMax);
        return true;
    }
    case CMM_CLEARVALUE:
        if constexpr (std::is_null_pointer_v<std::remove_cvref_t<Clear>>) {
            return false;
        } else {
            clear();
            message.Result = 0;
            return true;
        }
    case CMM_CHECKVALUE:
        message.Result = check() ? 1 : 0;
        return true;
    default:
        return false;
    }
}
