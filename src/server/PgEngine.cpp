/*
 * Implements the PostgreSQL engine over libpq. TPgEngine holds the connection setting and
 * per-database pools of idle TPgConnection objects, and creates, backs up and restores databases.
 * TPgConnection sends statements asynchronously and streams their rows to a TRowSink. sqlcompat
 * rewrites each statement using the connection's catalogue of declared column types, and the same
 * catalogue decides how each result column is converted. take reuses a pooled connection or opens
 * a new one, creating a missing database from the scripts; release resets a connection and pools
 * it unless a restore is running. Creation and restore build under a temporary database name and
 * then rename it.
 */
#include "PgEngine.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "DatabaseSetup.h"
#include "SqlCompat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <cstdlib>
#include <libpq-fe.h>
#include <poll.h>

namespace {

// Type oids of PostgreSQL's built-in types.
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid TimestampOid = 1114;
constexpr Oid TimestampTzOid = 1184;
constexpr Oid NumericOid = 1700;

// How long one look at the socket waits before the interrupt check runs again.
constexpr int PollMs = 50;

// Quotes a value for a libpq key=value string: backslashes and single quotes get a backslash, so
// it's becomes 'it\'s'.
QString quotedValue(const QString &value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// PQescapeIdentifier double-quotes the name and doubles any quotes inside it. Its result is libpq
// memory, freed with PQfreemem after it has been copied.
QString quotedName(PGconn *connection, const QString &name) {
    const QByteArray utf8 = name.toUtf8();
    char *quoted = PQescapeIdentifier(connection, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw ECmError(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

QString connectionError(PGconn *connection) {
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// A program of PostgreSQL's client tools: on the PATH, else in the newest
// version folder of Debian's packages.
QString pgTool(const QString &name) {
    // The PATH comes first. Otherwise the version folders are sorted numerically in descending
    // order, so 16 comes before 9, where a text sort would put 9 first. The first folder holding
    // an executable tool wins.
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList entries = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : entries) {
        const QString candidate = versions.filePath(version + QStringLiteral("/bin/") + name);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    throw ECmError(
        QStringLiteral("找不到 PostgreSQL 的程序 %1：请安装 postgresql-client").arg(name));
}

// Runs a PostgreSQL tool to its end; raises ECmError with what it printed
// when it fails.
void runTool(const QString &name, const QStringList &arguments) {
    QProcess process;
    // Output and error output are merged, so the raised error quotes whatever the tool printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(pgTool(name), arguments);
    if (!process.waitForStarted())
        throw ECmError(QStringLiteral("无法启动 %1").arg(name));
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    // A crash and a nonzero exit code both count as failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw ECmError(QStringLiteral("%1 失败：%2").arg(name, output));
}

// A temporary database name beside name (at most 63 bytes, as the server
// cuts names).
QString siblingName(const QString &name, const char *purpose) {
    // The suffix is an underscore, the purpose, an underscore and 12 hex digits of a UUID. For
    // creating, that is 22 bytes, leaving at most 41 bytes of the UTF-8 name, which is cut one
    // character at a time until it fits.
    const QString suffix = QStringLiteral("_%1_%2").arg(
        QLatin1String(purpose), QUuid::createUuid().toString(QUuid::Id128).left(12));
    QString base = name;
    while (base.toUtf8().size() + suffix.size() > 63)
        base.chop(1);
    return base + suffix;
}

using TResult = std::unique_ptr<pg_result, void (*)(pg_result *)>;

} // namespace

// ---------------------------------------------------------------- connection

// How the cells of a result column go to the sink.
struct TPgConnection::TColumn {
    // Kind chooses the conversion in deliverRows; Type is the field type reported in the header.
    enum TKind { Text, Boolean, BitNumber, Integer, Real, Bytes, DateTime };
    TKind Kind = Text;
    TFieldType Type = ftString;
};

// Takes ownership of the libpq connection, which the destructor finishes.
TPgConnection::TPgConnection(pg_conn *connection, QString database, const TEngineLimits &limits)
    : FConnection(connection), FDatabase(std::move(database)), FLimits(limits) {
    // Notices (a "does not exist, skipping" and the like) are nobody's business.
    PQsetNoticeProcessor(
        FConnection, [](void *, const char *) {}, nullptr);
}

TPgConnection::~TPgConnection() {
    PQfinish(FConnection);
}

// The statement time limit is checked first, against FRunTimer, which only run starts and
// invalidates; a limit of 0 or less turns it off. Otherwise the caller's interrupt check decides,
// and an empty string means carry on.
QString TPgConnection::interruptReason() {
    if (FLimits.StatementTimeoutMs > 0 && FRunTimer.isValid() &&
        FRunTimer.hasExpired(FLimits.StatementTimeoutMs))
        return QStringLiteral("语句超过了 %1 毫秒的执行时限，已中止")
            .arg(FLimits.StatementTimeoutMs);
    return FInterruptCheck ? FInterruptCheck() : QString();
}

// Single-row mode has to be chosen right after the send and before any result is read, which is
// why it sits between send and receive.
void TPgConnection::execute(const QByteArray &text, const QString &sql,
                            const std::function<void(TResult)> &onRows, bool rowByRow) {
    send(text);
    // Rows come one by one, so that they go to the client while PostgreSQL
    // still sends the next ones.
    if (onRows && rowByRow)
        PQsetSingleRowMode(FConnection);
    receive(sql, onRows);
}

// Clears the previous interrupt so receive starts afresh. PQsendQuery also accepts several
// statements separated by semicolons.
void TPgConnection::send(const QByteArray &text) {
    FInterruptReason.clear();
    if (!PQsendQuery(FConnection, text.constData()))
        throw ECmError(connectionError(FConnection));
}

// Reads results until PQgetResult returns null, which libpq requires before the next command.
// While libpq is busy, it waits on the socket for up to PollMs, consumes input and checks
// interruptReason. On the first reason it sends a cancel request and keeps reading until the
// server ends the statement. Only the first error is kept, and rows after an error or an interrupt
// are dropped.
void TPgConnection::receive(const QString &sql, const std::function<void(TResult)> &onRows) {
    QString error;
    for (;;) {
        while (PQisBusy(FConnection)) {
            pollfd socket{PQsocket(FConnection), POLLIN, 0};
            ::poll(&socket, 1, PollMs);
            // When reading fails the busy loop ends; the connection status check after the loop
            // turns a lost connection into an error.
            if (!PQconsumeInput(FConnection))
                break;
            if (FInterruptReason.isEmpty()) {
                FInterruptReason = interruptReason();
                if (!FInterruptReason.isEmpty()) {
                    // The cancel is only a request. The error result it produces is not reported,
                    // because the interrupt reason is thrown instead.
                    PGcancel *cancel = PQgetCancel(FConnection);
                    char buffer[256];
                    PQcancel(cancel, buffer, int(sizeof buffer));
                    PQfreeCancel(cancel);
                }
            }
        }
        PGresult *result = PQgetResult(FConnection);
        if (!result)
            break;
        // Owning the result clears it on every path, including when onRows takes it over.
        TResult owned(result, PQclear);
        switch (PQresultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            // Only results with columns reach onRows, and none after an error or an interrupt.
            if (error.isEmpty() && FInterruptReason.isEmpty() && PQnfields(result) > 0 && onRows) {
                try {
                    onRows(std::move(owned));
                } catch (const ECmError &failure) {
                    // The rest of the results is read and dropped first.
                    error = failure.message();
                }
            }
            break;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            break;
        case PGRES_COPY_IN:
            // A COPY FROM STDIN is ended at once with an error text, so the server aborts it.
            PQputCopyEnd(FConnection, "COPY is not served");
            error = QStringLiteral("语句被拒绝：COPY 不能通过数据服务执行");
            break;
        case PGRES_COPY_OUT: {
            char *buffer = nullptr;
            // COPY TO STDOUT data is read to its end and discarded, so the connection can go on to
            // the next result.
            while (PQgetCopyData(FConnection, &buffer, 0) > 0)
                PQfreemem(buffer);
            error = QStringLiteral("语句被拒绝：COPY 不能通过数据服务执行");
            break;
        }
        default:
            if (error.isEmpty()) {
                // SQLSTATE 23503, a foreign-key violation, is reworded by sqlcompat from the
                // statement text. 54000, program limit exceeded, names the configured value byte
                // limit.
                const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
                error = primary ? QString::fromUtf8(primary)
                                : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
                if (state && qstrcmp(state, "23503") == 0)
                    error = sqlcompat::foreignKeyMessage(sql, error);
                else if (state && qstrcmp(state, "54000") == 0)
                    error = QStringLiteral("值或命令文本超过了 %1 字节的长度上限（%2）")
                                .arg(FLimits.ValueBytes)
                                .arg(error);
            }
            break;
        }
    }
    // The interrupt reason takes precedence over any error the cancel caused.
    if (!FInterruptReason.isEmpty())
        throw ECmError(FInterruptReason);
    if (error.isEmpty() && PQstatus(FConnection) != CONNECTION_OK)
        error = QStringLiteral("与 PostgreSQL 的连接已断开：%1").arg(connectionError(FConnection));
    if (!error.isEmpty())
        throw ECmError(error);
}

// Reads the declared type name of every user column of tables, views, materialised views,
// partitioned tables and foreign tables outside the system schemas. Each is keyed by table oid
// shifted left 16 bits OR column number, so table 16384, column 3 gives 1073741827. Columns
// declared datetime or smalldatetime also go into FDateTimeColumns by lowercase name for the
// rewrite. The flag is set before the query, so a failed query leaves an empty catalogue that
// still counts as known.
void TPgConnection::loadDeclaredTypes() {
    FDeclared.clear();
    FDateTimeColumns.clear();
    FCatalogueKnown = true;
    TResult result(PQexec(FConnection, "select a.attrelid, a.attnum, t.typname, lower(a.attname) "
                                       "from pg_attribute a join pg_class c on c.oid = a.attrelid "
                                       "join pg_namespace n on n.oid = c.relnamespace "
                                       "join pg_type t on t.oid = a.atttypid "
                                       "where a.attnum > 0 and not a.attisdropped "
                                       "and c.relkind in ('r', 'v', 'm', 'p', 'f') "
                                       "and n.nspname not in ('pg_catalog', 'information_schema')"),
                   PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const quint64 table = std::strtoull(PQgetvalue(result.get(), row, 0), nullptr, 10);
        const quint64 column = std::strtoull(PQgetvalue(result.get(), row, 1), nullptr, 10);
        const QString type = QString::fromUtf8(PQgetvalue(result.get(), row, 2));
        FDeclared.insert(table << 16 | column, type);
        if (type == QLatin1String("datetime") || type == QLatin1String("smalldatetime"))
            FDateTimeColumns.insert(QString::fromUtf8(PQgetvalue(result.get(), row, 3)));
    }
}

// For a column read straight from a table with a known declared type, sqlNames maps that type to a
// name FieldTypeOfSqlType understands, and an unknown result falls back to string. tbit columns
// become bit numbers and bool columns booleans. A computed column is string, or integer for a
// truth value. The wire oid then picks the conversion, and for a computed column it also sets
// integer or float; count(*), an int8 with no table, becomes Integer with ftInteger.
QList<TPgConnection::TColumn> TPgConnection::columnsOf(pg_result *result) {
    // The declared types of the database by the names the statements know.
    static const QHash<QString, QString> sqlNames = {
        {QStringLiteral("citext"), QStringLiteral("varchar")},
        {QStringLiteral("varchar"), QStringLiteral("varchar")},
        {QStringLiteral("bpchar"), QStringLiteral("char")},
        {QStringLiteral("text"), QStringLiteral("text")},
        {QStringLiteral("ntext"), QStringLiteral("ntext")},
        {QStringLiteral("uniqueidentifier"), QStringLiteral("uniqueidentifier")},
        {QStringLiteral("datetime"), QStringLiteral("datetime")},
        {QStringLiteral("smalldatetime"), QStringLiteral("smalldatetime")},
        {QStringLiteral("timestamp"), QStringLiteral("datetime")},
        {QStringLiteral("tbit"), QStringLiteral("bit")},
        {QStringLiteral("bool"), QStringLiteral("bit")},
        {QStringLiteral("tmoney"), QStringLiteral("money")},
        {QStringLiteral("int4"), QStringLiteral("int")},
        {QStringLiteral("int8"), QStringLiteral("int")},
        {QStringLiteral("int2"), QStringLiteral("smallint")},
        {QStringLiteral("float8"), QStringLiteral("float")},
        {QStringLiteral("float4"), QStringLiteral("real")},
        {QStringLiteral("numeric"), QStringLiteral("numeric")}};
    QList<TColumn> columns;
    const int count = PQnfields(result);
    for (int c = 0; c < count; ++c) {
        TColumn column;
        const Oid oid = PQftype(result, c);
        const Oid table = PQftable(result, c);
        const int number = PQftablecol(result, c);
        QString declared;
        if (table != InvalidOid && number > 0) {
            // The same key as loadDeclaredTypes builds, so a column missing from the catalogue
            // yields an empty declared type.
            const quint64 key = quint64(table) << 16 | quint64(number);
            declared = FDeclared.value(key);
        }
        if (!declared.isEmpty()) {
            // A table's column: the field type of its declared type.
            column.Type = FieldTypeOfSqlType(sqlNames.value(declared, declared));
            if (column.Type == ftUnknown)
                column.Type = ftString;
            if (declared == QLatin1String("tbit"))
                column.Kind = TColumn::BitNumber;
            else if (oid == BoolOid)
                column.Kind = TColumn::Boolean;
        } else {
            // An expression: the type of its values, as the embedded engine
            // gives it (a truth value is a number there).
            column.Type = ftString;
            if (oid == BoolOid) {
                column.Kind = TColumn::Boolean;
                column.Type = ftInteger;
            }
        }
        // Only columns not already given a boolean or bit kind fall through to the conversion by
        // oid.
        if (column.Kind == TColumn::Text) {
            switch (oid) {
            case Int2Oid:
            case Int4Oid:
            case Int8Oid:
            case OidOid:
                column.Kind = TColumn::Integer;
                if (declared.isEmpty())
                    column.Type = ftInteger;
                break;
            case Float4Oid:
            case Float8Oid:
            case NumericOid:
                column.Kind = TColumn::Real;
                if (declared.isEmpty())
                    column.Type = ftFloat;
                break;
            case ByteaOid:
                column.Kind = TColumn::Bytes;
                break;
            case TimestampOid:
            case TimestampTzOid:
                column.Kind = TColumn::DateTime;
                break;
            default:
                break;
            }
        }
        columns.append(column);
    }
    return columns;
}

// Values arrive in text format: booleans as t or f, numbers parsed by strtoll or strtod, and bytea
// unescaped into new memory that is freed after the sink call. A null goes to the sink as null. A
// value longer than ValueBytes throws in the middle of a row.
void TPgConnection::deliverRows(pg_result *result, const QList<TColumn> &columns, TRowSink &sink) {
    const int count = int(columns.size());
    const int rows = PQntuples(result);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < count; ++c) {
            if (PQgetisnull(result, row, c)) {
                sink.null();
                continue;
            }
            const char *value = PQgetvalue(result, row, c);
            const int length = PQgetlength(result, row, c);
            if (length > FLimits.ValueBytes)
                throw ECmError(
                    QStringLiteral("值或命令文本超过了 %1 字节的长度上限").arg(FLimits.ValueBytes));
            const TColumn &column = columns[c];
            switch (column.Kind) {
            case TColumn::Boolean:
                // A declared bool column reports as a boolean when its field type is boolean, and
                // otherwise as 1 or 0, as computed truth values do.
                if (column.Type == ftBoolean)
                    sink.boolean(value[0] == 't');
                else
                    sink.integer(value[0] == 't' ? 1 : 0);
                break;
            case TColumn::BitNumber:
                // A tbit value arrives as digits, and any nonzero number counts as true.
                sink.boolean(std::strtoll(value, nullptr, 10) != 0);
                break;
            case TColumn::Integer:
                sink.integer(std::strtoll(value, nullptr, 10));
                break;
            case TColumn::Real:
                sink.real(std::strtod(value, nullptr));
                break;
            case TColumn::Bytes: {
                size_t bytes = 0;
                unsigned char *data =
                    PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &bytes);
                sink.blob(reinterpret_cast<const char *>(data), int(bytes));
                PQfreemem(data);
                break;
            }
            case TColumn::DateTime:
                // "yyyy-MM-dd HH:mm:ss" without fractions of a second or zone.
                sink.text(value, qMin(length, 19));
                break;
            case TColumn::Text:
                sink.text(value, length);
                break;
            }
        }
        sink.endRow();
    }
}

// The column names with their field types as ints, in result order.
QList<TDataColumn> TPgConnection::header(pg_result *result, const QList<TColumn> &columns) {
    QList<TDataColumn> header;
    for (int c = 0; c < columns.size(); ++c)
        header.append(TDataColumn{QString::fromUtf8(PQfname(result, c)), int(columns[c].Type)});
    return header;
}

// False when any column comes from a table column missing from the catalogue, such as a table
// created by another session since the last load. Computed columns never make it false.
bool TPgConnection::knowsTables(pg_result *result) const {
    for (int c = 0; c < PQnfields(result); ++c) {
        const Oid table = PQftable(result, c);
        const int number = PQftablecol(result, c);
        if (table != InvalidOid && number > 0 &&
            !FDeclared.contains(quint64(table) << 16 | quint64(number)))
            return false;
    }
    return true;
}

// Loads the catalogue first when it is unknown, because the rewrite needs the names of the
// datetime columns.
QString TPgConnection::rewritten(const QString &sql) {
    if (!FCatalogueKnown)
        loadDeclaredTypes();
    return sqlcompat::rewrite(sql, FDateTimeColumns, sqlcompat::TDialect::PostgreSql);
}

void TPgConnection::run(const QString &sql, TRowSink &sink) {
    // libpq takes the text as a C string, so a NUL is refused, with its 1-based position.
    const qsizetype nul = sql.indexOf(QChar(u'\0'));
    if (nul >= 0)
        throw ECmError(QStringLiteral("命令文本的第 %1 个字符是 NUL 字符，不能执行").arg(nul + 1));
    // FRunTimer runs for the whole call. TRunEnd invalidates it on every exit, so interruptReason
    // applies no time limit between runs.
    FRunTimer.start();
    struct TRunEnd {
        QElapsedTimer &Timer;
        ~TRunEnd() { Timer.invalidate(); }
    } runEnd{FRunTimer};
    // Rewrites are cached by original text. The cache is emptied whole when it reaches
    // RewriteCacheSize, and after any schema change. The byte limit is checked only on a fresh
    // rewrite, since a cached text passed it earlier.
    auto cached = FRewrites.constFind(sql);
    QByteArray text;
    if (cached != FRewrites.cend()) {
        text = *cached;
    } else {
        text = rewritten(sql).toUtf8();
        if (text.size() > FLimits.ValueBytes)
            throw ECmError(
                QStringLiteral("值或命令文本超过了 %1 字节的长度上限").arg(FLimits.ValueBytes));
        if (FRewrites.size() >= RewriteCacheSize)
            FRewrites.clear();
        FRewrites.insert(sql, text);
    }
    // A statement counts as a schema change when its first keyword is create, alter or drop, or
    // when the rewritten text holds any semicolon.
    const QString keyword = sqlcompat::firstKeyword(sql);
    const bool schemaChange = keyword == QLatin1String("create") ||
                              keyword == QLatin1String("alter") ||
                              keyword == QLatin1String("drop") || text.contains(';');
    if (!FCatalogueKnown)
        loadDeclaredTypes();
    // A single select outside any transaction goes through a cursor. When the cursor way declines,
    // the plain way below runs it.
    if (keyword == QLatin1String("select") && !schemaChange &&
        PQtransactionStatus(FConnection) == PQTRANS_IDLE && runThroughCursor(text, sql, sink))
        return;
    // The rows of each statement go to the sink as they come. A statement
    // that shows a table this connection has not seen yet (created by
    // another session) is held back, and so is everything after it, until
    // the catalogue has been read again.
    struct TStatementRows {
        std::list<TResult> Results;
    };
    std::list<TStatementRows> heldBack;
    bool holding = false;
    bool inStatement = false;
    QList<TColumn> columns;
    // In single-row mode, each statement's rows come as single-row results ending with a TUPLES_OK
    // result. The first result decides whether the statement streams or is held back. Once one
    // statement is held, every later one is held too, so the sink sees statements in order.
    auto onRows = [&](TResult result) {
        // TUPLES_OK marks the end of a statement's rows.
        const bool last = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
        if (!inStatement) {
            inStatement = true;
            holding = holding || !knowsTables(result.get());
            if (holding) {
                heldBack.emplace_back();
            } else {
                columns = columnsOf(result.get());
                sink.start(int(columns.size()));
            }
        }
        if (last)
            inStatement = false;
        if (holding) {
            heldBack.back().Results.push_back(std::move(result));
            return;
        }
        deliverRows(result.get(), columns, sink);
        if (last)
            sink.finish(header(result.get(), columns));
    };
    try {
        execute(text, sql, onRows);
    } catch (...) {
        // After a schema change, the catalogue and rewrites are dropped on failure too, because
        // part of a batch may already have taken effect.
        if (schemaChange) {
            FCatalogueKnown = false;
            FRewrites.clear();
        }
        throw;
    }
    if (schemaChange) {
        FCatalogueKnown = false;
        FRewrites.clear();
        // Bit columns of new or altered tables get their trigger; a database
        // without the function (made by other means) goes without.
        if (PQtransactionStatus(FConnection) == PQTRANS_INTRANS) {
            // Inside a transaction the call runs under a savepoint, so a missing cm_prepare_bits
            // fails and rolls back only the savepoint, not the caller's transaction.
            TResult prepared(PQexec(FConnection, "savepoint cm_bits; select cm_prepare_bits(); "
                                                 "release savepoint cm_bits"),
                             PQclear);
            if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
                TResult(PQexec(FConnection, "rollback to savepoint cm_bits; "
                                            "release savepoint cm_bits"),
                        PQclear);
        } else {
            // Outside a transaction, a failure of this call is ignored.
            TResult prepared(PQexec(FConnection, "select cm_prepare_bits()"), PQclear);
        }
    }
    // Held-back statements are delivered only after the catalogue is reloaded, so their columns
    // find the new tables' declared types. Each statement takes its columns from its first result
    // and its header from its last.
    if (heldBack.empty())
        return;
    loadDeclaredTypes();
    for (const TStatementRows &statement : heldBack) {
        columns = columnsOf(statement.Results.front().get());
        sink.start(int(columns.size()));
        for (const TResult &result : statement.Results)
            deliverRows(result.get(), columns, sink);
        sink.finish(header(statement.Results.back().get(), columns));
    }
}

// Opens a transaction, declares the cursor cm_rows for the select, and fetches batches: FirstBatch
// first, then each four times the last, capped at LargestBatch. It returns false only when the
// declare fails without an interrupt; by then nothing has reached the sink and the transaction has
// been rolled back.
bool TPgConnection::runThroughCursor(const QByteArray &text, const QString &sql, TRowSink &sink) {
    // A result a batch costs far less than a result a row; the first batch
    // is small so that the first rows go to the client at once. The plan is
    // the one of the plain select, made for all rows, not for the first ones.
    try {
        execute("begin; set local cursor_tuple_fraction = 1; "
                "declare cm_rows no scroll cursor for " +
                    text,
                sql, nullptr);
    } catch (const ECmError &) {
        // Rolled back on both paths; an interrupt is rethrown, and any other failure hands the
        // statement to the plain way.
        TResult(PQexec(FConnection, "rollback"), PQclear);
        if (!FInterruptReason.isEmpty())
            throw;
        // Not every select may be a cursor's (select … into); that and any
        // other refusal is left to the plain way, which gives its own error.
        return false;
    }
    try {
        QList<TColumn> columns;
        QList<TDataColumn> names;
        bool started = false;
        // The next batch is asked for before this one goes to the sink, so
        // that PostgreSQL makes it meanwhile.
        int batch = FirstBatch;
        // The first fetch is sent before the loop. Later fetches go out while the previous batch
        // is still undelivered, so at most one fetch is pending at a time.
        send("fetch forward " + QByteArray::number(batch) + " from cm_rows");
        for (;;) {
            TResult rows(nullptr, PQclear);
            // Fetch results are read without single-row mode, one result per batch. rows stays
            // null for a select without columns.
            receive(sql, [&](TResult result) { rows = std::move(result); });
            if (!rows)
                break; // a select of no columns: nothing for the sink, as the plain way
            if (!started) {
                // A table made by another session since the catalogue was read.
                if (!knowsTables(rows.get()))
                    loadDeclaredTypes();
                columns = columnsOf(rows.get());
                names = header(rows.get(), columns);
                sink.start(int(columns.size()));
                started = true;
            }
            // A batch shorter than requested is the last one. A batch that is exactly full asks
            // for one more, which may return no rows: with a batch of 100 and exactly 100 rows,
            // the next fetch returns 0 rows and the loop ends.
            const bool more = PQntuples(rows.get()) == batch;
            if (more) {
                batch = qMin(batch * 4, LargestBatch);
                send("fetch forward " + QByteArray::number(batch) + " from cm_rows");
            }
            deliverRows(rows.get(), columns, sink);
            if (!more)
                break;
        }
        // The commit closes the cursor; only after it is the sink finished, with the names from
        // the first batch.
        execute("commit", sql, nullptr);
        if (started)
            sink.finish(names);
    } catch (...) {
        // A batch asked for is read and dropped first.
        while (PGresult *pending = PQgetResult(FConnection))
            PQclear(pending);
        if (PQtransactionStatus(FConnection) != PQTRANS_IDLE)
            TResult(PQexec(FConnection, "rollback"), PQclear);
        throw;
    }
    return true;
}

// Collects the rows into a TPacketSink and hands over its packet.
TDataPacket TPgConnection::run(const QString &sql) {
    TPacketSink sink;
    run(sql, sink);
    return std::move(sink.Packet);
}

// Runs the text as it is, without rewriting and without delivering rows. Afterwards the catalogue
// and the rewrite cache are dropped, since the script may change the schema.
void TPgConnection::runScript(const QString &sql) {
    execute(sql.toUtf8(), sql, nullptr);
    FCatalogueKnown = false;
    FRewrites.clear();
}

// Drops the interrupt check, then rolls back any open or failed transaction and runs discard all.
// The connection is reusable only when both succeed and it ends up idle; a broken connection
// returns false at once.
bool TPgConnection::reset() {
    FInterruptCheck = nullptr;
    if (PQstatus(FConnection) != CONNECTION_OK)
        return false;
    // Whatever the session left behind: an open transaction, temporary
    // tables, settings it changed.
    TResult result(PQexec(FConnection, PQtransactionStatus(FConnection) == PQTRANS_IDLE
                                           ? "discard all"
                                           : "rollback; discard all"),
                   PQclear);
    return PQresultStatus(result.get()) == PGRES_COMMAND_OK &&
           PQtransactionStatus(FConnection) == PQTRANS_IDLE;
}

// ---------------------------------------------------------------- engine

TPgEngine::TPgEngine(QString connection, const TEngineLimits &limits)
    : FConnection(std::move(connection)), FLimits(limits) {}

TPgEngine::~TPgEngine() = default;

QString TPgEngine::description() const {
    // PQlibVersion packs the major version times 10000 plus the minor, so the division gives the
    // major and the remainder modulo 100 gives the minor.
    const int version = PQlibVersion();
    return QStringLiteral("PostgreSQL（libpq %1.%2）").arg(version / 10000).arg(version % 100);
}

// Refuses URI form. A plain service name without = passes unchecked. key=value text is parsed by
// libpq, and any non-empty password is refused.
void TPgEngine::checkConnectionSetting(const QString &connection) {
    const QString trimmed = connection.trimmed();
    if (trimmed.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) &&
        trimmed.contains(QLatin1String("://")))
        throw ECmError(QStringLiteral("[Server] PgConnection 请写成 key=value 形式（如 host=db1 "
                                      "port=5432 user=finance）或 pg_service.conf 中的服务名"));
    if (!trimmed.contains(QLatin1Char('=')))
        return;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(trimmed.toUtf8().constData(), &error);
    if (!options) {
        // libpq allocates the error text, freed here once it has been copied.
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw ECmError(QStringLiteral("[Server] PgConnection 无法解析：%1").arg(reason));
    }
    bool password = false;
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            password = true;
    }
    PQconninfoFree(options);
    if (password)
        throw ECmError(QStringLiteral("[Server] PgConnection 中不能写密码：请使用 PostgreSQL "
                                      "的密码文件 ~/.pgpass 或环境变量 PGPASSWORD"));
}

