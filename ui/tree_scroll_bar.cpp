// The drawn scroll bar of tree views (see tree_scroll_bar.h).
#include "ui/tree_scroll_bar.h"

#include <commctrl.h>

#include <cstdint>

#include "runtime/scoped_handle.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/behavior_window.h"
#include "ui/container_window.h"
#include "ui/container_window_child_paint.h"
#include "ui/tree_draw.h"
#include "ui/window_object.h"

namespace {

// Set while an adjustment posted by the frame calculation waits, so that
// frame changes made by the adjustment itself post no other.
constexpr char kPropAdjustPending[] = "SCROLLBAR::ADJUSTPENDING";

// SetWindowPos flag words of the adjustment.
constexpr UINT kHideFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW;                           // 0x83
constexpr UINT kSizeFlags = SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOMOVE;  // 0x606
constexpr UINT kPlaceFlags = SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOZORDER;              // 0x604
constexpr UINT kShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;                            // 0x43

// The property's handle value is the number itself, not a pointer, so a missing property reads as
// 0.
LONG PropLong(HWND window, const char* name) {
  return static_cast<LONG>(reinterpret_cast<intptr_t>(GetPropA(window, name)));
}

// The property may still name a tree that has been destroyed, so the handle is checked before use
// and a dead one counts as no link.
HWND SimulatedWindow(HWND bar) {
  HWND named = static_cast<HWND>(GetPropA(bar, kPropScrollBarSimulate));
  return named && IsWindow(named) ? named : nullptr;
}

// rgstate[0] describes the bar as a whole. A disabled bar still counts as shown; only an invisible
// or off-screen one does not.
bool OwnBarShown(HWND window, SCROLLBARINFO* info) {
  info->cbSize = sizeof(*info);
  if (!GetScrollBarInfo(window, OBJID_VSCROLL, info)) return false;
  return !(info->rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN));
}

// COLORREF keeps red in the low byte, so red and blue change places and full alpha is added:
// 0x00302010 becomes 0xFF102030.
DWORD SystemColourArgb(int index) {
  const COLORREF colour = GetSysColor(index);
  return 0xFF000000 | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Colour 0 means unset, though a gradient that starts at 0 still counts if its second colour is
// set.
bool HasFill(const FillStyle& fill) { return fill.color != 0 || (fill.gradient && fill.color2 != 0); }

// The bar over the tree's background, into dc (the bar's client size).
void PaintBar(HWND bar, HDC dc, const RECT& client) {
  HWND tree = SimulatedWindow(bar);
  if (!tree) return;
  RECT area = client;
  // The bar's rectangle is expressed in tree coordinates so that the background continues the
  // tree's own instead of starting afresh at the bar's corner.
  MapWindowPoints(bar, tree, reinterpret_cast<POINT*>(&area), 2);
  TreeViewFillBackground(tree, dc, area, client);
  const ScrollBarGeometry geometry = SimulatedScrollBarLayout(bar);
  if (!geometry.shown) return;
  // The page's scroll colours; without a thumb colour the thumb takes the
  // system's shadow colour, so that the bar never vanishes.
  FillStyle track, arrows, thumb;
  if (const TreeColorRecord* colors = TreeViewColors(tree)) {
    track = colors->fills[kTreeScrollBack];
    arrows = colors->fills[kTreeScroll];
    thumb = colors->fills[kTreeScrollThumb];
  }
  if (!HasFill(thumb)) {
    thumb = FillStyle();
    thumb.solid = 1;
    thumb.color = SystemColourArgb(COLOR_3DSHADOW);
  }
  ScrollBarPaintParts(dc, geometry, track, arrows, thumb);
}

void PaintBarInto(HWND bar, HDC target) {
  RECT client = {};
  GetClientRect(bar, &client);
  if (client.right <= 0 || client.bottom <= 0 || !target) return;
  ScopedMemoryDC memory(CreateCompatibleDC(target));
  // The bitmap must match target: a new memory DC holds a one-pixel monochrome bitmap, and one
  // made to match it would lose all colour.
  ScopedGdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
  if (!memory.get() || !bitmap.get()) return;
  // Declared last so that it is destroyed first, before the bitmap and the DC it refers to.
  ScopedSelectObject selected(memory.get(), bitmap.get());
  // Gives every pixel a defined colour, since PaintBar may return before it draws anything.
  FillRect(memory.get(), &client, GetSysColorBrush(COLOR_WINDOW));
  PaintBar(bar, memory.get(), client);
  BitBlt(target, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace

// The bar becomes a sibling of the tree, not its child, and starts hidden with no size.
// AdjustRelatedScroll later places and shows it. Returns null if the tree has no parent or the
// window cannot be created.
HWND TreeScrollBarCreate(HWND tree, LONG width) {
  HWND parent = tree ? GetParent(tree) : nullptr;
  if (!parent) return nullptr;
  SetPropA(tree, kPropScrollBarNo, reinterpret_cast<HANDLE>(1));
  SetPropA(tree, kPropScrollBarWidth, reinterpret_cast<HANDLE>(static_cast<intptr_t>(width)));
  HWND bar = CreateWindowExt(reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRelatedScrollId)), "", 0, "STATIC",
                             WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                             GetModuleHandleA(nullptr), nullptr);
  if (!bar) return nullptr;
  SetPropA(bar, kPropTransparent, reinterpret_cast<HANDLE>(1));
  SetPropA(bar, kPropScrollBarSimulate, tree);
  SetPropA(bar, kPropTopMost, reinterpret_cast<HANDLE>(1));
  SubclassChildWindows(bar);
  return bar;
}

// Finds the first sibling with the bar's control id. The id does not tell which tree the bar
// serves, so callers that depend on this also compare kPropScrollBarSimulate.
HWND RelatedScrollBar(HWND window) {
  HWND parent = window ? VYNGetParentWindow(window) : nullptr;
  if (!parent) return nullptr;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == kRelatedScrollId) return child;
  }
  return nullptr;
}

