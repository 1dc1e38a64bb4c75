// The value messages sent to the entry controls through the message facility,
// as the data-entry dialog, the grid and the search window send them.
#include "CmMessages.h"
#include "KCheckBox.h"
#include "KLabelControls.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A buffer with a guard pattern behind the reply, to see where writing stopped.
struct ReplyBuffer {
    // 700 units fill with the guard value, more than the memo's 512-unit reply limit plus its
    // terminator. Any unit past the terminator that no longer holds the guard shows an overrun.
    static constexpr char16_t Guard = 0xAAAA;
    std::vector<char16_t> Data = std::vector<char16_t>(700, Guard);
    quintptr Address() { return reinterpret_cast<quintptr>(Data.data()); }
    QString Text() const { return QString::fromUtf16(Data.data()); }
};

// Hides the difference between controls: the check box takes the reply buffer in lParam, the
// others in wParam. The message result, stored in length when asked, is the reply length in UTF-16
// units.
QString GetValue(QWidget *control, qintptr *length = nullptr) {
    ReplyBuffer buffer;
    const bool checkBox = control->inherits("TKCheckBox");
    const qintptr result =
        checkBox ? SendWindowMessage(control, CMM_GETVALUE, 0, qintptr(buffer.Address()))
                 : SendWindowMessage(control, CMM_GETVALUE, buffer.Address(), 0);
    if (length != nullptr)
        *length = result;
    return buffer.Text();
}

qintptr SetValue(QWidget *control, const QString &text) {
    return SendWindowMessage(control, CMM_SETVALUE, 0, qintptr(TextParam(text)));
}

std::unique_ptr<TKComboBox> ComboWithItems() {
    auto combo = std::make_unique<TKComboBox>();
    // The third item's caption equals the first item's value, so a lookup must choose between
    // matching by value and by caption.
    combo->Add(QStringLiteral("甲"), QStringLiteral("{ID-1}"));
    combo->Add(QStringLiteral("乙"), QStringLiteral("{ID-2}"));
    combo->Add(QStringLiteral("{ID-1}"), QStringLiteral("{ID-3}"));
    return combo;
}

using Factory = std::function<std::unique_ptr<QWidget>()>;

// Builds a factory that constructs T, runs the optional setUp on it, and hands it back as an
// owning QWidget pointer.
template <class T> Factory Make(std::function<void(T &)> setUp = {}) {
    return [setUp] {
        auto control = std::make_unique<T>();
        if (setUp)
            setUp(*control);
        return std::unique_ptr<QWidget>(std::move(control));
    };
}

// ---------------------------------------------------------------- set and get

struct SetGetCase {
    const char *Name;
    Factory Create;
    QString Sent;
    QString Read;
};

TEST(ValueMessages, SetThenGetGivesTheValueBack) {
    // Expected round trips: a combo value is matched after trimming and ignoring case (" {id-2} "
    // gives "乙"). "{ID-1}" picks item 0 by value, not item 2 by caption. An unmatched "丙" keeps
    // the first item. The date picker keeps only the date part of a date-time. Setting the edit's
    // value skips the key filter, so ltInt accepts "x y".
    const std::vector<SetGetCase> cases = {
        {"edit", Make<TKEdit>(), QStringLiteral("客户 A"), QStringLiteral("客户 A")},
        {"edit ignores limits of typing", Make<TKEdit>([](TKEdit &e) { e.SetLimitType(ltInt); }),
         QStringLiteral("x y"), QStringLiteral("x y")},
        {"combo by value", [] { return std::unique_ptr<QWidget>(ComboWithItems()); },
         QStringLiteral(" {id-2} "), QStringLiteral("乙")},
        {"combo value before caption", [] { return std::unique_ptr<QWidget>(ComboWithItems()); },
         QStringLiteral("{ID-1}"), QStringLiteral("甲")},
        {"combo by caption", [] { return std::unique_ptr<QWidget>(ComboWithItems()); },
         QStringLiteral("乙"), QStringLiteral("乙")},
        {"combo without match keeps selection",
         [] { return std::unique_ptr<QWidget>(ComboWithItems()); }, QStringLiteral("丙"),
         QStringLiteral("甲")},
        {"editable combo takes trimmed text",
         Make<TKComboBox>([](TKComboBox &c) { c.setEditable(true); }), QStringLiteral("  自由  "),
         QStringLiteral("自由")},
        {"date picker", Make<TKDateTimePicker>(), QStringLiteral("2024-03-05"),
         QStringLiteral("2024-03-05")},
        {"date picker, early date", Make<TKDateTimePicker>(), QStringLiteral("1700-01-01"),
         QStringLiteral("1700-01-01")},
        {"date picker takes a date-time", Make<TKDateTimePicker>(),
         QStringLiteral("2023-12-31 14:05:00"), QStringLiteral("2023-12-31")},
        {"time picker", Make<TKDateTimePicker>([](TKDateTimePicker &p) { p.SetKind(dtkTime); }),
         QStringLiteral("08:30:15"), QStringLiteral("08:30:15")},
        {"memo", Make<TKMemo>(), QStringLiteral("第一行\n第二行"),
         QStringLiteral("第一行\n第二行")},
    };
    for (const SetGetCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto control = c.Create();
        SetValue(control.get(), c.Sent);
        // -2 is never a valid length, so the check shows that the reply length was actually
        // stored.
        qintptr length = -2;
        EXPECT_EQ(GetValue(control.get(), &length), c.Read);
        EXPECT_EQ(length, c.Read.size());
    }
}

