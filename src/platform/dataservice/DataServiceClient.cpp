/*
 * Implements the blocking client over one QTcpSocket owned through FSocket. Each public operation
 * builds a request map and passes it to call. call stamps a fresh id and the server class name and
 * writes the frame. It then reads frames with a TFrameReader until the final reply arrives,
 * joining any row parts sent before it. Transport and protocol failures go through fail, which
 * drops the socket; an error reported by the server is thrown with the connection kept.
 */
#include "DataServiceClient.h"

#include "CmErrors.h"
#include "ReplyCodec.h"

#include <QCborValue>
#include <QDeadlineTimer>
#include <QTcpSocket>

using namespace dataservice;

TDataServiceClient::TDataServiceClient() = default;

TDataServiceClient::~TDataServiceClient() {
    disconnectFromServer();
}

void TDataServiceClient::connectTo(const QString &host, quint16 port) {
    disconnectFromServer();
    // The socket is stored only after the connection succeeds, so a failed connect leaves the
    // client with no socket at all.
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(host, port);
    if (!socket->waitForConnected(FConnectTimeout)) {
        const QString reason = socket->errorString();
        socket->abort();
        throw ECmError(
            QStringLiteral("无法连接到服务器 %1:%2：%3").arg(host).arg(port).arg(reason));
    }
    // LowDelayOption turns off Nagle's algorithm, so small request frames are sent at once instead
    // of being held back.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FSocket = std::move(socket);
}

void TDataServiceClient::disconnectFromServer() {
    if (!FSocket)
        return;
    FSocket->disconnectFromHost();
    // Waits up to one second for an orderly close before the socket is destroyed.
    if (FSocket->state() != QAbstractSocket::UnconnectedState)
        FSocket->waitForDisconnected(1000);
    FSocket.reset();
}

bool TDataServiceClient::isConnected() const {
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

// Dropping the socket makes isConnected false, so every later call raises the not-connected error
// until connectTo is called again.
void TDataServiceClient::fail(const QString &message) {
    if (FSocket) {
        FSocket->abort();
        FSocket.reset();
    }
    throw ECmError(message);
}

TReply TDataServiceClient::call(const QCborMap &request) {
    if (!isConnected())
        throw ECmError(QStringLiteral("未连接到服务器"));
    // Ids count up from 1 for each client. A reply that does not carry the same id drops the
    // connection.
    const qint64 id = FNextId++;
    QCborMap message = request;
    message.insert(QStringLiteral("id"), id);
    message.insert(QStringLiteral("class"), QString::fromLatin1(ServerClassName));
    const QByteArray frame = encodeFrame(message);
    // An oversized request is refused before anything is sent, so the connection stays usable.
    if (frame.size() - FrameHeaderSize > MaxRequestSize)
        throw ECmError(QStringLiteral("请求过大：%1 字节，上限 %2 字节")
                           .arg(frame.size() - FrameHeaderSize)
                           .arg(MaxRequestSize));

    // One deadline covers sending the request and receiving every part of the reply.
    QDeadlineTimer deadline(FReplyTimeout);
    FSocket->write(frame);
    while (FSocket->bytesToWrite() > 0) {
        // waitForBytesWritten may return after only part of the frame is written, so the loop runs
        // until nothing is left to write. Each wait lasts at least 1 ms.
        if (!FSocket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            fail(QStringLiteral("发送请求失败：%1").arg(FSocket->errorString()));
    }

    // A fresh reader is made for each call, limited to MaxReplySize, so its buffer always starts
    // empty.
    TFrameReader reader(MaxReplySize);
    QList<TDataRow> parts;
    for (;;) {
        QByteArray payload;
        // Frames already buffered are taken before any more is read, so parts that arrived
        // together are all handled without waiting.
        const auto state = reader.nextPayload(payload);
        if (state == TFrameReader::TState::Error)
            fail(QStringLiteral("服务器的应答无效：%1").arg(reader.errorText()));
        if (state == TFrameReader::TState::Frame) {
            TReply reply;
            QString error;
            if (!decodeReply(payload, reply, error))
                fail(QStringLiteral("服务器的应答无效：%1").arg(error));
            if (reply.Id != id)
                fail(QStringLiteral("服务器的应答无效：编号不符"));
            // A part carries rows only. A reset part throws away the rows gathered so far, such as
            // the frame TReplyEncoder::takeReset produces.
            if (reply.More) {
                if (reply.Reset)
                    parts.clear();
                parts.append(std::move(reply.Packet.Rows));
                continue;
            }
            // decodeReply leaves part rows unchecked, so here they are checked against the final
            // reply's columns and then placed before its own rows. Parts of 100 and 50 rows plus a
            // final 20 give 170 rows in order.
            if (!parts.isEmpty() && reply.Ok) {
                if (!reply.HasPacket)
                    fail(QStringLiteral("服务器的应答无效：缺少列说明"));
                for (const TDataRow &row : parts) {
                    if (row.size() != reply.Packet.Columns.size())
                        fail(QStringLiteral("服务器的应答无效：行的列数不符"));
                }
                parts.append(std::move(reply.Packet.Rows));
                reply.Packet.Rows = std::move(parts);
            }
            // A server error is thrown without fail, so the connection stays open for the next
            // call; any gathered parts are discarded with it.
            if (!reply.Ok)
                throw ECmError(reply.Error.isEmpty() ? QStringLiteral("服务器报告了未知错误")
                                                     : reply.Error);
            return reply;
        }
        if (FSocket->bytesAvailable() > 0) {
            // A frame at a time, so that its bytes become the payload in place.
            if (reader.readFrom(*FSocket) < 0)
                fail(QStringLiteral("与服务器的连接已断开"));
            continue;
        }
        if (deadline.hasExpired())
            fail(QStringLiteral("服务器在 %1 毫秒内没有应答").arg(FReplyTimeout));
        // A false return while still connected and with time left is not an error; the loop simply
        // checks again.
        if (!FSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                fail(QStringLiteral("与服务器的连接已断开"));
            if (deadline.hasExpired())
                fail(QStringLiteral("服务器在 %1 毫秒内没有应答").arg(FReplyTimeout));
        }
    }
}

TDataPacket TDataServiceClient::open(const QString &provider, const QString &sql) {
    QCborMap request;
    request.insert(QStringLiteral("op"), QString::fromLatin1(OpOpen));
    request.insert(QStringLiteral("provider"), provider);
    request.insert(QStringLiteral("text"), sql);
    // Only the packet is kept, and its rows already include every part that call gathered.
    TReply reply = call(request);
    return std::move(reply.Packet);
}

void TDataServiceClient::execute(const QString &provider, const QString &sql) {
    QCborMap request;
    request.insert(QStringLiteral("op"), QString::fromLatin1(OpExecute));
    request.insert(QStringLiteral("provider"), provider);
    request.insert(QStringLiteral("text"), sql);
    // The reply itself is discarded; success means call returned without raising.
    call(request);
}

QString TDataServiceClient::echoString(const QString &value) {
    QCborMap request;
    request.insert(QStringLiteral("op"), QString::fromLatin1(OpEchoString));
    request.insert(QStringLiteral("text"), value);
    // The answer comes back in the reply's value field; a reply without one gives an empty string.
    return call(request).Value;
}

QString TDataServiceClient::reverseString(const QString &value) {
    QCborMap request;
    request.insert(QStringLiteral("op"), QString::fromLatin1(OpReverseString));
    request.insert(QStringLiteral("text"), value);
    return call(request).Value;
}
