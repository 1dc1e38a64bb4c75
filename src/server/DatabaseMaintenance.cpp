/*
 * Backs up, stages and replaces the embedded SQLite databases using raw sqlite3 connections. Each
 * public function opens a TRawDatabase for every file it touches. copyPages moves the pages with
 * the engine's online backup, and engine errors become ECmError carrying the file name.
 * backupDatabase fills a uniquely named partial file beside the target and renames it into place
 * once its connections have closed. stageBackup copies a backup into a staging file, then checks
 * its journal mode, integrity, application id and schema version. replaceDatabase copies a staged
 * file over the live database and empties its write-ahead log.
 */
#include "DatabaseMaintenance.h"

#include "CmErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <sqlite3.h>

namespace maintenance {

namespace {

// How long a copy waits for other connections' locks.
constexpr int BusyTimeoutMs = 30000;

// The tables every database of the system holds; a backup written before
// databases carried their stamp is recognised by them.
const QStringList SystemTables = {QStringLiteral("t_employee"),  QStringLiteral("t_log"),
                                  QStringLiteral("t_role"),      QStringLiteral("t_operation"),
                                  QStringLiteral("t_user_role"), QStringLiteral("t_role_operation"),
                                  QStringLiteral("t_dic_type"),  QStringLiteral("t_manager"),
                                  QStringLiteral("t_company")};

// A plain connection for maintenance work (no compatibility layer, no
// statements of clients), closed with its owner.
class TRawDatabase {
public:
    // Opens with the caller's flags plus NOMUTEX, so one object must not be used by two threads at
    // once. When the open fails, sqlite usually still fills FDb, which lets fail report the
    // handle's own message.
    TRawDatabase(const QString &fileName, int flags) : FFileName(fileName) {
        const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &FDb,
                                       flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        sqlite3_extended_result_codes(FDb, 1);
        // Each statement waits up to BusyTimeoutMs for locks held by other connections before it
        // reports busy. copyPages bounds its retry loop by the same value.
        sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    }
    ~TRawDatabase() { sqlite3_close_v2(FDb); }
    TRawDatabase(const TRawDatabase &) = delete;
    TRawDatabase &operator=(const TRawDatabase &) = delete;

    sqlite3 *handle() const { return FDb; }

    // Runs one or more statements without a row callback; any failure throws through fail, with
    // the handle's message.
    void exec(const char *sql) {
        const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    // The first column of the first row of a statement ("" without rows).
    QString value(const char *sql) {
        sqlite3_stmt *statement = nullptr;
        // A length of -1 reads sql up to its terminating NUL. Only the first statement is
        // prepared.
        int rc = sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr);
        QString result;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW)
                result = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        // Finalizing a null statement does nothing, so this line also runs when prepare failed.
        sqlite3_finalize(statement);
        // ROW and DONE are the successful outcomes of a step. Any other code, from prepare or from
        // step, throws after the statement has been released.
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(rc);
        return result;
    }
    // Uses the connection's message when the handle holds an error, else the generic text for rc.
    // The file name comes first, in native separators, so the message names the file as the
    // platform writes it.
    [[noreturn]] void fail(int rc) const {
        const QString message = FDb && sqlite3_errcode(FDb) != SQLITE_OK
                                    ? QString::fromUtf8(sqlite3_errmsg(FDb))
                                    : QString::fromUtf8(sqlite3_errstr(rc));
        throw ECmError(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(FFileName), message));
    }

private:
    QString FFileName;
    sqlite3 *FDb = nullptr;
};

// Copies every page of `from` into `to` in one step: one read transaction
// on the source (a consistent snapshot while others write) and one write
// transaction on the destination.
void copyPages(TRawDatabase &from, TRawDatabase &to) {
    // Both sides are the main schema. When init fails, the reason is on the destination handle.
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        to.fail(sqlite3_errcode(to.handle()));
    int rc = SQLITE_OK;
    // Retries a busy or locked step every 20 ms on top of each step's own busy wait. With
    // BusyTimeoutMs 30000, the loop stops once attempt*20 exceeds 30000, so the last step runs at
    // attempt 1501.
    for (int attempt = 0;; ++attempt) {
        // A page count of -1 copies every remaining page in one step, so the step either finishes
        // with DONE or fails.
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt * 20 > BusyTimeoutMs)
            break;
        QThread::msleep(20);
    }
    // finish runs on every path to release the backup object. Its result is checked only after the
    // step's own error.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // An error of the source (not a database, damaged) is the source's.
        if (sqlite3_errcode(from.handle()) != SQLITE_OK)
            from.fail(rc);
        to.fail(rc);
    }
    // Even when the step reached DONE, finish can still report an error of the destination, which
    // is raised here.
    if (finished != SQLITE_OK)
        to.fail(finished);
}

// A temporary name beside a file.
QString temporaryBeside(const QString &fileName, const char *suffix) {
    // Appends a random 128-bit id in hex and the suffix. For example, x.db becomes x.db.<32 hex
    // digits>.partial, so concurrent backups of one target do not share a file.
    return fileName + QStringLiteral(".%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128),
                                                   QLatin1String(suffix));
}

// Removes the file together with the WAL, shared-memory and rollback-journal files the engine may
// leave beside it. Files that are absent are ignored.
void removeWithLogs(const QString &fileName) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(fileName + QLatin1String(suffix));
}

