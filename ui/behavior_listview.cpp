// The list-view behaviour (see behavior_listview.h).
#include "ui/behavior_listview.h"

#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/records.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "ui/behavior.h"
#include "ui/behavior_window.h"
#include "ui/container_window.h"
#include "ui/control_notify.h"
#include "ui/header_members.h"
#include "ui/list_items.h"
#include "ui/page_events.h"
#include "ui/skin_class.h"
#include "ui/window_skin_class.h"

namespace {

// LVS_ICON is zero, so the list starts in icon view until SetMode sets other type bits.
constexpr DWORD kListStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_NOSORTHEADER | LVS_EDITLABELS |
                             LVS_AUTOARRANGE | LVS_SHOWSELALWAYS | LVS_ICON;
constexpr DWORD kListExtendedStyles = LVS_EX_LABELTIP | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP;
// Sent to the page as the first array element when a row is not found, and read back from a page's
// sort function by SortAnswerOrder, where it means equal.
constexpr LONG kNotFound = 104;

// Maps the page's member names to the ids that ListInvoke switches on. A new member needs a row
// here, a case there and a row in kListCounts.
const BehaviorMemberName kListMembers[] = {
    {L"Initialize", kListInitialize},
    {L"SetMode", kListSetMode},
    {L"AddColumn", kListAddColumn},
    {L"RemoveColumn", kListRemoveColumn},
    {L"AddItem", kListAddItem},
    {L"UpdateItem", kListUpdateItem},
    {L"DeleteItem", kListDeleteItem},
    {L"GetItemCustomParam", kListGetItemCustomParam},
    {L"GetItems", kListGetItems},
    {L"GetCheckedItems", kListGetCheckedItems},
    {L"GetUncheckedItems", kListGetUncheckedItems},
    {L"SetItemState", kListSetItemState},
    {L"RedrawItem", kListRedrawItem},
    {L"GetItemFromPoint", kListGetItemFromPoint},
    {L"BeginItemLabelEdit", kListBeginItemLabelEdit},
    {L"CancelItemLabelEdit", kListCancelItemLabelEdit},
    {L"SortItems", kListSortItems},
    {L"SetColor", kListSetColor},
    {L"SetItemColor", kListSetItemColor},
    {L"SetItemFont", kListSetItemFont},
    {L"GetItem", kListGetItem},
    {L"GetSubItem", kListGetSubItem},
    {L"NavigateItems", kListNavigateItems},
    {L"EnsureItemIsVisible", kListEnsureItemIsVisible},
    {L"SetItemImage", kListSetItemImage},
    {L"GetItemExpando", kListGetItemExpando},
    {L"SetItemExpando", kListSetItemExpando},
    {L"MarkColumn", kListMarkColumn},
};

struct ListArgumentCount {
  DISPID id;
  UINT count;
};
// Exact argument counts, with no optional arguments. An id without a row would reach its case with
// its count unchecked.
const ListArgumentCount kListCounts[] = {
    {kListInitialize, 1},     {kListSetMode, 1},          {kListAddColumn, 3},         {kListRemoveColumn, 1},
    {kListAddItem, 7},        {kListUpdateItem, 4},       {kListDeleteItem, 1},        {kListGetItemCustomParam, 1},
    {kListGetItems, 2},       {kListGetCheckedItems, 1},  {kListGetUncheckedItems, 1}, {kListSetItemState, 3},
    {kListRedrawItem, 1},     {kListGetItemFromPoint, 3}, {kListBeginItemLabelEdit, 1}, {kListCancelItemLabelEdit, 1},
    {kListSortItems, 1},      {kListSetColor, 3},         {kListSetItemColor, 3},      {kListSetItemFont, 7},
    {kListGetItem, 1},        {kListGetSubItem, 2},       {kListNavigateItems, 2},     {kListEnsureItemIsVisible, 1},
    {kListSetItemImage, 3},   {kListGetItemExpando, 2},   {kListSetItemExpando, 3},    {kListMarkColumn, 2},
};

// Context of the list's script object, which frees it through FreeListRecord.
struct ListViewRecord {
  HWND list = nullptr;
  CVYNBehavior* behavior = nullptr;  // no reference: the behaviour owns this object
};

void FreeListRecord(void* context) { delete static_cast<ListViewRecord*>(context); }

// Takes over the array: it is deleted here whether or not the caller wanted a result, so it must
// not be used after this call.
HRESULT AnswerArray(JSARRAY* array, VARIANT* result) {
  if (result) JSArrayToSafeArray(array, result);
  JSArrayDelete(array);
  return S_OK;
}

HRESULT AnswerNotFound(VARIANT* result) {
  JSARRAY* array = new JSARRAY();
  JSArrayInsertLong(array, kNotFound, kListAppend);
  return AnswerArray(array, result);
}

// The row of a handle argument, or -1.
int RowOf(HWND list, const DISPPARAMS* params, UINT index) {
  // Zero and negative values are refused before the look-up, so -1 can carry a meaning of its own
  // in members such as DeleteItem.
  LONG handle = BehaviorArgInt(params, index);
  return handle > 0 ? ListViewItemFromHandle(list, static_cast<ULONG>(handle)) : -1;
}

VYNLVITEM* RecordOf(HWND list, const DISPPARAMS* params, UINT index) {
  int row = RowOf(list, params, index);
  return row >= 0 ? ListViewGetItemData(row, list) : nullptr;
}

// [0, row, text, state, image, handle] of a row's item or sub-item.
HRESULT AnswerRow(HWND list, int row, int subItem, VARIANT* result) {
  char text[512] = {};
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_STATE | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = row;
  item.iSubItem = subItem;
  // Asks for all state bits, including the state and overlay image indexes, so the page gets the
  // raw value.
  item.stateMask = static_cast<UINT>(-1);
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  // A negative row is caught before the message is sent, so callers may pass the result of RowOf
  // or of a search unchecked.
  if (row < 0 || !SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return AnswerNotFound(result);
  text[sizeof(text) - 1] = 0;
  auto* record = reinterpret_cast<VYNLVITEM*>(item.lParam);
  JSARRAY* array = new JSARRAY();
  JSArrayInsertLong(array, 0, kListAppend);
  JSArrayInsertLong(array, row, kListAppend);
  JSArrayAppendString(array, text);
  JSArrayInsertULong(array, item.state, kListAppend);
  JSArrayInsertLong(array, item.iImage, kListAppend);
  // The item's parameter is tested before use; a row without a valid record answers handle 0.
  JSArrayInsertULong(array, IsVYNLVItem(record) ? record->handle : 0, kListAppend);
  return AnswerArray(array, result);
}

// Sorting through a page function: the function gets the two items'
// handles and answers their order.
int CALLBACK ComparePageItems(LPARAM first, LPARAM second, LPARAM context) {
  // The list control hands over the items' parameters, which are their records, and the context is
  // the sort data set up in the SortItems case.
  auto* sort = reinterpret_cast<const VYNTHUNKDATA*>(context);
  auto* a = reinterpret_cast<VYNLVITEM*>(first);
  auto* b = reinterpret_cast<VYNLVITEM*>(second);
  // Without two valid records the pair counts as equal and the page is not called.
  if (!IsVYNLVItem(a) || !IsVYNLVItem(b)) return 0;
  VARIANT args[2];
  for (VARIANT& arg : args) {
    VariantInit(&arg);
    V_VT(&arg) = VT_R8;
  }
  // A double holds a 32-bit handle exactly, and a number variant owns nothing, so the arguments
  // need no clearing.
  V_R8(&args[0]) = a->handle;
  V_R8(&args[1]) = b->handle;
  return ComparePageSort(sort, args);
}

// Each case leaves its outcome in one of two ways. It sets answer, where 0 is success and the
// initial 2 is failure, and the end of the method returns that number; or it fills result and hr
// itself and sets answered. A case that changes nothing therefore reports 2.
HRESULT ListInvoke(void* context, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  auto* record = static_cast<ListViewRecord*>(context);
  HWND list = record->list;
  CVYNBehavior* behavior = BehaviorOfWindow(list);
  if (!behavior) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // The count is checked before the reference is taken, so this early return has nothing to
  // release.
  for (const ListArgumentCount& expected : kListCounts) {
    if (expected.id == id && BehaviorArgCount(params) != expected.count) return DISP_E_BADPARAMCOUNT;
  }
  // Page code can run during the calls below and drop the behaviour; this reference keeps it until
  // the end. Cases must leave with break, not return, or the Release is skipped.
  behavior->AddRef();
  // Items added one after another are drawn once the page's script returns;
  // every other member sees the control as drawn.
  if (id == kListAddItem) {
    BeginControlFill(list);
  } else {
    EndControlFill(list);
  }
  LONG answer = 2;
  HRESULT hr = S_OK;
  bool answered = false;
  switch (id) {
    case kListInitialize:
      answer = 0;
      break;
    case kListSetMode: {
      LONG mode = BehaviorArgInt(params, 0);
      // The type bits are cleared first because the view styles are values and not independent
      // flags. Modes other than 1, 3 and 4 end in icon view, whose value is zero.
      LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_TYPEMASK);
      if (mode == 1) style |= LVS_REPORT;
      if (mode == 3) style |= LVS_SMALLICON;
      if (mode == 4) style |= LVS_LIST;
      SetWindowLongPtrA(list, GWL_STYLE, style);
      // The header takes the "#header" class's skin when there is one.
      if (HWND header = ListView_GetHeader(list)) {
        LockedSharedPointer<VYNBASESKIN> skin = MirelFindClass(header, "#header", true);
        if (skin.IsSet()) {
          SetPropA(header, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
          VYNWindowSetSkin(header, skin);
          InvalidateRect(header, nullptr, TRUE);
        }
      }
      answer = 0;
      break;
    }
    case kListAddColumn: {
      std::string text = BehaviorArgText(params, 1);
      answer = ListViewInsertColumn(list, BehaviorArgInt(params, 0), BehaviorArgInt(params, 2), text.c_str()) ? 0 : 2;
      // The header (made with the first column) joins the container's children.
      if (answer == 0) EnumChildWindows(list, SubclassChildWindows, 0);
      break;
    }
    case kListRemoveColumn:
      answer = ListViewDeleteColumn(list, BehaviorArgInt(params, 0)) ? 0 : 2;
      break;
    case kListAddItem: {
      auto* item = new VYNLVITEM();
      const VARIANT* options = BehaviorArg(params, 3);
      // Options are applied before the check box test and before the insert, since both use the
      // finished record. Just a string argument counts as options.
      if (options && V_VT(options) == VT_BSTR) ListItemApplyOptions(item, BehaviorArgText(params, 3).c_str());
      // The page's classes may come after the list: the check box skin is
      // looked for again while the list has none.
      if (item->hasCheckBox) ListViewAttachCheckBoxSkin(list);
      item->id.Assign(BehaviorArgText(params, 4).c_str());
      item->image.Take(BehaviorArg(params, 5));
      item->image.index = BehaviorArgInt(params, 6);
      std::string text = BehaviorArgText(params, 1);
      std::string values = BehaviorArgText(params, 2);
      // Read before the insert: the list owns the record from then on and may have freed it by the
      // time the handle is returned.
      ULONG handle = item->handle;
      // The list takes the record (also when it refuses the row).
      int row = ListViewInsertItem(list, text.c_str(), BehaviorArgInt(params, 0), values.c_str(), item);
      // The handle goes back as a double because a signed 32-bit variant would show values above
      // 0x7FFFFFFF as negative.
      if (row >= 0 && result) {
        VariantInit(result);
        V_VT(result) = VT_R8;
        V_R8(result) = handle;
      }
      // A refused row leaves this false, so the page receives 2 instead of a handle.
      answered = row >= 0;
      break;
    }
    case kListUpdateItem: {
      int row = RowOf(list, params, 0);
      if (row >= 0) {
        std::string text = BehaviorArgText(params, 1);
        std::string values = BehaviorArgText(params, 2);
        ListViewSetItem(text.c_str(), row, list, values.c_str());
        answer = 0;
      }
      break;
    }
    case kListDeleteItem:
      // -1 empties the whole list. An unknown handle deletes nothing and still answers 0.
      if (BehaviorArgInt(params, 0) == -1) {
        ListViewDeleteAllItems(list);
      } else {
        int row = RowOf(list, params, 0);
        if (row >= 0) ListViewDeleteItem(list, row);
      }
      answer = 0;
      break;
    case kListGetItemCustomParam: {
      VYNLVITEM* item = RecordOf(list, params, 0);
      // An unknown handle gives an empty text, the same answer as an item stored without one.
      hr = BehaviorPutText(result, item ? item->id.Text() : "");
      answered = true;
      break;
    }
    case kListGetItems:
    case kListGetCheckedItems:
    case kListGetUncheckedItems: {
      // A row index, not a handle. The search begins after it, so -1 covers the list from row 0
      // while 0 skips the first row.
      LONG start = BehaviorArgInt(params, 0);
      // The checked and unchecked variants walk with no navigation flags and filter on the record
      // instead, because the check mark is kept there.
      UINT navigation = id == kListGetItems ? ListViewNavigationFlags(BehaviorArgInt(params, 1)) : 0;
      JSARRAY* array = new JSARRAY();
      // The leading 0 marks success and the handles follow it, so a list with no matches answers
      // [0].
      JSArrayInsertLong(array, 0, kListAppend);
      for (int row = ListView_GetNextItem(list, start, navigation); row >= 0;
           row = ListView_GetNextItem(list, row, navigation)) {
        VYNLVITEM* item = ListViewGetItemData(row, list);
        // Rows without a record have no handle to report.
        if (!item) continue;
        if (id == kListGetCheckedItems && item->checked != 1) continue;
        if (id == kListGetUncheckedItems && item->checked != 0) continue;
        JSArrayInsertULong(array, item->handle, kListAppend);
      }
      hr = AnswerArray(array, result);
      answered = true;
      break;
    }
    case kListSetItemState: {
      int row = RowOf(list, params, 0);
      // Translates the page's bits. The first value holds the new states and the second the mask
      // of states to change: 8 with mask 12 selects the row and takes the focus from it.
      auto map = [](LONG bits) {
        UINT state = 0;
        if (bits & 1) state |= LVIS_CUT;
        if (bits & 2) state |= LVIS_DROPHILITED;
        if (bits & 4) state |= LVIS_FOCUSED;
        if (bits & 8) state |= LVIS_SELECTED;
        return state;
      };
      if (row >= 0) ListView_SetItemState(list, row, map(BehaviorArgInt(params, 1)), map(BehaviorArgInt(params, 2)));
      answer = 0;
      break;
    }
    case kListRedrawItem:
      ListViewInvalidateItem(RowOf(list, params, 0), list);
      answer = 0;
      break;
    case kListGetItemFromPoint: {
      LVHITTESTINFO hit = {};
      hit.pt.x = BehaviorArgInt(params, 0);
      hit.pt.y = BehaviorArgInt(params, 1);
      // -1 in either coordinate means the mouse position; both are then replaced, and the screen
      // point is turned into client coordinates for the hit test.
      if (hit.pt.x == -1 || hit.pt.y == -1) {
        GetCursorPos(&hit.pt);
        ScreenToClient(list, &hit.pt);
      }
      int row = ListView_HitTest(list, &hit);
      // Reuses the navigation mapping, but just its four state bits count here; the direction bits
      // are dropped.
      UINT filter = ListViewNavigationFlags(BehaviorArgInt(params, 2));
      UINT stateFilter = 0;
      if (filter & LVNI_CUT) stateFilter |= LVIS_CUT;
      if (filter & LVNI_DROPHILITED) stateFilter |= LVIS_DROPHILITED;
      if (filter & LVNI_FOCUSED) stateFilter |= LVIS_FOCUSED;
      if (filter & LVNI_SELECTED) stateFilter |= LVIS_SELECTED;
      // One matching state is enough: a filter of 0x180 accepts a row that is focused or selected.
      // Without state bits the row under the point is taken as it is.
      if (row >= 0 && stateFilter && !(ListView_GetItemState(list, row, stateFilter) & stateFilter)) row = -1;
      VYNLVITEM* item = row >= 0 ? ListViewGetItemData(row, list) : nullptr;
      if (!item) {
        hr = AnswerNotFound(result);
      } else {
        JSARRAY* array = new JSARRAY();
        JSArrayInsertLong(array, 0, kListAppend);
        JSArrayInsertULong(array, item->handle, kListAppend);
        // The control's own hit flags tell the page which part of the item was struck, such as the
        // icon or the label.
        JSArrayInsertULong(array, hit.flags, kListAppend);
        hr = AnswerArray(array, result);
      }
      answered = true;
      break;
    }
    case kListBeginItemLabelEdit: {
      int row = RowOf(list, params, 0);
      // The control must hold the focus before a label edit can start. The focus moves here even
      // when the handle is unknown.
      SetFocus(list);
      if (row >= 0) ListView_EditLabel(list, row);
      answer = 0;
      break;
    }
    case kListCancelItemLabelEdit:
      // WM_CANCELMODE makes the control end a running label edit; the handle argument is not used.
      SendMessageA(list, WM_CANCELMODE, 0, 0);
      answer = 0;
      break;
    case kListSortItems: {
      const std::string function = BehaviorArgText(params, 0);
      if (!function.empty()) {
        // The sort data must outlive ListView_SortItems, which calls the comparison before it
        // returns; the deleter frees it at the end of this block.
        std::unique_ptr<VYNTHUNKDATA, void (*)(VYNTHUNKDATA*)> sort(new VYNTHUNKDATA(), VYNTHUNKDATA::Delete);
        // The page may change the behaviour while it sorts: the sort keeps
        // its own share of the container.
        ContainerPointer container;
        container.Assign(behavior->container());
        // Just the address of the container is stored, so the local copy has to stay in scope
        // until the sort is done.
        PreparePageSort(sort.get(), container, nullptr, function.c_str());
        ListView_SortItems(list, ComparePageItems, reinterpret_cast<LPARAM>(sort.get()));
      }
      answer = 0;
      break;
    }
    case kListSetColor: {
      // An empty text leaves that colour as it was, so a page can change one of the three.
      std::string back = BehaviorArgText(params, 0), textBack = BehaviorArgText(params, 1),
                  text = BehaviorArgText(params, 2);
      // The mask clears the top byte, which must be zero in a COLORREF. Left in, opaque black
      // 0xFF000000 would equal CLR_DEFAULT.
      if (!back.empty()) ListView_SetBkColor(list, ParseColorARGB(back.c_str()) & 0xFFFFFF);
      if (!textBack.empty()) ListView_SetTextBkColor(list, ParseColorARGB(textBack.c_str()) & 0xFFFFFF);
      if (!text.empty()) ListView_SetTextColor(list, ParseColorARGB(text.c_str()) & 0xFFFFFF);
      InvalidateRect(list, nullptr, TRUE);
      answer = 0;
      break;
    }
    case kListSetItemColor: {
      VYNLVITEM* item = RecordOf(list, params, 0);
      if (item) {
        std::string back = BehaviorArgText(params, 1), text = BehaviorArgText(params, 2);
        // As in SetColor, an empty text keeps the present colour. The values live in the record,
        // so the row has to be invalidated for the change to show.
        if (!back.empty()) item->backColor = ParseColorARGB(back.c_str()) & 0xFFFFFF;
        if (!text.empty()) item->textColor = ParseColorARGB(text.c_str()) & 0xFFFFFF;
        ListViewInvalidateItem(RowOf(list, params, 0), list);
        answer = 0;
      }
      break;
    }
    case kListSetItemFont: {
      VYNLVITEM* item = RecordOf(list, params, 0);
      if (item) {
        // A longer face is cut to the field (terminated).
        lstrcpynA(item->fontFace, BehaviorArgText(params, 1).c_str(), sizeof(item->fontFace));
        item->fontSize = BehaviorArgInt(params, 2);
        item->fontWeight = BehaviorArgInt(params, 3);
        item->italic = BehaviorArgBool(params, 4) ? 1 : 0;
        item->underline = BehaviorArgBool(params, 5) ? 1 : 0;
        item->strikeout = BehaviorArgBool(params, 6) ? 1 : 0;
        ListViewInvalidateItem(RowOf(list, params, 0), list);
        answer = 0;
      }
      break;
    }
    // Column 0 is the item itself; an unknown handle arrives as row -1 and is answered as not
    // found.
    case kListGetItem:
      hr = AnswerRow(list, RowOf(list, params, 0), 0, result);
      answered = true;
      break;
    case kListGetSubItem:
      hr = AnswerRow(list, RowOf(list, params, 0), BehaviorArgInt(params, 1), result);
      answered = true;
      break;
    case kListNavigateItems: {
      LONG start = BehaviorArgInt(params, 0);
      // A positive start is a handle. Zero and negative values pass through as row indexes, so -1
      // searches from the first row.
      int from = start > 0 ? ListViewItemFromHandle(list, static_cast<ULONG>(start)) : start;
      if (start > 0 && from < 0) {
        hr = AnswerNotFound(result);
      } else {
        // These flags go to the control as its own LVNI bits, without ListViewNavigationFlags:
        // 0x02 means selected here but above in GetItems. When no row follows, -1 reaches
        // AnswerRow and gives the not-found array.
        int row = ListView_GetNextItem(list, from, BehaviorArgInt(params, 1) & 0xFFFF);
        hr = AnswerRow(list, row, 0, result);
      }
      answered = true;
      break;
    }
    case kListEnsureItemIsVisible: {
      int row = RowOf(list, params, 0);
      // FALSE asks for the whole item to be visible, not just a part of it.
      answer = row >= 0 && ListView_EnsureVisible(list, row, FALSE) ? 0 : 2;
      break;
    }
    case kListSetItemImage: {
      VYNLVITEM* item = RecordOf(list, params, 0);
      if (item) {
        // Take runs first in the condition, so the image is replaced even when the list already
        // has a small image list and no room needs to be made.
        if (item->image.Take(BehaviorArg(params, 1)) && !ListView_GetImageList(list, LVSIL_SMALL)) {
          // The list reserves the image's room in every row (a wide image in
          // the normal list, whose earlier one goes).
          int width = item->image.strip.width + 2 + (item->hasCheckBox ? 18 : 0);
          // The width adds 2 pixels to the image and 18 for a check box: a 16 pixel image with a
          // check box reserves 36. The image list is created with no pictures, so it supplies
          // dimensions alone.
          HIMAGELIST room = ImageList_Create(width, item->image.strip.height, ILC_MASK | ILC_COLOR16, 0, 1);
          if (room) {
            HIMAGELIST replaced =
                ListView_SetImageList(list, room, item->image.strip.width <= 16 ? LVSIL_SMALL : LVSIL_NORMAL);
            // The control returns the earlier list without freeing it, so it is destroyed here
            // once it has been replaced.
            if (replaced && replaced != room) ImageList_Destroy(replaced);
          }
        }
        item->image.index = BehaviorArgInt(params, 2);
        ListViewInvalidateItem(RowOf(list, params, 0), list);
        answer = 0;
      }
      break;
    }
    case kListGetItemExpando: {
      VYNLVITEM* item = RecordOf(list, params, 0);
      VARIANT value;
      VariantInit(&value);
      // The item's handle is part of the storage key, so equal names on different items stay
      // apart. A missing value leaves answered false and the page receives 2.
      if (item && ItemExpandoGet(item->values, L"VYNListView", item->handle, BehaviorArgText(params, 1).c_str(), &value)) {
        // The copy's contents move into result, which then owns them; they are cleared here just
        // when there is no result to take them.
        if (result) {
          *result = value;
        } else {
          VariantClear(&value);
        }
        answered = true;
      }
      break;
    }
    case kListSetItemExpando: {
      VYNLVITEM* item = RecordOf(list, params, 0);
      const VARIANT* value = BehaviorArg(params, 2);
      if (item && value &&
          ItemExpandoSet(item->values, L"VYNListView", item->handle, BehaviorArgText(params, 1).c_str(), *value)) {
        answer = 0;
      }
      break;
    }
    case kListMarkColumn: {
      HWND header = ListView_GetHeader(list);
      LONG column = BehaviorArgInt(params, 0);
      if (header) {
        if (column < 0) {
          RemovePropA(header, kHeaderSortedProp);
        } else {
          // Stored as column + 1 because a property value of 0 cannot be told from a missing one:
          // column 0 is kept as 1. A negative column removes the mark instead.
          SetPropA(header, kHeaderSortedProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(column + 1)));
          SetPropA(header, kHeaderSortedModeProp,
                   reinterpret_cast<HANDLE>(static_cast<INT_PTR>(BehaviorArgInt(params, 1))));
        }
        InvalidateRect(header, nullptr, TRUE);
      }
      answer = 0;
      break;
    }
    default:
      hr = DISP_E_MEMBERNOTFOUND;
      answered = true;
      break;
  }
  // The common exit for cases that set a number rather than a result of their own.
  if (!answered) hr = BehaviorPutLong(result, answer);
  // Comes last, since this may be the final reference and nothing of the behaviour may be used
  // after it.
  behavior->Release();
  return hr;
}

// Mouse messages of the list: check boxes and item click events.
constexpr char kPropListPrevious[] = "CVYNBEHAVIOR::LISTPROC";

// Mouse presses and handled fill messages return early; the rest reach the control's previous
// procedure, with destruction work done before and the focus report after.
LRESULT CALLBACK ListSubclassProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  // Read at the top because WM_NCDESTROY removes the property, while the message must still be
  // passed on below.
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(list, kPropListPrevious));
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    return ListViewMouseHandler(list, previous, message, wparam, lparam);
  }
  if (HandleControlFillMessage(list, message)) return 0;
  if (message == WM_DESTROY) {
    // Rows go with their records whoever destroys the list.
    ListViewDeleteAllItems(list);
    // The rows are emptied before the check box skin goes, and both happen in WM_DESTROY, while
    // the window can still answer messages.
    ListViewDetachCheckBoxSkin(list);
  } else if (message == WM_NCDESTROY) {
    // The last message a window receives: the property is taken off and the previous procedure
    // restored before it handles the message.
    RemovePropA(list, kPropListPrevious);
    if (previous) SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  const LRESULT answer = previous ? CallWindowProcA(previous, list, message, wparam, lparam)
                                  : DefWindowProcA(list, message, wparam, lparam);
  // Reported after the control has processed the focus change itself.
  if (message == WM_SETFOCUS) BehaviorControlGotFocus(list);
  return answer;
}

