/*
 * Holds the module catalogue read from an XML file and plays a module's script into a new window
 * as window messages. LoadInfo fills the module list that every lookup reads. FindModule,
 * ClassNameBy and InitWindow search it by code ignoring case, while IsStandardModule compares
 * against the lower-cased code. InitWindow sends each "property" item as a CMM_SETPROPERTY text
 * pair, and each recognised command through the ScriptCommands table with a text, number or empty
 * argument.
 */
#include "CmClasses.h"

#include "CmErrors.h"
#include "CmMessages.h"
#include "CmWindowAPI.h"
#include "CmXml.h"

#include <QFileInfo>

// The last eight entries are the same codes as BuiltInModuleCodes, but user_manager and right come
// in the other order.
const QStringList KnownModuleCodes = {QStringLiteral("client"),
                                      QStringLiteral("employee"),
                                      QStringLiteral("business_related_units"),
                                      QStringLiteral("our_company"),
                                      QStringLiteral("dictionary"),
                                      QStringLiteral("tax_manager"),
                                      QStringLiteral("tax_password"),
                                      QStringLiteral("consultation"),
                                      QStringLiteral("transfer"),
                                      QStringLiteral("change"),
                                      QStringLiteral("books"),
                                      QStringLiteral("material"),
                                      QStringLiteral("collect"),
                                      QStringLiteral("tax_detail"),
                                      QStringLiteral("license_deadline"),
                                      QStringLiteral("scope"),
                                      QStringLiteral("return_visit"),
                                      QStringLiteral("complaint"),
                                      QStringLiteral("complaint_process"),
                                      QStringLiteral("service_supervise"),
                                      QStringLiteral("contact_enterprise"),
                                      QStringLiteral("contact_employee"),
                                      QStringLiteral("modify_password"),
                                      QStringLiteral("user_manager"),
                                      QStringLiteral("right"),
                                      QStringLiteral("layoutsmith"),
                                      QStringLiteral("system_log"),
                                      QStringLiteral("help"),
                                      QStringLiteral("home"),
                                      QStringLiteral("about")};

const QStringList BuiltInModuleCodes = {QStringLiteral("modify_password"),
                                        QStringLiteral("right"),
                                        QStringLiteral("user_manager"),
                                        QStringLiteral("layoutsmith"),
                                        QStringLiteral("system_log"),
                                        QStringLiteral("help"),
                                        QStringLiteral("home"),
                                        QStringLiteral("about")};

namespace {

bool SameText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The command messages of a script and whether their argument is a text.
struct TScriptCommand {
    const char *Name;
    quint32 Message;
    enum { Text, Number, None } Argument;
};

// Names are matched against an item's Name ignoring case. A non-property item whose name matches
// none of these rows sends nothing. Text passes Param as the lParam text, Number parses Param as
// an integer, and None sends zeros.
constexpr TScriptCommand ScriptCommands[] = {
    {"adddetailtable", CMM_ADDDETAILTABLE, TScriptCommand::Text},
    {"loadclient", CMM_LOADCLIENT, TScriptCommand::Text},
    {"loadbru", CMM_LOADBRU, TScriptCommand::Text},
    {"loadourcompany", CMM_LOADOURCOMPANY, TScriptCommand::Text},
    {"loademployee", CMM_LOADEMPLOYEE, TScriptCommand::Text},
    {"loaddictionary", CMM_LOADDICTIONARY, TScriptCommand::Text},
    {"loaddictionarytypes", CMM_LOADDICTIONARYTYPES, TScriptCommand::None},
    {"addnode", CMM_ADDNODE, TScriptCommand::Text},
    {"showtree", CMM_SHOWTREE, TScriptCommand::Number},
    {"opentable", CMM_OPENTABLE, TScriptCommand::Number},
};

} // namespace

