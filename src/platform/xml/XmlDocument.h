#pragma once

// A small XML document model: a tree of elements, each with a name, its
// attributes in file order, its text and its child elements. Documents are
// read by their declared encoding (UTF-8, UTF-16, GB2312/GBK and every other
// encoding Qt5Compat's QTextCodec knows) and written as GB2312, indented, with
// every character that GB2312 cannot hold written as a character reference.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

class TXmlNode {
public:
    explicit TXmlNode(QString name = QString());
    TXmlNode(const TXmlNode &) = delete;
    TXmlNode &operator=(const TXmlNode &) = delete;

    const QString &Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }

    // The character data directly inside the element. Whitespace between child
    // elements is not kept; the text of an element without children is kept as
    // written.
    const QString &Text() const { return FText; }
    void SetText(const QString &text) { FText = text; }

    // Attributes in document order. A missing attribute reads as def.
    const QList<QPair<QString, QString>> &Attributes() const { return FAttributes; }
    bool HasAttribute(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    QString Attribute(const QString &name, const QString &def = QString(),
                      Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    void SetAttribute(const QString &name, const QString &value);

    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    TXmlNode *Child(int index) const;
    // The first child element of that name (names compare case-sensitively),
    // or none.
    TXmlNode *ChildByName(const QString &name) const;
    // Appends a new child element and returns it; the node owns it.
    TXmlNode *AddChild(const QString &name, const QString &text = QString());

private:
    QString FName;
    QString FText;
    QList<QPair<QString, QString>> FAttributes;
    std::vector<std::unique_ptr<TXmlNode>> FChildren;
};

class TXmlDocument {
public:
    TXmlDocument();

    // The document element; none before a document was read or created.
    TXmlNode *DocumentElement() const { return FRoot.get(); }
    // Replaces the tree with a new empty document element and returns it.
    TXmlNode *CreateDocumentElement(const QString &name);

    // Reads a file. A missing or unreadable file, an unknown encoding and a
    // document that is not well-formed raise ECmError naming the file (and
    // the line and column where the parser stopped).
    void LoadFromFile(const QString &fileName);
    // Reads a document from bytes; sourceName names it in error messages.
    void LoadFromBytes(const QByteArray &bytes, const QString &sourceName = QString());

    // The document as GB2312 bytes with the declaration version "1.0"
    // encoding "gb2312", nested elements indented. Raises ECmError for a name
    // that cannot be written or a character that XML does not allow.
    QByteArray SaveToBytes() const;
    // Writes SaveToBytes to the file as a whole: either the new file or,
    // on failure, the old one stays. Raises ECmError on failure.
    void SaveToFile(const QString &fileName) const;

private:
    std::unique_ptr<TXmlNode> FRoot;
};

namespace xmlenc {

// Whether the character belongs to GB2312: it encodes as ASCII or as two
// bytes, the first in A1..F7 and the second in A1..FE, and decodes back to
// itself.
bool IsGb2312Char(char32_t ch);

// Decodes a document's bytes by its byte-order mark or declared encoding;
// UTF-8 when neither says otherwise. Raises ECmError for an unknown encoding
// or bytes that are invalid in it.
QString DecodeDocument(const QByteArray &bytes, const QString &sourceName);

} // namespace xmlenc
