// The tree helpers and BuildTreeFromDataSet on rows at hand.
#include "CmErrors.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

using namespace treetest;

namespace {

// ---------------------------------------------------------------- AddCaptionCodeNode

struct TCaptionCodeCase {
    // Used only to name the generated test.
    const char *Name;
    // The text passed to AddCaptionCodeNode, with an optional # mark before the code.
    QString Text;
    QString Caption;
    QString Code;
    // The expected node state: it is 1 exactly in the cases where the code comes out non-empty.
    int State;
};

PRINT_CASE_BY_NAME(TCaptionCodeCase)

class AddCaptionCodeNodeTest : public ::testing::TestWithParam<TCaptionCodeCase> {};

// The tree already has one top node, so the new node must be appended as the second top node
// rather than put first or under it.
TEST_P(AddCaptionCodeNodeTest, MakesTopNodeWithCodeAsId) {
    const TCaptionCodeCase &c = GetParam();
    TKTreeView tree;
    tree.Add(nullptr, QStringLiteral("已有"));
    TKTreeNode *node = AddCaptionCodeNode(&tree, c.Text);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(1), node);
    EXPECT_EQ(node->text(0), c.Caption);
    const TKNodeInfo info = TKTreeView::NodeInfoOf(node);
    EXPECT_EQ(info.Text, c.Caption);
    // The code serves as both Code and Id, which lets FindNodeById find the node by its code.
    EXPECT_EQ(info.Code, c.Code);
    EXPECT_EQ(info.Id, c.Code);
    EXPECT_TRUE(info.ParentId.isEmpty());
    EXPECT_EQ(TKTreeView::NodeState(node), c.State);
}

// Each case splits Text at the first #. The caption is trimmed on both sides, so "  全部客户 #all"
// gives 全部客户, and the rest is the code. A bare mark gives an empty code and state 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddCaptionCodeNodeTest,
    ::testing::Values(TCaptionCodeCase{"CodeAfterMark", QStringLiteral("全部#all"),
                                       QStringLiteral("全部"), QStringLiteral("all"), 1},
                      TCaptionCodeCase{"NoMark", QStringLiteral("全部"), QStringLiteral("全部"),
                                       QString(), 0},
                      TCaptionCodeCase{"TrimmedCaption", QStringLiteral("  全部客户 #all"),
                                       QStringLiteral("全部客户"), QStringLiteral("all"), 1},
                      TCaptionCodeCase{"MarkWithoutCode", QStringLiteral("全部#"),
                                       QStringLiteral("全部"), QString(), 0},
                      TCaptionCodeCase{"CodeWithoutCaption", QStringLiteral("#x"), QString(),
                                       QStringLiteral("x"), 1},
                      // Split at the first mark; the rest is the code.
                      TCaptionCodeCase{"SplitAtFirstMark", QStringLiteral("a#b#c"),
                                       QStringLiteral("a"), QStringLiteral("b#c"), 1}),
    testsupport::CaseName());

// Without a tree nothing is created and nullptr comes back.
TEST(AddCaptionCodeNode, WithoutTreeAddsNothing) {
    EXPECT_EQ(AddCaptionCodeNode(nullptr, QStringLiteral("全部#all")), nullptr);
}

// ---------------------------------------------------------------- FindNodeById

