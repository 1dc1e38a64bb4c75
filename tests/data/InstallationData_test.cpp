// The installation data of data/: every shipped mapping file passes the
// mapping check and is in the writer's normal form, its provider is served,
// the module catalogue names registered window classes and existing mapping
// files, and every generated SELECT runs on a freshly created database.
#include "CmClasses.h"
#include "CmErrors.h"
#include "DataTestSupport.h"
#include "KTreeView.h"
#include "Mapping.h"
#include "MappingCheck.h"
#include "MappingDesigner.h"

#include <QFileInfo>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace datatest;

// The 22 list-window modules of the main window's known codes.
const QStringList CatalogueCodes =
    QStringLiteral("client employee business_related_units our_company dictionary tax_manager "
                   "tax_password consultation transfer change books material collect tax_detail "
                   "license_deadline scope return_visit complaint complaint_process "
                   "service_supervise contact_enterprise contact_employee")
        .split(QLatin1Char(' '));
// The menu entries the main window handles itself and that the menu rows list.
const QStringList MenuBuiltIns = {QStringLiteral("modify_password"), QStringLiteral("user_manager"),
                                  QStringLiteral("right"), QStringLiteral("layoutsmith"),
                                  QStringLiteral("system_log")};
// The window classes a catalogue module may name. Each module's ClassName must be one of these.
const QStringList WindowClasses = {
    QStringLiteral("TFrmCustomSort"),   QStringLiteral("TFrmCustomOneToMany"),
    QStringLiteral("TFrmTaxPwd"),       QStringLiteral("TFrmTransfer"),
    QStringLiteral("TFrmMaterial"),     QStringLiteral("TFrmBooks"),
    QStringLiteral("TFrmConsultation"), QStringLiteral("TFrmComplaintProcess")};
// Master-detail windows: they handle no opentable, showtree or loaddictionarytypes.
const QStringList MasterDetailClasses = {QStringLiteral("TFrmCustomOneToMany"),
                                         QStringLiteral("TFrmTransfer")};
// Mapping files that no catalogue script names but the common windows load.
// EveryShippedMappingFileIsUsed counts them as used alongside the script files.
const QStringList CommonLibraryFiles = {QStringLiteral("Role.dm"), QStringLiteral("Operation.dm"),
                                        QStringLiteral("UserRole.dm"),
                                        QStringLiteral("RoleRight.dm"), QStringLiteral("Log.dm")};
// The names allowed in a script after its first entry, compared in lower case.
const QStringList ScriptCommands = {QStringLiteral("adddetailtable"),
                                    QStringLiteral("loadclient"),
                                    QStringLiteral("loadbru"),
                                    QStringLiteral("loadourcompany"),
                                    QStringLiteral("loademployee"),
                                    QStringLiteral("loaddictionary"),
                                    QStringLiteral("loaddictionarytypes"),
                                    QStringLiteral("addnode"),
                                    QStringLiteral("showtree"),
                                    QStringLiteral("opentable")};

// Path of the catalogue that TModuleManager::LoadInfo reads.
QString managerFile() {
    return dataDir() + QStringLiteral("Manager.xml");
}

// The mapping files a module's script names (its own first, then the details).
QStringList scriptFiles(const TModuleInfo &module) {
    // Entry names are matched case-insensitively. Each matching entry's Param is a file name
    // relative to Profiles/, and the list keeps the script's order, so the first element is the
    // module's own mapping.
    QStringList files;
    for (const TModulePropInfo &item : module.Properties) {
        const QString name = item.Name.toLower();
        if (name == QLatin1String("mappingfile") || name == QLatin1String("adddetailtable"))
            files << item.Param;
    }
    return files;
}

// A linear search that returns the first field whose caption is exactly equal, or nullptr when
// none matches.
const TFieldInfo *columnByCaption(const TMapping &mapping, const QString &caption) {
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        if (mapping.FieldInfos(i)->Caption == caption)
            return mapping.FieldInfos(i);
    }
    return nullptr;
}

// ---------------------------------------------------------------- each mapping file

class ShippedMappingTest : public ::testing::TestWithParam<TMappingCase> {
protected:
    // The test parameter holds only the bare file name that mappingFiles lists, so the Profiles/
    // folder is prefixed here.
    QString path() const { return profilesDir() + GetParam().Name; }
};

