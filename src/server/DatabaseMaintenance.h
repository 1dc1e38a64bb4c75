#pragma once

// Backup and restore of the embedded databases with SQLite's online backup.
// A backup is a self-contained database file (no write-ahead log beside it)
// stamped with the system's application id and schema version; it is written
// under a temporary name and renamed into place, so the file named is either
// the old one or the whole new backup. A restore first copies the backup
// into a staging file and checks it there (integrity, application id and
// schema version), then copies it into the database in one transaction of
// the engine, so the database is either wholly replaced or left as it was.

#include <QString>

namespace maintenance {

// Stamped into every database of the system (pragma application_id): "FnCM".
constexpr int ApplicationId = 0x466E434D;
// The schema version this program writes and understands (pragma user_version).
constexpr int SchemaVersion = 1;

// Stamps a database file that was built by this system (its creation, its
// backups) with ApplicationId and SchemaVersion. Raises ECmError.
void stampDatabase(const QString &fileName);

// Copies the database file `source` into `target` (replaced when it exists)
// as one consistent snapshot, also while other connections write. Raises
// ECmError with the reason; `target` is then untouched.
void backupDatabase(const QString &source, const QString &target);

// A checked copy of a backup in `staging` (created; removed by the caller):
// raises ECmError when `backup` is missing, not a database, damaged or
// truncated, or not a database of this system.
void stageBackup(const QString &backup, const QString &staging);

// Copies the checked `staging` file into the existing database `target` in
// one transaction. The caller makes sure that no connection of this process
// uses the target. Raises ECmError; the target is then unchanged.
void replaceDatabase(const QString &staging, const QString &target);

} // namespace maintenance
