#pragma once

// One client session of the data service (the server class "TServerMethods"):
// its own engine connection and the providers that [ServerProviders] of
// config.ini listed when the session started. A request is validated first
// (class, operation, provider, command text), then dispatched to its
// operation.

#include "DataEngine.h"

#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class TServerMethods {
public:
    // The session uses config.ini and Data/ of GetAppPath(), and the engine's
    // connections.
    explicit TServerMethods(TDataEngine &engine);
    ~TServerMethods();

    // Session start: reads the database name, takes a connection to the
    // database (created when missing) and creates the providers. A failure
    // does not raise: it is kept and answered to every request of the
    // session (startError()).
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
    // Size at which a part of the rows goes out.
    static constexpr qsizetype PartBytes = 64 * 1024;

    QString databaseName() const { return FDataBaseName; }

    // The interrupt check of the session's statements; set it before start().
    void setInterruptCheck(TInterruptCheck check) { FInterruptCheck = std::move(check); }

private:
    // A request that passed validation.
    struct TRequest {
        QCborValue Id;
        QString Op;
        QString Provider;
        QString Text;
    };
    // The error text of a request that cannot be served, or an empty text.
    QString validate(const QCborMap &map, TRequest &request) const;
    QByteArray dispatch(const TRequest &request);
    QByteArray open(const TRequest &request);
    void createProviders();
    bool hasProvider(const QString &name) const;

    TDataEngine &FEngine;
    QString FDataBaseName;
    QString FStartError;
    std::unique_ptr<TEngineConnection> FConnection;
    QList<QPair<QString, QString>> FProviders;
    std::function<void(const QByteArray &frame)> FSendPart;
    TInterruptCheck FInterruptCheck;
};
