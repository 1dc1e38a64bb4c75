/*
 * Tests TMapping and TMappingDesigner, which read a mapping document of Property elements from a
 * file. The document holds table settings, a fixed filter and one element per column. The classes
 * hand out column lists for display and write the document back in one normal form encoded as
 * GB2312. Every load goes through LoadFromFile, so loadBytes first writes the test bytes to a
 * temporary file. The tests cover value and type-name conversions, the normal form and its round
 * trip, display lists and the check mask, what a second load keeps, failed loads, and lookups and
 * moves.
 */
#include "DataTestSupport.h"
#include "MBForm.h"
#include "Mapping.h"
#include "xml/XmlDocument.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datatest;

namespace {

// Loads document bytes into the mapping through a temporary file.
bool loadBytes(TMapping &mapping, const QTemporaryDir &dir, const QByteArray &bytes,
               const QString &name = QStringLiteral("m.dm")) {
    // Uses a non-fatal check because fatal gtest assertions need a function that returns void. The
    // return value still tells the caller whether reading worked.
    const QString file = dir.filePath(name);
    EXPECT_TRUE(testsupport::writeFile(file, bytes));
    return mapping.LoadFromFile(file);
}

} // namespace

TEST(MappingTest, FreshMappingIsEmptyWithIdAsPrimaryKey) {
    TMapping mapping;
    EXPECT_FALSE(mapping.HasFieldList());
    EXPECT_EQ(mapping.FieldCount(), 0);
    // A fresh mapping already names id as its primary key.
    EXPECT_EQ(mapping.PrimaryKey(), QStringLiteral("id"));
    EXPECT_FALSE(mapping.ReadOnly());
    EXPECT_TRUE(mapping.TableName().isEmpty());
    // Lookups by index or caption on a mapping without a list throw rather than return null.
    EXPECT_THROW(mapping.FieldInfos(0), ECmError);
    EXPECT_THROW(mapping.FieldInfoByCaption(QStringLiteral("x")), ECmError);
    mapping.MoveUp(0); // no list: nothing happens
    mapping.MoveDown(0);
}

TEST(MappingTest, ReadsTheWorkedExampleFixture) {
    TMapping mapping;
    ASSERT_TRUE(mapping.LoadFromFile(fixture(QStringLiteral("Employee.dm"))));
    EXPECT_EQ(mapping.TableName(), QStringLiteral("t_employee"));
    EXPECT_EQ(mapping.Caption(), QStringLiteral("员工"));
    EXPECT_EQ(mapping.ProviderName(), QStringLiteral("dspEmployee"));
    EXPECT_EQ(mapping.TableCode(), QStringLiteral("employee"));
    ASSERT_EQ(mapping.FieldCount(), 3);
    EXPECT_EQ(mapping.FieldInfos(0)->DataType, ftGuid);
    EXPECT_EQ(mapping.FieldInfos(1)->DataType, ftString);
    EXPECT_TRUE(mapping.FieldInfos(1)->NotNull);
    EXPECT_EQ(mapping.FieldInfos(2)->DataType, ftDateTime);
    // Captions, Widths and Fields leave out the key column id, so three columns give two entries.
    EXPECT_EQ(mapping.Captions(),
              QStringList({QStringLiteral("姓名"), QStringLiteral("创建日期")}));
    EXPECT_EQ(mapping.Widths(), QList<qint32>({120, 140}));
    EXPECT_EQ(mapping.Fields(),
              QStringList({QStringLiteral("name"), QStringLiteral("create_date")}));
    EXPECT_EQ(mapping.MappingFileName(), fixture(QStringLiteral("Employee.dm")));
}

struct ValueCase {
    const char *text;
    bool boolean;
    qint32 integer;
};

TEST(MappingTest, BooleanAndIntegerTexts) {
    // The two readings differ. The Boolean is true for any nonzero number and for true in any
    // case, while "yes", "", and "12abc" are false. "0.5" reads as true even though its integer is
    // 0. Blanks around a number are ignored.
    const ValueCase cases[] = {
        {"-1", true, -1},  {"0", false, 0},    {"1", true, 1},      {"2", true, 2},
        {"true", true, 0}, {"TRUE", true, 0},  {"False", false, 0}, {"yes", false, 0},
        {"", false, 0},    {" -1 ", true, -1}, {"12abc", false, 0}, {"0.5", true, 0},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MappingBoolOfText(QString::fromUtf8(c.text)), c.boolean);
        EXPECT_EQ(MappingIntOfText(QString::fromUtf8(c.text)), c.integer);
    }
    // Booleans are written as -1 for true and 0 for false.
    EXPECT_EQ(MappingTextOfBool(true), QStringLiteral("-1"));
    EXPECT_EQ(MappingTextOfBool(false), QStringLiteral("0"));
}

