// The statements that the generic windows send, generated from a mapping.
// Every value goes into a statement through SqlValueText.

#include "CmAPI.h"
#include "Mapping.h"

namespace {

// The value of a value-source entry that is not an expression: the constant
// after "$", or else the column's buffer.
QString entryValue(const QString &entry, const TFieldInfo &info) {
    // A "$" entry gives the text after it, so "$abc" gives "abc" and a bare "$" gives an empty
    // value, which the callers skip or default. Any other entry gives the column's buffer,
    // whatever its text.
    return entry.startsWith(QLatin1Char('$')) ? entry.mid(1) : info.Buffer;
}

} // namespace

// A lowercased copy is cut past every "from", so "where" is looked for only after the last one.
// "select a from t where x=1" gets " and " plus the filter, while "select a from t" gets " where
// ". The condition is appended as given.
QString TMapping::InsertFilter(const QString &sql, const QString &filter) const {
    if (filter.isEmpty())
        return sql;
    QString rest = sql.toLower();
    for (qsizetype at = rest.indexOf(QLatin1String("from")); at >= 0;
         at = rest.indexOf(QLatin1String("from")))
        rest = rest.mid(at + 4);
    if (rest.contains(QLatin1String("where")))
        return sql + QStringLiteral(" and ") + filter;
    return sql + QStringLiteral(" where ") + filter;
}

QString TMapping::GenerateSelectSql(const QString &filter) const {
    // A mapping whose source is "sql", in any case, returns its stored statement as is, without
    // the fixed filter, the caller's filter or the order.
    if (FSource.toLower() == QLatin1String("sql"))
        return FSelectSql;
    QStringList items;
    for (const auto &info : FFieldInfos) {
        if (info->Field.isEmpty())
            continue;
        // Columns without a Field are left out. An expression is named by its Alias, or by its
        // Field when it has no alias.
        if (info->Expression.isEmpty())
            items.append(info->Field);
        else if (!info->Alias.isEmpty())
            items.append(info->Expression + QStringLiteral(" as ") + info->Alias);
        else
            items.append(info->Expression + QStringLiteral(" as ") + info->Field);
    }
    QString sql = QStringLiteral("select %1 from %2").arg(items.join(QLatin1Char(',')), FTableName);
    // The fixed filter goes in first, so the caller's filter is joined to it with " and ".
    if (!FFixedFilter.isEmpty())
        sql = InsertFilter(sql, FFixedFilter);
    if (!filter.isEmpty())
        sql = InsertFilter(sql, filter);
    if (!FOrderField.isEmpty())
        sql += QStringLiteral(" order by %1").arg(FOrderField);
    return sql;
}

QString TMapping::GenerateAppendSql() const {
    QStringList names;
    QStringList values;
    for (const auto &info : FFieldInfos) {
        const QString entry = info->Insert.trimmed();
        if (info->Field.trimmed().isEmpty() || entry.isEmpty())
            continue;
        QString value;
        // A "*" entry is a raw expression written into the statement unchanged, e.g. "*getdate()"
        // gives getdate(). Other entries become literals through SqlValueText. Columns whose
        // result is empty are left out of both lists, which stay in step.
        if (entry.startsWith(QLatin1Char('*'))) {
            value = entry.mid(1);
            if (value.isEmpty())
                continue;
        } else {
            value = entryValue(entry, *info);
            if (value.isEmpty())
                continue;
            value = SqlValueText(value, info->DataType);
        }
        names.append(info->Field);
        values.append(value);
    }
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(FTableName, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString TMapping::GenerateUpdateSql(const QString &id) const {
    QStringList items;
    for (const auto &info : FFieldInfos) {
        const QString entry = info->Update.trimmed();
        if (info->Field.trimmed().isEmpty() || entry.isEmpty())
            continue;
        // The primary key column is never set; the key appears only in the where clause.
        if (info->Field.trimmed().compare(FPrimaryKey, Qt::CaseInsensitive) == 0)
            continue;
        if (entry.startsWith(QLatin1Char('*'))) {
            const QString expression = entry.mid(1);
            if (!expression.isEmpty())
                items.append(info->Field + QLatin1Char('=') + expression);
            continue;
        }
        const QString value = entryValue(entry, *info);
        // An empty value is skipped only for non-text types, so a text column with an empty buffer
        // is set to ''.
        if (value.isEmpty() && IsNonTextFieldType(info->DataType))
            continue;
        items.append(info->Field + QLatin1Char('=') + SqlValueText(value, info->DataType));
    }
    // The key's literal takes the key column's type, so FPrimaryKey must name a column of the
    // mapping whose info is found.
    const TFieldType keyType = FieldInfoBy(FPrimaryKey)->DataType;
    return QStringLiteral("update %1 set %2 where (%3=%4)")
        .arg(FTableName, items.join(QLatin1Char(',')), FPrimaryKey, SqlValueText(id, keyType));
}

QString TMapping::GenerateDeleteSql(const QString &id) const {
    const TFieldType keyType = FieldInfoBy(FPrimaryKey)->DataType;
    return QStringLiteral("delete from %1 where (%2=%3)")
        .arg(FTableName, FPrimaryKey, SqlValueText(id, keyType));
}

QString TMapping::ForeignKeyFilterBy(const QString &value) const {
    if (FForeignKey.isEmpty())
        return QString();
    // Without a mask the condition is always the plain comparison; a value
    // that happens to hold an operator must not turn an empty mask into the
    // template.
    QString pattern = FForeignKey + QLatin1Char('=');
    if (!FForeignMask.isEmpty()) {
        const QString probe = FForeignMask + value;
        for (const char *marker : {"=", ">", "<", "like", "in "}) {
            if (probe.contains(QLatin1String(marker))) {
                pattern = FForeignMask;
                break;
            }
        }
    }
    const QString literal = SqlValueText(value, FieldInfoBy(FForeignKey)->DataType);
    const QString lowerPattern = pattern.toLower();
    // With "%value%" in the pattern, the whole result is lowercase, literal included: a mask
    // "Dept_Id=%value%" and the text value "AB" give "dept_id='ab'". Otherwise the literal follows
    // the pattern after a blank, e.g. "dept_id= 7" for the integer 7.
    if (lowerPattern.contains(QLatin1String("%value%")))
        return QString(lowerPattern).replace(QLatin1String("%value%"), literal.toLower());
    return pattern + QLatin1Char(' ') + literal;
}
