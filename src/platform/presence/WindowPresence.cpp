#include "WindowPresence.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Texts longer than this are not a new-version report; the sender is cut off.
constexpr quint32 MaxTextBytes = 64 * 1024;
// Set in the length of a request that wants an answer.
constexpr quint32 RequestFlag = 0x80000000u;

QByteArray textFrame(const QString &text, quint32 flags) {
    const QByteArray data(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream << (quint32(data.size()) | flags);
    return frame + data;
}

// Whether the process at the other end runs as this process's user or as root.
bool peerIsTrusted(const QLocalSocket &socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0)
        return false;
    return credentials.uid == ::getuid() || credentials.uid == 0;
}

} // namespace

QString TWindowPresence::RefusedAnswer() {
    return QStringLiteral("error\n只有运行服务器的用户才能请求此操作");
}

std::optional<QString> TWindowPresence::Request(const QString &className, const QString &text,
                                                int timeoutMs) {
    if (className.isEmpty() || quint32(text.size()) * 2 > MaxTextBytes)
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(SocketName(className));
    if (!socket.waitForConnected(timeoutMs < 0 ? 2000 : timeoutMs))
        return std::nullopt;
    socket.write(textFrame(text, RequestFlag));
    if (!socket.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    QByteArray received;
    quint32 size = 0;
    while (true) {
        if (received.size() >= 4) {
            QDataStream stream(received.left(4));
            stream >> size;
            if (size > MaxTextBytes || size % 2 != 0)
                return std::nullopt;
            if (quint32(received.size()) >= 4 + size)
                break;
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
        received += socket.readAll();
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(received.constData() + 4),
                              size / 2);
}

TWindowPresence::TWindowPresence(QObject *parent) : QObject(parent) {}

TWindowPresence::~TWindowPresence() {
    Release();
}

QString TWindowPresence::SocketName(const QString &className) {
    // Only characters that are safe in a file name; the class names of the
    // system are braced GUIDs and window class names.
    QString name = QStringLiteral("finance-window-");
    for (const QChar c : className) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                          c == QLatin1Char('-') || c == QLatin1Char('_');
        name += safe ? c.toUpper() : QLatin1Char('_');
    }
    return name;
}

bool TWindowPresence::IsPresent(const QString &className, int timeoutMs) {
    if (className.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketName(className));
    const bool present = socket.waitForConnected(timeoutMs);
    socket.abort();
    return present;
}

bool TWindowPresence::SendText(const QString &className, const QString &text, int timeoutMs) {
    if (className.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketName(className));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (quint32(text.size()) * 2 > MaxTextBytes)
        return false;
    socket.write(textFrame(text, 0));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The receiver closes the connection once it has the whole text.
    socket.waitForDisconnected(timeoutMs);
    return socket.state() == QLocalSocket::UnconnectedState;
}

bool TWindowPresence::Claim(const QString &className) {
    Release();
    if (className.isEmpty())
        return false;
    const QString name = SocketName(className);
    // The lock decides who owns the class; a lock whose process died is
    // stale and taken over.
    auto lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name +
                                            QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    // With the lock held, a socket file can only be left by a process that died.
    QLocalServer::removeServer(name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &TWindowPresence::Accept);
    FServer = server;
    FLock = std::move(lock);
    return true;
}

void TWindowPresence::Release() {
    if (FServer) {
        FServer->close();
        delete FServer;
        FServer = nullptr;
    }
    FLock.reset();
}

bool TWindowPresence::Claimed() const {
    return FServer != nullptr && FServer->isListening();
}

void TWindowPresence::Accept() {
    while (QLocalSocket *socket = FServer ? FServer->nextPendingConnection() : nullptr) {
        // A question of presence closes at once; a sender sends a length and
        // its text, and is answered by the connection closing.
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            if (guard->bytesAvailable() < 4)
                return;
            QDataStream stream(guard->peek(4));
            quint32 size = 0;
            stream >> size;
            const bool request = (size & RequestFlag) != 0;
            size &= ~RequestFlag;
            if (size > MaxTextBytes || size % 2 != 0) {
                guard->abort();
                return;
            }
            if (guard->bytesAvailable() < qint64(4 + size))
                return;
            guard->read(4);
            const QByteArray data = guard->read(size);
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), size / 2);
            if (request) {
                const QString answer = !peerIsTrusted(*guard) ? RefusedAnswer()
                                       : FHandler             ? FHandler(text)
                                                              : QString();
                if (guard) {
                    guard->write(textFrame(answer, 0));
                    guard->flush();
                    guard->disconnectFromServer();
                }
                return;
            }
            guard->disconnectFromServer();
            emit TextReceived(text);
        });
    }
}
