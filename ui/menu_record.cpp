// Popup menu records and their item lists.
#include "ui/menu_record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/macro_table.h"
#include "runtime/text.h"
#include "runtime/window_messages.h"
#include "ui/menu_bar.h"
#include "ui/menu_window.h"
#include "ui/textout.h"

namespace {

volatile LONG g_lastItemId = 0;

// The target must hold kMenuNameSize + 1 bytes, as both name fields do: a 300-character name is
// cut to 260 and its zero goes to index 260. A null name becomes an empty text.
void CopyName(char* to, const char* from) {
  if (!from) from = "";
  size_t length = strlen(from);
  if (length > kMenuNameSize) length = kMenuNameSize;
  memcpy(to, from, length);
  to[length] = 0;
}

bool IsSeparatorItem(const VYNMenuItem* item) {
  return (item->flags & (kMenuItemSeparator | kMenuItemTitleSeparator)) != 0;
}

// Takes an item out of the list box of the menu's window, when listed.
void UnlistItem(VMENUWINDOW* record, size_t index) {
  HWND list = record->menuWindow ? GetDlgItem(record->menuWindow, kMenuListId) : nullptr;
  if (list) SendMessageA(list, LB_DELETESTRING, index, 0);
}

// The order matters: the list row carries the item's pointer as its data, so the row goes first,
// then the item is freed through items[index], and the vector entry goes last.
void RemoveItemAt(VMENUWINDOW* record, size_t index) {
  UnlistItem(record, index);
  VYNMenuItemDelete(record->items[index]);
  record->items.erase(record->items.begin() + static_cast<ptrdiff_t>(index));
}

}  // namespace

VMENUWINDOW::VMENUWINDOW(const char* menuName, const char* menuClass, HWND owner, LONG width,
                         LONG height)
    : TaggedRecord(kVMENUWINDOWTag) {
  CopyName(name, menuName);
  CopyName(className, menuClass);
  ownerWindow = owner;
  widthRequest = width;
  heightRequest = height;
  VYNBASESKIN::CreateShared(&skin);
}

VMENUWINDOW::~VMENUWINDOW() {
  // VYNMenuReset hides the window, and hiding a shown window closes it, which clears menuWindow
  // and takes the record property away. The handle is kept here so that a window never shown,
  // which still carries the property, can be destroyed below.
  HWND window = menuWindow;
  VYNMenuReset(this);
  // The window (shown, or closed and waiting for its destruction) must not
  // reach the record any more.
  if (window && IsWindow(window) && GetPropA(window, kPropMenuRecord) == this) {
    RemovePropA(window, kPropMenuRecord);
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(window);
    } else {
      PostMessageA(window, CMSG_DESTROYWND, 0, 0);
    }
  }
  menuWindow = nullptr;
  if (callback) callback->Release();
  callback = nullptr;
  MemFree(resultText);
  MemFree(resultTag);
  // Sub-menus opened from this one forget it.
  if (IsMenuRecord(openSubMenu) && openSubMenu->parentMenu == this) openSubMenu->parentMenu = nullptr;
  if (IsMenuRecord(parentMenu) && parentMenu->openSubMenu == this) parentMenu->openSubMenu = nullptr;
  VYNMainMenuForgetRecord(this);
  skin.Release();
  MarkDying();
}

void VMENUWINDOW::Delete(VMENUWINDOW* record) {
  if (!IsMenuRecord(record)) return;
  delete record;
}

bool IsMenuRecord(const void* record) { return IsValidRecordOf<VMENUWINDOW>(record, kVMENUWINDOWTag); }

LONG VYNMenuParseItemIcon(const char* options) {
  const char* after = options ? StrFindToken(options, "icon", 1) : nullptr;
  if (!after || (*after != '=' && *after != ':')) return -1;
  char* end = nullptr;
  // From "icon=12" the number 12 is read and whatever follows it is ignored. No digits, a negative
  // number or one above 4096 give -1; an overflowing number stops at strtol's maximum and fails
  // the same test.
  long cell = strtol(after + 1, &end, 10);
  if (end == after + 1 || cell < 0 || cell > 4096) return -1;
  return static_cast<LONG>(cell);
}

