#pragma once

// TKMemo: the multi-line entry control with its caption label. Enter moves on
// to the next control instead of breaking the line.

#include "KBoundLabel.h"
#include "messages/MessageWindow.h"

#include <QPlainTextEdit>

class TKMemo : public TMessageWindow<QPlainTextEdit>, public TBoundLabelControl {
    Q_OBJECT
    Q_PROPERTY(TCustomBoundLabel *EditLabel READ EditLabel)
    Q_PROPERTY(KLabelTypes::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    // The label on the left, aligned with the memo's top.
    explicit TKMemo(QWidget *parent = nullptr);

    // Most characters the user can type or paste; 0 for no limit. Text set by
    // code is not cut.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = qMax(0, value); }

protected:
    bool WndProc(TMessage &message) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // How many characters may still be added in place of the selection.
    int RoomLeft() const;

    int FMaxLength = 0;
};
