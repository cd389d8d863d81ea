/*
 * Shows, hides, titles, styles and places windows, and docks them to a screen edge as app bars.
 * Docking runs in two steps that share an AppBarRecord: VYNAppBarRegister announces the window and
 * posts a message carrying the record, and VYNAppBarSetPosition stores the old place in it and
 * negotiates the new one with the shell; unregistering reads that place back. VYNWindowApplyFlags
 * sets up styles, font, title, skin layout and tooltip from the window object's options. The size
 * functions take the client area from an active skin first and fall back on the system's own
 * figures.
 */
#include "ui/window_show.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/window_lists.h"
#include "ui/window_operations.h"
#include "ui/window_skin_link.h"
#include "ui/window_utils.h"

namespace {

// Windows caches frame data, so a style set with SetWindowLong shows in the frame only after a
// SetWindowPos call with SWP_FRAMECHANGED. The other flags keep place, size and z-order as they
// are.
constexpr UINT kFrameChanged = SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;  // 0x27

// In an AppBarRecord, four zeros in the saved rectangle mean that no place has been stored yet.
bool IsRectEmptyOrZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The taskbar list object (null when it cannot be made).
ITaskbarList* CreateTaskbarList() {
  ITaskbarList* list = nullptr;
  // COM must be initialized on the calling thread, otherwise creation fails and the taskbar button
  // stays as it is.
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                              reinterpret_cast<void**>(&list))) ||
      !list) {
    return nullptr;
  }
  // HrInit has to succeed before other methods of the list are used. On failure the reference is
  // released here, because the caller gets null and could not do it.
  if (FAILED(list->HrInit())) {
    list->Release();
    return nullptr;
  }
  return list;
}

void SetTaskbarButton(HWND window, bool present) {
  ITaskbarList* list = CreateTaskbarList();
  if (!list) return;
  if (present) {
    list->AddTab(window);
  } else {
    list->DeleteTab(window);
  }
  // CreateTaskbarList hands over its reference, so it is given back after the one call.
  list->Release();
}

// The nearest visible parent or owner of a window, or the window itself.
HWND PlacementReference(HWND window) {
  // GetParent gives the parent of a child window and the owner of an owned popup, so one loop
  // climbs both kinds of link. Hidden ones are passed over.
  for (HWND up = GetParent(window); up; up = GetParent(up)) {
    if (IsWindowVisible(up)) return up;
  }
  return window;
}

RECT MonitorWorkArea(HWND window) {
  // The primary screen's full size stands in when no monitor information can be had.
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoA(monitor, &info)) work = info.rcWork;
  return work;
}

// The client area of an active skin at the window's current size: left,
// top, width and height in window coordinates. False for an inactive skin or
// one without a client area.
bool SkinClientPlace(HWND window, const SkinPointer& skin, RECT* place) {
  RECT outer = {};
  if (!WindowSkinIsActive(skin) || !GetWindowRect(window, &outer)) return false;
  // The skin works from the window's own corner, so the outer rectangle is shifted to start at 0,
  // 0. A client area of 4, 24 to 396, 296 then comes out as 4, 24, 392, 272.
  RECT area = {0, 0, outer.right - outer.left, outer.bottom - outer.top};
  if (!WindowSkinClientArea(skin, &area, false)) return false;
  *place = {area.left, area.top, area.right - area.left, area.bottom - area.top};
  return true;
}

}  // namespace

// Shows a window with the given command, adjusted by its state and its stored wishes. Returns what
// ShowWindow gives, which is whether the window was visible before; for a window of another thread
// it is only whether the request was started.
BOOL ShowWindowExt(int command, HWND window) {
  if (!window || !IsWindow(window)) return 0;
  // This comes before the properties are looked at: SW_RESTORE is not among the commands they
  // replace, so a minimized window is restored even when they are set.
  if (IsIconic(window)) command = SW_RESTORE;
  bool maximize = GetPropA(window, kPropShowMaximized) != nullptr;
  bool minimize = GetPropA(window, kPropShowMinimized) != nullptr;
  // The properties are one-time wishes: they are removed on this call even if the command is not
  // one they replace. Maximized wins when both are set.
  if (maximize || minimize) {
    if (command == SW_SHOWNOACTIVATE || command == SW_SHOW || command == SW_SHOWNA ||
        command == SW_SHOWDEFAULT) {
      command = maximize ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED;
    }
    RemovePropA(window, kPropShowMaximized);
    RemovePropA(window, kPropShowMinimized);
  }
  // ShowWindow would wait for the other thread to handle its messages; the async form does not.
  if (!OnWindowThread(window)) return ShowWindowAsync(window, command);
  BOOL result = ShowWindow(window, command);
  // Handlers run during ShowWindow can destroy the window, hence the second check.
  if (IsWindow(window)) UpdateWindow(window);
  return result;
}

