#pragma once

// Reference data loaded from the server the same way everywhere: the lookup
// lists that fill a TKComboBox with (name, id) pairs chosen by a list name,
// and the category trees that fill a list window's TKTreeView with a
// dictionary hierarchy and hang the business records under their category.
//
// Every node built here carries a state index: NodeStateCategory for a
// category (a dictionary entry above records), NodeStateRecord for a record
// (a company, an employee, an entry of a dictionary tree, a dictionary type)
// and for a root node that has a code.

#include "KTreeView.h"

#include <QList>
#include <QString>

class TClientDataSet;
class TKComboBox;

inline constexpr char BuildTreeProviderName[] = "dspBuildTree";

constexpr int NodeStateCategory = 0;
constexpr int NodeStateRecord = 1;

// ---------------------------------------------------------------- lookup lists

// The statement that fills a lookup list, chosen by its name ignoring case;
// a name of no fixed list is a dictionary type code.
QString LookupListStatement(const QString &listName);
// Clears the combo box and fills it with one item (trimmed name as caption,
// trimmed id as value) per row of the list's statement, run on dataSet, or on
// the connection's shared dataset when none is given. An empty list name
// leaves the combo box as it is. Errors of the statement reach the caller.
void FillLookupList(TKComboBox *comboBox, const QString &listName,
                    TClientDataSet *dataSet = nullptr);

// ---------------------------------------------------------------- tree helpers

// A top-level node from a text "caption#code" (split at the first "#"; without
// one the whole text is the caption and the code is empty): its info has Text
// = the trimmed caption and Code = Id = the code, its state is
// NodeStateRecord with a code and NodeStateCategory without. Returns nullptr
// without a tree.
TKTreeNode *AddCaptionCodeNode(TKTreeView *tree, const QString &text);

// The first node in depth-first order (each node before its children,
// children in order) among the descendants of start (every node of the tree
// when start is nullptr) whose info's Id equals id ignoring case; start itself
// when none matches.
TKTreeNode *FindNodeById(TKTreeNode *start, const QString &id, const TKTreeView *tree);

// Whether any info in the list has that Id, ignoring case.
bool PendingHasId(const QString &id, const QList<TKNodeInfo> &pending);

// Adds a child of parent (top level for nullptr) with the trimmed Text of the
// info as caption, the info as data and the state index.
TKTreeNode *AddInfoNode(TKTreeNode *parent, const TKNodeInfo &info, int state, TKTreeView *tree);

// Builds nodes from every row of an open dataset: Id from idField, Text from
// textField, Code from codeField (a copy of Id when codeField is empty),
// ParentId from parentField (empty when parentField is empty), all trimmed.
// A row goes under the node whose Id is its ParentId, searched below
// startNode (in the whole tree when startNode is nullptr); when there is none,
// under startNode itself. Without a start node, a row whose parent is still
// to come waits until its parent is placed (so rows may arrive child first),
// and a row whose parent is unknown goes to the top level. Rows whose parent
// ids form a cycle, or that name themselves as parent, wait on each other for
// ever: one row of the cycle goes to the top level and the others nest below
// it. False (and nothing built) without an open dataset or a tree.
bool BuildTreeFromDataSet(TClientDataSet *dataSet, TKTreeView *tree, TKTreeNode *startNode,
                          int state, const QString &parentField, const QString &textField,
                          const QString &codeField, const QString &idField);

// ---------------------------------------------------------------- tree builders

// Each builder runs its statements on a dataset of its own on provider
// "dspBuildTree" of the connection, freed when it ends, also when a statement
// fails (the error reaches the caller). Categories come first with state
// NodeStateCategory, then the records with NodeStateRecord under them; all
// below startNode (top level for nullptr).

// Client regions ("client_region") with the clients (getcompanys(1)).
void BuildClientTree(TKTreeView *tree, TKTreeNode *startNode);
// Business-unit regions ("bru_region") with the related units (getcompanys(3)).
void BuildBruTree(TKTreeView *tree, TKTreeNode *startNode);
// Own-company regions ("our_company_region") with the own companies
// (getcompanys(2)).
void BuildOurCompanyTree(TKTreeView *tree, TKTreeNode *startNode);
// Departments ("department") with the employees, the super administrator
// left out.
void BuildEmployeeTree(TKTreeView *tree, TKTreeNode *startNode);
// The entries of one dictionary, as records at the top level.
void BuildDictionaryTree(TKTreeView *tree, const QString &typeCode);
// Clears the whole tree, then adds the enabled dictionary types that the
// dictionary window edits (not 性别, 联系方式, 征收单位, 税务密码类型), as
// records at the top level.
void BuildDictionaryTypeTree(TKTreeView *tree);

// The statements of the builders.
QString DictionaryTreeStatement(const QString &typeCode);
QString CompanyTreeStatement(int kind);
QString EmployeeTreeStatement();
QString DictionaryTypeTreeStatement();
