#pragma once

// Helpers of the mapping designer tests: columns built in one line, a
// readable text of a whole column, and mapping files written on the fly.

#include "MBForm.h"
#include "Mapping.h"
#include "TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <utility>

namespace designertest {

using testsupport::column;
using testsupport::document;
using testsupport::errorOf;

// A column with its attributes in the order the tests name them.
inline TFieldInfo fieldInfo(const QString &alias, const QString &field, const QString &caption,
                            TFieldType dataType = ftString, qint32 size = 0, qint32 width = 0,
                            const QString &expression = {}, const QString &sort = {},
                            const QString &insert = {}, const QString &update = {},
                            const QString &display = {}, bool check = false, bool tip = false,
                            bool notNull = false, const QString &buffer = {}) {
    TFieldInfo info;
    info.Alias = alias;
    info.Field = field;
    info.Caption = caption;
    info.DataType = dataType;
    info.Size = size;
    info.Width = width;
    info.Expression = expression;
    info.Sort = sort;
    info.Insert = insert;
    info.Update = update;
    info.Display = display;
    info.Check = check;
    info.Tip = tip;
    info.NotNull = notNull;
    info.Buffer = buffer;
    return info;
}

inline void addColumn(TMappingDesigner &mapping, const TFieldInfo &info) {
    mapping.AddInfo(std::make_unique<TFieldInfo>(info));
}

// Every attribute of a column in file order, the buffer last.
inline QString describe(const TFieldInfo &info) {
    return QStringList({info.Alias, info.Caption, info.Field, info.Expression,
                        QString::number(int(info.DataType)), QString::number(info.Size),
                        QString::number(info.Width), info.Sort, info.Insert, info.Update,
                        info.Display, MappingTextOfBool(info.Tip), MappingTextOfBool(info.Check),
                        MappingTextOfBool(info.NotNull), info.Buffer})
        .join(QLatin1Char('|'));
}

inline QStringList describeAll(const TMapping &mapping) {
    QStringList result;
    for (int i = 0; i < mapping.FieldCount(); ++i)
        result.append(describe(*mapping.FieldInfos(i)));
    return result;
}

// Writes a mapping document (UTF-8, as its declaration says) into dir and
// loads it; false when either step fails.
inline bool loadMapping(TMapping &mapping, const QTemporaryDir &dir, const QString &children) {
    const QString path = dir.filePath(QStringLiteral("designer.dm"));
    return testsupport::writeFile(path, document(children)) && mapping.LoadFromFile(path);
}

// Records the notes of a test without showing their windows.
class TQuietNotes {
public:
    TQuietNotes() {
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
    }
    ~TQuietNotes() {
        TNoteRecorder::clear();
        TNoteRecorder::setShowWindows(true);
    }
    TQuietNotes(const TQuietNotes &) = delete;
    TQuietNotes &operator=(const TQuietNotes &) = delete;
};

} // namespace designertest
