/*
 * Checks the SQL text that TMapping and TMappingDesigner build from their column descriptions. It
 * covers select lists with fixed filters and order, insert and update items taken from each
 * column's entries and buffer, key conditions typed by the key column, filters spliced into a
 * finished select, and foreign-key filters built from a mask. Mappings are either loaded from a
 * fixture file or built column by column, and buffers are set before the Generate calls that read
 * them. Refused keys and missing key columns surface as ECmError.
 */
#include "DataTestSupport.h"
#include "Mapping.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace datatest;

namespace {

// A fixed key used both as a buffer and as a key argument; the expected statements show it quoted
// with its braces kept.
const QString Guid = QStringLiteral("{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}");

} // namespace

// Each statement of the fixture mapping is compared as a whole string, so any change in spacing,
// order or quoting fails here.
TEST(SqlGeneratorTest, WorkedExampleComesOutLetterForLetter) {
    TMapping mapping;
    ASSERT_TRUE(mapping.LoadFromFile(fixture(QStringLiteral("Employee.dm"))));
    EXPECT_EQ(mapping.GenerateSelectSql(QString()),
              QStringLiteral("select id,name,create_date from t_employee order by name"));
    // Buffers are addressed by column name and must be set before GenerateAppendSql, which reads
    // them; create_date gets getdate() without any buffer being set.
    mapping.SetBuffers(QStringLiteral("id"), Guid);
    mapping.SetBuffers(QStringLiteral("name"), QStringLiteral("Li"));
    EXPECT_EQ(mapping.GenerateAppendSql(),
              QStringLiteral("insert into t_employee(id,name,create_date) values('%1','Li',"
                             "getdate())")
                  .arg(Guid));
    // Only name appears in the update list: the key column id is not set, and create_date adds no
    // update item in this fixture.
    mapping.SetBuffers(QStringLiteral("name"), QStringLiteral("Wang"));
    EXPECT_EQ(mapping.GenerateUpdateSql(Guid),
              QStringLiteral("update t_employee set name='Wang' where (id='%1')").arg(Guid));
    // Delete needs only the key value; the buffers set above play no part.
    EXPECT_EQ(mapping.GenerateDeleteSql(Guid),
              QStringLiteral("delete from t_employee where (id='%1')").arg(Guid));
}

// One call of InsertFilter: the select as written, the filter, and the text expected back.
struct InsertFilterCase {
    const char *sql;
    const char *filter;
    const char *expected;
};

// Going by these cases, an empty filter returns the select unchanged; otherwise the filter is
// joined with " and " when "where" occurs, in any case, in the text after the last "from", and
// with " where " when it does not. For example, "select a from t where y=2" leaves " t where y=2"
// after its last "from", so the result ends in " and x=1".
TEST(SqlGeneratorTest, InsertFilter) {
    const InsertFilterCase cases[] = {
        {"select a from t", "", "select a from t"},
        {"select a from t", "x=1", "select a from t where x=1"},
        {"select a from t where y=2", "x=1", "select a from t where y=2 and x=1"},
        {"SELECT a FROM t WHERE y=2", "x=1", "SELECT a FROM t WHERE y=2 and x=1"},
        // The only "where" lies in a sub-select before the last "from".
        {"select a,(select b from u where u.id=t.id) as b from t", "x=1",
         "select a,(select b from u where u.id=t.id) as b from t where x=1"},
        // Only the text after the last "from" is searched, so a condition with
        // a sub-select is not seen.
        {"select a from t where id in (select id from u)", "x=1",
         "select a from t where id in (select id from u) where x=1"},
        // Plain substrings: "fromage" is cut at its "from", "nowhere" holds "where".
        {"select fromage from t_nowhere", "x=1", "select fromage from t_nowhere and x=1"},
        {"select 1", "x=1", "select 1 where x=1"},
    };
    // InsertFilter works on its arguments alone, so a mapping with no columns is enough.
    TMapping mapping;
    for (const InsertFilterCase &c : cases) {
        // Names the failing select in the output, since every case runs in one test.
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(mapping.InsertFilter(QString::fromUtf8(c.sql), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.expected));
    }
}

