#pragma once

// The rows that an open returns over the data service: column names, their
// field types and every row. Values are QVariant: an invalid (null) QVariant
// is SQL NULL; texts are QString, whole numbers qint64, other numbers double,
// bit columns bool, date-times QString "yyyy-MM-dd HH:mm:ss".

#include <QList>
#include <QString>
#include <QVariant>

struct TDataColumn {
    QString Name;
    int DataType = 0; // a TFieldType ordinal
    bool operator==(const TDataColumn &) const = default;
};

using TDataRow = QList<QVariant>;

struct TDataPacket {
    QList<TDataColumn> Columns;
    QList<TDataRow> Rows;

    // Index of a column by name without regard to case; -1 when missing.
    int columnIndex(const QString &name) const {
        for (int i = 0; i < Columns.size(); ++i) {
            if (Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};
