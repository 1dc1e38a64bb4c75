#pragma once

// Helpers of the mapping designer tests: columns built in one line, a
// readable text of a whole column, and mapping files written on the fly.

#include "CmErrors.h"
#include "MBForm.h"
#include "Mapping.h"
#include "TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << text.toStdString();
}

namespace designertest {

struct TColumn {
    TColumn() = default;
    TColumn(QString alias, QString field, QString caption, TFieldType dataType = ftString,
            qint32 size = 0, qint32 width = 0, QString expression = {}, QString sort = {},
            QString insert = {}, QString update = {}, QString display = {}, bool check = false,
            bool tip = false, bool notNull = false, QString buffer = {})
        : Alias(std::move(alias)), Field(std::move(field)), Caption(std::move(caption)),
          DataType(dataType), Size(size), Width(width), Expression(std::move(expression)),
          Sort(std::move(sort)), Insert(std::move(insert)), Update(std::move(update)),
          Display(std::move(display)), Check(check), Tip(tip), NotNull(notNull),
          Buffer(std::move(buffer)) {}

    QString Alias;
    QString Field;
    QString Caption;
    TFieldType DataType = ftString;
    qint32 Size = 0;
    qint32 Width = 0;
    QString Expression;
    QString Sort;
    QString Insert;
    QString Update;
    QString Display;
    bool Check = false;
    bool Tip = false;
    bool NotNull = false;
    QString Buffer;
};

inline void addColumn(TMappingDesigner &mapping, const TColumn &c) {
    auto info = std::make_unique<TFieldInfo>();
    info->Alias = c.Alias;
    info->Field = c.Field;
    info->Caption = c.Caption;
    info->DataType = c.DataType;
    info->Size = c.Size;
    info->Width = c.Width;
    info->Expression = c.Expression;
    info->Sort = c.Sort;
    info->Insert = c.Insert;
    info->Update = c.Update;
    info->Display = c.Display;
    info->Check = c.Check;
    info->Tip = c.Tip;
    info->NotNull = c.NotNull;
    info->Buffer = c.Buffer;
    mapping.AddInfo(std::move(info));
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

// A column element of a mapping file with the children given in pairs.
inline QString columnElement(const QStringList &children) {
    QString text = QStringLiteral("<Property Name=\"Column\">");
    for (int i = 0; i + 1 < children.size(); i += 2)
        text += QStringLiteral("<%1>%2</%1>").arg(children[i], children[i + 1]);
    return text + QStringLiteral("</Property>");
}

// Writes a mapping document (UTF-8, as its declaration says) into dir and
// loads it; false when either step fails.
inline bool loadMapping(TMapping &mapping, const QTemporaryDir &dir, const QString &children) {
    const QString path = dir.filePath(QStringLiteral("designer.dm"));
    const QByteArray bytes = (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                             "<Mapping>") +
                              children + QStringLiteral("</Mapping>\n"))
                                 .toUtf8();
    return testsupport::writeFile(path, bytes) && mapping.LoadFromFile(path);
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

// The message of the ECmError an action raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ECmError &error) {
        return error.message();
    }
    return QString();
}

} // namespace designertest
