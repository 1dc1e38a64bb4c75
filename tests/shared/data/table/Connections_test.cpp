#include "TableTestSupport.h"

#include <QLibrary>

using namespace tabletest;

namespace {

using ConnectFn = quintptr (*)(const char16_t *);
using ExecuteFn = const char16_t *(*)(const char16_t *);
using RowsFn = int (*)(const char16_t *);
using TextFn = const char16_t *(*)();
using FreeFn = void (*)();

const char16_t *utf16(const QString &text) {
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// One of the two test libraries, standing for a deliverable.
struct Deliverable {
    explicit Deliverable(const QString &name)
        : Library(QStringLiteral(CONNLIB_DIR "/lib") + name + QStringLiteral(".so")) {}

    bool load() {
        if (!Library.load())
            return false;
        Connect = reinterpret_cast<ConnectFn>(Library.resolve("connlib_connect"));
        Execute = reinterpret_cast<ExecuteFn>(Library.resolve("connlib_execute"));
        Rows = reinterpret_cast<RowsFn>(Library.resolve("connlib_table_rows"));
        LastText = reinterpret_cast<TextFn>(Library.resolve("connlib_last_text"));
        Free = reinterpret_cast<FreeFn>(Library.resolve("connlib_free"));
        return Connect && Execute && Rows && LastText && Free;
    }
    QString execute(const QString &sql) const { return QString::fromUtf16(Execute(utf16(sql))); }
    int rows(const QString &mappingFile) const { return Rows(utf16(mappingFile)); }

    QLibrary Library;
    ConnectFn Connect = nullptr;
    ExecuteFn Execute = nullptr;
    RowsFn Rows = nullptr;
    TextFn LastText = nullptr;
    FreeFn Free = nullptr;
};

using ConnectionsTest = ServerTableTest;

} // namespace

TEST_F(ConnectionsTest, TwoDeliverablesInOneProcessHoldSeparateConnectionsAndSessions) {
    Deliverable a(QStringLiteral("connliba"));
    Deliverable b(QStringLiteral("connlibb"));
    ASSERT_TRUE(a.load()) << a.Library.errorString().toStdString();
    ASSERT_TRUE(b.load()) << b.Library.errorString().toStdString();

    const QString appPath = GetAppPath();
    const quintptr connectionA = a.Connect(utf16(appPath));
    const quintptr connectionB = b.Connect(utf16(appPath));
    ASSERT_NE(connectionA, 0u);
    ASSERT_NE(connectionB, 0u);
    EXPECT_NE(connectionA, connectionB);
    EXPECT_NE(connectionA, reinterpret_cast<quintptr>(GetConnection()));
    EXPECT_NE(connectionB, reinterpret_cast<quintptr>(GetConnection()));
    // Each library keeps reusing its own.
    EXPECT_EQ(a.Connect(utf16(appPath)), connectionA);

    // A temporary table lives in the session that made it: each library
    // makes one of the same name and sees only its own rows.
    EXPECT_EQ(a.execute(QStringLiteral("create temp table h3_session(n int, code varchar(9))")),
              QString());
    EXPECT_EQ(b.execute(QStringLiteral("create temp table h3_session(n int, code varchar(9))")),
              QString());
    EXPECT_EQ(a.execute(QStringLiteral("insert into h3_session(n) values(1)")), QString());
    EXPECT_EQ(b.execute(QStringLiteral("insert into h3_session(n) values(1),(2)")), QString());

    QString children = settings(QStringLiteral("h3_session"), QStringLiteral("会话"));
    children += column({QStringLiteral("Field"), QStringLiteral("n"), QStringLiteral("Width"),
                        QStringLiteral("40")});
    const QString mapping = writeMapping(QStringLiteral("session.dm"), document(children));
    EXPECT_EQ(a.rows(mapping), 1) << QString::fromUtf16(a.LastText()).toStdString();
    EXPECT_EQ(b.rows(mapping), 2) << QString::fromUtf16(b.LastText()).toStdString();

    // This program's own session has no such table.
    TKTable own;
    own.SetRemoteServer(GetConnection()->RemoteServer());
    ASSERT_TRUE(own.LoadMappingFile(mapping));
    EXPECT_FALSE(errorOf([&] { own.Open(); }).isEmpty());

    // Freeing one library's connection leaves the other's working.
    a.Free();
    EXPECT_EQ(b.rows(mapping), 2);
    const quintptr again = a.Connect(utf16(appPath));
    ASSERT_NE(again, 0u);
    EXPECT_EQ(a.rows(mapping), -1); // a new session: its temporary table is gone
    a.Free();
    b.Free();
}

// A library's connection belongs to the program folder whose config.ini named
// its server: when the host moves the folder (as a test fixture does for each
// server it starts), the library connects as the new config.ini says, and
// back again, instead of keeping a connection to a server that may be gone.
TEST_F(ConnectionsTest, ALibrarysConnectionFollowsTheProgramFolder) {
    Deliverable a(QStringLiteral("connliba"));
    ASSERT_TRUE(a.load()) << a.Library.errorString().toStdString();
    const QString appPath = GetAppPath();
    ASSERT_NE(a.Connect(utf16(appPath)), 0u);
    ASSERT_EQ(a.execute(QStringLiteral("create temp table h3_moved(n int)")), QString());
    ASSERT_EQ(a.execute(QStringLiteral("insert into h3_moved(n) values(1)")), QString());

    // Another folder whose config.ini names a port nobody listens on.
    QTemporaryDir other;
    SetAppPath(other.path());
    ASSERT_TRUE(WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"),
                                 QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(
        WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("1")));
    const QString refused = a.execute(QStringLiteral("insert into h3_moved(n) values(2)"));
    SetAppPath(appPath);
    EXPECT_NE(refused, QString());

    // Back in the first folder: a new session, without the temporary table.
    EXPECT_NE(a.execute(QStringLiteral("insert into h3_moved(n) values(3)")), QString());
    EXPECT_EQ(a.execute(QStringLiteral("create temp table h3_moved(n int)")), QString());
    // This program's own connection follows the folder the same way.
    EXPECT_EQ(GetConnection()->Port(), quint16(Server->port()));
    a.Free();
}
