#pragma once

// Helpers of the entry-control tests: building mappings column by column and
// a host window with the published properties the entry dialog offers.

#include "EntryControls.h"
#include "Mapping.h"
#include "TestSupport.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <ostream>
#include <utility>

namespace entrytest {

// One column; Insert, Update and Display name the column's control unless
// given otherwise.
struct TColumnDef {
    TColumnDef(QString field, QString caption = {}, TFieldType dataType = ftString,
               qint32 size = 20, QString insert = QStringLiteral("="),
               QString update = QStringLiteral("="), QString display = QStringLiteral("="),
               bool notNull = false, QString alias = {}, QString sort = {})
        : Field(std::move(field)), Caption(std::move(caption)), DataType(dataType), Size(size),
          Insert(std::move(insert)), Update(std::move(update)), Display(std::move(display)),
          NotNull(notNull), Alias(std::move(alias)), Sort(std::move(sort)) {}

    QString Field;
    QString Caption;
    TFieldType DataType;
    qint32 Size;
    QString Insert;
    QString Update;
    QString Display;
    bool NotNull;
    QString Alias;
    QString Sort;
};

inline std::unique_ptr<TFieldInfo> MakeColumn(const TColumnDef &def) {
    auto info = std::make_unique<TFieldInfo>();
    info->Field = def.Field;
    info->Alias = def.Alias;
    info->Caption = def.Caption.isEmpty() ? def.Field : def.Caption;
    info->DataType = def.DataType;
    info->Size = def.Size;
    info->Sort = def.Sort;
    info->NotNull = def.NotNull;
    const QString name = EntryControlName(*info);
    auto entry = [&name](const QString &text) { return text == QLatin1String("=") ? name : text; };
    info->Insert = entry(def.Insert);
    info->Update = entry(def.Update);
    info->Display = entry(def.Display);
    return info;
}

inline void AddColumn(TMappingDesigner &mapping, const TColumnDef &def) {
    mapping.AddInfo(MakeColumn(def));
}

// A reference column: a GUID (38 characters) naming a row of another table,
// entered with a combo box whose lookup list is the one named sort (none when
// sort is empty).
inline TColumnDef ReferenceColumn(QString field, QString caption, QString sort = {}) {
    TColumnDef def(std::move(field), std::move(caption), ftGuid, 38);
    def.Sort = std::move(sort);
    return def;
}

// The creator column: a reference to the user, inserted from the host's
// UserId property, never updated, shown in its combo box.
inline TColumnDef CreatorColumn() {
    TColumnDef def = ReferenceColumn(QStringLiteral("create_user_id"), QStringLiteral("创建人"));
    def.Insert = QStringLiteral("#UserId");
    def.Update = QString();
    return def;
}

// A designer whose combo boxes are created without lookup lists.
class TTestUserDesigner : public TMappingDesigner {
public:
    TTestUserDesigner() { FUserMode = true; }
};

// A mapping with n plain text columns c1..cn captioned 列1..列n.
inline void AddTextColumns(TMappingDesigner &mapping, int n, qint32 size = 20) {
    for (int i = 1; i <= n; ++i)
        AddColumn(mapping,
                  {QStringLiteral("c%1").arg(i), QStringLiteral("列%1").arg(i), ftString, size});
}

// The entry dialog's stand-in: the properties that "#" entries name.
class TEntryHost : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString NewId READ NewId WRITE SetNewId)
    Q_PROPERTY(QString UserId READ UserId WRITE SetUserId)
    Q_PROPERTY(QString ForeignId READ ForeignId WRITE SetForeignId)
    Q_PROPERTY(QString ForeignCaption READ ForeignCaption WRITE SetForeignCaption)

public:
    using QWidget::QWidget;
    QString NewId() const { return FNewId; }
    void SetNewId(const QString &v) { FNewId = v; }
    QString UserId() const { return FUserId; }
    void SetUserId(const QString &v) { FUserId = v; }
    QString ForeignId() const { return FForeignId; }
    void SetForeignId(const QString &v) { FForeignId = v; }
    QString ForeignCaption() const { return FForeignCaption; }
    void SetForeignCaption(const QString &v) { FForeignCaption = v; }

private:
    QString FNewId, FUserId, FForeignId, FForeignCaption;
};

} // namespace entrytest
