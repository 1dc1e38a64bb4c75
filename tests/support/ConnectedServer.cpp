/*
 * Runs a real server for a suite and points this program's connection at it by swapping the
 * program folder for a temporary one. The temporary folder's config then names the server's host
 * and port. stop undoes start in reverse order. The fixture clears the note recorder around each
 * test. The SQL helpers run on the connection's shared dataset.
 */
#include "ConnectedServer.h"

#include "ClientConnection.h"
#include "CmAPI.h"
#include "MBForm.h"

namespace testsupport {

// The old program path is saved before it is replaced, so stop can restore it. FreeConnection
// drops any earlier connection, so the next GetConnection is made with the config written into the
// new folder. If the server fails to start, nothing else is changed.
bool ConnectedServer::start() {
    FServer = std::make_unique<ServerProcess>();
    if (!FServer->start())
        return false;
    FAppDir = std::make_unique<QTemporaryDir>();
    FOldAppPath = GetAppPath();
    SetAppPath(FAppDir->path());
    FreeConnection();
    return WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Server"), FServer->host()) &&
           WriteConfigValue(QStringLiteral("Server"), QStringLiteral("Port"),
                            QString::number(FServer->port()));
}

// The connection is freed before the path is restored. FAppDir is empty when start failed early,
// so the path is then left alone.
void ConnectedServer::stop() {
    FreeConnection();
    if (FAppDir) {
        SetAppPath(FOldAppPath);
        FAppDir.reset();
    }
    FServer.reset();
}

std::string ConnectedServer::log() const {
    return FServer ? FServer->log().toStdString() : std::string();
}

void ConnectedServerTest::SetUp() {
    TNoteRecorder::setShowWindows(false);
    TNoteRecorder::clear();
    TNoteRecorder::clearAnswers();
    TNoteRecorder::clearModals();
}

void ConnectedServerTest::TearDown() {
    TNoteRecorder::clear();
    TNoteRecorder::clearAnswers();
    TNoteRecorder::clearModals();
    TNoteRecorder::setShowWindows(true);
}

void runSql(const QString &sql) {
    ExecuteStatement(*GetConnection()->DataSet(), sql);
}

// The shared dataset is closed before its command text is replaced. Each row joins its fields'
// texts with '|': a row with 1 and "a" gives "1|a".
QStringList selectRows(const QString &sql) {
    TClientDataSet *shared = GetConnection()->DataSet();
    shared->Close();
    TDataSetCloser closer(*shared);
    shared->SetCommandText(sql);
    shared->Open();
    QStringList result;
    for (shared->First(); !shared->Eof(); shared->Next()) {
        QStringList values;
        for (int i = 0; i < shared->FieldCount(); ++i)
            values.append(shared->Fields(i).AsString());
        result.append(values.join(QLatin1Char('|')));
    }
    return result;
}

QString selectFirst(const QString &sql) {
    const QStringList rows = selectRows(sql);
    return rows.isEmpty() ? QString() : rows.first();
}

} // namespace testsupport
