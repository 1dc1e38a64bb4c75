/*
 * Checks the shared helpers of CmAPI by calling each one with fixed inputs and comparing the
 * result with a literal, so every expectation doubles as a worked example of that helper's rules.
 * The groups cover SQL literal building, the mapping between SQL type names and field types,
 * column and list utilities, GUID text, the reversible text scrambling of CryptText, config.ini
 * access, file version stamps and the updater launch. Tests that touch config.ini or the updater
 * first point the program folder at a temporary directory with SetAppPath and restore the saved
 * path at their end, so they read and write only files they created themselves.
 */
#include "CmAPI.h"
#include "CmErrors.h"
#include "TestSupport.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace testsupport;

TEST(SqlValueText, Literals) {
    // An empty date-time value is expected to become today's date in yyyy-MM-dd, quoted, so the
    // expectation is computed here rather than written as a literal.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        QString value;
        TFieldType type;
        QString expected;
    } cases[] = {
        {"", ftDateTime, "'" + today + "'"},
        {"", ftGuid, "''"},
        {"", ftString, "''"},
        {"", ftInteger, "0"},
        {"", ftSmallint, "0"},
        {"", ftFloat, "0"},
        {"", ftCurrency, "0"},
        {"", ftBoolean, "0"},
        {"O'Hara", ftString, "'O''Hara'"},
        {"12", ftInteger, "12"},
        {" -3.5 ", ftFloat, "-3.5"},
        {"1e3", ftCurrency, "1e3"},
        {"2024-01-31 10:00:00", ftDateTime, "'2024-01-31 10:00:00'"},
        {"2024-01-31", ftDate, "'2024-01-31'"},
        {"{5C9B7C8C-33CC-479F-8374-56A710BBFACF}", ftGuid,
         "'{5C9B7C8C-33CC-479F-8374-56A710BBFACF}'"},
        // Text and ntext columns, and columns without a type, are quoted as well.
        {"it's'; drop table t_log; --", ftWideString, "'it''s''; drop table t_log; --'"},
        {"abc", ftUnknown, "'abc'"},
        {"", ftWideString, "''"},
        {"10:30", ftTime, "'10:30'"},
        // Booleans become what a bit column stores.
        {"-1", ftBoolean, "1"},
        {"1", ftBoolean, "1"},
        {"0", ftBoolean, "0"},
        {"True", ftBoolean, "1"},
        {"FALSE", ftBoolean, "0"},
        {"true", ftBoolean, "1"},
    };
    // The value and the numeric type are streamed on failure because a failed case would otherwise
    // not say which row of the table it came from.
    for (const Case &c : cases)
        EXPECT_EQ(SqlValueText(c.value, c.type), c.expected)
            << c.value.toStdString() << " " << c.type;
}

