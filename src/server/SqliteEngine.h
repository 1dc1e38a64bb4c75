#pragma once

// One connection to a SQLite database file with the compatibility layer of
// the SQL Server dialect: the functions and table-valued functions the
// system's statements call, the statement rewrite (SqlCompat.h), text compared
// without regard to case, foreign keys enforced, write-ahead logging and a
// busy timeout so that concurrent sessions wait for each other.

#include "DataEngine.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class TSqliteDatabase : public TEngineConnection {
public:
    // How long a statement waits for another connection's write lock.
    static constexpr int BusyTimeoutMs = 30000;

    TSqliteDatabase();
    ~TSqliteDatabase() override;
    TSqliteDatabase(const TSqliteDatabase &) = delete;
    TSqliteDatabase &operator=(const TSqliteDatabase &) = delete;

    // Opens (mustExist: only an existing file) and prepares the connection:
    // the compatibility functions, foreign keys, write-ahead logging, and the
    // hardening (no file attach, no VACUUM INTO, no pragma that changes a
    // setting, defensive mode, no two-argument fts3_tokenizer, the limits).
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
    void run(const QString &sql, TRowSink &sink) override;

    // Runs a script in the engine's own dialect, without the rewrite.
    void runScript(const QString &sql);

    void setLimits(const TEngineLimits &limits);
    TEngineLimits limits() const { return FLimits; }
    // Consulted while a statement runs and while it waits for a lock; a
    // statement it stops fails with the reason it gave.
    // A new check starts with no reason to stop: a reason left by the last
    // session's interrupted statement would stop the next session's work.
    void setInterruptCheck(TInterruptCheck check) override {
        FInterruptCheck = std::move(check);
        FInterruptReason.clear();
    }

    // The schema version of the file as it is now (-1 when unreadable).
    int currentSchemaVersion() { return schemaVersion(); }

    // The rewrite this connection applies to a statement.
    QString rewritten(const QString &sql) const;

    // Adds the triggers that keep bit columns at 0/1 and date-only values of
    // date-time columns at "yyyy-MM-dd 00:00:00", for every table that lacks
    // them, and refreshes the list of date-time columns.
    void prepareSchema();

private:
    struct TStatement;
    // Compiles the next statement from tail (which moves behind it); null
    // when only blanks or comments are left.
    std::unique_ptr<TStatement> compile(const QString &sql, const char *&tail, const char *end);
    void execute(const QString &sql, const TStatement &statement, TRowSink &sink);
    // Follows a schema change made by any connection: the date-time columns
    // and the compiled statements depend on it.
    void syncSchema();
    int schemaVersion();
    [[noreturn]] void raise(const QString &sql, int code, QString message) const;
    void harden();
    void applyLimits();
    void refreshDateTimeColumns();
    // The reason to stop the running request, or an empty text.
    QString interruptReason();
    static int progressCallback(void *self);
    static int authorize(void *self, int action, const char *first, const char *second,
                         const char *database, const char *trigger);
    // Engine steps between two looks at the interrupt check.
    static constexpr int ProgressSteps = 1000;
    static int busyCallback(void *self, int attempt);

    sqlite3 *FDb = nullptr;
    QString FFileName;
    QSet<QString> FDateTimeColumns;
    struct TFunctionCache;
    TFunctionCache *FCache = nullptr;
    TEngineLimits FLimits;
    TInterruptCheck FInterruptCheck;
    // Time of the running request, and why it was stopped.
    QElapsedTimer FRunTimer;
    QString FInterruptReason;
    // Why the authorizer refused the statement being prepared.
    QString FDenial;
    QElapsedTimer FBusyTimer;
    // Compiled statements by their text (before the rewrite).
    static constexpr size_t StatementCacheSize = 64;
    std::unordered_map<QString, std::unique_ptr<TStatement>> FStatements;
    sqlite3_stmt *FSchemaVersionStatement = nullptr;
    int FSchemaVersion = -1;
};
