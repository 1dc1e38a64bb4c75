// Engine connections against statements a hostile or careless client sends:
// each gets a clear error and the connection goes on serving.
#include "CmAPI.h"
#include "DatabaseSetup.h"
#include "SeededDatabaseTest.h"
#include "ServerMethodsUnit.h"
#include "SqliteDataEngine.h"
#include "SqliteEngine.h"
#include "SqliteFunctions.h"
#include "TestSupport.h"
#include "dataservice/DataFrame.h"

#include <QCborArray>
#include <QCborValue>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using testsupport::errorOf;

class HardenedEngineTest : public testsupport::SeededDatabaseTest {
protected:
    // The connection still answers after whatever went before.
    void expectServing() {
        // The seeded database holds exactly one employee, so a count of 1 shows the connection
        // still runs queries correctly.
        EXPECT_EQ(FDb.run(QStringLiteral("select count(*) from t_employee")).Rows[0][0].toInt(), 1);
    }
    QString path(const QString &name) const { return FDir.filePath(name); }
};

// One refusal case: Name labels the test, and Says is text the error message must contain.
struct TRefusal {
    const char *Name;
    const char *Sql; // %1: a folder the server could write to
    const char *Says;
};

PRINT_CASE_BY_NAME(TRefusal)

class RefusedStatementTest : public HardenedEngineTest,
                             public ::testing::WithParamInterface<TRefusal> {};

TEST_P(RefusedStatementTest, GetsAClearErrorAndLeavesNothingBehind) {
    // %1 becomes the test's own folder, so a statement that got through would leave copy.db or
    // other.db there.
    const QString sql = QString::fromUtf8(GetParam().Sql).arg(FDir.path());
    const QString error = errorOf([&] { FDb.run(sql); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().Says))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy.db"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.db"))));
    expectServing();
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedStatementTest,
    ::testing::Values(
        TRefusal{"TokenizerAddress", "select fts3_tokenizer('simple')", "fts3_tokenizer"},
        TRefusal{"TokenizerRegistration", "select fts3_tokenizer('mine', x'4141414141414141')",
                 "fts3_tokenizer"},
        TRefusal{"AttachFile", "attach '%1/other.db' as other", "ATTACH"},
        TRefusal{"AttachComputedName", "attach '%1/oth' || 'er.db' as other", "ATTACH"},
        TRefusal{"VacuumInto", "vacuum into '%1/copy.db'", "VACUUM INTO"},
        TRefusal{"WritableSchemaOn", "pragma writable_schema = 1", "writable_schema"},
        TRefusal{"WritableSchemaRead", "pragma writable_schema", "writable_schema"},
        TRefusal{"JournalModeOff", "pragma journal_mode = off", "journal_mode"},
        TRefusal{"ForeignKeysOff", "pragma main.foreign_keys = 0", "foreign_keys"},
        TRefusal{"SchemaVersionWrite", "pragma schema_version = 1", "schema_version"},
        TRefusal{"HugeBlob", "select zeroblob(200000000)", "长度上限"},
        TRefusal{"HugeText", "select hex(zeroblob(40000000))", "长度上限"}),
    testsupport::CaseName());

TEST_F(HardenedEngineTest, HarmlessMaintenanceAndReadingPragmasStayAllowed) {
    for (const char *sql : {"vacuum", "pragma table_info(t_log)", "pragma integrity_check",
                            "pragma journal_mode", "pragma foreign_keys"})
        EXPECT_TRUE(errorOf([&] { FDb.run(QString::fromUtf8(sql)); }).isEmpty()) << sql;
    // Foreign keys still read 1, so enforcement is on.
    EXPECT_EQ(FDb.run(QStringLiteral("pragma foreign_keys")).Rows[0][0].toInt(), 1);
    expectServing();
}

TEST_F(HardenedEngineTest, StatementWithANulCharacterIsRefused) {
    // "select 1;" is nine characters, so the NUL is the tenth character, which the message must
    // name.
    const QString sql = QStringLiteral("select 1;") + QChar(u'\0') + QStringLiteral("select 2");
    const QString error = errorOf([&] { FDb.run(sql); });
    EXPECT_TRUE(error.contains(QStringLiteral("NUL"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("第 10 个字符"))) << error.toStdString();
    expectServing();
}

// The recursive query has no end condition; it stops only when the engine stops it.
const QString Endless = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                       "from n) select count(*) from n");

