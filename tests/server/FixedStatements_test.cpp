// The statements that the client programs send, letter for letter, run on a
// freshly seeded database through a real server and return what the windows
// expect from them.
#include "CmAPI.h"
#include "CmClasses.h"
#include "CmErrors.h"
#include "PgCluster.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "dataservice/DataServiceClient.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using testsupport::passwordDigest;

// Id of the seeded super administrator in t_employee. Several statements below also carry it as a
// literal.
const QString Admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
// In RightsManagement this is the isnull fallback: an operation whose parent_id is null compares
// equal to it and drops out, so only operations with a parent get a right row.
const QString Sentinel = QStringLiteral("{6C9DF2A6-F267-4B12-AA33-64DE366B32BF}");
// Provider that open and exec use unless a test names another one.
const QString Public = QStringLiteral("dspPublic");

// Collects the values of one named column as text, row by row. If the packet has no such column,
// each row gives an empty string instead of an error, so the comparison that follows shows the
// mismatch.
QStringList column(const TDataPacket &packet, const QString &name) {
    const int index = packet.columnIndex(name);
    QStringList values;
    for (const TDataRow &row : packet.Rows)
        values << (index < 0 ? QString() : row[index].toString());
    return values;
}

// Every statement runs on both engines: a server per engine for the suite.
class FixedStatementsTest : public ::testing::TestWithParam<const char *> {
protected:
    // Servers live for the whole suite and are deleted only here. The PostgreSQL database named
    // after this process is dropped only if the shared cluster was started.
    static void TearDownTestSuite() {
        for (auto &[engine, server] : FServers)
            delete server;
        FServers.clear();
        if (testsupport::PgCluster::started())
            testsupport::PgCluster::started()->dropDatabase(pgDatabase());
    }
    // The process id in the name keeps test binaries that run at the same time on one cluster from
    // sharing a database.
    static QString pgDatabase() { return QStringLiteral("fixed_%1").arg(::getpid()); }
    // The first test of each engine starts that engine's server, and later tests reuse it. Rows
    // one test writes therefore stay visible to the later tests on that engine. Tests create their
    // own employees, companies and dictionary rows under new ids.
    void SetUp() override {
        const std::string engine = GetParam();
        // The PostgreSQL variant goes through SKIP_WITHOUT_POSTGRESQL before any server is made
        // for it.
        if (engine == "postgresql")
            SKIP_WITHOUT_POSTGRESQL();
        // This is a reference into the map, so a newly made server is stored under its engine at
        // once and found by the next test.
        testsupport::ServerProcess *&server = FServers[engine];
        if (!server) {
            server = new testsupport::ServerProcess;
            // The PostgreSQL configuration is the default one plus Engine and PgConnection server
            // lines. Its DataBase=finance line is rewritten to this process's database name.
            if (engine == "postgresql")
                server->setConfig(testsupport::ServerProcess::withServerLines(
                                      testsupport::ServerProcess::defaultConfig(),
                                      QStringLiteral("Engine=postgresql\nPgConnection=%1")
                                          .arg(testsupport::PgCluster::shared()->connection()))
                                      .replace(QStringLiteral("DataBase=finance"),
                                               QStringLiteral("DataBase=") + pgDatabase()));
            ASSERT_TRUE(server->start()) << server->log().toStdString();
        }
        FServer = server;
        // Each test connects its own client to the shared server.
        FClient.connectTo(FServer->host(), FServer->port());
    }

