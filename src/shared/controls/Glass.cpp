/*
 * Paints the parts of the flat gradient look onto a caller's QPainter: gradient fills, the same
 * fill framed by a border and an inner white line, outline arrow triangles, style-drawn check
 * boxes and check marks. GradientFrame builds on GradientRect, and DrawArrow draws the corners
 * ArrowCorners computes. GradientFrame, DrawArrow and DrawCheckMark save the painter before
 * changing pen, brush or render hints and restore it before returning.
 */
#include "Glass.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

std::tuple<int, int, int> SplitColor(const QColor &color) {
    const QColor rgb = color.toRgb();
    return {rgb.red(), rgb.green(), rgb.blue()};
}

void GradientRect(QPainter &painter, const QRect &rect, const QColor &startColor, bool vertical,
                  const QColor &endColor) {
    if (rect.isEmpty())
        return;
    // The first row (column) has the start colour, the last the end colour.
    const QPointF from(rect.left(), rect.top());
    // QRect::bottom and right are the last pixel inside, so the last row or column gets the end
    // colour exactly.
    const QPointF to =
        vertical ? QPointF(rect.left(), rect.bottom()) : QPointF(rect.right(), rect.top());
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, startColor);
    gradient.setColorAt(1, endColor);
    painter.fillRect(rect, gradient);
}

void GradientFrame(QPainter &painter, const QRect &rect, const QColor &startColor, bool vertical,
                   int radius, const QColor &borderColor, const QColor &endColor) {
    GradientRect(painter, rect, startColor, vertical, endColor);
    if (rect.width() < 1 || rect.height() < 1)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (radius < 1) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(borderColor, 1));
        // With a one-pixel pen drawRect covers one extra pixel to the right and below; shrinking
        // by one keeps a 10 × 10 frame on pixels 0 to 9.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(clWhite, 1));
        if (rect.width() > 2 && rect.height() > 2)
            painter.drawRect(rect.adjusted(1, 1, -2, -2));
    } else {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Corners use half the radius argument: radius 5 gives 2.5-pixel corners.
        const qreal r = radius / 2.0;
        painter.setPen(QPen(borderColor, 1));
        // The half-pixel insets centre the antialiased stroke on the outermost pixel ring; the 1.5
        // insets put the white one on the next ring in.
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        painter.setPen(QPen(clWhite, 1));
        if (rect.width() > 2 && rect.height() > 2)
            painter.drawRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
    }
    painter.restore();
}

int RoundHalfEven(double value) {
    // nearbyint uses the current rounding mode, by default nearest with ties to even: 4.5 gives 4
    // and 5.5 gives 6.
    return int(std::nearbyint(value));
}

std::tuple<QPoint, QPoint, QPoint> ArrowCorners(const QRect &rect, int size, bool up) {
    // For size 9: half is 4, height h = round(16 / 3) = 5 and tip offset round(4.5) = 4, so a down
    // arrow has its base from (x0, y0) to (x0 + 9, y0) and its tip at (x0 + 4, y0 + 5).
    const int half = size / 2;
    const int h = RoundHalfEven(half / 3.0 * 4.0);
    const int x0 = rect.left() + (rect.width() - size) / 2;
    const int tip = RoundHalfEven(size / 2.0);
    if (up) {
        const int y0 = rect.top() + rect.height() - (rect.height() - h) / 2;
        return {QPoint(x0, y0), QPoint(x0 + size, y0), QPoint(x0 + tip, y0 - h)};
    }
    const int y0 = rect.top() + (rect.height() - h) / 2;
    return {QPoint(x0, y0), QPoint(x0 + size, y0), QPoint(x0 + tip, y0 + h)};
}

void DrawArrow(QPainter &painter, const QRect &rect, int size, bool up, const QColor &penColor) {
    const auto [a, b, c] = ArrowCorners(rect, size, up);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(penColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygon({a, b, c}));
    painter.restore();
}

void DrawCheckBox(QPainter &painter, const QRect &rect, bool checked) {
    QStyleOptionButton option;
    option.rect = rect;
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    option.palette = QApplication::palette();
    // The indicator keeps its natural size, centred in the rectangle.
    QStyle *style = QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option);
    // Clamped so a rectangle smaller than the indicator still holds it.
    QRect box(0, 0, qMin(w, rect.width()), qMin(h, rect.height()));
    box.moveCenter(rect.center());
    option.rect = box;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, nullptr);
}

void DrawCheckMark(QPainter &painter, const QRect &rect, const QColor &color) {
    const int x = rect.left() + (rect.width() - 9) / 2;
    const int y = rect.top() + (rect.height() - 9) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(QPoint(x + 3, y + 4), QPoint(x + 7, y + 10));
    painter.drawLine(QPoint(x + 12, y + 0), QPoint(x + 7, y + 9));
    painter.restore();
}
