/*
 * Carries a change of an anchor window over to the windows listed in its window object.
 * VYNFollowWindowPosition turns position messages into flags, and VYNMoveRelatedWindows runs the
 * move, show and z-order steps in that order, with each step walking its own list as copied by
 * VYNRelatedWindowList. A per-thread stack of anchors stops an anchor from being walked again
 * while its own followers are still being placed.
 */
#include "ui/window_related.h"

#include <algorithm>

#include "runtime/thread_slot.h"
#include "runtime/window_helpers.h"

namespace {

// Anchors whose followers this thread is placing now.
ThreadSlot<std::vector<HWND>> t_walking;

class WalkEntry {
 public:
  // The destructor pops the last entry, whichever that is, so entries must be nested scopes on one
  // thread.
  explicit WalkEntry(HWND window) { t_walking.Get().push_back(window); }
  ~WalkEntry() { t_walking.Get().pop_back(); }
};

bool IsBeingWalked(HWND window) {
  const std::vector<HWND>* walking = t_walking.Find();
  return walking && std::find(walking->begin(), walking->end(), window) != walking->end();
}

// A follower far away from every screen is one being laid out off the screen.
bool TooFarAway(LONG x, LONG y) {
  // With a virtual screen from 0 to 1920, x may lie from -3840 to 3840 and still be followed.
  const LONG width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return x > left + 2 * width || x < left - 2 * width || y > top + 2 * height || y < top - 2 * height;
}

void MoveAttached(VYNBASEWINDOW* object, DWORD flags, const WINDOWPOS* placement) {
  if (!placement || (placement->flags & SWP_NOMOVE)) return;
  RECT anchor = {};
  if (!GetWindowRect(object->window, &anchor)) return;
  // The anchor must still stand at its old place here, which is why moves hang on
  // WM_WINDOWPOSCHANGING; once it has moved, both differences would be 0. An anchor going from 100
  // to 130 gives dx 30 and takes a follower from 320 to 350.
  const LONG dx = placement->x - anchor.left, dy = placement->y - anchor.top;
  if (dx == 0 && dy == 0) return;
  UINT moveFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER;
  if (flags & kRelatedAsync) moveFlags |= SWP_ASYNCWINDOWPOS;
  for (HWND follower : VYNRelatedWindowList(object, kWindowListMoveFollowers)) {
    WindowPointer followerObject;
    VYNGetWindowObject(follower, &followerObject);
    if (!followerObject.IsSet() || !followerObject->container.IsSet()) continue;
    RECT rect = {};
    if (!GetWindowRect(follower, &rect)) continue;
    const LONG x = rect.left + dx, y = rect.top + dy;
    if (TooFarAway(x, y)) continue;
    SetWindowPosExt(moveFlags, follower, nullptr, x, y, 0, 0);
  }
}

void ShowOrHide(VYNBASEWINDOW* object, DWORD flags, const WINDOWPOS* placement) {
  bool show;
  if (flags & kRelatedShowAll) {
    show = true;
  } else if (flags & kRelatedHideAll) {
    show = false;
  } else if (placement) {
    if (placement->flags & SWP_SHOWWINDOW) {
      show = true;
    } else if (placement->flags & SWP_HIDEWINDOW) {
      show = false;
    } else {
      return;
    }
  } else {
    show = IsWindowVisible(object->window) != FALSE;
  }
  const UINT change = SWP_NOSIZE | SWP_NOMOVE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  for (HWND follower : VYNRelatedWindowList(object, kWindowListShowFollowers)) {
    // Followers already in the wanted state are left alone, which spares them needless position
    // messages.
    if ((IsWindowVisible(follower) != FALSE) == show) continue;
    SetWindowPosExt(change | SWP_NOZORDER | SWP_NOACTIVATE, follower, nullptr, 0, 0, 0, 0);
  }
}

void KeepBehind(VYNBASEWINDOW* object, DWORD flags, const WINDOWPOS* placement) {
  const bool now = (flags & kRelatedZOrder) != 0;
  // Without a placement the z-order counts as changed.
  const bool onChange = (flags & kRelatedZOrderOnChange) && (!placement || !(placement->flags & SWP_NOZORDER));
  if (!now && !onChange) return;
  // Builds a chain: the first follower goes behind the anchor, the next behind that follower, so
  // list order becomes z-order. A follower already in its place is not touched.
  HWND behind = object->window;
  for (HWND follower : VYNRelatedWindowList(object, kWindowListZOrderFollowers)) {
    if (GetWindow(behind, GW_HWNDNEXT) != follower) {
      SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER, follower, behind, 0, 0, 0, 0);
    }
    behind = follower;
  }
}

}  // namespace

std::vector<HWND> VYNRelatedWindowList(VYNBASEWINDOW* object, int list) {
  std::vector<HWND> windows;
  if (!object || list < 0 || list >= kWindowObjectLists || !object->lists[list]) return windows;
  KeyedList* entries = object->lists[list]->List();
  if (!entries) return windows;
  // The lock covers only the copying. Callers place windows after it is released, so window
  // procedures that run meanwhile do not run under it.
  KeyedListLock lock(entries);
  for (LONG i = 0; i < entries->Count(); ++i) {
    HWND window = static_cast<HWND>(entries->GetAt(i, false));
    if (window && window != object->window && IsWindow(window)) windows.push_back(window);
  }
  return windows;
}

int VYNMoveRelatedWindows(VYNBASEWINDOW* object, DWORD flags, const WINDOWPOS* placement) {
  if (!object || !object->window || IsBeingWalked(object->window)) return 1;
  WalkEntry walking(object->window);
  if (flags & kRelatedMove) MoveAttached(object, flags, placement);
  if (flags & kRelatedShowHide) ShowOrHide(object, flags, placement);
  if (flags & (kRelatedZOrder | kRelatedZOrderOnChange)) KeepBehind(object, flags, placement);
  return 1;
}

void VYNFollowWindowPosition(HWND window, UINT message, const WINDOWPOS* placement) {
  if (!placement || (message != WM_WINDOWPOSCHANGING && message != WM_WINDOWPOSCHANGED)) return;
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) return;
  if (message == WM_WINDOWPOSCHANGING) {
    VYNMoveRelatedWindows(object.Get(), kRelatedMove, placement);
  } else {
    VYNMoveRelatedWindows(object.Get(), kRelatedShowHide | kRelatedZOrderOnChange, placement);
  }
}
