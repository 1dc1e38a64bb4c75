/*
 * Keeps the library's process-wide state in one object built on first use and implements the
 * operations behind the exports. The login window fills the session through pointers. The message
 * table is read on InitCommon or on the first lookup. The log manager is rebuilt whenever the
 * connection's remote server changes. Login, menus and logout all run their statements on the
 * connection's one dataset.
 */
#include "CommonSession.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmSpecial.h"
#include "KTreeView.h"
#include "LogManager.h"
#include "Login.h"
#include "MBForm.h"

#include <QDateTime>
#include <QDir>
#include <memory>

namespace {

// MessagesLoaded is kept apart from Messages because an empty table is a valid loaded result and
// must not cause a new read on each lookup.
struct TCommonState {
    TCommonSession Session;
    QList<TMsgInfo> Messages;
    bool MessagesLoaded = false;
    std::unique_ptr<TLogManager> LogManager;
};

TCommonState &State() {
    static TCommonState state;
    return state;
}

} // namespace

TCommonSession &CommonSession() {
    return State().Session;
}

void InitCommon() {
    LoadMessageTable();
}

void LoadMessageTable() {
    QList<TMsgInfo> messages;
    for (const auto &[name, value] : ReadConfigSection(QStringLiteral("Messages"))) {
        bool ok = false;
        const int code = name.trimmed().toInt(&ok, 10);
        // Example: a name of " 12 " trims to code 12, while "A1" fails to parse and is stored as
        // code 0, so several such lines share code 0.
        messages.append(TMsgInfo{value, ok ? code : 0});
    }
    // The table is swapped in only after the whole section was read, so a throwing read leaves the
    // previous table and flag unchanged.
    State().Messages = std::move(messages);
    State().MessagesLoaded = true;
}

const QList<TMsgInfo> &MessageTable() {
    if (!State().MessagesLoaded)
        LoadMessageTable();
    return State().Messages;
}

QString MessageTextOf(int code) {
    // A linear scan; with duplicate codes the earlier line in the file wins.
    for (const TMsgInfo &info : MessageTable()) {
        if (info.Code == code)
            return info.Text;
    }
    return QString::fromUtf8(MissingMessageText);
}

int MessageKindOf(int code) {
    // Worked cases: 99 and every negative code give information, 150 and 250 give error, and 100,
    // 200, 300 and 1000 give a question.
    if (code < 100)
        return MB_ICONINFORMATION;
    if ((code > 100 && code < 200) || (code > 200 && code < 300))
        return MB_ICONERROR;
    return MB_ICONQUESTION;
}

int ShowMessageByCode(int code) {
    const QString text = MessageTextOf(code);
    // Only the question lets the user choose; the information and error notes report ID_NO.
    switch (MessageKindOf(code)) {
    case MB_ICONINFORMATION:
        ShowInfoNote(text);
        return ID_NO;
    case MB_ICONERROR:
        ShowErrorNote(text);
        return ID_NO;
    default:
        return AskYesNo(text);
    }
}

TLogManager &CommonLogManager() {
    // A connection freed and made again (a host or test that reconnects)
    // gets a manager of its own: the old one would use the freed connection.
    TRemoteServer *server = GetConnection()->RemoteServer();
    std::unique_ptr<TLogManager> &manager = State().LogManager;
    if (!manager || manager->DataSet()->RemoteServer() != server)
        manager = std::make_unique<TLogManager>(server);
    return *manager;
}

bool ShowLoginWindow() {
    bool accepted = false;
    TCommonSession &session = CommonSession();
    // The form writes the id, name and password digest straight into the session fields and sets
    // the local accepted through its pointer while ExecModal runs it.
    auto *form =
        new TFrmLogin(nullptr, &session.UserId, &session.UserName, &session.UserPwd, &accepted);
    ExecModal(form);
    return accepted;
}

bool LoginUser() {
    const bool accepted = ShowLoginWindow();
    if (accepted)
        WriteLoginLine();
    return accepted;
}

void WriteLoginLine() {
    CommonLogManager().Add(CommonSession().UserName + QStringLiteral(" 登录系统"));
}

void LogOutUser() {
    const TCommonSession &session = CommonSession();
    if (session.UserId.isEmpty())
        return;
    // The mark is cleared before the log line, so a failing statement throws before any logout
    // line is written.
    ExecuteStatement(*GetConnection()->DataSet(),
                     QStringLiteral("update t_employee set activated = 0 where id = %1")
                         .arg(QuotedStr(session.UserId)));
    CommonLogManager().Add(session.UserName + QStringLiteral(" 退出系统"));
}

void FillMenus(TKTreeView *tree) {
    if (tree == nullptr)
        return;
    tree->clear();
    TClientDataSet *dataSet = GetConnection()->DataSet();
    dataSet->Close();
    dataSet->SetCommandText(
        QStringLiteral("select id,code,name,parent_id from getmenus(%1) order by ordering")
            .arg(QuotedStr(CommonSession().UserId)));
    TDataSetCloser closer(*dataSet);
    dataSet->Open();
    BuildTreeFromDataSet(dataSet, tree, nullptr, NodeStateRecord, QStringLiteral("parent_id"),
                         QStringLiteral("name"), QStringLiteral("code"), QStringLiteral("id"));
}

int LogKeepDays() {
    bool ok = false;
    const int days =
        ReadConfigValue(QStringLiteral("Log"), QStringLiteral("Max"), QStringLiteral("30"))
            .trimmed()
            .toInt(&ok, 10);
    // Example: Max=" 7 " gives 7, while "abc" or an empty value gives 30.
    return ok ? days : 30;
}

void ClearExpiredLogLines() {
    CommonLogManager().ClearBy(QDateTime::currentDateTime().addDays(-LogKeepDays()));
}

QString ProfilesFolder() {
    QString dir = ReadConfigValue(QStringLiteral("Config"), QStringLiteral("DirProfiles"),
                                  QStringLiteral("Profiles/"))
                      .trimmed();
    // Example: "maps\sub" becomes "maps/sub/" and, being relative, is prefixed with GetAppPath();
    // an empty value stays empty and yields GetAppPath() itself.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return QDir::isAbsolutePath(dir) ? dir : GetAppPath() + dir;
}

int ExecCommonModal(QDialog *window) {
    return ExecModal(window) == QDialog::Accepted ? ModalResultOk : ModalResultCancel;
}

int ShowPendingWindow(const QString &caption) {
    ShowInfoNote(QStringLiteral("“%1”功能尚未开放").arg(caption));
    return ModalResultCancel;
}