// The application name comes first, then the setting as it is or as service=<name>, then encoding,
// options and dbname. In libpq a later keyword overrides an earlier one, so the dbname and
// encoding set here override the setting's own.
QString TPgEngine::connectionString(const QString &database) const {
    const QString trimmed = FConnection.trimmed();
    QString text = QStringLiteral("application_name='finance-server' ");
    if (trimmed.contains(QLatin1Char('=')))
        text += trimmed;
    else if (!trimmed.isEmpty())
        text += QStringLiteral("service=") + quotedValue(trimmed);
    text += QStringLiteral(" client_encoding='UTF8' options='-c datestyle=ISO "
                           "-c client_min_messages=warning' dbname=") +
            quotedValue(database);
    return text;
}

pg_conn *TPgEngine::open(const QString &database, QString &error, bool *missing) const {
    PGconn *connection = PQconnectdb(connectionString(database).toUtf8().constData());
    if (connection && PQstatus(connection) == CONNECTION_OK)
        return connection;
    error = connection ? connectionError(connection) : QStringLiteral("out of memory");
    // missing is set only when the error quotes the server's message for that database, such as
    // database "finance" does not exist.
    if (missing)
        *missing = error.contains(QStringLiteral("database \"%1\" does not exist").arg(database));
    PQfinish(connection);
    return nullptr;
}

