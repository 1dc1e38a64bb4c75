// The limited-key filter of the labelled edit: every limit type against
// letters, digits, the full stop, forbidden keys, other characters, and the
// edit with Limit off.
#include "CmKeyFilter.h"
#include "KEdit.h"
#include "LabelTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// One table row: the limit type, the edit's text before the key, the key typed, and whether the
// filter should let it through. The text matters because some answers depend on what is already
// there, such as a full stop after a digit or a leading zero.
struct KeyCase {
    TLimitType Limit;
    const char16_t *Text; // the edit's whole text before the key
    char16_t Key;
    bool Accepted;
};

// Lets gtest print a failing row readably, with the key as a hex code point instead of a raw
// char16_t.
void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << "limit " << int(c.Limit) << " text \"" << QString::fromUtf16(c.Text).toStdString()
        << "\" key U+" << std::hex << int(c.Key);
}

// Rows grouped by rule. The forbidden keys are refused under every limit. Non-ASCII characters
// such as 'é' and '中' are treated like punctuation, so numeric limits take them. A full stop needs
// a digit before it and no earlier stop: for ltFloat, "" refuses '.', "1" takes it, and "1.2"
// refuses it. ltInt refuses '0' on an empty text but takes it after "5", while ltFloat takes a
// leading '0'.
const KeyCase KeyCases[] = {
    // Forbidden keys, for every limit type.
    {ltNone, u"", u' ', false},
    {ltNone, u"ab", u'%', false},
    {ltNone, u"ab", u'\'', false},
    {ltNone, u"ab", u'*', false},
    {ltNone, u"ab", u'+', false},
    {ltNone, u"ab", u',', false},
    {ltNone, u"ab", u'<', false},
    {ltNone, u"ab", u'=', false},
    {ltNone, u"ab", u'>', false},
    {ltNone, u"ab", u'?', false},
    {ltLetter, u"ab", u' ', false},
    {ltInt, u"1", u'\'', false},
    {ltFloat, u"1", u',', false},
    {ltMoney, u"1", u'=', false},
    // ltNone takes everything else.
    {ltNone, u"", u'a', true},
    {ltNone, u"", u'Z', true},
    {ltNone, u"", u'0', true},
    {ltNone, u"", u'.', true},
    {ltNone, u"", u'中', true},
    // Neither letter, digit nor full stop: accepted under every limit.
    {ltLetter, u"", u'-', true},
    {ltInt, u"", u'-', true},
    {ltFloat, u"", u'中', true},
    {ltMoney, u"", u'\b', true},
    {ltInt, u"", u'\r', true},
    {ltLetter, u"", u'é', true},
    // ltLetter
    {ltLetter, u"", u'a', true},
    {ltLetter, u"x", u'Q', true},
    {ltLetter, u"", u'7', false},
    {ltLetter, u"x", u'.', false},
    // ltInt
    {ltInt, u"", u'0', false},
    {ltInt, u"", u'5', true},
    {ltInt, u"5", u'0', true},
    {ltInt, u"5", u'.', false},
    {ltInt, u"5", u'a', false},
    {ltInt, u"", u'Z', false},
    // ltFloat and ltMoney
    {ltFloat, u"", u'.', false},
    {ltFloat, u"1", u'.', true},
    {ltFloat, u"1.2", u'.', false},
    {ltFloat, u"", u'0', true},
    {ltFloat, u"1", u'e', false},
    {ltMoney, u"", u'.', false},
    {ltMoney, u"12", u'.', true},
    {ltMoney, u"12.", u'.', false},
    {ltMoney, u"12.", u'5', true},
    {ltMoney, u"", u'X', false},
};

class KeyFilterTable : public ::testing::TestWithParam<KeyCase> {};

// Each row goes through both filter entry points: LimitedKeyAccepted answers yes or no, and
// FilterLimitedKey rewrites the key in place, leaving it unchanged when accepted and setting it to
// 0 when refused.
TEST_P(KeyFilterTable, AcceptsOrRejects) {
    const KeyCase &c = GetParam();
    const QString text = QString::fromUtf16(c.Text);
    EXPECT_EQ(LimitedKeyAccepted(c.Key, c.Limit, text), c.Accepted);

    // FilterLimitedKey takes the key as an int reference, so a copy is passed and compared
    // afterwards.
    int key = c.Key;
    FilterLimitedKey(key, c.Limit, text);
    EXPECT_EQ(key, c.Accepted ? int(c.Key) : 0);
}

