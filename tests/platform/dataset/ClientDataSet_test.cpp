/*
 * Tests the local filter language, LIKE matching and the client dataset. samplePacket gives five
 * rows with Chinese names, a quote, literal '_' and '%', null notes and an empty note, so every
 * filter and field case runs against the same data. idsPassing binds a filter to the columns and
 * lists the ids of the rows that match. The dataset tests cover navigation and field conversions,
 * deleting rows, filtering, and opening and executing through TFakeServer, which records each call
 * and fails any command containing "bad".
 */
#include "ClientDataSet.h"
#include "CmErrors.h"
#include "LocalFilter.h"
#include "TestSupport.h"

#include <QtMath>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace testsupport;

namespace {

// id, name, amount, active, created, note
TDataPacket samplePacket() {
    TDataPacket packet;
    packet.Columns = {
        {QStringLiteral("id"), ftInteger},       {QStringLiteral("name"), ftString},
        {QStringLiteral("amount"), ftFloat},     {QStringLiteral("active"), ftBoolean},
        {QStringLiteral("created"), ftDateTime}, {QStringLiteral("note"), ftString}};
    // Builds one row in column order. note is passed as a QVariant, so a row can hold either an
    // invalid value or an empty string.
    const auto row = [](qint64 id, const char *name, double amount, bool active,
                        const char *created, QVariant note) {
        return TDataRow{QVariant(id),     QVariant(QString::fromUtf8(name)),    QVariant(amount),
                        QVariant(active), QVariant(QString::fromUtf8(created)), note};
    };
    // Rows 1 and 4 share a created time. Row 3 has an empty note and rows 1 and 5 have null notes.
    // Names 4 and 5 hold characters that LIKE treats as wildcards.
    packet.Rows = {
        row(1, "北京分公司", 100.5, true, "2024-01-05 08:00:00", QVariant()),
        row(2, "上海公司", 20, false, "2024-03-01 00:00:00", QVariant(QStringLiteral("重要"))),
        row(3, "O'Hara", 0, true, "2023-12-31 23:59:59", QVariant(QStringLiteral(""))),
        row(4, "abc_def", -3, false, "2024-01-05 08:00:00", QVariant(QStringLiteral("x"))),
        row(5, "ABC%", 7, true, "2025-06-01 12:00:00", QVariant()),
    };
    return packet;
}

// Parses the expression and binds it to the columns so names resolve, then returns the ids of
// matching rows in packet order.
QList<qint64> idsPassing(const QString &expression) {
    TLocalFilter filter(expression);
    const TDataPacket packet = samplePacket();
    filter.Bind(packet.Columns);
    QList<qint64> ids;
    for (const TDataRow &row : packet.Rows) {
        if (filter.Matches(row))
            ids.append(row[0].toLongLong());
    }
    return ids;
}

// Records the statements a dataset sends and answers with a fixed packet.
class TFakeServer : public TRemoteServer {
public:
    // Any command text containing "bad" throws a server error, which Open must pass on unchanged.
    TDataPacket OpenCommand(const QString &provider, const QString &commandText) override {
        Calls.append(QStringLiteral("open %1: %2").arg(provider, commandText));
        if (commandText.contains(QLatin1String("bad")))
            throw ECmError(QStringLiteral("Invalid column name 'bad'"));
        return samplePacket();
    }
    void ExecuteCommand(const QString &provider, const QString &commandText) override {
        Calls.append(QStringLiteral("execute %1: %2").arg(provider, commandText));
    }
    QStringList Calls;
};

} // namespace

// An expression and the ids that must pass it, in row order.
struct FilterCase {
    const char *expression;
    QList<qint64> ids;
};

