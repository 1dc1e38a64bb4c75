// The statement rewrite of the compatibility layer, and the engine running
// the rewritten statements on a freshly created database.
#include "CmAPI.h"
#include "CmErrors.h"
#include "DatabaseSetup.h"
#include "SeededDatabaseTest.h"
#include "SqlCompat.h"
#include "SqliteEngine.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Input and Expected are UTF-8 statements, decoded with fromUtf8 before the rewrite is called.
struct RewriteCase {
    const char *Input;
    const char *Expected;
};

PRINT_CASE_BY(RewriteCase, Input)

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// Only log_date is in the date-time set, so only comparisons against that column turn day numbers
// into date-time text; other_date in a later case stays numeric.
TEST_P(RewriteTest, RewritesOnlyOutsideLiterals) {
    const QSet<QString> dateTimeColumns{QStringLiteral("log_date")};
    EXPECT_EQ(sqlcompat::rewrite(QString::fromUtf8(GetParam().Input), dateTimeColumns),
              QString::fromUtf8(GetParam().Expected));
}

// The cases cover dropping dbo and bracketed dbo prefixes, isnull to ifnull, + to || only beside a
// string literal (a + 1 stays), dropping N before literals, top moved to a trailing limit (also
// inside a subquery, before its closing parenthesis), quoting the convert type and datediff unit,
// day numbers to dates on either side of a comparison, missing from and into, tran to transaction,
// and collate nocase added to text columns that have no collate. Literals, line comments and
// double-quoted names stay untouched.
INSTANTIATE_TEST_SUITE_P(
    Constructs, RewriteTest,
    ::testing::Values(
        RewriteCase{"select dbo.getuser(create_user_id) as u from t",
                    "select getuser(create_user_id) as u from t"},
        RewriteCase{"select * from dbo.getdics('client_region')",
                    "select * from getdics('client_region')"},
        RewriteCase{"select [dbo].getdic(x) from t", "select getdic(x) from t"},
        RewriteCase{"select isnull(o.parent_id, '{6C9D}') from t_operation o",
                    "select ifnull(o.parent_id, '{6C9D}') from t_operation o"},
        RewriteCase{"select ISNULL (a,b) from t", "select ifnull (a,b) from t"},
        RewriteCase{"insert into t(a) values('isnull(x,y) dbo.z')",
                    "insert into t(a) values('isnull(x,y) dbo.z')"},
        RewriteCase{"select 'it''s dbo.x' + name from t", "select 'it''s dbo.x' || name from t"},
        RewriteCase{"select name + '%' from t where a + 1 > 2",
                    "select name || '%' from t where a + 1 > 2"},
        RewriteCase{"select N'中文' as a", "select '中文' as a"},
        RewriteCase{"select top 5 * from t order by a", "select * from t order by a limit 5"},
        RewriteCase{"select distinct top (3) a from t", "select distinct a from t limit 3"},
        RewriteCase{"select a from t where id in (select top 1 id from u order by d) and b = 1",
                    "select a from t where id in (select id from u order by d limit 1) and b = 1"},
        RewriteCase{"select convert(varchar(10), d, 120) from t",
                    "select convert_to('varchar(10)', d, 120) from t"},
        RewriteCase{"select datediff(day, a, b) from t", "select datediff('day', a, b) from t"},
        RewriteCase{"delete from t_log where log_date <= 45000.50",
                    "delete from t_log where log_date <= '2023-03-17 12:00:00'"},
        RewriteCase{"delete from t_log where 45000 > log_date",
                    "delete from t_log where '2023-03-17 00:00:00' > log_date"},
        RewriteCase{"delete from t where other_date <= 45000.50",
                    "delete from t where other_date <= 45000.50"},
        RewriteCase{"-- isnull(a,b)\nselect 1", "-- isnull(a,b)\nselect 1"},
        RewriteCase{"select \"dbo\" from t", "select \"dbo\" from t"},
        RewriteCase{
            "create table x(id uniqueidentifier primary key, name varchar(50), n int, t text)",
            "create table x(id uniqueidentifier collate nocase primary key, name varchar(50) "
            "collate nocase, n int, t text collate nocase)"},
        RewriteCase{"create table x(text varchar(10) collate binary)",
                    "create table x(text varchar(10) collate binary)"},
        RewriteCase{"delete t_log where id = '1'", "delete from t_log where id = '1'"},
        RewriteCase{"insert t_log(id) values('1'); delete from t",
                    "insert into t_log(id) values('1'); delete from t"},
        RewriteCase{"begin tran; commit tran", "begin transaction; commit transaction"},
        RewriteCase{"create table x(d datetime default getdate(), n int default 0)",
                    "create table x(d datetime default (getdate()), n int default 0)"},
        RewriteCase{"alter table x add memo varchar(20)",
                    "alter table x add memo varchar(20) collate nocase"}),
    // Named by the start of the statement, numbered to keep them apart.
    [](const ::testing::TestParamInfo<RewriteCase> &info) {
        // Input is cut after 32 bytes before caseNameText builds the name; the index suffix is
        // what keeps the generated names distinct.
        return testsupport::caseNameText(std::string(info.param.Input).substr(0, 32)) + "_" +
               std::to_string(info.index);
    });

