/*
 * Checks PasswordDigest against MD5 of the exact bytes it is expected to hash, given as
 * known-answer cases. By these cases, the digest takes as many bytes of the password's UTF-16
 * encoding (low byte first) as the password has characters. Past 64 bytes, only every second
 * 64-byte stretch counts. The second test shows the effect: passwords of one length that agree in
 * those bytes share a digest.
 */
#include "CmAPI.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

// Lower-case hex, the form PasswordDigest returns.
QString Md5Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A password and the bytes its digest must be the MD5 of.
struct TDigestCase {
    const char *Name;
    QString Password;
    // The exact bytes whose MD5 the digest must equal.
    QByteArray Bytes;
};

PRINT_CASE_BY_NAME(TDigestCase)

class DigestTest : public ::testing::TestWithParam<TDigestCase> {};

// 100 ASCII characters: block 0 takes bytes 0..63 of the encoding (characters
// 0..31 with their zero bytes), block 1 the 36 bytes from byte 128 on
// (characters 64..81).
QString LongPassword() {
    // Characters start at '!' and wrap every 90, so all 100 are printable ASCII.
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QChar(QLatin1Char(static_cast<char>('!' + i % 90)));
    return text;
}

// Builds the expected 100 bytes: characters 0..31 fill bytes 0..63, and characters 64..81 fill the
// 36 bytes from byte 128 on.
QByteArray LongPasswordBytes() {
    const QString text = LongPassword();
    QByteArray bytes;
    for (int i = 0; i < 32; ++i)
        bytes += QByteArray(1, text.at(i).toLatin1()) + QByteArray(1, '\0');
    for (int i = 64; i < 82; ++i)
        bytes += QByteArray(1, text.at(i).toLatin1()) + QByteArray(1, '\0');
    return bytes;
}

} // namespace

TEST_P(DigestTest, IsTheMd5OfTheBytesTheRuleTakes) {
    EXPECT_EQ(PasswordDigest(GetParam().Password), Md5Hex(GetParam().Bytes));
}

// E.g. "abcde" has 5 characters, so the 5 bytes "a\0b\0c" are hashed; "密码" has 2 characters, so
// only the two bytes of its first character are hashed.
INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, DigestTest,
    ::testing::Values(TDigestCase{"Empty", QString(), QByteArray()},
                      TDigestCase{"OneCharacterIsItsMd5", QStringLiteral("a"),
                                  QByteArrayLiteral("a")},
                      TDigestCase{"TwoCharactersTakeTheFirstAndItsZeroByte", QStringLiteral("ab"),
                                  QByteArray("a\0", 2)},
                      TDigestCase{"FiveCharactersTakeTheFirstThree", QStringLiteral("abcde"),
                                  QByteArray("a\0b\0c", 5)},
                      TDigestCase{"ChineseTakesTheFirstCharactersBytes", QStringLiteral("密码"),
                                  QByteArray("\xC6\x5B", 2)},
                      TDigestCase{"SixtyFourCharactersAndMoreTakeEverySecondStretch",
                                  LongPassword(), LongPasswordBytes()}),
    testsupport::CaseName());

TEST(DigestKnownValueTest, TheDefaultPasswordOfTheSeedAndALowerCaseHexText) {
    EXPECT_EQ(PasswordDigest(QStringLiteral("1")),
              QStringLiteral("c4ca4238a0b923820dcc509a6f75849b"));
    EXPECT_EQ(PasswordDigest(QStringLiteral("1")), Md5Hex(QByteArrayLiteral("1")));
    EXPECT_EQ(PasswordDigest(QStringLiteral("a")),
              QStringLiteral("0cc175b9c0f1b6a831c399e269772661"));
}

// "abcd" and "abXY" both hash "a\0b\0". For "abcde" the fifth byte is 'c' against 'X' in "abXde",
// so those differ; "abcd" and "abcde" differ in how many bytes are taken.
TEST(DigestKnownValueTest, PasswordsOfOneLengthAgreeingInTheFirstHalfCollide) {
    // The known weakness of the stored rule: only the first half of the
    // characters (rounded up) and the length enter the digest.
    EXPECT_EQ(PasswordDigest(QStringLiteral("abcd")), PasswordDigest(QStringLiteral("abXY")));
    EXPECT_EQ(PasswordDigest(QStringLiteral("abcde")), PasswordDigest(QStringLiteral("abcXY")));
    EXPECT_NE(PasswordDigest(QStringLiteral("abcde")), PasswordDigest(QStringLiteral("abXde")));
    EXPECT_NE(PasswordDigest(QStringLiteral("abcd")), PasswordDigest(QStringLiteral("abcde")));

    QString other = LongPassword();
    // Character 40 is bytes 80..81, inside the skipped stretch 64..127; character 70 is bytes
    // 140..141, inside the second counted stretch.
    other[40] = QLatin1Char('~'); // characters 32..63 do not count
    EXPECT_EQ(PasswordDigest(other), PasswordDigest(LongPassword()));
    other[70] = QLatin1Char('~'); // characters 64..81 do
    EXPECT_NE(PasswordDigest(other), PasswordDigest(LongPassword()));
}
