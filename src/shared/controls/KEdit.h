#pragma once

// TKEdit: the single-line entry control with its caption label, input limits
// by data kind and the required mark.

#include "CmKeyFilter.h"
#include "KBoundLabel.h"
#include "messages/MessageWindow.h"

#include <QLineEdit>

// Drawn in an empty required edit that does not have the focus.
inline const QString RequiredMarkText = QStringLiteral("--- 必填 ---");

class TKEdit : public TMessageWindow<QLineEdit>, public TBoundLabelControl {
    Q_OBJECT
    Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)
    Q_PROPERTY(CmLimits::TLimitType LimitType READ LimitType WRITE SetLimitType)
    Q_PROPERTY(bool Limit READ Limit WRITE SetLimit)
    Q_PROPERTY(TCustomBoundLabel *EditLabel READ EditLabel)
    Q_PROPERTY(KLabelTypes::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)

public:
    explicit TKEdit(QWidget *parent = nullptr);

    bool NotNull() const { return FNotNull; }
    // Stores the flag and repaints when it changed.
    void SetNotNull(bool value);

    TLimitType LimitType() const { return FLimitType; }
    // A new limit type resets the text: empty for ltNone and ltLetter, "0" for
    // the numeric types. Setting the current type again changes nothing.
    void SetLimitType(TLimitType value);

    // Whether typed keys go through the key filter of LimitType.
    bool Limit() const { return FLimit; }
    void SetLimit(bool value) { FLimit = value; }

protected:
    bool WndProc(TMessage &message) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool FNotNull = false;
    TLimitType FLimitType = ltNone;
    bool FLimit = true;
};
