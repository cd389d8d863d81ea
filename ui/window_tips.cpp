// Tracking tooltips owned by pages.
#include "ui/window_tips.h"

#include <algorithm>
#include <vector>

#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "ui/page_events.h"
#include "ui/skin_draw.h"
#include "ui/window_object.h"
#include "ui/window_operations.h"

namespace {

// Both live as long as the process: a container destroyed while statics
// are torn down still drops its tips.
CriticalSection& TipLock() {
  static auto* lock = new CriticalSection;
  return *lock;
}

std::vector<TrackingTip>& Tips() {
  static auto* tips = new std::vector<TrackingTip>;
  return *tips;
}

// The tips whose host belongs to the same top-level window, copied out of
// the lock (hiding sends messages).
std::vector<TrackingTip> TipsOfTopWindow(HWND window) {
  std::vector<TrackingTip> found;
  HWND top = VYNGetTopLevelWindow(window);
  // Without a top-level window nothing may match; going on would let a host whose own lookup comes
  // back null compare equal.
  if (!top) return found;
  SectionLock lock(TipLock());
  for (const TrackingTip& tip : Tips()) {
    if (tip.host && VYNGetTopLevelWindow(tip.host) == top) found.push_back(tip);
  }
  return found;
}

void HideTip(const TrackingTip& tip) {
  // Callers pass copies taken under the lock and released since, so the tooltip window may have
  // been destroyed in the meantime.
  if (IsWindow(tip.tooltip)) {
    SendMessageA(tip.tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(tip.tool));
  }
}

WNDPROC PreviousProcedure(HWND window) {
  return reinterpret_cast<WNDPROC>(GetPropA(window, kPropOldWndProc));
}

// Hands a message to the procedure saved by VYNSubclassTrackingTip, or to the default one when the
// property is missing. CallWindowProcA is needed because the saved value may be a handle that
// Windows must translate, not an address to call directly.
LRESULT CallPrevious(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC previous = PreviousProcedure(window);
  if (!previous) return DefWindowProcA(window, message, wparam, lparam);
  return CallWindowProcA(previous, window, message, wparam, lparam);
}

}  // namespace

HFONT VYNCreateCloseMarkFont() {
  // The negative height asks for a character height, without the internal leading that a positive
  // cell height would include.
  return CreateFontA(-GetDefaultSystemFontSize(), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                     SKINGetDefaultFontFace());
}