// QuotedStr wraps its argument in single quotes and doubles each quote inside it; the two quotes
// of the last case therefore become six characters, four inside the outer pair.
TEST(QuotedStr, DoublesEveryQuote) {
    EXPECT_EQ(QuotedStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuotedStr(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    EXPECT_EQ(QuotedStr(QStringLiteral("' or 1=1 --")), QStringLiteral("''' or 1=1 --'"));
    EXPECT_EQ(QuotedStr(QStringLiteral("''")), QStringLiteral("''''''"));
}

// Numeric and boolean types must raise ECmError on text that is not a plain number, and the
// message has to repeat the offending value; a call that returns normally is reported as a failure
// naming that value.
TEST(SqlValueText, RefusesWhatIsNoNumber) {
    const struct {
        QString value;
        TFieldType type;
    } cases[] = {
        {"12; delete from t_log", ftInteger},
        {"abc", ftFloat},
        {"1,5", ftCurrency},
        {"0x10", ftSmallint},
        {"yes", ftBoolean},
        {"1 or 1=1", ftBoolean},
        {"--", ftInteger},
    };
    for (const auto &c : cases) {
        try {
            SqlValueText(c.value, c.type);
            ADD_FAILURE() << "accepted " << c.value.toStdString();
        } catch (const ECmError &error) {
            EXPECT_TRUE(error.message().contains(c.value)) << error.what();
        }
    }
}

// The lookups ignore letter case ("INT", "NVarChar"), an empty type name counts as a wide string,
// and bigint, image and date are expected as ftUnknown.
TEST(FieldTypes, FamiliesAndNames) {
    const struct {
        QString name;
        TFieldType type;
    } families[] = {
        {"INT", ftInteger},       {"integer", ftInteger},  {"tinyint", ftSmallint},
        {"smallint", ftSmallint}, {"time", ftDateTime},    {"smalldatetime", ftDateTime},
        {"bigint", ftUnknown},    {"image", ftUnknown},    {"date", ftUnknown},
        {"", ftWideString},       {"ntext", ftWideString}, {"money", ftCurrency},
        {"decimal", ftFloat},     {"bit", ftBoolean},      {"uniqueidentifier", ftGuid},
        {"NVarChar", ftString},   {"char", ftString},
    };
    for (const auto &c : families)
        EXPECT_EQ(FieldTypeOfSqlType(c.name), c.type) << c.name.toStdString();

    // The reverse direction returns an empty name for ftDate, ftUnknown and ftInvalid, and "time"
    // and "smalldatetime" both map back to "datetime" through ftDateTime.
    const struct {
        TFieldType type;
        const char *sql;
    } reverse[] = {{ftString, "varchar"},
                   {ftSmallint, "smallint"},
                   {ftInteger, "int"},
                   {ftBoolean, "bit"},
                   {ftFloat, "float"},
                   {ftCurrency, "money"},
                   {ftDateTime, "datetime"},
                   {ftWideString, "text"},
                   {ftGuid, "uniqueidentifier"},
                   {ftDate, ""},
                   {ftUnknown, ""},
                   {ftInvalid, ""}};
    for (const auto &c : reverse)
        EXPECT_EQ(SqlTypeOfFieldType(c.type), QString::fromLatin1(c.sql)) << c.type;

    // An empty name yields ftString while an unknown name yields ftInvalid, and FieldTypeName of
    // ftInvalid is empty.
    EXPECT_EQ(FieldTypeByName(QStringLiteral("ftInteger")), ftInteger);
    EXPECT_EQ(FieldTypeByName(QStringLiteral("ftGuid")), ftGuid);
    EXPECT_EQ(FieldTypeByName(QString()), ftString);
    EXPECT_EQ(FieldTypeByName(QStringLiteral("ftNothing")), ftInvalid);
    EXPECT_EQ(FieldTypeName(ftWideString), QStringLiteral("ftWideString"));
    EXPECT_EQ(FieldTypeName(ftInvalid), QString());
    // Pins the numeric values of three enumerators, so any reordering of TFieldType fails this
    // test.
    EXPECT_EQ(int(ftShortint), 43);
    EXPECT_EQ(int(ftLongWord), 42);
    EXPECT_EQ(int(ftTimeStamp), 36);
}

// The two lists split the types: ftUnknown, ftString, ftWideString, ftBCD and ftInvalid must not
// be classed as non-text.
TEST(FieldTypes, NonTextTypes) {
    for (TFieldType type : {ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftDate,
                            ftTime, ftDateTime, ftGuid, ftTimeStamp, ftLongWord, ftShortint})
        EXPECT_TRUE(IsNonTextFieldType(type)) << type;
    for (TFieldType type : {ftUnknown, ftString, ftWideString, ftBCD, ftInvalid})
        EXPECT_FALSE(IsNonTextFieldType(type)) << type;
}

// ColumnToPropertyName drops the underscores, capitalises the first letter of each part and leaves
// the rest of the part unchanged; empty parts vanish, so "a__b" gives "AB" and "_x_" gives "X".
TEST(Names, ColumnsAndLists) {
    const struct {
        const char *column, *property;
    } names[] = {{"modify_user_id", "ModifyUserId"},
                 {"create_user_id", "CreateUserId"},
                 {"MODIFY_date", "MODIFYDate"},
                 {"id", "Id"},
                 {"a__b", "AB"},
                 {"_x_", "X"},
                 {"", ""},
                 {"名称_id", "名称Id"}};
    for (const auto &c : names)
        EXPECT_EQ(ColumnToPropertyName(QString::fromUtf8(c.column)), QString::fromUtf8(c.property));

    // System column names match without regard to case, but only whole names: "created" and
    // "user_id" are not system columns.
    EXPECT_TRUE(IsSystemColumn(QStringLiteral("Create_Date")));
    EXPECT_TRUE(IsSystemColumn(QStringLiteral("ID")));
    EXPECT_FALSE(IsSystemColumn(QStringLiteral("created")));
    EXPECT_FALSE(IsSystemColumn(QStringLiteral("user_id")));

    EXPECT_EQ(TrimTrailingComma(QStringLiteral("a,b,")), QStringLiteral("a,b"));
    EXPECT_EQ(TrimTrailingComma(QStringLiteral("a,b")), QStringLiteral("a,b"));
    // A lone comma trims to an empty string.
    EXPECT_EQ(TrimTrailingComma(QStringLiteral(",")), QString());
    EXPECT_EQ(TrimTrailingComma(QString()), QString());

    EXPECT_TRUE(
        TextInArray(QStringLiteral("Name"), {QStringLiteral("id"), QStringLiteral("NAME")}));
    EXPECT_FALSE(TextInArray(QStringLiteral("Name"), {}));

    // FlagsIncluded holds when every bit of the first value is set in the second: 6 (110) lies
    // within 7 (111), 8 (1000) does not, and 0 is within anything.
    EXPECT_TRUE(FlagsIncluded(6, 7));
    EXPECT_FALSE(FlagsIncluded(8, 7));
    EXPECT_TRUE(FlagsIncluded(0, 0));
    EXPECT_TRUE(FlagsIncluded(0, 5));

    // AddItemInfo appends one item holding the caption and the id, with its third member left
    // empty.
    TItemList items;
    AddItemInfo(QStringLiteral("北京"), QStringLiteral("{1}"), items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0], (TItemInfo{QStringLiteral("北京"), QStringLiteral("{1}"), QString()}));
}

// A new GUID is braced, uppercase hexadecimal in 8-4-4-4-12 groups, and two consecutive calls are
// expected to differ.
TEST(Names, NewGuidText) {
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString a = NewGuidText();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, NewGuidText());
}

