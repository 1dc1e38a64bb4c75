#pragma once

// TFrmSearch: the composite search window. The user puts together conditions
// over the columns of one mapping (item, operator, value, logical link); on
// "查询" the window writes the condition text through PFilter and closes.
// It runs no statement itself.

#include "messages/MessageWindow.h"

#include <QDialog>
#include <QString>
#include <memory>

class TKButton;
class TKComboBox;
class TKGrid;
class TKPanel;
class TMapping;

class TFrmSearch : public TMessageWindow<QDialog> {
    Q_OBJECT

public:
    // PFilter receives the filter on "查询"; it is left as it is otherwise.
    TFrmSearch(QWidget *owner, QString *PFilter, const QString &MappingFile);
    ~TFrmSearch() override;

    TKGrid *GrdFilter = nullptr;
    TKPanel *PnlTop = nullptr;
    TKButton *BtnAddFilter = nullptr;
    TKButton *BtnSearch = nullptr;
    TKButton *BtnDelete = nullptr;
    TKComboBox *CbbCaptions = nullptr;
    TKComboBox *CbbLogic = nullptr;
    TKComboBox *CbbSymbol = nullptr;
    TKComboBox *CbbValues = nullptr;

    // The condition of the grid's rows, without "where".
    QString BuildFilter() const;
    TMapping *Mapping() const { return FMapping.get(); }

public slots:
    void BtnAddFilterClick();
    void BtnDeleteClick();
    void BtnSearchClick();
    // The grid's cell selection: the column's editor is embedded in the cell.
    void GrdFilterSelectCell(int ACol, int ARow);

private:
    void HideEditors();
    void UpdateButtons();

    std::unique_ptr<TMapping> FMapping;
    QString *FPFilter = nullptr;
};

// Shows the search window for a mapping file modally and returns the filter
// it built; empty when it was closed without searching.
QString ShowSearch(const QString &mappingFile);
