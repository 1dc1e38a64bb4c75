// Showing a client dataset in TKGrid. The grid keeps a shared reference to the
// dataset's rows and to the filtered order they are shown in, and makes a
// cell's text only when the cell is painted, read or edited, so showing costs
// the same for ten rows and for a million.

#include "ClientDataSet.h"
#include "KGrid.h"

void TKGrid::ShowDataSet(TClientDataSet &dataSet, const QStringList &fields) {
    if (!dataSet.Active() || fields.isEmpty())
        return;
    // Resolve every field first: a name the dataset lacks raises before the
    // grid is touched.
    const TDataPacket &data = dataSet.Data();
    QList<int> columns;
    columns.reserve(fields.size());
    for (const QString &name : fields) {
        dataSet.FieldByName(name);
        columns.append(data.columnIndex(name));
    }

    SetEmpty(true);
    const int records = dataSet.RecordCount();
    if (records <= 0)
        return;
    if (ColCount() < columns.size())
        SetColCount(int(columns.size()));
    FCells.Link(1, data.Rows, dataSet.VisibleRows(), columns);
    FEmpty = false;
    // The dataset is left where walking it from the first record to the end
    // leaves it.
    dataSet.Last();
    Relayout();
}
