// Framing of the data service: frames cut from a byte stream however it
// arrives, refused when they are not frames, and the row packet carried
// through CBOR unchanged.
#include "CmAPI.h"
#include "CmErrors.h"
#include "TestSupport.h"
#include "dataservice/ReplyCodec.h"

#include <QCborArray>
#include <QCborValue>
#include <gtest/gtest.h>

using namespace dataservice;

namespace {

// The text field holds Chinese, so the round trips also cover non-ASCII text.
QCborMap sampleMessage() {
    QCborMap map;
    map.insert(QStringLiteral("id"), 7);
    map.insert(QStringLiteral("op"), QStringLiteral("open"));
    map.insert(QStringLiteral("text"), QStringLiteral("select '中文'"));
    return map;
}

TEST(DataFrameTest, HeaderLayout) {
    const QByteArray frame = encodeFrame(sampleMessage());
    ASSERT_GE(frame.size(), FrameHeaderSize);
    // The first four header bytes are fixed. The next four give the payload length with the most
    // significant byte first, and must equal the frame size less the header.
    EXPECT_EQ(frame.left(4), QByteArray("FS\x01\x00", 4));
    const qint64 length = (quint8(frame[4]) << 24) | (quint8(frame[5]) << 16) |
                          (quint8(frame[6]) << 8) | quint8(frame[7]);
    EXPECT_EQ(length, frame.size() - FrameHeaderSize);
}

TEST(DataFrameTest, FramesArriveInAnyPieces) {
    // Two frames back to back; the second carries only an id.
    const QByteArray stream =
        encodeFrame(sampleMessage()) + encodeFrame(QCborMap{{QStringLiteral("id"), 8}});
    TFrameReader reader(1024);
    QList<QCborMap> frames;
    // Feeds the stream one byte at a time, the finest possible split. After each byte it drains
    // every frame now complete, so only the byte that ends a frame yields one.
    for (const char byte : stream) {
        reader.append(QByteArray(1, byte));
        QCborMap message;
        while (reader.next(message) == TFrameReader::TState::Frame)
            frames.append(message);
    }
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], sampleMessage());
    EXPECT_EQ(frames[1].value(QStringLiteral("id")).toInteger(), 8);
    // After the last byte nothing is left half read.
    EXPECT_FALSE(reader.hasPartialFrame());
}

// A named byte sequence the reader must refuse, and the text its error message must contain.
struct BadFrame {
    const char *Name;
    QByteArray Bytes;
    const char *Reason;
};

PRINT_CASE_BY_NAME(BadFrame)

class BadFrameTest : public ::testing::TestWithParam<BadFrame> {};

TEST_P(BadFrameTest, IsRefusedWithAReason) {
    // The reader's limit of 64 is what the oversized case exceeds.
    TFrameReader reader(64);
    reader.append(GetParam().Bytes);
    QCborMap message;
    EXPECT_EQ(reader.next(message), TFrameReader::TState::Error);
    EXPECT_TRUE(reader.errorText().contains(QString::fromLatin1(GetParam().Reason)))
        << reader.errorText().toStdString();
    // The reader stays in error.
    reader.append(encodeFrame(sampleMessage()));
    EXPECT_EQ(reader.next(message), TFrameReader::TState::Error);
}

