/*
 * Maps database names to files under a root folder, finds the creation scripts and builds a
 * missing SQLite database. ensureDatabase checks for the file, then checks again under a
 * process-wide mutex. It reads schema.sql and seed.sql through readScript's ordered folder search
 * and runs them in one transaction on a uniquely named temporary file. It then stamps that file
 * through maintenance::stampDatabase and renames it to the final name. The folder set by
 * setScriptFolder is a plain static string, which scriptFolders reads without a lock.
 */
#include "DatabaseSetup.h"

#include "CmErrors.h"
#include "DatabaseMaintenance.h"
#include "SqliteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>
#include <sys/stat.h>

namespace dbsetup {

namespace {

// A function-local static built on first use, so this one mutex covers every ensureDatabase call
// in the process.
QMutex &creationMutex() {
    static QMutex mutex;
    return mutex;
}

QString &scriptFolderStore() {
    static QString folder;
    return folder;
}

// Adds a trailing slash only when one is missing, so /srv and /srv/ both give /srv/.
QString withSeparator(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString dataFolder(const QString &root) {
    return withSeparator(root) + QStringLiteral("Data/");
}

// Rejects empty names, names starting with a dot, control characters below 32, and the listed
// separators and wildcards. For example, acct gives <root>/Data/acct.db, while ../x or a:b throw.
QString databaseFile(const QString &root, const QString &name) {
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    bool valid = !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
    for (const QChar c : name) {
        if (c.unicode() < 32 || forbidden.contains(c))
            valid = false;
    }
    if (!valid)
        throw ECmError(QStringLiteral("数据库名称无效：“%1”").arg(name));
    return dataFolder(root) + name + QStringLiteral(".db");
}

// Returns device and inode in decimal as device:inode. Any stat failure, a missing file included,
// yields an empty string.
QString fileIdentity(const QString &fileName) {
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

void setScriptFolder(const QString &folder) {
    scriptFolderStore() = folder;
}

QStringList scriptFolders(const QString &root) {
    QStringList folders;
    if (!scriptFolderStore().isEmpty())
        folders << scriptFolderStore();
    // applicationDirPath needs an application object, so this folder is left out when none exists.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/sql");
    folders << withSeparator(root) + QStringLiteral("sql");
    return folders;
}

// Tries the folders in order and returns the first file that opens, decoded as UTF-8. The error
// lists every folder searched.
QString readScript(const QString &root, const QString &name) {
    for (const QString &folder : scriptFolders(root)) {
        QFile file(withSeparator(folder) + name);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    throw ECmError(QStringLiteral("找不到建库脚本 %1（查找位置：%2）")
                       .arg(name, scriptFolders(root).join(QStringLiteral("；"))));
}

void ensureFolder(const QString &folder) {
    // The databases hold password digests: the folder is the server
    // account's (and its group's) alone, and so are the files.
    if (!QFileInfo::exists(folder) &&
        (!QDir().mkpath(folder) ||
         !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup)))
        throw ECmError(QStringLiteral("无法创建数据目录：%1").arg(folder));
}

// The first check, without the lock, keeps the common case cheap. The second, under the lock,
// stops two threads of this process from both building the file.
void ensureDatabase(const QString &root, const QString &fileName) {
    if (QFileInfo::exists(fileName))
        return;
    QMutexLocker lock(&creationMutex());
    if (QFileInfo::exists(fileName))
        return;
    const QString schema = readScript(root, QStringLiteral("schema.sql"));
    const QString seed = readScript(root, QStringLiteral("seed.sql"));
    ensureFolder(QFileInfo(fileName).absolutePath());
    // A random id keeps the temporary files of concurrent attempts apart.
    const QString temporary =
        fileName + QStringLiteral(".%1.creating").arg(QUuid::createUuid().toString(QUuid::Id128));
    auto removeTemporary = [&] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(temporary + QLatin1String(suffix));
    };
    try {
        TSqliteDatabase database;
        database.open(temporary, false);
        // Schema and seed run between begin and commit, with a semicolon after each, so a script
        // whose last statement lacks one still ends it.
        database.runScript(QStringLiteral("begin;\n") + schema + QStringLiteral("\n;\n") + seed +
                           QStringLiteral("\n;\ncommit;"));
        database.prepareSchema();
        // The file must stand on its own: fold the log into it before renaming.
        database.runScript(QStringLiteral("pragma wal_checkpoint(truncate);"));
        database.close();
        // Stamped after the engine connection has closed, through a raw connection of its own.
        maintenance::stampDatabase(temporary);
        if (!QFile::setPermissions(temporary,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup))
            throw ECmError(QStringLiteral("无法设置 %1 的权限").arg(temporary));
    } catch (const ECmError &error) {
        removeTemporary();
        throw ECmError(QStringLiteral("创建数据库失败：%1").arg(error.message()));
    }
    // The log was folded into the file by the checkpoint above, so its side files are removed and
    // none is left beside the temporary name.
    QFile::remove(temporary + QStringLiteral("-wal"));
    QFile::remove(temporary + QStringLiteral("-shm"));
    // QFile::rename does not overwrite an existing file. If the rename fails but the file now
    // exists, another process made it first and that file serves; only a still-missing file
    // throws.
    if (!QFile::rename(temporary, fileName)) {
        removeTemporary();
        if (!QFileInfo::exists(fileName))
            throw ECmError(QStringLiteral("创建数据库失败：无法写入 %1").arg(fileName));
    }
}

} // namespace dbsetup
