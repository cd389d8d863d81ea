// The frame of a skinned window, as the shared window handler gives it:
// hit testing from the skin's hit actions and resize borders, a client area
// that covers the whole window (no system frame), size limits from the
// skin's extents, moving by dragging, the maximized and normal state sets,
// and the events that tell the page about user moves and sizes, visibility
// and the application's activation.
//
// Threads: everything runs on the thread of the window whose message it
// handles; events go to the page through the delivery service.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

// Handles the frame messages of a top-level window with a window object.
// True when the message is answered (result set); false sends it on to
// the handler's other cases and default processing.
bool VYNWindowFrameMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// Whether the window object's frame may be moved by the user.
bool VYNWindowFrameMovable(const VYNBASEWINDOW* object);

// Whether the user is sizing the window by its frame (from the first
// WM_SIZING to WM_EXITSIZEMOVE).
bool VYNWindowInUserSizing(HWND window);

// The press point of a drag, kept on a window (the top-level window for a
// drag of its frame, the page's view for a drag of its content).
void VYNRememberPress(HWND holder);
void VYNForgetPress(HWND holder);
// True once the primary button, pressed at the holder's press point, is
// still down and the cursor has left the 3-pixel square around it: the drag
// that moves a window. The press point is then forgotten.
bool VYNPressDragged(HWND holder);

// On a container's host window: set while the page asks for its mouse moves
// as events (the container object's OnMouseMoveEvent).
constexpr char kPropMouseMoveEvents[] = "VYNMOUSEMOVEEVENTS";

// Keys in the page's own view: the page is told (VYNOnKeyDown, VYNOnKeyUp,
// VYNOnCharCode) and the browser keeps the keyboard. True when the key is
// refused: user input is disabled (a beep) or the page answered cancel.
// (Beside the other key handling, in window_operations.cpp.)
bool VYNPageViewKeyRefused(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Starts the system's move of a top-level window at the cursor, as a drag
// of its title would.
void VYNStartSystemMove(HWND top);

// The hidden main window of the process (its own procedure sets it at
// creation, null when it goes): kept hidden and in place like a protected
// window.
void VYNSetHiddenMainWindow(HWND window);
// Whether the window's host container was made with WB_PROTECTED: such a
// window is never shown, moved, sized or re-ordered.
bool VYNWindowIsProtected(HWND window);
// A placement about to happen to a window without a window object (the
// hidden main window): the flags that keep it hidden and in place.
void VYNKeepPlacementOfHiddenWindow(HWND window, WINDOWPOS* position);
// CMSG_APPBAR, the shell's notices to a docked window (wparam ABN_*): on a
// state change or a full-screen application the window is placed over
// all others or at the bottom as the task bar is; on a position change the
// docked window is placed at its edge again.
void VYNAppBarNotice(HWND window, WPARAM notice, LPARAM lparam);

// Tells the shell of a docked window's change (ABM_WINDOWPOSCHANGED or
// ABM_ACTIVATE); nothing for a window that is not docked.
void VYNAppBarTellShell(HWND window, DWORD change);

// Whether the application's main window is the active application (kept
// from WM_ACTIVATEAPP of the main container window).
bool VYNIsApplicationActive();
