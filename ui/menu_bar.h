// Main menu bars: a tab control marked "VMAINMENU" whose tabs open popup
// menus.
//
// A click on a tab reaches the tab control's parent as NM_CLICK;
// MainMenuTabClick turns it into CMSG_SHOWPOPUPMENU (tab index, tab control)
// posted to that parent, or hides the popup when the click was on the tab
// whose menu is open. The parent's window procedure answers the posted
// message with VYNMainMenuShowPopup, which selects the tab, tells the page
// ("VYNOnShowMainMenu": tab index, the tab's left and bottom on the screen)
// and tracks the menu set for that tab under it. A page that sets no menu
// for a tab tracks its own from that event.
//
// Threads: everything runs on the thread that owns the tab control.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "ui/menu_record.h"

// Sets (or, with null, removes) the menu that a tab of a main menu bar
// opens, and marks the tab control "VMAINMENU". The record stays its
// creator's; it is checked by its tag before every use. 1, or 0 when the
// window is not a tab control or the index is negative.
int VYNMainMenuSetTabMenu(HWND tabControl, LONG tab, VMENUWINDOW* record);
// Forgets every menu of a tab control (its destruction), or a menu record
// wherever it was set (the record's destruction).
void VYNMainMenuForget(HWND tabControl);
void VYNMainMenuForgetRecord(const VMENUWINDOW* record);

// The main-menu step of a WM_NOTIFY that the receiving window got: for
// NM_CLICK from a "VMAINMENU" tab control, finds the tab under the cursor
// and posts CMSG_SHOWPOPUPMENU, or hides the open popup of that tab. true
// when the notification was such a click (whatever it did).
bool MainMenuTabClick(const NMHDR* header, HWND receiving);

// Answers CMSG_SHOWPOPUPMENU on the receiving window: opens the tab's menu
// (modal until it closes). The tab control must be a "VMAINMENU" child of
// the window on this thread. Answers the chosen command, -1 when none.
LONG VYNMainMenuShowPopup(HWND receiving, WPARAM tab, LPARAM tabControl);
