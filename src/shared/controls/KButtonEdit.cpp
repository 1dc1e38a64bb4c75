/*
 * Provides a line edit that keeps a square gradient button beside itself on its parent. The edit
 * creates the button and re-places it through UpdateButton after parent, move, resize, show, hide,
 * enabled or layout-direction events. It clicks the button on Return or Enter and deletes it when
 * destroyed. The button paints its hover border and the icon for its enabled state.
 */
#include "KButtonEdit.h"

#include <QKeyEvent>
#include <QPainter>

// ---------------------------------------------------------------- TKEditButton

TKEditButton::TKEditButton(QWidget *parent) : TKStateControl(parent) {
    setObjectName(QStringLiteral("EditButton"));
    FBorderColor = clInactiveCaption;
    resize(21, 21);
}

void TKEditButton::SetIcon(const QIcon &value) {
    StoreIconImage(FIcon, value, FIconSize);
}

void TKEditButton::SetDisableIcon(const QIcon &value) {
    StoreIconImage(FDisableIcon, value, FIconSize);
}

void TKEditButton::SetIconSize(int value) {
    FIconSize = value;
    update();
}

void TKEditButton::SetWidth(int value) {
    resize(value, height());
}

void TKEditButton::SetHeight(int value) {
    resize(width(), value);
}

void TKEditButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Hovering and the state after a release show the active border; the normal and pressed states
    // show the plain one.
    const bool active = FState == Glass::msMove || FState == Glass::msUp;
    GradientFrame(painter, rect(), FStartColor, true, 0, active ? FActiveColor : FBorderColor,
                  FEndColor);
    const QIcon &icon = isEnabled() ? FIcon : FDisableIcon;
    if (!icon.isNull() && FIconSize > 0) {
        QRect box(0, 0, FIconSize, FIconSize);
        // Centred: a 21 × 21 button with a 16-pixel icon draws it at (2, 2).
        box.moveTo((width() - FIconSize) / 2, (height() - FIconSize) / 2);
        icon.paint(&painter, box);
    }
}

// ---------------------------------------------------------------- TKButtonEdit

TKButtonEdit::TKButtonEdit(QWidget *parent) : QLineEdit(parent) {
    FButton = new TKEditButton(nullptr);
    UpdateButton();
}

TKButtonEdit::~TKButtonEdit() {
    // The button is a sibling rather than a child, so the edit deletes it itself; the QPointer is
    // null if the parent already did.
    delete FButton.data();
}

void TKButtonEdit::SetButtonPosition(TButtonPosition value) {
    FButtonPosition = value;
    UpdateButton();
}

int TKButtonEdit::Widths() const {
    if (FButton == nullptr)
        return width();
    // The button overlaps the edit by one pixel: a 100-wide edit with a 21-wide button gives 120.
    return FButton->width() + width() - 1;
}

void TKButtonEdit::SetTextHint(const QString &value) {
    FTextHint = value;
    update();
}

void TKButtonEdit::UpdateButton() {
    TKEditButton *button = FButton;
    if (button == nullptr)
        return;
    QWidget *owner = parentWidget();
    if (button->parentWidget() != owner) {
        button->setParent(owner);
        // Without a parent the button would be a window of its own.
        button->setVisible(owner != nullptr && !isHidden());
    }
    const int side = height();
    // With the edit at x 10, width 100 and height 21, a right button starts at 109 and a left one
    // at −10, each sharing one column with the edit.
    const int left = FButtonPosition == bpRight ? x() + width() - 1 : x() - side + 1;
    button->setGeometry(left, y(), side, side);
    if (owner != nullptr) {
        button->setVisible(!isHidden());
        // Raised above the edit so the shared column shows the button's frame.
        button->raise();
    }
    button->setEnabled(isEnabled());
    button->setLayoutDirection(layoutDirection());
}

bool TKButtonEdit::event(QEvent *event) {
    const bool result = QLineEdit::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        UpdateButton();
        break;
    default:
        break;
    }
    return result;
}

void TKButtonEdit::keyPressEvent(QKeyEvent *event) {
    // Return and Enter are accepted here and never reach QLineEdit's own key handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (FButton != nullptr)
            FButton->Click(this);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TKButtonEdit::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    if (FTextHint.isEmpty() || !text().isEmpty() || hasFocus())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(clSilver);
    painter.drawText(rect().adjusted(2, 2, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FTextHint);
}
