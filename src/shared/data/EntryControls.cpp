/*
 * Decides, column by column, whether a mapping gets an entry control, of which kind, and whether
 * it starts enabled. It also computes the one-to-three-column layout, then builds, frees and
 * checks the controls of a TMappingDesigner. GenerateControls walks the columns in list order. For
 * each column it creates the control with CreateEntryControl, places it at a layout column's left
 * edge and the current top, chains the tab order, and stores the control in the column's Control.
 * FreeControls and IsDataReady reach only the controls the columns still hold in Control.
 */
#include "EntryControls.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmMessages.h"
#include "KCheckBox.h"
#include "KLabelControls.h"
#include "Mapping.h"
#include "MappingCheck.h"

#include <algorithm>

namespace {

// Column and key names are compared ignoring case, so "Create_User_ID" counts as a bookkeeping
// column.
bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An entry that lets the user change the value: not empty, not taken from a
// property or an expression. Entries are read without their surrounding
// blanks, as the statements do.
bool TakesInput(const QString &text) {
    const QString entry = text.trimmed();
    // An entry starting with "$" still takes input here; only NamesControl rejects it.
    return !entry.isEmpty() && !entry.startsWith(QLatin1Char('#')) &&
           !entry.startsWith(QLatin1Char('*'));
}

// An entry that names a control: one that takes input and has no "$" first.
bool NamesControl(const QString &text) {
    return TakesInput(text) && !text.trimmed().startsWith(QLatin1Char('$'));
}

// The bookkeeping columns naming the employee who created or last changed a
// record; their control is a list of all employees.
bool IsBookkeepingUserColumn(const QString &column) {
    return SameName(column, QStringLiteral("create_user_id")) ||
           SameName(column, QStringLiteral("modify_user_id"));
}

// A single layout column gets wide controls, and three get narrow ones; any count above 2 gives
// 180.
int ControlWidthFor(int columns) {
    switch (columns) {
    case 1:
        return 400;
    case 2:
        return 250;
    default:
        return 180;
    }
}

} // namespace

// ---------------------------------------------------------------- rules

QString EntryColumnName(const TFieldInfo &info) {
    // The alias wins whenever it is not empty: alias "cust" with field "client_id" gives "cust".
    return info.Alias.isEmpty() ? info.Field : info.Alias;
}

QString EntryControlName(const TFieldInfo &info) {
    return MappingControlName(info.Alias, info.Field);
}

bool EntryHasControl(const TMapping &mapping, const TFieldInfo &info) {
    // Keys are matched against Field only, so a key column has no control even when it carries an
    // alias.
    if (SameName(info.Field, mapping.ForeignKey()) || SameName(info.Field, mapping.PrimaryKey()))
        return false;
    // One naming entry among the three is enough: Insert "#x", Update "" and Display "name" still
    // give a control.
    return NamesControl(info.Insert) || NamesControl(info.Update) || NamesControl(info.Display);
}

bool EntryControlEnabled(const TMapping &mapping, const TFieldInfo &info) {
    // Both Insert and Update must take input, so a column that has a control only through Display
    // is created disabled.
    return !mapping.ReadOnly() && !IsSystemColumn(EntryColumnName(info)) &&
           TakesInput(info.Insert) && TakesInput(info.Update);
}

TEntryControlKind EntryControlKindOf(const TFieldInfo &info) {
    const QString name = EntryColumnName(info);
    // System columns are decided by name before their data type is looked at.
    if (IsSystemColumn(name)) {
        if (IsBookkeepingUserColumn(name))
            return TEntryControlKind::ComboBox;
        return TEntryControlKind::Edit;
    }
    switch (info.DataType) {
    case ftBoolean:
        return TEntryControlKind::CheckBox;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return TEntryControlKind::DateTimePicker;
    case ftGuid:
        return TEntryControlKind::ComboBox;
    default:
        // Every other type goes by Size: a Size of 200 gives a memo, and 100 gives an edit.
        return info.Size > EntryMemoSize ? TEntryControlKind::Memo : TEntryControlKind::Edit;
    }
}

TEntryLayout EntryLayoutOf(const TMapping &mapping) {
    TEntryLayout layout;
    const int count = mapping.FieldCount();
    // The count includes every column, with or without a control: 20 columns give 2 layout columns
    // of 250 pixels.
    layout.Columns = count <= 14 ? 1 : count <= 26 ? 2 : 3;
    layout.ControlWidth = ControlWidthFor(layout.Columns);
    int longest = 0;
    for (int i = 0; i < count; ++i)
        longest = std::max(longest, static_cast<int>(mapping.FieldInfos(i)->Caption.length()));
    // Each caption character takes 12 pixels: a longest caption of 6 characters gives max(48, 72)
    // = 72.
    layout.LabelWidth = std::max(EntryMinLabelWidth, EntryLabelCharWidth * longest);
    for (int j = 0; j < layout.Columns; ++j)
        layout.Lefts.append(layout.LabelWidth + EntryMargin +
                            j * (layout.ControlWidth + layout.LabelWidth + EntryColumnGap));
    const int lastLeft = layout.Lefts.constLast();
    layout.ClientWidth = lastLeft + layout.ControlWidth + EntryMargin;
    // This spans from the first left edge to the last control's right end: 419 + 250 - 72 - 15 =
    // 582, and the client width is 684. With one layout column it equals ControlWidth.
    layout.WideWidth = lastLeft + layout.ControlWidth - layout.LabelWidth - EntryMargin;
    return layout;
}

// ---------------------------------------------------------------- TMappingDesigner

