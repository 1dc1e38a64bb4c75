// The designer grids of TMappingDesigner and TUserMappingDesigner, the
// per-user preview, and the completion of columns from their names.

#include "MappingDesigner.h"

#include "EntryControls.h"
#include "KGrid.h"

using namespace designer;

namespace designer {

const QList<TGridColumn> &DesignerColumns() {
    static const QList<TGridColumn> columns = {
        {&HdrAlias, 60}, {&HdrField, 60},    {&HdrExpression, 100}, {&HdrCaption, 80},
        {&HdrCheck, 40}, {&HdrDataType, 60}, {&HdrSize, 40},        {&HdrWidth, 40},
        {&HdrSort, 80},  {&HdrInsert, 100},  {&HdrUpdate, 100},     {&HdrDisplay, 100},
        {&HdrTip, 30},   {&HdrNotNull, 40},
    };
    return columns;
}

QString DataTypeCellText(TFieldType type) {
    if (IsValidFieldType(type))
        return FieldTypeName(type);
    return QString::number(static_cast<int>(type));
}

} // namespace designer

namespace {

// Bit of a grid column in the check set; none for a missing header or a
// column beyond the first 32.
TGridChecks CheckBitOf(const TKGrid &grid, const QString &header) {
    const int col = grid.ColOf(header);
    return col >= 0 && col < 32 ? TGridChecks(1) << col : 0;
}

// Sets the header row of a freshly emptied grid.
void SetHeaders(TKGrid &grid, const QList<TGridColumn> &columns) {
    grid.SetEmpty(true);
    grid.SetColCount(int(columns.size()));
    for (int col = 0; col < columns.size(); ++col) {
        grid.SetCells(col, 0, *columns[col].Header);
        grid.SetColWidths(col, columns[col].Width);
    }
}

// The display name of a column for the completion rules: its alias, else its
// field, in lower case.
QString ProcessName(const TFieldInfo &info) {
    return (info.Alias.isEmpty() ? info.Field : info.Alias).toLower();
}

// A caption that names a person: it ends with "人", "员" or "者".
bool NamesPerson(const QString &caption) {
    return caption.endsWith(QStringLiteral("人")) || caption.endsWith(QStringLiteral("员")) ||
           caption.endsWith(QStringLiteral("者"));
}

struct TBookkeepingEntries {
    const char *Name;
    const char *Insert; // nullptr: the control name
    const char *Update;
    const char *Display;
};

// Entries of the columns the system fills itself; an empty text stays empty.
constexpr TBookkeepingEntries BookkeepingEntries[] = {
    {"id", "#NewId", "#Id", "#Id"},
    {"create_user_id", "#UserId", "", nullptr},
    {"modify_user_id", "#UserId", "#UserId", nullptr},
    {"create_date", "*getdate()", "", nullptr},
    {"modify_date", "*getdate()", "*getdate()", nullptr},
};

QString EntryOrControl(const char *entry, const QString &controlName) {
    return entry ? QString::fromLatin1(entry) : controlName;
}

} // namespace

// ---------------------------------------------------------------- TMappingDesigner

void TMappingDesigner::InitGrid(TKGrid &grid) {
    SetHeaders(grid, DesignerColumns());
    grid.SetChecks(CheckBitOf(grid, HdrCheck) | CheckBitOf(grid, HdrTip) |
                   CheckBitOf(grid, HdrNotNull));
}

void TMappingDesigner::ShowToGrid(TKGrid &grid) {
    InitGrid(grid);
    grid.AddRow(FieldCount());
    for (int i = 0; i < FieldCount(); ++i) {
        const TFieldInfo &info = *FieldInfos(i);
        const int row = i + 1;
        grid.SetCellByCaption(HdrAlias, row, info.Alias);
        grid.SetCellByCaption(HdrField, row, info.Field);
        grid.SetCellByCaption(HdrExpression, row, info.Expression);
        grid.SetCellByCaption(HdrCaption, row, info.Caption);
        grid.SetCellByCaption(HdrCheck, row, MappingTextOfBool(info.Check));
        grid.SetCellByCaption(HdrDataType, row, DataTypeCellText(info.DataType));
        grid.SetCellByCaption(HdrSize, row, QString::number(info.Size));
        grid.SetCellByCaption(HdrWidth, row, QString::number(info.Width));
        grid.SetCellByCaption(HdrSort, row, info.Sort);
        grid.SetCellByCaption(HdrInsert, row, info.Insert);
        grid.SetCellByCaption(HdrUpdate, row, info.Update);
        grid.SetCellByCaption(HdrDisplay, row, info.Display);
        grid.SetCellByCaption(HdrTip, row, MappingTextOfBool(info.Tip));
        grid.SetCellByCaption(HdrNotNull, row, MappingTextOfBool(info.NotNull));
    }
}

