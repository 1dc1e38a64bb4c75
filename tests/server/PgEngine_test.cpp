// The PostgreSQL engine: the same statements give the same rows, field types
// and refusals as on the embedded engine; a missing database is created from
// the same scripts; backup and restore through PostgreSQL's tools. Every test
// is skipped where PostgreSQL is not installed.
#include "CmAPI.h"
#include "CmErrors.h"
#include "DatabaseSetup.h"
#include "PgCluster.h"
#include "PgEngine.h"
#include "SqliteEngine.h"
#include "TestSupport.h"

#include <QAtomicInt>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Ids of rows the seed scripts put into both databases: t_employee has a row with Admin and t_dic
// one with Male. The refusal cases write them as %1, %2 and %3, and those markers are replaced
// before the statement runs.
const QString Admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
const QString AdminRole = QStringLiteral("{38A19D71-8722-5E3F-9FC4-4568A615BBC7}");
const QString Male = QStringLiteral("{8EE1D62C-C308-5EA8-A237-5DDFF1684D13}");

// A packet as text: the columns with their field types, then every row with
// the kind of each value, so that a number never passes for a text.
QStringList described(const TDataPacket &packet) {
    QStringList lines;
    QStringList header;
    for (const TDataColumn &column : packet.Columns)
        header << QStringLiteral("%1:%2").arg(column.Name.toLower()).arg(column.DataType);
    lines << header.join(QLatin1Char('|'));
    for (const TDataRow &row : packet.Rows) {
        QStringList cells;
        for (const QVariant &value : row) {
            // The tag comes from the QVariant's runtime type, so an integer 1, a double 1.0 and a
            // text "1" give "i:1", "f:1" and "s:1", which compare unequal. Any other type, dates
            // included, falls to "s:" through toString.
            switch (value.typeId()) {
            // An invalid QVariant is how a SQL null arrives here; it prints as "null", apart from
            // an empty text.
            case QMetaType::UnknownType:
                cells << QStringLiteral("null");
                break;
            case QMetaType::Bool:
                cells << QStringLiteral("b:") +
                             (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
                break;
            case QMetaType::LongLong:
                cells << QStringLiteral("i:") + value.toString();
                break;
            case QMetaType::Double:
                // Twelve significant digits absorb last-bit differences between the engines: 0.1 +
                // 0.2 (0.30000000000000004) prints as "0.3", and 3.0 prints as "3".
                cells << QStringLiteral("f:") + QString::number(value.toDouble(), 'g', 12);
                break;
            default:
                cells << QStringLiteral("s:") + value.toString();
                break;
            }
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// Gives each call a distinct number within the process, from 0 up, also across threads. With the
// process id it makes database names that parallel test processes and successive tests never
// share.
int databaseNumber() {
    static QAtomicInt counter;
    return counter.fetchAndAddOrdered(1);
}

// A seeded database on each engine for every test.
class BothEnginesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the test is skipped here, FName stays empty and FConnection null, so TearDown drops
        // nothing and releases nothing.
        SKIP_WITHOUT_POSTGRESQL();
        ASSERT_TRUE(FDir.isValid());
        // The script folder is process-wide. It is set before ensureDatabase so that the embedded
        // file is built from the same scripts that the PostgreSQL engine uses to create the
        // missing database in connect. TearDown resets it.
        dbsetup::setScriptFolder(testsupport::sourceDir() + QStringLiteral("/data/sql"));
        const QString file = dbsetup::databaseFile(FDir.path(), QStringLiteral("finance"));
        dbsetup::ensureDatabase(FDir.path(), file);
        FLite.open(file);
        FLite.prepareSchema();
        // For example finance_4711_3: the process id and then the counter, so no two tests use one
        // PostgreSQL database.
        FName = QStringLiteral("finance_%1_%2").arg(::getpid()).arg(databaseNumber());
        FEngine = std::make_unique<TPgEngine>(cluster()->connection());
        // The database does not exist yet, so this first connect makes the engine create and seed
        // it.
        FConnection = FEngine->connect(FDir.path(), FName);
        // run() is only on TPgConnection. The assertion stops the test if the engine hands out
        // another connection type.
        FPg = dynamic_cast<TPgConnection *>(FConnection.get());
        ASSERT_NE(FPg, nullptr);
    }
    void TearDown() override {
        // Order matters: the connection goes back and the engine is reset before the database is
        // dropped, so no session of this test still holds it.
        if (FConnection)
            FEngine->release(std::move(FConnection));
        FEngine.reset();
        if (!FName.isEmpty())
            cluster()->dropDatabase(FName);
        dbsetup::setScriptFolder(QString());
    }
    static testsupport::PgCluster *cluster() { return testsupport::PgCluster::shared(); }

    // Runs a statement on both engines.
    void onBoth(const QString &sql) {
        // The embedded engine runs first; if it throws, PostgreSQL never sees the statement.
        FLite.run(sql);
        FPg->run(sql);
    }

    // FDir holds the embedded database file and is also the folder argument passed to connect.
    QTemporaryDir FDir;
    TSqliteDatabase FLite;
    QString FName;
    std::unique_ptr<TPgEngine> FEngine;
    std::unique_ptr<TEngineConnection> FConnection;
    TPgConnection *FPg = nullptr;
};

struct StatementCase {
    const char *Name;
    const char *Sql;
    // The first row as "|"-joined texts; empty: only compared between engines.
    const char *FirstRow;
};

PRINT_CASE_BY_NAME(StatementCase)

class SameRowsTest : public BothEnginesTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(SameRowsTest, OnBothEngines) {
    // The fixtures use case on purpose. The employee is stored with code 'e1' but updated through
    // 'E1', and company names mix 'Alpha', 'beta' and 'Gamma'. The update only lands if text
    // compares without case, and the cases then query with yet other case. N'O''Neil' checks a
    // Unicode literal with a doubled quote.
    const QStringList fixtures = {
        QStringLiteral("insert into t_employee(id, name, code, birthday, activated, sex_id, pwd) "
                       "values ('{AAAAAAAA-0000-0000-0000-000000000001}', N'O''Neil', 'e1', "
                       "'1980-05-06', 1, '%1', 'x')")
            .arg(Male),
        QStringLiteral("insert into t_company(id, kind, name) values "
                       "('{CCCCCCCC-0000-0000-0000-000000000001}', 1, 'Alpha'), "
                       "('{CCCCCCCC-0000-0000-0000-000000000002}', 1, 'beta'), "
                       "('{CCCCCCCC-0000-0000-0000-000000000003}', 2, 'Gamma')"),
        QStringLiteral("update t_employee set remark = null, sys_user = 1 where code = 'E1'")};
    for (const QString &sql : fixtures)
        onBoth(sql);
    // Every case runs on both engines with identical fixtures, so any difference comes from the
    // engines alone.
    const QString sql = QString::fromUtf8(GetParam().Sql);
    const TDataPacket lite = FLite.run(sql);
    const TDataPacket pg = FPg->run(sql);
    // described compares kinds as well as values, so an engine that returns a number as text fails
    // even when it prints the same.
    EXPECT_EQ(described(pg), described(lite)) << sql.toStdString();
    // An empty FirstRow (its first char is the terminating zero) skips the fixed check; then only
    // agreement between the engines is tested.
    if (*GetParam().FirstRow) {
        ASSERT_FALSE(lite.Rows.isEmpty());
        QStringList first;
        // Values are joined through toString, so a null becomes an empty cell and a bit reads
        // "true". In NullsAndNumbers, null remark, ordering 2 and 2 × 1.5 give "|2|3".
        for (const QVariant &value : lite.Rows[0])
            first << value.toString();
        EXPECT_EQ(first.join(QLatin1Char('|')), QString::fromUtf8(GetParam().FirstRow));
    }
}

// Worked expectations: 'AL%' matches only Alpha among Alpha, beta and Gamma, giving 1. TopN sorts
// without case, so Alpha comes first. 2024 is a leap year, so January 1 to March 1 is 31 + 29 = 60
// days. len('abc  ') drops trailing spaces, giving 3. charindex finds 'B' in 'abc' at 2 without
// case. A braced newid is 38 characters long. LiteralsUntouched checks that words inside a string
// literal are not rewritten.
INSTANTIATE_TEST_SUITE_P(
    Statements, SameRowsTest,
    ::testing::Values(
        StatementCase{"SeededTypes",
                      "select code, name, enabled, ordering from t_dic_type order by ordering",
                      "client_region|客户区域|true|1"},
        StatementCase{"TextWithoutCase",
                      "select name from t_employee where code = 'E1' and "
                      "id = '{aaaaaaaa-0000-0000-0000-000000000001}'",
                      "O'Neil"},
        StatementCase{"LikeWithoutCase",
                      "select count(*) as n from t_company where name like 'AL%'", "1"},
        StatementCase{"DateTimeAndBits",
                      "select birthday, activated, sys_user from t_employee where code = 'e1'",
                      "1980-05-06 00:00:00|true|true"},
        StatementCase{"IsnullAndPlus",
                      "select isnull(remark, 'none') + '-' + name as t from t_employee "
                      "where code = 'e1'",
                      "none-O'Neil"},
        StatementCase{"TopN", "select top 2 name from t_company order by name", "Alpha"},
        StatementCase{
            "TopInSubSelect",
            "select count(*) as n from (select top (1) id from t_company order by name) x", "1"},
        StatementCase{"BracketedNames",
                      "select [name], [Code] from [dbo].[t_employee] where [code] = 'e1'",
                      "O'Neil|e1"},
        StatementCase{"LiteralsUntouched", "select 'isnull(a) + [x] top 5 N''y''' as t",
                      "isnull(a) + [x] top 5 N'y'"},
        StatementCase{"UnicodeLiteral", "select code from t_employee where name = N'o''neil'",
                      "e1"},
        StatementCase{"UserAndDictionaryNames",
                      "select dbo.getuser('{5C9B7C8C-33CC-479F-8374-56A710BBFACF}') as u, "
                      "dbo.getdic('{8ee1d62c-c308-5ea8-a237-5ddff1684d13}') as d",
                      "超级管理员|男"},
        StatementCase{"Menus",
                      "select id, code, name, parent_id, ordering from "
                      "getmenus('{5C9B7C8C-33CC-479F-8374-56A710BBFACF}')",
                      ""},
        StatementCase{"Rights",
                      "select code, operation_right from "
                      "rights_of_user('{5C9B7C8C-33CC-479F-8374-56A710BBFACF}')",
                      ""},
        StatementCase{"DictionaryTree", "select * from getdics('sex')", ""},
        StatementCase{"Companies", "select name from dbo.getcompanys(1)", "Alpha"},
        StatementCase{"Convert",
                      "select convert(varchar(10), birthday, 120) as a, "
                      "convert(varchar(8), birthday, 112) as b from t_employee where code = 'e1'",
                      "1980-05-06|19800506"},
        StatementCase{"DateFunctions",
                      "select datediff(day, '2024-01-01', '2024-03-01') as a, year(birthday) as "
                      "b, month(birthday) as c, datepart(dd, birthday) as d from t_employee "
                      "where code = 'e1'",
                      "60|1980|5|6"},
        StatementCase{"TextFunctions",
                      "select len('abc  ') as a, charindex('B', 'abc') as b, "
                      "left('abcdef', 2) as c, right('abcdef', 3) as d, len(newid()) as e",
                      "3|2|ab|def|38"},
        StatementCase{
            "DayNumbers",
            "select count(*) as n from t_employee where birthday <= 45000.5 and code = 'e1'", "1"},
        StatementCase{"Getdate",
                      "select count(*) as n from t_dic_type where create_date <= getdate()", "17"},
        StatementCase{"Join",
                      "select e.name, d.name as sex from t_employee e left join t_dic d on "
                      "d.id = e.sex_id where e.code = 'e1'",
                      "O'Neil|男"},
        StatementCase{"NullsAndNumbers",
                      "select remark, ordering, ordering * 1.5 as f from t_dic_type "
                      "where code = 'bru_region'",
                      "|2|3"}),
    testsupport::CaseName());

// Expected is a piece of the error text that both engines must contain, not the whole message.
struct RefusalCase {
    const char *Name;
    const char *Sql;
    const char *Expected;
};

PRINT_CASE_BY_NAME(RefusalCase)

class SameRefusalsTest : public BothEnginesTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SameRefusalsTest, OnBothEngines) {
    // Adds an employee that refers to the seeded Male entry on both engines, so deleting that
    // entry has a reference to refuse.
    onBoth(QStringLiteral("insert into t_employee(id, name, sex_id) values "
                          "('{AAAAAAAA-0000-0000-0000-000000000002}', 'x', '%1')")
               .arg(Male));
    // For example, RoleStillHeld becomes a delete of the role whose id is AdminRole.
    const QString sql = QString::fromUtf8(GetParam().Sql)
                            .replace(QLatin1String("%1"), Admin)
                            .replace(QLatin1String("%2"), AdminRole)
                            .replace(QLatin1String("%3"), Male);
    // Each engine runs the statement on its own. The two failure texts are checked by substring
    // below, so each engine's own wording around the expected piece passes.
    const QString lite = testsupport::errorOf([&] { FLite.run(sql); });
    const QString pg = testsupport::errorOf([&] { FPg->run(sql); });
    EXPECT_TRUE(lite.contains(QLatin1String(GetParam().Expected))) << lite.toStdString();
    EXPECT_TRUE(pg.contains(QLatin1String(GetParam().Expected))) << pg.toStdString();
    // Nothing of a refused statement stays.
    EXPECT_EQ(FPg->run(QStringLiteral("select count(*) from t_role")).Rows[0][0].toInt(), 1);
    // Only PostgreSQL is checked afterwards: the role count still 1 and the Male entry still
    // present show that the refused delete left nothing behind.
    EXPECT_EQ(FPg->run(QStringLiteral("select count(*) from t_dic where id = '%1'").arg(Male))
                  .Rows[0][0]
                  .toInt(),
              1);
}

// UnknownTable expects only the table name, which both engines' messages include. The delete cases
// expect the same reference text from both.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SameRefusalsTest,
    ::testing::Values(
        RefusalCase{"RoleStillHeld", "delete from t_role where id = '%2'", "COLUMN REFERENCE"},
        RefusalCase{"EmployeeStillHoldsRoles", "delete t_employee where id = '%1'",
                    "COLUMN REFERENCE"},
        RefusalCase{"EntryStillReferred", "delete from t_dic where id = '%3'", "COLUMN REFERENCE"},
        RefusalCase{"ReferenceToNothing",
                    "insert into t_dic(id, type_id, name) values ('{X}', '{NOTHING}', 'x')",
                    "COLUMN FOREIGN KEY"},
        RefusalCase{"UnknownTable", "select * from t_nothing", "t_nothing"}),
    testsupport::CaseName());

