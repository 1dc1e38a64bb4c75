/*
 * Implements TKTable over the client dataset and mapping it owns. Select statements come from the
 * mapping and are kept in FRecentSelect, so Refresh and a reopened table run the same text, while
 * Close forgets it. On success, Open, Close, Refresh, Delete, Filter and LoadMappingFile each call
 * TriggerDataChange, which hands the dataset, a record number and the mapping's field list to the
 * owner's callback. Local filters go through changeFilter, which puts back the old filter when the
 * dataset rejects a new one. Delete shows ECmError as a note; the other methods let it reach the
 * caller.
 */
#include "Table.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "MBForm.h"

namespace {

const QString NotOpenText = QStringLiteral("数据集未打开");
const QString InUseText = QStringLiteral("无法删除：还有其他数据还在使用该记录");

void setFilter(TClientDataSet &dataSet, const QString &expression, bool filtered) {
    // Filtering is switched off before the expression changes and on again afterwards, so only the
    // final SetFiltered applies the new expression.
    dataSet.SetFiltered(false);
    dataSet.SetFilter(expression);
    dataSet.SetFiltered(filtered);
}

// Sets a dataset's local filter; an expression the dataset refuses leaves
// the filter as it was.
void changeFilter(TClientDataSet &dataSet, const QString &expression, bool filtered) {
    const QString oldExpression = dataSet.Filter();
    const bool oldFiltered = dataSet.Filtered();
    try {
        setFilter(dataSet, expression, filtered);
    } catch (const ECmError &) {
        setFilter(dataSet, oldExpression, oldFiltered);
        throw;
    }
}

// Whether the dataset is open to move in; shows the note when it is not.
bool ActiveForMove(const TClientDataSet &dataSet) {
    if (dataSet.Active())
        return true;
    ShowErrorNote(NotOpenText);
    return false;
}

} // namespace

TKTable::TKTable(QObject *owner)
    : QObject(owner), FDataSet(std::make_unique<TClientDataSet>()),
      FMapping(std::make_unique<TMapping>()) {}

TKTable::~TKTable() {
    // The dataset is closed before the unique_ptr member destroys it.
    FDataSet->Close();
}

bool TKTable::LoadMappingFile(const QString &fileName) {
    if (!FMapping->LoadFromFile(fileName))
        return false;
    FDataSet->Close();
    FDataSet->SetProviderName(FMapping->ProviderName());
    TriggerDataChange(ckMappingRefresh);
    return true;
}

void TKTable::SetActive(bool value) {
    if (value) {
        // A first open without a statement uses the unfiltered select and keeps it, so a later
        // Refresh runs the same text.
        if (FRecentSelect.isEmpty())
            FRecentSelect = FMapping->GenerateSelectSql();
        FDataSet->Close();
        // A statement the server refuses leaves the table closed.
        FActive = false;
        FDataSet->SetCommandText(FRecentSelect);
        FDataSet->Open();
    } else {
        FDataSet->Close();
        // Forgetting the statement makes the next Open build it from the mapping again, including
        // a mapping loaded in the meantime.
        FRecentSelect.clear();
    }
    FActive = value;
}

void TKTable::Open() {
    SetActive(true);
    TriggerDataChange(ckOpen);
}

void TKTable::Open(const QString &filter) {
    // The filtered statement becomes the recent one, so Refresh repeats the filter.
    FRecentSelect = FMapping->GenerateSelectSql(filter);
    Open();
}

void TKTable::Close() {
    SetActive(false);
    TriggerDataChange(ckClose);
}

void TKTable::Refresh() {
    FDataSet->Close();
    // A statement generated here is not stored, so FRecentSelect stays empty.
    FDataSet->SetCommandText(FRecentSelect.isEmpty() ? FMapping->GenerateSelectSql()
                                                     : FRecentSelect);
    try {
        FDataSet->Open();
    } catch (const ECmError &) {
        FActive = false; // the dataset stayed closed
        throw;
    }
    TriggerDataChange(ckRefresh);
}

