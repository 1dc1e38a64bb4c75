// TKTreeView (node infos, Filter, LevelCount, FindNode) and TKMenuTree.
#include "KTreeView.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Builds a node info with only Id, Code and Text filled in; the other fields stay as a
// default-constructed TKNodeInfo has them.
TKNodeInfo Info(const QString &id, const QString &code = QString(),
                const QString &text = QString()) {
    TKNodeInfo info;
    info.Id = id;
    info.Code = code;
    info.Text = text;
    return info;
}

} // namespace

TEST(KTreeView, Defaults) {
    TKTreeView tree;
    EXPECT_TRUE(tree.ReadOnly());
    EXPECT_EQ(tree.FilterSource(), TKTreeView::fsText);
    EXPECT_EQ(tree.FilterFormat(), QStringLiteral("id = '$Value'"));
    EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(tree.LevelCount(), 0);
    EXPECT_EQ(tree.Filter(), QString());
    EXPECT_EQ(tree.NodeInfo(), TKNodeInfo());
}

// Filter puts the trimmed Id of the current node's info (fsData) or its trimmed caption (fsText)
// into every $Value, in any letter case, so " 42 " gives id = '42'. An empty format gives an empty
// filter. A node without info gives an empty value ("x=$Value" becomes "x="), and no selected node
// gives an empty filter whatever the format.
TEST(KTreeView, FilterFromCaptionOrId) {
    TKTreeView tree;
    TKTreeNode *node = tree.Add(nullptr, QStringLiteral("  华东  "), Info(QStringLiteral(" 42 ")));
    TKTreeNode *bare = tree.Add(nullptr, QStringLiteral("无信息"));
    struct Case {
        TKTreeNode *select;
        TKTreeView::TFilterSource source;
        QString format;
        QString expected;
    };
    const Case cases[] = {
        {node, TKTreeView::fsData, QStringLiteral("id = '$Value'"), QStringLiteral("id = '42'")},
        {node, TKTreeView::fsText, QStringLiteral("id = '$Value'"), QStringLiteral("id = '华东'")},
        {node, TKTreeView::fsText, QStringLiteral("a='$VALUE' or b='$value'"),
         QStringLiteral("a='华东' or b='华东'")},
        {node, TKTreeView::fsData, QString(), QString()},
        {bare, TKTreeView::fsData, QStringLiteral("x=$Value"), QStringLiteral("x=")},
        {nullptr, TKTreeView::fsData, QStringLiteral("id = '$Value'"), QString()},
    };
    for (const Case &c : cases) {
        tree.setCurrentItem(c.select);
        // A null current item is followed by clearing the selection, so Filter sees no selected
        // node in the last case.
        if (c.select == nullptr)
            tree.clearSelection();
        tree.SetFilterSource(c.source);
        tree.SetFilterFormat(c.format);
        EXPECT_EQ(tree.Filter(), c.expected) << c.format.toStdString();
    }
}

// LevelCount is the depth of the deepest branch. One root gives 1, and root, child and grandchild
// give 3. A second root at depth 1 leaves it at 3, and clear() brings it back to 0.
TEST(KTreeView, LevelCount) {
    TKTreeView tree;
    TKTreeNode *root = tree.Add(nullptr, QStringLiteral("根"));
    EXPECT_EQ(tree.LevelCount(), 1);
    TKTreeNode *child = tree.Add(root, QStringLiteral("子"));
    tree.Add(child, QStringLiteral("孙"));
    EXPECT_EQ(tree.LevelCount(), 3);
    tree.Add(nullptr, QStringLiteral("另一根"));
    EXPECT_EQ(tree.LevelCount(), 3);
    tree.clear();
    EXPECT_EQ(tree.LevelCount(), 0);
}

