/*
 * Serves the requests of one client session and returns one encoded reply frame for each. validate
 * checks a decoded request map and fills TRequest. dispatch answers echo and reverse directly, and
 * runs open or execute statements on the session's engine connection. Rows of an open stream
 * through TFrameRowSink into a TReplyEncoder, which can hand full parts to the part sender while
 * the statement still runs; rows of an execute go to TDiscardSink. start must come before
 * handleFrame: it takes the connection, installs the interrupt check and builds the provider list.
 * A start failure is kept and answered to each later request of the right class.
 */
#include "ServerMethodsUnit.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "ServerMaintenance.h"
#include "dataservice/ReplyCodec.h"

#include <QRegularExpression>

using namespace dataservice;

namespace {

// The reply carries the id taken from the request map, so a rejected request can still be matched
// by the client.
QByteArray errorReply(const QCborValue &id, const QString &message) {
    QCborMap reply;
    reply.insert(QStringLiteral("ok"), false);
    reply.insert(QStringLiteral("error"), message);
    return encodeReplyFrame(id, reply);
}

// Writes the rows of a statement straight into the frames of the reply; a
// part goes to the sender as soon as it is full.
class TFrameRowSink : public TRowSink {
public:
    // The encoder is sized with PartBytes, which sets when partFull reports a part ready to go
    // out.
    TFrameRowSink(const QCborValue &id, std::function<void(const QByteArray &frame)> sender)
        : FEncoder(id, TServerMethods::PartBytes), FSend(std::move(sender)) {}

    // When a result starts after parts have already gone to the client, what the encoder still
    // holds goes out as a frame via takeReset. Otherwise dropRows is called and nothing is sent.
    void start(int columnCount) override {
        if (FPartsSent)
            FSend(FEncoder.takeReset());
        else
            FEncoder.dropRows();
        FPartsSent = false;
        FColumns.clear();
        FCells = columnCount;
        FInRow = false;
    }
    void null() override { cell().null(); }
    void boolean(bool value) override { cell().boolean(value); }
    void integer(qint64 value) override { cell().integer(value); }
    void real(double value) override { cell().real(value); }
    void text(const char *utf8, int bytes) override { cell().text(utf8, bytes); }
    void blob(const char *data, int bytes) override { cell().bytes(data, bytes); }
    // A part goes out only when a sender is set. Without one, every row stays in the encoder for
    // takeReply. FPartsSent records that the client has already received rows.
    void endRow() override {
        FEncoder.endRow();
        FInRow = false;
        if (FSend && FEncoder.partFull()) {
            FSend(FEncoder.takePart());
            FPartsSent = true;
        }
    }
    // The columns arrive only after the rows, so they are kept here for takeReply.
    void finish(const QList<TDataColumn> &columns) override { FColumns = columns; }

    QByteArray takeReply() { return FEncoder.takeReply(FColumns); }

private:
    // A row is opened on its first cell with the column count from start. endRow and start reset
    // FInRow, so the next cell opens a new row.
    TCborWriter &cell() {
        if (!FInRow) {
            FEncoder.startRow(FCells);
            FInRow = true;
        }
        return FEncoder.cells();
    }

    TReplyEncoder FEncoder;
    std::function<void(const QByteArray &frame)> FSend;
    QList<TDataColumn> FColumns;
    int FCells = 0;
    bool FInRow = false;
    bool FPartsSent = false;
};

// An execute keeps no rows.
class TDiscardSink : public TRowSink {
public:
    void start(int) override {}
    void null() override {}
    void boolean(bool) override {}
    void integer(qint64) override {}
    void real(double) override {}
    void text(const char *, int) override {}
    void blob(const char *, int) override {}
    void endRow() override {}
    void finish(const QList<TDataColumn> &) override {}
};

// "Q1" and "_x" match; "1Q", "my-query" and an empty name do not, because the first character must
// be a letter or underscore.
bool isComponentName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// For "ab" followed by one character outside the Basic Multilingual Plane, the result is that
// character followed by "ba".
QString reverseText(const QString &value) {
    // Reversed by characters, so that a surrogate pair stays in its order.
    const QList<uint> codePoints = value.toUcs4();
    QList<char32_t> reversed;
    reversed.reserve(codePoints.size());
    for (qsizetype i = codePoints.size() - 1; i >= 0; --i)
        reversed.append(char32_t(codePoints[i]));
    return QString::fromUcs4(reversed.constData(), reversed.size());
}

} // namespace

