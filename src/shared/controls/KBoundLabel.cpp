/*
 * Keeps a caption label beside an entry control, on the control's parent. TBoundLabelLink creates
 * and owns the label, which installs itself as an event filter on the control. Moves, resizes,
 * reparenting and showing or hiding are forwarded to the link, while the label copies enabled
 * state and layout direction itself. The link then computes the spot with BoundLabelPos. The label
 * holds a back pointer to the link, which the link clears before deleting the label.
 */
#include "KBoundLabel.h"

#include <QEvent>

// Worked: a control at (100, 50) sized 80 × 20, a 40 × 14 label and spacing 5 give left (55, 53),
// right (185, 53), above (100, 31) and below (100, 75); an unknown value falls back to left.
QPoint BoundLabelPos(TLabelPosition position, int spacing, const QRect &control, const QSize &label,
                     bool sidesAtTop) {
    const int l = control.x();
    const int t = control.y();
    const int w = label.width();
    const int h = label.height();
    const int sideTop = sidesAtTop ? t : t + (control.height() - h) / 2;
    switch (position) {
    case lpAbove:
        return {l, t - h - spacing};
    case lpBelow:
        return {l, t + control.height() + spacing};
    case lpRight:
        return {l + control.width() + spacing, sideTop};
    case lpLeft:
    default:
        return {l - w - spacing, sideTop};
    }
}

// ---------------------------------------------------------------- TCustomBoundLabel

TCustomBoundLabel::TCustomBoundLabel(TBoundLabelLink *link, QWidget *control)
    : QLabel(nullptr), FLink(link) {
    setObjectName(QStringLiteral("SubLabel"));
    setBuddy(control);
    control->installEventFilter(this);
}

void TCustomBoundLabel::SetCaption(const QString &caption) {
    setText(caption);
    adjustSize();
    // A hidden label hears of its new size only when shown; place it now.
    if (FLink != nullptr)
        FLink->Place();
}

bool TCustomBoundLabel::Transparent() const {
    return !autoFillBackground();
}

void TCustomBoundLabel::SetTransparent(bool value) {
    setAutoFillBackground(!value);
}

void TCustomBoundLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    if (FLink != nullptr)
        FLink->Place();
}

void TCustomBoundLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
}

bool TCustomBoundLabel::eventFilter(QObject *watched, QEvent *event) {
    // FLink is nullptr once the link's destructor has begun, so late events from the control are
    // ignored here.
    if (FLink != nullptr && watched == buddy()) {
        QWidget *control = buddy();
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            FLink->Place();
            break;
        case QEvent::ParentChange:
            FLink->FollowParent();
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            FLink->FollowVisibility();
            break;
        case QEvent::EnabledChange:
            setEnabled(control->isEnabled());
            break;
        case QEvent::LayoutDirectionChange:
            setLayoutDirection(control->layoutDirection());
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TBoundLabelLink

TBoundLabelLink::TBoundLabelLink(QWidget *control, bool sidesAtTop)
    : FControl(control), FSidesAtTop(sidesAtTop) {
    // The label starts without a parent; FollowParent below moves it onto the control's parent and
    // shows it.
    FLabel = new TCustomBoundLabel(this, control);
    FLabel->setEnabled(control->isEnabled());
    // Sized to its text before the first placement, since BoundLabelPos needs the label's size.
    FLabel->adjustSize();
    FollowParent();
}

TBoundLabelLink::~TBoundLabelLink() {
    if (FLabel != nullptr) {
        // Cleared first so events raised while the label is being deleted do not call back into
        // this link; FLabel is already null if something else destroyed the label.
        FLabel->FLink = nullptr;
        delete FLabel.data();
    }
}

void TBoundLabelLink::SetPosition(TLabelPosition position) {
    FPosition = position;
    Place();
}

void TBoundLabelLink::SetSpacing(int spacing) {
    FSpacing = spacing;
    Place();
}

void TBoundLabelLink::Place() {
    if (FLabel == nullptr)
        return;
    FLabel->move(
        BoundLabelPos(FPosition, FSpacing, FControl->geometry(), FLabel->size(), FSidesAtTop));
}

void TBoundLabelLink::FollowParent() {
    if (FLabel == nullptr)
        return;
    // setParent hides a widget, so it is called only on a real change, and FollowVisibility shows
    // the label again.
    if (FLabel->parentWidget() != FControl->parentWidget())
        FLabel->setParent(FControl->parentWidget());
    Place();
    FollowVisibility();
}

void TBoundLabelLink::FollowVisibility() {
    if (FLabel == nullptr)
        return;
    // A control that was never hidden on purpose counts as shown: it appears
    // with its parent, and so does the label.
    const bool hidden =
        FControl->testAttribute(Qt::WA_WState_ExplicitShowHide) && FControl->isHidden();
    // A label without a parent would become a window of its own.
    FLabel->setVisible(!hidden && FLabel->parentWidget() != nullptr);
}
