#include "WindowPresence.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

namespace {

// Texts longer than this are not a new-version report; the sender is cut off.
constexpr quint32 MaxTextBytes = 64 * 1024;

} // namespace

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
    const QByteArray data(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (quint32(data.size()) > MaxTextBytes)
        return false;
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream << quint32(data.size());
    frame += data;
    socket.write(frame);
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
            guard->disconnectFromServer();
            emit TextReceived(text);
        });
    }
}
