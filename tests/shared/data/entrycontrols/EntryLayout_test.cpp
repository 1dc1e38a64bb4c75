// GenerateControls: the one-to-three-column layout with its pixel rules, the
// controls' settings, the required mark, readiness, and freeing.
#include "EntryTestSupport.h"
#include "KCheckBox.h"
#include "KLabelControls.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace entrytest;

namespace {

// Tests how GenerateControls places entry controls on a container. The number of mapping columns
// chooses one, two or three layout columns and the control width, the longest caption sets the
// label width, rows fill left to right, and a wide control takes a row of its own. The container
// is then resized to fit. Further tests cover which control each data type gets, its settings,
// disabling, how required columns hold back IsDataReady, and how controls are freed by
// FreeControls or by destroying the designer or the container. ControlsOf collects the generated
// controls in column order and skips columns that have none.
QList<QWidget *> ControlsOf(const TMapping &mapping) {
    QList<QWidget *> controls;
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        if (QWidget *control = mapping.FieldInfos(i)->Control)
            controls.append(control);
    }
    return controls;
}

// One case: the number of text columns, the expected number of layout columns, and the expected
// control width.
struct TColumnsCase {
    int Count;
    int Columns;
    int Width;
};

// Lets gtest print a case by its column count in failure messages.
void PrintTo(const TColumnsCase &c, std::ostream *os) {
    *os << c.Count << " columns";
}

class EntryLayoutColumnsTest : public ::testing::TestWithParam<TColumnsCase> {};

TEST_P(EntryLayoutColumnsTest, FillsRowsOfLayoutColumnsLeftToRight) {
    const TColumnsCase &c = GetParam();
    TTestUserDesigner mapping;
    AddTextColumns(mapping, c.Count);
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();

    const TEntryLayout layout = EntryLayoutOf(mapping);
    ASSERT_EQ(layout.Columns, c.Columns);
    ASSERT_EQ(layout.ControlWidth, c.Width);
    const int L = 48; // captions 列1..列27 are short
    ASSERT_EQ(layout.LabelWidth, L);

    const QList<QWidget *> controls = ControlsOf(mapping);
    ASSERT_EQ(controls.size(), c.Count);
    // The first row starts 15 pixels from the top.
    int top = 15;
    for (int i = 0; i < c.Count; ++i) {
        const int j = i % c.Columns;
        const QRect g = controls[i]->geometry();
        SCOPED_TRACE(i);
        // Each layout column starts the label width plus 15 from the left, and each later one adds
        // the control width, the label width and 10; with L 48 and width 250, column 1 starts at
        // 48+15+308 = 371.
        EXPECT_EQ(g.left(), L + 15 + j * (c.Width + L + 10));
        EXPECT_EQ(g.top(), top);
        EXPECT_EQ(g.width(), c.Width);
        // A row ends after its last layout column, and the next one starts max(height, 21) + 5
        // lower, so a short control still takes 21 pixels.
        if (j == c.Columns - 1)
            top += std::max(g.height(), 21) + 5;
    }
    const int lastHeight = std::max(controls.last()->height(), 21);
    // If the last row is full, top is already past it, so only the margin of 10 is added; for 15
    // controls in 2 columns, the single control in the last row adds its height as well.
    const int expectedHeight = c.Count % c.Columns == 0 ? top + 10 : top + lastHeight + 10;
    const int lastLeft = L + 15 + (c.Columns - 1) * (c.Width + L + 10);
    // The width ends 15 pixels past the last layout column's control.
    EXPECT_EQ(container.size(), QSize(lastLeft + c.Width + 15, expectedHeight));
}

