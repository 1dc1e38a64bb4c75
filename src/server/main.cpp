// The server program: owns the databases and serves them over TCP.
//
//   Server [--headless] [--root DIR] [--port N]
//   Server --backup FILE | --restore FILE [--yes] [--root DIR]
//
// Without --headless the console window lives in the notification area (on a
// machine without a desktop the program serves headless). --root DIR reads
// config.ini and keeps the databases under DIR instead of the program's
// folder; --port N overrides [Server] Port (0 picks a free port). The
// listening port is logged as "listening on port N". One server runs per
// machine: it answers for the window class [Config] ServerWindow, and a second
// one of the same class, console or headless, ends at once (exit code 3).
// --backup and --restore ask the running server over that class's local
// socket, or work on the database directly when none runs; exit code 0 on
// success, 1 on failure, 2 for bad arguments.
#include "Main.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "CommonExports.h"
#include "ServerContainerUnit.h"
#include "ServerMaintenance.h"
#include "ServerSettings.h"
#include "presence/WindowPresence.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

constexpr quint16 DefaultPort = 4305;

// Whether the arguments ask for a program without windows.
bool wantsNoWindow(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        for (const char *option :
             {"--headless", "--backup", "--restore", "--help", "-h", "--help-all", "-?"}) {
            if (argument == option || argument.startsWith(QByteArray(option) + '='))
                return true;
        }
    }
    // No desktop to show a console on: serve headless.
    return qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void printLine(const QString &text) {
    QTextStream(stdout) << text << Qt::endl;
}

// Backup or restore from the command line: through the running server, or
// directly while holding the server's class so that none starts meanwhile.
int runMaintenance(TMaintenanceOp op, const QString &file, bool yes, const QString &serverClass) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString failed =
        op == TMaintenanceOp::Backup ? QStringLiteral("备份失败") : QStringLiteral("恢复失败");
    const QString succeeded =
        op == TMaintenanceOp::Backup ? QStringLiteral("备份成功") : QStringLiteral("恢复成功");
    TWindowPresence presence;
    std::unique_ptr<TDataEngine> engine;
    const QString name = ConfiguredDataBaseName();
    auto ask = [&](const QString &request) -> std::optional<QString> {
        if (engine)
            return AnswerMaintenanceRequest(*engine, name, request);
        return TWindowPresence::Request(serverClass, request, -1);
    };
    if (serverClass.isEmpty() || !TWindowPresence::IsPresent(serverClass)) {
        if (serverClass.isEmpty() || presence.Claim(serverClass)) {
            try {
                engine = TServerSettings::read().createEngine();
            } catch (const ECmError &error) {
                printLine(failed + QStringLiteral("：") + error.message());
                return 1;
            }
        }
    }
    if (op == TMaintenanceOp::Restore) {
        const auto exists = ask(QStringLiteral("exists"));
        if (!exists || !exists->startsWith(QStringLiteral("ok\n"))) {
            printLine(failed + QStringLiteral("：") +
                      (exists ? exists->section(QLatin1Char('\n'), 1)
                              : QStringLiteral("服务器没有应答")));
            return 1;
        }
        if (exists->endsWith(QLatin1Char('1')) && !yes) {
            printLine(QStringLiteral("本操作将会覆盖原数据库，您确定要继续吗？(y/N)"));
            if (!::isatty(STDIN_FILENO)) {
                printLine(QStringLiteral("没有终端可以回答；用 --yes 确认"));
                return 1;
            }
            const QString reply = QTextStream(stdin).readLine().trimmed();
            if (reply.compare(QLatin1String("y"), Qt::CaseInsensitive) != 0 &&
                reply.compare(QLatin1String("yes"), Qt::CaseInsensitive) != 0)
                return 1;
        }
    }
    const auto answer = ask(MaintenanceRequest(op, path));
    if (!answer || !answer->startsWith(QStringLiteral("ok\n"))) {
        printLine(
            failed + QStringLiteral("：") +
            (answer ? answer->section(QLatin1Char('\n'), 1) : QStringLiteral("服务器没有应答")));
        return 1;
    }
    printLine(succeeded + QStringLiteral("：") + path);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const bool noWindow = wantsNoWindow(argc, argv);
    std::unique_ptr<QCoreApplication> application =
        noWindow ? std::make_unique<QCoreApplication>(argc, argv)
                 : std::make_unique<QApplication>(argc, argv);
    QCoreApplication &app = *application;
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
    parser.addOption({QStringLiteral("backup"),
                      QStringLiteral("Write a backup of the database to FILE."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("restore"),
                      QStringLiteral("Replace the database with the backup in FILE."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("yes"),
                      QStringLiteral("Restore over an existing database without asking.")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("root")))
        SetAppPath(parser.value(QStringLiteral("root")));
    const QString serverClass =
        ReadConfigValue(QStringLiteral("Config"), QStringLiteral("ServerWindow"), QString(),
                        WindowClassNameMax)
            .trimmed();

    const bool backup = parser.isSet(QStringLiteral("backup"));
    const bool restore = parser.isSet(QStringLiteral("restore"));
    if (backup && restore) {
        printLine(QStringLiteral("--backup 与 --restore 只能选一个"));
        return 2;
    }
    if (backup || restore)
        return runMaintenance(
            backup ? TMaintenanceOp::Backup : TMaintenanceOp::Restore,
            parser.value(backup ? QStringLiteral("backup") : QStringLiteral("restore")),
            parser.isSet(QStringLiteral("yes")), serverClass);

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

    std::unique_ptr<TFrmMain> console;
    if (noWindow) {
        const QString name = ConfiguredDataBaseName();
        presence.SetRequestHandler([&server, name](const QString &request) {
            return AnswerMaintenanceRequest(*server.engine(), name, request);
        });
    } else {
        auto *gui = static_cast<QApplication *>(&app);
        gui->setQuitOnLastWindowClosed(false);
        QGuiApplication::setDesktopFileName(QStringLiteral("finance-server"));
        InitCommonDLL(0);
        console = std::make_unique<TFrmMain>(*server.engine(), server.serverPort());
        console->FormCreate();
        presence.SetRequestHandler(
            [&console](const QString &request) { return console->AnswerRequest(request); });
        // The desktop session ends: stop serving without asking.
        QObject::connect(gui, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager &) {
            ServerLog(QStringLiteral("desktop session ends"));
            server.stop();
            app.quit();
        });
        // Without a notification area the console is an ordinary window.
        if (!console->TrayAvailable())
            console->showMinimized();
        ServerLog(QStringLiteral("console started"));
    }
    const int rc = app.exec();
    console.reset();
    server.stop();
    ServerLog(QStringLiteral("stopped"));
    return rc;
}