BOOL VYNHideWindow(HWND window) {
  // A window docked as an app bar is refused, since it still holds its strip of the screen.
  if (!window || !IsWindow(window) || GetPropA(window, kPropAppBar)) return 0;
  return OnWindowThread(window) ? ShowWindow(window, SW_HIDE) : ShowWindowAsync(window, SW_HIDE);
}

int VYNRestoreOwner(HWND window) {
  HWND owner = VYNGetOwnerWindow(window);
  if (!owner) return 0;
  // The result tells whether there is an owner, not whether it had to be restored.
  if (IsIconic(owner)) ShowWindowExt(SW_RESTORE, owner);
  return 1;
}

void VYNAppBarForget(HWND window) {
  APPBARDATA data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uCallbackMessage = CMSG_APPBAR;
  SHAppBarMessage(ABM_REMOVE, &data);
}

// Docks the window when `reg` is nonzero and undoes the docking otherwise. Undoing relies on what
// the record stored, so the same record must be passed both times.
int VYNAppBarRegister(int reg, AppBarRecord* appBar) {
  if (!appBar) return 0;
  HWND window = appBar->window;
  APPBARDATA data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uCallbackMessage = CMSG_APPBAR;
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (reg) {
    SHAppBarMessage(ABM_NEW, &data);
    // The property and the message posted below hold the bare record pointer, so the record must
    // stay alive while the window is registered.
    SetPropA(window, kPropAppBar, appBar);
    if (object.IsSet()) SetWindowObjectBits(&object->options, WO_DONTMOVEFRAME);
    LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    // The style is noted only while no place is saved. On a repeated registration the window
    // already carries the tool window style added below, which would be mistaken for its own.
    if (IsRectEmptyOrZero(appBar->saved)) appBar->savedToolWindow = (exStyle & WS_EX_TOOLWINDOW) ? 1 : 0;
    SetWindowLongA(window, GWL_EXSTYLE, exStyle | WS_EX_TOOLWINDOW);
    SetWindowPosExt(kFrameChanged, window, nullptr, 0, 0, 0, 0);
    SetTaskbarButton(window, false);
    // Posted, so the window gets its docked place only after this function has returned and
    // messages are handled.
    PostMessageA(window, CMSG_APPBARSETPOSITION, 0, reinterpret_cast<LPARAM>(appBar));
  } else {
    VYNAppBarForget(window);
    RemovePropA(window, kPropAppBar);
    // With nothing saved the window was not positioned as an app bar, and there is no place to go
    // back to.
    if (!IsRectEmptyOrZero(appBar->saved)) {
      const RECT& r = appBar->saved;
      SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (object.IsSet()) ClearWindowObjectBits(&object->options, WO_DONTMOVEFRAME);
    // The style is taken off only if the window did not have it before docking.
    if (!appBar->savedToolWindow) {
      SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
    }
    SetWindowPosExt(kFrameChanged, window, nullptr, 0, 0, 0, 0);
    SetTaskbarButton(window, true);
  }
  return 1;
}

// Negotiates a strip along the record's edge with the shell, then places the window there. The
// order matters: query, correct the thickness, move the window, set the strip, report the change.
int VYNAppBarSetPosition(AppBarRecord* appBar) {
  if (!appBar || !IsWindow(appBar->window)) return 1;
  HWND window = appBar->window;
  RECT windowRect = {};
  GetWindowRect(window, &windowRect);
  // Stored the first time only; later calls find the window docked already, and that place must
  // not replace the original one.
  if (IsRectEmptyOrZero(appBar->saved)) appBar->saved = windowRect;

  APPBARDATA data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uCallbackMessage = 0;
  data.uEdge = static_cast<UINT>(appBar->edge);
  data.rc = windowRect;

  LONG W = GetSystemMetrics(SM_CXSCREEN);
  LONG H = GetSystemMetrics(SM_CYSCREEN);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoA(monitor, &info)) {
    W = info.rcMonitor.right;
    H = info.rcMonitor.bottom;
  }
  LONG t = appBar->size;
  // A size of -1 keeps the window's present thickness: a window 300 wide and 40 high gives 40 at
  // the top edge and 300 at the left.
  if (t == -1) {
    t = (appBar->edge == ABE_LEFT || appBar->edge == ABE_RIGHT) ? windowRect.right - windowRect.left
                                                                 : windowRect.bottom - windowRect.top;
  }
  // A reference into the structure, so changes the shell makes to the rectangle show up here.
  RECT& rc = data.rc;
  if (appBar->edge == ABE_TOP || appBar->edge == ABE_BOTTOM) {
    rc.left = 0;
    rc.right = W;
  } else {
    rc.top = 0;
    rc.bottom = H;
  }
  switch (appBar->edge) {
    case ABE_LEFT: rc.left = 0; rc.right = t; break;
    case ABE_TOP: rc.top = 0; rc.bottom = t; break;
    case ABE_RIGHT: rc.left = windowRect.right - t; rc.right = W; break;
    default: rc.top = windowRect.bottom - t; rc.bottom = H; break;
  }
  SHAppBarMessage(ABM_QUERYPOS, &data);
  // The shell may have pushed the rectangle away from a strip in use, so the far side is set again
  // from the near one. With thickness 40 at the top edge and a returned top of 30, the bottom
  // becomes 70.
  switch (appBar->edge) {
    case ABE_LEFT: rc.right = rc.left + t; break;
    case ABE_TOP: rc.bottom = rc.top + t; break;
    case ABE_RIGHT: rc.left = rc.right - t; break;
    default: rc.top = rc.bottom - t; break;
  }
  RECT place = rc;
  // With a fixed size the reserved strip and the window differ: the strip stays in `rc`, while
  // `place` reaches in from the edge by W or H. Size 60 at the left with W 1920 reserves 0 to 60
  // and places the window from 0 to 1920.
  if (appBar->size != -1) {
    switch (appBar->edge) {
      case ABE_LEFT: place.right = place.left + W; break;
      case ABE_TOP: place.bottom = place.top + H; break;
      case ABE_RIGHT: place.left = place.right - W; break;
      default: place.top = place.bottom - H; break;
    }
  }
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  SetWindowPos(window, nullptr, place.left, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // This may run message handlers. The record is not read after this point; the rest works from
  // local values.
  VYNPumpPendingMessages(nullptr);
  SHAppBarMessage(ABM_SETPOS, &data);
  APPBARDATA changed = {};
  changed.cbSize = sizeof(changed);
  changed.hWnd = window;
  SHAppBarMessage(ABM_WINDOWPOSCHANGED, &changed);
  // Sets the same place again, so that a move made by the handlers or shell calls in between does
  // not last.
  SetWindowPosExt(SWP_NOZORDER | SWP_NOACTIVATE, window, nullptr, place.left, place.top, width, height);
  if (!IsWindowVisible(window)) ShowWindowExt(SW_SHOWNA, window);

  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (object.IsSet()) {
    SetWindowPosExt(kFrameChanged, window, nullptr, 0, 0, 0, 0);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BOOL;
    arg.boolVal = VARIANT_TRUE;
    ContainerPointer container(object->container);
    if (container.IsSet()) {
      VYNDeliverAPCArgs(container->hostWindow, "VYNOnAfterAppBarPosChange", &arg, 1, nullptr, 1, container);
    }
  }
  return 1;
}

void VYNAppBarRemoveAtDestroy(VYNBASEWINDOW* windowObject, HWND window) {
  if (windowObject && windowObject->tooltip) {
    HWND tooltip = windowObject->tooltip;
    // Cleared before the tooltip goes, so that code run by its destruction does not find the old
    // handle.
    windowObject->tooltip = nullptr;
    if (IsWindow(tooltip)) {
      // DestroyWindow works only on the thread that created the window; another thread's tooltip
      // is asked by message instead.
      if (OnWindowThread(tooltip)) {
        DestroyWindow(tooltip);
      } else {
        PostMessageA(tooltip, CMSG_DESTROYWND, 0, 0);
      }
    }
  }
  if (window && GetPropA(window, kPropAppBar)) {
    // Unlike a normal unregistering, this leaves place, styles and taskbar button alone, because
    // the window is going away.
    VYNAppBarForget(window);
    RemovePropA(window, kPropAppBar);
  }
}

// 96 dpi is 100 percent, 120 gives 125 and 144 gives 150. Fractions are cut off: 97 dpi gives 101.
LONG ZoomPercentForDpi(int dpi) { return static_cast<LONG>(static_cast<double>(dpi) * 100.0 / 96.0); }

int VYNAdjustToScreenDPI(const ContainerPointer& container) {
  if (!container.IsSet()) return 1;
  ScopedWindowDC screen(nullptr);
  int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
  LONG zoom = ZoomPercentForDpi(dpi);
  // Stored before the message is posted, so a handler that reads it finds the new value.
  container->zoomPercent = zoom;
  PostMessageA(container->hostWindow, CMSG_VYNIBCZOOM, 0, 0);
  LogPrintf("VYNAdjustToScreenDPI: %d%%", static_cast<int>(zoom));
  return 1;
}

int VYNSetWindowTitle(const char* text, HWND window) {
  // Empty text is refused, so a title cannot be cleared this way.
  if (!text || !*text) return 0;
  if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
    WindowPointer object;
    VYNGetWindowObject(window, &object);
    if (object.IsSet()) {
      // Copied before the old title is freed, because `text` may point at that very title.
      char* copy = StrDuplicate(text, 0);
      MemFree(object->title);
      object->title = copy;
      return SetWindowTextA(window, copy);
    }
  }
  return SetWindowTextA(window, text);
}

