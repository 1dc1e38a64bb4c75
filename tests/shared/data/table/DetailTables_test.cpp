/*
 * Tests TDetailTables, which creates one TKTable per mapping file, becomes its Qt parent and
 * tracks an active position. The fixture hooks both events into FEvents and collects each added
 * table, so tests check the order of active-change and add notifications as well as the resulting
 * state. Mapping files are written by mapping() into a temporary folder. Notes are captured by
 * TNoteRecorder and cleared before and after every test.
 */
#include "DetailTables.h"
#include "TableTestSupport.h"

#include <QTemporaryDir>

using namespace tabletest;

namespace {

// Detail tables over mapping files in a temporary folder; no server is
// needed, nothing is opened. Notes are recorded without windows.
class DetailTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
        // Active changes are logged as "active N" and additions as "added caption", with each
        // added table kept in FAdded.
        FTables.SetOnActiveTableChange(
            [this](int index) { FEvents.append(QStringLiteral("active %1").arg(index)); });
        FTables.SetOnAfterAddTable([this](const QString &caption, TKTable *table) {
            FEvents.append(QStringLiteral("added %1").arg(caption));
            FAdded.append(table);
        });
    }
    void TearDown() override {
        // Clearing notes and turning windows back on keeps this suite's setting from reaching
        // other tests.
        TNoteRecorder::clear();
        TNoteRecorder::setShowWindows(true);
    }

    // The file is named after the table and holds an id column and a captioned name column;
    // writing it again overwrites it, which the reload test relies on.
    QString mapping(const QString &table, const QString &caption) {
        const QString path = FDir.path() + QLatin1Char('/') + table + QStringLiteral(".dm");
        QString children = settings(table, caption);
        children += column({QStringLiteral("Field"), QStringLiteral("id")});
        children +=
            column({QStringLiteral("Field"), QStringLiteral("name"), QStringLiteral("Caption"),
                    QStringLiteral("名称"), QStringLiteral("Width"), QStringLiteral("80")});
        EXPECT_TRUE(testsupport::writeFile(path, document(children)));
        return path;
    }

    QTemporaryDir FDir;
    TDetailTables FTables;
    QStringList FEvents;
    QList<TKTable *> FAdded;
};

} // namespace

TEST_F(DetailTablesTest, TheFirstTableBecomesActiveBeforeItIsAnnouncedTheSecondIsOnlyAnnounced) {
    // A fresh container has position -1 and no active table.
    EXPECT_EQ(FTables.ActiveIndex(), -1);
    EXPECT_EQ(FTables.Active(), nullptr);

    TKTable *first =
        FTables.AddTable(mapping(QStringLiteral("t_contact"), QStringLiteral("联系人")));
    // The first add sets position 0 and raises the active event before the add event.
    EXPECT_EQ(FEvents, QStringList({QStringLiteral("active 0"), QStringLiteral("added 联系人")}));
    TKTable *second = FTables.AddTable(mapping(QStringLiteral("t_visit"), QStringLiteral("回访")));
    EXPECT_EQ(FEvents, QStringList({QStringLiteral("active 0"), QStringLiteral("added 联系人"),
                                    QStringLiteral("added 回访")}));

    EXPECT_EQ(FAdded, QList<TKTable *>({first, second}));
    EXPECT_EQ(FTables.Count(), 2);
    EXPECT_EQ(FTables.Active(), first);
    // The container is the Qt parent of each table it creates.
    EXPECT_EQ(first->parent(), &FTables);
    EXPECT_EQ(second->TableName(), QStringLiteral("t_visit"));
    EXPECT_EQ(second->DataSet()->ProviderName(), QStringLiteral("dspPublic"));
    EXPECT_EQ(second->RemoteServer(), nullptr); // the owner sets it
    EXPECT_EQ(FTables.MappingFileNames().size(), 2);
}

TEST_F(DetailTablesTest, ActiveIndexRaisesItsEventOnlyOnAChange) {
    FTables.AddTable(mapping(QStringLiteral("t_a"), QStringLiteral("甲")));
    TKTable *second = FTables.AddTable(mapping(QStringLiteral("t_b"), QStringLiteral("乙")));
    FEvents.clear();

    // Setting the current position again raises nothing, so the move from 0 to 1 is reported once.
    FTables.SetActiveIndex(0);
    EXPECT_TRUE(FEvents.isEmpty());
    FTables.SetActiveIndex(1);
    FTables.SetActiveIndex(1);
    EXPECT_EQ(FEvents, QStringList({QStringLiteral("active 1")}));
    EXPECT_EQ(FTables.Active(), second);
    // ActiveIndex is also a Qt property, and setting it through setProperty raises the event as
    // well.
    EXPECT_TRUE(FTables.setProperty("ActiveIndex", 0));
    EXPECT_EQ(FEvents.last(), QStringLiteral("active 0"));

    // Positions are not checked when set; reading the active table then
    // fails with the list's index error.
    FTables.SetActiveIndex(5);
    EXPECT_EQ(FEvents.last(), QStringLiteral("active 5"));
    EXPECT_FALSE(errorOf([&] { FTables.Active(); }).isEmpty());
    // -1 clears the active table without error.
    FTables.SetActiveIndex(-1);
    EXPECT_EQ(FTables.Active(), nullptr);
}

