#include "CmSpecial.h"

#include "ClientConnection.h"
#include "ClientDataSet.h"
#include "CmAPI.h"
#include "KComboBox.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace {

// Ids are compared ignoring case, as QString::compare with
// Qt::CaseInsensitive does: by their case-folded form.
QString IdKey(const QString &id) {
    return id.toCaseFolded();
}

// The descendants of start (every node of the tree for nullptr) in
// depth-first order.
QList<TKTreeNode *> DescendantsOf(TKTreeNode *start, const TKTreeView *tree) {
    if (start != nullptr)
        return TKTreeView::NodesBelow(start);
    return tree != nullptr ? tree->AllNodes() : QList<TKTreeNode *>();
}

// FindNodeById over the subtree below a start node, answered from an index of
// the first node per id that follows the nodes the builder adds.
class TNodeIndex {
public:
    TNodeIndex(TKTreeNode *start, const TKTreeView *tree) : FStart(start), FTree(tree) {
        const QList<TKTreeNode *> nodes = DescendantsOf(start, tree);
        for (TKTreeNode *node : nodes) {
            if (!TKTreeView::HasNodeInfo(node))
                continue;
            const QString key = IdKey(TKTreeView::NodeInfoOf(node).Id);
            if (!FFirst.contains(key))
                FFirst.insert(key, node);
        }
    }

    // The first node with that id, or nullptr.
    TKTreeNode *Find(const QString &id) const { return FFirst.value(IdKey(id), nullptr); }

    // Records a node added below the start node. With an id already known
    // the new node may come first in depth-first order, so that id is looked
    // up again.
    void Added(TKTreeNode *node, const QString &id) {
        const QString key = IdKey(id);
        if (!FFirst.contains(key)) {
            FFirst.insert(key, node);
            return;
        }
        TKTreeNode *first = FindNodeById(FStart, id, FTree);
        FFirst.insert(key, first != FStart ? first : node);
    }

private:
    TKTreeNode *FStart;
    const TKTreeView *FTree;
    QHash<QString, TKTreeNode *> FFirst;
};

// The entries still to be placed, in their order, with a count per id.
class TPendingList {
public:
    explicit TPendingList(QList<TKNodeInfo> entries) : FEntries(std::move(entries)) {
        for (const TKNodeInfo &info : std::as_const(FEntries))
            ++FIds[IdKey(info.Id)];
    }

    bool IsEmpty() const { return FEntries.isEmpty(); }
    qsizetype Size() const { return FEntries.size(); }
    const TKNodeInfo &First() const { return FEntries.constFirst(); }
    bool HasId(const QString &id) const { return FIds.contains(IdKey(id)); }

    const TKNodeInfo &At(qsizetype index) const { return FEntries.at(index); }

    // Exchanges the first entry with the last one.
    void ExchangeFirstWithLast() { FEntries.swapItemsAt(0, FEntries.size() - 1); }

    TKNodeInfo TakeAt(qsizetype index) {
        TKNodeInfo info = FEntries.takeAt(index);
        const QString key = IdKey(info.Id);
        if (--FIds[key] == 0)
            FIds.remove(key);
        return info;
    }

