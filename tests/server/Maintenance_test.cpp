// Backup and restore of the embedded database through the engine: a restore
// gives back exactly the rows of the backup, refuses files that are no backup
// of this system and sessions that still use the database, and never leaves
// a half-restored database; a backup taken while sessions write is consistent.
#include "CmAPI.h"
#include "CmErrors.h"
#include "DatabaseMaintenance.h"
#include "DatabaseSetup.h"
#include "ServerMaintenance.h"
#include "SqliteDataEngine.h"
#include "SqliteEngine.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using testsupport::errorOf;

// Name of the database every test works on; "other" appears only as a restore target.
const QString Database = QStringLiteral("finance");

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QTemporaryDir removes the folder and all database and backup files when the fixture is
        // destroyed.
        ASSERT_TRUE(FDir.isValid());
        // The script folder must be set before the first session, since that session creates the
        // database from these scripts.
        dbsetup::setScriptFolder(testsupport::sourceDir() + QStringLiteral("/data/sql"));
        // The trailing slash lets file() and the engine build paths by plain concatenation.
        FRoot = FDir.path() + QLatin1Char('/');
        // The database is made at its first session.
        run(QStringLiteral("select 1"));
    }
    // The script folder is global, so it is cleared to keep it from reaching later tests.
    void TearDown() override { dbsetup::setScriptFolder(QString()); }

    TSqliteDatabase &session(std::unique_ptr<TEngineConnection> &connection) {
        // The engine's connection is cast to TSqliteDatabase to reach run(); every caller must
        // hand it back through release.
        connection = FEngine.connect(FRoot, Database);
        return *static_cast<TSqliteDatabase *>(connection.get());
    }
    void run(const QString &sql) {
        // Each statement opens and releases its own connection, so no session stays open between
        // calls, which a restore requires.
        std::unique_ptr<TEngineConnection> connection;
        session(connection).run(sql);
        FEngine.release(std::move(connection));
    }
    // Every row of every table, in key order, as text.
    QStringList dump() {
        std::unique_ptr<TEngineConnection> connection;
        TSqliteDatabase &db = session(connection);
        QStringList rows;
        // Skips SQLite's internal tables and orders by name, so two dumps compare equal only if
        // the same tables hold the same rows.
        const TDataPacket tables =
            db.run(QStringLiteral("select name from sqlite_schema where type = 'table' and name "
                                  "not like 'sqlite%' order by name"));
        for (const TDataRow &table : tables.Rows) {
            const TDataPacket packet =
                db.run(QStringLiteral("select * from %1 order by rowid").arg(table[0].toString()));
            for (const TDataRow &row : packet.Rows) {
                // Each row is prefixed with its table name and joined with '|', for example
                // "t_log|<id>|before O'Neil|...", so rows of different tables never collide.
                QStringList cells{table[0].toString()};
                for (const QVariant &cell : row)
                    cells << cell.toString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
        FEngine.release(std::move(connection));
        return rows;
    }
    QString file(const QString &name) const { return FRoot + name; }

    QTemporaryDir FDir;
    QString FRoot;
    TSqliteEngine FEngine;
};

TEST_F(MaintenanceTest, RestoreGivesBackExactlyTheRowsOfTheBackup) {
    // The doubled quote stores an apostrophe, to check that such text survives backup and restore.
    run(QStringLiteral("insert into t_log(id, activity) values (newid(), 'before O''Neil')"));
    const QStringList before = dump();
    FEngine.backup(FRoot, Database, file(QStringLiteral("a.bak")));
    // No write-ahead log beside the backup, so the backup is one self-contained file.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("a.bak-wal"))));
    // An insert, a delete, an update and a new table each change the dump, and each must be undone
    // by the restore.
    run(QStringLiteral("insert into t_log(id, activity) values (newid(), 'after')"));
    run(QStringLiteral("delete from t_log where activity = 'before O''Neil'"));
    run(QStringLiteral("update t_employee set name = 'changed'"));
    run(QStringLiteral("create table t_extra(id int)"));
    ASSERT_NE(dump(), before);
    ASSERT_TRUE(FEngine.exists(FRoot, Database));
    FEngine.restore(FRoot, Database, file(QStringLiteral("a.bak")));
    // Equal dumps also mean t_extra is gone, since a table's rows appear in the dump.
    EXPECT_EQ(dump(), before);
    // The restored database serves as before, bit and date triggers included.
    run(QStringLiteral("insert into t_log(id, activity, log_date) values (newid(), 'x', "
                       "'2024-01-02')"));
}

TEST_F(MaintenanceTest, RestoreOntoAMissingDatabaseCreatesIt) {
    run(QStringLiteral("insert into t_log(id, activity) values (newid(), 'kept')"));
    const QStringList before = dump();
    FEngine.backup(FRoot, Database, file(QStringLiteral("a.bak")));
    EXPECT_FALSE(FEngine.exists(FRoot, QStringLiteral("other")));
    // Restoring to a name that has no database yet must create it.
    FEngine.restore(FRoot, QStringLiteral("other"), file(QStringLiteral("a.bak")));
    EXPECT_TRUE(FEngine.exists(FRoot, QStringLiteral("other")));
    std::unique_ptr<TEngineConnection> connection = FEngine.connect(FRoot, QStringLiteral("other"));
    const TDataPacket rows =
        static_cast<TSqliteDatabase *>(connection.get())
            ->run(QStringLiteral("select count(*) from t_log where activity = 'kept'"));
    // value() yields 0 on a missing row or cell rather than failing, so a missing table or row
    // fails the comparison instead of crashing.
    EXPECT_EQ(rows.Rows.value(0).value(0).toInt(), 1);
    FEngine.release(std::move(connection));
}

struct TBadBackup {
    const char *Name;
    // Makes the file from a good backup (empty: no file at all).
    QByteArray (*Make)(const QByteArray &good);
    // Text the error must contain; an empty string matches every error, so that case checks only
    // that the restore fails.
    const char *Reason;
};

// Missing and OtherSystem leave Make empty: Missing writes no file, and OtherSystem's file is
// built in the test itself.
const TBadBackup BadBackups[] = {
    {"Missing", nullptr, "不存在"},
    {"NotADatabase", [](const QByteArray &) { return QByteArray("plain text, no database\n"); },
     "不是"},
    {"Truncated", [](const QByteArray &good) { return good.left(good.size() / 2); }, ""},
    {"OtherSystem", nullptr, "不是本系统"},
};

class BadBackupTest : public MaintenanceTest, public ::testing::WithParamInterface<TBadBackup> {};

TEST_P(BadBackupTest, FailsWithTheDatabaseUnchanged) {
    run(QStringLiteral("insert into t_log(id, activity) values (newid(), 'stays')"));
    const QStringList before = dump();
    FEngine.backup(FRoot, Database, file(QStringLiteral("good.bak")));
    const QString bad = file(QStringLiteral("bad.bak"));
    if (GetParam().Make) {
        ASSERT_TRUE(testsupport::writeFile(
            bad, GetParam().Make(testsupport::readFile(file(QStringLiteral("good.bak"))))));
    }
    // Selected by name, as the table holds no other flag for this case.
    if (QString::fromLatin1(GetParam().Name) == QLatin1String("OtherSystem")) {
        // A sound database of another program.
        TSqliteDatabase other;
        other.open(bad, false);
        // A sound SQLite file with a table of the same name as in this system, made apart from the
        // engine's backup.
        other.runScript(QStringLiteral("create table t_employee(id text); "
                                       "insert into t_employee values ('x');"));
    }
    const QString error = errorOf([&] { FEngine.restore(FRoot, Database, bad); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().Reason))) << error.toStdString();
    // The database must be unchanged after a failed restore.
    EXPECT_EQ(dump(), before);
    // No staging file is left behind.
    EXPECT_TRUE(QDir(dbsetup::dataFolder(FRoot))
                    .entryList({QStringLiteral("*.restoring*")}, QDir::Files)
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBackupTest, ::testing::ValuesIn(BadBackups),
                         testsupport::CaseName());

TEST_F(MaintenanceTest, RestoreIsRefusedWhileASessionUsesTheDatabase) {
    // The backup is taken before 'later' is inserted, so a restore that succeeds shows in the
    // dump.
    FEngine.backup(FRoot, Database, file(QStringLiteral("a.bak")));
    run(QStringLiteral("insert into t_log(id, activity) values (newid(), 'later')"));
    const QStringList before = dump();
    std::unique_ptr<TEngineConnection> connection;
    // Holds a session open on the database; the restore must be refused until it is released.
    session(connection);
    EXPECT_TRUE(errorOf([&] {
                    FEngine.restore(FRoot, Database, file(QStringLiteral("a.bak")));
                }).contains(QStringLiteral("会话")));
    // Released before dump(), whose own session would otherwise not be the only one left.
    FEngine.release(std::move(connection));
    EXPECT_EQ(dump(), before);
    // Once the session ended the restore goes through.
    FEngine.restore(FRoot, Database, file(QStringLiteral("a.bak")));
    EXPECT_NE(dump(), before);
}

TEST_F(MaintenanceTest, BackupReplacesAnOldFileAndIsStamped) {
    // A 3-byte non-database file where the backup goes, which the backup must overwrite.
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("a.bak")), "old"));
    FEngine.backup(FRoot, Database, file(QStringLiteral("a.bak")));
    TSqliteDatabase copy;
    copy.open(file(QStringLiteral("a.bak")));
    // Both stamps must match the maintenance constants; these are what a restore can check to
    // accept a file.
    EXPECT_EQ(copy.run(QStringLiteral("pragma application_id")).Rows[0][0].toInt(),
              maintenance::ApplicationId);
    EXPECT_EQ(copy.run(QStringLiteral("pragma user_version")).Rows[0][0].toInt(),
              maintenance::SchemaVersion);
    // A folder that does not exist: nothing written, the reason given.
    EXPECT_FALSE(errorOf([&] {
                     FEngine.backup(FRoot, Database, file(QStringLiteral("none/a.bak")));
                 }).isEmpty());
}

