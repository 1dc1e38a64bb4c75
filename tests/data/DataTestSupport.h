#pragma once

// Helpers of the installation data tests: the shipped files of data/, and a
// real server that runs with the shipped config.ini.

#include "CmAPI.h"
#include "Mapping.h"
#include "PrivateProfile.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "dataservice/DataServiceClient.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace datatest {

const QString Admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");

// The installation data as shipped in the source tree.
inline QString dataDir() {
    return testsupport::sourceDir() + QStringLiteral("/data/");
}
inline QString profilesDir() {
    return dataDir() + QStringLiteral("Profiles/");
}
inline QString configFile() {
    return dataDir() + QStringLiteral("config.ini");
}

// The shipped mapping files, by name.
inline QStringList mappingFiles() {
    return QDir(profilesDir()).entryList({QStringLiteral("*.dm")}, QDir::Files, QDir::Name);
}

// One shipped mapping file as a case of a parameterised suite.
struct TMappingCase {
    QString Name;
};
PRINT_CASE_BY_NAME(TMappingCase)

inline std::vector<TMappingCase> mappingCases() {
    std::vector<TMappingCase> cases;
    for (const QString &file : mappingFiles())
        cases.push_back({file});
    return cases;
}

// A loaded shipped mapping.
inline std::unique_ptr<TMapping> loadMapping(const QString &file) {
    auto mapping = std::make_unique<TMapping>();
    mapping->LoadFromFile(profilesDir() + file);
    return mapping;
}

// The provider names on the right-hand side of [ServerProviders].
inline QStringList shippedProviders() {
    QStringList providers;
    for (const auto &line : profile::readSection(configFile(), QStringLiteral("ServerProviders")))
        providers << line.second.trimmed();
    return providers;
}

// A server with the shipped config.ini; window class names of its own, so that
// it never takes another copy for the machine's one server.
inline void useShippedConfig(testsupport::ServerProcess &server) {
    server.setConfig(QString::fromUtf8(testsupport::readFile(configFile())));
    const QString ini = server.root() + QStringLiteral("config.ini");
    const QString unique = QUuid::createUuid().toString();
    profile::writeString(ini, QStringLiteral("Config"), QStringLiteral("ServerWindow"),
                         QStringLiteral("server-") + unique);
    profile::writeString(ini, QStringLiteral("Config"), QStringLiteral("MainWindow"),
                         QStringLiteral("main-") + unique);
}

// A suite with one server on a new database and the shipped config.ini, and
// a client connected to it for every test.
class ShippedServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Server = new testsupport::ServerProcess;
        useShippedConfig(*Server);
        ASSERT_TRUE(Server->start()) << Server->log().toStdString();
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(Server, nullptr);
        Client.connectTo(Server->host(), Server->port());
    }

    inline static testsupport::ServerProcess *Server = nullptr;
    TDataServiceClient Client;
};

// The values of one column of a packet, as texts.
inline QStringList columnValues(const TDataPacket &packet, const QString &name) {
    const int index = packet.columnIndex(name);
    QStringList values;
    for (const TDataRow &row : packet.Rows)
        values << (index < 0 ? QString() : row[index].toString());
    return values;
}

} // namespace datatest