TEST(FindNodeById, FirstDescendantInDepthFirstOrderIgnoringCase) {
    // Builds A {A} with children A1 {X} and A2 {y}, A11 {Y} under A1, and B {B} with a child whose
    // text is {Z} but which carries no node info.
    TKTreeView tree;
    TKTreeNode *a =
        AddInfoNode(nullptr, {QStringLiteral("{A}"), {}, QStringLiteral("A"), {}}, 0, &tree);
    TKTreeNode *a1 =
        AddInfoNode(a, {QStringLiteral("{X}"), {}, QStringLiteral("A1"), {}}, 0, &tree);
    TKTreeNode *a11 =
        AddInfoNode(a1, {QStringLiteral("{Y}"), {}, QStringLiteral("A11"), {}}, 0, &tree);
    // A second {Y} after A1's subtree: depth-first finds the grandchild first.
    AddInfoNode(a, {QStringLiteral("{y}"), {}, QStringLiteral("A2"), {}}, 0, &tree);
    TKTreeNode *b =
        AddInfoNode(nullptr, {QStringLiteral("{B}"), {}, QStringLiteral("B"), {}}, 0, &tree);
    TKTreeNode *plain = tree.Add(b, QStringLiteral("{Z}")); // no info: never matches

    // Searching from nullptr covers the whole tree. {y} hits A11 before A2 because A1's subtree is
    // walked first.
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("{y}"), &tree), a11);
    // The id is compared ignoring case: {x} finds A1, whose id is {X}.
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("{x}"), &tree), a1);
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("{B}"), &tree), b);
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("{none}"), &tree), nullptr);
    // The text {Z} is not an id, so the node that carries it is not found.
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("{Z}"), &tree), nullptr);
    // Only descendants of the start node; the start itself when none matches.
    EXPECT_EQ(FindNodeById(a, QStringLiteral("{Y}"), &tree), a11);
    // When nothing below matches, the start node itself is returned. A caller that must tell a
    // miss apart has to compare the result with the start.
    EXPECT_EQ(FindNodeById(a, QStringLiteral("{A}"), &tree), a);
    EXPECT_EQ(FindNodeById(b, QStringLiteral("{X}"), &tree), b);
    EXPECT_EQ(FindNodeById(a1, QStringLiteral("{A}"), &tree), a1);
    EXPECT_EQ(FindNodeById(plain, QStringLiteral("{B}"), &tree), plain);
    // With no tree the result is nullptr.
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("{A}"), nullptr), nullptr);
}

// An empty id is still compared: it misses {A}, but it finds a node whose own id is empty.
TEST(FindNodeById, EmptyIdMatchesOnlyEmptyId) {
    TKTreeView tree;
    AddInfoNode(nullptr, {QStringLiteral("{A}"), {}, QStringLiteral("A"), {}}, 0, &tree);
    EXPECT_EQ(FindNodeById(nullptr, QString(), &tree), nullptr);
    TKTreeNode *empty = AddInfoNode(nullptr, {QString(), {}, QStringLiteral("E"), {}}, 0, &tree);
    EXPECT_EQ(FindNodeById(nullptr, QString(), &tree), empty);
}

// ---------------------------------------------------------------- PendingHasId, AddInfoNode

TEST(PendingHasId, AnyEntryIgnoringCase) {
    // Two pending entries whose ids differ in case from the ids searched for.
    const QList<TKNodeInfo> pending = {{QStringLiteral("{a}"), {}, {}, {}},
                                       {QStringLiteral("{B}"), {}, {}, {}}};
    // The ids are compared ignoring case, so {A} matches the entry {a}.
    EXPECT_TRUE(PendingHasId(QStringLiteral("{A}"), pending)); // the first one included
    EXPECT_TRUE(PendingHasId(QStringLiteral("{b}"), pending));
    EXPECT_FALSE(PendingHasId(QStringLiteral("{C}"), pending));
    // An empty id matches no entry, and an empty list holds nothing.
    EXPECT_FALSE(PendingHasId(QString(), pending));
    EXPECT_FALSE(PendingHasId(QStringLiteral("{A}"), {}));
}

