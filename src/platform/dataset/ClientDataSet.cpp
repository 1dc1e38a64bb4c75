/*
 * Wraps the rows of a TDataPacket in a cursor over the indexes of the rows that pass the local
 * filter, and reads single cells through TField. TField holds only the dataset and a column
 * number, so each read goes back to the dataset's current row through CurrentValue. Opening
 * fetches a packet from the TRemoteServer and hands it to SetData, which rebinds the filter,
 * rebuilds FVisible and moves to the first row. Delete and the filter setters keep FVisible,
 * FCursor and the Eof/Bof flags consistent with FData.
 */
#include "ClientDataSet.h"

#include "CmErrors.h"

#include <QLocale>
#include <QtMath>
#include <algorithm>
#include <charconv>
#include <cmath>

// ---------------------------------------------------------------- TField

QString TField::FieldName() const {
    // A column number outside the packet's columns gives an empty name rather than raising.
    const QList<TDataColumn> &columns = FDataSet->Data().Columns;
    return FColumn >= 0 && FColumn < columns.size() ? columns[FColumn].Name : QString();
}

TFieldType TField::DataType() const {
    const QList<TDataColumn> &columns = FDataSet->Data().Columns;
    return FColumn >= 0 && FColumn < columns.size()
               ? static_cast<TFieldType>(columns[FColumn].DataType)
               : ftUnknown;
}

QVariant TField::Value() const {
    return FDataSet->CurrentValue(FColumn);
}

bool TField::IsNull() const {
    const QVariant value = Value();
    return !value.isValid() || value.isNull();
}

QString TField::AsString() const {
    return TextOf(Value());
}

namespace {

// The text QString::number(value, 'g', QLocale::FloatingPointShortest) gives
// (as a double's general conversion does), made from the shortest digits
// std::to_chars finds: the decimal form unless the exponent form is shorter,
// an exponent of at least two digits with its sign; zero has no sign.
QString ShortestText(double value) {
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    char scientific[32];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                       std::chars_format::scientific);
    if (written.ec != std::errc())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // "-d.ddde+XX": sign, digits without the point, exponent.
    const char *at = scientific;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    char digits[24];
    int digitCount = 0;
    for (; at < written.ptr && *at != 'e'; ++at) {
        if (*at != '.')
            digits[digitCount++] = *at;
    }
    int exponent = 0;
    // from_chars rejects a leading '+', so the sign is skipped when it is one; at points at the
    // 'e'.
    std::from_chars(at + 1 + (at[1] == '+'), written.ptr, exponent);
    // For 1234.5, to_chars gives "1.2345e+03": the digits are "12345", the exponent is 3 and point
    // is 4.
    const int point = exponent + 1; // digits before the decimal point
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // Length of the exponent form without the number's sign: the digits, a point when there is
    // more than one digit, 'e' and its sign, then two or three exponent digits. For 1234.5 this is
    // 5+1+2+2 = 10.
    const int exponentSize = digitCount + (digitCount > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    // Length of the decimal form: "0." plus the leading zeros plus the digits when point <= 0, the
    // digits plus a point when the point falls inside them, or the digits padded with zeros. For
    // 1234.5 this is 6, so the decimal form wins. For 1e20 it is 21 against 5, so "1e+20" is
    // written.
    const int decimalSize = point <= 0           ? 2 - point + digitCount
                            : point < digitCount ? digitCount + 1
                                                 : point;
    // A tie goes to the decimal form. For 0.001 (digits "1", point -2) both lengths are 5, giving
    // "0.001".
    const bool decimal = decimalSize <= exponentSize;
    char text[64];
    int size = 0;
    if (negative)
        text[size++] = '-';
    if (!decimal) {
        text[size++] = digits[0];
        if (digitCount > 1) {
            text[size++] = '.';
            for (int i = 1; i < digitCount; ++i)
                text[size++] = digits[i];
        }
        text[size++] = 'e';
        text[size++] = exponent < 0 ? '-' : '+';
        if (magnitude < 10)
            text[size++] = '0';
        // Writes the exponent digits after the zero padding; size becomes the end of what to_chars
        // wrote.
        size = int(std::to_chars(text + size, text + sizeof text, magnitude).ptr - text);
    } else if (point <= 0) {
        text[size++] = '0';
        text[size++] = '.';
        for (int i = point; i < 0; ++i)
            text[size++] = '0';
        for (int i = 0; i < digitCount; ++i)
            text[size++] = digits[i];
    } else {
        // Writes the digits, inserting the point after point digits and padding with zeros once
        // the digits run out.
        for (int i = 0; i < std::max(point, digitCount); ++i) {
            if (i == point)
                text[size++] = '.';
            text[size++] = i < digitCount ? digits[i] : '0';
        }
    }
    return QString::fromLatin1(text, size);
}

} // namespace

