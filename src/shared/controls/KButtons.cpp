/*
 * Draws flat buttons over the mouse state kept by TKStateControl. TKButton places its icon and
 * caption through IconPoint, TextRect and TextAlignment, which paintEvent uses for the current
 * size and settings. TKMenuButton splits itself at DropRect into a caption part and a drop part
 * and tracks which one the mouse is over in FInDrop. A press in the drop part arms no click, and a
 * release there pops the menu instead of running the base release.
 */
#include "KButtons.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Draws an icon image at a point in size × size.
void PaintIcon(QPainter &painter, const QIcon &icon, const QPoint &point, int size) {
    if (icon.isNull() || size <= 0)
        return;
    icon.paint(&painter, QRect(point, QSize(size, size)));
}

} // namespace

// ---------------------------------------------------------------- TKGradientButton

void TKGradientButton::SetRound(int value) {
    FRound = value;
    update();
}

void TKGradientButton::SetCaption(const QString &value) {
    FCaption = value;
    update();
}

// ---------------------------------------------------------------- TKButton

TKButton::TKButton(QWidget *parent) : TKGradientButton(parent) {
    resize(70, 22);
}

void TKButton::SetIcon(const QIcon &value) {
    StoreIconImage(FIcon, value, FIconSize);
}

void TKButton::SetDisableIcon(const QIcon &value) {
    StoreIconImage(FDisableIcon, value, FIconSize);
}

void TKButton::SetSpacing(int value) {
    FSpacing = value;
    update();
}

void TKButton::SetIconSpacing(int value) {
    FIconSpacing = value;
    update();
}

void TKButton::SetIconPosition(TIconPosition value) {
    FIconPosition = value;
    update();
}

void TKButton::SetIconSize(int value) {
    FIconSize = value;
    update();
}

void TKButton::SetTransparent(bool value) {
    FTransparent = value;
    update();
}

QPoint TKButton::IconPoint() const {
    const int w = width();
    const int h = height();
    // Worked for 70 × 22 with icon 16 and icon spacing 8: left (8, 3), right (46, 3), top (27, 8),
    // bottom (27, −2).
    switch (FIconPosition) {
    case Glass::ipTop:
        return {(w - FIconSize) / 2, FIconSpacing};
    case Glass::ipBottom:
        return {(w - FIconSize) / 2, h - FIconSize - FIconSpacing};
    case Glass::ipRight:
        return {w - FIconSpacing - FIconSize, (h - FIconSize) / 2};
    case Glass::ipLeft:
        break;
    }
    return {FIconSpacing, (h - FIconSize) / 2};
}

QRect TKButton::TextRect() const {
    const int w = width();
    const int h = height();
    // An icon size of 0 gives the whole button and centred text, whether or not an icon is set.
    if (FIconSize == 0)
        return rect();
    switch (FIconPosition) {
    case Glass::ipTop: {
        const int top = FIconSpacing + FIconSize + FSpacing;
        return QRect(0, top, w, h - top);
    }
    case Glass::ipBottom:
        return QRect(0, 0, w, h - FIconSize - FIconSpacing);
    case Glass::ipRight:
        return QRect(0, 0, w - FIconSpacing - FIconSize - FSpacing, h);
    case Glass::ipLeft:
        break;
    }
    // With the defaults (icon spacing 8, icon 16, spacing 5), a 70-wide button gets its text from
    // x 29, 41 pixels wide.
    const int left = FIconSpacing + FIconSize + FSpacing;
    return QRect(left, 0, w - left, h);
}

Qt::Alignment TKButton::TextAlignment() const {
    if (FIconSize == 0)
        return Qt::AlignCenter;
    switch (FIconPosition) {
    case Glass::ipTop:
        return Qt::AlignHCenter | Qt::AlignTop;
    case Glass::ipBottom:
        return Qt::AlignHCenter | Qt::AlignBottom;
    case Glass::ipRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Glass::ipLeft:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void TKButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Hover and the state after a release draw the active border; otherwise a transparent button
    // draws no background at all.
    if (FState == Glass::msMove || FState == Glass::msUp)
        GradientFrame(painter, rect(), FStartColor, true, FRound, FActiveColor, FEndColor);
    else if (!FTransparent)
        GradientFrame(painter, rect(), FStartColor, true, FRound, FBorderColor, FEndColor);

    PaintIcon(painter, isEnabled() ? FIcon : FDisableIcon, IconPoint(), FIconSize);

    painter.setFont(font());
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : clSilver);
    // drawText takes int flags, so the alignment is converted to combine with TextSingleLine.
    painter.drawText(TextRect(), int(TextAlignment()) | Qt::TextSingleLine, FCaption);
}

