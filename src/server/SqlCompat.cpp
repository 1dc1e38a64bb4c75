/*
 * Rewrites SQL written with dbo. prefixes, N'' texts, top n, isnull, convert and the date
 * functions into statements the embedded engine or PostgreSQL accepts, and turns schema scripts of
 * the embedded engine into PostgreSQL table definitions. tokenize splits the text into tokens
 * whose texts, joined, give back the input exactly; TRewriter then edits that token list in place
 * and joins it again. Most passes change a token's text or blank it with erase, so indices found
 * earlier stay valid; only topToLimit and postgresCast insert tokens. run applies its passes in a
 * fixed order that later passes rely on, for example concatenation recognising the names
 * renameFunctions and rewriteConvert produce.
 */
#include "SqlCompat.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace sqlcompat {

namespace {

// '@' and '#' start a word, so variables such as @id and temporary tables such as #t are single
// Word tokens; '$' may only appear after the first character.
bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#';
}
bool isWordPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Index of the closing quote character of a quoted run starting at start, the
// closing character doubled inside standing for itself; -1 when unterminated.
qsizetype quotedEnd(const QString &sql, qsizetype start, QChar close) {
    // Example: for 'it''s' starting at 0 with close ', the doubled quote at 3 and 4 is skipped and
    // 6 is returned.
    qsizetype i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i;
        }
        ++i;
    }
    return -1;
}

} // namespace

