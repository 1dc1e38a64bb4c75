/*
 * Draws a gradient panel, framed with corners of radius FRound when Border is set, with the
 * caption over it, and turns a left press and release inside the panel into clicked.
 */
#include "KPanel.h"

#include <QMouseEvent>
#include <QPainter>

TKPanel::TKPanel(QWidget *parent) : QWidget(parent) {}

// Each setter stores the value and schedules a repaint.
void TKPanel::SetBorder(bool value) {
    FBorder = value;
    update();
}

void TKPanel::SetBorderColor(const QColor &value) {
    FBorderColor = value;
    update();
}

void TKPanel::SetStartColor(const QColor &value) {
    FStartColor = value;
    update();
}

void TKPanel::SetEndColor(const QColor &value) {
    FEndColor = value;
    update();
}

void TKPanel::SetRound(int value) {
    FRound = value;
    update();
}

void TKPanel::SetCaptionPosition(TCaptionPosition value) {
    FCaptionPosition = value;
    update();
}

void TKPanel::SetCaption(const QString &value) {
    FCaption = value;
    update();
}

// Left and right captions are kept FSpacing from their edge; with FSpacing 10 on a 200-wide panel,
// a left caption starts at x 10.
QRect TKPanel::CaptionRect() const {
    switch (FCaptionPosition) {
    case Glass::cpLeft:
        return rect().adjusted(FSpacing, 0, 0, 0);
    case Glass::cpRight:
        return rect().adjusted(0, 0, -FSpacing, 0);
    case Glass::cpCenter:
        break;
    }
    return rect();
}

Qt::Alignment TKPanel::CaptionAlignment() const {
    switch (FCaptionPosition) {
    case Glass::cpLeft:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case Glass::cpRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Glass::cpCenter:
        break;
    }
    return Qt::AlignCenter;
}

void TKPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (FBorder)
        GradientFrame(painter, rect(), FStartColor, true, FRound, FBorderColor, FEndColor);
    else
        GradientRect(painter, rect(), FStartColor, true, FEndColor);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The caption is one line, in the WindowText colour.
    painter.drawText(CaptionRect(), int(CaptionAlignment()) | Qt::TextSingleLine, FCaption);
}

void TKPanel::mousePressEvent(QMouseEvent *event) {
    // mouseDown is emitted for every button; only a left press arms the click.
    FPressed = event->button() == Qt::LeftButton;
    emit mouseDown(this, event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void TKPanel::mouseReleaseEvent(QMouseEvent *event) {
    // The click needs the left button released inside the panel after a left press; any release
    // disarms it.
    if (event->button() == Qt::LeftButton && FPressed &&
        rect().contains(event->position().toPoint()))
        emit clicked(this);
    FPressed = false;
    QWidget::mouseReleaseEvent(event);
}
