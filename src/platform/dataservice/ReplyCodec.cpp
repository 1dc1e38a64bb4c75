/*
 * Encodes and decodes the CBOR of data service replies. On the way out, TCborWriter appends CBOR
 * heads and items into a growing byte buffer. TReplyEncoder uses it to stream rows straight into
 * framed parts, patching the map size, the more flag and the frame header once each part is done.
 * packetToCbor and encodeReplyFrame take the general QCbor path instead. On the way in,
 * decodeReply walks a payload with the byte-level TCborCursor, reading columns and rows through
 * readColumns and readRows, while packetFromCbor converts a map that is already parsed.
 */
#include "ReplyCodec.h"

#include "CmErrors.h"

#include <QCborArray>
#include <QCborValue>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>

namespace dataservice {

namespace {

// The range of the second byte of a sequence, by its lead byte: it rules out
// overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF
// (F4). Leads C0, C1 and from F5 on start no valid sequence (empty range).
struct TSecondByte {
    // Low and High bound the second byte inclusively; Low 0xff with High 0 admits no byte.
    uchar Low;
    uchar High;
};

// Built at compile time: leads C2 to F4 start from the continuation range 80-BF, and four leads
// are then narrowed. E0 admits only A0-BF, so E0 80 80, an overlong form of U+0000, is refused.
constexpr auto SecondBytes = [] {
    std::array<TSecondByte, 256> table{};
    for (int lead = 0; lead < 256; ++lead)
        table[lead] = lead >= 0xc2 && lead <= 0xf4 ? TSecondByte{0x80, 0xbf} : TSecondByte{0xff, 0};
    table[0xe0].Low = 0xa0;
    // ED stops at 9F, so ED A0 80, which would encode the surrogate U+D800, fails.
    table[0xed].High = 0x9f;
    table[0xf0].Low = 0x90;
    table[0xf4].High = 0x8f;
    return table;
}();

} // namespace

// Checks each sequence by its lead byte: the table bounds the second byte, and any third or fourth
// byte must be a continuation (10xxxxxx). The length follows the lead: below E0 two bytes, below
// F0 three, otherwise four. A sequence cut off by the end fails, and empty input is valid.
bool isValidUtf8(const char *bytes, qsizetype size) {
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    const uchar *end = p + size;
    while (p < end) {
        const uchar lead = *p;
        if (lead < 0x80) {
            // A run of ASCII: eight bytes at a time, then one by one.
            while (end - p >= 8) {
                quint64 word;
                // memcpy reads the eight bytes without an unaligned load, and any set high bit
                // ends the fast path.
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            while (p < end && *p < 0x80)
                ++p;
            continue;
        }
        // A continuation byte, or C0, C1 or F5-FF, used as a lead gets the empty range, so its
        // second byte always fails.
        const TSecondByte range = SecondBytes[lead];
        const int length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        if (end - p < length || p[1] < range.Low || p[1] > range.High)
            return false;
        if (length >= 3 && (p[2] & 0xc0) != 0x80)
            return false;
        if (length == 4 && (p[3] & 0xc0) != 0x80)
            return false;
        p += length;
    }
    return true;
}

// The buffer is allocated up front, at least 64 bytes. FSize, not the array's size, counts the
// bytes actually written.
TCborWriter::TCborWriter(qsizetype reserve)
    : FBuffer(qMax<qsizetype>(reserve, 64), Qt::Uninitialized) {}

void TCborWriter::grow(qsizetype bytes) {
    // Doubles the buffer, or grows it to exactly the size needed when doubling is not enough. 64
    // bytes with 60 used and 10 requested become 128; with 200 requested they become 260.
    FBuffer.resize(qMax(FBuffer.size() * 2, FSize + bytes));
}

// Writes a CBOR head: the major type in the top three bits, and the argument inline below 24,
// otherwise in 1, 2, 4 or 8 following big-endian bytes. An array head of 300 is 99 01 2C.
void TCborWriter::head(int major, quint64 argument) {
    const char type = char(major << 5);
    if (argument < 24) {
        put(char(type | char(argument)));
    } else if (argument <= 0xff) {
        char *at = room(2);
        at[0] = char(type | 24);
        at[1] = char(argument);
    } else if (argument <= 0xffff) {
        char *at = room(3);
        at[0] = char(type | 25);
        qToBigEndian<quint16>(quint16(argument), at + 1);
    } else if (argument <= 0xffffffffULL) {
        char *at = room(5);
        at[0] = char(type | 26);
        qToBigEndian<quint32>(quint32(argument), at + 1);
    } else {
        char *at = room(9);
        at[0] = char(type | 27);
        qToBigEndian<quint64>(argument, at + 1);
    }
}

// Byte strings (major 2) and texts (major 3) share this: the length head, then the bytes. An empty
// string is its head alone.
void TCborWriter::string(int major, const char *data, qsizetype size) {
    head(major, quint64(size));
    if (size > 0)
        std::memcpy(room(size), data, size_t(size));
}

// Always uses the 8-byte double form, FB followed by the IEEE bits big-endian, even where a
// shorter float would hold the value.
void TCborWriter::real(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char *at = room(9);
    at[0] = char(0xfb);
    qToBigEndian<quint64>(bits, at + 1);
}

// Bytes that are not valid UTF-8 go out as a byte string instead of an invalid text, so on the
// reading side that cell becomes a QByteArray, not a QString.
void TCborWriter::text(const char *utf8, qsizetype size) {
    string(isValidUtf8(utf8, size) ? 3 : 2, utf8, size);
}

void TCborWriter::text(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    string(3, utf8.constData(), utf8.size());
}

void TCborWriter::raw(const QByteArray &cbor) {
    if (!cbor.isEmpty())
        std::memcpy(room(cbor.size()), cbor.constData(), size_t(cbor.size()));
}

// Hands over exactly the written bytes and leaves the writer with an empty buffer and nothing
// written.
QByteArray TCborWriter::take() {
    FBuffer.resize(FSize);
    QByteArray result = std::move(FBuffer);
    FBuffer = QByteArray();
    FSize = 0;
    return result;
}

// The id is encoded once and copied raw into every part. The writer's buffer gets the part size
// plus an eighth, for example 1,048,576 + 131,072 bytes for a part of 1 MiB.
TReplyEncoder::TReplyEncoder(const QCborValue &id, qsizetype partBytes)
    : FId(id.toCbor()), FMaxPartBytes(partBytes), FPartBytes(qMin(partBytes, FirstPartBytes)),
      FWriter(partBytes + partBytes / 8) {
    startFrame();
}

void TReplyEncoder::startFrame() {
    FWriter.skip(FrameHeaderSize); // the header is written at the end
    FWriter.startMap(3);           // 5 in the reply proper
    FWriter.text(QLatin1String("id"));
    FWriter.raw(FId);
    FWriter.text(QLatin1String("more"));
    // FMoreAt is the offset of the more flag's single byte, written now as true and patched in
    // finishFrame.
    FMoreAt = FWriter.size();
    FWriter.boolean(true);
    FWriter.text(QLatin1String("rows"));
    // The rows array stays open with indefinite length, so rows can be appended without a known
    // count; finishFrame closes it.
    FWriter.startArray();
    FRows = 0;
}

// Closes the rows array and adds ok and columns only for the final reply. It then patches three
// places: the map head at FrameHeaderSize to 3 pairs (A3) for a part or 5 pairs (A5) for the
// reply, the more flag to F5 or F4, and the frame header with the payload length. A fresh writer
// that has already begun the next part takes over.
QByteArray TReplyEncoder::finishFrame(bool more, const QList<TDataColumn> *columns) {
    FWriter.endIndefinite();
    if (columns) {
        FWriter.text(QLatin1String("ok"));
        FWriter.boolean(true);
        FWriter.text(QLatin1String("columns"));
        FWriter.startArray(quint64(columns->size()));
        for (const TDataColumn &column : *columns) {
            FWriter.startArray(2);
            FWriter.text(column.Name);
            FWriter.integer(column.DataType);
        }
    }
    char *bytes = FWriter.data();
    bytes[FrameHeaderSize] = char(0xa0 | (columns ? 5 : 3));
    bytes[FMoreAt] = char(more ? 0xf5 : 0xf4);
    writeFrameHeader(bytes, quint32(FWriter.size() - FrameHeaderSize));
    QByteArray frame = FWriter.take();
    FWriter = TCborWriter(FMaxPartBytes + FMaxPartBytes / 8);
    startFrame();
    return frame;
}

QByteArray TReplyEncoder::takePart() {
    // Each part may be twice as large as the one before, up to the maximum. From 100,000 with a
    // maximum of 300,000, the sizes go 200,000, then 300,000, and stay there.
    FPartBytes = qMin(FPartBytes * 2, FMaxPartBytes);
    return finishFrame(true, nullptr);
}

// Discards every row buffered since the last part by starting over with a new writer.
void TReplyEncoder::dropRows() {
    FWriter = TCborWriter(FMaxPartBytes + FMaxPartBytes / 8);
    startFrame();
}

// The reset frame is built through QCbor, not the writer, and carries only id, more and reset. A
// client receiving it clears the rows gathered so far, as TDataServiceClient::call does.
QByteArray TReplyEncoder::takeReset() {
    dropRows();
    QCborMap reset;
    reset.insert(QStringLiteral("more"), true);
    reset.insert(QStringLiteral("reset"), true);
    return encodeReplyFrame(QCborValue::fromCbor(FId), reset);
}

QByteArray TReplyEncoder::takeReply(const QList<TDataColumn> &columns) {
    return finishFrame(false, &columns);
}

// The id is inserted last, so it replaces any id already in the map.
QByteArray encodeReplyFrame(const QCborValue &id, QCborMap reply) {
    reply.insert(QStringLiteral("id"), id);
    return encodeFrame(reply);
}

// Null and invalid variants become CBOR null, and every integer type goes out as a signed 64-bit
// value through toLongLong. Types without their own case, such as strings or date-times, go out as
// their toString text.
static QCborValue cellToCbor(const QVariant &cell) {
    if (!cell.isValid() || cell.isNull())
        return QCborValue(QCborValue::Null);
    switch (cell.typeId()) {
    case QMetaType::Bool:
        return QCborValue(cell.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QCborValue(cell.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(cell.toDouble());
    case QMetaType::QByteArray:
        return QCborValue(cell.toByteArray());
    default:
        return QCborValue(cell.toString());
    }
}

// Builds the whole packet in memory as one QCborMap: columns as [name, type] pairs and rows as
// arrays of cells. TReplyEncoder streams parts instead.
QCborMap packetToCbor(const TDataPacket &packet) {
    QCborArray columns;
    for (const TDataColumn &column : packet.Columns)
        columns.append(QCborArray{column.Name, column.DataType});
    QCborArray rows;
    for (const TDataRow &row : packet.Rows) {
        QCborArray cells;
        for (const QVariant &cell : row)
            cells.append(cellToCbor(cell));
        rows.append(cells);
    }
    QCborMap map;
    map.insert(QStringLiteral("columns"), columns);
    map.insert(QStringLiteral("rows"), rows);
    return map;
}

// Undefined reads as SQL NULL, like null; tags, arrays, maps and other types in a cell raise
// ECmError.
static QVariant cellValue(const QCborValue &value) {
    switch (value.type()) {
    case QCborValue::Null:
    case QCborValue::Undefined:
        return {};
    case QCborValue::Integer:
        return QVariant::fromValue<qint64>(value.toInteger());
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::True:
        return true;
    case QCborValue::False:
        return false;
    case QCborValue::String:
        return value.toString();
    case QCborValue::ByteArray:
        return value.toByteArray();
    default:
        throw ECmError(QStringLiteral("数据包格式错误：不支持的数据类型"));
    }
}

// Raises ECmError at the first defect: columns or rows missing, a column not shaped [text,
// integer], a row that is not an array or whose width differs from the column count, or an
// unsupported cell.
TDataPacket packetFromCbor(const QCborMap &map) {
    const QCborValue columnsValue = map.value(QStringLiteral("columns"));
    const QCborValue rowsValue = map.value(QStringLiteral("rows"));
    if (!columnsValue.isArray() || !rowsValue.isArray())
        throw ECmError(QStringLiteral("数据包格式错误：缺少列或行"));
    TDataPacket packet;
    for (const QCborValue &columnValue : columnsValue.toArray()) {
        const QCborArray column = columnValue.toArray();
        if (column.size() != 2 || !column[0].isString() || !column[1].isInteger())
            throw ECmError(QStringLiteral("数据包格式错误：列说明无效"));
        packet.Columns.append(
            TDataColumn{column[0].toString(), static_cast<int>(column[1].toInteger())});
    }
    const QCborArray rows = rowsValue.toArray();
    packet.Rows.reserve(rows.size());
    for (const QCborValue &rowValue : rows) {
        // toArray on a non-array gives an empty array, so with no columns only the isArray test
        // rejects such a row.
        const QCborArray cells = rowValue.toArray();
        if (!rowValue.isArray() || cells.size() != packet.Columns.size())
            throw ECmError(QStringLiteral("数据包格式错误：行的列数不符"));
        TDataRow row;
        row.reserve(cells.size());
        for (const QCborValue &cell : cells)
            row.append(cellValue(cell));
        packet.Rows.append(row);
    }
    return packet;
}

namespace {

// The text last read in a column: its bytes in the payload and its string.
struct TCellAbove {
    // Bytes points into the payload being decoded, so an entry means something only while that
    // payload lives; readRows keeps one entry per column for a single call.
    const uchar *Bytes = nullptr;
    qsizetype Length = 0;
    QString Text;
};

// A small reader of the CBOR a reply is made of, working on the bytes
// directly: it is the hot path of every open, and building QVariants straight
// from the bytes costs a fraction of a general-purpose stream reader.
class TCborCursor {
public:
    // The cursor borrows the array's bytes without copying them, so they must outlive it
    // unchanged.
    TCborCursor(const QByteArray &bytes)
        : FPos(reinterpret_cast<const uchar *>(bytes.constData())), FEnd(FPos + bytes.size()) {}

    bool atEnd() const { return FPos >= FEnd; }
    // 0xff is the CBOR break that ends an indefinite-length item.
    bool atBreak() const { return FPos < FEnd && *FPos == 0xff; }
    bool skipBreak() {
        if (!atBreak())
            return false;
        ++FPos;
        return true;
    }
    // Returns -1 at the end of the data.
    int peekMajor() const { return FPos < FEnd ? (*FPos >> 5) : -1; }

    // The head of the next item: major type, argument, indefinite length.
    bool head(int &major, quint64 &argument, bool &indefinite) {
        if (FPos >= FEnd)
            return false;
        const uchar initial = *FPos++;
        major = initial >> 5;
        const int info = initial & 0x1f;
        indefinite = false;
        if (info < 24) {
            argument = quint64(info);
            return true;
        }
        // Indefinite length is accepted only for byte strings, texts, arrays and maps (majors 2 to
        // 5). The break byte FF is major 7 and fails here.
        if (info == 31) {
            indefinite = true;
            argument = 0;
            return major >= 2 && major <= 5;
        }
        // Additional info 28 to 30 is reserved and fails.
        if (info > 27)
            return false;
        // Info 24 to 27 means 1, 2, 4 or 8 argument bytes, big-endian: 19 01 2C gives major 0 with
        // argument 300.
        const int size = 1 << (info - 24);
        if (FEnd - FPos < size)
            return false;
        argument = 0;
        for (int i = 0; i < size; ++i)
            argument = (argument << 8) | *FPos++;
        return true;
    }

    bool text(QString &result) {
        int major;
        quint64 length;
        bool indefinite;
        if (!head(major, length, indefinite) || major != 3)
            return false;
        // A definite text is decoded at once; an indefinite one is the concatenation of its chunks
        // up to the break.
        if (!indefinite)
            return chunk(length, result);
        result.clear();
        while (!atBreak()) {
            QString part;
            if (!text(part))
                return false;
            result += part;
        }
        return skipBreak();
    }

    bool integer(qint64 &result) {
        int major;
        quint64 argument;
        bool indefinite;
        if (!head(major, argument, indefinite) || (major != 0 && major != 1))
            return false;
        // Major 1 stores -1 - n, so 20 is -1 and 38 63 is -100.
        result = major == 0 ? qint64(argument) : -1 - qint64(argument);
        return true;
    }

    // Reads one cell and appends it to the row, made in its place there. A
    // text of the same bytes as the cell above it (`above`, kept per column
    // within one reply) shares that cell's string rather than making another.
    bool cell(TDataRow &row, TCellAbove &above) {
        // Only definite-length texts take this shared path; indefinite texts and every other type
        // fall through to the plain reader.
        if (FPos < FEnd && (*FPos >> 5) == 3 && (*FPos & 0x1f) != 31) {
            const uchar *start = FPos;
            int major;
            quint64 length;
            bool indefinite;
            // The length must fit in the remaining bytes before memcmp reads them.
            if (!head(major, length, indefinite) || quint64(FEnd - FPos) < length)
                return false;
            // A column that repeats the same text down 1000 rows decodes it only once this way.
            if (above.Bytes && above.Length == qsizetype(length) &&
                std::memcmp(above.Bytes, FPos, size_t(length)) == 0) {
                FPos += length;
                row.emplaceBack(above.Text);
                return true;
            }
            // Rewinds to the head so text() reads the whole item. Afterwards FPos is just past the
            // text, so its bytes begin length bytes back.
            FPos = start;
            QString value;
            if (!text(value))
                return false;
            above.Bytes = FPos - length;
            above.Length = qsizetype(length);
            above.Text = value;
            row.emplaceBack(std::move(value));
            return true;
        }
        return cell(row);
    }

    bool cell(TDataRow &row) {
        // At the end of the data initial is 0, which falls to the integer case and fails in head.
        const uchar initial = FPos < FEnd ? *FPos : 0;
        int major;
        quint64 argument;
        bool indefinite;
        switch (initial) {
        // F4 and F5 are false and true. F6 (null) and F7 (undefined) both become an invalid
        // QVariant, that is SQL NULL. F9, FA and FB are half, single and double floats, all stored
        // as double.
        case 0xf4:
        case 0xf5:
            ++FPos;
            row.emplaceBack(initial == 0xf5);
            return true;
        case 0xf6:
        case 0xf7:
            ++FPos;
            row.emplaceBack();
            return true;
        case 0xf9:
        case 0xfa:
        case 0xfb: {
            double value;
            if (!real(value))
                return false;
            row.emplaceBack(value);
            return true;
        }
        default:
            break;
        }
        switch (initial >> 5) {
        case 0:
        case 1: {
            qint64 value;
            if (!integer(value))
                return false;
            row.emplaceBack(qlonglong(value));
            return true;
        }
        case 3: {
            QString value;
            if (!text(value))
                return false;
            row.emplaceBack(std::move(value));
            return true;
        }
        // Byte strings must be definite-length, and are copied out of the payload.
        case 2: {
            if (!head(major, argument, indefinite) || indefinite || quint64(FEnd - FPos) < argument)
                return false;
            row.emplaceBack(QByteArray(reinterpret_cast<const char *>(FPos), qsizetype(argument)));
            FPos += argument;
            return true;
        }
        // Arrays, maps, tags and other simple values are not accepted as cells.
        default:
            return false;
        }
    }

    // Skips any one item.
    bool skip(int depth = 0) {
        // The depth limit bounds recursion on deeply nested input.
        if (depth > 64)
            return false;
        const uchar initial = FPos < FEnd ? *FPos : 0;
        // Major 7 holds one-byte simple values, floats, or a head carrying a simple value inline
        // or in a following byte; a stray break (FF) fails in head.
        if ((initial >> 5) == 7) {
            if (initial >= 0xf4 && initial <= 0xf7) {
                ++FPos;
                return true;
            }
            double ignored;
            if (initial >= 0xf9 && initial <= 0xfb)
                return real(ignored);
            int major;
            quint64 argument;
            bool indefinite;
            return head(major, argument, indefinite);
        }
        int major;
        quint64 argument;
        bool indefinite;
        if (!head(major, argument, indefinite))
            return false;
        switch (major) {
        case 0:
        case 1:
            return true;
        case 2:
        case 3:
            if (indefinite) {
                while (!atBreak())
                    if (!skip(depth + 1))
                        return false;
                return skipBreak();
            }
            if (quint64(FEnd - FPos) < argument)
                return false;
            FPos += argument;
            return true;
        case 4:
        case 5: {
            // A map of n pairs holds 2n items.
            const quint64 items = major == 5 ? argument * 2 : argument;
            if (indefinite) {
                while (!atBreak())
                    if (!skip(depth + 1))
                        return false;
                return skipBreak();
            }
            for (quint64 i = 0; i < items; ++i)
                if (!skip(depth + 1))
                    return false;
            return true;
        }
        case 6:
            // A tag is skipped together with the item it tags.
            return skip(depth + 1);
        default:
            return false;
        }
    }

    // An array head: count, or -1 for indefinite length.
    bool array(qint64 &count) {
        int major;
        quint64 argument;
        bool indefinite;
        if (!head(major, argument, indefinite) || major != 4)
            return false;
        count = indefinite ? -1 : qint64(argument);
        // Each element takes at least one byte, so a count above the remaining bytes is refused
        // before readRows reserves room for it.
        return count < 0 || quint64(count) <= quint64(FEnd - FPos);
    }
    bool map(qint64 &count) {
        int major;
        quint64 argument;
        bool indefinite;
        if (!head(major, argument, indefinite) || major != 5)
            return false;
        count = indefinite ? -1 : qint64(argument);
        return true;
    }
    // Whether another element of a container with count elements (or of
    // indefinite length, count -1) follows.
    bool more(qint64 count, qint64 done) {
        // An indefinite container ends at a break, or at the end of the data, where close then
        // fails.
        return count < 0 ? !atBreak() && !atEnd() : done < count;
    }
    // Definite containers need no closing; indefinite ones must end with a break.
    bool close(qint64 count) { return count >= 0 || skipBreak(); }

    bool boolean(bool &result) {
        if (FPos >= FEnd || (*FPos != 0xf4 && *FPos != 0xf5))
            return false;
        result = *FPos++ == 0xf5;
        return true;
    }

private:
    // The length is checked against the remaining bytes before any of them is read.
    bool chunk(quint64 length, QString &result) {
        if (quint64(FEnd - FPos) < length)
            return false;
        const auto *text = reinterpret_cast<const char *>(FPos);
        if (length == 0) {
            // One shared empty text, not an allocation per cell.
            result = QString(QLatin1String(""));
            return true;
        }
        // ASCII (ids, codes, dates) is widened as it is, without decoding.
        result = isAscii(FPos, qsizetype(length)) ? QString::fromLatin1(text, qsizetype(length))
                                                  : QString::fromUtf8(text, qsizetype(length));
        FPos += length;
        return true;
    }

    // Uses the same eight-bytes-at-a-time test as isValidUtf8, then checks the rest byte by byte.
    static bool isAscii(const uchar *p, qsizetype size) {
        const uchar *end = p + size;
        for (; end - p >= 8; p += 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                return false;
        }
        for (; p < end; ++p) {
            if (*p & 0x80)
                return false;
        }
        return true;
    }

    // Needs FPos at an F9, FA or FB byte, which every caller checks first. The bits follow
    // big-endian in 2, 4 or 8 bytes.
    bool real(double &result) {
        const uchar initial = *FPos++;
        const int size = initial == 0xf9 ? 2 : initial == 0xfa ? 4 : 8;
        if (FEnd - FPos < size)
            return false;
        quint64 bits = 0;
        for (int i = 0; i < size; ++i)
            bits = (bits << 8) | *FPos++;
        if (size == 8) {
            double value;
            std::memcpy(&value, &bits, sizeof value);
            result = value;
        } else if (size == 4) {
            const quint32 narrow = quint32(bits);
            float value;
            std::memcpy(&value, &narrow, sizeof value);
            result = double(value);
        } else {
            // A half float has a 5-bit exponent and a 10-bit mantissa. Exponent 0 is subnormal
            // (mantissa times 2^-24), 31 is infinity or NaN, and the rest add the hidden bit: 3C
            // 00 has exponent 15 and mantissa 0, giving 1024 times 2^-10 = 1.0.
            const int exponent = int(bits >> 10) & 0x1f;
            const int mantissa = int(bits & 0x3ff);
            double value = exponent == 0    ? std::ldexp(mantissa, -24)
                           : exponent == 31 ? (mantissa ? qQNaN() : qInf())
                                            : std::ldexp(mantissa + 1024, exponent - 25);
            result = (bits & 0x8000) ? -value : value;
        }
        return true;
    }

    const uchar *FPos;
    const uchar *FEnd;
};

// Each column must be an array of exactly two items, name then type; an indefinite pair reads as
// count -1 and fails.
bool readColumns(TCborCursor &cursor, QList<TDataColumn> &columns) {
    qint64 count;
    if (!cursor.array(count))
        return false;
    for (qint64 i = 0; cursor.more(count, i); ++i) {
        qint64 pair;
        TDataColumn column;
        qint64 type;
        if (!cursor.array(pair) || pair != 2 || !cursor.text(column.Name) || !cursor.integer(type))
            return false;
        column.DataType = int(type);
        columns.append(column);
    }
    return cursor.close(count);
}

// The per-column cache covers the first 64 columns, and later columns are read without it. Row
// widths are checked not here but in decodeReply or, for parts, in TDataServiceClient::call.
bool readRows(TCborCursor &cursor, QList<TDataRow> &rows) {
    qint64 count;
    if (!cursor.array(count))
        return false;
    std::array<TCellAbove, 64> above{};
    if (count > 0)
        rows.reserve(count);
    for (qint64 i = 0; cursor.more(count, i); ++i) {
        qint64 cells;
        if (!cursor.array(cells))
            return false;
        TDataRow row;
        if (cells > 0)
            row.reserve(cells);
        // Each cell is read straight into its place in the row.
        for (qint64 c = 0; cursor.more(cells, c); ++c) {
            if (c < qint64(above.size()) ? !cursor.cell(row, above[size_t(c)]) : !cursor.cell(row))
                return false;
        }
        if (!cursor.close(cells))
            return false;
        rows.append(std::move(row));
    }
    return cursor.close(count);
}

} // namespace

// Keys may come in any order. id, error and value are read only when of the expected type, and
// otherwise skipped like unknown keys. The payload must be exactly one map with no bytes after it.
bool decodeReply(const QByteArray &payload, TReply &reply, QString &error) {
    TCborCursor cursor(payload);
    // Resetting first means a field absent from the payload keeps TReply's default.
    reply = TReply();
    bool hasColumns = false;
    bool hasRows = false;
    auto failed = [&](const QString &what) {
        error = what;
        return false;
    };
    qint64 count;
    if (!cursor.map(count))
        return failed(QStringLiteral("payload is not a CBOR map"));
    for (qint64 i = 0; cursor.more(count, i); ++i) {
        QString key;
        if (cursor.peekMajor() != 3 || !cursor.text(key))
            return failed(QStringLiteral("reply key is not a text"));
        bool ok = true;
        // peekMajor is -1 at the end of the data, which passes this test and then fails in
        // integer.
        if (key == QLatin1String("id") && cursor.peekMajor() <= 1) {
            ok = cursor.integer(reply.Id);
        } else if (key == QLatin1String("ok")) {
            ok = cursor.boolean(reply.Ok);
        } else if (key == QLatin1String("more")) {
            ok = cursor.boolean(reply.More);
        } else if (key == QLatin1String("reset")) {
            ok = cursor.boolean(reply.Reset);
        } else if (key == QLatin1String("error") && cursor.peekMajor() == 3) {
            ok = cursor.text(reply.Error);
        } else if (key == QLatin1String("value") && cursor.peekMajor() == 3) {
            ok = cursor.text(reply.Value);
        } else if (key == QLatin1String("columns")) {
            ok = readColumns(cursor, reply.Packet.Columns);
            hasColumns = true;
        } else if (key == QLatin1String("rows")) {
            ok = readRows(cursor, reply.Packet.Rows);
            hasRows = true;
        } else {
            ok = cursor.skip();
        }
        if (!ok)
            return failed(QStringLiteral("malformed reply at key \"%1\"").arg(key));
    }
    if (!cursor.close(count) || !cursor.atEnd())
        return failed(QStringLiteral("malformed CBOR payload"));
    if (reply.More) {
        // A part: rows alone, checked against the columns of the reply proper.
        if (hasColumns)
            return failed(QStringLiteral("a part of the rows holds columns"));
        // For a part, HasPacket only says that rows came.
        reply.HasPacket = hasRows;
        return true;
    }
    // A final reply carries both columns and rows or neither; one without the other is refused.
    if (hasColumns != hasRows)
        return failed(QStringLiteral("reply holds columns or rows alone"));
    for (const TDataRow &row : reply.Packet.Rows) {
        if (row.size() != reply.Packet.Columns.size())
            return failed(QStringLiteral("a row does not match the columns"));
    }
    reply.HasPacket = hasColumns;
    return true;
}

} // namespace dataservice