TEST(LocalFilterTest, ExpressionsSelectTheExpectedRows) {
    // Traced against samplePacket: "amount >= .5" passes 100.5, 20 and 7 but not 0 or -3. "name
    // like 'abc_'" passes only the four-character "ABC%". "id = 1 or id = 2 and active = 'true'"
    // gives only 1, because and binds tighter and row 2 is inactive. "id > amount" passes rows 3
    // (3 > 0) and 4 (4 > -3). "id=-3" matches nothing while "amount=-3" matches row 4.
    const FilterCase cases[] = {
        {"", {1, 2, 3, 4, 5}},
        {"   ", {1, 2, 3, 4, 5}},
        {"id = 2", {2}},
        {"ID=2", {2}},
        {"id <> 2", {1, 3, 4, 5}},
        {"id != 2", {1, 3, 4, 5}},
        {"id > 3", {4, 5}},
        {"id >= 3", {3, 4, 5}},
        {"id < 2", {1}},
        {"id <= 2", {1, 2}},
        {"amount > 20.25", {1}},
        {"amount < -1", {4}},
        {"amount >= .5", {1, 2, 5}},
        {"id = '3'", {3}},
        {"name = 'o''hara'", {3}},
        {"name = 'ABC_DEF'", {4}},
        {"name like '%公司'", {1, 2}},
        {"name like '上_公司'", {2}},
        {"name like 'abc%'", {4, 5}},
        {"name like 'abc_'", {5}},
        {"name like '%'", {1, 2, 3, 4, 5}},
        {"name not like 'abc%'", {1, 2, 3}},
        {"note is null", {1, 5}},
        {"note is not null", {2, 3, 4}},
        {"note = ''", {3}},
        {"note <> 'x'", {2, 3}},      // null rows do not pass
        {"not (note = 'x')", {2, 3}}, // nor under not
        {"not note is null", {2, 3, 4}},
        {"active = 'true'", {1, 3, 5}},
        {"active = 1", {1, 3, 5}},
        {"active = 'False'", {2, 4}},
        {"created >= '2024-01-05'", {1, 2, 4, 5}},
        {"created < '2024-01-05 08:00:01' and created > '2024'", {1, 4}},
        {"id = 1 or id = 2 and active = 'true'", {1}},
        {"(id = 1 or id = 2) and active = 'false'", {2}},
        {"not (id = 1 or id = 2)", {3, 4, 5}},
        {"NOT id=1 AND NOT id=2", {3, 4, 5}},
        {"[name] = 'abc%'", {5}},
        {"id = amount", {}},
        {"id > amount", {3, 4}},
        {"((id=5))", {5}},
        {"id=-3", {}},
        {"amount=-3", {4}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(idsPassing(QString::fromUtf8(c.expression)), c.ids);
    }
}

// An expression and the 1-based position its error must name.
struct ParseErrorCase {
    const char *expression;
    int position;
};

TEST(LocalFilterTest, ErrorsNameThePosition) {
    // Positions count from 1 and point at the offending character, or one past the end when the
    // input stops early. In "id = 'abc" position 6 is the unclosed quote, in "id is 1" position 7
    // is the 1 after is, and "(id = 1" gives 8, just past its seven characters.
    const ParseErrorCase cases[] = {
        {"id =", 5},      {"id", 3},          {"id = 'abc", 6},       {"(id = 1", 8},
        {"id = 1)", 7},   {"id = 1 and", 11}, {"id # 1", 4},          {"id is 1", 7},
        {"id not 1", 8},  {"= 1", 1},         {"id = 1 name = 2", 8}, {"id = 12abc", 6},
        {"[name = 1", 1}, {"and = 1", 1},
    };
    for (const ParseErrorCase &c : cases) {
        SCOPED_TRACE(c.expression);
        // Parse errors come from the constructor alone, before any Bind.
        const QString message =
            errorOf([&] { TLocalFilter filter(QString::fromUtf8(c.expression)); });
        EXPECT_TRUE(message.contains(QStringLiteral("第%1个字符").arg(c.position)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expression))) << message.toStdString();
    }
    // An unknown name passes parsing and fails only at Bind; "nothing" starts at character 12,
    // which the message must name.
    TLocalFilter unknown(QStringLiteral("id = 1 and nothing = 2"));
    const QString message = errorOf([&] { unknown.Bind(samplePacket().Columns); });
    EXPECT_TRUE(message.contains(QStringLiteral("nothing"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("第12个字符"))) << message.toStdString();
}

TEST(LocalFilterTest, LikeMatching) {
    // Matching ignores case, so "h%O" matches "Hello".
    EXPECT_TRUE(LikeMatches(QStringLiteral("Hello"), QStringLiteral("h%O")));
    // A null string acts as empty: '%' matches it, but '_' needs one character.
    EXPECT_TRUE(LikeMatches(QString(), QStringLiteral("%")));
    EXPECT_FALSE(LikeMatches(QString(), QStringLiteral("_")));
    EXPECT_TRUE(LikeMatches(QStringLiteral("aXbXc"), QStringLiteral("%b%c")));
    // Patterns are anchored at both ends, and "abc" does not end in b.
    EXPECT_FALSE(LikeMatches(QStringLiteral("abc"), QStringLiteral("%b")));
    // Two '%' in a row still match a literal '%' in the text, since either one can take it.
    EXPECT_TRUE(LikeMatches(QStringLiteral("a%b"), QStringLiteral("a%%b")));
}

TEST(ClientDataSetTest, NavigationAndFields) {
    TClientDataSet dataSet;
    // A new dataset is inactive, empty and at Eof, and reading a field fails with the not-open
    // message.
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.RecordCount(), 0);
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(errorOf([&] { dataSet.FieldByName(QStringLiteral("id")); }),
              QStringLiteral("数据集未打开"));

    dataSet.SetData(samplePacket());
    EXPECT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.RecordCount(), 5);
    // SetData opens the set on row 1.
    EXPECT_EQ(dataSet.RecNo(), 1);
    EXPECT_FALSE(dataSet.Eof());
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("北京分公司"));
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("amount")).AsString(), QStringLiteral("100.5"));
    // 100.5 reads as 101 as an integer, so AsInteger rounds rather than truncating.
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("amount")).AsInteger(), 101);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("active")).AsString(), QStringLiteral("True"));
    EXPECT_TRUE(dataSet.FieldByName(QStringLiteral("active")).AsBoolean());
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("active")).AsInteger(), 1);
    // A null note reads as empty text, as 0 and as false.
    EXPECT_TRUE(dataSet.FieldByName(QStringLiteral("note")).IsNull());
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("note")).AsString(), QString());
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("note")).AsInteger(), 0);
    EXPECT_FALSE(dataSet.FieldByName(QStringLiteral("note")).AsBoolean());
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("1"));
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).DataType(), ftInteger);
    EXPECT_THROW(dataSet.FieldByName(QStringLiteral("missing")), ECmError);
    EXPECT_FALSE(dataSet.FindField(QStringLiteral("missing")).has_value());
    // Text fields refuse conversion to integer or boolean.
    EXPECT_THROW(dataSet.FieldByName(QStringLiteral("name")).AsInteger(), ECmError);
    EXPECT_THROW(dataSet.FieldByName(QStringLiteral("name")).AsBoolean(), ECmError);

    QList<int> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        ids.append(dataSet.FieldByName(QStringLiteral("id")).AsInteger());
    EXPECT_EQ(ids, QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(dataSet.RecNo(), 5); // stays on the last row at the end

    dataSet.SetRecNo(3);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsInteger(), 3);
    EXPECT_FALSE(dataSet.Eof());
    // Record numbers outside 1 to 5 are ignored, so both calls leave the set on row 3.
    dataSet.SetRecNo(0);
    dataSet.SetRecNo(6);
    EXPECT_EQ(dataSet.RecNo(), 3);
    dataSet.Prior();
    EXPECT_EQ(dataSet.RecNo(), 2);
    dataSet.Last();
    EXPECT_EQ(dataSet.RecNo(), 5);

    // A field kept after the dataset closed reads as null and does not fail.
    const TField kept = dataSet.FieldByName(QStringLiteral("name"));
    dataSet.Close();
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.RecordCount(), 0);
    EXPECT_TRUE(kept.IsNull());
    EXPECT_EQ(kept.FieldName(), QString());
    EXPECT_EQ(kept.AsString(), QString());
}

