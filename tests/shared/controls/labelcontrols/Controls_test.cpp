// Behaviour of the entry controls under keys, focus and value changes:
// the combo box's exit rule with the new-dictionary-entry message, the date
// picker's change notification, the required and choose marks, and the keys.
#include "CmAPI.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "KCheckBox.h"
#include "KLabelControls.h"
#include "LabelTestSupport.h"
#include "messages/MessageWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form that records the messages its controls send it and answers the
// new-dictionary-entry message with a set reply.
class TRecordingForm : public TMessageWindow<QWidget> {
public:
    // One message as the form received it.
    struct Received {
        quint32 Msg;
        quintptr WParam;
        qintptr LParam;
        TItemInfo Info; // the item offered with CMM_NEWDICTITEM
    };

    std::vector<Received> Messages;
    std::vector<QString> Log;
    bool AnswerNewItem = false;
    qintptr NewItemAnswer = 0;

protected:
    bool WndProc(TMessage &message) override {
        Received r{message.Msg, message.WParam, message.LParam, {}};
        if (message.Msg == CMM_NEWDICTITEM && message.LParam != 0) {
            // LParam points to a pointer to the item, hence the double dereference. The item is
            // copied into the record so it can be read after the message has returned.
            const TItemInfo *info = *reinterpret_cast<const TItemInfo *const *>(message.LParam);
            if (info != nullptr)
                r.Info = *info;
        }
        Messages.push_back(r);
        if (message.Msg == WM_COMMAND)
            Log.push_back(QStringLiteral("command %1").arg(message.WParam >> 16));
        // Only when a reply is set is the message marked handled with NewItemAnswer. Otherwise
        // false is returned, and the combo test expects a reply of 0.
        if (message.Msg == CMM_NEWDICTITEM && AnswerNewItem) {
            message.Result = NewItemAnswer;
            return true;
        }
        return false;
    }
};

std::size_t CountOf(const TRecordingForm &form, quint32 msg) {
    return std::count_if(form.Messages.begin(), form.Messages.end(),
                         [msg](const auto &r) { return r.Msg == msg; });
}

// Gives the focus to a widget of a shown form and takes it away again, the
// way leaving a control by Tab does.
void FocusAndLeave(QWidget *control, QWidget *next) {
    // The window is activated first so that the focus calls below reach the controls. Moving the
    // focus to next is what makes the control run its exit rule.
    QApplication::setActiveWindow(control->window());
    control->setFocus(Qt::TabFocusReason);
    next->setFocus(Qt::TabFocusReason);
}

