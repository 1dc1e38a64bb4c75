// Pictures of the windows of materials, account sets, consultations and
// complaint handling with demonstration rows: a returned material, the
// employees' combo box laid over an account set's "会计" cell, and the
// consultations and complaints of the category whose status can be ticked.
#include "BooksForm.h"
#include "ComplaintProcessForm.h"
#include "ConsultationForm.h"
#include "Gallery.h"
#include "GalleryRows.h"
#include "KComboBox.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "MaterialForm.h"

#include <QScrollBar>

namespace {

// Client names shared by the row lists and the tree captions, so a client_id value matches the
// text of its node.
const QString Client1 = QStringLiteral("北京华信会计服务有限公司");
const QString Client2 = QStringLiteral("北京恒通商贸有限公司");
const QString Client3 = QStringLiteral("北京瑞丰科技有限公司");

// Scrolls the shown grid to its right end, where the status and accountant
// columns are.
void ScrollToRightEnd(QWidget *widget) {
    // static_cast is valid only if the window is a TFrmCustomSort or derives from it; all four
    // pictures below pass their window here.
    QScrollBar *bar = static_cast<TFrmCustomSort *>(widget)->GrdMain->horizontalScrollBar();
    // Setting the value to the maximum scrolls fully right whatever the content width; when
    // nothing overflows the maximum is 0 and nothing moves.
    bar->setValue(bar->maximum());
}

// The window on its mapping with all rights, its rows served from the list.
template <class T> T *MakeWindow(const QString &code, const QString &file, TGalleryRowList rows) {
    // Set again on each build, so every window made here finds the server from GalleryNoRows() in
    // place, in whatever order the pictures are built.
    TFrmBaseForm::SetProgramServer(GalleryNoRows());
    // T must take a parent and a code; no parent is passed, so the window is a top-level widget
    // owned by whoever receives it.
    auto *window = new T(nullptr, code);
    // 63, the same right flags as the list-window pictures.
    window->SetRightFlags(63);
    window->SetMappingFile(file);
    // rows is taken by value and moved on, so each caller's braced list is built straight into the
    // parameter and handed over with no further copy.
    GalleryServe(window->Table(), window, std::move(rows));
    return window;
}

TFrmMaterial *MakeMaterial() {
    // Three materials of Client1. Only the first carries is_return -1, the row the picture's title
    // ties to a tick in the 归还 column; the others carry 0.
    auto *window =
        MakeWindow<TFrmMaterial>(QStringLiteral("material"), QStringLiteral("Material.dm"),
                                 {{{"id", "{M1}"},
                                   {"client_id", Client1},
                                   {"type_id", "账簿"},
                                   {"name", "2023年总账"},
                                   {"quantity", "1"},
                                   {"borrower_id", "陈静"},
                                   {"borrow_date", "2024-03-04"},
                                   {"return_date", "2024-03-18"},
                                   {"is_return", "-1"},
                                   {"remark", "已按期归还"}},
                                  {{"id", "{M2}"},
                                   {"client_id", Client1},
                                   {"type_id", "凭证"},
                                   {"name", "2024年一季度凭证"},
                                   {"quantity", "3"},
                                   {"borrower_id", "周强"},
                                   {"borrow_date", "2024-04-08"},
                                   {"return_date", "2024-04-22"},
                                   {"is_return", "0"}},
                                  {{"id", "{M3}"},
                                   {"client_id", Client1},
                                   {"type_id", "证照"},
                                   {"name", "营业执照副本"},
                                   {"quantity", "1"},
                                   {"borrower_id", "吴敏"},
                                   {"borrow_date", "2024-05-06"},
                                   {"return_date", "2024-05-10"},
                                   {"is_return", "0"}}});
    // The root node has an empty id.
    QTreeWidgetItem *all =
        GalleryRecordNode(window->TvMain, nullptr, QString(), QStringLiteral("全部客户"));
    QTreeWidgetItem *client =
        GalleryRecordNode(window->TvMain, all, QStringLiteral("{C1}"), Client1);
    GalleryRecordNode(window->TvMain, all, QStringLiteral("{C2}"), Client2);
    all->setExpanded(true);
    // The first client node becomes current; all three materials belong to that client, while 恒通
    // has none.
    window->TvMain->setCurrentItem(client);
    return window;
}

TFrmBooks *MakeBooks() {
    // Three account sets in 海淀区. The third lacks tax_no and accountant_id, so its 会计 cell has no
    // value in the served rows.
    auto *window = MakeWindow<TFrmBooks>(QStringLiteral("books"), QStringLiteral("Books.dm"),
                                         {{{"id", "{C1}"},
                                           {"code", "001"},
                                           {"name", Client1},
                                           {"region_id", "海淀区"},
                                           {"books_no", "ZT001"},
                                           {"books_start_date", "2021-01-01"},
                                           {"tax_no", "91110108MA01A2B3C4"},
                                           {"levy_unit_id", "国税"},
                                           {"accountant_id", "陈静"}},
                                          {{"id", "{C2}"},
                                           {"code", "002"},
                                           {"name", Client2},
                                           {"region_id", "海淀区"},
                                           {"books_no", "ZT002"},
                                           {"books_start_date", "2022-07-01"},
                                           {"tax_no", "91110108MA01D5E6F7"},
                                           {"levy_unit_id", "地税"},
                                           {"accountant_id", "周强"}},
                                          {{"id", "{C3}"},
                                           {"code", "003"},
                                           {"name", Client3},
                                           {"region_id", "海淀区"},
                                           {"books_no", "ZT003"},
                                           {"books_start_date", "2023-03-01"},
                                           {"levy_unit_id", "国税"}}});
    // Each employee is added with the same text as caption and value; 陈静 and 周强 also appear as
    // accountants in the rows.
    for (const char *name : {"陈静", "周强", "吴敏", "赵磊"})
        window->CbbEmployees->Add(QString::fromUtf8(name), QString::fromUtf8(name));
    // Two region nodes at the top level; 海淀区, the region of every row, is made current.
    QTreeWidgetItem *region = GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("{R1}"),
                                                QStringLiteral("海淀区"));
    GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("{R2}"), QStringLiteral("朝阳区"));
    window->TvMain->setCurrentItem(region);
    return window;
}

