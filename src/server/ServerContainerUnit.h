#pragma once

// The data service: a TCP server that gives every client connection a session
// (TServerMethods) on a thread of its own. Frames follow DataFrame.h; a
// malformed or oversized frame, or a client that vanishes in the middle of a
// frame, ends only that session, with the reason in the server log.

#include <QList>
#include <QMutex>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <atomic>

// Writes one line to the server log (stderr), with the time in front.
void ServerLog(const QString &message);

class TSessionThread : public QThread {
    Q_OBJECT
public:
    TSessionThread(qintptr descriptor, quint64 number, QObject *parent = nullptr);
    void requestStop() { FStop = true; }

protected:
    void run() override;

private:
    qintptr FDescriptor;
    quint64 FNumber;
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

    // Starts listening on all addresses; false with errorString() on failure.
    bool start(quint16 port);
    // Stops listening and ends every session, waiting for their threads.
    void stop();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QList<TSessionThread *> FSessions;
    QMutex FMutex;
    quint64 FNextNumber = 1;
};
