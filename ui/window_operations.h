// The user's window actions, asked of the page first.
//
// Minimize, restore, maximize, close, the window menu, keyboard input in
// controls, Escape and modal states. Each operation takes the window object
// of the window's top-level window (nothing happens without one), asks the
// page of its container through a "VYNOnBefore..." / "VYNOnClosing..." event
// (VYNACTION_CANCEL stops the action) and reports with "VYNOnAfter...".
// Without a container nothing is asked and the action goes on.
//
// All operations run on the window's own thread (they are called from its
// window procedures); asking the page may pump messages.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

constexpr char kPropDisableUserInput[] = "VYNDISABLEUSERINPUT";
constexpr char kPropDefaultButton[] = "DEFAULTBUTTON";
constexpr char kPropPrevTab[] = "PREVTAB";
constexpr char kPropNextTab[] = "NEXTTAB";
constexpr char kPropMenuEditBox[] = "MENUEDITBOX";
constexpr char kPropMenuEditBoxHasData[] = "MENUEDITBOXHASDATA";

// Modal-state flags of VYNUpdateModalState.
constexpr DWORD kModalEnter = 0x1;
constexpr DWORD kModalLeave = 0x2;
constexpr DWORD kModalChild = 0x4;
constexpr DWORD kModalBusy = 0x8;

void VYNMinimizeWindow(HWND window, int raiseEvents);
void VYNRestoreOrMaximizeWindow(HWND window, int raiseEvents);
void VYNToggleWindowState(HWND window);
void VYNCloseWindowWithEvent(HWND window);
void VYNShowWindowMenuEvent(HWND window);
// The container window's answer to CMSG_CLOSEWINDOW: 1 when the window is
// being destroyed, 0 when closing was refused or cancelled.
int VYNCloseContainerWindow(WPARAM value, HWND window);
int VYNCancelClosing(HWND window);
int VYNWindowRequestClose(HWND window);
// Posts CMSG_CLOSEWINDOW (wParam = wparam, lParam = check); with check
// nothing is posted when the window refuses close posting.
int VYNPostCloseWindow(int check, HWND window, WPARAM wparam);

int VYNIsWindowResponsive(HWND window);
// Whether a page turned user input off for the window or for the container
// window it belongs to ("VYNDISABLEUSERINPUT").
bool VYNUserInputDisabled(HWND window);
int VYNCanReceiveInput(HWND window);
int VYNIsUserInputEnabled(HWND window);
LONG VYNDeliverEventAtCursor(const char* eventName, const ContainerPointer& container, HWND window);

// Keyboard messages of subclassed controls and of the system's windows.
LRESULT VYNControlKeyHandler(HWND window, WNDPROC previousProcedure, UINT message, WPARAM wparam,
                             LPARAM lparam, int chainToPrevious);
// Escape in a control: 1 when left to others, 0 when acted on.
int VYNHandleEscapeKey(HWND control);

// Feeds the skin's mouse-state machine for a window message (focus,
// button, hover timer, hit test). Returns 0.
int VYNWindowSkinMouseState(HWND window, UINT message, WPARAM wparam);

// Enters or leaves the modal (kModalChild) or busy (kModalBusy) state of
// the owner's window object for window. 1 when the owner has a window
// object.
int VYNUpdateModalState(HWND window, DWORD flags, WindowPointer owner);
// A modal window (option WO_MODAL) with an active skin makes its owner
// modal while it is open: enters the owner's modal state for it once and
// marks the window (WSB_OWNERMODAL), so that its closing, and only its,
// ends that state. 1 when the state was entered now.
int VYNEnterOwnerModalState(HWND window);
// Ends the owner's modal state the window entered (and clears its mark):
// at its closing, or as it is destroyed without one. 1 when it was left now.
int VYNLeaveOwnerModalState(HWND window, VYNBASEWINDOW* object);
// Leaves the first skin layer whose click script holds "$system.close()" out
// of painting while the window object has modal children, and brings it back
// after the last one; the window is redrawn when the layer changed. Answers
// the number of layers changed (0 or 1). Also called when a window takes a
// new skin.
int VYNWindowSyncCloseLayers(VYNBASEWINDOW* object);

// The state of held modifier keys (bit 1 shift, 2 control, 4 alt, 8 the
// Windows keys).
DWORD VYNGetModifierKeyState();
