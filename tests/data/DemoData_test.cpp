// finance-demo on a freshly created database: it loads a few hundred records
// that every module window can show, and a second run changes nothing.
#include "CmClasses.h"
#include "DataTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace datatest;

// The provider through which every count and ad-hoc select in these tests is sent.
const QString Public = QStringLiteral("dspPublic");

// Outcome of one finance-demo run. ExitCode stays -1 when the run times out or does not end
// normally, so such a run fails every exit-code check.
struct TRunResult {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// Runs finance-demo against the server.
TRunResult runDemo(const testsupport::ServerProcess &server) {
    QProcess process;
    process.start(testsupport::binDir() + QStringLiteral("/finance-demo"),
                  {QStringLiteral("--host"), server.host(), QStringLiteral("--port"),
                   QString::number(server.port())});
    TRunResult result;
    // Waits at most 120000 ms, which is two minutes. On timeout the default result with -1 and
    // empty texts is returned, and no output is read.
    if (!process.waitForFinished(120000))
        return result;
    // A crashed process has no meaningful exit code, so it is reported as -1 as well.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Both streams are read only after the process has finished. The first test looks for the
    // per-table count line in Output, and the other tests look in Errors.
    result.Output = QString::fromUtf8(process.readAllStandardOutput());
    result.Errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The demo is loaded only once, in SetUpTestSuite, so all tests share one loaded database and the
// First result. The test that runs the demo again depends on that first load having happened.
class DemoDataTest : public ShippedServerTest {
protected:
    static void SetUpTestSuite() {
        ShippedServerTest::SetUpTestSuite();
        // The demo runs only when a server object exists. Otherwise First stays null, and SetUp
        // then stops every test.
        if (Server)
            First = new TRunResult(runDemo(*Server));
    }
    static void TearDownTestSuite() {
        delete First;
        First = nullptr;
        ShippedServerTest::TearDownTestSuite();
    }
    // Every test needs a successful first load. A failed run stops each test and attaches the
    // demo's stderr.
    void SetUp() override {
        ShippedServerTest::SetUp();
        ASSERT_NE(First, nullptr);
        ASSERT_EQ(First->ExitCode, 0) << First->Errors.toStdString();
    }

    // Returns the first cell of the first row as an integer, or -1 when no row comes back. That
    // way a missing result fails any lower bound of zero or more.
    int count(const QString &sql) {
        const TDataPacket packet = Client.open(Public, sql);
        return packet.Rows.isEmpty() ? -1 : packet.Rows[0][0].toInt();
    }

    // Result of the suite's single demo run. The suite allocates it and deletes it in
    // TearDownTestSuite.
    inline static TRunResult *First = nullptr;
};

// Each case bounds a count from both sides. Equal bounds demand an exact number, while tax
// passwords, valid tax passwords and hand-over details may fall within a range. The zero-bound
// cases require getdic and getuser to resolve every reference. The run's output must report 72
// companies, which is the sum of the three kind counts: 60 + 2 + 10.
TEST_F(DemoDataTest, LoadsAFewHundredRecordsIntoEveryRegister) {
    struct TCountCase {
        const char *Sql;
        int Least;
        int Most;
    };
    const TCountCase cases[] = {
        {"select count(*) from t_company where kind = 1", 60, 60},
        {"select count(*) from t_company where kind = 2", 2, 2},
        {"select count(*) from t_company where kind = 3", 10, 10},
        {"select count(*) from t_employee", 24, 24},
        {"select count(*) from t_manager", 8, 8},
        {"select count(*) from t_tax_pwd", 30, 90},
        {"select count(*) from t_consultation", 40, 40},
        {"select count(*) from t_complaint", 12, 12},
        {"select count(*) from t_transfer", 8, 8},
        {"select count(*) from t_transfer_detail", 16, 32},
        {"select count(*) from t_material", 25, 25},
        {"select count(*) from t_change", 15, 15},
        {"select count(*) from t_collect", 60, 60},
        {"select count(*) from t_tax_detail", 80, 80},
        {"select count(*) from t_license_deadline", 40, 40},
        {"select count(*) from t_scope", 60, 60},
        {"select count(*) from t_return_visit", 30, 30},
        {"select count(*) from t_service_supervise", 20, 20},
        {"select count(*) from t_contact_enterprise", 120, 120},
        {"select count(*) from t_contact_employee", 46, 46},
        {"select count(*) from t_role", 3, 3},
        // Every client has a region, an industry and its scope; account sets
        // have an accountant; every employee but the administrator a department.
        {"select count(*) from t_company where kind = 1 and (getdic(region_id) is null or "
         "getdic(industry_id) is null)",
         0, 0},
        {"select count(*) from t_company where books_no is not null and getuser(accountant_id) "
         "is null",
         0, 0},
        {"select count(*) from t_employee where department_id is null", 1, 1},
        {"select count(*) from t_tax_pwd where is_invalid = 0", 30, 60},
        {"select count(*) from t_log where activity = '装入了演示数据'", 1, 1},
    };
    for (const TCountCase &c : cases) {
        const int n = count(QString::fromUtf8(c.Sql));
        EXPECT_GE(n, c.Least) << c.Sql;
        EXPECT_LE(n, c.Most) << c.Sql;
    }
    EXPECT_TRUE(First->Output.contains(QStringLiteral("t_company\t72")))
        << First->Output.toStdString();
}

// Tax passwords are stored scrambled, as the tax-password window expects.
TEST_F(DemoDataTest, TaxPasswordsAreStoredScrambled) {
    // Every stored value is passed through CryptText with the arguments written here. The result
    // must be six characters long and differ from what is stored, so no password is kept as its
    // plain text.
    const QStringList stored = columnValues(
        Client.open(Public, QStringLiteral("select pwd from t_tax_pwd")), QStringLiteral("pwd"));
    // With an empty table the loop would check nothing.
    ASSERT_FALSE(stored.isEmpty());
    for (const QString &pwd : stored) {
        const QString plain = CryptText(pwd, QString(), 1);
        EXPECT_EQ(plain.size(), 6) << pwd.toStdString();
        EXPECT_NE(plain, pwd);
    }
}

// A demo accountant logs in with the default password and sees the modules
// of its role.
TEST_F(DemoDataTest, DemoStaffHoldRolesWithRights) {
    // Takes any user with an enabled link to the 会计 role. If there is none, Rows.value(0).value(0)
    // gives an empty string instead of failing, and the next assertion catches that.
    const QString accountant =
        Client
            .open(Public, QStringLiteral("select u.user_id from t_user_role u join "
                                         "t_role r on r.id = u.role_id where r.name "
                                         "= '会计' and u.enabled = 1"))
            .Rows.value(0)
            .value(0)
            .toString();
    ASSERT_FALSE(accountant.isEmpty());
    // Exactly one row must match: the accountant must be a system user whose stored password is
    // the digest of "1".
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_employee where id = %1 and sys_user = 1 "
                                   "and pwd = %2")
                        .arg(QuotedStr(accountant),
                             QuotedStr(testsupport::passwordDigest(QStringLiteral("1"))))),
              1);
    // The menu codes that getmenus returns for the accountant must include the role's modules and
    // the password change, but not the rights entry.
    const QStringList menus = columnValues(
        Client.open(Public,
                    QStringLiteral("select code from getmenus(%1)").arg(QuotedStr(accountant))),
        QStringLiteral("code"));
    for (const QString &code : {QStringLiteral("books"), QStringLiteral("tax_password"),
                                QStringLiteral("client"), QStringLiteral("modify_password")})
        EXPECT_TRUE(menus.contains(code)) << code.toStdString();
    EXPECT_FALSE(menus.contains(QStringLiteral("right")));
}

