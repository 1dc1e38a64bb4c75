/*
 * Registers on one SQLite connection the SQL Server style scalar functions, a bit_or aggregate and
 * four table-valued functions usable by name at once. installCompatFunctions creates a
 * TCompatState that every scalar function receives as user data; it holds the connection and two
 * lookup statements prepared on first use, and releaseCompatState finalizes them and frees it. All
 * table-valued functions share one sqlite3_module: each name's TTableFunction entry is the
 * module's client data, so tableConnect declares that entry's columns and cursorFilter runs its
 * SQL body with the hidden argument bound to ?1, buffering every row. The date functions share
 * parseDateTime, TDatePart and partValue.
 */
#include "SqliteFunctions.h"

#include "CmAPI.h"
#include "CmErrors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace sqlitefn {

// Per-connection state shared by the scalar functions; UserName and DicName stay null until
// getuser or getdic first runs and are finalized only by releaseCompatState.
struct TCompatState {
    sqlite3 *Db = nullptr;
    sqlite3_stmt *UserName = nullptr;
    sqlite3_stmt *DicName = nullptr;
};

namespace {

// The one text form every date result takes, and the first form parseDateTime tries.
const char DateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

QString textArg(sqlite3_value *value) {
    // sqlite3_value_text must come before sqlite3_value_bytes so that the byte count is that of
    // the UTF-8 form; an SQL NULL gives a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

void resultText(sqlite3_context *context, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this function
    // returns.
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------- scalar functions

void newidFunction(sqlite3_context *context, int, sqlite3_value **) {
    resultText(context, NewGuidText());
}

void getdateFunction(sqlite3_context *context, int, sqlite3_value **) {
    // Local time of the server, with seconds and no fraction.
    resultText(context, QDateTime::currentDateTime().toString(QLatin1String(DateTimeFormat)));
}

// The name column of the row with the given id, through a cached statement.
void lookupName(sqlite3_context *context, sqlite3_stmt *&statement, const char *sql,
                sqlite3_value *id) {
    // A NULL id gives NULL without touching the table.
    auto *state = static_cast<TCompatState *>(sqlite3_user_data(context));
    if (sqlite3_value_type(id) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The statement is prepared once per connection and kept, hence the persistent flag; on
    // failure it stays null so the next call prepares it again.
    if (!statement && sqlite3_prepare_v3(state->Db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                         nullptr) != SQLITE_OK) {
        sqlite3_result_error(context, sqlite3_errmsg(state->Db), -1);
        statement = nullptr;
        return;
    }
    // Reset before binding clears any state a failed earlier step left behind.
    sqlite3_reset(statement);
    sqlite3_bind_value(statement, 1, id);
    const int rc = sqlite3_step(statement);
    // sqlite3_result_value copies the column value, which the reset below would otherwise
    // invalidate; no matching row gives NULL.
    if (rc == SQLITE_ROW)
        sqlite3_result_value(context, sqlite3_column_value(statement, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(context);
    else
        sqlite3_result_error(context, sqlite3_errmsg(state->Db), -1);
    // Resetting after the step ends the read the statement holds between calls.
    sqlite3_reset(statement);
}

void getuserFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    auto *state = static_cast<TCompatState *>(sqlite3_user_data(context));
    lookupName(context, state->UserName, "select name from t_employee where id = ?1", argv[0]);
}

void getdicFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    auto *state = static_cast<TCompatState *>(sqlite3_user_data(context));
    lookupName(context, state->DicName, "select name from t_dic where id = ?1", argv[0]);
}

void lenFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    QString text = textArg(argv[0]);
    // Like SQL Server's LEN, trailing spaces do not count: 'ab  ' gives 2, while leading spaces
    // stay. The count is in UTF-16 code units.
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    sqlite3_result_int64(context, text.size());
}

// charindex(needle, haystack[, start]): 1-based position, 0 when absent.
void charindexFunction(sqlite3_context *context, int argc, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString needle = textArg(argv[0]);
    const QString haystack = textArg(argv[1]);
    // start is 1-based and values below 1 mean the beginning, so start 0, 1 or -5 all search from
    // index 0.
    const qsizetype from = argc > 2 ? qMax<qsizetype>(0, sqlite3_value_int64(argv[2]) - 1) : 0;
    // indexOf gives -1 when absent, so the +1 turns it into 0; charindex('B', 'abc') finds index 1
    // without regard to case and returns 2.
    sqlite3_result_int64(context, haystack.indexOf(needle, from, Qt::CaseInsensitive) + 1);
}

template <bool Left> void sideFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = textArg(argv[0]);
    // A negative count becomes 0 and yields an empty text; a count past the end yields the whole
    // text.
    const qsizetype n = qMax<qsizetype>(0, sqlite3_value_int64(argv[1]));
    resultText(context, Left ? text.left(n) : text.right(n));
}

// A date-time text in one of the forms the system writes; invalid otherwise.
QDateTime parseDateTime(sqlite3_value *value) {
    const QString text = textArg(value).trimmed();
    // Tried in this order, and the first exact match wins; a text with milliseconds fails the
    // first form and matches the second, and the date-only forms give midnight.
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd HH:mm:ss.zzz",
                                          "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-MM-dd",
                                          "yyyy/MM/dd",
                                          "yyyy/M/d"};
    for (const char *format : formats) {
        const QDateTime parsed = QDateTime::fromString(text, QLatin1String(format));
        if (parsed.isValid())
            return parsed;
    }
    return {};
}

void convertFunction(sqlite3_context *context, int argc, sqlite3_value **argv) {
    sqlite3_value *value = argv[1];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Reads the base type and an optional single length: 'varchar(10)' gives varchar and 10, while
    // 'decimal(18,2)' gives decimal with no length, since the group only takes digits followed by
    // ')'.
    static const QRegularExpression typePattern(QStringLiteral("^([a-z]+)\\s*(?:\\((\\d+)\\))?"));
    const QString type = textArg(argv[0]).toLower();
    const auto match = typePattern.match(type);
    const QString base = match.hasMatch() ? match.captured(1) : type;
    const int length = match.captured(2).isEmpty() ? -1 : match.captured(2).toInt();
    if (base == QLatin1String("int") || base == QLatin1String("integer") ||
        base == QLatin1String("smallint") || base == QLatin1String("tinyint") ||
        base == QLatin1String("bigint")) {
        // SQLite's own conversion to integer; a text that is not a number gives 0.
        sqlite3_result_int64(context, sqlite3_value_int64(value));
    } else if (base == QLatin1String("float") || base == QLatin1String("real") ||
               base == QLatin1String("decimal") || base == QLatin1String("numeric") ||
               base == QLatin1String("money")) {
        sqlite3_result_double(context, sqlite3_value_double(value));
    } else if (base == QLatin1String("bit")) {
        // Any nonzero number, including fractions such as 0.5, becomes 1.
        sqlite3_result_int(context, sqlite3_value_double(value) != 0.0 ? 1 : 0);
    } else if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime")) {
        const QDateTime parsed = parseDateTime(value);
        if (parsed.isValid())
            resultText(context, parsed.toString(QLatin1String(DateTimeFormat)));
        else
            sqlite3_result_error(context, "Syntax error converting character string to datetime",
                                 -1);
    } else {
        // Every other type, such as varchar or nvarchar, falls through to text.
        QString text = textArg(value);
        // A style only reformats a value that parses as a date-time; other values and unknown
        // styles keep the text as it is.
        if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
            const QDateTime parsed = parseDateTime(value);
            if (parsed.isValid()) {
                switch (sqlite3_value_int(argv[2])) {
                case 23:
                case 120:
                case 20:
                case 121:
                case 21:
                    text = parsed.toString(QLatin1String(DateTimeFormat));
                    break;
                case 102:
                    text = parsed.toString(QStringLiteral("yyyy.MM.dd"));
                    break;
                case 111:
                    text = parsed.toString(QStringLiteral("yyyy/MM/dd"));
                    break;
                case 112:
                    text = parsed.toString(QStringLiteral("yyyyMMdd"));
                    break;
                case 108:
                case 8:
                    text = parsed.toString(QStringLiteral("HH:mm:ss"));
                    break;
                default:
                    break;
                }
            }
        }
        // The length applies after the style, so a 19-character date-time text converted to
        // varchar(10) keeps only its yyyy-MM-dd part.
        if (length >= 0)
            text = text.left(length);
        resultText(context, text);
    }
}