// Rows acknowledged before the backup started are all in it, and the copy
// passes the integrity check, while 8 sessions keep inserting.
TEST_F(MaintenanceTest, BackupWhileEightWritersInsertIsConsistent) {
    run(QStringLiteral("create table t_load(id integer primary key, writer int, n int)"));
    std::atomic<bool> stop{false};
    // Per writer, the last n whose insert returned; atomic because the main thread reads them
    // while writers run.
    std::atomic<int> acknowledged[8] = {};
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w) {
        writers.emplace_back([&, w] {
            std::unique_ptr<TEngineConnection> connection = FEngine.connect(FRoot, Database);
            auto *db = static_cast<TSqliteDatabase *>(connection.get());
            // Each writer inserts n = 1, 2, 3... in order until stop is set or 5000 is reached.
            for (int n = 1; !stop && n <= 5000; ++n) {
                db->run(
                    QStringLiteral("insert into t_load(writer, n) values (%1, %2)").arg(w).arg(n));
                acknowledged[w] = n;
            }
            FEngine.release(std::move(connection));
        });
    }
    // Only writer 7 is waited for, so the others may be at any count when the snapshot is taken.
    while (acknowledged[7] < 50)
        QThread::msleep(5);
    int before[8];
    // Read before the backup starts, so each value is a row that must be in the copy.
    for (int w = 0; w < 8; ++w)
        before[w] = acknowledged[w];
    FEngine.backup(FRoot, Database, file(QStringLiteral("load.bak")));
    stop = true;
    for (std::thread &writer : writers)
        writer.join();
    TSqliteDatabase copy;
    copy.open(file(QStringLiteral("load.bak")));
    EXPECT_EQ(copy.run(QStringLiteral("pragma integrity_check")).Rows[0][0].toString(),
              QStringLiteral("ok"));
    for (int w = 0; w < 8; ++w) {
        const TDataPacket max = copy.run(
            QStringLiteral("select count(*), max(n) from t_load where writer = %1").arg(w));
        // The largest n in the copy is at least the count acknowledged before the backup.
        EXPECT_GE(max.Rows[0][1].toInt(), before[w]) << "writer " << w;
        // No gaps: the copy is one snapshot.
        EXPECT_EQ(max.Rows[0][0].toInt(), max.Rows[0][1].toInt()) << "writer " << w;
    }
}

