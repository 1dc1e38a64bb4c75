/*
 * Shared helpers for the client and its libraries. They cover the program folder with its
 * config.ini settings and the tool server address, and they turn values into SQL literals. They
 * also convert between database type names, TFieldType values and their names. Smaller parts
 * handle column names, right flags, a reversible hex text cipher, a version marker read from a
 * file, starting the updater and a password digest. Settings calls find the file through
 * GetAppPath, which uses the executable's folder until SetAppPath is called. Bad booleans,
 * numbers, ports and hex pairs raise ECmError.
 */
#include "CmAPI.h"

#include "CmErrors.h"
#include "PrivateProfile.h"

#include <QByteArrayMatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <mutex>

namespace {

// Function-local statics are built on their first call, so the stored path and its mutex exist
// whenever GetAppPath or SetAppPath first runs.
QString &appPathStore() {
    static QString path;
    return path;
}

std::mutex &appPathMutex() {
    static std::mutex mutex;
    return mutex;
}

// Guarantees one trailing slash for appending file names: "/opt/app" gives "/opt/app/", and
// "/opt/app/" stays as it is.
QString withSeparator(const QString &dir) {
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// Family lists of database column types, in the order they are searched.
struct TTypeFamily {
    const char *list;
    TFieldType type;
};
// FieldTypeOfSqlType takes the first family whose list holds the name followed by a comma, so the
// order of the rows decides overlaps.
constexpr TTypeFamily TypeFamilies[] = {
    {"text,ntext,", ftWideString},
    {"datetime,smalldatetime,", ftDateTime},
    {"money,smallmoney,", ftCurrency},
    {"float,real,numeric,decimal,", ftFloat},
    {"bit,", ftBoolean},
    {"int,integer,", ftInteger},
    {"smallint,tinyint,", ftSmallint},
    {"uniqueidentifier,", ftGuid},
    {"varchar,char,nchar,nvarchar,", ftString},
};

struct TTypeName {
    TFieldType type;
    const char *name;
    const char *sqlType;
};
// One row per known field type, giving its name for FieldTypeByName and FieldTypeName and its
// database type for SqlTypeOfFieldType. An empty sqlType means no database type. IsValidFieldType
// accepts exactly the types listed here.
constexpr TTypeName TypeNames[] = {
    {ftUnknown, "ftUnknown", ""},
    {ftString, "ftString", "varchar"},
    {ftSmallint, "ftSmallint", "smallint"},
    {ftInteger, "ftInteger", "int"},
    {ftWord, "ftWord", ""},
    {ftBoolean, "ftBoolean", "bit"},
    {ftFloat, "ftFloat", "float"},
    {ftCurrency, "ftCurrency", "money"},
    {ftBCD, "ftBCD", ""},
    {ftDate, "ftDate", ""},
    {ftTime, "ftTime", ""},
    {ftDateTime, "ftDateTime", "datetime"},
    {ftWideString, "ftWideString", "text"},
    {ftGuid, "ftGuid", "uniqueidentifier"},
    {ftTimeStamp, "ftTimeStamp", ""},
    {ftLongWord, "ftLongWord", ""},
    {ftShortint, "ftShortint", ""},
};

const TTypeName *typeNameOf(TFieldType type) {
    for (const TTypeName &entry : TypeNames) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// These types must be given as numbers in SQL. Booleans are handled separately by booleanLiteral.
bool isNumericType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLongWord:
    case ftShortint:
        return true;
    default:
        return false;
    }
}

bool isNumberText(const QString &text) {
    // Accepts "5", "-5.", ".5" and "1e3". Rejects "", "1,000", " 5" and "0x10"; callers trim
    // first.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// "TRUE" gives 1 and " false " gives 0. A number gives 1 unless it is zero, so "-2" gives 1 and
// "0.0" gives 0. Anything else, such as "yes", raises ECmError.
QString booleanLiteral(const QString &value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1");
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("0");
    if (isNumberText(text))
        return text.toDouble() != 0.0 ? QStringLiteral("1") : QStringLiteral("0");
    throw ECmError(QStringLiteral("“%1”不是有效的逻辑值").arg(value));
}

QString effectiveKey(const QString &key) {
    return key.isEmpty() ? QString::fromLatin1(CryptDefaultKey) : key;
}

// Only the low byte is used, as two uppercase digits: 10 gives "0A", 300 gives "2C" and -1 gives
// "FF".
QString hexPair(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Exactly two hexadecimal digits: a sign, a blank or anything else inside the
// pair is an error, not a shorter number.
int hexPairValue(const QString &text, qsizetype index) {
    // A pair that runs past the end of the text counts as a bad digit, so it raises ECmError. "0a"
    // gives 10 and "2G" raises.
    const int high = index < text.size() ? hexDigitValue(text[index]) : -1;
    const int low = index + 1 < text.size() ? hexDigitValue(text[index + 1]) : -1;
    if (high < 0 || low < 0)
        throw ECmError(QStringLiteral("“%1”不是有效的整数值").arg(text.mid(index, 2)));
    return high * 16 + low;
}

} // namespace

// ---------------------------------------------------------------- settings

// The program folder is one for the whole process: SetAppPath also puts it on
// the application object, which every library's copy of this code shares, so
// a library reads the settings of the folder its host program chose.
namespace {
const char AppPathProperty[] = "cmAppPath";
} // namespace

// The mutex is held for the whole lookup. The lookup tries the application's shared property
// first, then the path stored in this copy, and last the folder of the executable.
QString GetAppPath() {
    std::lock_guard lock(appPathMutex());
    if (const QCoreApplication *app = QCoreApplication::instance()) {
        const QString shared = app->property(AppPathProperty).toString();
        if (!shared.isEmpty())
            return shared;
    }
    QString &path = appPathStore();
    if (path.isEmpty()) {
        // /proc/self/exe links to the running executable, so the folder holding it, with a
        // trailing slash, becomes the path.
        const QFileInfo exe(QStringLiteral("/proc/self/exe"));
        path = withSeparator(QFileInfo(exe.symLinkTarget()).absolutePath());
    }
    return path;
}

void SetAppPath(const QString &path) {
    std::lock_guard lock(appPathMutex());
    // A relative path is resolved against the current directory. The result is stored locally and
    // on the application object, and the property wins in GetAppPath.
    appPathStore() = withSeparator(QFileInfo(path).absoluteFilePath());
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(AppPathProperty, appPathStore());
}

QString ConfigFileName() {
    return GetAppPath() + QStringLiteral("config.ini");
}

QString ReadConfigValue(const QString &section, const QString &key, const QString &def,
                        int maxLength) {
    // The value read, or the default, is cut to maxLength characters.
    return profile::readString(ConfigFileName(), section, key, def).left(maxLength);
}

bool WriteConfigValue(const QString &section, const QString &key, const QString &value) {
    return profile::writeString(ConfigFileName(), section, key, value);
}

TServerAddress ToolServerAddress(const std::optional<QString> &host,
                                 const std::optional<QString> &port) {
    TServerAddress address;
    address.Host = host ? *host
                        : ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Server"),
                                          QStringLiteral("127.0.0.1"), ConnectionValueMax)
                              .trimmed();
    const QString portText = port
                                 ? *port
                                 : ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Port"),
                                                   QStringLiteral("4305"), ConnectionValueMax)
                                       .trimmed();
    bool ok = false;
    const uint number = portText.toUInt(&ok);
    // Only whole numbers from 1 to 65535 pass: "4305" gives 4305, while "0", "65536", "80a" and ""
    // raise ECmError.
    if (!ok || number == 0 || number > 65535)
        throw ECmError(QStringLiteral("端口无效：%1").arg(portText));
    address.Port = quint16(number);
    return address;
}