// Makes the copy a single file in rollback-journal mode, as a backup file is.
void makeSelfContained(TRawDatabase &database) {
    if (database.value("pragma journal_mode = delete")
            .compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw ECmError(QStringLiteral("无法把备份写成独立的文件"));
}

void checkIntegrity(TRawDatabase &database) {
    // The limit of 1 stops the check after the first problem, so the result is either ok or a
    // single message, which goes into the error.
    const QString result = database.value("pragma integrity_check(1)");
    if (result != QLatin1String("ok"))
        throw ECmError(QStringLiteral("备份文件已损坏：%1").arg(result));
}

// True only when every name in SystemTables is a table in the schema. A failed prepare counts as
// not found, so such a file is not taken as a database of the system.
bool hasSystemTables(TRawDatabase &database) {
    for (const QString &table : SystemTables) {
        sqlite3_stmt *statement = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(database.handle(),
                               "select 1 from sqlite_schema where type = 'table' and name = ?", -1,
                               &statement, nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            // TRANSIENT makes the engine copy the bytes, because name is destroyed at the end of
            // each iteration.
            sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
        if (!found)
            return false;
    }
    return true;
}

// Both values are formatted into the SQL text as decimal integers and written into the database
// header.
void stamp(TRawDatabase &database) {
    database.exec(QStringLiteral("pragma application_id = %1; pragma user_version = %2;")
                      .arg(ApplicationId)
                      .arg(SchemaVersion)
                      .toUtf8()
                      .constData());
}

} // namespace

// Opens read-write without create, so a missing file fails instead of producing a new, empty
// stamped database.
void stampDatabase(const QString &fileName) {
    TRawDatabase database(fileName, SQLITE_OPEN_READWRITE);
    stamp(database);
}

// A missing source, or a target that is empty or a directory, is rejected before any file is made.
void backupDatabase(const QString &source, const QString &target) {
    if (!QFileInfo(source).isFile())
        throw ECmError(QStringLiteral("数据库不存在：%1").arg(QDir::toNativeSeparators(source)));
    if (target.isEmpty() || QFileInfo(target).isDir())
        throw ECmError(QStringLiteral("备份文件名无效：%1").arg(target));
    // The partial file sits in the target's folder, so the final rename stays within one file
    // system.
    const QString partial = temporaryBeside(QFileInfo(target).absoluteFilePath(), "partial");
    try {
        {
            TRawDatabase from(source, SQLITE_OPEN_READWRITE);
            TRawDatabase to(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyPages(from, to);
            // Switched to rollback-journal mode while the connection is still open, so the partial
            // file has no -wal file beside it when it is renamed.
            makeSelfContained(to);
            // A database made before the stamp existed is stamped in its backup.
            if (to.value("pragma application_id").toInt() == 0)
                stamp(to);
        }
        // Owner read/write plus group read is set before the rename, so the target never appears
        // with wider rights.
        QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // std::rename replaces an existing target in one step on POSIX systems, so readers see
        // either the old file or the whole backup.
        if (std::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(target).constData()) != 0)
            throw ECmError(QStringLiteral("无法写入备份文件 %1").arg(target));
    } catch (...) {
        // Any failure, including one raised by the engine, removes the partial file and its side
        // files before the exception goes on.
        removeWithLogs(partial);
        throw;
    }
}

void stageBackup(const QString &backup, const QString &staging) {
    if (!QFileInfo(backup).isFile())
        throw ECmError(QStringLiteral("备份文件不存在：%1").arg(QDir::toNativeSeparators(backup)));
    {
        // The backup is opened read-only, so staging never changes it.
        TRawDatabase from(backup, SQLITE_OPEN_READONLY);
        TRawDatabase to(staging, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        try {
            // An ECmError from the copy, whether it came from the source or the destination, is
            // replaced by one that names the backup and quotes the destination handle's message.
            copyPages(from, to);
        } catch (const ECmError &) {
            throw ECmError(QStringLiteral("%1 不是可用的数据库备份：%2")
                               .arg(QDir::toNativeSeparators(backup),
                                    QString::fromUtf8(sqlite3_errmsg(to.handle()))));
        }
        makeSelfContained(to);
        checkIntegrity(to);
        const int application = to.value("pragma application_id").toInt();
        const int version = to.value("pragma user_version").toInt();
        // The cases are checked in order. If both values are 0 and all system tables are present,
        // it is an older backup and is stamped now. Any other id means a foreign file. The right
        // id with a version outside 1..SchemaVersion is refused. For example, id 0 and version 0
        // without t_company falls to the second branch and is refused as foreign.
        if (application == 0 && version == 0 && hasSystemTables(to))
            stamp(to);
        else if (application != ApplicationId)
            throw ECmError(
                QStringLiteral("%1 不是本系统的数据库备份").arg(QDir::toNativeSeparators(backup)));
        else if (version < 1 || version > SchemaVersion)
            throw ECmError(QStringLiteral("备份的数据库结构版本 %1 与本程序（%2）不符")
                               .arg(version)
                               .arg(SchemaVersion));
    }
}

void replaceDatabase(const QString &staging, const QString &target) {
    TRawDatabase from(staging, SQLITE_OPEN_READWRITE);
    TRawDatabase to(target, SQLITE_OPEN_READWRITE);
    // A database in write-ahead-log mode takes pages of its own size only.
    const QString pageSize = to.value("pragma page_size");
    // Page sizes are compared as text. When they differ, the staging file, which is in
    // rollback-journal mode, is rebuilt by vacuum with the target's size; for example, a staged
    // 4096 becomes 1024.
    if (from.value("pragma page_size") != pageSize) {
        from.exec(QStringLiteral("pragma page_size = %1; vacuum;")
                      .arg(pageSize.toInt())
                      .toUtf8()
                      .constData());
    }
    // The copy writes the whole target in one destination transaction, so the target is either
    // wholly replaced or left as it was.
    copyPages(from, to);
    // A truncating checkpoint folds the log into the main file and empties the -wal file, so the
    // restored content lives in the database file itself.
    to.exec("pragma wal_checkpoint(truncate)");
}

} // namespace maintenance
