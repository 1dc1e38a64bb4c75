// The tree builders against a real server with its seeded dictionaries and the
// rows of ServerTreeTest.
#include "CmErrors.h"
#include "MBForm.h"
#include "TreeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace treetest;

namespace {

// The expected client tree in the notation these tests compare against: children in parentheses
// after their parent, siblings separated by commas. The regions 华东, 江苏 and 南京 nest three deep with
// a company at each level, 华北 has no company, and 丁客户 and 戊客户 sit on top.
const QString ClientShape =
    QStringLiteral("华东(江苏(南京(丙客户),乙客户),甲客户),华北,丁客户,戊客户");

using BuildTreeTest = ServerTreeTest;

// With no start node the top level mixes the root regions with the companies that found no region
// node.
TEST_F(BuildTreeTest, ClientTreeNestsThreeLevelsWithCompaniesOnEveryLevel) {
    TKTreeView tree;
    BuildClientTree(&tree, nullptr);
    // Companies without a region, or with a region of another tree, are on top.
    EXPECT_EQ(Shape(tree), ClientShape);
    // Pre-order captions with their states: regions carry 0 and companies carry 1, the same two
    // states that the category and record passes in the tests below pass to BuildTreeFromDataSet.
    EXPECT_EQ(
        CaptionsWithStates(tree),
        (QStringList{QStringLiteral("华东:0"), QStringLiteral("江苏:0"), QStringLiteral("南京:0"),
                     QStringLiteral("丙客户:1"), QStringLiteral("乙客户:1"),
                     QStringLiteral("甲客户:1"), QStringLiteral("华北:0"),
                     QStringLiteral("丁客户:1"), QStringLiteral("戊客户:1")}));
    // Both Id and Code of 南京 are {H3-R3}, because the code is copied from the id when no code
    // field is given. ParentId {H3-R2} is the id of 江苏, the node above it.
    const TKNodeInfo nanjing = TKTreeView::NodeInfoOf(NodeByCaption(tree, QStringLiteral("南京")));
    EXPECT_EQ(nanjing, (TKNodeInfo{QStringLiteral("{H3-R3}"), QStringLiteral("{H3-R3}"),
                                   QStringLiteral("南京"), QStringLiteral("{H3-R2}")}));
    const TKNodeInfo client = TKTreeView::NodeInfoOf(NodeByCaption(tree, QStringLiteral("丙客户")));
    EXPECT_EQ(client.Id, QStringLiteral("{H3-C3}"));
    EXPECT_EQ(client.ParentId, QStringLiteral("{H3-R3}"));
    // Four levels: the three region levels plus the company under 南京.
    EXPECT_EQ(tree.LevelCount(), 4);
}

// With a start node the whole tree, orphans included, goes under it, so the only top node is the
// start node.
TEST_F(BuildTreeTest, ClientTreeUnderStartNodeKeepsOrphansBelowIt) {
    TKTreeView tree;
    TKTreeNode *start = AddCaptionCodeNode(&tree, QStringLiteral("全部客户#all"));
    BuildClientTree(&tree, start);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(Shape(tree), QStringLiteral("全部客户(") + ClientShape + QLatin1Char(')'));
    // AddCaptionCodeNode gives the start node state 1 because its text carries a code after the
    // mark.
    EXPECT_EQ(TKTreeView::NodeState(start), 1);
    // The list window filters by the selected node's id.
    tree.SetFilterSource(TKTreeView::fsData);
    tree.setCurrentItem(NodeByCaption(tree, QStringLiteral("江苏")));
    // The filter names the id of the current node, here {H3-R2} for 江苏.
    EXPECT_EQ(tree.Filter(), QStringLiteral("id = '{H3-R2}'"));
}

// Each company kind is nested under its own regions. 业务单位一 hangs under 西南, which is not in the
// client tree.
TEST_F(BuildTreeTest, BruAndOwnCompanyTreesUseTheirRegionsAndKinds) {
    TKTreeView bru;
    BuildBruTree(&bru, nullptr);
    EXPECT_EQ(Shape(bru), QStringLiteral("西南(业务单位一)"));
    TKTreeView own;
    BuildOurCompanyTree(&own, AddCaptionCodeNode(&own, QStringLiteral("本公司")));
    EXPECT_EQ(Shape(own), QStringLiteral("本公司(本公司一)"));
    // 本公司 has no mark and so no code, which is why the start node's state is 0 here, unlike
    // 全部客户#all above.
    EXPECT_EQ(TKTreeView::NodeState(own.topLevelItem(0)), 0);
}

// Departments are categories with state 0 and employees are records with state 1. 王五 has no
// department node, so it stays on top.
TEST_F(BuildTreeTest, EmployeeTreeLeavesOutTheSuperAdministrator) {
    TKTreeView tree;
    BuildEmployeeTree(&tree, nullptr);
    EXPECT_EQ(Shape(tree), QStringLiteral("财务部(会计组(李四),张三),王五"));
    EXPECT_EQ(NodeByCaption(tree, QStringLiteral("超级管理员")), nullptr);
    EXPECT_EQ(TKTreeView::NodeState(NodeByCaption(tree, QStringLiteral("会计组"))), 0);
    EXPECT_EQ(TKTreeView::NodeState(NodeByCaption(tree, QStringLiteral("李四"))), 1);
}

// Each dictionary entry is a record with state 1, and entries nest by parent_id just as categories
// do.
TEST_F(BuildTreeTest, DictionaryTreeHoldsOneTypesEntriesAsRecords) {
    TKTreeView sex;
    BuildDictionaryTree(&sex, QStringLiteral("sex"));
    EXPECT_EQ(Shape(sex), QStringLiteral("男,女"));
    EXPECT_EQ(CaptionsWithStates(sex),
              (QStringList{QStringLiteral("男:1"), QStringLiteral("女:1")}));

    TKTreeView regions;
    // Upper-case CLIENT_REGION still finds the client regions.
    BuildDictionaryTree(&regions, QStringLiteral("CLIENT_REGION"));
    EXPECT_EQ(Shape(regions), QStringLiteral("华东(江苏(南京)),华北"));

    TKTreeView none;
    // An unknown type and a type containing a quote both build nothing and raise nothing, so the
    // tree stays empty after both calls.
    BuildDictionaryTree(&none, QStringLiteral("no_such_type"));
    BuildDictionaryTree(&none, QStringLiteral("it's"));
    EXPECT_EQ(none.topLevelItemCount(), 0);
}

// The type tree is flat: every node is on top with state 1 and has no children.
TEST_F(BuildTreeTest, DictionaryTypeTreeClearsTheTreeAndLeavesOutFixedTypes) {
    TKTreeView tree;
    // This node must be gone after the build, so the builder clears the tree before filling it.
    AddCaptionCodeNode(&tree, QStringLiteral("旧#old"));
    BuildDictionaryTypeTree(&tree);
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        EXPECT_EQ(tree.topLevelItem(i)->childCount(), 0);
        EXPECT_EQ(TKTreeView::NodeState(tree.topLevelItem(i)), 1);
        names.append(tree.topLevelItem(i)->text(0));
    }
    for (const char *kept :
         {"客户区域", "业务单位区域", "本公司区域", "部门", "行业", "交接类型", "循环"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(kept))) << kept;
    for (const char *left : {"旧", "性别", "联系方式", "征收单位", "税务密码类型", "停用类型"})
        EXPECT_FALSE(names.contains(QString::fromUtf8(left))) << left;
    EXPECT_EQ(names.size(), 14); // 17 seeded types, 4 left out, 1 added
    // The 循环 type node carries LoopType as its id.
    EXPECT_EQ(TKTreeView::NodeInfoOf(NodeByCaption(tree, QStringLiteral("循环"))).Id, LoopType);
}