struct TypeCase {
    const char *name;
    TFieldType read;
    const char *written;
};

TEST(MappingTest, TypeNamesReadAndWritten) {
    // Each spelling reads as one field type and is written back under one name: NVARCHAR and char
    // become varchar, and decimal becomes float. An empty name reads as ftWideString. bigint and
    // image read as ftUnknown and are written as an empty name.
    const TypeCase cases[] = {
        {"varchar", ftString, "varchar"},
        {"NVARCHAR", ftString, "varchar"},
        {"char", ftString, "varchar"},
        {"tinyint", ftSmallint, "smallint"},
        {"INT", ftInteger, "int"},
        {"integer", ftInteger, "int"},
        {"bit", ftBoolean, "bit"},
        {"decimal", ftFloat, "float"},
        {"smallmoney", ftCurrency, "money"},
        {"smalldatetime", ftDateTime, "datetime"},
        {"ntext", ftWideString, "text"},
        {"uniqueidentifier", ftGuid, "uniqueidentifier"},
        {"", ftWideString, "text"},
        {"bigint", ftUnknown, ""},
        {"image", ftUnknown, ""},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TFieldType type = MappingTypeOfName(QString::fromUtf8(c.name));
        EXPECT_EQ(type, c.read);
        EXPECT_EQ(MappingTypeName(type), QString::fromUtf8(c.written));
    }
    // Types outside the table are written empty, and so read back as text.
    EXPECT_EQ(MappingTypeName(ftDate), QString());
    EXPECT_EQ(MappingTypeOfName(MappingTypeName(ftWord)), ftWideString);
}

