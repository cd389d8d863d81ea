// Related windows: windows that pages tied to another window (the anchor)
// follow it. The anchor's window object keeps them in its lists: the
// z-order list (kept behind it), the shown-with list (shown and hidden with
// it) and the attached list (moved with it).
//
// Threads: the anchor's own thread runs these (from its window procedure);
// followers of other threads are placed asynchronously.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/window_object.h"

// Flags of VYNMoveRelatedWindows.
constexpr DWORD kRelatedMove = 0x4;             // attached windows move with the anchor
constexpr DWORD kRelatedZOrderOnChange = 0x8;   // z-order followers, when the placement changes z-order
constexpr DWORD kRelatedShowHide = 0x10;        // shown-with windows follow the anchor's visibility
constexpr DWORD kRelatedZOrder = 0x20;          // z-order followers behind the anchor now
constexpr DWORD kRelatedShowAll = 0x80;         // with kRelatedShowHide: show them
constexpr DWORD kRelatedHideAll = 0x100;        // with kRelatedShowHide: hide them
constexpr DWORD kRelatedAsync = 0x200;          // moves do not wait for the followers' threads

// The windows of one list of a window object (a copy taken under the list's
// lock; windows that are gone are left out).
std::vector<HWND> VYNRelatedWindowList(VYNBASEWINDOW* object, int list);

// Moves, shows, hides or re-orders the related windows of the anchor (see
// the flags). `placement` is the anchor's new placement (WINDOWPOS, from
// WM_WINDOWPOSCHANGING or WM_WINDOWPOSCHANGED), or null. Moves keep each
// follower's offset to the anchor; a target more than twice the screen away
// (an anchor laid out off the screen) is not followed. A window already
// being followed on this thread is not walked again, so followers that
// name each other do not move each other without end. 1.
int VYNMoveRelatedWindows(VYNBASEWINDOW* object, DWORD flags, const WINDOWPOS* placement);

// The anchor's window procedure part: attached windows move while the
// anchor's position changes (WM_WINDOWPOSCHANGING); shown-with and z-order
// followers follow once it has changed (WM_WINDOWPOSCHANGED). Other
// messages are ignored.
void VYNFollowWindowPosition(HWND window, UINT message, const WINDOWPOS* placement);
