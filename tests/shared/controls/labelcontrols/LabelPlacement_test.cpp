// Where each labelled control puts its caption label, and how the label
// follows its control.
#include "KLabelControls.h"

#include <QSignalSpy>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One placement case: the control kinds it applies to (memo or not), and a formula giving the
// expected top-left of the label.
struct PlaceCase {
    const char *Name;
    TLabelPosition Position;
    bool Memo;
    // Expected label corner from control (L, T, W, H), label (w, h), spacing s.
    std::function<QPoint(QRect, QSize, int)> Expected;
};

// The side formulas centre the label vertically with integer division, so the remainder is
// dropped. A memo's side labels instead line up with its top edge. Above and below are the same
// for all controls.
const PlaceCase PlaceCases[] = {
    {"above", lpAbove, false,
     [](QRect c, QSize l, int s) { return QPoint(c.x(), c.y() - l.height() - s); }},
    {"below", lpBelow, false,
     [](QRect c, QSize, int s) { return QPoint(c.x(), c.y() + c.height() + s); }},
    {"left", lpLeft, false,
     [](QRect c, QSize l, int s) {
         // Example with control (200,100,120,24), label height 15 and spacing 7: y = 100 +
         // (24-15)/2 = 104, since 9/2 truncates to 4.
         return QPoint(c.x() - l.width() - s, c.y() + (c.height() - l.height()) / 2);
     }},
    {"right", lpRight, false,
     [](QRect c, QSize l, int s) {
         return QPoint(c.x() + c.width() + s, c.y() + (c.height() - l.height()) / 2);
     }},
    {"memo left", lpLeft, true,
     [](QRect c, QSize l, int s) { return QPoint(c.x() - l.width() - s, c.y()); }},
    {"memo right", lpRight, true,
     [](QRect c, QSize, int s) { return QPoint(c.x() + c.width() + s, c.y()); }},
    {"memo above", lpAbove, true,
     [](QRect c, QSize l, int s) { return QPoint(c.x(), c.y() - l.height() - s); }},
};

// The labelled controls, made on a parent; the memo apart because its side
// labels align with its top.
std::vector<std::pair<const char *, std::function<QWidget *(QWidget *)>>> Controls(bool memo) {
    // Memo cases run on the memo only; the other cases run on the edit, the combo and the picker.
    if (memo)
        return {{"memo", [](QWidget *p) -> QWidget * { return new TKMemo(p); }}};
    return {
        {"edit", [](QWidget *p) -> QWidget * { return new TKEdit(p); }},
        {"combo", [](QWidget *p) -> QWidget * { return new TKComboBox(p); }},
        {"picker", [](QWidget *p) -> QWidget * { return new TKDateTimePicker(p); }},
    };
}

TCustomBoundLabel *LabelOf(QWidget *control) {
    // Reads the label through the EditLabel property. A null result fails the ASSERT below instead
    // of crashing.
    return control->property("EditLabel").value<TCustomBoundLabel *>();
}

TEST(LabelPlacement, EveryPositionOfEveryControl) {
    for (const PlaceCase &c : PlaceCases) {
        for (const auto &[name, create] : Controls(c.Memo)) {
            SCOPED_TRACE(std::string(c.Name) + " / " + name);
            QWidget parent;
            QWidget *control = create(&parent);
            parent.show();
            TCustomBoundLabel *label = LabelOf(control);
            ASSERT_NE(label, nullptr);
            // The label is a sibling of the control on the same parent, with the control as its
            // buddy.
            EXPECT_EQ(label->parentWidget(), &parent);
            EXPECT_EQ(label->buddy(), control);
            label->SetCaption(QStringLiteral("客户名称："));
            // With a label height of 15, control heights of 24 and 31 leave odd gaps (9 and 16).
            // The 9 tests truncation to 4; the 16 divides evenly to 8.
            label->resize(label->width(), 15); // an odd height shows the rounding
            control->setGeometry(200, 100, 120, 24);
            // Both properties must be accepted by name through the property system. Spacing 7
            // differs from the default 5, so the formulas check that the spacing is actually used.
            ASSERT_TRUE(control->setProperty("LabelPosition", QVariant::fromValue(c.Position)));
            ASSERT_TRUE(control->setProperty("LabelSpacing", 7));

            EXPECT_EQ(label->pos(), c.Expected(control->geometry(), label->size(), 7));

            // Moving and resizing the control carry the label along.
            control->setGeometry(40, 300, 90, 31);
            // Left case after the move: y = 300 + (31-15)/2 = 308, and x = 40 - label width - 7.
            EXPECT_EQ(label->pos(), c.Expected(control->geometry(), label->size(), 7));
        }
    }
}

TEST(LabelPlacement, DefaultsAreLeftWithSpacingFive) {
    QWidget parent;
    auto *edit = new TKEdit(&parent);
    auto *combo = new TKComboBox(&parent);
    auto *picker = new TKDateTimePicker(&parent);
    auto *memo = new TKMemo(&parent);
    for (QWidget *control : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo),
                             static_cast<QWidget *>(picker), static_cast<QWidget *>(memo)}) {
        SCOPED_TRACE(control->metaObject()->className());
        // All four controls default to a left label with spacing 5, and the combo starts
        // non-editable.
        EXPECT_EQ(control->property("LabelPosition").value<TLabelPosition>(), lpLeft);
        EXPECT_EQ(control->property("LabelSpacing").toInt(), 5);
    }
    EXPECT_FALSE(combo->isEditable());
}