// The categories of the status windows: not yet marked ("0") and marked.
template <class T> void ChooseOpenCategory(T *window, const QString &open, const QString &done) {
    // Category ids "0" and "1"; the first becomes current, and every row served to these windows
    // has finished set to "0".
    QTreeWidgetItem *first = GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("0"), open);
    GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("1"), done);
    window->TvMain->setCurrentItem(first);
}

TFrmConsultation *MakeConsultation() {
    // Two open consultations; only the first has a reply.
    auto *window = MakeWindow<TFrmConsultation>(QStringLiteral("consultation"),
                                                QStringLiteral("Consultation.dm"),
                                                {{{"id", "{Q1}"},
                                                  {"client_id", Client1},
                                                  {"type_id", "税务"},
                                                  {"consult_date", "2024-05-06"},
                                                  {"consultant", "陈静"},
                                                  {"phone", "010-82345678"},
                                                  {"content", "小规模纳税人季度申报期限"},
                                                  {"reply", "季度终了后15日内申报"},
                                                  {"employee_id", "王建国"},
                                                  {"finished", "0"}},
                                                 {{"id", "{Q2}"},
                                                  {"client_id", Client2},
                                                  {"type_id", "工商"},
                                                  {"consult_date", "2024-05-08"},
                                                  {"consultant", "周强"},
                                                  {"phone", "010-82345679"},
                                                  {"content", "经营范围变更所需材料"},
                                                  {"employee_id", "李秀英"},
                                                  {"finished", "0"}}});
    // The open category is 未跟进, the other 已跟进.
    ChooseOpenCategory(window, QStringLiteral("未跟进"), QStringLiteral("已跟进"));
    return window;
}

TFrmComplaintProcess *MakeComplaintProcess() {
    // Two open complaints; only the first has a process text, date and user.
    auto *window = MakeWindow<TFrmComplaintProcess>(QStringLiteral("complaint_process"),
                                                    QStringLiteral("ComplaintProcess.dm"),
                                                    {{{"id", "{P1}"},
                                                      {"client_id", Client3},
                                                      {"type_id", "服务态度"},
                                                      {"complaint_date", "2024-05-09"},
                                                      {"complainant", "吴敏"},
                                                      {"content", "申报提醒电话未接通后无人回电"},
                                                      {"employee_id", "张伟"},
                                                      {"process", "已向客户致歉并调整回访安排"},
                                                      {"process_date", "2024-05-10"},
                                                      {"process_user_id", "王建国"},
                                                      {"finished", "0"}},
                                                     {{"id", "{P2}"},
                                                      {"client_id", Client2},
                                                      {"type_id", "办理时限"},
                                                      {"complaint_date", "2024-05-11"},
                                                      {"complainant", "周强"},
                                                      {"content", "变更登记超过约定时间"},
                                                      {"employee_id", "刘洋"},
                                                      {"finished", "0"}}});
    // The open category is 未办结, the other 已办结.
    ChooseOpenCategory(window, QStringLiteral("未办结"), QStringLiteral("已办结"));
    return window;
}

void RegisterRecordWindowPictures() {
    // Here the post callback is a plain function pointer; for the books picture it is a lambda.
    // Either one receives the built window.
    TGallery::Add(
        QStringLiteral("TFrmMaterial-returned"),
        QStringLiteral("资料管理：已归还的资料在“归还”列打勾"), [] { return MakeMaterial(); },
        &ScrollToRightEnd);
    TGallery::Add(
        QStringLiteral("TFrmBooks-accountant"),
        QStringLiteral("账套管理：在“会计”单元格中选择会计"), [] { return MakeBooks(); },
        // The combo box is laid over the cell of the shown grid.
        [](QWidget *widget) {
            // Scrolled first because the accountant column is at the right end. Then row 2 is made
            // current and its 会计 cell selected, where the employees' combo box is laid over the
            // cell.
            auto *window = static_cast<TFrmBooks *>(widget);
            ScrollToRightEnd(window);
            window->GrdMain->SetRow(2);
            // ColOf finds the column by its caption, so the callback does not depend on the
            // column's index.
            window->GrdMainSelectCell(window->GrdMain->ColOf(QStringLiteral("会计")), 2);
        });
    TGallery::Add(
        QStringLiteral("TFrmConsultation-open"),
        QStringLiteral("咨询登记：未跟进的咨询可勾选“已跟进”"), [] { return MakeConsultation(); },
        &ScrollToRightEnd);
    TGallery::Add(
        QStringLiteral("TFrmComplaintProcess-open"),
        QStringLiteral("投诉处理：未办结的投诉可勾选“已办结”"),
        [] { return MakeComplaintProcess(); }, &ScrollToRightEnd);
}

} // namespace

GALLERY_REGISTRATION(RegisterRecordWindowPictures)
