/*
 * Runs the frame of a skinned top-level window from its messages. VYNWindowFrameMessage looks up
 * the window object and picks a case, which either fills in the result and returns true or returns
 * false to pass the message on. What must last between messages (press point, user sizing or
 * moving, last maximized state) sits in window properties, while application activation and the
 * hidden main window are globals. A press is stored on button down, tested on mouse moves and
 * turned into a system move after a drag. Page events leave through RaiseFrameEvent, which finds
 * the window's container first.
 */
#include "ui/window_frame.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "runtime/process_status.h"
#include "runtime/variant_helpers.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/menu_window.h"
#include "ui/page_events.h"
#include "ui/skin.h"
#include "ui/skin_paint.h"
#include "ui/window_operations.h"
#include "ui/window_show.h"
#include "ui/window_skin_link.h"
#include "ui/window_tips.h"
#include "ui/window_utils.h"

namespace {

// Compared with <=, so 3 pixels on either axis is still a press and the 4th makes it a drag.
constexpr int kDragSquare = 3;
// Fifth argument of the resizing event; the moving event stops after the four edges.
constexpr char kUserSizingTag[] = "12345";

// Written with InterlockedExchange on WM_ACTIVATEAPP and read without a lock by
// VYNIsApplicationActive.
volatile LONG g_applicationActive = 0;
HWND g_hiddenMainWindow = nullptr;

// Stays hidden and where it is: no showing, no move, size, re-ordering or
// activation.
void KeepHiddenInPlace(WINDOWPOS* position) {
  // SWP_HIDEWINDOW is left alone, so a request to hide still goes through.
  position->flags &= ~SWP_SHOWWINDOW;
  position->flags |= SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
}

// The placement rules of a window on its way somewhere: "NOACTIVATE" never
// activates, the hidden main window and protected windows stay hidden and
// in place, a window with a z-order anchor goes right behind it, and a
// "TOPMOST" one over all others.
void ApplyPlacementRules(HWND window, const VYNBASEWINDOW* object, WINDOWPOS* position) {
  if (GetPropA(window, kPropNoActivate)) position->flags |= SWP_NOACTIVATE;
  if (window == g_hiddenMainWindow || VYNWindowIsProtected(window)) KeepHiddenInPlace(position);
  // An anchor that is the window itself or has been destroyed is ignored, as neither can be
  // inserted behind.
  if (object->anchor && object->anchor != window && IsWindow(object->anchor)) {
    // Windows ignores hwndInsertAfter while SWP_NOZORDER is set, so the flag has to go; even a
    // plain move therefore puts the window back behind its anchor.
    position->flags &= ~SWP_NOZORDER;
    position->hwndInsertAfter = object->anchor;
  }
  // Comes after the anchor step, so HWND_TOPMOST wins when both apply.
  if (GetPropA(window, kPropTopMost)) position->hwndInsertAfter = HWND_TOPMOST;
}

// Places the window over all others when the task bar stays on top, else
// (unless onlyOnTop) at the bottom.
void FollowTaskBar(HWND window, bool onlyOnTop) {
  APPBARDATA data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  const bool onTop = (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_ALWAYSONTOP) != 0;
  if (!onTop && onlyOnTop) return;
  // SetWindowPos sends WM_WINDOWPOSCHANGING first, so the placement rules above can still change
  // this request.
  SetWindowPos(window, onTop ? HWND_TOPMOST : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Per-window frame state, kept in properties of the top-level window (its
// own thread reads and writes them): the state set last chosen (1
// maximized) and whether a modal size or move of the user runs.
constexpr char kPropPressPoint[] = "FRAME::PRESSPOINT";
constexpr char kPropLastMaximized[] = "FRAME::LASTMAXIMIZED";
constexpr char kPropUserSizing[] = "FRAME::USERSIZING";
constexpr char kPropUserMoving[] = "FRAME::USERMOVING";

// Presence of the property is the value: a window that never had it set reads as false.
bool Flag(HWND window, const char* name) { return GetPropA(window, name) != nullptr; }
void SetFlag(HWND window, const char* name, bool on) {
  if (on) {
    SetPropA(window, name, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropA(window, name);
  }
}

// A screen point in a property: each coordinate biased into 16 bits, so
// that no point is stored as 0 (no property).
void StorePoint(HWND window, const char* name, POINT point) {
  // Example: (100, -5) becomes 0x8064 and 0x7FFB, packed as 0x7FFB8064; LoadPoint subtracts 0x8000
  // from each half and gets (100, -5) back. Coordinates must lie in -32768..32767, since higher
  // bits are cut off.
  const ULONG packed = (static_cast<ULONG>(point.x + 0x8000) & 0xFFFF) |
                       ((static_cast<ULONG>(point.y + 0x8000) & 0xFFFF) << 16);
  SetPropA(window, name, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(packed)));
}
bool LoadPoint(HWND window, const char* name, POINT* point) {
  const ULONG packed = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(GetPropA(window, name)));
  if (!packed) return false;
  point->x = static_cast<LONG>(packed & 0xFFFF) - 0x8000;
  point->y = static_cast<LONG>(packed >> 16) - 0x8000;
  return true;
}

// Sends an event to the page of the window's own container and returns the delivery's answer,
// which matters to callers that pass kDeliverWait. Without an event window, or for a child
// container, nothing is sent and the answer is kPageAnswerNoContainer.
LONG RaiseFrameEvent(HWND window, const char* name, const VARIANT* args, int count, DWORD flags) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  HWND target = VYNContainerEventWindow(container);
  // The target is tested first, so the container is dereferenced only after an event window was
  // found for it.
  if (!target || container->childContainer) return kPageAnswerNoContainer;
  return VYNDeliverAPCArgs(target, name, args, count, nullptr, flags, container);
}

// Builds all five arguments each time; count decides whether the trailing tag is sent (5) or left
// out (4).
void RaiseRectEvent(HWND window, const char* name, const RECT& r, int count) {
  VARIANT args[5];
  MakeVariantLong(&args[0], r.left);
  MakeVariantLong(&args[1], r.top);
  MakeVariantLong(&args[2], r.right);
  MakeVariantLong(&args[3], r.bottom);
  MakeVariantString(kUserSizingTag, &args[4]);
  RaiseFrameEvent(window, name, args, count, kDeliverReplacePending);
  // Needed with a count of 4 too, because the string is made either way; the four integers own no
  // memory.
  VariantClear(&args[4]);
}

void RaisePairEvent(HWND window, const char* name, LONG a, LONG b) {
  VARIANT args[2];
  MakeVariantLong(&args[0], a);
  MakeVariantLong(&args[1], b);
  RaiseFrameEvent(window, name, args, 2, kDeliverReplacePending);
}

void RaiseVisibleEvent(HWND window, const char* name, bool visible) {
  VARIANT arg;
  VariantInit(&arg);
  V_VT(&arg) = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the bool is mapped rather than assigned.
  V_BOOL(&arg) = visible ? VARIANT_TRUE : VARIANT_FALSE;
  RaiseFrameEvent(window, name, &arg, 1, kDeliverReplacePending);
}

// The topmost layer of the current state set under the cursor that takes
// the mouse (the hit test has marked the hot layers); -1 when none.
LONG HoveredLayer(VYNBASESKIN* skin) {
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  // Higher indexes lie on top, so the scan runs downwards and the first match wins. With layers 2
  // and 1 both hot and layer 2 marked kSkinSetNoMouseClick, the answer is 1.
  for (LONG i = skin->layerCount - 1; i >= 0; --i) {
    // Keeps the index inside the layer tables should layerCount be larger than kSkinMaxLayers.
    if (i >= kSkinMaxLayers) continue;
    const SkinLayer& layer = skin->layers[i];
    const LONG flags = set->flags[i];
    if (!layer.defined || flags == 0 || !layer.hot || (layer.property & kSkinLayerOverdraw)) continue;
    if (flags & (kSkinSetHidden | kSkinSetNoMouseClick)) continue;
    return i;
  }
  return -1;
}

// The hit-test answer of a layer's action; -2 leaves the message to the
// default processing.
LRESULT HitOfAction(DWORD action, bool movable) {
  // Only the top four bits choose the answer; the rest of the action is ignored. Zero could not
  // mean "no answer" here, because HTNOWHERE is 0 and is a real result.
  switch (action & 0xF0000000u) {
    case 0x10000000u: return HTCLIENT;
    case kSkinHitLeft: return HTLEFT;
    case kSkinHitTop: return HTTOP;
    case kSkinHitLeftTop: return HTTOPLEFT;
    case kSkinHitRightTop: return HTTOPRIGHT;
    case kSkinHitBottom: return HTBOTTOM;
    case kSkinHitLeftBottom: return HTBOTTOMLEFT;
    case kSkinHitRightBottom: return HTBOTTOMRIGHT;
    case kSkinHitRight: return HTRIGHT;
    case kSkinHitGrow: return HTGROWBOX;
    case kSkinHitMove: return movable ? HTCAPTION : HTNOWHERE;
    default: return -2;
  }
}

// Asks in order: the skin's hot layer, then the resize border, then default processing (false). A
// frame that may not move gets HTNOWHERE wherever a system answer could let the user drag it,
// unless a layer decides or the window is docked.
bool HitTest(HWND window, VYNBASEWINDOW* object, LPARAM lparam, LRESULT* result) {
  const bool movable = VYNWindowFrameMovable(object);
  SkinPointer skin;
  if (!ActiveWindowSkin(window, &skin)) {
    if (movable) return false;
    *result = HTNOWHERE;
    return true;
  }
  // Has to run before HoveredLayer, which reads the hot marks that this call brings up to date for
  // the cursor.
  VYNWindowSkinMouseState(window, WM_NCHITTEST, 0);
  const LONG layer = HoveredLayer(skin.Get());
  if (layer >= 0) {
    const LRESULT hit = HitOfAction(skin->layers[layer].hitAction, movable);
    if (hit == -2) return false;
    *result = hit;
    return true;
  }
  auto* appBar = static_cast<AppBarRecord*>(GetPropA(window, kPropAppBar));
  if (!appBar && !movable) {
    *result = HTNOWHERE;
    return true;
  }
  LRESULT code = SKINResizeHitTest(GET_X_LPARAM(lparam), window, GET_Y_LPARAM(lparam));
  // Example: docked at the left edge, HTRIGHT stays HTRIGHT, but HTBOTTOMRIGHT becomes 0 and falls
  // through to default processing.
  if (appBar) {
    // A docked bar sizes only on its free side.
    if (appBar->edge == ABE_LEFT) code = code == HTRIGHT ? HTRIGHT : 0;
    else if (appBar->edge == ABE_RIGHT) code = code == HTLEFT ? HTLEFT : 0;
    else code = 0;
  }
  if (code == 0) return false;
  // The system sizes only a window with a sizing frame; the skin draws the
  // frame, so the style costs nothing on screen.
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  // Added on the first border hit and not taken off again here, so later hits find it set and skip
  // the write.
  if (!(style & WS_THICKFRAME)) SetWindowLongPtrA(window, GWL_STYLE, style | WS_THICKFRAME);
  *result = code;
  return true;
}

// The skin's extents replace the system's limits; the maximized place
// left open is the work area of the window's monitor.
void ApplyExtents(HWND window, MINMAXINFO* info) {
  SkinPointer skin;
  if (!info || !ActiveWindowSkin(window, &skin)) return;
  VYNBASESKIN* s = skin.Get();
  // In these fields -1 means left open. The skin's own values go in before the monitor is looked
  // up, so they hold even if that lookup fails.
  if (s->maxSize.x != -1) info->ptMaxSize.x = s->maxSize.x;
  if (s->maxSize.y != -1) info->ptMaxSize.y = s->maxSize.y;
  if (s->maxPosition.x != -1) info->ptMaxPosition.x = s->maxPosition.x;
  if (s->maxPosition.y != -1) info->ptMaxPosition.y = s->maxPosition.y;
  // Without a minimum the frame's own corners and edges are the least.
  WindowSkinApplyTrackSizes(skin, &info->ptMaxTrackSize, &info->ptMinTrackSize);
  // A skin limit larger than the system's largest tracking size is cut down to it.
  info->ptMaxTrackSize.x = std::min<LONG>(info->ptMaxTrackSize.x, GetSystemMetrics(SM_CXMAXTRACK));
  info->ptMaxTrackSize.y = std::min<LONG>(info->ptMaxTrackSize.y, GetSystemMetrics(SM_CYMAXTRACK));
  // A window that touches no monitor gives null here, and the open fields keep the values the
  // system put in.
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  if (!monitor || !GetMonitorInfoA(monitor, &mi)) return;
  if (s->maxPosition.x == -1) info->ptMaxPosition.x = mi.rcWork.left;
  if (s->maxPosition.y == -1) info->ptMaxPosition.y = mi.rcWork.top;
  // Example: a work area from (0, 40) to (1920, 1080) gives position (0, 40) and size 1920 by
  // 1040.
  if (s->maxSize.x == -1) info->ptMaxSize.x = mi.rcWork.right - mi.rcWork.left;
  if (s->maxSize.y == -1) info->ptMaxSize.y = mi.rcWork.bottom - mi.rcWork.top;
}

// Whether the window counts as maximized: zoomed, docked, or covering the
// work area (or the skin's largest size) from its top-left corner.
bool CountsAsMaximized(HWND window, VYNBASESKIN* skin) {
  if (IsZoomed(window) || GetPropA(window, kPropAppBar)) return true;
  RECT box = {};
  GetWindowRect(window, &box);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  // Takes the nearest monitor, unlike ApplyExtents, so a window outside all screens is still
  // measured against one.
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi)) return false;
  const LONG width = skin->maxSize.x != -1 ? skin->maxSize.x : mi.rcWork.right - mi.rcWork.left;
  const LONG height = skin->maxSize.y != -1 ? skin->maxSize.y : mi.rcWork.bottom - mi.rcWork.top;
  return (box.left == 0 || box.top == 0) && box.right >= width && box.bottom >= height;
}

