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
namespace datatest {

using testsupport::column;
using testsupport::document;
using testsupport::errorOf;

// The folder of the fixture files.
inline QString fixture(const QString &name) {
    return testsupport::sourceDir() + QStringLiteral("/tests/shared/data/fixtures/") + name;
}

// GB2312 bytes and back.
inline QByteArray gbEncode(const QString &text) {
    return QTextCodec::codecForName("GB2312")->fromUnicode(text);
}
inline QString gbDecode(const QByteArray &bytes) {
    return QTextCodec::codecForName("GB2312")->toUnicode(bytes);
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
