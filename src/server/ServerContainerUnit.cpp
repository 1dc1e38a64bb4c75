#include "ServerContainerUnit.h"

#include "CmErrors.h"
#include "ServerMethodsUnit.h"
#include "SqliteDataEngine.h"
#include "dataservice/DataFrame.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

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

// Polling slice of the session loop, so that a stop request is seen.
constexpr int PollMs = 200;
// Bytes the socket reads ahead of the session's frame reader.
constexpr qint64 SocketReadBuffer = 64 * 1024;
// Unsent reply bytes at which a long reply waits for the client to read.
constexpr qint64 ReplyBacklog = 1024 * 1024;
// How often a running statement looks whether its client is still there.
constexpr int PeerCheckMs = 100;

// True when the client closed its side (or the connection broke): what is
// left to read is the end of the stream.
bool peerHasClosed(qintptr descriptor) {
    char byte;
    const ssize_t n = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The request bytes one session holds, counted against the server's total.
class TBufferBudget {
public:
    TBufferBudget(std::atomic<qint64> &total, qint64 max) : FTotal(total), FMax(max) {}
    ~TBufferBudget() { FTotal -= FHeld; }
    // Holds `bytes` from now on; false (holding nothing more) when the total
    // would exceed the maximum.
    bool hold(qint64 bytes) {
        const qint64 delta = bytes - FHeld;
        if (delta > 0 && FTotal.fetch_add(delta) + delta > FMax) {
            FTotal -= delta;
            return false;
        }
        if (delta < 0)
            FTotal += delta;
        FHeld = bytes;
        return true;
    }

private:
    std::atomic<qint64> &FTotal;
    qint64 FMax;
    qint64 FHeld = 0;
};

QDeadlineTimer deadlineIn(int ms) {
    return ms > 0 ? QDeadlineTimer(ms) : QDeadlineTimer(QDeadlineTimer::Forever);
}

} // namespace

TSessionThread::TSessionThread(qintptr descriptor, quint64 number, const QHostAddress &peer,
                               const TServerSettings &settings, TDataEngine &engine,
                               std::atomic<qint64> &bufferedBytes, QObject *parent)
    : QThread(parent), FDescriptor(descriptor), FNumber(number), FPeer(peer), FSettings(settings),
      FEngine(engine), FBufferedBytes(bufferedBytes) {}

