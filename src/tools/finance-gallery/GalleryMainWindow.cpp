// Pictures of the client's main window: the menu tree with an open group and
// the start page. The gallery has no server, so the menus are those of a
// user with a few modules, added by hand.
#include "CmAPI.h"
#include "Gallery.h"
#include "KTreeView.h"
#include "MainForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>

namespace {

QWidget *MakeMainWindow() {
    auto *window = new TFrmMain;
    window->setWindowTitle(QStringLiteral("财务客户管理系统"));
    window->resize(1024, 640);
    const struct {
        const char *Group;
        QList<QPair<const char *, const char *>> Items;
    } menus[] = {
        {"客户管理", {{"客户资料", "client"}, {"业务往来单位", "business_related_units"}}},
        {"业务管理",
         {{"税务密码", "tax_password"}, {"账簿管理", "books"}, {"工作交接", "transfer"}}},
        {"咨询投诉", {{"咨询登记", "consultation"}, {"投诉处理", "complaint_process"}}},
        {"系统管理", {{"权限管理", "right"}, {"系统日志", "system_log"}}},
    };
    for (const auto &menu : menus) {
        TKTreeNode *group = window->TvMenus->Add(nullptr, QString::fromUtf8(menu.Group));
        for (const auto &item : menu.Items)
            window->TvMenus->AddItem(group, QString::fromUtf8(item.first),
                                     QString::fromLatin1(item.second));
    }
    window->TvMenus->topLevelItem(1)->setExpanded(true);
    window->TvMenus->setCurrentItem(window->TvMenus->topLevelItem(1)->child(1));
    window->StatusPanels[0]->setText(
        QStringLiteral("主程序版本：") +
        FileVersionText(GetAppPath() + QStringLiteral("Finance"), true));
    window->StatusPanels[1]->setText(QStringLiteral("有新版本： 1.0.0.2"));
    const QString start = GetAppPath() + QStringLiteral("Start.html");
    if (QFileInfo::exists(start))
        window->WbMain->setSource(QUrl::fromLocalFile(start));
    return window;
}

void RegisterMainWindowPictures() {
    TGallery::Add(QStringLiteral("Finance-TFrmMain-start"),
                  QStringLiteral("主窗体：菜单树与起始页"), [] { return MakeMainWindow(); });
}

} // namespace

GALLERY_REGISTRATION(RegisterMainWindowPictures)
