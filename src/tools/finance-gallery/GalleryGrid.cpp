// Pictures of the grid: empty, striped rows, check columns in both modes, a
// selected row with the focus and a delimiter cutting date-times.
#include "Gallery.h"
#include "KGrid.h"

#include <QApplication>

namespace {

// Eight company names, picked with (r - 1) % size, so grids of up to eight rows repeat no name and
// a ninth row would start again at the first.
const QStringList Names = {
    QStringLiteral("上海华东贸易有限公司"), QStringLiteral("北京中关村科技发展公司"),
    QStringLiteral("杭州西湖茶业有限公司"), QStringLiteral("南京金陵建材经营部"),
    QStringLiteral("广州珠江物流有限公司"), QStringLiteral("深圳前海咨询服务中心"),
    QStringLiteral("成都天府餐饮管理公司"), QStringLiteral("武汉江城电子商行"),
};
// Four accountants cycle the same way, so rows 1 and 5 both get 张敏.
const QStringList Accountants = {QStringLiteral("张敏"), QStringLiteral("李娜"),
                                 QStringLiteral("王强"), QStringLiteral("刘洋")};

// A client list: name, accountant, register date and two check columns.
TKGrid *MakeClientGrid(int rows) {
    auto *grid = new TKGrid;
    grid->resize(560, 200);
    // Five captions and five widths, one per column; the widths add up to 530, inside the
    // 560-pixel grid.
    grid->ShowCaptions({QStringLiteral("客户名称"), QStringLiteral("会计"),
                        QStringLiteral("登记日期"), QStringLiteral("一般纳税人"),
                        QStringLiteral("已建账")},
                       {180, 70, 140, 80, 60}, 0);
    // Data rows are written for r from 1 to rows, so each (r - 1) below starts the lists at index
    // 0.
    grid->AddRow(rows);
    for (int r = 1; r <= rows; ++r) {
        grid->SetCells(0, r, Names[(r - 1) % Names.size()]);
        grid->SetCells(1, r, Accountants[(r - 1) % Accountants.size()]);
        // Each field is padded to two digits and derived from r: for r = 1 the text is 2024-02-04
        // 09:07:00 (month 1 % 12 + 1, day 1 * 3 % 28 + 1, minute 7 % 60). The day stays within 1
        // to 28 and the minute within 0 to 59, so every text is a real date-time.
        grid->SetCells(2, r,
                       QStringLiteral("2024-%1-%2 09:%3:00")
                           .arg(r % 12 + 1, 2, 10, QLatin1Char('0'))
                           .arg(r * 3 % 28 + 1, 2, 10, QLatin1Char('0'))
                           .arg(r * 7 % 60, 2, 10, QLatin1Char('0')));
        // Odd rows are checked in column 3, while column 4 is unchecked only on rows divisible by
        // 3, so the two columns differ from row to row.
        grid->SetCells(3, r, r % 2 ? TKGrid::CheckedText : TKGrid::UncheckedText);
        grid->SetCells(4, r, r % 3 ? TKGrid::CheckedText : TKGrid::UncheckedText);
    }
    return grid;
}

void FocusRow(QWidget *widget, int row) {
    auto *grid = static_cast<TKGrid *>(widget);
    // The gallery's windows are never shown on a screen, so they are made
    // active by hand for the focused look.
    QApplication::setActiveWindow(grid->window());
    grid->setFocus(Qt::OtherFocusReason);
    grid->SetRow(row);
    // Runs the pending events so the focus change and the new current row are handled before
    // FocusRow returns.
    QApplication::processEvents();
}

void RegisterGridPictures() {
    TGallery::Add(QStringLiteral("kgrid-empty"), QStringLiteral("TKGrid 空表格"), [] {
        auto *grid = new TKGrid;
        grid->resize(420, 120);
        grid->ShowCaptions(
            {QStringLiteral("客户名称"), QStringLiteral("会计"), QStringLiteral("登记日期")},
            {180, 80, 140}, 0);
        return grid;
    });
    TGallery::Add(QStringLiteral("kgrid-striped"), QStringLiteral("TKGrid 条纹行与中文数据"), [] {
        TKGrid *grid = MakeClientGrid(8);
        // A zero mask; the other pictures pass 0b11000, which sets bits 3 and 4, the indices of
        // the two columns filled with CheckedText and UncheckedText.
        grid->SetChecks(0);
        return grid;
    });
    TGallery::Add(QStringLiteral("kgrid-check-marks"),
                  QStringLiteral("TKGrid 勾选列（CheckChange 关：画勾）"), [] {
                      TKGrid *grid = MakeClientGrid(6);
                      // Bits 3 and 4 set, matching check columns 3 and 4 of MakeClientGrid.
                      grid->SetChecks(0b11000);
                      return grid;
                  });
    TGallery::Add(QStringLiteral("kgrid-check-boxes"),
                  QStringLiteral("TKGrid 勾选列（CheckChange 开：复选框）"), [] {
                      TKGrid *grid = MakeClientGrid(6);
                      grid->SetChecks(0b11000);
                      // Same grid and mask as kgrid-check-marks; only SetCheckChange differs
                      // between the two pictures.
                      grid->SetCheckChange(true);
                      return grid;
                  });
    TGallery::Add(
        QStringLiteral("kgrid-selected"), QStringLiteral("TKGrid 有焦点时的选中行"),
        [] {
            TKGrid *grid = MakeClientGrid(6);
            grid->SetChecks(0b11000);
            return grid;
        },
        [](QWidget *widget) { FocusRow(widget, 3); });
    TGallery::Add(QStringLiteral("kgrid-delimiter"),
                  QStringLiteral("TKGrid 分隔符为空格：日期后的时间不显示"), [] {
                      TKGrid *grid = MakeClientGrid(5);
                      grid->SetChecks(0b11000);
                      // Every date-time cell has a space between the date and the time, so a space
                      // delimiter is what cuts the time off here.
                      grid->SetDelimiter(QChar(u' '));
                      return grid;
                  });
}

} // namespace

GALLERY_REGISTRATION(RegisterGridPictures)
