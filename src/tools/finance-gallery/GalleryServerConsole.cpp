// Pictures of the server console: the settings changed and not yet saved, a
// backup and a restore with their files chosen, and the tray menu. The
// console shows the settings of the runnable folder's config.ini.
#include "Gallery.h"
#include "KButtons.h"
#include "KComboBox.h"
#include "KEdit.h"
#include "Main.h"
#include "SqliteDataEngine.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>

namespace {

// A function-local static, so every console picture shares one engine. It is built on the first
// call and lasts until the program ends, longer than any window made from it.
TSqliteEngine &GalleryEngine() {
    static TSqliteEngine engine;
    return engine;
}

TFrmMain *MakeConsole() {
    auto *window = new TFrmMain(GalleryEngine(), 4305);
    // Runs the form's creation step explicitly after construction, before any picture edits the
    // controls.
    window->FormCreate();
    return window;
}

// Ticks the backup or restore choice, then swaps the file chooser for one that ignores its
// arguments and returns the given file, then clicks Browse. The window thus goes through its own
// browse handling without opening a dialog.
void Choose(TFrmMain *window, bool backup, const QString &file) {
    (backup ? window->RbBackup : window->RbRestore)->setChecked(true);
    window->ChooseFile = [file](TMaintenanceOp, const QString &) { return file; };
    window->BtnBrowse->Click();
}

void RegisterServerConsolePictures() {
    TGallery::Add(QStringLiteral("Server-TFrmMain-settings-changed"),
                  QStringLiteral("服务器控制台：端口与数据库名称已修改，尚未保存"), [] {
                      TFrmMain *window = MakeConsole();
                      window->CbbPort->setCurrentIndex(1);
                      window->EdtDataBase->setText(QStringLiteral("finance2024"));
                      // Enabled by hand so the picture shows the unsaved state.
                      window->BtnSave->setEnabled(true);
                      return window;
                  });
    TGallery::Add(QStringLiteral("Server-TFrmMain-backup-chosen"),
                  QStringLiteral("服务器控制台：已选择备份文件"), [] {
                      TFrmMain *window = MakeConsole();
                      Choose(window, true, QStringLiteral("/var/backups/finance/2024-05-06.bak"));
                      return window;
                  });
    TGallery::Add(QStringLiteral("Server-TFrmMain-restore-chosen"),
                  QStringLiteral("服务器控制台：已选择要恢复的备份文件"), [] {
                      TFrmMain *window = MakeConsole();
                      Choose(window, false, QStringLiteral("/var/backups/finance/2024-05-01.bak"));
                      return window;
                  });
    TGallery::Add(QStringLiteral("Server-TFrmMain-tray-menu"),
                  QStringLiteral("服务器控制台：托盘菜单（窗口隐藏时）"), [] {
                      TFrmMain *console = MakeConsole();
                      // Prepares the tray menu the way it is prepared before it pops up.
                      console->PmTrayPopup();
                      QMenu *menu = console->PmTray;
                      // Detached from the console and made a top-level popup so that the menu
                      // alone is rendered.
                      menu->setParent(nullptr, Qt::Popup);
                      menu->setAttribute(Qt::WA_DeleteOnClose);
                      // The console is no longer the menu's parent, so nothing else would delete
                      // it. It is deleted when the closed menu is destroyed, and so it stays alive
                      // exactly as long as the picture.
                      QObject::connect(menu, &QObject::destroyed, [console] { delete console; });
                      menu->adjustSize();
                      return static_cast<QWidget *>(menu);
                  });
}

} // namespace

GALLERY_REGISTRATION(RegisterServerConsolePictures)
