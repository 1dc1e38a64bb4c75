/*
 * Builds a filter expression from a grid of conditions over the columns of a mapping file. Each
 * grid row holds an item caption, an operator caption, a value and a link caption; hidden combo
 * boxes are embedded in a cell when it is selected and write their choice back into that cell when
 * activated. On 查询, BuildFilter turns the captions back into column names, operators and links,
 * and the text is written through the caller's pointer before the window is accepted. ShowSearch
 * creates the window, drops it for a mapping without columns and returns the filter, which is
 * empty when nothing was built.
 */
#include "Search.h"

#include "CmAPI.h"
#include "KButtons.h"
#include "KComboBox.h"
#include "KGrid.h"
#include "KPanel.h"
#include "MBForm.h"
#include "Mapping.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

const QString ItemCaption = QStringLiteral("项目");
const QString SymbolCaption = QStringLiteral("运算符");
const QString ValueCaption = QStringLiteral("期望值");
const QString LogicCaption = QStringLiteral("逻辑");

// The name under which a column comes back from a mapping's select: the
// alias of a computed column that has one, else the field.
QString FilterColumnName(const TFieldInfo &info) {
    // A computed column is addressed by its alias only when it has one; any other column is
    // addressed by its field.
    if (!info.Expression.isEmpty() && !info.Alias.isEmpty())
        return info.Alias;
    return info.Field;
}

TKButton *NewButton(QWidget *parent, const char *name, const QString &caption, int left) {
    auto *button = new TKButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(left, 9, 75, 22);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

TKComboBox *NewCombo(QWidget *parent, const char *name) {
    auto *combo = new TKComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // As high as a grid row, so that it covers the cell it edits.
    combo->setFixedHeight(20);
    combo->hide();
    return combo;
}

} // namespace

