// Popup menu windows: the "VYNCC Menu Window" class, its owner-drawn item
// list, layout on the monitor, hot items and hover, closing, and tracking
// (the modal loop that returns the chosen command).
//
// A menu window holds three children: the up scroll button (4001), the
// item list (3001, a list box whose item data are the record's items) and
// the down scroll button (4002). The window keeps its record in the
// property "VMENUWINDOW"; the list box carries the choice back in
// "VMENUCOMMAND", "VMENUINDEX" and "VMENUCOMMANDDATA".
//
// Threads: everything runs on the thread that tracks the menu, which owns
// the window; the modal loop dispatches all of that thread's messages.
// Page events go through the page event delivery (ui/page_events.h).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "ui/menu_record.h"

constexpr char kMenuWindowClassName[] = "VYNCC Menu Window";
constexpr char kPropMenuRecord[] = "VMENUWINDOW";
constexpr char kPropMenuContent[] = "VMENUCONTENT";
constexpr char kPropMenuCommand[] = "VMENUCOMMAND";
constexpr char kPropMenuCommandData[] = "VMENUCOMMANDDATA";
constexpr char kPropMenuIndex[] = "VMENUINDEX";
constexpr char kPropMenuTarget[] = "VMENUTARGET";
constexpr char kPropMainMenu[] = "VMAINMENU";
constexpr char kPropMenuBar[] = "MMENU";
constexpr char kPropIgnoreHidePopupMenu[] = "IGNOREHIDEPOPUPMENU";
// The item an edit-field item's edit box belongs to ("MENUEDITBOX" and
// "MENUEDITBOXHASDATA" of ui/window_operations.h mark the box itself).
constexpr char kPropMenuItem[] = "VMENUITEM";
constexpr int kMenuListId = 3001;
constexpr int kMenuUpButtonId = 4001;
constexpr int kMenuDownButtonId = 4002;
constexpr UINT_PTR kMenuHoverTimerId = 40;
// Timer of a menu window with scroll buttons: a pointer resting on one of
// them scrolls the items.
constexpr UINT_PTR kMenuScrollTimerId = 41;
constexpr UINT kMenuScrollInterval = 100;

// How the menu layer reaches the script objects of menus (the script layer
// installs it). makeMenuObject answers the record's VYNMenu object with one
// reference for the caller (null when it has none); menuOfObject answers the
// record behind a VYNMenu object value, or null. Called on the menu's thread.
struct MenuScriptHooks {
  void* context = nullptr;
  IDispatch* (*makeMenuObject)(void* context, VMENUWINDOW* record) = nullptr;
  VMENUWINDOW* (*menuOfObject)(void* context, const VARIANT* value) = nullptr;
  // The script object of a container (one reference), or null.
  IDispatch* (*makeContainerObject)(void* context, const ContainerPointer& container) = nullptr;
};
void SetMenuScriptHooks(const MenuScriptHooks& hooks);

// How a menu fires its events on a page element: a menu tracked with an
// element (the callback object of Track) tells that element instead of
// calling page functions. fire fires the named event on the element with
// a new event object carrying the attribute (value is consumed) and puts
// the event's return value in result; false when nothing was fired.
// Installed by start-up; called on the menu's (the page's) thread.
struct MenuElementHooks {
  void* context = nullptr;
  bool (*fire)(void* context, IDispatch* element, const char* eventName, const char* attribute, VARIANT* value,
               VARIANT* result) = nullptr;
};
// Answers the previous hooks.
MenuElementHooks SetMenuElementHooks(const MenuElementHooks& hooks);

// Registers / unregisters the window class. 1 when registered (or it was).
int RegisterMenuWindowClass();
void UnregisterMenuWindowClass();

// Makes the (hidden) menu window of a record; null on failure.
HWND MenuCreateWindow(VMENUWINDOW* record);
// Shows the window topmost without activating it, or hides it. 1.
int VYNMenuShowWindow(VMENUWINDOW* record, BOOL show);
// Lists an item in the window's list box at an index (-1: the end),
// measured. 1, or 0 without a list box.
int VYNMenuListAddItem(VMENUWINDOW* record, VYNMenuItem* item, LONG index = -1);
// Measures the items, sizes and places the window on the monitor. 1.
int VYNMenuLayoutWindow(VMENUWINDOW* record);
// Makes an item hot (keys skip unselectable items). See the .cpp.
int VYNMenuSelectItem(HWND listBox, LONG index, UINT key);
// Closes the record's window and passes its result to the parent menu.
int VYNMenuCloseWindow(VMENUWINDOW* record);
// Hides the process's current popup menu unless the asking window's
// top-level window carries "IGNOREHIDEPOPUPMENU". 1 when handled.
int VYNHidePopupMenu(HWND askingWindow);
// The process's current popup menu window, or null.
HWND VYNCurrentPopupMenu();
// The record behind a menu window or its list box (validated), or null.
VMENUWINDOW* MenuRecordOfWindow(HWND window);

// Tracks a menu: x and y in screen pixels (-1, -1: the cursor), target the
// window that receives commands (-1 for none), placement and option words;
// calculatearea stores a result object in result through the script hooks'
// return-object maker. An element, when given, becomes the menu's callback
// object (one reference kept): from then on every event of the menu (and of
// its sub-menus) is fired as that element's "oncontextmenu" event with
// "VYNEventData" = [event name, arguments...], and the event's return value
// is the answer. Answers the chosen command, -1 when none.
LONG TrackMenu(VMENUWINDOW* record, LONG x, LONG y, HWND target, DWORD placement, DWORD options,
               VARIANT* result, IDispatch* element = nullptr);
// Acts on an item of a menu's list (opens its sub-menu or delivers its
// command). 1 when the list still belongs to a valid record.
int MenuActivateItem(HWND listBox, LONG index, HWND target);

// The area of the last calculatearea track of the record.
bool MenuLastArea(const VMENUWINDOW* record, MenuArea* out);

// Paints one item of the list (WM_DRAWITEM). 1 when drawn.
int MenuPaint(HWND menuWindow, const DRAWITEMSTRUCT* draw);
// Whether the menu reaches the container of its target (or owner) window.
bool MenuHasTarget(VMENUWINDOW* record);
// Measures an item (WM_MEASUREITEM). 1.
int VYNMenuMeasureItem(HWND menuWindow, MEASUREITEMSTRUCT* measure);
