#include "KDateTimePicker.h"

#include "CmWindowAPI.h"
#include "KValueMessages.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <initializer_list>

namespace {

// The date part and the time part of a text, split at the first space or "T"
// after the date.
QPair<QString, QString> SplitDateTimeText(const QString &text) {
    static const QRegularExpression gapPattern(QStringLiteral("[ T]"));
    const QString trimmed = text.trimmed();
    const qsizetype gap = trimmed.indexOf(gapPattern);
    if (gap < 0)
        return {trimmed, QString()};
    return {trimmed.left(gap), trimmed.mid(gap + 1).trimmed()};
}

// The first valid value (QDate or QTime) read from text with one of the
// formats, tried in order; an invalid value when none fits.
template <typename T> T FirstReading(const QString &text, std::initializer_list<QString> formats) {
    for (const QString &format : formats) {
        const T value = T::fromString(text, format);
        if (value.isValid())
            return value;
    }
    return {};
}

} // namespace

QDate PickerDateOfText(const QString &text) {
    return FirstReading<QDate>(SplitDateTimeText(text).first,
                               {PickerDateFormat, QStringLiteral("yyyy-M-d"),
                                QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d")});
}

QTime PickerTimeOfText(const QString &text) {
    const auto [first, second] = SplitDateTimeText(text);
    return FirstReading<QTime>(first.contains(QLatin1Char(':')) ? first : second,
                               {PickerTimeFormat, QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
                                QStringLiteral("H:mm:ss.zzz")});
}

TKDateTimePicker::TKDateTimePicker(QWidget *parent)
    : TMessageWindow<QDateTimeEdit>(parent), TBoundLabelControl(this) {
    // Any date with a four-digit year, not only those after the calendar reform.
    setMinimumDate(QDate(100, 1, 1));
    setDateTime(QDateTime::currentDateTime());
    setDisplayFormat(PickerDateFormat);
    setCalendarPopup(true);
    // Connected first, so the owner hears of the change before any other
    // handler of the change.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        SendToOwner(this, WM_COMMAND, static_cast<quintptr>(CMM_VALUECHANGED) << 16, 0);
        emit Change();
    });
}

void TKDateTimePicker::SetKind(TDateTimeKind kind) {
    FKind = kind;
    setDisplayFormat(kind == dtkTime ? PickerTimeFormat : PickerDateFormat);
    setCalendarPopup(kind == dtkDate);
}

QString TKDateTimePicker::GetText() const {
    return FKind == dtkTime ? time().toString(PickerTimeFormat) : date().toString(PickerDateFormat);
}

void TKDateTimePicker::SetText(const QString &text) {
    if (FKind == dtkTime) {
        const QTime time = PickerTimeOfText(text);
        setTime(time.isValid() ? time : QTime::currentTime());
    } else {
        const QDate date = PickerDateOfText(text);
        if (date.isValid())
            setDate(date);
    }
}

bool TKDateTimePicker::WndProc(TMessage &message) {
    return AnswerValueMessage(
        message, [this] { return GetText(); }, [this](const QString &value) { SetText(value); },
        [this] { setDateTime(QDateTime::currentDateTime()); }, AlwaysValid);
}

void TKDateTimePicker::keyPressEvent(QKeyEvent *event) {
    QDateTimeEdit::keyPressEvent(event);
    HandleEnterKey(this, event);
}
