// The tree-view behaviour ("VYNTreeView"): a native tree view over the
// element with a hidden root item heading the page's items and a hidden
// spacer ending them, built, queried, expanded, sorted and scrolled by the
// page through the members of its inner script object. Members answer
// result objects (Success, ErrorCode and named values). Items are
// VYNTVITEM records (ui/tree_items.h) that pages name by their checked
// handles; 0 and "root" name the hidden root.
//
// Threads: the page's user-interface thread (which owns the control).
#pragma once

#include <windows.h>

#include <string>

class CVYNBehavior;

// Registers the tree's events, makes the control under the host, resets it
// and gives the behaviour its inner object. The control, or null.
HWND TreeViewBehaviorCreate(CVYNBehavior* behavior, HWND host);
// Deletes every item with its record (before the control is destroyed).
void TreeViewBehaviorDestroy(HWND tree);

enum TreeViewMember : LONG {
  kTreeInitialize = 1,
  kTreeAddItem = 2,
  kTreeRemoveItem = 3,
  kTreeReset = 4,
  kTreeSet = 5,
  kTreeGet = 6,
  kTreeRedraw = 7,
  kTreeBeginItemLabelEdit = 8,
  kTreeEndItemLabelEdit = 9,
  kTreeEnsureItemIsVisible = 11,
  kTreeExpandItem = 12,
  kTreeCollapseItem = 13,
  kTreeToggleItem = 14,
  kTreeSelectItem = 15,
  kTreeSelectItemAsDropTarget = 16,
  kTreeAutoSort = 17,
  kTreeSort = 18,
  kTreeHitTest = 19,
  kTreeGetScrollRange = 20,
  kTreeGetScrollPosition = 21,
  kTreeSetScrollPosition = 22,
  kTreeRemoveItemChildren = 23,
  kTreeSetItemFirstVisible = 24,
  kTreeScrollToLastChild = 25,
  kTreeFeeding = 26,
};

// Style bits of the "mode" words ("checkboxes", "-lines" ...) applied to a
// style: the plain word wins over its "-" form.
DWORD TreeViewModeStyle(DWORD style, const char* words);
// The state words of a tree item's state bits.
std::string TreeViewStateWords(UINT state);
