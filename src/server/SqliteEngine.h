#pragma once

// One connection to a SQLite database file with the compatibility layer of
// the SQL Server dialect: the functions and table-valued functions the
// system's statements call, the statement rewrite (SqlCompat.h), text compared
// without regard to case, foreign keys enforced, write-ahead logging and a
// busy timeout so that concurrent sessions wait for each other.

#include "dataservice/DataPacket.h"

#include <QSet>
#include <QString>

struct sqlite3;

// Receives the rows of a statement cell by cell, without building them up
// first: start(), then per row one call per cell and endRow(), then finish()
// with the columns and their final field types. A later statement of a batch
// that returns columns starts again and replaces what came before.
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

class TSqliteDatabase {
public:
    // How long a statement waits for another connection's write lock.
    static constexpr int BusyTimeoutMs = 30000;

    TSqliteDatabase();
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase &) = delete;
    TSqliteDatabase &operator=(const TSqliteDatabase &) = delete;

    // Opens (mustExist: only an existing file) and prepares the connection.
    // Raises ECmError with the engine's text on failure.
    void open(const QString &fileName, bool mustExist = true);
    void close();
    bool isOpen() const { return FDb != nullptr; }
    QString fileName() const { return FFileName; }
    sqlite3 *handle() const { return FDb; }

    // Runs a statement (or a batch separated by semicolons) in the SQL Server
    // dialect. Returns the rows of the last statement that returns columns.
    // Raises ECmError with the engine's text when the database refuses it.
    TDataPacket run(const QString &sql);
    // The same, handing the rows to a sink as they come.
    void run(const QString &sql, TRowSink &sink);

    // Runs a script in the engine's own dialect, without the rewrite.
    void runScript(const QString &sql);

    // The rewrite this connection applies to a statement.
    QString rewritten(const QString &sql) const;

    // Adds the triggers that keep bit columns at 0/1 and date-only values of
    // date-time columns at "yyyy-MM-dd 00:00:00", for every table that lacks
    // them, and refreshes the list of date-time columns.
    void prepareSchema();

private:
    [[noreturn]] void raise(const QString &sql, int code, QString message) const;
    void installFunctions();
    void refreshDateTimeColumns();

    sqlite3 *FDb = nullptr;
    QString FFileName;
    QSet<QString> FDateTimeColumns;
    struct TFunctionCache;
    TFunctionCache *FCache = nullptr;
};
