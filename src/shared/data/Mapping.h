#pragma once

// The mapping of one database table: its settings and its columns, read from
// and written to a mapping file (".dm", XML in GB2312), with the display
// lists that list grids use and the statements generated from it.

#include "CmAPI.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class TClientDataSet;
class TKGrid;
class TXmlDocument;
class TXmlNode;

// One column of a mapping. Created empty; owned by the mapping whose list
// holds it.
class TFieldInfo {
public:
    QString Alias;
    QString Caption;
    QString Field;
    QString Expression;
    TFieldType DataType = ftUnknown;
    qint32 Size = 0;
    qint32 Width = 0;
    QString Sort;
    QString Insert;
    QString Update;
    QString Display;
    bool Tip = false;
    bool Check = false;
    bool NotNull = false;
    // The value of the record being edited; never stored in the file.
    QString Buffer;
    // The entry control generated for the column; not owned (its container
    // owns it), and cleared by itself when the control is destroyed.
    QPointer<QWidget> Control;
};

// Boolean and integer texts of mapping files.
bool MappingBoolOfText(const QString &text);
QString MappingTextOfBool(bool value);
qint32 MappingIntOfText(const QString &text);
// The type written for a column type, and the type read from a name (an
// empty name reads as ftWideString).
QString MappingTypeName(TFieldType type);
TFieldType MappingTypeOfName(const QString &name);

class TMapping {
public:
    TMapping();
    virtual ~TMapping();
    TMapping(const TMapping &) = delete;
    TMapping &operator=(const TMapping &) = delete;

    // Reads a mapping file. A missing file shows an error note and returns
    // false with the mapping unchanged; an unreadable or malformed file
    // raises ECmError (the column list is then empty).
    bool LoadFromFile(const QString &fileName);
    // Reads one column element into a new column and appends it.
    virtual void ReadColumn(const TXmlNode &node);

    // Statements generated from the mapping (SqlGenerator.cpp).
    virtual QString InsertFilter(const QString &sql, const QString &filter) const;
    virtual QString GenerateSelectSql(const QString &filter = QString()) const;
    virtual QString GenerateAppendSql() const;
    virtual QString GenerateUpdateSql(const QString &id) const;
    virtual QString GenerateDeleteSql(const QString &id) const;
    QString ForeignKeyFilterBy(const QString &value) const;

    // Column buffers (EntryBuffers.cpp).
    void ClearBuffers();
    void DataToBuffers(const TClientDataSet &dataSet);
    void ObjectToBuffer(QObject *winControl, int operation);
    void BufferToObject(QObject *winControl, int operation);

    // ------------------------------------------------------------ columns

    // Whether the column list exists (after a read or a first AddInfo).
    bool HasFieldList() const { return FHasFieldList; }
    int FieldCount() const { return static_cast<int>(FFieldInfos.size()); }
    // The column at a 0-based position; raises ECmError outside the list.
    TFieldInfo *FieldInfos(int index) const;
    // First position whose Alias or Field equals the name ignoring case; -1
    // when none does.
    int IndexOf(const QString &fieldName) const;
    TFieldInfo *FieldInfoBy(const QString &fieldName) const;
    // First column whose Caption equals the text ignoring case, or else the
    // first column.
    TFieldInfo *FieldInfoByCaption(const QString &caption) const;
    bool FieldExists(const QString &fieldName) const;
    void MoveUp(int index);
    void MoveDown(int index);
    QString Buffers(const QString &fieldName) const;
    void SetBuffers(const QString &fieldName, const QString &value);

    // ------------------------------------------------------------ display lists

    // Rebuilds Captions, Widths, the check set and Fields from the columns.
    void RebuildDisplayLists();
    const QStringList &Captions() const { return FCaptions; }
    const QList<qint32> &Widths() const { return FWidths; }
    // Bit n set: display position n is a check-box column.
    quint32 Checks() const { return FChecks; }
    bool IsCheckPosition(int position) const;
    const QStringList &Fields() const { return FFields; }

