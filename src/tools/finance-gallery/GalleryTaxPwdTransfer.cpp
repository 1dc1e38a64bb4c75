// Pictures of the tax-password list with its passwords decrypted, its entry
// dialog, and the hand-over window with a confirmed hand-over and its
// details. The rows come from stand-ins, not from a server.
#include "AppendTaxPwdForm.h"
#include "CmAPI.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "Gallery.h"
#include "GalleryRows.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "TaxPwdForm.h"
#include "TransferForm.h"

#include <QLineEdit>

namespace {

// One client name used in the password rows, the transfer details, both trees and the entry
// dialog's title.
const QString Huaxin = QStringLiteral("北京华信会计服务有限公司");

// Encrypts a plain password with CryptTextWithSeed under CryptDefaultKey and a fixed seed. The pwd
// cells therefore hold ciphertext rather than the plain password.
QString Stored(const char *password) {
    return CryptTextWithSeed(QString::fromLatin1(password), QString::fromLatin1(CryptDefaultKey),
                             0x5A);
}

TFrmTaxPwd *MakeTaxPwd() {
    auto *window = new TFrmTaxPwd(nullptr, QStringLiteral("tax_password"));
    window->SetRightFlags(63);
    window->SetMappingFile(QStringLiteral("TaxPwd.dm"));
    GalleryServe(window->Table(), window,
                 {{{"id", "{P1}"},
                   {"client_id", Huaxin},
                   {"type_id", "国税申报密码"},
                   {"pwd", Stored("Hx#2024nt")},
                   {"is_invalid", "0"},
                   {"remark", "三月起启用"},
                   {"create_user_id", "陈静"},
                   {"create_date", "2024-03-01 09:12:00"}},
                  {{"id", "{P2}"},
                   {"client_id", Huaxin},
                   {"type_id", "国税申报密码"},
                   {"pwd", Stored("hx2023")},
                   {"is_invalid", "-1"},
                   {"create_user_id", "陈静"},
                   {"create_date", "2023-02-15 14:30:00"}},
                  {{"id", "{P3}"},
                   {"client_id", Huaxin},
                   {"type_id", "地税申报密码"},
                   {"pwd", Stored("Ds-8817")},
                   {"is_invalid", "0"},
                   {"create_user_id", "周强"},
                   {"create_date", "2024-01-08 10:05:00"}}});
    // The root node has an empty code. Its first child, made current below, is the client that the
    // rows belong to.
    TKTreeNode *all =
        GalleryRecordNode(window->TvMain, nullptr, QString(), QStringLiteral("全部客户"));
    GalleryRecordNode(window->TvMain, all, QStringLiteral("{C1}"), Huaxin);
    GalleryRecordNode(window->TvMain, all, QStringLiteral("{C2}"),
                      QStringLiteral("北京恒通商贸有限公司"));
    all->setExpanded(true);
    window->TvMain->setCurrentItem(all->child(0));
    return window;
}

QWidget *MakeAppendTaxPwd() {
    const QString file = GetAppPath() + QStringLiteral("Profiles/TaxPwd.dm");
    TEditingInfo info{};
    // MappingFile borrows the UTF-16 buffer of file, which is a local, so it points at valid text
    // only while this function runs; the constructor below is its only use. The braces leave every
    // other field zeroed.
    info.MappingFile = reinterpret_cast<const char16_t *>(file.utf16());
    info.Operation = EditingAdd;
    auto *window = new TFrmAppendTaxPwd(nullptr, &info, true);
    window->setWindowTitle(QStringLiteral("报税密码 - ") + Huaxin);
    // The password box is found by object name. If no child has that name, the box stays empty and
    // the picture still builds.
    if (auto *pwd = window->findChild<QLineEdit *>(QStringLiteral("pwd")))
        pwd->setText(QStringLiteral("Hx#2024nt"));
    return window;
}

TFrmTransfer *MakeTransfer() {
    auto *window = new TFrmTransfer(nullptr, QStringLiteral("transfer"));
    window->SetRightFlags(63);
    window->SetMappingFile(QStringLiteral("Transfer.dm"));
    // Adds the detail table from TransferDetail.dm. DetailTables()->Tables(0) below is that table,
    // so this call has to come first.
    SendTextMessage(window, CMM_ADDDETAILTABLE, QStringLiteral("TransferDetail.dm"));
    GalleryServe(window->MasterTable(), window,
                 {{{"id", "{T1}"},
                   {"title", "海淀区客户账务移交"},
                   {"transfer_date", "2024-03-18"},
                   {"type_id", "岗位调整"},
                   {"from_employee_id", "陈静"},
                   {"to_employee_id", "吴敏"},
                   {"content", "三家客户的账簿与申报资料"},
                   {"is_confirm", "-1"},
                   {"create_user_id", "陈静"},
                   {"create_date", "2024-03-18 16:20:00"}},
                  {{"id", "{T2}"},
                   {"title", "朝阳区客户申报交接"},
                   {"transfer_date", "2024-03-20"},
                   {"type_id", "休假"},
                   {"from_employee_id", "陈静"},
                   {"to_employee_id", "周强"},
                   {"content", "休假期间的月度申报"},
                   {"is_confirm", "0"},
                   {"create_user_id", "陈静"},
                   {"create_date", "2024-03-20 09:00:00"}}});
    // Both detail rows carry transfer_id {T1}, which ties them to the first master row.
    GalleryServe(window->DetailTables()->Tables(0), window,
                 {{{"id", "{D1}"},
                   {"transfer_id", "{T1}"},
                   {"client_id", Huaxin},
                   {"content", "2023 年度总账、明细账"},
                   {"remark", "纸质"}},
                  {{"id", "{D2}"},
                   {"transfer_id", "{T1}"},
                   {"client_id", "北京瑞丰科技有限公司"},
                   {"content", "一季度申报资料"}}});
    GalleryRecordNode(window->TvMain, nullptr, TFrmTransfer::OwnCategory,
                      QStringLiteral("我的未确认交接"));
    GalleryRecordNode(window->TvMain, nullptr, QStringLiteral("1"), QStringLiteral("已确认交接"));
    window->TvMain->setCurrentItem(window->TvMain->topLevelItem(0));
    // Wide enough to show the confirmation column.
    window->resize(1000, 596);
    // Grid row 1 is the first data row, transfer {T1}. Calling the click handler makes the window
    // react to that row as it would to a user's click.
    window->GrdMaster->SetRow(1);
    window->GrdMasterClick();
    return window;
}

void RegisterTaxPwdTransferPictures() {
    // Set once when the registrations run, before any factory lambda builds a window. From then on
    // the program's own connection answers every open with an empty packet and ignores every
    // execute. Tables given GalleryServe answer from their own rows instead.
    TFrmBaseForm::SetProgramServer(GalleryNoRows());
    TGallery::Add(QStringLiteral("TFrmTaxPwd-decrypted"),
                  QStringLiteral("报税密码：密码列显示解密后的密码"), [] { return MakeTaxPwd(); });
    TGallery::Add(QStringLiteral("TFrmAppendTaxPwd-new"), QStringLiteral("报税密码录入界面"),
                  [] { return MakeAppendTaxPwd(); });
    TGallery::Add(QStringLiteral("TFrmTransfer-confirmed"),
                  QStringLiteral("工作交接：已确认的交接与交接明细"),
                  [] { return MakeTransfer(); });
}

} // namespace

GALLERY_REGISTRATION(RegisterTaxPwdTransferPictures)
