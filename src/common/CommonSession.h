#pragma once

// The state the common library keeps for the life of the process and the
// operations behind its exports: the session of the logged-in user, the
// message table read from [Messages] of config.ini, the activity log, the
// menus of the user and the library's windows.
//
// The settings file is config.ini in the host program's folder (GetAppPath,
// which a host may move with SetAppPath for the whole process). These
// functions raise ECmError for server and statement errors; the exports turn
// that into the library's last error (CommonPublic.cpp).

#include "CmClasses.h"

#include <QList>
#include <QString>

class QDialog;
class QWidget;
class TKTreeView;
class TLogManager;

// The password that a reset gives and the login window's hint shows.
inline constexpr char DefaultPassword[] = "1";

// The results of the library's modal windows, as hosts compare them.
constexpr int ModalResultOk = 1;
constexpr int ModalResultCancel = 2;

// The text MsgBox shows for a code the table lacks.
inline constexpr char MissingMessageText[] = "未找到相应的消息提示文本";

struct TCommonSession {
    QString UserId;
    QString UserName;
    QString UserPwd; // password digest
};

// The logged-in user; empty until a login succeeds, never cleared by LogOut.
TCommonSession &CommonSession();

// What InitCommonDLL does: reloads the message table.
void InitCommon();

// ---------------------------------------------------------------- messages

// Replaces the table by every line of [Messages] in file order (a code that
// is not a decimal number reads as 0); empty when config.ini is missing.
void LoadMessageTable();
// The table, loaded on first use.
const QList<TMsgInfo> &MessageTable();
// The text of the first entry with the code, or MissingMessageText.
QString MessageTextOf(int code);
// The kind of box a code shows (MB_ICONINFORMATION, MB_ICONERROR or
// MB_ICONQUESTION): below 100 information, 101..199 and 201..299 error,
// every other code (100, 200, 300 and more) a question.
int MessageKindOf(int code);
// Shows the code's text in its box: 6 when a question was answered yes,
// 7 otherwise.
int ShowMessageByCode(int code);

// ---------------------------------------------------------------- session and log

// The library's log manager, created on first use on the library's
// connection; it goes, with the message table, when the library unloads.
TLogManager &CommonLogManager();

// Shows the login window modally; true when a user logged in.
bool ShowLoginWindow();
// ShowLoginWindow, and on success the line "<name> 登录系统".
bool LoginUser();
// The log line of an accepted login.
void WriteLoginLine();
// Clears the user's logged-in mark and writes "<name> 退出系统"; nothing
// without a logged-in user.
void LogOutUser();
// Replaces the tree's nodes by the menus of the logged-in user.
void FillMenus(TKTreeView *tree);
// Days of activity log to keep: [Log] Max, 30 when missing or not a number.
int LogKeepDays();
// Deletes the log lines older than LogKeepDays.
void ClearExpiredLogLines();

// The folder of the mapping files: [Config] DirProfiles (default
// "Profiles/") below the program folder, or as given when absolute; with a
// trailing separator.
QString ProfilesFolder();

// Shows one of the library's windows modally (ExecModal): ModalResultOk when
// it was accepted, ModalResultCancel otherwise.
int ExecCommonModal(QDialog *window);

// Shows an information note for a window that this version does not have
// yet; the cancel result.
int ShowPendingWindow(const QString &caption);
