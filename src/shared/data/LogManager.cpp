/*
 * Builds t_log statements as text, with each value passed through QuotedStr, and runs them on one
 * dataset bound to the "dspLog" provider. Add, Delete and ClearBy each build one statement and
 * execute it, and Clear is ClearBy the coming midnight.
 */
#include "LogManager.h"

#include "ClientConnection.h"
#include "CmAPI.h"

TLogManager::TLogManager(TRemoteServer *server) {
    // A null server falls back to the connection's remote server.
    FDataSet.SetRemoteServer(server != nullptr ? server : GetConnection()->RemoteServer());
    FDataSet.SetProviderName(QLatin1String(LogProviderName));
}

TLogManager::~TLogManager() {
    // The dataset is closed before it is destroyed.
    FDataSet.Close();
}

QString TLogManager::AddStatement(const QString &text) {
    // The id and the date are produced on the server by newid() and getdate(), not by the client.
    return QStringLiteral("insert into t_log(id,activity,log_date) values(newid(),%1,getdate())")
        .arg(QuotedStr(text));
}

QString TLogManager::DeleteStatement(const QString &id) {
    return QStringLiteral("delete from t_log where id = %1").arg(QuotedStr(id));
}

QString TLogManager::ClearByStatement(const QDateTime &expiredDate) {
    // Dates are stored as 'yyyy-MM-dd HH:mm:ss' texts, which order as the
    // moments they name.
    return QStringLiteral("delete from t_log where log_date <= %1")
        .arg(QuotedStr(expiredDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TLogManager::Add(const QString &text) {
    Execute(AddStatement(text));
}

void TLogManager::Delete(const QString &id) {
    Execute(DeleteStatement(id));
}

void TLogManager::ClearBy(const QDateTime &expiredDate) {
    Execute(ClearByStatement(expiredDate));
}

void TLogManager::Clear() {
    // Called at 15:00 on any day, the cutoff is 00:00:00 of the next day.
    ClearBy(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
}

void TLogManager::Execute(const QString &statement) {
    ExecuteStatement(FDataSet, statement);
}
