// The server program: owns the databases and serves them over TCP.
//
//   Server [--headless] [--root DIR] [--port N]
//
// --root DIR reads config.ini and keeps the databases under DIR instead of the
// program's folder; --port N overrides [Server] Port (0 picks a free port).
// The listening port is logged as "listening on port N". One server runs per
// machine: it answers for the window class [Config] ServerWindow, and a second
// one of the same class ends at once (exit code 3).
#include "CmAPI.h"
#include "ServerContainerUnit.h"
#include "presence/WindowPresence.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

constexpr quint16 DefaultPort = 4305;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("财务客户管理系统 数据服务"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Serve without any window.")});
    parser.addOption({QStringLiteral("root"),
                      QStringLiteral("Folder of config.ini and the databases."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port (overrides [Server] Port)."),
                      QStringLiteral("N")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("root")))
        SetAppPath(parser.value(QStringLiteral("root")));

    quint16 port = DefaultPort;
    bool ok = false;
    if (parser.isSet(QStringLiteral("port"))) {
        const uint value = parser.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || value > 65535) {
            ServerLog(QStringLiteral("invalid port: %1").arg(parser.value(QStringLiteral("port"))));
            return 2;
        }
        port = quint16(value);
    } else {
        const uint value = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Port"),
                                           QStringLiteral("4305"))
                               .trimmed()
                               .toUInt(&ok);
        port = ok && value > 0 && value <= 65535 ? quint16(value) : DefaultPort;
    }

    TWindowPresence presence;
    const QString serverClass =
        ReadConfigValue(QStringLiteral("Config"), QStringLiteral("ServerWindow"), QString(),
                        WindowClassNameMax)
            .trimmed();
    if (!serverClass.isEmpty() && !presence.Claim(serverClass)) {
        ServerLog(QStringLiteral("another server already runs on this machine (window class %1)")
                      .arg(serverClass));
        return 3;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        ServerLog(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        ServerLog(QStringLiteral("stop requested"));
        app.quit();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    TServerContainer server;
    if (!server.start(port)) {
        ServerLog(
            QStringLiteral("cannot listen on port %1: %2").arg(port).arg(server.startError()));
        return 1;
    }
    ServerLog(
        QStringLiteral("Server%1 root %2")
            .arg(FileVersionText(QCoreApplication::applicationFilePath(), true), GetAppPath()));
    ServerLog(QStringLiteral("listening on port %1 (%2)")
                  .arg(server.serverPort())
                  .arg(server.settings().Bind.isEmpty()
                           ? QStringLiteral("every address; [Server] Bind narrows it")
                           : QStringLiteral("address %1").arg(server.settings().Bind)));
    const int rc = app.exec();
    server.stop();
    ServerLog(QStringLiteral("stopped"));
    return rc;
}
