/*
 * Sets up a private PostgreSQL cluster for the test program. It finds the server programs, creates
 * a temporary folder owned by the cluster's user, and runs initdb. It then starts the server on a
 * free loopback port with its socket in that folder, and creates the test roles. Every command
 * runs through popen, wrapped in runuser when the tests run as root. shared() tries to start the
 * cluster only once per process. A failure is kept for skipReason(). A started cluster lives in a
 * static owner whose destruction stops it.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

// This holds the error of the one failed start attempt; skipReason() reports it.
QString &reasonStore() {
    static QString reason;
    return reason;
}

// The folder of PostgreSQL's server programs: the newest version folder of
// Debian's packages, else the folder of initdb on the PATH.
QString serverBinFolder() {
    // Version folder names are sorted by numeric value, newest first, so "16" comes before "9".
    // Names that are not numbers count as 0.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList entries = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : entries) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    // The PATH fallback checks for the postgres program rather than pg_ctl. The first matching
    // folder wins.
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'))) {
        if (QFileInfo(folder + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(folder + QStringLiteral("/postgres")).isExecutable())
            return folder;
    }
    return QString();
}

// Wraps the text in single quotes and replaces each quote with '\'' so the shell reads it
// literally. For example, it's becomes 'it'\''s'.
QString shellQuoted(const QString &text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// Listening on port 0 makes the system pick a free port. The probe closes on return, so another
// program can take that port before the server binds it; start retries for this reason. Returns 0
// when listening fails.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

namespace {

// The static owner destroys the cluster at program end, and the destructor calls stop.
std::unique_ptr<PgCluster> &clusterStore() {
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

} // namespace

PgCluster *PgCluster::started() {
    return clusterStore().get();
}

// tried makes the first call the only attempt. A failed candidate is destroyed here, and its stop
// does nothing because FRunning was never set.
PgCluster *PgCluster::shared() {
    std::unique_ptr<PgCluster> &cluster = clusterStore();
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PgCluster> candidate(new PgCluster);
        QString error;
        if (candidate->start(error))
            cluster = std::move(candidate);
        else
            reasonStore() = error;
    }
    return cluster.get();
}

QString PgCluster::skipReason() {
    return QStringLiteral("PostgreSQL is not available here: %1").arg(reasonStore());
}

PgCluster::~PgCluster() {
    stop();
}

// As root, the whole command is quoted and run under runuser as postgres. stderr is merged into
// the output. The output is read to EOF before pclose. The result is the exit code, or -1 when
// popen fails or the command did not exit normally.
int PgCluster::runAsOwner(const QString &command, QString *output) const {
    QString line = command;
    if (FAsPostgresUser)
        line = QStringLiteral("runuser -u postgres -- sh -c %1").arg(shellQuoted(command));
    line += QStringLiteral(" 2>&1");
    FILE *pipe = ::popen(line.toLocal8Bit().constData(), "r");
    if (!pipe)
        return -1;
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.append(buffer, qsizetype(n));
    const int status = ::pclose(pipe);
    if (output)
        *output = QString::fromUtf8(bytes);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PgCluster::start(QString &error) {
    FBin = serverBinFolder();
    if (FBin.isEmpty()) {
        error = QStringLiteral("initdb and pg_ctl not found (install postgresql)");
        return false;
    }
    // Only root switches to the postgres user, which must then exist.
    FAsPostgresUser = ::geteuid() == 0;
    passwd *owner = nullptr;
    if (FAsPostgresUser) {
        owner = ::getpwnam("postgres");
        if (!owner) {
            error = QStringLiteral("running as root, and there is no postgres system user");
            return false;
        }
    }
    // mkdtemp replaces the XXXXXX in place, so the template becomes the folder's name.
    char folderTemplate[] = "/tmp/finance-pg-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    FFolder = QString::fromLocal8Bit(folderTemplate);
    // The folder is handed to postgres so initdb, run as that user, can write the data folder.
    if (owner && ::chown(folderTemplate, owner->pw_uid, owner->pw_gid) != 0) {
        error = QStringLiteral("cannot hand %1 to postgres").arg(FFolder);
        return false;
    }
    QString output;
    const QString data = FFolder + QStringLiteral("/data");
    if (runAsOwner(QStringLiteral("%1/initdb -D %2 -U postgres --auth=trust --encoding=UTF8 "
                                  "--locale=C.UTF-8")
                       .arg(FBin, data),
                   &output) != 0) {
        error = QStringLiteral("initdb failed: %1").arg(output);
        return false;
    }
    // Another test program may take the free port first: a few tries.
    bool listening = false;
    // Each try takes a fresh port. pg_ctl -w waits up to 60 s until the server accepts
    // connections. -k puts the socket in FFolder, which connection() uses as host.
    for (int attempt = 0; attempt < 3 && !listening; ++attempt) {
        FPort = freePort();
        listening =
            runAsOwner(QStringLiteral("%1/pg_ctl -D %2 -l %3/server.log -w -t 60 -o %4 start")
                           .arg(FBin, data, FFolder,
                                shellQuoted(QStringLiteral("-p %1 -k %2 -c "
                                                           "listen_addresses=127.0.0.1 -c "
                                                           "fsync=off -c max_connections=200")
                                                .arg(FPort)
                                                .arg(FFolder))),
                       &output) == 0;
    }
    if (!listening) {
        error = QStringLiteral("the server did not start: %1").arg(output);
        return false;
    }
    // FRunning is set before the roles are created, so the stop on failure does shut the server
    // down.
    FRunning = true;
    // The final select works as a marker: with ON_ERROR_STOP, "roles" appears only if both create
    // statements succeeded.
    const QString roles = psql(QStringLiteral(
        "create role finance login createdb; create role nocreate login; select 'roles'"));
    if (!roles.contains(QLatin1String("roles"))) {
        error = QStringLiteral("roles not created: %1").arg(roles);
        stop();
        return false;
    }
    return true;
}

// Immediate shutdown does not wait for sessions. The whole folder, data and log included, is
// removed afterwards.
void PgCluster::stop() {
    if (!FRunning)
        return;
    FRunning = false;
    runAsOwner(QStringLiteral("%1/pg_ctl -D %2/data -m immediate -w stop").arg(FBin, FFolder));
    QDir(FFolder).removeRecursively();
}

// libpq treats a host starting with '/' as a socket folder. This gives, for example,
// "host=/tmp/finance-pg-abc123 port=5433 user=finance".
QString PgCluster::connection(const QString &role) const {
    return QStringLiteral("host=%1 port=%2 user=%3").arg(FFolder).arg(FPort).arg(role);
}

// -X skips any psqlrc, and -At prints unaligned rows without headers. The database and SQL are
// shell-quoted. The output is trimmed, and the exit code is ignored.
QString PgCluster::psql(const QString &sql, const QString &database) const {
    const QString command =
        QStringLiteral("%1/psql -X -At -v ON_ERROR_STOP=1 -h %2 -p %3 -U postgres -d %4 -c %5")
            .arg(FBin, FFolder)
            .arg(FPort)
            .arg(shellQuoted(database), shellQuoted(sql));
    QString output;
    runAsOwner(command, &output);
    return output.trimmed();
}

// The name is put between double quotes as an identifier. WITH (FORCE) ends open sessions so the
// drop does not fail on them.
void PgCluster::dropDatabase(const QString &name) const {
    psql(QStringLiteral("drop database if exists \"%1\" with (force)").arg(name));
}

} // namespace testsupport