// The node shows the trimmed caption, but the info is stored exactly as given.
TEST(AddInfoNode, TrimmedCaptionInfoAndState) {
    TKTreeView tree;
    const TKNodeInfo info{QStringLiteral("{1}"), QStringLiteral("c"), QStringLiteral("  南京 "),
                          QStringLiteral("{0}")};
    TKTreeNode *top = AddInfoNode(nullptr, info, 1, &tree);
    ASSERT_NE(top, nullptr);
    // Only the displayed text is trimmed: "  南京 " shows as 南京.
    EXPECT_EQ(top->text(0), QStringLiteral("南京"));
    EXPECT_EQ(TKTreeView::NodeInfoOf(top), info); // the info is kept as given
    EXPECT_EQ(TKTreeView::NodeState(top), 1);
    // With a parent node, the new node goes under that parent and takes the state passed in, here
    // 0.
    TKTreeNode *child = AddInfoNode(top, info, 0, &tree);
    EXPECT_EQ(child->parent(), top);
    EXPECT_EQ(TKTreeView::NodeState(child), 0);
    // Without a tree nothing is added and nullptr comes back.
    EXPECT_EQ(AddInfoNode(nullptr, info, 0, nullptr), nullptr);
}

// ---------------------------------------------------------------- BuildTreeFromDataSet

struct TBuildCase {
    // Used only to name the generated test.
    const char *Name;
    // Each row gives id, name and parent_id, in that order.
    QList<TRow> Rows;
    // Whether the rows are built under a start node made from S#s.
    bool WithStart;
    // The expected shape, with children in parentheses and siblings separated by commas. It is
    // empty when the tree stays empty.
    QString Shape;
};

PRINT_CASE_BY_NAME(TBuildCase)

class BuildTreeFromDataSetTest : public ::testing::TestWithParam<TBuildCase> {};

// Every row must become exactly one node, plus the start node, so no case may drop or repeat a
// row, cycles included.
TEST_P(BuildTreeFromDataSetTest, NestsRows) {
    const TBuildCase &c = GetParam();
    TKTreeView tree;
    TKTreeNode *start = c.WithStart ? AddCaptionCodeNode(&tree, QStringLiteral("S#s")) : nullptr;
    TClientDataSet dataSet;
    FillDataSet(dataSet, c.Rows);
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, start, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(Shape(tree), c.Shape);
    EXPECT_EQ(tree.AllNodes().size(), c.Rows.size() + (c.WithStart ? 1 : 0));
}

// A root row: its parent_id is empty.
const TRow RootA{QStringLiteral("A"), QStringLiteral("A"), QString()};