TEST_P(ShippedMappingTest, PassesTheMappingCheck) {
    // CheckMappingFile returns a list of problems, so an empty list means the file passes.
    EXPECT_EQ(CheckMappingFile(path()), QStringList());
}

// The file must start with a gb2312 XML declaration. It is then loaded into the designer and saved
// again. Byte-for-byte equality shows the shipped file already has the exact layout the designer
// writes, so saving it from the designer changes nothing.
TEST_P(ShippedMappingTest, IsGb2312InTheWritersNormalForm) {
    const QByteArray bytes = testsupport::readFile(path());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
    TMappingDesigner mapping;
    ASSERT_TRUE(mapping.LoadFromFile(path()));
    EXPECT_EQ(mapping.SaveToBytes(), bytes);
}

// Each mapping needs a caption, a table, and the primary key "id" present as a field. Its provider
// must be one listed under [ServerProviders] in the shipped config.ini.
TEST_P(ShippedMappingTest, NamesAServedProviderAndAKeyedTable) {
    const auto mapping = loadMapping(GetParam().Name);
    EXPECT_FALSE(mapping->Caption().isEmpty());
    EXPECT_FALSE(mapping->TableName().isEmpty());
    EXPECT_EQ(mapping->PrimaryKey(), QStringLiteral("id"));
    EXPECT_TRUE(mapping->FieldExists(mapping->PrimaryKey()));
    EXPECT_TRUE(shippedProviders().contains(mapping->ProviderName()))
        << mapping->ProviderName().toStdString();
}

// The editor reads a record with "select *" and takes every column by its
// alias: in a mapping that is edited an alias must name a table column, so it
// is empty or the field itself.
TEST_P(ShippedMappingTest, EditableColumnsAreReadBackUnderTheirOwnName) {
    // Read-only mappings are skipped, as are fields without a Field or without an Alias. Alias and
    // field are compared case-insensitively.
    const auto mapping = loadMapping(GetParam().Name);
    for (int i = 0; i < mapping->FieldCount(); ++i) {
        const TFieldInfo &info = *mapping->FieldInfos(i);
        if (!mapping->ReadOnly() && !info.Field.isEmpty() && !info.Alias.isEmpty()) {
            EXPECT_EQ(info.Alias.toLower(), info.Field.toLower()) << info.Caption.toStdString();
        }
    }
}

// Creates one test instance for each .dm file found in Profiles/ when the tests are registered,
// named after the file by CaseName. A new file gets its own cases with no change here.
INSTANTIATE_TEST_SUITE_P(Files, ShippedMappingTest, ::testing::ValuesIn(mappingCases()),
                         testsupport::CaseName());

// ---------------------------------------------------------------- the catalogue

class CatalogueTest : public ::testing::Test {
protected:
    // Each test gets a freshly loaded catalogue.
    void SetUp() override { Manager.LoadInfo(managerFile()); }
    TModuleManager Manager;
};

// The sorted codes must equal CatalogueCodes, so a missing module and an extra module both fail.
// Each module also needs a class name from WindowClasses and a non-empty description.
TEST_F(CatalogueTest, HoldsTheListWindowModulesWithRegisteredClasses) {
    QStringList codes;
    for (int i = 0; i < Manager.ModuleCount(); ++i) {
        const TModuleInfo &module = Manager.ModuleInfos(i);
        codes << module.Code;
        EXPECT_TRUE(WindowClasses.contains(module.ClassName)) << module.Code.toStdString();
        EXPECT_FALSE(module.Description.isEmpty()) << module.Code.toStdString();
    }
    QStringList expected = CatalogueCodes;
    expected.sort();
    codes.sort();
    EXPECT_EQ(codes, expected);
}