// Tries postgres, then template1; the error reported is the one from the last attempt.
std::unique_ptr<TPgConnection> TPgEngine::maintenanceConnection() const {
    QString error;
    for (const char *database : {"postgres", "template1"}) {
        if (PGconn *connection = open(QString::fromLatin1(database), error))
            return std::make_unique<TPgConnection>(connection, QString::fromLatin1(database),
                                                   FLimits);
    }
    throw ECmError(QStringLiteral("无法连接 PostgreSQL：%1").arg(error));
}

// Replaces the first line reading -- @tables in the PostgreSQL schema script with tables derived
// by sqlcompat from schema.sql, then appends seed.sql.
QString TPgEngine::creationScript(const QString &root) {
    static const QRegularExpression marker(QStringLiteral("^-- @tables[ \\t]*$"),
                                           QRegularExpression::MultilineOption);
    QString script = dbsetup::readScript(root, QStringLiteral("schema-postgresql.sql"));
    const auto match = marker.match(script);
    if (!match.hasMatch())
        throw ECmError(QStringLiteral("schema-postgresql.sql 中缺少“-- @tables”一行"));
    script.replace(
        match.capturedStart(), match.capturedLength(),
        sqlcompat::postgresTables(dbsetup::readScript(root, QStringLiteral("schema.sql"))));
    return script + QStringLiteral("\n;\n") + dbsetup::readScript(root, QStringLiteral("seed.sql"));
}

