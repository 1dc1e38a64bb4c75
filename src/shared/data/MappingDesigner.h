#pragma once

// The designer grids of a mapping: the full grid of TMappingDesigner with one
// grid column per column attribute, and the per-user grid of
// TUserMappingDesigner in which only captions and widths are edited.

#include "Mapping.h"

#include <QStringList>

class TKGrid;

// Headers of the full designer grid, in grid-column order.
namespace designer {
inline const QString HdrAlias = QStringLiteral("Alias");
inline const QString HdrField = QStringLiteral("Field");
inline const QString HdrExpression = QStringLiteral("Expression");
inline const QString HdrCaption = QStringLiteral("Caption");
inline const QString HdrCheck = QStringLiteral("Check");
inline const QString HdrDataType = QStringLiteral("DataType");
inline const QString HdrSize = QStringLiteral("Size");
inline const QString HdrWidth = QStringLiteral("Width");
inline const QString HdrSort = QStringLiteral("Sort");
inline const QString HdrInsert = QStringLiteral("Insert");
inline const QString HdrUpdate = QStringLiteral("Update");
inline const QString HdrDisplay = QStringLiteral("Display");
inline const QString HdrTip = QStringLiteral("Tip");
inline const QString HdrNotNull = QStringLiteral("NotNull");

// Headers of the per-user grid.
inline const QString HdrUserCaption = QStringLiteral("列标题");
inline const QString HdrUserWidth = QStringLiteral("列宽");
constexpr int UserColumnWidth = 200;

// A grid column of a designer: its header, its width in pixels, the text a
// column attribute shows in it, and how that text is read back into the
// attribute.
struct TGridColumn {
    const QString *Header;
    int Width;
    QString (*Read)(const TFieldInfo &info);
    void (*Write)(TFieldInfo &info, const QString &text);
};
// The fourteen columns of the full grid.
const QList<TGridColumn> &DesignerColumns();
// The two columns of the per-user grid: caption and width.
const QList<TGridColumn> &UserColumns();

// The text a data type shows in the grid: its enumeration name, or for a code
// that is no field type its number, so that it reads back as an invalid code
// and not as the default type of an empty cell.
QString DataTypeCellText(TFieldType type);
} // namespace designer

// The designer restricted to the captions and widths of the columns.
class TUserMappingDesigner : public TMappingDesigner {
public:
    TUserMappingDesigner();

    void InitGrid(TKGrid &grid) override;
    void ShowToGrid(TKGrid &grid) override;
    // Row r gives column r - 1 its caption and width; every other attribute
    // stays. A grid with more rows than the mapping has columns raises the
    // column list's index error before anything changes.
    void ReadFromGrid(TKGrid &grid) override;
    // Shows the display lists of the last file read as the grid's columns.
    void Preview(TKGrid &grid) const;
};
