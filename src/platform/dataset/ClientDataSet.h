#pragma once

// The client dataset: opens a command text on a named provider of the server
// and holds all the rows it returns, or executes a command text that returns
// none. The rows are read through a cursor (First/Next/Eof, RecNo), field by
// field by name, can be narrowed by a local filter and deleted locally (the
// server is not told; changes go to the server as statements).

#include "FieldTypes.h"
#include "LocalFilter.h"
#include "dataservice/DataPacket.h"

#include <QString>
#include <QVariant>
#include <optional>

// Where datasets send their command texts: the provider connection of the
// client connection, or a stand-in.
class TRemoteServer {
public:
    virtual ~TRemoteServer() = default;
    // Runs a statement that returns rows; the server's error raises ECmError.
    virtual TDataPacket OpenCommand(const QString &provider, const QString &commandText) = 0;
    // Runs a statement that returns no rows.
    virtual void ExecuteCommand(const QString &provider, const QString &commandText) = 0;
};

class TClientDataSet;

// One column of the current row of a dataset, read when asked.
class TField {
public:
    TField(const TClientDataSet *dataSet, int column) : FDataSet(dataSet), FColumn(column) {}

    QString FieldName() const;
    TFieldType DataType() const;
    // The value of the current row; an invalid QVariant for null or when
    // there is no current row.
    QVariant Value() const;
    bool IsNull() const;
    // Null reads as an empty text; bit columns as "True"/"False".
    QString AsString() const;
    // The text AsString gives for a value.
    static QString TextOf(const QVariant &value);
    // Null reads as 0; a text that is no whole number raises ECmError.
    int AsInteger() const;
    // Null reads as false; texts "true"/"false" (and words beginning with
    // T/Y, F/N) and numbers are read; anything else raises ECmError.
    bool AsBoolean() const;

private:
    const TClientDataSet *FDataSet;
    int FColumn;
};

class TClientDataSet {
public:
    TClientDataSet();
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet &) = delete;
    TClientDataSet &operator=(const TClientDataSet &) = delete;

    TRemoteServer *RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(TRemoteServer *server) { FRemoteServer = server; }
    const QString &ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &name) { FProviderName = name; }
    const QString &CommandText() const { return FCommandText; }
    void SetCommandText(const QString &text) { FCommandText = text; }

    // Runs the command text on the provider and holds the rows; nothing
    // happens when the dataset is already open. Errors raise ECmError and
    // leave the dataset closed.
    void Open();
    // Runs the command text as a statement without rows.
    void Execute();
    void Close();
    bool Active() const { return FActive; }
    // Opens the dataset on rows at hand instead of the server's.
    void SetData(const TDataPacket &packet);
    // Every row held, the deleted ones excepted and regardless of the filter.
    const TDataPacket &Data() const { return FData; }
    // The rows that pass the filter, in order, as indexes into Data().Rows.
    const QList<int> &VisibleRows() const { return FVisible; }

    int FieldCount() const { return static_cast<int>(FData.Columns.size()); }
    TField Fields(int index) const;
    // Raises ECmError for a closed dataset or a name that is no column.
    TField FieldByName(const QString &name) const;
    // The field or none.
    std::optional<TField> FindField(const QString &name) const;

    // Navigation over the rows that pass the filter.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const;
    // Moves to row n (1-based); a number outside 1..RecordCount is ignored.
    void SetRecNo(int recNo);

    // Removes the current row from the dataset (not from the database); the
    // row after it becomes current, or the new last row. Raises ECmError on a
    // closed or empty dataset.
    void Delete();

    // The local filter. Setting a filter that cannot be parsed (or names a
    // column the open dataset lacks while filtering) raises ECmError and
    // keeps the old one. Changing the filter moves to the first row.
    const QString &Filter() const { return FFilterText; }
    void SetFilter(const QString &expression);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);

    // The value of a column in the current row (see TField::Value).
    QVariant CurrentValue(int column) const;

private:
    void CheckActive() const;
    // Raises ECmError unless a server, a provider name and a command text
    // are set, as opening and executing need.
    void CheckCommandReady() const;
    void Rebuild();
    int CurrentRow() const;

    TRemoteServer *FRemoteServer = nullptr;
    QString FProviderName;
    QString FCommandText;
    bool FActive = false;
    TDataPacket FData;
    QString FFilterText;
    TLocalFilter FFilter{QString()};
    bool FFiltered = false;
    QList<int> FVisible; // rows of FData that pass the filter
    int FCursor = 0;     // index into FVisible
    bool FEof = true;
    bool FBof = true;
};