// The text of a value read in place is the general conversion's text, for
// every kind a reply holds (and nulls of each kind read as empty).
TEST(ClientDataSetTest, TextOfIsTheGeneralConversion) {
    // The reference: invalid and null values give null text, booleans give "True" or "False", and
    // everything else uses QVariant::toString.
    const auto general = [](const QVariant &value) {
        if (!value.isValid() || value.isNull())
            return QString();
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    };
    // Invalid values, typed nulls of each kind, empty and padded strings, bytes, and the integer
    // and double extremes, including infinities, NaN and the smallest denormal.
    QList<QVariant> values = {QVariant(),
                              QVariant(QMetaType::fromType<QString>()),
                              QVariant(QMetaType::fromType<qlonglong>()),
                              QVariant(QMetaType::fromType<double>()),
                              QVariant(QMetaType::fromType<bool>()),
                              QString(),
                              QStringLiteral(" 客户 "),
                              true,
                              false,
                              QByteArray("bytes"),
                              int(-7),
                              std::numeric_limits<qlonglong>::min(),
                              std::numeric_limits<qlonglong>::max(),
                              0.0,
                              -0.0,
                              qInf(),
                              -qInf(),
                              qQNaN(),
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min()};
    // Numbers around every power of ten where the decimal and the exponent
    // forms meet, and amounts with many decimals.
    for (int exponent = -20; exponent <= 20; ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (const double factor : {1.0, 1.5, 9.999, 12.5, 123456.789, 0.1 + 0.2})
            values << power * factor << -power * factor;
        // Powers above 9e18 do not fit in qint64, so 10^19 and 10^20 become 0; negative exponents
        // also truncate to 0.
        values << qlonglong(power > 9e18 ? 0 : qlonglong(power));
    }
    // 2000 steps of amounts with two decimals and of large integers.
    for (int i = 0; i < 2000; ++i)
        values << i * 13.37 << i * 0.01 << qlonglong(i) * 1000003 - 1000000;
    // Any bit pattern, and amounts with two to four decimals.
    std::mt19937_64 random(20240229);
    for (int i = 0; i < 20000; ++i) {
        const quint64 bits = random();
        double any;
        // memcpy reads 64 random bits as a double, so NaNs, infinities and denormals turn up too.
        std::memcpy(&any, &bits, sizeof any);
        values << any << double(qint64(random() % 2000000000) - 1000000000) / 100
               << double(random() % 100000000) / 10000;
    }
    for (int i = 0; i < 2000; ++i)
        values << qlonglong(random()) << qlonglong(random() % 100000) - 50000;
    for (const QVariant &value : values)
        EXPECT_EQ(TField::TextOf(value), general(value)) << qPrintable(general(value));
}

