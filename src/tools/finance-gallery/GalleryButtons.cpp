// Pictures of the gradient buttons, the panel, the button edit and the Glass
// drawing helpers.
#include "Gallery.h"
#include "Glass.h"
#include "KButtonEdit.h"
#include "KButtons.h"
#include "KPanel.h"

#include <QMenu>
#include <QPainter>

namespace {

// The caller gets ownership of the new button; through Make it passes to the gallery. With an
// icon, the colour plus is the normal icon and the grey plus is used when disabled. Without one,
// the icon size is set to 0 instead.
TKButton *MakeButton(const QString &caption, bool withIcon) {
    auto *button = new TKButton;
    button->SetCaption(caption);
    if (withIcon) {
        button->SetIcon(GalleryPlusIcon());
        button->SetDisableIcon(GalleryPlusIcon(true));
    } else {
        button->SetIconSize(0);
    }
    return button;
}

// A widget that paints with one of the drawing helpers.
class TPaintSample : public QWidget {
public:
    // The fixed size makes the grab exactly this large. The white background shows beneath
    // whatever the callback paints.
    TPaintSample(QSize size, std::function<void(QPainter &, const QRect &)> paint)
        : FPaint(std::move(paint)) {
        setFixedSize(size);
        GalleryWhiteBackground(this);
    }

protected:
    // Passes the painter and the whole widget rectangle to the callback on every repaint; the
    // samples below ignore the rectangle and draw at fixed coordinates.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        FPaint(painter, rect());
    }

private:
    // The drawing callback, kept so every repaint can run it.
    std::function<void(QPainter &, const QRect &)> FPaint;
};

// The button edit with room for its button, on a white background.
QWidget *MakeButtonEditHost(TKButtonEdit::TButtonPosition position, const QString &text,
                            bool enabled, TKButtonEdit **edit = nullptr) {
    // The host is the widget that gets grabbed. The edit is its child, so it is freed with the
    // host.
    auto *host = new QWidget;
    host->setFixedSize(150, 25);
    GalleryWhiteBackground(host);
    auto *box = new TKButtonEdit(host);
    box->setObjectName(QStringLiteral("EdtSearch"));
    box->SetTextHint(QStringLiteral("输入关键字搜索"));
    box->setText(text);
    box->SetButtonPosition(position);
    // The edit is 120x21 inside a 150x25 host, 2 pixels down. For bpRight it sits at x 2, leaving
    // 28 pixels free on the right; for bpLeft it sits at x 23, leaving 23 pixels on the left.
    box->setGeometry(position == TKButtonEdit::bpRight ? 2 : 23, 2, 120, 21);
    box->EditButton()->SetIcon(GalleryFindIcon());
    box->EditButton()->SetDisableIcon(GalleryFindIcon(true));
    box->setEnabled(enabled);
    // The edit pointer is optional. The Prepare callbacks below do not use it; they find the edit
    // with findChild on the host.
    if (edit != nullptr)
        *edit = box;
    return host;
}