// --- Header ---------------------------------------------------------------------

const BehaviorMemberName kHeaderMembers[] = {
    {L"Initialize", kHeaderInitialize},       {L"SetMode", kHeaderSetMode},
    {L"AddColumn", kHeaderAddColumn},         {L"GetColumn", kHeaderGetColumn},
    {L"SetSort", kHeaderSetSort},             {L"SetColumnWidth", kHeaderSetColumnWidth},
    {L"SetColumnText", kHeaderSetColumnText}, {L"SetColumnParam", kHeaderSetColumnParam},
};

// The context is the header window itself, not an allocated record, which is why
// HeaderBehaviorObject gives no free function.
HRESULT HeaderInvoke(void* context, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  HWND header = static_cast<HWND>(context);
  if (!BehaviorOfWindow(header)) return DISP_E_MEMBERNOTFOUND;
  return HeaderInvokeMember(header, id, flags, params, result);
}

}  // namespace

// Maps the page's bits to the control's, whose values differ: 0x102 becomes LVNI_SELECTED |
// LVNI_ABOVE. Bits not listed, such as 0x01, are dropped.
UINT ListViewNavigationFlags(LONG flags) {
  UINT mapped = 0;
  if (flags & 0x02) mapped |= LVNI_ABOVE;
  if (flags & 0x04) mapped |= LVNI_BELOW;
  if (flags & 0x08) mapped |= LVNI_TOLEFT;
  if (flags & 0x10) mapped |= LVNI_TORIGHT;
  if (flags & 0x20) mapped |= LVNI_CUT;
  if (flags & 0x40) mapped |= LVNI_DROPHILITED;
  if (flags & 0x80) mapped |= LVNI_FOCUSED;
  if (flags & 0x100) mapped |= LVNI_SELECTED;
  return mapped;
}

