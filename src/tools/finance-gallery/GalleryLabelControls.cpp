// Pictures of the labelled entry controls (edit, combo box, date and time
// picker, memo) and the check box: empty, required, filled and disabled, and
// the label in each of its positions.
#include "Gallery.h"
#include "KCheckBox.h"
#include "KLabelControls.h"

#include <QDate>

namespace {

// A white form holding one control with its label.
QWidget *MakeHost(QSize size) {
    auto *host = new QWidget;
    // setFixedSize pins both the minimum and the maximum size, so the host keeps exactly the size
    // HostFor computed.
    host->setFixedSize(size);
    GalleryWhiteBackground(host);
    return host;
}

// The host size and control geometry that leave room for a label in the
// given position.
QWidget *HostFor(TLabelPosition position, QSize controlSize, QRect *geometry) {
    // Extra width for a label beside the control, and extra height for a label above or below it.
    const int labelRoom = 70;
    const int lineRoom = 22;
    // Base host: the control plus a 10-pixel margin left and right and 8 above and below, matching
    // the origin (10, 8).
    QSize size(controlSize.width() + 20, controlSize.height() + 16);
    QPoint origin(10, 8);
    // Example: a 150×21 TKEdit with a left label gets a 240×37 host and the control at (80, 8); a
    // 200×60 TKMemo with a label above gets 220×98 and the control at (10, 30). An enumerator not
    // listed keeps the base size and origin.
    switch (position) {
    case lpLeft:
        size.rwidth() += labelRoom;
        // Only the left and above cases move the origin past the label room; for right and below
        // the room lies after the control.
        origin.rx() += labelRoom;
        break;
    case lpRight:
        size.rwidth() += labelRoom;
        break;
    case lpAbove:
        size.rheight() += lineRoom;
        origin.ry() += lineRoom;
        break;
    case lpBelow:
        size.rheight() += lineRoom;
        break;
    }
    *geometry = QRect(origin, controlSize);
    return MakeHost(size);
}

// Builds the host and one control of type T; T must offer EditLabel(), SetLabelPosition() and
// setGeometry() and take the host as constructor argument.
template <class T>
QWidget *Labelled(const QString &caption, TLabelPosition position, QSize controlSize,
                  const std::function<void(T *)> &setUp = {}) {
    QRect geometry;
    QWidget *host = HostFor(position, controlSize, &geometry);
    // Created with the host as parent, so deleting the host also deletes the control.
    auto *control = new T(host);
    control->EditLabel()->SetCaption(caption);
    control->SetLabelPosition(position);
    control->setGeometry(geometry);
    // setUp runs last, so any text, index or enabled state it sets comes after the caption,
    // position and geometry; the default empty setUp is skipped.
    if (setUp)
        setUp(control);
    return host;
}

QWidget *Edit(const std::function<void(TKEdit *)> &setUp, TLabelPosition position = lpLeft) {
    // Edit controls are 150×21 and take a left label unless a position is passed.
    return Labelled<TKEdit>(QStringLiteral("客户名称"), position, {150, 21}, setUp);
}

QWidget *Combo(const std::function<void(TKComboBox *)> &setUp) {
    // The three items are added before the caller's setUp, so a current index it sets refers to
    // them.
    return Labelled<TKComboBox>(QStringLiteral("重要程度"), lpLeft, {150, 22}, [setUp](auto *c) {
        c->Add(QStringLiteral("一般"), QStringLiteral("{1}"));
        c->Add(QStringLiteral("重要"), QStringLiteral("{2}"));
        c->Add(QStringLiteral("紧急"), QStringLiteral("{3}"));
        setUp(c);
    });
}

QWidget *Picker(TDateTimeKind kind, const std::function<void(TKDateTimePicker *)> &setUp) {
    // Any kind other than dtkDate gets the time caption and the time sample text.
    return Labelled<TKDateTimePicker>(
        kind == dtkDate ? QStringLiteral("受理日期") : QStringLiteral("受理时间"), lpLeft,
        {150, 22}, [kind, setUp](auto *p) {
            // The kind is set before the sample text and before the caller's setUp.
            p->SetKind(kind);
            p->SetText(kind == dtkDate ? QStringLiteral("2024-03-15") : QStringLiteral("09:30:00"));
            setUp(p);
        });
}

QWidget *Memo(const std::function<void(TKMemo *)> &setUp, TLabelPosition position = lpLeft) {
    return Labelled<TKMemo>(QStringLiteral("备注"), position, {200, 60}, setUp);
}

QWidget *CheckBox(const std::function<void(TKCheckBox *)> &setUp) {
    // The check box carries its own text and no label, so it gets a fixed 120×30 host and a
    // hand-set geometry instead of HostFor.
    QWidget *host = MakeHost({120, 30});
    auto *box = new TKCheckBox(host);
    box->setText(QStringLiteral("停用"));
    box->setGeometry(10, 5, 100, 20);
    // Unlike in Labelled, setUp is called without a check, so it must hold a callable; an empty
    // std::function would throw std::bad_function_call.
    setUp(box);
    return host;
}

// One filled text shared by the edit pictures and by every label-position edit.
const QString Filled = QStringLiteral("北京某某商贸有限公司");

void RegisterLabelControlPictures() {
    // TKEdit
    TGallery::Add(QStringLiteral("kedit-empty"), QStringLiteral("TKEdit 空"),
                  [] { return Edit([](TKEdit *) {}); });
    // The required state is shown with SetNotNull and no text; kedit-filled sets the same flag
    // with text, so the two can be compared.
    TGallery::Add(QStringLiteral("kedit-required"), QStringLiteral("TKEdit 必填且为空"),
                  [] { return Edit([](TKEdit *e) { e->SetNotNull(true); }); });
    TGallery::Add(QStringLiteral("kedit-filled"), QStringLiteral("TKEdit 已填写"), [] {
        return Edit([](TKEdit *e) {
            e->SetNotNull(true);
            e->setText(Filled);
        });
    });
    TGallery::Add(QStringLiteral("kedit-disabled"), QStringLiteral("TKEdit 禁用"), [] {
        return Edit([](TKEdit *e) {
            e->setText(Filled);
            e->setEnabled(false);
        });
    });
    TGallery::Add(QStringLiteral("kedit-money"), QStringLiteral("TKEdit 金额限制"), [] {
        return Edit([](TKEdit *e) {
            e->SetLimitType(ltMoney);
            e->setText(QStringLiteral("1280.50"));
        });
    });

    // TKComboBox
    TGallery::Add(QStringLiteral("kcombobox-empty"), QStringLiteral("TKComboBox 无项目"), [] {
        // Called with no setUp, so the empty default is skipped and the combo gets no items.
        return Labelled<TKComboBox>(QStringLiteral("重要程度"), lpLeft, {150, 22});
    });
    // Index -1 is set after the three items are added, for the picture of a combo with nothing
    // chosen.
    TGallery::Add(QStringLiteral("kcombobox-required"), QStringLiteral("TKComboBox 未选择"),
                  [] { return Combo([](TKComboBox *c) { c->setCurrentIndex(-1); }); });
    TGallery::Add(QStringLiteral("kcombobox-filled"), QStringLiteral("TKComboBox 已选择"),
                  [] { return Combo([](TKComboBox *c) { c->setCurrentIndex(1); }); });
    TGallery::Add(QStringLiteral("kcombobox-disabled"), QStringLiteral("TKComboBox 禁用"), [] {
        return Combo([](TKComboBox *c) {
            c->setCurrentIndex(2);
            c->setEnabled(false);
        });
    });

    // TKDateTimePicker
    TGallery::Add(QStringLiteral("kdatetimepicker-date"), QStringLiteral("TKDateTimePicker 日期"),
                  [] { return Picker(dtkDate, [](TKDateTimePicker *) {}); });
    TGallery::Add(QStringLiteral("kdatetimepicker-time"), QStringLiteral("TKDateTimePicker 时间"),
                  [] { return Picker(dtkTime, [](TKDateTimePicker *) {}); });
    TGallery::Add(
        QStringLiteral("kdatetimepicker-disabled"), QStringLiteral("TKDateTimePicker 禁用"),
        [] { return Picker(dtkDate, [](TKDateTimePicker *p) { p->setEnabled(false); }); });

    // TKMemo
    TGallery::Add(QStringLiteral("kmemo-empty"), QStringLiteral("TKMemo 空"),
                  [] { return Memo([](TKMemo *) {}); });
    TGallery::Add(QStringLiteral("kmemo-filled"), QStringLiteral("TKMemo 已填写"), [] {
        return Memo([](TKMemo *m) {
            m->setPlainText(QStringLiteral("客户要求每月五日前送达报表。\n联系人：王会计"));
        });
    });
    TGallery::Add(QStringLiteral("kmemo-disabled"), QStringLiteral("TKMemo 禁用"), [] {
        return Memo([](TKMemo *m) {
            m->setPlainText(QStringLiteral("客户要求每月五日前送达报表。"));
            m->setEnabled(false);
        });
    });

    // TKCheckBox
    TGallery::Add(QStringLiteral("kcheckbox-unchecked"), QStringLiteral("TKCheckBox 未选中"),
                  [] { return CheckBox([](TKCheckBox *) {}); });
    TGallery::Add(QStringLiteral("kcheckbox-checked"), QStringLiteral("TKCheckBox 选中"),
                  [] { return CheckBox([](TKCheckBox *b) { b->setChecked(true); }); });
    TGallery::Add(QStringLiteral("kcheckbox-disabled"), QStringLiteral("TKCheckBox 禁用"), [] {
        return CheckBox([](TKCheckBox *b) {
            // Checked before it is disabled, so the disabled picture shows a ticked box.
            b->setChecked(true);
            b->setEnabled(false);
        });
    });

    // Label positions
    const struct {
        // The enumerator passed to Edit and Memo for the two pictures of this position.
        TLabelPosition Position;
        // ASCII suffix of the picture ids, read with QLatin1String.
        const char *Name;
        // UTF-8 bytes of the Chinese caption, hence QString::fromUtf8.
        const char *Caption;
    } positions[] = {{lpLeft, "left", "左"},
                     {lpRight, "right", "右"},
                     {lpAbove, "above", "上"},
                     {lpBelow, "below", "下"}};
    // Four positions with two pictures each, from label-edit-left to label-memo-below, eight in
    // all.
    for (const auto &p : positions) {
        // Copied out of the array element so each lambda captures a plain value; the array is
        // local to this function, and a capture by value stays valid however late the lambda runs.
        const TLabelPosition position = p.Position;
        TGallery::Add(QStringLiteral("label-edit-%1").arg(QLatin1String(p.Name)),
                      QStringLiteral("标签位置 %1（TKEdit）").arg(QString::fromUtf8(p.Caption)),
                      [position] { return Edit([](TKEdit *e) { e->setText(Filled); }, position); });
        TGallery::Add(QStringLiteral("label-memo-%1").arg(QLatin1String(p.Name)),
                      QStringLiteral("标签位置 %1（TKMemo）").arg(QString::fromUtf8(p.Caption)),
                      [position] { return Memo([](TKMemo *) {}, position); });
    }
}

} // namespace

GALLERY_REGISTRATION(RegisterLabelControlPictures)
