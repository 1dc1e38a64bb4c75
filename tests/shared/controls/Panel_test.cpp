// TKPanel: defaults, caption placement, frame and clicks.
#include "KPanel.h"

#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(KPanel, Defaults) {
    TKPanel panel;
    EXPECT_FALSE(panel.Border());
    EXPECT_EQ(panel.BorderColor(), clSilver);
    EXPECT_EQ(panel.StartColor(), clWhite);
    EXPECT_EQ(panel.EndColor(), clLight3D);
    EXPECT_EQ(panel.Round(), 0);
    EXPECT_EQ(panel.CaptionPosition(), Glass::cpCenter);
    EXPECT_EQ(panel.Spacing(), 10);
}

// Worked numbers for the 200x30 panel. cpLeft with spacing 10 starts the caption rect at x=10 with
// width 190. cpRight keeps x=0 and cuts the width to 190. cpCenter uses the whole 200x30 and
// ignores spacing. Spacing 4 on the left gives x=4 and width 196.
TEST(KPanel, CaptionPlacement) {
    TKPanel panel;
    panel.resize(200, 30);
    struct Case {
        TCaptionPosition position;
        int spacing;
        QRect rect;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {Glass::cpLeft, 10, QRect(10, 0, 190, 30), Qt::AlignLeft | Qt::AlignVCenter},
        {Glass::cpCenter, 10, QRect(0, 0, 200, 30), Qt::AlignCenter},
        {Glass::cpRight, 10, QRect(0, 0, 190, 30), Qt::AlignRight | Qt::AlignVCenter},
        {Glass::cpLeft, 4, QRect(4, 0, 196, 30), Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const Case &c : cases) {
        panel.SetCaptionPosition(c.position);
        panel.SetSpacing(c.spacing);
        EXPECT_EQ(panel.CaptionRect(), c.rect) << c.position;
        EXPECT_EQ(panel.CaptionAlignment(), c.alignment) << c.position;
    }
}

// Without a border the top row shows the gradient's start colour. With one, a 1-pixel silver frame
// covers the outer edge, seen at the top row and the left column, and the gradient starts one row
// lower.
TEST(KPanel, FrameOnlyWithBorder) {
    TKPanel panel;
    panel.resize(100, 30);
    QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 0), clWhite); // the gradient's first row
    panel.SetBorder(true);
    image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 0), clSilver);
    EXPECT_EQ(image.pixelColor(50, 1), clWhite);
    EXPECT_EQ(image.pixelColor(0, 15), clSilver);
}

// A left click emits both clicked and mouseDown, a right click only mouseDown, so after the two
// clicks the counts are 1 and 2.
TEST(KPanel, ClickAndMouseDown) {
    TKPanel panel;
    panel.resize(100, 30);
    panel.show();
    QSignalSpy clicks(&panel, &TKPanel::clicked);
    QSignalSpy downs(&panel, &TKPanel::mouseDown);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(downs.size(), 1);
    QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(downs.size(), 2);
}