TEST(MappingTest, ReadThenWriteGivesTheNormalForm) {
    QTemporaryDir dir;
    // Columns before the settings, names in capitals, blanks, Boolean words,
    // type names in other spellings, a child element not called Property, an
    // unknown Name and element order mixed up.
    const QString children =
        column({QStringLiteral("Width"), QStringLiteral(" 80 "), QStringLiteral("Field"),
                QStringLiteral("  code "), QStringLiteral("Caption"), QStringLiteral(" 编码 "),
                QStringLiteral("DataType"), QStringLiteral("NVARCHAR"), QStringLiteral("Check"),
                QStringLiteral("TRUE"), QStringLiteral("Tip"), QStringLiteral("yes"),
                QStringLiteral("NotNull"), QStringLiteral("1"), QStringLiteral("Insert"),
                QStringLiteral(" EdtCode "), QStringLiteral("Size"), QStringLiteral("x")}) +
        QStringLiteral("<Other Name=\"Unknown\"><Table>never</Table></Other>"
                       "<Item Name=\"COLUMN\"><Field>amount</Field><DataType>bigint</DataType>"
                       "<Size>8</Size></Item>"
                       "<Property Name=\"FIXEDFILTER\">deleted=0</Property>"
                       "<Property Name=\"PROPERTY\"><ReadOnly>true</ReadOnly>"
                       "<Table>t_x</Table><PrimaryKey>id</PrimaryKey></Property>");
    // Element names and Name attributes match in any case, and the Name attribute, not the element
    // name, decides what an element is. Item Name="COLUMN" becomes the second column, while Other
    // Name="Unknown" is skipped.
    TMappingDesigner mapping;
    ASSERT_TRUE(loadBytes(mapping, dir, document(children)));
    ASSERT_EQ(mapping.FieldCount(), 2);
    // Values are kept as read, blanks included. Trimming happens only on writing, as the written
    // Field and Caption below show.
    EXPECT_EQ(mapping.FieldInfos(0)->Field, QStringLiteral("  code "));
    EXPECT_EQ(mapping.FieldInfos(0)->Width, 80);
    // The Size value "x" is not a number and reads as 0, while the Tip value "yes" reads as false.
    EXPECT_EQ(mapping.FieldInfos(0)->Size, 0);
    EXPECT_TRUE(mapping.FieldInfos(0)->Check);
    EXPECT_FALSE(mapping.FieldInfos(0)->Tip);
    EXPECT_TRUE(mapping.FieldInfos(0)->NotNull);
    // bigint is kept in memory as ftUnknown.
    EXPECT_EQ(mapping.FieldInfos(1)->DataType, ftUnknown);
    EXPECT_TRUE(mapping.ReadOnly());
    EXPECT_EQ(mapping.FixedFilter(), QStringLiteral("deleted=0"));

    // The normal form: the gb2312 declaration, then the settings with every child in a fixed
    // order, then FixedFilter, then the columns. Empty values are written as self-closed elements,
    // Booleans as -1 and 0, and each level is indented by two spaces.
    const QByteArray expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
                       "<Mapping>\n"
                       "  <Property Name=\"Property\">\n"
                       "    <Source/>\n    <SelectSql/>\n    <Caption/>\n"
                       "    <Code/>\n    <Table>t_x</Table>\n    <OrderField/>\n"
                       "    <NatureKey/>\n    <PrimaryKey>id</PrimaryKey>\n"
                       "    <ForeignKey/>\n    <Provider/>\n"
                       "    <ForeignMask/>\n    <ReadOnly>-1</ReadOnly>\n"
                       "  </Property>\n"
                       "  <Property Name=\"FixedFilter\">deleted=0</Property>\n"
                       "  <Property Name=\"Column\">\n"
                       "    <Alias/>\n    <Caption>编码</Caption>\n    <Field>code</Field>\n"
                       "    <Expression/>\n    <DataType>varchar</DataType>\n"
                       "    <Size>0</Size>\n    <Width>80</Width>\n    <Sort/>\n"
                       "    <Insert>EdtCode</Insert>\n    <Update/>\n    <Display/>\n"
                       "    <Tip>0</Tip>\n    <Check>-1</Check>\n    <NotNull>-1</NotNull>\n"
                       "  </Property>\n"
                       "  <Property Name=\"Column\">\n"
                       "    <Alias/>\n    <Caption/>\n    <Field>amount</Field>\n"
                       "    <Expression/>\n    <DataType/>\n"
                       "    <Size>8</Size>\n    <Width>0</Width>\n    <Sort/>\n"
                       "    <Insert/>\n    <Update/>\n    <Display/>\n"
                       "    <Tip>0</Tip>\n    <Check>0</Check>\n    <NotNull>0</NotNull>\n"
                       "  </Property>\n"
                       "</Mapping>\n")
            .toUtf8();
    // SaveToBytes returns GB2312 bytes, so they are decoded before being compared with the
    // expected text.
    const QByteArray written = mapping.SaveToBytes();
    EXPECT_EQ(gbDecode(written), QString::fromUtf8(expected));

    // The normal form reads back to itself, and the unknown type becomes text.
    TMappingDesigner again;
    ASSERT_TRUE(loadBytes(again, dir, written, QStringLiteral("again.dm")));
    // The empty DataType reads back as text, so the second save writes text where the first wrote
    // nothing. Every other byte is the same.
    EXPECT_EQ(again.FieldInfos(1)->DataType, ftWideString);
    EXPECT_EQ(again.SaveToBytes(),
              QByteArray(written).replace("<DataType/>", "<DataType>text</DataType>"));
}

TEST(MappingTest, WorkedExampleFixtureIsInNormalForm) {
    TMappingDesigner mapping;
    ASSERT_TRUE(mapping.LoadFromFile(fixture(QStringLiteral("Employee.dm"))));
    // The fixture must equal its own rewrite; the tool's format test depends on the same fact.
    EXPECT_EQ(mapping.SaveToBytes(), testsupport::readFile(fixture(QStringLiteral("Employee.dm"))));
}