// Shapes for the orders and parent links the build has to handle.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildTreeFromDataSetTest,
    ::testing::Values(
        TBuildCase{"ParentFirst",
                   {RootA,
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")},
                    {QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("B")},
                    {QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("A")}},
                   false,
                   QStringLiteral("A(B(C),D)")},
        // Without a start node rows wait for their parents; siblings keep
        // their row order.
        TBuildCase{"ChildFirst",
                   {{QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("b")},
                    {QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("a")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")},
                    {QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("A")},
                    RootA},
                   false,
                   QStringLiteral("A(D,B(C),E)")},
        // Two rows that wait on rows not yet placed, with their parents in
        // the middle of the list.
        TBuildCase{"WaitingChain",
                   {{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")},
                    {QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("A")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("Y")},
                    {QStringLiteral("Y"), QStringLiteral("Y"), QString()}},
                   false,
                   QStringLiteral("Y(B(A(X)))")},
        // Under a start node a row whose parent is not yet in the tree goes
        // under the start node.
        TBuildCase{"ChildFirstUnderStart",
                   {{QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("B")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")},
                    RootA},
                   true,
                   QStringLiteral("S(C,B,A)")},
        TBuildCase{"OrphansToTop",
                   {RootA,
                    {QStringLiteral("O"), QStringLiteral("O"), QStringLiteral("gone")},
                    {QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("<null>")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}},
                   false,
                   QStringLiteral("A(B),O,N")},
        TBuildCase{"OrphansUnderStart",
                   {RootA,
                    {QStringLiteral("O"), QStringLiteral("O"), QStringLiteral("gone")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}},
                   true,
                   QStringLiteral("S(A(B),O)")},
        TBuildCase{"SelfParent",
                   {{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("a")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}},
                   false,
                   QStringLiteral("A(B)")},
        TBuildCase{"SelfParentUnderStart",
                   {{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A")}},
                   true,
                   QStringLiteral("S(A)")},
        // A waiting row changes places with the last row, so siblings that
        // came before their parent end up in the order the exchanges leave.
        TBuildCase{"ExchangeWithLastOrder",
                   {{QStringLiteral("C1"), QStringLiteral("C1"), QStringLiteral("P")},
                    {QStringLiteral("C2"), QStringLiteral("C2"), QStringLiteral("P")},
                    {QStringLiteral("P"), QStringLiteral("P"), QString()}},
                   false,
                   QStringLiteral("P(C2,C1)")},
        TBuildCase{"ExchangeWithLastDeeper",
                   {{QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("B")},
                    {QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("A")},
                    {QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("B")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")},
                    RootA},
                   false,
                   QStringLiteral("A(D,B(C,E))")},
        // A cycle leaves at its first row met; rows hanging below the cycle
        // still nest below it, in the order the exchanges leave them.
        TBuildCase{"Cycle",
                   {{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("A")},
                    {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("C")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")},
                    {QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("B")},
                    {QStringLiteral("R"), QStringLiteral("R"), QString()},
                    {QStringLiteral("Q"), QStringLiteral("Q"), QStringLiteral("R")}},
                   false,
                   QStringLiteral("R(Q),A(B(C),X)")},
        TBuildCase{"TwoCycles",
                   {{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")},
                    {QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("D")},
                    {QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("C")}},
                   false,
                   QStringLiteral("A(B),C(D)")},
        TBuildCase{"CycleUnderStart",
                   {{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")},
                    {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}},
                   true,
                   QStringLiteral("S(A(B))")},
        TBuildCase{"NoRows", {}, false, QString()}),
    testsupport::CaseName());

// Field names are matched ignoring case: PARENT_ID, Name and ID find parent_id, name and id.
TEST(BuildTreeFromDataSet, FieldsTrimmedCodeCopiedFromIdAndState) {
    TKTreeView tree;
    TClientDataSet dataSet;
    // Every value is trimmed. " {A} " becomes {A}, and a parent of " " becomes empty, so 华东 goes
    // on top.
    FillDataSet(dataSet, {{QStringLiteral(" {A} "), QStringLiteral(" 华东 "), QStringLiteral(" ")},
                          {QStringLiteral("{B}"), QStringLiteral("江苏"), QStringLiteral(" {a}")}});
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 1, QStringLiteral("PARENT_ID"),
                                     QStringLiteral("Name"), QString(), QStringLiteral("ID")));
    EXPECT_EQ(Shape(tree), QStringLiteral("华东(江苏)"));
    const TKNodeInfo top = TKTreeView::NodeInfoOf(tree.topLevelItem(0));
    // Code is copied from the trimmed id because no code field is given, and an empty parent gives
    // an empty ParentId.
    EXPECT_EQ(top, (TKNodeInfo{QStringLiteral("{A}"), QStringLiteral("{A}"), QStringLiteral("华东"),
                               QString()}));
    const TKNodeInfo child = TKTreeView::NodeInfoOf(tree.topLevelItem(0)->child(0));
    // The child keeps its parent id as written, apart from trimming: {a}. The lookup still matched
    // it against {A}, ignoring case.
    EXPECT_EQ(child.ParentId, QStringLiteral("{a}"));
    // The state passed in, here 1, applies to every row of the pass.
    EXPECT_EQ(CaptionsWithStates(tree),
              (QStringList{QStringLiteral("华东:1"), QStringLiteral("江苏:1")}));
}

TEST(BuildTreeFromDataSet, CodeFieldAndNoParentField) {
    TKTreeView tree;
    TClientDataSet dataSet;
    FillDataSet(dataSet, {{QStringLiteral("{A}"), QStringLiteral("甲"), QStringLiteral("k1")},
                          {QStringLiteral("{B}"), QStringLiteral("乙"), QStringLiteral("{A}")}});
    // parent_id read as the code; without a parent field every row is on top.
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 0, QString(), QStringLiteral("name"),
                                     QStringLiteral("parent_id"), QStringLiteral("id")));
    EXPECT_EQ(Shape(tree), QStringLiteral("甲,乙"));
    EXPECT_EQ(TKTreeView::NodeInfoOf(tree.topLevelItem(0)).Code, QStringLiteral("k1"));
    EXPECT_TRUE(TKTreeView::NodeInfoOf(tree.topLevelItem(1)).ParentId.isEmpty());
}

// The records find their parents among the categories placed by the earlier pass on the same tree.
TEST(BuildTreeFromDataSet, SecondPassFindsNodesOfTheFirst) {
    TKTreeView tree;
    TKTreeNode *start = AddCaptionCodeNode(&tree, QStringLiteral("全部#all"));
    TClientDataSet categories;
    FillDataSet(categories, {{QStringLiteral("R1"), QStringLiteral("华东"), QString()},
                             {QStringLiteral("R2"), QStringLiteral("江苏"), QStringLiteral("R1")}});
    ASSERT_TRUE(BuildTreeFromDataSet(&categories, &tree, start, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    TClientDataSet records;
    // r2 matches R2 ignoring case, and C3 has no parent, so it goes under the start node.
    FillDataSet(records, {{QStringLiteral("C1"), QStringLiteral("甲公司"), QStringLiteral("r2")},
                          {QStringLiteral("C2"), QStringLiteral("乙公司"), QStringLiteral("R1")},
                          {QStringLiteral("C3"), QStringLiteral("丙公司"), QString()}});
    ASSERT_TRUE(BuildTreeFromDataSet(&records, &tree, start, 1, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(Shape(tree), QStringLiteral("全部(华东(江苏(甲公司),乙公司),丙公司)"));
    // States come from each pass: 1 for the start node (it has a code), 0 for the categories, 1
    // for the records.
    EXPECT_EQ(CaptionsWithStates(tree),
              (QStringList{QStringLiteral("全部:1"), QStringLiteral("华东:0"),
                           QStringLiteral("江苏:0"), QStringLiteral("甲公司:1"),
                           QStringLiteral("乙公司:1"), QStringLiteral("丙公司:1")}));
}

TEST(BuildTreeFromDataSet, FindsParentsAmongNodesOutsideTheBuild) {
    // Nodes already in the tree take part; with repeated ids the first in
    // depth-first order wins, also when the build adds one before the old one.
    TKTreeView tree;
    // Nodes already in the tree before the build take part in the parent search.
    AddInfoNode(nullptr, {QStringLiteral("A"), {}, QStringLiteral("A"), {}}, 0, &tree);
    AddInfoNode(nullptr, {QStringLiteral("P"), {}, QStringLiteral("P1"), {}}, 0, &tree);
    TClientDataSet dataSet;
    FillDataSet(dataSet, {{QStringLiteral("Q"), QStringLiteral("Q"), QStringLiteral("a")},
                          {QStringLiteral("P"), QStringLiteral("P2"), QStringLiteral("Q")},
                          {QStringLiteral("R"), QStringLiteral("R"), QStringLiteral("p")}});
    // Q's parent a finds the old A. P2 goes under Q with id P, which makes it the first P in
    // depth-first order, ahead of the old P1.
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(Shape(tree), QStringLiteral("A(Q(P2(R))),P1"));
    // R's parent p therefore resolves to P2, the node the build added under A.
    EXPECT_EQ(FindNodeById(nullptr, QStringLiteral("P"), &tree),
              NodeByCaption(tree, QStringLiteral("P2")));
}

// A closed data set, a null data set or a null tree returns false and leaves the tree untouched.
TEST(BuildTreeFromDataSet, ClosedDataSetOrNoTreeBuildsNothing) {
    TKTreeView tree;
    TClientDataSet closed;
    EXPECT_FALSE(BuildTreeFromDataSet(&closed, &tree, nullptr, 0, QStringLiteral("parent_id"),
                                      QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_FALSE(BuildTreeFromDataSet(nullptr, &tree, nullptr, 0, QStringLiteral("parent_id"),
                                      QStringLiteral("name"), QString(), QStringLiteral("id")));
    TClientDataSet open;
    FillDataSet(open, {RootA});
    EXPECT_FALSE(BuildTreeFromDataSet(&open, nullptr, nullptr, 0, QStringLiteral("parent_id"),
                                      QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// The parent field region_id does not exist, so ECmError is raised before any row is placed.
TEST(BuildTreeFromDataSet, MissingColumnRaisesBeforeAnyNodeIsAdded) {
    TKTreeView tree;
    TClientDataSet dataSet;
    FillDataSet(dataSet, {RootA, {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}});
    EXPECT_THROW(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 0, QStringLiteral("region_id"),
                                      QStringLiteral("name"), QString(), QStringLiteral("id")),
                 ECmError);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(BuildTreeFromDataSet, LongReversedChainNests) {
    // Rows arrive deepest first: each waits until its parent is placed.
    constexpr int depth = 300;
    QList<TRow> rows;
    for (int i = depth; i >= 1; --i)
        rows.append(
            {QString::number(i), QString::number(i), i == 1 ? QString() : QString::number(i - 1)});
    TKTreeView tree;
    TClientDataSet dataSet;
    FillDataSet(dataSet, rows);
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    // One chain nests one level per row, so 300 rows give 300 levels.
    EXPECT_EQ(tree.LevelCount(), depth);
}

} // namespace

namespace {

TEST(BuildTreeFromDataSet, ManyRecordsUnderManyCategoriesChildFirst) {
    // 10 regions with 10 sub-regions each, listed after 5000 companies spread
    // over all of them; the companies wait for their regions.
    QList<TRow> rows;
    for (int i = 0; i < 5000; ++i) {
        // region runs from 0 to 109. Values 0 to 9 are the top regions R0 to R9, and 10 to 109 are
        // the sub-regions S0 to S99, so 67 maps to S57.
        const int region = i % 110;
        const QString parent = region < 10 ? QStringLiteral("R%1").arg(region)
                                           : QStringLiteral("S%1").arg(region - 10);
        rows.append({QStringLiteral("C%1").arg(i), QStringLiteral("C%1").arg(i), parent});
    }
    // Sub-region Si names r(i/10) in lower case, so S57 names r5 and must still find R5.
    for (int i = 0; i < 100; ++i)
        rows.append({QStringLiteral("S%1").arg(i), QStringLiteral("S%1").arg(i),
                     QStringLiteral("r%1").arg(i / 10)});
    for (int i = 0; i < 10; ++i)
        rows.append({QStringLiteral("R%1").arg(i), QStringLiteral("R%1").arg(i), QString()});
    TKTreeView tree;
    TClientDataSet dataSet;
    FillDataSet(dataSet, rows);
    // 5000 companies, 100 sub-regions and 10 regions make 5110 rows. Every row must be placed,
    // with at most three levels: region, sub-region, company.
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 1, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(tree.topLevelItemCount(), 10);
    EXPECT_EQ(tree.LevelCount(), 3);
    EXPECT_EQ(tree.AllNodes().size(), rows.size());
    const TKTreeNode *s57 = NodeByCaption(tree, QStringLiteral("S57"));
    ASSERT_NE(s57, nullptr);
    EXPECT_EQ(s57->parent()->text(0), QStringLiteral("R5"));
    // Companies 67, 177, ... belong to S57 (region 67), in row order.
    EXPECT_EQ(s57->childCount(), 45);
    EXPECT_EQ(s57->child(0)->text(0), QStringLiteral("C67"));
    EXPECT_EQ(s57->child(1)->text(0), QStringLiteral("C177"));
}

} // namespace