// Each code must give its window class through ClassNameBy. "CLIENT" is given in capitals, so the
// lookup must match codes regardless of letter case.
TEST_F(CatalogueTest, BusinessModulesAreServedByTheirWindows) {
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("tax_password"), QStringLiteral("TFrmTaxPwd")},
        {QStringLiteral("transfer"), QStringLiteral("TFrmTransfer")},
        {QStringLiteral("material"), QStringLiteral("TFrmMaterial")},
        {QStringLiteral("books"), QStringLiteral("TFrmBooks")},
        {QStringLiteral("consultation"), QStringLiteral("TFrmConsultation")},
        {QStringLiteral("complaint_process"), QStringLiteral("TFrmComplaintProcess")},
        {QStringLiteral("CLIENT"), QStringLiteral("TFrmCustomOneToMany")},
        {QStringLiteral("dictionary"), QStringLiteral("TFrmCustomSort")},
    };
    for (const auto &[code, className] : cases)
        EXPECT_EQ(Manager.ClassNameBy(code), className) << code.toStdString();
}

// Every script sets the mapping file first, names existing files only, fills
// a category tree and uses only commands its window class answers.
TEST_F(CatalogueTest, ScriptsSetAnExistingMappingFileAndFillATree) {
    // The first entry must be the MappingFile property, spelled exactly. All later entries must be
    // commands from ScriptCommands. Master-detail classes may not use the three commands they do
    // not handle, and other classes may not add detail tables. A module counts as filling its tree
    // if any command starts with "load" or is "addnode".
    for (int i = 0; i < Manager.ModuleCount(); ++i) {
        const TModuleInfo &module = Manager.ModuleInfos(i);
        SCOPED_TRACE(module.Code.toStdString());
        ASSERT_FALSE(module.Properties.isEmpty());
        const TModulePropInfo &first = module.Properties.first();
        EXPECT_EQ(first.Typ.toLower(), QStringLiteral("property"));
        EXPECT_EQ(first.Name, QStringLiteral("MappingFile"));
        for (const QString &file : scriptFiles(module)) {
            // Names must be plain files under Profiles/: they may not contain a colon, and each
            // must exist there.
            EXPECT_FALSE(file.contains(QLatin1Char(':')));
            EXPECT_TRUE(QFileInfo::exists(profilesDir() + file)) << file.toStdString();
        }
        bool fillsTree = false;
        for (const TModulePropInfo &item : module.Properties.mid(1)) {
            EXPECT_EQ(item.Typ.toLower(), QStringLiteral("command"));
            const QString name = item.Name.toLower();
            EXPECT_TRUE(ScriptCommands.contains(name)) << name.toStdString();
            fillsTree = fillsTree || name.startsWith(QLatin1String("load")) ||
                        name == QLatin1String("addnode");
            if (MasterDetailClasses.contains(module.ClassName)) {
                EXPECT_FALSE(name == QLatin1String("opentable") ||
                             name == QLatin1String("showtree") ||
                             name == QLatin1String("loaddictionarytypes"))
                    << name.toStdString();
            } else {
                EXPECT_NE(name, QStringLiteral("adddetailtable"));
            }
        }
        EXPECT_TRUE(fillsTree);
    }
}

// Category "0" of the consultation, complaint-handling and hand-over windows
// is where records are marked: the node exists, and the mapping's foreign key
// is the yes/no column that the category selects.
TEST_F(CatalogueTest, StatusWindowsHaveTheOpenCategoryOnTheirCheckColumn) {
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("consultation"), QStringLiteral("finished")},
        {QStringLiteral("complaint_process"), QStringLiteral("finished")},
        {QStringLiteral("transfer"), QStringLiteral("is_confirm")},
    };
    for (const auto &[code, column] : cases) {
        SCOPED_TRACE(code.toStdString());
        const TModuleInfo *module = Manager.FindModule(code);
        ASSERT_NE(module, nullptr);
        bool openNode = false;
        // An addnode parameter carries the node's value after its first '#'. section('#', 1) takes
        // everything after it, so a parameter "Open#0" yields "0".
        for (const TModulePropInfo &item : module->Properties)
            openNode = openNode || (item.Name.toLower() == QLatin1String("addnode") &&
                                    item.Param.section(QLatin1Char('#'), 1) == QLatin1String("0"));
        EXPECT_TRUE(openNode);
        // The first script file is the module's own mapping, because scriptFiles keeps script
        // order.
        const auto mapping = loadMapping(scriptFiles(*module).first());
        EXPECT_EQ(mapping->ForeignKey(), column);
        EXPECT_TRUE(mapping->FieldInfoBy(column)->Check);
        // The filter for category "0" is the column followed by "= 0" with no space before the
        // sign, for example "finished= 0".
        EXPECT_EQ(mapping->ForeignKeyFilterBy(QStringLiteral("0")), column + QStringLiteral("= 0"));
    }
}