// A function-static mutex serialises creation within this process; another process may still
// create the same database at the same time, which the rename step handles. When the database
// already opens, this returns at once. Any connection error other than a missing database is
// raised.
void TPgEngine::createDatabase(const QString &root, const QString &name) {
    static QMutex creation;
    QMutexLocker lock(&creation);
    QString error;
    bool missing = false;
    if (PGconn *connection = open(name, error, &missing)) {
        PQfinish(connection);
        return;
    }
    if (!missing)
        throw ECmError(QStringLiteral("无法连接 PostgreSQL 数据库 %1：%2").arg(name, error));
    const QString script = creationScript(root);
    std::unique_ptr<TPgConnection> admin = maintenanceConnection();
    // Built under another name and renamed when everything is in: a failure
    // leaves no half-made database behind, and a server that starts
    // meanwhile never sees one.
    const QString building = siblingName(name, "creating");
    const QString quotedBuilding = quotedName(admin->handle(), building);
    try {
        // template0 with UTF8 and locale C makes the new database independent of the server's
        // default encoding and locale.
        admin->runScript(QStringLiteral("create database %1 template template0 encoding 'UTF8' "
                                        "locale 'C'")
                             .arg(quotedBuilding));
    } catch (const ECmError &failure) {
        // A permission error becomes a message for an administrator that names the role.
        if (failure.message().contains(QLatin1String("permission denied")))
            throw ECmError(
                QStringLiteral("PostgreSQL 数据库“%1”不存在，而角色 %2 无权创建数据库：请管理员"
                               "创建它（createdb -O %2 %1），或授予该角色 CREATEDB 权限")
                    .arg(name, QString::fromUtf8(PQuser(admin->handle()))));
        throw ECmError(QStringLiteral("创建数据库失败：%1").arg(failure.message()));
    }
    try {
        {
            // The filling connection is scoped so it closes before the rename, because PostgreSQL
            // renames no database that has sessions on it.
            PGconn *connection = open(building, error);
            if (!connection)
                throw ECmError(error);
            TPgConnection filling(connection, building, FLimits);
            filling.runScript(QStringLiteral("begin;\n") + script + QStringLiteral("\n;\ncommit;"));
        }
        try {
            admin->runScript(QStringLiteral("alter database %1 rename to %2")
                                 .arg(quotedBuilding, quotedName(admin->handle(), name)));
        } catch (const ECmError &) {
            // Another server made the database meanwhile: that one serves.
            if (PGconn *connection = open(name, error)) {
                PQfinish(connection);
                admin->runScript(QStringLiteral("drop database if exists %1").arg(quotedBuilding));
                return;
            }
            throw;
        }
    } catch (const ECmError &failure) {
        // A failure of the cleanup is swallowed, so the original reason is the one raised.
        try {
            admin->runScript(QStringLiteral("drop database if exists %1").arg(quotedBuilding));
        } catch (const ECmError &) {
        }
        throw ECmError(QStringLiteral("创建数据库失败：%1").arg(failure.message()));
    }
}

