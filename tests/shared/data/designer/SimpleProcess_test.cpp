// Completion of a mapping's columns from their names: lookup expressions for
// reference columns, the entry names, the bookkeeping columns and the natural
// key taken from the "name" column.
#include "DesignerTestSupport.h"
#include "EntryControls.h"

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// A column before SimpleProcess and the attributes expected after it; Field is checked against the
// field given before.
struct TProcessCase {
    const char *Title;
    TFieldInfo Before;
    // Expected afterwards.
    QString Alias;
    QString Caption;
    QString Expression;
    QString Insert;
    QString Update;
    QString Display;
    qint32 Width;
    bool NotNull;
};
PRINT_CASE_BY(TProcessCase, Title)

// Every column starts with width 80 and stale entries, so that the table also
// shows what is overwritten and what is kept.
TFieldInfo staleColumn(const QString &alias, const QString &field, const QString &caption) {
    // Every attribute that SimpleProcess may write starts with a stale value, so the table shows
    // which ones are replaced.
    return fieldInfo(alias, field, caption, ftString, 0, 80, QStringLiteral("old()"), {},
                     QStringLiteral("oldins"), QStringLiteral("oldupd"), QStringLiteral("olddisp"));
}

// The stale expression, expected wherever a column gets no lookup expression.
const QString Old = QStringLiteral("old()");

class SimpleProcessTest : public ::testing::TestWithParam<TProcessCase> {};

// The natural key is preset, so a name column here only affects NotNull.
TEST_P(SimpleProcessTest, CompletesTheColumn) {
    const TProcessCase &c = GetParam();
    TMappingDesigner mapping;
    mapping.SetNatureKey(QStringLiteral("code"));
    addColumn(mapping, c.Before);
    mapping.SimpleProcess();

    const TFieldInfo &info = *mapping.FieldInfos(0);
    EXPECT_EQ(info.Alias, c.Alias);
    EXPECT_EQ(info.Field, c.Before.Field);
    EXPECT_EQ(info.Caption, c.Caption);
    EXPECT_EQ(info.Expression, c.Expression);
    EXPECT_EQ(info.Insert, c.Insert);
    EXPECT_EQ(info.Update, c.Update);
    EXPECT_EQ(info.Display, c.Display);
    EXPECT_EQ(info.Width, c.Width);
    EXPECT_EQ(info.NotNull, c.NotNull);
    // The entries name the control that the entry dialog generates.
    if (!IsSystemColumn(info.Alias.isEmpty() ? info.Field : info.Alias)) {
        EXPECT_EQ(info.Display, EntryControlName(info));
    }
}

// Going by the rows: a field or alias containing "id", in any case, gets a lookup expression
// (dbo.getuser for the captions named in the titles, dbo.getdic otherwise), and 编号 is removed from
// its caption. Entries are the name lower-cased with underscores removed. The key and bookkeeping
// columns get fixed entries and width 0. A name column becomes NotNull, and a column with no name
// gets empty entries.
const TProcessCase ProcessCases[] = {
    {"PlainColumn",
     staleColumn({}, "remark", "备注"),
     {},
     "备注",
     Old,
     "remark",
     "remark",
     "remark",
     80,
     false},
    {"NumberCaptionOfReferenceLosesNumber", staleColumn({}, "client_id", "客户编号"), "client_id",
     "客户", "dbo.getdic(client_id)", "clientid", "clientid", "clientid", 80, false},
    // The person test looks at the caption before "编号" was removed.
    {"NumberCaptionAfterPersonWordIsADictionary", staleColumn({}, "sales_id", "业务员编号"),
     "sales_id", "业务员", "dbo.getdic(sales_id)", "salesid", "salesid", "salesid", 80, false},
    {"CaptionEndingInYuanIsAUser", staleColumn({}, "manager_id", "客户经理业务员"), "manager_id",
     "客户经理业务员", "dbo.getuser(manager_id)", "managerid", "managerid", "managerid", 80, false},
    {"CaptionEndingInRenIsAUser", staleColumn({}, "handler_id", "经办人"), "handler_id", "经办人",
     "dbo.getuser(handler_id)", "handlerid", "handlerid", "handlerid", 80, false},
    {"CaptionEndingInZheIsAUser", staleColumn({}, "author_id", "作者"), "author_id", "作者",
     "dbo.getuser(author_id)", "authorid", "authorid", "authorid", 80, false},
    {"NumberInsideCaptionRemovedEverywhere", staleColumn({}, "book_id", "编号账簿编号"), "book_id",
     "账簿", "dbo.getdic(book_id)", "bookid", "bookid", "bookid", 80, false},
    {"IdAnywhereInTheName", staleColumn({}, "card_id_no", "证件编号"), "card_id_no", "证件",
     "dbo.getdic(card_id_no)", "cardidno", "cardidno", "cardidno", 80, false},
    {"NameCaseIgnoredFieldKeptAsWritten", staleColumn({}, "Client_ID", "客户"), "Client_ID", "客户",
     "dbo.getdic(Client_ID)", "clientid", "clientid", "clientid", 80, false},
    // The alias names the column; it becomes the field.
    {"AliasWithIdBecomesTheField", staleColumn("dept_id", "dept", "部门"), "dept", "部门",
     "dbo.getdic(dept)", "dept", "dept", "dept", 80, false},
    {"PrimaryKeyColumn",
     staleColumn({}, "id", "编号"),
     {},
     "编号",
     Old,
     "#NewId",
     "#Id",
     "#Id",
     0,
     false},
    {"CreatorGetsLookupAndBookkeeping", staleColumn({}, "create_user_id", "创建人"),
     "create_user_id", "创建人", "dbo.getuser(create_user_id)", "#UserId", "", "createuserid", 0,
     false},
    {"ModifierGetsLookupAndBookkeeping", staleColumn({}, "modify_user_id", "修改人编号"),
     "modify_user_id", "修改人", "dbo.getdic(modify_user_id)", "#UserId", "#UserId", "modifyuserid",
     0, false},
    {"CreationDate",
     staleColumn({}, "create_date", "创建日期"),
     {},
     "创建日期",
     Old,
     "*getdate()",
     "",
     "createdate",
     0,
     false},
    {"ModificationDate",
     staleColumn({}, "MODIFY_DATE", "修改日期"),
     {},
     "修改日期",
     Old,
     "*getdate()",
     "*getdate()",
     "modifydate",
     0,
     false},
    {"NameColumnIsRequired",
     staleColumn({}, "name", "名称"),
     {},
     "名称",
     Old,
     "name",
     "name",
     "name",
     80,
     true},
    // The entries use the name of the control generated for the column (its
    // alias), so that the entered value reaches the statement.
    {"NameByAliasIsRequired", staleColumn("Name", "title", "标题"), "Name", "标题", Old, "name",
     "name", "name", 80, true},
    {"NoNameAtAll", staleColumn({}, {}, "空列"), {}, "空列", Old, "", "", "", 80, false},
};