TEST(LabelPlacement, NewCaptionSizePlacesLabelAgain) {
    QWidget parent;
    auto *combo = new TKComboBox(&parent);
    parent.show();
    combo->setGeometry(200, 100, 120, 24);
    TCustomBoundLabel *label = combo->EditLabel();
    label->SetCaption(QStringLiteral("短"));
    const int shortLeft = label->x();
    label->SetCaption(QStringLiteral("一个长得多的标题文字"));
    // The longer caption widens the label, so its left edge moves left while its right edge stays
    // 5 pixels (the default spacing) from the control at x 200.
    EXPECT_LT(label->x(), shortLeft);
    EXPECT_EQ(label->x() + label->width() + 5, 200);
}

// Geometry and position are set while the parent is hidden; the label must still be in place after
// show. Below means y = 40 + 22 + 5 = 67.
TEST(LabelPlacement, HiddenControlPlacesLabelWhenShown) {
    QWidget parent;
    auto *edit = new TKEdit(&parent);
    edit->EditLabel()->SetCaption(QStringLiteral("名称"));
    edit->setGeometry(150, 40, 100, 22);
    edit->SetLabelPosition(lpBelow);
    parent.show();
    EXPECT_EQ(edit->EditLabel()->pos(), QPoint(150, 67));
}

// The label copies the control's visibility, enabled state and layout direction, and moves with it
// to a new parent.
TEST(LabelPlacement, LabelFollowsParentVisibilityAndEnabledState) {
    QWidget first;
    QWidget second;
    auto *edit = new TKEdit(&first);
    TCustomBoundLabel *label = edit->EditLabel();
    first.show();
    EXPECT_TRUE(label->isVisible());

    edit->hide();
    EXPECT_FALSE(label->isVisible());
    edit->show();
    EXPECT_TRUE(label->isVisible());

    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(label->isEnabled());

    edit->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);

    edit->setParent(&second);
    EXPECT_EQ(label->parentWidget(), &second);
    second.show();
    // Qt hides a widget when it is reparented, so the edit is shown again before checking the
    // label.
    edit->show();
    EXPECT_TRUE(label->isVisible());
}

TEST(LabelPlacement, ControlWithoutParentGetsLabelWhenPlaced) {
    QWidget parent;
    auto *memo = new TKMemo();
    // A control made without a parent leaves its label unparented and hidden until the control
    // gets a parent.
    EXPECT_EQ(memo->EditLabel()->parentWidget(), nullptr);
    EXPECT_FALSE(memo->EditLabel()->isVisible());
    memo->setParent(&parent);
    EXPECT_EQ(memo->EditLabel()->parentWidget(), &parent);
    parent.show();
    EXPECT_TRUE(memo->EditLabel()->isVisible());
}

TEST(LabelPlacement, DestroyedLabelIsForgotten) {
    QWidget parent;
    auto *edit = new TKEdit(&parent);
    // After the label is deleted, EditLabel returns null, and later geometry and position changes
    // must work without it.
    delete edit->EditLabel();
    EXPECT_EQ(edit->EditLabel(), nullptr);
    edit->setGeometry(10, 10, 50, 20);
    edit->SetLabelPosition(lpRight);
    EXPECT_EQ(edit->LabelPosition(), lpRight);
}

TEST(LabelPlacement, ControlTakesItsLabelAlong) {
    QWidget parent;
    auto *combo = new TKComboBox(&parent);
    // QPointer turns null when its object is destroyed, which shows the label is deleted together
    // with the combo.
    QPointer<TCustomBoundLabel> label = combo->EditLabel();
    delete combo;
    EXPECT_TRUE(label.isNull());
}

} // namespace

namespace {

// The placement rule itself, with halves rounded toward zero (also when the
// label is taller than the control).
TEST(LabelPlacement, BoundLabelPosTable) {
    // Control (100,50,80,20) with spacing 5 and a 30x13 label: above y = 50-13-5 = 32, below y =
    // 50+20+5 = 75, left x = 100-30-5 = 65, right x = 100+80+5 = 185. Side y = 50 + 7/2 = 53. A
    // 25-tall label gives (20-25)/2 = -2, truncated toward zero, so y = 48. With SidesAtTop the
    // side y is 50, and above and below are unchanged.
    struct Case {
        TLabelPosition Position;
        bool SidesAtTop;
        QSize Label;
        QPoint Expected;
    };
    const QRect control(100, 50, 80, 20);
    const Case cases[] = {
        {lpAbove, false, {30, 13}, {100, 32}}, {lpBelow, false, {30, 13}, {100, 75}},
        {lpLeft, false, {30, 13}, {65, 53}},   {lpRight, false, {30, 13}, {185, 53}},
        {lpLeft, false, {30, 25}, {65, 48}},   {lpRight, false, {30, 25}, {185, 48}},
        {lpLeft, true, {30, 13}, {65, 50}},    {lpRight, true, {30, 25}, {185, 50}},
        {lpAbove, true, {30, 13}, {100, 32}},  {lpBelow, true, {30, 13}, {100, 75}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Position));
        EXPECT_EQ(BoundLabelPos(c.Position, 5, control, c.Label, c.SidesAtTop), c.Expected);
    }
}

} // namespace
