// The reply codec: what the server writes straight into its frames reads
// back with the client's decoder and with Qt's strict CBOR parser.
#include "TestSupport.h"
#include "dataservice/ReplyCodec.h"

#include <QCborArray>
#include <QCborStreamWriter>
#include <QCborValue>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace dataservice;

// A named byte sequence and whether it is well-formed UTF-8.
struct TUtf8Case {
    const char *Name;
    QByteArray Bytes;
    bool Valid;
};

PRINT_CASE_BY_NAME(TUtf8Case)

class Utf8Test : public ::testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8Test, IsTextOnlyWhenWellFormed) {
    const QByteArray &bytes = GetParam().Bytes;
    // isValidUtf8 must agree with each case's Valid flag.
    EXPECT_EQ(isValidUtf8(bytes.constData(), bytes.size()), GetParam().Valid);
    // The writer makes a byte string of what is not UTF-8; either way the
    // strict parser reads it back unchanged.
    TCborWriter writer;
    // The writer picks a CBOR text string or a byte string from the bytes themselves.
    writer.text(bytes.constData(), bytes.size());
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(writer.take(), &error);
    ASSERT_EQ(error.error, QCborError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(value.isString(), GetParam().Valid);
    // Well-formed input comes back through the string's UTF-8 and malformed input straight from
    // the byte string; both must equal the input.
    EXPECT_EQ(value.isString() ? value.toString().toUtf8() : value.toByteArray(), bytes);
}

// A text cell, well-formed or not (a careless peer may send either), reads
// as Qt's UTF-8 decoder reads its bytes, also where the cell above holds the
// same bytes and where the next one is empty.
TEST_P(Utf8Test, TextCellReadsAsTheGeneralDecoderReadsIt) {
    const QByteArray &bytes = GetParam().Bytes;
    // Uses Qt's writer rather than TCborWriter, because appendTextString writes the bytes as a
    // text string even when they are not UTF-8, which TCborWriter::text would not.
    QByteArray payload;
    QCborStreamWriter writer(&payload);
    // A map of four keys: id, ok, one column and three rows.
    writer.startMap(4);
    writer.append(QLatin1String("id"));
    writer.append(1);
    writer.append(QLatin1String("ok"));
    writer.append(true);
    writer.append(QLatin1String("columns"));
    writer.startArray(1);
    writer.startArray(2);
    writer.append(QLatin1String("c"));
    writer.append(1);
    writer.endArray();
    writer.endArray();
    writer.append(QLatin1String("rows"));
    writer.startArray(3);
    // The first two rows hold the same bytes, and the third holds empty text.
    for (const QByteArray &cell : {bytes, bytes, QByteArray()}) {
        writer.startArray(1);
        writer.appendTextString(cell.constData(), cell.size());
        writer.endArray();
    }
    writer.endArray();
    writer.endMap();
    TReply reply;
    QString error;
    ASSERT_TRUE(decodeReply(payload, reply, error)) << error.toStdString();
    ASSERT_EQ(reply.Packet.Rows.size(), 3);
    const QString expected = QString::fromUtf8(bytes);
    for (int row = 0; row < 2; ++row) {
        const QVariant &cell = reply.Packet.Rows[row][0];
        EXPECT_EQ(cell.typeId(), QMetaType::QString);
        EXPECT_EQ(cell.toString(), expected) << row;
        // A text cell never reads as a null string.
        EXPECT_FALSE(cell.toString().isNull());
    }
    EXPECT_TRUE(reply.Packet.Rows[2][0].toString().isEmpty());
    // The empty cell reads as an empty, non-null string.
    EXPECT_FALSE(reply.Packet.Rows[2][0].toString().isNull());
}

// Covers empty input, ASCII, and multi-byte sequences up to four bytes, including one at the very
// end. It also covers the malformed kinds the names give. The two cases built with an explicit
// length keep their embedded NUL, which a plain literal would cut off.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Test,
    ::testing::Values(TUtf8Case{"Empty", QByteArray(), true},
                      TUtf8Case{"Ascii", "plain ascii text, longer than eight bytes", true},
                      TUtf8Case{"Chinese", "客户管理", true},
                      TUtf8Case{"OutsideTheBmp", "a\xf0\x9f\x98\x80z", true},
                      TUtf8Case{"LoneContinuation", "abc\x80", false},
                      TUtf8Case{"Overlong", "\xc0\xaf", false},
                      TUtf8Case{"OverlongThreeBytes", "\xe0\x80\xaf", false},
                      TUtf8Case{"Truncated", "\xe4\xb8", false},
                      TUtf8Case{"Surrogate", "\xed\xa0\x80", false},
                      TUtf8Case{"AboveUnicode", "\xf4\x90\x80\x80", false},
                      TUtf8Case{"InvalidLead", "\xff", false},
                      TUtf8Case{"InvalidLeadBeforeNul", QByteArray("\xf8\0\x80\x80", 4), false},
                      TUtf8Case{"ContinuationBeforeNul", QByteArray("\x80\0", 2), false},
                      TUtf8Case{"FourBytesAtTheEnd", "ab\xf0\x90\x80\x80", true},
                      TUtf8Case{"BadAfterLongAscii", "aaaaaaaaaaaaaaaaaaaa\xc3\x28", false}),
    testsupport::CaseName());

