// finance-sql: runs one statement through the data service, the way the
// client programs do.
//
//   finance-sql [--host H] [--port P] [--provider NAME] [--open|--exec] [STATEMENT | -]
//
// Without a statement, or with "-", the statement is read from standard input
// (as UTF-8), so that statements of any length up to the request limit can be
// sent.
// Host and port default to [Server] Server and Port of the config.ini next to
// the program (at most 31 characters each). A statement that begins with
// "select" is opened and its rows are printed tab-separated under a header
// line; anything else is executed. Errors go to stderr with a non-zero exit.
#include "CmAPI.h"
#include "CmErrors.h"
#include "dataservice/DataServiceClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

QString cellText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    QString text = value.toString();
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs one SQL statement through the data service."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("H")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("P")});
    parser.addOption({QStringLiteral("provider"), QStringLiteral("Provider (default dspPublic)."),
                      QStringLiteral("NAME")});
    parser.addOption(
        {QStringLiteral("open"), QStringLiteral("Open the statement and print its rows.")});
    parser.addOption({QStringLiteral("exec"), QStringLiteral("Execute the statement.")});
    parser.addPositionalArgument(
        QStringLiteral("statement"),
        QStringLiteral("The SQL text; without it, or with -, read from standard input."));
    parser.process(app);

    QString sql = parser.positionalArguments().join(QLatin1Char(' '));
    if (parser.positionalArguments().isEmpty() || sql == QLatin1String("-")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            err << "finance-sql: 无法读取标准输入" << Qt::endl;
            return 2;
        }
        sql = QString::fromUtf8(input.readAll());
    }
    if (sql.trimmed().isEmpty()) {
        err << "finance-sql: 缺少 SQL 语句" << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("open")) && parser.isSet(QStringLiteral("exec"))) {
        err << "finance-sql: --open 与 --exec 不能同时使用" << Qt::endl;
        return 2;
    }
    const auto option = [&](const QString &name) {
        return parser.isSet(name) ? std::optional<QString>(parser.value(name)) : std::nullopt;
    };
    TServerAddress address;
    try {
        address = ToolServerAddress(option(QStringLiteral("host")), option(QStringLiteral("port")));
    } catch (const ECmError &error) {
        err << "finance-sql: " << error.message() << Qt::endl;
        return 2;
    }
    const QString provider = parser.isSet(QStringLiteral("provider"))
                                 ? parser.value(QStringLiteral("provider"))
                                 : QStringLiteral("dspPublic");
    static const QRegularExpression selectStart(QStringLiteral("^\\s*select\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    const bool open = parser.isSet(QStringLiteral("open")) ||
                      (!parser.isSet(QStringLiteral("exec")) && selectStart.match(sql).hasMatch());

    try {
        TDataServiceClient client;
        client.connectTo(address.Host, address.Port);
        if (!open) {
            client.execute(provider, sql);
            return 0;
        }
        const TDataPacket packet = client.open(provider, sql);
        QStringList header;
        for (const TDataColumn &column : packet.Columns)
            header << column.Name;
        out << header.join(QLatin1Char('\t')) << '\n';
        for (const TDataRow &row : packet.Rows) {
            QStringList cells;
            for (const QVariant &value : row)
                cells << cellText(value);
            out << cells.join(QLatin1Char('\t')) << '\n';
        }
        out.flush();
        return 0;
    } catch (const ECmError &error) {
        err << error.message() << Qt::endl;
        return 1;
    }
}