namespace {

// The "x" in the top-right corner of the tip's text area.
void DrawCloseMark(HWND window) {
  RECT area = {};
  GetClientRect(window, &area);
  // With FALSE the tooltip turns the window rectangle into the rectangle of its text, so the mark
  // stays inside the margins.
  SendMessageA(window, TTM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  ScopedWindowDC dc(window);
  if (!dc.get()) return;
  ScopedGdiObject font(VYNCreateCloseMarkFont());
  // Declared after the font and the DC, so it is destroyed first: the font is out of the DC before
  // it is deleted.
  ScopedSelectObject selected(dc.get(), font.get());
  SetTextColor(dc.get(), static_cast<COLORREF>(SendMessageA(window, TTM_GETTIPTEXTCOLOR, 0, 0)));
  SetBkColor(dc.get(), static_cast<COLORREF>(SendMessageA(window, TTM_GETTIPBKCOLOR, 0, 0)));
  SetBkMode(dc.get(), TRANSPARENT);
  DrawTextA(dc.get(), "x", 1, &area, DT_RIGHT | DT_TOP | DT_SINGLELINE);
}

void RaiseClick(const TrackingTip& tip) {
  ContainerPointer container;
  VYNGetContainerOfWindow(tip.host, &container);
  if (!container.IsSet()) return;
  VARIANT argument;
  // The page gets one argument in any case; it stays VT_EMPTY when there is no hook or the hook
  // makes no object.
  VariantInit(&argument);
  IDispatch* object = tip.hooks.makeEventObject ? tip.hooks.makeEventObject(tip.hooks.context) : nullptr;
  if (object) {
    V_VT(&argument) = VT_DISPATCH;
    V_DISPATCH(&argument) = object;
  }
  VYNDeliverAPCArgs(tip.host, "VYNOnToolTipClick", &argument, 1, nullptr, 0, container);
  // Releases the reference that the hook handed over with the object.
  VariantClear(&argument);
}

}  // namespace

void VYNAddTrackingTip(const TrackingTip& added) {
  TrackingTip tip = added;
  ContainerPointer container;
  VYNGetContainerOfWindow(VYNFindContainerWindow(tip.host), &container);
  // Only the address is kept. The reference ends with this function, so a listed tip does not keep
  // its container alive.
  tip.container = container.Get();
  SectionLock lock(TipLock());
  for (TrackingTip& listed : Tips()) {
    // Replacing in place keeps one entry per tooltip window, which lets lookup and removal stop at
    // the first match.
    if (listed.tooltip == tip.tooltip) {
      listed = tip;
      return;
    }
  }
  Tips().push_back(tip);
}

bool VYNRemoveTrackingTip(HWND tooltip) {
  SectionLock lock(TipLock());
  std::vector<TrackingTip>& tips = Tips();
  for (size_t i = 0; i < tips.size(); ++i) {
    if (tips[i].tooltip == tooltip) {
      tips.erase(tips.begin() + static_cast<ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void VYNDropContainerTips(const VYNBASECONTAINER* container) {
  if (!container) return;
  SectionLock lock(TipLock());
  std::vector<TrackingTip>& tips = Tips();
  // A container may own several tips, so the whole list is swept instead of stopping at the first
  // match.
  tips.erase(std::remove_if(tips.begin(), tips.end(),
                            [container](const TrackingTip& tip) { return tip.container == container; }),
             tips.end());
}

bool VYNFindTrackingTip(HWND tooltip, TrackingTip* out) {
  SectionLock lock(TipLock());
  for (const TrackingTip& tip : Tips()) {
    if (tip.tooltip == tooltip) {
      *out = tip;
      return true;
    }
  }
  return false;
}

int VYNHideTrackingTooltips(HWND window, LONG mask) {
  int hidden = 0;
  for (const TrackingTip& tip : TipsOfTopWindow(window)) {
    // One shared bit is enough: mask 0x4 takes a tip with options 0x44 but skips one with 0x48. A
    // mask of 0 hides nothing.
    if (mask != -1 && (tip.options & static_cast<DWORD>(mask)) == 0) continue;
    HideTip(tip);
    ++hidden;
  }
  return hidden;
}

int VYNHideContainerTooltips(HWND window, LONG flags) {
  // The tips of the window's own container (not those of other containers
  // in its window), wherever they are shown; with bit 0x10 (so with -1 too)
  // only those whose owner window is still there.
  ContainerPointer container;
  VYNGetContainerOfWindow(VYNFindContainerWindow(window), &container);
  if (!container.IsSet()) return 0;
  std::vector<TrackingTip> found;
  {
    // The lock covers only the copying. HideTip sends messages, and a tip's thread that waits for
    // this lock could not answer them.
    SectionLock lock(TipLock());
    for (const TrackingTip& tip : Tips()) {
      if (tip.container == container.Get()) found.push_back(tip);
    }
  }
  int hidden = 0;
  for (const TrackingTip& tip : found) {
    if ((flags & 0x10) && !IsWindow(tip.host)) continue;
    HideTip(tip);
    ++hidden;
  }
  return hidden;
}

void VYNControlLostFocus(HWND control) {
  VYNHideContainerTooltips(control, -1);
  // A menu's edit box tells its menu: the menu's list draws the item
  // around the box again in its look without the focus.
  HWND menuList = control && GetPropA(control, kPropMenuEditBox) ? GetParent(control) : nullptr;
  // FALSE leaves the background unerased; the repaint itself comes with the list's next WM_PAINT.
  if (menuList) InvalidateRect(menuList, nullptr, FALSE);
}

void VYNSubclassTrackingTip(HWND tooltip) {
  // A second call must stop here: it would save ToolTipSubclassProc as its own predecessor, and
  // CallPrevious would then call itself without end.
  if (GetPropA(tooltip, kPropOldWndProc)) return;
  LONG_PTR previous = GetWindowLongPtrA(tooltip, GWLP_WNDPROC);
  // Both properties are set before the procedure is swapped, so the first message to reach the new
  // procedure already finds its predecessor.
  SetPropA(tooltip, kPropOldWndProc, reinterpret_cast<HANDLE>(previous));
  // The tip is found by its window in the tip list; the property only marks it.
  SetPropA(tooltip, kPropTooltipHandle, reinterpret_cast<HANDLE>(1));
  SetWindowLongPtrA(tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ToolTipSubclassProc));
}

void VYNUnsubclassTrackingTip(HWND tooltip) {
  WNDPROC previous = PreviousProcedure(tooltip);
  // The procedure goes back before the property that holds it is removed. A window that was never
  // subclassed keeps the procedure it has.
  if (previous) SetWindowLongPtrA(tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  RemovePropA(tooltip, kPropOldWndProc);
  RemovePropA(tooltip, kPropTooltipHandle);
}

bool TipClickHides(HWND tooltip, POINT screenPoint) {
  RECT frame = {};
  if (!GetWindowRect(tooltip, &frame)) return false;
  // Shifting the point by 5 moves the accepted area right and down: with the tip's left edge at
  // 100, a click at x 104 becomes 99 and misses, while 105 becomes 100 and hits.
  POINT moved = {screenPoint.x - 5, screenPoint.y - 5};
  if (!PtInRect(&frame, moved)) return false;
  TrackingTip tip;
  if (!VYNFindTrackingTip(tooltip, &tip)) return false;
  HideTip(tip);
  return true;
}

LRESULT CALLBACK ToolTipSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TrackingTip tip;
  // Takes a fresh copy of the entry for each message, so no lock is held while the message is
  // handled. An unlisted window falls through to plain tooltip behaviour.
  bool listed = GetPropA(window, kPropTooltipHandle) && VYNFindTrackingTip(window, &tip);
  switch (message) {
    case WM_MOUSEACTIVATE:
      // Keeps the tip from taking activation and discards the button press, which is why clicks
      // are answered on button release below.
      return MA_NOACTIVATEANDEAT;
    case WM_PAINT: {
      // The tooltip paints first; the mark drawn before it would be painted over.
      LRESULT painted = CallPrevious(window, message, wparam, lparam);
      if (listed && (tip.options & kTipCloseMark)) DrawCloseMark(window);
      return painted;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (!listed) break;
      if (tip.options & kTipClickHides) {
        POINT point = {};
        GetCursorPos(&point);
        TipClickHides(window, point);
        // The release counts as handled even when the point was too near the corner and the tip
        // stayed; the previous procedure does not see it.
        return 1;
      }
      RaiseClick(tip);
      // Unlike the hiding case, the release still goes on to the previous procedure once the page
      // has been told.
      break;
    case WM_NCDESTROY: {
      // The previous procedure must run first, since unsubclassing removes the property through
      // which CallPrevious finds it. Dropping the entry here keeps a later window with the same
      // handle from being taken for this tip.
      LRESULT answer = CallPrevious(window, message, wparam, lparam);
      VYNRemoveTrackingTip(window);
      VYNUnsubclassTrackingTip(window);
      return answer;
    }
    default:
      break;
  }
  return CallPrevious(window, message, wparam, lparam);
}
