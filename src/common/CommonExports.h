#pragma once

// The exports of the common services library (libcommon.so), for the
// programs and libraries that link it.
//
// Texts cross as zero-terminated UTF-16; a text the library returns belongs to
// it and stays valid until the next call of the same export, so the caller
// copies it at once. No C++ exception leaves an export: a failure of a direct
// export (a server or statement error in Login's log line, LogOut, SetMenus,
// AddLog, ClearExpiredLog; anything unexpected in the others) ends that
// export with its failure result and leaves the error's text for
// CommonLastError, which every export clears when it starts. A host turns it
// into its own error with RaiseCommonError.

#include <cstdint>

class TKTreeView;

extern "C" {

// Sets the library up for its host (again on every call): reloads the message
// table from config.ini in the host program's folder. The handle is not
// needed here, since the library's windows share the host's application.
void InitCommonDLL(std::uintptr_t appHandle);
// Shows the login window modally; true when a user logged in, also when the
// log line of the login then failed (CommonLastError tells).
bool Login();
// Clears the logged-in mark of the user and logs " 退出系统".
void LogOut();
const char16_t *GetUserId();
const char16_t *GetUserName();
// A value of config.ini (at most 64 characters), or the default.
const char16_t *GetConfig(const char16_t *section, const char16_t *key, const char16_t *def);
// Writes a value of config.ini; false when it cannot be written.
bool SetConfig(const char16_t *section, const char16_t *key, const char16_t *value);
int ModifyPassword();
void ShowSplashWindow();
void CloseSplashWindow();
int ShowAboutWindow();
int ShowRightManager();
int ShowUserManager();
int ShowLogViewer();
// Shows the configured text of a code: 6 when a question was answered yes,
// otherwise 7.
int MsgBox(std::uintptr_t owner, int code);
// The filter built in the composite search window; empty when none was built.
const char16_t *ShowSearchWindow(const char16_t *mappingFile);
// Replaces the nodes of the caller's tree (a pointer to the variable that
// holds it) by the menus of the logged-in user.
void SetMenus(TKTreeView **tree);
void AddLog(const char16_t *text);
void ClearExpiredLog();
// The error that ended the last export call; empty when it succeeded.
const char16_t *CommonLastError();

} // extern "C"

// The modal results of the window exports.
constexpr int CommonModalOk = 1;
constexpr int CommonModalCancel = 2;

#if __has_include("CmErrors.h")
#include "CmErrors.h"

#include <QString>

// Raises the last error of the common library as the host's own ECmError, so
// that it reaches the host's error display; nothing when there is none.
inline void RaiseCommonError() {
    const char16_t *text = CommonLastError();
    if (text != nullptr && *text != u'\0')
        throw ECmError(QString::fromUtf16(text));
}

// A text the library returned, copied at once (empty for none).
inline QString CommonResultText(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}
// A text handed to the library, valid while `text` lives unchanged.
inline const char16_t *CommonArgument(const QString &text) {
    return reinterpret_cast<const char16_t *>(text.utf16());
}
// A value of config.ini through GetConfig.
inline QString CommonConfigValue(const char *section, const char *key,
                                 const QString &def = QString()) {
    const QString sectionText = QString::fromLatin1(section);
    const QString keyText = QString::fromLatin1(key);
    return CommonResultText(
        GetConfig(CommonArgument(sectionText), CommonArgument(keyText), CommonArgument(def)));
}
#endif
