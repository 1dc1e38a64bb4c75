/*
 * Declares a gradient panel whose properties (frame, three colours, corner radius, caption
 * position, spacing, caption) all repaint when set, except Spacing. It reports every press through
 * mouseDown and each completed left click through clicked. CaptionRect and CaptionAlignment give
 * where paintEvent puts the caption.
 */
#pragma once

// A gradient panel used as title and tool bar, with an optional frame and a
// caption placed left, centred or right.

#include "Glass.h"

#include <QWidget>

class TKPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Border READ Border WRITE SetBorder)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QColor StartColor READ StartColor WRITE SetStartColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE SetEndColor)
    Q_PROPERTY(int Round READ Round WRITE SetRound)
    Q_PROPERTY(
        Glass::TCaptionPosition CaptionPosition READ CaptionPosition WRITE SetCaptionPosition)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TKPanel(QWidget *parent = nullptr);

    bool Border() const { return FBorder; }
    void SetBorder(bool value);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &value);
    QColor StartColor() const { return FStartColor; }
    void SetStartColor(const QColor &value);
    QColor EndColor() const { return FEndColor; }
    void SetEndColor(const QColor &value);
    // Corner radius, used only when Border is set.
    int Round() const { return FRound; }
    void SetRound(int value);
    TCaptionPosition CaptionPosition() const { return FCaptionPosition; }
    void SetCaptionPosition(TCaptionPosition value);
    int Spacing() const { return FSpacing; }
    // Stores only; the next painting uses it.
    void SetSpacing(int value) { FSpacing = value; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);

    // The rectangle and alignment the caption is drawn with.
    QRect CaptionRect() const;
    Qt::Alignment CaptionAlignment() const;

signals:
    // A left press followed by a left release inside the panel.
    void clicked(QObject *sender);
    // Every press, with its button and its position in panel coordinates.
    void mouseDown(QObject *sender, Qt::MouseButton button, const QPoint &point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool FBorder = false;
    QColor FBorderColor = clSilver;
    QColor FStartColor = clWhite;
    QColor FEndColor = clLight3D;
    int FRound = 0;
    TCaptionPosition FCaptionPosition = Glass::cpCenter;
    // Gap between a left or right caption and its edge; a centred caption ignores it.
    int FSpacing = 10;
    QString FCaption;
    // Set by a left press and cleared by every release.
    bool FPressed = false;
};
