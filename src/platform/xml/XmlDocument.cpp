/*
 * Reads XML documents into a TXmlNode tree and writes the tree back out as GB2312 bytes.
 * LoadFromBytes first hands the raw bytes to xmlenc::DecodeDocument, which picks a decoder from
 * the byte-order mark or the declared encoding. It then builds nodes from a QXmlStreamReader and
 * publishes the tree only after the whole document has parsed. SaveToBytes walks the tree through
 * writeNode, which checks every name and text before writing it. It then encodes character by
 * character, using the GB2312 codec or a numeric character reference. Every failure is raised as
 * ECmError.
 */
#include "XmlDocument.h"

#include "CmErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <bitset>

// ---------------------------------------------------------------- TXmlNode

TXmlNode::TXmlNode(QString name) : FName(std::move(name)) {}

// Names are matched with the given case rule; SetAttribute below always matches case-sensitively.
bool TXmlNode::HasAttribute(const QString &name, Qt::CaseSensitivity cs) const {
    for (const auto &attribute : FAttributes) {
        if (attribute.first.compare(name, cs) == 0)
            return true;
    }
    return false;
}

QString TXmlNode::Attribute(const QString &name, const QString &def, Qt::CaseSensitivity cs) const {
    for (const auto &attribute : FAttributes) {
        if (attribute.first.compare(name, cs) == 0)
            return attribute.second;
    }
    return def;
}