TServerMethods::TServerMethods(TDataEngine &engine) : FEngine(engine) {}

// Providers are cleared before the connection is handed back to the engine with release. A
// connection is released only if start obtained one.
TServerMethods::~TServerMethods() {
    FProviders.clear();
    if (FConnection)
        FEngine.release(std::move(FConnection));
}

void TServerMethods::start() {
    FDataBaseName = ConfiguredDataBaseName();
    // On any ECmError, providers added before the throw are cleared and the connection is
    // released. After that the session holds only the error text, which validate returns for each
    // request.
    try {
        FConnection = FEngine.connect(GetAppPath(), FDataBaseName);
        FConnection->setInterruptCheck(FInterruptCheck);
        createProviders();
    } catch (const ECmError &error) {
        FStartError = error.message();
        FProviders.clear();
        if (FConnection)
            FEngine.release(std::move(FConnection));
    }
}

void TServerMethods::createProviders() {
    // Each entry pairs a query name (the key) with an optional provider name (the value). All
    // names share one case-insensitive namespace, so "Q1=P1" followed by "q1=P2" throws on "q1".
    // Any throw here becomes the session's start error.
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

// Only provider names are searched. An empty name never matches, even when some line has an empty
// provider.
bool TServerMethods::hasProvider(const QString &name) const {
    if (name.isEmpty())
        return false;
    for (const auto &pair : FProviders) {
        if (pair.second.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The id is read first, so every error reply carries it. The class is checked before the start
// error. Echo and reverse need neither a provider nor text; a missing or null text becomes an
// empty value.
QString TServerMethods::validate(const QCborMap &map, TRequest &request) const {
    request.Id = map.value(QStringLiteral("id"));
    const QCborValue serverClass = map.value(QStringLiteral("class"));
    if (serverClass.toString().compare(QLatin1String(ServerClassName), Qt::CaseInsensitive) != 0)
        return QStringLiteral("服务器类“%1”不存在").arg(serverClass.toString());
    if (!FStartError.isEmpty())
        return FStartError;
    request.Op = map.value(QStringLiteral("op")).toString();
    const QCborValue text = map.value(QStringLiteral("text"));
    // A number or a map given as text is refused, while undefined and null are accepted as empty.
    if (!text.isString() && !text.isUndefined() && !text.isNull())
        return QStringLiteral("命令文本必须是文本");
    request.Text = text.toString();
    if (request.Op == QLatin1String(OpEchoString) || request.Op == QLatin1String(OpReverseString))
        return QString();
    if (request.Op != QLatin1String(OpOpen) && request.Op != QLatin1String(OpExecute))
        return QStringLiteral("未知的操作“%1”").arg(request.Op);
    request.Provider = map.value(QStringLiteral("provider")).toString();
    if (!hasProvider(request.Provider))
        return QStringLiteral("找不到数据提供者“%1”").arg(request.Provider);
    if (request.Text.trimmed().isEmpty())
        return QStringLiteral("未指定命令文本");
    return QString();
}

QByteArray TServerMethods::dispatch(const TRequest &request) {
    if (request.Op == QLatin1String(OpEchoString) || request.Op == QLatin1String(OpReverseString)) {
        QCborMap reply;
        reply.insert(QStringLiteral("ok"), true);
        reply.insert(QStringLiteral("value"), request.Op == QLatin1String(OpEchoString)
                                                  ? request.Text
                                                  : reverseText(request.Text));
        return encodeReplyFrame(request.Id, reply);
    }
    // Only ECmError is turned into an error reply here; an execute answers with just "ok" because
    // its rows are discarded.
    try {
        if (request.Op == QLatin1String(OpOpen))
            return open(request);
        TDiscardSink sink;
        FConnection->run(request.Text, sink);
        QCborMap reply;
        reply.insert(QStringLiteral("ok"), true);
        return encodeReplyFrame(request.Id, reply);
    } catch (const ECmError &error) {
        return errorReply(request.Id, error.message());
    }
}

QByteArray TServerMethods::open(const TRequest &request) {
    // Parts of the rows may already have gone out through FSendPart before run returns. The frame
    // returned here is the final one, built with the columns reported at finish.
    TFrameRowSink sink(request.Id, FSendPart);
    FConnection->run(request.Text, sink);
    return sink.takeReply();
}

QByteArray TServerMethods::handleFrame(const QCborMap &map) {
    TRequest request;
    const QString error = validate(map, request);
    if (!error.isEmpty())
        return errorReply(request.Id, error);
    return dispatch(request);
}
