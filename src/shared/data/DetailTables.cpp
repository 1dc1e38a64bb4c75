/*
 * Keeps the detail tables in the order they were added, each paired by position with the mapping
 * file it was loaded from, so that LoadMappingFile and BatchLoadMappingFile can reload a table
 * from its own file later. AddTable fills both lists and sets the first active position.
 * SetActiveIndex reports each change through OnActiveTableChange. Load errors of a mapping file
 * become error notes instead of reaching the caller.
 */
#include "DetailTables.h"

#include "CmErrors.h"
#include "MBForm.h"
#include "Mapping.h"
#include "Table.h"

namespace {

// Loads a mapping file into a table; a malformed file is reported as an
// error note and leaves the table without columns.
void loadInto(TKTable &table, const QString &fileName) {
    try {
        table.LoadMappingFile(fileName);
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
    }
}

} // namespace

TDetailTables::TDetailTables(QObject *owner) : QObject(owner) {}

TDetailTables::~TDetailTables() {
    qDeleteAll(FTables);
    FTables.clear();
}

TKTable *TDetailTables::AddTable(const QString &mappingFile) {
    FMappingFileNames.append(mappingFile);
    auto *table = new TKTable(this);
    loadInto(*table, mappingFile);
    FTables.append(table);
    // Only the first table moves the position from -1 to 0, which also raises
    // OnActiveTableChange(0); later tables leave the active table as it is.
    if (FActiveIndex < 0)
        SetActiveIndex(0);
    if (FOnAfterAddTable)
        FOnAfterAddTable(table->Caption(), table);
    return table;
}

TKTable *TDetailTables::Tables(int index) const {
    if (index < 0 || index >= FTables.size())
        RaiseListIndexError(index);
    return FTables[index];
}

void TDetailTables::LoadMappingFile(int index) {
    if (index < 0 || index >= FMappingFileNames.size())
        RaiseListIndexError(index);
    // The position is checked against the file names here and against the tables again inside
    // Tables(index).
    loadInto(*Tables(index), FMappingFileNames[index]);
}

void TDetailTables::BatchLoadMappingFile() {
    for (int i = 0; i < FTables.size(); ++i)
        LoadMappingFile(i);
}

void TDetailTables::Close() {
    for (TKTable *table : std::as_const(FTables))
        table->Close();
}

TKTable *TDetailTables::TableByName(const QString &tableName) const {
    for (TKTable *table : FTables) {
        if (table->TableName().compare(tableName, Qt::CaseInsensitive) == 0)
            return table;
    }
    // Tables(0) raises the list index error on an empty list, so a name that matches nothing
    // raises instead of giving nullptr.
    return Tables(0);
}

TKTable *TDetailTables::Active() const {
    if (FTables.isEmpty() || FActiveIndex == -1)
        return nullptr;
    return Tables(FActiveIndex);
}

void TDetailTables::SetActiveIndex(int value) {
    // Storing the current position again is a no-op, so handlers run only on a real change.
    if (value == FActiveIndex)
        return;
    FActiveIndex = value;
    if (FOnActiveTableChange)
        FOnActiveTableChange(value);
}
