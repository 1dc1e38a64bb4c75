#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The object behind each combo-box item and lookup-list entry: the shown text,
// the hidden value and, for dictionary entries, the dictionary type code.
struct TItemInfo {
    QString Caption;
    QString Value;
    QString Sort;

    bool operator==(const TItemInfo &) const = default;
};

// A list of captions, each with its item object; the caption shown is Caption.
using TItemList = QList<TItemInfo>;

class QObject;
class TKTreeView;

// ---------------------------------------------------------------- module catalogue

// One script item of a module: a property assignment (Typ "property", in any
// case) or a command, played into the module's window in file order.
struct TModulePropInfo {
    QString Typ;
    QString Name;
    QString Param;
    QString Description;
};

// One module of the catalogue: its code (lower case), the window class that
// serves it and its script.
class TModuleInfo {
public:
    QString Code;
    QString ClassName;
    QString Description;
    QList<TModulePropInfo> Properties;
};

// A right of the rights manager: the bits of one module code.
class TRightInfo {
public:
    int Right = 0;
    QString ModuleCode;
};

// The module codes the client knows: the 22 list-window modules expected in
// the catalogue, then the 8 it handles itself (BuiltInModuleCodes). Any other
// code opens nothing.
extern const QStringList KnownModuleCodes;
extern const QStringList BuiltInModuleCodes;

// The module catalogue ("Manager.xml"): which module codes exist, which window
// class serves each, and the script played into a new window of the module.
class TModuleManager {
public:
    TModuleManager() = default;
    TModuleManager(const TModuleManager &) = delete;
    TModuleManager &operator=(const TModuleManager &) = delete;

    // Replaces the modules with those of the file when it exists; a missing
    // file changes nothing. A file that cannot be read or parsed raises
    // ECmError naming the file, line and column.
    void LoadInfo(const QString &fileName);
    void FreeModuleInfos();

    // Whether some module's code equals the lower-cased code.
    bool IsStandardModule(const QString &moduleCode) const;
    // The class of the first module of that code (ignoring case); empty when none.
    QString ClassNameBy(const QString &moduleCode) const;
    // The first module of that code (ignoring case), or none.
    const TModuleInfo *FindModule(const QString &moduleCode) const;
    // Plays the module's script into the window as the system's window
    // messages, in file order; an unknown code sends nothing.
    void InitWindow(QObject *window, const QString &moduleCode) const;
    // Adds a node for every mapping file that a module's script names: a
    // "mappingfile" item at the top level, an "adddetailtable" item under the
    // module's last mapping file (at the top level before any).
    void BuildLayoutsmithTree(TKTreeView *tv) const;

    int ModuleCount() const { return static_cast<int>(FModuleInfos.size()); }
    const TModuleInfo &ModuleInfos(int index) const;

private:
    QList<TModuleInfo> FModuleInfos;
};

// One message text of the common library's message table, by its code.
struct TMsgInfo {
    QString Text;
    qint32 Code = 0;
};
