// The narrow drawn scroll bar of tree views. A tree marked "SCROLLBAR:NO"
// keeps its own vertical scroll bar for the mouse, but only a strip of
// "SCROLLBAR:WIDTH" pixels of it stays inside the window: the tree's
// client area is widened over the rest. A "STATIC" sibling with control id
// 3000 (kRelatedScrollId), marked "SCROLLBAR:SIMULATE" with the tree and
// "TOPMOST", lies over that strip and draws the bar in the tree's scroll
// colours; it lets the mouse through to the tree's own bar below it.
//
// CMSG_WINDOWADJUSTRELATEDSCROLL, sent to the tree, keeps the drawn bar
// over the tree's own bar: shown at the parent's right edge while the
// tree's bar is visible, hidden otherwise, with the tree at the parent's
// size.
//
// Threads: the thread that owns the tree.
#pragma once

#include <windows.h>

#include "ui/behavior_drawn.h"
#include "ui/window_utils.h"

constexpr char kPropScrollBarNo[] = "SCROLLBAR:NO";
constexpr char kPropScrollBarWidth[] = "SCROLLBAR:WIDTH";
constexpr char kPropScrollBarSimulate[] = "SCROLLBAR:SIMULATE";
constexpr char kPropScrollBarVisible[] = "SCROLLBAR:VISIBLE";

// Marks the tree for a drawn bar of the width (SCROLLBAR:NO 1,
// SCROLLBAR:WIDTH) and creates the drawn bar under the tree's parent
// (hidden, subclassed as a container child). The bar, or null when the
// tree has no parent or the window could not be made.
HWND TreeScrollBarCreate(HWND tree, LONG width);
// The drawn bar of a window: its parent's child with id 3000, or null.
HWND RelatedScrollBar(HWND window);
// The tree goes: its marks are removed and a drawn bar naming it is
// destroyed (posted, so that a parent being destroyed takes it first).
void TreeScrollBarRelease(HWND tree);

// CMSG_WINDOWADJUSTRELATEDSCROLL for the window: places, shows or hides the
// drawn bar and sizes the window to its parent. force shows the bar's state
// even while the parent is hidden. 0.
LRESULT AdjustRelatedScroll(HWND window, WPARAM force);

// The messages of a window that has a drawn bar, from its subclass
// procedure (saved: the procedure it passes on to): the adjustment message;
// for tree views (treeView) the frame calculation that narrows the own bar
// and the scroll messages, which scroll without redrawing in between and
// repaint the drawn bar. True when answered (result set).
bool RelatedScrollMessage(HWND window, bool treeView, WNDPROC saved, UINT message, WPARAM wparam, LPARAM lparam,
                          LRESULT* result);
// The tree painted: a visible drawn bar is painted again, so that it
// follows scrolling that came without a scroll message.
void RelatedScrollFollow(HWND tree);

// The parts of a drawn bar in its client coordinates: the track over the
// height of the tree's own bar, its arrow caps and the thumb where the own
// bar has it. shown is false when the bar names no live window or that
// window's bar is hidden.
ScrollBarGeometry SimulatedScrollBarLayout(HWND bar);
// The drawn bar's own messages: no background erase while it names a live
// window, and its painting. True when answered (result set).
bool SimulatedScrollBarMessage(HWND bar, UINT message, WPARAM wparam, LRESULT* result);