QString TField::TextOf(const QVariant &value) {
    // The kinds a reply holds are read in place: the same texts as the
    // general conversion gives, without its look-up of a converter. A null
    // value of these kinds holds a default value, which reads as empty too.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QString:
        return *static_cast<const QString *>(value.constData());
    case QMetaType::LongLong: {
        if (value.isNull())
            return QString();
        // The decimal digits QString::number writes, made on the stack.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits,
                                           *static_cast<const qlonglong *>(value.constData()));
        return QString::fromLatin1(digits, qsizetype(written.ptr - digits));
    }
    case QMetaType::Double:
        return value.isNull() ? QString()
                              : ShortestText(*static_cast<const double *>(value.constData()));
    case QMetaType::Bool:
        return value.isNull()                                  ? QString()
               : *static_cast<const bool *>(value.constData()) ? QStringLiteral("True")
                                                               : QStringLiteral("False");
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

int TField::AsInteger() const {
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        // Doubles and floats are rounded only inside the int range; anything outside it falls
        // through to the ECmError.
        const double number = value.toDouble();
        if (number >= -2147483648.0 && number <= 2147483647.0)
            return qRound(number);
        break;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        // Whole numbers that do not fit in an int also fall through to the ECmError.
        const qlonglong number = value.toLongLong(&ok);
        if (ok && number >= INT_MIN && number <= INT_MAX)
            return static_cast<int>(number);
        break;
    }
    default: {
        bool ok = false;
        // Any other kind is converted to text, trimmed, and parsed as an int.
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok)
            return number;
        break;
    }
    }
    throw ECmError(
        QStringLiteral("字段“%1”的值“%2”不是有效的整数值").arg(FieldName(), value.toString()));
}

bool TField::AsBoolean() const {
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    // A numeric text is read as a number first, so "0" and "0.0" read false and "2" reads true,
    // before the first-letter test.
    const double number = text.toDouble(&ok);
    if (ok)
        return number != 0.0;
    const QChar first = text[0].toUpper();
    if (first == QLatin1Char('T') || first == QLatin1Char('Y'))
        return true;
    if (first == QLatin1Char('F') || first == QLatin1Char('N'))
        return false;
    throw ECmError(QStringLiteral("字段“%1”的值“%2”不是有效的逻辑值").arg(FieldName(), text));
}

// ---------------------------------------------------------------- TClientDataSet

TClientDataSet::TClientDataSet() = default;

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::Open() {
    // Calling Open on an open dataset does not re-run the command.
    if (FActive)
        return;
    CheckCommandReady();
    // The command runs before SetData, so an exception from OpenCommand leaves FData and the
    // cursor untouched.
    SetData(FRemoteServer->OpenCommand(FProviderName, FCommandText));
}

void TClientDataSet::Execute() {
    CheckCommandReady();
    FRemoteServer->ExecuteCommand(FProviderName, FCommandText);
}

void TClientDataSet::CheckCommandReady() const {
    if (!FRemoteServer)
        throw ECmError(QStringLiteral("数据集没有连接到服务器"));
    if (FProviderName.isEmpty())
        throw ECmError(QStringLiteral("数据集缺少提供者名称"));
    if (FCommandText.trimmed().isEmpty())
        throw ECmError(QStringLiteral("数据集缺少命令文本"));
}

void TClientDataSet::Close() {
    FActive = false;
    FData = TDataPacket();
    FVisible.clear();
    FCursor = 0;
    FEof = true;
    FBof = true;
}

void TClientDataSet::SetData(const TDataPacket &packet) {
    if (FFiltered)
        FFilter.Bind(packet.Columns); // raises before anything changes
    // Close resets the cursor and flags, then the new packet replaces the old one.
    Close();
    FData = packet;
    FActive = true;
    Rebuild();
}

void TClientDataSet::CheckActive() const {
    if (!FActive)
        throw ECmError(QStringLiteral("数据集未打开"));
}

void TClientDataSet::Rebuild() {
    FVisible.clear();
    // An empty filter expression passes every row even while Filtered is set.
    const bool filtering = FFiltered && !FFilter.IsEmpty();
    for (int i = 0; i < FData.Rows.size(); ++i) {
        if (!filtering || FFilter.Matches(FData.Rows[i]))
            FVisible.append(i);
    }
    First();
}