// Idle connections are taken from the front, and broken ones are destroyed while the lock is held.
// Opening happens outside the lock; a missing database is created and then opened again.
std::unique_ptr<TPgConnection> TPgEngine::take(const QString &root, const QString &name) {
    {
        QMutexLocker lock(&FMutex);
        TPool &pool = FPools[name];
        while (!pool.Idle.empty()) {
            std::unique_ptr<TPgConnection> connection = std::move(pool.Idle.front());
            pool.Idle.pop_front();
            if (PQstatus(connection->handle()) == CONNECTION_OK)
                return connection;
        }
    }
    QString error;
    bool missing = false;
    PGconn *connection = open(name, error, &missing);
    if (!connection && missing) {
        createDatabase(root, name);
        connection = open(name, error);
    }
    if (!connection)
        throw ECmError(QStringLiteral("无法连接 PostgreSQL 数据库 %1：%2").arg(name, error));
    return std::make_unique<TPgConnection>(connection, name, FLimits);
}

// databaseFile only validates the name here; its path goes unused. The factory is passed to
// CountedConnection together with the mutex, the restore condition and the pools.
std::unique_ptr<TEngineConnection> TPgEngine::connect(const QString &root, const QString &name) {
    // The same names as the embedded engine's files take.
    dbsetup::databaseFile(root, name);
    return CountedConnection(FMutex, FRestored, FPools, name, [&] { return take(root, name); });
}