// The tables of a new PostgreSQL database are those of schema.sql, column by
// column, with the same field types.
TEST_F(BothEnginesTest, SchemaMatchesTheEmbeddedOne) {
    // sqlite_schema lists the embedded tables; names starting with sqlite_ belong to the engine
    // itself and are left out.
    const TDataPacket tables = FLite.run(QStringLiteral(
        "select name from sqlite_schema where type = 'table' and name not like 'sqlite_%' "
        "order by name"));
    // More than 20 tables guards against an empty or partial embedded schema, which would let the
    // loop pass without comparing anything.
    ASSERT_GT(tables.Rows.size(), 20);
    for (const TDataRow &row : tables.Rows) {
        // 'where 1 = 0' returns no rows, so described yields only the header line: column names
        // and field types.
        const QString sql = QStringLiteral("select * from %1 where 1 = 0").arg(row[0].toString());
        EXPECT_EQ(described(FPg->run(sql)), described(FLite.run(sql))) << sql.toStdString();
    }
}

// Tables a client creates later are text-without-case, bits and date-times
// as in the schema.
TEST_F(BothEnginesTest, TablesCreatedThroughTheServiceBehaveAlike) {
    // bit, datetime with a getdate() default, and money are the types a table created later must
    // get as in the schema.
    onBoth(QStringLiteral("create table t_extra (id varchar(38) primary key, memo text, "
                          "flag bit default 0, at datetime default getdate(), amount money)"));
    onBoth(QStringLiteral("insert into t_extra(id, memo, flag, at, amount) "
                          "values ('AB', 'Memo', 0, '2024-02-03', 12.5)"));
    // flag is set to -1, then read back as true and matched by flag = 1 below, on both engines.
    onBoth(QStringLiteral("update t_extra set flag = -1"));
    // Lookups in other case ('ab', 'MEMO') still find the row, which shows text compares without
    // case in the new table too.
    const QString sql = QStringLiteral("select id, memo, flag, at, amount from t_extra "
                                       "where id = 'ab' and memo = 'MEMO' and flag = 1");
    const QStringList lite = described(FLite.run(sql));
    EXPECT_EQ(described(FPg->run(sql)), lite);
    // A header plus exactly one row. The amount arrives as a double ("f:12.5") and the date as
    // text with a zero time.
    ASSERT_EQ(lite.size(), 2);
    EXPECT_EQ(lite[1], QStringLiteral("s:AB|s:Memo|b:true|s:2024-02-03 00:00:00|f:12.5"));
}

