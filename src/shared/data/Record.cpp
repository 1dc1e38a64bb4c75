/*
 * Implements TKRecord: one row read by key into the mapping's buffers, values moved between
 * buffers and controls, and inserts or updates guarded by a duplicate query. Append and Update
 * both go through WriteUnlessRepeated, which runs the check from GenerateCheckRepeatSql and
 * executes the write only when it finds no row. Each query closes the dataset, sets a new command
 * text and opens it inside a TDataSetCloser scope.
 */
#include "Record.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "MBForm.h"

namespace {

const QString RepeatedText = QStringLiteral("已存在相同记录");

// Excluded from the duplicate check, so rows differing only in these dates still count as the
// same.
bool IsDateColumn(const QString &field) {
    const QString name = field.toLower();
    return name == QLatin1String("create_date") || name == QLatin1String("modify_date");
}

// The value a check-box column compares with: "true" and "false" (as read
// from the server) become 1 and 0; other values stay as they are.
QString CheckValue(const QString &value) {
    // The test ignores case: "True" becomes "1".
    const QString lower = value.toLower();
    if (lower == QLatin1String("true"))
        return QStringLiteral("1");
    if (lower == QLatin1String("false"))
        return QStringLiteral("0");
    return value;
}

} // namespace

TKRecord::TKRecord(QObject *owner)
    : QObject(owner), FDataSet(std::make_unique<TClientDataSet>()),
      FMapping(std::make_unique<TMapping>()) {}

TKRecord::~TKRecord() {
    FDataSet->Close();
}

bool TKRecord::LoadMappingFile(const QString &fileName) {
    // The local object's destructor runs on a normal return and when LoadFromFile throws, so the
    // dataset is reset and given the provider name in both cases.
    struct TResetDataSet {
        TKRecord *Record;
        ~TResetDataSet() {
            Record->FDataSet->Close();
            Record->FDataSet->SetProviderName(Record->FMapping->ProviderName());
        }
    } reset{this};
    return FMapping->LoadFromFile(fileName);
}

void TKRecord::Open() {
    // Leaves both the dataset and the buffers untouched.
    if (FId.isEmpty())
        return;
    const TFieldInfo *key = FMapping->FieldInfoBy(PrimaryKey());
    // When the primary key names no column of the mapping, the id is written as a string literal.
    const QString literal = SqlValueText(FId, key != nullptr ? key->DataType : ftString);
    FDataSet->Close();
    TDataSetCloser closer(*FDataSet);
    FDataSet->SetCommandText(QStringLiteral("select * from %1 where (%2=%3)")
                                 .arg(FMapping->TableName(), PrimaryKey(), literal));
    FDataSet->Open();
    FMapping->DataToBuffers(*FDataSet);
}

bool TKRecord::Input(QObject *winControl, int operation) {
    FMapping->ObjectToBuffer(winControl, operation);
    return true;
}

bool TKRecord::Output(QObject *winControl, int operation) {
    FMapping->BufferToObject(winControl, operation);
    return true;
}

bool TKRecord::Append() {
    // A new row's key is new by construction ("#NewId" makes one per save):
    // compared, it would let every copy of an existing row through.
    return WriteUnlessRepeated(FMapping->GenerateAppendSql(), false);
}

bool TKRecord::Update() {
    return WriteUnlessRepeated(FMapping->GenerateUpdateSql(FId), true);
}

QString TKRecord::FieldEqualString(const TFieldInfo &fieldInfo, const QString &value) const {
    // An empty GUID value maps null to the sentinel, so the condition holds for every row whose
    // column is set to anything else.
    if (value.isEmpty() && fieldInfo.DataType == ftGuid) {
        const QString sentinel = QuotedStr(QLatin1String(SentinelGuid));
        return QStringLiteral("isnull(%1, %2) <> %2").arg(fieldInfo.Field, sentinel);
    }
    // For example, field qty of an integer type with value 5 gives "qty = " followed by
    // SqlValueText's literal for 5.
    return fieldInfo.Field + QStringLiteral(" = ") + SqlValueText(value, fieldInfo.DataType);
}

QString TKRecord::GenerateCheckRepeatSql(bool withPrimaryKey) const {
    QStringList conditions;
    for (int i = 0; i < FMapping->FieldCount(); ++i) {
        const TFieldInfo &info = *FMapping->FieldInfos(i);
        // Columns without a field, such as computed ones, have nothing to compare.
        if (info.Field.isEmpty() || IsDateColumn(info.Field))
            continue;
        // The key is matched without regard to case, as in the mapping.
        if (!withPrimaryKey && info.Field.compare(PrimaryKey(), Qt::CaseInsensitive) == 0)
            continue;
        const QString value = info.Check ? CheckValue(info.Buffer) : info.Buffer;
        conditions.append(FieldEqualString(info, value));
    }
    return QStringLiteral("select * from %1 where %2")
        .arg(FMapping->TableName(), conditions.join(QStringLiteral(" and ")));
}

bool TKRecord::RepeatExists(bool withPrimaryKey) {
    const QString statement = GenerateCheckRepeatSql(withPrimaryKey);
    FDataSet->Close();
    TDataSetCloser closer(*FDataSet);
    FDataSet->SetCommandText(statement);
    FDataSet->Open();
    // Any returned row counts as a duplicate.
    return !FDataSet->IsEmpty();
}

bool TKRecord::WriteUnlessRepeated(const QString &statement, bool withPrimaryKey) {
    // On a duplicate the note is shown and the write statement is never executed.
    if (RepeatExists(withPrimaryKey)) {
        ShowErrorNote(RepeatedText);
        return false;
    }
    ExecuteStatement(*FDataSet, statement);
    return true;
}
