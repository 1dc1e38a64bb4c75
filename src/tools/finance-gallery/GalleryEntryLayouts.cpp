// Pictures of generated entry layouts: the controls TMappingDesigner creates
// for mappings of 10, 20 and 30 columns (one, two and three layout columns),
// with wide and multi-line columns, required marks, disabled bookkeeping
// columns and values shown from the buffers.
#include "EntryControls.h"
#include "Gallery.h"
#include "GalleryColumns.h"
#include "KLabelControls.h"
#include "Mapping.h"

#include <memory>

namespace {

// Creates combo boxes without lookup lists: the gallery runs without server.
class TGalleryDesigner : public TMappingDesigner {
public:
    // Set in the constructor so it already holds when GenerateControls runs.
    TGalleryDesigner() { FUserMode = true; }
};

// The container of the generated controls; owns the designer, which frees
// the controls before the container goes.
class TEntryLayoutHost : public QWidget {
public:
    // The designer is a member, so it is destroyed before QWidget's destructor deletes the child
    // controls. That order is what lets the designer free its controls first.
    TEntryLayoutHost() : FMapping(std::make_unique<TGalleryDesigner>()) {
        GalleryWhiteBackground(this);
    }
    // Callers configure the designer and generate controls through this reference; the host keeps
    // ownership.
    TMappingDesigner &Mapping() { return *FMapping; }

private:
    std::unique_ptr<TMappingDesigner> FMapping;
};

// Columns of a client register, in the order they appear.
const TGalleryColumn Columns[] = {
    {"id", "编号", ftGuid, 38, false, ""},
    {"client_name", "客户名称", ftString, 100, true, "北京华信财务咨询有限公司"},
    {"short_name", "简称", ftString, 20, false, "华信财务"},
    {"tax_no", "纳税人识别号", ftString, 40, true, ""},
    {"region_id", "所属地区", ftGuid, 38, true, "{R1}"},
    {"contact", "联系人", ftString, 20, false, "王丽"},
    {"phone", "联系电话", ftString, 30, false, "010-62345678"},
    {"staff_count", "员工人数", ftInteger, 4, false, "36"},
    {"is_vip", "重点客户", ftBoolean, 1, false, "-1"},
    {"remark", "备注", ftString, 400, false,
     "每月十日前报送增值税申报表；\n年度汇算清缴由王丽负责。"},
    {"sign_date", "签约日期", ftDateTime, 8, false, "2024-03-05"},
    {"fee", "服务费", ftFloat, 8, false, "1200.50"},
    {"manager_id", "主管会计", ftGuid, 38, false, "{E2}"},
    {"bank", "开户银行", ftString, 60, false, "中国工商银行北京海淀支行"},
    {"account", "银行账号", ftString, 30, false, "0200004509001234567"},
    {"address", "注册地址", ftString, 120, false, "北京市海淀区中关村大街二十七号"},
    {"legal_person", "法定代表人", ftString, 20, false, "陈刚"},
    {"capital", "注册资本", ftFloat, 8, false, "500"},
    {"found_date", "成立日期", ftDateTime, 8, false, "2015-07-01"},
    {"tax_kind", "纳税人类型", ftGuid, 38, true, ""},
    {"email", "电子邮箱", ftString, 30, false, "hx@example.com"},
    {"fax", "传真", ftString, 30, false, ""},
    {"postcode", "邮编", ftString, 12, false, "100080"},
    {"industry", "所属行业", ftGuid, 38, false, "{I1}"},
    {"scale", "企业规模", ftString, 20, false, "小型"},
    {"stopped", "已停止服务", ftBoolean, 1, false, "0"},
    {"stop_date", "停止日期", ftDateTime, 8, false, "2026-01-01"},
    {"create_user_id", "创建人", ftGuid, 38, false, "{E1}"},
    {"create_date", "创建日期", ftDateTime, 8, false, "2024-03-05 09:12:00"},
    {"modify_date", "修改日期", ftDateTime, 8, false, "2026-12-01 16:40:00"},
};

// Each item pairs display text with an id in braces. These ids are the values stored for the same
// fields in Columns, for example {R1} for region_id. tax_kind has an empty value in Columns and
// gets no selection. Fields not listed here are left unchanged.
void FillCombo(TKComboBox *combo, const QString &field) {
    if (field == QLatin1String("region_id")) {
        combo->Add(QStringLiteral("海淀区"), QStringLiteral("{R1}"));
        combo->Add(QStringLiteral("朝阳区"), QStringLiteral("{R2}"));
    } else if (field == QLatin1String("manager_id") || field == QLatin1String("create_user_id")) {
        combo->Add(QStringLiteral("超级管理员"), QStringLiteral("{E1}"));
        combo->Add(QStringLiteral("张敏"), QStringLiteral("{E2}"));
    } else if (field == QLatin1String("industry")) {
        combo->Add(QStringLiteral("信息技术服务"), QStringLiteral("{I1}"));
    } else if (field == QLatin1String("tax_kind")) {
        combo->Add(QStringLiteral("一般纳税人"), QStringLiteral("{T1}"));
        combo->Add(QStringLiteral("小规模纳税人"), QStringLiteral("{T2}"));
        combo->setCurrentIndex(-1); // required and not chosen yet
    }
}

// The steps run in a fixed order: fields are added, controls are generated into the host, combos
// are filled, Buffer values are shown in the controls, and the size is frozen.
QWidget *EntryLayout(int count, bool readOnly) {
    auto *host = new TEntryLayoutHost;
    TMappingDesigner &mapping = host->Mapping();
    mapping.SetPrimaryKey(QStringLiteral("id"));
    mapping.SetReadOnly(readOnly);
    for (int i = 0; i < count && i < int(std::size(Columns)); ++i) {
        const TGalleryColumn &c = Columns[i];
        std::unique_ptr<TFieldInfo> info = GalleryFieldInfo(c);
        // Buffer holds the value to show. It is empty for id, tax_no, tax_kind and fax, so those
        // controls start blank.
        info->Buffer = QString::fromUtf8(c.Value);
        const QString name = EntryControlName(*info);
        const bool system = IsSystemColumn(info->Field);
        // For client_name, Insert, Update and Display are all the control name. For create_date,
        // Insert is *getdate(), and Update is empty when IsSystemColumn reports a system column.
        // Display is empty only for id.
        info->Insert = info->Field == QLatin1String("create_user_id") ? QStringLiteral("#UserId")
                       : info->Field == QLatin1String("create_date")  ? QStringLiteral("*getdate()")
                       : info->Field == QLatin1String("id")           ? QStringLiteral("#NewId")
                                                                      : name;
        info->Update = system ? QString() : name;
        info->Display = info->Field == QLatin1String("id") ? QString() : name;
        mapping.AddInfo(std::move(info));
    }
    // The container must be set before GenerateControls, which creates the controls inside it.
    mapping.SetControlsContainer(host);
    mapping.GenerateControls();
    for (int i = 0; i < mapping.FieldCount(); ++i) {
        // qobject_cast yields null for controls that are not TKComboBox, and those are skipped.
        if (auto *combo = qobject_cast<TKComboBox *>(mapping.FieldInfos(i)->Control.data()))
            FillCombo(combo, mapping.FieldInfos(i)->Field);
    }
    // Shows each field's Buffer value in its control, now that the combos have their items.
    mapping.BufferToObject(host, 4);
    // Freezes the host at its current size so showing it in RenderAll does not change the grabbed
    // size.
    host->setFixedSize(host->size());
    return host;
}

void RegisterEntryLayouts() {
    TGallery::Add(QStringLiteral("entry_layout_10"),
                  QStringLiteral("10 列映射：一栏 400 像素，多行备注独占一行，必填项标记"),
                  [] { return EntryLayout(10, false); });
    TGallery::Add(QStringLiteral("entry_layout_20"),
                  QStringLiteral("20 列映射：两栏 250 像素，宽列（长度大于 32）另起一行并跨两栏"),
                  [] { return EntryLayout(20, false); });
    TGallery::Add(QStringLiteral("entry_layout_30"),
                  QStringLiteral("30 列映射：三栏 180 像素，创建人、创建日期等系统列不可编辑"),
                  [] { return EntryLayout(30, false); });
    // The 20-column layout appears twice, editable and read-only, so the two can be compared.
    TGallery::Add(QStringLiteral("entry_layout_20_readonly"),
                  QStringLiteral("20 列只读映射：所有控件不可编辑"),
                  [] { return EntryLayout(20, true); });
}

} // namespace

// Added to the gallery when RunRegistrations runs.
GALLERY_REGISTRATION(RegisterEntryLayouts)
