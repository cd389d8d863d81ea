// The context menu of edits inside the system's windows: a skinned popup
// menu ("VYNCCEditContextMenu", Mirel class "#vyncc#edit context menu")
// with the editing commands that apply, in Portuguese. A chosen item sends
// its message (WM_UNDO, WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR) to the edit.
#pragma once

#include <windows.h>

#include "ui/menu_record.h"

constexpr char kEditContextMenuName[] = "VYNCCEditContextMenu";
constexpr char kEditContextMenuClass[] = "#vyncc#edit context menu";
constexpr LONG kEditContextMenuWidth = 300;

// Adds the items for the edit's state to the record: "Desfazer" when the
// edit can undo, "Copiar" and "Recortar" with a selection, "Colar" when the
// clipboard holds text, "Limpar" with a selection, with their separators.
void VYNFillEditContextMenu(HWND edit, VMENUWINDOW* record);

// Shows the menu at the cursor and runs it until it closes (the edit's
// thread). Answers the message sent, -1 when none was chosen.
LONG VYNEditContextMenu(HWND edit);