class ComboExit : public ::testing::Test {
protected:
    void SetUp() override {
        combo = new TKComboBox(&form);
        other = new TKEdit(&form);
        // Three items with values; the dictionary sort set next is what an offered new item
        // carries as Sort.
        combo->Add(QStringLiteral("一般"), QStringLiteral("{A}"));
        combo->Add(QStringLiteral("重要"), QStringLiteral("{B}"));
        combo->Add(QStringLiteral("紧急"), QStringLiteral("{C}"));
        combo->SetDictionarySort(QStringLiteral("level"));
        form.show();
        // Waiting for the form to be exposed lets the focus changes in the tests take effect.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    TRecordingForm form;
    TKComboBox *combo = nullptr;
    TKEdit *other = nullptr;
};

TEST_F(ComboExit, UnknownTextIsOfferedAsNewEntryAndFirstItemSelected) {
    combo->SetText(QStringLiteral("新等级"));
    // The text matches no item, so nothing is selected before leaving.
    ASSERT_EQ(combo->currentIndex(), -1);
    FocusAndLeave(combo, other);

    ASSERT_EQ(CountOf(form, CMM_NEWDICTITEM), 1u);
    const auto &sent = form.Messages.back();
    // WParam names the combo box the offer comes from.
    EXPECT_EQ(sent.WParam, WindowHandle(combo));
    EXPECT_EQ(sent.Info.Caption, QStringLiteral("新等级"));
    EXPECT_EQ(sent.Info.Sort, QStringLiteral("level"));
    EXPECT_EQ(sent.Info.Value.size(), 38);
    EXPECT_TRUE(sent.Info.Value.startsWith(QLatin1Char('{')));
    // Nobody answers: the reply is 0 and the first item is selected.
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(ComboExit, AnswerSelectsTheGivenIndex) {
    const struct {
        qintptr Answer;
        int Selected;
    } cases[] = {{2, 2}, {1, 1}, {-1, 0}, {-5, 0}, {99, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Answer);
        form.AnswerNewItem = true;
        form.NewItemAnswer = c.Answer;
        // The same text is set again on each pass, so every pass leaves with an unknown text and
        // sends a new offer.
        combo->SetText(QStringLiteral("新等级"));
        FocusAndLeave(combo, other);
        EXPECT_EQ(combo->currentIndex(), c.Selected);
    }
}

TEST_F(ComboExit, EmptyTextSelectsFirstItemWithoutAsking) {
    // No selection and no text: leaving sends no offer and selects the first item.
    combo->setCurrentIndex(-1);
    FocusAndLeave(combo, other);
    EXPECT_EQ(CountOf(form, CMM_NEWDICTITEM), 0u);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(ComboExit, SelectedItemOrEditableStyleIsLeftAlone) {
    combo->setCurrentIndex(2);
    FocusAndLeave(combo, other);
    EXPECT_EQ(combo->currentIndex(), 2);

    combo->setEditable(true);
    // An editable combo keeps free text as typed on leaving and offers nothing.
    combo->setCurrentIndex(-1);
    combo->setEditText(QStringLiteral("自由文本"));
    FocusAndLeave(combo, other);
    EXPECT_EQ(CountOf(form, CMM_NEWDICTITEM), 0u);
    EXPECT_EQ(combo->Text(), QStringLiteral("自由文本"));
}

TEST(ComboBox, AddSelectByStringValueAndCaption) {
    TKComboBox combo;
    EXPECT_EQ(combo.Value(), QString());
    // Add returns the new item's index. Only the first Add selects its item; the second leaves
    // index 0 selected.
    EXPECT_EQ(combo.Add(QStringLiteral("张三"), QStringLiteral("{1}")), 0);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.Add(QStringLiteral("李四"), QStringLiteral("{2}")), 1);
    EXPECT_EQ(combo.currentIndex(), 0);
    // A plain Qt item has no value, so selecting it gives an empty Value.
    combo.addItem(QStringLiteral("无对象"));

    // SelectByString finds an item by caption or by value. An unknown string leaves the selection
    // as it was, as the last call shows.
    combo.SelectByString(QStringLiteral("李四"));
    EXPECT_EQ(combo.Value(), QStringLiteral("{2}"));
    combo.SelectByString(QStringLiteral("{1}"));
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.SelectByString(QStringLiteral("无对象"));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.Value(), QString());
    combo.SelectByString(QStringLiteral("王五"));
    EXPECT_EQ(combo.currentIndex(), 2);

    EXPECT_EQ(combo.ValueByCaption(QStringLiteral("李四")), QStringLiteral("{2}"));
    EXPECT_EQ(combo.ValueByCaption(QStringLiteral("王五")), QString());
    // The published Value property follows the current item; item 2 has no value, so it reads
    // empty until item 1 is selected.
    EXPECT_EQ(combo.property("Value").toString(), QString());
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.property("Value").toString(), QStringLiteral("{2}"));
}

TEST(ComboBox, ChooseMarkDrawnOnlyWithoutSelection) {
    TKComboBox combo;
    combo.resize(160, 24);
    combo.Add(QStringLiteral("甲"), QStringLiteral("1"));
    const QImage selected = combo.grab().toImage();
    combo.setCurrentIndex(-1);
    // The images are compared: the mark is drawn only while no item is selected, and reselecting
    // restores the first image exactly.
    const QImage none = combo.grab().toImage();
    combo.setCurrentIndex(0);
    EXPECT_EQ(combo.grab().toImage(), selected);
    EXPECT_NE(none, selected);
}

