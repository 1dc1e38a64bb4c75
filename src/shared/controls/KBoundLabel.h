#pragma once

// The caption label that each labelled entry control carries beside it, and
// the enumerations of those controls. The label lies on the control's parent, not inside the
// control; it follows the control's position, size, parent, visibility, enabled state and layout
// direction, and is placed again whenever its own size changes.

#include <QLabel>
#include <QPointer>

namespace KLabelTypes {
Q_NAMESPACE

// Where the label sits relative to its control.
enum TLabelPosition { lpAbove = 0, lpBelow = 1, lpLeft = 2, lpRight = 3 };
Q_ENUM_NS(TLabelPosition)

// Whether a date-time picker edits the date or the time of its value.
enum TDateTimeKind { dtkDate = 0, dtkTime = 1 };
Q_ENUM_NS(TDateTimeKind)

} // namespace KLabelTypes

using KLabelTypes::TLabelPosition;
using enum KLabelTypes::TLabelPosition;
using KLabelTypes::TDateTimeKind;
using enum KLabelTypes::TDateTimeKind;

// Gap between a control and its label when nothing else is set.
constexpr int DefaultLabelSpacing = 5;

// The top-left corner of a label of the given size next to a control with the
// given geometry (both in the parent's coordinates). With sidesAtTop the label
// on the left or right side is aligned with the control's top instead of being
// centred vertically (the memo does so).
QPoint BoundLabelPos(TLabelPosition position, int spacing, const QRect &control, const QSize &label,
                     bool sidesAtTop = false);

class TBoundLabelLink;

// A label owned by an entry control, with that control as its focus control.
class TCustomBoundLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    // The control the label belongs to, or nullptr once the control is gone.
    QWidget *FocusControl() const { return buddy(); }

    QString Caption() const { return text(); }
    // Sets the text and resizes the label to fit it, which places it again.
    void SetCaption(const QString &caption);

    bool Transparent() const;
    void SetTransparent(bool value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TBoundLabelLink;
    explicit TCustomBoundLabel(TBoundLabelLink *link, QWidget *control);

    TBoundLabelLink *FLink;
};

// The label side of a labelled control: owns the label and keeps its position
// and spacing. A control gets one through TBoundLabelControl.
class TBoundLabelLink {
public:
    // sidesAtTop: the label on the left or right side is top-aligned.
    TBoundLabelLink(QWidget *control, bool sidesAtTop = false);
    ~TBoundLabelLink();
    TBoundLabelLink(const TBoundLabelLink &) = delete;
    TBoundLabelLink &operator=(const TBoundLabelLink &) = delete;

    // The label, or nullptr after it was destroyed.
    TCustomBoundLabel *Label() const { return FLabel.data(); }

    TLabelPosition Position() const { return FPosition; }
    void SetPosition(TLabelPosition position);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int spacing);

    // Puts the label at its place for the current position and spacing.
    void Place();
    // Puts the label on the control's parent, shown unless the control was
    // hidden, and places it.
    void FollowParent();
    // Shows or hides the label as the control is shown or hidden.
    void FollowVisibility();

private:
    QWidget *FControl;
    QPointer<TCustomBoundLabel> FLabel;
    TLabelPosition FPosition = lpLeft;
    int FSpacing = DefaultLabelSpacing;
    bool FSidesAtTop;
};

// The label accessors of a labelled control, taken in as the second base
// class after the control's widget base; the control declares the EditLabel,
// LabelPosition and LabelSpacing properties with them.
class TBoundLabelControl {
public:
    TCustomBoundLabel *EditLabel() const { return FLabelLink.Label(); }
    TLabelPosition LabelPosition() const { return FLabelLink.Position(); }
    void SetLabelPosition(TLabelPosition value) { FLabelLink.SetPosition(value); }
    int LabelSpacing() const { return FLabelLink.Spacing(); }
    void SetLabelSpacing(int value) { FLabelLink.SetSpacing(value); }

protected:
    // control: the control itself; sidesAtTop as for TBoundLabelLink.
    explicit TBoundLabelControl(QWidget *control, bool sidesAtTop = false)
        : FLabelLink(control, sidesAtTop) {}
    ~TBoundLabelControl() = default;

private:
    TBoundLabelLink FLabelLink;
};
