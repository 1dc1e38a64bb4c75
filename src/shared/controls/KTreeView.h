#pragma once

// A tree view that carries a node-info record per node and turns the selected
// node into a filter text, and the owner-drawn accordion menu tree of the
// client's main window.

#include "Glass.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTreeWidget>

// The data behind a tree node. The tree keeps one copy per node that has one
// (in the node's data) and drops them with its nodes.
struct TKNodeInfo {
    QString Id;
    QString Code;
    QString Text;
    QString ParentId;

    bool operator==(const TKNodeInfo &) const = default;
};
Q_DECLARE_METATYPE(TKNodeInfo)

using TKTreeNode = QTreeWidgetItem;

class TKTreeView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QString FilterFormat READ FilterFormat WRITE SetFilterFormat)
    Q_PROPERTY(QString Filter READ Filter)
    Q_PROPERTY(TFilterSource FilterSource READ FilterSource WRITE SetFilterSource)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(int LevelCount READ LevelCount)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    enum TFilterSource { fsText, fsData };
    Q_ENUM(TFilterSource)

    // Item data roles of a node's info and state index.
    static constexpr int NodeInfoRole = Qt::UserRole + 1;
    static constexpr int StateRole = Qt::UserRole + 2;

    explicit TKTreeView(QWidget *parent = nullptr);
    ~TKTreeView() override;

    // Adds a child of parent (top level for nullptr) with the caption; with an
    // info the node carries a copy of it.
    TKTreeNode *Add(TKTreeNode *parent, const QString &text);
    TKTreeNode *Add(TKTreeNode *parent, const QString &text, const TKNodeInfo &info);
    // Adds a node with the trimmed caption and an info with Text = the trimmed
    // caption and Code = code.
    TKTreeNode *AddItem(TKTreeNode *parent, const QString &caption, const QString &code);
    // The first node in tree order among the descendants of parent (all nodes
    // for nullptr) whose info's Code (its caption when it has no info) equals
    // search exactly; searchType 0 is the only comparison, any other finds none.
    TKTreeNode *FindNode(TKTreeNode *parent, const QString &search, int searchType = 0) const;

    QString FilterFormat() const { return FFilterFormat; }
    void SetFilterFormat(const QString &value) { FFilterFormat = value; }
    // FilterFormat with every "$Value" (ignoring case) replaced by the selected
    // node's trimmed caption (fsText) or its info's trimmed Id (fsData); empty
    // with no selection or no format.
    QString Filter() const;
    TFilterSource FilterSource() const { return FFilterSource; }
    void SetFilterSource(TFilterSource value) { FFilterSource = value; }
    int Index() const { return FIndex; }
    void SetIndex(int value) { FIndex = value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    // 0 for an empty tree, otherwise the deepest node level + 1.
    int LevelCount() const;
    // A copy of the selected node's info; empty when nothing is selected or the
    // node has none.
    TKNodeInfo NodeInfo() const;
    // A copy of the info of the node at an absolute index (tree order); empty
    // for an index out of range or a node without info.
    TKNodeInfo NodeInfoAt(int index) const;
    // Drops the info of every node.
    void FreeNodeInfos();

    // Every node in tree order (each node before its children).
    QList<TKTreeNode *> AllNodes() const;
    // The nodes below start (its children, theirs and so on) in tree order;
    // empty for nullptr.
    static QList<TKTreeNode *> NodesBelow(const TKTreeNode *start);
    // The selected node (the current one), or nullptr.
    TKTreeNode *Selected() const;

    static bool HasNodeInfo(const TKTreeNode *node);
    static TKNodeInfo NodeInfoOf(const TKTreeNode *node);
    static void SetNodeInfo(TKTreeNode *node, const TKNodeInfo &info);
    static int NodeState(const TKTreeNode *node);
    static void SetNodeState(TKTreeNode *node, int state);
    // Depth of a node: 0 for a top-level node.
    static int NodeLevel(const TKTreeNode *node);

private:
    QString FFilterFormat = QStringLiteral("id = '$Value'");
    TFilterSource FFilterSource = fsText;
    int FIndex = 0;
    bool FReadOnly = true;
};

// The main window's menu: top-level nodes are groups, their children entries.
// A click on a group opens it and closes the others.
class TKMenuTree : public TKTreeView {
    Q_OBJECT
    Q_PROPERTY(QColor ActiveColor READ ActiveColor WRITE SetActiveColor)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QColor StartColor READ StartColor WRITE SetStartColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE SetEndColor)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TKMenuTree(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(200, QTreeWidget::sizeHint().height()); }

    // The colour and spacing setters store without repainting.
    QColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(const QColor &value) { FActiveColor = value; }
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &value) { FBorderColor = value; }
    QColor StartColor() const { return FStartColor; }
    void SetStartColor(const QColor &value) { FStartColor = value; }
    QColor EndColor() const { return FEndColor; }
    void SetEndColor(const QColor &value) { FEndColor = value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value) { FSpacing = value; }
    int ItemHeight() const { return FItemHeight; }
    // Sets the height of every row to the value.
    void SetItemHeight(int value);
    // The row height in use: ItemHeight, or 32 after the tree got a parent.
    int RowHeight() const { return FRowHeight; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void ApplyRowHeight(int value);

    QColor FActiveColor = clGray;
    QColor FBorderColor = clSilver;
    QColor FStartColor = clWhite;
    QColor FEndColor = clLight3D;
    int FSpacing = 18;
    int FItemHeight = 32;
    int FRowHeight = 32;
};
