// Exports of the common services library. Every export runs its work through
// Guarded, so no C++ exception crosses the library boundary: an error ends
// the export with its failure result and is kept for CommonLastError.
#include "CmAPI.h"
#include "CmErrors.h"
#include "CommonExports.h"
#include "CommonSession.h"
#include "KTreeView.h"
#include "LogManager.h"
#include "LogViewer.h"
#include "ModifyPwd.h"
#include "Right.h"
#include "Search.h"
#include "Splash.h"
#include "UserManager.h"

#include <QString>
#include <exception>

#define COMMON_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(CommonModalOk == ModalResultOk && CommonModalCancel == ModalResultCancel);

namespace {

QString &LastError() {
    static QString text;
    return text;
}

const char16_t *KeepText(QString &store, const QString &text) {
    store = text;
    return reinterpret_cast<const char16_t *>(store.utf16());
}

QString FromUtf16(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Runs the body of an export: its result, or the failure result with the
// error's text kept for CommonLastError.
template <typename Result, typename Body> Result Guarded(Result failure, Body &&body) {
    LastError().clear();
    try {
        return body();
    } catch (const ECmError &error) {
        LastError() = error.message();
    } catch (const std::exception &error) {
        LastError() = QString::fromLocal8Bit(error.what());
    } catch (...) {
        LastError() = QStringLiteral("未知错误");
    }
    return failure;
}

template <typename Body> void GuardedVoid(Body &&body) {
    Guarded(0, [&] {
        body();
        return 0;
    });
}

} // namespace

COMMON_EXPORT void InitCommonDLL(std::uintptr_t) {
    GuardedVoid([] { InitCommon(); });
}

// A login that succeeded stays a success when its log line fails: the user
// is logged in (and marked), so the host must go on and, to show the error,
// reads CommonLastError.
COMMON_EXPORT bool Login() {
    bool accepted = false;
    GuardedVoid([&accepted] {
        accepted = ShowLoginWindow();
        if (accepted)
            WriteLoginLine();
    });
    return accepted;
}

COMMON_EXPORT void LogOut() {
    GuardedVoid([] { LogOutUser(); });
}

COMMON_EXPORT const char16_t *GetUserId() {
    static QString result;
    return KeepText(result, CommonSession().UserId);
}

COMMON_EXPORT const char16_t *GetUserName() {
    static QString result;
    return KeepText(result, CommonSession().UserName);
}

COMMON_EXPORT const char16_t *GetConfig(const char16_t *section, const char16_t *key,
                                        const char16_t *def) {
    static QString result;
    return Guarded(KeepText(result, FromUtf16(def)), [&] {
        return KeepText(result,
                        ReadConfigValue(FromUtf16(section), FromUtf16(key), FromUtf16(def)));
    });
}

COMMON_EXPORT bool SetConfig(const char16_t *section, const char16_t *key, const char16_t *value) {
    return Guarded(false, [&] {
        return WriteConfigValue(FromUtf16(section), FromUtf16(key), FromUtf16(value));
    });
}

COMMON_EXPORT int ModifyPassword() {
    return Guarded(CommonModalCancel, [] { return ShowModifyPwdWindow(); });
}

COMMON_EXPORT void ShowSplashWindow() {
    GuardedVoid([] { ShowSplash(); });
}

COMMON_EXPORT void CloseSplashWindow() {
    GuardedVoid([] { CloseSplash(); });
}

COMMON_EXPORT int ShowAboutWindow() {
    return Guarded(CommonModalCancel, [] { return ShowAbout(); });
}

COMMON_EXPORT int ShowRightManager() {
    return Guarded(CommonModalCancel, [] { return ShowRightWindow(); });
}

COMMON_EXPORT int ShowUserManager() {
    return Guarded(CommonModalCancel, [] { return ShowUserManagerWindow(); });
}

COMMON_EXPORT int ShowLogViewer() {
    return Guarded(CommonModalCancel, [] { return ShowLogViewerWindow(); });
}

COMMON_EXPORT int MsgBox(std::uintptr_t, int code) {
    return Guarded(7, [code] { return ShowMessageByCode(code); });
}

COMMON_EXPORT const char16_t *ShowSearchWindow(const char16_t *mappingFile) {
    static QString result;
    return Guarded(KeepText(result, QString()),
                   [&] { return KeepText(result, ShowSearch(FromUtf16(mappingFile))); });
}

COMMON_EXPORT void SetMenus(TKTreeView **tree) {
    GuardedVoid([tree] { FillMenus(tree != nullptr ? *tree : nullptr); });
}

COMMON_EXPORT void AddLog(const char16_t *text) {
    GuardedVoid([text] { CommonLogManager().Add(FromUtf16(text)); });
}

COMMON_EXPORT void ClearExpiredLog() {
    GuardedVoid([] { ClearExpiredLogLines(); });
}

COMMON_EXPORT const char16_t *CommonLastError() {
    static QString result;
    return KeepText(result, LastError());
}
