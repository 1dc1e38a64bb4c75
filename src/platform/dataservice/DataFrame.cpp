/*
 * Builds and cuts the frames of the data service. encodeFrame turns a CBOR map into frame bytes,
 * and encodeFramePayload puts the header from writeFrameHeader in front of CBOR that is already
 * encoded. TFrameReader keeps one growing buffer and an offset, FStart, to the next unread frame.
 * append and readFrom add bytes, nextPayload checks the header and slices out complete payloads,
 * and next also parses each payload into a map. Once a bad header or payload is seen, FError is
 * set, and next and nextPayload return Error from then on.
 */
#include "DataFrame.h"

#include <QCborValue>
#include <QIODevice>
#include <QtEndian>

namespace dataservice {

QByteArray encodeFrame(const QCborMap &message) {
    return encodeFramePayload(message.toCborValue().toCbor());
}

// header must point to at least FrameHeaderSize bytes. The length goes to bytes 4-7 big-endian, so
// 300 becomes 00 00 01 2C.
void writeFrameHeader(char *header, quint32 length) {
    header[0] = FrameMagic0;
    header[1] = FrameMagic1;
    header[2] = static_cast<char>(FrameVersion);
    header[3] = '\0';
    qToBigEndian<quint32>(length, header + 4);
}

QByteArray encodeFramePayload(const QByteArray &payload) {
    // The header bytes start uninitialised and are filled by writeFrameHeader before the payload
    // is appended.
    QByteArray frame(FrameHeaderSize, Qt::Uninitialized);
    writeFrameHeader(frame.data(), static_cast<quint32>(payload.size()));
    frame.append(payload);
    return frame;
}

void TFrameReader::append(const QByteArray &bytes) {
    // Frames already taken are dropped once they are half the buffer, so that
    // taking many frames out of one large read costs no more than the read.
    if (FStart > 0 && FStart >= FBuffer.size() / 2) {
        // For example, a 1000-byte buffer with FStart at 600 keeps its last 400 bytes, and the
        // next frame then starts at 0.
        FBuffer.remove(0, FStart);
        FStart = 0;
    }
    // Room is reserved only on the append that completes the header, so each frame gets one
    // reservation. The size also counts the bytes before FStart, since they stay in the buffer.
    const bool hadHeader = available() >= FrameHeaderSize;
    FBuffer.append(bytes);
    // Room for the whole frame at once, rather than growing by doubling.
    const qint64 length = pendingLength();
    if (!hadHeader && length >= 0 && length <= FMaxPayload)
        FBuffer.reserve(qsizetype(FStart + FrameHeaderSize + length));
}

qint64 TFrameReader::readFrom(QIODevice &device) {
    // Compacting first puts the frame being received at offset 0. The reservation below then needs
    // no FStart, and nextPayload can later take the buffer in place.
    if (FStart > 0) {
        FBuffer.remove(0, FStart);
        FStart = 0;
    }
    // At least one byte is asked for even when bytesWanted is 0, and never more than the device
    // holds; with nothing available, nothing is read.
    const qint64 wanted = qMin(device.bytesAvailable(), qMax<qint64>(bytesWanted(), 1));
    if (wanted <= 0)
        return 0;
    const bool hadHeader = available() >= FrameHeaderSize;
    const qsizetype before = FBuffer.size();
    // The buffer is grown before reading so the device writes straight into it, then cut back to
    // what arrived. A read of 40 out of 100 bytes leaves 40 new bytes, and a failed read (-1)
    // restores the old size.
    FBuffer.resize(before + qsizetype(wanted));
    const qint64 read = device.read(FBuffer.data() + before, wanted);
    FBuffer.resize(before + qMax<qint64>(read, 0));
    const qint64 length = pendingLength();
    if (!hadHeader && length >= 0 && length <= FMaxPayload)
        FBuffer.reserve(qsizetype(FrameHeaderSize + length));
    return read;
}

qint64 TFrameReader::bytesWanted() const {
    // Before the header is complete, the rest of the header is wanted: 3 bytes buffered want 5
    // more.
    if (available() < FrameHeaderSize)
        return FrameHeaderSize - available();
    const qint64 length = pendingLength();
    // A frame over the limit wants nothing more, since nextPayload refuses it anyway.
    if (length > FMaxPayload)
        return 0;
    // A header announcing 100 bytes with 50 bytes buffered wants 8 + 100 - 50 = 58.
    return qMax<qint64>(0, FrameHeaderSize + length - available());
}

qint64 TFrameReader::pendingLength() const {
    if (available() < FrameHeaderSize)
        return -1;
    // The length sits in bytes 4-7 of the frame that starts at FStart.
    return qFromBigEndian<quint32>(FBuffer.constData() + FStart + 4);
}

TFrameReader::TState TFrameReader::next(QCborMap &message) {
    QByteArray payload;
    const TState state = nextPayload(payload);
    if (state != TState::Frame)
        return state;
    QCborParserError parseError;
    // A parse error or a payload that is not a map sets FError, so the reader then stays in error,
    // as it does after a bad header.
    const QCborValue value = QCborValue::fromCbor(payload, &parseError);
    if (parseError.error != QCborError::NoError) {
        FError = QStringLiteral("malformed CBOR payload: %1").arg(parseError.errorString());
        return TState::Error;
    }
    if (!value.isMap()) {
        FError = QStringLiteral("payload is not a CBOR map");
        return TState::Error;
    }
    message = value.toMap();
    return TState::Frame;
}

TFrameReader::TState TFrameReader::nextPayload(QByteArray &payload) {
    if (!FError.isEmpty())
        return TState::Error;
    // The magic is checked as soon as its bytes are there, so that garbage is
    // refused without waiting for a whole header.
    const char *head = FBuffer.constData() + FStart;
    const qsizetype size = available();
    if (size >= 1 && head[0] != FrameMagic0)
        FError = QStringLiteral("bad frame magic");
    else if (size >= 2 && head[1] != FrameMagic1)
        FError = QStringLiteral("bad frame magic");
    else if (size >= 3 && static_cast<quint8>(head[2]) != FrameVersion)
        FError =
            QStringLiteral("unsupported protocol version %1").arg(static_cast<quint8>(head[2]));
    if (!FError.isEmpty())
        return TState::Error;
    if (size < FrameHeaderSize)
        return TState::NeedMore;
    const qint64 length = pendingLength();
    if (length > FMaxPayload) {
        FError = QStringLiteral("frame of %1 bytes exceeds the limit of %2 bytes")
                     .arg(length)
                     .arg(FMaxPayload);
        return TState::Error;
    }
    // When the header is in but the payload is not complete, nothing is consumed, so the next call
    // retries from the same FStart.
    if (size < FrameHeaderSize + length)
        return TState::NeedMore;
    // This case holds when the buffer holds exactly one frame starting at 0, which readFrom leaves
    // because it never reads past the end of the current frame.
    if (FStart == 0 && size == FrameHeaderSize + length) {
        // The buffer becomes the payload in place, without a second copy.
        payload = std::move(FBuffer);
        payload.remove(0, FrameHeaderSize);
        FBuffer = QByteArray();
    } else {
        // Otherwise the payload is copied and FStart moves past the frame. Two frames with 10- and
        // 20-byte payloads (46 bytes) yield mid(8,10) with FStart 18, then mid(26,20) with FStart
        // 46; that equals the size, so the buffer is emptied.
        payload = FBuffer.mid(FStart + FrameHeaderSize, length);
        FStart += FrameHeaderSize + length;
        if (FStart == FBuffer.size()) {
            FBuffer.clear();
            FStart = 0;
        }
    }
    return TState::Frame;
}

} // namespace dataservice