DWORD VYNMenuParseItemFlags(const char* options) {
  static const struct {
    const char* word;
    DWORD flag;
  } kWords[] = {
      {"unselectable", kMenuItemUnselectable},
      {"disabled", kMenuItemDisabled},
      {"bold", kMenuItemBold},
      {"title-separator", kMenuItemTitleSeparator},
      {"sub-menu", kMenuItemSubMenu},
      {"edit-field", kMenuItemEditField},
      {"color-item", kMenuItemColor},
      {"callback", kMenuItemCallback},
      {"ascending", kMenuItemAscending},
      {"descending", kMenuItemDescending},
      {"checked", kMenuItemChecked},
      {"large-icon", kMenuItemLargeIcon},
      {"no-icon-area", kMenuItemNoIconArea},
      {"title-description", kMenuItemTitleDescription},
      {"no-mark-area", kMenuItemNoMarkArea},
      {"no-margins", kMenuItemNoMargins},
  };
  // "bold, checked" gives 0x4 | 0x8000 = 0x8004. No word sets kMenuItemSeparator or
  // kMenuItemCommandIsMessage; those come from the caller of VYNMenuAddItem.
  DWORD flags = 0;
  if (!options || !*options) return 0;
  for (const auto& entry : kWords) {
    if (StrFindToken(options, entry.word, 1)) flags |= entry.flag;
  }
  // When both words are present descending wins: 0x6000 becomes 0x4000.
  if (flags & kMenuItemDescending) flags &= ~kMenuItemAscending;
  return flags;
}

void VYNMenuParseMenuOptions(VMENUWINDOW* record, const char* options) {
  if (!IsMenuRecord(record) || !options) return;
  if (StrFindToken(options, "shadow", 1)) record->shadow = 1;
  if (StrFindToken(options, "ignoreautohide", 1)) record->ignoreAutoHide = 1;
}

LONG VYNMenuNewItemId() { return InterlockedIncrement(&g_lastItemId); }

