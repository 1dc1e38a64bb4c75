#pragma once

// TDetailTables: the detail tables of a master-detail list window, one
// TKTable per detail mapping file in the order they were added, with one of
// them active. The owner sets each new table's remote server (typically in
// OnAfterAddTable) before opening it.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TKTable;

// Raised with the new position whenever ActiveIndex changes.
using TActiveTableChangeEvent = std::function<void(int AIndex)>;
// Raised after a table was added, with its caption and the table.
using TAfterAddTableEvent = std::function<void(const QString &ACaption, TKTable *ATable)>;

class TDetailTables : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ActiveIndex READ ActiveIndex WRITE SetActiveIndex)
    Q_PROPERTY(int Count READ Count)

public:
    explicit TDetailTables(QObject *owner = nullptr);
    ~TDetailTables() override;

    // Creates a table owned by this component and loads the mapping file into
    // it. A file that cannot be read still gives a table (without columns)
    // after its error note. The first table becomes the active one.
    TKTable *AddTable(const QString &mappingFile);
    // Loads the file at a position into the table at that position again;
    // a position outside the lists raises the list index error.
    void LoadMappingFile(int index);
    void BatchLoadMappingFile();
    // Closes every table (each raises ckClose).
    void Close();
    // The first table with that table name, ignoring case, or else the first
    // table; raises the list index error when there are none.
    TKTable *TableByName(const QString &tableName) const;

    // The table at ActiveIndex; none without tables or with ActiveIndex -1.
    // A position beyond the tables raises the list index error.
    TKTable *Active() const;
    int ActiveIndex() const { return FActiveIndex; }
    // Stores a new position (unchecked) and raises OnActiveTableChange; the
    // current position again raises nothing.
    void SetActiveIndex(int value);
    int Count() const { return static_cast<int>(FTables.size()); }
    TKTable *Tables(int index) const;
    const QStringList &MappingFileNames() const { return FMappingFileNames; }

    const TActiveTableChangeEvent &OnActiveTableChange() const { return FOnActiveTableChange; }
    void SetOnActiveTableChange(TActiveTableChangeEvent event) {
        FOnActiveTableChange = std::move(event);
    }
    const TAfterAddTableEvent &OnAfterAddTable() const { return FOnAfterAddTable; }
    void SetOnAfterAddTable(TAfterAddTableEvent event) { FOnAfterAddTable = std::move(event); }

private:
    QList<TKTable *> FTables;
    QStringList FMappingFileNames;
    int FActiveIndex = -1;
    TActiveTableChangeEvent FOnActiveTableChange;
    TAfterAddTableEvent FOnAfterAddTable;
};
