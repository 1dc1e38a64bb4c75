#pragma once

// Column tables of the gallery's generated mappings: one row per column, and
// the field information a mapping is built from.

#include "Mapping.h"

#include <QString>
#include <memory>

struct TGalleryColumn {
    const char *Field;
    const char *Caption;
    TFieldType DataType;
    int Size;
    bool NotNull;
    // The value shown in the column's control, empty when none.
    const char *Value = "";
};

// The field information of a column: field, caption, type, size and the
// required mark; the caller fills in its statements.
inline std::unique_ptr<TFieldInfo> GalleryFieldInfo(const TGalleryColumn &column) {
    auto info = std::make_unique<TFieldInfo>();
    info->Field = QString::fromUtf8(column.Field);
    info->Caption = QString::fromUtf8(column.Caption);
    info->DataType = column.DataType;
    info->Size = column.Size;
    info->NotNull = column.NotNull;
    return info;
}
