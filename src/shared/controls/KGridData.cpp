// Filling TKGrid from a client dataset.

#include "ClientDataSet.h"
#include "KGrid.h"

void TKGrid::ShowDataSet(TClientDataSet &dataSet, const QStringList &fields) {
    if (!dataSet.Active() || fields.isEmpty())
        return;
    // Resolve every field first: a name the dataset lacks raises before the
    // grid is touched.
    QList<TField> columns;
    columns.reserve(fields.size());
    for (const QString &name : fields)
        columns.append(dataSet.FieldByName(name));

    SetEmpty(true);
    const int records = dataSet.RecordCount();
    if (records <= 0)
        return;
    if (ColCount() < columns.size())
        SetColCount(int(columns.size()));
    AddRow(records);
    dataSet.First();
    for (int row = 1; !dataSet.Eof() && row < RowCount(); ++row) {
        for (int col = 0; col < columns.size(); ++col)
            FCells.SetCell(col, row, columns[col].AsString().trimmed());
        dataSet.Next();
    }
    viewport()->update();
}
