/*
 * Reads the [Server] section of config.ini into TServerSettings and checks it. The result gives
 * the listening address, the filter for client addresses and the data engine. read throws ECmError
 * for a bad Bind, AllowFrom entry, Engine or PostgreSQL connection setting, while a number outside
 * its range silently falls back to its default. NormalizedAddress turns IPv4-mapped IPv6 addresses
 * into plain IPv4, so peers and subnets are compared in one form.
 */
#include "ServerSettings.h"

#include "CmAPI.h"
#include "CmErrors.h"
#include "PgEngine.h"
#include "SqliteDataEngine.h"

namespace {

// Longest Bind or AllowFrom value read.
constexpr int AddressListMax = 1024;

// The default is passed as text, so a missing key parses to def. For MaxSessionsPerAddress, " 50 "
// gives 50, while "abc" or "0" gives 32.
qint64 numberSetting(const QString &key, qint64 def, qint64 min, qint64 max) {
    bool ok = false;
    const qint64 value = ReadConfigValue(QStringLiteral("Server"), key, QString::number(def))
                             .trimmed()
                             .toLongLong(&ok);
    return ok && value >= min && value <= max ? value : def;
}

} // namespace

QHostAddress NormalizedAddress(const QHostAddress &address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(v4);
    return address;
}

TServerSettings TServerSettings::read() {
    TServerSettings settings;
    settings.Bind =
        ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Bind"), QString(), AddressListMax)
            .trimmed();
    // "*" and an empty value both mean every address.
    if (settings.Bind == QLatin1String("*"))
        settings.Bind.clear();
    if (!settings.Bind.isEmpty() && QHostAddress(settings.Bind).isNull())
        throw ECmError(QStringLiteral("[Server] Bind=%1 不是 IP 地址").arg(settings.Bind));
    const QString allow = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("AllowFrom"),
                                          QString(), AddressListMax);
    for (QString entry : allow.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
        if (!entry.contains(QLatin1Char('/'))) {
            const QHostAddress single(entry);
            subnet = {single, single.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
        }
        if (subnet.first.isNull())
            throw ECmError(QStringLiteral("[Server] AllowFrom 中的“%1”不是地址或子网").arg(entry));
        settings.AllowFrom.append(subnet);
    }
    settings.MaxSessionsPerAddress =
        int(numberSetting(QStringLiteral("MaxSessionsPerAddress"), 32, 1, 100000));
    // Seconds in config.ini become milliseconds. The IdleTimeout maximum of 604800 s gives
    // 604800000 ms, which fits in an int. The default of 0 means no idle limit, because deadlineIn
    // never expires for 0. FrameTimeout has a minimum of 1, so it always limits.
    settings.IdleTimeoutMs =
        int(numberSetting(QStringLiteral("IdleTimeout"), 0, 0, 7 * 24 * 3600) * 1000);
    settings.FrameTimeoutMs =
        int(numberSetting(QStringLiteral("FrameTimeout"), 60, 1, 3600) * 1000);
    // This value stays in qint64 because the largest setting, 1048576 MB, is 2^40 bytes. The
    // default of 256 gives 268435456 bytes.
    settings.MaxBufferedBytes =
        numberSetting(QStringLiteral("MaxBufferedRequestMB"), 256, 1, 1024 * 1024) * 1024 * 1024;
    settings.Limits.ValueBytes =
        int(numberSetting(QStringLiteral("MaxValueMB"), 64, 1, 1024) * 1024 * 1024);
    settings.Limits.StatementTimeoutMs =
        int(numberSetting(QStringLiteral("StatementTimeout"), 0, 0, 24 * 3600) * 1000);
    // Case is ignored, so "SQLite" selects sqlite; a blank value also selects sqlite.
    settings.Engine = ReadConfigValue(QStringLiteral("Server"), QStringLiteral("Engine"),
                                      QStringLiteral("sqlite"))
                          .trimmed()
                          .toLower();
    if (settings.Engine.isEmpty())
        settings.Engine = QStringLiteral("sqlite");
    if (settings.Engine != QLatin1String("sqlite") &&
        settings.Engine != QLatin1String("postgresql"))
        throw ECmError(QStringLiteral("[Server] Engine=%1 无效：可用 sqlite 或 postgresql")
                           .arg(settings.Engine));
    settings.PgConnection =
        ReadConfigValue(QStringLiteral("Server"), QStringLiteral("PgConnection"), QString(),
                        AddressListMax)
            .trimmed();
    // PgConnection is always read, but it is checked here and used by createEngine only when the
    // engine is postgresql.
    if (settings.Engine == QLatin1String("postgresql"))
        TPgEngine::checkConnectionSetting(settings.PgConnection);
    return settings;
}

std::unique_ptr<TDataEngine> TServerSettings::createEngine() const {
    if (Engine == QLatin1String("postgresql"))
        return std::make_unique<TPgEngine>(PgConnection, Limits);
    return std::make_unique<TSqliteEngine>(Limits);
}

QHostAddress TServerSettings::bindAddress() const {
    return Bind.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(Bind);
}

// An empty AllowFrom admits every address. Otherwise the normalized address must lie in at least
// one listed subnet.
bool TServerSettings::allows(const QHostAddress &address) const {
    if (AllowFrom.isEmpty())
        return true;
    const QHostAddress normalized = NormalizedAddress(address);
    for (const auto &subnet : AllowFrom) {
        if (normalized.isInSubnet(subnet))
            return true;
    }
    return false;
}