// Every character ends up in exactly one token, so joining the token texts reproduces sql,
// including unterminated quotes and comments, which run to the end of the text.
QList<TToken> tokenize(const QString &sql) {
    QList<TToken> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Tokens hold copies of the text between from and to; to is exclusive.
    auto push = [&](TTokenKind kind, qsizetype from, qsizetype to) {
        tokens.append(TToken{kind, sql.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            push(TTokenKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            push(TTokenKind::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(TTokenKind::Comment, start, i);
        } else if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = quotedEnd(sql, i, close);
            i = end < 0 ? n : end + 1;
            push(c == u'\'' ? TTokenKind::Text : TTokenKind::QuotedName, start, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            // The exponent is taken only when a digit follows e, E, e+ or e-: "1.5e+3" is one
            // number, while in "2e" the number is "2" and "e" starts a Word.
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                    ++j;
                if (j < n && sql[j].isDigit()) {
                    i = j;
                    while (i < n && sql[i].isDigit())
                        ++i;
                }
            }
            push(TTokenKind::Number, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordPart(sql[i]))
                ++i;
            push(TTokenKind::Word, start, i);
        } else {
            // Only these eight two-character operators stay together; any other character, such as
            // ':' in "::", becomes a one-character Symbol.
            static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="),
                                              QStringLiteral("<>"), QStringLiteral("!="),
                                              QStringLiteral("||"), QStringLiteral("=="),
                                              QStringLiteral("!<"), QStringLiteral("!>")};
            const QString two = sql.mid(i, 2);
            i += pairs.contains(two) ? 2 : 1;
            push(TTokenKind::Symbol, start, i);
        }
    }
    return tokens;
}

namespace {

// Edits a token list in place; the dialect chosen at construction decides which rewrites run and
// what they produce.
class TRewriter {
public:
    // The dateTimeColumns set is held by reference, so it must outlive the rewriter; rewrite and
    // postgresTables use the rewriter only within a single expression.
    TRewriter(QList<TToken> tokens, const QSet<QString> &dateTimeColumns, TDialect dialect)
        : T(std::move(tokens)), FDateTimeColumns(dateTimeColumns),
          FPostgres(dialect == TDialect::PostgreSql) {}

    // The column types of every create/alter table in the text for
    // PostgreSQL, and what else a schema script of the embedded engine holds
    // that PostgreSQL does not take.
    QString postgresTables() {
        // Triggers go first, so the datetime and type rewrites below never touch a trigger body.
        dropTriggers();
        // The bound i + 5 leaves room for the five tokens after the name; the matches use nextSig,
        // so spaces and comments between them are allowed.
        for (qsizetype i = 0; i + 5 < T.size(); ++i) {
            // datetime('now', 'localtime') -> getdate()
            if (!isWord(i, "datetime"))
                continue;
            const qsizetype open = nextSig(i);
            const qsizetype now = nextSig(open);
            const qsizetype comma = nextSig(now);
            const qsizetype local = nextSig(comma);
            const qsizetype close = nextSig(local);
            if (isSymbol(open, "(") && now > 0 && T[now].Text == QLatin1String("'now'") &&
                isSymbol(comma, ",") && local > 0 &&
                T[local].Text == QLatin1String("'localtime'") && isSymbol(close, ")")) {
                // The replacement text carries its own parentheses, which is why the original "("
                // through ")" are all erased.
                T[i].Text = QStringLiteral("getdate()");
                for (qsizetype j = open; j <= close; ++j)
                    erase(j);
            }
        }
        // Unlike caseInsensitiveColumns, this rewrites column types across the whole script, not
        // only after a leading create/alter table.
        columnTypes(0);
        return text();
    }

    QString run() {
        // The order matters: left/right are renamed and convert is rewritten before concatenation
        // looks for text-returning calls, and quoteNames runs last so the earlier passes still see
        // the original quoted names.
        dropDboPrefix();
        dropUnicodePrefix();
        renameFunctions();
        optionalKeywords();
        quoteDateParts();
        rewriteConvert();
        concatenation();
        topToLimit();
        dateNumbers();
        caseInsensitiveColumns();
        if (FPostgres)
            quoteNames();
        return text();
    }

private:
    // The tokens being rewritten; erased ones remain as empty Space tokens.
    QList<TToken> T;
    // Lower-case names of the columns that hold date and time values, used by dateNumbers.
    const QSet<QString> &FDateTimeColumns;
    const bool FPostgres;

    QString text() const {
        QString out;
        for (const TToken &token : T)
            out += token.Text;
        return out;
    }

    // [name], `name` and "Name" as PostgreSQL's "name": the names of the
    // database are lower case and the statements name them in any case.
    void quoteNames() {
        // Runs only for PostgreSQL. Example: [Order Id] becomes "order id", and "A""B" becomes
        // "a""b", with the inner quote doubled again after unescaping.
        for (TToken &token : T) {
            if (token.Kind != TTokenKind::QuotedName || token.Text.size() < 2)
                continue;
            const QChar close = token.Text.front() == u'[' ? QChar(u']') : token.Text.front();
            QString name = token.Text.mid(1, token.Text.size() - 2);
            // Undoes the doubling of the closing character inside the original quotes, so "]]"
            // becomes "]".
            name.replace(QString(2, close), QString(close));
            token.Text = QLatin1Char('"') +
                         name.toLower().replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                         QLatin1Char('"');
        }
    }

    // "create trigger ... end;" statements, which are the embedded engine's own.
    void dropTriggers() {
        // Erases from create through the ";" that follows an "end"; when no "end ;" follows,
        // everything to the end of the text is erased.
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (!isWord(i, "create") || !isWord(nextSig(i), "trigger"))
                continue;
            qsizetype j = i;
            while (j < T.size() && !(isWord(j, "end") && isSymbol(nextSig(j), ";")))
                ++j;
            const qsizetype last = j < T.size() ? nextSig(j) : T.size() - 1;
            for (qsizetype k = i; k <= last; ++k)
                erase(k);
            i = last;
        }
    }

    // Spaces, comments and erased tokens are skipped by nextSig and prevSig, so patterns match
    // regardless of layout.
    bool significant(qsizetype i) const {
        return T[i].Kind != TTokenKind::Space && T[i].Kind != TTokenKind::Comment;
    }
    qsizetype nextSig(qsizetype i) const {
        for (++i; i < T.size(); ++i)
            if (significant(i))
                return i;
        return -1;
    }
    qsizetype prevSig(qsizetype i) const {
        for (--i; i >= 0; --i)
            if (significant(i))
                return i;
        return -1;
    }
    bool isWord(qsizetype i, const char *word) const {
        return i >= 0 && i < T.size() && T[i].Kind == TTokenKind::Word &&
               T[i].Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(qsizetype i, const char *symbol) const {
        return i >= 0 && i < T.size() && T[i].Kind == TTokenKind::Symbol &&
               T[i].Text == QLatin1String(symbol);
    }
    // Accepts -1 from nextSig/prevSig as "no name", so callers can pass their results directly.
    bool isName(qsizetype i) const {
        return i >= 0 && (T[i].Kind == TTokenKind::Word || T[i].Kind == TTokenKind::QuotedName);
    }
    // Strips only the outer quote characters, without undoing doubled ones.
    QString nameText(qsizetype i) const {
        if (T[i].Kind == TTokenKind::QuotedName)
            return T[i].Text.mid(1, T[i].Text.size() - 2);
        return T[i].Text;
    }
    // Blanking instead of removing keeps every index valid and makes the token vanish both from
    // text() and from the significant-token searches.
    void erase(qsizetype i) { T[i] = TToken{TTokenKind::Space, QString()}; }
    // Index of the parenthesis closing the one at open; -1 when none.
    qsizetype closingParen(qsizetype open) const {
        // open must be the "(" itself; depth counting starts with it.
        int depth = 0;
        for (qsizetype i = open; i < T.size(); ++i) {
            if (isSymbol(i, "("))
                ++depth;
            else if (isSymbol(i, ")") && --depth == 0)
                return i;
        }
        return -1;
    }

    // "dbo.t" becomes "t"; the dot must follow directly, and a dbo preceded by a dot, as in
    // "db.dbo.t", is kept because it is not the first part of the name.
    void dropDboPrefix() {
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (!isName(i) || nameText(i).compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
                continue;
            if (i + 1 < T.size() && isSymbol(i + 1, ".") && !isSymbol(prevSig(i), ".")) {
                erase(i);
                erase(i + 1);
            }
        }
    }

    // N'abc' tokenizes as Word "N" followed directly by Text "'abc'"; only that Word is blanked,
    // and a space between them prevents the match.
    void dropUnicodePrefix() {
        for (qsizetype i = 0; i + 1 < T.size(); ++i) {
            if (T[i].Kind == TTokenKind::Word &&
                T[i].Text.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0 &&
                T[i + 1].Kind == TTokenKind::Text)
                erase(i);
        }
    }

    // Only a name followed by "(" counts as a call, so a column called isnull or a left join is
    // not renamed.
    void renameFunctions() {
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (!isSymbol(nextSig(i), "("))
                continue;
            // For PostgreSQL only isnull is renamed; left and right stay, and isTextCall
            // recognises them under those names.
            if (isWord(i, "isnull"))
                T[i].Text = FPostgres ? QStringLiteral("coalesce") : QStringLiteral("ifnull");
            else if (FPostgres)
                continue;
            // left/right are join keywords to the engine.
            else if (isWord(i, "left"))
                T[i].Text = QStringLiteral("left_text");
            else if (isWord(i, "right"))
                T[i].Text = QStringLiteral("right_text");
        }
    }

    // "delete t where", "insert t(...)" and "begin/commit/rollback tran".
    void optionalKeywords() {
        // "delete t where" becomes "delete from t where" and "insert t(a)" becomes "insert into
        // t(a)"; "tran" becomes "transaction" after begin, commit or rollback at any position.
        for (qsizetype i = 0; i < T.size(); ++i) {
            const qsizetype next = nextSig(i);
            if (next < 0)
                break;
            const qsizetype before = prevSig(i);
            // A statement starts at the beginning of the text or after ";", so a delete or insert
            // inside a statement is left alone.
            const bool statementStart = before < 0 || isSymbol(before, ";");
            if (statementStart && isWord(i, "delete") && isName(next) && !isWord(next, "from"))
                T[i].Text += QStringLiteral(" from");
            else if (statementStart && isWord(i, "insert") && isName(next) &&
                     !isWord(next, "into") && !isWord(next, "or"))
                T[i].Text += QStringLiteral(" into");
            else if ((isWord(i, "begin") || isWord(i, "commit") || isWord(i, "rollback")) &&
                     isWord(next, "tran"))
                T[next].Text = QStringLiteral("transaction");
        }
    }

    // The date part of datediff, dateadd, datepart and datename becomes a lower-case Text literal:
    // dateadd(Day, 1, x) gives dateadd('day', 1, x). It applies only when the part is a plain word
    // followed by a comma.
    void quoteDateParts() {
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (!(isWord(i, "datediff") || isWord(i, "dateadd") || isWord(i, "datepart") ||
                  isWord(i, "datename")))
                continue;
            const qsizetype open = nextSig(i);
            if (!isSymbol(open, "("))
                continue;
            const qsizetype part = nextSig(open);
            if (part >= 0 && T[part].Kind == TTokenKind::Word && isSymbol(nextSig(part), ","))
                T[part] = TToken{TTokenKind::Text,
                                 QLatin1Char('\'') + T[part].Text.toLower() + QLatin1Char('\'')};
        }
    }

    // convert(type, x[, style]) keeps its value argument. For the embedded engine the type becomes
    // a lower-case literal passed to convert_to; for PostgreSQL non-text types become a cast, and
    // the rest go to cm_convert.
    void rewriteConvert() {
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (!isWord(i, "convert"))
                continue;
            const qsizetype open = nextSig(i);
            if (!isSymbol(open, "("))
                continue;
            // Finds the first comma at the call's own depth, so a sized type such as varchar(10)
            // stays whole; a call without such a comma is left unchanged.
            int depth = 0;
            qsizetype comma = -1;
            for (qsizetype j = open + 1; j < T.size(); ++j) {
                if (isSymbol(j, "("))
                    ++depth;
                else if (isSymbol(j, ")")) {
                    if (depth-- == 0)
                        break;
                } else if (depth == 0 && isSymbol(j, ",")) {
                    comma = j;
                    break;
                }
            }
            if (comma < 0)
                continue;
            // The type is the significant text before the comma ("varchar(10)"); all of its tokens
            // are blanked, and the first is reused for the literal below.
            QString type;
            for (qsizetype j = open + 1; j < comma; ++j) {
                if (significant(j))
                    type += T[j].Text;
                erase(j);
            }
            // postgresCast returns false for text and unknown types, which fall through to
            // cm_convert.
            if (FPostgres && postgresCast(i, open, comma, type.toLower()))
                continue;
            // Example: convert(varchar(10), x, 120) becomes convert_to('varchar(10)', x, 120) for
            // the embedded engine and cm_convert('varchar(10)', x, 120) for PostgreSQL.
            T[i].Text = FPostgres ? QStringLiteral("cm_convert") : QStringLiteral("convert_to");
            T[open + 1] =
                TToken{TTokenKind::Text, QLatin1Char('\'') + type.toLower() + QLatin1Char('\'')};
        }
    }

    // convert to a type that is no text as cast(x as type) for PostgreSQL; a
    // style argument means nothing there. False for the text types.
    bool postgresCast(qsizetype name, qsizetype open, qsizetype comma, const QString &type) {
        // The family is the leading letters of the type, so numeric(10,2) maps like numeric and
        // smallmoney maps to nothing.
        static const QRegularExpression base(QStringLiteral("^[a-z]+"));
        const QString family = base.match(type).captured(0);
        QString target;
        if (family == QLatin1String("int") || family == QLatin1String("integer") ||
            family == QLatin1String("smallint") || family == QLatin1String("tinyint") ||
            family == QLatin1String("bigint"))
            target = QStringLiteral("bigint");
        else if (family == QLatin1String("float") || family == QLatin1String("real") ||
                 family == QLatin1String("decimal") || family == QLatin1String("numeric") ||
                 family == QLatin1String("money"))
            target = QStringLiteral("double precision");
        else if (family == QLatin1String("datetime") || family == QLatin1String("smalldatetime"))
            target = QStringLiteral("datetime");
        else if (family == QLatin1String("bit"))
            target = QStringLiteral("tbit");
        else
            return false;
        // Without a matching ")" the call is left to the cm_convert branch.
        const qsizetype close = closingParen(open);
        if (close < 0)
            return false;
        int depth = 0;
        // Everything from a top-level comma after the value argument up to the ")" is erased,
        // which drops the style argument.
        for (qsizetype j = comma + 1; j < close; ++j) {
            if (isSymbol(j, "("))
                ++depth;
            else if (isSymbol(j, ")"))
                --depth;
            else if (depth == 0 && isSymbol(j, ","))
                for (; j < close; ++j)
                    erase(j);
        }
        // Example: convert(int, x, 1) becomes cast( x as bigint): the name is replaced, the type
        // and comma are erased, and the target is inserted before ")".
        T[name].Text = QStringLiteral("cast");
        erase(comma);
        // Inserting shifts the tokens after close by one, which is safe because rewriteConvert's
        // loop only looks further on.
        T.insert(close, TToken{TTokenKind::Space, QStringLiteral(" as %1").arg(target)});
        return true;
    }

    // Whether the call whose name is at index name gives a text.
    bool isTextCall(qsizetype name) const {
        static const QSet<QString> textFunctions = {
            QStringLiteral("left_text"), QStringLiteral("right_text"), QStringLiteral("ltrim"),
            QStringLiteral("rtrim"),     QStringLiteral("trim"),       QStringLiteral("upper"),
            QStringLiteral("lower"),     QStringLiteral("substring"),  QStringLiteral("substr"),
            QStringLiteral("replace"),   QStringLiteral("getuser"),    QStringLiteral("getdic"),
            QStringLiteral("newid"),     QStringLiteral("getdate")};
        // Receives the index in front of a "(" and may be -1 or a non-word, which count as no text
        // call.
        if (name < 0 || T[name].Kind != TTokenKind::Word)
            return false;
        const QString function = T[name].Text.toLower();
        // After rewriteConvert the first argument of these calls is the type literal, so the call
        // gives a text when that literal names a char or text type.
        if (function == QLatin1String("convert_to") || function == QLatin1String("cm_convert")) {
            const qsizetype type = nextSig(nextSig(name));
            return type >= 0 && T[type].Kind == TTokenKind::Text &&
                   (T[type].Text.contains(QLatin1String("char")) ||
                    T[type].Text.contains(QLatin1String("text")));
        }
        if (FPostgres && (function == QLatin1String("left") || function == QLatin1String("right")))
            return true;
        return textFunctions.contains(function);
    }
    // Index of the parenthesis opening the one that closes at close.
    qsizetype openingParen(qsizetype close) const {
        int depth = 0;
        for (qsizetype i = close; i >= 0; --i) {
            if (isSymbol(i, ")"))
                ++depth;
            else if (isSymbol(i, "(") && --depth == 0)
                return i;
        }
        return -1;
    }
    // A text literal or a call of a function that gives a text, ending at
    // index last (operand before a "+") or starting at first (after it).
    bool textBefore(qsizetype last) const {
        // Example: in "upper(a) + b" the operand ends with ")"; its opening parenthesis is found
        // and the word before it is checked as a text function.
        if (last < 0)
            return false;
        if (T[last].Kind == TTokenKind::Text)
            return true;
        return isSymbol(last, ")") && isTextCall(prevSig(openingParen(last)));
    }
    bool textAfter(qsizetype first) const {
        if (first < 0)
            return false;
        if (T[first].Kind == TTokenKind::Text)
            return true;
        return isTextCall(first) && isSymbol(nextSig(first), "(");
    }

    // "+" is concatenation when an operand is a literal text or a call that
    // gives a text; with two columns it stays an addition.
    void concatenation() {
        // Example: "'a' + name" and "name + lower(x)" become ||, while "a + b" stays an addition
        // because neither operand is shown to be a text.
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (isSymbol(i, "+") && (textBefore(prevSig(i)) || textAfter(nextSig(i))))
                T[i].Text = QStringLiteral("||");
        }
    }

    // End of the select that starts at index start: the parenthesis that
    // closes its scope, a semicolon at its depth, or the end.
    qsizetype selectEnd(qsizetype start) const {
        // Depth falling below zero means the ")" belongs to an enclosing scope, so a subquery's
        // limit goes inside its parentheses.
        int depth = 0;
        for (qsizetype i = start; i < T.size(); ++i) {
            if (isSymbol(i, "("))
                ++depth;
            else if (isSymbol(i, ")")) {
                if (depth-- == 0)
                    return i;
            } else if (depth == 0 && isSymbol(i, ";"))
                return i;
        }
        return T.size();
    }

    // "select top 10 a from t" becomes "select a from t limit 10"; distinct or all may precede
    // top, and "top (5)" is accepted. A count that is not a Number token, such as a variable,
    // leaves the statement unchanged.
    void topToLimit() {
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (!isWord(i, "select"))
                continue;
            qsizetype top = nextSig(i);
            if (isWord(top, "distinct") || isWord(top, "all"))
                top = nextSig(top);
            if (!isWord(top, "top"))
                continue;
            qsizetype count = nextSig(top);
            qsizetype last = count;
            bool parenthesised = false;
            if (isSymbol(count, "(")) {
                parenthesised = true;
                count = nextSig(count);
                last = nextSig(count);
                if (!isSymbol(last, ")"))
                    continue;
            }
            if (count < 0 || T[count].Kind != TTokenKind::Number)
                continue;
            const QString number = T[count].Text;
            for (qsizetype j = top; j <= last; ++j)
                erase(j);
            // Blanks the space after the count so that no double space remains where top n was.
            if (last + 1 < T.size() && T[last + 1].Kind == TTokenKind::Space)
                erase(last + 1);
            Q_UNUSED(parenthesised);
            // The limit goes before the select's closing ")" or ";", or at the end of the text;
            // the inserted token lies after i, so the loop continues past it.
            const qsizetype end = selectEnd(i + 1);
            T.insert(end, TToken{TTokenKind::Symbol, QStringLiteral(" limit ") + number});
        }
    }

    // The set is looked up with the lower-cased name and with quotes stripped, so its entries must
    // be lower case.
    bool isDateTimeColumn(qsizetype i) const {
        return isName(i) && FDateTimeColumns.contains(nameText(i).toLower());
    }
    static bool isComparison(const QString &op) {
        return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("!=") ||
               op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=") ||
               op == QLatin1String(">=");
    }
    // Compares a date column with a day number as a date: "created > 1.5" becomes "created >
    // '1900-01-02 12:00:00'". Only the comparison operators listed in isComparison are handled,
    // and nothing is done when no date columns are known.
    void dateNumbers() {
        if (FDateTimeColumns.isEmpty())
            return;
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (T[i].Kind != TTokenKind::Symbol || !isComparison(T[i].Text))
                continue;
            const qsizetype left = prevSig(i);
            const qsizetype right = nextSig(i);
            if (left < 0 || right < 0)
                continue;
            // A Number token that does not parse as a double is left unchanged.
            auto literal = [&](qsizetype number) {
                bool ok = false;
                const double days = T[number].Text.toDouble(&ok);
                if (ok)
                    T[number] =
                        TToken{TTokenKind::Text,
                               QLatin1Char('\'') + dayNumberToDateTime(days) + QLatin1Char('\'')};
            };
            // A number on the left is skipped when a "." precedes it.
            if (isDateTimeColumn(left) && T[right].Kind == TTokenKind::Number)
                literal(right);
            else if (T[left].Kind == TTokenKind::Number && isDateTimeColumn(right) &&
                     !isSymbol(prevSig(left), "."))
                literal(left);
        }
    }

    // Whether the word at index i is the type of a column definition: it
    // follows the column's name, which starts the definition.
    bool isColumnType(qsizetype i) const {
        // Example: in "create table t (a varchar(5), b int)" the type varchar follows the name a,
        // which follows "(", so it is a column type.
        const qsizetype name = prevSig(i);
        const qsizetype before = prevSig(name);
        return isName(name) && (isSymbol(before, "(") || isSymbol(before, ",") ||
                                isWord(before, "add") || isWord(before, "column"));
    }

    // Acts only when the statement starts with create or alter, optionally followed by temp or
    // temporary, and then table; any other statement is left alone.
    void caseInsensitiveColumns() {
        const qsizetype first = nextSig(-1);
        if (first < 0)
            return;
        const bool create = isWord(first, "create");
        const bool alter = isWord(first, "alter");
        if (!create && !alter)
            return;
        qsizetype table = nextSig(first);
        if (isWord(table, "temp") || isWord(table, "temporary"))
            table = nextSig(table);
        if (!isWord(table, "table"))
            return;
        // PostgreSQL takes the types from columnTypes instead of the collation and default
        // rewrites below.
        if (FPostgres) {
            columnTypes(table);
            return;
        }
        static const QSet<QString> textTypes = {QStringLiteral("char"),
                                                QStringLiteral("varchar"),
                                                QStringLiteral("nchar"),
                                                QStringLiteral("nvarchar"),
                                                QStringLiteral("text"),
                                                QStringLiteral("ntext"),
                                                QStringLiteral("uniqueidentifier")};
        for (qsizetype i = table; i < T.size(); ++i) {
            // "default getdate()": the engine wants an expression default in
            // parentheses.
            if (isWord(i, "default")) {
                // Example: "default getdate()" becomes "default (getdate())" by prefixing the name
                // and suffixing the matching ")"; a default that is not a call is left as it is.
                const qsizetype function = nextSig(i);
                const qsizetype open = nextSig(function);
                if (function >= 0 && T[function].Kind == TTokenKind::Word && isSymbol(open, "(")) {
                    const qsizetype close = closingParen(open);
                    if (close > 0) {
                        T[function].Text.prepend(QLatin1Char('('));
                        T[close].Text += QLatin1Char(')');
                    }
                }
                continue;
            }
            // Only text-like types, matched case-insensitively, get a collation.
            if (T[i].Kind != TTokenKind::Word || !textTypes.contains(T[i].Text.toLower()))
                continue;
            if (!isColumnType(i))
                continue;
            qsizetype end = i;
            const qsizetype after = nextSig(i);
            if (isSymbol(after, "(")) {
                const qsizetype close = closingParen(after);
                if (close < 0)
                    continue;
                end = close;
            }
            // An explicit collation already present is kept.
            if (isWord(nextSig(end), "collate"))
                continue;
            // Appended after the size when there is one: "varchar(5)" becomes "varchar(5) collate
            // nocase".
            T[end].Text += QStringLiteral(" collate nocase");
        }
    }
    // The column types from index from on as the PostgreSQL database has
    // them (its own part defines the domains), without "collate nocase".
    void columnTypes(qsizetype from) {
        // Char types become citext without their size, and text, bit, money and the binary types
        // are renamed; varbinary(100) becomes bytea.
        static const QSet<QString> asCitext = {QStringLiteral("char"), QStringLiteral("varchar"),
                                               QStringLiteral("nchar"), QStringLiteral("nvarchar")};
        static const QHash<QString, QString> renamed = {
            {QStringLiteral("text"), QStringLiteral("ntext")},
            {QStringLiteral("bit"), QStringLiteral("tbit")},
            {QStringLiteral("money"), QStringLiteral("tmoney")},
            {QStringLiteral("smallmoney"), QStringLiteral("tmoney")},
            {QStringLiteral("tinyint"), QStringLiteral("smallint")},
            {QStringLiteral("image"), QStringLiteral("bytea")},
            {QStringLiteral("varbinary"), QStringLiteral("bytea")},
            {QStringLiteral("binary"), QStringLiteral("bytea")}};
        for (qsizetype i = from; i < T.size(); ++i) {
            // Erases collate, nocase and anything between them, then a single space token before
            // collate.
            if (isWord(i, "collate") && isWord(nextSig(i), "nocase")) {
                for (qsizetype j = nextSig(i); j >= i; --j)
                    erase(j);
                if (i > 0 && T[i - 1].Kind == TTokenKind::Space)
                    erase(i - 1);
                continue;
            }
            if (T[i].Kind != TTokenKind::Word)
                continue;
            const QString type = T[i].Text.toLower();
            const bool citext = asCitext.contains(type);
            if (!citext && !renamed.contains(type))
                continue;
            if (!isColumnType(i))
                continue;
            const qsizetype after = nextSig(i);
            // Only citext and the binary types drop a parenthesised size; renamed types keep what
            // follows them.
            const bool sized =
                citext || type == QLatin1String("varbinary") || type == QLatin1String("binary");
            if (sized && isSymbol(after, "(")) {
                const qsizetype close = closingParen(after);
                for (qsizetype j = after; j <= close && close > 0; ++j)
                    erase(j);
            }
            T[i].Text = citext ? QStringLiteral("citext") : renamed.value(type);
        }
    }
};

} // namespace