// ---------------------------------------------------------------- date picker

TEST(DatePicker, EveryChangeNotifiesOwnerBeforeTheChangeEvent) {
    TRecordingForm form;
    auto *picker = new TKDateTimePicker(&form);
    picker->SetText(QStringLiteral("2024-01-01"));
    // Messages from the first SetText are dropped so only the change under test is counted.
    form.Messages.clear();
    QObject::connect(picker, &QDateTimeEdit::dateTimeChanged,
                     [&form] { form.Log.push_back(QStringLiteral("changed")); });
    QObject::connect(picker, &TKDateTimePicker::Change,
                     [&form] { form.Log.push_back(QStringLiteral("change")); });
    form.Log.clear();

    picker->SetText(QStringLiteral("2024-02-03"));
    ASSERT_EQ(CountOf(form, WM_COMMAND), 1u);
    const auto &sent = form.Messages.back();
    EXPECT_EQ(sent.WParam, quintptr(CMM_VALUECHANGED) << 16);
    EXPECT_EQ(sent.LParam, 0);
    // The owner's WM_COMMAND comes first, then the picker's Change signal, then Qt's
    // dateTimeChanged.
    EXPECT_EQ(form.Log,
              (std::vector<QString>{QStringLiteral("command 45198"), QStringLiteral("change"),
                                    QStringLiteral("changed")}));

    // Setting the same date is no change; a clear is one.
    picker->SetText(QStringLiteral("2024-02-03"));
    // Setting the same date again sends nothing, while clearing by CMM_CLEARVALUE sends a second
    // notification.
    EXPECT_EQ(CountOf(form, WM_COMMAND), 1u);
    SendWindowMessage(picker, CMM_CLEARVALUE);
    EXPECT_EQ(CountOf(form, WM_COMMAND), 2u);
}

TEST(DatePicker, TypingChangesNotifyToo) {
    TRecordingForm form;
    auto *picker = new TKDateTimePicker(&form);
    picker->SetText(QStringLiteral("2024-01-01"));
    form.Messages.clear();
    QTest::keyClick(picker, Qt::Key_Up);
    // At least one, because a key press may cause more than one change.
    EXPECT_GE(CountOf(form, WM_COMMAND), 1u);
}

TEST(DatePicker, TimeModeTextInAndOut) {
    TKDateTimePicker picker;
    picker.SetKind(dtkTime);
    // The Kind property also takes the enum name as text.
    EXPECT_TRUE(picker.setProperty("Kind", QStringLiteral("dtkTime")));
    picker.SetText(QStringLiteral("23:59:58"));
    EXPECT_EQ(picker.GetText(), QStringLiteral("23:59:58"));
    picker.SetText(QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_EQ(picker.GetText(), QStringLiteral("07:08:09"));
    // A short time is filled out with leading zeros and seconds: 9:05 reads 09:05:00.
    picker.SetText(QStringLiteral("9:05"));
    EXPECT_EQ(picker.GetText(), QStringLiteral("09:05:00"));
    // Not a time: the current time of day.
    const QTime before = QTime::currentTime();
    picker.SetText(QStringLiteral("午饭"));
    // Compared in whole seconds and only from below, since the clock moves on during the call.
    EXPECT_GE(picker.time().msecsSinceStartOfDay() / 1000, before.msecsSinceStartOfDay() / 1000);
}

// ---------------------------------------------------------------- edit and memo

TEST(Edit, RequiredMarkOnlyWhenEmptyAndNotRequiredHidden) {
    TKEdit edit;
    edit.resize(160, 24);
    const QImage plain = edit.grab().toImage();
    edit.SetNotNull(true);
    const QImage marked = edit.grab().toImage();
    EXPECT_NE(plain, marked);
    edit.setText(QStringLiteral("x"));
    // Text typed and removed again brings back the same mark as never having had text.
    edit.clear();
    EXPECT_EQ(edit.grab().toImage(), marked);
    edit.SetNotNull(false);
    EXPECT_EQ(edit.grab().toImage(), plain);
}

class FocusKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // The four controls are made in this order, which is the order Enter and the page keys
        // move through.
        first = new TKEdit(&form);
        second = new TKMemo(&form);
        third = new TKComboBox(&form);
        fourth = new TKDateTimePicker(&form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
    }

    TRecordingForm form;
    TKEdit *first = nullptr;
    TKMemo *second = nullptr;
    TKComboBox *third = nullptr;
    TKDateTimePicker *fourth = nullptr;
};