// "+" between two text columns joins them on PostgreSQL (the embedded engine
// cannot tell texts from numbers there and adds).
TEST_F(BothEnginesTest, PlusBetweenTwoTextColumnsJoinsThemOnPostgres) {
    // The result is code and name joined with no separator. The embedded engine is not asked,
    // since its "+" would add.
    EXPECT_EQ(
        FPg->run(
               QStringLiteral("select code + name as t from t_employee where id = '%1'").arg(Admin))
            .Rows.value(0)
            .value(0)
            .toString(),
        QStringLiteral("admin超级管理员"));
}

// A session sees the field types of a table another session created after it
// started, also behind the rows of a statement before it.
TEST_F(BothEnginesTest, TablesOfOtherSessionsKeepTheirFieldTypes) {
    // The second session already runs a statement before t_later is created through FPg. So what
    // it returns afterwards must cover a table that did not exist when it started.
    std::unique_ptr<TEngineConnection> other = FEngine->connect(FDir.path(), FName);
    auto &second = dynamic_cast<TPgConnection &>(*other);
    second.run(QStringLiteral("select count(*) from t_log"));
    FPg->run(QStringLiteral("create table t_later (id int, flag bit, at datetime)"));
    FPg->run(QStringLiteral("insert into t_later values (1, 1, '2024-05-06')"));
    // Two statements in one call: the packet holds only the last select. Its flag and at columns
    // must come back as ftBoolean and ftDateTime, with a true bit and a date-time text.
    const TDataPacket packet = second.run(QStringLiteral(
        "select code from t_dic_type where code = 'sex'; select flag, at from t_later"));
    EXPECT_EQ(described(packet),
              QStringList({QStringLiteral("flag:%1|at:%2").arg(int(ftBoolean)).arg(int(ftDateTime)),
                           QStringLiteral("b:true|s:2024-05-06 00:00:00")}));
    FEngine->release(std::move(other));
}

