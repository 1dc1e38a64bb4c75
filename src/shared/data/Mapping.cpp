/*
 * Reads a mapping file's XML into TMapping settings and a list of owned TFieldInfo columns. It
 * rebuilds the display lists the grids use from those columns, and TMappingDesigner writes
 * everything back in the same element form. LoadFromFile sends each root child, by its Name
 * attribute, to the setters, ReadColumn or the fixed filter, then rebuilds the lists. Appending or
 * swapping columns does not rebuild them. The position accessor raises outside the list, and the
 * lookups by name or caption and the buffer accessors all go through it.
 */
#include "Mapping.h"

#include "CmErrors.h"
#include "CmXml.h"
#include "MBForm.h"

#include <QFileInfo>

// ---------------------------------------------------------------- value texts

bool MappingBoolOfText(const QString &text) {
    // Numbers come first: "1" and "-1" read true, while "0" and "0.0" read false. Among other
    // texts only "true", in any case, is true; "yes" and "" are false.
    const QString value = text.trimmed();
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        return number != 0;
    const double real = value.toDouble(&ok);
    if (ok)
        return real != 0.0;
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString MappingTextOfBool(bool value) {
    // True is written as "-1", which MappingBoolOfText reads back as true through the integer
    // branch.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

qint32 MappingIntOfText(const QString &text) {
    bool ok = false;
    // Text that does not parse gives 0; " 12 " gives 12.
    const qint32 value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString MappingTypeName(TFieldType type) {
    return SqlTypeOfFieldType(type);
}

TFieldType MappingTypeOfName(const QString &name) {
    return FieldTypeOfSqlType(name);
}

// ---------------------------------------------------------------- TMapping

TMapping::TMapping() : FPrimaryKey(QStringLiteral("id")) {}

TMapping::~TMapping() = default;

void TMapping::FreeFieldInfos() {
    // The list owns its columns, so clearing it destroys them.
    FFieldInfos.clear();
    FHasFieldList = false;
}

void TMapping::AppendFieldInfo(std::unique_ptr<TFieldInfo> info) {
    FHasFieldList = true;
    FFieldInfos.push_back(std::move(info));
}

bool TMapping::LoadFromFile(const QString &fileName) {
    // A missing file returns before the file name or the columns are touched.
    if (!QFileInfo(fileName).isFile()) {
        ShowErrorNote(QStringLiteral("找不到文件'%1'").arg(fileName));
        return false;
    }
    FMappingFileName = fileName;
    FreeFieldInfos();
    // The list counts as present even when the file holds no column elements.
    FHasFieldList = true;

    TXmlDocument document;
    document.LoadFromFile(fileName);
    const TXmlNode *root = document.DocumentElement();
    for (int i = 0; i < root->ChildCount(); ++i) {
        const TXmlNode *node = root->Child(i);
        // The Name attribute is lower-cased, so "Column", "column" and "COLUMN" all match.
        const QString kind = node->Attribute(QStringLiteral("Name")).toLower();
        if (kind == QLatin1String("property")) {
            const auto text = [node](const char *name) {
                return XmlNodeText(node->ChildByName(QLatin1String(name)));
            };
            SetSource(text("Source"));
            SetSelectSql(text("SelectSql"));
            SetCaption(text("Caption"));
            SetTableCode(text("Code"));
            SetTableName(text("Table"));
            SetOrderField(text("OrderField"));
            SetNatureKey(text("NatureKey"));
            SetPrimaryKey(text("PrimaryKey"));
            SetForeignKey(text("ForeignKey"));
            SetProviderName(text("Provider"));
            SetForeignMask(text("ForeignMask"));
            // ReadOnly goes through MappingBoolOfText, so the "-1" that BuildDocument writes reads
            // as true.
            SetReadOnly(MappingBoolOfText(text("ReadOnly")));
        } else if (kind == QLatin1String("column")) {
            ReadColumn(*node);
        } else if (kind == QLatin1String("fixedfilter")) {
            // The fixed filter is the element's own text, which is how BuildDocument writes it.
            SetFixedFilter(node->Text());
        }
    }
    // The lists are rebuilt only after every element is read, because the PrimaryKey setting they
    // skip may come after the columns.
    RebuildDisplayLists();
    return true;
}

void TMapping::ReadColumn(const TXmlNode &node) {
    const auto text = [&node](const char *name) {
        return XmlNodeText(node.ChildByName(QLatin1String(name)));
    };
    auto info = std::make_unique<TFieldInfo>();
    info->Field = text("Field");
    info->Alias = text("Alias");
    info->Caption = text("Caption");
    info->Expression = text("Expression");
    info->Sort = text("Sort");
    info->Insert = text("Insert");
    info->Update = text("Update");
    info->Display = text("Display");
    info->Check = MappingBoolOfText(text("Check"));
    info->Tip = MappingBoolOfText(text("Tip"));
    info->NotNull = MappingBoolOfText(text("NotNull"));
    info->DataType = MappingTypeOfName(text("DataType"));
    // Unparseable Size or Width gives 0, and a Width of 0 keeps the column out of the display
    // lists.
    info->Size = MappingIntOfText(text("Size"));
    info->Width = MappingIntOfText(text("Width"));
    AppendFieldInfo(std::move(info));
}

TFieldInfo *TMapping::FieldInfos(int index) const {
    // Out-of-range positions raise, so a lookup that gets IndexOf's -1 raises too.
    if (index < 0 || index >= FieldCount())
        RaiseListIndexError(index);
    return FFieldInfos[static_cast<size_t>(index)].get();
}

int TMapping::IndexOf(const QString &fieldName) const {
    for (int i = 0; i < FieldCount(); ++i) {
        const TFieldInfo &info = *FFieldInfos[static_cast<size_t>(i)];
        // Alias and Field both match and the first column wins, so one column's alias can shadow a
        // later column's field.
        if (info.Alias.compare(fieldName, Qt::CaseInsensitive) == 0 ||
            info.Field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TFieldInfo *TMapping::FieldInfoBy(const QString &fieldName) const {
    return FieldInfos(IndexOf(fieldName));
}

TFieldInfo *TMapping::FieldInfoByCaption(const QString &caption) const {
    for (const auto &info : FFieldInfos) {
        if (info->Caption.compare(caption, Qt::CaseInsensitive) == 0)
            return info.get();
    }
    // With no caption match the first column is returned; on an empty list this raises.
    return FieldInfos(0);
}

bool TMapping::FieldExists(const QString &fieldName) const {
    return IndexOf(fieldName) >= 0;
}

void TMapping::ExchangeColumns(int index, int other) {
    if (index < 0 || index >= FieldCount())
        RaiseListIndexError(index);
    if (other < 0 || other >= FieldCount())
        RaiseListIndexError(other);
    // Only the owning pointers are swapped; the columns themselves stay where they are in memory.
    std::swap(FFieldInfos[static_cast<size_t>(index)], FFieldInfos[static_cast<size_t>(other)]);
}

void TMapping::MoveUp(int index) {
    // MoveUp(0) asks for position -1 and raises; without a list nothing moves.
    if (FHasFieldList)
        ExchangeColumns(index, index - 1);
}

void TMapping::MoveDown(int index) {
    if (FHasFieldList)
        ExchangeColumns(index, index + 1);
}

QString TMapping::Buffers(const QString &fieldName) const {
    return FieldInfoBy(fieldName)->Buffer;
}

void TMapping::SetBuffers(const QString &fieldName, const QString &value) {
    FieldInfoBy(fieldName)->Buffer = value;
}

bool TMapping::IsCheckPosition(int position) const {
    // Positions outside 0..31 have no bit and read as no check box.
    return position >= 0 && position <= 31 && (FChecks & (1u << position)) != 0;
}

void TMapping::RebuildDisplayLists() {
    const auto isKeyColumn = [this](const TFieldInfo &info) {
        return !FPrimaryKey.isEmpty() &&
               (info.Alias.compare(FPrimaryKey, Qt::CaseInsensitive) == 0 ||
                info.Field.compare(FPrimaryKey, Qt::CaseInsensitive) == 0);
    };
    bool keyHasField = false;
    for (const auto &info : FFieldInfos)
        keyHasField = keyHasField || info->Field.compare(FPrimaryKey, Qt::CaseInsensitive) == 0;
    // One slot is dropped when any column's Field is the primary key.
    const int count = keyHasField ? FieldCount() - 1 : FieldCount();

    FCaptions = QStringList(count, QString());
    FWidths = QList<qint32>(count, 0);
    FChecks = 0;
    FFields.clear();
    int position = 0;
    // With columns id (the key), name (Width 100), note (Width 0) and code (Width 80), count is 3.
    // Name gets position 0, note is skipped without taking a slot, and code gets position 1. The
    // third slot keeps an empty caption and a width of 0.
    for (const auto &info : FFieldInfos) {
        const QString name = info->Alias.isEmpty() ? info->Field : info->Alias;
        if (isKeyColumn(*info) || info->Width == 0 || name.isEmpty())
            continue;
        if (position < count) {
            FCaptions[position] = info->Caption;
            FWidths[position] = info->Width;
            // FChecks has 32 bits, so only the first 32 positions can be marked.
            if (info->Check && position <= 31)
                FChecks |= 1u << position;
            // Only columns with a Field enter Fields, so Fields can be shorter than Captions.
            if (!info->Field.isEmpty())
                FFields.append(name);
        }
        ++position;
    }
}

// ---------------------------------------------------------------- TMappingDesigner

TMappingDesigner::TMappingDesigner() = default;

TMappingDesigner::~TMappingDesigner() {
    // The controls the columns hold are deleted before the base destructor destroys the columns.
    FreeControls();
}

void TMappingDesigner::AddInfo(std::unique_ptr<TFieldInfo> info) {
    AppendFieldInfo(std::move(info));
}

void TMappingDesigner::Clear() {
    FreeFieldInfos();
}

void TMappingDesigner::BuildDocument(TXmlDocument &document) const {
    // Every child is a "Property" element, and its Name attribute (Property, FixedFilter or
    // Column) is what LoadFromFile dispatches on.
    TXmlNode *root = document.CreateDocumentElement(QStringLiteral("Mapping"));

    TXmlNode *settings = root->AddChild(QStringLiteral("Property"));
    settings->SetAttribute(QStringLiteral("Name"), QStringLiteral("Property"));
    settings->AddChild(QStringLiteral("Source"), FSource);
    settings->AddChild(QStringLiteral("SelectSql"), FSelectSql);
    settings->AddChild(QStringLiteral("Caption"), FCaption);
    settings->AddChild(QStringLiteral("Code"), FTableCode);
    settings->AddChild(QStringLiteral("Table"), FTableName);
    settings->AddChild(QStringLiteral("OrderField"), FOrderField);
    settings->AddChild(QStringLiteral("NatureKey"), FNatureKey);
    settings->AddChild(QStringLiteral("PrimaryKey"), FPrimaryKey);
    settings->AddChild(QStringLiteral("ForeignKey"), FForeignKey);
    settings->AddChild(QStringLiteral("Provider"), FProviderName);
    settings->AddChild(QStringLiteral("ForeignMask"), FForeignMask);
    settings->AddChild(QStringLiteral("ReadOnly"), MappingTextOfBool(FReadOnly));

    TXmlNode *filter = root->AddChild(QStringLiteral("Property"), FFixedFilter);
    filter->SetAttribute(QStringLiteral("Name"), QStringLiteral("FixedFilter"));

    for (const auto &info : FFieldInfos) {
        TXmlNode *column = root->AddChild(QStringLiteral("Property"));
        column->SetAttribute(QStringLiteral("Name"), QStringLiteral("Column"));
        // Column texts are trimmed as they are written, while the settings are written as they
        // stand.
        column->AddChild(QStringLiteral("Alias"), info->Alias.trimmed());
        column->AddChild(QStringLiteral("Caption"), info->Caption.trimmed());
        column->AddChild(QStringLiteral("Field"), info->Field.trimmed());
        column->AddChild(QStringLiteral("Expression"), info->Expression.trimmed());
        column->AddChild(QStringLiteral("DataType"), MappingTypeName(info->DataType));
        column->AddChild(QStringLiteral("Size"), QString::number(info->Size));
        column->AddChild(QStringLiteral("Width"), QString::number(info->Width));
        column->AddChild(QStringLiteral("Sort"), info->Sort.trimmed());
        column->AddChild(QStringLiteral("Insert"), info->Insert.trimmed());
        column->AddChild(QStringLiteral("Update"), info->Update.trimmed());
        column->AddChild(QStringLiteral("Display"), info->Display.trimmed());
        column->AddChild(QStringLiteral("Tip"), MappingTextOfBool(info->Tip));
        column->AddChild(QStringLiteral("Check"), MappingTextOfBool(info->Check));
        column->AddChild(QStringLiteral("NotNull"), MappingTextOfBool(info->NotNull));
    }
}

QByteArray TMappingDesigner::SaveToBytes() const {
    TXmlDocument document;
    BuildDocument(document);
    // The same document SaveToFile writes, returned as bytes instead.
    return document.SaveToBytes();
}

void TMappingDesigner::SaveToFile(const QString &fileName) const {
    // An empty name returns before any document is built.
    if (fileName.isEmpty())
        return;
    TXmlDocument document;
    BuildDocument(document);
    document.SaveToFile(fileName);
}
