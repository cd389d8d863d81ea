// The context menu of edits inside the system's windows.
#include "ui/edit_context_menu.h"

#include <richedit.h>

#include "ui/menu_window.h"

namespace {

// Builds the popup menu for an edit from its current state and runs it. Filling asks the edit for
// its selection and undo state and the clipboard for text, and stores a window message as each
// command. VYNEditContextMenu owns the record from creation to deletion.
void AddCommand(VMENUWINDOW* record, const char* label, UINT message) {
  MenuItemSpec entry;
  entry.label = label;
  entry.command = static_cast<LONG>(message);
  VYNMenuAddItem(record, kMenuItemCommandIsMessage, entry);
}

}  // namespace

void VYNFillEditContextMenu(HWND edit, VMENUWINDOW* record) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Equal ends mean a bare caret, with nothing to copy, cut or clear.
  const bool selection = start != end;
  if (SendMessageA(edit, EM_CANUNDO, 0, 0)) {
    AddCommand(record, "Desfazer", WM_UNDO);
    VYNMenuAddSeparator(record, 0x40000000, "");
  }
  if (selection) {
    AddCommand(record, "Copiar", WM_COPY);
    AddCommand(record, "Recortar", WM_CUT);
    VYNMenuAddSeparator(record, 0x40000000, "");
  }
  if (IsClipboardFormatAvailable(CF_TEXT)) AddCommand(record, "Colar", WM_PASTE);
  if (selection) AddCommand(record, "Limpar", WM_CLEAR);
  // Added unconditionally, so even a menu without commands holds one separator.
  VYNMenuAddSeparator(record, 0x40000000, "");
}

LONG VYNEditContextMenu(HWND edit) {
  auto* record = new VMENUWINDOW(kEditContextMenuName, kEditContextMenuClass, edit, 0, 0);
  VYNFillEditContextMenu(edit, record);
  record->widthRequest = kEditContextMenuWidth;
  const LONG command = TrackMenu(record, -1, -1, edit, 0, kTrackVisible, nullptr);
  VMENUWINDOW::Delete(record);
  return command;
}