// A connection that is not a TPgConnection is simply dropped. The reset runs before the lock is
// taken.
void TPgEngine::release(std::unique_ptr<TEngineConnection> connection) {
    auto *database = dynamic_cast<TPgConnection *>(connection.get());
    if (!database)
        return;
    const bool clean = database->reset();
    QMutexLocker lock(&FMutex);
    auto pool = FPools.find(database->database());
    if (pool == FPools.end())
        return;
    if (pool->second.InUse > 0)
        --pool->second.InUse;
    // InUse is counted down even when the connection is not kept. The connection is destroyed here
    // when its reset failed, a restore is running, or KeptConnections are already idle.
    if (!clean || pool->second.Restoring || pool->second.Idle.size() >= size_t(KeptConnections))
        return;
    // Ownership moves from the unique_ptr into the pool's idle list.
    connection.release();
    pool->second.Idle.emplace_back(database);
}

// True when the database opens, false when the server reports it missing, and any other connection
// error is raised.
bool TPgEngine::exists(const QString &root, const QString &name) {
    dbsetup::databaseFile(root, name);
    QString error;
    bool missing = false;
    if (PGconn *connection = open(name, error, &missing)) {
        PQfinish(connection);
        return true;
    }
    if (missing)
        return false;
    throw ECmError(QStringLiteral("无法连接 PostgreSQL 数据库 %1：%2").arg(name, error));
}

