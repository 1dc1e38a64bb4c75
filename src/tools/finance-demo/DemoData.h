#pragma once

// The demonstration data set: a few hundred generated, realistic records for
// a new database (regions, industries and the other dictionaries, employees in
// departments, tax managers, own companies, business-related units, clients
// with their account sets, tax passwords, consultations, complaints,
// hand-overs and the registers of the other modules, two roles with rights).
// The same seed gives the same records, apart from the new ids and the dates,
// which are counted back and forth from the day of loading.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>

// The rows of one table, each a list of SQL literals in column order.
struct TDemoTable {
    QString Name;
    QStringList Columns;
    QList<QStringList> Rows;
};

// What the generator needs from the new database: the ids of the seeded
// dictionary types (by code) and entries (by code, e.g. sex_1).
struct TDemoSeed {
    QHash<QString, QString> DicTypeIds;
    QHash<QString, QString> DicIds;
    // Seeded operations: code -> (id, parent id, empty for groups).
    QHash<QString, QPair<QString, QString>> Operations;
};

class TDemoData {
public:
    TDemoData(const TDemoSeed &seed, const QDate &today, quint32 randomSeed = 20261213);

    // The tables in insertion order (referenced rows first).
    const std::deque<TDemoTable> &Tables() const { return FTables; }
    // Number of rows generated for a table; 0 when it has none.
    int RowCount(const QString &table) const;
    // The insert statements of the whole set, at most rowsPerStatement rows each.
    QStringList InsertStatements(int rowsPerStatement = 50) const;

private:
    TDemoTable &table(const QString &name, const QStringList &columns);
    void addDictionaries();
    void addEmployees();
    void addCompanies();
    void addRegisters();
    void addRoles();

    QString dicEntry(const QString &typeCode, const QString &name, const QString &parentId,
                     int ordering);
    int random(int bound);
    template <typename T> const T &pick(const QList<T> &list) { return list[random(list.size())]; }
    QString personName();
    QString personName(bool female);
    QString phone(const QString &areaCode);
    QString mobile();
    QDate daysAgo(int maxDays);

    const TDemoSeed &FSeed;
    QDate FToday;
    quint32 FState;
    // A deque, so that a reference to a table stays valid while others are added.
    std::deque<TDemoTable> FTables;
    QSet<QString> FUsedNames;

    // Generated ids, for the references between records.
    QHash<QString, QStringList> FDicIds;           // type code -> entry ids
    QList<QPair<QString, QString>> FClientRegions; // (id, city prefix) of the leaves
    QStringList FDepartments;                      // department ids, in order
    QList<QPair<QString, QString>> FEmployees;     // (id, department id)
    QStringList FAccountants;                      // ids of the accountants
    QStringList FServiceStaff;                     // ids of the customer service staff
    QStringList FManagers;                         // tax manager ids
    QStringList FClients;                          // client ids
};

// SQL literals of the demo rows: every text goes through QuotedStr.
namespace demosql {
QString text(const QString &value = QString()); // null for an empty text
QString date(const QDate &value);               // null for an invalid date
QString number(qint64 value);
QString money(double value);
} // namespace demosql
