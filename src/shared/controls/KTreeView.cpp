/*
 * Builds on QTreeWidget items: a node may carry a TKNodeInfo copy in column 0's NodeInfoRole data
 * and an int in StateRole, and the whole-tree operations walk nodes through NodesBelow in
 * pre-order. TKMenuTree draws top-level nodes as gradient group headers with an arrow and their
 * children as plain rows, sizes rows through a delegate reading RowHeight(), and lets a left press
 * on a group close every group and reopen it unless it was open.
 */
#include "KTreeView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// ---------------------------------------------------------------- TKTreeView

TKTreeView::TKTreeView(QWidget *parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    // Starts read-only: no edit triggers, and the loop over nodes finds none yet.
    SetReadOnly(true);
}

TKTreeView::~TKTreeView() {
    FreeNodeInfos();
}

void TKTreeView::SetReadOnly(bool value) {
    FReadOnly = value;
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Existing nodes get the editable flag set or cleared; nodes added later get it in Add.
    const QList<TKTreeNode *> nodes = AllNodes();
    for (TKTreeNode *node : nodes) {
        if (value)
            node->setFlags(node->flags() & ~Qt::ItemIsEditable);
        else
            node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
}

TKTreeNode *TKTreeView::Add(TKTreeNode *parent, const QString &text) {
    // A null parent makes a top-level node of this tree.
    TKTreeNode *node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, text);
    if (!FReadOnly)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

TKTreeNode *TKTreeView::Add(TKTreeNode *parent, const QString &text, const TKNodeInfo &info) {
    TKTreeNode *node = Add(parent, text);
    SetNodeInfo(node, info);
    return node;
}

TKTreeNode *TKTreeView::AddItem(TKTreeNode *parent, const QString &caption, const QString &code) {
    TKNodeInfo info;
    info.Text = caption.trimmed();
    info.Code = code;
    return Add(parent, caption.trimmed(), info);
}

TKTreeNode *TKTreeView::FindNode(TKTreeNode *parent, const QString &search, int searchType) const {
    // Any searchType other than 0 finds nothing.
    if (searchType != 0)
        return nullptr;
    const QList<TKTreeNode *> nodes = parent == nullptr ? AllNodes() : NodesBelow(parent);
    for (TKTreeNode *node : std::as_const(nodes)) {
        // A node with info is matched by Code alone: a node captioned "Sales" with Code "A01" is
        // found by "A01", not by "Sales".
        const QString key = HasNodeInfo(node) ? NodeInfoOf(node).Code : node->text(0);
        if (key == search)
            return node;
    }
    return nullptr;
}

QString TKTreeView::Filter() const {
    TKTreeNode *node = Selected();
    if (node == nullptr || FFilterFormat.isEmpty())
        return {};
    // With fsData, a node without info gives an empty Id.
    const QString value =
        FFilterSource == fsData ? NodeInfoOf(node).Id.trimmed() : node->text(0).trimmed();
    QString result = FFilterFormat;
    // With the default format "id = '$Value'" and a selected caption " 12 ", the result is "id =
    // '12'"; "$VALUE" would be replaced as well.
    result.replace(QStringLiteral("$Value"), value, Qt::CaseInsensitive);
    return result;
}

int TKTreeView::LevelCount() const {
    // Starting at -1 makes an empty tree give 0; a tree of only top-level nodes gives 0 + 1 = 1.
    int deepest = -1;
    const QList<TKTreeNode *> nodes = AllNodes();
    for (const TKTreeNode *node : nodes)
        deepest = qMax(deepest, NodeLevel(node));
    return deepest + 1;
}

TKNodeInfo TKTreeView::NodeInfo() const {
    return NodeInfoOf(Selected());
}

TKNodeInfo TKTreeView::NodeInfoAt(int index) const {
    const QList<TKTreeNode *> nodes = AllNodes();
    if (index < 0 || index >= nodes.size())
        return {};
    return NodeInfoOf(nodes.at(index));
}

void TKTreeView::FreeNodeInfos() {
    const QList<TKTreeNode *> nodes = AllNodes();
    // An empty QVariant replaces each info, so HasNodeInfo is false afterwards; the nodes stay.
    for (TKTreeNode *node : nodes)
        node->setData(0, NodeInfoRole, QVariant());
}

QList<TKTreeNode *> TKTreeView::AllNodes() const {
    return NodesBelow(invisibleRootItem());
}

QList<TKTreeNode *> TKTreeView::NodesBelow(const TKTreeNode *start) {
    QList<TKTreeNode *> nodes;
    if (start == nullptr)
        return nodes;
    // Children are pushed last-first so takeLast pops the first child first, giving pre-order: for
    // root children A (with child B) and C, the result is A, B, C.
    QList<TKTreeNode *> stack;
    for (int i = start->childCount() - 1; i >= 0; --i)
        stack.append(start->child(i));
    while (!stack.isEmpty()) {
        TKTreeNode *node = stack.takeLast();
        nodes.append(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.append(node->child(i));
    }
    return nodes;
}

TKTreeNode *TKTreeView::Selected() const {
    TKTreeNode *node = currentItem();
    // A current item that is not selected counts as no selection.
    if (node == nullptr || !node->isSelected())
        return nullptr;
    return node;
}

bool TKTreeView::HasNodeInfo(const TKTreeNode *node) {
    // A node counts as having info only when its role data converts to TKNodeInfo.
    return node != nullptr && node->data(0, NodeInfoRole).canConvert<TKNodeInfo>();
}

TKNodeInfo TKTreeView::NodeInfoOf(const TKTreeNode *node) {
    if (!HasNodeInfo(node))
        return {};
    return node->data(0, NodeInfoRole).value<TKNodeInfo>();
}

void TKTreeView::SetNodeInfo(TKTreeNode *node, const TKNodeInfo &info) {
    if (node != nullptr)
        node->setData(0, NodeInfoRole, QVariant::fromValue(info));
}

int TKTreeView::NodeState(const TKTreeNode *node) {
    if (node == nullptr)
        return -1;
    const QVariant state = node->data(0, StateRole);
    return state.isValid() ? state.toInt() : -1;
}

void TKTreeView::SetNodeState(TKTreeNode *node, int state) {
    if (node != nullptr)
        node->setData(0, StateRole, state);
}

int TKTreeView::NodeLevel(const TKTreeNode *node) {
    int level = 0;
    // Counts ancestors up to a null parent, so a top-level node is 0 and its child 1.
    for (const TKTreeNode *p = node != nullptr ? node->parent() : nullptr; p != nullptr;
         p = p->parent())
        ++level;
    return level;
}

// ---------------------------------------------------------------- TKMenuTree

namespace {

// Gives every row of the menu tree the tree's row height.
class TRowHeightDelegate : public QStyledItemDelegate {
public:
    explicit TRowHeightDelegate(const TKMenuTree *tree)
        : QStyledItemDelegate(const_cast<TKMenuTree *>(tree)), FTree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(FTree->RowHeight());
        return size;
    }

private:
    const TKMenuTree *FTree;
};

} // namespace

TKMenuTree::TKMenuTree(QWidget *parent) : TKTreeView(parent) {
    resize(200, height());
    setIndentation(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new TRowHeightDelegate(this));
    // A tree built with a parent takes height 32 at once; a parent given later is handled in
    // event.
    if (parent != nullptr)
        ApplyRowHeight(32);
}

void TKMenuTree::SetItemHeight(int value) {
    FItemHeight = value;
    // FItemHeight only records the value; layout reads FRowHeight.
    ApplyRowHeight(value);
}

void TKMenuTree::ApplyRowHeight(int value) {
    FRowHeight = value;
    // Items are laid out again so the delegate's new height hint applies to every row.
    doItemsLayout();
    viewport()->update();
}

void TKMenuTree::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const {
    TKTreeNode *node = itemFromIndex(index);
    if (node == nullptr)
        return;
    QRect r = option.rect;
    r.setLeft(0);
    r.setRight(viewport()->width() - 1);
    const bool group = node->parent() == nullptr;
    painter->save();
    QFont font = this->font();
    QColor textColor = palette().color(QPalette::Text);
    if (group) {
        font.setBold(true);
        const int position = indexOfTopLevelItem(node);
        TKTreeNode *previous = position > 0 ? topLevelItem(position - 1) : nullptr;
        // Below a closed group the frame starts one pixel higher, overlapping the previous
        // header's bottom edge.
        if (previous != nullptr && !previous->isExpanded())
            r.setTop(r.top() - 1);
        GradientFrame(*painter, r, FStartColor, true, 0, FBorderColor, FEndColor);
    } else {
        painter->fillRect(r, palette().color(QPalette::Base));
        if (node->isSelected()) {
            // A selected entry gets a block inset 5 pixels on each side in ActiveColor, and white
            // text.
            painter->fillRect(r.adjusted(5, 5, -5, -5), FActiveColor);
            textColor = clWhite;
        }
        TKTreeNode *parent = node->parent();
        // Every entry but the last of its group gets a separator line along its bottom.
        if (parent->indexOfChild(node) < parent->childCount() - 1) {
            painter->setPen(QPen(FEndColor, 1));
            painter->drawLine(QPoint(r.left() + 1, r.bottom()), QPoint(r.right() - 1, r.bottom()));
        }
    }
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(r.adjusted(FSpacing, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, node->text(0));
    if (group) {
        // The arrow sits in a 16-pixel box, leaving 4 pixels before the row's right edge.
        const int right = r.left() + r.width();
        DrawArrow(*painter, QRect(right - 20, r.top(), 16, r.height()), 12, node->isExpanded(),
                  FBorderColor);
    }
    painter->restore();
}

void TKMenuTree::mousePressEvent(QMouseEvent *event) {
    TKTreeNode *node = itemAt(event->position().toPoint());
    // Expansion is read before the base class handles the press, since collapseAll below closes
    // every group: a clicked open group stays closed, a closed one opens.
    const bool wasExpanded = node != nullptr && node->isExpanded();
    TKTreeView::mousePressEvent(event);
    // Only left presses on top-level nodes act as group clicks.
    if (event->button() != Qt::LeftButton || node == nullptr || node->parent() != nullptr)
        return;
    collapseAll();
    setCurrentItem(node);
    if (!wasExpanded)
        node->setExpanded(true);
    viewport()->update();
}

void TKMenuTree::mouseMoveEvent(QMouseEvent *event) {
    const bool overNode = itemAt(event->position().toPoint()) != nullptr;
    viewport()->setCursor(overNode ? Qt::PointingHandCursor : Qt::ArrowCursor);
    TKTreeView::mouseMoveEvent(event);
}

void TKMenuTree::resizeEvent(QResizeEvent *event) {
    TKTreeView::resizeEvent(event);
    // Rows are drawn to the viewport's width, so a resize repaints all of them.
    viewport()->update();
}

bool TKMenuTree::event(QEvent *event) {
    // Given a parent, the rows take the height 32, whatever ItemHeight says.
    if (event->type() == QEvent::ParentChange && parentWidget() != nullptr)
        ApplyRowHeight(32);
    return TKTreeView::event(event);
}