// Each case departs from a good frame in one way: no magic at all, another version, a length over
// the limit, a payload that is not CBOR, and a payload that is CBOR but not a map.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadFrameTest,
    ::testing::Values(
        BadFrame{"garbage", QByteArray("GET /"), "magic"},
        BadFrame{"version", QByteArray("FS\x02\x00\x00\x00\x00\x00", 8), "version 2"},
        BadFrame{"oversized", QByteArray("FS\x01\x00\x00\x00\x00\x41", 8), "exceeds the limit"},
        BadFrame{"not cbor", QByteArray("FS\x01\x00\x00\x00\x00\x02\xff\xff", 10),
                 "malformed CBOR"},
        BadFrame{"not a map", QByteArray("FS\x01\x00\x00\x00\x00\x01\x01", 9), "not a CBOR map"}),
    [](const auto &info) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces in names
        // such as "not cbor" become underscores.
        QString name = QString::fromLatin1(info.param.Name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST(DataFrameTest, PacketRoundTrip) {
    // One column of each kind, plus a second row that is null except for its boolean, so empty
    // cells are covered too.
    TDataPacket packet;
    packet.Columns = {{QStringLiteral("id"), ftGuid},
                      {QStringLiteral("n"), ftInteger},
                      {QStringLiteral("f"), ftFloat},
                      {QStringLiteral("b"), ftBoolean},
                      {QStringLiteral("d"), ftDateTime}};
    packet.Rows.append(TDataRow{QStringLiteral("{A}"), QVariant::fromValue<qint64>(-5), 1.25, true,
                                QStringLiteral("2024-01-02 03:04:05")});
    packet.Rows.append(TDataRow{QVariant(), QVariant(), QVariant(), false, QVariant()});
    const QCborMap map = packetToCbor(packet);
    // The map is written out to CBOR bytes and parsed back, so the packet survives real encoding,
    // not just a copy of the map.
    const TDataPacket back =
        packetFromCbor(QCborValue::fromCbor(map.toCborValue().toCbor()).toMap());
    EXPECT_EQ(back.Columns, packet.Columns);
    ASSERT_EQ(back.Rows.size(), 2);
    EXPECT_EQ(back.Rows[0][1].toLongLong(), -5);
    EXPECT_EQ(back.Rows[0][2].toDouble(), 1.25);
    EXPECT_EQ(back.Rows[0][3], QVariant(true));
    EXPECT_EQ(back.Rows[0][4].toString(), QStringLiteral("2024-01-02 03:04:05"));
    // Only the first three cells of the null row are checked as invalid.
    for (const QVariant &cell : back.Rows[1].mid(0, 3))
        EXPECT_FALSE(cell.isValid());
    // Column lookup ignores case, so "ID" finds "id" at index 0.
    EXPECT_EQ(back.columnIndex(QStringLiteral("ID")), 0);
}

TEST(DataFrameTest, MalformedPacketsRaise) {
    // A map with neither columns nor rows raises ECmError.
    EXPECT_THROW(packetFromCbor(QCborMap{}), ECmError);
    QCborMap wrongWidth;
    // One column but a row of two cells; the width mismatch raises too.
    wrongWidth.insert(QStringLiteral("columns"), QCborArray{QCborArray{QStringLiteral("a"), 1}});
    wrongWidth.insert(QStringLiteral("rows"), QCborArray{QCborArray{1, 2}});
    EXPECT_THROW(packetFromCbor(wrongWidth), ECmError);
}

} // namespace

namespace {

TEST(DataFrameTest, RepliesAreReadWhateverTheKeyOrder) {
    QCborMap map;
    // Rows come before columns here, and an unknown "extra" map sits among the keys. Decoding
    // still succeeds, and the CBOR null cell reads as an invalid QVariant.
    map.insert(QStringLiteral("rows"), QCborArray{QCborArray{QStringLiteral("文本"), nullptr}});
    map.insert(QStringLiteral("extra"), QCborMap{{QStringLiteral("x"), 1}});
    map.insert(QStringLiteral("columns"),
               QCborArray{QCborArray{QStringLiteral("a"), 1}, QCborArray{QStringLiteral("b"), 3}});
    map.insert(QStringLiteral("ok"), true);
    map.insert(QStringLiteral("id"), 42);
    TReply reply;
    QString error;
    ASSERT_TRUE(decodeReply(map.toCborValue().toCbor(), reply, error)) << error.toStdString();
    EXPECT_EQ(reply.Id, 42);
    EXPECT_TRUE(reply.Ok);
    ASSERT_TRUE(reply.HasPacket);
    EXPECT_EQ(reply.Packet.Columns.size(), 2);
    EXPECT_EQ(reply.Packet.Rows[0][0].toString(), QStringLiteral("文本"));
    EXPECT_FALSE(reply.Packet.Rows[0][1].isValid());
}

// Where packetFromCbor throws, decodeReply reports bad input by returning false.
TEST(DataFrameTest, InvalidRepliesAreRefused) {
    TReply reply;
    QString error;
    QCborMap wrongWidth;
    wrongWidth.insert(QStringLiteral("columns"), QCborArray{QCborArray{QStringLiteral("a"), 1}});
    wrongWidth.insert(QStringLiteral("rows"), QCborArray{QCborArray{1, 2}});
    // The same width mismatch as in MalformedPacketsRaise.
    EXPECT_FALSE(decodeReply(wrongWidth.toCborValue().toCbor(), reply, error));
    QCborMap rowsAlone;
    rowsAlone.insert(QStringLiteral("rows"), QCborArray{});
    // Rows with no columns, id or ok are refused.
    EXPECT_FALSE(decodeReply(rowsAlone.toCborValue().toCbor(), reply, error));
    // Two short byte sequences the decoder must refuse without reading past them.
    EXPECT_FALSE(decodeReply(QByteArray("\x83\x01", 2), reply, error));
    EXPECT_FALSE(decodeReply(QByteArray("\xa1\x61", 2), reply, error));
}

} // namespace

