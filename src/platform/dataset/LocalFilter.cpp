/*
 * Turns a filter expression into a tree of nodes and tests data rows against it. tokenize scans
 * the text into tokens ending in an End token, TParser builds TNode trees from them by recursive
 * descent, and TLocalFilter owns the root through a unique_ptr. Bind must resolve every column
 * name to an index into the packet's columns before Matches runs. Test uses three-valued logic in
 * which any comparison with a null is Unknown, and only True lets a row pass. Every syntax or name
 * error raises ECmError with a 1-based character position.
 */
#include "LocalFilter.h"

#include "CmErrors.h"

#include <optional>
#include <vector>

namespace {

enum class TTokenKind { Name, Text, Number, Operator, LeftParen, RightParen, End };

struct TToken {
    TTokenKind Kind = TTokenKind::End;
    QString Text;
    int Position = 0; // 1-based
};

// Builds the ECmError text from the whole expression, the message and the position; it never
// returns, so callers need no value after it.
[[noreturn]] void raiseParseError(const QString &expression, const QString &message, int position) {
    throw ECmError(QStringLiteral("过滤条件“%1”有误：%2（第%3个字符）")
                       .arg(expression, message)
                       .arg(position));
}

bool isNameStart(QChar ch) {
    return ch.isLetter() || ch == QLatin1Char('_');
}
bool isNameChar(QChar ch) {
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// A digit, a point before a digit, or a sign before either where a value is
// expected (not after a value).
bool startsNumber(const QString &expression, qsizetype i, const std::vector<TToken> &tokens) {
    // Bounds-checked, so a number check at the last character reads nothing past the end.
    const auto digitAt = [&expression](qsizetype at) {
        return at < expression.size() && expression[at].isDigit();
    };
    qsizetype at = i;
    // A sign joins the number only where a value may start. After a Text, Number or ")" token it
    // returns false, and the lone "-" then fails as an unrecognised character, e.g. "'a'-1". After
    // a Name, such as a column, the sign is still taken.
    if (expression[at] == QLatin1Char('-') || expression[at] == QLatin1Char('+')) {
        if (!tokens.empty()) {
            const TTokenKind last = tokens.back().Kind;
            if (last == TTokenKind::Text || last == TTokenKind::Number ||
                last == TTokenKind::RightParen)
                return false;
        }
        ++at;
    }
    // ".5" starts a number; "." alone or ".x" does not.
    return digitAt(at) ||
           (at < expression.size() && expression[at] == QLatin1Char('.') && digitAt(at + 1));
}

// Each branch consumes one token's characters and advances i. The End token always appended at
// length + 1 lets the parser peek without bounds checks and report "incomplete" at the end of the
// text.
std::vector<TToken> tokenize(const QString &expression) {
    std::vector<TToken> tokens;
    const qsizetype length = expression.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar ch = expression[i];
        // Positions in tokens and errors are 1-based.
        const int position = static_cast<int>(i) + 1;
        if (ch.isSpace()) {
            ++i;
        } else if (ch == QLatin1Char('\'')) {
            QString text;
            ++i;
            bool closed = false;
            // A doubled quote inside a text stands for one quote, so 'it''s' yields it's. A text
            // without a closing quote fails at the opening quote's position.
            while (i < length) {
                if (expression[i] == QLatin1Char('\'')) {
                    if (i + 1 < length && expression[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += expression[i++];
            }
            if (!closed)
                raiseParseError(expression, QStringLiteral("文本缺少结束的单引号"), position);
            tokens.push_back({TTokenKind::Text, text, position});
        } else if (ch == QLatin1Char('[')) {
            // The name runs to the first "]" and is trimmed, so "[ Amount ]" gives Amount and a
            // name cannot itself contain "]".
            const qsizetype end = expression.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                raiseParseError(expression, QStringLiteral("字段名缺少结束的方括号"), position);
            const QString name = expression.mid(i + 1, end - i - 1).trimmed();
            if (name.isEmpty())
                raiseParseError(expression, QStringLiteral("缺少字段名"), position);
            tokens.push_back({TTokenKind::Name, name, position});
            i = end + 1;
        } else if (startsNumber(expression, i, tokens)) {
            // Scans an optional sign, digits, an optional fraction and an exponent. The exponent
            // is taken only when at least one digit follows "e", an optional sign allowed, so
            // "1.5e-3" is read whole.
            qsizetype end = i;
            if (expression[end] == QLatin1Char('-') || expression[end] == QLatin1Char('+'))
                ++end;
            while (end < length && expression[end].isDigit())
                ++end;
            if (end < length && expression[end] == QLatin1Char('.')) {
                ++end;
                while (end < length && expression[end].isDigit())
                    ++end;
            }
            if (end < length &&
                (expression[end] == QLatin1Char('e') || expression[end] == QLatin1Char('E'))) {
                qsizetype exponent = end + 1;
                if (exponent < length && (expression[exponent] == QLatin1Char('+') ||
                                          expression[exponent] == QLatin1Char('-')))
                    ++exponent;
                if (exponent < length && expression[exponent].isDigit()) {
                    end = exponent;
                    while (end < length && expression[end].isDigit())
                        ++end;
                }
            }
            // A number glued to a name character is rejected, e.g. "12ab" or "1e", and the message
            // quotes up to and including that character ("12a").
            if (end < length && isNameChar(expression[end]))
                raiseParseError(expression,
                                QStringLiteral("数值“%1”无效").arg(expression.mid(i, end - i + 1)),
                                position);
            tokens.push_back({TTokenKind::Number, expression.mid(i, end - i), position});
            i = end;
        } else if (isNameStart(ch)) {
            qsizetype end = i;
            while (end < length && isNameChar(expression[end]))
                ++end;
            tokens.push_back({TTokenKind::Name, expression.mid(i, end - i), position});
            i = end;
        } else if (ch == QLatin1Char('(')) {
            tokens.push_back({TTokenKind::LeftParen, QStringLiteral("("), position});
            ++i;
        } else if (ch == QLatin1Char(')')) {
            tokens.push_back({TTokenKind::RightParen, QStringLiteral(")"), position});
            ++i;
        } else if (ch == QLatin1Char('=') || ch == QLatin1Char('<') || ch == QLatin1Char('>') ||
                   ch == QLatin1Char('!')) {
            // A two-character operator wins over its first character, so "<=" is one token. "=="
            // becomes two "=" tokens and fails later in the parser. A "!" not followed by "=" is
            // an error.
            QString op(ch);
            if (i + 1 < length) {
                const QString pair = expression.mid(i, 2);
                if (pair == QLatin1String("<>") || pair == QLatin1String("<=") ||
                    pair == QLatin1String(">=") || pair == QLatin1String("!="))
                    op = pair;
            }
            if (op == QLatin1String("!"))
                raiseParseError(expression, QStringLiteral("无法识别的字符“!”"), position);
            tokens.push_back({TTokenKind::Operator, op, position});
            i += op.size();
        } else {
            // Every other character, including a stray "]", fails here.
            raiseParseError(expression, QStringLiteral("无法识别的字符“%1”").arg(ch), position);
        }
    }
    tokens.push_back({TTokenKind::End, QString(), static_cast<int>(length) + 1});
    return tokens;
}

// The result of a condition on one row: Unknown arises from comparing with a null and survives
// "not".
enum class TTruth { False, True, Unknown };

TTruth truthOf(bool value) {
    return value ? TTruth::True : TTruth::False;
}

// A value while a row is evaluated.
struct TValue {
    enum Kind { Null, Number, Boolean, Text } Kind = Null;
    double Num = 0;
    QString Str; // the text form of every kind but Null
};

// An invalid or null variant becomes Null. A bool becomes Boolean, with Num 1 or 0 and Str "True"
// or "False". The listed numeric types become Number. Every other type, dates included, becomes
// Text from toString, with Num left at 0.
TValue valueOfVariant(const QVariant &variant) {
    TValue value;
    if (!variant.isValid() || variant.isNull())
        return value;
    switch (variant.typeId()) {
    case QMetaType::Bool:
        value.Kind = TValue::Boolean;
        value.Num = variant.toBool() ? 1 : 0;
        value.Str = variant.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        value.Kind = TValue::Number;
        value.Num = variant.toDouble();
        value.Str = variant.toString();
        break;
    default:
        value.Kind = TValue::Text;
        value.Str = variant.toString();
        break;
    }
    return value;
}

// -1, 0 or 1; none when either side is null.
std::optional<int> compareValues(const TValue &left, const TValue &right) {
    // Numbers and Booleans compare by Num, and two texts compare case-insensitively. For texts
    // only the sign of the result is meaningful, not an exact -1 or 1.
    if (left.Kind == TValue::Null || right.Kind == TValue::Null)
        return std::nullopt;
    const auto compareNumbers = [](double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (left.Kind != TValue::Text && right.Kind != TValue::Text)
        return compareNumbers(left.Num, right.Num);
    if (left.Kind == TValue::Text && right.Kind == TValue::Text)
        return left.Str.compare(right.Str, Qt::CaseInsensitive);
    // One side is a text, the other a number or a Boolean.
    const bool leftIsText = left.Kind == TValue::Text;
    const TValue &text = leftIsText ? left : right;
    const TValue &other = leftIsText ? right : left;
    // A text against a number is first read as a number after trimming. For example, a column text
    // " 12 " against the literal 9 compares 12 with 9, giving 1.
    const QString trimmed = text.Str.trimmed();
    const bool isTrue = trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    int result = 0;
    bool isNumber = false;
    if (const double number = trimmed.toDouble(&isNumber); isNumber) {
        result = compareNumbers(number, other.Num);
    } else if (other.Kind == TValue::Boolean &&
               (isTrue || trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
        result = compareNumbers(isTrue ? 1 : 0, other.Num);
    } else {
        // When the text is neither a number nor a matching true/false, it is compared with the
        // other side's text form, e.g. "abc" against Str "9".
        result = text.Str.compare(other.Str, Qt::CaseInsensitive);
    }
    // result was computed as text versus other, so it is negated when the text was the right side.
    // For example, left 9 and right "12" give compare(12, 9) = 1, which is returned as -1.
    return leftIsText ? result : -result;
}

} // namespace

// A greedy two-pointer match. On a mismatch after a %, matching restarts just after that % with
// the text one character further on. Tracing "abcbd" against "a%bd": "a" matches, "%" is recorded,
// "b" matches, "c" fails against "d", the retries skip ahead, and "bd" finally matches. There is
// no escape for a literal % or _. An empty pattern matches only an empty text.
bool LikeMatches(const QString &text, const QString &pattern) {
    // Iterative match with backtracking to the last %.
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starPattern = -1;
    qsizetype starText = -1;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('_') ||
                    QStringView(pattern).mid(p, 1).compare(QStringView(text).mid(t, 1),
                                                           Qt::CaseInsensitive) == 0)) {
            ++p;
            ++t;
        } else if (starPattern >= 0) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Trailing % signs match an empty rest, so "ab" matches "ab%".
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

// ---------------------------------------------------------------- tree

struct TLocalFilter::TNode {
    // Or, And, Compare and Like use Left and Right; Not and IsNull use only Left; Column and
    // Literal are leaves.
    enum Kind { Or, And, Not, Compare, Like, IsNull, Column, Literal } Kind;
    enum TCompareOp { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual } Op = Equal;
    // Set only for "not like" and "is not null".
    bool Negated = false;
    QString Name; // Column
    int Position = 0;
    // Stays -1 until Bind finds the column.
    int ColumnIndex = -1;
    TValue Value; // Literal
    std::unique_ptr<TNode> Left;
    std::unique_ptr<TNode> Right;

    explicit TNode(enum Kind kind) : Kind(kind) {}

    // Called only on leaf nodes. A column index outside the row (unbound, or a shorter row) yields
    // Null, which makes comparisons Unknown instead of reading out of range.
    TValue Evaluate(const TDataRow &row) const {
        if (Kind == Literal)
            return Value;
        if (ColumnIndex < 0 || ColumnIndex >= row.size())
            return TValue();
        return valueOfVariant(row[ColumnIndex]);
    }

    // Kleene logic. Or returns True as soon as either side is True and False only when both are
    // False; And is the mirror image. So "Unknown or True" passes, while "Unknown or False" stays
    // Unknown. The right side is skipped once the left side decides.
    TTruth Test(const TDataRow &row) const {
        switch (Kind) {
        case Or: {
            const TTruth a = Left->Test(row);
            if (a == TTruth::True)
                return a;
            const TTruth b = Right->Test(row);
            if (b == TTruth::True)
                return b;
            return (a == TTruth::Unknown || b == TTruth::Unknown) ? TTruth::Unknown : TTruth::False;
        }
        case And: {
            const TTruth a = Left->Test(row);
            if (a == TTruth::False)
                return a;
            const TTruth b = Right->Test(row);
            if (b == TTruth::False)
                return b;
            return (a == TTruth::Unknown || b == TTruth::Unknown) ? TTruth::Unknown : TTruth::True;
        }
        case Not: {
            const TTruth a = Left->Test(row);
            // "not" keeps Unknown, so "not ([A] = 1)" still rejects a row whose A is null.
            return a == TTruth::Unknown ? a : truthOf(a == TTruth::False);
        }
        case IsNull:
            // Never Unknown: a null test is plain true or false, flipped by Negated.
            return truthOf((Left->Evaluate(row).Kind == TValue::Null) != Negated);
        case Like: {
            const TValue text = Left->Evaluate(row);
            const TValue pattern = Right->Evaluate(row);
            if (text.Kind == TValue::Null || pattern.Kind == TValue::Null)
                return TTruth::Unknown;
            // Matches against the text form, so a number 12.5 is tested as "12.5" and a Boolean as
            // "True".
            return truthOf(LikeMatches(text.Str, pattern.Str) != Negated);
        }
        case Compare: {
            const std::optional<int> c = compareValues(Left->Evaluate(row), Right->Evaluate(row));
            if (!c)
                return TTruth::Unknown;
            switch (Op) {
            case Equal:
                return truthOf(*c == 0);
            case NotEqual:
                return truthOf(*c != 0);
            case Less:
                return truthOf(*c < 0);
            case Greater:
                return truthOf(*c > 0);
            case LessOrEqual:
                return truthOf(*c <= 0);
            case GreaterOrEqual:
                return truthOf(*c >= 0);
            }
            return TTruth::Unknown;
        }
        // Column and Literal nodes only sit under predicates in parsed trees, so a parsed tree
        // never tests them directly.
        default:
            return TTruth::Unknown;
        }
    }

    // Walks the whole tree. The first column whose name matches case-insensitively wins, and
    // re-binding resets the index. The leftmost unknown name is reported at its own position.
    void Bind(const QList<TDataColumn> &columns, const QString &expression) {
        if (Kind == Column) {
            ColumnIndex = -1;
            for (int i = 0; i < columns.size(); ++i) {
                if (columns[i].Name.compare(Name, Qt::CaseInsensitive) == 0) {
                    ColumnIndex = i;
                    break;
                }
            }
            if (ColumnIndex < 0)
                raiseParseError(expression, QStringLiteral("找不到字段“%1”").arg(Name), Position);
        }
        if (Left)
            Left->Bind(columns, expression);
        if (Right)
            Right->Bind(columns, expression);
    }
};

namespace {

using TNodePtr = std::unique_ptr<TLocalFilter::TNode>;
using TNode = TLocalFilter::TNode;

// One method per grammar level. The constructor tokenizes, so character errors already raise while
// the parser is being constructed. Each Take follows a check of the peeked token's kind, and none
// of them accepts End, so FIndex never moves past the last token.
class TParser {
public:
    TParser(const QString &expression) : FExpression(expression), FTokens(tokenize(expression)) {}

    TNodePtr Parse() {
        TNodePtr root = ParseOr();
        // Catches leftovers such as "[A] = 1 [B]" or an unmatched ")".
        if (Peek().Kind != TTokenKind::End)
            Fail(QStringLiteral("多余的内容“%1”").arg(Peek().Text), Peek().Position);
        return root;
    }

private:
    const TToken &Peek() const { return FTokens[FIndex]; }
    const TToken &Take() { return FTokens[FIndex++]; }
    bool PeekKeyword(const char *word) const {
        return Peek().Kind == TTokenKind::Name &&
               Peek().Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void Fail(const QString &message, int position) const {
        raiseParseError(FExpression, message, position);
    }
    // The tokenizer lets only these operators through.
    static TNode::TCompareOp CompareOp(const QString &op) {
        // "=" is the only operator left, so it falls through to Equal.
        if (op == QLatin1String("<>") || op == QLatin1String("!="))
            return TNode::NotEqual;
        if (op == QLatin1String("<"))
            return TNode::Less;
        if (op == QLatin1String(">"))
            return TNode::Greater;
        if (op == QLatin1String("<="))
            return TNode::LessOrEqual;
        if (op == QLatin1String(">="))
            return TNode::GreaterOrEqual;
        return TNode::Equal;
    }
    // Any of these words, in any case, cannot stand as an operand.
    static bool IsKeyword(const QString &word) {
        for (const char *keyword : {"and", "or", "not", "like", "is", "null"}) {
            if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // operand {keyword operand}, joined from the left into nodes of kind.
    TNodePtr ParseChain(const char *keyword, enum TNode::Kind kind,
                        TNodePtr (TParser::*operand)()) {
        // Joins from the left, so "a or b or c" becomes Or(Or(a, b), c). "and" binds tighter
        // because ParseOr's operands are ParseAnd chains.
        TNodePtr node = (this->*operand)();
        while (PeekKeyword(keyword)) {
            Take();
            auto joined = std::make_unique<TNode>(kind);
            joined->Left = std::move(node);
            joined->Right = (this->*operand)();
            node = std::move(joined);
        }
        return node;
    }

    TNodePtr ParseOr() { return ParseChain("or", TNode::Or, &TParser::ParseAnd); }
    TNodePtr ParseAnd() { return ParseChain("and", TNode::And, &TParser::ParseNot); }

    // A leading "not" recurses, so "not not x" parses. A parenthesis restarts at ParseOr, and a
    // missing ")" is reported where it was expected, naming the "(" position.
    TNodePtr ParseNot() {
        if (PeekKeyword("not")) {
            Take();
            auto node = std::make_unique<TNode>(TNode::Not);
            node->Left = ParseNot();
            return node;
        }
        if (Peek().Kind == TTokenKind::LeftParen) {
            const int position = Take().Position;
            TNodePtr node = ParseOr();
            if (Peek().Kind != TTokenKind::RightParen)
                Fail(QStringLiteral("缺少与第%1个字符的左括号对应的右括号").arg(position),
                     Peek().Position);
            Take();
            return node;
        }
        return ParsePredicate();
    }

    // Every predicate needs an operator after its first operand, so a lone column such as
    // "[Active]" fails as a missing comparison operator.
    TNodePtr ParsePredicate() {
        TNodePtr left = ParseOperand();
        const TToken &token = Peek();
        if (token.Kind == TTokenKind::Operator) {
            auto node = std::make_unique<TNode>(TNode::Compare);
            node->Op = CompareOp(Take().Text);
            node->Left = std::move(left);
            node->Right = ParseOperand();
            return node;
        }
        bool negated = false;
        // "[A] not like 'x'" sets Negated on the Like node, whereas "not [A] like 'x'" wraps it in
        // a Not node from ParseNot.
        if (PeekKeyword("not")) {
            Take();
            negated = true;
            if (!PeekKeyword("like"))
                Fail(QStringLiteral("“not”之后缺少“like”"), Peek().Position);
        }
        if (PeekKeyword("like")) {
            Take();
            auto node = std::make_unique<TNode>(TNode::Like);
            node->Negated = negated;
            node->Left = std::move(left);
            node->Right = ParseOperand();
            return node;
        }
        if (PeekKeyword("is")) {
            Take();
            auto node = std::make_unique<TNode>(TNode::IsNull);
            if (PeekKeyword("not")) {
                Take();
                node->Negated = true;
            }
            if (!PeekKeyword("null"))
                Fail(QStringLiteral("“is”之后缺少“null”"), Peek().Position);
            Take();
            node->Left = std::move(left);
            return node;
        }
        // Fail does not return, so no return value is needed after it.
        Fail(QStringLiteral("缺少比较运算符"), token.Position);
    }

    // Number literals keep their typed text in Str, so "1.50" stays "1.50" in like and text
    // comparisons.
    TNodePtr ParseOperand() {
        const TToken &token = Peek();
        switch (token.Kind) {
        case TTokenKind::Name: {
            if (IsKeyword(token.Text))
                Fail(QStringLiteral("缺少字段名或值，却遇到“%1”").arg(token.Text), token.Position);
            auto node = std::make_unique<TNode>(TNode::Column);
            node->Name = token.Text;
            node->Position = token.Position;
            Take();
            return node;
        }
        case TTokenKind::Text: {
            auto node = std::make_unique<TNode>(TNode::Literal);
            node->Value.Kind = TValue::Text;
            node->Value.Str = token.Text;
            Take();
            return node;
        }
        case TTokenKind::Number: {
            auto node = std::make_unique<TNode>(TNode::Literal);
            node->Value.Kind = TValue::Number;
            node->Value.Num = token.Text.toDouble();
            node->Value.Str = token.Text;
            Take();
            return node;
        }
        case TTokenKind::End:
            // Reached for input such as "[A] =", which ends where a value is expected.
            Fail(QStringLiteral("条件不完整，缺少字段名或值"), token.Position);
        default:
            break;
        }
        // Any other token, such as an operator or a parenthesis, where a value is expected.
        Fail(QStringLiteral("缺少字段名或值，却遇到“%1”").arg(token.Text), token.Position);
    }

    QString FExpression;
    std::vector<TToken> FTokens;
    size_t FIndex = 0;
};

} // namespace

// A blank expression leaves FRoot null. Parse errors propagate out of the constructor.
TLocalFilter::TLocalFilter(const QString &expression) : FExpression(expression) {
    if (!expression.trimmed().isEmpty())
        FRoot = TParser(expression).Parse();
}

TLocalFilter::~TLocalFilter() = default;
TLocalFilter::TLocalFilter(TLocalFilter &&) noexcept = default;
TLocalFilter &TLocalFilter::operator=(TLocalFilter &&) noexcept = default;

bool TLocalFilter::IsEmpty() const {
    return !FRoot;
}

// Does nothing for an empty filter.
void TLocalFilter::Bind(const QList<TDataColumn> &columns) {
    if (FRoot)
        FRoot->Bind(columns, FExpression);
}

bool TLocalFilter::Matches(const TDataRow &row) const {
    // An empty filter passes every row; Unknown fails like False.
    return !FRoot || FRoot->Test(row) == TTruth::True;
}