enum class TDatePart { Year, Quarter, Month, Day, Week, Hour, Minute, Second, Invalid };

// Maps the date-part names and abbreviations, without regard to case, onto one enum; any other
// name gives Invalid, which the callers report as an error.
TDatePart datePart(sqlite3_value *value) {
    const QString part = textArg(value).toLower();
    if (part == QLatin1String("year") || part == QLatin1String("yy") ||
        part == QLatin1String("yyyy"))
        return TDatePart::Year;
    if (part == QLatin1String("quarter") || part == QLatin1String("qq") ||
        part == QLatin1String("q"))
        return TDatePart::Quarter;
    if (part == QLatin1String("month") || part == QLatin1String("mm") || part == QLatin1String("m"))
        return TDatePart::Month;
    if (part == QLatin1String("day") || part == QLatin1String("dd") || part == QLatin1String("d") ||
        part == QLatin1String("dayofyear") || part == QLatin1String("dy"))
        return TDatePart::Day;
    if (part == QLatin1String("week") || part == QLatin1String("wk") || part == QLatin1String("ww"))
        return TDatePart::Week;
    if (part == QLatin1String("hour") || part == QLatin1String("hh"))
        return TDatePart::Hour;
    if (part == QLatin1String("minute") || part == QLatin1String("mi") ||
        part == QLatin1String("n"))
        return TDatePart::Minute;
    if (part == QLatin1String("second") || part == QLatin1String("ss") ||
        part == QLatin1String("s"))
        return TDatePart::Second;
    return TDatePart::Invalid;
}

void datediffFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    const TDatePart part = datePart(argv[0]);
    const QDateTime a = parseDateTime(argv[1]);
    const QDateTime b = parseDateTime(argv[2]);
    // An unknown part is an error even when a date is NULL, because the part is checked before the
    // dates.
    if (part == TDatePart::Invalid) {
        sqlite3_result_error(context, "datediff: invalid date part", -1);
        return;
    }
    if (!a.isValid() || !b.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    // Each unit counts boundaries crossed rather than whole elapsed spans: hours come from the day
    // difference plus the difference of the hour fields, so 23:59 to 00:01 of the next day is 1
    // hour and 2 minutes.
    const qint64 days = a.date().daysTo(b.date());
    const qint64 hours = days * 24 + b.time().hour() - a.time().hour();
    const qint64 minutes = hours * 60 + b.time().minute() - a.time().minute();
    qint64 result = 0;
    switch (part) {
    case TDatePart::Year:
        // Only the year fields count, so the last day of one year to the first day of the next is
        // 1.
        result = b.date().year() - a.date().year();
        break;
    case TDatePart::Quarter:
        result = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 -
                 (a.date().month() - 1) / 3;
        break;
    case TDatePart::Month:
        result = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
        break;
    case TDatePart::Day:
        result = days;
        break;
    case TDatePart::Week:
        // Qt numbers Monday 1 to Sunday 7, so % 7 makes Sunday 0 and weeks start on Sunday: from a
        // Saturday (6) to the next Sunday (0) is (1 + 6 - 0) / 7 = 1 week.
        result = (days + a.date().dayOfWeek() % 7 - b.date().dayOfWeek() % 7) / 7;
        break;
    case TDatePart::Hour:
        result = hours;
        break;
    case TDatePart::Minute:
        result = minutes;
        break;
    case TDatePart::Second:
        result = minutes * 60 + b.time().second() - a.time().second();
        break;
    case TDatePart::Invalid:
        break;
    }
    sqlite3_result_int64(context, result);
}

void dateaddFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    const TDatePart part = datePart(argv[0]);
    // For years, quarters and months the count is narrowed to int before use.
    const qint64 n = sqlite3_value_int64(argv[1]);
    QDateTime d = parseDateTime(argv[2]);
    if (part == TDatePart::Invalid) {
        sqlite3_result_error(context, "dateadd: invalid date part", -1);
        return;
    }
    if (!d.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    switch (part) {
    case TDatePart::Year:
        d = d.addYears(int(n));
        break;
    case TDatePart::Quarter:
        // Qt's addMonths keeps the day unless the target month is shorter, in which case it uses
        // that month's last day.
        d = d.addMonths(int(n * 3));
        break;
    case TDatePart::Month:
        d = d.addMonths(int(n));
        break;
    case TDatePart::Day:
        d = d.addDays(n);
        break;
    case TDatePart::Week:
        d = d.addDays(n * 7);
        break;
    case TDatePart::Hour:
        d = d.addSecs(n * 3600);
        break;
    case TDatePart::Minute:
        d = d.addSecs(n * 60);
        break;
    case TDatePart::Second:
        d = d.addSecs(n);
        break;
    case TDatePart::Invalid:
        break;
    }
    // The result always has the full date-time form, even when the input was date-only.
    resultText(context, d.toString(QLatin1String(DateTimeFormat)));
}

// The value of one part of a date-time; Quarter maps months 1-3 to 1, so month 5 gives (5 - 1) / 3
// + 1 = 2.
int partValue(TDatePart part, const QDateTime &d) {
    switch (part) {
    case TDatePart::Year:
        return d.date().year();
    case TDatePart::Quarter:
        return (d.date().month() - 1) / 3 + 1;
    case TDatePart::Month:
        return d.date().month();
    case TDatePart::Day:
        // The day of the month for every name mapped to Day.
        return d.date().day();
    case TDatePart::Week:
        // The ISO 8601 week number, whose weeks start on Monday, unlike the Sunday-based weeks of
        // datediff.
        return d.date().weekNumber();
    case TDatePart::Hour:
        return d.time().hour();
    case TDatePart::Minute:
        return d.time().minute();
    case TDatePart::Second:
        return d.time().second();
    case TDatePart::Invalid:
        break;
    }
    return 0;
}

void datepartFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    const TDatePart part = datePart(argv[0]);
    const QDateTime d = parseDateTime(argv[1]);
    if (part == TDatePart::Invalid)
        sqlite3_result_error(context, "datepart: invalid date part", -1);
    else if (!d.isValid())
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, partValue(part, d));
}

// Backs year(), month() and day(); a value that does not parse gives NULL rather than an error.
template <TDatePart Part> void partFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    const QDateTime d = parseDateTime(argv[0]);
    if (!d.isValid())
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, partValue(Part, d));
}

void bitOrStep(sqlite3_context *context, int, sqlite3_value **argv) {
    // SQLite zero-fills the aggregate context on its first allocation, so the accumulator starts
    // at 0; a null context means the allocation failed and the row is skipped.
    auto *acc =
        static_cast<sqlite3_int64 *>(sqlite3_aggregate_context(context, sizeof(sqlite3_int64)));
    // NULL inputs are skipped, as SQL aggregates do.
    if (acc && sqlite3_value_type(argv[0]) != SQLITE_NULL)
        *acc |= sqlite3_value_int64(argv[0]);
}

void bitOrFinal(sqlite3_context *context) {
    // Size 0 asks for no allocation, so a group with no rows gets a null pointer and the result 0.
    auto *acc = static_cast<sqlite3_int64 *>(sqlite3_aggregate_context(context, 0));
    sqlite3_result_int64(context, acc ? *acc : 0);
}

// ---------------------------------------------------------------- table-valued functions

struct TTableFunction {
    const char *Name;
    // Each column declared collate nocase so that comparisons with the results ignore case like
    // the rest of the schema.
    const char *Declaration; // columns, the last one the hidden argument
    // Also the index of the hidden argument column, which tableBestIndex and cursorColumn rely on.
    int ColumnCount;         // columns before the argument
    const char *Sql;         // the body, with ?1 for the argument
};