// Same rewrite with the PostgreSQL dialect, where several constructs map differently from the
// embedded engine.
class PostgresRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(PostgresRewriteTest, RewritesOnlyOutsideLiterals) {
    const QSet<QString> dateTimeColumns{QStringLiteral("log_date")};
    EXPECT_EQ(sqlcompat::rewrite(QString::fromUtf8(GetParam().Input), dateTimeColumns,
                                 sqlcompat::TDialect::PostgreSql),
              QString::fromUtf8(GetParam().Expected));
}

// Here isnull becomes coalesce, bracketed, quoted and backticked names become lower-case
// double-quoted names, convert to a text type becomes cm_convert, convert to int or datetime
// becomes a cast (int as bigint, the style dropped), column types map to citext, ntext, tbit and
// tmoney with collate nocase removed, and getdate defaults stay unwrapped; the last case shows DDL
// inside a literal is left alone.
INSTANTIATE_TEST_SUITE_P(
    Constructs, PostgresRewriteTest,
    ::testing::Values(
        RewriteCase{"select isnull(remark, 'isnull(x)') from t",
                    "select coalesce(remark, 'isnull(x)') from t"},
        RewriteCase{"select left(name, 2) + '-' + right(code, 1) from t",
                    "select left(name, 2) || '-' || right(code, 1) from t"},
        RewriteCase{"select top 5 name from t where name = N'a + b'",
                    "select name from t where name = 'a + b' limit 5"},
        RewriteCase{"select [Name], \"Code\", `id` from [dbo].[t_employee]",
                    "select \"name\", \"code\", \"id\" from \"t_employee\""},
        RewriteCase{"select convert(varchar(10), log_date, 120) from t",
                    "select cm_convert('varchar(10)', log_date, 120) from t"},
        RewriteCase{"select convert(int, '12'), convert(datetime, x, 120) from t",
                    "select cast( '12' as bigint), cast( x as datetime) from t"},
        RewriteCase{"select datediff(day, a, b) from t", "select datediff('day', a, b) from t"},
        RewriteCase{"delete t_log where log_date <= 45000.5",
                    "delete from t_log where log_date <= '2023-03-17 12:00:00'"},
        RewriteCase{"create table t_x (id varchar(38) collate nocase primary key, memo text, "
                    "flag bit default 1, amount money, at datetime default getdate())",
                    "create table t_x (id citext primary key, memo ntext, flag tbit default 1, "
                    "amount tmoney, at datetime default getdate())"},
        RewriteCase{"alter table t add note nvarchar(20)", "alter table t add note citext"},
        RewriteCase{"select 'create table x (a varchar(9))' from t",
                    "select 'create table x (a varchar(9))' from t"}),
    [](const ::testing::TestParamInfo<RewriteCase> &info) {
        return testsupport::caseNameText(std::string(info.param.Input).substr(0, 32)) + "_" +
               std::to_string(info.index);
    });