// Rewrites one statement for the engine of the given dialect.
QString rewrite(const QString &sql, const QSet<QString> &dateTimeColumns, TDialect dialect) {
    return TRewriter(tokenize(sql), dateTimeColumns, dialect).run();
}

// Uses no date columns, so only the schema passes of postgresTables apply.
QString postgresTables(const QString &sqliteSchema) {
    return TRewriter(tokenize(sqliteSchema), {}, TDialect::PostgreSql).postgresTables();
}

// Collects lower-cased trigger names from "create [or replace] [constraint] trigger name"; a
// quoted name is kept with its quotes. Spaces and comments are dropped first, so the pattern
// matches across layout.
QStringList triggerNames(const QString &script) {
    QStringList names;
    QList<TToken> significantTokens;
    for (const TToken &token : tokenize(script)) {
        if (token.Kind != TTokenKind::Space && token.Kind != TTokenKind::Comment)
            significantTokens.append(token);
    }
    // The bound i + 2 needs at least create, trigger and the name after i.
    for (qsizetype i = 0; i + 2 < significantTokens.size(); ++i) {
        if (significantTokens[i].Text.compare(QLatin1String("create"), Qt::CaseInsensitive) != 0)
            continue;
        qsizetype at = i + 1;
        // create [or replace] [constraint] trigger name
        while (at < significantTokens.size() && significantTokens[at].Kind == TTokenKind::Word &&
               (significantTokens[at].Text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0 ||
                significantTokens[at].Text.compare(QLatin1String("replace"), Qt::CaseInsensitive) ==
                    0 ||
                significantTokens[at].Text.compare(QLatin1String("constraint"),
                                                   Qt::CaseInsensitive) == 0))
            ++at;
        // Any words after create other than or, replace and constraint, such as temp, prevent the
        // match.
        if (at + 1 < significantTokens.size() &&
            significantTokens[at].Text.compare(QLatin1String("trigger"), Qt::CaseInsensitive) == 0)
            names << significantTokens[at + 1].Text.toLower();
    }
    return names;
}

