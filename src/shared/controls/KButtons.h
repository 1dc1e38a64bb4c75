#pragma once

// Flat gradient buttons: TKButton with an icon and a hover border, and
// TKMenuButton, whose right quarter opens a pop-up menu.

#include "KStateControl.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>

// What both buttons share beyond the gradient colours: the corner size and the
// caption; changing either repaints.
class TKGradientButton : public TKStateControl {
    Q_OBJECT
    Q_PROPERTY(int Round READ Round WRITE SetRound)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    using TKStateControl::TKStateControl;

    int Round() const { return FRound; }
    void SetRound(int value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);

protected:
    int FRound = 5;
    QString FCaption;
};

class TKButton : public TKGradientButton {
    Q_OBJECT
    Q_PROPERTY(QIcon Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(QIcon DisableIcon READ DisableIcon WRITE SetDisableIcon)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int IconSpacing READ IconSpacing WRITE SetIconSpacing)
    Q_PROPERTY(Glass::TIconPosition IconPosition READ IconPosition WRITE SetIconPosition)
    Q_PROPERTY(int IconSize READ IconSize WRITE SetIconSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TKButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(70, 22); }

    QIcon Icon() const { return FIcon; }
    // Copies the icon's image; a null icon keeps the old image.
    void SetIcon(const QIcon &value);
    QIcon DisableIcon() const { return FDisableIcon; }
    void SetDisableIcon(const QIcon &value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    int IconSpacing() const { return FIconSpacing; }
    void SetIconSpacing(int value);
    TIconPosition IconPosition() const { return FIconPosition; }
    void SetIconPosition(TIconPosition value);
    int IconSize() const { return FIconSize; }
    void SetIconSize(int value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

    // Where the icon and the caption go for the current size and settings.
    QPoint IconPoint() const;
    QRect TextRect() const;
    Qt::Alignment TextAlignment() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon FIcon;
    QIcon FDisableIcon;
    int FSpacing = 5;
    int FIconSpacing = 8;
    TIconPosition FIconPosition = Glass::ipLeft;
    int FIconSize = 16;
    bool FTransparent = false;
};

class TKMenuButton : public TKGradientButton {
    Q_OBJECT
    Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)

public:
    explicit TKMenuButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(81, 22); }

    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *value);

    // The drop-down part: from x = (width / 4) * 3 to the right edge.
    QRect DropRect() const;
    // Whether the last mouse event was over the drop-down part.
    bool MouseInDrop() const { return FInDrop; }
    // Pops the menu up below the button at its left edge, kept on the screen.
    void MenuPopup();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool PressArmsClick(const QPoint &point) override;
    void Released(const QPoint &point, bool armed) override;

private:
    QPointer<QMenu> FPopupMenu;
    bool FInDrop = false;
};
