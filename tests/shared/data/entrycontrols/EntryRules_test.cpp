// Which columns get an entry control, of which kind, enabled or not, under
// which name; and the statements of the lookup lists.
#include "EntryTestSupport.h"

#include <gtest/gtest.h>

using namespace entrytest;

namespace {

// Function-local static, so every EntryHasControlTest case shares one mapping, and repeated calls
// only set the same two keys again. The keys are given in lower case, and the "ID" and "Region_ID"
// cases expect them to match regardless of case.
TMappingDesigner &KeyedMapping() {
    static TMappingDesigner mapping;
    mapping.SetPrimaryKey(QStringLiteral("id"));
    mapping.SetForeignKey(QStringLiteral("region_id"));
    return mapping;
}

// Name labels each generated test through PRINT_CASE_BY_NAME and CaseName. Def passes through
// MakeColumn, where an entry of "=" becomes the column's own control name.
struct THasControlCase {
    const char *Name;
    TColumnDef Def;
    bool Expected;
};
PRINT_CASE_BY_NAME(THasControlCase)

class EntryHasControlTest : public ::testing::TestWithParam<THasControlCase> {};

// The column is built on its own and never added to the mapping, so only the mapping's key names
// and the column's three entries decide the result.
TEST_P(EntryHasControlTest, FollowsKeysAndEntries) {
    const auto info = MakeColumn(GetParam().Def);
    EXPECT_EQ(EntryHasControl(KeyedMapping(), *info), GetParam().Expected);
}

// A column has a control only if it is not a key and at least one entry names its control. For
// example, "OnlyDisplayNamesControl" turns Display "=" into "memo", which is enough for true.
// Entries that are a "#" property, a "*" expression, a "$" value or empty never count, as
// "AllEntriesProperties", "ExpressionConstantEmpty" and "AllEntriesEmpty" show.
INSTANTIATE_TEST_SUITE_P(
    Columns, EntryHasControlTest,
    ::testing::Values(
        THasControlCase{"PlainColumn", {QStringLiteral("name")}, true},
        THasControlCase{"PrimaryKeyInOtherCase", {QStringLiteral("ID")}, false},
        THasControlCase{"ForeignKeyInOtherCase", {QStringLiteral("Region_ID")}, false},
        THasControlCase{"AllEntriesProperties",
                        {QStringLiteral("owner"),
                         {},
                         ftString,
                         20,
                         QStringLiteral("#UserId"),
                         QStringLiteral("#UserId"),
                         QStringLiteral("#UserId")},
                        false},
        THasControlCase{"ExpressionConstantEmpty",
                        {QStringLiteral("stamp"),
                         {},
                         ftString,
                         20,
                         QStringLiteral("*getdate()"),
                         QStringLiteral("$1"),
                         QString()},
                        false},
        THasControlCase{"AllEntriesEmpty",
                        {QStringLiteral("memo"), {}, ftString, 20, QString(), QString(), QString()},
                        false},
        THasControlCase{
            "OnlyDisplayNamesControl",
            {QStringLiteral("memo"), {}, ftString, 20, QString(), QString(), QStringLiteral("=")},
            true},
        THasControlCase{"OnlyInsertNamesControl",
                        {QStringLiteral("memo"),
                         {},
                         ftString,
                         20,
                         QStringLiteral("="),
                         QStringLiteral("#UserId"),
                         QString()},
                        true}),
    testsupport::CaseName());

// ReadOnly is applied to a fresh mapping in each case, unlike the shared keyed mapping above, so
// one case's read-only flag cannot leak into the next.
struct TEnabledCase {
    const char *Name;
    TColumnDef Def;
    bool ReadOnly;
    bool Expected;
};
PRINT_CASE_BY_NAME(TEnabledCase)

class EntryEnabledTest : public ::testing::TestWithParam<TEnabledCase> {};

// Enabled needs all of these: the mapping is not read-only, the field or alias is not a
// bookkeeping name, Insert is not a "#" property, and Update is neither a "*" expression nor
// empty.
TEST_P(EntryEnabledTest, FollowsReadOnlyBookkeepingAndEntries) {
    TMappingDesigner mapping;
    mapping.SetReadOnly(GetParam().ReadOnly);
    const auto info = MakeColumn(GetParam().Def);
    EXPECT_EQ(EntryControlEnabled(mapping, *info), GetParam().Expected);
}

// "BookkeepingField" is matched ignoring case ("Create_Date"), and "BookkeepingAlias" by its alias
// alone while its field is "x". "ConstantsKeepItEnabled" shows that "$1" and "$2" do not disable
// the control the way "#UserId", "*getdate()" or an empty Update do.
INSTANTIATE_TEST_SUITE_P(
    Columns, EntryEnabledTest,
    ::testing::Values(
        TEnabledCase{"PlainColumn", {QStringLiteral("name")}, false, true},
        TEnabledCase{"ReadOnlyMapping", {QStringLiteral("name")}, true, false},
        TEnabledCase{"BookkeepingField", {QStringLiteral("Create_Date")}, false, false},
        TEnabledCase{"BookkeepingAlias",
                     {QStringLiteral("x"),
                      {},
                      ftString,
                      20,
                      QStringLiteral("="),
                      QStringLiteral("="),
                      QStringLiteral("="),
                      false,
                      QStringLiteral("modify_user_id")},
                     false,
                     false},
        TEnabledCase{"InsertFromProperty",
                     {QStringLiteral("owner"), {}, ftString, 20, QStringLiteral("#UserId")},
                     false,
                     false},
        TEnabledCase{"UpdateFromExpression",
                     {QStringLiteral("owner"),
                      {},
                      ftString,
                      20,
                      QStringLiteral("="),
                      QStringLiteral("*getdate()")},
                     false,
                     false},
        TEnabledCase{"UpdateEmpty",
                     {QStringLiteral("code"), {}, ftString, 20, QStringLiteral("="), QString()},
                     false,
                     false},
        TEnabledCase{
            "ConstantsKeepItEnabled",
            {QStringLiteral("kind"), {}, ftString, 20, QStringLiteral("$1"), QStringLiteral("$2")},
            false,
            true}),
    testsupport::CaseName());

// Field and Alias are kept apart because the kind rules look at the alias as well as the field, as
// "ModifyUserIdAsAlias" shows.
struct TKindCase {
    const char *Name;
    QString Field;
    QString Alias;
    TFieldType DataType;
    qint32 Size;
    TEntryControlKind Expected;
};
PRINT_CASE_BY_NAME(TKindCase)

class EntryKindTest : public ::testing::TestWithParam<TKindCase> {};

// Alias is set after construction because it is only the ninth constructor argument. Caption,
// entries and the other defaults do not affect the kind.
TEST_P(EntryKindTest, BookkeepingFirstThenTypeThenSize) {
    const TKindCase &c = GetParam();
    TColumnDef def{c.Field, {}, c.DataType, c.Size};
    def.Alias = c.Alias;
    EXPECT_EQ(EntryControlKindOf(*MakeColumn(def)), c.Expected);
}

using enum TEntryControlKind;
// Bookkeeping names win over the type: create_user_id and modify_user_id give ComboBox, and id,
// create_date and modify_date give Edit even when they are GUID or DateTime. After that the type
// decides: boolean gives CheckBox, the four date and time types give DateTimePicker, and GUID
// gives ComboBox. For text the size decides last, so 128 stays Edit and 129 becomes Memo, and a
// wide string of 16 is Edit while one of 2000 is Memo.
INSTANTIATE_TEST_SUITE_P(
    Columns, EntryKindTest,
    ::testing::Values(
        TKindCase{"CreateUserId", QStringLiteral("create_user_id"), {}, ftGuid, 38, ComboBox},
        TKindCase{"ModifyUserIdAsAlias", QStringLiteral("x"), QStringLiteral("MODIFY_USER_ID"),
                  ftString, 10, ComboBox},
        TKindCase{"IdIsEdit", QStringLiteral("id"), {}, ftGuid, 38, Edit},
        TKindCase{"CreateDateIsEdit", QStringLiteral("create_date"), {}, ftDateTime, 8, Edit},
        TKindCase{"ModifyDateIsEdit", QStringLiteral("modify_date"), {}, ftDateTime, 8, Edit},
        TKindCase{"Boolean", QStringLiteral("done"), {}, ftBoolean, 1, CheckBox},
        TKindCase{"Date", QStringLiteral("d"), {}, ftDate, 8, DateTimePicker},
        TKindCase{"Time", QStringLiteral("t"), {}, ftTime, 8, DateTimePicker},
        TKindCase{"DateTime", QStringLiteral("dt"), {}, ftDateTime, 8, DateTimePicker},
        TKindCase{"TimeStamp", QStringLiteral("ts"), {}, ftTimeStamp, 8, DateTimePicker},
        TKindCase{"Guid", QStringLiteral("client_id"), {}, ftGuid, 38, ComboBox},
        TKindCase{"Text128", QStringLiteral("n"), {}, ftString, 128, Edit},
        TKindCase{"Text129", QStringLiteral("n"), {}, ftString, 129, Memo},
        TKindCase{"WideText", QStringLiteral("note"), {}, ftWideString, 16, Edit},
        TKindCase{"LongWideText", QStringLiteral("note"), {}, ftWideString, 2000, Memo},
        TKindCase{"Integer", QStringLiteral("amount"), {}, ftInteger, 4, Edit}),
    testsupport::CaseName());

// The name comes from the alias when there is one, else from the field, lowercased with every
// underscore dropped. For example "a__b" gives "ab", and alias "Create_User_Id" gives
// "createuserid" even though the field is "x".
TEST(EntryControlName, IsThePropertyNameOfAliasElseFieldInLowerCase) {
    const struct {
        QString Field, Alias, Expected;
    } cases[] = {
        {QStringLiteral("client_id"), {}, QStringLiteral("clientid")},
        {QStringLiteral("x"), QStringLiteral("Create_User_Id"), QStringLiteral("createuserid")},
        {QStringLiteral("a__b"), {}, QStringLiteral("ab")},
        {QStringLiteral("Name"), {}, QStringLiteral("name")},
    };
    for (const auto &c : cases) {
        TColumnDef def{c.Field};
        def.Alias = c.Alias;
        // Streaming the field into the failure message identifies which row of the table failed.
        EXPECT_EQ(EntryControlName(*MakeColumn(def)), c.Expected) << c.Field.toStdString();
    }
}

// The fixed list names match in any case ("CLIENT_LIST", "All_Employees"). Any other name becomes
// a getdics call on the lowercased name with single quotes doubled, so "Sex" gives 'sex' and
// "o'brien" gives 'o''brien'. Only employee_list excludes an id, the one held in admin.
TEST(LookupListStatement, FixedListsByNameIgnoringCaseElseDictionary) {
    const QString admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
    const struct {
        QString Name, Expected;
    } cases[] = {
        {QStringLiteral("bru_list"), QStringLiteral("select id,name from getcompanys(3)")},
        {QStringLiteral("CLIENT_LIST"), QStringLiteral("select id,name from getcompanys(1)")},
        {QStringLiteral("our_company_list"), QStringLiteral("select id,name from getcompanys(2)")},
        {QStringLiteral("All_Employees"), QStringLiteral("select id,name from t_employee")},
        {QStringLiteral("employee_list"),
         QStringLiteral("select id,name from t_employee where id <> '") + admin + "'"},
        {QStringLiteral("tax_manager"), QStringLiteral("select id,name from t_manager")},
        {QStringLiteral("Sex"), QStringLiteral("select id,name from getdics('sex')")},
        {QStringLiteral("o'brien"), QStringLiteral("select id,name from getdics('o''brien')")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LookupListStatement(c.Name), c.Expected) << c.Name.toStdString();
}

} // namespace
