/*
 * Combo box whose items carry a TItemInfo in their item data, so each shown caption maps to a
 * hidden Value. Value messages reach WndProc and are answered by AnswerValueMessage with a text
 * reader, a setter that types or selects, a clearer and a validity test; CMM_ADDITEM adds an item
 * through Add. In a drop-down list, SetText with an unmatched caption leaves nothing selected and
 * keeps the text in FPendingText, which focusOutEvent offers to the owner as a new dictionary
 * item. Selecting any item discards that pending text.
 */
#include "KComboBox.h"

#include "CmAPI.h"
#include "CmWindowAPI.h"
#include "KValueMessages.h"

#include <QKeyEvent>
#include <QPainter>

TKComboBox::TKComboBox(QWidget *parent)
    : TMessageWindow<QComboBox>(parent), TBoundLabelControl(this) {
    setEditable(false);
    // Enter in an editable combo moves on to the next control; it never adds
    // the typed text as an item.
    setInsertPolicy(QComboBox::NoInsert);
    // Once a real item is selected, text kept from an unmatched SetText is dropped, so Text
    // reports the item's caption.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            FPendingText.clear();
    });
}

int TKComboBox::Add(const QString &caption, const QString &value) {
    TItemList infos;
    // Only the first entry of the list AddItemInfo fills is stored as item data, where ItemInfo
    // reads it back.
    AddItemInfo(caption, value, infos);
    addItem(caption, QVariant::fromValue(infos.constFirst()));
    // The first item added to a combo with no selection becomes selected.
    if (currentIndex() < 0)
        setCurrentIndex(0);
    return count() - 1;
}

std::optional<TItemInfo> TKComboBox::ItemInfo(int index) const {
    if (index < 0 || index >= count())
        return std::nullopt;
    const QVariant data = itemData(index);
    // Items added without a TItemInfo give none here rather than a default TItemInfo.
    if (data.metaType() != QMetaType::fromType<TItemInfo>())
        return std::nullopt;
    return data.value<TItemInfo>();
}

QString TKComboBox::Value() const {
    const std::optional<TItemInfo> info = ItemInfo(currentIndex());
    return info ? info->Value : QString();
}

void TKComboBox::SelectByString(const QString &s) {
    for (int i = 0; i < count(); ++i) {
        const std::optional<TItemInfo> info = ItemInfo(i);
        // Value and caption are tested item by item, so the first item matching either wins: with
        // items ("Red", value "r") and ("r", value "x"), s "R" selects item 0.
        const bool matches = info && info->Value.compare(s, Qt::CaseInsensitive) == 0;
        if (matches || itemText(i).compare(s, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    }
}

QString TKComboBox::ValueByCaption(const QString &caption) const {
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(caption, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<TItemInfo> info = ItemInfo(i);
        return info ? info->Value : QString();
    }
    return {};
}

QString TKComboBox::Text() const {
    if (isEditable())
        return currentText();
    return currentIndex() >= 0 ? itemText(currentIndex()) : FPendingText;
}

void TKComboBox::SetText(const QString &text) {
    if (isEditable()) {
        setEditText(text);
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    }
    // No caption matched: clear the selection and keep the text as pending, then repaint.
    setCurrentIndex(-1);
    FPendingText = text;
    update();
}

void TKComboBox::SelectOrFirst(qintptr index) {
    setCurrentIndex(index >= 0 && index < count() ? static_cast<int>(index) : 0);
}

qintptr TKComboBox::AddItemByMessage(qintptr param) {
    // param is the address of a TItemInfo pointer; a zero address or a null pointer answers -1.
    if (param == 0)
        return -1;
    const TItemInfo *info = *reinterpret_cast<const TItemInfo *const *>(param);
    if (info == nullptr)
        return -1;
    try {
        const int index = Add(info->Caption, info->Value);
        setCurrentIndex(index);
        return index;
    } catch (...) {
        return -1;
    }
}

bool TKComboBox::WndProc(TMessage &message) {
    // CMM_ADDITEM is answered before the shared value messages; its result is the new item's index
    // or -1.
    if (message.Msg == CMM_ADDITEM) {
        message.Result = AddItemByMessage(message.LParam);
        return true;
    }
    // Pending unmatched text counts as invalid, since validity needs an empty list or a selected
    // item.
    return AnswerValueMessage(
        message, [this] { return Text(); },
        [this](const QString &value) {
            if (isEditable())
                SetText(value.trimmed());
            else
                SelectByString(value.trimmed());
        },
        [this] {
            // Clearing an empty list empties the text; otherwise item 0 is selected.
            if (count() == 0)
                SetText(QString());
            else
                setCurrentIndex(0);
        },
        [this] { return count() == 0 || currentIndex() >= 0; });
}

void TKComboBox::keyPressEvent(QKeyEvent *event) {
    // Page keys are consumed before the combo sees them; Enter handling runs after the combo
    // processed the key.
    if (HandlePageKey(this, event))
        return;
    QComboBox::keyPressEvent(event);
    HandleEnterKey(this, event);
}

void TKComboBox::focusOutEvent(QFocusEvent *event) {
    QComboBox::focusOutEvent(event);
    // Opening the list or leaving the window is no exit from the control.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Only a drop-down list with nothing selected has text to resolve.
    if (currentIndex() >= 0 || isEditable())
        return;
    const QString text = Text();
    if (!text.isEmpty()) {
        // The owner gets the address of a pointer to a stack TItemInfo with a new GUID as Value;
        // its answer is the index to select, an index outside the list selects item 0.
        TItemInfo info{text, NewGuidText(), FDictionarySort};
        const TItemInfo *reference = &info;
        const qintptr answer = SendToOwner(this, CMM_NEWDICTITEM, WindowHandle(this),
                                           reinterpret_cast<qintptr>(&reference));
        SelectOrFirst(answer);
    } else if (count() > 0) {
        setCurrentIndex(0);
    }
}

void TKComboBox::paintEvent(QPaintEvent *event) {
    QComboBox::paintEvent(event);
    // The grey mark is drawn only in a drop-down list with nothing selected, kept out of the right
    // 10 pixels.
    if (isEditable() || currentIndex() >= 0)
        return;
    QPainter painter(this);
    painter.setPen(QColor(192, 192, 192));
    painter.drawText(rect().adjusted(0, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     ChooseMarkText);
}