// The columns the business windows look up by caption or name.
TEST_F(CatalogueTest, BusinessWindowsFindTheirColumns) {
    struct TColumnCase {
        QString File;
        QString Caption;
        QString Field;
        bool Check;
    };
    const QList<TColumnCase> cases = {
        {QStringLiteral("TaxPwd.dm"), QStringLiteral("密码"), QStringLiteral("pwd"), false},
        {QStringLiteral("Material.dm"), QStringLiteral("归还"), QStringLiteral("is_return"), true},
        {QStringLiteral("Books.dm"), QStringLiteral("会计"), QStringLiteral("accountant_id"),
         false},
        {QStringLiteral("Consultation.dm"), QStringLiteral("已跟进"), QStringLiteral("finished"),
         true},
        {QStringLiteral("ComplaintProcess.dm"), QStringLiteral("已办结"),
         QStringLiteral("finished"), true},
        {QStringLiteral("Transfer.dm"), QStringLiteral("已确认"), QStringLiteral("is_confirm"),
         true},
    };
    // Each caption must resolve to the expected table field and check flag, have a positive width,
    // and be among the captions the mapping lists.
    for (const TColumnCase &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        const auto mapping = loadMapping(c.File);
        const TFieldInfo *info = columnByCaption(*mapping, c.Caption);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Field, c.Field);
        EXPECT_EQ(info->Check, c.Check);
        EXPECT_GT(info->Width, 0);
        EXPECT_TRUE(mapping->Captions().contains(c.Caption));
    }
    // The hand-over window compares the creator's name with the user's name.
    const auto transfer = loadMapping(QStringLiteral("Transfer.dm"));
    EXPECT_EQ(transfer->FieldInfoBy(QStringLiteral("create_user_id"))->Expression,
              QStringLiteral("dbo.getuser(create_user_id)"));
    // The account sets are changed only through the accountant combo.
    EXPECT_TRUE(loadMapping(QStringLiteral("Books.dm"))->ReadOnly());
}

// The rights window and the log viewer: check columns by caption, foreign
// keys, the natural key of the roles, the log's columns.
TEST_F(CatalogueTest, CommonLibraryMappingsGiveWhatTheirWindowsUse) {
    struct TCommonCase {
        QString File;
        QString Table;
        QString ForeignKey;
        QStringList Checks;
        QStringList Columns;
    };
    const QList<TCommonCase> cases = {
        {QStringLiteral("Role.dm"),
         QStringLiteral("t_role"),
         QString(),
         {QStringLiteral("包含")},
         {QStringLiteral("id"), QStringLiteral("name")}},
        {QStringLiteral("Operation.dm"),
         QStringLiteral("t_operation"),
         QString(),
         {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
          QStringLiteral("导出")},
         {QStringLiteral("id"), QStringLiteral("parent_id")}},
        {QStringLiteral("UserRole.dm"),
         QStringLiteral("t_user_role"),
         QStringLiteral("user_id"),
         {},
         {QStringLiteral("role_id"), QStringLiteral("enabled")}},
        {QStringLiteral("RoleRight.dm"),
         QStringLiteral("t_role_operation"),
         QStringLiteral("role_id"),
         {},
         {QStringLiteral("operation_id"), QStringLiteral("operation_right")}},
        {QStringLiteral("Log.dm"),
         QStringLiteral("t_log"),
         QString(),
         {},
         {QStringLiteral("activity"), QStringLiteral("log_date")}},
    };
    // For each common mapping, the test checks the table and the foreign key, where empty means
    // none. Each check caption must sit at a position that IsCheckPosition reports, and each named
    // column must be present under its own field with no expression.
    for (const TCommonCase &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        const auto mapping = loadMapping(c.File);
        EXPECT_EQ(mapping->TableName(), c.Table);
        EXPECT_EQ(mapping->ForeignKey(), c.ForeignKey);
        for (const QString &caption : c.Checks) {
            // indexOf gives -1 for a missing caption. The ASSERT stops there, before
            // IsCheckPosition is asked about -1.
            const int position = int(mapping->Captions().indexOf(caption));
            ASSERT_GE(position, 0) << caption.toStdString();
            EXPECT_TRUE(mapping->IsCheckPosition(position)) << caption.toStdString();
        }
        for (const QString &column : c.Columns) {
            // Read from the dataset by name, so never behind an expression.
            ASSERT_GE(mapping->IndexOf(column), 0) << column.toStdString();
            const TFieldInfo *info = mapping->FieldInfoBy(column);
            EXPECT_EQ(info->Field, column);
            EXPECT_TRUE(info->Expression.isEmpty()) << column.toStdString();
        }
    }
    EXPECT_EQ(loadMapping(QStringLiteral("Role.dm"))->NatureKey(), QStringLiteral("name"));
    // Only the enabled links tick a role's "包含".
    EXPECT_EQ(loadMapping(QStringLiteral("UserRole.dm"))->FixedFilter(),
              QStringLiteral("enabled = 1"));
}