// Each case is named by its Title.
INSTANTIATE_TEST_SUITE_P(Cases, SimpleProcessTest, ::testing::ValuesIn(ProcessCases),
                         [](const ::testing::TestParamInfo<TProcessCase> &info) {
                             return std::string(info.param.Title);
                         });

// With no natural key set, it comes from the first column whose alias or field is "name": here the
// alias "name" of the second column makes its field "title" the key. Every name column becomes
// NotNull.
TEST(SimpleProcessNatureKeyTest, NameColumnGivesTheNaturalKeyOnlyWhenNoneIsSet) {
    TMappingDesigner fresh;
    addColumn(fresh, staleColumn({}, "code", "代码"));
    addColumn(fresh, staleColumn("name", "title", "标题"));
    addColumn(fresh, staleColumn({}, "name", "名称"));
    fresh.SimpleProcess();
    EXPECT_EQ(fresh.NatureKey(), QStringLiteral("title"));
    EXPECT_TRUE(fresh.FieldInfos(1)->NotNull);
    EXPECT_TRUE(fresh.FieldInfos(2)->NotNull);
    // The code column is not a name column, so it keeps NotNull false.
    EXPECT_FALSE(fresh.FieldInfos(0)->NotNull);

    TMappingDesigner preset;
    preset.SetNatureKey(QStringLiteral("code"));
    addColumn(preset, staleColumn({}, "name", "名称"));
    preset.SimpleProcess();
    // A preset natural key is kept, though the name column still becomes NotNull.
    EXPECT_EQ(preset.NatureKey(), QStringLiteral("code"));
    EXPECT_TRUE(preset.FieldInfos(0)->NotNull);
}

// A second run overwrites hand edits to entries and expression, but a cleared width is not
// restored. The display lists loaded from the file are left as read.
TEST(SimpleProcessRunTest, EveryRunOverwritesAndDisplayListsStay) {
    QTemporaryDir dir;
    TMappingDesigner mapping;
    ASSERT_TRUE(loadMapping(mapping, dir,
                            column({"Field", "client_id", "Caption", "客户编号", "Width", "90"}) +
                                column({"Field", "remark", "Caption", "备注", "Width", "120"})));
    mapping.SimpleProcess();
    TFieldInfo &client = *mapping.FieldInfos(0);
    client.Insert = QStringLiteral("edited");
    client.Expression = QStringLiteral("edited()");
    client.Width = 0;
    mapping.SimpleProcess();
    EXPECT_EQ(client.Insert, QStringLiteral("clientid"));
    EXPECT_EQ(client.Expression, QStringLiteral("dbo.getdic(client_id)"));
    // Widths are only ever cleared, for the bookkeeping columns.
    EXPECT_EQ(client.Width, 0);
    // The lists that list grids use are those of the file.
    EXPECT_EQ(mapping.Captions(),
              QStringList({QStringLiteral("客户编号"), QStringLiteral("备注")}));
    EXPECT_EQ(mapping.Widths(), QList<qint32>({90, 120}));
}

// Without columns, SimpleProcess creates no field list and sets no natural key.
TEST(SimpleProcessRunTest, MappingWithoutColumnsIsLeftAlone) {
    TMappingDesigner mapping;
    mapping.SimpleProcess();
    EXPECT_EQ(mapping.FieldCount(), 0);
    EXPECT_FALSE(mapping.HasFieldList());
    EXPECT_EQ(mapping.NatureKey(), QString());
}

} // namespace
