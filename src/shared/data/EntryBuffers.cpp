// The column buffers of a mapping and their transfers: from a dataset row,
// from the entry controls and published properties of a window, and back.

#include "ClientDataSet.h"
#include "CmWindowAPI.h"
#include "EntryControls.h"
#include "KCheckBox.h"
#include "KLabelControls.h"
#include "Mapping.h"

#include <QDateTime>
#include <QHash>

namespace {

// The objects below a window by their names in lower case; the first of each
// name in the window's child order wins.
QHash<QString, QObject *> ComponentsOf(QObject *winControl) {
    // findChildren searches every level below the window, so controls inside panels are found as
    // well. Lower-case keys let mapping entries name controls in any case. Children without an
    // object name are left out.
    QHash<QString, QObject *> components;
    for (QObject *child : winControl->findChildren<QObject *>()) {
        const QString name = child->objectName().toLower();
        if (!name.isEmpty() && !components.contains(name))
            components.insert(name, child);
    }
    return components;
}

// Checks the control kinds in this order and uses the first that matches. Any other kind gives an
// empty string, which then becomes the buffer.
QString ComponentValue(QObject *component) {
    if (auto *combo = qobject_cast<TKComboBox *>(component))
        return combo->Value();
    if (auto *box = qobject_cast<TKCheckBox *>(component))
        return box->ValueText();
    if (auto *picker = qobject_cast<TKDateTimePicker *>(component))
        return picker->GetText();
    if (auto *edit = qobject_cast<TKEdit *>(component))
        return edit->text();
    if (auto *memo = qobject_cast<TKMemo *>(component))
        return memo->toPlainText();
    return {};
}

void ShowInComponent(QObject *component, const QString &buffer) {
    if (auto *combo = qobject_cast<TKComboBox *>(component)) {
        combo->SelectByString(buffer);
    } else if (auto *box = qobject_cast<TKCheckBox *>(component)) {
        // The checkbox takes its checked state from the text through MappingBoolOfText.
        box->setChecked(MappingBoolOfText(buffer));
    } else if (auto *picker = qobject_cast<TKDateTimePicker *>(component)) {
        if (picker->Kind() == dtkTime) {
            picker->SetText(buffer);
        } else {
            // The date and the time are read from the text separately. A buffer without a valid
            // date shows the current date and time; for example, an empty buffer shows now. A
            // valid date without a valid time shows midnight of that date.
            const QDate date = PickerDateOfText(buffer);
            const QTime time = PickerTimeOfText(buffer);
            picker->setDateTime(date.isValid()
                                    ? QDateTime(date, time.isValid() ? time : QTime(0, 0))
                                    : QDateTime::currentDateTime());
        }
    } else if (auto *edit = qobject_cast<TKEdit *>(component)) {
        // The length limit counts two bytes a character; a stored value of
        // single-byte characters can be longer and must not be cut.
        if (buffer.length() > edit->maxLength())
            edit->setMaxLength(static_cast<int>(buffer.length()));
        edit->setText(buffer);
    } else if (auto *memo = qobject_cast<TKMemo *>(component)) {
        memo->setPlainText(buffer);
    }
}

} // namespace

void TMapping::ClearBuffers() {
    for (const auto &info : FFieldInfos)
        info->Buffer.clear();
    // Marks that the buffers hold no loaded values; DataToBuffers and ObjectToBuffer clear the
    // mark again.
    FBufferEmpty = true;
}

void TMapping::DataToBuffers(const TClientDataSet &dataSet) {
    ClearBuffers();
    for (const auto &info : FFieldInfos) {
        // Columns without a Field keep the empty buffer left by ClearBuffers.
        if (info->Field.isEmpty())
            continue;
        info->Buffer = dataSet.FieldByName(EntryColumnName(*info)).AsString();
    }
    FBufferEmpty = false;
}

void TMapping::ObjectToBuffer(QObject *winControl, int operation) {
    if (winControl == nullptr)
        return;
    const QHash<QString, QObject *> components = ComponentsOf(winControl);
    for (const auto &info : FFieldInfos) {
        // A modify takes the Update entry, and any other operation the Insert entry. When that
        // entry is empty the column is skipped and keeps whatever its buffer held before.
        const QString entry =
            (operation == EntryOperationModify ? info->Update : info->Insert).trimmed();
        if (entry.isEmpty())
            continue;
        QString value;
        // The foreign key column always takes the window's ForeignId property, whatever its entry
        // says.
        if (!FForeignKey.isEmpty() && info->Field.compare(FForeignKey, Qt::CaseInsensitive) == 0) {
            value = PublishedPropertyText(winControl, QStringLiteral("ForeignId"));
        } else if (entry.startsWith(QLatin1Char('#'))) {
            // An entry "#name" reads the published property "name" of the window.
            value = PublishedPropertyText(winControl, entry.mid(1));
        } else if (entry.startsWith(QLatin1Char('*')) || entry.startsWith(QLatin1Char('$'))) {
            // The statement takes the value from the entry itself.
        } else if (QObject *component = components.value(entry.toLower())) {
            value = ComponentValue(component);
        }
        // The buffer is overwritten even with an empty value, for example for '*' or '$' entries
        // or for a control name that is not found.
        info->Buffer = value;
    }
    FBufferEmpty = false;
}

void TMapping::BufferToObject(QObject *winControl, int operation) {
    // The Display entry is used for every operation.
    Q_UNUSED(operation);
    if (winControl == nullptr)
        return;
    const QHash<QString, QObject *> components = ComponentsOf(winControl);
    for (const auto &info : FFieldInfos) {
        const QString entry = info->Display.trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('*')))
            continue;
        if (entry.startsWith(QLatin1Char('#'))) {
            const QString name = entry.mid(1);
            // A "#" entry writes only to a property the window actually publishes; other names are
            // ignored.
            if (HasPublishedProperty(winControl, name))
                SetPublishedProperty(winControl, name, info->Buffer);
        } else if (QObject *component = components.value(entry.toLower())) {
            ShowInComponent(component, info->Buffer);
        }
    }
}