// pg_dump writes a custom-format archive, without owner statements, under a temporary name beside
// the file. The file is then removed and the temporary renamed onto it, since QFile::rename does
// not overwrite.
void TPgEngine::backup(const QString &root, const QString &name, const QString &file) {
    if (!exists(root, name))
        throw ECmError(QStringLiteral("数据库 %1 不存在").arg(name));
    // Written beside the target and renamed over it: the target is the old
    // file or the whole new backup.
    const QString temporary =
        file + QStringLiteral(".%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128));
    try {
        runTool(QStringLiteral("pg_dump"),
                {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                 QStringLiteral("--file=") + temporary,
                 QStringLiteral("--dbname=") + connectionString(name)});
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(file);
    if (!QFile::rename(temporary, file)) {
        QFile::remove(temporary);
        throw ECmError(QStringLiteral("无法写入备份文件 %1").arg(file));
    }
}

void TPgEngine::restore(const QString &root, const QString &name, const QString &file) {
    dbsetup::databaseFile(root, name);
    if (!QFileInfo(file).isFile())
        throw ECmError(QStringLiteral("备份文件不存在：%1").arg(file));
    // A backup of this system: an archive of pg_dump holding its tables.
    {
        // The archive's table of contents must list the tables t_employee and t_operation in
        // schema public before anything is changed.
        QProcess list;
        list.start(pgTool(QStringLiteral("pg_restore")), {QStringLiteral("--list"), file});
        list.waitForFinished(-1);
        const QString contents = QString::fromUtf8(list.readAllStandardOutput());
        if (list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0 ||
            !contents.contains(QLatin1String(" TABLE public t_employee ")) ||
            !contents.contains(QLatin1String(" TABLE public t_operation ")))
            throw ECmError(QStringLiteral("%1 不是本系统的 PostgreSQL 备份文件").arg(file));
    }
    // From here on finish must run on every path: it clears Restoring and wakes the threads
    // waiting on FRestored.
    BeginRestore(FMutex, FPools, name);
    auto finish = [&] {
        QMutexLocker lock(&FMutex);
        FPools[name].Restoring = false;
        FRestored.wakeAll();
    };
    std::unique_ptr<TPgConnection> admin;
    QString building;
    try {
        admin = maintenanceConnection();
        const QString quotedTarget = quotedName(admin->handle(), name);
        building = siblingName(name, "restoring");
        const QString quotedBuilding = quotedName(admin->handle(), building);
        admin->runScript(QStringLiteral("create database %1 template template0 encoding 'UTF8' "
                                        "locale 'C'")
                             .arg(quotedBuilding));
        // With --single-transaction and --exit-on-error, any failing item leaves the new database
        // without the archive's contents, and that database is then dropped below.
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--no-owner"),
                 QStringLiteral("--dbname=") + connectionString(building), file});
        // The database is replaced as a whole: the old one goes aside, the
        // restored one takes its name, and only then is the old one dropped.
        const bool existed =
            !admin
                 ->run(QStringLiteral("select 1 from pg_database where datname = %1")
                           .arg(QuotedStr(name)))
                 .Rows.isEmpty();
        // The old database moves aside under its own unique name, so the target name is free for
        // the restored one.
        const QString old = siblingName(name, "replaced");
        const QString quotedOld = quotedName(admin->handle(), old);
        // PostgreSQL renames a database only while nobody is connected to it
        // (sessions of other servers too); it waits a few seconds for them.
        if (existed) {
            try {
                admin->runScript(
                    QStringLiteral("alter database %1 rename to %2").arg(quotedTarget, quotedOld));
            } catch (const ECmError &failure) {
                if (failure.message().contains(QLatin1String("other users")))
                    throw ECmError(QStringLiteral("还有其他客户端会话（也可能是其他服务器的）正在"
                                                  "使用数据库，无法恢复"));
                throw;
            }
        }
        try {
            admin->runScript(
                QStringLiteral("alter database %1 rename to %2").arg(quotedBuilding, quotedTarget));
        } catch (...) {
            // When the restored database cannot take the name, the old one gets its name back
            // before the error goes on.
            if (existed)
                admin->runScript(
                    QStringLiteral("alter database %1 rename to %2").arg(quotedOld, quotedTarget));
            throw;
        }
        // Cleared so the outer handler does not drop the database once it holds the target's name.
        building.clear();
        if (existed)
            admin->runScript(QStringLiteral("drop database if exists %1").arg(quotedOld));
    } catch (...) {
        // Only a database still under its temporary name is dropped, and a failure of that drop is
        // swallowed so the original error is rethrown.
        if (admin && !building.isEmpty()) {
            try {
                admin->runScript(QStringLiteral("drop database if exists %1")
                                     .arg(quotedName(admin->handle(), building)));
            } catch (const ECmError &) {
            }
        }
        finish();
        throw;
    }
    finish();
}
