#pragma once

// A real server for a whole test suite, with this test program's own client
// connection pointed at it: the program folder is moved to a temporary folder
// whose config.ini names the server's host and port. The libraries loaded by
// the program (libcommon.so, libeditor.so) hold connections of their own;
// these follow the moved folder on their next use, so no suite reaches the
// stopped server of an earlier one.
//
//   static void SetUpTestSuite() { ASSERT_TRUE(Connected.start()) << Connected.log(); }
//   static void TearDownTestSuite() { Connected.stop(); }

#include "ServerProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testsupport {

class ConnectedServer {
public:
    // Starts the server and points the connection at it; false when either fails.
    bool start();
    // Frees the connection, restores the program folder and stops the server.
    void stop();

    ServerProcess *server() const { return FServer.get(); }
    std::string log() const;

private:
    std::unique_ptr<ServerProcess> FServer;
    std::unique_ptr<QTemporaryDir> FAppDir;
    QString FOldAppPath;
};

// A fixture with a server for the whole suite and this program's connection
// pointed at it. Each test starts with an empty note recorder that shows no
// windows and has no preset answers or modal actions; the statement helpers
// below run on the connection.
class ConnectedServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Connected.start()) << Connected.log(); }
    static void TearDownTestSuite() { Connected.stop(); }
    void SetUp() override;
    void TearDown() override;

    static inline ConnectedServer Connected;
};

// Statements on this program's connection, through its shared dataset.
void runSql(const QString &sql);
// Every row of a select, each as the texts of its values joined by "|".
QStringList selectRows(const QString &sql);
// The first row of a select as selectRows gives it; empty without rows.
QString selectFirst(const QString &sql);

} // namespace testsupport
