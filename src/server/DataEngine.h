#pragma once

// The engine interface of the data service: a session talks to its database
// through a TEngineConnection that a TDataEngine hands out, never to the
// engine library itself. The embedded SQLite engine (SqliteDataEngine.h)
// and PostgreSQL (PgEngine.h) are its implementations.

#include "CmErrors.h"
#include "dataservice/DataPacket.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <functional>
#include <memory>

// Receives the rows of a statement cell by cell, without building them up
// first: start(), then per row one call per cell and endRow(), then finish()
// with the columns and their final field types. A later statement of a batch
// that returns columns starts again and replaces what came before. text()
// hands the engine's bytes as they are stored: meant to be UTF-8, not checked.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    virtual void start(int columnCount) = 0;
    virtual void null() = 0;
    virtual void boolean(bool value) = 0;
    virtual void integer(qint64 value) = 0;
    virtual void real(double value) = 0;
    virtual void text(const char *utf8, int bytes) = 0;
    virtual void blob(const char *data, int bytes) = 0;
    virtual void endRow() = 0;
    virtual void finish(const QList<TDataColumn> &columns) = 0;
};

// Collects the rows a sink is handed into a packet (the last statement's
// rows of a batch).
class TPacketSink : public TRowSink {
public:
    TDataPacket Packet;

    void start(int columnCount) override {
        Packet = TDataPacket();
        FColumns = columnCount;
    }
    void null() override { FRow.append(QVariant()); }
    void boolean(bool value) override { FRow.append(value); }
    void integer(qint64 value) override { FRow.append(QVariant::fromValue<qint64>(value)); }
    void real(double value) override { FRow.append(value); }
    void text(const char *utf8, int bytes) override { FRow.append(QString::fromUtf8(utf8, bytes)); }
    void blob(const char *data, int bytes) override { FRow.append(QByteArray(data, bytes)); }
    void endRow() override {
        Packet.Rows.append(std::move(FRow));
        FRow = TDataRow();
        FRow.reserve(FColumns);
    }
    void finish(const QList<TDataColumn> &columns) override { Packet.Columns = columns; }

private:
    TDataRow FRow;
    int FColumns = 0;
};

// The limits every connection of the service runs under.
struct TEngineLimits {
    // Largest text or blob value (and statement text) in bytes; a statement
    // that would make a larger one fails with a clear error.
    int ValueBytes = 64 * 1024 * 1024;
    // Longest run of one request in milliseconds; 0: no limit.
    int StatementTimeoutMs = 0;
};

// Tells a running statement to stop: returns the reason when it must, an
// empty text while it may go on. Called often; keep it cheap.
using TInterruptCheck = std::function<QString()>;

// One connection to one database, used by one session at a time.
class TEngineConnection {
public:
    virtual ~TEngineConnection() = default;
    // Runs a statement (or a batch separated by semicolons) in the SQL Server
    // dialect and hands the rows of the statements that return columns to
    // the sink. Raises ECmError with the engine's text (or the interrupt
    // check's reason) when it fails.
    virtual void run(const QString &sql, TRowSink &sink) = 0;
    // Consulted while a statement runs and while it waits for a lock.
    virtual void setInterruptCheck(TInterruptCheck check) = 0;
};

class TDataEngine {
public:
    virtual ~TDataEngine() = default;
    // The engine's name and version as the console shows them.
    virtual QString description() const = 0;
    // A connection to the database `name` whose files live under `root`,
    // created with its schema and first rows when it does not exist yet.
    // Raises ECmError with the reason when it cannot be opened or created.
    virtual std::unique_ptr<TEngineConnection> connect(const QString &root,
                                                       const QString &name) = 0;
    // Takes a connection back at the end of its session; the engine may keep
    // it for the next session of the same database.
    virtual void release(std::unique_ptr<TEngineConnection> connection) = 0;

    // Maintenance of the database `name` under `root` (the console's backup
    // and restore). Each raises ECmError with the reason when it fails.
    virtual bool exists(const QString &root, const QString &name) = 0;
    // Writes a consistent copy to `file`, also while sessions write.
    virtual void backup(const QString &root, const QString &name, const QString &file) = 0;
    // Replaces the database (or creates it) with the backup in `file`, as one
    // step or not at all; refused while a session uses the database.
    virtual void restore(const QString &root, const QString &name, const QString &file) = 0;
};

// A session's connection from an engine that keeps a pool per database with
// the members InUse and Restoring: the session is counted before take()
// makes the connection (waiting while a restore replaces the database), so
// that a restore that starts meanwhile is refused instead of replacing the
// database under it, and uncounted again when take() fails.
template <typename Pools, typename Take>
std::unique_ptr<TEngineConnection> CountedConnection(QMutex &mutex, QWaitCondition &restored,
                                                     Pools &pools, const QString &key,
                                                     Take &&take) {
    {
        QMutexLocker lock(&mutex);
        while (pools[key].Restoring)
            restored.wait(&mutex);
        ++pools[key].InUse;
    }
    try {
        return take();
    } catch (...) {
        QMutexLocker lock(&mutex);
        --pools[key].InUse;
        throw;
    }
}

// Starts a restore of the database of key in such a pool: refused while a
// session uses it; otherwise marked (sessions that start wait for the end)
// and its kept connections, which know the old database, dropped.
template <typename Pools> void BeginRestore(QMutex &mutex, Pools &pools, const QString &key) {
    QMutexLocker lock(&mutex);
    auto &pool = pools[key];
    if (pool.InUse > 0)
        throw ECmError(
            QStringLiteral("还有 %1 个客户端会话正在使用数据库，无法恢复").arg(pool.InUse));
    pool.Restoring = true;
    pool.Idle.clear();
}
