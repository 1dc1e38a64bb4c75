// finance-demo: fills a new database with the demonstration data set through
// the data service, so that a newcomer sees a living system.
//
//   finance-demo [--host H] [--port P] [--print]
//
// Host and port default to [Server] Server and Port of the config.ini next to
// the program. The records go in as one transaction of the session: either
// all of them or none. A database that already holds clients or employees
// (other than the super administrator) is left alone: the program says so and
// ends with exit code 3, so running it twice changes nothing. --print writes
// the statements to standard output instead of running them.
#include "CmAPI.h"
#include "CmErrors.h"
#include "DemoData.h"
#include "dataservice/DataServiceClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

namespace {

const QString Public = QStringLiteral("dspPublic");
const QString Admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");

int scalar(TDataServiceClient &client, const QString &sql) {
    const TDataPacket packet = client.open(Public, sql);
    return packet.Rows.isEmpty() || packet.Rows[0].isEmpty() ? 0 : packet.Rows[0][0].toInt();
}

TDemoSeed readSeed(TDataServiceClient &client) {
    TDemoSeed seed;
    for (const TDataRow &row :
         client.open(Public, QStringLiteral("select code, id from t_dic_type")).Rows)
        seed.DicTypeIds.insert(row[0].toString(), row[1].toString());
    for (const TDataRow &row :
         client.open(Public, QStringLiteral("select code, id from t_dic where code is not null"))
             .Rows)
        seed.DicIds.insert(row[0].toString(), row[1].toString());
    for (const TDataRow &row :
         client.open(Public, QStringLiteral("select code, id, parent_id from t_operation")).Rows)
        seed.Operations.insert(row[0].toString(), {row[1].toString(), row[2].toString()});
    return seed;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fills a new database with the demonstration data set."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("H")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("P")});
    parser.addOption(
        {QStringLiteral("print"), QStringLiteral("Print the statements instead of running them.")});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        err << "finance-demo: 多余的参数：" << parser.positionalArguments().join(QLatin1Char(' '))
            << Qt::endl;
        return 2;
    }

    const auto option = [&](const QString &name) {
        return parser.isSet(name) ? std::optional<QString>(parser.value(name)) : std::nullopt;
    };
    TServerAddress address;
    try {
        address = ToolServerAddress(option(QStringLiteral("host")), option(QStringLiteral("port")));
    } catch (const ECmError &error) {
        err << "finance-demo: " << error.message() << Qt::endl;
        return 2;
    }

    try {
        TDataServiceClient client;
        client.connectTo(address.Host, address.Port);
        const int clients = scalar(client, QStringLiteral("select count(*) from t_company"));
        const int employees = scalar(
            client,
            QStringLiteral("select count(*) from t_employee where id <> %1").arg(QuotedStr(Admin)));
        if (clients > 0 || employees > 0) {
            err << QStringLiteral(
                       "finance-demo: 数据库中已有 %1 家单位、%2 名员工；演示数据只装入新建的"
                       "数据库，本次未作任何更改。")
                       .arg(clients)
                       .arg(employees)
                << Qt::endl;
            return 3;
        }

        const TDemoData demo(readSeed(client), QDate::currentDate());
        QStringList statements = demo.InsertStatements();
        statements << QStringLiteral("insert into t_log(id, activity, log_date) values(newid(), "
                                     "%1, getdate())")
                          .arg(QuotedStr(QStringLiteral("装入了演示数据")));
        if (parser.isSet(QStringLiteral("print"))) {
            for (const QString &statement : std::as_const(statements))
                out << statement << ";\n";
            return 0;
        }
        // One transaction of the session: a failure (or a lost connection,
        // which ends the session) leaves the database as it was.
        client.execute(Public, QStringLiteral("begin transaction"));
        try {
            for (const QString &statement : std::as_const(statements))
                client.execute(Public, statement);
            client.execute(Public, QStringLiteral("commit transaction"));
        } catch (const ECmError &) {
            try {
                client.execute(Public, QStringLiteral("rollback transaction"));
            } catch (const ECmError &) {
                // The session is gone, and its transaction with it.
            }
            throw;
        }

        out << "finance-demo: 已装入演示数据" << Qt::endl;
        for (const TDemoTable &table : demo.Tables())
            out << "  " << table.Name << '\t' << table.Rows.size() << '\n';
        out.flush();
        return 0;
    } catch (const ECmError &error) {
        err << "finance-demo: " << error.message() << Qt::endl;
        return 1;
    }
}
