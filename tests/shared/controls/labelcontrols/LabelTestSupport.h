#pragma once

// Typing helpers for the entry-control tests: QTest::keyClicks turns every
// character into Latin-1, so characters beyond it are sent as key events
// carrying their text.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace labeltest {

inline void TypeChar(QWidget *widget, QChar c) {
    if (c.unicode() < 0x80) {
        QTest::keyClick(widget, c.toLatin1());
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
}

inline void TypeText(QWidget *widget, const QString &text) {
    for (QChar c : text)
        TypeChar(widget, c);
}

} // namespace labeltest