// Profiles/ holds exactly the files the catalogue and the common library use.
TEST_F(CatalogueTest, EveryShippedMappingFileIsUsed) {
    // Starts from the common files, adds every module's script files, and compares the result as
    // sets with the files in Profiles/. An unused file and a missing file both fail, while order
    // and repeats do not matter.
    QSet<QString> used(CommonLibraryFiles.cbegin(), CommonLibraryFiles.cend());
    for (int i = 0; i < Manager.ModuleCount(); ++i) {
        const QStringList files = scriptFiles(Manager.ModuleInfos(i));
        used.unite(QSet<QString>(files.cbegin(), files.cend()));
    }
    const QStringList shipped = mappingFiles();
    EXPECT_EQ(QSet<QString>(shipped.cbegin(), shipped.cend()), used);
}

TEST_F(CatalogueTest, LayoutDesignerTreeShowsEveryModulesMapping) {
    // BuildLayoutsmithTree adds one top-level node per catalogue module, with children for the
    // detail mappings. The expected 5 is the sum 3 + 1 + 1 noted on that line.
    TKTreeView tree;
    Manager.BuildLayoutsmithTree(&tree);
    EXPECT_EQ(tree.topLevelItemCount(), int(CatalogueCodes.size()));
    int details = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        details += tree.topLevelItem(i)->childCount();
    EXPECT_EQ(details, 5); // client 3, employee 1, transfer 1
}

// QTextBrowser renders the page. Its plain text must hold the three headings and no '<', because a
// '<' would mean markup was shown as text.
TEST(ShippedPages, TheStartPageRendersInATextBrowser) {
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(dataDir() + QStringLiteral("Start.html")));
    const QString text = browser.toPlainText();
    for (const QString &heading :
         {QStringLiteral("系统简介"), QStringLiteral("功能一览"), QStringLiteral("快速上手")})
        EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('<')));
}

// Reads both pages as raw UTF-8. Each must declare utf-8, carry the system's title, and contain
// every module description from the catalogue, so a new module also needs a mention in both pages.
TEST(ShippedPages, StartPageAndHelpAreChineseHtmlNamingEveryModule) {
    TModuleManager manager;
    manager.LoadInfo(managerFile());
    for (const QString &name : {QStringLiteral("Start.html"), QStringLiteral("help.html")}) {
        SCOPED_TRACE(name.toStdString());
        const QString page = QString::fromUtf8(testsupport::readFile(dataDir() + name));
        ASSERT_FALSE(page.isEmpty());
        EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        EXPECT_TRUE(page.contains(QStringLiteral("财务客户管理系统")));
        for (int i = 0; i < manager.ModuleCount(); ++i)
            EXPECT_TRUE(page.contains(manager.ModuleInfos(i).Description))
                << manager.ModuleInfos(i).Description.toStdString();
    }
}

// ---------------------------------------------------------------- on a new database

class FreshDatabaseTest : public ShippedServerTest {};