TEST(ValueMessages, DatePickerKeepsDateForTextThatIsNoDate) {
    TKDateTimePicker picker;
    SetValue(&picker, QStringLiteral("2020-02-29"));
    // Text that is not a date leaves the earlier date in place.
    SetValue(&picker, QStringLiteral("不是日期"));
    EXPECT_EQ(GetValue(&picker), QStringLiteral("2020-02-29"));
}

TEST(ValueMessages, CheckBoxWritesMinusOneWhenChecked) {
    TKCheckBox box;
    ReplyBuffer buffer;
    // Any nonzero lParam checks the box (7 here). The reply is "-1", two units long; unchecked
    // gives "0", one unit.
    EXPECT_EQ(SendWindowMessage(&box, CMM_SETVALUE, 0, 7), 0);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(SendWindowMessage(&box, CMM_GETVALUE, 0, qintptr(buffer.Address())), 2);
    EXPECT_EQ(buffer.Text(), QStringLiteral("-1"));

    SendWindowMessage(&box, CMM_SETVALUE, 0, 0);
    EXPECT_FALSE(box.isChecked());
    qintptr length = 0;
    EXPECT_EQ(GetValue(&box, &length), QStringLiteral("0"));
    EXPECT_EQ(length, 1);
}

// ---------------------------------------------------------------- reply limits

struct LimitCase {
    const char *Name;
    Factory Create;
    int Sent;
    int Read;
};

// Edits and editable combos cut replies to 128 units, memos to 512. The text repeats a-z so
// truncation is visible. A terminator must follow the last unit and the guard must remain after
// it; for "edit 200" that means a 0 at 128 and the guard at 129.
TEST(ValueMessages, GetValueCutsToTheReplyLimit) {
    const std::vector<LimitCase> cases = {
        {"edit 200", Make<TKEdit>(), 200, 128},
        {"edit 128", Make<TKEdit>(), 128, 128},
        {"edit 20", Make<TKEdit>(), 20, 20},
        {"editable combo 200", Make<TKComboBox>([](TKComboBox &c) { c.setEditable(true); }), 200,
         128},
        {"memo 600", Make<TKMemo>(), 600, 512},
        {"memo 300", Make<TKMemo>(), 300, 300},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto control = c.Create();
        QString text;
        for (int i = 0; i < c.Sent; ++i)
            text.append(QChar(u'a' + i % 26));
        SetValue(control.get(), text);

        ReplyBuffer buffer;
        EXPECT_EQ(SendWindowMessage(control.get(), CMM_GETVALUE, buffer.Address(), 0), c.Read);
        EXPECT_EQ(buffer.Text(), text.left(c.Read));
        EXPECT_EQ(buffer.Data[c.Read], 0);
        EXPECT_EQ(buffer.Data[c.Read + 1], ReplyBuffer::Guard);
    }
}