// The cases cover both edges of each range: up to 14 columns give one layout column of 400, 15 to
// 26 give two of 250, and 27 or more give three of 180.
INSTANTIATE_TEST_SUITE_P(Counts, EntryLayoutColumnsTest,
                         ::testing::Values(TColumnsCase{1, 1, 400}, TColumnsCase{14, 1, 400},
                                           TColumnsCase{15, 2, 250}, TColumnsCase{26, 2, 250},
                                           TColumnsCase{27, 3, 180}, TColumnsCase{40, 3, 180}),
                         [](const ::testing::TestParamInfo<TColumnsCase> &info) {
                             // Names the instances Columns1, Columns14 and so on.
                             return "Columns" + std::to_string(info.param.Count);
                         });

TEST(EntryLayout, AllColumnsCountAndTheLongestCaptionSetsTheLabelWidth) {
    TTestUserDesigner mapping;
    // The key column gets no control but still counts toward the 15 that choose two layout
    // columns.
    mapping.SetPrimaryKey(QStringLiteral("id"));
    AddColumn(mapping, {QStringLiteral("id")});
    AddTextColumns(mapping, 13);
    AddColumn(mapping, {QStringLiteral("phone"), QStringLiteral("客户联系电话号码"), ftString, 20});
    // 15 columns, of which 14 get a control: still two layout columns.
    const TEntryLayout layout = EntryLayoutOf(mapping);
    EXPECT_EQ(layout.Columns, 2);
    // The eight-character caption gives 96, twelve pixels per character.
    EXPECT_EQ(layout.LabelWidth, 12 * 8);
    // 96 + 15 = 111 for the first column, and 111 + 250 + 96 + 10 = 467 for the second.
    EXPECT_EQ(layout.Lefts, (QList<int>{96 + 15, 96 + 15 + 250 + 96 + 10}));
    // A wide control spans both layout columns: 250 + 96 + 10 + 250 = 606.
    EXPECT_EQ(layout.WideWidth, 250 + 96 + 10 + 250);
    // 467 + 250 + 15 = 732.
    EXPECT_EQ(layout.ClientWidth, layout.Lefts.last() + 250 + 15);
}

TEST(EntryLayout, WideColumnStartsAndEndsItsOwnRow) {
    // 15 columns: two layout columns. c1 half fills the first row.
    TTestUserDesigner mapping;
    AddColumn(mapping, {QStringLiteral("c1"), QStringLiteral("列1"), ftString, 20});
    // In the two-column layout this size-50 text column is wide, so c1 stays alone in the first
    // row.
    AddColumn(mapping, {QStringLiteral("remark"), QStringLiteral("备注"), ftString, 50});
    for (int i = 2; i <= 14; ++i)
        AddColumn(mapping, {QStringLiteral("c%1").arg(i), QStringLiteral("列%1").arg(i)});
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();

    const TEntryLayout layout = EntryLayoutOf(mapping);
    QWidget *first = mapping.FieldInfos(0)->Control;
    QWidget *wide = mapping.FieldInfos(1)->Control;
    QWidget *next = mapping.FieldInfos(2)->Control;
    QWidget *after = mapping.FieldInfos(3)->Control;
    EXPECT_EQ(first->geometry(), QRect(layout.Lefts[0], 15, 250, first->height()));
    const int wideTop = 15 + std::max(first->height(), 21) + 5;
    // The wide control starts a new row at the first column and ends where the second column's
    // control ends.
    EXPECT_EQ(wide->geometry(), QRect(layout.Lefts[0], wideTop, layout.WideWidth, wide->height()));
    EXPECT_EQ(wide->geometry().right() + 1, layout.Lefts[1] + 250);
    const int nextTop = wideTop + std::max(wide->height(), 21) + 5;
    // After the wide row, a new row starts with the next two columns.
    EXPECT_EQ(next->pos(), QPoint(layout.Lefts[0], nextTop));
    EXPECT_EQ(after->pos(), QPoint(layout.Lefts[1], nextTop));
}

