/*
 * Starts a real Server program for tests. It keeps a temporary root folder holding config.ini and
 * launches the binary with --root and --port 0. It learns the chosen port by polling the server's
 * log for the listening line. stop and kill end the process and reset the port. The static helpers
 * build config texts for setConfig.
 */
#include "ServerProcess.h"

#include "CmAPI.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QUuid>

namespace testsupport {

ServerProcess::ServerProcess() {
    setConfig(defaultConfig());
}

ServerProcess::~ServerProcess() {
    stop();
}

QString ServerProcess::defaultConfig() {
    return QStringLiteral("[Server]\n"
                          "Server=127.0.0.1\n"
                          "Port=4305\n"
                          "DataBase=finance\n"
                          "\n"
                          "[ServerProviders]\n"
                          "qryPublic=dspPublic\n"
                          "qryBuildTree=dspBuildTree\n"
                          "qryLog=dspLog\n"
                          "qryRightManager=dspRightManager\n");
}

// Each call makes a new UUID, so each server started with this text has its own window class.
QString ServerProcess::configWithOwnClass() {
    return defaultConfig() +
           QStringLiteral("\n[Config]\nServerWindow=%1\n").arg(QUuid::createUuid().toString());
}

// The lines go right after the "[Server]" header line. Without that header, a new section is
// appended at the end. For example, "[Server]\nPort=1\n" with "A=2" becomes
// "[Server]\nA=2\nPort=1\n".
QString ServerProcess::withServerLines(const QString &config, const QString &lines) {
    QString text = config;
    const QString section = QStringLiteral("[Server]\n");
    const qsizetype at = text.indexOf(section);
    if (at < 0)
        return text + QLatin1Char('\n') + section + lines + QLatin1Char('\n');
    return text.insert(at + section.size(), lines + QLatin1Char('\n'));
}

void ServerProcess::setConfig(const QString &text) {
    writeFile(root() + QStringLiteral("config.ini"), text.toUtf8());
}

QString ServerProcess::root() const {
    return FDir.path() + QLatin1Char('/');
}

// A running process is stopped first. The old log is removed so a listening line from an earlier
// run cannot match. stderr goes to server.log, which log() and the port search read.
bool ServerProcess::start(int timeoutMs) {
    stop();
    const QString logFile = root() + QStringLiteral("server.log");
    QFile::remove(logFile);
    FProcess.setStandardOutputFile(root() + QStringLiteral("server.out"));
    FProcess.setStandardErrorFile(logFile);
    QStringList arguments{QStringLiteral("--root"), root(), QStringLiteral("--port"),
                          QStringLiteral("0")};
    if (!FConsole)
        arguments.prepend(QStringLiteral("--headless"));
    FProcess.start(binDir() + QStringLiteral("/Server"), arguments);
    if (!FProcess.waitForStarted(timeoutMs))
        return false;
    static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const auto match = listening.match(log());
        if (match.hasMatch()) {
            FPort = quint16(match.captured(1).toUInt());
            return true;
        }
        // Waiting on the process notices at once that it ended.
        if (FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(20))
            return false;
    }
    return false;
}

// When nothing runs, this returns the last exit code. Otherwise SIGTERM gets 10 s, then kill gets
// 5 s more. A process that did not exit normally gives -1.
int ServerProcess::stop() {
    if (FProcess.state() == QProcess::NotRunning)
        return FProcess.exitCode();
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    FPort = 0;
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

void ServerProcess::kill() {
    FProcess.kill();
    FProcess.waitForFinished(10000);
    FPort = 0;
}

bool ServerProcess::isRunning() const {
    return FProcess.state() != QProcess::NotRunning;
}

// Reading the file again on each call shows whatever the server has written so far.
QString ServerProcess::log() const {
    return QString::fromUtf8(readFile(root() + QStringLiteral("server.log")));
}

QString passwordDigest(const QString &password) {
    return PasswordDigest(password);
}

} // namespace testsupport
