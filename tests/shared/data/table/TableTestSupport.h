#pragma once

// Helpers of the table component tests: a real server with a parent table
// that a child table refers to, the client connection of this test program
// pointed at it, and mapping files written into a temporary folder.

#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "ConnectedServer.h"
#include "MBForm.h"
#include "ServerProcess.h"
#include "Table.h"
#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace tabletest {

using testsupport::column;
using testsupport::document;
using testsupport::errorOf;

// The settings element of a mapping.
inline QString settings(const QString &table, const QString &caption,
                        const QString &natureKey = QString()) {
    return QStringLiteral("<Property Name=\"Property\"><Caption>%1</Caption><Table>%2</Table>"
                          "<OrderField>code</OrderField><NatureKey>%3</NatureKey>"
                          "<PrimaryKey>id</PrimaryKey><Provider>dspPublic</Provider></Property>")
        .arg(caption, table, natureKey);
}

// One notification of a table.
struct TChange {
    int RecNo = 0;
    QStringList Fields;
    TChangeKind Kind = ckOpen;
    int RecordCount = 0;
};

// Runs a server with the tables h3_parent (rows P1..P3, of which P1 is
// referred to by h3_child) for every test, and points this program's client
// connection at it. Notes are recorded without windows.
class ServerTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(Connected.start()) << Connected.log();
        Server = Connected.server();
        run(QStringLiteral("create table h3_parent(id varchar(38) primary key, code varchar(20),"
                           " name varchar(40), amount int)"));
        run(QStringLiteral("create table h3_child(id varchar(38) primary key,"
                           " parent_id varchar(38) references h3_parent(id))"));
        run(QStringLiteral("create view h3_parent_view as select * from h3_parent"));
    }
    static void TearDownTestSuite() {
        Connected.stop();
        Server = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(Server, nullptr);
        run(QStringLiteral("delete from h3_child"));
        run(QStringLiteral("delete from h3_parent"));
        run(QStringLiteral("insert into h3_parent(id,code,name,amount) values"
                           "('P1','A01','Beijing branch',10),"
                           "('P2','A02 ','Shanghai office',20),"
                           "('P3','B''01','O''Hara trading',30)"));
        run(QStringLiteral("insert into h3_child(id,parent_id) values('C1','P1')"));
        TNoteRecorder::setShowWindows(false);
        TNoteRecorder::clear();
    }
    void TearDown() override {
        TNoteRecorder::clear();
        TNoteRecorder::setShowWindows(true);
    }

    // Runs a statement without rows on the shared dataset.
    static void run(const QString &sql) { testsupport::runSql(sql); }
    // The first value of a select (of one column), as text.
    static QString scalar(const QString &sql) { return testsupport::selectFirst(sql); }

    // Writes a mapping file into the test's folder; its path.
    QString writeMapping(const QString &name, const QByteArray &bytes) {
        const QString path = FDir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // The mapping of h3_parent (or another table or view of the same
    // columns): the key, the code as natural key, the name shown upper-cased
    // under its own field name, and the amount.
    QString parentMapping(const QString &table = QStringLiteral("h3_parent")) {
        QString children = settings(table, QStringLiteral("上级单位"), QStringLiteral("code"));
        children += column({QStringLiteral("Field"), QStringLiteral("id"),
                            QStringLiteral("DataType"), QStringLiteral("varchar")});
        children +=
            column({QStringLiteral("Field"), QStringLiteral("code"), QStringLiteral("Caption"),
                    QStringLiteral("编号"), QStringLiteral("DataType"), QStringLiteral("varchar"),
                    QStringLiteral("Width"), QStringLiteral("80")});
        children += column(
            {QStringLiteral("Field"), QStringLiteral("name"), QStringLiteral("Alias"),
             QStringLiteral("name"), QStringLiteral("Expression"), QStringLiteral("upper(name)"),
             QStringLiteral("Caption"), QStringLiteral("名称"), QStringLiteral("DataType"),
             QStringLiteral("varchar"), QStringLiteral("Width"), QStringLiteral("120")});
        children +=
            column({QStringLiteral("Field"), QStringLiteral("amount"), QStringLiteral("Caption"),
                    QStringLiteral("金额"), QStringLiteral("DataType"), QStringLiteral("int"),
                    QStringLiteral("Width"), QStringLiteral("60")});
        return writeMapping(table + QStringLiteral(".dm"), document(children));
    }

    // A table on this program's connection with the parent mapping loaded,
    // recording its notifications.
    void prepare(TKTable &table, const QString &mappingFile) {
        table.SetRemoteServer(GetConnection()->RemoteServer());
        table.SetOnDataChange([this](TClientDataSet &dataSet, int recNo, const QStringList &fields,
                                     TChangeKind kind) {
            FChanges.append({recNo, fields, kind, dataSet.RecordCount()});
        });
        ASSERT_TRUE(table.LoadMappingFile(mappingFile));
    }
    QList<TChangeKind> kinds() const {
        QList<TChangeKind> result;
        for (const TChange &change : FChanges)
            result.append(change.Kind);
        return result;
    }
    // The values of one column over the visible rows, from the first.
    static QStringList columnValues(TKTable &table, const QString &field) {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values.append(table.Values(field));
        return values;
    }

    static inline testsupport::ConnectedServer Connected;
    static inline testsupport::ServerProcess *Server = nullptr;
    QTemporaryDir FDir;
    QList<TChange> FChanges;
};

} // namespace tabletest