// Every module window shows rows: its select, restricted to a category value
// taken from the data, is not empty.
TEST_F(DemoDataTest, EveryModuleShowsRowsInSomeCategory) {
    // Loads the shipped catalogue. For each mapping file that a module's script names, it runs the
    // select built from that mapping, restricted the way a category would restrict it.
    TModuleManager manager;
    manager.LoadInfo(dataDir() + QStringLiteral("Manager.xml"));
    ASSERT_GT(manager.ModuleCount(), 0);
    for (int i = 0; i < manager.ModuleCount(); ++i) {
        const TModuleInfo &module = manager.ModuleInfos(i);
        SCOPED_TRACE(module.Code.toStdString());
        for (const TModulePropInfo &item : module.Properties) {
            const QString name = item.Name.toLower();
            if (name != QLatin1String("mappingfile") && name != QLatin1String("adddetailtable"))
                continue;
            const auto mapping = loadMapping(item.Param);
            QString filter;
            // For a mapping with a foreign key, one non-null key value is taken from the table,
            // within the fixed filter when there is one. That value then filters the select.
            if (!mapping->ForeignKey().isEmpty()) {
                QString condition = QStringLiteral("%1 is not null").arg(mapping->ForeignKey());
                if (!mapping->FixedFilter().isEmpty())
                    condition = mapping->FixedFilter() + QStringLiteral(" and ") + condition;
                const QString value =
                    Client
                        .open(Public, mapping->InsertFilter(
                                          QStringLiteral("select %1 from %2")
                                              .arg(mapping->ForeignKey(), mapping->TableName()),
                                          condition))
                        .Rows.value(0)
                        .value(0)
                        .toString();
                ASSERT_FALSE(value.isEmpty()) << item.Param.toStdString();
                // A yes/no key is filtered by "1" or "0". A stored "true" or "1" maps to "1", and
                // anything else, "false" for example, maps to "0". Any other key is filtered by
                // the value itself.
                const bool check = mapping->FieldInfoBy(mapping->ForeignKey())->Check;
                filter = mapping->ForeignKeyFilterBy(
                    check ? (value == QLatin1String("true") || value == QLatin1String("1")
                                 ? QStringLiteral("1")
                                 : QStringLiteral("0"))
                          : value);
            }
            // Without a foreign key the filter stays empty, and the mapping's plain select is run.
            const TDataPacket rows =
                Client.open(mapping->ProviderName(), mapping->GenerateSelectSql(filter));
            EXPECT_FALSE(rows.Rows.isEmpty()) << item.Param.toStdString();
        }
    }
}

