#pragma once

// TKCheckBox: the check box that answers the value messages of the entry
// controls; its value is "-1" when checked and "0" when not.

#include "messages/MessageWindow.h"

#include <QCheckBox>

class TKCheckBox : public TMessageWindow<QCheckBox> {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TKCheckBox(QWidget *parent = nullptr);

    // "-1" when checked, "0" when not.
    QString ValueText() const;

protected:
    bool WndProc(TMessage &message) override;
};
