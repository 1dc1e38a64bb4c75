/*
 * Tests TXmlDocument's reading and writing. Bytes in GB2312, GBK, UTF-8 with or without a
 * byte-order mark or declaration, and UTF-16 must all load into the same tree, and malformed or
 * undecodable input must fail with a message that names the file and, where there is one, the
 * line. Saving must write indented GB2312 with decimal character references for anything outside
 * GB2312, and reload and save again to the same bytes. It must also refuse characters XML cannot
 * hold without touching the old file. The helpers encodeGbk and bytesAreGb2312 build inputs and
 * check output apart from the code under test, and errorOf captures the message of what a call
 * raises.
 */
#include "CmErrors.h"
#include "CmXml.h"
#include "TestSupport.h"
#include "xml/XmlDocument.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

QByteArray encodeGbk(const QString &text) {
    // Used to make the gb2312 and GBK inputs; the test texts lie inside GB2312, so either name
    // gives the same bytes.
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

using testsupport::errorOf;

// True when every byte is ASCII or part of a pair with the first byte in
// A1..F7 and the second in A1..FE.
bool bytesAreGb2312(const QByteArray &bytes) {
    // An empty array has nothing to reject and counts as GB2312. For A1 B0 41, A1 takes B0 as its
    // second byte and 41 is ASCII; a lead byte at the very end fails because it has no partner.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            continue;
        if (b < 0xA1 || b > 0xF7 || i + 1 >= bytes.size())
            return false;
        // The pre-increment consumes the second byte, so the loop's own increment moves past the
        // pair.
        const auto second = static_cast<unsigned char>(bytes[++i]);
        if (second < 0xA1 || second > 0xFE)
            return false;
    }
    return true;
}

} // namespace

// One input per encoding; name labels the failure through SCOPED_TRACE.
struct DecodeCase {
    const char *name;
    QByteArray bytes;
};

TEST(XmlDocumentTest, ReadsEveryDeclaredEncoding) {
    const QString body =
        QStringLiteral("<Mapping><Caption a=\"属性\">客户名称</Caption></Mapping>");
    const QString declGb = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>");
    const QString declGbk = QStringLiteral("<?xml version=\"1.0\" encoding='GBK'?>");
    const QString declUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const QString declUtf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    // The UTF-16 code units are appended after a byte-order mark.
    QByteArray utf16le("\xFF\xFE", 2);
    const QString utf16Text = declUtf16 + body;
    utf16le.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    QByteArray utf16be;
    // Big-endian bytes are built by hand, high byte first, with no byte-order mark, so the reader
    // has to find the encoding without one.
    for (QChar ch : utf16Text) {
        utf16be.append(static_cast<char>(ch.unicode() >> 8));
        utf16be.append(static_cast<char>(ch.unicode() & 0xFF));
    }
    const DecodeCase cases[] = {
        {"gb2312", encodeGbk(declGb + body)},
        {"gbk", encodeGbk(declGbk + body)},
        {"utf-8 declared", (declUtf8 + body).toUtf8()},
        {"utf-8 undeclared", body.toUtf8()},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBF") + (declUtf8 + body).toUtf8()},
        {"utf-16le bom", utf16le},
        {"utf-16be no bom", utf16be},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlDocument document;
        // Every case must give the same tree, element text and attribute value, whatever the
        // encoding.
        document.LoadFromBytes(c.bytes, QStringLiteral("x.xml"));
        const TXmlNode *root = document.DocumentElement();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Name(), QStringLiteral("Mapping"));
        ASSERT_EQ(root->ChildCount(), 1);
        EXPECT_EQ(root->Child(0)->Text(), QStringLiteral("客户名称"));
        EXPECT_EQ(root->Child(0)->Attribute(QStringLiteral("a")), QStringLiteral("属性"));
    }
}