// AllNodes lists nodes depth first, each parent before its children and siblings in insertion
// order. NodesBelow gives a node's descendants in that order without the node itself, and nothing
// for a leaf or null.
TEST(KTreeView, NodesInTreeOrder) {
    TKTreeView tree;
    EXPECT_TRUE(tree.AllNodes().isEmpty());
    TKTreeNode *a = tree.Add(nullptr, QStringLiteral("a"));
    TKTreeNode *a1 = tree.Add(a, QStringLiteral("a1"));
    TKTreeNode *a11 = tree.Add(a1, QStringLiteral("a11"));
    TKTreeNode *a2 = tree.Add(a, QStringLiteral("a2"));
    TKTreeNode *b = tree.Add(nullptr, QStringLiteral("b"));

    const QList<TKTreeNode *> all = {a, a1, a11, a2, b};
    EXPECT_EQ(tree.AllNodes(), all);
    const QList<TKTreeNode *> belowA = {a1, a11, a2};
    EXPECT_EQ(TKTreeView::NodesBelow(a), belowA);
    EXPECT_TRUE(TKTreeView::NodesBelow(b).isEmpty());
    EXPECT_TRUE(TKTreeView::NodesBelow(nullptr).isEmpty());
}

// AddItem trims the caption and stores it both as the node text and as the info's Text, with the
// third argument as Code.
TEST(KTreeView, AddItemFindNodeAndNodeInfos) {
    TKTreeView tree;
    TKTreeNode *all = tree.AddItem(nullptr, QStringLiteral(" 全部 "), QStringLiteral("all"));
    EXPECT_EQ(all->text(0), QStringLiteral("全部"));
    EXPECT_EQ(TKTreeView::NodeInfoOf(all).Text, QStringLiteral("全部"));
    EXPECT_EQ(TKTreeView::NodeInfoOf(all).Code, QStringLiteral("all"));
    TKTreeNode *east = tree.AddItem(all, QStringLiteral("华东"), QStringLiteral("east"));
    TKTreeNode *plain = tree.Add(east, QStringLiteral("east2"));
    TKTreeNode *other = tree.AddItem(nullptr, QStringLiteral("其他"), QStringLiteral("east2"));

    EXPECT_EQ(tree.FindNode(nullptr, QStringLiteral("east")), east);
    // Without info the caption is compared; tree order decides.
    EXPECT_EQ(tree.FindNode(nullptr, QStringLiteral("east2")), plain);
    // A start node limits the search to the nodes below it, itself excluded. So other, which has
    // no children, finds nothing, and all is never compared with its own code.
    EXPECT_EQ(tree.FindNode(other, QStringLiteral("east2")), nullptr);
    EXPECT_EQ(tree.FindNode(all, QStringLiteral("all")), nullptr);
    EXPECT_EQ(tree.FindNode(nullptr, QStringLiteral("EAST")), nullptr);
    EXPECT_EQ(tree.FindNode(nullptr, QStringLiteral("east"), 1), nullptr);

    // NodeInfoAt indexes the AllNodes order: 0 is all, 1 east, 2 plain, 3 other. Plain has no info
    // and reads as a default info, as do the out-of-range indexes 4 and -1.
    EXPECT_EQ(tree.NodeInfoAt(0).Code, QStringLiteral("all"));
    EXPECT_EQ(tree.NodeInfoAt(1).Code, QStringLiteral("east"));
    EXPECT_EQ(tree.NodeInfoAt(2), TKNodeInfo());
    EXPECT_EQ(tree.NodeInfoAt(3).Code, QStringLiteral("east2"));
    EXPECT_EQ(tree.NodeInfoAt(4), TKNodeInfo());
    EXPECT_EQ(tree.NodeInfoAt(-1), TKNodeInfo());

    tree.setCurrentItem(east);
    // NodeInfo returns a copy, so editing copy.Code leaves the stored Code at "east".
    TKNodeInfo copy = tree.NodeInfo();
    copy.Code = QStringLiteral("changed");
    EXPECT_EQ(tree.NodeInfo().Code, QStringLiteral("east"));

    TKTreeView::SetNodeState(east, 1);
    EXPECT_EQ(TKTreeView::NodeState(east), 1);
    EXPECT_EQ(TKTreeView::NodeState(all), -1);

    // After FreeNodeInfos no node has an info, and the current node's NodeInfo reads as the
    // default.
    tree.FreeNodeInfos();
    EXPECT_FALSE(TKTreeView::HasNodeInfo(all));
    EXPECT_EQ(tree.NodeInfo(), TKNodeInfo());
}

