#include "SqliteEngine.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "SqlCompat.h"
#include "SqliteFunctions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

struct TSqliteDatabase::TFunctionCache {
    sqlitefn::TCompatState *State = nullptr;
};

namespace {

QString utf8Text(const unsigned char *text, int bytes) {
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text), bytes) : QString();
}

// The field type of a result column from its declared type; ftUnknown when
// the column is an expression or of a type outside the families.
TFieldType declaredFieldType(const char *declared) {
    if (!declared || !*declared)
        return ftUnknown;
    static const QRegularExpression typeEnd(QStringLiteral("[\\s(]"));
    QString name = QString::fromUtf8(declared).trimmed().toLower();
    const qsizetype cut = name.indexOf(typeEnd);
    if (cut > 0)
        name.truncate(cut);
    if (name == QLatin1String("bigint"))
        return ftInteger;
    return FieldTypeOfSqlType(name);
}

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
    close();
    if (mustExist && !QFileInfo::exists(fileName))
        throw ECmError(QStringLiteral("数据库文件不存在：%1").arg(fileName));
    const int flags =
        SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw ECmError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, message));
    }
    FDb = db;
    FFileName = fileName;
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    FCache = new TFunctionCache;
    FCache->State = sqlitefn::installCompatFunctions(FDb);
    try {
        runScript(QStringLiteral("pragma foreign_keys = on; pragma journal_mode = wal; "
                                 "pragma synchronous = normal; pragma recursive_triggers = off;"));
        refreshDateTimeColumns();
    } catch (...) {
        close();
        throw;
    }
}

void TSqliteDatabase::close() {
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
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY) {
        const QString keyword = sqlcompat::firstKeyword(sql);
        if (keyword == QLatin1String("delete") || keyword == QLatin1String("update") ||
            keyword == QLatin1String("drop"))
            message = QStringLiteral("The %1 statement conflicted with COLUMN REFERENCE "
                                     "constraint: other rows still refer to this row (%2)")
                          .arg(keyword.toUpper(), message);
        else
            message = QStringLiteral("The %1 statement conflicted with COLUMN FOREIGN KEY "
                                     "constraint: the referenced row does not exist (%2)")
                          .arg(keyword.toUpper(), message);
    }
    throw ECmError(message);
}

void TSqliteDatabase::runScript(const QString &sql) {
    if (!FDb)
        throw ECmError(QStringLiteral("数据库未打开"));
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
    return sqlcompat::rewrite(sql, FDateTimeColumns);
}

namespace {

// Collects the rows of the sink calls into a packet.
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

// Hands one cell to the sink in the form its field type asks for.
void sendCell(sqlite3_stmt *statement, int column, TFieldType type, TRowSink &sink) {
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
    } else if (isTextType(type) || storage == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        sink.text(text, sqlite3_column_bytes(statement, column));
    } else if (storage == SQLITE_BLOB) {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        sink.blob(data, sqlite3_column_bytes(statement, column));
    } else if (type == ftFloat || type == ftCurrency || type == ftBCD || storage == SQLITE_FLOAT) {
        sink.real(sqlite3_column_double(statement, column));
    } else {
        sink.integer(sqlite3_column_int64(statement, column));
    }
}

} // namespace

TDataPacket TSqliteDatabase::run(const QString &sql) {
    TPacketSink sink;
    run(sql, sink);
    return std::move(sink.Packet);
}

