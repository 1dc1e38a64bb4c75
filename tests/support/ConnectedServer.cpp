#include "ConnectedServer.h"

#include "ClientConnection.h"
#include "CmAPI.h"

namespace testsupport {

bool ConnectedServer::start() {
    FServer = std::make_unique<ServerProcess>();
    if (!FServer->start())
        return false;
    FAppDir = std::make_unique<QTemporaryDir>();
    FOldAppPath = GetAppPath();
    SetAppPath(FAppDir->path());
    FreeConnection();
    return WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), FServer->host()) &&
           WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"),
                            QString::number(FServer->port()));
}

void ConnectedServer::stop() {
    FreeConnection();
    if (FAppDir) {
        SetAppPath(FOldAppPath);
        FAppDir.reset();
    }
    FServer.reset();
}

std::string ConnectedServer::log() const {
    return FServer ? FServer->log().toStdString() : std::string();
}

} // namespace testsupport
