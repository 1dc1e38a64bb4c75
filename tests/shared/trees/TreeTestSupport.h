#pragma once

// Helpers of the lookup-list and category-tree tests: a dataset on rows at
// hand, and a tree written as text so that a whole shape is one comparison.

#include "ClientDataSet.h"
#include "CmSpecial.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << text.toStdString();
}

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
