// The mouse cursor of the system's windows: cursor requests by property
// ("HANDCURSOR", "WAITCURSOR", "ARROWCURSOR"), the skin's cursors and a
// counted override cursor (the wait cursor while a modal child is open).
// Window thread only, except where said.
#pragma once

#include <windows.h>

#include "ui/window_skin_link.h"

constexpr char kPropHandCursor[] = "HANDCURSOR";
constexpr char kPropWaitCursor[] = "WAITCURSOR";
constexpr char kPropArrowCursor[] = "ARROWCURSOR";

// 0 none, 1 hand, 3 wait, 4 arrow (0 without a window object).
int VYNGetWindowCursorKind(HWND window);
// Sets the cursor for the window (WM_SETCURSOR); 1 when one was set.
int VYNApplyWindowCursor(HWND window);
// A cursor adds one use of the override (and becomes it); null releases
// one use and clears the property requests; the override goes once its
// count is 0. Answers VYNApplyWindowCursor's result, 0 when the window has
// no top-level window.
int VYNSetWindowCursor(HCURSOR cursor, HWND window);
// Sets "HANDCURSOR" on a window with a window object; 1, else 0.
int VYNSetHandCursorProperty(HWND window);
// The cursor shown for the wait state (the skin's, else the system's).
HCURSOR VYNWaitCursorOf(HWND window);
// 1 when the child subclass procedure paints the control itself.
int VYNControlPaintsWithSkin(HWND control);
