#pragma once

// Helpers of the mapping and data-access tests.

#include "CmErrors.h"
#include "Mapping.h"
#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <functional>
#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << text.toStdString();
}
inline void PrintTo(const QByteArray &bytes, std::ostream *os) {
    *os << bytes.toStdString();
}

namespace datatest {

// The folder of the fixture files.
inline QString fixture(const QString &name) {
    return testsupport::sourceDir() + QStringLiteral("/tests/shared/data/fixtures/") + name;
}

// A column element of a mapping file; only the children given are written.
inline QString column(const QStringList &children) {
    QString text = QStringLiteral("<Property Name=\"Column\">");
    for (int i = 0; i + 1 < children.size(); i += 2)
        text += QStringLiteral("<%1>%2</%1>").arg(children[i], children[i + 1]);
    return text + QStringLiteral("</Property>");
}

// A whole mapping document in UTF-8 around the given children of the root.
inline QByteArray document(const QString &children) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mapping>") + children +
            QStringLiteral("</Mapping>\n"))
        .toUtf8();
}

// GB2312 bytes and back.
inline QByteArray gbEncode(const QString &text) {
    return QTextCodec::codecForName("GB2312")->fromUnicode(text);
}
inline QString gbDecode(const QByteArray &bytes) {
    return QTextCodec::codecForName("GB2312")->toUnicode(bytes);
}

// The message of the ECmError an action raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ECmError &error) {
        return error.message();
    }
    return QString();
}

// Adds a column to a designer mapping.
inline TFieldInfo *addColumn(TMappingDesigner &mapping, const QString &field, TFieldType type,
                             const QString &insert = QString(), const QString &update = QString()) {
    auto info = std::make_unique<TFieldInfo>();
    info->Field = field;
    info->DataType = type;
    info->Insert = insert;
    info->Update = update;
    TFieldInfo *raw = info.get();
    mapping.AddInfo(std::move(info));
    return raw;
}

} // namespace datatest