// A column with both an expression and an alias becomes "expression as alias". With an expression
// and no alias, the field name serves as the alias. An alias without an expression is dropped. A
// column with an empty field is left out entirely.
TEST(SqlGeneratorTest, SelectListFiltersAndOrder) {
    TMappingDesigner mapping;
    mapping.SetTableName(QStringLiteral("t_client"));
    addColumn(mapping, QStringLiteral("id"), ftGuid);
    TFieldInfo *region = addColumn(mapping, QStringLiteral("region_id"), ftGuid);
    // Expected in the list as "dbo.getdic(region_id) as region".
    region->Expression = QStringLiteral("dbo.getdic(region_id)");
    region->Alias = QStringLiteral("region");
    TFieldInfo *user = addColumn(mapping, QStringLiteral("create_user_id"), ftGuid);
    // No alias is set, so the list shows "as create_user_id".
    user->Expression = QStringLiteral("dbo.getuser(create_user_id)");
    TFieldInfo *plain = addColumn(mapping, QStringLiteral("name"), ftString);
    plain->Alias = QStringLiteral("ignored");
    // This column is left out of the list even though it has an alias and an expression.
    TFieldInfo *noField = addColumn(mapping, QString(), ftString);
    noField->Alias = QStringLiteral("total");
    noField->Expression = QStringLiteral("count(*)");
    addColumn(mapping, QStringLiteral(" "), ftString); // blanks count as a field

    // The tail "name,  from" comes from the blank field's " " item followed by the space before
    // "from"; the empty-field column adds no item and no comma.
    const QString list =
        QStringLiteral("select id,dbo.getdic(region_id) as region,dbo.getuser(create_user_id) as "
                       "create_user_id,name,  from t_client");
    EXPECT_EQ(mapping.GenerateSelectSql(), list);
    // The fixed filter comes first and the caller's filter is joined to it with " and "; the order
    // field follows after " order by ".
    mapping.SetFixedFilter(QStringLiteral("deleted=0"));
    mapping.SetOrderField(QStringLiteral("name desc"));
    EXPECT_EQ(mapping.GenerateSelectSql(QStringLiteral("region_id='a'")),
              list + QStringLiteral(" where deleted=0 and region_id='a' order by name desc"));
    // Without a caller filter, only the fixed filter stands after " where ".
    EXPECT_EQ(mapping.GenerateSelectSql(),
              list + QStringLiteral(" where deleted=0 order by name desc"));

    // Source "SQL" in any case: the hand-written select, nothing added.
    mapping.SetSource(QStringLiteral("SQL"));
    // With source "SQL" the hand-written select comes back verbatim: the caller's filter, the
    // fixed filter and the order are all ignored.
    mapping.SetSelectSql(QStringLiteral("select * from v_client"));
    EXPECT_EQ(mapping.GenerateSelectSql(QStringLiteral("x=1")),
              QStringLiteral("select * from v_client"));
}

// One entry text and one buffer for column c, with the insert value and the update item they
// should give.
struct ValueSourceCase {
    const char *name;
    TFieldType type;
    const char *entry;
    const char *buffer;
    const char *insertItem; // "" when the column is left out
    const char *updateItem;
};

