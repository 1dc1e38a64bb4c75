#pragma once

// TKDateTimePicker: the date or time picker with its caption label, read and
// written as text.

#include "KBoundLabel.h"
#include "messages/MessageWindow.h"

#include <QDateTimeEdit>

// Text formats of the picker: the short date format and the time format.
inline const QString PickerDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString PickerTimeFormat = QStringLiteral("HH:mm:ss");

// Reads a date from a text in the short date format, also when a time
// follows (a date-time value "yyyy-MM-dd HH:mm:ss"); an invalid date when the
// text is no date.
QDate PickerDateOfText(const QString &text);
// Reads a time from "HH:mm:ss" or "HH:mm", also the time part of a date-time
// text; an invalid time when the text is no time.
QTime PickerTimeOfText(const QString &text);

class TKDateTimePicker : public TMessageWindow<QDateTimeEdit>, public TBoundLabelControl {
    Q_OBJECT
    Q_PROPERTY(TCustomBoundLabel *EditLabel READ EditLabel)
    Q_PROPERTY(KLabelTypes::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    Q_PROPERTY(KLabelTypes::TDateTimeKind Kind READ Kind WRITE SetKind)

public:
    // A date picker set to now, with the label on the left.
    explicit TKDateTimePicker(QWidget *parent = nullptr);

    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind kind);

    // The date in the short date format (date mode) or the time (time mode).
    QString GetText() const;
    // Date mode: the date read from the text, the current date kept when the
    // text is no date. Time mode: the time read from the text, the current
    // time of day when it is no time.
    void SetText(const QString &text);

signals:
    // The value changed; emitted after the owner was told with CMM_VALUECHANGED.
    void Change();

protected:
    bool WndProc(TMessage &message) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDateTimeKind FKind = dtkDate;
};