TEST_F(HardenedEngineTest, EndlessStatementEndsAtTheTimeLimit) {
    TEngineLimits limits;
    // The message must name the 200 millisecond limit that was set.
    limits.StatementTimeoutMs = 200;
    FDb.setLimits(limits);
    const QString error = errorOf([&] { FDb.run(Endless); });
    EXPECT_TRUE(error.contains(QStringLiteral("200 毫秒"))) << error.toStdString();
    expectServing();
}

TEST_F(HardenedEngineTest, InterruptCheckStopsRunningAndWaitingStatements) {
    std::atomic_int looks{0};
    // The check returns an empty string to let work go on. After more than 50 calls it returns a
    // message, and that message becomes the statement's error.
    FDb.setInterruptCheck(
        [&] { return ++looks > 50 ? QStringLiteral("stop requested") : QString(); });
    EXPECT_EQ(errorOf([&] { FDb.run(Endless); }), QStringLiteral("stop requested"));
    looks = 0;
    expectServing();

    // A statement waiting for another connection's write lock is stopped too,
    // instead of waiting out the busy timeout.
    TSqliteDatabase holder;
    holder.open(FFile);
    holder.run(QStringLiteral("begin immediate"));
    looks = 0;
    EXPECT_EQ(errorOf([&] {
                  FDb.run(QStringLiteral("insert into t_log(id, activity) values(newid(), 'x')"));
              }),
              QStringLiteral("stop requested"));
    // The lock is released and the check removed before the last insert, which must then succeed.
    holder.run(QStringLiteral("rollback"));
    FDb.setInterruptCheck(nullptr);
    FDb.run(QStringLiteral("insert into t_log(id, activity) values(newid(), 'x')"));
}

// A connection whose statement was stopped, handed to the next session (a new
// check), does the server's own work in full: the reason to stop is not kept.
TEST_F(HardenedEngineTest, ConnectionForgetsTheReasonItsLastStatementStopped) {
    // Every call of this check asks to stop, so the endless query fails with its message.
    FDb.setInterruptCheck([] { return QStringLiteral("client gone"); });
    EXPECT_EQ(errorOf([&] { FDb.run(Endless); }), QStringLiteral("client gone"));
    FDb.setInterruptCheck(nullptr);
    EXPECT_EQ(errorOf([&] {
                  // With the check removed, a script that inserts 5000 rows and prepareSchema must
                  // both finish with no error.
                  FDb.runScript(QStringLiteral(
                      "create table t_extra(id int, paid bit); "
                      "insert into t_extra with recursive n(i) as (select 1 union all select "
                      "i + 1 from n where i < 5000) select i, i % 2 from n;"));
                  FDb.prepareSchema();
              }),
              QString());
    EXPECT_EQ(FDb.run(QStringLiteral("select count(*) from t_extra")).Rows[0][0].toInt(), 5000);
    // prepareSchema must have added two triggers for the bit column paid of t_extra.
    EXPECT_EQ(FDb.run(QStringLiteral("select count(*) from sqlite_schema where type = 'trigger' "
                                     "and name like 'trg_bit_t_extra_paid_%'"))
                  .Rows[0][0]
                  .toInt(),
              2);
}

class RegistrationFaultTest : public HardenedEngineTest,
                              public ::testing::WithParamInterface<const char *> {
protected:
    // The fault is cleared after each case so that later tests register the functions normally.
    void TearDown() override {
        sqlitefn::setRegistrationFaultForTesting(nullptr);
        HardenedEngineTest::TearDown();
    }
};

