#pragma once

// Consistency checks of a mapping file, for the mapping tool and the
// designer.

#include <QString>
#include <QStringList>

class TMapping;

// The problems of a mapping file, one text each; empty when there are none.
// Reports an unreadable file, unknown data types, a primary, natural or
// foreign key that names no column, column names used twice, and Insert,
// Update or Display entries that name no entry control of the mapping.
QStringList CheckMappingFile(const QString &fileName);

// The name of a column's entry control: ColumnToPropertyName of its alias
// (or field) in lower case.
QString MappingControlName(const QString &alias, const QString &field);
