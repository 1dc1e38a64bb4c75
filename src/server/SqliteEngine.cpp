/*
 * Wraps one SQLite connection. open configures and hardens it, run rewrites SQL Server dialect
 * text, compiles it statement by statement and streams the rows into a TRowSink, and prepareSchema
 * adds triggers that normalise bit and date-time values. Single statements that leave the schema
 * alone are cached under their original text. That cache and the set of date-time columns are
 * rebuilt whenever the schema version changes, which syncSchema checks at the start of each run.
 * The progress handler, the busy handler and the authorizer each record a reason, and raise turns
 * the recorded reason into the error that is thrown.
 */
#include "SqliteEngine.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "DatabaseSetup.h"
#include "SqlCompat.h"
#include "SqliteFunctions.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <sqlite3.h>

// Holds the compatibility state installed on the connection; close releases it.
struct TSqliteDatabase::TFunctionCache {
    sqlitefn::TCompatState *State = nullptr;
};

// A compiled statement with what its columns are, kept for the next request
// of the same text.
struct TSqliteDatabase::TStatement {
    // Owned by the object and finalized in the destructor; copying is deleted so the statement is
    // finalized only once.
    sqlite3_stmt *Statement = nullptr;
    // Built from the declared column types at compile time. execute works on copies, so types
    // decided from values never reach the cached statement.
    QList<TDataColumn> Header;
    QList<TFieldType> Types;
    // create, alter or drop: the schema must be prepared after it ran.
    bool ChangesSchema = false;

    TStatement() = default;
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    ~TStatement() { sqlite3_finalize(Statement); }
};

namespace {

QString utf8Text(const unsigned char *text, int bytes) {
    // A null pointer, which is how SQL NULL text arrives, gives a null QString.
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text), bytes) : QString();
}

// True when only blanks (and semicolons) are left of a statement text.
bool isBlank(const char *text, const char *end) {
    // Tells whether the statement just compiled was the only one in the text. Example: after
    // "select 1; " only " " is left, which is blank.
    for (; text < end; ++text) {
        if (!QChar::isSpace(uchar(*text)) && *text != ';')
            return false;
    }
    return true;
}

// The field type of a result column from its declared type; ftUnknown when
// the column is an expression or of a type outside the families.
TFieldType declaredFieldType(const char *declared) {
    if (!declared || !*declared)
        return ftUnknown;
    // The type is cut at the first blank or parenthesis, so "varchar(20)" is looked up as
    // "varchar".
    static const QRegularExpression typeEnd(QStringLiteral("[\\s(]"));
    QString name = QString::fromUtf8(declared).trimmed().toLower();
    const qsizetype cut = name.indexOf(typeEnd);
    if (cut > 0)
        name.truncate(cut);
    // bigint is mapped here, before FieldTypeOfSqlType is asked.
    if (name == QLatin1String("bigint"))
        return ftInteger;
    return FieldTypeOfSqlType(name);
}

// Used for expression columns from their first non-null value. Text and blob storage both count as
// ftString.
TFieldType storedFieldType(int storage) {
    switch (storage) {
    case SQLITE_INTEGER:
        return ftInteger;
    case SQLITE_FLOAT:
        return ftFloat;
    default:
        return ftString;
    }
}

// Columns of these types are sent as text even when the stored value is a number.
bool isTextType(TFieldType type) {
    return type == ftString || type == ftWideString || type == ftGuid || type == ftDateTime ||
           type == ftDate || type == ftTime;
}

} // namespace

TSqliteDatabase::TSqliteDatabase() = default;

TSqliteDatabase::~TSqliteDatabase() {
    close();
}

