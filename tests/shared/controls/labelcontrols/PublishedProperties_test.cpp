// The controls' published properties, set by name from text the way module
// scripts and generated forms set them.
#include "CmWindowAPI.h"
#include "KCheckBox.h"
#include "KLabelControls.h"

#include <gtest/gtest.h>

namespace {

// One row: the property name, the text to set, and whether SetPublishedProperty should report
// success.
struct PropertyCase {
    const char *Name;
    QString Property;
    QString Text;
    bool Accepted;
};

TEST(PublishedProperties, LabelledControlsTakeTheirPropertiesByName) {
    // Names match regardless of case ("limittype"). Enumerations are taken by name or number, but
    // "9" and "lpMiddle" are refused. "-1" sets NotNull, "0" turns Limit off, and the EditLabel
    // property cannot be written.
    const PropertyCase cases[] = {
        {"limit type by name", QStringLiteral("limittype"), QStringLiteral("ltMoney"), true},
        {"limit type by number", QStringLiteral("LimitType"), QStringLiteral("2"), true},
        {"limit type out of range", QStringLiteral("LimitType"), QStringLiteral("9"), false},
        {"required", QStringLiteral("NotNull"), QStringLiteral("-1"), true},
        {"limit off", QStringLiteral("Limit"), QStringLiteral("0"), true},
        {"label position", QStringLiteral("LabelPosition"), QStringLiteral("lpAbove"), true},
        {"label position unknown", QStringLiteral("LabelPosition"), QStringLiteral("lpMiddle"),
         false},
        {"label spacing", QStringLiteral("LabelSpacing"), QStringLiteral("8"), true},
        {"label is read only", QStringLiteral("EditLabel"), QStringLiteral("x"), false},
    };
    for (const PropertyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh edit per row, so no row depends on an earlier one having succeeded.
        TKEdit edit;
        EXPECT_EQ(SetPublishedProperty(&edit, c.Property, c.Text), c.Accepted);
    }

    TKEdit edit;
    SetPublishedProperty(&edit, QStringLiteral("LimitType"), QStringLiteral("ltInt"));
    SetPublishedProperty(&edit, QStringLiteral("NotNull"), QStringLiteral("-1"));
    SetPublishedProperty(&edit, QStringLiteral("LabelPosition"), QStringLiteral("lpBelow"));
    EXPECT_EQ(edit.LimitType(), ltInt);
    // Setting ltInt by name resets the text to "0", just as SetLimitType does.
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    EXPECT_TRUE(edit.NotNull());
    EXPECT_EQ(edit.LabelPosition(), lpBelow);

    TKComboBox combo;
    EXPECT_TRUE(
        SetPublishedProperty(&combo, QStringLiteral("DictionarySort"), QStringLiteral("level")));
    EXPECT_EQ(combo.DictionarySort(), QStringLiteral("level"));
    // The combo refuses Value by name, while DictionarySort is stored as the given text.
    EXPECT_FALSE(SetPublishedProperty(&combo, QStringLiteral("Value"), QStringLiteral("x")));

    TKDateTimePicker picker;
    EXPECT_TRUE(SetPublishedProperty(&picker, QStringLiteral("Kind"), QStringLiteral("dtkTime")));
    EXPECT_EQ(picker.Kind(), dtkTime);

    TKCheckBox box;
    // "caption" is written in lower case and read back as "Caption", so the name match ignores
    // case for reading too. "-1" checks the box.
    EXPECT_TRUE(SetPublishedProperty(&box, QStringLiteral("caption"), QStringLiteral("停用")));
    EXPECT_TRUE(SetPublishedProperty(&box, QStringLiteral("Checked"), QStringLiteral("-1")));
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(PublishedPropertyText(&box, QStringLiteral("Caption")), QStringLiteral("停用"));
}

} // namespace
