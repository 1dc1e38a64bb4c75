// Pictures of the data-entry dialog: generated for mappings of 10, 20 and 30
// columns, and read-only. The gallery has no server, so the dialog is shown in
// preview, which reads nothing from it.
#include "EditorContainer.h"
#include "Gallery.h"
#include "GalleryColumns.h"
#include "Mapping.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

// A consultation register: texts, numbers, dates, flags and a long remark.
const TGalleryColumn EditorColumns[] = {
    {"client_name", "客户名称", ftString, 100, true},
    {"contact", "联系人", ftString, 20, true},
    {"phone", "联系电话", ftString, 30, false},
    {"consult_date", "咨询日期", ftDateTime, 8, true},
    {"topic", "咨询主题", ftString, 30, true},
    {"is_tax", "涉税问题", ftBoolean, 1, false},
    {"minutes", "用时(分钟)", ftInteger, 4, false},
    {"fee", "收费金额", ftFloat, 8, false},
    {"answer_date", "答复日期", ftDateTime, 8, false},
    {"content", "咨询内容", ftString, 400, false},
    {"email", "电子邮箱", ftString, 30, false},
    {"address", "联系地址", ftString, 120, false},
    {"postcode", "邮编", ftString, 12, false},
    {"tax_no", "纳税人识别号", ftString, 30, false},
    {"bank", "开户银行", ftString, 30, false},
    {"account", "银行账号", ftString, 30, false},
    {"legal_person", "法定代表人", ftString, 20, false},
    {"capital", "注册资本", ftFloat, 8, false},
    {"found_date", "成立日期", ftDateTime, 8, false},
    {"follow_up", "需要回访", ftBoolean, 1, false},
    {"staff_count", "员工人数", ftInteger, 4, false},
    {"scale", "企业规模", ftString, 20, false},
    {"website", "网址", ftString, 30, false},
    {"fax", "传真", ftString, 30, false},
    {"mobile", "手机", ftString, 20, false},
    {"qq", "QQ号码", ftString, 20, false},
    {"source", "来源", ftString, 20, false},
    {"handled", "已处理", ftBoolean, 1, false},
    {"handle_date", "处理日期", ftDateTime, 8, false},
    {"remark", "备注", ftString, 200, false},
};

// Mapping files the pictures are made from, in a folder of their own.
QString MappingFile(int count, bool readOnly) {
    // One temporary folder holds all the mapping files and is removed at program exit. Files are
    // named by column count and an RO suffix, for example Consultation20.dm or
    // Consultation10RO.dm, so each variant has its own file.
    static QTemporaryDir folder;
    const QString file = QDir(folder.path())
                             .filePath(QStringLiteral("Consultation%1%2.dm")
                                           .arg(count)
                                           .arg(readOnly ? QStringLiteral("RO") : QString()));
    // The mapping is rebuilt and saved on every call, so each picture reads a freshly written
    // file.
    TMappingDesigner mapping;
    mapping.SetCaption(QStringLiteral("咨询登记"));
    mapping.SetTableName(QStringLiteral("t_consultation"));
    mapping.SetPrimaryKey(QStringLiteral("id"));
    mapping.SetReadOnly(readOnly);
    // Takes the first count columns, capped at the table's 30 rows. For example, 10 columns gives
    // client_name through content.
    for (int i = 0; i < count && i < int(std::size(EditorColumns)); ++i) {
        std::unique_ptr<TFieldInfo> info = GalleryFieldInfo(EditorColumns[i]);
        // Insert, Update and Display all get the field name with its underscores removed;
        // client_name becomes clientname.
        info->Insert = info->Update = info->Display = QString(info->Field).remove(QLatin1Char('_'));
        mapping.AddInfo(std::move(info));
    }
    mapping.SaveToFile(file);
    return file;
}

QWidget *MakeEditor(int count, bool readOnly) {
    const QString file = MappingFile(count, readOnly);
    TEditingInfo info{};
    // MappingFile points into the UTF-16 buffer of file, so file must outlive every use of info.
    // The empty braces value-initialize the members not set here.
    info.MappingFile = reinterpret_cast<const char16_t *>(file.utf16());
    info.ReadOnly = readOnly;
    auto *window = new TFrmEditorContainer(nullptr, &info, true);
    // Delete-on-close is off so the gallery's unique_ptr alone frees the dialog.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

void RegisterEditorPictures() {
    TGallery::Add(QStringLiteral("TFrmEditorContainer-10columns"),
                  QStringLiteral("数据录入界面 10 个字段"), [] { return MakeEditor(10, false); });
    TGallery::Add(QStringLiteral("TFrmEditorContainer-20columns"),
                  QStringLiteral("数据录入界面 20 个字段（两栏）"),
                  [] { return MakeEditor(20, false); });
    TGallery::Add(QStringLiteral("TFrmEditorContainer-30columns"),
                  QStringLiteral("数据录入界面 30 个字段（三栏）"),
                  [] { return MakeEditor(30, false); });
    // The read-only picture reuses 10 columns and writes its own RO file.
    TGallery::Add(QStringLiteral("TFrmEditorContainer-readonly"),
                  QStringLiteral("数据录入界面 只读"), [] { return MakeEditor(10, true); });
}

} // namespace

// Added to the gallery when RunRegistrations runs.
GALLERY_REGISTRATION(RegisterEditorPictures)
