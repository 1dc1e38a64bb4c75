// Pictures of the layout designer: full mode with the table settings, user
// mode with the modules' mapping files, a dictionary combo embedded in a
// cell, and the instructions window. They show mapping files of the runnable
// folder and are never saved.
#include "CmAPI.h"
#include "Gallery.h"
#include "HelpForm.h"
#include "KComboBox.h"
#include "KGrid.h"
#include "KTreeView.h"
#include "LayoutsmithForm.h"
#include "MappingDesigner.h"

#include <QTimer>

namespace {

TFrmLayoutsmith *MakeDesigner(bool userMode) {
    auto *window = new TFrmLayoutsmith(nullptr, 0, userMode);
    window->setWindowState(Qt::WindowNoState);
    window->resize(917, 523);
    window->TirAutoSave->stop();
    if (userMode) {
        TKTreeNode *node = window->TvLeft->FindNode(nullptr, QStringLiteral("Client.dm"));
        if (node != nullptr) {
            window->TvLeft->setCurrentItem(node);
            window->TvLeftClick(node);
        }
    } else {
        window->Open(window->DirProfiles() + QStringLiteral("Change.dm"));
        window->mniTablePropertyClick();
    }
    return window;
}

// Clicks the "Sort" cell of the third column, which embeds the dictionary combo.
void EmbedDictionaryCombo(QWidget *widget) {
    auto *window = static_cast<TFrmLayoutsmith *>(widget);
    TKGrid *grid = window->GrdFieldInfos;
    const QRect cell = grid->CellRect(grid->ColOf(designer::HdrSort), 3);
    if (cell.isEmpty())
        return;
    GalleryMouse::Press(grid->viewport(), cell.center().x(), cell.center().y());
    GalleryMouse::Release(grid->viewport(), cell.center().x(), cell.center().y());
}

void RegisterLayoutsmithPictures() {
    TGallery::Add(QStringLiteral("TFrmLayoutsmith-full"),
                  QStringLiteral("界面设计器 完整模式（显示表属性）"),
                  [] { return MakeDesigner(false); });
    TGallery::Add(QStringLiteral("TFrmLayoutsmith-user"), QStringLiteral("界面设计器 用户模式"),
                  [] { return MakeDesigner(true); });
    TGallery::Add(
        QStringLiteral("TFrmLayoutsmith-combo"), QStringLiteral("界面设计器 单元格中的字典类型"),
        [] { return MakeDesigner(false); }, &EmbedDictionaryCombo);
    TGallery::Add(QStringLiteral("TFrmHelp-help"), QStringLiteral("界面设计器 使用说明"),
                  [] { return new TFrmHelp; });
}

} // namespace

GALLERY_REGISTRATION(RegisterLayoutsmithPictures)
