// TKButton and TKMenuButton: defaults, mouse states, geometry and clicks.
#include "CmWindowAPI.h"
#include "KButtons.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Sends a mouse move with no button held, the way hovering reaches the widget; p is in widget
// coordinates and the global point is derived from it.
void Move(QWidget *w, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Sends a bare Leave event, as when the mouse leaves the widget, without moving any real cursor.
void Leave(QWidget *w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(KButton, Defaults) {
    TKButton button;
    EXPECT_EQ(button.size(), QSize(70, 22));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.ActiveColor(), QColor(128, 128, 128));
    EXPECT_EQ(button.StartColor(), QColor(255, 255, 255));
    EXPECT_EQ(button.EndColor(), clLight3D);
    EXPECT_EQ(button.BorderColor(), QColor(192, 192, 192));
    EXPECT_EQ(button.Round(), 5);
    EXPECT_EQ(button.Spacing(), 5);
    EXPECT_EQ(button.IconSpacing(), 8);
    EXPECT_EQ(button.IconSize(), 16);
    EXPECT_EQ(button.IconPosition(), Glass::ipLeft);
    EXPECT_FALSE(button.Transparent());
    EXPECT_EQ(button.MouseState(), Glass::msNormal);
    EXPECT_TRUE(button.Icon().isNull());
    EXPECT_TRUE(button.DisableIcon().isNull());
}

TEST(KButton, LayoutByIconPosition) {
    TKButton button;
    // Every expected value below assumes this 70 by 22 size.
    button.resize(70, 22);
    struct Case {
        TIconPosition position;
        int iconSize;
        QPoint icon;
        QRect text;
        Qt::Alignment alignment;
    };
    // Worked for ipLeft at size 16: icon x is IconSpacing 8, icon y is (22 - 16) / 2 = 3, text
    // starts at 8 + 16 + Spacing 5 = 29 and is 70 - 29 = 41 wide. For ipTop: icon x = (70 - 16) /
    // 2 = 27, text top 29, so on a 22-high button the text height is 22 - 29 = -7. For ipBottom
    // the icon y is 22 - 8 - 16 = -2. With icon size 0 the text takes the whole button, centred.
    const Case cases[] = {
        {Glass::ipLeft, 16, {8, 3}, QRect(29, 0, 41, 22), Qt::AlignLeft | Qt::AlignVCenter},
        {Glass::ipTop, 16, {27, 8}, QRect(0, 29, 70, -7), Qt::AlignHCenter | Qt::AlignTop},
        {Glass::ipBottom, 16, {27, -2}, QRect(0, 0, 70, -2), Qt::AlignHCenter | Qt::AlignBottom},
        {Glass::ipLeft, 0, {8, 11}, QRect(0, 0, 70, 22), Qt::AlignCenter},
        {Glass::ipTop, 0, {35, 8}, QRect(0, 0, 70, 22), Qt::AlignCenter},
    };
    // The cases run on one button in turn, so each sets both position and size instead of relying
    // on the case before.
    for (const Case &c : cases) {
        button.SetIconPosition(c.position);
        button.SetIconSize(c.iconSize);
        // The streamed position and size name the failing case.
        EXPECT_EQ(button.IconPoint(), c.icon) << c.position << " " << c.iconSize;
        EXPECT_EQ(button.TextRect(), c.text) << c.position << " " << c.iconSize;
        EXPECT_EQ(button.TextAlignment(), c.alignment) << c.position << " " << c.iconSize;
    }
}

TEST(KButton, MouseStatesAndClick) {
    TKButton button;
    button.show();
    QSignalSpy clicks(&button, &TKStateControl::clicked);
    // Hovering with no button held puts the button in msMove.
    Move(&button, QPoint(10, 10));
    EXPECT_EQ(button.MouseState(), Glass::msMove);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button.MouseState(), Glass::msDown);
    // A release inside the button leaves msUp and raises exactly one click whose sender is the
    // button.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button.MouseState(), Glass::msUp);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<QObject *>(), &button);
    // Leaving returns the state to msNormal.
    Leave(&button);
    EXPECT_EQ(button.MouseState(), Glass::msNormal);

    // Released outside the button: no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 100 lies beyond the 70-pixel width, so the release is outside and the count stays at
    // one.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(clicks.size(), 1);
}

TEST(KButton, BorderFollowsStateAndTransparency) {
    TKButton button;
    button.SetIconSize(0);
    button.show();
    // (35, 0) lies on the top border row, halfway across the default 70-pixel width.
    const QPoint topMiddle(35, 0);
    // At rest the border is silver; under the mouse it turns to the gray active colour.
    EXPECT_EQ(button.grab().toImage().pixelColor(topMiddle), clSilver);
    Move(&button, QPoint(5, 5));
    EXPECT_EQ(button.grab().toImage().pixelColor(topMiddle), clGray);
    Leave(&button);
    // A transparent button at rest draws neither colour at that pixel, but hovering still draws
    // the gray active border.
    button.SetTransparent(true);
    const QColor away = button.grab().toImage().pixelColor(topMiddle);
    EXPECT_NE(away, clSilver);
    EXPECT_NE(away, clGray);
    Move(&button, QPoint(5, 5));
    EXPECT_EQ(button.grab().toImage().pixelColor(topMiddle), clGray);
}