TEST(CryptText, RestoresAHandScrambledText) {
    // First byte 0x10, key "mirtole":
    //   a: ((16 + 97) mod 255) xor 'm'(109) = 113 xor 109 = 28  -> 1C
    //   b: ((28 + 98) mod 255) xor 'i'(105) = 126 xor 105 = 23  -> 17
    //   c: ((23 + 99) mod 255) xor 'r'(114) = 122 xor 114 = 8   -> 08
    EXPECT_EQ(CryptText(QStringLiteral("101C1708"), QStringLiteral("mirtole"), 1),
              QStringLiteral("abc"));
    // With an empty key the same hex text restores to the same result, so an empty key behaves
    // like "mirtole"; lower-case hex digits are accepted too.
    EXPECT_EQ(CryptText(QStringLiteral("101c1708"), QString(), 1), QStringLiteral("abc"));
    EXPECT_EQ(CryptTextWithSeed(QStringLiteral("abc"), QStringLiteral("mirtole"), 0x10),
              QStringLiteral("101C1708"));
    // (250 + 10) mod 255 = 5 wraps, and restoring adds the 255 back.
    const QString wrapped = CryptTextWithSeed(QStringLiteral("\n"), QStringLiteral("k"), 250);
    EXPECT_EQ(wrapped, QStringLiteral("FA6E")); // 5 xor 'k'(107) = 110
    EXPECT_EQ(CryptText(wrapped, QStringLiteral("k"), 1), QStringLiteral("\n"));
}

