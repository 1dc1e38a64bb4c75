// The designer's tree of mapping files, built from the module catalogue. The
// catalogue itself has no widgets; the tree it fills is a control, so this
// member is built with the controls.
#include "CmClasses.h"
#include "KTreeView.h"

void TModuleManager::BuildLayoutsmithTree(TKTreeView *tv) const {
    if (tv == nullptr)
        return;
    for (const TModuleInfo &module : FModuleInfos) {
        TKTreeNode *parent = nullptr;
        for (const TModulePropInfo &item : module.Properties) {
            const bool master =
                item.Name.compare(QLatin1String("mappingfile"), Qt::CaseInsensitive) == 0;
            const bool detail =
                item.Name.compare(QLatin1String("adddetailtable"), Qt::CaseInsensitive) == 0;
            if (!master && !detail)
                continue;
            TKNodeInfo info;
            info.Code = item.Param;
            info.Text = item.Description;
            TKTreeNode *node = tv->Add(master ? nullptr : parent, item.Description, info);
            if (master)
                parent = node;
        }
    }
}
