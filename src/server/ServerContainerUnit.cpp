#include "ServerContainerUnit.h"

#include "ServerMethodsUnit.h"
#include "dataservice/DataFrame.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <cstdio>

using namespace dataservice;

void ServerLog(const QString &message) {
    static QMutex mutex;
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss] ")) + message +
         QLatin1Char('\n'))
            .toUtf8();
    QMutexLocker lock(&mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

namespace {

// How long a started frame may take to arrive completely.
constexpr int FrameCompletionTimeoutMs = 60000;
// Polling slice of the session loop, so that a stop request is seen.
constexpr int PollMs = 200;

} // namespace

TSessionThread::TSessionThread(qintptr descriptor, quint64 number, QObject *parent)
    : QThread(parent), FDescriptor(descriptor), FNumber(number) {}

void TSessionThread::run() {
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(FDescriptor)) {
        ServerLog(QStringLiteral("session %1: cannot take the connection: %2")
                      .arg(FNumber)
                      .arg(socket.errorString()));
        return;
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QString peer =
        QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
    TServerMethods methods;
    methods.start();
    ServerLog(QStringLiteral("session %1 started for %2 on database \"%3\"")
                  .arg(FNumber)
                  .arg(peer, methods.databaseName()));
    if (!methods.startError().isEmpty())
        ServerLog(
            QStringLiteral("session %1: start failed: %2").arg(FNumber).arg(methods.startError()));

    // Parts of a long reply go out while the statement runs; the socket's
    // buffer is drained whenever it holds more than a few parts.
    bool clientGone = false;
    methods.setPartSender([&](const QByteArray &frame) {
        if (clientGone)
            return;
        socket.write(frame);
        while (socket.bytesToWrite() > 1024 * 1024) {
            if (!socket.waitForBytesWritten(PollMs) &&
                (FStop || socket.state() != QAbstractSocket::ConnectedState)) {
                clientGone = true;
                return;
            }
        }
    });
    TFrameReader reader(MaxRequestSize);
    QString reason = QStringLiteral("client disconnected");
    QDeadlineTimer frameDeadline = QDeadlineTimer::Forever;
    bool running = true;
    while (running) {
        QCborMap request;
        const auto state = reader.next(request);
        if (state == TFrameReader::TState::Error) {
            reason = QStringLiteral("malformed request: %1").arg(reader.errorText());
            break;
        }
        if (state == TFrameReader::TState::Frame) {
            frameDeadline = QDeadlineTimer::Forever;
            const QByteArray reply = methods.handleFrame(request);
            socket.write(reply);
            while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState) {
                if (!socket.waitForBytesWritten(PollMs) && FStop) {
                    reason = QStringLiteral("server stopping");
                    running = false;
                    break;
                }
            }
            if (socket.state() != QAbstractSocket::ConnectedState) {
                reason = QStringLiteral("client disconnected before the reply was sent");
                break;
            }
            continue;
        }
        if (socket.bytesAvailable() > 0) {
            if (!reader.hasPartialFrame())
                frameDeadline.setRemainingTime(FrameCompletionTimeoutMs);
            reader.append(socket.readAll());
            continue;
        }
        if (FStop) {
            reason = QStringLiteral("server stopping");
            break;
        }
        if (reader.hasPartialFrame() && frameDeadline.hasExpired()) {
            reason = QStringLiteral("request frame not completed within %1 ms")
                         .arg(FrameCompletionTimeoutMs);
            break;
        }
        if (!socket.waitForReadyRead(PollMs) && socket.state() != QAbstractSocket::ConnectedState) {
            if (socket.bytesAvailable() > 0)
                continue;
            reason = reader.hasPartialFrame()
                         ? QStringLiteral("connection closed in the middle of a frame")
                         : QStringLiteral("client disconnected");
            break;
        }
    }
    socket.abort();
    ServerLog(QStringLiteral("session %1 ended: %2").arg(FNumber).arg(reason));
}

TServerContainer::TServerContainer(QObject *parent) : QTcpServer(parent) {}

TServerContainer::~TServerContainer() {
    stop();
}

bool TServerContainer::start(quint16 port) {
    return listen(QHostAddress::Any, port);
}

void TServerContainer::stop() {
    close();
    QList<TSessionThread *> sessions;
    {
        QMutexLocker lock(&FMutex);
        sessions = FSessions;
        FSessions.clear();
    }
    for (TSessionThread *session : sessions)
        session->requestStop();
    for (TSessionThread *session : sessions) {
        session->wait();
        delete session;
    }
}

void TServerContainer::incomingConnection(qintptr descriptor) {
    QMutexLocker lock(&FMutex);
    // Threads of sessions that ended are reaped here.
    for (qsizetype i = FSessions.size() - 1; i >= 0; --i) {
        if (FSessions[i]->isFinished()) {
            FSessions[i]->wait();
            delete FSessions.takeAt(i);
        }
    }
    if (FSessions.size() >= MaxSessions) {
        ServerLog(
            QStringLiteral("connection refused: %1 sessions already running").arg(MaxSessions));
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    auto *session = new TSessionThread(descriptor, FNextNumber++);
    FSessions.append(session);
    session->start();
}