namespace {

// Joins owner, identity in eight hex digits and name: identity 26 with the name "color" gives
// "VYNCC.VYNListView.0000001A.color". A null name counts as empty.
std::wstring ExpandoKey(const wchar_t* owner, ULONG identity, const char* name) {
  wchar_t key[258] = {};
  std::wstring wideName;
  int length = MultiByteToWideChar(CP_ACP, 0, name ? name : "", -1, nullptr, 0);
  if (length > 0) {
    wideName.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, name ? name : "", -1, &wideName[0], length);
    // The measured length includes the terminator, which is cut off here.
    wideName.resize(static_cast<size_t>(length - 1));
  }
  // Bounded and terminated whatever the name's length.
  _snwprintf(key, 257, L"VYNCC.%ls.%08lX.%ls", owner, static_cast<unsigned long>(identity), wideName.c_str());
  key[257] = 0;
  return key;
}

}  // namespace

// Stores a copy under the item's key and holds the list's lock from finding the node until the
// value is complete.
bool ItemExpandoSet(KeyedList* list, const wchar_t* owner, ULONG identity, const char* name, const VARIANT& value) {
  if (!list) return false;
  std::wstring key = ExpandoKey(owner, identity, name);
  KeyedListLock lock(list);
  LLITEM* node = list->SetWideString(key.c_str(), 0, nullptr, nullptr, 1);
  if (!node) return false;
  // An existing node may hold an earlier value; it is cleared before VariantInit overwrites the
  // slot.
  node->ClearSlots();
  VariantInit(&node->slots.values[0]);
  // VariantCopyInd follows by-reference variants, so the slot holds the value itself and not a
  // pointer to a script variable that may be gone later. The count is set to 1 after the copy has
  // succeeded.
  if (FAILED(VariantCopyInd(&node->slots.values[0], const_cast<VARIANT*>(&value)))) return false;
  node->slots.count = 1;
  return true;
}

