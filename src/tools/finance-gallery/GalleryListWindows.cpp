// Pictures of the list windows with demonstration rows: the single-table
// window with its tree and list and with its tool bar still locked, the
// master-detail window on a detail tab, and the composite search window
// filled in. The gallery has no server: the windows' tables read their rows
// from a stand-in that answers every select with the rows given here.
#include "CmAPI.h"
#include "CmMessages.h"
#include "CmSpecial.h"
#include "CmWindowAPI.h"
#include "CustomOneToManyForm.h"
#include "CustomSortForm.h"
#include "Gallery.h"
#include "GalleryRows.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "Search.h"

#include <QHash>
#include <QTabBar>

namespace {

// Four tax-manager rows keyed by column name. They differ in which columns they carry: only 张伟 has
// a remark and 刘洋 has no phone. Every levy_unit_id is 国税, the caption of the first tree node.
const TGalleryRowList Managers = {
    {{"name", "王建国"},
     {"levy_unit_id", "国税"},
     {"phone", "010-62345678"},
     {"mobile", "13901234567"}},
    {{"name", "李秀英"},
     {"levy_unit_id", "国税"},
     {"phone", "010-62345679"},
     {"mobile", "13801234568"}},
    {{"name", "张伟"}, {"levy_unit_id", "国税"}, {"phone", "010-62345680"}, {"remark", "周二坐班"}},
    {{"name", "刘洋"}, {"levy_unit_id", "国税"}, {"mobile", "13701234569"}},
};

TFrmCustomSort *MakeCustomSort(bool choose) {
    auto *window = new TFrmCustomSort(nullptr, QStringLiteral("tax_manager"));
    // 63 sets the low six bits of the right flags, the same value every list window in these
    // pictures gets.
    window->SetRightFlags(63);
    window->SetMappingFile(QStringLiteral("TaxManager.dm"));
    // Served before the tree nodes are added and before any table is opened, so any select the
    // window makes afterwards gets these rows.
    GalleryServe(window->Table(), window, Managers);
    GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("{L1}"), QStringLiteral("国税"));
    GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("{L2}"), QStringLiteral("地税"));
    // With choose, the first top-level node (国税) becomes current; otherwise no node is chosen and
    // the table is opened directly with an empty string, the state the locked picture shows.
    if (choose)
        window->TvMain->setCurrentItem(window->TvMain->topLevelItem(0));
    else
        window->Table()->Open(QString());
    return window;
}

