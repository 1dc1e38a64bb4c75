#pragma once

// The one connection of a program or library to the data service, created on
// first use through GetConnection and closed when the program or library
// unloads. Datasets run their command texts through RemoteServer; DataSet is
// the shared general-purpose dataset on provider "dspPublic".
//
// Host and port come from [Server] Server and [Server] Port of config.ini
// next to the program (defaults 127.0.0.1 and 4305, each cut to 31
// characters).

#include "ClientDataSet.h"

#include <QString>
#include <memory>

class TDataServiceClient;

inline constexpr char PublicProviderName[] = "dspPublic";

class TClientConnection : public TRemoteServer {
public:
    // Reads the settings and connects; raises ECmError when the server cannot
    // be reached.
    TClientConnection();
    ~TClientConnection() override;
    TClientConnection(const TClientConnection &) = delete;
    TClientConnection &operator=(const TClientConnection &) = delete;

    // What client datasets set as their remote server.
    TRemoteServer *RemoteServer() { return this; }
    // The shared dataset, created on the first call.
    TClientDataSet *DataSet();
    // Closes the shared dataset, then the connection.
    void Close();

    const QString &Host() const { return FHost; }
    quint16 Port() const { return FPort; }
    bool Connected() const;

    TDataPacket OpenCommand(const QString &provider, const QString &commandText) override;
    void ExecuteCommand(const QString &provider, const QString &commandText) override;

private:
    TDataServiceClient &Client();

    QString FHost;
    quint16 FPort = 0;
    std::unique_ptr<TDataServiceClient> FClient;
    std::unique_ptr<TClientDataSet> FDataSet;
};

// The connection of this program or library, created on the first call. When
// creating it fails the error reaches the caller and the next call tries
// again. A connection belongs to the program folder it read config.ini from:
// after SetAppPath (by the host or any library of the process) moved the
// folder, the next call closes it and connects as the new config.ini says.
TClientConnection *GetConnection();
// Closes and frees the connection (done at unload); the next GetConnection
// creates a new one.
void FreeConnection();
// Whether a connection exists now.
bool HasConnection();

// Closes a dataset when the scope ends, also when a statement raised: the
// datasets of the system are open only inside one operation.
class TDataSetCloser {
public:
    explicit TDataSetCloser(TClientDataSet &dataSet) : FDataSet(dataSet) {}
    ~TDataSetCloser() { FDataSet.Close(); }
    TDataSetCloser(const TDataSetCloser &) = delete;
    TDataSetCloser &operator=(const TDataSetCloser &) = delete;

private:
    TClientDataSet &FDataSet;
};

// Closes the dataset, runs a statement without rows on it and closes it
// again, also when the statement fails (the error reaches the caller).
void ExecuteStatement(TClientDataSet &dataSet, const QString &statement);
