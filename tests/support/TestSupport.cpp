/*
 * Provides shared test helpers: QString and QByteArray printing for gtest, folder paths fixed at
 * build time, whole-file reads and writes, and capture of ECmError messages. It also includes
 * builders for mapping XML snippets and a converter that turns any name into letters, digits and
 * underscores.
 */
#include "TestSupport.h"

#include "CmErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void PrintTo(const QString &text, std::ostream *os) {
    *os << text.toStdString();
}

void PrintTo(const QByteArray &bytes, std::ostream *os) {
    *os << bytes.toStdString();
}

namespace testsupport {

QString binDir() {
    return QStringLiteral(FINANCE_BIN_DIR);
}

QString sourceDir() {
    return QStringLiteral(FINANCE_SOURCE_DIR);
}

// Missing parent folders are created first. The file is truncated, and true is returned only when
// every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Only ECmError is caught; other exceptions propagate. The result is empty both when nothing was
// thrown and when the message is empty.
QString errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ECmError &error) {
        return error.message();
    }
    return QString();
}

// children holds name and text pairs; a lone last entry is ignored. For example,
// {"Name","id","Width","80"} gives <Property
// Name="Column"><Name>id</Name><Width>80</Width></Property>.
QString column(const QStringList &children) {
    QString text = QStringLiteral("<Property Name=\"Column\">");
    for (int i = 0; i + 1 < children.size(); i += 2)
        text += QStringLiteral("<%1>%2</%1>").arg(children[i], children[i + 1]);
    return text + QStringLiteral("</Property>");
}

QByteArray document(const QString &children) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mapping>") + children +
            QStringLiteral("</Mapping>\n"))
        .toUtf8();
}

} // namespace testsupport

namespace testsupport {

// Every character other than an ASCII letter or digit becomes '_', including each byte of a
// multi-byte UTF-8 character. An empty name becomes "_", and "a-b c" becomes "a_b_c".
std::string caseNameText(const std::string &name) {
    std::string text = name.empty() ? std::string("_") : name;
    for (char &c : text) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep)
            c = '_';
    }
    return text;
}

} // namespace testsupport
