#pragma once

// The PostgreSQL engine behind the engine interface, through libpq. The
// statements of the system's dialect are rewritten for PostgreSQL
// (SqlCompat.h); the database holds the functions and domains of
// sql/schema-postgresql.sql, so that values and field types reach the
// clients as they do from the embedded engine: texts as UTF-8, date-times as
// "yyyy-MM-dd HH:mm:ss", bit columns as Booleans.
//
// The service keeps no state of its own between statements: several servers
// may serve one PostgreSQL database at once.

#include "DataEngine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

struct pg_conn;
struct pg_result;

class TPgConnection : public TEngineConnection {
public:
    TPgConnection(pg_conn *connection, QString database, const TEngineLimits &limits);
    ~TPgConnection() override;
    TPgConnection(const TPgConnection &) = delete;
    TPgConnection &operator=(const TPgConnection &) = delete;

    void run(const QString &sql, TRowSink &sink) override;
    TDataPacket run(const QString &sql);
    void setInterruptCheck(TInterruptCheck check) override { FInterruptCheck = std::move(check); }

    // Runs a script in PostgreSQL's own dialect, without the rewrite.
    void runScript(const QString &sql);
    // The rewrite this connection applies to a statement.
    QString rewritten(const QString &sql);

    QString database() const { return FDatabase; }
    pg_conn *handle() const { return FConnection; }
    // Whether the connection can serve another session: alive, no
    // transaction left open, its session state reset.
    bool reset();

private:
    struct TColumn;
    using TResult = std::unique_ptr<pg_result, void (*)(pg_result *)>;
    // Sends the text and hands every result with rows to onRows as it comes
    // (one row each when rowByRow, an empty one ending a statement; else one
    // result a statement); raises ECmError on failure, after all results
    // were read.
    void execute(const QByteArray &text, const QString &sql,
                 const std::function<void(TResult)> &onRows, bool rowByRow = true);
    // The two halves of execute: sending the text, reading its results.
    void send(const QByteArray &text);
    void receive(const QString &sql, const std::function<void(TResult)> &onRows);
    // A single select outside a transaction read through a cursor in growing
    // batches; false (and nothing sent to the sink) when the statement cannot
    // be a cursor's.
    bool runThroughCursor(const QByteArray &text, const QString &sql, TRowSink &sink);
    void deliverRows(pg_result *result, const QList<TColumn> &columns, TRowSink &sink);
    static QList<TDataColumn> header(pg_result *result, const QList<TColumn> &columns);
    // Whether the declared types of every table column of the result are known.
    bool knowsTables(pg_result *result) const;
    QList<TColumn> columnsOf(pg_result *result);
    void loadDeclaredTypes();
    QString interruptReason();

    pg_conn *FConnection = nullptr;
    QString FDatabase;
    TEngineLimits FLimits;
    TInterruptCheck FInterruptCheck;
    QElapsedTimer FRunTimer;
    QString FInterruptReason;
    // Declared type name per (table oid, column number), and the names of
    // the date-time columns, as of the last look at the catalogue.
    QHash<quint64, QString> FDeclared;
    QSet<QString> FDateTimeColumns;
    bool FCatalogueKnown = false;
    // Rewritten statement texts by the text the client sent.
    static constexpr qsizetype RewriteCacheSize = 64;
    // Rows of the first and of the largest fetch from a cursor.
    static constexpr int FirstBatch = 100;
    static constexpr int LargestBatch = 10000;
    QHash<QString, QByteArray> FRewrites;
};

class TPgEngine : public TDataEngine {
public:
    // Connections kept per database between sessions.
    static constexpr int KeptConnections = 8;

    // connection: a libpq connection string ("host=... port=... user=...")
    // or the name of a service of pg_service.conf; empty: libpq's defaults.
    // The database name always comes from connect(); a password has no
    // place here (libpq's password file or PGPASSWORD give it).
    explicit TPgEngine(QString connection, const TEngineLimits &limits = TEngineLimits());
    ~TPgEngine() override;

    QString description() const override;
    std::unique_ptr<TEngineConnection> connect(const QString &root, const QString &name) override;
    void release(std::unique_ptr<TEngineConnection> connection) override;

    bool exists(const QString &root, const QString &name) override;
    void backup(const QString &root, const QString &name, const QString &file) override;
    void restore(const QString &root, const QString &name, const QString &file) override;

    // The connection string of a database for libpq and the PostgreSQL tools.
    QString connectionString(const QString &database) const;
    // The schema and first rows of a new database in PostgreSQL's dialect:
    // sql/schema-postgresql.sql with the tables of sql/schema.sql, then
    // sql/seed.sql.
    static QString creationScript(const QString &root);
    // Raises ECmError when the connection setting holds a password.
    static void checkConnectionSetting(const QString &connection);

private:
    // Opens a connection; null with the reason in error when it fails, and
    // missing set when the database does not exist.
    pg_conn *open(const QString &database, QString &error, bool *missing = nullptr) const;
    std::unique_ptr<TPgConnection> take(const QString &root, const QString &name);
    void createDatabase(const QString &root, const QString &name);
    // A connection to the server's maintenance database (postgres, else
    // template1) for creating, renaming and dropping databases.
    std::unique_ptr<TPgConnection> maintenanceConnection() const;

    struct TPool {
        std::list<std::unique_ptr<TPgConnection>> Idle;
        int InUse = 0;
        bool Restoring = false;
    };

    QString FConnection;
    TEngineLimits FLimits;
    QMutex FMutex;
    QWaitCondition FRestored;
    std::unordered_map<QString, TPool> FPools;
};
