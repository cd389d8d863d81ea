// Tree-view item records and helpers for the tree-view behaviour.
//
// Every item of a behaviour's tree carries a VYNTVITEM as its item data. A
// tree holds a hidden root item (every page item lies below it) and a hidden
// spacer item at the end. Pages never see item addresses: each record has a
// handle, a number checked against the tree that owns it
// (TreeViewItemFromHandle), and events hand pages [handle, id text].
//
// Threads: everything runs on the thread of the control's window.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oaidl.h>

#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "ui/behavior_fill.h"
#include "ui/item_image.h"

struct JSARRAY;
struct TextOutLayout;

constexpr char kVYNTVITEMTag[] = "+VYNTVITEM";
constexpr char kTreeRootProp[] = "ITEM::ROOT";
constexpr char kTreeSpacerProp[] = "ITEM::DUMMY";
constexpr char kTreeFeedingProp[] = "TREEVIEW::FEEDING";

// Children modes.
constexpr LONG kChildrenDefault = 0;
constexpr LONG kChildrenNo = 1;
constexpr LONG kChildrenYes = 2;

struct VYNTVITEM : TaggedRecord {
  HTREEITEM item = nullptr;
  KeyedList* values = nullptr;  // VARIANTs, owned
  TextOutLayout* label = nullptr;
  LONG root = 0;
  LONG spacer = 0;
  HeapString text;
  HeapString id;           // the page's custom text
  HeapString description;  // Set "itemdescription"
  // The row's fills, copied from the tree's colour styles when the item is
  // added: item, item selected, header, header selected, parent, parent
  // selected, child, child selected.
  FillStyle fills[8];
  ItemImage image;   // the page's image list and the item's cell of it
  LONG asImage = 0;  // Set "itemasimage": the row is not painted
  IDispatch* callback = nullptr;
  LONG showButton = 1;  // 0 with "disable:button"
  LONG showImage = 1;   // 0 with "disable:image"
  LONG indent = 1;      // 0 with "indent:no"
  LONG header = 0;      // "header:yes"
  LONG parent = 0;      // "parent:yes"
  LONG child = 0;       // "child:yes"
  LONG fullLine = 0;    // "fullline:yes"
  // Selection fill: a header row paints as selected while the selection
  // lies beneath it; a new child of a "parent:yes" row copies its parent's.
  LONG_PTR copied = 0;
  LONG children = kChildrenDefault;
  LONG height = 0;      // pixels (the tree's base item height is 1)
  ULONG handle = 0;     // the number pages see

  VYNTVITEM();
  ~VYNTVITEM();
  void FreeLayout();
};

bool IsVYNTVItem(const void* record);

// Reads the option words of an item ("checkbox", "children:no", ...) into a
// record.
void TreeItemApplyOptions(VYNTVITEM* record, const char* options);

// Clears a list of owned VARIANTs and empties it.
void VariantListClear(KeyedList* list);

// Deletes every item (their records go with the deletion notifications), sets the base item height to
// 1, and inserts the hidden root and spacer items. The delete result.
BOOL TreeViewReset(HWND tree);
// The same, then the tree's own child windows (a label's edit box ...) are
// subclassed again for the container (SubclassChildWindows).
BOOL TreeViewResetAndSubclass(HWND tree);
// The tree takes the record (it is freed with the item). The new item, or
// null (the record is then freed). A null parent or TVI_ROOT means the
// hidden root; TVI_ROOT as `after` appends under the hidden root.
HTREEITEM TreeViewInsertItem(const char* text, HWND tree, HTREEITEM parent, HTREEITEM after,
                             VYNTVITEM* record);
VYNTVITEM* TreeViewGetItemRecord(HTREEITEM item, HWND tree);
// The item of a handle, checked against the tree; null for a stale or
// foreign handle.
HTREEITEM TreeViewItemFromHandle(HWND tree, ULONG handle);
// A script value: a text containing "root" or 0 give the hidden root; other
// texts their decimal handle; numbers their handle.
HTREEITEM TreeViewItemFromVariant(const VARIANT* value, HWND tree);
// 1 when the children word (or the item's) says so; for "default" whether
// the item has a first child.
int TreeViewHasChildren(const LONG* children, HTREEITEM item, HWND tree);
// Answers a tree's display-info notification (TVN_GETDISPINFO) for the
// items' children flag. 1 when the notification was for a tree item record.
int TreeViewFillDisplayInfo(HWND tree, NMTVDISPINFOA* info);
int TreeViewCountChildren(HWND tree, HTREEITEM item, BOOL recursive, LONG* count);
int TreeViewMaxItemHeight(HWND tree, HTREEITEM item, LONG* height);
// 0 when the item is not expanded; else posts one line-down scroll to the
// tree for each child whose row is not inside the client area (or cannot be
// read), so that the children come into view, and answers 1.
int TreeViewScrollChildrenIntoView(HTREEITEM item, HWND tree);
// Ancestors below the hidden root that count for indentation.
LONG TreeViewItemDepth(HWND tree, HTREEITEM item, const VYNTVITEM* record);
// Button, image and text areas of an item row; 0 for the spacer.
int TreeViewItemAreas(RECT* button, LONG depth, RECT* image, const RECT* itemRect,
                      const VYNTVITEM* record, RECT* text);