// The table-valued functions; each body's column count must equal ColumnCount, since cursorColumn
// maps any column index past the buffered row onto the argument.
const TTableFunction TableFunctions[] = {
    {"getmenus",
     "create table x(id varchar(38) collate nocase, code varchar(50) collate nocase, "
     "name varchar(50) collate nocase, parent_id varchar(38) collate nocase, ordering int, "
     "user_id hidden)",
     5,
     "with granted as (select distinct o.id, o.parent_id from t_operation o "
     "join t_role_operation ro on ro.operation_id = o.id "
     "join t_user_role ur on ur.role_id = ro.role_id "
     "where ur.user_id = ?1 and ur.enabled = 1 and ro.operation_right <> 0) "
     "select o.id, o.code, o.name, o.parent_id, o.ordering from t_operation o "
     "where o.id in (select id from granted) or o.id in (select parent_id from granted) "
     "order by o.ordering, o.code"},
    {"rights_of_user",
     "create table x(code varchar(50) collate nocase, operation_right int, user_id hidden)", 2,
     "select o.code, bit_or(ro.operation_right) from t_user_role ur "
     "join t_role_operation ro on ro.role_id = ur.role_id "
     "join t_operation o on o.id = ro.operation_id "
     "where ur.user_id = ?1 and ur.enabled = 1 and o.parent_id is not null "
     "group by o.code order by min(o.ordering), o.code"},
    {"getdics",
     "create table x(id varchar(38) collate nocase, name varchar(100) collate nocase, "
     "parent_id varchar(38) collate nocase, type_code hidden)",
     3,
     "with recursive kind(id) as (select id from t_dic_type where code = ?1), "
     "entries as (select d.* from t_dic d where d.type_id in (select id from kind)), "
     "tree(id, name, parent_id, ordering, level) as ("
     " select e.id, e.name, e.parent_id, e.ordering, 0 from entries e"
     " where e.parent_id is null or e.parent_id not in (select id from entries)"
     " union all"
     " select e.id, e.name, e.parent_id, e.ordering, tree.level + 1 from entries e"
     " join tree on e.parent_id = tree.id) "
     "select id, name, parent_id from tree order by level, ordering, name"},
    {"getcompanys",
     "create table x(id varchar(38) collate nocase, name varchar(100) collate nocase, "
     "region_id varchar(38) collate nocase, kind hidden)",
     3, "select id, name, region_id from t_company where kind = ?1 order by name"},
};

// SQLite's vtab base comes first, so SQLite's pointer can be cast back to this type; Db is the
// connection the body runs on.
struct TFunctionTable : sqlite3_vtab {
    const TTableFunction *Function = nullptr;
    sqlite3 *Db = nullptr;
};

// Rows owns duplicated values freed by clear; Position indexes the current row, and the scan is at
// its end once it reaches Rows.size().
struct TFunctionCursor : sqlite3_vtab_cursor {
    std::vector<std::vector<sqlite3_value *>> Rows;
    sqlite3_value *Argument = nullptr;
    size_t Position = 0;

    void clear() {
        for (auto &row : Rows)
            for (sqlite3_value *value : row)
                sqlite3_value_free(value);
        Rows.clear();
        sqlite3_value_free(Argument);
        Argument = nullptr;
        Position = 0;
    }
};

// aux is the TTableFunction passed to sqlite3_create_module_v2, so each name declares its own
// columns.
int tableConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **result, char **) {
    const auto *function = static_cast<const TTableFunction *>(aux);
    const int rc = sqlite3_declare_vtab(db, function->Declaration);
    if (rc != SQLITE_OK)
        return rc;
    auto *table = new TFunctionTable;
    // SQLite expects the base fields, zErrMsg included, to start zeroed.
    std::memset(static_cast<sqlite3_vtab *>(table), 0, sizeof(sqlite3_vtab));
    table->Function = function;
    table->Db = db;
    *result = table;
    return SQLITE_OK;
}

int tableDisconnect(sqlite3_vtab *vtab) {
    delete static_cast<TFunctionTable *>(vtab);
    return SQLITE_OK;
}

int tableBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info) {
    const auto *table = static_cast<TFunctionTable *>(vtab);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &constraint = info->aConstraint[i];
        // Only an equality on the hidden argument column can drive the body.
        if (constraint.iColumn == table->Function->ColumnCount &&
            constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            if (!constraint.usable)
                return SQLITE_CONSTRAINT;
            // The value arrives as argv[0] of cursorFilter, and omit spares SQLite from checking
            // it again on every row.
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 10;
            info->estimatedRows = 50;
            return SQLITE_OK;
        }
    }
    info->idxNum = 0;
    // Without the argument the plan is made costly so that any plan supplying it wins; if none
    // exists cursorFilter reports the missing argument.
    info->estimatedCost = 1e12;
    return SQLITE_OK;
}

