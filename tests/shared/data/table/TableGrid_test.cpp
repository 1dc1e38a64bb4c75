#include "KGrid.h"
#include "TableTestSupport.h"

using namespace tabletest;

namespace {

// The grid follows the table's notifications the way the list windows wire
// them: captions on a mapping refresh, rows on open, filter and refresh, the
// current row removed on delete, emptied on close.
class TableGridTest : public ServerTableTest {
protected:
    void wire(TKTable &table) {
        table.SetRemoteServer(GetConnection()->RemoteServer());
        table.SetOnDataChange([this, &table](TClientDataSet &dataSet, int,
                                             const QStringList &fields, TChangeKind kind) {
            switch (kind) {
            case ckClose:
                FGrid.SetEmpty(true);
                break;
            case ckDelete:
                if (FGrid.Row() > 0)
                    FGrid.Delete();
                break;
            case ckMappingRefresh:
            case ckTableChange:
                FGrid.SetEmpty(true);
                FGrid.ShowCaptions(table.Captions(), table.Widths(), table.Checks());
                break;
            default:
                FGrid.ShowDataSet(dataSet, fields);
                break;
            }
        });
    }
    QStringList column(int col) const {
        QStringList values;
        if (FGrid.Empty())
            return values;
        for (int row = 1; row < FGrid.RowCount(); ++row)
            values.append(FGrid.Cells(col, row));
        return values;
    }

    TKGrid FGrid;
};

} // namespace

TEST_F(TableGridTest, TheGridShowsWhatTheTableAnnounces) {
    TKTable table;
    wire(table);
    ASSERT_TRUE(table.LoadMappingFile(parentMapping()));
    EXPECT_EQ(FGrid.Rows(0), QStringList({QStringLiteral("编号"), QStringLiteral("名称"),
                                          QStringLiteral("金额")}));
    EXPECT_TRUE(FGrid.Empty());

    table.Open();
    EXPECT_EQ(column(0),
              QStringList({QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B'01")}));
    EXPECT_EQ(column(1).value(2), QStringLiteral("O'HARA TRADING"));

    table.Filter(QStringLiteral("amount = 20"));
    EXPECT_EQ(column(0), QStringList({QStringLiteral("A02")}));
    table.Filter(QString());
    EXPECT_EQ(column(0).size(), 3);

    // The window positions the table on the grid's row, then deletes.
    FGrid.SetRow(2);
    table.SetRecNo(FGrid.Row());
    ASSERT_TRUE(table.Delete());
    EXPECT_EQ(column(0), QStringList({QStringLiteral("A01"), QStringLiteral("B'01")}));

    table.Close();
    EXPECT_TRUE(FGrid.Empty());
}