TFrmCustomOneToMany *MakeOneToMany() {
    auto *window = new TFrmCustomOneToMany(nullptr, QStringLiteral("client"));
    window->SetRightFlags(63);
    window->SetMappingFile(QStringLiteral("Client.dm"));
    GalleryServe(window->MasterTable(), window,
                 {{{"id", "{C1}"},
                   {"code", "001"},
                   {"name", "北京华信会计服务有限公司"},
                   {"short_name", "华信"},
                   {"region_id", "海淀区"},
                   {"contact", "陈静"},
                   {"phone", "010-82345678"}},
                  {{"id", "{C2}"},
                   {"code", "002"},
                   {"name", "北京恒通商贸有限公司"},
                   {"short_name", "恒通"},
                   {"region_id", "海淀区"},
                   {"contact", "周强"},
                   {"phone", "010-82345679"}},
                  {{"id", "{C3}"},
                   {"code", "003"},
                   {"name", "北京瑞丰科技有限公司"},
                   {"short_name", "瑞丰"},
                   {"region_id", "海淀区"},
                   {"contact", "吴敏"},
                   {"phone", "010-82345680"}}});
    // Each message names the mapping file of one detail table; the tables must exist before
    // DetailTables() is served below.
    for (const char *file : {"ContactEnterprise.dm", "Scope.dm", "LicenseDeadline.dm"})
        SendTextMessage(window, CMM_ADDDETAILTABLE, QString::fromLatin1(file));
    // client_id holds the display name, the same text as the first master row's name.
    const QString client = QStringLiteral("北京华信会计服务有限公司");
    // Only detail table 0 gets rows: three contacts of that client.
    GalleryServe(window->DetailTables()->Tables(0), window,
                 {{{"id", "{E1}"},
                   {"client_id", client},
                   {"contact_person", "陈静"},
                   {"contact_type_id", "电话"},
                   {"content", "确认本月申报资料已备齐"}},
                  {{"id", "{E2}"},
                   {"client_id", client},
                   {"contact_person", "陈静"},
                   {"contact_type_id", "上门"},
                   {"content", "取回上季度账簿"}},
                  {{"id", "{E3}"},
                   {"client_id", client},
                   {"contact_person", "赵磊"},
                   {"contact_type_id", "电子邮件"},
                   {"content", "发送年度汇算清缴提醒"}}});
    for (int i = 1; i < window->DetailTables()->Count(); ++i)
        GalleryServe(window->DetailTables()->Tables(i), window, {});
    TKTreeNode *city = GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("{R0}"),
                                         QStringLiteral("北京市"));
    TKTreeNode *district =
        GalleryRecordNode(window->TvMain, city, QStringLiteral("{R1}"), QStringLiteral("海淀区"));
    GalleryRecordNode(window->TvMain, city, QStringLiteral("{R2}"), QStringLiteral("朝阳区"));
    // Expanded so the current district node under it is visible.
    city->setExpanded(true);
    window->TvMain->setCurrentItem(district);
    window->GrdMaster->SetRow(1);
    // SetRow only moves the grid to row 1; GrdMasterClick then runs the window's click handler for
    // that row, as a click by the user would.
    window->GrdMasterClick();
    return window;
}

TFrmSearch *MakeSearch() {
    auto *window =
        new TFrmSearch(nullptr, nullptr, GetAppPath() + QStringLiteral("Profiles/Client.dm"));
    const struct {
        const char *Item, *Op, *Value, *Link;
    } rows[] = {{"名称", "相似", "会计", "与"}, {"客户区域", "等于", "海淀区", "或"}};
    for (const auto &row : rows) {
        window->BtnAddFilterClick();
        // The row just added by BtnAddFilterClick is taken to be the last one. Its item, operator,
        // value and link go into columns 0 to 3, and two rows are filled in all.
        const int r = window->GrdFilter->RowCount() - 1;
        window->GrdFilter->SetCells(0, r, QString::fromUtf8(row.Item));
        window->GrdFilter->SetCells(1, r, QString::fromUtf8(row.Op));
        window->GrdFilter->SetCells(2, r, QString::fromUtf8(row.Value));
        window->GrdFilter->SetCells(3, r, QString::fromUtf8(row.Link));
    }
    return window;
}

void RegisterListWindowPictures() {
    // Set before any Add call, so the server is in place whenever the factories below build their
    // windows.
    TFrmBaseForm::SetProgramServer(GalleryNoRows());
    TGallery::Add(QStringLiteral("TFrmCustomSort-tree"),
                  QStringLiteral("单表列表窗口：分类树与列表"),
                  [] { return MakeCustomSort(true); });
    TGallery::Add(QStringLiteral("TFrmCustomSort-locked"),
                  QStringLiteral("单表列表窗口：未选分类时工具栏锁定"),
                  [] { return MakeCustomSort(false); });
    TGallery::Add(QStringLiteral("TFrmCustomOneToMany-detail"),
                  QStringLiteral("主从列表窗口：明细页"), [] { return MakeOneToMany(); });
    // The callback gets the built window and selects cell (1, 2); column 1 is the one given the
    // operator texts.
    TGallery::Add(
        QStringLiteral("TFrmSearch-filled"), QStringLiteral("综合查询：已填写条件"),
        [] { return MakeSearch(); },
        // The operators drop into the selected cell of the shown grid.
        [](QWidget *window) { static_cast<TFrmSearch *>(window)->GrdFilterSelectCell(1, 2); });
}

} // namespace

GALLERY_REGISTRATION(RegisterListWindowPictures)