// A name that is already present keeps its position and only gets the new value, so the attribute
// order stays the order of first appearance.
void TXmlNode::SetAttribute(const QString &name, const QString &value) {
    for (auto &attribute : FAttributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    FAttributes.append({name, value});
}

TXmlNode *TXmlNode::Child(int index) const {
    // ChildCount converts the vector size to int, so both negative and too-large indexes go to
    // RaiseListIndexError instead of reaching the vector.
    if (index < 0 || index >= ChildCount())
        RaiseListIndexError(index);
    return FChildren[static_cast<size_t>(index)].get();
}

TXmlNode *TXmlNode::ChildByName(const QString &name) const {
    for (const auto &child : FChildren) {
        if (child->FName == name)
            return child.get();
    }
    return nullptr;
}

TXmlNode *TXmlNode::AddChild(const QString &name, const QString &text) {
    // The node owns the child through its unique_ptr, so the returned pointer stays valid until
    // this node is destroyed.
    FChildren.push_back(std::make_unique<TXmlNode>(name));
    FChildren.back()->FText = text;
    return FChildren.back().get();
}

// ---------------------------------------------------------------- encodings

namespace xmlenc {

namespace {

QTextCodec *gb2312Codec() {
    // Looked up once, on first use. It is null when Qt5Compat has no such codec, and every caller
    // must allow for that.
    static QTextCodec *const codec = QTextCodec::codecForName("GB2312");
    return codec;
}

// The characters of GB2312: every pair of bytes in rows A1..F7 and columns
// A1..FE that the codec decodes to one character which encodes back to the
// same two bytes.
const std::bitset<0x10000> &gb2312Table() {
    // Built once, on first call, by trying all 87 rows × 94 columns = 8178 byte pairs. A pair
    // counts only if it decodes to a single non-surrogate UTF-16 unit that encodes back to the
    // same two bytes. Without the codec the table stays empty, so only ASCII passes IsGb2312Char.
    static const std::bitset<0x10000> table = [] {
        std::bitset<0x10000> bits;
        QTextCodec *codec = gb2312Codec();
        if (!codec)
            return bits;
        for (int first = 0xA1; first <= 0xF7; ++first) {
            for (int second = 0xA1; second <= 0xFE; ++second) {
                const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
                QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
                const QString decoded = codec->toUnicode(pair, 2, &state);
                if (state.invalidChars != 0 || decoded.size() != 1 || decoded[0].isSurrogate())
                    continue;
                if (codec->fromUnicode(decoded) == QByteArray(pair, 2))
                    bits.set(decoded[0].unicode());
            }
        }
        return bits;
    }();
    return table;
}

QString declaredEncoding(const QByteArray &bytes) {
    // A declaration is looked for only when the bytes begin exactly with "<?xml". Anything else,
    // including leading whitespace, counts as no declaration.
    if (!bytes.startsWith("<?xml"))
        return QString();
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return QString();
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    // The bytes before the first "?>" are read as Latin-1 so that any byte maps to one character.
    // The backreference requires matching quotes, so encoding='GBK' yields "GBK", while
    // encoding="GBK' yields nothing.
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(bytes.left(end)));
    return match.hasMatch() ? match.captured(2) : QString();
}

QString decodeStrict(QStringDecoder::Encoding encoding, const QByteArray &bytes,
                     const QString &sourceName, const QString &encodingName) {
    QStringDecoder decoder(encoding);
    QString text = decoder(bytes);
    // Any byte that is invalid in the encoding rejects the whole document instead of being
    // replaced.
    if (decoder.hasError())
        throw ECmError(
            QStringLiteral("文件“%1”含有不属于编码“%2”的字节").arg(sourceName, encodingName));
    return text;
}

} // namespace

bool IsGb2312Char(char32_t ch) {
    if (ch < 0x80)
        return true;
    if (ch > 0xFFFF)
        return false;
    return gb2312Table().test(ch);
}

QString DecodeDocument(const QByteArray &bytes, const QString &sourceName) {
    const auto starts = [&bytes](std::initializer_list<unsigned char> prefix) {
        if (bytes.size() < static_cast<qsizetype>(prefix.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : prefix) {
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        }
        return true;
    };
    // Marks are checked longest first. The UTF-32LE mark begins with the UTF-16LE mark, so testing
    // UTF-16 first would misread a UTF-32LE file. The '<' 0x00 and 0x00 '<' tests detect UTF-16
    // without a mark from the first character of the markup.
    if (starts({0xEF, 0xBB, 0xBF}))
        return decodeStrict(QStringDecoder::Utf8, bytes, sourceName, QStringLiteral("UTF-8"));
    if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return decodeStrict(QStringDecoder::Utf32LE, bytes, sourceName, QStringLiteral("UTF-32"));
    if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return decodeStrict(QStringDecoder::Utf32BE, bytes, sourceName, QStringLiteral("UTF-32"));
    if (starts({0xFF, 0xFE}) || starts({'<', 0x00}))
        return decodeStrict(QStringDecoder::Utf16LE, bytes, sourceName, QStringLiteral("UTF-16"));
    if (starts({0xFE, 0xFF}) || starts({0x00, '<'}))
        return decodeStrict(QStringDecoder::Utf16BE, bytes, sourceName, QStringLiteral("UTF-16"));

    const QString name = declaredEncoding(bytes);
    const QString lower = name.toLower();
    // A file with no declaration, or one that names no encoding, is read as UTF-8.
    if (name.isEmpty() || lower == QLatin1String("utf-8") || lower == QLatin1String("utf8"))
        return decodeStrict(QStringDecoder::Utf8, bytes, sourceName, QStringLiteral("UTF-8"));
    // Only single-byte-compatible bytes can reach this point, because a real UTF-16 or UTF-32 file
    // was caught by the tests above. A declaration of one of those encodings therefore contradicts
    // the content.
    if (lower.startsWith(QLatin1String("utf-16")) || lower.startsWith(QLatin1String("utf-32")) ||
        lower.startsWith(QLatin1String("ucs")))
        throw ECmError(
            QStringLiteral("文件“%1”声明的编码“%2”与文件内容不符").arg(sourceName, name));

    QTextCodec *codec = QTextCodec::codecForName(name.toLatin1());
    if (!codec)
        throw ECmError(QStringLiteral("文件“%1”的编码“%2”不受支持").arg(sourceName, name));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(bytes.constData(), static_cast<int>(bytes.size()), &state);
    // A nonzero remainingChars means the bytes ended inside a multibyte sequence, for example a
    // final lone lead byte, and this too is treated as invalid.
    if (state.invalidChars != 0 || state.remainingChars != 0)
        throw ECmError(QStringLiteral("文件“%1”含有不属于编码“%2”的字节").arg(sourceName, name));
    return text;
}

} // namespace xmlenc

// ---------------------------------------------------------------- reading

namespace {

// Deeper documents are refused rather than risking the stack.
constexpr int MaxDepth = 256;

bool isXmlChar(char32_t ch) {
    return ch == 0x9 || ch == 0xA || ch == 0xD || (ch >= 0x20 && ch <= 0xD7FF) ||
           (ch >= 0xE000 && ch <= 0xFFFD) || (ch >= 0x10000 && ch <= 0x10FFFF);
}

bool isNameStart(char32_t ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == ':' ||
           ch >= 0xC0;
}

bool isNameChar(char32_t ch) {
    return isNameStart(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == 0xB7;
}

// Names cannot be written as character references, so every character must be a name character and
// also belong to GB2312. An empty name is refused as well.
void checkName(const QString &name) {
    const QList<uint> chars = name.toUcs4();
    bool ok = !chars.isEmpty() && isNameStart(chars.first());
    for (uint ch : chars)
        ok = ok && isNameChar(ch) && xmlenc::IsGb2312Char(ch);
    if (!ok)
        throw ECmError(QStringLiteral("无法写出XML名称“%1”").arg(name));
}

void checkText(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A valid surrogate pair is a character outside the BMP, and it is skipped as a whole. A
        // lone surrogate, or a control character such as U+0001, raises an error that shows its
        // code in four upper-case hex digits.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (ch.isSurrogate() || !isXmlChar(ch.unicode()))
            throw ECmError(QStringLiteral("文本含有XML不允许的字符（U+%1）")
                               .arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                               .toUpper());
    }
}

void writeNode(QXmlStreamWriter &writer, const TXmlNode &node) {
    checkName(node.Name());
    writer.writeStartElement(node.Name());
    for (const auto &attribute : node.Attributes()) {
        checkName(attribute.first);
        checkText(attribute.second);
        writer.writeAttribute(attribute.first, attribute.second);
    }
    // The text is checked even when it is empty, and it is written before the children, so mixed
    // text comes first on output.
    checkText(node.Text());
    if (!node.Text().isEmpty())
        writer.writeCharacters(node.Text());
    for (int i = 0; i < node.ChildCount(); ++i)
        writeNode(writer, *node.Child(i));
    writer.writeEndElement();
}

} // namespace

TXmlDocument::TXmlDocument() = default;

TXmlNode *TXmlDocument::CreateDocumentElement(const QString &name) {
    FRoot = std::make_unique<TXmlNode>(name);
    return FRoot.get();
}

void TXmlDocument::LoadFromFile(const QString &fileName) {
    QFile file(fileName);
    // A missing path and a directory both give the not-found error, which is kept apart from a
    // failure to open.
    if (!QFileInfo(fileName).isFile())
        throw ECmError(QStringLiteral("找不到文件'%1'").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw ECmError(QStringLiteral("无法读取文件“%1”：%2").arg(fileName, file.errorString()));
    LoadFromBytes(file.readAll(), fileName);
}

void TXmlDocument::LoadFromBytes(const QByteArray &bytes, const QString &sourceName) {
    // The tree is built into a local root and published only at the end, so a load that raises
    // leaves the previous document in place.
    const QString text = xmlenc::DecodeDocument(bytes, sourceName);
    QXmlStreamReader reader(text);
    std::unique_ptr<TXmlNode> root;
    QList<TXmlNode *> stack;
    QList<QString> texts;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // A 257th level of nesting raises the error, which keeps writeNode's recursion depth
            // bounded for loaded trees.
            if (stack.size() >= MaxDepth)
                throw ECmError(
                    QStringLiteral("文件“%1”不是有效的XML文档：元素嵌套超过%2层（第%3行）")
                        .arg(sourceName)
                        .arg(MaxDepth)
                        .arg(reader.lineNumber()));
            TXmlNode *node = nullptr;
            if (stack.isEmpty()) {
                // Element names use the local name, so a prefix is dropped; attributes below keep
                // their qualified name.
                root = std::make_unique<TXmlNode>(reader.name().toString());
                node = root.get();
            } else {
                node = stack.last()->AddChild(reader.name().toString());
            }
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                node->SetAttribute(attribute.qualifiedName().toString(),
                                   attribute.value().toString());
            stack.append(node);
            texts.append(QString());
            break;
        }
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // texts runs in step with stack, holding one buffer per open element. Character data
            // outside every element has no buffer and is dropped.
            if (!texts.isEmpty())
                texts.last() += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            TXmlNode *node = stack.takeLast();
            const QString nodeText = texts.takeLast();
            // Whitespace between child elements is discarded, so <a>\n  <b/>\n</a> leaves a with
            // empty text. The text of <a> </a> keeps its single space, and non-blank text next to
            // children is kept with its whitespace.
            const bool onlyBlanks = nodeText.trimmed().isEmpty();
            node->SetText(node->ChildCount() > 0 && onlyBlanks ? QString() : nodeText);
            break;
        }
        default:
            break;
        }
    }
    // The loop above also stops at a parse error, so it is reported here with the reader's
    // position.
    if (reader.hasError())
        throw ECmError(QStringLiteral("文件“%1”不是有效的XML文档：%2（第%3行，第%4列）")
                           .arg(sourceName, reader.errorString())
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber()));
    if (!root)
        throw ECmError(QStringLiteral("文件“%1”不是有效的XML文档：没有根元素").arg(sourceName));
    FRoot = std::move(root);
}