TEST_P(RegistrationFaultTest, FailsTheOpenNamingTheFunction) {
    // With the fault on the named function, opening fails with an error naming it, and the
    // database stays closed.
    sqlitefn::setRegistrationFaultForTesting(GetParam());
    TSqliteDatabase database;
    const QString error = errorOf([&] { database.open(FFile); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam()))) << error.toStdString();
    EXPECT_FALSE(database.isOpen());

    // A session on it does not start, and says why at once.
    const QString oldAppPath = GetAppPath();
    // The session reads its files from the app path. The path is pointed at the test folder only
    // while start runs, then restored.
    SetAppPath(FDir.path());
    TSqliteEngine engine;
    TServerMethods session(engine);
    session.start();
    SetAppPath(oldAppPath);
    EXPECT_TRUE(session.startError().contains(QString::fromUtf8(GetParam())))
        << session.startError().toStdString();

    // Without the fault the same file opens, and len works.
    sqlitefn::setRegistrationFaultForTesting(nullptr);
    database.open(FFile);
    EXPECT_EQ(database.run(QStringLiteral("select len('abc')")).Rows[0][0].toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Functions, RegistrationFaultTest,
                         ::testing::Values("getuser", "bit_or", "getmenus", "getcompanys"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

// A session in this process, answering frames.
class SessionTest : public HardenedEngineTest {
protected:
    void SetUp() override {
        HardenedEngineTest::SetUp();
        FOldAppPath = GetAppPath();
        SetAppPath(FDir.path());
        // A minimal config.ini maps qryPublic to dspPublic so that the session can start. The app
        // path is restored in TearDown.
        ASSERT_TRUE(testsupport::writeFile(
            FDir.filePath(QStringLiteral("config.ini")),
            "[Server]\nDataBase=finance\n[ServerProviders]\nqryPublic=dspPublic\n"));
        FSession.start();
        ASSERT_TRUE(FSession.startError().isEmpty()) << FSession.startError().toStdString();
    }
    void TearDown() override {
        SetAppPath(FOldAppPath);
        HardenedEngineTest::TearDown();
    }

    // The reply map of an open, decoded by Qt's strict CBOR parser.
    QCborMap strictReply(const QString &sql) {
        // A request map like one a client sends: open on dspPublic with id 7.
        QCborMap request;
        request.insert(QStringLiteral("id"), 7);
        request.insert(QStringLiteral("class"), QStringLiteral("TServerMethods"));
        request.insert(QStringLiteral("op"), QStringLiteral("open"));
        request.insert(QStringLiteral("provider"), QStringLiteral("dspPublic"));
        request.insert(QStringLiteral("text"), sql);
        const QByteArray frame = FSession.handleFrame(request);
        QCborParserError error;
        // The reply frame starts with a header of FrameHeaderSize bytes. The rest must parse as
        // CBOR with no error.
        const QCborValue value =
            QCborValue::fromCbor(frame.mid(dataservice::FrameHeaderSize), &error);
        EXPECT_EQ(error.error, QCborError::NoError) << error.errorString().toStdString();
        return value.toMap();
    }

    QString FOldAppPath;
    TSqliteEngine FEngine;
    // Members are built in declaration order, so FEngine exists before FSession is built on it.
    TServerMethods FSession{FEngine};
};

TEST_F(SessionTest, BlobsAndInvalidUtf8GoOutAsByteStrings) {
    // A blob and invalid UTF-8 text must arrive as byte strings. Valid UTF-8 text, from a literal
    // or from cast bytes, must arrive as text strings.
    const QCborMap reply = strictReply(
        QStringLiteral("select x'00ff' as b, cast(x'c328' as text) as bad, '中文' as good, "
                       "cast(x'e4b8ad' as text) as fine, cast(x'eda080' as text) as surrogate"));
    ASSERT_TRUE(reply.value(QStringLiteral("ok")).toBool());
    const QCborArray row = reply.value(QStringLiteral("rows")).toArray().at(0).toArray();
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(row[1].toByteArray(), QByteArray("\xc3\x28"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("中文"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("中"));
    EXPECT_TRUE(row[4].isByteArray());
    // A blob stored in a text column stays a blob.
    FDb.run(QStringLiteral("insert into t_log(id, activity) values('{b}', x'ff')"));
    const QCborMap stored = strictReply(QStringLiteral("select activity from t_log"));
    EXPECT_EQ(stored.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toByteArray(),
              QByteArray("\xff"));
}

TEST_F(SessionTest, RepeatedStatementsFollowSchemaChangesOfOtherConnections) {
    // The same text is answered from the compiled-statement cache; a table
    // another connection changes meanwhile is seen as it is now.
    FDb.run(QStringLiteral("create table t_cached(id int, name varchar(10))"));
    const QString select = QStringLiteral("select * from t_cached");
    EXPECT_EQ(strictReply(select).value(QStringLiteral("columns")).toArray().size(), 2);
    EXPECT_EQ(strictReply(select).value(QStringLiteral("columns")).toArray().size(), 2);
    // The table is changed through FDb, another connection. The repeated select must then show
    // three columns and the new row.
    FDb.run(QStringLiteral("alter table t_cached add stamp datetime"));
    FDb.run(QStringLiteral("insert into t_cached values(1, 'a', '2024-01-02')"));
    const QCborMap reply = strictReply(select);
    EXPECT_EQ(reply.value(QStringLiteral("columns")).toArray().size(), 3);
    // The value is stored as a date only and comes back with a zero time added.
    EXPECT_EQ(reply.value(QStringLiteral("rows")).toArray().at(0).toArray().at(2).toString(),
              QStringLiteral("2024-01-02 00:00:00"));
}

} // namespace
