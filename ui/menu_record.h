// Popup menu records (VMENUWINDOW) and their items (VYNMenuItem).
//
// A menu record is made with its script object (or by native code that
// shows a menu) and lives until it is destroyed explicitly; its window (the
// "VYNCC Menu Window", ui/menu_window.h) comes and goes with each track. The
// record owns its items; an item that opens a sub-menu refers to the
// sub-menu's record, which belongs to its own creator and is checked by its
// tag before every use.
//
// Threads: a record is used on the thread of the page (or native caller)
// that made it, which is also the thread of its window. Item edit boxes of
// another thread are destroyed by posting to them.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "runtime/heap.h"
#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "ui/window_object.h"

constexpr char kVMENUWINDOWTag[] = "+VMENUWINDOW";
constexpr size_t kMenuNameSize = 260;

// Item option flags.
constexpr DWORD kMenuItemUnselectable = 0x1;
constexpr DWORD kMenuItemDisabled = 0x2;
constexpr DWORD kMenuItemBold = 0x4;
constexpr DWORD kMenuItemSeparator = 0x10;
constexpr DWORD kMenuItemTitleSeparator = 0x20;
constexpr DWORD kMenuItemSubMenu = 0x40;
constexpr DWORD kMenuItemEditField = 0x80;
constexpr DWORD kMenuItemColor = 0x100;
constexpr DWORD kMenuItemCallback = 0x200;
constexpr DWORD kMenuItemAscending = 0x2000;
constexpr DWORD kMenuItemDescending = 0x4000;
constexpr DWORD kMenuItemChecked = 0x8000;
constexpr DWORD kMenuItemLargeIcon = 0x10000;
constexpr DWORD kMenuItemNoIconArea = 0x80000;
constexpr DWORD kMenuItemTitleDescription = 0x100000;
constexpr DWORD kMenuItemNoMarkArea = 0x200000;
constexpr DWORD kMenuItemNoMargins = 0x400000;
// The command is sent as a window message number of its own.
constexpr DWORD kMenuItemCommandIsMessage = 0x40000000;

// Track options.
constexpr DWORD kTrackTakeFocus = 0x1;
constexpr DWORD kTrackCalculateArea = 0x2;
constexpr DWORD kTrackNoModal = 0x4;
constexpr DWORD kTrackVisible = 0x8;
// Placement bit: open upwards.
constexpr DWORD kTrackPlaceUpward = 0x2;

// End reasons of the modal loop.
constexpr LONG kMenuEndOutsideClick = 1;
constexpr LONG kMenuEndEscape = 2;
constexpr LONG kMenuEndHidden = 4;
constexpr LONG kMenuEndLeftArrow = 0x10;

// Opening directions.
constexpr DWORD kMenuOpenLeft = 1;
constexpr DWORD kMenuOpenUp = 2;
constexpr DWORD kMenuOpenRight = 4;
constexpr DWORD kMenuOpenDown = 8;

// Calculatearea results: the placed position and the window rectangle.
struct MenuArea {
  LONG mouseX = 0, mouseY = 0;
  LONG left = 0, top = 0, width = 0, height = 0;
  BOOL arrows = FALSE;
  DWORD alignment = 0;
};
struct VMENUWINDOW;
struct TextOutLayout;

struct VYNMenuItem {
  HWND editBox = nullptr;
  IDispatch* callback = nullptr;  // one reference
  LONG data = -1;
  LONG command = 0;
  VMENUWINDOW* subMenu = nullptr;  // sub-menu items; checked by tag before use
  DWORD flags = 0;
  UINT cachedState = 0;
  // The label as the rich-text renderer laid it out for the item's last
  // drawing (its links answer the pointer); owned, null until drawn. Laid
  // out again when the item's state or colour changes.
  TextOutLayout* labelLayout = nullptr;
  DWORD labelColor = 0;
  LONG labelWidth = 0;
  LONG imageIndex = -1;
  // The item's own image (an image list the page handed over): its icon is
  // cell imageIndex of it; without one the icon comes from the menu skin's
  // strip. Shared, so the page may drop its object while the menu shows.
  LockedSharedPointer<GdiObjectRecord> image;
  LONG imageCellWidth = 16;
  LONG imageCellHeight = 16;
  char* label = nullptr;   // MemAlloc text, never null once added
  char* tag = nullptr;     // MemAlloc text or null
  char* script = nullptr;  // MemAlloc text or null

  bool Selectable() const {
    return !(flags & (kMenuItemUnselectable | kMenuItemDisabled | kMenuItemSeparator | kMenuItemTitleSeparator));
  }
  bool OpensSubMenu() const { return (flags & (kMenuItemSubMenu | kMenuItemCallback)) != 0; }
};

