// How a top-level window looks and where it stands: showing and hiding
// (with the start-maximized / start-minimized requests), styles from the
// window options, the title, client and frame rectangles, placement on the
// screen, the application desktop toolbar and the DPI zoom.
//
// Everything runs on the window's own thread, except ShowWindowExt and
// VYNHideWindow, which any thread may call (other threads' windows are
// shown asynchronously, so a caller never waits on another message loop).
#pragma once

#include <windows.h>

#include "ui/window_object.h"

constexpr char kPropShowMaximized[] = "SHOWWINDOW::MAXIMIZED";
constexpr char kPropShowMinimized[] = "SHOWWINDOW::MINIMIZED";
constexpr char kPropAppBar[] = "VYNAPPBAR";

// Application desktop toolbar record, kept in "VYNAPPBAR" while the window
// is docked. Made and owned by the caller that docks the window; it must
// live until the window is undocked or destroyed.
struct AppBarRecord {
  HWND window = nullptr;
  LONG edge = 0;             // ABE_LEFT 0, ABE_TOP 1, ABE_RIGHT 2, ABE_BOTTOM 3
  LONG savedToolWindow = 0;  // WS_EX_TOOLWINDOW before docking
  LONG size = -1;            // thickness across the edge; -1 keeps the current one
  RECT saved = {};           // window rectangle before docking
};

// ShowWindow with the pending start requests honoured; a minimized window
// is restored whatever the command. 0 for a dead window.
BOOL ShowWindowExt(int command, HWND window);
// SW_HIDE (asynchronously for another thread's window); 0 for a docked or
// dead window.
BOOL VYNHideWindow(HWND window);
// Restores the window's owner when it is minimized; 1 when it has one.
int VYNRestoreOwner(HWND window);

// Docks (register nonzero) or undocks the record's window. Returns 1.
int VYNAppBarRegister(int reg, AppBarRecord* appBar);
// Tells the shell that the window is a desktop toolbar no more (ABM_REMOVE);
// the window's own marks stay as they are.
void VYNAppBarForget(HWND window);
// CMSG_APPBARSETPOSITION: places a docked window at its edge. Returns 1.
int VYNAppBarSetPosition(AppBarRecord* appBar);
// Window destruction: destroys the tooltip window and removes a docked
// window from the shell.
void VYNAppBarRemoveAtDestroy(VYNBASEWINDOW* windowObject, HWND window);

// Zoom percent for a screen resolution (96 dpi is 100).
LONG ZoomPercentForDpi(int dpi);
// Stores the screen's zoom in the container and posts CMSG_VYNIBCZOOM to
// its host window. Returns 1.
int VYNAdjustToScreenDPI(const ContainerPointer& container);

// Styles from the window options, fonts, title, children, tooltip.
int VYNWindowApplyFlags(HWND window, const char* title, const SkinPointer& skin);
// Fits a top-level window's children to the client area of its skin (the
// skin given, which the window's children take as their parent's): the
// page's host fills the area by the rule of VYNGetWindowClientRect and a
// splash overlay is placed again. The window itself keeps its place and
// size, so that any number of fits leaves it as it was. 1 when the children
// were laid out; 0 for a dead or child window or an inactive skin. On the
// window's own thread.
int VYNWindowFitToParentSkin(HWND window, const SkinPointer& skin);
// The system frame for a window without an active skin.
int VYNWindowApplyCaptionStyle(DWORD options, HWND window);
// 0 for a null or empty text; a top-level window with a window object also
// keeps a copy.
int VYNSetWindowTitle(const char* text, HWND window);

// Rectangles as left, top, width, height relative to the window.
int VYNGetWindowClientRect(HWND window, RECT* rect);
int VYNGetWindowFrameRect(HWND window, RECT* rect);
// Resizes so that the client area becomes width x height.
int VYNSetClientSize(HWND window, int width, int height);
// Keeps the window inside the work area of the monitor under the cursor.
BOOL VYNMoveWindowOnScreen(HWND window, int x, int y, int width, int height, UINT positionFlags);
// Centres the window, then moves it away from the open windows (the global
// window list) so that it does not cover one exactly; shows it unless flags
// has 4 or it is visible. Returns 1.
int VYNPlaceWindowCascaded(HWND window, DWORD flags);
// Centres the window on the work area of its nearest visible parent or
// owner's monitor; shows it unless flags has 4 or it is visible. Returns 1.
int VYNCenterWindow(HWND window, DWORD flags);
