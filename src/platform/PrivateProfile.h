#pragma once

// Initialisation files with the behaviour of the Windows private-profile
// functions: section and key names compared without regard to case, the file's
// order and every untouched line kept on write, values returned raw (only the
// blanks around them removed), a missing file, section or key reading as the
// default, and a write creating whatever is missing.
//
// Files are read as UTF-8 when they are valid UTF-8 and as GBK otherwise, and a
// write keeps the encoding and the line ending that the file already had. Every
// write replaces the file as a whole (temporary file, then rename), so a failed
// write leaves the old file as it was.

#include <QList>
#include <QPair>
#include <QString>

namespace profile {

using TNameValue = QPair<QString, QString>;

// The value of key in section, or def when the file, section or key is missing
// or the file cannot be read.
QString readString(const QString &fileName, const QString &section, const QString &key,
                   const QString &def);

// Writes key=value into section, creating the file, section or key as needed.
// False when the file cannot be read or written.
bool writeString(const QString &fileName, const QString &section, const QString &key,
                 const QString &value);

// Every name=value line of the section, in file order. Lines without an
// equals sign are kept with an empty value; comment lines are skipped.
QList<TNameValue> readSection(const QString &fileName, const QString &section);

// Names of every section, in file order.
QStringList sectionNames(const QString &fileName);

// Removes the section with all its lines. True when the file no longer holds
// it (also when it never did); false when the file cannot be written.
bool eraseSection(const QString &fileName, const QString &section);

} // namespace profile