    TDataPacket open(const QString &sql, const QString &provider = Public) {
        return FClient.open(provider, sql);
    }
    void exec(const QString &sql, const QString &provider = Public) {
        FClient.execute(provider, sql);
    }
    // Gives the first column of the first row as text, or an empty string when the statement
    // returns no rows.
    QString scalar(const QString &sql) {
        const TDataPacket packet = open(sql);
        return packet.Rows.isEmpty() ? QString() : packet.Rows[0][0].toString();
    }
    // A new employee in a new department; returns its id.
    QString addEmployee(const QString &name) {
        // The department is written first because the employee row points at it through
        // department_id. It is a t_dic row of the 'department' type, named 部门 plus the employee's
        // name.
        const QString department = NewGuidText();
        exec(QStringLiteral("insert into t_dic(id, type_id, name) select '%1', id, '部门%2' from "
                            "t_dic_type where code = 'department'")
                 .arg(department, name));
        const QString id = NewGuidText();
        // The new employee gets the digest of password "1", activated 0 and sys_user 1. These are
        // the values the login query in LoginLogoutAndTheSuperAdministrator requires, so the
        // employee can log in with "1".
        exec(QStringLiteral(
                 "insert into t_employee(id, name, pwd, activated, sys_user, department_id) "
                 "values('%1', '%2', '%3', 0, 1, '%4')")
                 .arg(id, name, passwordDigest(QStringLiteral("1")), department));
        return id;
    }
    QString addCompany(int kind, const QString &name) {
        const QString id = NewGuidText();
        // kind goes into the statement unquoted, as a number; getcompanys(kind) lists companies by
        // it later.
        exec(QStringLiteral("insert into t_company(id, kind, name) values('%1', %2, '%3')")
                 .arg(id)
                 .arg(kind)
                 .arg(name));
        return id;
    }

    static inline std::map<std::string, testsupport::ServerProcess *> FServers;
    testsupport::ServerProcess *FServer = nullptr;
    TDataServiceClient FClient;
};

TEST_P(FixedStatementsTest, LoginLogoutAndTheSuperAdministrator) {
    // Login accepts only a matching name and password digest with activated = 0 and sys_user = 1.
    const QString login =
        QStringLiteral("select id from t_employee where name = '%1' and pwd = '%2' "
                       "and activated = 0 and sys_user = 1");
    const TDataPacket row =
        open(login.arg(QStringLiteral("超级管理员"), passwordDigest(QStringLiteral("1"))));
    ASSERT_EQ(row.Rows.size(), 1);
    // The id is trimmed before it is compared with Admin.
    EXPECT_EQ(row.Rows[0][0].toString().trimmed(), Admin);
    EXPECT_TRUE(open(login.arg(QStringLiteral("超级管理员"), passwordDigest(QStringLiteral("2"))))
                    .Rows.isEmpty());

    const QString user = addEmployee(QStringLiteral("张三"));
    EXPECT_EQ(
        open(login.arg(QStringLiteral("张三"), passwordDigest(QStringLiteral("1")))).Rows.size(),
        1);
    // Setting activated to 1 makes the same login return no row. Setting it back to 0 lets the
    // user in again.
    exec(QStringLiteral("update t_employee set activated = 1 where id = '%1'").arg(user));
    EXPECT_TRUE(open(login.arg(QStringLiteral("张三"), passwordDigest(QStringLiteral("1"))))
                    .Rows.isEmpty());
    exec(QStringLiteral("update t_employee set activated = 0 where id = '%1'").arg(user));
    EXPECT_EQ(
        open(login.arg(QStringLiteral("张三"), passwordDigest(QStringLiteral("1")))).Rows.size(),
        1);
}

