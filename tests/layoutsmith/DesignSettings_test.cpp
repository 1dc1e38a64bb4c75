// The shipped Design.ini: the dictionary types the mappings and the seed data
// use, expression templates that run on a new database; and finance-designer's
// command line.
#include "ConnectedServer.h"
#include "LayoutsmithTestSupport.h"
#include "PrivateProfile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

using namespace layoutsmithtest;
using namespace testsupport;

namespace {

// Design.ini is read from the source data folder and not from a copied program folder, so these
// checks see the file as it is shipped.
QString designFile() {
    return dataDir() + QStringLiteral("Design.ini");
}

// Keeps only the values of the DicTypes lines and drops the keys. Two keys with the same value
// therefore count once, and each check below only asks whether a type is listed at all.
QSet<QString> dictionaryValues() {
    QSet<QString> values;
    for (const profile::TNameValue &line :
         profile::readSection(designFile(), QStringLiteral("DicTypes")))
        values.insert(line.second);
    return values;
}

} // namespace

TEST(DesignSettings, DictionaryTypesCoverTheSeedAndTheShippedMappings) {
    const QSet<QString> values = dictionaryValues();
    // Every dictionary type of a new database.
    const QString seed = QString::fromUtf8(readFile(dataDir() + QStringLiteral("sql/seed.sql")));
    // Keeps the text between the first "insert into t_dic_type" and the next semicolon, which is
    // that single insert statement. If the seed has no such statement, the text is empty, nothing
    // matches, and the count check below fails.
    const QString types = seed.section(QStringLiteral("insert into t_dic_type"), 1, 1)
                              .section(QStringLiteral(";"), 0, 0);
    // Captures the lower-case code that follows a quoted braced value. For example, '{...}',
    // 'client_region' captures client_region. A code with digits or capitals would not match and
    // would not be counted.
    const QRegularExpression code(QStringLiteral("'\\{[^']*\\}', '([a-z_]+)'"));
    int seen = 0;
    for (const QRegularExpressionMatch &match : code.globalMatch(types)) {
        EXPECT_TRUE(values.contains(match.captured(1))) << match.captured(1).toStdString();
        ++seen;
    }
    // Pins the number of seed types. A type added to the seed, or a pattern that stops matching,
    // fails here rather than passing silently.
    EXPECT_EQ(seen, 17);
    // Every lookup list a shipped mapping names.
    const QDir profiles(dataDir() + QStringLiteral("Profiles"));
    const QRegularExpression sort(QStringLiteral("<Sort>([^<]+)</Sort>"));
    for (const QString &name : profiles.entryList({QStringLiteral("*.dm")}, QDir::Files)) {
        // Latin-1 maps each byte to one character, so non-ASCII captions cannot break the decode
        // and an ASCII Sort code reads exactly as written.
        const QString text = QString::fromLatin1(readFile(profiles.filePath(name)));
        for (const QRegularExpressionMatch &match : sort.globalMatch(text))
            EXPECT_TRUE(values.contains(match.captured(1)))
                << name.toStdString() << ": " << match.captured(1).toStdString();
    }
}

class DesignTemplates : public ConnectedServerTest {};

TEST_F(DesignTemplates, EveryExpressionTemplateRunsOnANewDatabase) {
    const QList<profile::TNameValue> templates =
        profile::readSection(designFile(), QStringLiteral("SQLFunctions"));
    // The two lookup templates checked at the end, plus at least one date format, make three.
    ASSERT_GE(templates.size(), 3);
    QStringList values;
    for (const profile::TNameValue &line : templates) {
        SCOPED_TRACE(line.second.toStdString());
        // replace() below substitutes every %s, so each template is held to exactly one column
        // slot.
        EXPECT_EQ(line.second.count(QStringLiteral("%s")), 1);
        values.append(line.second);
        // A date column for the formats, an id column for the lookups.
        const QString column = line.second.contains(QStringLiteral("dbo."))
                                   ? QStringLiteral("create_user_id")
                                   : QStringLiteral("create_date");
        // For example, dbo.getuser(%s) becomes dbo.getuser(create_user_id), while a template
        // without dbo. gets create_date.
        const QString expression = QString(line.second).replace(QStringLiteral("%s"), column);
        // Only that the select runs without throwing is checked. The column name also serves as
        // the alias, so the result column keeps the field's name.
        EXPECT_NO_THROW(
            selectRows(QStringLiteral("select %1 as %2 from t_employee").arg(expression, column)));
    }
    EXPECT_TRUE(values.contains(QStringLiteral("dbo.getuser(%s)")));
    EXPECT_TRUE(values.contains(QStringLiteral("dbo.getdic(%s)")));
}

TEST(FinanceDesigner, RefusesBadArguments) {
    struct TRun {
        QStringList Arguments;
        int ExitCode;
    };
    const QList<TRun> runs = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("a.dm"), QStringLiteral("b.dm")}, 2},
        {{QStringLiteral("/no/such/file.dm")}, 2},
    };
    for (const TRun &run : runs) {
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(QDir(binDir()).filePath(QStringLiteral("finance-designer")), run.Arguments);
        // Waits up to 30 seconds. A run that hangs or cannot start fails with its arguments, and
        // the ASSERT ends the loop, so no later runs are tried.
        ASSERT_TRUE(process.waitForFinished(30000)) << run.Arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), run.ExitCode) << run.Arguments.join(' ').toStdString();
    }
}