// ---------------------------------------------------------------- writing

QByteArray TXmlDocument::SaveToBytes() const {
    if (!FRoot)
        throw ECmError(QStringLiteral("XML文档没有根元素"));
    QString markup;
    QXmlStreamWriter writer(&markup);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writeNode(writer, *FRoot);
    // The text is cut after the auto-formatting writer has produced it, so the declaration is
    // followed directly by the root element.
    if (markup.startsWith(QLatin1Char('\n')))
        markup.remove(0, 1);
    markup += QLatin1Char('\n');

    QTextCodec *const codec = xmlenc::gb2312Codec();
    QByteArray out("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n");
    // Each character takes at most two bytes unless it becomes a reference.
    out.reserve(out.size() + markup.size() * 2);
    // Names were checked to be GB2312, so every other character lies in a
    // text or an attribute value, where a character reference may stand.
    // The writer leaves carriage returns in texts as they are; a parser would
    // turn them into line feeds, so they go out as references too.
    const QList<uint> chars = markup.toUcs4();
    // toUcs4 yields whole code points, so a character outside the BMP becomes a single reference;
    // U+1F600 is written as "&#128512;".
    for (uint ch : chars) {
        if (ch == '\r') {
            out += "&#13;";
        } else if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (xmlenc::IsGb2312Char(ch)) { // only ever true when the codec exists
            out += codec->fromUnicode(QString(QChar(static_cast<char16_t>(ch))));
        } else {
            out += "&#" + QByteArray::number(ch) + ';';
        }
    }
    return out;
}

void TXmlDocument::SaveToFile(const QString &fileName) const {
    // The bytes are built first, so a name or text error raises before the file is touched.
    // QSaveFile replaces the file only on commit, and a short write is treated as a failure.
    const QByteArray bytes = SaveToBytes();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ECmError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, file.errorString()));
}
