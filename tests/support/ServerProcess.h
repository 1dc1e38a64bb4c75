#pragma once

// A real Server program for tests: runs build/bin/Server --headless on a
// temporary root folder and a free loopback port, and stops it again.
//
//   testsupport::ServerProcess server;   // temporary root with a config.ini
//   ASSERT_TRUE(server.start());
//   TDataServiceClient client;
//   client.connectTo("127.0.0.1", server.port());
//
// The config.ini of the root holds [Server] DataBase=finance and the four
// providers of the system unless a test writes its own with setConfig()
// (before or while the server runs: sessions read it when they start).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // The config.ini written into a new root.
    static QString defaultConfig();
    // The same with a server window class of its own ([Config] ServerWindow),
    // for servers that must meet each other's presence.
    static QString configWithOwnClass();
    // A configuration with more lines in its [Server] section.
    static QString withServerLines(const QString &config, const QString &lines);

    // Starts the console (on the test's display) instead of the headless
    // server from the next start on.
    void setConsole(bool console) { FConsole = console; }

    // Replaces config.ini of the root.
    void setConfig(const QString &text);
    QString root() const; // with trailing separator

    // Starts the server and waits until it listens; false (see log()) when
    // it does not within the timeout.
    bool start(int timeoutMs = 20000);
    // Stops it (SIGTERM, then kill after a grace period); the exit code.
    int stop();
    // Kills it at once (SIGKILL), as a crash or power cut of the process would.
    void kill();
    bool isRunning() const;

    quint16 port() const { return FPort; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // What the server wrote to its log so far.
    QString log() const;

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
    bool FConsole = false;
};

// The password digest stored in t_employee (PasswordDigest of CmAPI).
QString passwordDigest(const QString &password);

} // namespace testsupport
