#pragma once

// The compatibility layer's rewrite of statements written in the SQL Server
// dialect into statements the SQLite engine parses. The rewrite works on
// tokens, so text inside string literals, quoted names and comments is never
// touched.
//
// Rewritten constructs:
//   dbo.name, [dbo].name        -> name
//   isnull(a, b)                -> ifnull(a, b)
//   left(s, n), right(s, n)     -> left_text(s, n), right_text(s, n)
//   N'text'                     -> 'text'
//   'a' + x, x + 'a'            -> 'a' || x, x || 'a'   (+ next to a literal text or
//                                  a call of a function that gives a text)
//   select [distinct] top N ... -> select ... limit N   (also top (N), in sub-selects)
//   convert(type, x[, style])   -> convert_to('type', x[, style])
//   datediff/dateadd/datepart(part, ...) -> the part quoted
//   date_col <= 45123.50        -> date_col <= '2023-07-16 12:00:00' (a number on the
//                                  server's day scale compared with a date-time column)
//   create table / alter table: text column types get "collate nocase"
//
// For PostgreSQL (TDialect::PostgreSql) the same statements become:
//   isnull(a, b)                -> coalesce(a, b)
//   left(s, n), right(s, n)     stay (the engine has them)
//   convert(char type, x[, s])  -> cm_convert('type', x[, s]); to a number, bit or
//                                  date-time type -> cast(x as ...)
//   [name], "Name", `name`      -> "name" (names compare without regard to case)
//   create table / alter table: char, varchar, nchar, nvarchar -> citext; text,
//                                  ntext -> ntext; bit -> tbit; money -> tmoney;
//                                  tinyint -> smallint; "collate nocase" dropped
//                                  (the domains of the database's own part)

#include <QSet>
#include <QString>
#include <QStringList>

namespace sqlcompat {

enum class TTokenKind { Space, Comment, Word, QuotedName, Text, Number, Symbol };

struct TToken {
    TTokenKind Kind;
    QString Text;
};

QList<TToken> tokenize(const QString &sql);

enum class TDialect { Sqlite, PostgreSql };

// The rewrite. dateTimeColumns holds the lower-case names of the columns
// declared datetime/smalldatetime in the database.
QString rewrite(const QString &sql, const QSet<QString> &dateTimeColumns = {},
                TDialect dialect = TDialect::Sqlite);

// The tables of the SQLite schema script (schema.sql) for PostgreSQL: the
// column types as the rewrite makes them, "datetime('now', 'localtime')"
// defaults as getdate(), "collate nocase" dropped, and the SQLite triggers
// left out (the PostgreSQL part of the schema has its own of the same names).
QString postgresTables(const QString &sqliteSchema);

// The names of the triggers a schema script creates, in lower case.
QStringList triggerNames(const QString &script);

// A number of days since 1900-01-01 (fraction = time of day) as
// "yyyy-MM-dd HH:mm:ss".
QString dayNumberToDateTime(double days);

// The first keyword of a statement in lower case ("select", "delete", ...).
QString firstKeyword(const QString &sql);

// The message of a foreign key conflict of the statement sql as the clients
// know it: a delete, update or drop of a row others refer to is a "COLUMN
// REFERENCE" conflict, anything else a "COLUMN FOREIGN KEY" one; detail is
// the engine's own text.
QString foreignKeyMessage(const QString &sql, const QString &detail);

} // namespace sqlcompat