// The regions are read in descending id order, and the two ASSERTs confirm that 华北 and then 南京,
// the deepest region, come first.
TEST_F(BuildTreeTest, ChildBeforeParentRowsNestWithoutStartNode) {
    // Regions deepest first, then the clients into the same tree.
    TClientDataSet dataSet;
    dataSet.SetRemoteServer(GetConnection()->RemoteServer());
    dataSet.SetProviderName(QString::fromLatin1(BuildTreeProviderName));
    dataSet.SetCommandText(QStringLiteral("select id,name,parent_id from t_dic where type_id = '%1'"
                                          " order by id desc")
                               .arg(ClientRegionType));
    dataSet.Open();
    ASSERT_EQ(dataSet.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("华北"));
    dataSet.Next();
    ASSERT_EQ(dataSet.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("南京"));
    TKTreeView tree;
    // Rows whose parent is not yet placed wait for it, so 江苏 and 南京 still end up below 华东.
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(Shape(tree), QStringLiteral("华北,华东(江苏(南京))"));

    dataSet.Close();
    // The second pass adds the client companies with state 1. Their region ids resolve to the
    // region nodes already placed by the first pass.
    dataSet.SetCommandText(CompanyTreeStatement(1));
    dataSet.Open();
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 1, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    EXPECT_EQ(Shape(tree),
              QStringLiteral("华北,华东(江苏(南京(丙客户),乙客户),甲客户),丁客户,戊客户"));
}