// A wrong table or column name, or a provider the server lacks, fails here:
// the plain select, and the select a category (or master row) restricts.
TEST_F(FreshDatabaseTest, EveryGeneratedSelectRuns) {
    // Each mapping gets its plain select. A mapping with a foreign key also gets a filtered
    // select: a yes/no key is filtered with "0", and any other key with the Admin id. The select
    // only has to run, not return rows.
    for (const QString &file : mappingFiles()) {
        SCOPED_TRACE(file.toStdString());
        const auto mapping = loadMapping(file);
        QStringList statements = {mapping->GenerateSelectSql()};
        if (!mapping->ForeignKey().isEmpty()) {
            const bool check = mapping->FieldInfoBy(mapping->ForeignKey())->Check;
            statements << mapping->GenerateSelectSql(
                mapping->ForeignKeyFilterBy(check ? QStringLiteral("0") : Admin));
        }
        for (const QString &sql : statements) {
            // errorOf gives the error text of the call, which must be empty. On failure the SQL
            // and the error are printed together.
            const QString error =
                testsupport::errorOf([&] { Client.open(mapping->ProviderName(), sql); });
            EXPECT_TRUE(error.isEmpty()) << sql.toStdString() << "\n" << error.toStdString();
        }
    }
}

// A reference column's combo is filled from the lookup list its Sort names:
// one of the fixed lists or a dictionary type of the new database.
TEST_F(FreshDatabaseTest, EveryLookupListExists) {
    // Lists that are not dictionary types. Any other Sort must be a code in t_dic_type of the new
    // database.
    const QStringList fixedLists = {
        QStringLiteral("bru_list"),         QStringLiteral("client_list"),
        QStringLiteral("our_company_list"), QStringLiteral("all_employees"),
        QStringLiteral("employee_list"),    QStringLiteral("tax_manager")};
    const QStringList types = columnValues(
        Client.open(QStringLiteral("dspPublic"), QStringLiteral("select code from t_dic_type")),
        QStringLiteral("code"));
    // Counts the fields with a Sort, so the test fails if no mapping uses a lookup at all.
    int lists = 0;
    for (const QString &file : mappingFiles()) {
        const auto mapping = loadMapping(file);
        for (int i = 0; i < mapping->FieldCount(); ++i) {
            const TFieldInfo &info = *mapping->FieldInfos(i);
            if (info.Sort.isEmpty())
                continue;
            ++lists;
            EXPECT_TRUE(fixedLists.contains(info.Sort) || types.contains(info.Sort))
                << file.toStdString() << ": " << info.Sort.toStdString();
            // Every lookup field must be of type ftGuid.
            EXPECT_EQ(info.DataType, ftGuid)
                << file.toStdString() << ": " << info.Field.toStdString();
        }
    }
    EXPECT_GT(lists, 0);
}

// The menu rows: every list module and the system entries, each under a group,
// all visible to the super administrator.
TEST_F(FreshDatabaseTest, MenuRowsListEveryModuleInAGroup) {
    // Asks getmenus for the rows the Admin id may see, in menu order.
    const TDataPacket menus = Client.open(
        QStringLiteral("dspPublic"),
        QStringLiteral("select id,code,name,parent_id from getmenus('%1') order by ordering")
            .arg(Admin));
    const QStringList codes = columnValues(menus, QStringLiteral("code"));
    const QStringList parents = columnValues(menus, QStringLiteral("parent_id"));
    const QStringList ids = columnValues(menus, QStringLiteral("id"));
    QStringList entries;
    // Rows with an empty parent are the groups and are skipped. Every other row must point at an
    // id in the same result, and together their codes must be exactly the catalogue codes plus the
    // built-in entries.
    for (int i = 0; i < codes.size(); ++i) {
        if (parents[i].isEmpty())
            continue;
        entries << codes[i];
        EXPECT_TRUE(ids.contains(parents[i])) << codes[i].toStdString();
    }
    QStringList expected = CatalogueCodes + MenuBuiltIns;
    expected.sort();
    entries.sort();
    EXPECT_EQ(entries, expected);
}

