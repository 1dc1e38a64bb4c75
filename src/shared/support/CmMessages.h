#pragma once

// The system's own window messages and the platform messages it uses. Texts
// passed as parameters are zero-terminated UTF-16 (const char16_t *), valid for
// the duration of the call.

#include "messages/WindowMessage.h"

#include <QtGlobal>

// Entry controls: show a value (lParam text; check box: 0 or non-zero).
constexpr quint32 CMM_SETVALUE = 45156;
// Entry controls: copy the value into a buffer; the reply is the length copied.
constexpr quint32 CMM_GETVALUE = 45157;
// Rights window -> client main window: open the editor (lParam: editing info).
constexpr quint32 CMM_OPENEDITOR = 45161;
// Any -> combo box: add an item (lParam: reference to an item info).
constexpr quint32 CMM_ADDITEM = 45172;
// Combo box -> owner: a new dictionary item (wParam: combo handle).
constexpr quint32 CMM_NEWDICTITEM = 45173;
// Grid -> owner on the Delete key (wParam: row, lParam: grid name).
constexpr quint32 CMM_DELETEROW = 45174;
// Data-entry dialog -> entry control: reset the value.
constexpr quint32 CMM_CLEARVALUE = 45182;
// Module script -> window: set a published property (wParam name, lParam value).
constexpr quint32 CMM_SETPROPERTY = 45185;
// Module script -> list window: build the category trees (lParam: root node text).
constexpr quint32 CMM_LOADCLIENT = 45187;
constexpr quint32 CMM_LOADBRU = 45188;
constexpr quint32 CMM_LOADOURCOMPANY = 45189;
constexpr quint32 CMM_LOADEMPLOYEE = 45190;
// Module script -> list window: dictionary tree of a type (lParam: type code).
constexpr quint32 CMM_LOADDICTIONARY = 45191;
// Module script -> single-table list window: tree of dictionary types.
constexpr quint32 CMM_LOADDICTIONARYTYPES = 45192;
// Module script -> master-detail list window: add a detail table (lParam: file).
constexpr quint32 CMM_ADDDETAILTABLE = 45193;
// Layout designer -> client main window: preview the editor (lParam: file).
constexpr quint32 CMM_PREVIEWEDITOR = 45195;
// Mapping designer -> edit: wParam 1 makes the value required.
constexpr quint32 CMM_SETREQUIRED = 45196;
// Mapping designer -> entry control: 1 valid, 0 missing required value.
constexpr quint32 CMM_CHECKVALUE = 45197;
// Date picker -> owner: notification code in the high word of a WM_COMMAND wParam.
constexpr quint32 CMM_VALUECHANGED = 45198;
// Message box with the error icon -> the active window (lParam: the text).
constexpr quint32 CMM_ERRORSHOWN = 45199;
// Module script -> list window: add a top-level node (lParam: caption#code).
constexpr quint32 CMM_ADDNODE = 45200;
// Module script -> single-table list window: open the table.
constexpr quint32 CMM_OPENTABLE = 45201;
// Module script -> single-table list window: show (non-zero) or hide the tree.
constexpr quint32 CMM_SHOWTREE = 45202;

// First and last number of the system's own messages.
constexpr quint32 CMM_FIRST = 45156;
constexpr quint32 CMM_LAST = 45202;

// Key codes the key helpers speak of.
constexpr int VK_RETURN = 13;
constexpr int VK_PRIOR = 33; // Page Up
constexpr int VK_NEXT = 34;  // Page Down
constexpr int VK_DELETE = 46;
