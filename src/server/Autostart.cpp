/*
 * Manages the user's XDG autostart entry for the server: writes it, removes it, or checks whether
 * it is active. AutostartFileName gives the single path used by all three modes. Write and Query
 * both build the Exec value with execArgument, so a Query compares against exactly the form that
 * Write stores.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

// A program path as one argument of a desktop entry's Exec key: quoted, with
// the characters the quoting rules name escaped, then escaped once more as a
// string value.
QString execArgument(const QString &program) {
    // The program path is escaped in two passes. For /opt/a"b the first pass gives /opt/a\"b and
    // the second doubles the backslash, so Exec holds "/opt/a\\"b".
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A value of the entry's [Desktop Entry] group; empty when missing.
QString entryValue(const QStringList &lines, const QString &key) {
    bool inGroup = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header switches the search on or off, so keys from other groups are
            // ignored. The first matching key inside the group wins.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace

QString AutostartFileName() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in the same way as an unset one.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/finance-server.desktop");
}

bool RunAtStartup(TRunMode mode, const QString &name, const QString &program) {
    const QString fileName = AutostartFileName();
    switch (mode) {
    case TRunMode::Write: {
        if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
            return false;
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QString text = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=%1\n"
                                            "Exec=%2\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(QString(name).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                      execArgument(program));
        file.write(text.toUtf8());
        return file.commit();
    }
    case TRunMode::Delete:
        // Removing an entry that does not exist counts as a failure.
        return QFile::remove(fileName);
    case TRunMode::Query: {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Hidden=true disables the entry, so it counts as absent even when Exec matches.
        if (entryValue(lines, QStringLiteral("Hidden"))
                .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return false;
        return entryValue(lines, QStringLiteral("Exec"))
                   .compare(execArgument(program), Qt::CaseInsensitive) == 0;
    }
    }
    // Reached only for a value outside the three enumerators.
    return false;
}
