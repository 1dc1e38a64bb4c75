#pragma once

// The replies of the data service, both ways: the server writes them with
// TCborWriter/TReplyEncoder straight into the bytes of a frame, the client
// reads them with decodeReply. docs/protocol.md describes the maps.

#include "DataFrame.h"
#include "DataPacket.h"

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QString>

namespace dataservice {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF): what a CBOR text string must hold.
bool isValidUtf8(const char *bytes, qsizetype size);

// Appends CBOR items to a byte buffer it owns, without a stream writer per
// item: the buffer grows by doubling from the reserved size.
class TCborWriter {
public:
    explicit TCborWriter(qsizetype reserve = 0);

    void null() { put(char(0xf6)); }
    void boolean(bool value) { put(char(value ? 0xf5 : 0xf4)); }
    void integer(qint64 value) {
        if (value >= 0)
            head(0, quint64(value));
        else
            head(1, quint64(-1 - value));
    }
    void real(double value);
    // A text string when the bytes are valid UTF-8, otherwise a byte string,
    // so that every reply decodes with a strict decoder.
    void text(const char *utf8, qsizetype size);
    void text(QLatin1String text) { string(3, text.data(), text.size()); }
    void text(const QString &text);
    void bytes(const char *data, qsizetype size) { string(2, data, size); }
    void startArray(quint64 count) { head(4, count); }
    void startMap(quint64 count) { head(5, count); }
    // Indefinite-length array and the break that ends it.
    void startArray() { put(char(0x9f)); }
    void endIndefinite() { put(char(0xff)); }
    // An item already encoded.
    void raw(const QByteArray &cbor);
    // Leaves room for bytes written later through data().
    void skip(qsizetype bytes) { room(bytes); }

    qsizetype size() const { return FSize; }
    char *data() { return FBuffer.data(); }
    // The bytes written; the writer starts empty again.
    QByteArray take();

private:
    void head(int major, quint64 argument);
    void string(int major, const char *data, qsizetype size);
    char *room(qsizetype bytes) {
        if (FBuffer.size() - FSize < bytes)
            grow(bytes);
        char *at = FBuffer.data() + FSize;
        FSize += bytes;
        return at;
    }
    void put(char byte) { *room(1) = byte; }
    void grow(qsizetype bytes);

    QByteArray FBuffer;
    qsizetype FSize = 0;
};

// Writes the frames of an open's reply as the rows come: the rows go straight
// into the frame being filled, and a part frame is ready as soon as it is full
// (partFull, takePart). The first part is full at FirstPartBytes, so that the
// client gets rows at once; each further part may hold twice as much, up to
// partBytes. The last frame is the reply proper.
//
// Frame layout, so that a frame can turn into either kind at its end:
//   header, map {"id": id, "more": true|false, "rows": [_ rows...],
//                ("ok": true, "columns": [...] in the reply proper)}
class TReplyEncoder {
public:
    static constexpr qsizetype FirstPartBytes = 2 * 1024;

    TReplyEncoder(const QCborValue &id, qsizetype partBytes);

    // The cells of one row: startRow, one call per cell.
    void startRow(int cells) { FWriter.startArray(quint64(cells)); }
    TCborWriter &cells() { return FWriter; }
    void endRow() { ++FRows; }

    bool partFull() const { return FWriter.size() >= FPartBytes; }
    // The frame of the rows written since the last part; a new one starts.
    QByteArray takePart();
    // Drops the rows written since the last part.
    void dropRows();
    // The frame telling that the parts sent so far are void (dropRows too).
    QByteArray takeReset();
    // The reply proper: the remaining rows and the columns.
    QByteArray takeReply(const QList<TDataColumn> &columns);

private:
    void startFrame();
    QByteArray finishFrame(bool more, const QList<TDataColumn> *columns);

    QByteArray FId;
    qsizetype FMaxPartBytes;
    qsizetype FPartBytes;
    TCborWriter FWriter;
    qint64 FRows = 0;
    qsizetype FMoreAt = 0;
};

// A small reply frame that is no open's rows: {id, ok: false, error} and the
// like, written from a map.
QByteArray encodeReplyFrame(const QCborValue &id, QCborMap reply);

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
