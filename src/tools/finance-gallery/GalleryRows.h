#pragma once

// What the gallery's list windows show instead of a server: a stand-in that
// answers every select of a table with fixed rows, one for the program's
// connection that answers with none, and record nodes for their trees.

#include "ClientDataSet.h"
#include "CmSpecial.h"
#include "KTreeView.h"
#include "Mapping.h"
#include "Table.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

using TGalleryRowList = QList<QHash<QString, QString>>;

// Answers every select of a table with fixed rows, keyed by column name.
class TGalleryRows : public QObject, public TRemoteServer {
public:
    TGalleryRows(QObject *owner, const TMapping &mapping, TGalleryRowList rows)
        : QObject(owner), FRows(std::move(rows)) {
        for (int i = 0; i < mapping.FieldCount(); ++i) {
            const TFieldInfo *info = mapping.FieldInfos(i);
            if (info->Field.isEmpty())
                continue;
            const QString name =
                !info->Expression.isEmpty() && !info->Alias.isEmpty() ? info->Alias : info->Field;
            FColumns.append({name, int(ftString)});
        }
    }
    TDataPacket OpenCommand(const QString &, const QString &) override {
        TDataPacket packet;
        packet.Columns = FColumns;
        for (const auto &values : FRows) {
            TDataRow row;
            for (const TDataColumn &column : FColumns)
                row.append(values.value(column.Name));
            packet.Rows.append(row);
        }
        return packet;
    }
    void ExecuteCommand(const QString &, const QString &) override {}

private:
    QList<TDataColumn> FColumns;
    TGalleryRowList FRows;
};

// Stands for the program's connection while the windows are made.
class TGalleryNoRows : public TRemoteServer {
public:
    TDataPacket OpenCommand(const QString &, const QString &) override { return {}; }
    void ExecuteCommand(const QString &, const QString &) override {}
};

inline TGalleryNoRows *GalleryNoRows() {
    static TGalleryNoRows noRows;
    return &noRows;
}

// Gives a table the rows; the stand-in belongs to the owner.
inline void GalleryServe(TKTable *table, QObject *owner, TGalleryRowList rows) {
    table->SetRemoteServer(new TGalleryRows(owner, *table->Mapping(), std::move(rows)));
}

inline TKTreeNode *GalleryRecordNode(TKTreeView *tree, TKTreeNode *parent, const QString &code,
                                     const QString &text) {
    TKNodeInfo info;
    info.Id = info.Code = code;
    info.Text = text;
    return AddInfoNode(parent, info, NodeStateRecord, tree);
}