// The update runs first and the select sees it, so the packet holds the select's row with remark
// 'r'.
TEST_F(BothEnginesTest, BatchesHandOverTheRowsOfTheLastSelect) {
    const QString sql = QStringLiteral("update t_dic_type set remark = 'r' where code = 'sex'; "
                                       "select code, remark from t_dic_type where code = 'sex'");
    const QStringList lite = described(FLite.run(sql));
    EXPECT_EQ(described(FPg->run(sql)), lite);
    EXPECT_EQ(lite.value(1), QStringLiteral("s:sex|s:r"));
}

TEST_F(BothEnginesTest, LongSelectsGiveTheSameRowsInsideAndOutsideTransactions) {
    // The recursive query gives 12345 rows in descending order, so row 1 is i = 12345. With the
    // header line that makes 12346 lines.
    const QString many =
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                       "where i < 12345) select i, 'r' || i as t from n order by i desc");
    const QStringList lite = described(FLite.run(many));
    ASSERT_EQ(lite.size(), 12346);
    EXPECT_EQ(lite.value(1), QStringLiteral("i:12345|s:r12345"));
    EXPECT_EQ(described(FPg->run(many)), lite);
    // The same rows come back inside an explicit transaction. It is then rolled back so the later
    // steps run outside it again.
    FPg->run(QStringLiteral("begin tran"));
    EXPECT_EQ(described(FPg->run(many)), lite);
    FPg->run(QStringLiteral("rollback"));

    // A select that fails after many rows leaves the connection as it was.
    const QString error = testsupport::errorOf([&] {
        // i = 5000 divides by zero after 4999 rows were produced, so the failure comes partway
        // through the result.
        FPg->run(QStringLiteral("select i, 1 / (5000 - i) from generate_series(1, 6000) i"));
    });
    EXPECT_TRUE(error.contains(QLatin1String("division by zero"))) << error.toStdString();
    // A select that makes a table.
    FPg->run(QStringLiteral("select code into t_codes from t_dic_type where code = 'sex'"));
    // The select-into creates t_codes holding the one 'sex' row. Reading it, and then the long
    // select again, shows the connection still works after the failed select.
    EXPECT_EQ(described(FPg->run(QStringLiteral("select code from t_codes"))).value(1),
              QStringLiteral("s:sex"));
    EXPECT_EQ(described(FPg->run(many)), lite);
}