TField TClientDataSet::Fields(int index) const {
    CheckActive();
    if (index < 0 || index >= FieldCount())
        RaiseListIndexError(index);
    return TField(this, index);
}

TField TClientDataSet::FieldByName(const QString &name) const {
    CheckActive();
    const int index = FData.columnIndex(name);
    if (index < 0)
        throw ECmError(QStringLiteral("找不到字段“%1”").arg(name));
    return TField(this, index);
}

std::optional<TField> TClientDataSet::FindField(const QString &name) const {
    const int index = FActive ? FData.columnIndex(name) : -1;
    if (index < 0)
        return std::nullopt;
    return TField(this, index);
}

void TClientDataSet::First() {
    FCursor = 0;
    FBof = true;
    FEof = FVisible.isEmpty();
}

void TClientDataSet::Last() {
    // The cursor rests on the last visible row, but Eof is set even when there are rows.
    FCursor = FVisible.isEmpty() ? 0 : static_cast<int>(FVisible.size()) - 1;
    FEof = true;
    FBof = FVisible.isEmpty();
}

void TClientDataSet::Next() {
    FBof = false;
    // At the last row the cursor stays put and only Eof is set.
    if (FCursor + 1 < FVisible.size())
        ++FCursor;
    else
        FEof = true;
}

void TClientDataSet::Prior() {
    FEof = false;
    if (FCursor > 0)
        --FCursor;
    else
        FBof = true;
    // In an empty set, Prior keeps Eof true, matching First.
    if (FVisible.isEmpty())
        FEof = true;
}

int TClientDataSet::RecordCount() const {
    return FActive ? static_cast<int>(FVisible.size()) : 0;
}

int TClientDataSet::RecNo() const {
    // FCursor is 0-based, so RecNo is FCursor + 1; SetRecNo subtracts it back.
    return FVisible.isEmpty() ? 0 : FCursor + 1;
}

void TClientDataSet::SetRecNo(int recNo) {
    if (recNo < 1 || recNo > FVisible.size())
        return;
    FCursor = recNo - 1;
    FBof = false;
    FEof = false;
}

int TClientDataSet::CurrentRow() const {
    if (!FActive || FVisible.isEmpty())
        return -1;
    return FVisible[FCursor];
}

QVariant TClientDataSet::CurrentValue(int column) const {
    const int row = CurrentRow();
    // The column is checked against the row's own length, so a short row yields an invalid
    // QVariant.
    if (row < 0 || column < 0 || column >= FData.Rows[row].size())
        return QVariant();
    return FData.Rows[row][column];
}

void TClientDataSet::Delete() {
    CheckActive();
    if (FVisible.isEmpty())
        throw ECmError(QStringLiteral("不能对空数据集执行删除"));
    // FVisible maps the cursor to a row of FData. Example: FVisible [0,2,5] with the cursor at 1
    // removes row 2, and FVisible becomes [0,4]. The cursor stays at 1, which is now the row that
    // was 5.
    const int row = FVisible[FCursor];
    FData.Rows.removeAt(row);
    FVisible.removeAt(FCursor);
    for (int &visible : FVisible) {
        if (visible > row)
            --visible;
    }
    // Deleting the last visible row moves the cursor back to the new last row, or to 0 when none
    // remain.
    if (FCursor >= FVisible.size())
        FCursor = FVisible.isEmpty() ? 0 : static_cast<int>(FVisible.size()) - 1;
    FEof = FVisible.isEmpty();
    FBof = FVisible.isEmpty();
}

void TClientDataSet::SetFilter(const QString &expression) {
    // The new filter is parsed and bound in a local variable, so a parse or bind error leaves
    // FFilter and FFilterText unchanged.
    TLocalFilter filter(expression);
    if (FActive && FFiltered)
        filter.Bind(FData.Columns);
    FFilter = std::move(filter);
    FFilterText = expression;
    if (FActive)
        Rebuild();
}

void TClientDataSet::SetFiltered(bool filtered) {
    if (filtered == FFiltered)
        return;
    // The existing filter is bound before the flag changes, so a failed bind keeps the old state.
    // Switching filtering off needs no bind.
    if (filtered && FActive)
        FFilter.Bind(FData.Columns);
    FFiltered = filtered;
    if (FActive)
        Rebuild();
}