// The schema mixes a table, a trigger and an index; the trigger body holds a semicolon inside a
// string, so splitting at that semicolon would leave trigger text behind.
TEST(SqlCompatTest, PostgresTablesFromTheEmbeddedSchema) {
    const QString schema = QStringLiteral(
        "create table t_a (\n    id varchar(38) collate nocase not null primary key,\n"
        "    on_date datetime default (datetime('now', 'localtime')),\n    ok bit not null\n);\n"
        "create trigger tr_a before delete on t_a\nwhen exists (select 1)\nbegin\n"
        "    select raise(abort, 'no; really');\nend;\ncreate index ix_a on t_a(ok);\n");
    // postgresTables keeps tables and indexes, maps column types and the datetime('now',
    // 'localtime') default to getdate(), and drops triggers.
    const QString tables = sqlcompat::postgresTables(schema);
    EXPECT_TRUE(tables.contains(QLatin1String("id citext not null primary key")))
        << tables.toStdString();
    EXPECT_TRUE(tables.contains(QLatin1String("on_date datetime default (getdate())")))
        << tables.toStdString();
    EXPECT_TRUE(tables.contains(QLatin1String("ok tbit not null"))) << tables.toStdString();
    EXPECT_TRUE(tables.contains(QLatin1String("create index ix_a on t_a(ok);")))
        << tables.toStdString();
    EXPECT_FALSE(tables.contains(QLatin1String("trigger"))) << tables.toStdString();
    EXPECT_FALSE(tables.contains(QLatin1String("raise"))) << tables.toStdString();
    // triggerNames finds the trigger by name even though postgresTables removed it from the table
    // text.
    EXPECT_EQ(sqlcompat::triggerNames(schema), QStringList{QStringLiteral("tr_a")});
}

// Every trigger of the embedded schema has its namesake in the PostgreSQL
// part, so that neither engine lacks a rule of the other.
TEST(SqlCompatTest, BothSchemasHaveTheSameTriggers) {
    // Both schema files are read from the source tree under data/sql.
    const QString dir = testsupport::sourceDir() + QStringLiteral("/data/sql/");
    QStringList embedded = sqlcompat::triggerNames(
        QString::fromUtf8(testsupport::readFile(dir + QStringLiteral("schema.sql"))));
    QStringList postgres = sqlcompat::triggerNames(
        QString::fromUtf8(testsupport::readFile(dir + QStringLiteral("schema-postgresql.sql"))));
    // Sorting makes the comparison independent of the order in which each file declares its
    // triggers.
    embedded.sort();
    postgres.sort();
    // Without this check two files with no triggers at all would pass the equality below.
    EXPECT_FALSE(embedded.isEmpty());
    EXPECT_EQ(embedded, postgres);
}

// Day 0 is 1900-01-01 00:00:00; for 2.25, two whole days give January 3 and the quarter day gives
// 6 hours, so 1900-01-03 06:00:00.
TEST(SqlCompatTest, DayNumbersUseTheServerScale) {
    EXPECT_EQ(sqlcompat::dayNumberToDateTime(0), QStringLiteral("1900-01-01 00:00:00"));
    EXPECT_EQ(sqlcompat::dayNumberToDateTime(2.25), QStringLiteral("1900-01-03 06:00:00"));
}

// firstKeyword skips leading spaces, a line comment and an opening parenthesis, and returns the
// keyword in lower case.
TEST(SqlCompatTest, FirstKeyword) {
    EXPECT_EQ(sqlcompat::firstKeyword(QStringLiteral("  -- x\n DELETE from t")),
              QStringLiteral("delete"));
    EXPECT_EQ(sqlcompat::firstKeyword(QStringLiteral("(select 1)")), QStringLiteral("select"));
}

// A seeded database of its own for each test.
class EngineTest : public testsupport::SeededDatabaseTest {
protected:
    // The base SetUp has already created and opened the seeded database, so prepareSchema runs on
    // an open connection.
    void SetUp() override {
        SeededDatabaseTest::SetUp();
        FDb.prepareSchema();
    }

    // An empty result gives an invalid QVariant instead of indexing into missing rows.
    QVariant scalar(const QString &sql) {
        const TDataPacket packet = FDb.run(sql);
        return packet.Rows.isEmpty() ? QVariant() : packet.Rows[0][0];
    }
};

// Each update on the admin row stores a value other than 0 or 1; -1 must read back as 1, the text
// False as false, and true as true, with the column reported as ftBoolean.
TEST_F(EngineTest, BitColumnsKeepZeroOrOne) {
    const QString admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
    FDb.run(QStringLiteral("update t_employee set activated = -1 where id = '%1'").arg(admin));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_employee where activated = 1")).toInt(),
              1);
    FDb.run(QStringLiteral("update t_employee set activated = 'False' where id = '%1'").arg(admin));
    // Only one employee row exists in the seed, as the left join below confirms, so this reads the
    // admin's value.
    EXPECT_EQ(scalar(QStringLiteral("select activated from t_employee")), QVariant(false));
    FDb.run(QStringLiteral("update t_employee set activated = 'true' where id = '%1'").arg(admin));
    const TDataPacket packet = FDb.run(QStringLiteral("select activated from t_employee"));
    EXPECT_EQ(packet.Columns[0].DataType, int(ftBoolean));
    EXPECT_EQ(packet.Rows[0][0], QVariant(true));
}

