#pragma once

// The filter expression of a client dataset, evaluated row by row on the
// client:
//
//   expression := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "(" expression ")" | predicate
//   predicate  := operand ( ("=" | "<>" | "!=" | "<" | ">" | "<=" | ">=") operand
//                         | ["not"] "like" operand
//                         | "is" ["not"] "null" )
//   operand    := column | 'text' | number
//
// Columns are names (letters, digits, "_", any non-ASCII letter) or names in
// square brackets; texts are in single quotes with a quote inside written
// twice; keywords are recognised in any case. Texts compare without regard to
// case; a number compares with a column as a number when the column's value
// reads as one; "like" takes % for any run of characters and _ for one. A
// comparison with a null value is neither true nor false, so such a row does
// not pass (also under "not").

#include "dataservice/DataPacket.h"

#include <QString>
#include <memory>

class TLocalFilter {
public:
    // Parses the expression. An expression that cannot be parsed raises
    // ECmError naming the 1-based character position where parsing stopped.
    // An empty (or blank) expression lets every row pass.
    explicit TLocalFilter(const QString &expression);
    ~TLocalFilter();
    TLocalFilter(TLocalFilter &&) noexcept;
    TLocalFilter &operator=(TLocalFilter &&) noexcept;

    const QString &Expression() const { return FExpression; }
    bool IsEmpty() const;

    // Resolves the column names against the columns of a packet (without
    // regard to case). A name that is no column raises ECmError with its
    // position.
    void Bind(const QList<TDataColumn> &columns);
    // Whether the row passes; Bind must have been called for its columns.
    bool Matches(const TDataRow &row) const;

    struct TNode;

private:
    QString FExpression;
    std::unique_ptr<TNode> FRoot;
};

// Whether a text matches a like pattern (% any run, _ one character),
// without regard to case.
bool LikeMatches(const QString &text, const QString &pattern);