void TMappingDesigner::ReadFromGrid(TKGrid &grid) {
    FreeFieldInfos();
    FHasFieldList = true;
    for (int row = 1; row < grid.RowCount(); ++row) {
        auto info = std::make_unique<TFieldInfo>();
        info->Alias = grid.CellByCaption(HdrAlias, row);
        info->Field = grid.CellByCaption(HdrField, row);
        info->Expression = grid.CellByCaption(HdrExpression, row);
        info->Caption = grid.CellByCaption(HdrCaption, row);
        info->Check = MappingBoolOfText(grid.CellByCaption(HdrCheck, row));
        info->DataType = FieldTypeByName(grid.CellByCaption(HdrDataType, row));
        info->Size = MappingIntOfText(grid.CellByCaption(HdrSize, row));
        info->Width = MappingIntOfText(grid.CellByCaption(HdrWidth, row));
        info->Sort = grid.CellByCaption(HdrSort, row);
        info->Insert = grid.CellByCaption(HdrInsert, row);
        info->Update = grid.CellByCaption(HdrUpdate, row);
        info->Display = grid.CellByCaption(HdrDisplay, row);
        info->Tip = MappingBoolOfText(grid.CellByCaption(HdrTip, row));
        info->NotNull = MappingBoolOfText(grid.CellByCaption(HdrNotNull, row));
        AppendFieldInfo(std::move(info));
    }
}

void TMappingDesigner::SimpleProcess() {
    for (int i = 0; i < FieldCount(); ++i) {
        TFieldInfo &info = *FieldInfos(i);
        const QString name = ProcessName(info);

        if (name == QLatin1String("name")) {
            if (FNatureKey.isEmpty())
                FNatureKey = info.Field;
            info.NotNull = true;
        }

        if (name.contains(QLatin1String("_id"))) {
            const QString caption = info.Caption;
            info.Caption.remove(QStringLiteral("编号"));
            info.Alias = info.Field;
            const QString function = NamesPerson(caption) ? QStringLiteral("dbo.getuser(%1)")
                                                          : QStringLiteral("dbo.getdic(%1)");
            info.Expression = function.arg(info.Field);
        }

        // The entries name the control that the entry dialog generates for
        // the column, so they use the same name as the generator.
        const QString controlName = EntryControlName(info);
        if (IsSystemColumn(name)) {
            info.Width = 0;
            for (const TBookkeepingEntries &entries : BookkeepingEntries) {
                if (name != QLatin1String(entries.Name))
                    continue;
                info.Insert = EntryOrControl(entries.Insert, controlName);
                info.Update = EntryOrControl(entries.Update, controlName);
                info.Display = EntryOrControl(entries.Display, controlName);
            }
        } else {
            info.Insert = controlName;
            info.Update = controlName;
            info.Display = controlName;
        }
    }
}

// ---------------------------------------------------------------- TUserMappingDesigner

TUserMappingDesigner::TUserMappingDesigner() {
    FUserMode = true;
}

void TUserMappingDesigner::InitGrid(TKGrid &grid) {
    static const QList<TGridColumn> columns = {{&HdrUserCaption, UserColumnWidth},
                                               {&HdrUserWidth, UserColumnWidth}};
    SetHeaders(grid, columns);
}

void TUserMappingDesigner::ShowToGrid(TKGrid &grid) {
    InitGrid(grid);
    grid.AddRow(FieldCount());
    for (int i = 0; i < FieldCount(); ++i) {
        const TFieldInfo &info = *FieldInfos(i);
        grid.SetCellByCaption(HdrUserCaption, i + 1, info.Caption);
        grid.SetCellByCaption(HdrUserWidth, i + 1, QString::number(info.Width));
    }
}

void TUserMappingDesigner::ReadFromGrid(TKGrid &grid) {
    const int rows = grid.RowCount() - 1;
    if (rows > FieldCount())
        RaiseListIndexError(FieldCount());
    for (int row = 1; row <= rows; ++row) {
        TFieldInfo &info = *FieldInfos(row - 1);
        info.Caption = grid.CellByCaption(HdrUserCaption, row);
        info.Width = MappingIntOfText(grid.CellByCaption(HdrUserWidth, row));
    }
}

void TUserMappingDesigner::Preview(TKGrid &grid) const {
    grid.SetColCount(FieldCount());
    grid.ShowCaptions(Captions(), Widths(), Checks());
}