// A date without a time is stored and read back with 00:00:00, and the column is reported as
// ftDateTime.
TEST_F(EngineTest, DateOnlyValuesBecomeMidnight) {
    FDb.run(QStringLiteral(
        "insert into t_log(id, activity, log_date) values(newid(), 'a', '2024-02-03')"));
    const TDataPacket packet = FDb.run(QStringLiteral("select log_date from t_log"));
    EXPECT_EQ(packet.Columns[0].DataType, int(ftDateTime));
    EXPECT_EQ(packet.Rows[0][0].toString(), QStringLiteral("2024-02-03 00:00:00"));
}

// The seed holds the admin id in upper case and the dictionary code in lower case; both lookups
// match only because text comparison ignores case.
TEST_F(EngineTest, TextComparesWithoutCase) {
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_employee where id = "
                                    "'{5c9b7c8c-33cc-479f-8374-56a710bbfacf}'"))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_dic_type where code = 'CLIENT_REGION'"))
                  .toInt(),
              1);
}

// newid gives upper-case hex in braces, 8-4-4-4-12 digits, and getdate gives yyyy-MM-dd hh:mm:ss
// text.
TEST_F(EngineTest, ScalarFunctions) {
    const QString guid = scalar(QStringLiteral("select newid()")).toString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
            .match(guid)
            .hasMatch())
        << guid.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(scalar(QStringLiteral("select getdate()")).toString())
                    .hasMatch());
    EXPECT_EQ(scalar(QStringLiteral("select dbo.getuser('{5C9B7C8C-33CC-479F-8374-56A710BBFACF}')"))
                  .toString(),
              QStringLiteral("超级管理员"));
    EXPECT_EQ(
        scalar(QStringLiteral("select dbo.getdic(id) from t_dic where code = 'sex_2'")).toString(),
        QStringLiteral("女"));
    // An unknown user id gives no value rather than an empty name.
    EXPECT_FALSE(
        scalar(QStringLiteral("select dbo.getuser('{00000000-0000-0000-0000-000000000000}')"))
            .isValid());
    // len ignores trailing spaces, so 'ab  ' has length 2.
    EXPECT_EQ(scalar(QStringLiteral("select len('ab  ')")).toInt(), 2);
    // Style 120 with varchar(10) keeps the first ten characters, the date part only.
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(10), '2024-05-06 07:08:09', 120)"))
                  .toString(),
              QStringLiteral("2024-05-06"));
    // datediff counts day boundaries crossed, not full days: 23:00 on January 1 to 01:00 on
    // January 3 is 26 hours but crosses two boundaries, giving 2.
    EXPECT_EQ(
        scalar(QStringLiteral("select datediff(day, '2024-01-01 23:00:00', '2024-01-03 01:00:00')"))
            .toInt(),
        2);
    // Adding a month to January 31 clamps to the last day of February, the 29th in 2024.
    EXPECT_EQ(scalar(QStringLiteral("select dateadd(month, 1, '2024-01-31')")).toString(),
              QStringLiteral("2024-02-29 00:00:00"));
    EXPECT_EQ(scalar(QStringLiteral("select 'a' + 'b'")).toString(), QStringLiteral("ab"));
    EXPECT_EQ(scalar(QStringLiteral("select left('abcd', 2) + right('abcd', 1)")).toString(),
              QStringLiteral("abd"));
    // Positions count from 1 and the search starts at 4, so in abcabc the match for C is the c at
    // position 6, found regardless of case.
    EXPECT_EQ(scalar(QStringLiteral("select charindex('C', 'abcabc', 4)")).toInt(), 6);
    EXPECT_EQ(FDb.run(QStringLiteral("select e.name from t_employee e left join t_dic d on d.id = "
                                     "e.department_id"))
                  .Rows.size(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select top 1 name from t_employee")).toString(),
              QStringLiteral("超级管理员"));
}