TEST(EntryLayout, OneLayoutColumnGivesWideControlsTheNormalWidth) {
    TTestUserDesigner mapping;
    AddColumn(mapping, {QStringLiteral("a"), {}, ftString, 20});
    // With one layout column, this size-400 memo gets the normal width of 400 and EntryMemoHeight.
    AddColumn(mapping, {QStringLiteral("note"), {}, ftString, 400});
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();
    QWidget *memo = mapping.FieldInfos(1)->Control;
    EXPECT_EQ(memo->width(), 400);
    EXPECT_EQ(memo->height(), EntryMemoHeight);
    // The memo ends the last row: its height sets the container's.
    EXPECT_EQ(container.height(), memo->geometry().bottom() + 1 + 5 + 10);
}

TEST(EntryLayout, ControlsWithoutColumnKeepNoPlace) {
    TTestUserDesigner mapping;
    mapping.SetPrimaryKey(QStringLiteral("id"));
    mapping.SetForeignKey(QStringLiteral("region_id"));
    AddColumn(mapping, {QStringLiteral("id")});
    AddColumn(mapping, {QStringLiteral("a")});
    // The key, the foreign key and a column whose entries are all host properties get no control.
    AddColumn(mapping, {QStringLiteral("region_id")});
    AddColumn(mapping, {QStringLiteral("owner"),
                        {},
                        ftString,
                        20,
                        QStringLiteral("#UserId"),
                        QStringLiteral("#UserId"),
                        QStringLiteral("#UserId")});
    AddColumn(mapping, {QStringLiteral("b")});
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();
    EXPECT_EQ(mapping.FieldInfos(0)->Control, nullptr);
    EXPECT_EQ(mapping.FieldInfos(2)->Control, nullptr);
    EXPECT_EQ(mapping.FieldInfos(3)->Control, nullptr);
    QWidget *a = mapping.FieldInfos(1)->Control;
    QWidget *b = mapping.FieldInfos(4)->Control;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // b sits right under a, with no gap left for the three columns that got no control.
    EXPECT_EQ(b->y(), a->y() + std::max(a->height(), 21) + 5);
    // The tab order follows the column positions.
    EXPECT_EQ(a->property("TabOrder").toInt(), 1);
    // TabOrder is the column position, 1 and 4, not the count of controls.
    EXPECT_EQ(b->property("TabOrder").toInt(), 4);
    QWidget *next = a->nextInFocusChain();
    // Walks the focus chain from a, past widgets without tab focus, to show that b is the next tab
    // stop.
    while (next != a && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, b);
}

TEST(EntryControls, NothingWithoutContainer) {
    TTestUserDesigner mapping;
    AddTextColumns(mapping, 3);
    // Without a container, no controls are made, readiness is true, and FreeControls has nothing
    // to do.
    mapping.GenerateControls();
    EXPECT_EQ(mapping.FieldInfos(0)->Control, nullptr);
    EXPECT_TRUE(mapping.IsDataReady());
    mapping.FreeControls();
}