// Switches the skin between its maximized and normal state sets. Called after each finished
// placement, so it must stay cheap when nothing has changed.
void ChooseStateSet(HWND window, VYNBASEWINDOW* object, const WINDOWPOS* position) {
  SkinPointer skin;
  if (!object->container.IsSet() || !ActiveWindowSkin(window, &skin)) return;
  const bool maximized = CountsAsMaximized(window, skin.Get());
  // Leaves early unless the state flipped or the window is being shown. The flag starts absent,
  // which reads as normal, so it is the showing that applies the normal set to a new window.
  if (maximized == Flag(window, kPropLastMaximized) && !(position && (position->flags & SWP_SHOWWINDOW))) return;
  SetFlag(window, kPropLastMaximized, maximized);
  // The page's own set for the state, else the skin's usual one.
  char name[260];
  VYNGetContainerStateSetName(object->container.Get(), maximized, name, sizeof(name));
  if (SKINSetStateSet(skin.Get(), *name ? name : (maximized ? "maximized" : "default"))) {
    // What was cached for the previous set no longer fits, so it is dropped before the repaint is
    // requested.
    SKINResetCache(skin.Get());
    InvalidateRect(window, nullptr, FALSE);
  }
}

// The title strip: from the window's top edge down to the skin title's
// bottom (its position's y and height).
bool InTitleStrip(HWND window) {
  SkinPointer skin;
  if (!ActiveWindowSkin(window, &skin)) return false;
  const RECT& title = skin->title.position;  // x, y, width, height
  // The RECT holds x, y, width and height, so top + bottom is y + height: with y 4 and height 22
  // the strip covers the window's first 26 pixel rows, across its full width.
  const LONG height = title.top + title.bottom;
  if (height <= 0) return false;
  RECT box = {};
  GetWindowRect(window, &box);
  POINT cursor = {};
  // Reads the cursor itself, since the double-click messages carry client coordinates in one case
  // and screen coordinates in the other.
  GetCursorPos(&cursor);
  return cursor.x >= box.left && cursor.x < box.right && cursor.y >= box.top && cursor.y < box.top + height;
}

