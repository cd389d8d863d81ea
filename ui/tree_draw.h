// Painting of a tree-view behaviour's rows: the tree's colour styles (read
// from its element's "-vyn" properties and kept with the control), the
// fills each item copies from them when it is added, and the custom drawing
// of every row (fill by row kind, expand button, the item's image cell and
// its text through text out).
//
// Threads: the thread that owns the control.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oaidl.h>

#include <string>

#include "ui/behavior_tree_colors.h"

struct VYNTVITEM;

// Reads the element's tree colours into the record the tree keeps (made on
// the first call). True when read.
bool TreeViewAttachColors(HWND tree, IDispatch* element, const std::wstring& classPart);
// The record the tree keeps, or null.
const TreeColorRecord* TreeViewColors(HWND tree);
// Frees the record (when the tree goes).
void TreeViewDetachColors(HWND tree);
// The item takes the row fills of the tree's colours (item, item selected,
// header ... child selected).
void TreeViewCopyItemFills(HWND tree, VYNTVITEM* record);

// One custom-draw notification of the tree: the answer.
LRESULT TreeViewCustomDraw(HWND tree, NMTVCUSTOMDRAW* draw);