void TSqliteDatabase::open(const QString &fileName, bool mustExist) {
    // Closing first means a second open releases the old handle and caches.
    close();
    if (mustExist && !QFileInfo::exists(fileName))
        throw ECmError(QStringLiteral("数据库文件不存在：%1").arg(fileName));
    // CREATE is added only when the file need not exist. NOMUTEX means the connection must not be
    // used by two threads at once.
    const int flags =
        SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the message; that handle is closed
        // either way.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw ECmError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, message));
    }
    // The handle is stored before the try, so close in the catch releases it.
    FDb = db;
    FFileName = fileName;
    try {
        // Extended codes are needed because raise compares against SQLITE_CONSTRAINT_FOREIGNKEY
        // and masks with 0xff for the primary code.
        sqlite3_extended_result_codes(FDb, 1);
        // Waits for other connections' locks from the first statement on.
        sqlite3_busy_handler(FDb, busyCallback, this);
        FCache = new TFunctionCache;
        FCache->State = sqlitefn::installCompatFunctions(FDb);
        runScript(QStringLiteral("pragma foreign_keys = on; pragma journal_mode = wal; "
                                 "pragma synchronous = normal; pragma recursive_triggers = off;"));
        harden();
        // Fills the date-time column set before the first statement is rewritten.
        refreshDateTimeColumns();
    } catch (...) {
        close();
        throw;
    }
}

namespace {

// Pragmas that take an argument only to say what to read.
bool isReadingPragma(const char *name) {
    static const char *const reading[] = {
        "table_info",  "table_xinfo",      "index_info",        "index_xinfo",
        "index_list",  "foreign_key_list", "foreign_key_check", "integrity_check",
        "quick_check", "wal_checkpoint",   "optimize"};
    for (const char *candidate : reading) {
        if (sqlite3_stricmp(name, candidate) == 0)
            return true;
    }
    return false;
}

} // namespace

