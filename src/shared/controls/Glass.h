#pragma once

// Drawing helpers of the flat gradient look shared by the in-house controls,
// and the enumerations of their published properties.

#include <QColor>
#include <QObject>
#include <QRect>
#include <tuple>

class QPainter;

namespace Glass {
Q_NAMESPACE

enum TIconPosition { ipLeft, ipRight, ipTop, ipBottom };
Q_ENUM_NS(TIconPosition)

enum TMouseState { msNormal, msMove, msDown, msUp };
Q_ENUM_NS(TMouseState)

enum TCaptionPosition { cpLeft, cpCenter, cpRight };
Q_ENUM_NS(TCaptionPosition)

} // namespace Glass

using Glass::TCaptionPosition;
using Glass::TIconPosition;
using Glass::TMouseState;

// The colours the look is built from.
inline const QColor clWhite(255, 255, 255);
inline const QColor clSilver(192, 192, 192);
inline const QColor clGray(128, 128, 128);
inline const QColor clBlack(0, 0, 0);
// The system's light 3-D colour and inactive caption colour, fixed to the
// classic desktop values so that every machine draws the same.
inline const QColor clLight3D(227, 227, 227);
inline const QColor clInactiveCaption(191, 205, 219);
// The row stripe of grids.
inline const QColor clStripe(248, 246, 248);

// The red, green and blue parts of a colour.
std::tuple<int, int, int> SplitColor(const QColor &color);

// Fills the rectangle with a two-colour linear gradient, top to bottom when
// vertical, left to right otherwise.
void GradientRect(QPainter &painter, const QRect &rect, const QColor &startColor, bool vertical,
                  const QColor &endColor);

// GradientRect, then a frame: for radius < 1 a one-pixel frame in the border
// colour on the rectangle's edge and a white one one pixel inside; otherwise a
// rounded outline with corner size radius and a white rounded outline inside.
void GradientFrame(QPainter &painter, const QRect &rect, const QColor &startColor, bool vertical,
                   int radius, const QColor &borderColor, const QColor &endColor);

// The corners of the arrow triangle DrawArrow draws.
std::tuple<QPoint, QPoint, QPoint> ArrowCorners(const QRect &rect, int size, bool up);
// An outline triangle of the given size centred in the rectangle, pointing up
// or down.
void DrawArrow(QPainter &painter, const QRect &rect, int size, bool up, const QColor &penColor);

// A standard check box, checked or not, in the rectangle.
void DrawCheckBox(QPainter &painter, const QRect &rect, bool checked);

// The check mark of the grid's check columns: two strokes of width 2 in a 9 × 9
// box centred in the rectangle.
void DrawCheckMark(QPainter &painter, const QRect &rect, const QColor &color = clBlack);

// Rounds half to even, as the look's geometry does.
int RoundHalfEven(double value);