TEST_F(BothEnginesTest, InterruptedStatementFailsWithTheReason) {
    // The check hands back a reason text. The running statement is then ended, and the error must
    // be exactly that text.
    FPg->setInterruptCheck([] { return QStringLiteral("客户端已断开"); });
    EXPECT_EQ(testsupport::errorOf([&] { FPg->run(QStringLiteral("select pg_sleep(30)")); }),
              QStringLiteral("客户端已断开"));
    // With nullptr the check is cleared, and the same connection runs statements normally again.
    FPg->setInterruptCheck(nullptr);
    EXPECT_EQ(FPg->run(QStringLiteral("select 1 as one")).Rows.value(0).value(0).toInt(), 1);
}

TEST_F(BothEnginesTest, ConnectionGoesBackCleanToThePool) {
    // The connection goes back with an open transaction holding an uncommitted insert, and with a
    // temp table.
    FPg->run(QStringLiteral("begin tran; insert into t_log(id, activity) values ('{L}', 'x')"));
    FPg->run(QStringLiteral("create temp table scratch(a int)"));
    FEngine->release(std::move(FConnection));
    // The next connection handed out must see neither the insert nor the temp table.
    FConnection = FEngine->connect(FDir.path(), FName);
    FPg = dynamic_cast<TPgConnection *>(FConnection.get());
    EXPECT_EQ(
        FPg->run(QStringLiteral("select count(*) from t_log where id = '{L}'")).Rows[0][0].toInt(),
        0);
    EXPECT_FALSE(
        testsupport::errorOf([&] { FPg->run(QStringLiteral("select * from scratch")); }).isEmpty());
}