TEST(MappingTest, ChineseCaptionsRoundTripByteForByte) {
    QTemporaryDir dir;
    TMappingDesigner mapping;
    mapping.SetCaption(QStringLiteral("客户资料"));
    mapping.SetTableName(QStringLiteral("t_client"));
    mapping.SetFixedFilter(QStringLiteral("name like '%公司%' and a<>b & c"));
    mapping.SetSelectSql(QStringLiteral("select *\r\nfrom t_client"));
    // 镕 and the supplementary character U+20BB7 are written as the decimal references &#38229;
    // (0x9555) and &#134071; (0x20BB7), as checked below. Text that GB2312 can encode, such as the
    // captions, is written as GB2312 bytes.
    const QString outside = QStringLiteral("朱镕基 ") + QString::fromUcs4(U"\U00020BB7");
    TFieldInfo *name = addColumn(mapping, QStringLiteral("name"), ftString);
    name->Caption = QStringLiteral("客户名称");
    name->Width = 100;
    TFieldInfo *boss = addColumn(mapping, QStringLiteral("boss"), ftString);
    boss->Caption = outside;
    boss->Width = 60;

    const QString first = dir.filePath(QStringLiteral("first.dm"));
    mapping.SaveToFile(first);
    const QByteArray bytes = testsupport::readFile(first);
    EXPECT_TRUE(bytes.contains(gbEncode(QStringLiteral("客户名称"))));
    EXPECT_TRUE(bytes.contains("&#38229;"));
    EXPECT_TRUE(bytes.contains("&#134071;"));
    // Every byte from 0x80 up must start a two-byte GB2312 pair, with lead 0xA1–0xF7 and trail
    // 0xA1–0xFE, so the file holds only ASCII and such pairs. The ++i steps over the trail byte.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            continue;
        ASSERT_TRUE(b >= 0xA1 && b <= 0xF7 && i + 1 < bytes.size()) << i;
        const auto second = static_cast<unsigned char>(bytes[++i]);
        ASSERT_TRUE(second >= 0xA1 && second <= 0xFE) << i;
    }

    TMappingDesigner back;
    // The fixed filter's &, < and > and the CRLF inside SelectSql all come back unchanged.
    ASSERT_TRUE(back.LoadFromFile(first));
    EXPECT_EQ(back.Caption(), QStringLiteral("客户资料"));
    EXPECT_EQ(back.FixedFilter(), mapping.FixedFilter());
    EXPECT_EQ(back.SelectSql(), mapping.SelectSql());
    EXPECT_EQ(back.FieldInfos(1)->Caption, outside);
    const QString second = dir.filePath(QStringLiteral("second.dm"));
    back.SaveToFile(second);
    // Saving what was read gives the same bytes as the first save.
    EXPECT_EQ(testsupport::readFile(second), bytes);
    EXPECT_EQ(back.MappingFileName(), first); // saving does not rename

    // An empty name writes nothing.
    back.SaveToFile(QString());
}

TEST(MappingTest, DisplayListsLeaveOutKeyAndHiddenColumns) {
    QTemporaryDir dir;
    // Primary key spelled in capitals; a column of width 0; a computed column
    // with an alias but no field; the key column is first.
    QString children = QStringLiteral("<Property Name=\"Property\"><PrimaryKey>ID</PrimaryKey>"
                                      "</Property>");
    children += column({QStringLiteral("Field"), QStringLiteral("id"), QStringLiteral("Width"),
                        QStringLiteral("50"), QStringLiteral("Caption"), QStringLiteral("编号")});
    children += column({QStringLiteral("Field"), QStringLiteral("name"), QStringLiteral("Width"),
                        QStringLiteral("100"), QStringLiteral("Caption"), QStringLiteral("名称")});
    children += column({QStringLiteral("Field"), QStringLiteral("memo"), QStringLiteral("Width"),
                        QStringLiteral("0"), QStringLiteral("Caption"), QStringLiteral("备注")});
    children += column({QStringLiteral("Alias"), QStringLiteral("total"), QStringLiteral("Width"),
                        QStringLiteral("70"), QStringLiteral("Caption"), QStringLiteral("合计"),
                        QStringLiteral("Check"), QStringLiteral("-1")});
    TMapping mapping;
    ASSERT_TRUE(loadBytes(mapping, dir, document(children)));
    // Three non-key columns give three entries: the visible ones in order, then an empty caption
    // with width 0. The key counts as left out because ID matches id in any case.
    EXPECT_EQ(mapping.Captions(),
              QStringList({QStringLiteral("名称"), QStringLiteral("合计"), QString()}));
    EXPECT_EQ(mapping.Widths(), QList<qint32>({100, 70, 0}));
    // Checks is a bit mask over display positions: total sits at position 1, so bit 1 is set and
    // the value is 2.
    EXPECT_EQ(mapping.Checks(), 2u);
    EXPECT_TRUE(mapping.IsCheckPosition(1));
    EXPECT_FALSE(mapping.IsCheckPosition(0));
    // Fields keeps only name. id is the key, memo has width 0, and total has only an alias and no
    // field.
    EXPECT_EQ(mapping.Fields(), QStringList({QStringLiteral("name")}));
}