// Returns true, with a beep and a zero result, when user input is disabled for the window; the
// caller then stops handling the message.
bool InputRefused(HWND window, LRESULT* result) {
  if (VYNIsUserInputEnabled(window)) return false;
  MessageBeep(MB_ICONASTERISK);
  *result = 0;
  return true;
}

}  // namespace

bool VYNWindowInUserSizing(HWND window) { return window && Flag(window, kPropUserSizing); }

// Either bit alone fixes the frame, and a null object counts as not movable.
bool VYNWindowFrameMovable(const VYNBASEWINDOW* object) {
  return object && !HasWindowObjectBits(&object->options, WO_DONTMOVEFRAME) &&
         !HasWindowObjectBits(&object->attributes, WA_FRAMEFIXED);
}

bool VYNIsApplicationActive() { return g_applicationActive != 0; }

void VYNSetHiddenMainWindow(HWND window) { g_hiddenMainWindow = window; }

bool VYNWindowIsProtected(HWND window) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  return container.IsSet() && (container->flags & WB_PROTECTED) != 0;
}

// VYNWindowFrameMessage returns at once for a window without an object, so its placement rules do
// not reach such a window; this applies the hidden-window part.
void VYNKeepPlacementOfHiddenWindow(HWND window, WINDOWPOS* position) {
  if (position && window && window == g_hiddenMainWindow) KeepHiddenInPlace(position);
}