void TSessionThread::run() {
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(FDescriptor)) {
        ServerLog(QStringLiteral("session %1: cannot take the connection: %2")
                      .arg(FNumber)
                      .arg(socket.errorString()));
        ::close(int(FDescriptor));
        return;
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.setReadBufferSize(SocketReadBuffer);
    const QString peer =
        QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
    TServerMethods methods(FEngine);
    QElapsedTimer peerCheck;
    peerCheck.start();
    // Set when the client went away or stopped reading while parts of a
    // reply were going out.
    bool clientGone = false;
    methods.setInterruptCheck([&]() -> QString {
        if (FStop)
            return QStringLiteral("服务器正在停止，语句已中止");
        if (clientGone)
            return QStringLiteral("客户端不再接收应答，语句已中止");
        if (peerCheck.hasExpired(PeerCheckMs)) {
            peerCheck.restart();
            if (peerHasClosed(FDescriptor))
                return QStringLiteral("客户端已断开，语句已中止");
        }
        return QString();
    });
    methods.start();
    ServerLog(QStringLiteral("session %1 started for %2 on database \"%3\"")
                  .arg(FNumber)
                  .arg(peer, methods.databaseName()));
    if (!methods.startError().isEmpty())
        ServerLog(
            QStringLiteral("session %1: start failed: %2").arg(FNumber).arg(methods.startError()));

    QString reason = QStringLiteral("client disconnected");
    // Waits until at most `backlog` bytes are unsent; false with the reason
    // when the server stops, the client goes, or it reads nothing for a
    // frame timeout.
    auto drain = [&](qint64 backlog) {
        QDeadlineTimer stalled = deadlineIn(FSettings.FrameTimeoutMs);
        qint64 unsent = socket.bytesToWrite();
        while (unsent > backlog) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                reason = QStringLiteral("client disconnected before the reply was sent");
                return false;
            }
            socket.waitForBytesWritten(PollMs);
            if (FStop) {
                reason = QStringLiteral("server stopping");
                return false;
            }
            if (socket.bytesToWrite() < unsent) {
                unsent = socket.bytesToWrite();
                stalled = deadlineIn(FSettings.FrameTimeoutMs);
            } else if (stalled.hasExpired()) {
                reason = QStringLiteral("client read nothing of its reply for %1 ms")
                             .arg(FSettings.FrameTimeoutMs);
                return false;
            }
        }
        return true;
    };
    // Parts of a long reply go out while the statement runs; the socket's
    // buffer is drained whenever it holds more than a few parts.
    methods.setPartSender([&](const QByteArray &frame) {
        if (clientGone)
            return;
        socket.write(frame);
        socket.flush();
        if (!drain(ReplyBacklog))
            clientGone = true;
    });
    TFrameReader reader(MaxRequestSize);
    TBufferBudget budget(FBufferedBytes, FSettings.MaxBufferedBytes);
    QDeadlineTimer frameDeadline = QDeadlineTimer::Forever;
    QDeadlineTimer idleDeadline = deadlineIn(FSettings.IdleTimeoutMs);
    while (true) {
        QCborMap request;
        const auto state = reader.next(request);
        if (state == TFrameReader::TState::Error) {
            reason = QStringLiteral("malformed request: %1").arg(reader.errorText());
            break;
        }
        // The frame deadline runs whenever part of a frame is waiting, also
        // when it came right behind a complete one.
        if (!reader.hasPartialFrame())
            frameDeadline = QDeadlineTimer::Forever;
        else if (frameDeadline.isForever())
            frameDeadline = deadlineIn(FSettings.FrameTimeoutMs);
        const qint64 frameBytes =
            reader.hasPartialFrame() ? reader.bufferedBytes() + reader.bytesWanted() : 0;
        if (!budget.hold(frameBytes)) {
            reason = QStringLiteral("request of %1 bytes refused: the server's request buffers "
                                    "([Server] MaxBufferedRequestMB) are full")
                         .arg(frameBytes);
            break;
        }
        if (state == TFrameReader::TState::Frame) {
            socket.write(methods.handleFrame(request));
            socket.flush();
            if (clientGone || !drain(0))
                break;
            idleDeadline = deadlineIn(FSettings.IdleTimeoutMs);
            continue;
        }
        if (socket.bytesAvailable() > 0) {
            // No more than the frame needs: the rest waits in the socket.
            reader.append(
                socket.read(qMin(socket.bytesAvailable(), qMax<qint64>(reader.bytesWanted(), 1))));
            continue;
        }
        if (FStop) {
            reason = QStringLiteral("server stopping");
            break;
        }
        if (frameDeadline.hasExpired()) {
            reason = QStringLiteral("request frame not completed within %1 ms")
                         .arg(FSettings.FrameTimeoutMs);
            break;
        }
        if (!reader.hasPartialFrame() && idleDeadline.hasExpired()) {
            reason = QStringLiteral("idle for %1 ms ([Server] IdleTimeout)")
                         .arg(FSettings.IdleTimeoutMs);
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
    // Logged before the connection closes, so that whoever sees it closed
    // finds the reason in the log.
    ServerLog(QStringLiteral("session %1 ended: %2").arg(FNumber).arg(reason));
    socket.abort();
}

TServerContainer::TServerContainer(QObject *parent) : QTcpServer(parent) {}

TServerContainer::~TServerContainer() {
    stop();
}

bool TServerContainer::start(quint16 port) {
    FError.clear();
    try {
        FSettings = TServerSettings::read();
        FEngine = FSettings.createEngine();
    } catch (const ECmError &error) {
        FError = error.message();
        return false;
    }
    return listen(FSettings.bindAddress(), port);
}

QString TServerContainer::startError() const {
    return FError.isEmpty() ? errorString() : FError;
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
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    QHostAddress peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &length) == 0)
        peer = NormalizedAddress(QHostAddress(reinterpret_cast<const sockaddr *>(&address)));
    auto refuse = [&](const QString &why) {
        ServerLog(QStringLiteral("connection from %1 refused: %2").arg(peer.toString(), why));
        ::close(int(descriptor));
    };
    if (!FSettings.allows(peer))
        return refuse(QStringLiteral("address not in [Server] AllowFrom"));
    QMutexLocker lock(&FMutex);
    // Threads of sessions that ended are reaped here.
    int fromPeer = 0;
    for (qsizetype i = FSessions.size() - 1; i >= 0; --i) {
        if (FSessions[i]->isFinished()) {
            FSessions[i]->wait();
            delete FSessions.takeAt(i);
        } else if (FSessions[i]->peer() == peer) {
            ++fromPeer;
        }
    }
    if (FSessions.size() >= MaxSessions)
        return refuse(QStringLiteral("%1 sessions already running").arg(MaxSessions));
    if (fromPeer >= FSettings.MaxSessionsPerAddress)
        return refuse(QStringLiteral("%1 sessions of this address already running "
                                     "([Server] MaxSessionsPerAddress)")
                          .arg(fromPeer));
    auto *session =
        new TSessionThread(descriptor, FNextNumber++, peer, FSettings, *FEngine, FBufferedBytes);
    FSessions.append(session);
    session->start();
}