// The day number counts days from 1900-01-01 00:00 UTC, with fractions as time of day rounded to
// the second: 0 gives "1900-01-01 00:00:00" and 1.5 gives "1900-01-02 12:00:00".
QString dayNumberToDateTime(double days) {
    const QDateTime base(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 seconds = qRound64(days * 86400.0);
    return base.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Skips spaces, comments and opening parentheses, so "(select 1)" gives "select"; any other token
// first, such as a literal, gives an empty string.
QString firstKeyword(const QString &sql) {
    for (const TToken &token : tokenize(sql)) {
        if (token.Kind == TTokenKind::Word)
            return token.Text.toLower();
        if (token.Kind != TTokenKind::Space && token.Kind != TTokenKind::Comment &&
            token.Text != QLatin1String("("))
            return QString();
    }
    return QString();
}

// Delete, update and drop statements get the message about rows still referring to the row; every
// other statement, insert included, gets the one about a missing referenced row, with the keyword
// in upper case.
QString foreignKeyMessage(const QString &sql, const QString &detail) {
    const QString keyword = firstKeyword(sql);
    if (keyword == QLatin1String("delete") || keyword == QLatin1String("update") ||
        keyword == QLatin1String("drop"))
        return QStringLiteral("The %1 statement conflicted with COLUMN REFERENCE "
                              "constraint: other rows still refer to this row (%2)")
            .arg(keyword.toUpper(), detail);
    return QStringLiteral("The %1 statement conflicted with COLUMN FOREIGN KEY "
                          "constraint: the referenced row does not exist (%2)")
        .arg(keyword.toUpper(), detail);
}

} // namespace sqlcompat