namespace {

TEST(DataFrameTest, RepliesWithIndefiniteLengthsAndEveryCellKind) {
    // Written out by hand: an indefinite map with a tagged value to skip, and
    // an indefinite rows array holding every kind of cell.
    const QByteArray payload = QByteArray::fromHex("bf"
                                                   "626964"
                                                   "03"
                                                   "64736b6970"
                                                   "c1"
                                                   "fb3ff8000000000000"
                                                   "626f6b"
                                                   "f5"
                                                   "67636f6c756d6e73"
                                                   "81"
                                                   "82"
                                                   "6163"
                                                   "01"
                                                   "64726f7773"
                                                   "9f"
                                                   "81"
                                                   "3a0001116f"
                                                   "81"
                                                   "fa40200000"
                                                   "81"
                                                   "f9b800"
                                                   "81"
                                                   "420102"
                                                   "81"
                                                   "7f"
                                                   "626162"
                                                   "6163"
                                                   "ff"
                                                   "81"
                                                   "f6"
                                                   "9f"
                                                   "f4"
                                                   "ff"
                                                   "ff"
                                                   "ff");
    TReply reply;
    QString error;
    ASSERT_TRUE(decodeReply(payload, reply, error)) << error.toStdString();
    // The seven rows each hold one cell of a different kind, checked below in order: a negative
    // integer, two reals, bytes, text, null and false.
    EXPECT_EQ(reply.Id, 3);
    EXPECT_TRUE(reply.Ok);
    ASSERT_EQ(reply.Packet.Rows.size(), 7);
    EXPECT_EQ(reply.Packet.Rows[0][0].toLongLong(), -70000);
    EXPECT_EQ(reply.Packet.Rows[1][0].toDouble(), 2.5);
    EXPECT_EQ(reply.Packet.Rows[2][0].toDouble(), -0.5);
    EXPECT_EQ(reply.Packet.Rows[3][0].toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(reply.Packet.Rows[4][0].toString(), QStringLiteral("abc"));
    EXPECT_FALSE(reply.Packet.Rows[5][0].isValid());
    EXPECT_EQ(reply.Packet.Rows[6][0], QVariant(false));
    // Cut anywhere, the same bytes are refused, never read past their end.
    for (qsizetype n = 0; n < payload.size(); ++n)
        EXPECT_FALSE(decodeReply(payload.left(n), reply, error)) << n;
}

} // namespace

namespace {

// A part with more set carries rows ahead of the final reply.
TEST(DataFrameTest, PartsOfRowsAheadOfTheReply) {
    QCborMap part;
    part.insert(QStringLiteral("id"), 5);
    part.insert(QStringLiteral("more"), true);
    part.insert(QStringLiteral("rows"), QCborArray{QCborArray{1, 2}, QCborArray{3}});
    TReply reply;
    QString error;
    ASSERT_TRUE(decodeReply(part.toCborValue().toCbor(), reply, error)) << error.toStdString();
    EXPECT_TRUE(reply.More);
    EXPECT_FALSE(reply.Reset);
    EXPECT_EQ(reply.Packet.Rows.size(), 2); // widths are checked against the final columns

    // A reset part carries no rows, only its flags.
    QCborMap reset;
    reset.insert(QStringLiteral("id"), 5);
    reset.insert(QStringLiteral("more"), true);
    reset.insert(QStringLiteral("reset"), true);
    ASSERT_TRUE(decodeReply(reset.toCborValue().toCbor(), reply, error));
    EXPECT_TRUE(reply.Reset);

    // With an empty columns array added, the same part is refused.
    part.insert(QStringLiteral("columns"), QCborArray{});
    EXPECT_FALSE(decodeReply(part.toCborValue().toCbor(), reply, error));
}

} // namespace