TEST(EntryControls, KindsNamesLabelsAndSettings) {
    TTestUserDesigner mapping;
    mapping.SetPrimaryKey(QStringLiteral("id"));
    AddColumn(mapping, {QStringLiteral("client_name"), QStringLiteral("客户名称"), ftString, 100});
    AddColumn(mapping, {QStringLiteral("staff_count"), QStringLiteral("人数"), ftInteger, 4});
    AddColumn(mapping, {QStringLiteral("rate"), QStringLiteral("费率"), ftFloat, 8});
    AddColumn(mapping, {QStringLiteral("fee"), QStringLiteral("费用"), ftCurrency, 8});
    AddColumn(mapping, {QStringLiteral("done"), QStringLiteral("已办结"), ftBoolean, 1});
    AddColumn(mapping, {QStringLiteral("visit_date"), QStringLiteral("走访日期"), ftDateTime, 8});
    AddColumn(mapping, {QStringLiteral("visit_time"), QStringLiteral("走访时间"), ftTime, 8});
    AddColumn(mapping, ReferenceColumn(QStringLiteral("sex"), QStringLiteral("性别"),
                                       QStringLiteral("sex")));
    AddColumn(mapping, {QStringLiteral("remark"), QStringLiteral("备注"), ftString, 400});
    AddColumn(mapping, {QStringLiteral("code"), QStringLiteral("代码"), ftString, 0});
    AddColumn(mapping, ReferenceColumn(QStringLiteral("create_user_id"), QStringLiteral("创建人")));
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();

    auto *name = qobject_cast<TKEdit *>(mapping.FieldInfos(0)->Control.data());
    ASSERT_NE(name, nullptr);
    // The object name is the field name without its underscore.
    EXPECT_EQ(name->objectName(), QStringLiteral("clientname"));
    EXPECT_EQ(name->EditLabel()->Caption(), QStringLiteral("客户名称"));
    EXPECT_EQ(name->parentWidget(), &container);
    // The typing limit is half the column size: 100 gives 50.
    EXPECT_EQ(name->maxLength(), 50);
    EXPECT_EQ(name->LimitType(), ltNone);
    EXPECT_TRUE(name->text().isEmpty());
    // Sixty keystrokes stop at 50 characters.
    QTest::keyClicks(name, QString(60, QLatin1Char('a')));
    EXPECT_EQ(name->text().length(), 50);

    auto *count = qobject_cast<TKEdit *>(mapping.FieldInfos(1)->Control.data());
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->LimitType(), ltInt);
    auto *rate = qobject_cast<TKEdit *>(mapping.FieldInfos(2)->Control.data());
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->LimitType(), ltFloat);
    auto *fee = qobject_cast<TKEdit *>(mapping.FieldInfos(3)->Control.data());
    ASSERT_NE(fee, nullptr);
    // A currency column gets no numeric limit, unlike integer and float columns.
    EXPECT_EQ(fee->LimitType(), ltNone);

    auto *done = qobject_cast<TKCheckBox *>(mapping.FieldInfos(4)->Control.data());
    ASSERT_NE(done, nullptr);
    // The check box shows the caption as its own text.
    EXPECT_EQ(done->text(), QStringLiteral("已办结"));

    auto *date = qobject_cast<TKDateTimePicker *>(mapping.FieldInfos(5)->Control.data());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Kind(), dtkDate);
    EXPECT_EQ(date->EditLabel()->Caption(), QStringLiteral("走访日期"));
    auto *time = qobject_cast<TKDateTimePicker *>(mapping.FieldInfos(6)->Control.data());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->Kind(), dtkTime);

    // User mode: no lookup list.
    auto *sex = qobject_cast<TKComboBox *>(mapping.FieldInfos(7)->Control.data());
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(sex->count(), 0);

    auto *remark = qobject_cast<TKMemo *>(mapping.FieldInfos(8)->Control.data());
    ASSERT_NE(remark, nullptr);
    // The memo's limit is half of 400.
    EXPECT_EQ(remark->MaxLength(), 200);
    EXPECT_EQ(remark->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(remark->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // A text column of size 0 is not limited to nothing.
    auto *code = qobject_cast<TKEdit *>(mapping.FieldInfos(9)->Control.data());
    ASSERT_NE(code, nullptr);
    QTest::keyClicks(code, QStringLiteral("A01"));
    EXPECT_EQ(code->text(), QStringLiteral("A01"));

    auto *creator = qobject_cast<TKComboBox *>(mapping.FieldInfos(10)->Control.data());
    ASSERT_NE(creator, nullptr);
    // The creator combo and its label are disabled, while an ordinary edit stays enabled.
    EXPECT_FALSE(creator->isEnabled());
    EXPECT_FALSE(creator->EditLabel()->isEnabled());
    EXPECT_TRUE(name->isEnabled());
}

TEST(EntryControls, ReadOnlyMappingDisablesEveryControl) {
    TTestUserDesigner mapping;
    mapping.SetReadOnly(true);
    AddTextColumns(mapping, 3);
    AddColumn(mapping, {QStringLiteral("done"), {}, ftBoolean, 1});
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();
    const QList<QWidget *> controls = ControlsOf(mapping);
    ASSERT_EQ(controls.size(), 4); // three edits and the check box
    EXPECT_TRUE(qobject_cast<TKCheckBox *>(controls.last()));
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}

TEST(EntryControls, RequiredColumnsAreMarkedAndHoldBackReadiness) {
    TTestUserDesigner mapping;
    AddColumn(mapping, {QStringLiteral("name"), QStringLiteral("名称"), ftString, 40,
                        QStringLiteral("="), QStringLiteral("="), QStringLiteral("="), true});
    AddColumn(mapping, {QStringLiteral("code"), QStringLiteral("代码"), ftString, 20});
    AddColumn(mapping, ReferenceColumn(QStringLiteral("kind"), QStringLiteral("类型")));
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();

    auto *name = qobject_cast<TKEdit *>(mapping.FieldInfos(0)->Control.data());
    auto *code = qobject_cast<TKEdit *>(mapping.FieldInfos(1)->Control.data());
    auto *kind = qobject_cast<TKComboBox *>(mapping.FieldInfos(2)->Control.data());
    ASSERT_TRUE(name && code && kind);
    EXPECT_TRUE(name->NotNull());
    EXPECT_FALSE(code->NotNull());
    // The required name is empty, so the mapping is not ready; the optional code does not count.
    EXPECT_FALSE(mapping.IsDataReady());
    name->setText(QStringLiteral("北京分公司"));
    // The kind combo has no items yet, so it does not block readiness.
    EXPECT_TRUE(mapping.IsDataReady());
    // A combo box with items but nothing chosen is not ready.
    kind->Add(QStringLiteral("一般"), QStringLiteral("{1}"));
    kind->setCurrentIndex(-1);
    EXPECT_FALSE(mapping.IsDataReady());
    kind->setCurrentIndex(0);
    EXPECT_TRUE(mapping.IsDataReady());
}

TEST(EntryControls, FreeControlsRemovesThemAndGeneratingAgainWorks) {
    TTestUserDesigner mapping;
    AddTextColumns(mapping, 4);
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();
    EXPECT_EQ(container.findChildren<TKEdit *>().size(), 4);
    mapping.FreeControls();
    EXPECT_TRUE(container.findChildren<TKEdit *>().isEmpty());
    // The controls' labels are removed along with the controls.
    EXPECT_TRUE(container.findChildren<TCustomBoundLabel *>().isEmpty());
    EXPECT_TRUE(ControlsOf(mapping).isEmpty());
    // With no controls left, the mapping counts as ready.
    EXPECT_TRUE(mapping.IsDataReady());
    mapping.GenerateControls();
    EXPECT_EQ(container.findChildren<TKEdit *>().size(), 4);
}

TEST(EntryControls, DesignerFreesItsControlsWhenDestroyed) {
    QWidget container;
    {
        TTestUserDesigner mapping;
        AddTextColumns(mapping, 2);
        mapping.SetControlsContainer(&container);
        mapping.GenerateControls();
        EXPECT_EQ(container.findChildren<TKEdit *>().size(), 2);
    }
    // Destroying the designer removes its controls from the container that is still alive.
    EXPECT_TRUE(container.findChildren<TKEdit *>().isEmpty());
}

TEST(EntryControls, ContainerDestroyedFirstLeavesNoDanglingControls) {
    TTestUserDesigner mapping;
    AddTextColumns(mapping, 2);
    {
        auto container = std::make_unique<QWidget>();
        mapping.SetControlsContainer(container.get());
        mapping.GenerateControls();
    }
    // Once the container is destroyed, the mapping's container pointer and control references are
    // cleared, so FreeControls afterwards has nothing to free.
    EXPECT_EQ(mapping.ControlsContainer(), nullptr);
    EXPECT_TRUE(ControlsOf(mapping).isEmpty());
    EXPECT_TRUE(mapping.IsDataReady());
    mapping.FreeControls();
    mapping.GenerateControls(); // no container: nothing happens
    EXPECT_TRUE(ControlsOf(mapping).isEmpty());
}

} // namespace