int TSqliteDatabase::authorize(void *self, int action, const char *first, const char *second,
                               const char *, const char *) {
    // Each denial records its reason in FDenial and returns SQLITE_DENY, which makes the prepare
    // fail; raise then reports the recorded reason.
    auto *database = static_cast<TSqliteDatabase *>(self);
    switch (action) {
    case SQLITE_ATTACH:
        // The engine's own VACUUM attaches a temporary database named ''; a
        // file (or a name computed at run time) is refused.
        if (first && !*first)
            return SQLITE_OK;
        database->FDenial = QStringLiteral(
            "不允许附加数据库文件（ATTACH 与 VACUUM INTO 会读写服务器上的任意文件）");
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        // writable_schema is refused even when it is only read, without an argument.
        if (first && sqlite3_stricmp(first, "writable_schema") == 0) {
            database->FDenial = QStringLiteral("不允许 pragma writable_schema");
            return SQLITE_DENY;
        }
        if (second && first && !isReadingPragma(first)) {
            database->FDenial =
                QStringLiteral("不允许改变设置的 pragma %1（连接的设置由服务器决定）")
                    .arg(QString::fromUtf8(first));
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // With one argument it tells a code address of the server process,
        // with two it installs one.
        if (second && sqlite3_stricmp(second, "fts3_tokenizer") == 0) {
            database->FDenial =
                QStringLiteral("不允许调用 fts3_tokenizer（它读写服务器进程中的代码地址）");
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

void TSqliteDatabase::harden() {
    const struct {
        int Option;
        int Value;
        const char *Name;
    } settings[] = {
        // fts3_tokenizer('name', pointer) would let a statement hand the
        // engine a code address of its choosing.
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, "fts3_tokenizer"},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, "load_extension"},
        // No statement can corrupt the file (writable_schema, shadow tables,
        // schema_version, journal_mode=off).
        {SQLITE_DBCONFIG_DEFENSIVE, 1, "defensive"},
    };
    for (const auto &setting : settings) {
        int now = -1;
        // Each setting is read back through now. A setting the library does not take, or a failing
        // call, makes open throw.
        const int rc = sqlite3_db_config(FDb, setting.Option, setting.Value, &now);
        if (rc != SQLITE_OK || now != setting.Value)
            throw ECmError(
                QStringLiteral("无法设置数据库连接的 %1：%2")
                    .arg(QString::fromUtf8(setting.Name), QString::fromUtf8(sqlite3_errstr(rc))));
    }
    const int rc = sqlite3_set_authorizer(FDb, authorize, this);
    if (rc != SQLITE_OK)
        throw ECmError(QStringLiteral("无法设置数据库连接的授权检查：%1")
                           .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    // Every ProgressSteps virtual machine steps, progressCallback checks whether the running
    // statement must stop.
    sqlite3_progress_handler(FDb, ProgressSteps, progressCallback, this);
    applyLimits();
}

void TSqliteDatabase::setLimits(const TEngineLimits &limits) {
    FLimits = limits;
    if (FDb)
        applyLimits();
}

void TSqliteDatabase::applyLimits() {
    // The same floor applies to value length and command text length: a ValueBytes of zero or
    // below still gives 1024 bytes.
    const int bytes = qMax(FLimits.ValueBytes, 1024);
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, bytes);
    sqlite3_limit(FDb, SQLITE_LIMIT_SQL_LENGTH, bytes);
}

QString TSqliteDatabase::interruptReason() {
    // A reason already recorded stands until the next run clears it. The timeout counts only while
    // FRunTimer is valid, that is, inside run. Example: with a limit of 5000 ms, the first check
    // after 5001 ms returns the timeout text.
    if (!FInterruptReason.isEmpty())
        return FInterruptReason;
    if (FLimits.StatementTimeoutMs > 0 && FRunTimer.isValid() &&
        FRunTimer.hasExpired(FLimits.StatementTimeoutMs))
        return QStringLiteral("语句超过了 %1 毫秒的执行时限，已中止")
            .arg(FLimits.StatementTimeoutMs);
    return FInterruptCheck ? FInterruptCheck() : QString();
}

int TSqliteDatabase::progressCallback(void *self) {
    auto *database = static_cast<TSqliteDatabase *>(self);
    database->FInterruptReason = database->interruptReason();
    // A non-zero return makes the engine abort the statement with SQLITE_INTERRUPT; raise then
    // reports the reason instead of the engine's message.
    return database->FInterruptReason.isEmpty() ? 0 : 1;
}

int TSqliteDatabase::busyCallback(void *self, int attempt) {
    auto *database = static_cast<TSqliteDatabase *>(self);
    // Returning 0 gives up with SQLITE_BUSY, either on an interrupt or after BusyTimeoutMs from
    // the first attempt.
    if (attempt == 0)
        database->FBusyTimer.start();
    database->FInterruptReason = database->interruptReason();
    if (!database->FInterruptReason.isEmpty() || database->FBusyTimer.hasExpired(BusyTimeoutMs))
        return 0;
    // Short naps first: most locks are held for a moment only.
    QThread::usleep(qMin(1000 * (attempt + 1), 20000));
    return 1;
}

void TSqliteDatabase::close() {
    // Cached statements are finalized before the handle is closed. A schema version of -1 makes
    // the next sync refresh.
    FStatements.clear();
    sqlite3_finalize(FSchemaVersionStatement);
    FSchemaVersionStatement = nullptr;
    FSchemaVersion = -1;
    if (FCache) {
        sqlitefn::releaseCompatState(FCache->State);
        delete FCache;
        FCache = nullptr;
    }
    if (FDb) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    FDateTimeColumns.clear();
}

void TSqliteDatabase::raise(const QString &sql, int code, QString message) const {
    // The checks run in order of precedence: an interrupt, then a denial by the authorizer, then a
    // length limit, then a foreign key conflict. A denial left from another prepare is used only
    // when this error is an authorization one. The method always throws.
    if (!FInterruptReason.isEmpty())
        throw ECmError(FInterruptReason);
    if (!FDenial.isEmpty() &&
        ((code & 0xff) == SQLITE_AUTH || message.contains(QLatin1String("not authorized"))))
        throw ECmError(QStringLiteral("语句被拒绝：%1").arg(FDenial));
    if ((code & 0xff) == SQLITE_TOOBIG)
        message = QStringLiteral("值或命令文本超过了 %1 字节的长度上限（%2）")
                      .arg(FLimits.ValueBytes)
                      .arg(message);
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
        message = sqlcompat::foreignKeyMessage(sql, message);
    throw ECmError(message);
}

void TSqliteDatabase::runScript(const QString &sql) {
    // Runs every statement of the text with sqlite3_exec, without the rewrite, the cache or a
    // sink; the engine's error text is freed here.
    if (!FDb)
        throw ECmError(QStringLiteral("数据库未打开"));
    FInterruptReason.clear();
    char *error = nullptr;
    const int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message =
            error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw ECmError(message);
    }
}

QString TSqliteDatabase::rewritten(const QString &sql) const {
    // Uses the SQLite dialect and the date-time columns of the current schema version.
    return sqlcompat::rewrite(sql, FDateTimeColumns);
}

namespace {

// Hands one cell to the sink in the form its field type asks for.
void sendCell(sqlite3_stmt *statement, int column, TFieldType type, TRowSink &sink) {
    // The order of the cases decides the form. NULL comes first, then boolean columns, then blobs,
    // then text, then real, and integer last. Example: a boolean column holding the text " Yes "
    // becomes "yes", which is not "true" and reads as 0, so it is sent as false, while "2" is sent
    // as true.
    const int storage = sqlite3_column_type(statement, column);
    if (storage == SQLITE_NULL) {
        sink.null();
    } else if (type == ftBoolean) {
        if (storage == SQLITE_TEXT) {
            const QString text = utf8Text(sqlite3_column_text(statement, column),
                                          sqlite3_column_bytes(statement, column))
                                     .trimmed()
                                     .toLower();
            sink.boolean(text == QLatin1String("true") || text.toDouble() != 0.0);
        } else {
            sink.boolean(sqlite3_column_double(statement, column) != 0.0);
        }
    } else if (storage == SQLITE_BLOB) {
        // Binary values stay binary whatever the column's declared type.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        sink.blob(data, sqlite3_column_bytes(statement, column));
    } else if (isTextType(type) || storage == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        sink.text(text, sqlite3_column_bytes(statement, column));
    } else if (type == ftFloat || type == ftCurrency || type == ftBCD || storage == SQLITE_FLOAT) {
        sink.real(sqlite3_column_double(statement, column));
    } else {
        sink.integer(sqlite3_column_int64(statement, column));
    }
}

} // namespace

TDataPacket TSqliteDatabase::run(const QString &sql) {
    // Collects the whole result into a packet through the sink version of run.
    TPacketSink sink;
    run(sql, sink);
    return std::move(sink.Packet);
}

std::unique_ptr<TSqliteDatabase::TStatement>
TSqliteDatabase::compile(const QString &sql, const char *&tail, const char *end) {
    auto compiled = std::make_unique<TStatement>();
    while (tail < end) {
        const char *next = nullptr;
        // Cleared before each prepare, so a denial always belongs to the statement being compiled.
        FDenial.clear();
        const int rc = sqlite3_prepare_v3(FDb, tail, int(end - tail), SQLITE_PREPARE_PERSISTENT,
                                          &compiled->Statement, &next);
        if (rc != SQLITE_OK)
            raise(sql, rc, QString::fromUtf8(sqlite3_errmsg(FDb)));
        const char *start = tail;
        // If the engine reports no forward progress, tail jumps to the end so the loop cannot
        // spin.
        tail = next && next > tail ? next : end;
        if (!compiled->Statement) // only blanks or comments
            continue;
        const QString keyword =
            sqlcompat::firstKeyword(QString::fromUtf8(start, int(tail - start)));
        // Statements that change the schema are never cached, and after them run prepares the
        // schema.
        compiled->ChangesSchema = keyword == QLatin1String("create") ||
                                  keyword == QLatin1String("alter") ||
                                  keyword == QLatin1String("drop");
        const int columns = sqlite3_column_count(compiled->Statement);
        for (int c = 0; c < columns; ++c) {
            const TFieldType type =
                declaredFieldType(sqlite3_column_decltype(compiled->Statement, c));
            compiled->Types.append(type);
            compiled->Header.append(TDataColumn{
                QString::fromUtf8(sqlite3_column_name(compiled->Statement, c)), int(type)});
        }
        return compiled;
    }
    return nullptr;
}

void TSqliteDatabase::execute(const QString &sql, const TStatement &compiled, TRowSink &sink) {
    // Example: "select count(*)" has no declared type, so it starts as ftUnknown and becomes
    // ftInteger from its first row. A column that only ever returns NULL, or returns no rows, is
    // reported as ftString.
    sqlite3_stmt *statement = compiled.Statement;
    // The statement goes back to its start whatever happens, so that a cached
    // one holds no lock between requests.
    struct TReset {
        sqlite3_stmt *Statement;
        ~TReset() { sqlite3_reset(Statement); }
    } reset{statement};
    const int columns = int(compiled.Types.size());
    QList<TDataColumn> header = compiled.Header;
    QList<TFieldType> types = compiled.Types;
    QList<bool> undecided;
    for (const TFieldType type : types)
        undecided.append(type == ftUnknown);
    // Statements without result columns, such as insert or update, never start, fill or finish the
    // sink.
    if (columns > 0)
        sink.start(columns);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // An expression column takes the type of its first value.
            if (undecided[c] && sqlite3_column_type(statement, c) != SQLITE_NULL) {
                types[c] = storedFieldType(sqlite3_column_type(statement, c));
                header[c].DataType = int(types[c]);
                undecided[c] = false;
            }
            sendCell(statement, c, types[c], sink);
        }
        if (columns > 0)
            sink.endRow();
    }
    // A step error is raised after the rows already streamed, with the extended code so that
    // foreign key conflicts are recognised.
    if (rc != SQLITE_DONE)
        raise(sql, sqlite3_extended_errcode(FDb), QString::fromUtf8(sqlite3_errmsg(FDb)));
    if (columns > 0) {
        for (int c = 0; c < columns; ++c) {
            if (undecided[c])
                header[c].DataType = int(ftString);
        }
        sink.finish(header);
    }
}