QList<QPair<QString, QString>> ReadConfigSection(const QString &section) {
    return profile::readSection(ConfigFileName(), section);
}

bool EraseConfigSection(const QString &section) {
    return profile::eraseSection(ConfigFileName(), section);
}

// ---------------------------------------------------------------- SQL literals

QString ShortDateText() {
    // The current date as an ISO text, e.g. "2024-03-05" for the fifth of March.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString QuotedStr(const QString &text) {
    // Single quotes are doubled inside the quotes, so O'Neil becomes 'O''Neil'.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString SqlValueText(const QString &value, TFieldType type) {
    QString text = value;
    // An empty value becomes "0" for smallint, integer, boolean, float and currency, and the
    // current date for datetime. Empty values of the other numeric types get no default and fail
    // the number check below.
    if (text.isEmpty()) {
        if (type == ftSmallint || type == ftInteger || type == ftBoolean || type == ftFloat ||
            type == ftCurrency)
            text = QStringLiteral("0");
        else if (type == ftDateTime)
            text = ShortDateText();
    }
    if (type == ftBoolean)
        return booleanLiteral(text);
    if (isNumericType(type)) {
        // Numbers are trimmed and passed through unquoted, so " 3.5 " gives 3.5, while "abc"
        // raises ECmError naming the value as given.
        const QString number = text.trimmed();
        if (!isNumberText(number))
            throw ECmError(QStringLiteral("“%1”不是有效的数值").arg(value));
        return number;
    }
    // Text, wide string, guid, date and every other type end up quoted, including the date put in
    // above, e.g. '2024-03-05'.
    return QuotedStr(text);
}