TEST_P(FixedStatementsTest, MenusAndRightsOfTheSuperAdministrator) {
    const TDataPacket menus =
        open(QStringLiteral("select id,code,name,parent_id from getmenus('%1') order by ordering")
                 .arg(Admin));
    const QStringList codes = column(menus, QStringLiteral("code"));
    // Every module the client knows has a menu row, but for the help group's
    // items, which the client adds itself.
    QStringList modules = KnownModuleCodes;
    // The help, home and about modules have no menu rows. What remains must be 27 codes, each
    // present in getmenus' answer.
    for (const char *own : {"help", "home", "about"})
        modules.removeAll(QString::fromLatin1(own));
    ASSERT_EQ(modules.size(), 27);
    for (const QString &code : modules)
        EXPECT_TRUE(codes.contains(code)) << code.toStdString();
    // Every module hangs under a group that comes before it.
    const QStringList ids = column(menus, QStringLiteral("id"));
    const QStringList parents = column(menus, QStringLiteral("parent_id"));
    int groups = 0;
    // A row with an empty parent_id counts as a group. Any other row's parent must appear at a
    // smaller index, so ordering by "ordering" always lists a group before its modules.
    for (int i = 0; i < ids.size(); ++i) {
        if (parents[i].isEmpty()) {
            ++groups;
            continue;
        }
        const int parent = ids.indexOf(parents[i]);
        EXPECT_GE(parent, 0);
        EXPECT_LT(parent, i);
    }
    // Five groups, and the rows are exactly the modules plus the groups, so getmenus returns
    // nothing else.
    EXPECT_EQ(groups, 5);
    EXPECT_EQ(ids.size(), modules.size() + groups);

    const TDataPacket rights =
        open(QStringLiteral("select code, operation_right from rights_of_user('%1')").arg(Admin));
    EXPECT_EQ(rights.Rows.size(), modules.size());
    // 63 is 1+2+4+8+16+32, all six low bits set, for every module of the super administrator.
    for (const TDataRow &row : rights.Rows)
        EXPECT_EQ(row[1].toInt(), 63) << row[0].toString().toStdString();

    // A user without roles sees no menus and holds no rights.
    const QString user = addEmployee(QStringLiteral("无权限"));
    // A user with no role links gets neither menu rows nor right rows.
    EXPECT_TRUE(
        open(QStringLiteral("select id,code,name,parent_id from getmenus('%1') order by ordering")
                 .arg(user))
            .Rows.isEmpty());
    EXPECT_TRUE(
        open(QStringLiteral("select code, operation_right from rights_of_user('%1')").arg(user))
            .Rows.isEmpty());
}

TEST_P(FixedStatementsTest, ActivityLog) {
    // Log lines are written through dspLog with newid() and getdate().
    exec(QStringLiteral("insert into t_log(id,activity,log_date) values(newid(),'%1',getdate())")
             .arg(QStringLiteral("超级管理员 登录系统")),
         QStringLiteral("dspLog"));
    const TDataPacket rows = open(QStringLiteral("select id, activity, log_date from t_log"));
    ASSERT_GE(rows.Rows.size(), 1);
    const QString id = rows.Rows[0][0].toString();
    exec(QStringLiteral("delete from t_log where id = '%1'").arg(id), QStringLiteral("dspLog"));
    EXPECT_TRUE(
        open(QStringLiteral("select id from t_log where id = '%1'").arg(id)).Rows.isEmpty());

    // ClearBy with the start of tomorrow on the server's day scale removes
    // lines dated later today as well; ClearBy with yesterday keeps them.
    exec(QStringLiteral("insert into t_log(id,activity,log_date) values(newid(),'a',getdate())"),
         QStringLiteral("dspLog"));
    // The day count since 1900-01-01 is the scale these deletes compare log_date with. With today
    // as day N, "<= N-1" leaves a line written today (value at least N), while "<= N+1" removes it
    // (value between N and N+1).
    const qint64 today = QDate(1900, 1, 1).daysTo(QDate::currentDate());
    exec(QString::asprintf("delete from t_log where log_date <= %.2f", double(today - 1)),
         QStringLiteral("dspLog"));
    // Passing needs only some line to remain, and the line just written today is one.
    EXPECT_FALSE(open(QStringLiteral("select id from t_log")).Rows.isEmpty());
    exec(QString::asprintf("delete from t_log where log_date <= %.2f", double(today + 1)),
         QStringLiteral("dspLog"));
    EXPECT_TRUE(open(QStringLiteral("select id from t_log")).Rows.isEmpty());
}

