#pragma once

// An edit box with an attached square button (the search boxes). The button
// is a sibling of the edit in the edit's parent, a square with the edit's
// height placed just outside the edit's right (or left) edge so that it
// overlaps the edit's border by one pixel. The edit owns it.

#include "KStateControl.h"

#include <QIcon>
#include <QLineEdit>
#include <QPointer>

class TKEditButton : public TKStateControl {
    Q_OBJECT
    Q_PROPERTY(QIcon Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(QIcon DisableIcon READ DisableIcon WRITE SetDisableIcon)
    Q_PROPERTY(int IconSize READ IconSize WRITE SetIconSize)
    // Unlike the other colours, StartColor only stores.
    Q_PROPERTY(QColor StartColor READ StartColor WRITE SetStartColor)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Left READ Left)
    Q_PROPERTY(int Top READ Top)

public:
    explicit TKEditButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(21, 21); }

    QIcon Icon() const { return FIcon; }
    void SetIcon(const QIcon &value);
    QIcon DisableIcon() const { return FDisableIcon; }
    void SetDisableIcon(const QIcon &value);
    int IconSize() const { return FIconSize; }
    void SetIconSize(int value);
    // Stores only; the next painting uses it.
    void SetStartColor(const QColor &value) { FStartColor = value; }
    // Setting one dimension keeps the other and the position.
    int Width() const { return width(); }
    void SetWidth(int value);
    int Height() const { return height(); }
    void SetHeight(int value);
    int Left() const { return x(); }
    int Top() const { return y(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon FIcon;
    QIcon FDisableIcon;
    int FIconSize = 16;
};

class TKButtonEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(TKEditButton *EditButton READ EditButton)
    Q_PROPERTY(TButtonPosition ButtonPosition READ ButtonPosition WRITE SetButtonPosition)
    Q_PROPERTY(int Widths READ Widths)
    Q_PROPERTY(QString TextHint READ TextHint WRITE SetTextHint)
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    enum TButtonPosition { bpLeft, bpRight };
    Q_ENUM(TButtonPosition)

    explicit TKButtonEdit(QWidget *parent = nullptr);
    ~TKButtonEdit() override;

    // The attached button; nullptr once it has been destroyed.
    TKEditButton *EditButton() const { return FButton; }
    TButtonPosition ButtonPosition() const { return FButtonPosition; }
    void SetButtonPosition(TButtonPosition value);
    // Button width + edit width − 1.
    int Widths() const;
    QString TextHint() const { return FTextHint; }
    void SetTextHint(const QString &value);

    // Places the button beside the edit again.
    void UpdateButton();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TKEditButton> FButton;
    TButtonPosition FButtonPosition = bpRight;
    QString FTextHint;
};
