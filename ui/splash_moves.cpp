// Animated window moves: the window itself or a snapshot of it glides to
// its target; the slides of notification-like windows.
#include "ui/splash_moves.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "runtime/queued_messages.h"
#include "runtime/scoped_handle.h"
#include "ui/container_window_child_paint.h"
#include "ui/window_object.h"
#include "ui/window_skin_class.h"
#include "ui/window_skin_link.h"

namespace {

// Glides windows to a target rectangle in timed steps on the calling thread, returning when the
// glide is over. VYNAnimateWindowMove either steps the window itself or puts a popup showing its
// bitmap in its place, hides the window, lets VYNAnimateWindowStep move the popup and then shows
// the window at the target. The popup learns what to draw and how to align it from window
// properties, and owns the bitmap until it is destroyed. The slide functions chain two such moves,
// one of them a 10 pixel nudge.
constexpr char kSnapshotClass[] = "VYNCC Snapshot Window";
constexpr char kSnapshotProp[] = "BACKGROUNDBITMAP";
constexpr char kRightLeftProp[] = "SSW_OPTIMIZEFORRIGHTLEFT";
constexpr char kBottomTopProp[] = "SSW_OPTIMIZEFORBOTTOMTOP";
constexpr char kTopmostProp[] = "TOPMOST";

// A WM_QUIT met stays queued for the thread's own loop.
void PumpSplashMessages() { DispatchQueuedMessages(true); }

bool OtherThread(HWND window) {
  return GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId();
}

// A null insertAfter keeps the Z order; HWND_TOP is null as well and so cannot be asked for here.
void Place(HWND window, HWND insertAfter, const RECT& rect, UINT extra) {
  UINT flags = SWP_NOACTIVATE | extra;
  if (!insertAfter) flags |= SWP_NOZORDER;
  // Pixels of a transparent window include what lay behind it, so they are not carried along to
  // the new place.
  if (GetPropA(window, kPropTransparent)) flags |= SWP_NOCOPYBITS;
  if (OtherThread(window)) flags |= SWP_ASYNCWINDOWPOS;
  SetWindowPos(window, insertAfter, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, flags);
}

bool CursorOver(HWND window) {
  HWND top = GetAncestor(window, GA_ROOT);
  POINT cursor = {};
  RECT rect = {};
  return GetCursorPos(&cursor) && GetWindowRect(top ? top : window, &rect) &&
         PtInRect(&rect, cursor);
}

// Draws the snapshot, keeping its right or bottom edge in place when the
// window grows or shrinks on that side.
void SnapshotPaint(HDC dc, HBITMAP bitmap, HWND dialog) {
  BITMAP info = {};
  if (!bitmap || !GetObjectA(bitmap, sizeof(info), &info)) return;
  RECT client = {};
  GetClientRect(dialog, &client);
  LONG x = 0, y = 0;
  // A bitmap 400 wide in a client area 300 wide starts at -100: its right edge stays visible and
  // the left is cut off.
  if (GetPropA(dialog, kRightLeftProp)) x = client.right - info.bmWidth;
  if (GetPropA(dialog, kBottomTopProp)) y = client.bottom - info.bmHeight;
  ScopedMemoryDC source(CreateCompatibleDC(dc));
  ScopedSelectObject selected(source.get(), bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
}

// The snapshot is sized within the tracking sizes of the skin it was given
// (the moved window's), as the window itself is.
void ApplySkinSizeLimits(HWND dialog, WINDOWPOS* position) {
  SkinPointer skin;
  if (!position || (position->flags & SWP_NOSIZE) || !ActiveWindowSkin(dialog, &skin)) return;
  POINT most = {LONG_MAX, LONG_MAX}, least = {0, 0};
  WindowSkinApplyTrackSizes(skin, &most, &least);
  // The minimum is applied last and wins if the two limits cross.
  position->cx = std::max<LONG>(std::min<LONG>(position->cx, most.x), least.x);
  position->cy = std::max<LONG>(std::min<LONG>(position->cy, most.y), least.y);
}

LRESULT CALLBACK SnapshotProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(dialog, &paint);
      SnapshotPaint(dc, static_cast<HBITMAP>(GetPropA(dialog, kSnapshotProp)), dialog);
      EndPaint(dialog, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCPAINT:
      return 0;
    case WM_WINDOWPOSCHANGING:
      ApplySkinSizeLimits(dialog, reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_NCDESTROY:
      // The bitmap is freed here; the two alignment properties hold the same handle as a mere
      // marker, so they are removed without deleting it again.
      DeleteGdiObject(static_cast<HGDIOBJ>(RemovePropA(dialog, kSnapshotProp)));
      RemovePropA(dialog, kRightLeftProp);
      RemovePropA(dialog, kBottomTopProp);
      RemovePropA(dialog, kTopmostProp);
      VYNRemoveWindowParam(dialog);
      break;
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

HWND MakeSnapshotWindow(HWND window, const RECT& rect) {
  static ATOM registered = [] {
    WNDCLASSA snapshot = {};
    snapshot.lpfnWndProc = SnapshotProc;
    snapshot.hInstance = GetModuleHandleA(nullptr);
    snapshot.lpszClassName = kSnapshotClass;
    return RegisterClassA(&snapshot);
  }();
  if (!registered) return nullptr;
  HWND parent = GetParent(window);
  return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kSnapshotClass, "", WS_POPUP,
                         rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The window's pixels as a bitmap (owned by the caller).
HBITMAP Snapshot(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  ScopedWindowDC screen(nullptr);
  // Made from the screen DC, as a fresh memory DC would give a monochrome bitmap; the size is at
  // least 1 by 1.
  HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), std::max<LONG>(1, rect.right - rect.left),
                                          std::max<LONG>(1, rect.bottom - rect.top));
  ScopedMemoryDC dc(CreateCompatibleDC(screen.get()));
  ScopedSelectObject selected(dc.get(), bitmap);
  // The window draws itself into the bitmap, so covered or off-screen parts are included, which a
  // copy from the screen would miss.
  PrintWindow(window, dc.get(), 0);
  return bitmap;
}

void DestroyOnItsThread(HWND window) {
  if (!OtherThread(window)) {
    DestroyWindow(window);
  } else {
    static UINT destroy = RegisterWindowMessageA("CMSG_DESTROYWND");
    PostMessageA(window, destroy, 0, 0);
  }
}

}  // namespace

// Only the width change sets the time, held between 175 and 400 ms, and given is the upper bound.
// A pure move takes 175 ms, or 262 with kAnimateLonger; a change of 300 with kAnimateLonger and a
// given of 400 makes 450, cut to 400.
DWORD VYNAnimationDuration(DWORD given, LONG widthChange, DWORD flags) {
  if (given == 0) given = 1000;
  if (flags & kAnimateExactDuration) return given;
  DWORD duration = static_cast<DWORD>(std::clamp<LONG>(std::abs(widthChange), 175, 400));
  if (flags & kAnimateLonger) duration = duration * 3 / 2;
  return std::min(duration, given);
}

DWORD VYNBoundedPageMoveTime(LONG given) {
  if (given < 0) return kPageMoveLongest;
  return std::min(static_cast<DWORD>(given), kPageMoveLongest);
}

int VYNAnimateWindowStep(HWND animated, HWND real, HWND insertAfter, DWORD duration, DWORD flags,
                         const RECT* start, const RECT* target) {
  if (!animated || !start || !target) return 0;
  const RECT from = *start, to = *target;
  // Never 0, since a duration of 0 becomes 1000, so the division by it below holds.
  const DWORD total =
      VYNAnimationDuration(duration, (to.right - to.left) - (from.right - from.left), flags);
  const DWORD begin = GetTickCount();
  LONG lastWidth = from.right - from.left, lastHeight = from.bottom - from.top;
  for (DWORD elapsed = 0; elapsed < total; elapsed = GetTickCount() - begin) {
    if ((flags & kAnimatePauseUnderMouse) && CursorOver(real ? real : animated)) {
      while (CursorOver(real ? real : animated) && IsWindow(animated)) {
        if (flags & kAnimatePumpMessages) PumpSplashMessages();
        Sleep(10);
      }
      RECT current = {};
      GetWindowRect(animated, &current);
      // The rest of the way starts anew with a full duration from where the window stands, so
      // waiting time is not counted as progress.
      return VYNAnimateWindowStep(animated, real, insertAfter, duration, flags, &current, target);
    }
    auto along = [&](LONG a, LONG b) {
      // From 100 to 300, 50 ms of 200 give 150; the product is taken in 64 bits because it can
      // exceed 32.
      return a + static_cast<LONG>((static_cast<LONGLONG>(b - a) * elapsed) / total);
    };
    RECT now = {along(from.left, to.left), along(from.top, to.top), 0, 0};
    // Size is interpolated apart from position, so a pure move keeps it constant and sends no
    // WM_SIZE.
    LONG width = along(from.right - from.left, to.right - to.left);
    LONG height = along(from.bottom - from.top, to.bottom - to.top);
    now.right = now.left + width;
    now.bottom = now.top + height;
    if ((width != lastWidth || height != lastHeight) && real && real != animated) {
      // The real window follows the size so that it is laid out when shown.
      SendMessageA(real, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
    lastWidth = width;
    lastHeight = height;
    Place(animated, insertAfter, now, 0);
    // Paints at once, as the loop may run without dispatching messages.
    UpdateWindow(animated);
    if (flags & kAnimatePumpMessages) PumpSplashMessages();
    Sleep(10);
  }
  // The loop ends without a step at full time, so the exact target is set here.
  Place(animated, insertAfter, to, 0);
  UpdateWindow(animated);
  return 0;
}

int VYNAnimateWindowMove(const RECT* target, HWND window, HWND insertAfter, DWORD duration,
                         DWORD flags) {
  if (!target || !IsWindow(window)) return 0;
  if (flags & kAnimateTopmost) SetPropA(window, kTopmostProp, reinterpret_cast<HANDLE>(1));
  RECT current = {};
  GetWindowRect(window, &current);
  if (flags & kAnimateSelf) {
    Place(window, insertAfter, current, SWP_SHOWWINDOW);
    VYNAnimateWindowStep(window, window, insertAfter, duration, flags | kAnimatePumpMessages,
                         &current, target);
    Place(window, insertAfter, *target, SWP_SHOWWINDOW);
    return 0;
  }
  HWND snapshot = MakeSnapshotWindow(window, current);
  if (!snapshot) {
    Place(window, insertAfter, *target, 0);
    return 0;
  }
  if (flags & kAnimateTopmost) SetPropA(snapshot, kTopmostProp, reinterpret_cast<HANDLE>(1));
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  if (skin.IsSet()) VYNWindowSetSkin(snapshot, skin);
  if (flags & kAnimateLayOutFirst) {
    // Laid out and shown at its target size away from every screen before
    // the snapshot is taken.
    RECT away = {2 * GetSystemMetrics(SM_CXVIRTUALSCREEN) + 50, target->top, 0, 0};
    away.right = away.left + (target->right - target->left);
    away.bottom = away.top + (target->bottom - target->top);
    Place(window, nullptr, away, SWP_SHOWWINDOW);
    RECT client = {};
    GetClientRect(window, &client);
    // Sent explicitly because placing a window at an unchanged size brings no WM_SIZE of its own.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  }
  SetPropA(snapshot, kSnapshotProp, Snapshot(window));
  if (!(flags & kAnimateNoHints)) {
    HANDLE bitmap = GetPropA(snapshot, kSnapshotProp);
    bool sameLeftTop = current.left == target->left && current.top == target->top;
    // From {0, 0, 400, 300} to {0, 0, 500, 300} only the right edge differs, so the picture is
    // aligned right.
    if (sameLeftTop && current.bottom == target->bottom && current.right != target->right) {
      SetPropA(snapshot, kRightLeftProp, bitmap);
    } else if (sameLeftTop && current.right == target->right && current.bottom != target->bottom) {
      SetPropA(snapshot, kBottomTopProp, bitmap);
    }
  }
  if (!EqualRect(&current, target)) {
    // The snapshot is up before the window goes, so what lies behind does not flash through.
    ShowWindow(snapshot, SW_SHOWNOACTIVATE);
    ShowWindow(window, SW_HIDE);
    VYNAnimateWindowStep(snapshot, window, insertAfter, duration, flags, &current, target);
    // Shown behind the snapshot at the target; destroying the snapshot then uncovers it without a
    // gap.
    Place(window, snapshot, *target, SWP_SHOWWINDOW);
  } else if (flags & kAnimateLayOutFirst) {
    // Nothing to animate: the window laid out away comes back.
    Place(window, insertAfter, *target, SWP_SHOWWINDOW);
  }
  DestroyOnItsThread(snapshot);
  return 0;
}

namespace {

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

RECT Moved(RECT rect, LONG dx, LONG dy) {
  OffsetRect(&rect, dx, dy);
  return rect;
}

// The primary monitor's work area; false without monitor information.
bool WorkArea(RECT* area) { return SystemParametersInfoA(SPI_GETWORKAREA, 0, area, 0) != FALSE; }

}  // namespace

// The window ends just below the screen and is not hidden. A top of 700 on a screen 1080 high goes
// to 690, then moves by 390 to 1080. An invisible window is left as it is.
int VYNSlideOutDown(DWORD flags, HWND window) {
  if (!IsWindowVisible(window)) return 1;
  RECT rect = WindowRect(window);
  RECT up = Moved(rect, 0, -10);
  VYNAnimateWindowMove(&up, window, HWND_TOPMOST, 500, flags | kAnimateNoHints);
  RECT gone = Moved(up, 0, GetSystemMetrics(SM_CYSCREEN) - up.top);
  VYNAnimateWindowMove(&gone, window, HWND_TOPMOST, 1000, flags | kAnimateNoHints | kAnimateLonger);
  return 1;
}

// The same along x: 10 pixels left, then right until the left edge reaches the screen width.
int VYNSlideOutRight(DWORD flags, HWND window) {
  if (!IsWindowVisible(window)) return 1;
  RECT rect = WindowRect(window);
  RECT left = Moved(rect, -10, 0);
  VYNAnimateWindowMove(&left, window, HWND_TOPMOST, 500, flags | kAnimateNoHints);
  RECT gone = Moved(left, GetSystemMetrics(SM_CXSCREEN) - left.left, 0);
  VYNAnimateWindowMove(&gone, window, HWND_TOPMOST, 1000, flags | kAnimateNoHints | kAnimateLonger);
  return 1;
}

namespace {

// Enters from off the screen, runs 10 pixels past its resting place and settles back. With a work
// area ending at 1920, 1040 and a window of 300 by 200, last is {1619, 839, 1919, 1039}, one pixel
// inside the corner; coming from the bottom, approach has its top at 829.
int SlideIn(HWND window, DWORD flags, bool fromBottom) {
  RECT rect = WindowRect(window);
  LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  RECT area = {};
  RECT last = rect;
  // Without a work area the window is not moved to an edge first and comes to rest where it stood.
  if (WorkArea(&area)) {
    RECT start = fromBottom ? RECT{area.right - width, GetSystemMetrics(SM_CYSCREEN), 0, 0}
                            : RECT{GetSystemMetrics(SM_CXSCREEN), area.bottom - height, 0, 0};
    start.right = start.left + width;
    start.bottom = start.top + height;
    Place(window, HWND_TOPMOST, start, 0);
    last = RECT{area.right - width - 1, area.bottom - height - 1, area.right - 1, area.bottom - 1};
  }
  RECT approach = fromBottom ? Moved(last, 0, -10) : Moved(last, -10, 0);
  VYNAnimateWindowMove(&approach, window, HWND_TOPMOST, 1000,
                       flags | kAnimateNoHints | kAnimateLonger | kAnimateLayOutFirst);
  VYNAnimateWindowMove(&last, window, HWND_TOPMOST, 500, flags | kAnimateNoHints);
  return 1;
}

}  // namespace

// Both variants come to rest at the same corner and differ in the side they come from.
int VYNSlideInFromBottom(HWND window, DWORD flags) { return SlideIn(window, flags, true); }
int VYNSlideInFromRight(HWND window, DWORD flags) { return SlideIn(window, flags, false); }