TEST(ClientDataSetTest, DeleteRemovesTheCurrentRowLocally) {
    TClientDataSet dataSet;
    dataSet.SetData(samplePacket());
    // Deleting row 2 leaves ids 1, 3, 4 and 5, with id 3 current.
    dataSet.SetRecNo(2);
    dataSet.Delete();
    EXPECT_EQ(dataSet.RecordCount(), 4);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsInteger(), 3);
    dataSet.Last();
    // Deleting the last row moves onto the new last row, number 3, which is id 4.
    dataSet.Delete();
    EXPECT_EQ(dataSet.RecNo(), 3);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsInteger(), 4);
    // Deleting under a filter removes the row from the held rows too.
    dataSet.SetFilter(QStringLiteral("active = 'true'"));
    dataSet.SetFiltered(true);
    // Of ids 1, 3 and 4, only 1 and 3 are active.
    EXPECT_EQ(dataSet.RecordCount(), 2);
    dataSet.Delete(); // row 1
    dataSet.SetFiltered(false);
    // Unfiltered, ids 3 and 4 remain, with 3 current.
    EXPECT_EQ(dataSet.RecordCount(), 2);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsInteger(), 3);
    dataSet.Delete();
    dataSet.Delete();
    EXPECT_TRUE(dataSet.Eof());
    // With no rows left, RecNo is 0 and fields read null; one more Delete throws.
    EXPECT_EQ(dataSet.RecNo(), 0);
    EXPECT_TRUE(dataSet.FieldByName(QStringLiteral("id")).IsNull());
    EXPECT_THROW(dataSet.Delete(), ECmError);
}

