// The list-view behaviour ("VYNListView"): a native list view over the
// element, filled, sorted, coloured and queried by the page through the
// members of its inner script object. Items are VYNLVITEM records
// (ui/list_items.h) that pages name by their checked handles.
//
// Also the header behaviour's inner object (its members are served by
// ui/header_members.h).
//
// Threads: the page's user-interface thread (which owns the control).
#pragma once

#include <windows.h>

#include "runtime/keyed_list.h"
#include "runtime/records.h"
#include "ui/behavior_script.h"
#include "ui/window_object.h"

class CVYNBehavior;

// Registers the list's events, makes the control under the host and gives
// the behaviour its inner object. The control, or null.
HWND ListViewBehaviorCreate(CVYNBehavior* behavior, HWND host);
// Deletes every item with its record (before the control is destroyed).
void ListViewBehaviorDestroy(HWND list);
// The inner object of a header behaviour (one reference).
BehaviorScriptObject* HeaderBehaviorObject(HWND header);

// Member numbers of the list view.
enum ListViewMember : DISPID {
  kListInitialize = 601000,
  kListSetMode = 601001,
  kListAddColumn = 601002,
  kListRemoveColumn = 601003,
  kListAddItem = 601009,
  kListUpdateItem = 601010,
  kListDeleteItem = 601011,
  kListGetItemCustomParam = 601012,
  kListGetItems = 601013,
  kListSetItemState = 601014,
  kListRedrawItem = 601015,
  kListGetItemFromPoint = 601016,
  kListBeginItemLabelEdit = 601017,
  kListCancelItemLabelEdit = 601018,
  kListSortItems = 601019,
  kListSetColor = 601020,
  kListGetItem = 601021,
  kListSetItemImage = 601023,
  kListMarkColumn = 601024,
  kListSetItemColor = 601025,
  kListGetSubItem = 601026,
  kListNavigateItems = 601027,
  kListSetItemFont = 601028,
  kListGetItemExpando = 601029,
  kListSetItemExpando = 601030,
  kListGetCheckedItems = 601031,
  kListGetUncheckedItems = 601032,
  kListEnsureItemIsVisible = 602008,
};

// Script navigation bits to the control's next-item flags (0 = all items).
UINT ListViewNavigationFlags(LONG flags);
// Stores or reads an expando value of a record's list (the node keeps a
// copy of the value). Get: false when absent.
bool ItemExpandoSet(KeyedList* list, const wchar_t* owner, ULONG identity, const char* name, const VARIANT& value);
bool ItemExpandoGet(KeyedList* list, const wchar_t* owner, ULONG identity, const char* name, VARIANT* out);
// The comparison answer of a page's sort function: negative, zero or
// positive (104, also a failed call, counts as 0).
int SortAnswerOrder(LONG answer);
// A sort by a page function (lists and trees): the record of one sort
// keeps the container's window as the target (the fallback window when
// the container is empty), the function's name and the container itself,
// all of which outlive the sort.
void PreparePageSort(VYNTHUNKDATA* sort, const ContainerPointer& container, HWND fallback, const char* function);
// Calls the sort's page function with the two items' values; their order.
int ComparePageSort(const VYNTHUNKDATA* sort, const VARIANT (&items)[2]);
