// Painting of a tree-view behaviour's rows: the tree's colour styles (read
// from its element's "-vyn" properties and kept with the control), the
// fills each item copies from them when it is added (and again when the
// styles are read anew), and the custom drawing of every row (fill by row
// kind, expand button, the item's image cell and its text through text out).
// The expand buttons come from the image list of the behaviour's class skin
// (two cells side by side, collapsed then expanded) when it has one.
//
// Threads: the thread that owns the control.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oaidl.h>

#include <string>

#include "ui/behavior_tree_colors.h"

struct BehaviorImageStrip;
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
// Every item of the tree takes the row fills again (after a new read).
void TreeViewRefreshItemFills(HWND tree);
// The expand-button cells of the tree's class skin (its image list): the
// strip shared with the skin, a cell's width and height. False when the
// skin has no such image.
bool TreeViewButtonStrip(HWND tree, BehaviorImageStrip* out);

// The room the tree's rows leave free below the last visible one (the
// client area when no row shows), where the tree shows its label. False when
// there is none.
bool TreeViewLabelArea(HWND tree, RECT* area);

// Fills local (a rectangle of dc) as the tree fills its background at area
// (tree client coordinates): the page's back colour, the parent's skin
// behind the tree, or the control's background colour.
void TreeViewFillBackground(HWND tree, HDC dc, const RECT& area, const RECT& local);

// One custom-draw notification of the tree: the answer. The rows are drawn
// one by one; after them the behaviour's label (CVYNBehavior::label).
LRESULT TreeViewCustomDraw(HWND tree, NMTVCUSTOMDRAW* draw);