int cursorOpen(sqlite3_vtab *, sqlite3_vtab_cursor **result) {
    auto *cursor = new TFunctionCursor;
    std::memset(static_cast<sqlite3_vtab_cursor *>(cursor), 0, sizeof(sqlite3_vtab_cursor));
    *result = cursor;
    return SQLITE_OK;
}

int cursorClose(sqlite3_vtab_cursor *base) {
    auto *cursor = static_cast<TFunctionCursor *>(base);
    cursor->clear();
    delete cursor;
    return SQLITE_OK;
}

// Runs the whole body at once and buffers its rows, since the body's statement is finalized before
// this returns.
int cursorFilter(sqlite3_vtab_cursor *base, int idxNum, const char *, int argc,
                 sqlite3_value **argv) {
    auto *cursor = static_cast<TFunctionCursor *>(base);
    auto *table = static_cast<TFunctionTable *>(base->pVtab);
    // A cursor can be filtered more than once, so the rows of the last run are freed first.
    cursor->clear();
    if (idxNum != 1 || argc < 1) {
        // zErrMsg must be freed before replacing and must come from sqlite3_mprintf, because
        // SQLite frees it with sqlite3_free.
        sqlite3_free(table->zErrMsg);
        table->zErrMsg =
            sqlite3_mprintf("function %s requires one argument", table->Function->Name);
        return SQLITE_ERROR;
    }
    // Kept so that a query reading the hidden column gets the argument back.
    cursor->Argument = sqlite3_value_dup(argv[0]);
    sqlite3_stmt *statement = nullptr;
    // A nested statement on the same connection, prepared anew for every filter.
    int rc = sqlite3_prepare_v2(table->Db, table->Function->Sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_value(statement, 1, argv[0]);
        const int columns = sqlite3_column_count(statement);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<sqlite3_value *> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(statement, c)));
            cursor->Rows.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    // Any failure of prepare or step carries the connection's own message; rows already read stay
    // buffered until the next clear.
    if (rc != SQLITE_OK) {
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(table->Db));
    }
    // Runs on every path; finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    return rc;
}

int cursorNext(sqlite3_vtab_cursor *base) {
    ++static_cast<TFunctionCursor *>(base)->Position;
    return SQLITE_OK;
}

int cursorEof(sqlite3_vtab_cursor *base) {
    const auto *cursor = static_cast<TFunctionCursor *>(base);
    return cursor->Position >= cursor->Rows.size();
}

int cursorColumn(sqlite3_vtab_cursor *base, sqlite3_context *context, int column) {
    const auto *cursor = static_cast<TFunctionCursor *>(base);
    const auto &row = cursor->Rows[cursor->Position];
    // Indexes within the row are body columns; the next index is the hidden argument.
    if (column >= 0 && size_t(column) < row.size())
        sqlite3_result_value(context, row[column]);
    else if (cursor->Argument)
        sqlite3_result_value(context, cursor->Argument);
    else
        sqlite3_result_null(context);
    return SQLITE_OK;
}

int cursorRowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid) {
    *rowid = sqlite3_int64(static_cast<TFunctionCursor *>(base)->Position) + 1;
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module module;
    std::memset(&module, 0, sizeof(module));
    module.iVersion = 0;
    // Without xCreate the module is eponymous-only: each name is a table at once, and CREATE
    // VIRTUAL TABLE cannot use it.
    module.xCreate = nullptr; // eponymous only: usable as getmenus('...') at once
    module.xConnect = tableConnect;
    module.xBestIndex = tableBestIndex;
    module.xDisconnect = tableDisconnect;
    // No table is ever created, so destroying one only frees it, like disconnecting.
    module.xDestroy = tableDisconnect;
    module.xOpen = cursorOpen;
    module.xClose = cursorClose;
    module.xFilter = cursorFilter;
    module.xNext = cursorNext;
    module.xEof = cursorEof;
    module.xColumn = cursorColumn;
    module.xRowid = cursorRowid;
    return module;
}

