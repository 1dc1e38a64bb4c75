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

// The rewrite. dateTimeColumns holds the lower-case names of the columns
// declared datetime/smalldatetime in the database.
QString rewrite(const QString &sql, const QSet<QString> &dateTimeColumns = {});

// A number of days since 1900-01-01 (fraction = time of day) as
// "yyyy-MM-dd HH:mm:ss".
QString dayNumberToDateTime(double days);

// The first keyword of a statement in lower case ("select", "delete", ...).
QString firstKeyword(const QString &sql);

} // namespace sqlcompat
