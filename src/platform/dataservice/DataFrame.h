#pragma once

// Framing of the data service: every message is one frame of an 8-byte header
// followed by a CBOR map.
//
//   bytes 0-1  magic "FS"
//   byte  2    protocol version (FrameVersion)
//   byte  3    reserved, 0
//   bytes 4-7  length of the CBOR payload, unsigned 32-bit big-endian
//
// docs/protocol.md describes the maps that requests and replies carry;
// ReplyCodec.h writes and reads the replies.

#include <QByteArray>
#include <QCborMap>
#include <QString>

class QIODevice;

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

// Writes the 8-byte header of a frame whose payload is `length` bytes.
void writeFrameHeader(char *header, quint32 length);
// The whole frame (header and payload) of a CBOR map.
QByteArray encodeFrame(const QCborMap &message);
// The whole frame of a payload that is already CBOR.
QByteArray encodeFramePayload(const QByteArray &payload);

// Collects bytes as they arrive and cuts them into frames.
class TFrameReader {
public:
    enum class TState { NeedMore, Frame, Error };

    explicit TFrameReader(qint64 maxPayload) : FMaxPayload(maxPayload) {}

    void append(const QByteArray &bytes);
    // Reads what the device has, but no more than the frame being received
    // still wants, straight into the buffer (room for the whole frame is
    // made once its header is in). Returns the bytes read, -1 on a device
    // error.
    qint64 readFrom(QIODevice &device);
    // Bytes still missing from the frame being received (its header first);
    // reading no more than that keeps the buffer at one frame.
    qint64 bytesWanted() const;

    // Takes the next complete frame from the buffer. Frame: message holds
    // it. NeedMore: the buffer holds no complete frame yet. Error: the bytes
    // are no valid frame (bad magic, unknown version, too large, not a CBOR
    // map); errorText() tells why and the reader stays in error.
    TState next(QCborMap &message);
    // The same without parsing: payload holds the frame's CBOR bytes.
    TState nextPayload(QByteArray &payload);

    QString errorText() const { return FError; }
    // True while part of a frame is buffered.
    bool hasPartialFrame() const { return available() > 0; }
    qint64 bufferedBytes() const { return available(); }
    // The payload length the header announced, or -1 before a header.
    qint64 pendingLength() const;

private:
    qsizetype available() const { return FBuffer.size() - FStart; }

    QByteArray FBuffer;
    // Where the next frame starts in the buffer.
    qsizetype FStart = 0;
    qint64 FMaxPayload;
    QString FError;
};

} // namespace dataservice
