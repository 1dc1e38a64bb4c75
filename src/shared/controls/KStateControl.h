#pragma once

// The mouse-state scheme shared by the gradient buttons: a move sets msMove,
// the left button down msDown, the left button up msUp, leaving the control
// msNormal; each change repaints. A left button released over the control
// after being pressed on it raises the click. The gradient colours live here
// too; each colour setter stores and repaints.

#include "Glass.h"

#include <QIcon>
#include <QWidget>

class TKStateControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor ActiveColor READ ActiveColor WRITE SetActiveColor)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QColor StartColor READ StartColor WRITE SetStartColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE SetEndColor)

public:
    explicit TKStateControl(QWidget *parent = nullptr);

    TMouseState MouseState() const { return FState; }

    QColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(const QColor &value);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &value);
    QColor StartColor() const { return FStartColor; }
    void SetStartColor(const QColor &value);
    QColor EndColor() const { return FEndColor; }
    void SetEndColor(const QColor &value);

    // Raises the click with the given sender (the control itself by default).
    void Click(QObject *sender = nullptr);

signals:
    // The click (OnClick); sender is the control or whoever raised it for it.
    void clicked(QObject *sender);

protected:
    void SetMouseState(TMouseState state);
    // Keeps a copy of the icon's image (its first size, else size × size) in
    // target and repaints; a null icon keeps the old image.
    void StoreIconImage(QIcon &target, const QIcon &value, int size);

    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Whether a press at this point arms the click (the platform sees it).
    virtual bool PressArmsClick(const QPoint &point) {
        Q_UNUSED(point);
        return true;
    }
    // Handles a left button released over the control; the default raises the
    // click when the press armed it.
    virtual void Released(const QPoint &point, bool armed);

    TMouseState FState = Glass::msNormal;
    bool FArmed = false;
    QColor FActiveColor = clGray;
    QColor FBorderColor = clSilver;
    QColor FStartColor = clWhite;
    QColor FEndColor = clLight3D;
};