void TModuleManager::LoadInfo(const QString &fileName) {
    if (!QFileInfo::exists(fileName))
        return;
    // LoadFromFile raises on an unreadable file. Because the new list is only moved into
    // FModuleInfos at the end, the previous catalogue then stays as it was.
    TXmlDocument document;
    document.LoadFromFile(fileName);
    QList<TModuleInfo> modules;
    // A document without a root element leaves the list empty, so the catalogue is replaced by an
    // empty one.
    if (const TXmlNode *root = document.DocumentElement()) {
        // Every child of the root is taken as a module, whatever its tag, and every child of a
        // module is taken as a script item.
        for (int i = 0; i < root->ChildCount(); ++i) {
            const TXmlNode *node = root->Child(i);
            TModuleInfo info;
            // Codes are stored lower-cased so that IsStandardModule can compare exactly: "Client"
            // is kept as "client".
            info.Code = node->Attribute(QStringLiteral("Code")).toLower();
            info.ClassName = node->Attribute(QStringLiteral("ClassName"));
            info.Description = node->Attribute(QStringLiteral("Description"));
            for (int j = 0; j < node->ChildCount(); ++j) {
                const TXmlNode *item = node->Child(j);
                info.Properties.append({item->Attribute(QStringLiteral("Type")),
                                        item->Attribute(QStringLiteral("Name")),
                                        item->Attribute(QStringLiteral("Param")),
                                        item->Attribute(QStringLiteral("Description"))});
            }
            modules.append(std::move(info));
        }
    }
    // Pointers returned by FindModule point into the old list, and they stop being valid here or
    // in FreeModuleInfos.
    FModuleInfos = std::move(modules);
}

void TModuleManager::FreeModuleInfos() {
    FModuleInfos.clear();
}

bool TModuleManager::IsStandardModule(const QString &moduleCode) const {
    // The stored codes are already lower case, so lowering the argument is enough: "EMPLOYEE"
    // matches "employee".
    const QString code = moduleCode.toLower();
    for (const TModuleInfo &info : FModuleInfos) {
        if (info.Code == code)
            return true;
    }
    return false;
}

QString TModuleManager::ClassNameBy(const QString &moduleCode) const {
    const TModuleInfo *info = FindModule(moduleCode);
    return info ? info->ClassName : QString();
}

const TModuleInfo *TModuleManager::FindModule(const QString &moduleCode) const {
    for (const TModuleInfo &info : FModuleInfos) {
        if (SameText(info.Code, moduleCode))
            return &info;
    }
    return nullptr;
}

const TModuleInfo &TModuleManager::ModuleInfos(int index) const {
    // The range is checked before the access. For example, index 3 with three modules goes to
    // RaiseListIndexError.
    if (index < 0 || index >= FModuleInfos.size())
        RaiseListIndexError(index);
    return FModuleInfos.at(index);
}

void TModuleManager::InitWindow(QObject *window, const QString &moduleCode) const {
    const TModuleInfo *info = FindModule(moduleCode);
    if (info == nullptr || window == nullptr)
        return;
    // The script is copied: a window may reload the catalogue while it plays.
    const QList<TModulePropInfo> items = info->Properties;
    for (const TModulePropInfo &item : items) {
        // The continue below keeps a property item from also being matched as a command, even when
        // its Name equals a command name.
        if (SameText(item.Typ, QStringLiteral("property"))) {
            SendTextPairMessage(window, CMM_SETPROPERTY, item.Name, item.Param);
            continue;
        }
        for (const TScriptCommand &command : ScriptCommands) {
            if (!SameText(item.Name, QLatin1String(command.Name)))
                continue;
            switch (command.Argument) {
            case TScriptCommand::Text:
                SendTextMessage(window, command.Message, item.Param);
                break;
            case TScriptCommand::Number: {
                bool ok = false;
                // Param " 2 " trims to 2. A text that is not a number, such as "yes", sends 0.
                const int number = item.Param.trimmed().toInt(&ok);
                // The number passes through qintptr first, so a negative value such as -1 arrives
                // with all its bits set.
                SendWindowMessage(window, command.Message, ok ? quintptr(qintptr(number)) : 0, 0);
                break;
            }
            case TScriptCommand::None:
                SendWindowMessage(window, command.Message, 0, 0);
                break;
            }
            // Only the first matching command runs for each item.
            break;
        }
    }
}