void TSqliteDatabase::run(const QString &sql, TRowSink &sink) {
    if (!FDb)
        throw ECmError(QStringLiteral("数据库未打开"));
    const QByteArray text = rewritten(sql).toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    bool schemaChanged = false;
    while (tail < end) {
        sqlite3_stmt *statement = nullptr;
        const char *next = nullptr;
        int rc = sqlite3_prepare_v2(FDb, tail, int(end - tail), &statement, &next);
        if (rc != SQLITE_OK)
            raise(sql, rc, QString::fromUtf8(sqlite3_errmsg(FDb)));
        if (!statement) { // only blanks or comments left
            tail = next;
            continue;
        }
        const int columns = sqlite3_column_count(statement);
        const QString keyword = sqlcompat::firstKeyword(QString::fromUtf8(tail, int(next - tail)));
        if (keyword == QLatin1String("create") || keyword == QLatin1String("alter") ||
            keyword == QLatin1String("drop"))
            schemaChanged = true;
        tail = next;
        QList<TDataColumn> header;
        QList<TFieldType> types;
        QList<bool> undecided;
        for (int c = 0; c < columns; ++c) {
            const TFieldType type = declaredFieldType(sqlite3_column_decltype(statement, c));
            types.append(type);
            undecided.append(type == ftUnknown);
            header.append(
                TDataColumn{QString::fromUtf8(sqlite3_column_name(statement, c)), int(type)});
        }
        if (columns > 0)
            sink.start(columns);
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
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(FDb);
            const QString message = QString::fromUtf8(sqlite3_errmsg(FDb));
            sqlite3_finalize(statement);
            raise(sql, code, message);
        }
        sqlite3_finalize(statement);
        if (columns > 0) {
            for (int c = 0; c < columns; ++c) {
                if (undecided[c])
                    header[c].DataType = int(ftString);
            }
            sink.finish(header);
        }
    }
    if (schemaChanged)
        prepareSchema();
}

void TSqliteDatabase::refreshDateTimeColumns() {
    FDateTimeColumns.clear();
    const TDataPacket columns = [&] {
        TDataPacket packet;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(FDb,
                               "select lower(p.name), lower(p.type) from sqlite_schema m "
                               "join pragma_table_info(m.name) p where m.type = 'table'",
                               -1, &statement, nullptr) != SQLITE_OK)
            return packet;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            packet.Rows.append(TDataRow{
                utf8Text(sqlite3_column_text(statement, 0), sqlite3_column_bytes(statement, 0)),
                utf8Text(sqlite3_column_text(statement, 1), sqlite3_column_bytes(statement, 1))});
        }
        sqlite3_finalize(statement);
        return packet;
    }();
    for (const TDataRow &row : columns.Rows) {
        const QString type = row[1].toString();
        if (type.startsWith(QLatin1String("datetime")) ||
            type.startsWith(QLatin1String("smalldatetime")))
            FDateTimeColumns.insert(row[0].toString());
    }
}

void TSqliteDatabase::prepareSchema() {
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
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    for (const TColumn &column : columns) {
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
        const QString when =
            bit ? QStringLiteral("%1 is not null and %1 not in (0, 1)").arg(value)
                : QStringLiteral("typeof(%1) = 'text' and (%1 glob "
                                 "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' or %1 glob "
                                 "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*')")
                      .arg(value);
        const QString fixed =
            bit ? QStringLiteral("case when lower(trim(%1)) in ('true', 'yes') then 1 "
                                 "when lower(trim(%1)) in ('false', 'no', '') then 0 "
                                 "when cast(%1 as real) <> 0 then 1 else 0 end")
                      .arg(value)
                : QStringLiteral("case when length(%1) = 10 then %1 || ' 00:00:00' "
                                 "else substr(replace(%1, 'T', ' '), 1, 19) end")
                      .arg(value);
        const QString body =
            QStringLiteral("begin update %1 set %2 = %3 where rowid = new.rowid; end;")
                .arg(quoted(column.Table), col, fixed);
        const QString insertName = QStringLiteral("trg_%1_ins").arg(base);
        const QString updateName = QStringLiteral("trg_%1_upd").arg(base);
        if (!triggers.contains(insertName))
            script +=
                QStringLiteral("create trigger if not exists %1 after insert on %2 when %3 %4\n")
                    .arg(quoted(insertName), quoted(column.Table), when, body);
        if (!triggers.contains(updateName))
            script +=
                QStringLiteral("create trigger if not exists %1 after update of %2 on %3 when "
                               "%4 %5\n")
                    .arg(quoted(updateName), col, quoted(column.Table), when, body);
    }
    if (!script.isEmpty())
        runScript(script);
    refreshDateTimeColumns();
}