TEST(KButton, NullIconKeepsTheOldImage) {
    TKButton button;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    button.SetIcon(QIcon(pixmap));
    ASSERT_FALSE(button.Icon().isNull());
    // A null icon is ignored, so the red image set before remains.
    button.SetIcon(QIcon());
    EXPECT_FALSE(button.Icon().isNull());
}

TEST(KMenuButton, DefaultsAndDropPart) {
    TKMenuButton button;
    EXPECT_EQ(button.size(), QSize(81, 22));
    EXPECT_EQ(button.Round(), 5);
    EXPECT_EQ(button.BorderColor(), clSilver);
    // The drop-down part is the right quarter: its left edge is 81 * 3 / 4 = 60.75, cut to 60, and
    // it runs to the right edge, 21 wide; at width 100 it starts at 75 and is 25 wide.
    EXPECT_EQ(button.DropRect(), QRect(60, 0, 21, 22));
    button.resize(100, 22);
    EXPECT_EQ(button.DropRect(), QRect(75, 0, 25, 22));
}

TEST(KMenuButton, ClicksInAndOutsideTheRightQuarter) {
    TKMenuButton button;
    button.show();
    QSignalSpy clicks(&button, &TKStateControl::clicked);
    struct Case {
        int pressX;
        int releaseX;
        int clicks;
    };
    const Case cases[] = {
        {70, 70, 0}, // the drop-down part without a menu: nothing
        {20, 20, 1}, // the caption part raises the click
        {59, 59, 1}, // last pixel of the caption part
        {60, 60, 0}, // first pixel of the drop-down part
        {20, 70, 0}, // released over the drop-down part: the menu, not the click
        {70, 20, 0}, // pressed over the drop-down part: the platform never saw it
    };
    for (const Case &c : cases) {
        // The spy is cleared so each case counts only its own press and release.
        clicks.clear();
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(c.pressX, 10));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(c.releaseX, 10));
        EXPECT_EQ(clicks.size(), c.clicks) << c.pressX << "->" << c.releaseX;
    }
}

TEST(KMenuButton, DropPartOpensThePopupMenu) {
    QWidget host;
    host.resize(200, 100);
    auto *button = new TKMenuButton(&host);
    button->move(10, 20);
    QMenu menu;
    menu.addAction(QStringLiteral("导出"));
    button->SetPopupMenu(&menu);
    host.show();
    QSignalSpy clicks(button, &TKStateControl::clicked);
    // x = 70 falls in the drop-down part, which starts at 60 on the default 81-pixel width.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(70, 10));
    EXPECT_TRUE(menu.isVisible());
    // Opening the menu replaces the click, and the drop part stays recorded as under the mouse.
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_TRUE(button->MouseInDrop());
    // The menu is hidden before it goes out of scope.
    menu.hide();
}

TEST(KMenuButton, HoverRecordsThePartUnderTheMouse) {
    TKMenuButton button;
    button.show();
    // x = 70 is in the drop-down part, so MouseInDrop is set while the state is the ordinary hover
    // state.
    Move(&button, QPoint(70, 5));
    EXPECT_TRUE(button.MouseInDrop());
    EXPECT_EQ(button.MouseState(), Glass::msMove);
    // The active border covers the drop-down part only.
    QImage image = button.grab().toImage();
    // (70, 0) is on the top border over the drop part, (30, 0) over the caption part.
    EXPECT_EQ(image.pixelColor(70, 0), clGray);
    EXPECT_EQ(image.pixelColor(30, 0), clSilver);
    Move(&button, QPoint(10, 5));
    EXPECT_FALSE(button.MouseInDrop());
    image = button.grab().toImage();
    // Over the caption the active colour moves to the caption part's border.
    EXPECT_EQ(image.pixelColor(30, 0), clGray);
}

TEST(KButtons, LookPropertiesArePublishedByNameOnBothButtons) {
    TKButton button;
    TKMenuButton menuButton;
    // Both kinds of button are driven through the same by-name setter and getter.
    QWidget *buttons[] = {&button, &menuButton};
    const struct {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"activecolor", QStringLiteral("#102030"), QStringLiteral("#102030")},
        {"BorderColor", QStringLiteral("#405060"), QStringLiteral("#405060")},
        {"StartColor", QStringLiteral("#708090"), QStringLiteral("#708090")},
        {"endcolor", QStringLiteral("#a0b0c0"), QStringLiteral("#a0b0c0")},
        {"Round", QStringLiteral("3"), QStringLiteral("3")},
        {"CAPTION", QStringLiteral("保存"), QStringLiteral("保存")},
    };
    for (QWidget *widget : buttons) {
        for (const auto &c : cases) {
            // Each set must report success, and the same text must then read back.
            EXPECT_TRUE(SetPublishedProperty(widget, QString::fromLatin1(c.name), c.text))
                << c.name;
            EXPECT_EQ(PublishedPropertyText(widget, QString::fromLatin1(c.name)), c.expected)
                << c.name;
        }
    }
    // The text values also reach the typed getters: the colour splits into its components, and the
    // caption and rounding reach the menu button.
    EXPECT_EQ(button.ActiveColor(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(menuButton.Caption(), QStringLiteral("保存"));
    EXPECT_EQ(menuButton.Round(), 3);
}