void TSqliteDatabase::run(const QString &sql, TRowSink &sink) {
    if (!FDb)
        throw ECmError(QStringLiteral("数据库未打开"));
    // The engine ends a statement's text at a NUL character; what follows
    // would never be run, so such a text is refused as a whole.
    const qsizetype nul = sql.indexOf(QChar(u'\0'));
    if (nul >= 0)
        throw ECmError(QStringLiteral("命令文本的第 %1 个字符是 NUL 字符，不能执行").arg(nul + 1));
    // The reason and the timer are per run. TRunEnd invalidates the timer on every exit, so a busy
    // wait outside run never reports the statement timeout.
    FInterruptReason.clear();
    FRunTimer.start();
    struct TRunEnd {
        QElapsedTimer &Timer;
        ~TRunEnd() { Timer.invalidate(); }
    } runEnd{FRunTimer};
    // Runs before the cache lookup, so a schema change made by another connection clears the cache
    // before any statement is reused.
    syncSchema();

    // A text of one statement runs from the cache, without the rewrite and
    // the compile; a batch is compiled statement by statement.
    const auto cached = FStatements.find(sql);
    if (cached != FStatements.end()) {
        execute(sql, *cached->second, sink);
        return;
    }
    const QByteArray text = rewritten(sql).toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    bool schemaChanged = false;
    bool first = true;
    try {
        while (tail < end) {
            std::unique_ptr<TStatement> compiled = compile(sql, tail, end);
            if (!compiled)
                break;
            schemaChanged |= compiled->ChangesSchema;
            // Only the first statement can be cached, and only when nothing but blanks or
            // semicolons follows it; statements of a batch are never kept.
            const bool single = first && (tail >= end || isBlank(tail, end));
            first = false;
            if (single && !compiled->ChangesSchema) {
                // When the cache is full it is emptied in one go rather than trimmed.
                if (FStatements.size() >= StatementCacheSize)
                    FStatements.clear();
                // The reference is taken before the move, because compiled is null afterwards and
                // the map owns the statement.
                TStatement &kept = *compiled;
                FStatements.emplace(sql, std::move(compiled));
                execute(sql, kept, sink);
            } else {
                execute(sql, *compiled, sink);
            }
        }
    } catch (...) {
        // An earlier statement of a failed batch may already have changed the schema, so the
        // schema is prepared before rethrowing.
        if (schemaChanged)
            prepareSchema();
        throw;
    }
    if (schemaChanged)
        prepareSchema();
}

