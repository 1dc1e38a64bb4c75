#pragma once

// What the business list windows share: Booleans read from grid and table
// texts, statements run on the program's connection, the logged-in user's id,
// and the rule of a status that a check in the grid sets once and for ever
// (returned, followed up, finished).

#include <QString>
#include <functional>

class TKComboBox;
class TKGrid;
class TKTable;

namespace business {

// A text read as a Boolean: a number is true unless it is zero, "true" and
// "false" in any case say what they mean (blanks around are ignored); any
// other text, the empty one included, gives fallback.
bool BooleanOfText(const QString &text, bool fallback);

// The id of the user logged in through the common library.
QString UserId();

// Runs a statement without rows on the general-purpose provider of the
// program's connection (or of the server standing in for it); the error of a
// refused statement reaches the caller.
void ExecuteOnProgram(const QString &statement);

// Fills a combo box from a lookup list read through the program's connection.
void FillProgramLookupList(TKComboBox *combo, const QString &listName);

// The check-change rule of a status set once: a ticked cell is never
// unticked (refusedNote, when not empty, says so as an error note). Otherwise
// question is asked; on yes the statement that markRow builds (it positions
// the table on the row) is executed and the cell may flip only when the
// server took it. A refused statement is shown as an error note. No
// exception leaves this function.
void MarkStatusOnce(bool checked, bool &canChange, const QString &refusedNote,
                    const QString &question, const std::function<QString()> &markRow);

// "update <tableName> set finished = 1 where id = '<the row's id>'", the
// table positioned on the row.
QString FinishedStatement(TKTable *table, int row, const QString &tableName);

// Whether a row reads as marked: the table's value of the status field on
// that row or, once a check in the grid has marked it (the grid is not read
// again), the grid's cell of that field's column. Texts that are no Boolean
// count as not marked.
bool RowMarked(TKTable *table, const TKGrid *grid, int row, const QString &field);

} // namespace business