void TreeScrollBarRelease(HWND tree) {
  if (!tree) return;
  HWND bar = RelatedScrollBar(tree);
  if (bar && static_cast<HWND>(GetPropA(bar, kPropScrollBarSimulate)) == tree) {
    // Cutting the link first stops the bar from painting or answering for the tree while the
    // posted destroy message waits.
    RemovePropA(bar, kPropScrollBarSimulate);
    PostMessageA(bar, CMSG_DESTROYWND, 0, 0);
  }
  RemovePropA(tree, kPropScrollBarNo);
  RemovePropA(tree, kPropScrollBarWidth);
  RemovePropA(tree, kPropAdjustPending);
}

LRESULT AdjustRelatedScroll(HWND window, WPARAM force) {
  HWND parent = window ? VYNGetParentWindow(window) : nullptr;
  HWND bar = RelatedScrollBar(window);
  if (!bar) return 0;
  // A found bar implies a parent, so parent is not null here. Only the parent's own style bit is
  // read, so a hidden ancestor does not count; a nonzero force skips the test.
  if (!(GetWindowLongPtrA(parent, GWL_STYLE) & WS_VISIBLE) && !force) {
    SetWindowPosExt(kHideFlags, bar, nullptr, 0, 0, 0, 0);
    return 0;
  }
  const LONG width = PropLong(window, kPropScrollBarWidth) + 1;
  RECT room = {};
  GetClientRect(parent, &room);
  SCROLLBARINFO info = {};
  if (!OwnBarShown(window, &info)) {
    SetWindowPosExt(kSizeFlags, window, nullptr, 0, 0, room.right, room.bottom);
    SetWindowPosExt(kHideFlags, bar, nullptr, 0, 0, 0, 0);
    // The mark says the drawn bar shows; it goes when the bar is hidden.
    RemovePropA(bar, kPropScrollBarVisible);
    return 0;
  }
  SetPropA(bar, kPropScrollBarVisible, reinterpret_cast<HANDLE>(1));
  // The bar ends at the parent's right edge: with a recorded width of 10 and a room of 200, it is
  // 11 wide and starts at 189. It is placed before it is shown, so it does not appear at its old
  // position.
  SetWindowPosExt(kPlaceFlags, bar, nullptr, room.right - width, 0, width, room.bottom);
  SetWindowPosExt(kShowFlags, bar, nullptr, 0, 0, 0, 0);
  SetWindowPosExt(kSizeFlags, window, nullptr, 0, 0, room.right, room.bottom);
  return 0;
}