// Units 127 and 128 hold the surrogate pair. A 128-unit cut would keep only its first half, so the
// reply stops at 127.
TEST(ValueMessages, GetValueNeverSplitsASurrogatePair) {
    TKEdit edit;
    // 127 letters, then a character outside the basic plane across the limit.
    const QString text =
        QString(127, QLatin1Char('x')) + QString::fromUcs4(U"\U00020000") + QStringLiteral("yz");
    edit.setText(text);
    qintptr length = 0;
    EXPECT_EQ(GetValue(&edit, &length), QString(127, QLatin1Char('x')));
    EXPECT_EQ(length, 127);
}

TEST(ValueMessages, WholeCharactersLengthNeverEndsInsideAPair) {
    // Five units: a, b, the pair at 2 and 3, and c. Max 3 would end inside the pair, so it drops
    // to 2. A negative Max gives 0, and anything past 5 is capped at 5.
    const QString text =
        QStringLiteral("ab") + QString::fromUcs4(U"\U00020000") + QStringLiteral("c");
    const struct {
        qsizetype Max;
        qsizetype Length;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {99, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(WholeCharactersLength(text, c.Max), c.Length) << c.Max;
}

TEST(ValueMessages, GetValueWithoutBufferWritesNothing) {
    TKEdit edit;
    edit.setText(QStringLiteral("abc"));
    // A zero buffer address yields 0 for both buffer layouts.
    EXPECT_EQ(SendWindowMessage(&edit, CMM_GETVALUE, 0, 0), 0);
    TKCheckBox box;
    EXPECT_EQ(SendWindowMessage(&box, CMM_GETVALUE, 0, 0), 0);
}

// ---------------------------------------------------------------- clear

TEST(ValueMessages, ClearResetsEachControl) {
    // Clearing resets each control its own way: the edit and the editable combo become empty, the
    // combo with items goes back to index 0, the picker goes to today, and the memo ends with a
    // single empty block.
    TKEdit edit;
    edit.setText(QStringLiteral("abc"));
    SendWindowMessage(&edit, CMM_CLEARVALUE);
    EXPECT_EQ(edit.text(), QString());

    auto combo = ComboWithItems();
    combo->setCurrentIndex(2);
    SendWindowMessage(combo.get(), CMM_CLEARVALUE);
    EXPECT_EQ(combo->currentIndex(), 0);

    TKComboBox empty;
    empty.setEditable(true);
    empty.setEditText(QStringLiteral("typed"));
    SendWindowMessage(&empty, CMM_CLEARVALUE);
    EXPECT_EQ(empty.Text(), QString());

    TKDateTimePicker picker;
    picker.SetText(QStringLiteral("2001-01-01"));
    SendWindowMessage(&picker, CMM_CLEARVALUE);
    EXPECT_EQ(picker.date(), QDate::currentDate());

    TKMemo memo;
    memo.setPlainText(QStringLiteral("a\nb"));
    SendWindowMessage(&memo, CMM_CLEARVALUE);
    EXPECT_EQ(memo.toPlainText(), QString());
    EXPECT_EQ(memo.document()->blockCount(), 1);

    // The check box does not answer the clear message.
    TKCheckBox box;
    box.setChecked(true);
    SendWindowMessage(&box, CMM_CLEARVALUE);
    EXPECT_TRUE(box.isChecked());
}

// ---------------------------------------------------------------- validate and required

struct CheckCase {
    const char *Name;
    Factory Create;
    qintptr Valid;
};

TEST(ValueMessages, CheckValueAnswersOneOrZero) {
    // A CHECKVALUE answer of 1 means valid and 0 means invalid. Only a required, empty edit and a
    // combo that has items but no selection are invalid. Sending wParam 2 after 1 leaves the edit
    // not required, and a combo without items counts as valid.
    auto required = [](TKEdit &e) { SendWindowMessage(&e, CMM_SETREQUIRED, 1, 0); };
    const std::vector<CheckCase> cases = {
        {"empty edit, not required", Make<TKEdit>(), 1},
        {"empty edit, required", Make<TKEdit>(required), 0},
        {"filled edit, required", Make<TKEdit>([required](TKEdit &e) {
             required(e);
             e.setText(QStringLiteral("x"));
         }),
         1},
        {"required then wParam 2", Make<TKEdit>([required](TKEdit &e) {
             required(e);
             SendWindowMessage(&e, CMM_SETREQUIRED, 2, 0);
         }),
         1},
        {"combo without items", Make<TKComboBox>(), 1},
        {"combo with selection", [] { return std::unique_ptr<QWidget>(ComboWithItems()); }, 1},
        {"combo with items, none selected",
         [] {
             auto combo = ComboWithItems();
             combo->setCurrentIndex(-1);
             return std::unique_ptr<QWidget>(std::move(combo));
         },
         0},
        {"date picker", Make<TKDateTimePicker>(), 1},
        {"memo", Make<TKMemo>(), 1},
        {"check box", Make<TKCheckBox>(), 1},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto control = c.Create();
        EXPECT_EQ(SendWindowMessage(control.get(), CMM_CHECKVALUE), c.Valid);
    }
}

TEST(ValueMessages, SetRequiredSetsNotNull) {
    TKEdit edit;
    SendWindowMessage(&edit, CMM_SETREQUIRED, 1, 0);
    // wParam 1 sets NotNull and 0 clears it.
    EXPECT_TRUE(edit.NotNull());
    SendWindowMessage(&edit, CMM_SETREQUIRED, 0, 0);
    EXPECT_FALSE(edit.NotNull());
}

TEST(ValueMessages, AnswerValueMessageLeavesOtherMessagesToTheControl) {
    QString value = QStringLiteral("v");
    auto get = [&] { return value; };
    auto set = [&](const QString &text) { value = text; };
    for (const quint32 msg :
         {quint32(CMM_SETREQUIRED), quint32(CMM_ADDITEM), quint32(WM_COMMAND)}) {
        // Result starts at 77, so a message left unanswered shows its result untouched.
        TMessage message{msg, 0, 0, 77};
        EXPECT_FALSE(AnswerValueMessage(
            message, get, set, [&] { value.clear(); }, AlwaysValid));
        EXPECT_EQ(message.Result, 77);
    }
    TMessage clear{CMM_CLEARVALUE, 0, 0, 77};
    // With no clear callback, CLEARVALUE is left unanswered and the value is kept. With one, it is
    // answered, the value is cleared and Result is set to 0.
    EXPECT_FALSE(AnswerValueMessage(clear, get, set, nullptr, AlwaysValid));
    EXPECT_EQ(value, QStringLiteral("v"));
    EXPECT_TRUE(AnswerValueMessage(
        clear, get, set, [&] { value.clear(); }, AlwaysValid));
    EXPECT_EQ(clear.Result, 0);
    EXPECT_EQ(value, QString());
}

// ---------------------------------------------------------------- add item

TEST(ValueMessages, AddItemAppendsAndSelects) {
    auto combo = ComboWithItems();
    TItemInfo info{QStringLiteral("丁"), QStringLiteral("{ID-4}"), QStringLiteral("sort")};
    TItemInfo *reference = &info;
    // lParam points to a pointer to the TItemInfo. The reply is the new item's index (3 after the
    // three existing items), and that item becomes selected.
    EXPECT_EQ(SendWindowMessage(combo.get(), CMM_ADDITEM, 0, qintptr(&reference)), 3);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(combo->Value(), QStringLiteral("{ID-4}"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("丁"));
}

TEST(ValueMessages, AddItemRefusesMissingObject) {
    TKComboBox combo;
    // Both a zero lParam and a pointer to a null pointer return -1 and add nothing.
    EXPECT_EQ(SendWindowMessage(&combo, CMM_ADDITEM, 0, 0), -1);
    TItemInfo *none = nullptr;
    EXPECT_EQ(SendWindowMessage(&combo, CMM_ADDITEM, 0, qintptr(&none)), -1);
    EXPECT_EQ(combo.count(), 0);
}

TEST(ValueMessages, OtherControlsIgnoreAddItem) {
    TKEdit edit;
    TItemInfo info{QStringLiteral("x"), QStringLiteral("y"), QString()};
    TItemInfo *reference = &info;
    // A control that is not a combo answers 0 and leaves its text unchanged.
    EXPECT_EQ(SendWindowMessage(&edit, CMM_ADDITEM, 0, qintptr(&reference)), 0);
    EXPECT_EQ(edit.text(), QString());
}

} // namespace