// True for the types whose empty value GenerateUpdateSql leaves out of the statement. Strings,
// wide strings and unknown types give false.
bool IsNonTextFieldType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftGuid:
    case ftTimeStamp:
    case ftLongWord:
    case ftShortint:
        return true;
    default:
        return false;
    }
}

TFieldType FieldTypeOfSqlType(const QString &typeName) {
    // Adding the comma matches whole list entries: "Int" becomes "int," and finds ftInteger, while
    // an unlisted name gives ftUnknown.
    const QString s = typeName.toLower() + QLatin1Char(',');
    for (const TTypeFamily &family : TypeFamilies) {
        if (QString::fromLatin1(family.list).contains(s))
            return family.type;
    }
    return ftUnknown;
}

QString SqlTypeOfFieldType(TFieldType type) {
    const TTypeName *entry = typeNameOf(type);
    return entry ? QString::fromLatin1(entry->sqlType) : QString();
}

TFieldType FieldTypeByName(const QString &name) {
    // An empty name means ftString. Other names are matched against the type names in any case, so
    // "ftinteger" gives ftInteger and an unknown name gives ftInvalid.
    if (name.isEmpty())
        return ftString;
    for (const TTypeName &entry : TypeNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    return ftInvalid;
}

QString FieldTypeName(TFieldType type) {
    const TTypeName *entry = typeNameOf(type);
    return entry ? QString::fromLatin1(entry->name) : QString();
}

bool IsValidFieldType(int type) {
    return typeNameOf(static_cast<TFieldType>(type)) != nullptr;
}

// ---------------------------------------------------------------- names and lists

QString NewGuidText() {
    // The result has braces and uppercase hex digits.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString ColumnToPropertyName(const QString &column) {
    // Only an ASCII lowercase first letter is raised, so "order_no" gives "OrderNo" and "a__b"
    // gives "AB".
    auto capitalised = [](const QString &part) {
        QString text = part;
        if (!text.isEmpty() && text[0] >= QLatin1Char('a') && text[0] <= QLatin1Char('z'))
            text[0] = QChar(text[0].unicode() - 'a' + 'A');
        return text;
    };
    // A name without "_" is one part.
    QString result;
    for (const QString &part : column.split(QLatin1Char('_')))
        result += capitalised(part);
    return result;
}

bool IsSystemColumn(const QString &column) {
    // The lowercase name is searched with a comma on each side, so "ID" is looked up as ",id,".
    return QString::fromLatin1(SystemColumns)
        .contains(QLatin1Char(',') + column.toLower() + QLatin1Char(','));
}

QString TrimTrailingComma(const QString &text) {
    // Only one trailing comma is removed: "a,b,," gives "a,b,".
    if (text.endsWith(QLatin1Char(',')))
        return text.left(text.size() - 1);
    return text;
}

bool TextInArray(const QString &text, const QStringList &array) {
    return array.contains(text, Qt::CaseInsensitive);
}

bool FlagsIncluded(int flags, int set) {
    // True when every bit of flags is also in set: flags 6 and set 7 give true, flags 8 and set 7
    // give false, and flags 0 always give true.
    return (flags & set) == flags;
}

bool RightGranted(qint32 right, int operation) {
    // The operation is the flags and the right is the set, so an operation of several bits needs
    // all of them granted.
    return FlagsIncluded(operation, right);
}

bool AppendBitSet(quint8 value) {
    return RightGranted(value, RightAppend);
}

bool ModifyBitSet(quint8 value) {
    return RightGranted(value, RightModify);
}

bool DeleteBitSet(quint8 value) {
    return RightGranted(value, RightDelete);
}

bool ExportBitSet(quint8 value) {
    return RightGranted(value, RightExport);
}

void AddItemInfo(const QString &caption, const QString &value, TItemList &list) {
    list.append(TItemInfo{caption, value, QString()});
}

// ---------------------------------------------------------------- cipher

QString CryptTextWithSeed(const QString &text, const QString &key, int seed) {
    // The output starts with the seed's byte and adds one byte per character, each as two
    // uppercase hex digits, so a three-character text gives eight digits. Each byte chains on the
    // one before it as ((b + code) % 255) XOR the next key character, with the key repeating. For
    // example, seed 300 starts the output with "2C".
    if (text.isEmpty())
        return {};
    const QString k = effectiveKey(key);
    int b = seed & 0xFF;
    QString result = hexPair(b);
    qsizetype keyIndex = 0;
    for (const QChar c : text) {
        const int keyCode = k[keyIndex].unicode();
        keyIndex = (keyIndex + 1) % k.size();
        b = ((b + c.unicode()) % 255) ^ keyCode;
        result += hexPair(b);
    }
    return result;
}

QString CryptText(const QString &text, const QString &key, int direction) {
    if (text.isEmpty())
        return {};
    // Direction 0 encrypts with a random seed, 1 decrypts, and any other value gives an empty
    // text.
    if (direction == 0)
        return CryptTextWithSeed(text, key,
                                 static_cast<int>(QRandomGenerator::global()->bounded(256)));
    if (direction != 1)
        return {};
    const QString k = effectiveKey(key);
    // The first pair is the seed and becomes the previous byte p. Each later pair c is XORed with
    // the key, which gives back (p + code) % 255. Subtracting p, and adding 255 when the result
    // would not be positive, recovers the code. For example, p = 44 and d = 109 give code 65.
    int p = hexPairValue(text, 0);
    QString result;
    qsizetype keyIndex = 0;
    // Pairs start at the third character; a lone trailing digit is ignored.
    for (qsizetype position = 2; position < text.size() - 1; position += 2) {
        const int c = hexPairValue(text, position);
        const int keyCode = k[keyIndex].unicode();
        keyIndex = (keyIndex + 1) % k.size();
        const int d = c ^ keyCode;
        result += QChar(static_cast<char16_t>(p < d ? d - p : d - p + 255));
        p = c;
    }
    return result;
}

// ---------------------------------------------------------------- version and updater

bool ReadFileVersion(const QString &fileName, TFileVersion &version) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    // The file is memory-mapped when possible. Otherwise its contents are read into copy, which
    // keeps the data alive until the function returns.
    const uchar *data = file.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = file.readAll();
        data = reinterpret_cast<const uchar *>(copy.constData());
    }
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), size);
    static const QByteArray marker("$FileVersion: ");
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return false;
    const qsizetype start = at + marker.size();
    const qsizetype end = bytes.indexOf(QByteArrayView(" $"), start);
    if (end < 0 || end - start > 64)
        return false;
    const QList<QByteArray> parts = bytes.sliced(start, end - start).toByteArray().split('.');
    // Exactly four parts, each from 0 to 65535, are required. Anything else makes the call return
    // false and leaves version unchanged.
    if (parts.size() != 4)
        return false;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0 || numbers[i] > 0xFFFF)
            return false;
    }
    version = TFileVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