// Gives the window a system caption with the buttons its options allow, then enlarges it so that
// the client area covers what the whole window covered before.
int VYNWindowApplyCaptionStyle(DWORD options, HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) return 0;
  RECT before = {};
  GetWindowRect(window, &before);
  LONG style = GetWindowLongA(window, GWL_STYLE) | WS_CAPTION;
  style = (options & WO_ALLOWSMINIMIZE) ? (style | WS_MINIMIZEBOX) : (style & ~WS_MINIMIZEBOX);
  style = (options & WO_ALLOWSMAXIMIZE) ? (style | WS_MAXIMIZEBOX) : (style & ~WS_MAXIMIZEBOX);
  style = (options & WO_DENYCLOSE) ? (style & ~WS_SYSMENU) : (style | WS_SYSMENU);
  SetWindowLongA(window, GWL_STYLE, style);
  // The new frame has to be in force before it is measured below.
  SetWindowPosExt(kFrameChanged, window, nullptr, 0, 0, 0, 0);
  WINDOWINFO info = {};
  info.cbSize = sizeof(info);
  if (GetWindowInfo(window, &info)) {
    const LONG left = info.rcClient.left - info.rcWindow.left;
    const LONG top = info.rcClient.top - info.rcWindow.top;
    const LONG right = info.rcWindow.right - info.rcClient.right;
    const LONG bottom = info.rcWindow.bottom - info.rcClient.bottom;
    // A window at 100, 100 sized 200 by 120, with borders of 8 and a top of 31, goes to 92, 69
    // with size 216 by 159; its client area then starts at 100, 100 again.
    SetWindowPos(window, nullptr, before.left - left, before.top - top,
                 (before.right - before.left) + left + right, (before.bottom - before.top) + top + bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 1;
}

int VYNWindowApplyFlags(HWND window, const char* title, const SkinPointer& skin) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) return 0;
  const DWORD options = static_cast<DWORD>(object->options);

  // The caption is taken off first for skinned windows; without an active skin
  // VYNWindowApplyCaptionStyle puts it back further down.
  LONG style = (GetWindowLongA(window, GWL_STYLE) & ~WS_CAPTION) | WS_SYSMENU;
  if (options & (WO_ALLOWSMAXIMIZE | WO_RESIZEGRIP)) style |= WS_THICKFRAME;
  if (options & WO_ALLOWSMINIMIZE) style |= WS_MINIMIZEBOX;
  if (options & WO_ALLOWSMAXIMIZE) style |= WS_MAXIMIZEBOX;
  SetWindowLongA(window, GWL_STYLE, style);
  // Class styles are shared, so this affects other windows of the same class too. Without these
  // two bits a resize no longer repaints the whole client area.
  SetClassLongPtrA(window, GCL_STYLE, GetClassLongPtrA(window, GCL_STYLE) & ~(CS_VREDRAW | CS_HREDRAW));
  if (options & WO_DENYCLOSE) VYNWindowSyncCloseLayers(object.Get());

  LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  // Exactly one of the two styles remains set, which decides whether the window gets a taskbar
  // button.
  exStyle = (options & WO_APPWINDOW) ? ((exStyle | WS_EX_APPWINDOW) & ~WS_EX_TOOLWINDOW)
                                     : ((exStyle | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
  SetWindowLongA(window, GWL_EXSTYLE, exStyle);

  // A font that was set earlier is kept.
  if (!SendMessageA(window, WM_GETFONT, 0, 0)) {
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  }
  if (ScopedWindowDC dc(window); dc) {
    TEXTMETRICA metrics = {};
    {
      // The inner scope puts the old font back before the device context is released.
      ScopedSelectObject font(dc.get(), GetStockObject(DEFAULT_GUI_FONT));
      GetTextMetricsA(dc.get(), &metrics);
    }
    dc.reset();
    const char* face = WindowSkinTitleFace(skin);
    // A negative height asks for character height rather than cell height, so a measured 13 is
    // passed as -13.
    HFONT font = CreateFontA(-metrics.tmHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, face ? face : "");
    DeleteOwnedGdiObject(object->titleFont);
    object->titleFont = font;
  }
  if (title) VYNSetWindowTitle(title, window);
  VYNWindowFitToParentSkin(window, skin);
  SetWindowPosExt(kFrameChanged, window, nullptr, 0, 0, 0, 0);
  if (!WindowSkinIsActive(skin)) VYNWindowApplyCaptionStyle(options, window);

  // The handle in the window object keeps repeated calls from making a second tooltip.
  if (!object->tooltip && WindowSkinHasTip(skin)) {
    HWND tooltip = CreateWindowExA(0, "tooltips_class32", nullptr, WS_POPUP | 0x11, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    if (tooltip) {
      SetWindowTextA(tooltip, nullptr);
      object->tooltip = tooltip;
      SetWindowPos(tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      TOOLINFOA tool = {};
      tool.cbSize = TTTOOLINFOA_V1_SIZE;
      // The whole window is the tool, named by its handle, and the tooltip subclasses it to see
      // mouse messages itself.
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = window;
      tool.uId = reinterpret_cast<UINT_PTR>(window);
      // The tooltip asks the window for its text by notification when it is about to show.
      tool.lpszText = LPSTR_TEXTCALLBACKA;
      SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
      SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 600);
      // Setting a maximum width also lets the tooltip break text into several lines.
      SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
    }
  }
  return 1;
}

int VYNWindowFitToParentSkin(HWND window, const SkinPointer& skin) {
  // Child windows are refused; only a top-level window's skin lays out the children.
  if (!window || !IsWindow(window) || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) return 0;
  RECT place = {};
  if (!SkinClientPlace(window, skin, &place)) return 0;
  VYNLayOutContainerChildren(window, &place);
  return 1;
}

// Right and bottom come back as width and height. With a skin, left and top may be nonzero, so
// right is not an edge coordinate.
int VYNGetWindowClientRect(HWND window, RECT* rect) {
  if (!rect || !IsWindow(window)) return 0;
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  if (SkinClientPlace(window, skin, rect)) return 1;
  WINDOWINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetWindowInfo(window, &info)) return 0;
  *rect = {0, 0, info.rcClient.right - info.rcClient.left, info.rcClient.bottom - info.rcClient.top};
  return 1;
}

int VYNGetWindowFrameRect(HWND window, RECT* rect) {
  if (!rect || !IsWindow(window)) return 0;
  RECT outer = {};
  if (!GetWindowRect(window, &outer)) return 0;
  RECT area = {0, 0, outer.right - outer.left, outer.bottom - outer.top};
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  // Without an active skin the area stays the whole window, starting at 0, 0.
  if (WindowSkinIsActive(skin)) WindowSkinClientArea(skin, &area, true);
  *rect = {area.left, area.top, area.right - area.left, area.bottom - area.top};
  return 1;
}

int VYNSetClientSize(HWND window, int width, int height) {
  RECT outer = {};
  RECT client = {};
  if (!GetWindowRect(window, &outer) || !VYNGetWindowClientRect(window, &client)) return 0;
  // Adds the present frame to the wanted size, relying on `client.right` being a width. An outer
  // width of 400 with a client width of 392 and 500 wanted gives 508.
  const int newWidth = (outer.right - outer.left) - client.right + width;
  const int newHeight = (outer.bottom - outer.top) - client.bottom + height;
  SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, window, nullptr, 0, 0, newWidth, newHeight);
  return 1;
}