// -1 none, 0 button, 1 image, 2 text; the area hit into *area.
int TreeViewHitTestItem(HTREEITEM* item, HWND tree, POINT point, RECT* area);
VYNTVITEM* TreeViewFindHeaderAncestor(HTREEITEM item, HWND tree);
VYNTVITEM* TreeViewFindParentAncestor(HTREEITEM item, HWND tree);
int TreeViewInvalidateItem(HTREEITEM item, HWND tree);
// The first child (all descendants when recursive) whose id matches the
// filter (MatchNameFilter, the letter case counting when asked), else null.
HTREEITEM TreeViewFindItemById(HWND tree, HTREEITEM start, const char* filter, BOOL recursive,
                               BOOL caseSensitive = FALSE);
// Expand, collapse or toggle (TVE_TOGGLE) with the page's events. A
// collapse with TVE_COLLAPSERESET collapses and then deletes the children
// one by one (TRUE also when the item was closed but had children).
LRESULT TreeViewExpandItem(HWND tree, HTREEITEM item, UINT action);
// Deletes an item (or its children); a parent left without children is
// collapsed. Records go with the control's deletion notifications
// (TreeViewItemDeleted), which the tree's parent must hand on.
BOOL TreeViewDeleteItem(HWND tree, HTREEITEM item);
BOOL TreeViewDeleteChildren(HWND tree, HTREEITEM item);
// The control's deletion notification of an item (TVN_DELETEITEM, with the
// item and its data word): the page hears "onitemremove" with [handle,
// custom text] (not for the hidden items, nor while the tree closes), then
// the record is freed. 1 when the data word was a record.
int TreeViewItemDeleted(HWND tree, HTREEITEM item, LPARAM data);
// Deletes every item without raising removal events (the tree is closing).
void TreeViewDeleteAllClosing(HWND tree);
// Sorts the children of an item by their label text (case ignored), all
// levels when recursive.
BOOL TreeViewSortChildren(HWND tree, HTREEITEM item, BOOL recursive);

// [item handle, id text] of a tree item, as events hand it to pages (a new
// array; ItemFireEvent frees it).
JSARRAY* TreeViewEventData(HWND tree, HTREEITEM item);
// The array becomes [handle, id text] of the tree item under the cursor, or
// [0] for another window or no item. 1.
int TreeViewEventDataAtCursor(JSARRAY* array, HWND window);

// Label edits of trees and lists. After an edit: fires "onafterlabeledit"
// with [handle, id, new text] and answers the page's answer as a truth
// value (0 when no page answers). Before: fires "onbeforelabeledit" with
// [handle, text]; a false answer cancels the edit (result 1), a text answer
// replaces the edit control's text (result 0).
int ItemEndLabelEdit(const char* newText, const char* id, HWND control, ULONG handle);
int ItemBeginLabelEdit(HWND edit, HWND control, ULONG handle, const char* text);

// Mouse messages of a tree whose item labels are drawn through text out:
// link hover and opening, selection, expanding and the item events. Non-
// client button messages go to `previous`; every other message handed here
// is consumed (0, or the expand result).
LRESULT TextOutManagerSubclassProc(UINT message, HWND tree, WNDPROC previous, WPARAM wParam,
                                   LPARAM lParam);

// Events of item controls into their page. Installed by the behaviour layer;
// called on the control's thread. `data` may be null; `answer` (may be
// null) receives the page's answer. 1 when the event was delivered.
struct ItemEventHooks {
  void* context = nullptr;
  int (*fire)(void* context, HWND control, const char* event, JSARRAY* data,
              VARIANT* answer) = nullptr;
};
ItemEventHooks SetItemEventHooks(const ItemEventHooks& hooks);
int ItemFireEvent(HWND control, const char* event, JSARRAY* data, VARIANT* answer);