// The output is initialised first, so it is an empty variant on failure. On success it is a copy
// that the caller must clear.
bool ItemExpandoGet(KeyedList* list, const wchar_t* owner, ULONG identity, const char* name, VARIANT* out) {
  VariantInit(out);
  if (!list) return false;
  std::wstring key = ExpandoKey(owner, identity, name);
  KeyedListLock lock(list);
  LONG position = list->FindWideString(key.c_str(), 1);
  LLITEM* node = position >= 0 ? list->GetNodeAt(position) : nullptr;
  if (!node || node->slots.count < 1) return false;
  return SUCCEEDED(VariantCopy(out, &node->slots.values[0]));
}

// The special codes are tested before the sign, so 104 means equal although it is positive. Other
// answers are reduced to -1, 0 or 1.
int SortAnswerOrder(LONG answer) {
  if (answer == kNotFound) return 0;
  if (answer == VYNACTION_CONTINUE || answer == VYNACTION_CANCEL) return 1;
  return answer < 0 ? -1 : answer > 0 ? 1 : 0;
}

// Fills the sort data by reference: the container must outlive the sort. Its host window is
// preferred, and the fallback is used when the container is not set or has no window.
void PreparePageSort(VYNTHUNKDATA* sort, const ContainerPointer& container, HWND fallback, const char* function) {
  sort->window = container.IsSet() && container->hostWindow ? container->hostWindow : fallback;
  sort->function = function;
  sort->owner = &container;
}

