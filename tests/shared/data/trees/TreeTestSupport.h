#pragma once

// Helpers of the lookup-list and category-tree tests: a dataset on rows at
// hand, and a tree written as text so that a whole shape is one comparison.

#include "ClientDataSet.h"
#include "CmSpecial.h"
#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace treetest {

// One row of id, name and parent_id.
struct TRow {
    QString Id;
    QString Name;
    QString ParentId;
};

// Opens a dataset on the rows with the columns id, name and parent_id; a
// parent id "<null>" is a null value.
inline void FillDataSet(TClientDataSet &dataSet, const QList<TRow> &rows) {
    TDataPacket packet;
    packet.Columns = {{QStringLiteral("id"), ftString},
                      {QStringLiteral("name"), ftString},
                      {QStringLiteral("parent_id"), ftString}};
    for (const TRow &row : rows) {
        const QVariant parent =
            row.ParentId == QLatin1String("<null>") ? QVariant() : QVariant(row.ParentId);
        packet.Rows.append({row.Id, row.Name, parent});
    }
    dataSet.SetData(packet);
}

inline void AppendShape(const TKTreeNode *node, QString &text) {
    text += node->text(0);
    if (node->childCount() == 0)
        return;
    text += QLatin1Char('(');
    for (int i = 0; i < node->childCount(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        AppendShape(node->child(i), text);
    }
    text += QLatin1Char(')');
}

// The captions of the tree's nodes, children in parentheses after their
// parent, siblings separated by commas: "A(B,C(D)),E".
inline QString Shape(const TKTreeView &tree) {
    QString text;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        AppendShape(tree.topLevelItem(i), text);
    }
    return text;
}

// The shape below one node.
inline QString Shape(const TKTreeNode *node) {
    QString text;
    AppendShape(node, text);
    return text;
}

// The first node with that caption, or nullptr.
inline TKTreeNode *NodeByCaption(const TKTreeView &tree, const QString &caption) {
    const QList<TKTreeNode *> nodes = tree.AllNodes();
    for (TKTreeNode *node : nodes) {
        if (node->text(0) == caption)
            return node;
    }
    return nullptr;
}

// The captions of every node in tree order, each followed by ":" and its
// state index.
inline QStringList CaptionsWithStates(const TKTreeView &tree) {
    QStringList list;
    const QList<TKTreeNode *> nodes = tree.AllNodes();
    for (const TKTreeNode *node : nodes)
        list.append(node->text(0) + QLatin1Char(':') +
                    QString::number(TKTreeView::NodeState(node)));
    return list;
}

} // namespace treetest

#include "ClientConnection.h"
#include "ConnectedServer.h"
#include "ServerProcess.h"

#include <QTemporaryDir>

