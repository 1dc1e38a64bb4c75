#pragma once

// Where the databases live and how a missing one is made: one file per
// database name, <root>Data/<name>.db. A database that does not exist yet is
// built from the scripts schema.sql and seed.sql in a temporary file that
// only becomes the database when both scripts ran through, so a failure
// leaves no half-made database behind.

#include <QString>
#include <QStringList>

namespace dbsetup {

// The folder of the database files under a root folder (with separator).
QString dataFolder(const QString &root);
// The file of a database name; raises ECmError when the name cannot be a
// file name (empty, path separators, characters a file name cannot hold).
QString databaseFile(const QString &root, const QString &name);

// What tells a file apart from another put in its place under the same name
// (device and inode); empty when it does not exist.
QString fileIdentity(const QString &fileName);

// Folders searched for schema.sql and seed.sql, in order: the one set here,
// then "sql" next to the program file, then "sql" under the root folder.
void setScriptFolder(const QString &folder);
QStringList scriptFolders(const QString &root);
// The text of a script (schema.sql, seed.sql, ...) from the first of those
// folders that holds it; raises ECmError naming the folders when none does.
QString readScript(const QString &root, const QString &name);

// Creates the data folder (for the server's account and group only) when
// it is missing. Raises ECmError when it cannot.
void ensureFolder(const QString &folder);

// Makes sure the database file exists, creating it when it is missing.
// Raises ECmError with the reason when it cannot be created.
void ensureDatabase(const QString &root, const QString &fileName);

} // namespace dbsetup