TEST(MappingTest, CheckColumnsBeyondPosition31CannotBeMarked) {
    QTemporaryDir dir;
    QString children;
    // There are 34 columns and none is named id, so all 34 are displayed; only positions 31 and 32
    // are marked.
    for (int i = 0; i < 34; ++i)
        children += column({QStringLiteral("Field"), QStringLiteral("c%1").arg(i),
                            QStringLiteral("Width"), QStringLiteral("10"), QStringLiteral("Check"),
                            (i == 31 || i == 32) ? QStringLiteral("-1") : QStringLiteral("0")});
    TMapping mapping;
    ASSERT_TRUE(loadBytes(mapping, dir, document(children)));
    ASSERT_EQ(mapping.Captions().size(), 34);
    // The mask has 32 bits: position 31 sets 0x80000000, and position 32 has no bit and is
    // dropped.
    EXPECT_EQ(mapping.Checks(), 0x80000000u);
    EXPECT_TRUE(mapping.IsCheckPosition(31));
    EXPECT_FALSE(mapping.IsCheckPosition(32));
    EXPECT_EQ(mapping.Fields().size(), 34);
}

TEST(MappingTest, ASecondFileKeepsSettingsItDoesNotMention) {
    QTemporaryDir dir;
    TMapping mapping;
    ASSERT_TRUE(loadBytes(mapping, dir,
                          document(QStringLiteral("<Property Name=\"Property\"><Table>t_a</Table>"
                                                  "<PrimaryKey>aid</PrimaryKey></Property>"
                                                  "<Property Name=\"FixedFilter\">x=1</Property>") +
                                   column({QStringLiteral("Field"), QStringLiteral("aid")})),
                          QStringLiteral("a.dm")));
    // Without a FixedFilter element the earlier filter stays.
    ASSERT_TRUE(loadBytes(mapping, dir,
                          document(QStringLiteral("<Property Name=\"Property\"><Table>t_b</Table>"
                                                  "</Property>") +
                                   column({QStringLiteral("Field"), QStringLiteral("b1")}) +
                                   column({QStringLiteral("Field"), QStringLiteral("b2")})),
                          QStringLiteral("b.dm")));
    // A Property element replaces every setting it could hold, so a child it leaves out becomes
    // empty. FixedFilter is a separate element and is kept. The columns are replaced as a whole.
    EXPECT_EQ(mapping.FixedFilter(), QStringLiteral("x=1"));
    EXPECT_EQ(mapping.TableName(), QStringLiteral("t_b"));
    EXPECT_EQ(mapping.PrimaryKey(), QString()); // overwritten by an absent element
    EXPECT_EQ(mapping.FieldCount(), 2);
    EXPECT_EQ(mapping.MappingFileName(), dir.filePath(QStringLiteral("b.dm")));
    // Without a property element every setting stays.
    ASSERT_TRUE(loadBytes(mapping, dir, document(QString()), QStringLiteral("c.dm")));
    EXPECT_EQ(mapping.TableName(), QStringLiteral("t_b"));
    // The columns are still replaced, leaving an empty list that does exist, unlike a fresh or
    // cleared mapping.
    EXPECT_EQ(mapping.FieldCount(), 0);
    EXPECT_TRUE(mapping.HasFieldList());
}