TEST(ClientDataSetTest, FilterNarrowsNavigationAndBadFiltersKeepTheOldOne) {
    TClientDataSet dataSet;
    // The filter is set before any data and applies once SetData arrives.
    dataSet.SetFilter(QStringLiteral("name like '%公司'"));
    dataSet.SetFiltered(true);
    dataSet.SetData(samplePacket());
    // Only ids 1 and 2 have names ending in 公司.
    EXPECT_EQ(dataSet.RecordCount(), 2);
    dataSet.Next();
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    dataSet.Next();
    EXPECT_TRUE(dataSet.Eof());

    EXPECT_THROW(dataSet.SetFilter(QStringLiteral("name like")), ECmError);
    // With data open, an unknown column is caught at once. Either failure keeps the old filter and
    // its rows.
    EXPECT_THROW(dataSet.SetFilter(QStringLiteral("nothing = 1")), ECmError);
    EXPECT_EQ(dataSet.Filter(), QStringLiteral("name like '%公司'"));
    EXPECT_EQ(dataSet.RecordCount(), 2);

    dataSet.SetFilter(QStringLiteral("id > 3"));
    EXPECT_EQ(dataSet.RecordCount(), 2);
    // A new filter moves to the first passing row, id 4.
    EXPECT_EQ(dataSet.RecNo(), 1);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id")).AsInteger(), 4);
    dataSet.SetFiltered(false);
    EXPECT_EQ(dataSet.RecordCount(), 5);

    // A filter naming a column the rows lack refuses the rows, not silently.
    TClientDataSet other;
    // With no columns to bind against, the unknown name is accepted here and refused only when
    // rows arrive.
    other.SetFilter(QStringLiteral("nothing = 1"));
    other.SetFiltered(true);
    EXPECT_THROW(other.SetData(samplePacket()), ECmError);
    EXPECT_FALSE(other.Active());
}

TEST(ClientDataSetTest, OpenAndExecuteGoThroughTheRemoteServer) {
    TFakeServer server;
    TClientDataSet dataSet;
    EXPECT_THROW(dataSet.Open(), ECmError); // no remote server
    dataSet.SetRemoteServer(&server);
    dataSet.SetCommandText(QStringLiteral("select * from t"));
    EXPECT_THROW(dataSet.Open(), ECmError); // no provider
    dataSet.SetProviderName(QStringLiteral("dspPublic"));
    dataSet.Open();
    dataSet.Open(); // already open: nothing is sent
    EXPECT_EQ(dataSet.RecordCount(), 5);
    dataSet.Close();
    dataSet.SetCommandText(QStringLiteral("select bad from t"));
    // The server's error text passes through unchanged, and the set stays closed.
    EXPECT_EQ(errorOf([&] { dataSet.Open(); }), QStringLiteral("Invalid column name 'bad'"));
    EXPECT_FALSE(dataSet.Active());
    dataSet.SetCommandText(QStringLiteral("delete from t"));
    dataSet.Execute();
    // Exactly three calls reached the server: the repeat Open sent nothing, and the refusals for a
    // missing server or provider stopped before sending.
    EXPECT_EQ(server.Calls, QStringList({QStringLiteral("open dspPublic: select * from t"),
                                         QStringLiteral("open dspPublic: select bad from t"),
                                         QStringLiteral("execute dspPublic: delete from t")}));
}

// Opening and executing refuse alike, before anything reaches the server,
// when the server, the provider name or the command text is missing.
struct TCommandNotReadyCase {
    const char *Name;
    bool WithServer;
    const char *Provider;
    const char *CommandText;
    const char *Message;
};
PRINT_CASE_BY_NAME(TCommandNotReadyCase)

class CommandNotReadyTest : public ::testing::TestWithParam<TCommandNotReadyCase> {};

// Both calls run on the same set, so Execute must refuse too after Open has failed.
TEST_P(CommandNotReadyTest, OpenAndExecuteRefuseWithTheSameMessage) {
    const TCommandNotReadyCase &c = GetParam();
    TFakeServer server;
    TClientDataSet dataSet;
    if (c.WithServer)
        dataSet.SetRemoteServer(&server);
    dataSet.SetProviderName(QString::fromUtf8(c.Provider));
    dataSet.SetCommandText(QString::fromUtf8(c.CommandText));
    EXPECT_EQ(errorOf([&] { dataSet.Open(); }), QString::fromUtf8(c.Message));
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(errorOf([&] { dataSet.Execute(); }), QString::fromUtf8(c.Message));
    // No call reached the fake server.
    EXPECT_TRUE(server.Calls.isEmpty());
}

// Command text of only spaces and a tab counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Missing, CommandNotReadyTest,
    ::testing::Values(
        TCommandNotReadyCase{"Server", false, "dspPublic", "select * from t",
                             "数据集没有连接到服务器"},
        TCommandNotReadyCase{"Provider", true, "", "select * from t", "数据集缺少提供者名称"},
        TCommandNotReadyCase{"CommandText", true, "dspPublic", " \t ", "数据集缺少命令文本"}),
    [](const ::testing::TestParamInfo<TCommandNotReadyCase> &info) {
        // The case names are already valid gtest names, so they are used as they stand.
        return std::string(info.param.Name);
    });