// Mode 0 scrambles and mode 1 restores; the scrambled text of "abc" has eight hex digits, two for
// the leading seed byte and two for each character.
TEST(CryptText, RoundTripAndForms) {
    const QString a = CryptText(QStringLiteral("abc"), QStringLiteral("mirtole"), 0);
    EXPECT_EQ(a.size(), 8);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(a).hasMatch());
    EXPECT_EQ(CryptText(a, QStringLiteral("mirtole"), 1), QStringLiteral("abc"));

    // Two scramblings differ (a fixed first byte would make them equal); with
    // 256 possible first bytes, twenty draws all equal would be a broken generator.
    bool differed = false;
    for (int i = 0; i < 20 && !differed; ++i)
        differed = CryptText(QStringLiteral("abc"), QString(), 0) != a;
    EXPECT_TRUE(differed);

    const QString password = QStringLiteral("Tax#2024-pwd~");
    EXPECT_EQ(CryptText(CryptText(password, QString(), 0), QString(), 1), password);

    // Empty input gives empty output in either mode, any other mode returns an empty string, and
    // non-hex pairs such as "ZZ" raise ECmError.
    EXPECT_EQ(CryptText(QString(), QString(), 0), QString());
    EXPECT_EQ(CryptText(QString(), QString(), 1), QString());
    EXPECT_EQ(CryptText(QStringLiteral("abc"), QString(), 2), QString());
    EXPECT_THROW(CryptText(QStringLiteral("10ZZ"), QString(), 1), ECmError);
}

// Every pair of an enciphered text is exactly two hexadecimal digits; a sign, a
// blank or a lone digit inside a pair is refused instead of read as a shorter
// number.
TEST(CryptText, RefusesPairsThatAreNotTwoHexDigits) {
    // Each text holds a pair that contains a sign, a blank, a letter beyond F or an "x", which
    // must be refused rather than read as a shorter number.
    const char *const refused[] = {"5A-1", "5A 1", "5A+1", "-A10",  " A10",
                                   "5A1 ", "5A0x", "5A1G", "+1101C"};
    for (const char *text : refused)
        EXPECT_THROW(CryptText(QString::fromLatin1(text), QString(), 1), ECmError) << text;
    // Lower and upper case digits are both pairs; a lone trailing digit stays ignored.
    EXPECT_EQ(CryptText(QStringLiteral("101c1708F"), QString(), 1), QStringLiteral("abc"));
}

// ConfigFileName is config.ini inside the program folder; section and key names are matched
// without regard to case, as "config" and "mainwindow" find [Config] MainWindow.
TEST(Settings, ConfigNextToTheProgram) {
    QTemporaryDir dir;
    const QString saved = GetAppPath();
    SetAppPath(dir.path());
    EXPECT_EQ(ConfigFileName(), dir.path() + QStringLiteral("/config.ini"));
    ASSERT_TRUE(writeFile(ConfigFileName(), "[Config]\nMainWindow=" + QByteArray(70, 'x') +
                                                "\n[Server]\nserver=" + QByteArray(40, 'h') +
                                                "\n"));
    // The 70-character value comes back cut to 64 characters, the default limit of
    // ReadConfigValue.
    EXPECT_EQ(ReadConfigValue(QStringLiteral("config"), QStringLiteral("mainwindow"), QString()),
              QString(64, QLatin1Char('x')));
    // With ConnectionValueMax as the limit, the 40-character server name is cut to 31 characters.
    EXPECT_EQ(ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), QString(),
                              ConnectionValueMax),
              QString(31, QLatin1Char('h')));
    // A key missing from the file returns the default passed in.
    EXPECT_EQ(
        ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("4305")),
        QStringLiteral("4305"));
    EXPECT_TRUE(WriteConfigValue(QStringLiteral("LoginHistory"), QStringLiteral("0"),
                                 QStringLiteral("张三")));
    EXPECT_TRUE(WriteConfigValue(QStringLiteral("LoginHistory"), QStringLiteral("1"),
                                 QStringLiteral("李四")));
    // ReadConfigSection returns the key and value pairs in file order, so index 1 holds the second
    // value written.
    const auto history = ReadConfigSection(QStringLiteral("loginhistory"));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[1].second, QStringLiteral("李四"));
    EXPECT_TRUE(EraseConfigSection(QStringLiteral("LoginHistory")));
    EXPECT_TRUE(ReadConfigSection(QStringLiteral("LoginHistory")).isEmpty());
    SetAppPath(saved);
}