// Returns true when the message is dealt with and *result is set; on false the caller must carry
// on itself. The adjustment message is taken for any window, the others only for tree views with a
// saved procedure.
bool RelatedScrollMessage(HWND window, bool treeView, WNDPROC saved, UINT message, WPARAM wparam, LPARAM lparam,
                          LRESULT* result) {
  if (message != 0 && message == CMSG_WINDOWADJUSTRELATEDSCROLL) {
    *result = AdjustRelatedScroll(window, wparam);
    // Removed only after the adjustment, because resizing the window can bring another
    // WM_NCCALCSIZE, which would otherwise post a new adjustment each time.
    RemovePropA(window, kPropAdjustPending);
    return true;
  }
  if (!treeView || !saved) return false;
  switch (message) {
    case WM_NCCALCSIZE: {
      if (!GetPropA(window, kPropScrollBarNo) || !lparam) return false;
      // The first rectangle is the proposed window rectangle in both forms
      // of the message.
      auto* proposed = reinterpret_cast<RECT*>(lparam);
      const bool ownBar = (GetWindowLongPtrA(window, GWL_STYLE) & WS_VSCROLL) != 0;
      if (ownBar) {
        // The saved procedure takes the full system bar width off the rectangle, so the excess is
        // added beforehand. With a system bar of 17 and a recorded width of 10, a right edge of
        // 200 becomes 207 and, borders aside, the client area ends at 190. A recorded width above
        // the system's adds nothing.
        LONG widen = GetSystemMetrics(SM_CXVSCROLL) - PropLong(window, kPropScrollBarWidth);
        if (widen < 0) widen = 0;
        proposed->right += widen;
      }
      // A drawn bar still shown for a bar that went is hidden as well.
      HWND bar = ownBar ? nullptr : RelatedScrollBar(window);
      const bool stale = bar && GetPropA(bar, kPropScrollBarVisible);
      // Posting lets the frame calculation finish before the window is resized again. The mark is
      // set only if the post succeeds; otherwise it would block later adjustments with no message
      // coming to clear it.
      if ((ownBar || stale) && !GetPropA(window, kPropAdjustPending) &&
          PostMessageA(window, CMSG_WINDOWADJUSTRELATEDSCROLL, 0, 0)) {
        SetPropA(window, kPropAdjustPending, reinterpret_cast<HANDLE>(1));
      }
      *result = CallWindowProcA(saved, window, message, wparam, lparam);
      return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // Redrawing is off while the saved procedure scrolls, so intermediate states are not drawn.
      SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      *result = CallWindowProcA(saved, window, message, wparam, lparam);
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
      if (HWND bar = RelatedScrollBar(window)) InvalidateRect(bar, nullptr, FALSE);
      return true;
    }
    default:
      return false;
  }
}

// Invalidating is enough, because the thumb position is read from the tree afresh at each paint.
void RelatedScrollFollow(HWND tree) {
  if (!tree || !GetPropA(tree, kPropScrollBarNo)) return;
  HWND bar = RelatedScrollBar(tree);
  if (bar && IsWindowVisible(bar) && SimulatedWindow(bar) == tree) InvalidateRect(bar, nullptr, FALSE);
}

ScrollBarGeometry SimulatedScrollBarLayout(HWND bar) {
  ScrollBarGeometry geometry;
  HWND tree = bar ? SimulatedWindow(bar) : nullptr;
  SCROLLBARINFO info = {};
  if (!tree || !OwnBarShown(tree, &info)) return geometry;
  RECT client = {};
  GetClientRect(bar, &client);
  POINT origin = {0, 0};
  ClientToScreen(bar, &origin);
  // rcScrollBar is in screen coordinates. Only its vertical extent is used; the drawn parts take
  // the full width of the bar's client area.
  LONG top = info.rcScrollBar.top - origin.y;
  LONG bottom = info.rcScrollBar.bottom - origin.y;
  if (top < client.top) top = client.top;
  if (bottom > client.bottom) bottom = client.bottom;
  if (bottom <= top) return geometry;
  LONG cap = info.dxyLineButton;
  // Caps shrink on a short bar so that they never overlap: with a height of 20 and buttons of 17,
  // each gets 10.
  if (cap * 2 > bottom - top) cap = (bottom - top) / 2;
  geometry.shown = true;
  geometry.bar = {client.left, top, client.right, bottom};
  geometry.upCap = {client.left, top, client.right, top + cap};
  geometry.downCap = {client.left, bottom - cap, client.right, bottom};
  // A disabled bar (nothing to scroll) has no thumb.
  if (!(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) && info.xyThumbBottom > info.xyThumbTop) {
    // Thumb offsets count from the real top of the tree's bar, so the unclipped top is needed. If
    // that top lies 10 above the client area, an offset of 40 gives 30, where the clipped top
    // would give 40.
    const LONG barTop = info.rcScrollBar.top - origin.y;
    geometry.thumb = {client.left, barTop + info.xyThumbTop, client.right, barTop + info.xyThumbBottom};
  }
  return geometry;
}

bool SimulatedScrollBarMessage(HWND bar, UINT message, WPARAM wparam, LRESULT* result) {
  if (!SimulatedWindow(bar)) return false;
  switch (message) {
    // Erasing is reported as done because painting copies a complete buffer over the client area;
    // a separate erase would flicker.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint = {};
      // BeginPaint and EndPaint run even if nothing gets drawn, since without them the update
      // region would stay and WM_PAINT would keep coming.
      HDC dc = BeginPaint(bar, &paint);
      PaintBarInto(bar, dc);
      EndPaint(bar, &paint);
      *result = 0;
      return true;
    }
    case WM_PRINTCLIENT:
      PaintBarInto(bar, reinterpret_cast<HDC>(wparam));
      *result = 0;
      return true;
    default:
      return false;
  }
}
