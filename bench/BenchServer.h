#pragma once

// A real Server program for the benchmarks of the data service, and the
// register table they open.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>

namespace benchserver {

// The 10-column register of the open benchmarks, in the system's dialect.
inline QString registerTable() {
    return QStringLiteral("create table t_register(id varchar(38) primary key, "
                          "code varchar(20), name nvarchar(50), region varchar(38), "
                          "n int, amount money, rate float, created datetime, "
                          "flag bit, memo nvarchar(200))");
}

// The first rows of the register.
inline QString registerSelect(int rows) {
    return QStringLiteral("select id, code, name, region, n, amount, rate, created, flag, memo "
                          "from t_register where n <= %1")
        .arg(rows);
}

// Starts program headless on root (whose config.ini is written) on a free
// port, its log in root/server.log; the port, 0 when it does not listen
// within 20 seconds.
inline quint16 start(QProcess &process, const QString &root, const QString &program) {
    const QString logFile = root + QStringLiteral("/server.log");
    process.setStandardErrorFile(logFile);
    process.start(program, {QStringLiteral("--headless"), QStringLiteral("--root"), root,
                            QStringLiteral("--port"), QStringLiteral("0")});
    process.waitForStarted();
    static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QFile log(logFile);
        if (log.open(QIODevice::ReadOnly)) {
            const auto match = listening.match(QString::fromUtf8(log.readAll()));
            if (match.hasMatch())
                return quint16(match.captured(1).toUInt());
        }
        QThread::msleep(20);
    }
    return 0;
}

} // namespace benchserver