TEST(CborWriterTest, EveryHeadSizeAndCellKindReadsBack) {
    // Each pair straddles a point where the CBOR head grows: values up to 23 fit in the first
    // byte, then one, two, four and eight extra bytes follow. -1, -24 and -25 do the same for
    // negatives, and the qint64 limits test both ends.
    const qint64 integers[] = {0,
                               23,
                               24,
                               255,
                               256,
                               65535,
                               65536,
                               4294967295LL,
                               4294967296LL,
                               -1,
                               -24,
                               -25,
                               std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min()};
    TCborWriter writer(1); // grows as it goes
    // startArray without a count is closed by endIndefinite, making an indefinite-length array.
    writer.startArray();
    for (const qint64 value : integers)
        writer.integer(value);
    writer.real(-1.5);
    writer.null();
    writer.boolean(true);
    writer.bytes("\x00\x01", 2);
    writer.text(QStringLiteral("中"));
    // 300 bytes is too long for a one-byte length, so this text head needs two.
    writer.text(QByteArray(300, 'x').constData(), 300);
    writer.endIndefinite();
    QCborParserError error;
    const QCborArray array = QCborValue::fromCbor(writer.take(), &error).toArray();
    ASSERT_EQ(error.error, QCborError::NoError);
    const qsizetype n = std::size(integers);
    // Six items follow the integers: the real, null, true, the bytes and the two texts.
    ASSERT_EQ(array.size(), n + 6);
    for (qsizetype i = 0; i < n; ++i)
        EXPECT_EQ(array[i].toInteger(), integers[i]) << i;
    EXPECT_EQ(array[n].toDouble(), -1.5);
    EXPECT_TRUE(array[n + 1].isNull());
    EXPECT_TRUE(array[n + 2].toBool());
    EXPECT_EQ(array[n + 3].toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(array[n + 4].toString(), QStringLiteral("中"));
    EXPECT_EQ(array[n + 5].toString().size(), 300);
}

// Reads the frames one after another as the client does.
QList<TReply> readFrames(const QList<QByteArray> &frames) {
    // Every frame is appended before any is read, so the frames are taken back to back out of one
    // buffer.
    TFrameReader reader(MaxReplySize);
    for (const QByteArray &frame : frames)
        reader.append(frame);
    QList<TReply> replies;
    QByteArray payload;
    // Each payload must pass Qt's strict parser as well as decodeReply.
    while (reader.nextPayload(payload) == TFrameReader::TState::Frame) {
        QCborParserError strict;
        QCborValue::fromCbor(payload, &strict);
        EXPECT_EQ(strict.error, QCborError::NoError);
        TReply reply;
        QString error;
        EXPECT_TRUE(decodeReply(payload, reply, error)) << error.toStdString();
        replies.append(reply);
    }
    return replies;
}

TEST(ReplyEncoderTest, PartsAsSoonAsFullThenTheReplyProper) {
    // Reply id 42 with a small second argument, so partFull fires again and again over 50 rows.
    TReplyEncoder encoder(QCborValue(42), 100);
    QList<QByteArray> frames;
    for (int i = 0; i < 50; ++i) {
        encoder.startRow(2);
        encoder.cells().integer(i);
        encoder.cells().text(QStringLiteral("row %1").arg(i));
        encoder.endRow();
        // Any row may fill the part; the full part is then taken as its own frame.
        if (encoder.partFull())
            frames.append(encoder.takePart());
    }
    // The 50 rows must be split over more than three parts.
    ASSERT_GT(frames.size(), 3);
    // The final reply names the two columns and closes the sequence.
    frames.append(encoder.takeReply({{QStringLiteral("n"), 3}, {QStringLiteral("t"), 1}}));
    const QList<TReply> replies = readFrames(frames);
    ASSERT_EQ(replies.size(), frames.size());
    QList<TDataRow> rows;
    for (const TReply &reply : replies) {
        EXPECT_EQ(reply.Id, 42);
        rows += reply.Packet.Rows;
    }
    // Every frame but the last says more follows.
    for (qsizetype i = 0; i + 1 < replies.size(); ++i)
        EXPECT_TRUE(replies[i].More);
    const TReply &last = replies.last();
    EXPECT_FALSE(last.More);
    EXPECT_TRUE(last.Ok);
    ASSERT_EQ(last.Packet.Columns.size(), 2);
    EXPECT_EQ(last.Packet.Columns[1].Name, QStringLiteral("t"));
    // Counting rows from every frame gives all 50, and the last is row 49.
    ASSERT_EQ(rows.size(), 50);
    EXPECT_EQ(rows[49][1].toString(), QStringLiteral("row 49"));
}

TEST(ReplyEncoderTest, ResetVoidsThePartsAndTheRowsNotYetSent) {
    TReplyEncoder encoder(QCborValue(5), 1024);
    encoder.startRow(1);
    encoder.cells().integer(1);
    encoder.endRow();
    // The reset frame says more follows and voids what came before.
    const QList<TReply> reset = readFrames({encoder.takeReset()});
    ASSERT_EQ(reset.size(), 1);
    EXPECT_TRUE(reset[0].More);
    EXPECT_TRUE(reset[0].Reset);
    encoder.startRow(1);
    encoder.cells().integer(2);
    encoder.endRow();
    // Only row 2 reaches the final reply; row 1, pending when the reset was taken, is gone.
    const QList<TReply> reply = readFrames({encoder.takeReply({{QStringLiteral("x"), 3}})});
    ASSERT_EQ(reply.size(), 1);
    ASSERT_EQ(reply[0].Packet.Rows.size(), 1);
    EXPECT_EQ(reply[0].Packet.Rows[0][0].toInt(), 2);
}

} // namespace