    // ------------------------------------------------------------ settings

    bool BufferEmpty() const { return FBufferEmpty; }
    void SetBufferEmpty(bool value) { FBufferEmpty = value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &value) { FTableName = value; }
    const QString &PrimaryKey() const { return FPrimaryKey; }
    void SetPrimaryKey(const QString &value) { FPrimaryKey = value; }
    const QString &OrderField() const { return FOrderField; }
    void SetOrderField(const QString &value) { FOrderField = value; }
    const QString &FixedFilter() const { return FFixedFilter; }
    void SetFixedFilter(const QString &value) { FFixedFilter = value; }
    const QString &TableCode() const { return FTableCode; }
    void SetTableCode(const QString &value) { FTableCode = value; }
    const QString &NatureKey() const { return FNatureKey; }
    void SetNatureKey(const QString &value) { FNatureKey = value; }
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value) { FCaption = value; }
    const QString &ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &value) { FProviderName = value; }
    const QString &ForeignKey() const { return FForeignKey; }
    void SetForeignKey(const QString &value) { FForeignKey = value; }
    const QString &MappingFileName() const { return FMappingFileName; }
    const QString &NatureCaption() const { return FNatureCaption; }
    void SetNatureCaption(const QString &value) { FNatureCaption = value; }
    const QString &ForeignMask() const { return FForeignMask; }
    void SetForeignMask(const QString &value) { FForeignMask = value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    const QString &Source() const { return FSource; }
    void SetSource(const QString &value) { FSource = value; }
    const QString &SelectSql() const { return FSelectSql; }
    void SetSelectSql(const QString &value) { FSelectSql = value; }

protected:
    // Frees the columns and the list itself.
    void FreeFieldInfos();
    // Appends a column, creating the list when there is none; takes ownership.
    void AppendFieldInfo(std::unique_ptr<TFieldInfo> info);
    void ExchangeColumns(int index, int other);

    std::vector<std::unique_ptr<TFieldInfo>> FFieldInfos;
    bool FHasFieldList = false;
    bool FBufferEmpty = false;
    QString FTableName;
    QString FPrimaryKey;
    QString FOrderField;
    QString FFixedFilter;
    QString FTableCode;
    QString FNatureKey;
    QString FCaption;
    QString FProviderName;
    QString FForeignKey;
    QString FMappingFileName;
    QString FNatureCaption;
    QStringList FCaptions;
    QList<qint32> FWidths;
    quint32 FChecks = 0;
    QStringList FFields;
    QString FForeignMask;
    bool FReadOnly = false;
    QString FSource;
    QString FSelectSql;
};

// The mapping as the designer edits it.
class TMappingDesigner : public TMapping {
public:
    TMappingDesigner();
    ~TMappingDesigner() override;

    // Appends a column, creating the list when there is none; the mapping
    // owns it from then on.
    void AddInfo(std::unique_ptr<TFieldInfo> info);
    // Frees every column and the list.
    void Clear();
    // Writes the mapping file in its normal form; an empty name writes
    // nothing. Raises ECmError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;
    // The bytes SaveToFile writes.
    QByteArray SaveToBytes() const;

    QWidget *ControlsContainer() const { return FControlsContainer; }
    void SetControlsContainer(QWidget *value) { FControlsContainer = value; }
    bool UserMode() const { return FUserMode; }

    // The designer grid: one row per column (MappingDesigner.cpp).
    virtual void InitGrid(TKGrid &grid);
    virtual void ShowToGrid(TKGrid &grid);
    virtual void ReadFromGrid(TKGrid &grid);
    // Completes the columns from their names: lookup expressions, entry names
    // and the bookkeeping columns' entries.
    void SimpleProcess();

    // Entry controls (EntryControls.cpp).
    void GenerateControls();
    void FreeControls();
    bool IsDataReady() const;

protected:
    void BuildDocument(TXmlDocument &document) const;

    QPointer<QWidget> FControlsContainer;
    bool FUserMode = false;
};