TEST_P(FixedStatementsTest, LookupListsAndTrees) {
    const QString region = NewGuidText();
    const QString subRegion = NewGuidText();
    // The child sorts before its parent by name: the function still answers
    // parents first.
    exec(QStringLiteral(
             "insert into t_dic(id, type_id, name) select '%1', id, '城区' from t_dic_type "
             "where code = 'client_region'")
             .arg(region));
    exec(QStringLiteral(
             "insert into t_dic(id, type_id, name, parent_id) select '%1', id, '城东', '%2' "
             "from t_dic_type where code = 'client_region'")
             .arg(subRegion, region));
    const QString client = addCompany(1, QStringLiteral("甲公司"));
    exec(QStringLiteral("update t_company set region_id = '%1' where id = '%2'")
             .arg(subRegion, client));
    addCompany(2, QStringLiteral("本公司"));
    addCompany(3, QStringLiteral("银行"));

    // The dictionary comes back as 城区 then 城东, parent before child, even though the child was
    // inserted after the parent.
    const TDataPacket regions = open(QStringLiteral("select id,name,parent_id from getdics('%1')")
                                         .arg(QStringLiteral("client_region")));
    EXPECT_EQ(column(regions, QStringLiteral("name")),
              (QStringList{QStringLiteral("城区"), QStringLiteral("城东")}));
    // region_id is aliased to parent_id as the tree expects. The answer is a single row whose
    // parent is the sub-region.
    EXPECT_EQ(
        column(open(QStringLiteral("select id,name,region_id as parent_id from getcompanys(%1)")
                        .arg(1)),
               QStringLiteral("parent_id")),
        QStringList{subRegion});
    EXPECT_EQ(
        column(open(QStringLiteral("select id,name from getcompanys(2)")), QStringLiteral("name")),
        QStringList{QStringLiteral("本公司")});
    EXPECT_EQ(
        column(open(QStringLiteral("select id,name from getcompanys(3)")), QStringLiteral("name")),
        QStringList{QStringLiteral("银行")});
    // The dbo. prefix is accepted, and the sex dictionary answers 男 before 女.
    EXPECT_EQ(column(open(QStringLiteral("select id,name from dbo.getdics('sex')")),
                     QStringLiteral("name")),
              (QStringList{QStringLiteral("男"), QStringLiteral("女")}));
    // An unknown dictionary type gives an empty answer, not an error.
    EXPECT_TRUE(open(QStringLiteral("select id,name from getdics('no_such_type')")).Rows.isEmpty());
    EXPECT_TRUE(open(QStringLiteral("select id,name from t_manager")).Columns.size() == 2);

    const QString user = addEmployee(QStringLiteral("李四"));
    EXPECT_TRUE(column(open(QStringLiteral("select id,name from t_employee")), QStringLiteral("id"))
                    .contains(Admin));
    const TDataPacket employees = open(QStringLiteral(
        "select id,name from t_employee where id <> '{5C9B7C8C-33CC-479F-8374-56A710BBFACF}'"));
    EXPECT_FALSE(column(employees, QStringLiteral("id")).contains(Admin));
    EXPECT_TRUE(column(employees, QStringLiteral("id")).contains(user));
    // Every employee except the super administrator has a department, so the tree has no row
    // without a parent.
    const TDataPacket tree =
        open(QStringLiteral("select id,name,department_id as parent_id from t_employee where id <> "
                            "'{5C9B7C8C-33CC-479F-8374-56A710BBFACF}'"));
    EXPECT_FALSE(column(tree, QStringLiteral("parent_id")).contains(QString()));
    EXPECT_FALSE(open(QStringLiteral("select id,name,parent_id from getdics('%1')")
                          .arg(QStringLiteral("department")))
                     .Rows.isEmpty());

    // The list covers enabled types except the four names in the statement. 性别 must be filtered
    // out, and the four names in the loop must remain.
    const TDataPacket types =
        open(QStringLiteral("select id,name from t_dic_type where enabled = 1 and name not "
                            "in('性别','联系方式','征收单位','税务密码类型')"));
    const QStringList typeNames = column(types, QStringLiteral("name"));
    EXPECT_FALSE(typeNames.contains(QStringLiteral("性别")));
    for (const char *name : {"客户区域", "业务单位区域", "本公司区域", "部门"})
        EXPECT_TRUE(typeNames.contains(QString::fromUtf8(name))) << name;
}

