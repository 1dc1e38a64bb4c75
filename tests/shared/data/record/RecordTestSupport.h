#pragma once

// Helpers of the record, rights and log tests: a real server with a table of
// every kind of column the duplicate check treats apart, this program's
// client connection pointed at it, and mapping files in a temporary folder.

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "ConnectedServer.h"
#include "MBForm.h"
#include "ServerProcess.h"
#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace recordtest {

using testsupport::column;
using testsupport::document;

// A server for the whole suite; notes are recorded without windows.
class ServerTest : public testsupport::ConnectedServerTest {
protected:
    // Runs a statement without rows on the shared dataset.
    static void run(const QString &sql) { testsupport::runSql(sql); }
    // Every row of a select, each as its texts joined by "|".
    static QStringList rows(const QString &sql) { return testsupport::selectRows(sql); }
    static QString scalar(const QString &sql) { return testsupport::selectFirst(sql); }

    QString writeMapping(const QString &name, const QByteArray &bytes) {
        const QString path = FDir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }

    QTemporaryDir FDir;
};

} // namespace recordtest
