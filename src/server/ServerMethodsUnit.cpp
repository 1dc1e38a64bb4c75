#include "ServerMethodsUnit.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "DatabaseSetup.h"
#include "dataservice/DataFrame.h"

#include <QCborStreamWriter>
#include <QCborValue>
#include <QRegularExpression>
#include <functional>

using namespace dataservice;

namespace {

// Longest database name used from config.ini.
constexpr int DataBaseNameMax = 31;

QCborMap errorReply(const QString &message) {
    QCborMap reply;
    reply.insert(QStringLiteral("ok"), false);
    reply.insert(QStringLiteral("error"), message);
    return reply;
}

// Writes the rows of a statement straight into CBOR, as an array of row
// arrays (of indefinite length, since the count is known only at the end).
class TCborRowSink : public TRowSink {
public:
    QByteArray Rows;
    QList<TDataColumn> Columns;
    // Receives a finished part of the rows (a CBOR array) while the
    // statement still runs; reset tells that the rows sent so far are void.
    std::function<void(const QByteArray &rows, bool reset)> SendPart;
    // Size at which a part of the rows is sent ahead.
    qsizetype PartBytes = 64 * 1024;

    TCborRowSink() { restart(); }

    void start(int columnCount) override {
        if (FPartsSent && SendPart)
            SendPart(QByteArray(), true);
        FPartsSent = false;
        Columns.clear();
        FColumns = columnCount;
        restart();
    }
    void null() override { cell()->append(nullptr); }
    void boolean(bool value) override { cell()->append(value); }
    void integer(qint64 value) override { cell()->append(value); }
    void real(double value) override { cell()->append(value); }
    void text(const char *utf8, int bytes) override { cell()->appendTextString(utf8, bytes); }
    void blob(const char *data, int bytes) override { cell()->appendByteString(data, bytes); }
    void endRow() override {
        cell()->endArray();
        FInRow = false;
        if (SendPart && Rows.size() >= PartBytes) {
            close();
            SendPart(Rows, false);
            FPartsSent = true;
            restart();
        }
    }
    void finish(const QList<TDataColumn> &columns) override { Columns = columns; }
    // Closes the rows array.
    void close() {
        FWriter->endArray();
        FWriter.reset();
    }

private:
    void restart() {
        FWriter.reset();
        Rows.clear();
        FWriter = std::make_unique<QCborStreamWriter>(&Rows);
        FWriter->startArray();
        FInRow = false;
    }
    QCborStreamWriter *cell() {
        if (!FInRow) {
            FWriter->startArray(quint64(FColumns));
            FInRow = true;
        }
        return FWriter.get();
    }

    std::unique_ptr<QCborStreamWriter> FWriter;
    int FColumns = 0;
    bool FInRow = false;
    bool FPartsSent = false;
};

bool isComponentName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString reverseText(const QString &value) {
    // Reversed by characters, so that a surrogate pair stays in its order.
    const QList<uint> codePoints = value.toUcs4();
    QList<char32_t> reversed;
    reversed.reserve(codePoints.size());
    for (qsizetype i = codePoints.size() - 1; i >= 0; --i)
        reversed.append(char32_t(codePoints[i]));
    return QString::fromUcs4(reversed.constData(), reversed.size());
}

// Starts a hand-written reply map of `entries` entries with the request id and
// `flag` set to true; the caller writes the remaining entries (rows already
// encoded go in last, appended to the payload as they are).
void startReplyMap(QCborStreamWriter &writer, quint64 entries, const QCborValue &id,
                   QLatin1String flag) {
    writer.startMap(entries);
    writer.append(QLatin1String("id"));
    id.toCbor(writer);
    writer.append(flag);
    writer.append(true);
}

} // namespace

TServerMethods::TServerMethods() = default;

TServerMethods::~TServerMethods() {
    // Providers go before their connection.
    FProviders.clear();
    if (FConnection)
        FConnection->close();
}

void TServerMethods::start() {
    FDataBaseName = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("DataBase"),
                                    QStringLiteral("finance"), DataBaseNameMax)
                        .trimmed();
    try {
        const QString root = GetAppPath();
        const QString file = dbsetup::databaseFile(root, FDataBaseName);
        dbsetup::ensureDatabase(root, file);
        auto connection = std::make_unique<TSqliteDatabase>();
        connection->open(file, true);
        connection->prepareSchema();
        FConnection = std::move(connection);
        createProviders();
    } catch (const ECmError &error) {
        FStartError = error.message();
        FProviders.clear();
        FConnection.reset();
    }
}