// ---------------------------------------------------------------- TKMenuButton

TKMenuButton::TKMenuButton(QWidget *parent) : TKGradientButton(parent) {
    resize(81, 22);
}

void TKMenuButton::SetPopupMenu(QMenu *value) {
    FPopupMenu = value;
    update();
}

QRect TKMenuButton::DropRect() const {
    // Width 81 gives left 60 and a drop part 21 pixels wide.
    const int left = (width() / 4) * 3;
    return QRect(left, 0, width() - left, height());
}

void TKMenuButton::MenuPopup() {
    if (FPopupMenu == nullptr)
        return;
    QPoint point = mapToGlobal(QPoint(0, height()));
    // Keep the whole menu on the screen the button is on.
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = FPopupMenu->sizeHint();
        // The upper bound keeps the menu's right edge on screen, and qMax keeps that bound at or
        // above the left edge for a menu wider than the screen: with area 0–1919 and a 200-wide
        // menu, x 1800 becomes 1719.
        point.setX(qBound(area.left(), point.x(), qMax(area.left(), area.right() - size.width())));
        // If the menu would pass the screen's bottom it opens above the button instead, but never
        // above the screen's top.
        if (point.y() + size.height() > area.bottom())
            point.setY(qMax(area.top(), mapToGlobal(QPoint(0, 0)).y() - size.height()));
    }
    FPopupMenu->popup(point);
}

void TKMenuButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect drop = DropRect();
    GradientFrame(painter, rect(), FStartColor, true, FRound, FBorderColor, FEndColor);
    if (FState == Glass::msMove || FState == Glass::msUp) {
        // The caption part runs to drop.left inclusive, so its frame meets the divider drawn
        // there.
        const QRect part = FInDrop ? drop : QRect(0, 0, drop.left() + 1, height());
        GradientFrame(painter, part, FStartColor, true, FRound, FActiveColor, FEndColor);
    }
    DrawArrow(painter, drop, 9, false, FBorderColor);
    painter.setPen(QPen(FBorderColor, 1));
    painter.drawLine(QPoint(drop.left(), 0), QPoint(drop.left(), height() - 1));

    painter.setFont(font());
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : clSilver);
    painter.drawText(QRect(0, 0, drop.left(), height()), Qt::AlignCenter | Qt::TextSingleLine,
                     FCaption);
}

void TKMenuButton::mouseMoveEvent(QMouseEvent *event) {
    const bool inDrop = DropRect().contains(event->position().toPoint());
    // Compared with the state before the base handler runs; a repaint follows only when the part
    // changes or the state was not yet msMove.
    const bool changed = inDrop != FInDrop || FState != Glass::msMove;
    FInDrop = inDrop;
    TKGradientButton::mouseMoveEvent(event);
    if (changed)
        update();
}

void TKMenuButton::mousePressEvent(QMouseEvent *event) {
    // Set before the base handler so it reflects the part that was pressed.
    FInDrop = DropRect().contains(event->position().toPoint());
    TKGradientButton::mousePressEvent(event);
}

void TKMenuButton::resizeEvent(QResizeEvent *event) {
    TKGradientButton::resizeEvent(event);
    // The drop part depends on the width, so a resize repaints.
    update();
}

bool TKMenuButton::PressArmsClick(const QPoint &point) {
    return !DropRect().contains(point);
}

void TKMenuButton::Released(const QPoint &point, bool armed) {
    // A release over the drop part pops the menu and skips the base release.
    FInDrop = DropRect().contains(point);
    if (FInDrop) {
        MenuPopup();
        return;
    }
    TKGradientButton::Released(point, armed);
}