    // The index of the first entry with that id, or -1.
    qsizetype IndexOfId(const QString &id) const {
        for (qsizetype i = 0; i < FEntries.size(); ++i) {
            if (FEntries.at(i).Id.compare(id, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    // When every entry waits for a parent that is itself pending, the parent
    // links, followed from the first entry, run into a cycle. The index of
    // the first entry met twice on that walk: it lies on the cycle.
    qsizetype IndexOnCycle() const {
        QSet<qsizetype> seen;
        qsizetype current = 0;
        while (current >= 0 && !seen.contains(current)) {
            seen.insert(current);
            current = IndexOfId(FEntries.at(current).ParentId);
        }
        // Every entry's parent is pending, so the walk never ends at -1; the
        // first entry is a safe answer should it do so.
        return current >= 0 ? current : 0;
    }

private:
    QList<TKNodeInfo> FEntries;
    QHash<QString, int> FIds;
};

// Runs the statements of one builder on a dataset of its own on provider
// "dspBuildTree"; the dataset goes with the builder, also when a statement
// fails.
class TTreeBuilder {
public:
    TTreeBuilder() {
        FDataSet.SetRemoteServer(GetConnection()->RemoteServer());
        FDataSet.SetProviderName(QString::fromLatin1(BuildTreeProviderName));
    }

    // Opens the statement and builds its rows below startNode.
    void Pass(TKTreeView *tree, TKTreeNode *startNode, const QString &statement, int state,
              const QString &parentField) {
        FDataSet.Close();
        FDataSet.SetCommandText(statement);
        FDataSet.Open();
        BuildTreeFromDataSet(&FDataSet, tree, startNode, state, parentField, QStringLiteral("name"),
                             QString(), QStringLiteral("id"));
        FDataSet.Close();
    }

private:
    TClientDataSet FDataSet;
};

void BuildRegionTree(TKTreeView *tree, TKTreeNode *startNode, const QString &regionType,
                     int companyKind) {
    if (tree == nullptr)
        return;
    TTreeBuilder builder;
    builder.Pass(tree, startNode, DictionaryTreeStatement(regionType), NodeStateCategory,
                 QStringLiteral("parent_id"));
    builder.Pass(tree, startNode, CompanyTreeStatement(companyKind), NodeStateRecord,
                 QStringLiteral("parent_id"));
}

} // namespace

// ---------------------------------------------------------------- lookup lists

QString LookupListStatement(const QString &listName) {
    const QString name = listName.toLower();
    if (name == QLatin1String("bru_list"))
        return QStringLiteral("select id,name from getcompanys(3)");
    if (name == QLatin1String("client_list"))
        return QStringLiteral("select id,name from getcompanys(1)");
    if (name == QLatin1String("our_company_list"))
        return QStringLiteral("select id,name from getcompanys(2)");
    if (name == QLatin1String("all_employees"))
        return QStringLiteral("select id,name from t_employee");
    if (name == QLatin1String("employee_list"))
        return QStringLiteral("select id,name from t_employee where id <> %1")
            .arg(QuotedStr(QLatin1String(SuperAdministratorId)));
    if (name == QLatin1String("tax_manager"))
        return QStringLiteral("select id,name from t_manager");
    // The type code goes in as a literal: a quote in it cannot end the text.
    return QStringLiteral("select id,name from getdics(%1)").arg(SqlValueText(name, ftString));
}

void FillLookupList(TKComboBox *comboBox, const QString &listName, TClientDataSet *dataSet) {
    if (comboBox == nullptr || listName.isEmpty())
        return;
    TClientDataSet *data = dataSet != nullptr ? dataSet : GetConnection()->DataSet();
    comboBox->clear();
    data->Close();
    data->SetCommandText(LookupListStatement(listName));
    data->Open();
    data->First();
    if (!data->Eof()) {
        const TField name = data->FieldByName(QStringLiteral("name"));
        const TField id = data->FieldByName(QStringLiteral("id"));
        for (; !data->Eof(); data->Next())
            comboBox->Add(name.AsString().trimmed(), id.AsString().trimmed());
    }
    data->Close();
}

// ---------------------------------------------------------------- tree helpers

TKTreeNode *AddCaptionCodeNode(TKTreeView *tree, const QString &text) {
    if (tree == nullptr)
        return nullptr;
    const qsizetype mark = text.indexOf(QLatin1Char('#'));
    const QString caption = mark < 0 ? text : text.left(mark);
    const QString code = mark < 0 ? QString() : text.mid(mark + 1);
    TKNodeInfo info;
    info.Text = caption.trimmed();
    info.Code = code;
    info.Id = code;
    return AddInfoNode(nullptr, info, code.isEmpty() ? NodeStateCategory : NodeStateRecord, tree);
}

TKTreeNode *FindNodeById(TKTreeNode *start, const QString &id, const TKTreeView *tree) {
    const QList<TKTreeNode *> nodes = DescendantsOf(start, tree);
    for (TKTreeNode *node : nodes) {
        if (TKTreeView::HasNodeInfo(node) &&
            TKTreeView::NodeInfoOf(node).Id.compare(id, Qt::CaseInsensitive) == 0)
            return node;
    }
    return start;
}

bool PendingHasId(const QString &id, const QList<TKNodeInfo> &pending) {
    for (const TKNodeInfo &info : pending) {
        if (info.Id.compare(id, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TKTreeNode *AddInfoNode(TKTreeNode *parent, const TKNodeInfo &info, int state, TKTreeView *tree) {
    if (tree == nullptr)
        return nullptr;
    TKTreeNode *node = tree->Add(parent, info.Text.trimmed(), info);
    TKTreeView::SetNodeState(node, state);
    return node;
}

bool BuildTreeFromDataSet(TClientDataSet *dataSet, TKTreeView *tree, TKTreeNode *startNode,
                          int state, const QString &parentField, const QString &textField,
                          const QString &codeField, const QString &idField) {
    if (dataSet == nullptr || !dataSet->Active() || tree == nullptr)
        return false;

    // Every row first, so that a missing column fails before any node is
    // added. The columns are looked up once, when there is a row to read.
    QList<TKNodeInfo> rows;
    dataSet->First();
    if (!dataSet->Eof()) {
        const TField id = dataSet->FieldByName(idField);
        const std::optional<TField> code =
            codeField.isEmpty() ? std::nullopt : std::optional(dataSet->FieldByName(codeField));
        const TField text = dataSet->FieldByName(textField);
        const std::optional<TField> parent =
            parentField.isEmpty() ? std::nullopt : std::optional(dataSet->FieldByName(parentField));
        for (; !dataSet->Eof(); dataSet->Next()) {
            TKNodeInfo info;
            info.Id = id.AsString().trimmed();
            info.Code = code ? code->AsString().trimmed() : info.Id;
            info.Text = text.AsString().trimmed();
            if (parent)
                info.ParentId = parent->AsString().trimmed();
            rows.append(info);
        }
    }

    TPendingList pending(std::move(rows));
    TNodeIndex index(startNode, tree);
    auto place = [&](qsizetype at, TKTreeNode *parent) {
        const TKNodeInfo info = pending.TakeAt(at);
        index.Added(AddInfoNode(parent, info, state, tree), info.Id);
    };

    // The parent an entry can go under now: a matching node or the start node.
    // Null when it must wait (its parent is still pending) or goes to the top
    // level (its parent is unknown); waits() tells the two apart.
    auto parentOf = [&](const TKNodeInfo &info) {
        TKTreeNode *parent = index.Find(info.ParentId);
        return parent != nullptr ? parent : startNode;
    };
    auto waits = [&](const TKNodeInfo &info, TKTreeNode *parent) {
        return parent == nullptr && pending.HasId(info.ParentId);
    };

    // An entry whose parent is still pending changes places with the last
    // entry. Exchanges can alternate between the same few entries for ever
    // (A waits for B, the last entry waits for A, B never comes first), and
    // entries can wait on each other in a cycle: when a full round of
    // exchanges places nothing, the first entry that can go in now is placed,
    // and when there is none, one entry of the cycle goes to the top level.
    qsizetype exchanged = 0;
    while (!pending.IsEmpty()) {
        TKTreeNode *parent = parentOf(pending.First());
        if (!waits(pending.First(), parent)) {
            place(0, parent);
            exchanged = 0;
        } else if (exchanged < pending.Size()) {
            pending.ExchangeFirstWithLast();
            ++exchanged;
        } else {
            qsizetype ready = -1;
            for (qsizetype i = 1; i < pending.Size() && ready < 0; ++i) {
                parent = parentOf(pending.At(i));
                if (!waits(pending.At(i), parent))
                    ready = i;
            }
            if (ready >= 0)
                place(ready, parent);
            else
                place(pending.IndexOnCycle(), nullptr);
            exchanged = 0;
        }
    }
    return true;
}

// ---------------------------------------------------------------- tree builders

QString DictionaryTreeStatement(const QString &typeCode) {
    // The type code goes in as a literal: a quote in it cannot end the text.
    return QStringLiteral("select id,name,parent_id from getdics(%1)")
        .arg(SqlValueText(typeCode, ftString));
}

QString CompanyTreeStatement(int kind) {
    return QStringLiteral("select id,name,region_id as parent_id from getcompanys(%1)").arg(kind);
}

QString EmployeeTreeStatement() {
    return QStringLiteral("select id,name,department_id as parent_id from t_employee "
                          "where id <> %1")
        .arg(QuotedStr(QLatin1String(SuperAdministratorId)));
}

QString DictionaryTypeTreeStatement() {
    return QStringLiteral("select id,name from t_dic_type where enabled = 1 and name not "
                          "in('性别','联系方式','征收单位','税务密码类型')");
}

void BuildClientTree(TKTreeView *tree, TKTreeNode *startNode) {
    BuildRegionTree(tree, startNode, QStringLiteral("client_region"), 1);
}

void BuildBruTree(TKTreeView *tree, TKTreeNode *startNode) {
    BuildRegionTree(tree, startNode, QStringLiteral("bru_region"), 3);
}

void BuildOurCompanyTree(TKTreeView *tree, TKTreeNode *startNode) {
    BuildRegionTree(tree, startNode, QStringLiteral("our_company_region"), 2);
}

void BuildEmployeeTree(TKTreeView *tree, TKTreeNode *startNode) {
    if (tree == nullptr)
        return;
    TTreeBuilder builder;
    builder.Pass(tree, startNode, DictionaryTreeStatement(QStringLiteral("department")),
                 NodeStateCategory, QStringLiteral("parent_id"));
    builder.Pass(tree, startNode, EmployeeTreeStatement(), NodeStateRecord,
                 QStringLiteral("parent_id"));
}

void BuildDictionaryTree(TKTreeView *tree, const QString &typeCode) {
    if (tree == nullptr)
        return;
    TTreeBuilder builder;
    builder.Pass(tree, nullptr, DictionaryTreeStatement(typeCode), NodeStateRecord,
                 QStringLiteral("parent_id"));
}

void BuildDictionaryTypeTree(TKTreeView *tree) {
    if (tree == nullptr)
        return;
    tree->clear();
    TTreeBuilder builder;
    builder.Pass(tree, nullptr, DictionaryTypeTreeStatement(), NodeStateRecord, QString());
}
