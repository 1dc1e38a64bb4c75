#pragma once

// TRightManager: the operation rights of the logged-in user, one flag set per
// module code, loaded from the database function rights_of_user through the
// connection's shared dataset. Module codes match without regard to case and
// the first entry of a code wins; before InitInfos, and for a code without an
// entry, every operation is refused.

#include "CmClasses.h"

#include <QList>
#include <QString>

class TClientDataSet;

class TRightManager {
public:
    TRightManager() = default;

    // Replaces the entries by the rights of the user, read on dataSet (the
    // connection's shared dataset when none is given). Errors of the
    // statement reach the caller; the entries are then those of before.
    void InitInfos(const QString &userId, TClientDataSet *dataSet = nullptr);

    bool CanAppend(const QString &moduleCode) const;
    bool CanModify(const QString &moduleCode) const;
    bool CanDelete(const QString &moduleCode) const;
    bool CanExport(const QString &moduleCode) const;
    bool CanPrint(const QString &moduleCode) const;

    // Whether InitInfos has loaded a list (possibly empty).
    bool Loaded() const { return FLoaded; }
    const QList<TRightInfo> &RightInfos() const { return FRightInfos; }

    // The statement that reads the rights of a user.
    static QString RightsStatement(const QString &userId);

private:
    bool Can(const QString &moduleCode, int operation) const;

    QList<TRightInfo> FRightInfos;
    bool FLoaded = false;
};
