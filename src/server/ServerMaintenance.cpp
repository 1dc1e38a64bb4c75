/*
 * Backs up and restores one database through the engine and answers the maintenance requests of
 * the local socket as plain text. MaintenanceRequest builds the text a client sends.
 * AnswerMaintenanceRequest splits it at the first newline and hands backup or restore to
 * RunMaintenance, then turns the result into an "ok\n" or "error\n" answer. RunMaintenance turns
 * every ECmError or std::exception into result.Error and logs the outcome. On success it records
 * the time and the absolute file path in [Server].
 */
#include "ServerMaintenance.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "ServerContainerUnit.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Longest database name used from config.ini.
constexpr int DataBaseNameMax = 31;

// First lines of the request texts, shared by the side that builds a request and the side that
// answers it.
const QString ExistsRequest = QStringLiteral("exists");
const QString BackupRequest = QStringLiteral("backup");
const QString RestoreRequest = QStringLiteral("restore");

QString answer(bool ok, const QString &detail) {
    return (ok ? QStringLiteral("ok\n") : QStringLiteral("error\n")) + detail;
}

} // namespace

QString ConfiguredDataBaseName() {
    return ReadConfigValue(QStringLiteral("Server"), QStringLiteral("DataBase"),
                           QStringLiteral("finance"), DataBaseNameMax)
        .trimmed();
}

TMaintenanceResult RunMaintenance(TDataEngine &engine, TMaintenanceOp op, const QString &name,
                                  const QString &file) {
    TMaintenanceResult result;
    const QString what =
        op == TMaintenanceOp::Backup ? QStringLiteral("backup of") : QStringLiteral("restore of");
    // An empty file name stays empty so the check below rejects it. Any other name is made
    // absolute against the current directory, and that absolute path is what is logged and stored
    // in BackupPath.
    const QString path = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    try {
        if (path.isEmpty())
            throw ECmError(QStringLiteral("没有指定备份文件"));
        if (op == TMaintenanceOp::Backup)
            engine.backup(GetAppPath(), name, path);
        else
            engine.restore(GetAppPath(), name, path);
    } catch (const ECmError &error) {
        result.Error = error.message();
    } catch (const std::exception &error) {
        result.Error = QString::fromLocal8Bit(error.what());
    }
    if (!result.Error.isEmpty()) {
        ServerLog(QStringLiteral("%1 database \"%2\" with %3 failed: %4")
                      .arg(what, name, path, result.Error));
        return result;
    }
    result.Ok = true;
    // BackupTime and BackupPath are written only after a success, so a failed run leaves the
    // earlier values in place.
    result.Time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    WriteConfigValue(QStringLiteral("Server"), QStringLiteral("BackupTime"), result.Time);
    WriteConfigValue(QStringLiteral("Server"), QStringLiteral("BackupPath"), path);
    ServerLog(QStringLiteral("%1 database \"%2\" with %3 done").arg(what, name, path));
    return result;
}

QString MaintenanceRequest(TMaintenanceOp op, const QString &file) {
    return (op == TMaintenanceOp::Backup ? BackupRequest : RestoreRequest) + QLatin1Char('\n') +
           file;
}

QString AnswerMaintenanceRequest(TDataEngine &engine, const QString &name, const QString &request) {
    if (request == ExistsRequest) {
        try {
            return answer(true, engine.exists(GetAppPath(), name) ? QStringLiteral("1")
                                                                  : QStringLiteral("0"));
        } catch (const ECmError &error) {
            return answer(false, error.message());
        }
    }
    // For example, "restore\nD:/a.db" gives command "restore" and file "D:/a.db", since mid keeps
    // everything after the first newline. A text without a newline, such as a bare "backup", is
    // rejected below.
    const qsizetype newline = request.indexOf(QLatin1Char('\n'));
    const QString command = request.left(newline);
    const QString file = newline < 0 ? QString() : request.mid(newline + 1);
    if (newline < 0 || (command != BackupRequest && command != RestoreRequest))
        return answer(false, QStringLiteral("未知的请求"));
    const TMaintenanceResult result = RunMaintenance(
        engine, command == BackupRequest ? TMaintenanceOp::Backup : TMaintenanceOp::Restore, name,
        file);
    return answer(result.Ok, result.Ok ? result.Time : result.Error);
}