// The command-line tools take host and port from their options, else from
// config.ini; a port that is no number 1..65535 is refused.
TEST(Settings, ToolServerAddress) {
    QTemporaryDir dir;
    const QString saved = GetAppPath();
    SetAppPath(dir.path());
    const TServerAddress defaults = ToolServerAddress(std::nullopt, std::nullopt);
    EXPECT_EQ(defaults.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(defaults.Port, 4305);
    // The blanks around the values in the file are trimmed before use.
    ASSERT_TRUE(writeFile(ConfigFileName(), "[Server]\nServer= db.local \nPort= 5000 \n"));
    const TServerAddress configured = ToolServerAddress(std::nullopt, std::nullopt);
    EXPECT_EQ(configured.Host, QStringLiteral("db.local"));
    EXPECT_EQ(configured.Port, 5000);
    const TServerAddress given =
        ToolServerAddress(QStringLiteral("10.0.0.2"), QStringLiteral("4400"));
    EXPECT_EQ(given.Host, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(given.Port, 4400);
    // Zero, 65536 and a non-number are each refused with a message that ends with the port text as
    // given.
    for (const QString &port : {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("x")})
        EXPECT_EQ(errorOf([&] { ToolServerAddress(std::nullopt, port); }),
                  QStringLiteral("端口无效：") + port);
    SetAppPath(saved);
}

TEST(Version, StampedFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prog"));
    // The stamp is found even with binary bytes before and after it, as in a built program.
    ASSERT_TRUE(writeFile(file, QByteArray(1000, '\0') + "$FileVersion: 2.1.0.15 $" +
                                    QByteArray(10, '\0')));
    // The text keeps a leading blank; passing false leaves out the last part.
    EXPECT_EQ(FileVersionText(file, true), QStringLiteral(" 2.1.0.15"));
    EXPECT_EQ(FileVersionText(file, false), QStringLiteral(" 2.1.0"));
    // The server form omits the third part here, where it is 0; the next file, whose third part is
    // 5, keeps it.
    EXPECT_EQ(ServerFileVersionText(file, true), QStringLiteral(" 2.1.15"));
    EXPECT_EQ(ServerFileVersionText(file, false), QStringLiteral(" 2.1"));

    ASSERT_TRUE(writeFile(file, "$FileVersion: 3.4.5.6 $"));
    EXPECT_EQ(ServerFileVersionText(file, true), QStringLiteral(" 3.4.5.6"));
    EXPECT_EQ(ServerFileVersionText(file, false), QStringLiteral(" 3.4.5"));

    // A file without a stamp and a missing file both give an empty string.
    ASSERT_TRUE(writeFile(file, "no version here"));
    EXPECT_EQ(FileVersionText(file, true), QString());
    EXPECT_EQ(FileVersionText(dir.filePath(QStringLiteral("missing")), true), QString());

    // Every program of the runnable folder carries the version it was built with.
    TFileVersion version;
    // Four parts, so three dots, are expected in the library's stamp.
    ASSERT_TRUE(ReadFileVersion(binDir() + QStringLiteral("/Server"), version));
    EXPECT_EQ(FileVersionText(binDir() + QStringLiteral("/libcommon.so"), true).count('.'), 3);
}

TEST(Updater, CommandLineAndAbsentProgram) {
    QTemporaryDir dir;
    const QString saved = GetAppPath();
    SetAppPath(dir.path());
    // The version is passed with its leading blank, which produces the two spaces after /v.
    EXPECT_EQ(UpdaterCommandLine(132456, QStringLiteral(" 1.0.0.1")),
              dir.path() + QStringLiteral("/ZRUpdater /h 132456 /v  1.0.0.1"));
    // Without an updater file in the program folder StartUpdater reports false.
    EXPECT_FALSE(StartUpdater(132456, QStringLiteral(" 1.0.0.1")));

    // A present updater is started and left running on its own.
    const QString marker = dir.filePath(QStringLiteral("started"));
    // A shell script stands in as the updater and writes its arguments to a marker file, which
    // shows that it ran and what it received.
    ASSERT_TRUE(
        writeFile(UpdaterFileName(), "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n"));
    QFile::setPermissions(UpdaterFileName(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(StartUpdater(132456, QStringLiteral(" 1.0.0.1")));
    // The updater runs on its own, so the test polls for the marker for up to 200 times 10 ms, two
    // seconds.
    for (int i = 0; i < 200 && readFile(marker).isEmpty(); ++i)
        QThread::msleep(10);
    // The version reaches the updater without its leading blank.
    EXPECT_EQ(readFile(marker), QByteArray("/h 132456 /v 1.0.0.1\n"));
    SetAppPath(saved);
}