TEST(XmlDocumentTest, MalformedAndUndecodableFilesRaiseWithNameAndPosition) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.dm"));
    ASSERT_TRUE(testsupport::writeFile(
        file, QByteArray("<?xml version=\"1.0\"?>\n<Mapping>\n  <A>x</B>\n</Mapping>\n")));
    TXmlDocument document;
    const QString message = errorOf([&] { document.LoadFromFile(file); });
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("第3行"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("列"))) << message.toStdString();

    // Each bad input with a piece its message must contain; every message must also name x.xml.
    struct {
        const char *name;
        QByteArray bytes;
        const char *expected;
    } const cases[] = {
        {"empty", QByteArray(), "第1行"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-nothing\"?><a/>", "不受支持"},
        {"bad utf-8", "<a>\xC3\x28</a>", "UTF-8"},
        {"two roots", "<a/><b/>", "第1行"},
        {"truncated", "<a><b>", "x.xml"},
        {"too deep", QByteArray("<a>").repeated(100000), "嵌套"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text =
            errorOf([&] { document.LoadFromBytes(c.bytes, QStringLiteral("x.xml")); });
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("x.xml"))) << text.toStdString();
    }
    EXPECT_TRUE(errorOf([&] {
                    // A path that does not exist gives the file-not-found message.
                    document.LoadFromFile(dir.filePath(QStringLiteral("none.xml")));
                }).contains(QStringLiteral("找不到文件")));
}

TEST(XmlDocumentTest, WritesIndentedGb2312WithReferencesForOtherCharacters) {
    TXmlDocument document;
    TXmlNode *root = document.CreateDocumentElement(QStringLiteral("Mapping"));
    TXmlNode *item = root->AddChild(QStringLiteral("Property"));
    item->SetAttribute(QStringLiteral("Name"), QStringLiteral("Column"));
    // 镕 and 龘 are GBK but not GB2312; the emoji lies beyond the BMP.
    const QString caption = QStringLiteral("客户 朱镕基 龘 ") + QString::fromUcs4(U"\U0001F600") +
                            QStringLiteral(" <&>\"'");
    item->AddChild(QStringLiteral("Caption"), caption);
    item->AddChild(QStringLiteral("Empty"));
    // CR LF, LF and a tab must survive writing and reading unchanged.
    item->AddChild(QStringLiteral("Lines"), QStringLiteral("a\r\nb\n\tc"));

    const QByteArray bytes = document.SaveToBytes();
    // The declaration names gb2312, and each level of nesting is indented by two spaces.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Mapping>\n  "
                                 "<Property Name=\"Column\">\n    <Caption>"));
    EXPECT_TRUE(bytesAreGb2312(bytes));
    // 38229 is 0x9555, the code point of 镕, written in decimal.
    EXPECT_TRUE(bytes.contains("&#38229;")); // 镕
    EXPECT_TRUE(bytes.contains("&#40856;")); // 龘
    // 128512 is 0x1F600: one reference for the whole code point, not one per surrogate half.
    EXPECT_TRUE(bytes.contains("&#128512;"));

    TXmlDocument back;
    back.LoadFromBytes(bytes);
    const TXmlNode *property = back.DocumentElement()->Child(0);
    EXPECT_EQ(property->Attribute(QStringLiteral("Name")), QStringLiteral("Column"));
    // XmlNodeText gives an empty string for an element without text, for a missing child and for a
    // null node.
    EXPECT_EQ(XmlNodeText(property->ChildByName(QStringLiteral("Caption"))), caption);
    EXPECT_EQ(XmlNodeText(property->ChildByName(QStringLiteral("Empty"))), QString());
    EXPECT_EQ(XmlNodeText(property->ChildByName(QStringLiteral("Lines"))),
              QStringLiteral("a\r\nb\n\tc"));
    EXPECT_EQ(XmlNodeText(property->ChildByName(QStringLiteral("Missing"))), QString());
    EXPECT_EQ(XmlNodeText(nullptr), QString());
    // Loading the saved bytes and saving again gives exactly the same bytes.
    EXPECT_EQ(back.SaveToBytes(), bytes);

    // An independent decoder agrees that the file is GB2312.
    const QString iconv = QStandardPaths::findExecutable(QStringLiteral("iconv"));
    // Runs only when iconv is on the PATH; the references stay as literal text after conversion,
    // so 镕 shows as its reference between 朱 and 基.
    if (!iconv.isEmpty()) {
        QProcess process;
        process.start(iconv, {QStringLiteral("-f"), QStringLiteral("GB2312"), QStringLiteral("-t"),
                              QStringLiteral("UTF-8")});
        process.write(bytes);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput())
                        .contains(QStringLiteral("客户 朱&#38229;基")));
    }
}