TEST_P(FixedStatementsTest, BusinessWindows) {
    const QString client = addCompany(1, QStringLiteral("乙公司"));
    const QString type =
        scalar(QStringLiteral("select id from t_dic where code = 'tax_pwd_type_1'"));
    QStringList passwords;
    // Three valid passwords are created for one client and type, and the first is then invalidated
    // on its own.
    for (int i = 0; i < 3; ++i) {
        passwords << NewGuidText();
        exec(QStringLiteral("insert into t_tax_pwd(id, client_id, type_id, pwd, is_invalid) "
                            "values('%1', '%2', '%3', 'AB12', 0)")
                 .arg(passwords.last(), client, type));
    }
    exec(QStringLiteral("update t_tax_pwd set is_invalid = 1 where id = '%1'").arg(passwords[0]));
    const TDataPacket pair =
        open(QStringLiteral("select client_id,type_id from t_tax_pwd where id = '%1'")
                 .arg(passwords[2]));
    ASSERT_EQ(pair.Rows.size(), 1);
    // This update marks as invalid every other password of the same client and type, leaving only
    // passwords[2] valid. The client and type come from that row, trimmed.
    exec(QStringLiteral(
             "update t_tax_pwd set is_invalid = 1,modify_user_id = '%1',modify_date = getdate() "
             "where client_id = '%2' and type_id = '%3' and id <> '%4'")
             .arg(Admin, pair.Rows[0][0].toString().trimmed(), pair.Rows[0][1].toString().trimmed(),
                  passwords[2]));
    // The rows are ordered by is_invalid, so false sorts first. Row 0 must be the one password
    // still valid, and the last row must be invalid.
    const TDataPacket states =
        open(QStringLiteral(
                 "select id, is_invalid from t_tax_pwd where client_id = '%1' order by is_invalid")
                 .arg(client));
    ASSERT_EQ(states.Rows.size(), 3);
    EXPECT_EQ(states.Rows[0][0].toString(), passwords[2]);
    EXPECT_EQ(states.Rows[0][1], QVariant(false));
    EXPECT_EQ(states.Rows[2][1], QVariant(true));

    // Confirming a transfer and returning a material set one flag of the row.
    const auto expectFlagSet = [&](const QString &table, const QString &flag, const QString &id) {
        exec(QStringLiteral("update %1 set %2 = 1,modify_user_id = '%3',modify_date = getdate() "
                            "where id = '%4'")
                 .arg(table, flag, Admin, id));
        EXPECT_EQ(scalar(QStringLiteral("select %1 from %2 where id = '%3'").arg(flag, table, id)),
                  QStringLiteral("true"))
            << table.toStdString();
    };
    const QString transfer = NewGuidText();
    exec(QStringLiteral("insert into t_transfer(id, create_user_id) values('%1', '%2')")
             .arg(transfer, Admin));
    expectFlagSet(QStringLiteral("t_transfer"), QStringLiteral("is_confirm"), transfer);

    const QString material = NewGuidText();
    exec(
        QStringLiteral("insert into t_material(id, client_id, name) values('%1', '%2', '营业执照')")
            .arg(material, client));
    expectFlagSet(QStringLiteral("t_material"), QStringLiteral("is_return"), material);

    const QString accountant = addEmployee(QStringLiteral("会计王"));
    // Built by concatenation rather than arg, so no placeholder replacement runs over the ids.
    exec(QStringLiteral("update t_company set accountant_id = '") + accountant +
         QStringLiteral("' where id = '") + client + QStringLiteral("'"));
    // dbo.getuser turns the accountant's employee id into the employee's name.
    EXPECT_EQ(
        scalar(QStringLiteral("select dbo.getuser(accountant_id) from t_company where id = '%1'")
                   .arg(client)),
        QStringLiteral("会计王"));

    // Consultations and complaints go through the same insert and the same finishing update.
    for (const char *table : {"t_consultation", "t_complaint"}) {
        const QString id = NewGuidText();
        exec(QStringLiteral("insert into %1(id, client_id) values('%2', '%3')")
                 .arg(QString::fromLatin1(table), id, client));
        exec(QStringLiteral("update %1 set finished = 1 where id = '")
                 .arg(QString::fromLatin1(table)) +
             id + QStringLiteral("'"));
        EXPECT_EQ(scalar(QStringLiteral("select finished from %1 where id = '%2'")
                             .arg(QString::fromLatin1(table), id)),
                  QStringLiteral("true"));
    }
}

