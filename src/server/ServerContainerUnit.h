#pragma once

// The data service: a TCP server that gives every client connection a session
// (TServerMethods) on a thread of its own. Frames follow DataFrame.h; a
// malformed or oversized frame, a frame that does not complete in time, an
// idle or vanished client end only that session, with the reason in the
// server log. The [Server] settings (ServerSettings.h) bound what one client
// can hold: sessions per address, buffered request bytes, value length and
// statement time.

#include "DataEngine.h"
#include "ServerSettings.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <memory>

// Writes one line to the server log (stderr), with the time in front.
void ServerLog(const QString &message);

class TSessionThread : public QThread {
    Q_OBJECT
public:
    TSessionThread(qintptr descriptor, quint64 number, const QHostAddress &peer,
                   const TServerSettings &settings, TDataEngine &engine,
                   std::atomic<qint64> &bufferedBytes, QObject *parent = nullptr);
    // Ends the session soon: its loop and any statement it runs see it.
    void requestStop() { FStop = true; }
    QHostAddress peer() const { return FPeer; }

protected:
    void run() override;

private:
    qintptr FDescriptor;
    quint64 FNumber;
    QHostAddress FPeer;
    TServerSettings FSettings;
    TDataEngine &FEngine;
    // Request bytes buffered by all sessions of the server.
    std::atomic<qint64> &FBufferedBytes;
    std::atomic_bool FStop{false};
};

class TServerContainer : public QTcpServer {
    Q_OBJECT
public:
    // Sessions served at once; a connection beyond them is closed at once.
    static constexpr int MaxSessions = 256;

    // Sessions use config.ini and Data/ of GetAppPath().
    explicit TServerContainer(QObject *parent = nullptr);
    ~TServerContainer() override;

    // Starts listening on [Server] Bind (every address when empty); false
    // with startError() on failure, a bad Bind or AllowFrom among them. The
    // settings are read here, once.
    bool start(quint16 port);
    QString startError() const;
    const TServerSettings &settings() const { return FSettings; }
    // The engine of the sessions (after a successful start), for maintenance.
    TDataEngine *engine() const { return FEngine.get(); }
    // Stops listening and ends every session, waiting for their threads:
    // running statements are interrupted, so this takes moments.
    void stop();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QList<TSessionThread *> FSessions;
    QMutex FMutex;
    quint64 FNextNumber = 1;
    TServerSettings FSettings;
    std::unique_ptr<TDataEngine> FEngine;
    QString FError;
    std::atomic<qint64> FBufferedBytes{0};
};
