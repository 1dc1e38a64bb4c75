// The module catalogue: reading Manager.xml, finding modules by code and
// playing a module's script into a window as window messages.
#include "CmClasses.h"
#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "KTreeView.h"
#include "TestSupport.h"
#include "messages/MessageWindow.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A module window that publishes MappingFile and records every message of the
// system it receives, with its texts or number.
class TRecordingWindow : public TMessageWindow<QWidget> {
    Q_OBJECT
    Q_PROPERTY(QString MappingFile READ MappingFile WRITE SetMappingFile)

public:
    // Getter for the published property, so a test can check its final value after the whole
    // script has run.
    QString MappingFile() const { return FMappingFile; }
    // Logging in the setter records a property set through CMM_SETPROPERTY at its place among the
    // logged commands, so the tests can check the script's order.
    void SetMappingFile(const QString &value) {
        FMappingFile = value;
        Log.append(QStringLiteral("MappingFile=") + value);
    }
    QStringList Log;

protected:
    // CMM_SETPROPERTY goes through SetPropertyByMessage, which reaches the setter above. The three
    // listed commands are logged with LParam as a number. Any other message from CMM_FIRST to
    // CMM_LAST is logged with LParam as text. Everything else returns false and is not logged.
    bool WndProc(TMessage &message) override {
        switch (message.Msg) {
        case CMM_SETPROPERTY:
            message.Result = SetPropertyByMessage(this, message);
            return true;
        case CMM_OPENTABLE:
        case CMM_SHOWTREE:
        case CMM_LOADDICTIONARYTYPES:
            Log.append(QStringLiteral("%1:%2:%3")
                           .arg(message.Msg)
                           .arg(qintptr(message.WParam))
                           .arg(message.LParam));
            return true;
        default:
            // Each entry has the form "message:WParam:LParam", which lets a test compare a whole
            // script with one list.
            if (message.Msg >= CMM_FIRST && message.Msg <= CMM_LAST) {
                Log.append(QStringLiteral("%1:%2:%3")
                               .arg(message.Msg)
                               .arg(qintptr(message.WParam))
                               .arg(LParamText(message)));
                return true;
            }
            return false;
        }
    }

private:
    QString FMappingFile;
};

// There are three modules. The last repeats the first one's code in another case, to show that the
// first module of a code wins. Item types and names mix upper and lower case. The contract module
// adds an unknown command, a property the window lacks, a MappingFile item of type command, and
// non-numeric params.
const char Catalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Manager>
  <Module Code="Client" ClassName="TFrmCustomSort" Description="客户">
    <Item Type="Property" Name="MappingFile" Param="Client.dm" Description="客户资料"/>
    <Item Type="command" Name="opentable" Param="1"/>
    <Item Type="command" Name="ShowTree" Param="1"/>
  </Module>
  <Module Code="contract" ClassName="TFrmCustomOneToMany" Description="合同">
    <Item Type="command" Name="adddetailtable" Param="Early.dm" Description="早到明细"/>
    <Item Type="property" Name="MappingFile" Param="Contract.dm" Description="合同"/>
    <Item Type="command" Name="AddDetailTable" Param="Item.dm" Description="合同明细"/>
    <Item Type="command" Name="loadclient" Param="全部#all"/>
    <Item Type="command" Name="loaddictionarytypes" Param="x"/>
    <Item Type="command" Name="unknowncommand" Param="1"/>
    <Item Type="command" Name="showtree" Param="abc"/>
    <Item Type="property" Name="NoSuchProperty" Param="1"/>
    <Item Type="command" Name="mappingfile" Param="Second.dm" Description="第二"/>
    <Item Type="command" Name="adddetailtable" Param="Tail.dm" Description="尾明细"/>
  </Module>
  <Module Code="client" ClassName="Duplicate"/>
</Manager>
)";

// Before each test, the fixture writes the catalogue into a fresh temporary folder and loads it.
class ModuleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.path() + QStringLiteral("/Manager.xml");
        ASSERT_TRUE(writeFile(FFile, Catalogue));
        FManager.LoadInfo(FFile);
    }
    QTemporaryDir FDir;
    QString FFile;
    TModuleManager FManager;
};

// ModuleCount is 3 because the duplicate "client" module is still stored. Code "Client" is stored
// as "client". Properties holds all three items of that module. Index 3 is past the end and throws
// ECmError.
TEST_F(ModuleManagerTest, CodesAreStoredLowerAndFoundIgnoringCase) {
    ASSERT_EQ(FManager.ModuleCount(), 3);
    EXPECT_EQ(FManager.ModuleInfos(0).Code, QStringLiteral("client"));
    EXPECT_EQ(FManager.ModuleInfos(0).Properties.size(), 3);
    EXPECT_TRUE(FManager.IsStandardModule(QStringLiteral("CLIENT")));
    EXPECT_TRUE(FManager.IsStandardModule(QStringLiteral("Contract")));
    EXPECT_FALSE(FManager.IsStandardModule(QStringLiteral("books")));
    // The first module of a code wins.
    EXPECT_EQ(FManager.ClassNameBy(QStringLiteral("cLiEnT")), QStringLiteral("TFrmCustomSort"));
    EXPECT_EQ(FManager.ClassNameBy(QStringLiteral("books")), QString());
    EXPECT_EQ(FManager.FindModule(QStringLiteral("books")), nullptr);
    EXPECT_THROW(FManager.ModuleInfos(3), ECmError);
}

