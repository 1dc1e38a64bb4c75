// Lookup lists in the generated combo boxes: on a stand-in server and on the
// seeded database of a real one.
#include "ClientConnection.h"
#include "CmErrors.h"
#include "EntryTestSupport.h"
#include "KLabelControls.h"
#include "ServerProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace entrytest;

namespace {

// A server stub that records each OpenCommand as "provider: statement" and answers every query
// with the same Rows packet. ExecuteCommand does nothing.
class TRecordingServer : public TRemoteServer {
public:
    TDataPacket OpenCommand(const QString &provider, const QString &commandText) override {
        Statements.append(provider + QStringLiteral(": ") + commandText);
        return Rows;
    }
    void ExecuteCommand(const QString &, const QString &) override {}

    QStringList Statements;
    TDataPacket Rows;
};

// The combo starts with an old item to show it is cleared, and the padded " {M} " and " 男 " show
// that both ids and names are trimmed.
TEST(FillLookupList, ClearsAndAddsTrimmedNamesAndIds) {
    TRecordingServer server;
    server.Rows.Columns = {{QStringLiteral("id"), ftGuid}, {QStringLiteral("name"), ftString}};
    server.Rows.Rows = {{QStringLiteral(" {M} "), QStringLiteral(" 男 ")},
                        {QStringLiteral("{F}"), QStringLiteral("女")}};
    TClientDataSet dataSet;
    dataSet.SetRemoteServer(&server);
    dataSet.SetProviderName(QStringLiteral("dspPublic"));
    TKComboBox combo;
    combo.Add(QStringLiteral("旧项"), QStringLiteral("{OLD}"));

    // "Sex" becomes the getdics('sex') statement sent through the provider "dspPublic". The first
    // row ends up selected and the data set is left inactive.
    FillLookupList(&combo, QStringLiteral("Sex"), &dataSet);
    EXPECT_EQ(server.Statements,
              QStringList{QStringLiteral("dspPublic: select id,name from getdics('sex')")});
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("男"));
    EXPECT_EQ(combo.ItemInfo(0)->Value, QStringLiteral("{M}"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_FALSE(dataSet.Active());

    // An empty name leaves the list as it is and asks nothing.
    FillLookupList(&combo, QString(), &dataSet);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(server.Statements.size(), 1);
}

// The program folder of this process points at a client config.ini for the
// server under test.
class LookupListServerTest : public ::testing::Test {
protected:
    // The old path is saved so TearDown can restore it. FreeConnection runs before the config is
    // written so the next connection reads the new config.ini rather than reusing one opened with
    // the old settings.
    void SetUp() override {
        ASSERT_TRUE(FServer.start()) << FServer.log().toStdString();
        FOldAppPath = GetAppPath();
        SetAppPath(FAppDir.path());
        FreeConnection();
        ASSERT_TRUE(
            WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), FServer.host()));
        ASSERT_TRUE(WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"),
                                     QString::number(FServer.port())));
    }
    // The connection is freed before the path is restored, so nothing opened against the test
    // server outlives the fixture.
    void TearDown() override {
        FreeConnection();
        SetAppPath(FOldAppPath);
    }

    testsupport::ServerProcess FServer;
    QTemporaryDir FAppDir;
    QString FOldAppPath;
};

// The creator column has no Sort, yet its combo is expected to be filled and to contain the super
// administrator. The kind_id column, also without Sort, stays empty.
TEST_F(LookupListServerTest, GeneratedCombosAreFilledUnlessInUserMode) {
    const QString admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");
    TMappingDesigner mapping;
    AddColumn(mapping, CreatorColumn());
    AddColumn(mapping, ReferenceColumn(QStringLiteral("department_id"), QStringLiteral("部门"),
                                       QStringLiteral("employee_list")));
    AddColumn(mapping, ReferenceColumn(QStringLiteral("kind_id"), QStringLiteral("类型")));
    QWidget container;
    mapping.SetControlsContainer(&container);
    mapping.GenerateControls();

    auto *creator = qobject_cast<TKComboBox *>(mapping.FieldInfos(0)->Control.data());
    auto *employees = qobject_cast<TKComboBox *>(mapping.FieldInfos(1)->Control.data());
    auto *kind = qobject_cast<TKComboBox *>(mapping.FieldInfos(2)->Control.data());
    ASSERT_TRUE(creator && employees && kind);
    // "all_employees" keeps the super administrator, "employee_list" leaves him out.
    EXPECT_GE(creator->count(), 1);
    EXPECT_GE(creator->findText(QStringLiteral("超级管理员")), 0);
    // Selecting by the admin GUID must make Value() return that same string.
    creator->SelectByString(admin);
    EXPECT_EQ(creator->Value(), admin);
    EXPECT_EQ(employees->findText(QStringLiteral("超级管理员")), -1);
    EXPECT_EQ(kind->count(), 0); // no Sort: no list

    // This designer's constructor sets FUserMode, so the same creator column gets an empty combo.
    TTestUserDesigner user;
    AddColumn(user, CreatorColumn());
    QWidget userContainer;
    user.SetControlsContainer(&userContainer);
    user.GenerateControls();
    auto *userCreator = qobject_cast<TKComboBox *>(user.FieldInfos(0)->Control.data());
    ASSERT_NE(userCreator, nullptr);
    EXPECT_EQ(userCreator->count(), 0);
}

} // namespace

namespace {

// A one-off test with no fixture, so it saves, points and restores the app path and connection
// itself.
TEST(GenerateControlsWithoutServer, FailingListLeavesOnlyControlsThatFreeControlsFrees) {
    QTemporaryDir appDir;
    const QString oldAppPath = GetAppPath();
    SetAppPath(appDir.path());
    FreeConnection();
    // A loopback port nobody listens on: the connection is refused at once.
    ASSERT_TRUE(WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"),
                                 QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(
        WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("1")));

    TMappingDesigner mapping;
    AddColumn(mapping, {QStringLiteral("name"), QStringLiteral("名称")});
    AddColumn(mapping, ReferenceColumn(QStringLiteral("sex"), QStringLiteral("性别"),
                                       QStringLiteral("sex")));
    AddColumn(mapping, {QStringLiteral("phone"), QStringLiteral("电话")});
    QWidget container;
    mapping.SetControlsContainer(&container);
    // The refused connection surfaces as ECmError while the sex column's list is filled. By then
    // the name and sex controls exist and phone's was never made.
    EXPECT_THROW(mapping.GenerateControls(), ECmError);
    EXPECT_NE(mapping.FieldInfos(0)->Control, nullptr);
    EXPECT_NE(mapping.FieldInfos(1)->Control, nullptr);
    EXPECT_EQ(mapping.FieldInfos(2)->Control, nullptr);
    // FreeControls must remove the controls made before the failure, leaving no TKEdit or
    // TKComboBox under the container.
    mapping.FreeControls();
    EXPECT_TRUE(container.findChildren<TKEdit *>().isEmpty());
    EXPECT_TRUE(container.findChildren<TKComboBox *>().isEmpty());

    FreeConnection();
    SetAppPath(oldAppPath);
}

} // namespace
