#pragma once

// Framing of the data service: every message is one frame of an 8-byte header
// followed by a CBOR map.
//
//   bytes 0-1  magic "FS"
//   byte  2    protocol version (FrameVersion)
//   byte  3    reserved, 0
//   bytes 4-7  length of the CBOR payload, unsigned 32-bit big-endian
//
// docs/protocol.md describes the maps that requests and replies carry.

#include "DataPacket.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>

namespace dataservice {

constexpr char FrameMagic0 = 'F';
constexpr char FrameMagic1 = 'S';
constexpr quint8 FrameVersion = 1;
constexpr int FrameHeaderSize = 8;

// Largest request payload the server accepts.
constexpr qint64 MaxRequestSize = 16 * 1024 * 1024;
// Largest reply payload a client accepts.
constexpr qint64 MaxReplySize = 512 * 1024 * 1024;

// The server class that clients name.
inline constexpr char ServerClassName[] = "TServerMethods";

// Operation names of a request.
inline constexpr char OpOpen[] = "open";
inline constexpr char OpExecute[] = "execute";
inline constexpr char OpEchoString[] = "EchoString";
inline constexpr char OpReverseString[] = "ReverseString";

// The whole frame (header and payload) of a CBOR map.
QByteArray encodeFrame(const QCborMap &message);
// The whole frame of a payload that is already CBOR.
QByteArray encodeFramePayload(const QByteArray &payload);

// Collects bytes as they arrive and cuts them into frames.
class TFrameReader {
public:
    enum class TState { NeedMore, Frame, Error };

    explicit TFrameReader(qint64 maxPayload) : FMaxPayload(maxPayload) {}

    void append(const QByteArray &bytes) { FBuffer.append(bytes); }

    // Takes the next complete frame from the buffer. Frame: message holds
    // it. NeedMore: the buffer holds no complete frame yet. Error: the bytes
    // are no valid frame (bad magic, unknown version, too large, not a CBOR
    // map); errorText() tells why and the reader stays in error.
    TState next(QCborMap &message);
    // The same without parsing: payload holds the frame's CBOR bytes.
    TState nextPayload(QByteArray &payload);

    QString errorText() const { return FError; }
    // True while part of a frame is buffered.
    bool hasPartialFrame() const { return !FBuffer.isEmpty(); }
    // The payload length the header announced, or -1 before a header.
    qint64 pendingLength() const;

private:
    QByteArray FBuffer;
    qint64 FMaxPayload;
    QString FError;
};

// Rows of a packet as the CBOR value a reply carries, and back. packetFromCbor
// raises ECmError when the value is not a packet.
QCborMap packetToCbor(const TDataPacket &packet);
TDataPacket packetFromCbor(const QCborMap &map);

// A reply as the client reads it.
struct TReply {
    qint64 Id = -1;
    bool Ok = false;
    QString Error;
    QString Value;
    // A part of the rows sent ahead of the reply proper ("more"); Reset: the
    // parts sent so far are void.
    bool More = false;
    bool Reset = false;
    bool HasPacket = false;
    TDataPacket Packet;
};

// Reads a reply payload straight into a TReply, without an intermediate CBOR
// tree; keys may come in any order and unknown keys are skipped. False with
// error set when the payload is no valid reply.
bool decodeReply(const QByteArray &payload, TReply &reply, QString &error);

} // namespace dataservice