namespace {

// Creates the control of one column with its label, limits and natural
// height; the caller names and places it.
QWidget *CreateEntryControl(const TFieldInfo &info, QWidget *container) {
    const TEntryControlKind kind = EntryControlKindOf(info);
    switch (kind) {
    case TEntryControlKind::CheckBox: {
        auto *box = new TKCheckBox(container);
        box->setText(info.Caption);
        box->resize(box->width(), box->sizeHint().height());
        return box;
    }
    case TEntryControlKind::DateTimePicker: {
        auto *picker = new TKDateTimePicker(container);
        // A time column edits its time of day, not a date.
        if (info.DataType == ftTime)
            picker->SetKind(dtkTime);
        picker->EditLabel()->SetCaption(info.Caption);
        picker->resize(picker->width(), picker->sizeHint().height());
        return picker;
    }
    case TEntryControlKind::ComboBox: {
        auto *combo = new TKComboBox(container);
        combo->EditLabel()->SetCaption(info.Caption);
        combo->resize(combo->width(), combo->sizeHint().height());
        return combo;
    }
    case TEntryControlKind::Memo: {
        auto *memo = new TKMemo(container);
        memo->EditLabel()->SetCaption(info.Caption);
        memo->clear();
        // Memos exist only above EntryMemoSize, so this limit is at least 129 / 2 = 64 characters.
        memo->SetMaxLength(info.Size / 2);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->resize(memo->width(), EntryMemoHeight);
        return memo;
    }
    case TEntryControlKind::Edit:
        break;
    }
    auto *edit = new TKEdit(container);
    edit->EditLabel()->SetCaption(info.Caption);
    edit->clear();
    // A length of 0 would refuse every character; such a column has no limit.
    if (info.DataType == ftString && info.Size / 2 > 0)
        edit->setMaxLength(info.Size / 2);
    // Other types, apart from ftFloat, get no limit type.
    if (info.DataType == ftSmallint || info.DataType == ftInteger || info.DataType == ftWord)
        edit->SetLimitType(ltInt);
    else if (info.DataType == ftFloat)
        edit->SetLimitType(ltFloat);
    edit->resize(edit->width(), edit->sizeHint().height());
    return edit;
}

} // namespace

void TMappingDesigner::GenerateControls() {
    QWidget *container = FControlsContainer;
    if (container == nullptr)
        return;
    const TEntryLayout layout = EntryLayoutOf(*this);
    // The index of the last layout column; reaching it ends the row.
    const int last = layout.Columns - 1;
    int top = EntryMargin;
    int position = 0;
    int rowHeight = EntryMinRowHeight;
    QWidget *previous = nullptr;
    for (int i = 0; i < FieldCount(); ++i) {
        TFieldInfo &info = *FieldInfos(i);
        if (!EntryHasControl(*this, info))
            continue;
        // A Size above 32 makes the control span the whole row at WideWidth.
        const bool wide = info.Size > EntryWideSize;
        // A wide control never shares a row, so a partly filled row is closed first.
        if (wide && position != 0) {
            position = 0;
            top += rowHeight + EntryRowGap;
        }
        QWidget *control = CreateEntryControl(info, container);
        control->setObjectName(EntryControlName(info));
        control->setEnabled(EntryControlEnabled(*this, info));
        // Height stays the control's own: natural height, or EntryMemoHeight for memos.
        control->setGeometry(layout.Lefts.at(position), top,
                             wide ? layout.WideWidth : layout.ControlWidth, control->height());
        // The property records the column's position in the mapping, and setTabOrder chains the
        // controls in creation order.
        control->setProperty("TabOrder", i);
        if (previous != nullptr)
            QWidget::setTabOrder(previous, control);
        previous = control;
        info.Control = control;
        control->show();
        // Filled once the column holds the control: a failing statement
        // leaves nothing on the container that FreeControls would not free.
        if (auto *combo = qobject_cast<TKComboBox *>(control); combo != nullptr && !FUserMode) {
            // Bookkeeping user columns list every employee; other combo boxes take their list name
            // from the column's Sort.
            FillLookupList(combo, IsBookkeepingUserColumn(EntryColumnName(info))
                                      ? QStringLiteral("all_employees")
                                      : info.Sort);
        }

        // The next row step uses the height of the control placed last, at least 21 pixels.
        rowHeight = std::max(control->height(), EntryMinRowHeight);
        // A wide control ends its row like the last layout column does.
        if (position == last || wide) {
            position = 0;
            top += rowHeight + EntryRowGap;
        } else {
            ++position;
        }
        // NotNull columns are told they are required after placement.
        if (info.NotNull)
            SendWindowMessage(control, CMM_SETREQUIRED, 1, 0);
    }
    // When the last row is already closed, top already includes its height and gap. With no
    // control at all, the height is 15 + 10 = 25.
    const int height =
        position == 0 ? top + EntryBottomMargin : top + rowHeight + EntryBottomMargin;
    container->resize(layout.ClientWidth, height);
}

void TMappingDesigner::FreeControls() {
    for (int i = 0; i < FieldCount(); ++i) {
        TFieldInfo &info = *FieldInfos(i);
        // Deleting through the pointer's data is a no-op when the control is already gone.
        delete info.Control.data();
        info.Control = nullptr;
    }
    // The container is repainted once every control has been deleted.
    if (FControlsContainer != nullptr)
        FControlsContainer->update();
}

bool TMappingDesigner::IsDataReady() const {
    for (int i = 0; i < FieldCount(); ++i) {
        QWidget *control = FieldInfos(i)->Control;
        // Columns without a control are skipped, and the first control that answers 0 makes the
        // data not ready.
        if (control != nullptr && SendWindowMessage(control, CMM_CHECKVALUE, 0, 0) == 0)
            return false;
    }
    return true;
}
