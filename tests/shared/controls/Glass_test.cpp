// The drawing helpers of the gradient look.
#include "Glass.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(Glass, ArrowCornersFollowTheRoundingRules) {
    struct Case {
        QRect rect;
        int size;
        bool up;
        QPoint a, b, c;
    };
    const Case cases[] = {
        // half 4, h = round(5.33) = 5, tip = round(4.5) = 4 (half to even)
        {QRect(0, 0, 20, 22), 9, false, {5, 8}, {14, 8}, {9, 13}},
        // half 6, h = 8; pointing up from the lower base line
        {QRect(0, 0, 16, 32), 12, true, {2, 20}, {14, 20}, {8, 12}},
        // offset rectangles move the arrow with them
        {QRect(60, 0, 21, 22), 9, false, {66, 8}, {75, 8}, {70, 13}},
    };
    for (const Case &c : cases) {
        // ArrowCorners returns the two base corners and the tip, compared with the rounded values
        // worked out above.
        const auto [a, b, tip] = ArrowCorners(c.rect, c.size, c.up);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(tip, c.c);
    }
}

TEST(Glass, RoundHalfEvenAndSplitColor) {
    // Ties round to the even neighbour, 2.5 to 2 and 3.5 to 4; other values round to the nearest
    // whole number.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(5.333), 5);
    // SplitColor returns red, green and blue as separate integers.
    const auto [r, g, b] = SplitColor(QColor(248, 246, 247));
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 246);
    EXPECT_EQ(b, 247);
}

TEST(Glass, SquareGradientFrameHasBorderAndWhiteInnerFrame) {
    QImage image(40, 20, QImage::Format_RGB32);
    // A black fill makes any pixel the frame misses show up as black.
    image.fill(Qt::black);
    QPainter painter(&image);
    GradientFrame(painter, image.rect(), clWhite, true, 0, clGray, QColor(0, 0, 255));
    painter.end();
    // Corners and the top middle lie on the one-pixel gray border; the pixels just inside it
    // belong to the white inner frame.
    EXPECT_EQ(image.pixelColor(0, 0), clGray);
    EXPECT_EQ(image.pixelColor(39, 19), clGray);
    EXPECT_EQ(image.pixelColor(20, 0), clGray);
    EXPECT_EQ(image.pixelColor(1, 1), clWhite);
    EXPECT_EQ(image.pixelColor(38, 18), clWhite);
    // Vertical gradient: white above, the end colour below.
    const QColor upper = image.pixelColor(20, 3);
    const QColor lower = image.pixelColor(20, 16);
    // Moving down, red falls from the white start towards the blue end, while blue stays at 255
    // near the top.
    EXPECT_GT(upper.red(), lower.red());
    EXPECT_EQ(upper.blue(), 255);
    EXPECT_LT(lower.red(), 60);
}

TEST(Glass, HorizontalGradientRunsLeftToRight) {
    QImage image(50, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    GradientRect(painter, image.rect(), clBlack, false, clWhite);
    painter.end();
    // The gradient runs from black at the left edge to white at the right, the same all down each
    // column.
    EXPECT_LT(image.pixelColor(0, 5).red(), 10);
    EXPECT_GT(image.pixelColor(49, 5).red(), 245);
    EXPECT_EQ(image.pixelColor(25, 0), image.pixelColor(25, 9));
}

TEST(Glass, CheckMarkStaysInItsCentredBox) {
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawCheckMark(painter, image.rect(), clBlack);
    painter.end();
    // Box origin (10, 10); strokes reach from x 10 to 23 and y 9 to 21.
    int dark = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // A pixel counts as stroke when its red is under 128; every such pixel must fall
            // inside the allowed box.
            if (image.pixelColor(x, y).red() < 128) {
                ++dark;
                EXPECT_TRUE(x >= 10 && x <= 23 && y >= 8 && y <= 21) << x << "," << y;
            }
        }
    }
    // More than 10 dark pixels shows the mark was drawn at all.
    EXPECT_GT(dark, 10);
}
