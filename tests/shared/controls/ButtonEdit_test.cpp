// TKButtonEdit and its TKEditButton: placement, Widths, following the edit.
#include "CmWindowAPI.h"
#include "KButtonEdit.h"

#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(KEditButton, Defaults) {
    TKEditButton button;
    EXPECT_EQ(button.size(), QSize(21, 21));
    EXPECT_EQ(button.objectName(), QStringLiteral("EditButton"));
    EXPECT_EQ(button.IconSize(), 16);
    EXPECT_EQ(button.BorderColor(), clInactiveCaption);
    EXPECT_EQ(button.ActiveColor(), clGray);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(KEditButton, SettingOneDimensionKeepsTheOther) {
    TKEditButton button;
    button.move(5, 6);
    // SetWidth changes only the width, so the position from move and the default height of 21 both
    // stay.
    button.SetWidth(30);
    EXPECT_EQ(button.geometry(), QRect(5, 6, 30, 21));
    // Set by name, the button's own Width wins over QWidget's read-only width.
    EXPECT_TRUE(SetPublishedProperty(&button, QStringLiteral("height"), QStringLiteral("25")));
    EXPECT_EQ(button.geometry(), QRect(5, 6, 30, 25));
    EXPECT_EQ(button.Left(), 5);
    EXPECT_EQ(button.Top(), 6);
}

TEST(KButtonEdit, ButtonGeometryAndWidths) {
    QWidget host;
    host.resize(300, 100);
    auto *edit = new TKButtonEdit(&host);
    // Bounds set while hidden take effect when the edit is shown.
    edit->setGeometry(10, 5, 100, 21);
    host.show();
    TKEditButton *button = edit->EditButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), &host);
    // The button lives in the host, not in the edit, at x = 10 + 100 - 1 = 109, so it overlaps the
    // edit's last column; it is a square as tall as the edit (21).
    EXPECT_EQ(button->geometry(), QRect(109, 5, 21, 21));
    // Widths spans edit and button together: 100 + 21 - 1 = 120.
    EXPECT_EQ(edit->Widths(), 120);

    edit->SetButtonPosition(TKButtonEdit::bpLeft);
    // On the left the button overlaps the edit's first column instead: 10 - 21 + 1 = -10.
    EXPECT_EQ(button->geometry(), QRect(-10, 5, 21, 21));

    edit->SetButtonPosition(TKButtonEdit::bpRight);
    // Moving and resizing the edit places the button again: x = 40 + 80 - 1 = 119, side 25 from
    // the new height, and Widths = 80 + 25 - 1 = 104.
    edit->setGeometry(40, 30, 80, 25);
    EXPECT_EQ(button->geometry(), QRect(119, 30, 25, 25));
    EXPECT_EQ(edit->Widths(), 104);
}

TEST(KButtonEdit, ButtonFollowsParentVisibilityAndEnabledState) {
    auto edit = std::make_unique<TKButtonEdit>();
    TKEditButton *button = edit->EditButton();
    // While the edit has no parent, the button has none either and stays hidden.
    EXPECT_EQ(button->parentWidget(), nullptr);
    EXPECT_FALSE(button->isVisible());

    QWidget host;
    host.show();
    // Giving the edit a parent and showing it moves the button into the same host and shows it.
    edit->setParent(&host);
    edit->show();
    EXPECT_EQ(button->parentWidget(), &host);
    EXPECT_TRUE(button->isVisible());

    // Hiding, showing, enabling and layout direction of the edit are each passed on to the button.
    edit->hide();
    EXPECT_FALSE(button->isVisible());
    edit->show();
    EXPECT_TRUE(button->isVisible());
    edit->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    edit->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(button->layoutDirection(), Qt::RightToLeft);

    // Destroying the edit destroys its button too, which the QPointer sees as null.
    QPointer<TKEditButton> watch(button);
    edit.reset();
    EXPECT_TRUE(watch.isNull());
}

TEST(KButtonEdit, DestroyedButtonIsForgotten) {
    QWidget host;
    auto *edit = new TKButtonEdit(&host);
    edit->resize(100, 21);
    // Deleting the button from outside clears the edit's pointer to it, and Widths falls back to
    // the edit's own width of 100.
    delete edit->EditButton();
    EXPECT_EQ(edit->EditButton(), nullptr);
    EXPECT_EQ(edit->Widths(), 100);
    edit->move(3, 3); // no button to place any more
    // Return with no button must go through without touching it; the test passes as long as
    // neither call fails.
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(KButtonEdit, EnterClicksTheButtonWithTheEditAsSender) {
    QWidget host;
    auto *edit = new TKButtonEdit(&host);
    host.show();
    // clicked carries its sender as the first argument, read back below as a QObject pointer.
    QSignalSpy clicks(edit->EditButton(), &TKStateControl::clicked);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // Return raises the button's clicked with the edit as sender and leaves the typed text as it
    // was.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<QObject *>(), edit);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    QTest::mouseClick(edit->EditButton(), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 2);
    // A real mouse click on the button reports the button itself as sender.
    EXPECT_EQ(clicks[1][0].value<QObject *>(), edit->EditButton());
}

TEST(KButtonEdit, TextHintDrawnOnlyWhenEmptyAndUnfocused) {
    QWidget host;
    auto *edit = new TKButtonEdit(&host);
    edit->resize(150, 21);
    host.show();
    const QImage plain = edit->grab().toImage();
    edit->SetTextHint(QStringLiteral("输入关键字搜索"));
    const QImage hinted = edit->grab().toImage();
    // An empty, unfocused edit draws the hint, so the picture changes.
    EXPECT_NE(plain, hinted);
    // A single space makes the text non-empty, so the hint is no longer drawn and the picture
    // matches the plain one again.
    edit->setText(QStringLiteral(" "));
    EXPECT_EQ(edit->grab().toImage(), plain);
}