bool TKTable::Delete() {
    try {
        if (!FDataSet->Active())
            throw ECmError(NotOpenText);
        // Nothing goes to the server without a row to delete.
        if (FDataSet->IsEmpty())
            throw ECmError(QStringLiteral("没有可删除的记录"));
        const QString id = FDataSet->FieldByName(PrimaryKey()).AsString();
        // The server deletes first, and the row leaves the dataset only when Execute did not
        // throw. Afterwards the command text is the delete statement, and Refresh and SetActive
        // set the select again before opening.
        FDataSet->SetCommandText(FMapping->GenerateDeleteSql(id));
        FDataSet->Execute();
        FDataSet->Delete();
    } catch (const ECmError &error) {
        // A server message containing "column reference", in any case, is shown as the in-use note
        // instead of the server's own text.
        if (error.message().toLower().contains(QLatin1String("column reference")))
            ShowErrorNote(InUseText);
        else
            ShowErrorNote(error.message());
        return false;
    }
    TriggerDataChange(ckDelete);
    return true;
}

void TKTable::Filter(const QString &filter) {
    if (!FDataSet->Active())
        return;
    changeFilter(*FDataSet, filter, !filter.isEmpty());
    TriggerDataChange(ckFilter);
}

void TKTable::SimpleFilter(const QString &value) {
    // An empty value turns filtering off but keeps the expression, and raises no change.
    if (value.isEmpty()) {
        FDataSet->SetFiltered(false);
        return;
    }
    const QString key = NatureKey();
    if (key.isEmpty())
        throw ECmError(QStringLiteral("“%1”没有自然键，无法按自然键过滤").arg(Caption()));
    const int index = FMapping->IndexOf(key);
    // A natural key that is not a column of the mapping is compared as text.
    const TFieldType type = index >= 0 ? FMapping->FieldInfos(index)->DataType : ftString;
    const QString expression = key + QLatin1Char('=') + SqlValueText(value, type);
    changeFilter(*FDataSet, expression, true);
}

void TKTable::First() {
    if (ActiveForMove(*FDataSet))
        FDataSet->First();
}

void TKTable::Next() {
    if (ActiveForMove(*FDataSet))
        FDataSet->Next();
}

QString TKTable::ForeignKeyFilterBy(const QString &value) const {
    return FMapping->ForeignKeyFilterBy(value);
}

TFieldInfo *TKTable::FieldInfoBy(const QString &fieldName) const {
    return FMapping->FieldInfoBy(fieldName);
}

void TKTable::TriggerDataChange(TChangeKind changeKind) {
    if (!FOnDataChange)
        return;
    // ckClose and ckMappingRefresh pass -1, since both leave the dataset closed; every other kind
    // passes the current record number.
    const int recNo =
        changeKind == ckClose || changeKind == ckMappingRefresh ? -1 : FDataSet->RecNo();
    FOnDataChange(*FDataSet, recNo, FMapping->Fields(), changeKind);
}

QString TKTable::PrimaryValue() const {
    if (PrimaryKey().isEmpty() || !FDataSet->Active())
        return QString();
    return FDataSet->FieldByName(PrimaryKey()).AsString().trimmed();
}

QString TKTable::NatureCaption() const {
    const QString key = NatureKey();
    if (key.isEmpty())
        return QString();
    const int index = FMapping->IndexOf(key);
    return index >= 0 ? FMapping->FieldInfos(index)->Caption : QString();
}

QString TKTable::Values(const QString &fieldName) const {
    if (!FDataSet->Active() || fieldName.isEmpty())
        return QString();
    const int index = FMapping->IndexOf(fieldName);
    if (index < 0)
        return QString();
    const TFieldInfo *info = FMapping->FieldInfos(index);
    if (info->Field.isEmpty())
        return QString();
    return FDataSet->FieldByName(info->Field).AsString().trimmed();
}