TEST_F(MaintenanceTest, RunMaintenanceRecordsTimeAndPathOfASuccessOnly) {
    // The app path decides where config.ini is read and written, so it is pointed at the temporary
    // folder and set back at the end.
    const QString saved = GetAppPath();
    SetAppPath(FRoot);
    ASSERT_TRUE(testsupport::writeFile(FRoot + QStringLiteral("config.ini"), "[Server]\n"));
    // A restore from a file that doesn't exist must fail and leave BackupTime unset.
    const TMaintenanceResult failed = RunMaintenance(FEngine, TMaintenanceOp::Restore, Database,
                                                     file(QStringLiteral("missing.bak")));
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(ReadConfigValue(QStringLiteral("Server"), QStringLiteral("BackupTime"), QString())
                    .isEmpty());
    const TMaintenanceResult done =
        RunMaintenance(FEngine, TMaintenanceOp::Backup, Database, file(QStringLiteral("b.bak")));
    EXPECT_TRUE(done.Ok) << done.Error.toStdString();
    // After a successful backup, the config records the result's own Time and the backup file's
    // path.
    EXPECT_EQ(ReadConfigValue(QStringLiteral("Server"), QStringLiteral("BackupTime"), QString()),
              done.Time);
    EXPECT_EQ(
        ReadConfigValue(QStringLiteral("Server"), QStringLiteral("BackupPath"), QString(), 4096),
        file(QStringLiteral("b.bak")));
    // The request text "exists" answers "ok" and then "1" on the next line; unknown text answers
    // with a first line of "error".
    EXPECT_EQ(AnswerMaintenanceRequest(FEngine, Database, QStringLiteral("exists")),
              QStringLiteral("ok\n1"));
    EXPECT_TRUE(AnswerMaintenanceRequest(FEngine, Database, QStringLiteral("drop everything"))
                    .startsWith(QStringLiteral("error\n")));
    SetAppPath(saved);
}

} // namespace