// Four rows of the loop type whose parent links form a cycle or point at the row itself.
TEST_F(BuildTreeTest, CycleAndSelfParentTerminate) {
    TClientDataSet dataSet;
    dataSet.SetRemoteServer(GetConnection()->RemoteServer());
    dataSet.SetProviderName(QString::fromLatin1(BuildTreeProviderName));
    dataSet.SetCommandText(
        QStringLiteral("select id,name,parent_id from t_dic where type_id = '%1' order by ordering")
            .arg(LoopType));
    dataSet.Open();
    ASSERT_EQ(dataSet.RecordCount(), 4);

    TKTreeView tree;
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &tree, nullptr, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    // The build terminates and places all four rows.
    EXPECT_EQ(Shape(tree), QStringLiteral("环一(环二,环四),环三"));

    TKTreeView rooted;
    TKTreeNode *start = AddCaptionCodeNode(&rooted, QStringLiteral("全部#all"));
    ASSERT_TRUE(BuildTreeFromDataSet(&dataSet, &rooted, start, 0, QStringLiteral("parent_id"),
                                     QStringLiteral("name"), QString(), QStringLiteral("id")));
    // With a start node the same shape goes below it.
    EXPECT_EQ(Shape(rooted), QStringLiteral("全部(环一(环二,环四),环三)"));

    // The server's dictionary function offers none of them: no entry is
    // reached from a root.
    TKTreeView dictionary;
    BuildDictionaryTree(&dictionary, QStringLiteral("h3_loop"));
    EXPECT_EQ(dictionary.topLevelItemCount(), 0);
}

// The failed build raises ECmError out to the caller.
TEST_F(BuildTreeTest, FailingStatementReachesTheCaller) {
    // Without the companies table the second pass fails; the categories of
    // the first pass stay, and the next build works again.
    Run(QStringLiteral("alter table t_company rename to t_company_h3"));
    TKTreeView tree;
    EXPECT_THROW(BuildClientTree(&tree, nullptr), ECmError);
    // The regions placed before the failing second statement stay in the tree.
    EXPECT_EQ(Shape(tree), QStringLiteral("华东(江苏(南京)),华北"));
    Run(QStringLiteral("alter table t_company_h3 rename to t_company"));
    // Clearing removes the leftover regions before the rebuilt tree is compared with the full
    // ClientShape.
    tree.clear();
    BuildClientTree(&tree, nullptr);
    EXPECT_EQ(Shape(tree), ClientShape);
}

// A builder wrapped with its arguments bound, so each case can be called once with a tree and once
// with nullptr.
struct TBuilderCase {
    const char *Name;
    std::function<void(TKTreeView *)> Build;
};
PRINT_CASE_BY_NAME(TBuilderCase)

