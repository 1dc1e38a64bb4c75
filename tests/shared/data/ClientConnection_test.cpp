/*
 * Runs the shared client connection against a real server process started for each test. Host and
 * port are written into a config.ini under a temporary program folder. The fixture frees any
 * connection before and after each test, so every test's first GetConnection reads that config and
 * connects afresh. The tests cover reuse of one connection and its shared dataset, failure and
 * retry when nothing listens, errors the server sends back, closing, and how host and port
 * settings are cut to length and checked.
 */
#include "ClientConnection.h"
#include "CmAPI.h"
#include "DataTestSupport.h"
#include "ServerProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datatest;

namespace {

// Points the program folder (and so config.ini) of this process at a
// temporary folder for one test, with no connection before or after it.
class ClientConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldAppPath = GetAppPath();
        SetAppPath(FAppDir.path());
        // A connection left over from an earlier test would be returned as it is, ignoring the
        // config written in this folder.
        FreeConnection();
    }
    void TearDown() override {
        // Freed before the old path comes back, so no later test can pick up a connection built
        // from this test's settings.
        FreeConnection();
        SetAppPath(FOldAppPath);
    }
    // ASSERT_TRUE in a void helper only returns from the helper, so a failed write marks the test
    // failed but the caller goes on.
    void writeClientConfig(const QString &host, const QString &port) {
        ASSERT_TRUE(WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), host));
        ASSERT_TRUE(WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), port));
    }
    void pointAt(const testsupport::ServerProcess &server) {
        writeClientConfig(server.host(), QString::number(server.port()));
    }

    // Removed when the fixture is destroyed, taking the written config.ini with it.
    QTemporaryDir FAppDir;
    QString FOldAppPath;
};

const QString SuperAdminId = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");

} // namespace

TEST_F(ClientConnectionTest, FirstUseCreatesTheConnectionAndLaterUsesReuseIt) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    pointAt(server);

    // The connection is made lazily: nothing exists until the first GetConnection, and later calls
    // return that same object.
    EXPECT_FALSE(HasConnection());
    TClientConnection *connection = GetConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(HasConnection());
    EXPECT_EQ(GetConnection(), connection);
    EXPECT_EQ(connection->Port(), server.port());
    EXPECT_TRUE(connection->Connected());

    TClientDataSet *shared = connection->DataSet();
    EXPECT_EQ(connection->DataSet(), shared);
    EXPECT_EQ(shared->ProviderName(), QStringLiteral("dspPublic"));
    EXPECT_EQ(shared->RemoteServer(), connection->RemoteServer());
    shared->Close();
    shared->SetCommandText(
        QStringLiteral("select id,name from t_employee where id='%1'").arg(SuperAdminId));
    shared->Open();
    ASSERT_EQ(shared->RecordCount(), 1);
    EXPECT_EQ(shared->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("超级管理员"));
    shared->Close();

    // Statements and rows through the shared dataset, then the local filter.
    const QStringList statements = {
        QStringLiteral("create table h3_probe(id int, name varchar(40), active bit)"),
        QStringLiteral("insert into h3_probe(id,name,active) values(1,'北京分公司',1)"),
        QStringLiteral("insert into h3_probe(id,name,active) values(2,'O''Hara',0)"),
        QStringLiteral("insert into h3_probe(id,name,active) values(3,'上海公司',1)"),
    };
    // Execute runs statements that return no rows; the table lives on the server session this
    // connection holds.
    for (const QString &statement : statements) {
        shared->SetCommandText(statement);
        shared->Execute();
    }
    shared->SetCommandText(QStringLiteral("select id,name,active from h3_probe order by id"));
    shared->Open();
    EXPECT_EQ(shared->RecordCount(), 3);
    // The filter works on the three fetched rows. Rows 1 and 3 end in the suffix and have active
    // 1; row 2 has active 0. So two names remain, in id order.
    shared->SetFilter(QStringLiteral("name like '%公司' and active = 'True'"));
    shared->SetFiltered(true);
    QStringList names;
    for (shared->First(); !shared->Eof(); shared->Next())
        names.append(shared->FieldByName(QStringLiteral("name")).AsString());
    EXPECT_EQ(names, QStringList({QStringLiteral("北京分公司"), QStringLiteral("上海公司")}));
    // A new filter takes effect at once while Filtered stays on. The lower-case 'o''hara' still
    // matches O'Hara, so matching ignores case and the doubled quote stands for one quote.
    // RecordCount counts only the rows the filter lets through.
    shared->SetFilter(QStringLiteral("name = 'o''hara'"));
    ASSERT_EQ(shared->RecordCount(), 1);
    EXPECT_FALSE(shared->FieldByName(QStringLiteral("active")).AsBoolean());
    shared->SetFiltered(false);
    shared->Close();

    // A dataset of its own on the same connection sees the same session.
    TClientDataSet own;
    // A different provider on the same remote server still sees h3_probe, which was created
    // through the shared dataset.
    own.SetRemoteServer(connection->RemoteServer());
    own.SetProviderName(QStringLiteral("dspBuildTree"));
    own.SetCommandText(QStringLiteral("select count(*) as n from h3_probe"));
    own.Open();
    EXPECT_EQ(own.FieldByName(QStringLiteral("n")).AsInteger(), 3);
}