// Returns equal when the data is not set up. The owner is cast back to the ContainerPointer that
// PreparePageSort stored, so no other type may be put there.
int ComparePageSort(const VYNTHUNKDATA* sort, const VARIANT (&items)[2]) {
  if (!IsVYNTHUNKDATA(sort) || !sort->owner || !sort->function) return 0;
  const auto& container = *static_cast<const ContainerPointer*>(sort->owner);
  return SortAnswerOrder(VYNDeliverAPCArgs(sort->window, sort->function, items, 2, nullptr, 0x300, container));
}

// Returns null when the window cannot be made, before a record or script object exists. The list
// is created with zero size.
HWND ListViewBehaviorCreate(CVYNBehavior* behavior, HWND host) {
  static const wchar_t* const kEvents[] = {L"oncheckboxitemclick",    L"onitemclick",       L"oncheckboxitemdblclick",
                                           L"onitemdblclick",         L"onbeforelabeledit", L"onafterlabeledit",
                                           L"oncolumnclick"};
  behavior->RegisterSiteEvent(L"oncontextmenu", 1);
  for (const wchar_t* name : kEvents) behavior->RegisterSiteEvent(name, 0);
  InstallBehaviorItemEvents();
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", kListStyle, 0, 0, 0, 0, host, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  if (!list) return nullptr;
  auto* record = new ListViewRecord();
  record->list = list;
  record->behavior = behavior;
  // The script object receives the record together with FreeListRecord, so the record is not
  // deleted here.
  BehaviorScriptObject* inner = new BehaviorScriptObject(L"VYNListView", kListMembers,
                                                         sizeof(kListMembers) / sizeof(kListMembers[0]), ListInvoke,
                                                         record, FreeListRecord);
  behavior->SetInnerObject(inner);
  // Gives up the creating reference; the behaviour holds the object from now on.
  inner->Release();
  // ListInvoke finds the behaviour through its window, so members called before this link would
  // answer DISP_E_MEMBERNOTFOUND.
  VYNSetBehaviorWindow(list, behavior);
  ListViewAttachCheckBoxSkin(list);
  // The new procedure is installed first and the one it replaced is then stored as the property.
  // Until the property exists, ListSubclassProc falls back to DefWindowProcA.
  SetPropA(list, kPropListPrevious,
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListSubclassProc))));
  // The list is one of its page's subclassed children from the start (its
  // keys reach the page and its element), and so are its own children.
  SubclassChildWindows(list, 0);
  EnumChildWindows(list, SubclassChildWindows, 0);
  ListViewDeleteAllItems(list);
  ListView_SetExtendedListViewStyleEx(list, kListExtendedStyles, kListExtendedStyles);
  ListViewApplySkinColors(list);
  EnumChildWindows(list, SubclassChildWindows, 0);
  return list;
}

// Empties the rows and leaves the window itself standing; a handle that is null or already
// destroyed is ignored.
void ListViewBehaviorDestroy(HWND list) {
  if (list && IsWindow(list)) ListViewDeleteAllItems(list);
}

// Returns a new object that the caller must release.
BehaviorScriptObject* HeaderBehaviorObject(HWND header) {
  return new BehaviorScriptObject(L"VYNHeader", kHeaderMembers, sizeof(kHeaderMembers) / sizeof(kHeaderMembers[0]),
                                  HeaderInvoke, header, nullptr);
}
