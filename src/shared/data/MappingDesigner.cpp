// The designer grids of TMappingDesigner and TUserMappingDesigner, the
// per-user preview, and the completion of columns from their names.

#include "MappingDesigner.h"

#include "CmErrors.h"
#include "EntryControls.h"
#include "KGrid.h"

using namespace designer;

namespace designer {

namespace {

// Reading and writing one attribute of a column as grid text.
template <QString TFieldInfo::*Member> QString ReadText(const TFieldInfo &info) {
    return info.*Member;
}
template <QString TFieldInfo::*Member> void WriteText(TFieldInfo &info, const QString &text) {
    info.*Member = text;
}
template <qint32 TFieldInfo::*Member> QString ReadInt(const TFieldInfo &info) {
    return QString::number(info.*Member);
}
template <qint32 TFieldInfo::*Member> void WriteInt(TFieldInfo &info, const QString &text) {
    info.*Member = MappingIntOfText(text);
}
template <bool TFieldInfo::*Member> QString ReadBool(const TFieldInfo &info) {
    return MappingTextOfBool(info.*Member);
}
template <bool TFieldInfo::*Member> void WriteBool(TFieldInfo &info, const QString &text) {
    info.*Member = MappingBoolOfText(text);
}
QString ReadDataType(const TFieldInfo &info) {
    return DataTypeCellText(info.DataType);
}
void WriteDataType(TFieldInfo &info, const QString &text) {
    info.DataType = FieldTypeByName(text);
}

} // namespace

const QList<TGridColumn> &DesignerColumns() {
    using I = TFieldInfo;
    static const QList<TGridColumn> columns = {
        {&HdrAlias, 60, ReadText<&I::Alias>, WriteText<&I::Alias>},
        {&HdrField, 60, ReadText<&I::Field>, WriteText<&I::Field>},
        {&HdrExpression, 100, ReadText<&I::Expression>, WriteText<&I::Expression>},
        {&HdrCaption, 80, ReadText<&I::Caption>, WriteText<&I::Caption>},
        {&HdrCheck, 40, ReadBool<&I::Check>, WriteBool<&I::Check>},
        {&HdrDataType, 60, ReadDataType, WriteDataType},
        {&HdrSize, 40, ReadInt<&I::Size>, WriteInt<&I::Size>},
        {&HdrWidth, 40, ReadInt<&I::Width>, WriteInt<&I::Width>},
        {&HdrSort, 80, ReadText<&I::Sort>, WriteText<&I::Sort>},
        {&HdrInsert, 100, ReadText<&I::Insert>, WriteText<&I::Insert>},
        {&HdrUpdate, 100, ReadText<&I::Update>, WriteText<&I::Update>},
        {&HdrDisplay, 100, ReadText<&I::Display>, WriteText<&I::Display>},
        {&HdrTip, 30, ReadBool<&I::Tip>, WriteBool<&I::Tip>},
        {&HdrNotNull, 40, ReadBool<&I::NotNull>, WriteBool<&I::NotNull>},
    };
    return columns;
}

const QList<TGridColumn> &UserColumns() {
    using I = TFieldInfo;
    static const QList<TGridColumn> columns = {
        {&HdrUserCaption, UserColumnWidth, ReadText<&I::Caption>, WriteText<&I::Caption>},
        {&HdrUserWidth, UserColumnWidth, ReadInt<&I::Width>, WriteInt<&I::Width>},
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

// Shows the columns of a mapping in the grid rows below the header, one row
// per column, in the grid columns found by their headers.
void ShowRows(const TMapping &mapping, TKGrid &grid, const QList<TGridColumn> &columns) {
    grid.AddRow(mapping.FieldCount());
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        const TFieldInfo &info = *mapping.FieldInfos(i);
        for (const TGridColumn &column : columns)
            grid.SetCellByCaption(*column.Header, i + 1, column.Read(info));
    }
}

// Reads the attributes of the given grid columns in a row into a column.
void ReadRow(const TKGrid &grid, int row, const QList<TGridColumn> &columns, TFieldInfo &info) {
    for (const TGridColumn &column : columns)
        column.Write(info, grid.CellByCaption(*column.Header, row));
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
    ShowRows(*this, grid, DesignerColumns());
}

void TMappingDesigner::ReadFromGrid(TKGrid &grid) {
    FreeFieldInfos();
    FHasFieldList = true;
    for (int row = 1; row < grid.RowCount(); ++row) {
        auto info = std::make_unique<TFieldInfo>();
        ReadRow(grid, row, DesignerColumns(), *info);
        AppendFieldInfo(std::move(info));
    }
}

void TMappingDesigner::SimpleProcess() {
    for (int i = 0; i < FieldCount(); ++i) {
        TFieldInfo &info = *FieldInfos(i);
        // The completion rules read the column's name in lower case.
        const QString name = EntryColumnName(info).toLower();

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
    SetHeaders(grid, UserColumns());
}

void TUserMappingDesigner::ShowToGrid(TKGrid &grid) {
    InitGrid(grid);
    ShowRows(*this, grid, UserColumns());
}

void TUserMappingDesigner::ReadFromGrid(TKGrid &grid) {
    const int rows = grid.RowCount() - 1;
    if (rows > FieldCount())
        RaiseListIndexError(FieldCount());
    for (int row = 1; row <= rows; ++row)
        ReadRow(grid, row, UserColumns(), *FieldInfos(row - 1));
}

void TUserMappingDesigner::Preview(TKGrid &grid) const {
    grid.SetColCount(FieldCount());
    grid.ShowCaptions(Captions(), Widths(), Checks());
}