TEST(KMenuTree, Defaults) {
    TKMenuTree tree;
    EXPECT_EQ(tree.width(), 200);
    EXPECT_TRUE(tree.ReadOnly());
    EXPECT_EQ(tree.ItemHeight(), 32);
    EXPECT_EQ(tree.ActiveColor(), clGray);
    EXPECT_EQ(tree.BorderColor(), clSilver);
    EXPECT_EQ(tree.StartColor(), clWhite);
    EXPECT_EQ(tree.EndColor(), clLight3D);
    EXPECT_EQ(tree.Spacing(), 18);
}

// ItemHeight drives RowHeight only while the tree has no parent widget. Once parented, rows are 32
// high while ItemHeight still reports 40.
TEST(KMenuTree, RowHeightIs32OnceTheTreeHasAParent) {
    TKMenuTree tree;
    tree.Add(nullptr, QStringLiteral("组"));
    tree.SetItemHeight(40);
    EXPECT_EQ(tree.RowHeight(), 40);
    EXPECT_EQ(tree.visualItemRect(tree.topLevelItem(0)).height(), 40);
    QWidget host;
    tree.setParent(&host);
    EXPECT_EQ(tree.ItemHeight(), 40);
    EXPECT_EQ(tree.RowHeight(), 32);
    // host is destroyed before tree at the end of the test and, as its parent, would delete the
    // stack-allocated tree; detaching first prevents that.
    tree.setParent(nullptr);
}

// Three groups with two entries each, shown so that visualItemRect returns real rectangles to
// click on.
class MenuTreeClicks : public ::testing::Test {
protected:
    void SetUp() override {
        tree.resize(200, 400);
        for (int g = 0; g < 3; ++g) {
            groups[g] = tree.Add(nullptr, QStringLiteral("组%1").arg(g));
            for (int e = 0; e < 2; ++e)
                tree.Add(groups[g], QStringLiteral("项%1%2").arg(g).arg(e));
        }
        tree.show();
    }

    void ClickOn(TKTreeNode *node) {
        const QRect r = tree.visualItemRect(node);
        // A node that is not laid out has no valid rect. The assertion then fails the test and
        // returns only from ClickOn, without clicking.
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    }

    QList<bool> Expanded() const {
        return {groups[0]->isExpanded(), groups[1]->isExpanded(), groups[2]->isExpanded()};
    }

    TKMenuTree tree;
    TKTreeNode *groups[3] = {};
};

TEST_F(MenuTreeClicks, OneOpenGroupAtATime) {
    // Clicking a closed group opens it, closes the others and makes it current.
    ClickOn(groups[1]);
    EXPECT_EQ(Expanded(), (QList<bool>{false, true, false}));
    EXPECT_EQ(tree.currentItem(), groups[1]);
    ClickOn(groups[0]);
    EXPECT_EQ(Expanded(), (QList<bool>{true, false, false}));
    // An entry does not change the groups.
    ClickOn(groups[0]->child(1));
    EXPECT_EQ(Expanded(), (QList<bool>{true, false, false}));
    EXPECT_EQ(tree.currentItem(), groups[0]->child(1));
    // Clicking the open group closes every group.
    ClickOn(groups[0]);
    EXPECT_EQ(Expanded(), (QList<bool>{false, false, false}));
}

// Open groups elsewhere do not matter: clicking an expanded group collapses every group, not only
// itself.
TEST_F(MenuTreeClicks, ExpandedGroupCollapsesAllEvenWithOthersOpen) {
    groups[0]->setExpanded(true);
    groups[2]->setExpanded(true);
    ClickOn(groups[2]);
    EXPECT_EQ(Expanded(), (QList<bool>{false, false, false}));
}
