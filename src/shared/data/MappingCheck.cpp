/*
 * Checks a mapping file and returns one message per problem, or an empty list when none is found.
 * The file is loaded twice: once as raw XML, to recover each column's data type text as written,
 * and once as a TMapping for the parsed columns. A load error ends the check with that error's
 * message alone. The remaining passes report unknown types, keys that name no column, repeated
 * column names, and entries that name no control. Control names are all gathered before any entry
 * is tested, so an entry may name the control of a later column.
 */
#include "MappingCheck.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "CmXml.h"
#include "Mapping.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Blank entries and entries starting with '#', '*' or '$' (such as "#NewId" or "*getdate()") name
// no control; leading spaces are ignored before the test.
bool namesControl(const QString &entry) {
    const QString text = entry.trimmed();
    return !text.isEmpty() && !text.startsWith(QLatin1Char('#')) &&
           !text.startsWith(QLatin1Char('*')) && !text.startsWith(QLatin1Char('$'));
}

// Columns are numbered from 1 for the user, so index 0 gives "第1列"; the alias is shown when set,
// else the field.
QString columnLabel(int index, const TFieldInfo &info) {
    const QString name = info.Alias.isEmpty() ? info.Field : info.Alias;
    return QStringLiteral("第%1列“%2”").arg(index + 1).arg(name);
}

} // namespace

QString MappingControlName(const QString &alias, const QString &field) {
    // The lower case lets entries be matched without regard to case, since entries are also
    // lowered before lookup.
    return ColumnToPropertyName(alias.isEmpty() ? field : alias).toLower();
}

QStringList CheckMappingFile(const QString &fileName) {
    if (!QFileInfo(fileName).isFile())
        return {QStringLiteral("找不到文件'%1'").arg(fileName)};
    TMapping mapping;
    TXmlDocument document;
    // An ECmError from either load returns only that message, so a malformed file yields exactly
    // one problem.
    try {
        document.LoadFromFile(fileName);
        mapping.LoadFromFile(fileName);
    } catch (const ECmError &error) {
        return {error.message()};
    }

    QStringList problems;
    // The type names as written, in column order.
    QStringList typeNames;
    const TXmlNode *root = document.DocumentElement();
    // Only children whose Name attribute is "column" in any case are collected, so the i-th type
    // text pairs with the i-th mapping field.
    for (int i = 0; i < root->ChildCount(); ++i) {
        const TXmlNode *node = root->Child(i);
        if (node->Attribute(QStringLiteral("Name")).toLower() == QLatin1String("column"))
            typeNames.append(XmlNodeText(node->ChildByName(QStringLiteral("DataType"))));
    }
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        const TFieldInfo &info = *mapping.FieldInfos(i);
        // typeNames.value(i) gives an empty text when there are fewer column nodes than fields.
        if (info.DataType == ftUnknown)
            problems.append(QStringLiteral("%1的数据类型“%2”未知")
                                .arg(columnLabel(i, info), typeNames.value(i)));
    }

    const struct {
        const char *label;
        QString name;
    } keys[] = {
        {"主键", mapping.PrimaryKey()},
        {"自然键", mapping.NatureKey()},
        {"外键", mapping.ForeignKey()},
    };
    for (const auto &key : keys) {
        // An empty key name is not reported, so a mapping without a natural or foreign key passes.
        if (!key.name.isEmpty() && !mapping.FieldExists(key.name))
            problems.append(
                QStringLiteral("%1“%2”不是映射中的列").arg(QString::fromUtf8(key.label), key.name));
    }

    QSet<QString> names;
    QSet<QString> controls;
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        const TFieldInfo &info = *mapping.FieldInfos(i);
        // Names are trimmed and lowered, so "Name" and " name " count as a repeat; columns with no
        // name are skipped.
        const QString name = (info.Alias.isEmpty() ? info.Field : info.Alias).trimmed().toLower();
        if (name.isEmpty())
            continue;
        if (names.contains(name))
            problems.append(QStringLiteral("%1与前面的列重名").arg(columnLabel(i, info)));
        names.insert(name);
        // Primary and foreign key columns add no control, so an entry naming the primary key
        // column's control is reported.
        const bool keyColumn = info.Field.compare(mapping.PrimaryKey(), Qt::CaseInsensitive) == 0 ||
                               info.Field.compare(mapping.ForeignKey(), Qt::CaseInsensitive) == 0;
        if (!keyColumn &&
            (namesControl(info.Insert) || namesControl(info.Update) || namesControl(info.Display)))
            controls.insert(MappingControlName(info.Alias.trimmed(), info.Field.trimmed()));
    }

    for (int i = 0; i < mapping.FieldCount(); ++i) {
        const TFieldInfo &info = *mapping.FieldInfos(i);
        if (!mapping.ForeignKey().isEmpty() &&
            info.Field.compare(mapping.ForeignKey(), Qt::CaseInsensitive) == 0)
            continue; // its value is the dialog's ForeignId whatever the entry says
        const struct {
            const char *label;
            QString entry;
        } entries[] = {{"Insert", info.Insert}, {"Update", info.Update}, {"Display", info.Display}};
        for (const auto &entry : entries) {
            // The entry is trimmed and lowered to match how control names were stored.
            if (namesControl(entry.entry) && !controls.contains(entry.entry.trimmed().toLower()))
                problems.append(QStringLiteral("%1的%2项“%3”不是映射中的输入控件")
                                    .arg(columnLabel(i, info), QString::fromUtf8(entry.label),
                                         entry.entry.trimmed()));
        }
    }
    return problems;
}
