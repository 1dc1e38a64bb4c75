#pragma once

// TKComboBox: the combo box with its caption label whose items carry a shown
// caption and a hidden value (usually a database id) in a TItemInfo.

#include "CmClasses.h"
#include "KBoundLabel.h"
#include "messages/MessageWindow.h"

#include <QComboBox>
#include <optional>

// Drawn in a drop-down list with nothing selected.
inline const QString ChooseMarkText = QStringLiteral("--- 请选择 ---");

class TKComboBox : public TMessageWindow<QComboBox>, public TBoundLabelControl {
    Q_OBJECT
    Q_PROPERTY(TCustomBoundLabel *EditLabel READ EditLabel)
    Q_PROPERTY(KLabelTypes::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    Q_PROPERTY(QString DictionarySort READ DictionarySort WRITE SetDictionarySort)
    Q_PROPERTY(QString Value READ Value)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    // A drop-down list (not editable) with the label on the left.
    explicit TKComboBox(QWidget *parent = nullptr);

    // Appends an item with a new TItemInfo (Caption, Value); when nothing is
    // selected, item 0 becomes selected. Returns the new item's index.
    int Add(const QString &caption, const QString &value);
    // A copy of the item object of item index; none for an item without one.
    std::optional<TItemInfo> ItemInfo(int index) const;

    // The Value of the selected item's object; empty when nothing is selected
    // or the item has no object.
    QString Value() const;
    // Selects the first item whose object's Value equals s ignoring case, or
    // else whose caption equals s ignoring case; without a match the
    // selection stays as it is.
    void SelectByString(const QString &s);
    // The Value of the first item whose caption equals caption ignoring case;
    // empty when there is none.
    QString ValueByCaption(const QString &caption) const;

    // The shown text. An editable combo shows what was typed. A drop-down list
    // shows the selected item's caption; a text set that matches no caption
    // leaves nothing selected and is kept as the text, which leaving the
    // control offers to the owner as a new dictionary entry.
    QString Text() const;
    void SetText(const QString &text);

    QString DictionarySort() const { return FDictionarySort; }
    void SetDictionarySort(const QString &value) { FDictionarySort = value; }

protected:
    bool WndProc(TMessage &message) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Selects an index when it names an item, item 0 otherwise.
    void SelectOrFirst(qintptr index);
    // Answers CMM_ADDITEM.
    qintptr AddItemByMessage(qintptr param);

    QString FDictionarySort;
    QString FPendingText;
};
