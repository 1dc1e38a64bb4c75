#pragma once

#include <QString>
#include <exception>

// The exception that the system's own code raises for unexpected failures
// (server unreachable, a statement the database refuses, an unreadable file,
// a value that cannot become an SQL literal). The message is the text shown
// to the user.
class ECmError : public std::exception {
public:
    explicit ECmError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Raises the error of a list read or written at a position it does not have.
[[noreturn]] inline void RaiseListIndexError(qsizetype index) {
    throw ECmError(QStringLiteral("列表索引越界（%1）").arg(index));
}
