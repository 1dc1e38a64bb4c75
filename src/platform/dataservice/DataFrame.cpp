#include "DataFrame.h"

#include "CmErrors.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

namespace dataservice {

QByteArray encodeFrame(const QCborMap &message) {
    const QByteArray payload = message.toCborValue().toCbor();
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
    const QByteArray payload = FBuffer.mid(FrameHeaderSize, length);
    FBuffer.remove(0, FrameHeaderSize + length);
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

} // namespace dataservice