const sqlite3_module FunctionModule = makeModule();

// The scalar and aggregate functions of the SQL dialect, each registered with
// the connection's TCompatState as user data.
struct TScalarFunction {
    const char *Name;
    int ArgumentCount;
    int Flags;
    void (*Call)(sqlite3_context *, int, sqlite3_value **);
    void (*Step)(sqlite3_context *, int, sqlite3_value **) = nullptr;
    void (*Final)(sqlite3_context *) = nullptr;
};

constexpr int Utf8 = SQLITE_UTF8;
// Deterministic functions may be evaluated once per statement for constant arguments and used in
// indexes; newid, getdate, getuser and getdic are not marked so, since their results change with
// time, chance or table contents.
constexpr int Pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;

const TScalarFunction ScalarFunctions[] = {
    {"newid", 0, Utf8, newidFunction},
    {"getdate", 0, Utf8, getdateFunction},
    {"getuser", 1, Utf8, getuserFunction},
    {"getdic", 1, Utf8, getdicFunction},
    {"len", 1, Pure, lenFunction},
    {"charindex", 2, Pure, charindexFunction},
    {"charindex", 3, Pure, charindexFunction},
    {"left_text", 2, Pure, sideFunction<true>},
    {"right_text", 2, Pure, sideFunction<false>},
    {"convert_to", 2, Pure, convertFunction},
    {"convert_to", 3, Pure, convertFunction},
    {"datediff", 3, Pure, datediffFunction},
    {"dateadd", 3, Pure, dateaddFunction},
    {"datepart", 2, Pure, datepartFunction},
    {"year", 1, Pure, partFunction<TDatePart::Year>},
    {"month", 1, Pure, partFunction<TDatePart::Month>},
    {"day", 1, Pure, partFunction<TDatePart::Day>},
    {"bit_or", 1, Pure, nullptr, bitOrStep, bitOrFinal},
};

} // namespace

namespace {

// A function-local static, so the test hook needs no definition at namespace scope; null means no
// fault.
const char *&registrationFault() {
    static const char *name = nullptr;
    return name;
}

// The return code of one registration; a name set with
// setRegistrationFaultForTesting fails as if the engine had refused it.
int registered(const char *name, int rc) {
    const char *fault = registrationFault();
    return fault && std::strcmp(fault, name) == 0 ? SQLITE_ERROR : rc;
}

} // namespace

TCompatState *installCompatFunctions(sqlite3 *db) {
    auto *state = new TCompatState;
    state->Db = db;
    // On any refusal the state is released and ECmError is raised, naming the kind of function,
    // its name and SQLite's text for the code.
    auto check = [&](const char *kind, const char *name, int rc) {
        if (rc == SQLITE_OK)
            return;
        releaseCompatState(state);
        throw ECmError(QStringLiteral("无法在数据库连接上注册%1 %2：%3")
                           .arg(QString::fromUtf8(kind), QString::fromUtf8(name),
                                QString::fromUtf8(sqlite3_errstr(rc))));
    };
    for (const TScalarFunction &function : ScalarFunctions)
        check("函数", function.Name,
              registered(function.Name,
                         sqlite3_create_function_v2(db, function.Name, function.ArgumentCount,
                                                    function.Flags, state, function.Call,
                                                    function.Step, function.Final, nullptr)));
    for (const TTableFunction &function : TableFunctions)
        check("表值函数", function.Name,
              registered(function.Name, sqlite3_create_module_v2(
                                            db, function.Name, &FunctionModule,
                                            const_cast<TTableFunction *>(&function), nullptr)));
    // The caller owns the state and frees it with releaseCompatState.
    return state;
}

// Takes effect on the next installCompatFunctions call; the pointer is compared with strcmp on
// each registration, so it must stay valid until it is reset to null.
void setRegistrationFaultForTesting(const char *name) {
    registrationFault() = name;
}

// A null state is ignored; finalizing a statement never prepared does nothing.
void releaseCompatState(TCompatState *state) {
    if (!state)
        return;
    sqlite3_finalize(state->UserName);
    sqlite3_finalize(state->DicName);
    delete state;
}

} // namespace sqlitefn
