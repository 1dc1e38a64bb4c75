#pragma once

// Backup and restore as the server program offers them: from the console,
// from the command line (Server --backup FILE, --restore FILE) and for another
// process of the same user through the local socket of the server's window
// class. A success is recorded in [Server] BackupTime and BackupPath.

#include "DataEngine.h"

#include <QString>

enum class TMaintenanceOp { Backup, Restore };

struct TMaintenanceResult {
    bool Ok = false;
    // Why it failed (for the log and the command line; the console shows
    // only "备份失败"/"恢复失败").
    QString Error;
    // When it succeeded, as recorded in [Server] BackupTime.
    QString Time;
};

// The database name of [Server] DataBase (default "finance"), blanks removed,
// at most 31 characters, as sessions and the console use it.
QString ConfiguredDataBaseName();

// Backs up or restores the database `name` of GetAppPath(); on success writes
// BackupTime and BackupPath. Never raises.
TMaintenanceResult RunMaintenance(TDataEngine &engine, TMaintenanceOp op, const QString &name,
                                  const QString &file);

// The requests of the local socket: "exists", "backup\nFILE",
// "restore\nFILE". Answers "ok\n" + detail (for "exists" "1" or "0", else the
// time) or "error\n" + reason.
QString AnswerMaintenanceRequest(TDataEngine &engine, const QString &name, const QString &request);
QString MaintenanceRequest(TMaintenanceOp op, const QString &file);