void VYNAppBarTellShell(HWND window, DWORD change) {
  if (!GetPropA(window, kPropAppBar)) return;
  APPBARDATA data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  SHAppBarMessage(change, &data);
}

void VYNAppBarNotice(HWND window, WPARAM notice, LPARAM lparam) {
  switch (notice) {
    case ABN_STATECHANGE:
      FollowTaskBar(window, false);
      break;
    case ABN_POSCHANGED:
      // An undocked window has no record, so the notice changes nothing for it.
      if (auto* appBar = static_cast<AppBarRecord*>(GetPropA(window, kPropAppBar))) VYNAppBarSetPosition(appBar);
      break;
    case ABN_FULLSCREENAPP:
      // Closing (0): back over the others only when the task bar is.
      FollowTaskBar(window, lparam == 0);
      break;
    default:
      break;
  }
}

void VYNRememberPress(HWND holder) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  StorePoint(holder, kPropPressPoint, cursor);
}

void VYNForgetPress(HWND holder) { RemovePropA(holder, kPropPressPoint); }

bool VYNPressDragged(HWND holder) {
  POINT press = {};
  if (!LoadPoint(holder, kPropPressPoint, &press)) return false;
  // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is
  // VK_RBUTTON.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // Button-up messages do not clear the press point; this test keeps a leftover one from starting
  // a drag.
  if (!(GetAsyncKeyState(button) & 0x8000)) return false;
  POINT cursor = {};
  GetCursorPos(&cursor);
  // Pressed at (100, 100): (103, 97) is still inside the square, (104, 100) is a drag.
  if (std::abs(cursor.x - press.x) <= kDragSquare && std::abs(cursor.y - press.y) <= kDragSquare) return false;
  // Forgotten at once, so the next mouse move does not report the same drag again.
  VYNForgetPress(holder);
  return true;
}

