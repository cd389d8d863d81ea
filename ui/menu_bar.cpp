// Main menu bars: tab controls whose tabs open popup menus.
#include "ui/menu_bar.h"

#include <map>

#include "runtime/locks.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "ui/menu_window.h"
#include "ui/page_events.h"
#include "ui/window_object.h"

namespace {

struct BarMenus {
  // Tab index to menu record. The records are not owned here and are checked by tag when looked
  // up.
  std::map<LONG, VMENUWINDOW*> tabs;
};

CriticalSection& BarLock() {
  static CriticalSection lock;
  return lock;
}

// Callers hold BarLock for as long as they use the map or an iterator into it.
std::map<HWND, BarMenus>& Bars() {
  static std::map<HWND, BarMenus> bars;
  return bars;
}

// The tab whose menu the last outside click closed: the release of that
// same click must not open it again.
thread_local HWND t_closedTabControl = nullptr;
// Written by VYNMainMenuShowPopup and used up by the next MainMenuTabClick on a marked bar; -1
// matches no tab.
thread_local LONG t_closedTab = -1;

bool IsTabControl(HWND window) {
  char className[64] = {};
  return window && GetClassNameA(window, className, sizeof(className)) &&
         lstrcmpiA(className, WC_TABCONTROLA) == 0;
}

LONG TabUnderCursor(HWND tabControl) {
  TCHITTESTINFO hit = {};
  GetCursorPos(&hit.pt);
  ScreenToClient(tabControl, &hit.pt);
  // The hit test answers -1 when the cursor is on no tab.
  return static_cast<LONG>(SendMessageA(tabControl, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

VMENUWINDOW* MenuOfTab(HWND tabControl, LONG tab) {
  SectionLock lock(BarLock());
  auto bar = Bars().find(tabControl);
  if (bar == Bars().end()) return nullptr;
  auto entry = bar->second.tabs.find(tab);
  if (entry == bar->second.tabs.end() || !IsMenuRecord(entry->second)) return nullptr;
  return entry->second;
}

// Tells the page of the window's container that a tab's menu opens; the
// page's answer (VYNACTION_CANCEL keeps it closed).
LONG RaiseShowMainMenu(HWND receiving, LONG tab, const RECT& tabOnScreen) {
  HWND containerWindow = VYNFindContainerWindow(receiving);
  ContainerPointer container;
  if (containerWindow) VYNGetContainerOfWindow(containerWindow, &container);
  if (!container.IsSet()) return kPageAnswerNoContainer;
  // The event window is preferred while it still exists; otherwise the host window gets the event.
  HWND target = container->eventWindow && IsWindow(container->eventWindow) ? container->eventWindow
                                                                          : container->hostWindow;
  if (!target) return kPageAnswerNoContainer;
  VARIANT args[3];
  MakeVariantLong(&args[0], tab);
  MakeVariantLong(&args[1], tabOnScreen.left);
  MakeVariantLong(&args[2], tabOnScreen.bottom);
  const LONG answer = VYNDeliverAPCArgs(target, "VYNOnShowMainMenu", args, 3, nullptr, kDeliverWait, container);
  for (VARIANT& arg : args) VariantClear(&arg);
  return answer;
}

}  // namespace

int VYNMainMenuSetTabMenu(HWND tabControl, LONG tab, VMENUWINDOW* record) {
  if (!IsTabControl(tabControl) || tab < 0) return 0;
  // The mark is set even when the record is null: clicks on the bar then still reach the page,
  // which may track a menu of its own.
  SetPropA(tabControl, kPropMainMenu, reinterpret_cast<HANDLE>(1));
  SectionLock lock(BarLock());
  if (record && IsMenuRecord(record)) {
    Bars()[tabControl].tabs[tab] = record;
  } else {
    auto bar = Bars().find(tabControl);
    if (bar != Bars().end()) bar->second.tabs.erase(tab);
  }
  return 1;
}

void VYNMainMenuForget(HWND tabControl) {
  SectionLock lock(BarLock());
  Bars().erase(tabControl);
}

void VYNMainMenuForgetRecord(const VMENUWINDOW* record) {
  SectionLock lock(BarLock());
  for (auto& bar : Bars()) {
    for (auto entry = bar.second.tabs.begin(); entry != bar.second.tabs.end();) {
      // The search goes on after a match, since one record may be set for several tabs or bars.
      // Erasing answers the next entry, which keeps the loop valid.
      entry = entry->second == record ? bar.second.tabs.erase(entry) : std::next(entry);
    }
  }
}

bool MainMenuTabClick(const NMHDR* header, HWND receiving) {
  if (!header || header->code != static_cast<UINT>(NM_CLICK) || !IsTabControl(header->hwndFrom)) return false;
  HWND tabControl = header->hwndFrom;
  if (!GetPropA(tabControl, kPropMainMenu)) return false;
  const LONG tab = TabUnderCursor(tabControl);
  const bool closedByThisClick = t_closedTabControl == tabControl && t_closedTab == tab;
  // Cleared before any decision, so the memory suppresses one click at most and a later click on
  // the same tab opens the menu again.
  t_closedTabControl = nullptr;
  t_closedTab = -1;
  if (tab < 0 || closedByThisClick) return true;
  HWND popup = VYNCurrentPopupMenu();
  // VYNMainMenuShowPopup selects a tab before opening its menu, so a visible popup is taken as
  // belonging to the selected tab. A click on another tab goes on to open that one.
  if (popup && IsWindowVisible(popup) && tab == SendMessageA(tabControl, TCM_GETCURSEL, 0, 0)) {
    VYNHidePopupMenu(nullptr);
    return true;
  }
  // Posted rather than called, because tracking a menu is modal and would otherwise hold up the
  // control's notification until the menu closes.
  PostMessageA(receiving, CMSG_SHOWPOPUPMENU, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(tabControl));
  return true;
}

LONG VYNMainMenuShowPopup(HWND receiving, WPARAM tabParam, LPARAM tabControlParam) {
  // The message may come from anywhere: the tab control must be a marked
  // tab control among the window's children, on this thread.
  HWND tabControl = reinterpret_cast<HWND>(tabControlParam);
  if (!IsWindow(tabControl) || GetParent(tabControl) != receiving || !IsTabControl(tabControl) ||
      !GetPropA(tabControl, kPropMainMenu) ||
      GetWindowThreadProcessId(tabControl, nullptr) != GetCurrentThreadId()) {
    return -1;
  }
  const LONG count = static_cast<LONG>(SendMessageA(tabControl, TCM_GETITEMCOUNT, 0, 0));
  // The comparison is unsigned, so a negative index turns into a huge value and is refused too.
  if (tabParam >= static_cast<WPARAM>(count)) return -1;
  const LONG tab = static_cast<LONG>(tabParam);
  SendMessageA(tabControl, TCM_SETCURSEL, tab, 0);
  RECT box = {};
  SendMessageA(tabControl, TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&box));
  // Maps the rectangle's two corners to screen coordinates, which both the page event and the menu
  // position use.
  MapWindowPoints(tabControl, nullptr, reinterpret_cast<POINT*>(&box), 2);
  if (RaiseShowMainMenu(receiving, tab, box) == VYNACTION_CANCEL) return -1;
  // Looked up after the page has answered, so a menu that the page sets during the event is the
  // one that opens.
  VMENUWINDOW* record = MenuOfTab(tabControl, tab);
  if (!record) return -1;
  const LONG command = TrackMenu(record, box.left, box.bottom, receiving, 0, kTrackVisible, nullptr);
  // The record is checked again because it may have been destroyed while its menu was open. If the
  // closing click landed on the same tab, that tab is remembered, so that the NM_CLICK still to
  // come does not reopen the menu.
  if (IsMenuRecord(record) && record->endReason == kMenuEndOutsideClick && TabUnderCursor(tabControl) == tab) {
    t_closedTabControl = tabControl;
    t_closedTab = tab;
  }
  return command;
}
