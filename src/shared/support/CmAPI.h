#pragma once

// Small free helpers shared by the controls, the data-access classes and the
// windows: the settings file, SQL literals, field-type families, names, the
// text cipher, version text and the updater start. The helpers that send
// window messages live in CmWindowAPI.h.

#include "CmClasses.h"
#include "FieldTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Columns that the system fills itself.
inline constexpr char SystemColumns[] =
    ",id,create_user_id,create_date,modify_user_id,modify_date,";

// The super administrator's fixed id and name: the one account that logging in
// never marks as logged in.
inline constexpr char SuperAdministratorId[] = "{5C9B7C8C-33CC-479F-8374-56A710BBFACF}";
inline constexpr char SuperAdministratorName[] = "超级管理员";
// A GUID that no stored reference holds; "isnull(column, sentinel) <>
// sentinel" holds for every row whose column is set.
inline constexpr char SentinelGuid[] = "{6C9DF2A6-F267-4B12-AA33-64DE366B32BF}";

// Bits of an operation right (a module's flag set).
constexpr int RightAppend = 2;
constexpr int RightModify = 4;
constexpr int RightDelete = 8;
constexpr int RightExport = 16;
constexpr int RightPrint = 32;

// Key that the tax-password windows pass to CryptText; also the default key.
inline constexpr char CryptDefaultKey[] = "mirtole";

// ---------------------------------------------------------------- settings

// Directory of the running program with a trailing separator, computed on
// first use. SetAppPath replaces it for the rest of the process (the server's
// --root option, tests).
QString GetAppPath();
void SetAppPath(const QString &path);

// The settings file next to the running program.
QString ConfigFileName();

// Longest value returned by ReadConfigValue; the connection values are cut
// to ConnectionValueMax.
constexpr int ConfigValueMax = 64;
constexpr int ConnectionValueMax = 31;
constexpr int WindowClassNameMax = 63;

// A value of config.ini, cut to maxLength characters; the default when the
// file, section or key is missing or the file cannot be read.
QString ReadConfigValue(const QString &section, const QString &key, const QString &def,
                        int maxLength = ConfigValueMax);
// Writes a value into config.ini, creating what is missing; false on failure.
bool WriteConfigValue(const QString &section, const QString &key, const QString &value);
// The server a command-line tool talks to: the host and port given on its
// command line, or else [Server] Server and Port of config.ini (each cut to
// ConnectionValueMax characters, blanks removed). A port that is no number
// 1..65535 raises ECmError naming it.
struct TServerAddress {
    QString Host;
    quint16 Port = 0;
};
TServerAddress ToolServerAddress(const std::optional<QString> &host,
                                 const std::optional<QString> &port);
// Every name=value line of a section of config.ini, in file order.
QList<QPair<QString, QString>> ReadConfigSection(const QString &section);
// Removes a whole section of config.ini; false when the file cannot be written.
bool EraseConfigSection(const QString &section);

// ---------------------------------------------------------------- SQL literals

// The one way a text goes into SQL between single quotes: the text enclosed in
// quotes with every quote inside it doubled (O'Neil gives 'O''Neil').
QString QuotedStr(const QString &text);

// The SQL literal of a value. Texts, dates, GUIDs and every other non-numeric
// type are quoted with inner quotes doubled; numbers are checked to be numbers
// and Booleans become 1 or 0. An empty value takes the type's default ("0",
// today's date for ftDateTime). A value that cannot be a literal of a numeric
// or Boolean type raises ECmError.
QString SqlValueText(const QString &value, TFieldType type);

// Today's date in the short date format used in statements.
QString ShortDateText();

bool IsNonTextFieldType(TFieldType type);
TFieldType FieldTypeOfSqlType(const QString &typeName);
QString SqlTypeOfFieldType(TFieldType type);
TFieldType FieldTypeByName(const QString &name);
QString FieldTypeName(TFieldType type);
bool IsValidFieldType(int type);

// ---------------------------------------------------------------- names and lists

QString NewGuidText();
QString ColumnToPropertyName(const QString &column);
bool IsSystemColumn(const QString &column);
QString TrimTrailingComma(const QString &text);
bool TextInArray(const QString &text, const QStringList &array);
bool FlagsIncluded(int flags, int set);
// Whether every bit of an operation (RightAppend ...) is set in a right; a
// negative right (all high bits set) grants everything.
bool RightGranted(qint32 right, int operation);
// The four bit tests of a role's right byte: bits 1 to 4 (append, modify,
// delete, export).
bool AppendBitSet(quint8 value);
bool ModifyBitSet(quint8 value);
bool DeleteBitSet(quint8 value);
bool ExportBitSet(quint8 value);
void AddItemInfo(const QString &caption, const QString &value, TItemList &list);

// ---------------------------------------------------------------- cipher

// Reversible scrambling into hexadecimal pairs: direction 0 scrambles, 1
// restores. An empty key means CryptDefaultKey. Restoring a text that is not
// made of hexadecimal pairs raises ECmError.
QString CryptText(const QString &text, const QString &key, int direction);
// Scrambling with a given first byte instead of a random one.
QString CryptTextWithSeed(const QString &text, const QString &key, int seed);

// ---------------------------------------------------------------- version and updater

struct TFileVersion {
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
};

// Reads the version block stamped into a program or library file; false for
// a file without one.
bool ReadFileVersion(const QString &fileName, TFileVersion &version);
// " major.minor.release.build" with build, " major.minor.release" without; an
// empty text for a file without version.
QString FileVersionText(const QString &fileName, bool withBuild);
// The server console's form, which leaves out a release number of 0.
QString ServerFileVersionText(const QString &fileName, bool withBuild);

// Name of the updater program next to the running program.
QString UpdaterFileName();
// The updater's command line for a main window handle and a version text.
QString UpdaterCommandLine(quintptr handle, const QString &version);
// Starts the updater detached when its file exists; true when it was started.
bool StartUpdater(quintptr handle, const QString &version);

// ---------------------------------------------------------------- password digest

// The digest stored in t_employee.pwd, 32 lower-case hexadecimal characters:
// the MD5 of n bytes (n = the number of characters) taken from the UTF-16LE
// text in blocks of 64, block j from byte 128·j on. Stored digests depend on
// this exact rule; it is weak by construction (for texts shorter than 64
// characters only the first half of the characters and the length count).
QString PasswordDigest(const QString &password);