// From the cases: "$" gives a constant, quoted as the type needs, and "*" gives a raw expression.
// A lone "*", a bare "$" or a blank entry leaves the column out. A plain name takes the buffer
// with quotes doubled, and "#" entries also take the buffer. An empty buffer is left out of the
// insert, but in the update only string types get ''. A boolean "-1" is written as 1.
TEST(SqlGeneratorTest, ValueSourcesInInsertAndUpdate) {
    // Today's date, in the same yyyy-MM-dd form the generator uses for the literal of an empty
    // date key.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const ValueSourceCase cases[] = {
        {"constant integer", ftInteger, "$1", "", "1", "c=1"},
        {"constant string", ftString, "$1", "", "'1'", "c='1'"},
        {"expression", ftDateTime, "*getdate()", "", "getdate()", "c=getdate()"},
        {"lone asterisk", ftString, "*", "x", "", ""},
        {"blank entry", ftString, "   ", "x", "", ""},
        {"buffer text", ftString, "c", "O'Hara", "'O''Hara'", "c='O''Hara'"},
        {"emptied text", ftString, "c", "", "", "c=''"},
        {"emptied date", ftDateTime, "c", "", "", ""},
        {"emptied integer", ftInteger, "c", "", "", ""},
        {"emptied guid", ftGuid, "c", "", "", ""},
        {"emptied wide text", ftWideString, "c", "", "", "c=''"},
        {"property entry", ftGuid, "#UserId", "{A}", "'{A}'", "c='{A}'"},
        {"check box", ftBoolean, "c", "-1", "1", "c=1"},
        {"empty constant", ftInteger, "$", "7", "", ""},
    };
    for (const ValueSourceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mapping for each case, so no buffer or column carries over between cases.
        TMappingDesigner mapping;
        mapping.SetTableName(QStringLiteral("t"));
        // The integer key has no entries, so it never appears in the insert, and it is written
        // unquoted in the condition (id=5).
        addColumn(mapping, QStringLiteral("id"), ftInteger);
        // The same text is passed as both entries, so one entry decides both the insert and the
        // update result.
        TFieldInfo *info = addColumn(mapping, QStringLiteral("c"), c.type,
                                     QString::fromUtf8(c.entry), QString::fromUtf8(c.entry));
        info->Buffer = QString::fromUtf8(c.buffer);
        const QString insertItem = QString::fromUtf8(c.insertItem);
        // When c is left out, the statement is still produced, with empty column and value lists.
        EXPECT_EQ(mapping.GenerateAppendSql(),
                  insertItem.isEmpty()
                      ? QStringLiteral("insert into t() values()")
                      : QStringLiteral("insert into t(c) values(%1)").arg(insertItem));
        EXPECT_EQ(mapping.GenerateUpdateSql(QStringLiteral("5")),
                  QStringLiteral("update t set %1 where (id=5)").arg(c.updateItem));
    }
    // The emptied date in an insert is simply left out; the literal of an
    // empty date (today) only appears when a key is empty.
    TMappingDesigner dated;
    dated.SetTableName(QStringLiteral("t"));
    // A date key given an empty value is written as today's date literal.
    addColumn(dated, QStringLiteral("id"), ftDateTime);
    EXPECT_EQ(dated.GenerateDeleteSql(QString()),
              QStringLiteral("delete from t where (id='%1')").arg(today));
}

TEST(SqlGeneratorTest, PrimaryKeyNeverUpdatedAndTypedInTheCondition) {
    TMappingDesigner mapping;
    mapping.SetTableName(QStringLiteral("t_dept"));
    // Spelled differently from the column "id": the column is still found, and the condition uses
    // this spelling (ID='...').
    mapping.SetPrimaryKey(QStringLiteral("ID"));
    // The key column has an update entry, yet the expected update leaves it out: the primary key
    // is never set by an update.
    TFieldInfo *id = addColumn(mapping, QStringLiteral("id"), ftGuid, QStringLiteral("#NewId"),
                               QStringLiteral("$changed"));
    id->Buffer = Guid;
    TFieldInfo *name = addColumn(mapping, QStringLiteral("name"), ftString, QStringLiteral("name"),
                                 QStringLiteral("name"));
    // Non-ASCII text is carried into the statement unchanged.
    name->Buffer = QStringLiteral("财务部");
    // An empty insert entry keeps modify_date out of the insert, while its update entry adds
    // getdate().
    TFieldInfo *modified = addColumn(mapping, QStringLiteral("modify_date"), ftDateTime, QString(),
                                     QStringLiteral("*getdate()"));
    Q_UNUSED(modified);
    EXPECT_EQ(mapping.GenerateAppendSql(),
              QStringLiteral("insert into t_dept(id,name) values('%1','财务部')").arg(Guid));
    EXPECT_EQ(mapping.GenerateUpdateSql(Guid),
              QStringLiteral("update t_dept set name='财务部',modify_date=getdate() where "
                             "(ID='%1')")
                  .arg(Guid));

    // A key of integer type is not quoted, and a bad integer is refused.
    TMappingDesigner numbered;
    numbered.SetTableName(QStringLiteral("t_n"));
    addColumn(numbered, QStringLiteral("id"), ftInteger);
    // An integer key is checked and written bare, without quotes.
    EXPECT_EQ(numbered.GenerateDeleteSql(QStringLiteral("12")),
              QStringLiteral("delete from t_n where (id=12)"));
    // Text that is not a valid integer is refused with ECmError instead of being placed in the
    // statement.
    EXPECT_THROW(numbered.GenerateDeleteSql(QStringLiteral("1;drop table t_n")), ECmError);

    // Without a column for the primary key no update or delete can be built.
    TMappingDesigner keyless;
    keyless.SetTableName(QStringLiteral("t_k"));
    addColumn(keyless, QStringLiteral("name"), ftString);
    // The only column is name, so nothing matches the primary key and both builders throw.
    EXPECT_THROW(keyless.GenerateUpdateSql(QStringLiteral("1")), ECmError);
    EXPECT_THROW(keyless.GenerateDeleteSql(QStringLiteral("1")), ECmError);
}