TEST_F(FocusKeys, EnterMovesOnFromEveryControl) {
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_TRUE(third->hasFocus());
    // Enter in the memo moves on without putting a line break into it.
    EXPECT_EQ(second->toPlainText(), QString());
    QTest::keyClick(third, Qt::Key_Return);
    EXPECT_TRUE(fourth->hasFocus());
}

TEST_F(FocusKeys, PageKeysMoveForwardAndBack) {
    first->setFocus();
    QTest::keyClick(first, Qt::Key_PageDown);
    EXPECT_TRUE(second->hasFocus());
    third->setFocus();
    QTest::keyClick(third, Qt::Key_PageUp);
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(FocusKeys, HandlePageKeyUsesOnlyThePageKeys) {
    first->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(HandlePageKey(first, &letter));
    // A null event is not handled and the focus stays where it was.
    EXPECT_FALSE(HandlePageKey(first, nullptr));
    EXPECT_TRUE(first->hasFocus());

    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // The event starts out ignored, so the isAccepted check shows that HandlePageKey accepted it.
    pageDown.ignore();
    EXPECT_TRUE(HandlePageKey(first, &pageDown));
    EXPECT_TRUE(pageDown.isAccepted());
    EXPECT_TRUE(second->hasFocus());
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_TRUE(HandlePageKey(second, &pageUp));
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(FocusKeys, HandleEnterKeyUsesOnlyEnter) {
    first->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(HandleEnterKey(first, &letter));
    EXPECT_FALSE(HandleEnterKey(first, nullptr));
    EXPECT_TRUE(first->hasFocus());

    // The keypad Enter counts as Enter too.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    enter.ignore();
    EXPECT_TRUE(HandleEnterKey(first, &enter));
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(FocusKeys, MemoRejectsForbiddenCharacters) {
    second->setFocus();
    // The equals sign, question mark and blank are dropped, and the focus stays in the memo.
    labeltest::TypeText(second, QStringLiteral("a=b?c 中"));
    EXPECT_EQ(second->toPlainText(), QStringLiteral("abc中"));
    EXPECT_TRUE(second->hasFocus());
}

TEST(Memo, MaxLengthLimitsTypingAndPasting) {
    TKMemo memo;
    EXPECT_TRUE(memo.setProperty("MaxLength", 5));
    labeltest::TypeText(&memo, QStringLiteral("abc中文xyz"));
    // The limit counts characters, so of abc中文xyz only the first five stay.
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("abc中文"));

    // A selection makes room for as many characters as it holds.
    memo.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("1234567"));
    memo.paste();
    // With all five characters selected, the paste may replace five, so of the seven pasted
    // characters only 12345 stay.
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("12345"));

    // Text set by code is not cut; 0 means no limit.
    memo.setPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(memo.toPlainText().size(), 10);
    memo.SetMaxLength(0);
    memo.moveCursor(QTextCursor::End);
    labeltest::TypeText(&memo, QStringLiteral("ab"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("0123456789ab"));
}

TEST(CheckBox, PublishesCaptionAndChecked) {
    TKCheckBox box;
    EXPECT_TRUE(box.setProperty("Caption", QStringLiteral("停用")));
    EXPECT_EQ(box.text(), QStringLiteral("停用"));
    EXPECT_TRUE(box.setProperty("checked", true));
    // A checked box reports its value as -1.
    EXPECT_EQ(box.ValueText(), QStringLiteral("-1"));
}

} // namespace
