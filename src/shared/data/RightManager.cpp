/*
 * Loads the rights of a user as pairs of module code and right value from the rights_of_user
 * query. It then answers per-module questions through Can, which the five CanX methods call with
 * their operation constant. A code absent from the loaded list grants nothing.
 */
#include "RightManager.h"

#include "ClientConnection.h"
#include "CmAPI.h"

QString TRightManager::RightsStatement(const QString &userId) {
    return QStringLiteral("select code, operation_right from rights_of_user(%1)")
        .arg(QuotedStr(userId));
}

void TRightManager::InitInfos(const QString &userId, TClientDataSet *dataSet) {
    // Without a dataset of its own, the connection's dataset is used.
    TClientDataSet *source = dataSet != nullptr ? dataSet : GetConnection()->DataSet();
    source->Close();
    source->SetCommandText(RightsStatement(userId));
    QList<TRightInfo> infos;
    {
        TDataSetCloser closer(*source);
        source->Open();
        const TField code = source->FieldByName(QStringLiteral("code"));
        const TField right = source->FieldByName(QStringLiteral("operation_right"));
        // Codes are trimmed so that padded values still match.
        for (source->First(); !source->Eof(); source->Next())
            infos.append(TRightInfo{right.AsInteger(), code.AsString().trimmed()});
    }
    // The list is replaced only after every row is read, so a failing query keeps the previous
    // rights and flag.
    FRightInfos = std::move(infos);
    FLoaded = true;
}

bool TRightManager::Can(const QString &moduleCode, int operation) const {
    // The first entry whose code matches decides; later entries with the same code are ignored.
    for (const TRightInfo &info : FRightInfos) {
        if (info.ModuleCode.compare(moduleCode, Qt::CaseInsensitive) == 0)
            return RightGranted(info.Right, operation);
    }
    return false;
}

bool TRightManager::CanAppend(const QString &moduleCode) const {
    return Can(moduleCode, RightAppend);
}

bool TRightManager::CanModify(const QString &moduleCode) const {
    return Can(moduleCode, RightModify);
}

bool TRightManager::CanDelete(const QString &moduleCode) const {
    return Can(moduleCode, RightDelete);
}

bool TRightManager::CanExport(const QString &moduleCode) const {
    return Can(moduleCode, RightExport);
}

bool TRightManager::CanPrint(const QString &moduleCode) const {
    return Can(moduleCode, RightPrint);
}
