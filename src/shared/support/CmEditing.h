#pragma once

// The calling record of the data-entry editor, as it crosses the library
// boundary, and the wrapper through which callers fill it.
//
// The caller owns the record and its texts; the editor only reads them. After
// a successful insert the editor hands the new key back through SetRecordId,
// a function of the caller's with the caller's Context, which copies the text
// at once: no text memory changes hands across the boundary.

#include <QString>
#include <cstdint>

extern "C" {

struct TEditingInfo {
    const char16_t *RecordId;       // key of the record to load (copy, modify)
    const char16_t *MappingFile;    // a relative path is taken from the program folder
    std::uint32_t Operation;        // EditingAdd, EditingCopy, EditingModify, EditingPreview
    const char16_t *ForeignId;      // value of the mapping's foreign-key column
    const char16_t *ForeignCaption; // shown after the mapping's caption
    bool ReadOnly;                  // open the dialog read-only
    // Receives the key of an inserted record; may be null.
    void (*SetRecordId)(void *context, const char16_t *recordId);
    void *Context;
};
using PEditingInfo = TEditingInfo *;

} // extern "C"

// Operation codes of the editing record.
constexpr std::uint32_t EditingPreview = 0;
constexpr std::uint32_t EditingAdd = 2;
constexpr std::uint32_t EditingCopy = 3;
constexpr std::uint32_t EditingModify = 4;

inline bool IsEditingOperation(std::uint32_t operation) {
    return operation == EditingPreview || operation == EditingAdd || operation == EditingCopy ||
           operation == EditingModify;
}

inline QString EditingText(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}

// A caller's editing record with texts of its own: fill the fields, pass
// Info() to the editor, read RecordId afterwards.
class TEditingRecord {
public:
    QString RecordId;
    QString MappingFile;
    std::uint32_t Operation = EditingAdd;
    QString ForeignId;
    QString ForeignCaption;
    bool ReadOnly = false;

    TEditingRecord() = default;
    // A copy of another record's fields.
    explicit TEditingRecord(const TEditingInfo &info)
        : RecordId(EditingText(info.RecordId)), MappingFile(EditingText(info.MappingFile)),
          Operation(info.Operation), ForeignId(EditingText(info.ForeignId)),
          ForeignCaption(EditingText(info.ForeignCaption)), ReadOnly(info.ReadOnly) {}
    TEditingRecord(const TEditingRecord &) = delete;
    TEditingRecord &operator=(const TEditingRecord &) = delete;

    // The record to hand over; valid while this object lives and its texts
    // are not changed.
    TEditingInfo *Info() {
        FInfo = {Text(RecordId),
                 Text(MappingFile),
                 Operation,
                 Text(ForeignId),
                 Text(ForeignCaption),
                 ReadOnly,
                 &TEditingRecord::ReceiveRecordId,
                 this};
        return &FInfo;
    }

private:
    static const char16_t *Text(const QString &text) {
        return reinterpret_cast<const char16_t *>(text.utf16());
    }
    static void ReceiveRecordId(void *context, const char16_t *recordId) {
        auto *self = static_cast<TEditingRecord *>(context);
        self->RecordId = EditingText(recordId);
        self->FInfo.RecordId = Text(self->RecordId);
    }

    TEditingInfo FInfo{};
};