// Runs the demo again on the already loaded database. The run must exit with code 3 and say in
// stderr that nothing was changed. The company count and the single demo log entry must stay as
// they were.
TEST_F(DemoDataTest, ASecondRunIsRefusedAndChangesNothing) {
    const int before = count(QStringLiteral("select count(*) from t_company"));
    const TRunResult second = runDemo(*Server);
    EXPECT_EQ(second.ExitCode, 3);
    EXPECT_TRUE(second.Errors.contains(QStringLiteral("未作任何更改")))
        << second.Errors.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_company")), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_log where activity = '装入了演示数据'")),
              1);
}

// A load that fails half-way leaves the database as it was: here the table of
// the business scopes is missing, so the rows before it go too.
TEST(DemoDataLoad, AFailedLoadLeavesNothingBehind) {
    // Uses a server of its own instead of the suite's, because the test drops a table.
    testsupport::ServerProcess server;
    useShippedConfig(server);
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    TDataServiceClient client;
    client.connectTo(server.host(), server.port());
    // Unlike DemoDataTest::count, an empty result gives 0 here, because value() returns a
    // default-constructed value for a missing index.
    const auto count = [&](const QString &sql) {
        return client.open(Public, sql).Rows.value(0).value(0).toInt();
    };
    // The dictionary rows exist before the load. Their count is kept to show that the failed run
    // leaves them untouched.
    const int dictionary = count(QStringLiteral("select count(*) from t_dic"));
    client.execute(Public, QStringLiteral("drop table t_scope"));

    const TRunResult run = runDemo(server);
    // The failure is marked by exit code 1 and an error text naming t_scope. After it there are no
    // companies, the dictionary count is unchanged, and only one employee row is left.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("t_scope"))) << run.Errors.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_dic")), dictionary);
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_company")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_employee")), 1);
}

} // namespace