class NoTreeTest : public ServerTreeTest, public ::testing::WithParamInterface<TBuilderCase> {
protected:
    // Renames the tables the tree builders read for as long as it lives.
    class TTablesRenamed {
    public:
        // The patterns are filled with each table name, so %1 turns into t_dic and %1_gone into
        // t_dic_gone.
        TTablesRenamed() { RenameAll(QStringLiteral("%1"), QStringLiteral("%1_gone")); }
        // Undoes the renames. An exception escaping a destructor would end the program, so an
        // ECmError is caught here and turned into a test failure.
        ~TTablesRenamed() {
            try {
                RenameAll(QStringLiteral("%1_gone"), QStringLiteral("%1"));
            } catch (const ECmError &error) {
                ADD_FAILURE() << error.message().toStdString();
            }
        }
        // Copying is deleted so that exactly one object restores the tables.
        TTablesRenamed(const TTablesRenamed &) = delete;
        TTablesRenamed &operator=(const TTablesRenamed &) = delete;

    private:
        // Runs one rename per table in the list, formatting from and to with each table name.
        static void RenameAll(const QString &from, const QString &to) {
            for (const char *table : {"t_dic", "t_dic_type", "t_company", "t_employee"}) {
                const QString name = QString::fromLatin1(table);
                Run(QStringLiteral("alter table %1 rename to %2")
                        .arg(from.arg(name), to.arg(name)));
            }
        }
    };
};

// With the tables the builders read renamed, every statement sent fails: a
// build on a tree raises, a build without a tree sends nothing, raises nothing
// and shows nothing.
TEST_P(NoTreeTest, NoTreeDoesNothing) {
    // Keeps the tables renamed until the end of the test body and restores them when it is
    // destroyed.
    const TTablesRenamed renamed;
    TKTreeView tree;
    EXPECT_THROW(GetParam().Build(&tree), ECmError);
    // Hides note windows and empties the recorder, so the call without a tree can be checked for
    // showing nothing. Windows are turned back on at the end.
    TNoteRecorder::setShowWindows(false);
    TNoteRecorder::clear();
    EXPECT_NO_THROW(GetParam().Build(nullptr));
    EXPECT_TRUE(TNoteRecorder::records().isEmpty());
    TNoteRecorder::setShowWindows(true);
}

INSTANTIATE_TEST_SUITE_P(
    Builders, NoTreeTest,
    ::testing::Values(
        TBuilderCase{"Client", [](TKTreeView *t) { BuildClientTree(t, nullptr); }},
        TBuilderCase{"Bru", [](TKTreeView *t) { BuildBruTree(t, nullptr); }},
        TBuilderCase{"OurCompany", [](TKTreeView *t) { BuildOurCompanyTree(t, nullptr); }},
        TBuilderCase{"Employee", [](TKTreeView *t) { BuildEmployeeTree(t, nullptr); }},
        TBuilderCase{"Dictionary",
                     [](TKTreeView *t) { BuildDictionaryTree(t, QStringLiteral("sex")); }},
        TBuilderCase{"DictionaryType", [](TKTreeView *t) { BuildDictionaryTypeTree(t); }}),
    testsupport::CaseName());

// Pure text checks that need no server.
TEST(TreeStatements, Texts) {
    EXPECT_EQ(DictionaryTreeStatement(QStringLiteral("client_region")),
              QStringLiteral("select id,name,parent_id from getdics('client_region')"));
    // A quote in the type code is doubled inside the literal, so it's becomes 'it''s'.
    EXPECT_EQ(DictionaryTreeStatement(QStringLiteral("it's")),
              QStringLiteral("select id,name,parent_id from getdics('it''s')"));
    // region_id is renamed to parent_id, so the company and employee statements hand
    // BuildTreeFromDataSet a parent_id column like the dictionary statement does.
    EXPECT_EQ(CompanyTreeStatement(3),
              QStringLiteral("select id,name,region_id as parent_id from getcompanys(3)"));
    EXPECT_EQ(EmployeeTreeStatement(),
              QStringLiteral("select id,name,department_id as parent_id from t_employee where id "
                             "<> '{5C9B7C8C-33CC-479F-8374-56A710BBFACF}'"));
    // Only enabled types are selected, and four names are left out by name.
    EXPECT_EQ(DictionaryTypeTreeStatement(),
              QStringLiteral("select id,name from t_dic_type where enabled = 1 and name not "
                             "in('性别','联系方式','征收单位','税务密码类型')"));
}

} // namespace