TEST_F(DetailTablesTest, WithoutTablesThereIsNoActiveTableAndNoTableByName) {
    // With no tables, position 0 gives no active table instead of an error, while lookups by name
    // or position do fail.
    FTables.SetActiveIndex(0);
    EXPECT_EQ(FTables.Active(), nullptr);
    EXPECT_FALSE(errorOf([&] { FTables.TableByName(QStringLiteral("t_a")); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { FTables.LoadMappingFile(0); }).isEmpty());
    // Adding a table now raises no change: position 0 was set before.
    FEvents.clear();
    FTables.AddTable(mapping(QStringLiteral("t_a"), QStringLiteral("甲")));
    EXPECT_EQ(FEvents, QStringList({QStringLiteral("added 甲")}));
}

TEST_F(DetailTablesTest, TableByNameIgnoresCaseAndFallsBackToTheFirstTable) {
    TKTable *first = FTables.AddTable(mapping(QStringLiteral("t_a"), QStringLiteral("甲")));
    TKTable *second = FTables.AddTable(mapping(QStringLiteral("t_b"), QStringLiteral("乙")));
    EXPECT_EQ(FTables.TableByName(QStringLiteral("T_B")), second);
    EXPECT_EQ(FTables.TableByName(QStringLiteral("t_a")), first);
    // An unknown or empty name falls back to the first table.
    EXPECT_EQ(FTables.TableByName(QStringLiteral("t_none")), first);
    EXPECT_EQ(FTables.TableByName(QString()), first);
}

TEST_F(DetailTablesTest, AnUnreadableMappingStillGivesATableAfterItsNote) {
    const QString missing = FDir.path() + QStringLiteral("/missing.dm");
    // A missing file still gives a table, along with one error note.
    TKTable *table = FTables.AddTable(missing);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TNoteRecorder::records().size(), 1);
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);

    const QString broken = FDir.path() + QStringLiteral("/broken.dm");
    ASSERT_TRUE(testsupport::writeFile(broken, QByteArray("<Mapping><Property")));
    // A truncated document gives a second note and a table with no fields, and both files still
    // count and keep their names in order.
    TKTable *second = FTables.AddTable(broken);
    EXPECT_EQ(TNoteRecorder::records().size(), 2);
    EXPECT_EQ(second->Mapping()->FieldCount(), 0);
    EXPECT_EQ(FTables.Count(), 2);
    EXPECT_EQ(FTables.MappingFileNames(), QStringList({missing, broken}));
    // Unreadable files give empty captions in the add events.
    EXPECT_EQ(FEvents, QStringList({QStringLiteral("active 0"), QStringLiteral("added "),
                                    QStringLiteral("added ")}));
}

TEST_F(DetailTablesTest, ReloadingAndClosingReachEveryTable) {
    QList<QPair<QString, TChangeKind>> changes;
    // Each table's data-change kinds are recorded with its table name, so the order across tables
    // is visible.
    const auto watch = [&changes](TKTable *table) {
        table->SetOnDataChange(
            [&changes, table](TClientDataSet &, int, const QStringList &, TChangeKind kind) {
                changes.append({table->TableName(), kind});
            });
    };
    const QString fileA = mapping(QStringLiteral("t_a"), QStringLiteral("甲"));
    watch(FTables.AddTable(fileA));
    watch(FTables.AddTable(mapping(QStringLiteral("t_b"), QStringLiteral("乙"))));

    // The file changed on disk: reloading position 0 reads it again.
    mapping(QStringLiteral("t_a"), QStringLiteral("甲二"));
    // Rewriting t_a.dm with a new caption and reloading position 0 picks up the change.
    FTables.LoadMappingFile(0);
    EXPECT_EQ(FTables.Tables(0)->Caption(), QStringLiteral("甲二"));
    // Position 2 is past the two tables and fails.
    EXPECT_FALSE(errorOf([&] { FTables.LoadMappingFile(2); }).isEmpty());

    changes.clear();
    // Batch reload and Close each visit the tables in order, giving ckMappingRefresh for both and
    // then ckClose for both.
    FTables.BatchLoadMappingFile();
    FTables.Close();
    using Change = QPair<QString, TChangeKind>;
    EXPECT_EQ(changes, QList<Change>({{QStringLiteral("t_a"), ckMappingRefresh},
                                      {QStringLiteral("t_b"), ckMappingRefresh},
                                      {QStringLiteral("t_a"), ckClose},
                                      {QStringLiteral("t_b"), ckClose}}));
}

TEST_F(DetailTablesTest, TablesAreFreedWithTheComponent) {
    QPointer<TKTable> table;
    {
        TDetailTables tables;
        table = tables.AddTable(mapping(QStringLiteral("t_a"), QStringLiteral("甲")));
        ASSERT_FALSE(table.isNull());
    }
    // The QPointer turns null once the container leaves scope, so the container deleted its child
    // table.
    EXPECT_TRUE(table.isNull());
}