// Prepare runs after RenderAll has shown the widget, so states that come from mouse events are set
// there. States that are plain properties, such as disabled, transparent or icon position, are set
// in Make.
void RegisterButtonPictures() {
    // TKButton
    TGallery::Add(QStringLiteral("kbutton-normal"), QStringLiteral("TKButton 正常"),
                  [] { return MakeButton(QStringLiteral("新增"), true); });
    // Hover is a single move to (30, 10) with no button held.
    TGallery::Add(
        QStringLiteral("kbutton-hover"), QStringLiteral("TKButton 悬停"),
        [] { return MakeButton(QStringLiteral("新增"), true); },
        [](QWidget *w) { GalleryMouse::Move(w, 30, 10); });
    // Moves first so the button has seen the cursor, then presses at the same point. No release
    // follows, so the grab shows the held state.
    TGallery::Add(
        QStringLiteral("kbutton-pressed"), QStringLiteral("TKButton 按下"),
        [] { return MakeButton(QStringLiteral("新增"), true); },
        [](QWidget *w) {
            GalleryMouse::Move(w, 30, 10);
            GalleryMouse::Press(w, 30, 10);
        });
    // Disabled is a property, so Make sets it; the grey icon set in MakeButton belongs to this
    // state.
    TGallery::Add(QStringLiteral("kbutton-disabled"), QStringLiteral("TKButton 禁用"), [] {
        TKButton *button = MakeButton(QStringLiteral("新增"), true);
        button->setEnabled(false);
        return button;
    });
    TGallery::Add(QStringLiteral("kbutton-noicon"), QStringLiteral("TKButton 无图标居中"),
                  [] { return MakeButton(QStringLiteral("确定"), false); });
    // Resized to 60x50 so there is height for the icon and the caption one above the other; the
    // bottom variant below uses the same size.
    TGallery::Add(QStringLiteral("kbutton-icontop"), QStringLiteral("TKButton 图标在上"), [] {
        TKButton *button = MakeButton(QStringLiteral("查询"), true);
        button->SetIconPosition(Glass::ipTop);
        button->resize(60, 50);
        return button;
    });
    TGallery::Add(QStringLiteral("kbutton-iconbottom"), QStringLiteral("TKButton 图标在下"), [] {
        TKButton *button = MakeButton(QStringLiteral("查询"), true);
        button->SetIconPosition(Glass::ipBottom);
        button->resize(60, 50);
        return button;
    });
    TGallery::Add(QStringLiteral("kbutton-transparent"), QStringLiteral("TKButton 透明"), [] {
        TKButton *button = MakeButton(QStringLiteral("删除"), true);
        button->SetTransparent(true);
        return button;
    });
    // The same hover move as kbutton-hover, on a transparent button, so the two hover pictures can
    // be compared.
    TGallery::Add(
        QStringLiteral("kbutton-transparent-hover"), QStringLiteral("TKButton 透明 悬停"),
        [] {
            TKButton *button = MakeButton(QStringLiteral("删除"), true);
            button->SetTransparent(true);
            return button;
        },
        [](QWidget *w) { GalleryMouse::Move(w, 30, 10); });

    // TKMenuButton
    auto menuButton = [] {
        auto *button = new TKMenuButton;
        button->SetCaption(QStringLiteral("更多操作"));
        // The cast makes the lambda return QWidget*, matching the std::function taken by Add and
        // letting the disabled variant below reuse it.
        return static_cast<QWidget *>(button);
    };
    TGallery::Add(QStringLiteral("kmenubutton-normal"), QStringLiteral("TKMenuButton 正常"),
                  menuButton);
    // The two hover pictures differ only in x: 20 for the caption part and 72 for the drop part,
    // as their names state.
    TGallery::Add(QStringLiteral("kmenubutton-hover-caption"),
                  QStringLiteral("TKMenuButton 悬停于标题"), menuButton,
                  [](QWidget *w) { GalleryMouse::Move(w, 20, 10); });
    TGallery::Add(QStringLiteral("kmenubutton-hover-drop"),
                  QStringLiteral("TKMenuButton 悬停于下拉部分"), menuButton,
                  [](QWidget *w) { GalleryMouse::Move(w, 72, 10); });
    // Press on the caption part, preceded by a move to the same point as with TKButton.
    TGallery::Add(QStringLiteral("kmenubutton-pressed"), QStringLiteral("TKMenuButton 按下"),
                  menuButton, [](QWidget *w) {
                      GalleryMouse::Move(w, 20, 10);
                      GalleryMouse::Press(w, 20, 10);
                  });
    // Captures menuButton by value so it can wrap the maker and disable the widget it returns.
    TGallery::Add(QStringLiteral("kmenubutton-disabled"), QStringLiteral("TKMenuButton 禁用"),
                  [menuButton] {
                      QWidget *w = menuButton();
                      w->setEnabled(false);
                      return w;
                  });

    // TKPanel
    auto panel = [](TCaptionPosition position, bool border, int round) {
        auto *p = new TKPanel;
        p->resize(240, 30);
        p->SetCaption(QStringLiteral("客户资料"));
        p->SetCaptionPosition(position);
        p->SetBorder(border);
        p->SetRound(round);
        // Cast for the same reason as menuButton, so every panel maker below returns QWidget*.
        return static_cast<QWidget *>(p);
    };
    // Only the last panel uses a round of 8, and it also has a border; the others keep square
    // corners.
    TGallery::Add(QStringLiteral("kpanel-left"), QStringLiteral("TKPanel 标题居左"),
                  [panel] { return panel(Glass::cpLeft, false, 0); });
    TGallery::Add(QStringLiteral("kpanel-center"), QStringLiteral("TKPanel 标题居中"),
                  [panel] { return panel(Glass::cpCenter, false, 0); });
    TGallery::Add(QStringLiteral("kpanel-right"), QStringLiteral("TKPanel 标题居右"),
                  [panel] { return panel(Glass::cpRight, false, 0); });
    TGallery::Add(QStringLiteral("kpanel-border"), QStringLiteral("TKPanel 带边框"),
                  [panel] { return panel(Glass::cpLeft, true, 0); });
    TGallery::Add(QStringLiteral("kpanel-border-round"), QStringLiteral("TKPanel 圆角边框"),
                  [panel] { return panel(Glass::cpCenter, true, 8); });

    // TKButtonEdit with its TKEditButton
    TGallery::Add(QStringLiteral("kbuttonedit-empty"),
                  QStringLiteral("TKButtonEdit 空（提示文字）"),
                  [] { return MakeButtonEditHost(TKButtonEdit::bpRight, QString(), true); });
    TGallery::Add(QStringLiteral("kbuttonedit-text"), QStringLiteral("TKButtonEdit 有内容"),
                  [] { return MakeButtonEditHost(TKButtonEdit::bpRight, "华东分公司", true); });
    TGallery::Add(
        QStringLiteral("kbuttonedit-hover"), QStringLiteral("TKButtonEdit 按钮悬停"),
        [] { return MakeButtonEditHost(TKButtonEdit::bpRight, QString(), true); },
        [](QWidget *w) {
            auto *edit = w->findChild<TKButtonEdit *>();
            GalleryMouse::Move(edit->EditButton(), 10, 10);
        });
    TGallery::Add(
        QStringLiteral("kbuttonedit-pressed"), QStringLiteral("TKButtonEdit 按钮按下"),
        [] { return MakeButtonEditHost(TKButtonEdit::bpRight, QString(), true); },
        [](QWidget *w) {
            auto *edit = w->findChild<TKButtonEdit *>();
            GalleryMouse::Press(edit->EditButton(), 10, 10);
        });
    TGallery::Add(QStringLiteral("kbuttonedit-disabled"), QStringLiteral("TKButtonEdit 禁用"),
                  [] { return MakeButtonEditHost(TKButtonEdit::bpRight, "华东分公司", false); });
    TGallery::Add(QStringLiteral("kbuttonedit-left"), QStringLiteral("TKButtonEdit 按钮在左"),
                  [] { return MakeButtonEditHost(TKButtonEdit::bpLeft, QString(), true); });

    // Glass helpers
    TGallery::Add(
        QStringLiteral("glass-gradientframe"), QStringLiteral("GradientFrame 直角与圆角，横向渐变"),
        [] {
            // Three 70x40 samples placed 20 pixels apart across 250 pixels: a square gradient
            // frame, the same frame with a round of 8, and a plain gradient rectangle.
            return new TPaintSample(QSize(250, 40), [](QPainter &p, const QRect &) {
                GradientFrame(p, QRect(0, 0, 70, 40), clWhite, true, 0, clGray, clLight3D);
                GradientFrame(p, QRect(90, 0, 70, 40), clWhite, true, 8, clSilver, clLight3D);
                GradientRect(p, QRect(180, 0, 70, 40), clWhite, false, QColor(128, 160, 200));
            });
        });
    // Two arrows in 30x30 cells at x 0 and 40, with sizes 9 and 12 and opposite values of the
    // flag.
    TGallery::Add(QStringLiteral("glass-arrows"), QStringLiteral("DrawArrow 向下与向上"), [] {
        return new TPaintSample(QSize(80, 30), [](QPainter &p, const QRect &) {
            DrawArrow(p, QRect(0, 0, 30, 30), 9, false, clGray);
            DrawArrow(p, QRect(40, 0, 30, 30), 12, true, clGray);
        });
    });
    // The check mark is drawn in black on white and in white on a gray square, then DrawCheckBox
    // is called once with true and once with false.
    TGallery::Add(QStringLiteral("glass-checks"), QStringLiteral("DrawCheckMark 与 DrawCheckBox"),
                  [] {
                      return new TPaintSample(QSize(110, 20), [](QPainter &p, const QRect &) {
                          DrawCheckMark(p, QRect(0, 0, 20, 20), clBlack);
                          p.fillRect(QRect(30, 0, 20, 20), clGray);
                          DrawCheckMark(p, QRect(30, 0, 20, 20), clWhite);
                          DrawCheckBox(p, QRect(60, 0, 20, 20), true);
                          DrawCheckBox(p, QRect(88, 0, 20, 20), false);
                      });
                  });
}

} // namespace

// Hooks RegisterButtonPictures in at static initialization; the pictures are added only when
// RunRegistrations calls it.
GALLERY_REGISTRATION(RegisterButtonPictures)
