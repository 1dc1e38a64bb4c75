#pragma once

// One client session of the data service (the server class "TServerMethods"):
// its own database connection and the providers that [ServerProviders] of
// config.ini listed when the session started.

#include "SqliteEngine.h"

#include <QCborMap>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class TServerMethods {
public:
    // The session uses config.ini and Data/ of GetAppPath().
    TServerMethods();
    ~TServerMethods();

    // Session start: reads the database name, opens (or creates) the
    // database and creates the providers. A failure does not raise: it is
    // kept and answered to every request of the session (startError()).
    void start();
    QString startError() const { return FStartError; }

    // Answers one request with the whole reply frame (see docs/protocol.md).
    QByteArray handleFrame(const QCborMap &request);
    // Where an open sends parts of its rows ahead of the reply, so that the
    // client reads them while the statement still runs. Without it every
    // row goes into the one reply frame.
    void setPartSender(std::function<void(const QByteArray &frame)> sender) {
        FSendPart = std::move(sender);
    }

    QString databaseName() const { return FDataBaseName; }

private:
    // The reply map; an open leaves its reply already encoded in
    // FEncodedReply and answers an empty map.
    QCborMap handle(const QCborMap &request);
    void createProviders();
    bool hasProvider(const QString &name) const;

    QString FDataBaseName;
    QString FStartError;
    std::unique_ptr<TSqliteDatabase> FConnection;
    QList<QPair<QString, QString>> FProviders;
    QByteArray FEncodedReply;
    std::function<void(const QByteArray &frame)> FSendPart;
};
