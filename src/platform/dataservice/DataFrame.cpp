#include "DataFrame.h"

#include "CmErrors.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

namespace dataservice {

QByteArray encodeFrame(const QCborMap &message) {
    return encodeFramePayload(message.toCborValue().toCbor());
}

QByteArray encodeFramePayload(const QByteArray &payload) {
    QByteArray frame;
    frame.reserve(FrameHeaderSize + payload.size());
    frame.append(FrameMagic0);
    frame.append(FrameMagic1);
    frame.append(static_cast<char>(FrameVersion));
    frame.append('\0');
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), length);
    frame.append(length, 4);
    frame.append(payload);
    return frame;
}

qint64 TFrameReader::pendingLength() const {
    if (FBuffer.size() < FrameHeaderSize)
        return -1;
    return qFromBigEndian<quint32>(FBuffer.constData() + 4);
}

TFrameReader::TState TFrameReader::next(QCborMap &message) {
    QByteArray payload;
    const TState state = nextPayload(payload);
    if (state != TState::Frame)
        return state;
    QCborParserError parseError;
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
    if (!FBuffer.isEmpty() && FBuffer[0] != FrameMagic0)
        FError = QStringLiteral("bad frame magic");
    else if (FBuffer.size() >= 2 && FBuffer[1] != FrameMagic1)
        FError = QStringLiteral("bad frame magic");
    else if (FBuffer.size() >= 3 && static_cast<quint8>(FBuffer[2]) != FrameVersion)
        FError =
            QStringLiteral("unsupported protocol version %1").arg(static_cast<quint8>(FBuffer[2]));
    if (!FError.isEmpty())
        return TState::Error;
    if (FBuffer.size() < FrameHeaderSize)
        return TState::NeedMore;
    const qint64 length = pendingLength();
    if (length > FMaxPayload) {
        FError = QStringLiteral("frame of %1 bytes exceeds the limit of %2 bytes")
                     .arg(length)
                     .arg(FMaxPayload);
        return TState::Error;
    }
    if (FBuffer.size() < FrameHeaderSize + length)
        return TState::NeedMore;
    if (FBuffer.size() == FrameHeaderSize + length) {
        payload = FBuffer.mid(FrameHeaderSize);
        FBuffer.clear();
    } else {
        payload = FBuffer.mid(FrameHeaderSize, length);
        FBuffer.remove(0, FrameHeaderSize + length);
    }
    return TState::Frame;
}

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

QString readText(QCborStreamReader &reader) {
    QString text;
    auto chunk = reader.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        text += chunk.data;
        chunk = reader.readString();
    }
    return text;
}

QByteArray readBytes(QCborStreamReader &reader) {
    QByteArray bytes;
    auto chunk = reader.readByteArray();
    while (chunk.status == QCborStreamReader::Ok) {
        bytes += chunk.data;
        chunk = reader.readByteArray();
    }
    return bytes;
}

bool readCell(QCborStreamReader &reader, QVariant &cell) {
    switch (reader.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger:
        cell = QVariant::fromValue<qint64>(reader.toInteger());
        return reader.next();
    case QCborStreamReader::Float16:
        cell = double(reader.toFloat16());
        return reader.next();
    case QCborStreamReader::Float:
        cell = double(reader.toFloat());
        return reader.next();
    case QCborStreamReader::Double:
        cell = reader.toDouble();
        return reader.next();
    case QCborStreamReader::String:
        cell = readText(reader);
        return true;
    case QCborStreamReader::ByteArray:
        cell = readBytes(reader);
        return true;
    case QCborStreamReader::SimpleType:
        if (reader.isTrue() || reader.isFalse()) {
            cell = reader.isTrue();
            return reader.next();
        }
        if (reader.isNull() || reader.isUndefined()) {
            cell = QVariant();
            return reader.next();
        }
        return false;
    default:
        return false;
    }
}

bool readColumns(QCborStreamReader &reader, QList<TDataColumn> &columns) {
    if (!reader.isArray() || !reader.enterContainer())
        return false;
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        if (!reader.isArray() || !reader.enterContainer())
            return false;
        if (!reader.isString())
            return false;
        TDataColumn column;
        column.Name = readText(reader);
        if (!reader.isInteger())
            return false;
        column.DataType = int(reader.toInteger());
        reader.next();
        if (reader.hasNext() || !reader.leaveContainer())
            return false;
        columns.append(column);
    }
    return reader.lastError() == QCborError::NoError && reader.leaveContainer();
}

bool readRows(QCborStreamReader &reader, QList<TDataRow> &rows) {
    if (!reader.isArray())
        return false;
    if (reader.isLengthKnown())
        rows.reserve(qsizetype(reader.length()));
    if (!reader.enterContainer())
        return false;
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        if (!reader.isArray())
            return false;
        TDataRow row;
        if (reader.isLengthKnown())
            row.reserve(qsizetype(reader.length()));
        if (!reader.enterContainer())
            return false;
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            QVariant cell;
            if (!readCell(reader, cell))
                return false;
            row.append(std::move(cell));
        }
        if (!reader.leaveContainer())
            return false;
        rows.append(std::move(row));
    }
    return reader.lastError() == QCborError::NoError && reader.leaveContainer();
}

} // namespace

bool decodeReply(const QByteArray &payload, TReply &reply, QString &error) {
    QCborStreamReader reader(payload);
    reply = TReply();
    bool hasColumns = false;
    bool hasRows = false;
    auto failed = [&](const QString &what) {
        error = what;
        return false;
    };
    if (!reader.isMap() || !reader.enterContainer())
        return failed(QStringLiteral("payload is not a CBOR map"));
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        if (!reader.isString())
            return failed(QStringLiteral("reply key is not a text"));
        const QString key = readText(reader);
        if (key == QLatin1String("id") && reader.isInteger()) {
            reply.Id = reader.toInteger();
            reader.next();
        } else if (key == QLatin1String("ok") && reader.isBool()) {
            reply.Ok = reader.isTrue();
            reader.next();
        } else if (key == QLatin1String("error") && reader.isString()) {
            reply.Error = readText(reader);
        } else if (key == QLatin1String("value") && reader.isString()) {
            reply.Value = readText(reader);
        } else if (key == QLatin1String("columns")) {
            if (!readColumns(reader, reply.Packet.Columns))
                return failed(QStringLiteral("invalid columns"));
            hasColumns = true;
        } else if (key == QLatin1String("rows")) {
            if (!readRows(reader, reply.Packet.Rows))
                return failed(QStringLiteral("invalid rows"));
            hasRows = true;
        } else if (!reader.next()) {
            return failed(QStringLiteral("malformed CBOR payload"));
        }
    }
    if (reader.lastError() != QCborError::NoError)
        return failed(
            QStringLiteral("malformed CBOR payload: %1").arg(reader.lastError().toString()));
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
