/*
 * Reads and edits INI-style profile files by loading the whole file as a list of lines, changing
 * that list and writing it back in full. Each public function starts with load, which finds the
 * text encoding and newline style. findSection and findKey then locate entries, matching trimmed
 * names without regard to case. The writing functions end with save, which re-encodes the lines
 * the way they were read and replaces the file through QSaveFile. Nothing is kept between calls,
 * so each call reads the file again.
 */
#include "PrivateProfile.h"

#include "TextCodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCodec>

namespace profile {
namespace {

// Kept per file so that save writes the bytes back in the format they were read in.
enum class TEncoding { Utf8, Utf8Bom, Gbk };

// The whole file as lines, with what is needed to write it back the same way.
struct TProfileText {
    // A missing file stays readable with no lines, which lets writeString create it; readable
    // turns false only for a directory or a file that cannot be opened.
    bool exists = false;
    bool readable = true;
    TEncoding encoding = TEncoding::Utf8;
    QString newline = QStringLiteral("\n");
    bool trailingNewline = true;
    QStringList lines;
};

// The text after an optional BOM is decoded as strict UTF-8, and any invalid sequence makes the
// whole body decode as GBK; a file with a BOM that falls back this way is recorded as Gbk and is
// written back without the BOM.
QString decode(const QByteArray &bytes, TEncoding &encoding) {
    QByteArray body = bytes;
    encoding = TEncoding::Utf8;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
        encoding = TEncoding::Utf8Bom;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    encoding = TEncoding::Gbk;
    return GbkCodec()->toUnicode(body);
}

QByteArray encode(const QString &text, TEncoding encoding) {
    switch (encoding) {
    case TEncoding::Gbk:
        return GbkCodec()->fromUnicode(text);
    case TEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

TProfileText load(const QString &fileName) {
    TProfileText profile;
    QFileInfo info(fileName);
    if (!info.exists())
        return profile;
    profile.exists = true;
    QFile file(fileName);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        profile.readable = false;
        return profile;
    }
    const QString text = decode(file.readAll(), profile.encoding);
    // A single CRLF anywhere makes every line be written back with CRLF.
    if (text.contains(QLatin1String("\r\n")))
        profile.newline = QStringLiteral("\r\n");
    // "a\nb\n" splits into ["a","b",""] and the empty last part is dropped, giving ["a","b"];
    // empty text gives [""], which becomes no lines.
    profile.trailingNewline = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    profile.lines = normalised.split(QLatin1Char('\n'));
    if (profile.trailingNewline && !profile.lines.isEmpty() && profile.lines.last().isEmpty())
        profile.lines.removeLast();
    return profile;
}

bool save(const QString &fileName, const TProfileText &profile) {
    QString text = profile.lines.join(profile.newline);
    // With no lines the text stays empty, so an emptied profile is written as a zero-byte file.
    if (profile.trailingNewline && !profile.lines.isEmpty())
        text += profile.newline;
    QFileInfo info(fileName);
    // A file without its owner's write permission is read-only, also for a
    // user (root) whom the system would let write it anyway.
    if (info.exists() &&
        (info.isDir() || !info.isWritable() || !info.permissions().testFlag(QFile::WriteOwner)))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encode(text, profile.encoding);
    // A short write is cancelled, so the file on disk stays as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The section name of a header line "[name]", or a null string for other lines.
QString sectionOf(const QString &line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    // "[ Main ] ; note" gives "Main"; anything after the first ']' is ignored, and a line with '['
    // but no ']' is not a header.
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    QString name = trimmed.mid(1, close - 1).trimmed();
    // Keeps "[]" a header with an empty name, since callers treat only a null result as "not a
    // header".
    if (name.isNull())
        name = QLatin1String("");
    return name;
}

bool isComment(const QString &line) {
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'));
}

// Splits "name = value" into its trimmed parts; a line without '=' is all name.
TNameValue splitEntry(const QString &line) {
    // Only the first '=' splits the line, so a value may itself contain '='.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {line.trimmed(), QString()};
    return {line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}

// Line range [begin, end) of the section's entries, begin being the line after
// its header; begin = -1 when the section is missing.
struct TRange {
    qsizetype header = -1;
    qsizetype begin = -1;
    qsizetype end = -1;
};

// Only the first matching header counts, and its range ends at the next header of any name. For
// ["[A]","x=1","[B]"] and section "a" the result is header 0, begin 1, end 2.
TRange findSection(const QStringList &lines, const QString &section) {
    TRange range;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (name.isNull())
            continue;
        if (range.begin >= 0) {
            range.end = i;
            return range;
        }
        if (name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) {
            range.header = i;
            range.begin = i + 1;
        }
    }
    if (range.begin >= 0)
        range.end = lines.size();
    return range;
}

qsizetype findKey(const QStringList &lines, const TRange &range, const QString &key) {
    if (range.begin < 0)
        return -1;
    for (qsizetype i = range.begin; i < range.end; ++i) {
        // Lines without '=' are never matched as keys here, although readSection returns them with
        // an empty value.
        if (isComment(lines[i]) || !lines[i].contains(QLatin1Char('=')))
            continue;
        if (splitEntry(lines[i]).first.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// def is returned when the file, the section or the key is missing; a key with nothing after '='
// gives an empty string instead.
QString readString(const QString &fileName, const QString &section, const QString &key,
                   const QString &def) {
    const TProfileText profile = load(fileName);
    const TRange range = findSection(profile.lines, section);
    const qsizetype index = findKey(profile.lines, range, key);
    if (index < 0)
        return def;
    return splitEntry(profile.lines[index]).second;
}

bool writeString(const QString &fileName, const QString &section, const QString &key,
                 const QString &value) {
    // Rejects input that would change the line structure, such as a value spanning lines or a key
    // that would split at its own '='.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || key.contains(QLatin1Char('=')) ||
        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;
    TProfileText profile = load(fileName);
    if (!profile.readable)
        return false;
    const TRange range = findSection(profile.lines, section);
    const qsizetype index = findKey(profile.lines, range, key);
    if (index >= 0) {
        const QString name = splitEntry(profile.lines[index]).first;
        // The key keeps its spelling and case from the file, but the spaces around '=' are
        // dropped.
        profile.lines[index] = name + QLatin1Char('=') + value;
    } else if (range.begin >= 0) {
        // After the section's last entry, before the blank lines that part it
        // from the next section.
        qsizetype at = range.end;
        // For entries on begin..end-1 where the last two lines are blank, the new entry goes in
        // two lines before end, keeping the blank separation.
        while (at > range.begin && profile.lines[at - 1].trimmed().isEmpty())
            --at;
        profile.lines.insert(at, key.trimmed() + QLatin1Char('=') + value);
    } else {
        // A blank line is added to separate the new section from a preceding line that has text.
        if (!profile.lines.isEmpty() && !profile.lines.last().trimmed().isEmpty())
            profile.lines.append(QString());
        profile.lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        profile.lines.append(key.trimmed() + QLatin1Char('=') + value);
        profile.trailingNewline = true;
    }
    return save(fileName, profile);
}

QList<TNameValue> readSection(const QString &fileName, const QString &section) {
    QList<TNameValue> entries;
    const TProfileText profile = load(fileName);
    const TRange range = findSection(profile.lines, section);
    if (range.begin < 0)
        return entries;
    for (qsizetype i = range.begin; i < range.end; ++i) {
        if (!isComment(profile.lines[i]))
            entries.append(splitEntry(profile.lines[i]));
    }
    return entries;
}

QStringList sectionNames(const QString &fileName) {
    QStringList names;
    const TProfileText profile = load(fileName);
    for (const QString &line : profile.lines) {
        const QString name = sectionOf(line);
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

// A missing file or a missing section counts as success. The removal runs from the header up to
// the next header, including the blank lines before it.
bool eraseSection(const QString &fileName, const QString &section) {
    TProfileText profile = load(fileName);
    if (!profile.exists)
        return true;
    if (!profile.readable)
        return false;
    const TRange range = findSection(profile.lines, section);
    if (range.begin < 0)
        return true;
    profile.lines.remove(range.header, range.end - range.header);
    return save(fileName, profile);
}

} // namespace profile