void TSqliteDatabase::syncSchema() {
    // The version differs when any connection, this one included, changed the schema since the
    // last refresh.
    if (schemaVersion() == FSchemaVersion)
        return;
    // The connection reloads the schema only when a statement that reads the
    // database steps: compiled before that, a statement would still see the
    // tables as they were.
    sqlite3_exec(FDb, "select 1 from sqlite_schema limit 1", nullptr, nullptr, nullptr);
    refreshDateTimeColumns();
}

int TSqliteDatabase::schemaVersion() {
    if (!FSchemaVersionStatement &&
        sqlite3_prepare_v3(FDb, "pragma schema_version", -1, SQLITE_PREPARE_PERSISTENT,
                           &FSchemaVersionStatement, nullptr) != SQLITE_OK)
        return -1;
    int version = -1;
    if (sqlite3_step(FSchemaVersionStatement) == SQLITE_ROW)
        version = sqlite3_column_int(FSchemaVersionStatement, 0);
    // The reset lets the statement hold no read lock between calls.
    sqlite3_reset(FSchemaVersionStatement);
    return version;
}

void TSqliteDatabase::refreshDateTimeColumns() {
    // Every connection of a file sees the same schema at the same version:
    // the columns are read once per schema change, not once per connection.
    static QMutex mutex;
    // Shared by all connections in the process and guarded by mutex. A version of -1 is never
    // taken from it.
    static QHash<QString, QPair<int, QSet<QString>>> known;
    // The cached statements were rewritten against the old column set, so they are dropped.
    FStatements.clear();
    FSchemaVersion = schemaVersion();
    // A file put in place of another may have another schema at the same
    // version: the key names the file itself, not only its name.
    const QString key = FFileName + QLatin1Char('|') + dbsetup::fileIdentity(FFileName);
    {
        QMutexLocker lock(&mutex);
        const auto found = known.constFind(key);
        if (found != known.cend() && found->first == FSchemaVersion && FSchemaVersion >= 0) {
            FDateTimeColumns = found->second;
            return;
        }
    }
    // If the query cannot be prepared, the set stays empty and is still stored under this version.
    FDateTimeColumns.clear();
    sqlite3_stmt *statement = nullptr;
    // Only lower-case column names are collected, without their tables, so a datetime column name
    // in any table counts for every table.
    if (sqlite3_prepare_v2(FDb,
                           "select lower(p.name) from sqlite_schema m "
                           "join pragma_table_info(m.name) p where m.type = 'table' and "
                           "(lower(p.type) like 'datetime%' or lower(p.type) like "
                           "'smalldatetime%')",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            FDateTimeColumns.insert(
                utf8Text(sqlite3_column_text(statement, 0), sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    QMutexLocker lock(&mutex);
    known.insert(key, {FSchemaVersion, FDateTimeColumns});
}

void TSqliteDatabase::prepareSchema() {
    // Reads the columns of every user table and the existing triggers, then creates the missing
    // insert and update triggers for bit and date-time columns in one script. Example: column Paid
    // of table Orders, declared bit, gets trg_bit_orders_paid_ins and trg_bit_orders_paid_upd.
    if (!FDb)
        return;
    struct TColumn {
        QString Table, Name, Type;
    };
    QList<TColumn> columns;
    QSet<QString> triggers;
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(FDb,
                               "select m.name, p.name, lower(p.type) from sqlite_schema m "
                               "join pragma_table_info(m.name) p where m.type = 'table' "
                               "and m.name not like 'sqlite_%'",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                columns.append(TColumn{
                    utf8Text(sqlite3_column_text(statement, 0), sqlite3_column_bytes(statement, 0)),
                    utf8Text(sqlite3_column_text(statement, 1), sqlite3_column_bytes(statement, 1)),
                    utf8Text(sqlite3_column_text(statement, 2),
                             sqlite3_column_bytes(statement, 2))});
            }
        }
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(FDb, "select lower(name) from sqlite_schema where type = 'trigger'",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                triggers.insert(utf8Text(sqlite3_column_text(statement, 0),
                                         sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    QString script;
    auto quoted = [](const QString &name) {
        // Embedded double quotes are doubled, so a"b becomes "a""b".
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    for (const TColumn &column : columns) {
        // Only the exact type bit matches, while date-time types match by prefix, such as
        // "datetime2" or "datetime(3)".
        const bool bit = column.Type == QLatin1String("bit");
        const bool dateTime = column.Type.startsWith(QLatin1String("datetime")) ||
                              column.Type.startsWith(QLatin1String("smalldatetime"));
        if (!bit && !dateTime)
            continue;
        const QString base =
            QStringLiteral("%1_%2_%3")
                .arg(bit ? QStringLiteral("bit") : QStringLiteral("dt"), column.Table, column.Name)
                .toLower();
        const QString col = quoted(column.Name);
        const QString value = QStringLiteral("new.") + col;
        // The bit trigger fires on any non-null value other than 0 or 1. The date-time trigger
        // fires only on text that starts with a four-two-two digit date, either alone or followed
        // by T.
        const QString when =
            bit ? QStringLiteral("%1 is not null and %1 not in (0, 1)").arg(value)
                : QStringLiteral("typeof(%1) = 'text' and (%1 glob "
                                 "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' or %1 glob "
                                 "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*')")
                      .arg(value);
        // Example: 'yes' becomes 1 and '' becomes 0. A ten-character date gets " 00:00:00"
        // appended. A value with T has the T replaced by a space and is cut to 19 characters,
        // which drops any fraction or zone.
        const QString fixed =
            bit ? QStringLiteral("case when lower(trim(%1)) in ('true', 'yes') then 1 "
                                 "when lower(trim(%1)) in ('false', 'no', '') then 0 "
                                 "when cast(%1 as real) <> 0 then 1 else 0 end")
                      .arg(value)
                : QStringLiteral("case when length(%1) = 10 then %1 || ' 00:00:00' "
                                 "else substr(replace(%1, 'T', ' '), 1, 19) end")
                      .arg(value);
        // The trigger fixes the value in place by updating the same row through its rowid.
        const QString body =
            QStringLiteral("begin update %1 set %2 = %3 where rowid = new.rowid; end;")
                .arg(quoted(column.Table), col, fixed);
        const QString insertName = QStringLiteral("trg_%1_ins").arg(base);
        const QString updateName = QStringLiteral("trg_%1_upd").arg(base);
        // The names are compared in lower case, matching the trigger names read above.
        if (!triggers.contains(insertName))
            script +=
                QStringLiteral("create trigger if not exists %1 after insert on %2 when %3 %4\n")
                    .arg(quoted(insertName), quoted(column.Table), when, body);
        // The update trigger fires only when the update names this column.
        if (!triggers.contains(updateName))
            script +=
                QStringLiteral("create trigger if not exists %1 after update of %2 on %3 when "
                               "%4 %5\n")
                    .arg(quoted(updateName), col, quoted(column.Table), when, body);
    }
    if (!script.isEmpty())
        runScript(script);
    // Creating triggers changes the schema version, so the column set and the statement cache are
    // refreshed afterwards.
    refreshDateTimeColumns();
}