BOOL VYNMoveWindowOnScreen(HWND window, int x, int y, int width, int height, UINT positionFlags) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  RECT work = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
               GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
               GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  POINT cursor = {};
  GetCursorPos(&cursor);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONULL);
  // The monitor under the cursor decides, not the one the window is on. The whole virtual screen
  // serves when that monitor cannot be found.
  if (monitor && GetMonitorInfoA(monitor, &info)) work = info.rcWork;
  const int workWidth = work.right - work.left;
  const int workHeight = work.bottom - work.top;
  // An oversized window is cut, not shifted: x 1800 and width 300 in a work area 1920 wide leave a
  // width of 120.
  if (x + width > workWidth) width = workWidth - x;
  if (y + height > workHeight) height = workHeight - y;
  return SetWindowPosExt(positionFlags, window, nullptr, x, y, width, height);
}

int VYNCenterWindow(HWND window, DWORD flags) {
  if (!IsWindow(window)) return 0;
  // The nearest visible parent or owner decides the monitor.
  RECT work = MonitorWorkArea(PlacementReference(window));
  RECT r = {};
  GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // In a work area from 0 to 1920 a window 400 wide gets x 760.
  const int x = work.left + (work.right - work.left) / 2 - width / 2;
  const int y = work.top + (work.bottom - work.top) / 2 - height / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  // Bit 4 in the flags leaves a hidden window hidden.
  if (!(flags & 4) && !IsWindowVisible(window)) ShowWindowExt(SW_SHOW, window);
  return 1;
}