TEST_F(ClientConnectionTest, ServerDownGivesAClearErrorAndTheNextUseTriesAgain) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    // Starting and then stopping the server gives a port number on which nothing listens.
    const quint16 port = server.port();
    server.stop();
    writeClientConfig(QStringLiteral("127.0.0.1"), QString::number(port));

    // A failed connect throws and keeps nothing, so HasConnection stays false and the next call
    // tries to connect again.
    const QString message = errorOf([] { GetConnection(); });
    EXPECT_TRUE(message.contains(QStringLiteral("无法连接到服务器"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::number(port))) << message.toStdString();
    EXPECT_FALSE(HasConnection());
    EXPECT_THROW(GetConnection(), ECmError); // still down: tried again, fails again
    EXPECT_FALSE(HasConnection());

    // The restarted server may get another port, so the config is written again.
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    pointAt(server);
    TClientConnection *connection = GetConnection();
    ASSERT_NE(connection, nullptr);
    TClientDataSet *shared = connection->DataSet();
    shared->SetCommandText(QStringLiteral("select 1 as one"));
    shared->Open();
    EXPECT_EQ(shared->FieldByName(QStringLiteral("one")).AsInteger(), 1);
    shared->Close();

    // A server that goes away later: the connection stays broken and every
    // statement reports it.
    server.stop();
    // A connection whose server has gone is not rebuilt: Open throws each time and leaves the
    // dataset inactive, and GetConnection keeps returning the same object.
    shared->SetCommandText(QStringLiteral("select 1 as one"));
    EXPECT_THROW(shared->Open(), ECmError);
    EXPECT_FALSE(shared->Active());
    EXPECT_EQ(GetConnection(), connection);
    EXPECT_THROW(shared->Open(), ECmError);
}

TEST_F(ClientConnectionTest, StatementsTheServerRefusesReportItsError) {
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    pointAt(server);
    TClientConnection *connection = GetConnection();

    // A dataset of its own lets the test set a provider name the server does not know.
    TClientDataSet dataSet;
    dataSet.SetRemoteServer(connection->RemoteServer());
    dataSet.SetProviderName(QStringLiteral("dspNowhere"));
    dataSet.SetCommandText(QStringLiteral("select 1 as one"));
    // Open and Execute both pass the server's message on, and that message names the unknown
    // provider.
    QString message = errorOf([&] { dataSet.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("dspNowhere"))) << message.toStdString();
    message = errorOf([&] { dataSet.Execute(); });
    EXPECT_TRUE(message.contains(QStringLiteral("dspNowhere"))) << message.toStdString();

    dataSet.SetProviderName(QStringLiteral("dspPublic"));
    dataSet.SetCommandText(QStringLiteral("select name from no_such_table"));
    message = errorOf([&] { dataSet.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("no_such_table"))) << message.toStdString();

    // The session stays usable.
    dataSet.SetCommandText(QStringLiteral("select 2 as two"));
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("two")).AsInteger(), 2);

    // Closing the connection closes the shared dataset and ends statements.
    connection->DataSet()->SetCommandText(QStringLiteral("select 3 as three"));
    connection->DataSet()->Open();
    // Close also deactivates the shared dataset, and a separate dataset on the same remote server
    // can no longer open.
    connection->Close();
    EXPECT_FALSE(connection->DataSet()->Active());
    EXPECT_FALSE(connection->Connected());
    dataSet.Close();
    EXPECT_THROW(dataSet.Open(), ECmError);
}

TEST_F(ClientConnectionTest, SettingsAreCutTo31CharactersAndABadPortIsRefused) {
    writeClientConfig(QStringLiteral("127.0.0.1"),
                      QStringLiteral("43051234567890123456789012345678"));
    // Cut to 31 characters the port is still no port number.
    QString message = errorOf([] { GetConnection(); });
    // The port written has 32 digits; the message quotes only its first 31, ending in ...567, so
    // the value is cut before it is parsed.
    EXPECT_TRUE(message.contains(QStringLiteral("4305123456789012345678901234567")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("43051234567890123456789012345678")));

    // A port that is not a number is refused with a port error, and no connection is kept.
    writeClientConfig(QStringLiteral("127.0.0.1"), QStringLiteral("port"));
    message = errorOf([] { GetConnection(); });
    EXPECT_TRUE(message.contains(QStringLiteral("端口"))) << message.toStdString();
    EXPECT_FALSE(HasConnection());

    // A host name longer than 31 characters is cut before it is used.
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    // This 41-character host name is cut to its first 31 characters,
    // "localhost.localdomain.invalid.e". Connecting then fails even though the server is running,
    // and the message shows only the cut name.
    writeClientConfig(QStringLiteral("localhost.localdomain.invalid.example.org"),
                      QString::number(server.port()));
    message = errorOf([] { GetConnection(); });
    EXPECT_TRUE(message.contains(QStringLiteral("localhost.localdomain.invalid.e")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("example.org"))) << message.toStdString();
}