// Neither the list row nor the pointer in record->items is touched here, so the caller has to
// remove both, as RemoveItemAt and VYNMenuReset do.
void VYNMenuItemDelete(VYNMenuItem* item) {
  if (!item) return;
  if (item->editBox && IsWindow(item->editBox)) {
    if (GetWindowThreadProcessId(item->editBox, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(item->editBox);
    } else {
      PostMessageA(item->editBox, CMSG_DESTROYWND, 0, 0);
    }
  }
  if (item->callback) item->callback->Release();
  item->image.Release();
  TextOutLayout::Delete(item->labelLayout);
  MemFree(item->label);
  MemFree(item->tag);
  MemFree(item->script);
  delete item;
}

int VYNMenuAddItem(VMENUWINDOW* record, DWORD flags, const MenuItemSpec& entry) {
  if (!IsMenuRecord(record)) return 0;
  // Later tests look at the derived bits: a title separator 0x20 becomes 0x25, and a disabled item
  // 0x2 becomes 0x3.
  if (flags & kMenuItemTitleSeparator) flags |= kMenuItemUnselectable | kMenuItemBold;
  if (flags & (kMenuItemDisabled | kMenuItemSeparator)) flags |= kMenuItemUnselectable;
  auto* item = new VYNMenuItem;
  item->flags = flags;
  item->command = entry.command;
  item->data = entry.data;
  item->subMenu = entry.subMenu;
  item->imageIndex = entry.imageIndex >= 0 ? entry.imageIndex : -1;
  if (entry.image && entry.image->Get() && entry.image->Get()->handle) {
    item->image.Assign(*entry.image);
    const LONG imageWidth = item->image->width, imageHeight = item->image->height;
    // A 64 x 16 image without sizes gets cells 16 high and 16 wide; a height of 32 asked for it is
    // cut to 16. The height is set first because the default width is taken from it.
    item->imageCellHeight = entry.imageCellHeight > 0 ? std::min(entry.imageCellHeight, imageHeight) : imageHeight;
    item->imageCellWidth = entry.imageCellWidth > 0 ? std::min(entry.imageCellWidth, imageWidth)
                                                   : std::min(item->imageCellHeight, imageWidth);
    // An image without a cell named shows its first cell.
    if (item->imageIndex < 0) item->imageIndex = 0;
  }
  if (entry.callback) {
    item->callback = entry.callback;
    item->callback->AddRef();
  }
  // The label's macros are expanded ("%applicationname%" shows the name).
  item->label = ExpandMacros(StrDuplicate(entry.label ? entry.label : "", 0), nullptr, nullptr, kMacroExpandGrow);
  if (entry.tag && *entry.tag) item->tag = StrDuplicate(entry.tag, 0);
  if (entry.script) item->script = StrDuplicate(entry.script, 0);
  size_t position = record->items.size();
  // A position from 0 to size - 1 puts the item before that entry; a negative one, or one past the
  // end such as the default 0x40000000, appends it.
  if (entry.position >= 0 && static_cast<size_t>(entry.position) < position) position = static_cast<size_t>(entry.position);
  record->items.insert(record->items.begin() + static_cast<ptrdiff_t>(position), item);
  if (record->menuWindow && IsWindow(record->menuWindow)) {
    if (GetDlgItem(record->menuWindow, kMenuListId)) {
      VYNMenuListAddItem(record, item, static_cast<LONG>(position));
      VYNMenuLayoutWindow(record);
    }
  }
  return 1;
}

int VYNMenuAddSeparator(VMENUWINDOW* record, LONG position, const char* text) {
  MenuItemSpec entry;
  entry.label = text;
  entry.position = position;
  return VYNMenuAddItem(record, kMenuItemSeparator, entry);
}

int VYNMenuAppendItemText(VMENUWINDOW* record, const char* label, LONG command) {
  MenuItemSpec entry;
  entry.label = label;
  entry.command = command;
  return VYNMenuAddItem(record, 0, entry);
}

int VYNMenuReset(VMENUWINDOW* record) {
  if (!IsMenuRecord(record)) return 0;
  if (record->menuWindow && IsWindow(record->menuWindow)) {
    // Hiding comes before the items are freed, because closing the menu reads the chosen item's
    // tag and data from them. A list that is still found afterwards is emptied first, since its
    // rows point at the items.
    VYNMenuShowWindow(record, FALSE);
    HWND list = GetDlgItem(record->menuWindow, kMenuListId);
    if (list) SendMessageA(list, LB_RESETCONTENT, 0, 0);
  }
  for (VYNMenuItem* item : record->items) VYNMenuItemDelete(item);
  record->items.clear();
  record->hotIndex = -1;
  return 1;
}

int VYNMenuNormalizeSeparators(VMENUWINDOW* record) {
  if (!IsMenuRecord(record)) return 0;
  // After a removal i stays, so the new neighbours are compared too. With A, separator, title,
  // separator, B: at i = 2 the first separator goes, at i = 2 again the second one goes, and A,
  // title, B remain. Of two titles the later one goes.
  for (size_t i = 1; i < record->items.size();) {
    VYNMenuItem* before = record->items[i - 1];
    VYNMenuItem* item = record->items[i];
    if (IsSeparatorItem(before) && IsSeparatorItem(item)) {
      // The plain separator of the pair goes: the earlier one before a title.
      if ((item->flags & kMenuItemTitleSeparator) && !(before->flags & kMenuItemTitleSeparator)) {
        RemoveItemAt(record, i - 1);
      } else {
        RemoveItemAt(record, i);
      }
      continue;
    }
    ++i;
  }
  // The loop left no two separators side by side, so one removal at each end is enough. Titles
  // stay, even at the ends. A menu of one plain separator is empty after this step, hence the
  // second test for empty below.
  if (!record->items.empty() && (record->items.back()->flags & kMenuItemSeparator)) {
    RemoveItemAt(record, record->items.size() - 1);
  }
  if (!record->items.empty() && (record->items.front()->flags & kMenuItemSeparator)) RemoveItemAt(record, 0);
  return 1;
}