void VYNStartSystemMove(HWND top) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  const LPARAM at = MAKELPARAM(cursor.x, cursor.y);
  // The system's move loop takes the mouse capture for itself, so a capture held by this thread is
  // released first.
  ReleaseCapture();
  // Default processing of a caption press runs a modal loop, so this call returns when the move
  // has ended. The message also passes through VYNWindowFrameMessage, which refuses it while input
  // is disabled.
  SendMessageA(top, WM_NCLBUTTONDOWN, HTCAPTION, at);
  SendMessageA(top, WM_NCLBUTTONUP, HTCAPTION, at);
}

bool VYNWindowFrameMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) return false;
  VYNBASEWINDOW* o = object.Get();
  switch (message) {
    case WM_NCHITTEST:
      return HitTest(window, o, lparam, result);
    case WM_NCCALCSIZE: {
      SkinPointer skin;
      if (!ActiveWindowSkin(window, &skin) || !lparam) return false;
      // The skin draws the whole frame: the client area is the window.
      RECT* proposed = reinterpret_cast<RECT*>(lparam);  // rgrc[0] either way
      // Default processing shrinks the rectangle by the system frame; this copy restores the full
      // window.
      const RECT whole = *proposed;
      DefWindowProcA(window, message, wparam, lparam);
      *proposed = whole;
      *result = 0;
      return true;
    }
    case WM_GETMINMAXINFO:
      ApplyExtents(window, reinterpret_cast<MINMAXINFO*>(lparam));
      *result = 0;
      return true;
    case WM_SIZING: {
      VYNHideTrackingTooltips(window, kTipHideOnMoveOrSize);
      const RECT& r = *reinterpret_cast<const RECT*>(lparam);
      // The first WM_SIZING of a drag raises the enter event with the right and bottom edges; the
      // following ones raise the resizing event with the whole rectangle.
      if (!Flag(window, kPropUserSizing)) {
        SetFlag(window, kPropUserSizing, true);
        RaisePairEvent(window, "VYNOnEnterUserWindowSizing", r.right, r.bottom);
      } else {
        RaiseRectEvent(window, "VYNOnWindowResizing", r, 5);
      }
      *result = 1;
      return true;
    }
    case WM_MOVING: {
      VYNHideTrackingTooltips(window, kTipHideOnMoveOrSize);
      const RECT& r = *reinterpret_cast<const RECT*>(lparam);
      if (!Flag(window, kPropUserMoving)) {
        SetFlag(window, kPropUserMoving, true);
        RaisePairEvent(window, "VYNOnEnterUserWindowMoving", r.left, r.top);
      } else {
        RaiseRectEvent(window, "VYNOnWindowMoving", r, 4);
      }
      return false;
    }
    case WM_ENTERSIZEMOVE:
      VYNHidePopupMenu(window);
      *result = 0;
      return true;
    case WM_EXITSIZEMOVE: {
      RECT box = {};
      GetWindowRect(window, &box);
      // Both flags are read before they are cleared, and cleared before the events go out, so
      // VYNWindowInUserSizing is already false by then. A loop that ended without a move or size
      // raises nothing.
      const bool moved = Flag(window, kPropUserMoving), sized = Flag(window, kPropUserSizing);
      SetFlag(window, kPropUserMoving, false);
      SetFlag(window, kPropUserSizing, false);
      if (moved) RaisePairEvent(window, "VYNOnLeaveUserWindowMoving", box.left, box.top);
      // Reports width and height, whereas the matching enter event carried the right and bottom
      // screen coordinates.
      if (sized) RaisePairEvent(window, "VYNOnLeaveUserWindowSizing", box.right - box.left, box.bottom - box.top);
      *result = 0;
      return true;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
      if (!position) return false;
      // Runs before the visibility checks: a protected window has lost SWP_SHOWWINDOW by then, so
      // no event announces a showing that will not happen.
      ApplyPlacementRules(window, o, position);
      const bool visible = IsWindowVisible(window) != FALSE;
      // Compared with the present visibility, so showing a visible window or hiding a hidden one
      // raises no event.
      if ((position->flags & SWP_SHOWWINDOW) && !visible) {
        RaiseVisibleEvent(window, "VYNOnBeforeWindowVisible", true);
      } else if ((position->flags & SWP_HIDEWINDOW) && visible) {
        RaiseVisibleEvent(window, "VYNOnBeforeWindowVisible", false);
      }
      return false;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      ChooseStateSet(window, o, position);
      VYNAppBarTellShell(window, ABM_WINDOWPOSCHANGED);
      if (position && (position->flags & SWP_SHOWWINDOW) && IsWindowVisible(window)) {
        RaiseVisibleEvent(window, "VYNOnAfterWindowVisible", true);
      } else if (position && (position->flags & SWP_HIDEWINDOW) && !IsWindowVisible(window)) {
        RaiseVisibleEvent(window, "VYNOnAfterWindowVisible", false);
      }
      // Must go on to default processing, which is what sends WM_SIZE and WM_MOVE.
      return false;
    }
    case WM_ACTIVATEAPP:
      // Top-level windows each receive this message; acting on the main container window alone
      // gives one event per activation.
      if (window != GetMainContainerWindow()) return false;
      InterlockedExchange(&g_applicationActive, wparam ? 1 : 0);
      if (!wparam) TrimWorkingSet();
      if (o->flashing > 0) {
        o->flashing = 0;
        FlashWindow(window, FALSE);
      }
      RaiseFrameEvent(window, wparam ? "VYNOnVYNCCActivate" : "VYNOnVYNCCDeactivate", nullptr, 0,
                      kDeliverReplacePending);
      return false;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      // A refused press is not remembered, so it cannot grow into a window drag.
      if (InputRefused(window, result)) return true;
      VYNRememberPress(window);
      return false;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      return InputRefused(window, result);
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      return InputRefused(window, result);
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: {
      if (InputRefused(window, result)) return true;
      VYNHideTrackingTooltips(window, kTipHideOnPress);
      // Waits for the page, because its answer decides whether the title strip is looked at.
      if (RaiseFrameEvent(window, "VYNOnWindowDblClick", nullptr, 0, kDeliverWait) == VYNACTION_CANCEL) {
        return false;
      }
      if (!InTitleStrip(window)) return false;
      VYNRestoreOrMaximizeWindow(window, 1);
      *result = 0;
      return true;
    }
    case WM_MOUSEMOVE: {
      // Windows without a page (menus, boxes) keep their own drags.
      if (!o->container.IsSet()) return false;
      SkinPointer skin;
      if (ActiveWindowSkin(window, &skin) && HoveredLayer(skin.Get()) >= 0) {
        // Over a layer that takes the mouse the press is dropped, so it does not become a window
        // drag once the cursor leaves that layer.
        VYNForgetPress(window);
        return false;
      }
      POINT press = {};
      if (!LoadPoint(window, kPropPressPoint, &press)) return false;
      // Tests where the press began, not where the cursor is now: a press on the resize border
      // belongs to sizing.
      if (SKINResizeHitTest(press.x, window, press.y) != 0) return false;
      if (!VYNWindowFrameMovable(o) || !VYNPressDragged(window)) return false;
      VYNStartSystemMove(window);
      return false;
    }
    // SC_MOVE is 0xF010 and a title drag arrives as 0xF012, hence the exact comparison; for a
    // fixed frame HitTest already turns the skin's move layers into HTNOWHERE.
    case WM_SYSCOMMAND:
      // Only the plain command: SC_MOVE | HTCAPTION is a drag of the title.
      if (wparam == SC_MOVE && !VYNWindowFrameMovable(o)) {
        *result = 1;
        return true;
      }
      return false;
    default:
      return false;
  }
}
