#include "BooksForm.h"

#include "BusinessWindows.h"
#include "CmAPI.h"
#include "KComboBox.h"
#include "KGrid.h"
#include "MBForm.h"

#include <QScrollBar>

namespace {
const QString AccountantCaption = QStringLiteral("会计");
}

TFrmBooks::TFrmBooks(QWidget *owner, const QString &moduleCode)
    : TFrmCustomSort(owner, moduleCode) {
    setObjectName(QStringLiteral("FrmBooks"));
    setWindowTitle(QStringLiteral("账套管理"));
    CbbEmployees = new TKComboBox(GrdMain->parentWidget());
    CbbEmployees->setObjectName(QStringLiteral("CbbEmployees"));
    // As high as a grid row, so that it covers the cell.
    CbbEmployees->setFixedHeight(GrdMain->DefaultRowHeight());
    CbbEmployees->hide();
    // FormCreate
    Guard(
        [this] { business::FillProgramLookupList(CbbEmployees, QStringLiteral("employee_list")); });
    connect(GrdMain, &TKGrid::CellSelected, this,
            [this](int col, int row) { Guard([this, col, row] { GrdMainSelectCell(col, row); }); });
    connect(CbbEmployees, &QComboBox::activated, this,
            [this] { Guard([this] { CbbEmployeesClick(); }); });
    // Scrolled away from its cell it would stand over another row's.
    for (QScrollBar *bar : {GrdMain->horizontalScrollBar(), GrdMain->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, CbbEmployees, &QWidget::hide);
}

void TFrmBooks::ModifyRecord(int ARow) {
    Q_UNUSED(ARow);
    ShowErrorNote(QStringLiteral("只允许单独修改会计"));
}

void TFrmBooks::TvMainChange(QTreeWidgetItem *node) {
    CbbEmployees->hide();
    TFrmCustomSort::TvMainChange(node);
}

void TFrmBooks::RefreshTable() {
    CbbEmployees->hide();
    TFrmCustomSort::RefreshTable();
}

void TFrmBooks::QuickSearch(const QString &AText) {
    CbbEmployees->hide();
    TFrmCustomSort::QuickSearch(AText);
}

void TFrmBooks::CompositeSearch() {
    CbbEmployees->hide();
    TFrmCustomSort::CompositeSearch();
}

void TFrmBooks::GrdMainSelectCell(int ACol, int ARow) {
    if (GrdMain->Empty() || ARow < 1 || ACol != GrdMain->ColOf(AccountantCaption)) {
        CbbEmployees->hide();
        return;
    }
    // An empty cell shows no employee rather than the one chosen before.
    CbbEmployees->setCurrentIndex(-1);
    GrdMain->EmbedInCell(CbbEmployees, ACol, ARow);
    CbbEmployees->raise();
}

void TFrmBooks::CbbEmployeesClick() {
    if (GrdMain->Empty())
        return;
    const int row = GrdMain->Row();
    // Whatever the server answers, the cell shows what it holds, not the
    // combo box.
    CbbEmployees->hide();
    const QString key = RowKey(Table(), row);
    business::ExecuteOnProgram(
        QStringLiteral("update t_company set accountant_id = %1 where id = %2")
            .arg(QuotedStr(CbbEmployees->Value()), QuotedStr(key)));
    GrdMain->SetCellByCaption(AccountantCaption, row, CbbEmployees->Text());
}