// ---------------------------------------------------------------- the engine alone

class PgEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unlike BothEnginesTest, no database is made here. Each test connects itself, and its
        // first connect creates the database.
        SKIP_WITHOUT_POSTGRESQL();
        dbsetup::setScriptFolder(testsupport::sourceDir() + QStringLiteral("/data/sql"));
        FName = QStringLiteral("engine_%1_%2").arg(::getpid()).arg(databaseNumber());
    }
    void TearDown() override {
        // The drop happens only when started() gives a cluster; a null result skips it.
        if (!FName.isEmpty() && testsupport::PgCluster::started())
            testsupport::PgCluster::started()->dropDatabase(FName);
        dbsetup::setScriptFolder(QString());
    }
    static testsupport::PgCluster *cluster() { return testsupport::PgCluster::shared(); }

    QTemporaryDir FDir;
    QString FName;
};

TEST_F(PgEngineTest, MissingDatabaseIsCreatedOnceWhileSeveralServersStart) {
    // Two engines on one cluster, each racing to create the same missing database.
    TPgEngine first(cluster()->connection());
    TPgEngine second(cluster()->connection());
    // The database is missing at first, so both connects below must create it.
    EXPECT_FALSE(first.exists(FDir.path(), FName));
    // Two engines (as two servers would) take their first connection at once.
    QString errors;
    // This thread connects and releases at the same time as the main thread below.
    QThread *other = QThread::create([&] {
        errors += testsupport::errorOf([&] { second.release(second.connect(FDir.path(), FName)); });
    });
    other->start();
    errors += testsupport::errorOf([&] { first.release(first.connect(FDir.path(), FName)); });
    // The thread is waited for before errors is read and before the engines go out of scope, since
    // its lambda holds references to both.
    other->wait();
    delete other;
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_TRUE(first.exists(FDir.path(), FName));
    // Exactly one employee shows the seed scripts ran once, not twice. In the next check '_' is a
    // LIKE wildcard, so the pattern matches any name of FName followed by at least one character,
    // but not FName itself.
    EXPECT_EQ(cluster()->psql(QStringLiteral("select count(*) from t_employee"), FName),
              QStringLiteral("1"));
    // No database of the attempts is left behind.
    EXPECT_EQ(cluster()->psql(QStringLiteral("select count(*) from pg_database where datname "
                                             "like '%1_%'")
                                  .arg(FName)),
              QStringLiteral("0"));
}