QString FileVersionText(const QString &fileName, bool withBuild) {
    TFileVersion v;
    if (!ReadFileVersion(fileName, v))
        return {};
    if (withBuild)
        return QStringLiteral(" %1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
    return QStringLiteral(" %1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Release);
}

QString ServerFileVersionText(const QString &fileName, bool withBuild) {
    TFileVersion v;
    if (!ReadFileVersion(fileName, v))
        return {};
    if (withBuild) {
        if (v.Release != 0)
            return QStringLiteral(" %1.%2.%3.%4")
                .arg(v.Major)
                .arg(v.Minor)
                .arg(v.Release)
                .arg(v.Build);
        return QStringLiteral(" %1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Build);
    }
    if (v.Release != 0)
        return QStringLiteral(" %1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Release);
    return QStringLiteral(" %1.%2").arg(v.Major).arg(v.Minor);
}

QString UpdaterFileName() {
    return GetAppPath() + QStringLiteral("ZRUpdater");
}

QString UpdaterCommandLine(quintptr handle, const QString &version) {
    // Only the text form of the command. StartUpdater passes the same switches as separate
    // arguments and trims the version there.
    return UpdaterFileName() + QStringLiteral(" /h %1 /v %2").arg(handle).arg(version);
}

bool StartUpdater(quintptr handle, const QString &version) {
    const QString program = UpdaterFileName();
    // False when no updater file exists in the program folder, or when the detached start fails.
    if (!QFileInfo(program).isFile())
        return false;
    return QProcess::startDetached(program, {QStringLiteral("/h"), QString::number(handle),
                                             QStringLiteral("/v"), version.trimmed()});
}

// ---------------------------------------------------------------- password digest

QString PasswordDigest(const QString &password) {
    const qsizetype n = password.size();
    // The bytes hashed are taken from the UTF-16 encoding in blocks. Block b takes min(64, n -
    // 64b) bytes starting at byte 128b, so a three-character password hashes its first three
    // encoded bytes. The MD5 digest is returned as lowercase hex.
    const QByteArray encoded(reinterpret_cast<const char *>(password.utf16()), n * 2);
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype block = 0; 64 * block < n; ++block)
        bytes += encoded.mid(128 * block, qMin<qsizetype>(64, n - 64 * block));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