TEST_P(FixedStatementsTest, RightsManagement) {
    const QString user = addEmployee(QStringLiteral("王五"));
    const QString role = NewGuidText();
    exec(QStringLiteral("insert into t_role(id, name) values('%1', '会计')").arg(role));
    const QString manager = QStringLiteral("dspRightManager");
    // t_role is joined with the one user row without a join condition, so the user gets a disabled
    // link to every role. The count that follows must equal the number of roles.
    exec(QStringLiteral(
             "insert into t_user_role(user_id,role_id,enabled,id,create_user_id,modify_user_id) "
             "select u.id,r.id,0,newid(),'%1','%2' from t_employee u,t_role r where u.id='%3'")
             .arg(Admin, Admin, user),
         manager);
    const int roles = scalar(QStringLiteral("select count(*) from t_role")).toInt();
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from t_user_role where user_id = '%1' and enabled = 0")
                         .arg(user))
                  .toInt(),
              roles);
    // Only the link to the new role is enabled.
    exec(QStringLiteral(
             "update t_user_role set enabled=%1,modify_user_id = '%2',modify_date=getdate() "
             "where user_id='%3' and role_id='%4'")
             .arg(1)
             .arg(Admin, user, role),
         manager);

    // The role gets one right row, set to 0, for each operation with a parent_id; there are 27
    // such rows, as many as the modules.
    exec(QStringLiteral(
             "insert into t_role_operation(role_id,operation_id,operation_right,create_user_id,"
             "modify_user_id,id) select r.id,o.id,0,'%1','%2',newid() from t_role r,t_operation o "
             "where r.id='%3' and isnull(o.parent_id, '%4') <> '%4'")
             .arg(Admin, Admin, role, Sentinel),
         manager);
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_role_operation where role_id = '%1'").arg(role))
            .toInt(),
        27);
    const QString clientOperation =
        scalar(QStringLiteral("select id from t_operation where code = 'client'"));
    // 49 is 32+16+1. Through the enabled role the user must hold exactly this value for the client
    // module.
    exec(QStringLiteral("update t_role_operation set operation_right=%1,modify_user_id = '%2',"
                        "modify_date=getdate() where role_id='%3' and operation_id='%4'")
             .arg(49)
             .arg(Admin, role, clientOperation),
         manager);
    const TDataPacket rights =
        open(QStringLiteral("select code, operation_right from rights_of_user('%1')").arg(user));
    const int client = column(rights, QStringLiteral("code")).indexOf(QStringLiteral("client"));
    ASSERT_GE(client, 0);
    EXPECT_EQ(rights.Rows[client][1].toInt(), 49);
    const TDataPacket menus =
        open(QStringLiteral("select id,code,name,parent_id from getmenus('%1') order by ordering")
                 .arg(user));
    // Only the client module and its group appear in the user's menus.
    EXPECT_EQ(column(menus, QStringLiteral("code")),
              (QStringList{QStringLiteral("group_client"), QStringLiteral("client")}));

    // A role the user holds is refused; once released, deleting the role takes
    // its disabled links and its rights with it.
    EXPECT_TRUE(testsupport::errorOf([&] {
                    // The delete fails while the user holds the role enabled, with an error that
                    // mentions COLUMN REFERENCE.
                    exec(QStringLiteral("delete from t_role where id = '%1'").arg(role));
                }).contains(QStringLiteral("COLUMN REFERENCE")));
    exec(QStringLiteral("update t_user_role set enabled=0 where user_id='%1' and role_id='%2'")
             .arg(user, role),
         manager);
    // Once the link is disabled, deleting the role removes its links and its rights, and both
    // counts drop to 0.
    exec(QStringLiteral("delete from t_role where id = '%1'").arg(role));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from t_user_role where role_id = '%1'").arg(role))
            .toInt(),
        0);
    EXPECT_EQ(
        scalar(
            QStringLiteral("select count(*) from t_role_operation where role_id = '%1'").arg(role))
            .toInt(),
        0);
}

