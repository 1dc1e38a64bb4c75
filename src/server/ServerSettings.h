#pragma once

// The [Server] settings of config.ini that bound what a client can make the
// data service do, read when the server starts. Every value has a default that keeps existing
// clients working; a value that is no number, or out of range, means the default. docs/protocol.md
// lists them.

#include "DataEngine.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

struct TServerSettings {
    // Address to listen on; empty or "*": every address (IPv4 and IPv6).
    QString Bind;
    // Client addresses or subnets allowed to connect; empty: every address.
    QList<QPair<QHostAddress, int>> AllowFrom;
    // Sessions one client address may hold at once.
    int MaxSessionsPerAddress = 32;
    // A session without a request for that long is ended; 0: never.
    int IdleTimeoutMs = 0;
    // A started request frame must arrive completely within this time.
    int FrameTimeoutMs = 60000;
    // Request bytes buffered by all sessions together.
    qint64 MaxBufferedBytes = 256LL * 1024 * 1024;
    // The engine's limits: value length and per-request time limit.
    TEngineLimits Limits;
    // The engine that holds the databases: "sqlite" (embedded, the default)
    // or "postgresql".
    QString Engine = QStringLiteral("sqlite");
    // PostgreSQL: a libpq connection string or a service name.
    QString PgConnection;

    // The settings of config.ini of GetAppPath(); Bind and AllowFrom raise
    // ECmError when they cannot be understood (the server must not serve
    // more widely than it was told to).
    static TServerSettings read();

    // A new engine as Engine names it.
    std::unique_ptr<TDataEngine> createEngine() const;

    // The address to listen on (Any when Bind is empty).
    QHostAddress bindAddress() const;
    // Whether a client of that address may connect.
    bool allows(const QHostAddress &address) const;
};

// An address as the service compares it: an IPv4 address that arrives
// mapped into IPv6 (::ffff:a.b.c.d) as the IPv4 address.
QHostAddress NormalizedAddress(const QHostAddress &address);
