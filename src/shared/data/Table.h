#pragma once

// TKTable: the list-side data component. It owns a mapping and a client
// dataset, opens the mapping's select statement on the mapping's provider,
// keeps the rows for a grid, filters them locally, deletes a row on the server
// and tells its owner about every change through OnDataChange.
//
// Before the first open the owner sets RemoteServer (usually the client
// connection's) and loads a mapping file, which also sets the provider.

#include "ClientDataSet.h"
#include "Mapping.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum TChangeKind {
    ckOpen,
    ckClose,
    ckAppend,
    ckModify,
    ckDelete,
    ckFilter,
    ckRefresh,
    ckMappingRefresh,
    ckTableChange
};

// The change notification: the table's dataset, a record number (-1 for
// ckClose and ckMappingRefresh), the mapping's displayed columns without the
// primary key, and the kind of change.
using TDataChangeEvent = std::function<void(TClientDataSet &DataSet, int RecNo,
                                            const QStringList &NoPkFields, TChangeKind ChangeKind)>;

class TKTable : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString TableName READ TableName)
    Q_PROPERTY(QString PrimaryKey READ PrimaryKey WRITE SetPrimaryKey)
    Q_PROPERTY(QString PrimaryValue READ PrimaryValue)
    Q_PROPERTY(QString ForeignKey READ ForeignKey WRITE SetForeignKey)
    Q_PROPERTY(QString NatureKey READ NatureKey)
    Q_PROPERTY(QString NatureCaption READ NatureCaption)
    Q_PROPERTY(bool ReadOnly READ ReadOnly)
    Q_PROPERTY(QString MappingFileName READ MappingFileName)

public:
    explicit TKTable(QObject *owner = nullptr);
    ~TKTable() override;

    // Reads a mapping file. On success the dataset is closed, its provider
    // becomes the mapping's and ckMappingRefresh is raised; the recent
    // statement is kept. A missing file (the mapping shows its note) returns
    // false and changes nothing here; a malformed one raises ECmError.
    bool LoadMappingFile(const QString &fileName);

    // Opens with the recent statement (the mapping's select without a filter
    // when there is none) and raises ckOpen.
    void Open();
    // Opens the mapping's select with the condition added.
    void Open(const QString &filter);
    // Closes, forgets the recent statement and raises ckClose.
    void Close();
    // Runs the recent statement again and raises ckRefresh; Active and the
    // recent statement stay as they are.
    void Refresh();
    // Deletes the current row on the server and in the dataset. Refusals and
    // server errors are shown as error notes and give false.
    bool Delete();
    // Local filter of the fetched rows; only on an open table.
    void Filter(const QString &filter);
    // Local filter on the natural key; an empty value removes the filter.
    void SimpleFilter(const QString &value);
    // Move the dataset; a closed table shows "数据集未打开" and stays.
    void First();
    void Next();

    QString ForeignKeyFilterBy(const QString &value) const;
    const QStringList &Captions() const { return FMapping->Captions(); }
    const QList<qint32> &Widths() const { return FMapping->Widths(); }
    quint32 Checks() const { return FMapping->Checks(); }
    TFieldInfo *FieldInfoBy(const QString &fieldName) const;

    // Raises OnDataChange (when assigned) with the dataset, the record number
    // the kind calls for and the mapping's Fields list. Owners announce
    // ckAppend, ckModify and ckTableChange through it.
    void TriggerDataChange(TChangeKind changeKind);

    bool Active() const { return FActive; }
    void SetActive(bool value);
    QString Caption() const { return FMapping->Caption(); }
    void SetCaption(const QString &value) { FMapping->SetCaption(value); }
    QString TableName() const { return FMapping->TableName(); }
    QString PrimaryKey() const { return FMapping->PrimaryKey(); }
    void SetPrimaryKey(const QString &value) { FMapping->SetPrimaryKey(value); }
    // The current row's primary-key text, trimmed; empty without a primary
    // key or on a closed table.
    QString PrimaryValue() const;
    QString ForeignKey() const { return FMapping->ForeignKey(); }
    void SetForeignKey(const QString &value) { FMapping->SetForeignKey(value); }
    QString NatureKey() const { return FMapping->NatureKey(); }
    // The caption of the natural-key column; empty without one.
    QString NatureCaption() const;
    bool ReadOnly() const { return FMapping->ReadOnly(); }
    QString MappingFileName() const { return FMapping->MappingFileName(); }
    TRemoteServer *RemoteServer() const { return FDataSet->RemoteServer(); }
    void SetRemoteServer(TRemoteServer *server) { FDataSet->SetRemoteServer(server); }
    const TDataChangeEvent &OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TDataChangeEvent event) { FOnDataChange = std::move(event); }

    const QString &TableCode() const { return FTableCode; }
    void SetTableCode(const QString &value) { FTableCode = value; }
    bool Eof() const { return FDataSet->Eof(); }
    int RecNo() const { return FDataSet->RecNo(); }
    void SetRecNo(int value) { FDataSet->SetRecNo(value); }
    // The current row's text of a column named by its alias or field, read
    // from the dataset field named by the column's Field and trimmed; empty
    // on a closed table and for names that are no column.
    QString Values(const QString &fieldName) const;

    TClientDataSet *DataSet() const { return FDataSet.get(); }
    TMapping *Mapping() const { return FMapping.get(); }
    // The statement of the last open; empty after Close.
    const QString &RecentSelect() const { return FRecentSelect; }

private:
    std::unique_ptr<TClientDataSet> FDataSet;
    std::unique_ptr<TMapping> FMapping;
    QString FRecentSelect;
    TDataChangeEvent FOnDataChange;
    bool FActive = false;
    QString FTableCode;
};