// The capitalised code still finds the client module. The property set comes first, then the two
// commands, matching the order of the items. Param="1" arrives as WParam 1, with LParam 0.
TEST_F(ModuleManagerTest, ScriptArrivesInFileOrder) {
    TRecordingWindow window;
    FManager.InitWindow(&window, QStringLiteral("CLIENT"));
    EXPECT_EQ(window.Log, (QStringList{QStringLiteral("MappingFile=Client.dm"),
                                       QStringLiteral("45201:1:0"), QStringLiteral("45202:1:0")}));
}

// The log has seven entries for ten items. The entries with LParam text carry their Param as text.
// The two "0:0" entries come from loaddictionarytypes "x" and showtree "abc", whose params are not
// numbers. unknowncommand, NoSuchProperty and the command-typed mappingfile add no entry.
TEST_F(ModuleManagerTest, CommandsTakeTextsNumbersOrNothingAndUnknownOnesAreSkipped) {
    TRecordingWindow window;
    FManager.InitWindow(&window, QStringLiteral("contract"));
    EXPECT_EQ(
        window.Log,
        (QStringList{QStringLiteral("45193:0:Early.dm"), QStringLiteral("MappingFile=Contract.dm"),
                     QStringLiteral("45193:0:Item.dm"), QStringLiteral("45187:0:全部#all"),
                     QStringLiteral("45192:0:0"), QStringLiteral("45202:0:0"),
                     QStringLiteral("45193:0:Tail.dm")}));
    // The command-typed "mappingfile" item with Second.dm did not change the property.
    EXPECT_EQ(window.MappingFile(), QStringLiteral("Contract.dm"));

    TRecordingWindow other;
    // An unknown code and a null window are both ignored, without throwing and without messages.
    FManager.InitWindow(&other, QStringLiteral("books"));
    FManager.InitWindow(nullptr, QStringLiteral("client"));
    EXPECT_TRUE(other.Log.isEmpty());
}

// The expected shape comes from the catalogue. Early.dm precedes any mapping file of its module,
// so it stays a top node. Item.dm hangs under Contract.dm. Tail.dm hangs under Second.dm, the
// latest mapping file before it, even though that item's type is command. The client module's
// commands add no nodes.
TEST_F(ModuleManagerTest, DesignerTreeHangsDetailsUnderTheirMappingFile) {
    TKTreeView tree;
    FManager.BuildLayoutsmithTree(&tree);
    QStringList shape;
    // Each top node becomes "caption=Code", followed by its children in parentheses, so the whole
    // tree is compared as one list.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const TKTreeNode *node = tree.topLevelItem(i);
        QStringList children;
        for (int j = 0; j < node->childCount(); ++j)
            children.append(node->child(j)->text(0) + QLatin1Char('=') +
                            TKTreeView::NodeInfoOf(node->child(j)).Code);
        shape.append(
            node->text(0) + QLatin1Char('=') + TKTreeView::NodeInfoOf(node).Code +
            (children.isEmpty() ? QString() : QLatin1Char('(') + children.join(',') + ')'));
    }
    // Items are chosen by name whatever their type; a detail before any mapping
    // file of its module is a top node.
    EXPECT_EQ(shape, (QStringList{QStringLiteral("客户资料=Client.dm"),
                                  QStringLiteral("早到明细=Early.dm"),
                                  QStringLiteral("合同=Contract.dm(合同明细=Item.dm)"),
                                  QStringLiteral("第二=Second.dm(尾明细=Tail.dm)")}));
}

// A missing file leaves the catalogue as it was, whether it was empty (0) or already loaded (3).
TEST(ModuleManager, MissingFileChangesNothingAndABrokenOneSaysWhere) {
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/Manager.xml");
    ASSERT_TRUE(writeFile(good, Catalogue));
    TModuleManager manager;
    manager.LoadInfo(dir.path() + QStringLiteral("/none.xml"));
    EXPECT_EQ(manager.ModuleCount(), 0);
    manager.LoadInfo(good);
    manager.LoadInfo(dir.path() + QStringLiteral("/none.xml"));
    EXPECT_EQ(manager.ModuleCount(), 3);

    const QString broken = dir.path() + QStringLiteral("/Broken.xml");
    ASSERT_TRUE(writeFile(broken, "<Manager>\n  <Module Code=\"a\">\n  </Modul>\n</Manager>\n"));
    // errorOf returns the message of the ECmError that LoadInfo throws for the broken file.
    const QString error = errorOf([&] { manager.LoadInfo(broken); });
    EXPECT_TRUE(error.contains(QStringLiteral("Broken.xml"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1Char('3'))) << error.toStdString();
    // A failed load keeps the modules read before.
    EXPECT_EQ(manager.ModuleCount(), 3);
    // FreeModuleInfos is the way to empty the catalogue; loading a missing file does not do it.
    manager.FreeModuleInfos();
    EXPECT_EQ(manager.ModuleCount(), 0);
}

} // namespace

#include "ModuleManager_test.moc"