namespace treetest {

inline const QString ClientRegionType = QStringLiteral("{DC524345-971A-529A-9FD8-AF9D6E284F0A}");
inline const QString BruRegionType = QStringLiteral("{B9053868-8F42-5025-9F97-3DACAE63834B}");
inline const QString DepartmentType = QStringLiteral("{6A37B236-92BD-55EE-BAA9-96E1048FF4B6}");
inline const QString LoopType = QStringLiteral("{H3-LOOP}");

// Runs one server for the whole suite, points this program's connection at
// it and adds to its seeded dictionaries:
//   client regions 华东 > 江苏 > 南京 and 华北; a business-unit region 西南;
//   clients 甲客户 (华东), 乙客户 (江苏), 丙客户 (南京), 丁客户 (no region),
//   戊客户 (西南, a region of another tree); the unit 业务单位一 (西南); the
//   own company 本公司一; departments 财务部 > 会计组 with the employees 张三
//   (财务部), 李四 (会计组) and 王五 (none); the tax manager 专管员甲;
//   the dictionary type 循环 (code h3_loop) whose entries 环一 and 环二 name
//   each other as parent, 环三 names itself and 环四 hangs below 环一; and the
//   disabled type 停用类型.
class ServerTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(Connected.start()) << Connected.log();
        Server = Connected.server();
        const QString dic = QStringLiteral(
            "insert into t_dic(id,type_id,name,parent_id,ordering) values('%1','%2','%3',%4,%5)");
        const auto parent = [](const char *id) {
            return id == nullptr ? QStringLiteral("null") : QStringLiteral("'%1'").arg(id);
        };
        const struct {
            const char *Id;
            QString Type;
            QString Name;
            const char *Parent;
            int Ordering;
        } entries[] = {
            {"{H3-R1}", ClientRegionType, QStringLiteral("华东"), nullptr, 1},
            {"{H3-R2}", ClientRegionType, QStringLiteral("江苏"), "{H3-R1}", 1},
            {"{H3-R3}", ClientRegionType, QStringLiteral("南京"), "{H3-R2}", 1},
            {"{H3-R4}", ClientRegionType, QStringLiteral("华北"), nullptr, 2},
            {"{H3-B1}", BruRegionType, QStringLiteral("西南"), nullptr, 1},
            {"{H3-D1}", DepartmentType, QStringLiteral("财务部"), nullptr, 1},
            {"{H3-D2}", DepartmentType, QStringLiteral("会计组"), "{H3-D1}", 1},
        };
        for (const auto &e : entries)
            Run(dic.arg(QString::fromLatin1(e.Id), e.Type, e.Name, parent(e.Parent))
                    .arg(e.Ordering));
        Run(QStringLiteral("insert into t_company(id,kind,name,region_id) values"
                           "('{H3-C1}',1,'甲客户','{H3-R1}'),('{H3-C2}',1,'乙客户','{H3-R2}'),"
                           "('{H3-C3}',1,'丙客户','{H3-R3}'),('{H3-C4}',1,'丁客户',null),"
                           "('{H3-C5}',1,'戊客户','{H3-B1}'),('{H3-U1}',3,'业务单位一','{H3-B1}'),"
                           "('{H3-O1}',2,'本公司一',null)"));
        Run(QStringLiteral("insert into t_employee(id,name,department_id) values"
                           "('{H3-E1}','张三','{H3-D1}'),('{H3-E2}','李四','{H3-D2}'),"
                           "('{H3-E3}','王五',null)"));
        Run(QStringLiteral("insert into t_manager(id,name) values('{H3-M1}','专管员甲')"));
        Run(QStringLiteral("insert into t_dic_type(id,code,name,enabled,ordering) values"
                           "('%1','h3_loop','循环',1,90),('{H3-OFF}','h3_off','停用类型',0,91)")
                .arg(LoopType));
        // The cycle is closed by an update: its rows cannot all be inserted
        // with their final parents.
        Run(QStringLiteral("insert into t_dic(id,type_id,name,parent_id,ordering) values"
                           "('{H3-L1}','%1','环一',null,1),('{H3-L2}','%1','环二','{H3-L1}',2),"
                           "('{H3-L3}','%1','环三',null,3),('{H3-L4}','%1','环四','{H3-L1}',4)")
                .arg(LoopType));
        Run(QStringLiteral("update t_dic set parent_id='{H3-L2}' where id='{H3-L1}'"));
        Run(QStringLiteral("update t_dic set parent_id='{H3-L3}' where id='{H3-L3}'"));
    }
    static void TearDownTestSuite() {
        Connected.stop();
        Server = nullptr;
    }

    void SetUp() override { ASSERT_NE(Server, nullptr); }

    // Runs a statement without rows on the shared dataset.
    static void Run(const QString &sql) {
        TClientDataSet *shared = GetConnection()->DataSet();
        shared->Close();
        shared->SetCommandText(sql);
        shared->Execute();
    }

    static inline testsupport::ConnectedServer Connected;
    static inline testsupport::ServerProcess *Server = nullptr;
};

} // namespace treetest
