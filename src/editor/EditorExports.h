#pragma once

// The exports of the data-entry editor library (libeditor.so).
//
// No C++ exception leaves an export: what goes wrong is shown to the user as
// an error note, and ShowEditor answers false.

#include "CmEditing.h"

#include <cstdint>

extern "C" {

// Shows the data-entry dialog for the caller's record, owned by the host's
// application window. True only when the user left the dialog through a save
// that succeeded. A null record shows "lpEditingInfo 指针不存在"; an unknown
// operation is refused with an error note. After each successful insert the
// new key reaches the caller through the record's SetRecordId.
bool ShowEditor(std::uintptr_t appHandle, TEditingInfo *lpEditingInfo);
// Shows the dialog of a mapping file as a preview: nothing is read from or
// written to the server.
void EditorPreview(std::uintptr_t appHandle, const char16_t *mappingFile);

} // extern "C"
