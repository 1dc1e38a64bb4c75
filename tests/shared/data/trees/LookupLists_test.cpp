// Lookup lists by name: the statement of each name and the items each fills
// from a real server.
#include "KComboBox.h"
#include "TreeTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace treetest;

namespace {

// One expected pair: the list name spelled as a caller might spell it, and the full statement text
// LookupListStatement must return for it, compared character for character.
struct TStatementCase {
    QString ListName;
    QString Statement;
};

PRINT_CASE_BY(TStatementCase, ListName)

class LookupListStatementTest : public ::testing::TestWithParam<TStatementCase> {};

// The names come in mixed case (CLIENT_LIST, Our_Company_List, TAX_MANAGER), so each passing case
// shows the name is matched without regard to case.
TEST_P(LookupListStatementTest, ChosenByNameIgnoringCase) {
    EXPECT_EQ(LookupListStatement(GetParam().ListName), GetParam().Statement);
}

// Company lists differ only in the number given to getcompanys (bru_list 3, CLIENT_LIST 1,
// Our_Company_List 2). sex and Client_Region go to getdics with the name in lower case. In the
// last case each quote in the name is doubled, so a'); becomes a''); inside the quotes.
INSTANTIATE_TEST_SUITE_P(
    Names, LookupListStatementTest,
    ::testing::Values(
        TStatementCase{QStringLiteral("bru_list"),
                       QStringLiteral("select id,name from getcompanys(3)")},
        TStatementCase{QStringLiteral("CLIENT_LIST"),
                       QStringLiteral("select id,name from getcompanys(1)")},
        TStatementCase{QStringLiteral("Our_Company_List"),
                       QStringLiteral("select id,name from getcompanys(2)")},
        TStatementCase{QStringLiteral("all_employees"),
                       QStringLiteral("select id,name from t_employee")},
        TStatementCase{QStringLiteral("employee_list"),
                       QStringLiteral("select id,name from t_employee where id <> "
                                      "'{5C9B7C8C-33CC-479F-8374-56A710BBFACF}'")},
        TStatementCase{QStringLiteral("TAX_MANAGER"),
                       QStringLiteral("select id,name from t_manager")},
        TStatementCase{QStringLiteral("sex"), QStringLiteral("select id,name from getdics('sex')")},
        TStatementCase{QStringLiteral("Client_Region"),
                       QStringLiteral("select id,name from getdics('client_region')")},
        // A quote in a type code stays inside the literal.
        TStatementCase{
            QStringLiteral("a'); drop table t_dic; --"),
            QStringLiteral("select id,name from getdics('a''); drop table t_dic; --')")}),
    testsupport::CaseNameBy(&TStatementCase::ListName));

// Items expected from the seeded server rows for one name. An empty Captions list means the name
// must leave the combo box with no items at all.
struct TListCase {
    QString ListName;
    QStringList Captions; // every item, in any order
};
PRINT_CASE_BY(TListCase, ListName)

class FillLookupListTest : public ServerTreeTest,
                           public ::testing::WithParamInterface<TListCase> {};

// Reads each item's text by index and then sorts, so the check does not depend on the order the
// server returns rows in. Duplicates are kept, so an item filled twice would still make the lists
// differ.
QStringList SortedCaptions(const TKComboBox &combo) {
    QStringList captions;
    for (int i = 0; i < combo.count(); ++i)
        captions.append(combo.itemText(i));
    std::sort(captions.begin(), captions.end());
    return captions;
}

TEST_P(FillLookupListTest, FillsNamesAndIdsOnTheSharedDataSet) {
    const TListCase &c = GetParam();
    TKComboBox combo;
    // A stale item is put in before the fill and must be gone afterwards. So the fill replaces the
    // items rather than appending, and for no_such_type it leaves the box empty.
    combo.Add(QStringLiteral("旧项"), QStringLiteral("{OLD}"));
    FillLookupList(&combo, c.ListName);

    QStringList expected = c.Captions;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedCaptions(combo), expected);
    // After a fill the first item is selected, and with no items the index must be -1.
    EXPECT_EQ(combo.currentIndex(), combo.count() > 0 ? 0 : -1);
    for (int i = 0; i < combo.count(); ++i) {
        // Each value must be a braced row id, such as {H3-E2} in the test below.
        const QString value = combo.ItemInfo(i)->Value;
        EXPECT_TRUE(value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
            << value.toStdString();
    }
    // The fill goes through the connection's shared data set. That set must be closed again and
    // still name provider dspPublic, so the next user of it finds it as before.
    TClientDataSet *shared = GetConnection()->DataSet();
    EXPECT_FALSE(shared->Active());
    EXPECT_EQ(shared->ProviderName(), QStringLiteral("dspPublic"));
}

// levy_unit has no statement case above but must still fill. all_employees holds one caption more
// than employee_list, whose statement filters out one fixed id.
INSTANTIATE_TEST_SUITE_P(
    Lists, FillLookupListTest,
    ::testing::Values(
        TListCase{QStringLiteral("bru_list"), {QStringLiteral("业务单位一")}},
        TListCase{QStringLiteral("CLIENT_LIST"),
                  {QStringLiteral("甲客户"), QStringLiteral("乙客户"), QStringLiteral("丙客户"),
                   QStringLiteral("丁客户"), QStringLiteral("戊客户")}},
        TListCase{QStringLiteral("our_company_list"), {QStringLiteral("本公司一")}},
        TListCase{QStringLiteral("all_employees"),
                  {QStringLiteral("超级管理员"), QStringLiteral("张三"), QStringLiteral("李四"),
                   QStringLiteral("王五")}},
        TListCase{QStringLiteral("employee_list"),
                  {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}},
        TListCase{QStringLiteral("tax_manager"), {QStringLiteral("专管员甲")}},
        TListCase{QStringLiteral("Sex"), {QStringLiteral("男"), QStringLiteral("女")}},
        TListCase{QStringLiteral("levy_unit"), {QStringLiteral("国税"), QStringLiteral("地税")}},
        TListCase{QStringLiteral("client_region"),
                  {QStringLiteral("华东"), QStringLiteral("江苏"), QStringLiteral("南京"),
                   QStringLiteral("华北")}},
        TListCase{QStringLiteral("no_such_type"), {}}),
    testsupport::CaseNameBy(&TListCase::ListName));

using FillLookupListServerTest = ServerTreeTest;

// An empty name leaves the box untouched, old item and value included. no_such_type, by contrast,
// empties it.
TEST_F(FillLookupListServerTest, EmptyNameLeavesTheComboBoxAsItIs) {
    TKComboBox combo;
    combo.Add(QStringLiteral("旧项"), QStringLiteral("{OLD}"));
    FillLookupList(&combo, QString());
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.ItemInfo(0)->Value, QStringLiteral("{OLD}"));
}

// Values are row ids in both directions. ValueByCaption gives the id behind a caption, and
// SelectByString with the lower-case {h3-e3} still selects 王五, so that lookup ignores case.
TEST_F(FillLookupListServerTest, ValuesAreTheRowIds) {
    TKComboBox combo;
    FillLookupList(&combo, QStringLiteral("employee_list"));
    EXPECT_EQ(combo.ValueByCaption(QStringLiteral("李四")), QStringLiteral("{H3-E2}"));
    combo.SelectByString(QStringLiteral("{h3-e3}"));
    EXPECT_EQ(combo.Text(), QStringLiteral("王五"));
}

} // namespace
