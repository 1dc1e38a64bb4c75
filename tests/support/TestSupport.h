#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// Readable test output for Qt texts (found by argument-dependent lookup).
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);

namespace testsupport {

// The runnable folder assembled by the build (programs, libraries, data).
QString binDir();
// The source tree, for fixtures kept next to the tests.
QString sourceDir();

// Writes bytes to a file, creating parent folders; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// The message of the ECmError an action raises; empty when it raises none.
QString errorOf(const std::function<void()> &action);

// A column element of a mapping file with the children given in pairs of
// element name and text; only the children given are written.
QString column(const QStringList &children);
// A whole mapping document in UTF-8 around the given children of the root.
QByteArray document(const QString &children);

} // namespace testsupport