TFrmSearch::TFrmSearch(QWidget *owner, QString *PFilter, const QString &MappingFile)
    : TMessageWindow<QDialog>(owner), FMapping(std::make_unique<TMapping>()), FPFilter(PFilter) {
    setObjectName(QStringLiteral("FrmSearch"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(412, 353);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PnlTop = new TKPanel(this);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    PnlTop->setFixedHeight(40);
    BtnAddFilter = NewButton(PnlTop, "BtnAddFilter", QStringLiteral("添加条件"), 8);
    BtnSearch = NewButton(PnlTop, "BtnSearch", QStringLiteral("查询"), 91);
    BtnDelete = NewButton(PnlTop, "BtnDelete", QStringLiteral("删除"), 174);
    // Search and delete start disabled because the grid has no condition rows yet.
    BtnSearch->setEnabled(false);
    BtnDelete->setEnabled(false);
    layout->addWidget(PnlTop);
    GrdFilter = new TKGrid(this);
    GrdFilter->setObjectName(QStringLiteral("GrdFilter"));
    layout->addWidget(GrdFilter, 1);

    // 1. the grid
    GrdFilter->SetEditing(true);
    GrdFilter->SetRowSelect(false);
    GrdFilter->SetDefaultRowHeight(21);
    // BuildFilter and GrdFilterSelectCell address these columns by index: 0 item, 1 operator, 2
    // value, 3 link.
    GrdFilter->ShowCaptions({ItemCaption, SymbolCaption, ValueCaption, LogicCaption},
                            {120, 60, 160, 60}, 0);
    CbbCaptions = NewCombo(this, "CbbCaptions");
    CbbLogic = NewCombo(this, "CbbLogic");
    CbbSymbol = NewCombo(this, "CbbSymbol");
    CbbValues = NewCombo(this, "CbbValues");
    // 2. operators and links
    CbbSymbol->Add(QStringLiteral("等于"), QStringLiteral("="));
    CbbSymbol->Add(QStringLiteral("大于"), QStringLiteral(">"));
    CbbSymbol->Add(QStringLiteral("小于"), QStringLiteral("<"));
    CbbSymbol->Add(QStringLiteral("不等于"), QStringLiteral("<>"));
    CbbSymbol->Add(QStringLiteral("相似"), QStringLiteral("like"));
    CbbLogic->Add(QStringLiteral("与"), QStringLiteral("and"));
    CbbLogic->Add(QStringLiteral("或"), QStringLiteral("or"));
    // 3. the mapping
    FMapping->LoadFromFile(MappingFile);
    setWindowTitle(QStringLiteral("综合查询 - ") + FMapping->Caption());
    // 4. the items: every column but the primary key
    for (int i = 0; i < FMapping->FieldCount(); ++i) {
        const TFieldInfo *info = FMapping->FieldInfos(i);
        // The primary key is skipped whether it matches the alias or the field, ignoring case.
        // Each other column is listed by its caption, which FieldInfoByCaption later looks up.
        if (info->Alias.compare(FMapping->PrimaryKey(), Qt::CaseInsensitive) == 0 ||
            info->Field.compare(FMapping->PrimaryKey(), Qt::CaseInsensitive) == 0)
            continue;
        CbbCaptions->Add(info->Caption, info->Caption);
    }

    connect(BtnAddFilter, &TKStateControl::clicked, this, &TFrmSearch::BtnAddFilterClick);
    connect(BtnSearch, &TKStateControl::clicked, this, &TFrmSearch::BtnSearchClick);
    connect(BtnDelete, &TKStateControl::clicked, this, &TFrmSearch::BtnDeleteClick);
    connect(GrdFilter, &TKGrid::CellSelected, this, &TFrmSearch::GrdFilterSelectCell);
    connect(GrdFilter, &TKGrid::Clicked, this, [this] { UpdateButtons(); });
    const auto write = [this](TKComboBox *combo, const QString &caption, bool value) {
        // On activation the combo's caption (its value for CbbValues) goes into the given column
        // of the grid's current row; with no rows nothing is written.
        connect(combo, &QComboBox::activated, this, [this, combo, caption, value] {
            if (!GrdFilter->Empty())
                GrdFilter->SetCellByCaption(caption, GrdFilter->Row(),
                                            value ? combo->Value() : combo->Text());
        });
    };
    write(CbbCaptions, ItemCaption, false);
    write(CbbSymbol, SymbolCaption, false);
    write(CbbLogic, LogicCaption, false);
    // CbbValues stores its value, so a check column gets 1 or 0 instead of 是 or 否.
    write(CbbValues, ValueCaption, true);
}

TFrmSearch::~TFrmSearch() = default;

void TFrmSearch::UpdateButtons() {
    const bool rows = !GrdFilter->Empty();
    BtnSearch->setEnabled(rows);
    BtnDelete->setEnabled(rows);
}

void TFrmSearch::HideEditors() {
    for (TKComboBox *combo : {CbbCaptions, CbbLogic, CbbSymbol, CbbValues})
        combo->hide();
}

void TFrmSearch::BtnAddFilterClick() {
    // Row 0 holds the captions, so the new row is the last one, RowCount() - 1. It starts with the
    // first item, 等于 and 与, and the item combo is shown on it at once.
    GrdFilter->AddRow(1);
    BtnSearch->setEnabled(!GrdFilter->Empty());
    const int row = GrdFilter->RowCount() - 1;
    GrdFilter->SetRow(row);
    HideEditors();
    if (CbbCaptions->count() > 0)
        GrdFilter->SetCells(0, row, CbbCaptions->itemText(0));
    GrdFilter->SetCells(1, row, QStringLiteral("等于"));
    GrdFilter->SetCells(3, row, QStringLiteral("与"));
    GrdFilter->EmbedInCell(CbbCaptions, 0, row);
}

void TFrmSearch::GrdFilterSelectCell(int ACol, int ARow) {
    HideEditors();
    // Every editor is hidden first, so at most one combo shows; the caption row and an empty grid
    // get none.
    if (GrdFilter->Empty() || ARow < 1)
        return;
    switch (ACol) {
    case 0:
        GrdFilter->EmbedInCell(CbbCaptions, ACol, ARow);
        break;
    case 1:
        GrdFilter->EmbedInCell(CbbSymbol, ACol, ARow);
        break;
    case 3:
        GrdFilter->EmbedInCell(CbbLogic, ACol, ARow);
        break;
    case 2: {
        // The value cell gets a yes/no combo only for a check column; any other value is typed
        // into the grid's own editor.
        const TFieldInfo *info = FMapping->FieldCount() > 0
                                     ? FMapping->FieldInfoByCaption(GrdFilter->Cells(0, ARow))
                                     : nullptr;
        if (info != nullptr && info->Check) {
            CbbValues->clear();
            CbbValues->Add(QStringLiteral("是"), QStringLiteral("1"));
            CbbValues->Add(QStringLiteral("否"), QStringLiteral("0"));
            GrdFilter->EmbedInCell(CbbValues, ACol, ARow);
        }
        break;
    }
    default:
        break;
    }
}

void TFrmSearch::BtnDeleteClick() {
    HideEditors();
    GrdFilter->Delete();
    UpdateButtons();
}

void TFrmSearch::BtnSearchClick() {
    try {
        // With no rows or no pointer the caller's filter stays as it was, and the window is still
        // accepted.
        if (!GrdFilter->Empty() && FPFilter != nullptr)
            *FPFilter = BuildFilter();
        accept();
    } catch (const std::exception &error) {
        ShowErrorNote(QString::fromUtf8(error.what()));
    }
}

QString TFrmSearch::BuildFilter() const {
    if (GrdFilter->Empty() || FMapping->FieldCount() == 0)
        return QString();
    QString filter;
    for (int row = 1; row < GrdFilter->RowCount(); ++row) {
        const QString op = CbbSymbol->ValueByCaption(GrdFilter->Cells(1, row));
        const QString link = CbbLogic->ValueByCaption(GrdFilter->Cells(3, row));
        QString value = GrdFilter->Cells(2, row);
        const TFieldInfo *column = FMapping->FieldInfoByCaption(GrdFilter->Cells(0, row));
        // The link of row n joins it to row n-1, so row 1's link is never used. Rows (A, 大于, 5, 与)
        // and (B, 相似, x, 或) give "A > 5 or B like" followed by the quoted pattern %x%.
        if (row > 1)
            filter += QLatin1Char(' ') + link + QLatin1Char(' ');
        filter += FilterColumnName(*column);
        QString literal;
        if (op == QLatin1String("like")) {
            // A like value gets a % on each side that lacks one: x becomes %x%, and %x becomes %x%
            // too.
            if (!value.startsWith(QLatin1Char('%')))
                value.prepend(QLatin1Char('%'));
            if (!value.endsWith(QLatin1Char('%')))
                value.append(QLatin1Char('%'));
            // A pattern is a text whatever the column's type.
            literal = QuotedStr(value);
        } else {
            // Any other operator gets the value as a literal built for the column's data type by
            // SqlValueText.
            literal = SqlValueText(value, column->DataType);
        }
        filter += QLatin1Char(' ') + op + QLatin1Char(' ') + literal;
    }
    return filter;
}

QString ShowSearch(const QString &mappingFile) {
    QString filter;
    auto *window = new TFrmSearch(QApplication::activeWindow(), &filter, mappingFile);
    // A mapping that could not be read (its note was shown) has nothing to
    // search in.
    if (window->Mapping()->FieldCount() == 0) {
        // The window was never shown and WA_DeleteOnClose is not yet set, so it is deleted here.
        delete window;
        return filter;
    }
    // Only a window that is shown frees itself on close. filter is a local the window writes
    // through its pointer before accept, so it holds the result after ExecModal returns.
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    ExecModal(window);
    return filter;
}