// A table-valued function named without parentheses and arguments raises ECmError instead of
// running.
TEST_F(EngineTest, TableFunctionWithoutArgumentIsRefused) {
    EXPECT_THROW(FDb.run(QStringLiteral("select * from getmenus")), ECmError);
}

// Deleting a dictionary type that dictionary rows still refer to must fail with a message that
// mentions a column reference.
TEST_F(EngineTest, RefusedDeleteMentionsColumnReference) {
    try {
        FDb.run(QStringLiteral("delete from t_dic_type where code = 'sex'"));
        FAIL() << "delete of a referenced row succeeded";
    } catch (const ECmError &error) {
        EXPECT_TRUE(error.message().toLower().contains(QStringLiteral("column reference")))
            << error.message().toStdString();
    }
    // An insert that refers to nothing is refused too, but not as a reference.
    try {
        FDb.run(
            QStringLiteral("insert into t_dic(id, type_id, name) values(newid(), 'nope', 'x')"));
        FAIL() << "insert with a dangling reference succeeded";
    } catch (const ECmError &error) {
        // A dangling reference on insert also raises ECmError, but its message must not mention a
        // column reference.
        EXPECT_FALSE(error.message().toLower().contains(QStringLiteral("column reference")));
    }
}

// A table created at run time goes through the same rewrite, so its text columns ignore case, bit
// 5 reads as true, a date-only value becomes midnight, and the getdate default fills made.
TEST_F(EngineTest, CreatedTablesCompareWithoutCaseAndGetTriggers) {
    FDb.run(QStringLiteral("create table t_new(id uniqueidentifier primary key, name varchar(20), "
                           "ok bit, d datetime, made datetime default getdate())"));
    FDb.run(QStringLiteral(
        "insert into t_new(id, name, ok, d) values('{AA}', 'Abc', 5, '2024-01-02')"));
    const TDataPacket packet =
        FDb.run(QStringLiteral("select ok, d from t_new where id = '{aa}' and name = 'ABC'"));
    ASSERT_EQ(packet.Rows.size(), 1);
    EXPECT_EQ(packet.Rows[0][0], QVariant(true));
    EXPECT_EQ(packet.Rows[0][1].toString(), QStringLiteral("2024-01-02 00:00:00"));
    // 19 characters is the length of yyyy-MM-dd hh:mm:ss text, so the default produced a full
    // date-time.
    EXPECT_EQ(FDb.run(QStringLiteral("select made from t_new")).Rows[0][0].toString().size(), 19);
}

// The seed script fails on its second insert because t_missing does not exist; creation must throw
// and leave no database file behind.
TEST(DatabaseSetupTest, FailedCreationLeavesNothing) {
    QTemporaryDir root;
    QTemporaryDir scripts;
    testsupport::writeFile(scripts.filePath(QStringLiteral("schema.sql")),
                           "create table t_a(id int);");
    testsupport::writeFile(scripts.filePath(QStringLiteral("seed.sql")),
                           "insert into t_a values(1); insert into t_missing values(2);");
    dbsetup::setScriptFolder(scripts.path());
    const QString file = dbsetup::databaseFile(root.path(), QStringLiteral("broken"));
    // EXPECT_THROW does not end the test, so the script folder is still reset on the next line
    // when the expectation fails.
    EXPECT_THROW(dbsetup::ensureDatabase(root.path(), file), ECmError);
    dbsetup::setScriptFolder(QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    // The data folder holds no files at all, so no partial database or leftover file survives the
    // failed creation.
    EXPECT_TRUE(QDir(dbsetup::dataFolder(root.path())).entryList(QDir::Files).isEmpty());
}

// Empty names, path separators of either kind, a leading dot and a colon are each refused with
// ECmError.
TEST(DatabaseSetupTest, DatabaseNamesThatCannotBeFiles) {
    for (const char *name : {"", "../x", "a/b", "a\\b", ".hidden", "a:b"})
        EXPECT_THROW(dbsetup::databaseFile(QStringLiteral("/tmp"), QString::fromUtf8(name)),
                     ECmError)
            << name;
    // A valid name, including non-Latin text, maps to Data/<name>.db under the given root.
    EXPECT_EQ(dbsetup::databaseFile(QStringLiteral("/r"), QStringLiteral("财务")),
              QStringLiteral("/r/Data/财务.db"));
}

} // namespace
