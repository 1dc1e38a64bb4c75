#pragma once

// A blocking client of the data service: one TCP connection, one server
// session. Every call waits for its reply (or the timeout) on the calling
// thread; errors, the server's own error texts among them, are raised as
// ECmError. The connection belongs to the thread that called connectTo();
// use the client from that thread only (one client per thread).
//
//   TDataServiceClient client;
//   client.connectTo("127.0.0.1", 4305);
//   TDataPacket rows = client.open("dspPublic", "select id,name from t_employee");
//   client.execute("dspLog", "insert into t_log(...) values(...)");

#include "DataPacket.h"

#include <QCborMap>
#include <QString>
#include <memory>

class QTcpSocket;
namespace dataservice {
struct TReply;
}

class TDataServiceClient {
public:
    TDataServiceClient();
    ~TDataServiceClient();
    TDataServiceClient(const TDataServiceClient &) = delete;
    TDataServiceClient &operator=(const TDataServiceClient &) = delete;

    // Connects to the service, closing any earlier connection first. Raises
    // ECmError when the server cannot be reached within the connect timeout.
    void connectTo(const QString &host, quint16 port);
    void disconnectFromServer();
    bool isConnected() const;

    // Milliseconds to wait for a connection and for a reply.
    void setConnectTimeout(int ms) { FConnectTimeout = ms; }
    void setReplyTimeout(int ms) { FReplyTimeout = ms; }
    int connectTimeout() const { return FConnectTimeout; }
    int replyTimeout() const { return FReplyTimeout; }

    // Runs a statement that returns rows on a provider and returns them all.
    TDataPacket open(const QString &provider, const QString &sql);
    // Runs a statement that returns no rows.
    void execute(const QString &provider, const QString &sql);
    // The two published methods of the server class.
    QString echoString(const QString &value);
    QString reverseString(const QString &value);

private:
    dataservice::TReply call(const QCborMap &request);
    [[noreturn]] void fail(const QString &message);

    std::unique_ptr<QTcpSocket> FSocket;
    int FConnectTimeout = 5000;
    int FReplyTimeout = 120000;
    qint64 FNextId = 1;
};
