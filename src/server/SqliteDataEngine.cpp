/*
 * Hands out SQLite connections per database file from a pool guarded by FMutex, and restores a
 * database file from a backup. connect works out the file path and hands take to
 * CountedConnection, together with the mutex, the restore wait condition and the pools. take
 * reuses an idle connection or opens a new one, and prepares the schema only when the version
 * differs from the one the pool recorded. release puts a connection back only if it passes
 * isClean, the pool has room and the file is still the same. restore stages the backup beside the
 * target, calls BeginRestore, swaps the file in, and then clears Restoring and wakes the waiters.
 */
#include "SqliteDataEngine.h"

#include "CmErrors.h"
#include "DatabaseMaintenance.h"
#include "DatabaseSetup.h"
#include "SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <sqlite3.h>

namespace {

// Whether a connection can serve another session as it is: no transaction
// left open, nothing in its temporary schema.
bool isClean(TSqliteDatabase &database) {
    // A connection without a handle counts as not clean, so release drops it.
    sqlite3 *db = database.handle();
    if (!db)
        return false;
    // An open transaction is rolled back first. The connection is refused only if it is still
    // inside a transaction after that.
    if (!sqlite3_get_autocommit(db)) {
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        if (!sqlite3_get_autocommit(db))
            return false;
    }
    sqlite3_stmt *statement = nullptr;
    bool clean = false;
    // If prepare or step fails, clean stays false and the connection is not pooled.
    if (sqlite3_prepare_v2(db, "select count(*) from temp.sqlite_schema", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        clean = sqlite3_column_int(statement, 0) == 0;
    sqlite3_finalize(statement);
    return clean;
}

} // namespace

TSqliteEngine::TSqliteEngine(const TEngineLimits &limits) : FLimits(limits) {}

TSqliteEngine::~TSqliteEngine() = default;

QString TSqliteEngine::description() const {
    return QStringLiteral("SQLite %1").arg(QString::fromLatin1(sqlite3_libversion()));
}

std::unique_ptr<TEngineConnection> TSqliteEngine::connect(const QString &root,
                                                          const QString &name) {
    const QString file = dbsetup::databaseFile(root, name);
    // The pools are keyed by the file path, not by the database name.
    return CountedConnection(FMutex, FRestored, FPools, file, [&] { return take(root, file); });
}

std::unique_ptr<TEngineConnection> TSqliteEngine::take(const QString &root, const QString &file) {
    dbsetup::ensureDatabase(root, file);
    const QString identity = dbsetup::fileIdentity(file);
    std::unique_ptr<TSqliteDatabase> database;
    int preparedVersion = -1;
    {
        QMutexLocker lock(&FMutex);
        TPool &pool = FPools[file];
        // A changed identity means the file was replaced or removed. The idle connections opened
        // on the old file are discarded, and PreparedVersion is reset so the triggers are prepared
        // again.
        if (pool.Identity != identity) {
            pool.Idle.clear();
            pool.Identity = identity;
            pool.PreparedVersion = -1;
        }
        if (!pool.Idle.empty()) {
            database = std::move(pool.Idle.front());
            pool.Idle.pop_front();
        }
        // The version is read under the lock, but opening and preparing happen outside it, so
        // other sessions on the pool are not held up.
        preparedVersion = pool.PreparedVersion;
    }
    if (!database) {
        database = std::make_unique<TSqliteDatabase>();
        // The limits are set before open, which applies them when it hardens the connection.
        database->setLimits(FLimits);
        database->open(file, true);
    }
    // The triggers of bit and date-time columns are added once per schema
    // change, not once per session.
    const int version = database->currentSchemaVersion();
    // Example: the pool prepared version 5 and this connection reports 5, so nothing runs. After a
    // create table elsewhere it reports 6, prepareSchema runs, and the version is read again,
    // because the triggers it creates change the schema once more.
    if (version < 0 || version != preparedVersion) {
        database->prepareSchema();
        QMutexLocker lock(&FMutex);
        FPools[file].PreparedVersion = database->currentSchemaVersion();
    }
    return database;
}

void TSqliteEngine::release(std::unique_ptr<TEngineConnection> connection) {
    auto *database = dynamic_cast<TSqliteDatabase *>(connection.get());
    if (!database)
        return;
    // A pooled connection must not keep calling the interrupt check of the session that ended.
    database->setInterruptCheck(nullptr);
    const QString file = database->fileName();
    // isClean may run a rollback, so it is called before the mutex is taken.
    const bool clean = isClean(*database);
    QMutexLocker lock(&FMutex);
    auto pool = FPools.find(file);
    // The count drops even when the connection is then thrown away, and it never goes below zero.
    if (pool != FPools.end() && pool->second.InUse > 0)
        --pool->second.InUse;
    if (!clean || pool == FPools.end() || pool->second.Idle.size() >= size_t(KeptConnections) ||
        pool->second.Identity != dbsetup::fileIdentity(file))
        return;
    // Ownership moves from the generic pointer to the pool's typed pointer; release() comes first
    // so the object is not deleted twice.
    connection.release();
    pool->second.Idle.emplace_back(database);
}

bool TSqliteEngine::exists(const QString &root, const QString &name) {
    return QFileInfo::exists(dbsetup::databaseFile(root, name));
}

void TSqliteEngine::backup(const QString &root, const QString &name, const QString &file) {
    maintenance::backupDatabase(dbsetup::databaseFile(root, name), file);
}

void TSqliteEngine::restore(const QString &root, const QString &name, const QString &file) {
    const QString target = dbsetup::databaseFile(root, name);
    // A UUID in the staging name keeps concurrent restores of one database from using the same
    // file.
    const QString staging =
        target + QStringLiteral(".%1.restoring").arg(QUuid::createUuid().toString(QUuid::Id128));
    auto removeStaging = [&] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(staging + QLatin1String(suffix));
    };
    dbsetup::ensureFolder(dbsetup::dataFolder(root));
    try {
        // If staging fails, the target has not been touched, so only the staging files are
        // removed.
        maintenance::stageBackup(file, staging);
    } catch (...) {
        removeStaging();
        throw;
    }
    try {
        BeginRestore(FMutex, FPools, target);
    } catch (...) {
        removeStaging();
        throw;
    }
    // Resetting PreparedVersion makes the next take prepare the schema of the restored file.
    auto finish = [&] {
        QMutexLocker lock(&FMutex);
        TPool &pool = FPools[target];
        pool.Restoring = false;
        pool.PreparedVersion = -1;
        pool.Identity = dbsetup::fileIdentity(target);
        FRestored.wakeAll();
    };
    try {
        if (QFileInfo::exists(target)) {
            maintenance::replaceDatabase(staging, target);
            removeStaging();
        } else {
            // A new target is made by renaming the staged file, readable and writable by its owner
            // and readable by the group.
            QFile::setPermissions(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
            if (!QFile::rename(staging, target))
                throw ECmError(QStringLiteral("无法写入数据库文件 %1").arg(target));
        }
    } catch (...) {
        removeStaging();
        // finish runs on failure as well, so sessions waiting on Restoring are woken.
        finish();
        throw;
    }
    finish();
}
