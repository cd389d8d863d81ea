// List-view item records and helpers for the list-view behaviour.
//
// Every item of a behaviour's list carries a VYNLVITEM as its item data.
// Pages never see record addresses: a record is named by its handle, a
// number checked against the list that owns it (ListViewItemFromHandle).
//
// Threads: everything runs on the thread of the control's window.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "runtime/shared_pointer.h"
#include "ui/item_image.h"

struct JSARRAY;

constexpr char kVYNLVITEMTag[] = "+VYNLVITEM";

struct VYNLVITEM : TaggedRecord {
  KeyedList* values = nullptr;  // VARIANTs, owned
  HeapString id;
  ItemImage image;  // the page's image list (held) and the item's cell of it
  LONG hasCheckBox = 0;  // "checkbox"
  LONG checked = 0;      // "checked"; clicks on the check box toggle it
  ULONG handle = 0;      // the number pages see
  // Colours and font of the item's own (SetItemColor, SetItemFont): a
  // colour word 0 means not set; an empty face keeps the list's font. The
  // font lives from the item's pre-paint to its post-paint.
  DWORD textColor = 0;
  DWORD backColor = 0;
  char fontFace[132] = {};
  LONG fontSize = 0;
  LONG fontWeight = 0;
  LONG italic = 0;
  LONG underline = 0;
  LONG strikeout = 0;
  ScopedGdiObject font;
  HGDIOBJ previousFont = nullptr;

  VYNLVITEM();
  ~VYNLVITEM();
};

bool IsVYNLVItem(const void* record);
// "checkbox" and "checked" of an option text.
void ListItemApplyOptions(VYNLVITEM* record, const char* options);

// Inserts an item at the index (past the end appends) with its text, the
// record as item data and sub-item texts from the values text; the list
// takes the record (freed with the item or when the insertion fails). The
// index, or -1.
int ListViewInsertItem(HWND list, const char* text, int index, const char* values,
                       VYNLVITEM* record);
// Splits a values text at commas outside double quotes; each piece is
// trimmed and loses one pair of enclosing quotes.
std::vector<std::string> ListViewSplitValues(const char* values);
// Sets sub-items 1, 2, ... from a values text. 1, 0 for index -1 or no text.
int ListViewSetSubItemTexts(const char* values, HWND list, int index);
int ListViewSetItem(const char* text, int index, HWND list, const char* values);
VYNLVITEM* ListViewGetItemData(int index, HWND list);
// The index of the item carrying the record, or -1.
int ListViewFindItemByData(const VYNLVITEM* record, HWND list);
// The index of a handle checked against the list, or -1.
int ListViewItemFromHandle(HWND list, ULONG handle);
BOOL ListViewInsertColumn(HWND list, int index, int width, const char* text);
BOOL ListViewDeleteColumn(HWND list, int index);
// Format bits of a column from the page's flags word.
int ListViewColumnFormatFromFlags(DWORD flags);
// The colours of the list's own skin (its first state): the back colour (or,
// without one, the first colour the skin gives) fills the list and its
// texts' ground; the fore colour becomes the text colour when the skin gives
// both, so that text never takes its ground's colour. 1 when the list has a
// skin, else 0.
int ListViewApplySkinColors(HWND list);
void ListViewInvalidateItem(int index, HWND list);
// The record whose check box is under the cursor, or null.
VYNLVITEM* ListViewHitCheckBox(HWND list);
// Fills the array with [0, then the handle of every item from `start` on
// whose state matches the mask and, unless key is -1, whose checked word
// equals the key]. 1.
int ListViewCollectItems(HWND list, UINT stateMask, LONG key, int start, JSARRAY* array);
// Deletes an item or all items with their records.
BOOL ListViewDeleteItem(HWND list, int index);
BOOL ListViewDeleteAllItems(HWND list);
// Sorts the items by the text of a column (0 the item text), case ignored,
// numbers compared as numbers when both texts are numbers.
BOOL ListViewSortByColumn(HWND list, int column, bool descending);
// The skin that paints the items' check boxes: an instance of the class
// "#messagebox.checkbox" for the list, kept with the list until it is
// detached (when the list goes). Attach answers whether the list has the
// skin (found now or before).
bool ListViewAttachCheckBoxSkin(HWND list);
void ListViewDetachCheckBoxSkin(HWND list);
// An item's check box, 16 by 16 pixels with its top-left corner at (x, y):
// the list's check box skin in its "selected" (checked) or "default" state
// set, else the system's check box.
void ListViewPaintCheckBox(HWND list, HDC dc, LONG x, LONG y, bool checked);
// Mouse messages: check-box toggling and click events; the message result.
LRESULT ListViewMouseHandler(HWND list, WNDPROC previous, UINT message, WPARAM wParam,
                             LPARAM lParam);
