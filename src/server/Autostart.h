#pragma once

// Starting the server with the desktop session: an XDG autostart entry of the
// user ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) named
// finance-server.desktop, whose Exec names the server program.

#include <QString>

enum class TRunMode { Write, Delete, Query };

// The entry's file.
QString AutostartFileName();

// Write: writes the entry (name, program), true when it was written. Delete:
// removes it, whether it was removed. Query: whether it exists, is not hidden
// and starts exactly this program (compared without regard to case). Every
// failure answers false and reports nothing.
bool RunAtStartup(TRunMode mode, const QString &name, const QString &program);