struct VMENUWINDOW : TaggedRecord {
  char name[kMenuNameSize + 1] = {};
  char className[kMenuNameSize + 1] = {};
  HWND ownerWindow = nullptr;      // window of the page that made the menu
  HWND targetWindow = nullptr;     // receives commands; anchor of the target container
  HWND menuWindow = nullptr;       // while it exists
  HWND ownerMenuWindow = nullptr;  // window of the menu that opened this one
  HWND eventWindow = nullptr;      // overrides the page that gets events
  LONG result = -1;
  char* resultText = nullptr;      // MemAlloc
  char* resultTag = nullptr;       // MemAlloc
  LONG resultData = -1;
  VMENUWINDOW* openSubMenu = nullptr;
  VMENUWINDOW* parentMenu = nullptr;
  std::vector<VYNMenuItem*> items;
  SkinPointer skin;
  UINT_PTR hoverTimer = 0;
  LONG parentSelection = -1;
  LONG widthRequest = 0;
  LONG heightRequest = 0;
  LONG itemWidth = 0;
  LONG arrowThreshold = 0;
  LONG hotIndex = -1;
  LONG hotStamp = -1;
  LONG flipped = 0;
  LONG scrollMode = 0;
  LONG ignoreAutoHide = 0;
  LONG shadow = 0;
  IDispatch* callback = nullptr;   // one reference
  IDispatch* scriptObject = nullptr;  // the VYNMenu object (no reference; it owns the record)
  RECT windowRect = {};
  RECT contentRect = {};
  RECT parentItemRect = {};
  POINT position = {};
  POINT requested = {};
  DWORD placement = 0;
  DWORD options = 0;
  DWORD alignment = 0;
  LONG endReason = 0;
  LONG tracked = 0;
  LONG busy = 0;
  LONG pressed = 0;
  LONG justOpened = 0;
  LONG subMenuOpenState = 0;
  LONG pageSupplied = 0;
  POINT subMenuOpenPoint = {};
  POINT lastMouse = {-1, -1};
  DWORD lastCommandTick = 0;
  MenuArea lastArea;  // of the last calculatearea track

  // Tag, texts (at most 260 characters each), owner, sizes, an empty skin.
  VMENUWINDOW(const char* name, const char* className, HWND owner, LONG width, LONG height);
  ~VMENUWINDOW();
  VMENUWINDOW(const VMENUWINDOW&) = delete;
  VMENUWINDOW& operator=(const VMENUWINDOW&) = delete;

  // Destroys and frees a record made with new.
  static void Delete(VMENUWINDOW* record);
};

// Whether a pointer (from script, a window property or another record) is a
// live menu record.
bool IsMenuRecord(const void* record);

// Option words of an options text (words separated by blanks, commas or
// semicolons, exact case).
DWORD VYNMenuParseItemFlags(const char* options);
// The icon an options text names: "icon=N" (or "icon:N") is cell N of the
// menu skin's image strip; -1 when none is named.
LONG VYNMenuParseItemIcon(const char* options);
// Menu options of creation: "shadow" and "ignoreautohide".
void VYNMenuParseMenuOptions(VMENUWINDOW* record, const char* options);

// What an added item carries. Texts are copied.
struct MenuItemSpec {
  LONG command = 0;
  const char* label = nullptr;
  const char* script = nullptr;
  const char* tag = nullptr;
  LONG data = -1;
  LONG position = 0x40000000;  // the end
  IDispatch* callback = nullptr;
  VMENUWINDOW* subMenu = nullptr;
  LONG imageIndex = -1;  // icon cell of the item's image, else of the menu skin's strip
  // The item's own image and its cell size (-1: the bitmap's height, square
  // cells); none leaves the icon to the skin's strip.
  const LockedSharedPointer<GdiObjectRecord>* image = nullptr;
  LONG imageCellWidth = -1;
  LONG imageCellHeight = -1;
};
// Adds an item (separator, unselectable and bold rules applied). When the
// menu's window exists the item is listed in it and the window laid out
// again. Answers 1, 0 for an invalid record.
int VYNMenuAddItem(VMENUWINDOW* record, DWORD flags, const MenuItemSpec& entry);
int VYNMenuAddSeparator(VMENUWINDOW* record, LONG position, const char* text);
int VYNMenuAppendItemText(VMENUWINDOW* record, const char* label, LONG command);
// Hides the window and removes every item.
int VYNMenuReset(VMENUWINDOW* record);
// Removes doubled separators and separators at the start and the end.
int VYNMenuNormalizeSeparators(VMENUWINDOW* record);
// A new process-wide item id (first 1).
LONG VYNMenuNewItemId();
// Frees an item and what it owns (not the sub-menu record).
void VYNMenuItemDelete(VYNMenuItem* item);