void TServerMethods::createProviders() {
    const auto lines = ReadConfigSection(QStringLiteral("ServerProviders"));
    QStringList names;
    for (const auto &line : lines) {
        const QString query = line.first.trimmed();
        const QString provider = line.second.trimmed();
        if (!isComponentName(query))
            throw ECmError(QStringLiteral("“%1”不是有效的查询名称").arg(query));
        if (!provider.isEmpty() && !isComponentName(provider))
            throw ECmError(QStringLiteral("“%1”不是有效的数据提供者名称").arg(provider));
        for (const QString &name : {query, provider}) {
            if (name.isEmpty())
                continue;
            if (names.contains(name, Qt::CaseInsensitive))
                throw ECmError(QStringLiteral("名称“%1”重复").arg(name));
            names.append(name);
        }
        FProviders.append({query, provider});
    }
}

bool TServerMethods::hasProvider(const QString &name) const {
    if (name.isEmpty())
        return false;
    for (const auto &pair : FProviders) {
        if (pair.second.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QCborMap TServerMethods::handle(const QCborMap &request) {
    QCborMap reply;
    const QCborValue id = request.value(QStringLiteral("id"));
    auto finish = [&](QCborMap map) {
        map.insert(QStringLiteral("id"), id);
        return map;
    };
    const QString serverClass = request.value(QStringLiteral("class")).toString();
    if (serverClass.compare(QLatin1String(ServerClassName), Qt::CaseInsensitive) != 0)
        return finish(errorReply(QStringLiteral("服务器类“%1”不存在").arg(serverClass)));
    if (!FStartError.isEmpty())
        return finish(errorReply(FStartError));
    const QString op = request.value(QStringLiteral("op")).toString();
    const QString text = request.value(QStringLiteral("text")).toString();
    if (op == QLatin1String(OpEchoString) || op == QLatin1String(OpReverseString)) {
        reply.insert(QStringLiteral("ok"), true);
        reply.insert(QStringLiteral("value"),
                     op == QLatin1String(OpEchoString) ? text : reverseText(text));
        return finish(reply);
    }
    if (op != QLatin1String(OpOpen) && op != QLatin1String(OpExecute))
        return finish(errorReply(QStringLiteral("未知的操作“%1”").arg(op)));
    const QString provider = request.value(QStringLiteral("provider")).toString();
    if (!hasProvider(provider))
        return finish(errorReply(QStringLiteral("找不到数据提供者“%1”").arg(provider)));
    if (text.trimmed().isEmpty())
        return finish(errorReply(QStringLiteral("未指定命令文本")));
    try {
        if (op == QLatin1String(OpExecute)) {
            FConnection->run(text);
            reply.insert(QStringLiteral("ok"), true);
            return finish(reply);
        }
        TCborRowSink sink;
        if (FSendPart) {
            sink.SendPart = [&](const QByteArray &rows, bool reset) {
                QByteArray payload;
                {
                    QCborStreamWriter writer(&payload);
                    startReplyMap(writer, 3, id, QLatin1String("more"));
                    if (reset) {
                        writer.append(QLatin1String("reset"));
                        writer.append(true);
                    } else {
                        writer.append(QLatin1String("rows"));
                    }
                }
                payload.append(rows);
                FSendPart(encodeFramePayload(payload));
            };
        }
        FConnection->run(text, sink);
        sink.close();
        // The reply map is written by hand so that the rows already encoded
        // go in as they are: id, ok, columns, then rows last.
        QByteArray payload;
        {
            QCborStreamWriter writer(&payload);
            startReplyMap(writer, 4, id, QLatin1String("ok"));
            writer.append(QLatin1String("columns"));
            writer.startArray(quint64(sink.Columns.size()));
            for (const TDataColumn &column : sink.Columns) {
                writer.startArray(2);
                writer.append(column.Name);
                writer.append(qint64(column.DataType));
                writer.endArray();
            }
            writer.endArray();
            writer.append(QLatin1String("rows"));
        }
        payload.append(sink.Rows);
        FEncodedReply = payload;
        return QCborMap();
    } catch (const ECmError &error) {
        return finish(errorReply(error.message()));
    }
}

QByteArray TServerMethods::handleFrame(const QCborMap &request) {
    FEncodedReply.clear();
    const QCborMap reply = handle(request);
    if (!FEncodedReply.isEmpty()) {
        const QByteArray payload = std::move(FEncodedReply);
        FEncodedReply.clear();
        return encodeFramePayload(payload);
    }
    return encodeFrame(reply);
}