// One foreign-key setup, the type of the key column, the value passed, and the filter expected.
struct ForeignCase {
    const char *name;
    const char *foreignKey;
    const char *mask;
    TFieldType type;
    const char *value;
    const char *expected;
};

// From the cases: an empty foreign key gives an empty filter. An empty mask gives "key= value",
// quoted by the column type. A mask holding %value% in any case has the value put in its place,
// and the whole result is lower-cased. A mask with an operator or a lower-case "like" is followed
// by a space and the value. The capital "LIKE" mask falls back to the default form.
TEST(SqlGeneratorTest, ForeignKeyFilterBy) {
    const ForeignCase cases[] = {
        {"no foreign key", "", "x in (%value%)", ftGuid, "{A}", ""},
        {"empty mask", "dept_id", "", ftGuid, "{AB-cd}", "dept_id= '{AB-cd}'"},
        {"integer key", "dept_no", "", ftInteger, "12", "dept_no= 12"},
        {"sub-select mask with placeholder", "dept_id",
         "dept_id IN (select id from t_dept where parent_id=%VALUE%)", ftGuid,
         "{5C9B7C8C-33CC-479F-8374-56A710BBFACF}",
         "dept_id in (select id from t_dept where parent_id='{5c9b7c8c-33cc-479f-8374-"
         "56a710bbfacf}')"},
        {"LIKE in capitals is no mask", "code", "code LIKE", ftString, "01", "code= '01'"},
        {"lower-case like is a mask", "code", "code like", ftString, "01%", "code like '01%'"},
        {"mask with an operator and no placeholder", "dept_id", "parent_id =", ftGuid, "{A}",
         "parent_id = '{A}'"},
        // A value holding an operator does not turn an empty mask into the template.
        {"operator in the value", "name", "", ftString, "a=b", "name= 'a=b'"},
        {"quote in the value", "name", "", ftString, "O'Hara", "name= 'O''Hara'"},
    };
    for (const ForeignCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMappingDesigner mapping;
        mapping.SetForeignKey(QString::fromUtf8(c.foreignKey));
        mapping.SetForeignMask(QString::fromUtf8(c.mask));
        // The key column is added only when one is named; its type decides whether the value is
        // quoted.
        if (*c.foreignKey)
            addColumn(mapping, QString::fromUtf8(c.foreignKey), c.type);
        EXPECT_EQ(mapping.ForeignKeyFilterBy(QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected));
    }
    // A foreign key that names no column of the mapping makes ForeignKeyFilterBy throw.
    TMappingDesigner missing;
    missing.SetForeignKey(QStringLiteral("parent_id"));
    EXPECT_THROW(missing.ForeignKeyFilterBy(QStringLiteral("x")), ECmError);
}
