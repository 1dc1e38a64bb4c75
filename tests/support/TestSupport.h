#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The runnable folder assembled by the build (programs, libraries, data).
QString binDir();
// The source tree, for fixtures kept next to the tests.
QString sourceDir();

// Writes bytes to a file, creating parent folders; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace testsupport
