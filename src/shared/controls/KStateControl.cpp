/*
 * Tracks hover and presses as a TMouseState, with one repaint per change, and raises clicked when
 * a left press armed by PressArmsClick is released inside the control. Subclasses hook in through
 * PressArmsClick and Released.
 */
#include "KStateControl.h"

#include <QMouseEvent>

TKStateControl::TKStateControl(QWidget *parent) : QWidget(parent) {
    // Tracking delivers move events without a button held, so hover reaches msMove.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TKStateControl::Click(QObject *sender) {
    emit clicked(sender != nullptr ? sender : this);
}

void TKStateControl::SetActiveColor(const QColor &value) {
    FActiveColor = value;
    update();
}

void TKStateControl::SetBorderColor(const QColor &value) {
    FBorderColor = value;
    update();
}

void TKStateControl::SetStartColor(const QColor &value) {
    FStartColor = value;
    update();
}

void TKStateControl::SetEndColor(const QColor &value) {
    FEndColor = value;
    update();
}

void TKStateControl::SetMouseState(TMouseState state) {
    // An unchanged state skips the repaint.
    if (FState == state)
        return;
    FState = state;
    update();
}

void TKStateControl::StoreIconImage(QIcon &target, const QIcon &value, int size) {
    if (value.isNull())
        return;
    target = QIcon(value.pixmap(value.availableSizes().value(0, QSize(size, size))));
    update();
}

void TKStateControl::mouseMoveEvent(QMouseEvent *event) {
    // Any move, even with the button held, sets msMove.
    SetMouseState(Glass::msMove);
    QWidget::mouseMoveEvent(event);
}

void TKStateControl::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        SetMouseState(Glass::msDown);
        FArmed = PressArmsClick(event->position().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void TKStateControl::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        SetMouseState(Glass::msUp);
        // The armed flag is cleared before Released runs, so each press arms afresh.
        const bool armed = FArmed;
        FArmed = false;
        Released(event->position().toPoint(), armed);
    }
    QWidget::mouseReleaseEvent(event);
}

void TKStateControl::Released(const QPoint &point, bool armed) {
    // A release outside the control raises nothing.
    if (armed && rect().contains(point))
        Click(this);
}

void TKStateControl::leaveEvent(QEvent *event) {
    SetMouseState(Glass::msNormal);
    QWidget::leaveEvent(event);
}

void TKStateControl::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled control gets no mouse events, so it forgets the hover.
        if (!isEnabled())
            FState = Glass::msNormal;
        // Enabling and disabling both repaint.
        update();
    }
    QWidget::changeEvent(event);
}