TEST_F(PgEngineTest, EndlessStatementEndsAtTheTimeLimit) {
    TEngineLimits limits;
    // A 200 ms limit against a 30 s sleep: the statement must fail with the time-limit message.
    limits.StatementTimeoutMs = 200;
    TPgEngine engine(cluster()->connection(), limits);
    std::unique_ptr<TEngineConnection> connection = engine.connect(FDir.path(), FName);
    const QString error = testsupport::errorOf([&] {
        dynamic_cast<TPgConnection &>(*connection).run(QStringLiteral("select pg_sleep(30)"));
    });
    EXPECT_TRUE(error.contains(QStringLiteral("执行时限"))) << error.toStdString();
    engine.release(std::move(connection));
}

TEST_F(PgEngineTest, RoleThatMayNotCreateDatabasesIsToldWhatToDo) {
    // The role behind "nocreate" cannot create databases, so creating the missing one fails. The
    // message must name CREATEDB and give the createdb command with that role as owner (-O) and
    // the database name.
    TPgEngine engine(cluster()->connection(QStringLiteral("nocreate")));
    const QString error =
        testsupport::errorOf([&] { engine.release(engine.connect(FDir.path(), FName)); });
    EXPECT_TRUE(error.contains(QLatin1String("CREATEDB"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("createdb -O nocreate %1").arg(FName)))
        << error.toStdString();
}

TEST_F(PgEngineTest, UnreachableServerIsAClearError) {
    // The host is the cluster's socket folder, but nothing listens on port 1 there. connect must
    // fail with the fixed opening of the message.
    TPgEngine engine(QStringLiteral("host=%1 port=1 user=finance").arg(cluster()->socketFolder()));
    const QString error =
        testsupport::errorOf([&] { engine.release(engine.connect(FDir.path(), FName)); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法连接 PostgreSQL 数据库")))
        << error.toStdString();
}

TEST(PgConnectionSettingTest, PasswordsStayOutOfTheConfiguration) {
    // A setting carrying a password is refused, in key=value form or as a URI; the key=value
    // refusal points to .pgpass.
    EXPECT_TRUE(testsupport::errorOf([] {
                    TPgEngine::checkConnectionSetting(QStringLiteral("host=db user=u password=x"));
                }).contains(QLatin1String(".pgpass")));
    EXPECT_FALSE(testsupport::errorOf([] {
                     TPgEngine::checkConnectionSetting(
                         QStringLiteral("postgresql://u:secret@db/finance"));
                 }).isEmpty());
    // Without a password, a key=value setting and a bare word are both accepted.
    EXPECT_TRUE(testsupport::errorOf([] {
                    TPgEngine::checkConnectionSetting(QStringLiteral("host=db port=5432 user=u"));
                }).isEmpty());
    EXPECT_TRUE(testsupport::errorOf([] {
                    TPgEngine::checkConnectionSetting(QStringLiteral("finance"));
                }).isEmpty());
    // A bare word is taken as a service name. The database name is appended quoted, with a quote
    // inside escaped by a backslash: o'db gives dbname='o\'db'.
    TPgEngine engine(QStringLiteral("finance"));
    EXPECT_TRUE(
        engine.connectionString(QStringLiteral("db")).contains(QLatin1String("service='finance'")));
    EXPECT_TRUE(
        engine.connectionString(QStringLiteral("o'db")).endsWith(QLatin1String("dbname='o\\'db'")));
}

TEST_F(PgEngineTest, BackupAndRestoreAsAWhole) {
    TPgEngine engine(cluster()->connection());
    // runOn opens a connection for each statement and releases it, so no session of the test stays
    // open across backup and restore.
    auto runOn = [&](const QString &sql) {
        std::unique_ptr<TEngineConnection> connection = engine.connect(FDir.path(), FName);
        const TDataPacket packet = dynamic_cast<TPgConnection &>(*connection).run(sql);
        engine.release(std::move(connection));
        return packet;
    };
    auto logRows = [&] {
        return runOn(QStringLiteral("select count(*) from t_log")).Rows[0][0].toInt();
    };
    // One row goes in before the backup and one after, so a restore shows as the count dropping
    // from 2 to 1.
    runOn(QStringLiteral("insert into t_log(id, activity) values ('{B1}', 'before')"));
    const QString file = FDir.filePath(QStringLiteral("finance.bak"));
    engine.backup(FDir.path(), FName, file);
    runOn(QStringLiteral("insert into t_log(id, activity) values ('{B2}', 'after')"));
    ASSERT_EQ(logRows(), 2);

    // A file that is no backup of this system is refused and changes nothing.
    const QString junk = FDir.filePath(QStringLiteral("junk.bak"));
    ASSERT_TRUE(testsupport::writeFile(junk, "not a backup"));
    // The junk file fails to restore and the count stays 2.
    EXPECT_FALSE(testsupport::errorOf([&] { engine.restore(FDir.path(), FName, junk); }).isEmpty());
    EXPECT_EQ(logRows(), 2);

    // Refused while a session uses the database.
    {
        // While this connection is held, restore refuses with the in-use message. The connection
        // is released before the real restore.
        std::unique_ptr<TEngineConnection> held = engine.connect(FDir.path(), FName);
        EXPECT_TRUE(testsupport::errorOf([&] {
                        engine.restore(FDir.path(), FName, file);
                    }).contains(QStringLiteral("正在使用数据库")));
        engine.release(std::move(held));
    }
    EXPECT_EQ(logRows(), 2);

    // Restoring brings back the backed-up state: only the 'before' row.
    engine.restore(FDir.path(), FName, file);
    EXPECT_EQ(logRows(), 1);
    EXPECT_EQ(runOn(QStringLiteral("select activity from t_log")).Rows[0][0].toString(),
              QStringLiteral("before"));
    // No extra database named FName followed by more characters is left behind by the restore.
    EXPECT_EQ(cluster()->psql(QStringLiteral("select count(*) from pg_database where datname "
                                             "like '%1_%'")
                                  .arg(FName)),
              QStringLiteral("0"));
}

} // namespace