// New employees can log in with the default password once they are made
// system users; the password reset of the user manager gives the same.
TEST_F(FreshDatabaseTest, NewEmployeesStartWithTheDefaultPassword) {
    // Inserts an employee with only an id and a name. The stored password must then be the digest
    // of "1" and sys_user must be false, so these values come from the database's defaults.
    const QString id = NewGuidText();
    Client.execute(QStringLiteral("dspEmployee"),
                   QStringLiteral("insert into t_employee(id,name) values(%1,%2)")
                       .arg(QuotedStr(id), QuotedStr(QStringLiteral("新同事"))));
    const TDataPacket row = Client.open(
        QStringLiteral("dspPublic"),
        QStringLiteral("select pwd, sys_user from t_employee where id = %1").arg(QuotedStr(id)));
    ASSERT_EQ(row.Rows.size(), 1);
    EXPECT_EQ(row.Rows[0][0].toString(), testsupport::passwordDigest(QStringLiteral("1")));
    EXPECT_FALSE(row.Rows[0][1].toBool());
}

// The rights window links an employee without enabled roles to every role
// each time it is selected; pairs that exist already are not doubled.
TEST_F(FreshDatabaseTest, TheRightsWindowLinksEveryRoleOnce) {
    const QString user = NewGuidText();
    Client.execute(QStringLiteral("dspPublic"),
                   QStringLiteral("insert into t_employee(id,name) values(%1,%2)")
                       .arg(QuotedStr(user), QuotedStr(QStringLiteral("王会计"))));
    // Links the user to every role with enabled set to 0. Running it three times stands for three
    // selections in the rights window. The link count must then equal the number of roles, so the
    // repeats must leave each pair single.
    const QString link =
        QStringLiteral("insert into t_user_role(user_id,role_id,enabled,id,create_user_id,"
                       "modify_user_id) select u.id,r.id,0,newid(),'%1','%2' from t_employee "
                       "u,t_role r where u.id='%3'")
            .arg(Admin, Admin, user);
    for (int selection = 0; selection < 3; ++selection)
        Client.execute(QStringLiteral("dspRightManager"), link);
    const auto count = [&](const QString &sql) {
        return Client.open(QStringLiteral("dspPublic"), sql).Rows.value(0).value(0).toInt();
    };
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_user_role where user_id = %1")
                        .arg(QuotedStr(user))),
              count(QStringLiteral("select count(*) from t_role")));
}

// A row that others still use is refused with the reference error the table
// component turns into its note; a hand-over takes its own detail rows along.
TEST_F(FreshDatabaseTest, RowsInUseAreRefusedAndOwnDetailsGoAlong) {
    // Creates a client, a tax password and a hand-over detail that both refer to it, and the
    // hand-over that owns the detail, all in one batch.
    const QString client = NewGuidText();
    const QString transfer = NewGuidText();
    const QString run =
        QStringLiteral(
            "insert into t_company(id,kind,name) values(%1,1,%2);"
            "insert into t_tax_pwd(id,client_id,pwd) values(newid(),%1,'0A0B');"
            "insert into t_transfer(id,title,is_confirm) values(%3,%4,0);"
            "insert into t_transfer_detail(id,transfer_id,client_id) values(newid(),%3,%1);")
            .arg(QuotedStr(client), QuotedStr(QStringLiteral("测试客户有限公司")),
                 QuotedStr(transfer), QuotedStr(QStringLiteral("交接")));
    Client.execute(QStringLiteral("dspPublic"), run);
    // Deleting the client that is still referenced, through dspCompany, must fail with an error
    // whose text contains "column reference" in any letter case.
    const QString refused = testsupport::errorOf([&] {
        Client.execute(
            QStringLiteral("dspCompany"),
            QStringLiteral("delete from t_company where (id=%1)").arg(QuotedStr(client)));
    });
    EXPECT_TRUE(refused.toLower().contains(QStringLiteral("column reference")))
        << refused.toStdString();
    // Deleting the hand-over through dspTransfer must succeed and remove its detail row with it,
    // leaving zero details for that hand-over id.
    Client.execute(QStringLiteral("dspTransfer"),
                   QStringLiteral("delete from t_transfer where (id=%1)").arg(QuotedStr(transfer)));
    EXPECT_EQ(Client
                  .open(QStringLiteral("dspPublic"),
                        QStringLiteral("select count(*) from t_transfer_detail where "
                                       "transfer_id = %1")
                            .arg(QuotedStr(transfer)))
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              0);
}

} // namespace