int VYNPlaceWindowCascaded(HWND window, DWORD flags) {
  if (!IsWindow(window)) return 0;
  RECT work = MonitorWorkArea(PlacementReference(window));
  RECT r = {};
  GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // Starts from the centre, as VYNCenterWindow does, and shifts from there.
  int x = work.left + (work.right - work.left) / 2 - width / 2;
  int y = work.top + (work.bottom - work.top) / 2 - height / 2;

  // The other open windows, taken once under the list's lock.
  std::vector<RECT> others;
  {
    KeyedList* list = GlobalWindowList();
    KeyedListLock lock(list);
    for (LONG i = 0; i < list->Count(); ++i) {
      HWND other = static_cast<HWND>(const_cast<void*>(list->GetAt(i, false)));
      RECT o = {};
      if (other != window && IsWindow(other) && IsWindowVisible(other) && GetWindowRect(other, &o)) {
        others.push_back(o);
      }
    }
  }
  int step = 25;
  bool restart = true;
  // Each window whose left or top lies within 20 of ours pushes that coordinate by `step`: with
  // another window at 760, 400, a start at 760, 400 becomes 735, 375. Leaving the screen at the
  // left or top lowers the step and starts over, from the bottom left at 20 and from the bottom
  // right at 15, where x moves right instead. Below 15 the search ends, so there are at most three
  // passes.
  while (restart) {
    restart = false;
    for (const RECT& o : others) {
      if (std::abs(o.left - x) <= 20) x += (step == 15) ? step : -step;
      if (std::abs(o.top - y) <= 20) y -= step;
      if (x < 0 || y < 0) {
        step -= 5;
        if (step < 15) break;
        x = (step == 20) ? work.left + 20 : work.right - width - 20;
        y = work.bottom - height - 20;
        restart = true;
        break;
      }
    }
  }
  // After the search has given up, a coordinate can still be negative.
  if (x < 0) x = 20;
  if (y < 0) y = 20;
  UINT extra = SWP_NOACTIVATE;
  // Keeps this thread from waiting for the window's own thread.
  if (!OnWindowThread(window)) extra |= SWP_ASYNCWINDOWPOS;
  // The old client pixels are thrown away instead of being copied to the new place.
  if (GetPropA(window, "TRANSPARENT")) extra |= SWP_NOCOPYBITS;
  // Without SWP_NOZORDER the null handle means the top, so this call also raises the window; the
  // next one sets the place alone.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | extra);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | extra);
  if (!(flags & 4) && !IsWindowVisible(window)) ShowWindowExt(SW_SHOW, window);
  return 1;
}
