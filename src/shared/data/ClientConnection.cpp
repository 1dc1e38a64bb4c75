/*
 * Keeps one server connection per deliverable, created on the first GetConnection from the host
 * and port in config.ini and replaced when the program folder changes. The connection talks to the
 * server through a TDataServiceClient and lazily adds a dataset on the public provider; Client
 * refuses use once disconnected. FreeConnection destroys it and also runs as a post routine when
 * the application ends, and the destructor closes the dataset and the link.
 */
#include "ClientConnection.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "dataservice/DataServiceClient.h"

#include <QCoreApplication>

namespace {

// The connection of this deliverable. The static library is linked into each
// deliverable with hidden symbols, so each holds its own.
struct TConnectionHolder {
    std::unique_ptr<TClientConnection> Connection;
    // The program folder whose config.ini named the connection's server.
    QString Folder;
    bool PostRoutineAdded = false;

    ~TConnectionHolder();
};

TConnectionHolder &holder() {
    static TConnectionHolder instance;
    return instance;
}

void freeAtApplicationEnd() {
    FreeConnection();
}

TConnectionHolder::~TConnectionHolder() {
    // Unregisters the routine when the holder goes while the application still exists, so the
    // application never calls it afterwards.
    if (PostRoutineAdded && QCoreApplication::instance())
        qRemovePostRoutine(freeAtApplicationEnd);
}

quint16 portOfText(const QString &text) {
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    // Example: " 4305 " gives 4305; "0", "70000" or "abc" throw.
    if (!ok || port == 0 || port > 65535)
        throw ECmError(QStringLiteral("config.ini 中的服务器端口“%1”无效").arg(text));
    return static_cast<quint16>(port);
}

} // namespace

TClientConnection::TClientConnection() {
    FHost = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Server"),
                            QStringLiteral("127.0.0.1"), ConnectionValueMax);
    // An invalid port throws here, before any client is made or connected.
    FPort = portOfText(ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Port"),
                                       QStringLiteral("4305"), ConnectionValueMax));
    FClient = std::make_unique<TDataServiceClient>();
    FClient->connectTo(FHost, FPort);
}

TClientConnection::~TClientConnection() {
    Close();
}

TClientDataSet *TClientConnection::DataSet() {
    if (!FDataSet) {
        FDataSet = std::make_unique<TClientDataSet>();
        FDataSet->SetRemoteServer(RemoteServer());
        FDataSet->SetProviderName(QString::fromLatin1(PublicProviderName));
    }
    return FDataSet.get();
}

void TClientConnection::Close() {
    if (FDataSet)
        FDataSet->Close();
    if (FClient)
        FClient->disconnectFromServer();
}

bool TClientConnection::Connected() const {
    return FClient && FClient->isConnected();
}

TDataServiceClient &TClientConnection::Client() {
    // Every command passes through this check, so a lost link fails with the host and port instead
    // of using a dead client.
    if (!FClient || !FClient->isConnected())
        throw ECmError(QStringLiteral("与服务器 %1:%2 的连接已断开").arg(FHost).arg(FPort));
    return *FClient;
}

TDataPacket TClientConnection::OpenCommand(const QString &provider, const QString &commandText) {
    return Client().open(provider, commandText);
}

void TClientConnection::ExecuteCommand(const QString &provider, const QString &commandText) {
    Client().execute(provider, commandText);
}

TClientConnection *GetConnection() {
    TConnectionHolder &state = holder();
    const QString folder = GetAppPath();
    // A host that moved the program folder moved config.ini and so, perhaps,
    // the server: every library's connection follows, not only the host's.
    if (state.Connection && state.Folder != folder)
        state.Connection.reset();
    if (!state.Connection) {
        state.Connection = std::make_unique<TClientConnection>();
        state.Folder = folder;
        // The post routine is added once and only when an application object exists, so the
        // connection is freed as the application shuts down.
        if (!state.PostRoutineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(freeAtApplicationEnd);
            state.PostRoutineAdded = true;
        }
    }
    return state.Connection.get();
}

void FreeConnection() {
    holder().Connection.reset(); // the connection closes itself
}

bool HasConnection() {
    return static_cast<bool>(holder().Connection);
}

void ExecuteStatement(TClientDataSet &dataSet, const QString &statement) {
    dataSet.Close();
    TDataSetCloser closer(dataSet);
    dataSet.SetCommandText(statement);
    dataSet.Execute();
}
