#pragma once

// A private PostgreSQL cluster for tests: initdb in a temporary folder, the
// server listening on a free loopback port and on a socket in that folder,
// run as the `postgres` system user when the tests run as root. It is started
// at first use and stopped by its process when the test program ends.
//
//   testsupport::PgCluster *cluster = testsupport::PgCluster::shared();
//   if (!cluster) GTEST_SKIP() << testsupport::PgCluster::skipReason();
//   TPgEngine engine(cluster->connection());
//
// Roles: `finance` (may log in and create databases, no superuser) and
// `nocreate` (may only log in); the superuser is `postgres`.

#include <QString>
#include <QStringList>

namespace testsupport {

class PgCluster {
public:
    // The cluster of this test program; null when PostgreSQL's programs are
    // not installed or the cluster does not start (see skipReason()).
    static PgCluster *shared();
    // The same when it was started already; null otherwise (never starts it).
    static PgCluster *started();
    static QString skipReason();

    ~PgCluster();

    // A libpq connection string for a role (without a database name).
    QString connection(const QString &role = QStringLiteral("finance")) const;
    // Runs SQL as the superuser through psql on a database; the output of
    // psql -At (one row a line, values separated by "|"), or the error text
    // behind "ERROR:" when it fails.
    QString psql(const QString &sql, const QString &database = QStringLiteral("postgres")) const;
    // Drops a database when it exists, ending the sessions on it first.
    void dropDatabase(const QString &name) const;

    quint16 port() const { return FPort; }
    QString socketFolder() const { return FFolder; }

private:
    PgCluster() = default;
    bool start(QString &error);
    void stop();
    // A command line run as the cluster's owner; its exit code.
    int runAsOwner(const QString &command, QString *output = nullptr) const;

    QString FBin;
    QString FFolder;
    quint16 FPort = 0;
    bool FAsPostgresUser = false;
    bool FRunning = false;
};

} // namespace testsupport

// Skips the test with the reason when no PostgreSQL cluster can run here.
#define SKIP_WITHOUT_POSTGRESQL()                                                                  \
    do {                                                                                           \
        if (!testsupport::PgCluster::shared())                                                     \
            GTEST_SKIP() << testsupport::PgCluster::skipReason().toStdString();                    \
    } while (false)
