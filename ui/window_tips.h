// Tracking tooltips that pages own ("tips"): the process-wide tip list, the
// subclass procedure of tip windows, and hiding a container's tips when its
// window moves, changes visibility, activation or is pressed.
//
// The script side creates the tooltip window, adds it here and subclasses
// it (VYNSubclassTrackingTip); it removes it again before the window dies.
// The list is guarded by its own lock; the window operations run on the
// tip window's thread (the page's thread).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oaidl.h>

struct VYNBASECONTAINER;

constexpr char kPropOldWndProc[] = "OLDWNDPROC";
constexpr char kPropTooltipHandle[] = "VYNHANDLE::TOOLTIP";

// Option bits of a tip (given by the page at creation).
constexpr DWORD kTipBalloon = 0x1;
constexpr DWORD kTipSystemColours = 0x2;
// Events that hide it (VYNHideTrackingTooltips masks).
constexpr DWORD kTipHideOnMoveOrSize = 0x4;
constexpr DWORD kTipHideOnVisibility = 0x8;
constexpr DWORD kTipHideOnActivation = 0x10;
constexpr DWORD kTipHideOnPress = 0x80;
// Click behaviour and look.
constexpr DWORD kTipClickHides = 0x20;
constexpr DWORD kTipCloseMark = 0x40;

// What a click on a tip hands to the page: a fresh script object for the
// tip (the caller owns the reference) or null. Called on the tip window's
// thread; the context lives as long as the tip's entry.
struct TrackingTipHooks {
  void* context = nullptr;
  IDispatch* (*makeEventObject)(void* context) = nullptr;
};

struct TrackingTip {
  HWND tooltip = nullptr;
  TOOLINFOA* tool = nullptr;  // owned by the script side; lives with the entry
  HWND host = nullptr;        // the page's host control (control 2000)
  // The container of the host when the tip was added (set by
  // VYNAddTrackingTip). Compared only, never used: it names the tip's
  // container after the host window is gone. The container's tips leave
  // the list when it is destroyed, so no later container at the same
  // address is taken for it.
  const VYNBASECONTAINER* container = nullptr;
  DWORD options = 0;          // the bits above
  TrackingTipHooks hooks;
};

// The bold font of a tip's close mark (kTipCloseMark), at the system's
// default size in the skins' default face. The caller deletes it.
HFONT VYNCreateCloseMarkFont();

// Adds a tip to the list (one entry per tooltip window; a second add
// replaces the first).
void VYNAddTrackingTip(const TrackingTip& tip);
// Removes the tip of the tooltip window; true when it was listed.
bool VYNRemoveTrackingTip(HWND tooltip);
// A copy of the listed tip; false when the window is not a listed tip.
bool VYNFindTrackingTip(HWND tooltip, TrackingTip* out);

// Hides (TTM_TRACKACTIVATE false) the tips of the window's top-level
// window whose options share a bit with the mask; a mask of -1 hides them
// all. Answers how many were hidden.
int VYNHideTrackingTooltips(HWND window, LONG mask);
// Hides every tip of the process whose container is the window's container,
// whichever window holds it; with flags bit 0x10 (so with -1) only tips
// whose host window is still there. Answers how many were hidden.
int VYNHideContainerTooltips(HWND window, LONG flags);
// Takes the tips of a container out of the list (the container is being
// destroyed); their tip windows stay as they are. Any thread.
void VYNDropContainerTips(const VYNBASECONTAINER* container);
// A control of a page lost the focus: its container's tips are hidden, and
// a menu's edit box has its menu draw the box's item again.
void VYNControlLostFocus(HWND control);

// Gives the tooltip window the tip procedure and its two properties.
void VYNSubclassTrackingTip(HWND tooltip);
// Puts the previous procedure back and removes the properties.
void VYNUnsubclassTrackingTip(HWND tooltip);
// The tip window procedure: never activates, answers clicks (hides the tip
// with kTipClickHides, else raises "VYNOnToolTipClick" to the page) and
// draws a close mark with kTipCloseMark.
LRESULT CALLBACK ToolTipSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Hides a tip when a click lands on it at the screen point; a point within
// 5 pixels of the tip's top-left corner does not count (the press may
// still be dragging). Answers whether it hid.
bool TipClickHides(HWND tooltip, POINT screenPoint);
