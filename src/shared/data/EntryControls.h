#pragma once

// The rules behind the entry controls that TMappingDesigner::GenerateControls
// creates for a mapping: which columns get a control, of which kind, enabled
// or not, and where it goes in the one-to-three-column layout. The lookup lists
// that fill the reference combo boxes are in CmSpecial.h.
//
// The members of TMapping and TMappingDesigner that use these rules are
// implemented in EntryControls.cpp (generation, freeing, readiness) and
// EntryBuffers.cpp (the buffer transfers).

#include "CmSpecial.h" // LookupListStatement, FillLookupList

#include <QList>
#include <QString>

class TFieldInfo;
class TMapping;

// The operation code of a modification (the others are 2 add, 3 add from a
// copy and 0 preview); ObjectToBuffer takes the Update entries for it.
constexpr int EntryOperationModify = 4;

enum class TEntryControlKind { Edit, ComboBox, DateTimePicker, Memo, CheckBox };

// The name of a column's control: MappingControlName, i.e. ColumnToPropertyName
// of the alias, or of the field when the alias is empty, in lower case
// (client_id gives clientid).
QString EntryControlName(const TFieldInfo &info);
// The column's name: the alias, else the field. The dataset column, the
// bookkeeping test and the completion rules go by it.
QString EntryColumnName(const TFieldInfo &info);

// Whether a column gets an entry control: its field is neither the foreign
// nor the primary key, and one of its Insert, Update and Display entries is
// not empty and starts with none of "#", "*", "$". Entries count without
// their surrounding blanks here and in the buffer transfers.
bool EntryHasControl(const TMapping &mapping, const TFieldInfo &info);
// Whether the column's control is created enabled.
bool EntryControlEnabled(const TMapping &mapping, const TFieldInfo &info);
TEntryControlKind EntryControlKindOf(const TFieldInfo &info);

// Pixel sizes of the layout.
constexpr int EntryMargin = 15;       // left and top edge
constexpr int EntryRowGap = 5;        // between rows
constexpr int EntryColumnGap = 10;    // between a control and the next label
constexpr int EntryMinRowHeight = 21; // least height of a row
constexpr int EntryBottomMargin = 10;
constexpr int EntryLabelCharWidth = 12; // label room per caption character
constexpr int EntryMinLabelWidth = 48;
constexpr int EntryWideSize = 32;  // sizes above it span the whole row
constexpr int EntryMemoSize = 128; // text sizes above it get a memo
// Height of a memo; the other controls keep their natural height.
constexpr int EntryMemoHeight = 63;

// The horizontal layout of a mapping's controls.
struct TEntryLayout {
    int Columns = 1;        // layout columns: 1 for up to 14 columns, 2 up to 26, else 3
    int ControlWidth = 400; // 400, 250 or 180
    int LabelWidth = EntryMinLabelWidth;
    QList<int> Lefts;    // left edge of each layout column
    int WideWidth = 400; // from the first layout column to the right end of the last
    int ClientWidth = 0; // container client width
};
TEntryLayout EntryLayoutOf(const TMapping &mapping);
