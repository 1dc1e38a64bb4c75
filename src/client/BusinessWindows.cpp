/*
 * Holds the helpers the business list windows share: reading Booleans out of texts, running
 * statements and filling lookup lists through the public provider of
 * TFrmBaseForm::ProgramServer(), and the set-once status rule. MarkStatusOnce drives a check
 * change: it asks the question, builds its statement through the caller's markRow, and runs it
 * with ExecuteOnProgram. FinishedStatement and RowMarked both position the table on the row with
 * SetRecNo before they read its values.
 */
#include "BusinessWindows.h"

#include "BaseForm.h"
#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmSpecial.h"
#include "CommonExports.h"
#include "KGrid.h"
#include "MBForm.h"
#include "Table.h"

namespace business {

// Numbers are tried first, so " 2 " gives true and "0.0" gives false. Then "TRUE" or "False" in
// any case are read as words. An empty or other text such as "yes" fails both tests and gives
// fallback.
bool BooleanOfText(const QString &text, bool fallback) {
    const QString trimmed = text.trimmed();
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return number != 0.0;
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

QString UserId() {
    // A null id from the common library gives an empty string rather than a conversion of a null
    // pointer.
    const char16_t *id = GetUserId();
    return id != nullptr ? QString::fromUtf16(id) : QString();
}

namespace {

// A dataset on the public provider of the server the list windows use.
void PreparePublic(TClientDataSet &dataSet) {
    dataSet.SetRemoteServer(TFrmBaseForm::ProgramServer());
    dataSet.SetProviderName(QString::fromLatin1(PublicProviderName));
}

} // namespace

void ExecuteOnProgram(const QString &statement) {
    TClientDataSet dataSet;
    PreparePublic(dataSet);
    ExecuteStatement(dataSet, statement);
}

void FillProgramLookupList(TKComboBox *combo, const QString &listName) {
    TClientDataSet dataSet;
    PreparePublic(dataSet);
    FillLookupList(combo, listName, &dataSet);
}

void MarkStatusOnce(bool checked, bool &canChange, const QString &refusedNote,
                    const QString &question, const std::function<QString()> &markRow) {
    if (checked) {
        canChange = false;
        if (!refusedNote.isEmpty())
            ShowErrorNote(refusedNote);
        return;
    }
    // Any answer other than 6 refuses the change, and no statement is run.
    if (AskYesNo(question) != 6) {
        canChange = false;
        return;
    }
    // canChange takes the result of running the statement, so the cell flips only when the server
    // accepted it.
    canChange = RunShowingErrors([&markRow] { ExecuteOnProgram(markRow()); });
}

QString FinishedStatement(TKTable *table, int row, const QString &tableName) {
    // Positioning first is needed, because Values reads the current record; without it the id of
    // another row would be updated.
    table->SetRecNo(row);
    return QStringLiteral("update ") + tableName + QStringLiteral(" set finished = 1 where id = ") +
           QuotedStr(table->Values(QStringLiteral("id")));
}

bool RowMarked(TKTable *table, const TKGrid *grid, int row, const QString &field) {
    table->SetRecNo(row);
    if (BooleanOfText(table->Values(field), false))
        return true;
    // The table's value can still read unmarked after the grid's check has flipped, so the grid's
    // cell under the field's caption is read as well. A field without information, or a caption
    // that has no column (col -1), counts as not marked.
    const TFieldInfo *info = table->FieldInfoBy(field);
    if (info == nullptr || grid->Empty())
        return false;
    const int col = grid->ColOf(info->Caption);
    return col >= 0 && BooleanOfText(grid->Cells(col, row), false);
}

} // namespace business
