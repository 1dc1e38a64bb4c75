#pragma once

// The export of the layout designer library (libLayoutsmith.so). The client
// loads the library by name when its menu entry is chosen and unloads it
// afterwards, so nothing the library made outlives the call.
//
// No C++ exception leaves an export: what goes wrong is shown to the user as
// an error note.

#include <cstdint>

extern "C" {

// Shows the designer modally, owned by the host's window appHandle (0 for
// none). mainWindow is the handle of the client's main window, which shows the
// entry-dialog preview (0 for none). In user mode the modules' mapping files
// are listed and only captions, widths and order change. Returns the window's
// modal result (1 accepted, 0 closed).
int ShowLayoutsmith(std::uintptr_t appHandle, std::uintptr_t mainWindow, bool userMode);
// The same with a mapping file opened at once (empty or null for none).
int ShowLayoutsmithFile(std::uintptr_t appHandle, std::uintptr_t mainWindow, bool userMode,
                        const char16_t *mappingFile);

} // extern "C"

// The types of the exports, for hosts that resolve them by name.
using TShowLayoutsmith = int (*)(std::uintptr_t, std::uintptr_t, bool);
using TShowLayoutsmithFile = int (*)(std::uintptr_t, std::uintptr_t, bool, const char16_t *);