TEST_P(FixedStatementsTest, UserManagerAndPasswordChange) {
    const QString user = addEmployee(QStringLiteral("赵六"));
    const TDataPacket users =
        open(QStringLiteral("select id,name,activated,sys_user from t_employee"));
    // activated and sys_user arrive typed as booleans.
    EXPECT_EQ(users.Columns[2].DataType, int(ftBoolean));
    EXPECT_EQ(users.Columns[3].DataType, int(ftBoolean));
    // The client writes -1 for true. The check below requires both columns to read as 1
    // afterwards.
    exec(QStringLiteral("update t_employee set sys_user = %1 where id='%2'")
             .arg(QStringLiteral("-1"), user));
    exec(QStringLiteral("update t_employee set activated = %1 where id='%2'")
             .arg(QStringLiteral("-1"), user));
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from t_employee where id = '%1' and sys_user = 1 and "
                         "activated = 1")
                         .arg(user))
                  .toInt(),
              1);
    exec(QStringLiteral("update t_employee set activated = %1 where id='%2'")
             .arg(QStringLiteral("0"), user));
    // The password is changed and then set back to the digest of "1", which the last check
    // expects.
    exec(QStringLiteral("update t_employee set pwd = '%1' where id = '%2'")
             .arg(passwordDigest(QStringLiteral("secret")), user));
    exec(QStringLiteral("update t_employee set pwd='%1' where id='%2'")
             .arg(passwordDigest(QStringLiteral("1")), user));
    EXPECT_EQ(scalar(QStringLiteral("select pwd from t_employee where id = '%1'").arg(user)),
              passwordDigest(QStringLiteral("1")));
}

TEST_P(FixedStatementsTest, LiteralsStayUnchangedAndReferencesAreGuarded) {
    // The text looks like function calls and keywords and holds a quote. SqlValueText quotes it as
    // a string, and it must come back unchanged.
    const QString text = QStringLiteral("isnull(a, b) 和 dbo.getuser(x) + 'q' top 5");
    exec(QStringLiteral("insert into t_log(id,activity,log_date) values(newid(),%1,getdate())")
             .arg(SqlValueText(text, ftString)));
    EXPECT_EQ(scalar(QStringLiteral("select activity from t_log where activity like 'isnull(%'")),
              text);

    // The department of a fresh employee is in use, so deleting it must fail with a "column
    // reference" message in any letter case.
    const QString department =
        scalar(QStringLiteral("select department_id from t_employee where id = '%1'")
                   .arg(addEmployee(QStringLiteral("钱七"))));
    try {
        exec(QStringLiteral("delete from t_dic where (id='%1')").arg(department));
        FAIL() << "a department in use was deleted";
    } catch (const ECmError &error) {
        EXPECT_TRUE(error.message().toLower().contains(QStringLiteral("column reference")))
            << error.message().toStdString();
    }
    // The client still answers after the refused statement.
    EXPECT_EQ(FClient.echoString(QStringLiteral("usable")), QStringLiteral("usable"));
}

// Each test is named by its engine, sqlite or postgresql.
INSTANTIATE_TEST_SUITE_P(Engines, FixedStatementsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

} // namespace
