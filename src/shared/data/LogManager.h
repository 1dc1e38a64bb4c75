#pragma once

// TLogManager: writes, deletes and clears lines of the activity log table
// t_log through a dataset of its own on provider "dspLog" of the connection.
// Every text goes into its statement as a quoted literal, so a quote in a
// user's or a company's name is stored as written. Server errors reach the
// caller.

#include "ClientDataSet.h"

#include <QDateTime>
#include <QString>

inline constexpr char LogProviderName[] = "dspLog";

class TLogManager {
public:
    // Binds the dataset to "dspLog" on the given server (the connection's
    // when none is given, which connects on first use).
    explicit TLogManager(TRemoteServer *server = nullptr);
    ~TLogManager();
    TLogManager(const TLogManager &) = delete;
    TLogManager &operator=(const TLogManager &) = delete;

    // Appends a line with the text, dated by the server.
    void Add(const QString &text);
    // Deletes the line with that id.
    void Delete(const QString &id);
    // Deletes every line dated at or before the moment (to the second).
    void ClearBy(const QDateTime &expiredDate);
    // Deletes every line written so far: ClearBy the start of tomorrow.
    void Clear();

    // The statements, as sent.
    static QString AddStatement(const QString &text);
    static QString DeleteStatement(const QString &id);
    static QString ClearByStatement(const QDateTime &expiredDate);

    TClientDataSet *DataSet() { return &FDataSet; }

private:
    void Execute(const QString &statement);

    TClientDataSet FDataSet;
};
