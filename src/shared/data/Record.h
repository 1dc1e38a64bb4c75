#pragma once

// TKRecord: the entry-side data component. It owns a mapping and a client
// dataset, reads one row by its primary key into the mapping's column
// buffers, moves values between the buffers and the entry controls, and
// writes the buffers back with an insert or update statement after checking
// that no identical row exists.
//
// The dataset is opened and closed inside each operation; the buffers keep
// their values between operations until the next Open, Input or
// ClearBuffers. The duplicate test and the write are two statements, so a
// row written by another client in between is not detected.

#include "ClientDataSet.h"
#include "Mapping.h"

#include <QObject>
#include <QString>
#include <memory>

class TKRecord : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Id READ Id WRITE SetId)
    Q_PROPERTY(QString Caption READ Caption)
    Q_PROPERTY(QString NatureKey READ NatureKey)
    Q_PROPERTY(QString PrimaryKey READ PrimaryKey)

public:
    explicit TKRecord(QObject *owner = nullptr);
    ~TKRecord() override;

    // Reads a mapping file, then, whatever the outcome (a missing file shows
    // the mapping's note and gives false; a malformed one raises ECmError),
    // closes the dataset and sets its provider to the mapping's.
    bool LoadMappingFile(const QString &fileName);

    // Reads the row Id into the buffers; an empty Id does nothing. When no
    // row has that key the buffers end up empty.
    void Open();
    // Buffers from the controls of a container (operation 4 takes the Update
    // entries, any other the Insert entries); always true.
    bool Input(QObject *winControl, int operation);
    // Controls of a container from the buffers; always true.
    bool Output(QObject *winControl, int operation);
    // Inserts the buffers as a new row, or updates the row Id from them,
    // unless an identical row exists: then the error note "已存在相同记录",
    // false, nothing written. Server errors reach the caller.
    bool Append();
    bool Update();

    // The duplicate-check statement: every column with a field except
    // create_date and modify_date, compared with its buffer. An insert leaves
    // the primary key out (withPrimaryKey false): its key is a new one.
    QString GenerateCheckRepeatSql(bool withPrimaryKey = true) const;
    // One condition of the duplicate check. An empty value of a GUID column
    // holds for every row whose column is set (the sentinel GUID rule).
    QString FieldEqualString(const TFieldInfo &fieldInfo, const QString &value) const;

    const QString &Id() const { return FId; }
    void SetId(const QString &value) { FId = value; }
    QString Caption() const { return FMapping->Caption(); }
    QString NatureKey() const { return FMapping->NatureKey(); }
    QString PrimaryKey() const { return FMapping->PrimaryKey(); }
    TRemoteServer *RemoteServer() const { return FDataSet->RemoteServer(); }
    void SetRemoteServer(TRemoteServer *server) { FDataSet->SetRemoteServer(server); }
    QString Values(const QString &fieldName) const { return FMapping->Buffers(fieldName); }
    void SetValues(const QString &fieldName, const QString &value) {
        FMapping->SetBuffers(fieldName, value);
    }

    TClientDataSet *DataSet() const { return FDataSet.get(); }
    TMapping *Mapping() const { return FMapping.get(); }

private:
    // Whether the duplicate-check statement returns a row.
    bool RepeatExists(bool withPrimaryKey);
    // Writes the statement unless an identical row exists.
    bool WriteUnlessRepeated(const QString &statement, bool withPrimaryKey);

    std::unique_ptr<TClientDataSet> FDataSet;
    std::unique_ptr<TMapping> FMapping;
    QString FId;
};
