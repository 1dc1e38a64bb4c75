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
    TSessionThread(qintptr descriptor, QString root, quint64 number, QObject *parent = nullptr);
    void requestStop() { FStop = true; }

protected:
    void run() override;

private:
    qintptr FDescriptor;
    QString FRoot;
    quint64 FNumber;
    std::atomic_bool FStop{false};
};

class TServerContainer : public QTcpServer {
    Q_OBJECT
public:
    // Sessions served at once; a connection beyond them is closed at once.
    static constexpr int MaxSessions = 256;

    // root: the folder of config.ini and Data/ (GetAppPath() by default).
    explicit TServerContainer(QString root, QObject *parent = nullptr);
    ~TServerContainer() override;

    // Starts listening on all addresses; false with errorString() on failure.
    bool start(quint16 port);
    // Stops listening and ends every session, waiting for their threads.
    void stop();

    int sessionCount() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QString FRoot;
    QList<TSessionThread *> FSessions;
    mutable QMutex FMutex;
    quint64 FNextNumber = 1;
};
