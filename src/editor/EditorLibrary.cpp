// Exports of the data-entry editor library.
#include "CmErrors.h"
#include "EditorContainer.h"
#include "EditorExports.h"
#include "MBForm.h"
#include "messages/MessageWindow.h"

#include <QWidget>

// Gives the exports C linkage and default visibility, so hosts can resolve them by their plain
// names.
#define EDITOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs the dialog modally; errors are shown, never thrown across the boundary.
bool RunEditor(std::uintptr_t appHandle, TEditingInfo *info, bool preview) {
    // Stays false unless the container sets it through the pointer it gets in a non-preview run; a
    // preview passes null, so its answer is always false.
    bool result = false;
    RunShowingErrors(
        [&] {
            auto *window = new TFrmEditorContainer(WindowFromHandle(appHandle), info, preview,
                                                   preview ? nullptr : &result);
            // Qt frees the window once it closes, so nothing here deletes it after ExecModal
            // returns.
            window->setAttribute(Qt::WA_DeleteOnClose, true);
            ExecModal(window);
        },
        QStringLiteral("数据录入界面发生未知错误"));
    return result;
}

} // namespace

EDITOR_EXPORT bool ShowEditor(std::uintptr_t appHandle, TEditingInfo *lpEditingInfo) {
    if (lpEditingInfo == nullptr) {
        ShowErrorNote(QStringLiteral("lpEditingInfo 指针不存在"));
        return false;
    }
    // EditingPreview is a known operation but is refused here: previews are only reached through
    // EditorPreview.
    if (!IsEditingOperation(lpEditingInfo->Operation) ||
        lpEditingInfo->Operation == EditingPreview) {
        ShowErrorNote(QStringLiteral("未知的编辑操作：%1").arg(lpEditingInfo->Operation));
        return false;
    }
    return RunEditor(appHandle, lpEditingInfo, false);
}

EDITOR_EXPORT void EditorPreview(std::uintptr_t appHandle, const char16_t *mappingFile) {
    // Value-initialised, so every field except the two set below is zero or null.
    TEditingInfo info{};
    info.MappingFile = mappingFile;
    info.Operation = EditingPreview;
    RunEditor(appHandle, &info, true);
}