// Named by limit, key and answer, numbered to keep cases of one key apart.
INSTANTIATE_TEST_SUITE_P(EveryLimit, KeyFilterTable, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase> &info) {
                             // The index is needed because rows can share limit, key and answer,
                             // such as both ltMoney rows that refuse '.'. The first row becomes
                             // "Limit<n>_U20_Refuses_0", with 0x20 being the space.
                             const KeyCase &c = info.param;
                             return "Limit" + std::to_string(int(c.Limit)) + "_U" +
                                    QString::number(int(c.Key), 16).toStdString() +
                                    (c.Accepted ? "_Takes_" : "_Refuses_") +
                                    std::to_string(info.index);
                         });

// Typing into a real edit goes through the same filter.
TEST(KeyFilterEdit, TypingKeepsOnlyTheKeysTheLimitTakes) {
    // Each case gives the characters typed one by one and the text that should remain.
    const struct {
        TLimitType Limit;
        QString Typed;
        QString Kept;
    } cases[] = {
        {ltMoney, QStringLiteral(".12.5.x"), QStringLiteral("12.5")},
        {ltInt, QStringLiteral("0a5.0"), QStringLiteral("50")},
        {ltNone, QStringLiteral("a b,'c1中文"), QStringLiteral("abc1中文")},
    };
    // A fresh edit per case, so text left by one case cannot change the answers for the next.
    for (const auto &c : cases) {
        TKEdit edit;
        edit.SetLimitType(c.Limit);
        // Cleared after SetLimitType because changing the type can set the text to "0" (see
        // ChangingLimitTypeResetsText). That would change what ltInt accepts. Trace for ltInt
        // "0a5.0": '0' is refused on the empty text, 'a' and '.' are refused, '5' and the last '0'
        // are kept, giving "50".
        edit.clear();
        // Goes through key events, so the same filter as the table applies. '中' and '文' arrive as
        // text-carrying events.
        labeltest::TypeText(&edit, c.Typed);
        EXPECT_EQ(edit.text(), c.Kept) << c.Typed.toStdString();
    }
}

TEST(KeyFilterEdit, LimitOffTakesEverything) {
    TKEdit edit;
    edit.SetLimitType(ltInt);
    // With Limit off, even ltInt keeps letters, spaces and the forbidden ',' and '\''.
    edit.SetLimit(false);
    edit.clear();
    labeltest::TypeText(&edit, QStringLiteral("a b,'0.中"));
    EXPECT_EQ(edit.text(), QStringLiteral("a b,'0.中"));
}

// Each SetLimitType call rewrites the text. "abc" becomes "0" under ltFloat, but "12.5" survives.
// Going to ltLetter empties "12.5", going to ltInt gives "0", and going to ltNone empties the text
// again.
TEST(KeyFilterEdit, ChangingLimitTypeResetsText) {
    TKEdit edit;
    edit.setText(QStringLiteral("abc"));
    edit.SetLimitType(ltFloat);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    edit.setText(QStringLiteral("12.5"));
    edit.SetLimitType(ltFloat);
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
    edit.SetLimitType(ltLetter);
    EXPECT_EQ(edit.text(), QString());
    edit.SetLimitType(ltInt);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    edit.SetLimitType(ltNone);
    EXPECT_EQ(edit.text(), QString());
}

TEST(KeyFilterEdit, LimitTypeIsPublishedByName) {
    TKEdit edit;
    // LimitType can be set by enumerator name as a string or by its integer value. Limit defaults
    // to true and NotNull to false.
    EXPECT_TRUE(edit.setProperty("LimitType", QStringLiteral("ltMoney")));
    EXPECT_EQ(edit.LimitType(), ltMoney);
    EXPECT_TRUE(edit.setProperty("LimitType", int(ltInt)));
    EXPECT_EQ(edit.LimitType(), ltInt);
    EXPECT_TRUE(edit.property("Limit").toBool());
    EXPECT_FALSE(edit.property("NotNull").toBool());
}

} // namespace
