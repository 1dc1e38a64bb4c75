// Pictures of the common library's administration windows: the rights window,
// the user manager, the password change and the log viewer. The gallery has
// no server, so the windows are built without reading rows and show a few
// rows of the kind the demonstration data holds, added by hand; the columns
// come from the shipped mapping files of the runnable folder.
#include "Gallery.h"
#include "KButtonEdit.h"
#include "KGrid.h"
#include "KLabelControls.h"
#include "KTreeView.h"
#include "LogViewer.h"
#include "ModifyPwd.h"
#include "Right.h"
#include "UserManager.h"

#include <QStatusBar>

namespace {

// Fills the data rows of a grid: each row's texts in column order.
void FillRows(TKGrid *grid, const QList<QStringList> &rows) {
    // Data rows go into grid rows counted from 1, so list row 0 lands in grid row 1. Cells are set
    // by column index, and a row shorter than the grid leaves its remaining cells as they are.
    grid->SetEmpty(true);
    grid->AddRow(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        for (int col = 0; col < rows[row].size(); ++col)
            grid->SetCells(col, row + 1, rows[row][col]);
    }
}

// Builds the rights window without a server and fills its employee tree, role grid and rights grid
// by hand. The employee made current, the role marked as included and the status text all point to
// the same person.
QWidget *MakeRightWindow() {
    auto *form = new TFrmRight(nullptr, false);
    // Closing the picture must not delete the form, so the pointer handed to the gallery stays
    // valid until it is deleted elsewhere.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // Clears any maximized or minimized state so that the 900 by 520 size below is the size that
    // gets drawn.
    form->setWindowState(Qt::WindowNoState);
    form->resize(900, 520);
    const struct {
        const char *Department;
        QStringList Employees;
    } departments[] = {
        {"会计一部", {QStringLiteral("王芳"), QStringLiteral("李静"), QStringLiteral("张伟")}},
        {"税务部", {QStringLiteral("刘洋"), QStringLiteral("陈磊")}},
        {"客户服务部", {QStringLiteral("杨敏")}},
    };
    for (const auto &department : departments) {
        TKTreeNode *node =
            form->TvEmployees->Add(nullptr, QString::fromUtf8(department.Department));
        for (const QString &name : department.Employees)
            form->TvEmployees->Add(node, name);
    }
    form->TvEmployees->expandAll();
    // child(1) of the first department is its second employee. The first department must therefore
    // keep at least two names, or no item is found here.
    form->TvEmployees->setCurrentItem(form->TvEmployees->topLevelItem(0)->child(1));

    // Role.dm: name, remark, 包含 after the hidden bookkeeping columns.
    const int roleCols = form->GrdRoles->ColCount();
    // Each role row has exactly as many cells as the grid has columns. Name and remark go to
    // columns 0 and 1, but the 包含 check is placed by caption, so its position follows the mapping.
    auto roleRow = [roleCols, form](const QString &name, const QString &remark, bool included) {
        QStringList cells(roleCols);
        cells[0] = name;
        cells[1] = remark;
        cells[form->GrdRoles->ColOf(QStringLiteral("包含"))] =
            included ? TKGrid::CheckedText : TKGrid::UncheckedText;
        return cells;
    };
    FillRows(form->GrdRoles,
             {roleRow(QStringLiteral("系统管理员"), QStringLiteral("拥有全部权限"), false),
              roleRow(QStringLiteral("主办会计"), QStringLiteral("客户与账务"), true),
              roleRow(QStringLiteral("税务专员"), QStringLiteral("报税业务"), false),
              roleRow(QStringLiteral("客服"), QStringLiteral("咨询与投诉"), false)});
    // Grid row 2 is the second data row, which is the role built with included set to true.
    form->GrdRoles->SetRow(2);

    // Operation.dm: group, name and the four right columns.
    const struct {
        const char *Group;
        const char *Name;
        int Right;
    } operations[] = {
        {"客户管理", "客户资料", 63}, {"客户管理", "业务相关单位", 49},
        {"客户管理", "企业联系", 35}, {"业务管理", "账套管理", 39},
        {"业务管理", "报税密码", 49}, {"业务管理", "报税明细", 0},
        {"咨询投诉", "咨询登记", 0},  {"咨询投诉", "投诉处理", 0},
        {"基础资料", "员工资料", 0},  {"系统管理", "系统日志", 0},
    };
    TKGrid *rights = form->GrdRights;
    QList<QStringList> rows;
    for (const auto &operation : operations) {
        // Every cell is placed by column caption, so the mapping's columns can change order
        // without any change to this table.
        QStringList cells(rights->ColCount());
        cells[rights->ColOf(QStringLiteral("分组"))] = QString::fromUtf8(operation.Group);
        cells[rights->ColOf(QStringLiteral("功能模块"))] = QString::fromUtf8(operation.Name);
        // A right column is checked when the operation's Right value shares a bit with that
        // column's mask in RightBits. RightCaptions and RightBits are read at the same index. A
        // Right of 0 leaves every right column unchecked.
        for (int i = 0; i < RightColumnCount; ++i)
            cells[rights->ColOf(QString::fromUtf8(RightCaptions[i]))] =
                (operation.Right & RightBits[i]) != 0 ? TKGrid::CheckedText : TKGrid::UncheckedText;
        rows.append(cells);
    }
    FillRows(rights, rows);
    // Shows the same name as the employee made current in the tree above.
    form->SbState->showMessage(QStringLiteral("李静"));
    return form;
}

// Builds the user manager with six hand-made rows, each a name followed by two check cells.
QWidget *MakeUserManager() {
    auto *form = new TFrmUserManager(nullptr, false);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    auto on = [](bool value) { return value ? TKGrid::CheckedText : TKGrid::UncheckedText; };
    FillRows(form->GrdUser, {{QStringLiteral("超级管理员"), on(true), on(true)},
                             {QStringLiteral("王芳"), on(true), on(true)},
                             {QStringLiteral("李静"), on(false), on(true)},
                             {QStringLiteral("张伟"), on(false), on(true)},
                             {QStringLiteral("刘洋"), on(false), on(false)},
                             {QStringLiteral("陈磊"), on(false), on(true)}});
    // Grid row 3 is the third data row, which holds the name the status message reports.
    form->GrdUser->SetRow(3);
    form->SbState->showMessage(QStringLiteral("李静 密码重置成功"));
    return form;
}

// Fills the old and the new password boxes so the dialog is shown as if typed in.
QWidget *MakeModifyPwd() {
    auto *form = new TFrmModifyPwd();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->EdtPwd->setText(QStringLiteral("secret"));
    form->EdtNewPwd->setText(QStringLiteral("abc123"));
    return form;
}

// With searched false, all eight lines are shown. With searched true, only lines whose activity
// text contains the searched name are kept, which here leaves two of the eight.
QWidget *MakeLogViewer(bool searched) {
    auto *form = new TFrmLogViewer(nullptr, false);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    const QList<QStringList> lines = {
        {QStringLiteral("2026-03-02 17:31:08"), QStringLiteral("王芳 退出系统")},
        {QStringLiteral("2026-03-02 16:05:44"),
         QStringLiteral("王芳 删除了 咨询登记 上海恒达贸易有限公司")},
        {QStringLiteral("2026-03-02 11:20:13"),
         QStringLiteral("李静 新增了 客户资料 上海恒达贸易有限公司")},
        {QStringLiteral("2026-03-02 09:12:37"), QStringLiteral("李静 登录系统")},
        {QStringLiteral("2026-03-02 08:58:02"), QStringLiteral("王芳 登录系统")},
        {QStringLiteral("2026-03-01 18:02:51"), QStringLiteral("张伟 退出系统")},
        {QStringLiteral("2026-03-01 14:40:26"),
         QStringLiteral("张伟 修改了 账套管理 2026年度账套")},
        {QStringLiteral("2026-03-01 08:45:10"), QStringLiteral("张伟 登录系统")},
    };
    QList<QStringList> rows;
    for (const QStringList &line : lines) {
        if (searched && !line[1].contains(QStringLiteral("李静")))
            continue;
        rows.append(line); // Log.dm's shown columns: time, activity
    }
    FillRows(form->GrdMain, rows);
    // Called after the rows are filled, so the delete commands are set up from the grid as it will
    // be drawn.
    form->UpdateDeleteCommands();
    if (searched)
        form->BeSearch->setText(QStringLiteral("李静"));
    return form;
}

// Each entry pairs a picture name and caption with a factory lambda. Every call of the lambda
// builds a new window.
void RegisterRightsWindowPictures() {
    TGallery::Add(QStringLiteral("TFrmRight-roles"),
                  QStringLiteral("权限管理：员工、角色与功能权限"),
                  [] { return MakeRightWindow(); });
    TGallery::Add(QStringLiteral("TFrmUserManager-users"),
                  QStringLiteral("用户管理：在线与系统用户开关、密码重置"),
                  [] { return MakeUserManager(); });
    TGallery::Add(QStringLiteral("TFrmModifyPwd-typed"), QStringLiteral("修改密码"),
                  [] { return MakeModifyPwd(); });
    TGallery::Add(QStringLiteral("TFrmLogViewer-log"), QStringLiteral("系统日志"),
                  [] { return MakeLogViewer(false); });
    TGallery::Add(QStringLiteral("TFrmLogViewer-search"), QStringLiteral("系统日志 按行为描述查询"),
                  [] { return MakeLogViewer(true); });
}

} // namespace

GALLERY_REGISTRATION(RegisterRightsWindowPictures)