TEST(XmlDocumentTest, RefusesWhatCannotBeWrittenAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keep.xml"));
    ASSERT_TRUE(testsupport::writeFile(file, "<old/>"));
    TXmlDocument document;
    TXmlNode *root = document.CreateDocumentElement(QStringLiteral("a"));
    // U+0007 is a control character that XML 1.0 cannot contain, even as a reference.
    root->AddChild(QStringLiteral("b"), QStringLiteral("bell \x07"));
    EXPECT_TRUE(errorOf([&] { document.SaveToFile(file); }).contains(QStringLiteral("U+0007")));
    // The failed save must leave the earlier contents of the file as they were.
    EXPECT_EQ(testsupport::readFile(file), QByteArray("<old/>"));

    // A reference cannot stand in an element name, so a name holding 镕 cannot be written in
    // GB2312.
    document.CreateDocumentElement(QStringLiteral("名镕"));
    EXPECT_FALSE(errorOf([&] { document.SaveToBytes(); }).isEmpty());
    // A document with no root element also refuses to save.
    EXPECT_FALSE(errorOf([] { TXmlDocument().SaveToBytes(); }).isEmpty());
    EXPECT_FALSE(errorOf([&] {
                     TXmlDocument ok;
                     ok.CreateDocumentElement(QStringLiteral("a"));
                     // A target folder that does not exist makes the save fail.
                     ok.SaveToFile(dir.filePath(QStringLiteral("no/such/dir/x.xml")));
                 }).isEmpty());
}

TEST(XmlDocumentTest, Gb2312MembershipFollowsTheByteRanges) {
    EXPECT_TRUE(xmlenc::IsGb2312Char(U'a'));
    EXPECT_TRUE(xmlenc::IsGb2312Char(U'中'));
    // The full-width comma is inside the GB2312 ranges; the euro sign and anything beyond the BMP
    // are not.
    EXPECT_TRUE(xmlenc::IsGb2312Char(U'，'));
    EXPECT_FALSE(xmlenc::IsGb2312Char(U'镕'));
    EXPECT_FALSE(xmlenc::IsGb2312Char(U'€'));
    EXPECT_FALSE(xmlenc::IsGb2312Char(U'\U0001F600'));
}

TEST(XmlDocumentTest, AttributesAndChildrenByName) {
    TXmlDocument document;
    document.LoadFromBytes("<m><item Name=\"x\" Type=\"Property\"/>\n  <item>t</item></m>");
    const TXmlNode *root = document.DocumentElement();
    ASSERT_EQ(root->ChildCount(), 2);
    // The whitespace between the two item elements does not count as the root's text.
    EXPECT_EQ(root->Text(), QString());
    // Attribute names match case-sensitively unless the case-insensitive flag is passed; a missing
    // attribute gives the supplied default, or an empty string without one.
    EXPECT_EQ(root->Child(0)->Attribute(QStringLiteral("type"), QString(), Qt::CaseInsensitive),
              QStringLiteral("Property"));
    EXPECT_EQ(root->Child(0)->Attribute(QStringLiteral("type")), QString());
    EXPECT_EQ(root->Child(0)->Attribute(QStringLiteral("Param"), QStringLiteral("d")),
              QStringLiteral("d"));
    // ChildByName returns the first child with that exact name, matched with case.
    EXPECT_EQ(root->ChildByName(QStringLiteral("item")), root->Child(0));
    EXPECT_EQ(root->ChildByName(QStringLiteral("Item")), nullptr);
    // With two children, index 2 is out of range and raises ECmError.
    EXPECT_THROW(root->Child(2), ECmError);
}