TEST(MappingTest, MissingAndMalformedFiles) {
    QTemporaryDir dir;
    TMapping mapping;
    ASSERT_TRUE(mapping.LoadFromFile(fixture(QStringLiteral("Employee.dm"))));
    const QString missing = dir.filePath(QStringLiteral("none.dm"));
    // Windows are switched off so the note is only recorded, and switched back on right after the
    // call so later tests show them again.
    TNoteRecorder::setShowWindows(false);
    TNoteRecorder::clear();
    EXPECT_FALSE(mapping.LoadFromFile(missing));
    TNoteRecorder::setShowWindows(true);
    EXPECT_EQ(TNoteRecorder::texts(), QStringList({QStringLiteral("找不到文件'%1'").arg(missing)}));
    EXPECT_EQ(TNoteRecorder::last().Kind, MB_ICONERROR);
    // A missing file changes nothing: the three columns and the earlier file name stay.
    EXPECT_EQ(mapping.FieldCount(), 3);
    EXPECT_EQ(mapping.MappingFileName(), fixture(QStringLiteral("Employee.dm")));

    const QString bad = dir.filePath(QStringLiteral("bad.dm"));
    ASSERT_TRUE(testsupport::writeFile(bad, "<Mapping><Property Name=\"Column\"></Mapping>"));
    // A parse error throws with the path and a line reference. By then the file name has already
    // been switched to the new file and the columns have been cleared.
    const QString message = errorOf([&] { mapping.LoadFromFile(bad); });
    EXPECT_TRUE(message.contains(bad)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("第1行"))) << message.toStdString();
    EXPECT_EQ(mapping.MappingFileName(), bad);
    EXPECT_EQ(mapping.FieldCount(), 0);
}

TEST(MappingTest, LookupsAndMoves) {
    TMappingDesigner mapping;
    addColumn(mapping, QStringLiteral("id"), ftGuid);
    TFieldInfo *name = addColumn(mapping, QStringLiteral("name"), ftString);
    name->Caption = QStringLiteral("名称");
    TFieldInfo *computed = addColumn(mapping, QStringLiteral("dept_id"), ftGuid);
    computed->Alias = QStringLiteral("Dept");
    computed->Caption = QStringLiteral("部门");

    // IndexOf matches either Field or Alias in any case, and returns -1 when nothing matches.
    EXPECT_EQ(mapping.IndexOf(QStringLiteral("NAME")), 1);
    EXPECT_EQ(mapping.IndexOf(QStringLiteral("dept")), 2);
    EXPECT_EQ(mapping.IndexOf(QStringLiteral("DEPT_ID")), 2);
    EXPECT_EQ(mapping.IndexOf(QStringLiteral("none")), -1);
    EXPECT_TRUE(mapping.FieldExists(QStringLiteral("Name")));
    EXPECT_FALSE(mapping.FieldExists(QStringLiteral("none")));
    EXPECT_EQ(mapping.FieldInfoBy(QStringLiteral("Dept")), computed);
    EXPECT_THROW(mapping.FieldInfoBy(QStringLiteral("none")), ECmError);
    EXPECT_EQ(mapping.FieldInfoByCaption(QStringLiteral("部门")), computed);
    // An unknown caption returns the first column instead of throwing, unlike FieldInfoBy.
    EXPECT_EQ(mapping.FieldInfoByCaption(QStringLiteral("没有")), mapping.FieldInfos(0));

    // Buffers are keyed by field name in any case. Unknown names throw on both set and get.
    mapping.SetBuffers(QStringLiteral("NAME"), QStringLiteral("李"));
    EXPECT_EQ(mapping.Buffers(QStringLiteral("name")), QStringLiteral("李"));
    EXPECT_THROW(mapping.SetBuffers(QStringLiteral("none"), QStringLiteral("x")), ECmError);
    EXPECT_THROW(mapping.Buffers(QStringLiteral("none")), ECmError);

    // MoveUp(2) swaps columns 2 and 1, and MoveDown(1) swaps them back. Moving the first column up
    // or the last one down throws, unlike the silent no-op on a mapping without a list.
    mapping.MoveUp(2);
    EXPECT_EQ(mapping.FieldInfos(1), computed);
    mapping.MoveDown(1);
    EXPECT_EQ(mapping.FieldInfos(2), computed);
    EXPECT_THROW(mapping.MoveUp(0), ECmError);
    EXPECT_THROW(mapping.MoveDown(2), ECmError);
    EXPECT_EQ(mapping.FieldInfos(0)->Field, QStringLiteral("id"));

    // Clear removes the list itself, so HasFieldList is false again.
    mapping.Clear();
    EXPECT_EQ(mapping.FieldCount(), 0);
    EXPECT_FALSE(mapping.HasFieldList());
}
