// Pictures of the tree view, the menu tree and the message box.
#include "Gallery.h"
#include "KTreeView.h"
#include "MBForm.h"

namespace {

// Builds a fully expanded three-level tree: one root holding two regions, which hold two branches
// and one branch. The third argument of AddItem is the key that FindNode looks up later.
TKTreeView *MakeTree() {
    auto *tree = new TKTreeView;
    tree->resize(200, 150);
    TKTreeNode *all = tree->AddItem(nullptr, QStringLiteral("全部客户"), QStringLiteral("all"));
    TKTreeNode *east = tree->AddItem(all, QStringLiteral("华东地区"), QStringLiteral("east"));
    tree->AddItem(east, QStringLiteral("上海分公司"), QStringLiteral("sh"));
    tree->AddItem(east, QStringLiteral("杭州分公司"), QStringLiteral("hz"));
    TKTreeNode *north = tree->AddItem(all, QStringLiteral("华北地区"), QStringLiteral("north"));
    tree->AddItem(north, QStringLiteral("北京分公司"), QStringLiteral("bj"));
    tree->expandAll();
    return tree;
}

// Builds a menu tree of three groups plus one top-level item with no children. Nothing is expanded
// here, which the collapsed picture relies on.
TKMenuTree *MakeMenuTree() {
    auto *tree = new TKMenuTree;
    tree->resize(200, 330);
    TKTreeNode *clients = tree->Add(nullptr, QStringLiteral("客户管理"));
    tree->Add(clients, QStringLiteral("客户资料"));
    tree->Add(clients, QStringLiteral("业务往来单位"));
    tree->Add(clients, QStringLiteral("税务密码"));
    TKTreeNode *service = tree->Add(nullptr, QStringLiteral("服务管理"));
    tree->Add(service, QStringLiteral("咨询记录"));
    tree->Add(service, QStringLiteral("投诉处理"));
    TKTreeNode *system = tree->Add(nullptr, QStringLiteral("系统管理"));
    tree->Add(system, QStringLiteral("用户管理"));
    tree->Add(nullptr, QStringLiteral("帮助"));
    return tree;
}

void RegisterTreePictures() {
    TGallery::Add(QStringLiteral("ktreeview-normal"), QStringLiteral("TKTreeView 正常"),
                  [] { return MakeTree(); });
    // The extra lambda receives the widget made by the first lambda and casts it back, so both
    // lambdas must agree on its type.
    TGallery::Add(
        QStringLiteral("ktreeview-selected"), QStringLiteral("TKTreeView 选中节点"),
        [] { return MakeTree(); },
        [](QWidget *w) {
            auto *tree = static_cast<TKTreeView *>(w);
            tree->setFocus();
            // Looks up the node added with key sh and makes it current.
            tree->setCurrentItem(tree->FindNode(nullptr, QStringLiteral("sh")));
        });
    // A tree with no items and a shorter height, for the empty picture.
    TGallery::Add(QStringLiteral("ktreeview-empty"), QStringLiteral("TKTreeView 空"), [] {
        auto *tree = new TKTreeView;
        tree->resize(200, 80);
        return tree;
    });
    TGallery::Add(QStringLiteral("ktreeview-disabled"), QStringLiteral("TKTreeView 禁用"), [] {
        // The same tree as the normal picture, only disabled.
        TKTreeView *tree = MakeTree();
        tree->setEnabled(false);
        return tree;
    });
    TGallery::Add(QStringLiteral("kmenutree-collapsed"), QStringLiteral("TKMenuTree 全部收起"),
                  [] { return MakeMenuTree(); });
    TGallery::Add(
        QStringLiteral("kmenutree-open"), QStringLiteral("TKMenuTree 展开一组并选中一项"),
        [] { return MakeMenuTree(); },
        [](QWidget *w) {
            auto *tree = static_cast<TKMenuTree *>(w);
            // The first group is expanded and its second item, child(1), is made current. The
            // other two groups stay collapsed.
            TKTreeNode *clients = tree->topLevelItem(0);
            clients->setExpanded(true);
            tree->setCurrentItem(clients->child(1));
        });
    TGallery::Add(
        QStringLiteral("kmenutree-second-open"), QStringLiteral("TKMenuTree 展开第二组"),
        [] { return MakeMenuTree(); },
        [](QWidget *w) {
            auto *tree = static_cast<TKMenuTree *>(w);
            // Unlike the picture above, the group row itself is made current here, not one of its
            // items.
            tree->topLevelItem(1)->setExpanded(true);
            tree->setCurrentItem(tree->topLevelItem(1));
        });

    // Each message box picture gives only a text and an icon constant. The long variants keep the
    // same icon and use a longer text.
    TGallery::Add(QStringLiteral("msgbox-info"), QStringLiteral("提示框 信息"), [] {
        return new TFrmMessageBox(nullptr, QStringLiteral("保存成功"), MB_ICONINFORMATION);
    });
    TGallery::Add(QStringLiteral("msgbox-info-long"), QStringLiteral("提示框 信息（长文本）"), [] {
        return new TFrmMessageBox(nullptr,
                                  QStringLiteral("已导出到文件 客户资料.txt，共 128 条记录"),
                                  MB_ICONINFORMATION);
    });
    TGallery::Add(QStringLiteral("msgbox-error"), QStringLiteral("提示框 错误"), [] {
        return new TFrmMessageBox(nullptr, QStringLiteral("已存在相同记录"), MB_ICONERROR);
    });
    TGallery::Add(QStringLiteral("msgbox-question"), QStringLiteral("提示框 询问"), [] {
        return new TFrmMessageBox(nullptr, QStringLiteral("您确定要退出系统？"), MB_ICONQUESTION);
    });
    TGallery::Add(
        QStringLiteral("msgbox-question-long"), QStringLiteral("提示框 询问（多行）"), [] {
            return new TFrmMessageBox(
                nullptr, QStringLiteral("关闭服务器会影响所有的客户端，您确定要退出服务器吗？"),
                MB_ICONQUESTION);
        });
}

} // namespace

GALLERY_REGISTRATION(RegisterTreePictures)
