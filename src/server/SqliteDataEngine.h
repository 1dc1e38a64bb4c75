#pragma once

// The embedded SQLite engine behind the engine interface: one database file
// per database name (DatabaseSetup.h), and a small pool of prepared
// connections per file, so that a session starts on a connection that has
// its functions registered, its hardening applied and its schema prepared.

#include "DataEngine.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <list>
#include <unordered_map>

class TSqliteDatabase;

class TSqliteEngine : public TDataEngine {
public:
    // Connections kept per database file between sessions.
    static constexpr int KeptConnections = 8;

    explicit TSqliteEngine(const TEngineLimits &limits = TEngineLimits());
    ~TSqliteEngine() override;

    QString description() const override;
    std::unique_ptr<TEngineConnection> connect(const QString &root, const QString &name) override;
    void release(std::unique_ptr<TEngineConnection> connection) override;

    bool exists(const QString &root, const QString &name) override;
    void backup(const QString &root, const QString &name, const QString &file) override;
    void restore(const QString &root, const QString &name, const QString &file) override;

private:
    // A connection to the file, created when missing, for a session that
    // is already counted.
    std::unique_ptr<TEngineConnection> take(const QString &root, const QString &file);

    struct TPool {
        // Identity of the file the connections were opened on: a file that
        // was replaced or removed since makes them unusable.
        QString Identity;
        // The schema version whose preparation (triggers) is done.
        int PreparedVersion = -1;
        std::list<std::unique_ptr<TSqliteDatabase>> Idle;
        // Connections handed out and not yet released (sessions on the file).
        int InUse = 0;
        // Set while a restore replaces the file; sessions wait for it.
        bool Restoring = false;
    };

    TEngineLimits FLimits;
    QMutex FMutex;
    QWaitCondition FRestored;
    std::unordered_map<QString, TPool> FPools;
};
