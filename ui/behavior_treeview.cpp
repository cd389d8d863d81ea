// The tree-view behaviour (see behavior_treeview.h).
#include "ui/behavior_treeview.h"

#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/com_pointer.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "ui/behavior.h"
#include "ui/behavior_listview.h"
#include "ui/behavior_script.h"
#include "ui/behavior_window.h"
#include "ui/container_window.h"
#include "ui/control_notify.h"
#include "ui/page_events.h"
#include "ui/text_out_parts.h"
#include "ui/tree_draw.h"
#include "ui/tree_items.h"
#include "ui/tree_scroll_bar.h"
#include "ui/window_object.h"

namespace {

// The rows are painted by the behaviour (tree_draw.h): the control draws no
// buttons or lines of its own.
constexpr DWORD kTreeStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_NOHSCROLL | TVS_NONEVENHEIGHT |
                             TVS_INFOTIP | TVS_SHOWSELALWAYS;
// Present after an AutoSort in descending order, gone after an ascending one; Sort by a page
// function leaves it as it was. The value 1 carries nothing, presence is the flag.
constexpr char kPropSortDescending[] = "SORTDESCENDING";
// Holds the window procedure that TreeSubclassProc replaced. It has to outlast the behaviour's
// other window properties, because messages still arrive after WM_DESTROY; it is removed on
// WM_NCDESTROY.
constexpr char kPropTreePrevious[] = "CVYNBEHAVIOR::TREEPROC";
constexpr LONG kTreeScrollBarWidth = 10;

// Script names and the ids TreeInvoke switches on. A new method needs an entry here, a range in
// kTreeCounts and a case in TreeInvoke. Feeding has no range because it is a property, answered
// before counts are checked.
const BehaviorMemberName kTreeMembers[] = {
    {L"Initialize", kTreeInitialize},
    {L"AddItem", kTreeAddItem},
    {L"RemoveItem", kTreeRemoveItem},
    {L"RemoveItemChildren", kTreeRemoveItemChildren},
    {L"Reset", kTreeReset},
    {L"Set", kTreeSet},
    {L"Get", kTreeGet},
    {L"Redraw", kTreeRedraw},
    {L"BeginItemLabelEdit", kTreeBeginItemLabelEdit},
    {L"EndItemLabelEdit", kTreeEndItemLabelEdit},
    {L"EnsureItemIsVisible", kTreeEnsureItemIsVisible},
    {L"SetItemFirstVisible", kTreeSetItemFirstVisible},
    {L"ExpandItem", kTreeExpandItem},
    {L"CollapseItem", kTreeCollapseItem},
    {L"ToggleItem", kTreeToggleItem},
    {L"SelectItem", kTreeSelectItem},
    {L"SelectItemAsDropTarget", kTreeSelectItemAsDropTarget},
    {L"AutoSort", kTreeAutoSort},
    {L"Sort", kTreeSort},
    {L"HitTest", kTreeHitTest},
    {L"GetScrollRange", kTreeGetScrollRange},
    {L"GetScrollPosition", kTreeGetScrollPosition},
    {L"SetScrollPosition", kTreeSetScrollPosition},
    {L"ScrollToLastChild", kTreeScrollToLastChild},
    {L"Feeding", kTreeFeeding},
};

// Inclusive bounds on the arguments of one method. For Set and Get the property name counts as an
// argument.
struct CountRange {
  LONG id;
  UINT least;
  UINT most;
};
// Set and Get have wide ranges because the exact number depends on the property: setting "indent"
// takes 2, "itemtext" 3 and "itemexpando" 4. TreeSetProperty and TreeGetProperty check that number
// themselves. An id with no entry passes the loop in TreeInvoke and is refused by its default
// case.
const CountRange kTreeCounts[] = {
    {kTreeInitialize, 1, 1},        {kTreeAddItem, 8, 8},           {kTreeRemoveItem, 1, 1},
    {kTreeRemoveItemChildren, 1, 1}, {kTreeReset, 0, 0},            {kTreeSet, 2, 4},
    {kTreeGet, 1, 5},               {kTreeRedraw, 0, 1},            {kTreeBeginItemLabelEdit, 1, 1},
    {kTreeEndItemLabelEdit, 2, 2},  {kTreeEnsureItemIsVisible, 1, 1}, {kTreeSetItemFirstVisible, 1, 1},
    {kTreeExpandItem, 1, 2},        {kTreeCollapseItem, 1, 2},      {kTreeToggleItem, 1, 1},
    {kTreeSelectItem, 1, 1},        {kTreeSelectItemAsDropTarget, 1, 1}, {kTreeAutoSort, 3, 3},
    {kTreeSort, 3, 3},              {kTreeHitTest, 2, 2},           {kTreeGetScrollRange, 0, 0},
    {kTreeGetScrollPosition, 0, 0}, {kTreeSetScrollPosition, 1, 1}, {kTreeScrollToLastChild, 1, 1},
};

// Null stands for an argument that names no item. Callers have to decide what that means, since
// some control messages give a null item a meaning of its own, such as clearing the selection.
HTREEITEM ItemArg(HWND tree, const DISPPARAMS* params, UINT index) {
  return TreeViewItemFromVariant(BehaviorArg(params, index), tree);
}

// Pages know an item by the number in its record, not by the control's HTREEITEM. 0 means there is
// no item or no record behind it, which is how HitTest tells a miss from a hit.
ULONG ItemHandleOf(HWND tree, HTREEITEM item) {
  VYNTVITEM* record = item ? TreeViewGetItemRecord(item, tree) : nullptr;
  return record ? record->handle : 0;
}

// Reads the label back from the control. The size includes the terminator, so 2048 yields at most
// 2047 characters; the string is then cut at the first zero, which drops the unused rest of the
// buffer. A null item or a failed read gives an empty string.
std::string ItemText(HWND tree, HTREEITEM item, int size) {
  std::string text(static_cast<size_t>(size), '\0');
  TVITEMA data = {};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = &text[0];
  data.cchTextMax = size;
  if (!item || !TreeView_GetItem(tree, &data)) return std::string();
  text.resize(strnlen(text.c_str(), static_cast<size_t>(size)));
  return text;
}

// Sorting: by a page function of the two custom texts, or by label text.
// The sort's record (VYNTHUNKDATA): the page function (none: by label)
// called through the tree's container, flag 1 for a descending label sort.
constexpr LONG kTreeSortDescending = 0x1;

// The control passes the item data of two siblings, here their records, and the sort record as
// context. Anything that fails the record checks compares as equal rather than being read further.
int CALLBACK CompareTreeItems(LPARAM first, LPARAM second, LPARAM context) {
  auto* sort = reinterpret_cast<const VYNTHUNKDATA*>(context);
  auto* a = reinterpret_cast<VYNTVITEM*>(first);
  auto* b = reinterpret_cast<VYNTVITEM*>(second);
  if (!IsVYNTHUNKDATA(sort) || !IsVYNTVItem(a) || !IsVYNTVItem(b)) return 0;
  // The hidden items keep their places.
  if (a->spacer != b->spacer) return a->spacer ? 1 : -1;
  // The root and spacer rules return before the direction is looked at, so a descending sort
  // reverses the ordinary items but still leaves root first and spacers last.
  if (a->root != b->root) return a->root ? -1 : 1;
  if (sort->function && *sort->function) {
    VARIANT args[2];
    for (VARIANT& arg : args) VariantInit(&arg);
    // The page function compares the items' custom texts, not their labels. Its two arguments are
    // strings made for this one comparison, so both are cleared before the order is returned.
    BehaviorPutText(&args[0], a->id.Text());
    BehaviorPutText(&args[1], b->id.Text());
    const int order = ComparePageSort(sort, args);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return order;
  }
  // Case is ignored: "Apple" against "banana" gives a negative number, so Apple comes first. With
  // the descending flag the sign is turned and banana comes first.
  int order = _stricmp(a->text.Text(), b->text.Text());
  return (sort->flags & kTreeSortDescending) ? -order : order;
}

// Sorts the children of one parent, then, if asked, goes down into those children that have
// children themselves. The answer is that of the level it was called for; failures further down
// are not reported.
BOOL SortChildren(HWND tree, VYNTHUNKDATA* sort, HTREEITEM parent, bool recursive) {
  TVSORTCB request = {};
  request.hParent = parent;
  request.lpfnCompare = CompareTreeItems;
  request.lParam = reinterpret_cast<LPARAM>(sort);
  BOOL sorted = TreeView_SortChildrenCB(tree, &request, FALSE);
  if (recursive) {
    for (HTREEITEM child = TreeView_GetChild(tree, parent); child; child = TreeView_GetNextSibling(tree, child)) {
      if (TreeView_GetChild(tree, child)) SortChildren(tree, sort, child, true);
    }
  }
  return sorted;
}

// The tree's colours are ARGB for pages and colour references for the
// control: red and blue exchanged, the top byte kept.
DWORD SwapRedBlue(DWORD colour) {
  // Worked through for 0xFF336699: the mask keeps 0xFF006600, blue 0x99 moves up and red 0x33
  // moves down, giving 0xFF996633. Applying it twice returns the first value, so the same function
  // serves for colours going in and coming out.
  return (colour & 0xFF00FF00) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

// A page may give a colour as text, which is parsed to ARGB, or as a number, which is taken as
// ARGB already.
DWORD ColourArg(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = BehaviorArg(params, index);
  if (value && V_VT(value) == VT_BSTR) return ParseColorARGB(BehaviorArgText(params, index).c_str());
  return static_cast<DWORD>(BehaviorArgInt(params, index));
}

// Set of one property; false when it was not set (or unknown).
bool TreeSetProperty(HWND tree, const std::string& name, const DISPPARAMS* params, UINT count, BehaviorReturn* answer,
                     bool* badCount) {
  // The count includes the property name, so need(2) means a name and one value. A mismatch sets
  // *badCount, which TreeInvoke turns into DISP_E_BADPARAMCOUNT; a plain false becomes an
  // unsuccessful answer instead.
  auto need = [&](UINT wanted) {
    if (count != wanted) *badCount = true;
    return count == wanted;
  };
  const char* key = name.c_str();
  if (_stricmp(key, "mode") == 0) {
    if (!need(2)) return false;
    // The words are applied to the present style, so bits they do not mention, such as WS_CHILD,
    // survive.
    DWORD style = static_cast<DWORD>(GetWindowLongPtrA(tree, GWL_STYLE));
    SetWindowLongPtrA(tree, GWL_STYLE, TreeViewModeStyle(style, BehaviorArgText(params, 1).c_str()));
    InvalidateRect(tree, nullptr, TRUE);
    return true;
  }
  if (_stricmp(key, "indent") == 0) {
    if (!need(2)) return false;
    TreeView_SetIndent(tree, BehaviorArgInt(params, 1));
    return true;
  }
  if (_stricmp(key, "scrolltime") == 0) {
    if (!need(2)) return false;
    answer->SetLong(L"LastTime", static_cast<LONG>(TreeView_SetScrollTime(tree, BehaviorArgInt(params, 1))));
    return true;
  }
  if (_stricmp(key, "linecolor") == 0 || _stricmp(key, "insertmarkcolor") == 0) {
    if (!need(2)) return false;
    // The control hands back the colour it had before, in its own byte order, so the old value is
    // exchanged again before the page sees it as LastColor.
    COLORREF colour = SwapRedBlue(ColourArg(params, 1));
    COLORREF last = _stricmp(key, "linecolor") == 0 ? TreeView_SetLineColor(tree, colour)
                                                    : TreeView_SetInsertMarkColor(tree, colour);
    answer->SetULong(L"LastColor", SwapRedBlue(last));
    return true;
  }
  // Item properties: the item comes first.
  if (_stricmp(key, "itemexpando") == 0) {
    if (count != 4) return false;  // refused without a count error
    // The arguments are the property name, the item, the expando's name and its value. The value
    // is stored with the item's record, so it belongs to that item and not to the tree.
    HTREEITEM item = ItemArg(tree, params, 1);
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
    const VARIANT* value = BehaviorArg(params, 3);
    return record && value &&
           ItemExpandoSet(record->values, L"VYNTreeView", record->handle, BehaviorArgText(params, 2).c_str(), *value);
  }
  // The item properties take the item and one value; a name that is no
  // property is refused without a count error.
  static const char* const kItemProperties[] = {"children",  "itemtext",         "itemcustom",
                                                "itemstate", "itemheight",       "itemcheckstate",
                                                "iteminsertmark", "itemselectedimageindex", "itemimageindex",
                                                "itemdescription", "itemasimage"};
  bool known = false;
  for (const char* property : kItemProperties) known = known || _stricmp(key, property) == 0;
  if (!known || !need(3)) return false;
  HTREEITEM item = ItemArg(tree, params, 1);
  VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
  if (!record) return false;
  std::string text = BehaviorArgText(params, 2);
  if (_stricmp(key, "children") == 0) {
    // "no" is tested first, so it wins if the text holds both words. Text with neither word puts
    // the item back to the default.
    record->children = StrFindToken(text.c_str(), "no", 0) ? kChildrenNo
                       : StrFindToken(text.c_str(), "yes", 0) ? kChildrenYes
                                                               : kChildrenDefault;
    TVITEMA data = {};
    data.mask = TVIF_CHILDREN | TVIF_HANDLE;
    data.hItem = item;
    // With the callback value the control does not store whether the item has children; it asks
    // its parent by notification when it needs to know. That lets the choice kept in the record
    // decide about the expand button.
    data.cChildren = I_CHILDRENCALLBACK;
    TreeView_SetItem(tree, &data);
    TreeViewInvalidateItem(item, tree);
    return true;
  }
  if (_stricmp(key, "itemtext") == 0) {
    // The layout made for the old label is dropped before the text changes. The new text then goes
    // to both places that hold it: sorting compares record->text, while Get "itemtext" reads the
    // control's copy, and the two must agree.
    record->FreeLayout();
    record->text.Assign(text.c_str());
    TVITEMA data = {};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = const_cast<char*>(record->text.Text());
    return TreeView_SetItem(tree, &data) != FALSE;
  }
  if (_stricmp(key, "itemcustom") == 0) {
    // This text is what "itembycustom" looks for and what a page's sort function receives.
    record->id.Assign(text.c_str());
    return true;
  }
  if (_stricmp(key, "itemstate") == 0) {
    UINT state = 0;
    if (StrFindToken(text.c_str(), "bold", 0)) state |= TVIS_BOLD;
    if (StrFindToken(text.c_str(), "cut", 0)) state |= TVIS_CUT;
    if (StrFindToken(text.c_str(), "drophilited", 0)) state |= TVIS_DROPHILITED;
    if (StrFindToken(text.c_str(), "expanded", 0)) state |= TVIS_EXPANDED;
    if (StrFindToken(text.c_str(), "expandparcial", 0)) state |= TVIS_EXPANDPARTIAL;
    if (StrFindToken(text.c_str(), "selected", 0)) state |= TVIS_SELECTED;
    // The mask 0xBE covers exactly the six states tested above, so a state whose word is left out
    // is cleared: "bold cut" sets 0x14 and turns the other four off. TVIS_EXPANDEDONCE (0x40) is
    // outside the mask and keeps its value.
    TreeView_SetItemState(tree, item, state, 0xBE);
    return true;
  }
  if (_stricmp(key, "itemheight") == 0) {
    // Redrawing stays off until the end, so the closing and reopening of an expanded item further
    // down is not painted.
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    record->height = BehaviorArgInt(params, 2);
    TVITEMEXA data = {};
    data.mask = TVIF_INTEGRAL | TVIF_HANDLE;
    data.hItem = item;
    // iIntegral is a row height in multiples of the control's item height and is kept at 1 or more
    // here. The record keeps the number as given, so a page that passes 0 has 0 in the record and
    // 1 in the control.
    data.iIntegral = record->height > 0 ? record->height : 1;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    if (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) {
      TreeView_Expand(tree, item, TVE_COLLAPSE);
      TreeView_Expand(tree, item, TVE_EXPAND);
    }
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    return true;
  }
  if (_stricmp(key, "itemcheckstate") == 0) {
    // State image 1 is the empty box and 2 the ticked one. The macro moves the index into bits 12
    // to 15, so ticked becomes 0x2000; Get "itemcheckstate" shifts it back by 12.
    TreeView_SetItemState(tree, item, INDEXTOSTATEIMAGEMASK(BehaviorArgBool(params, 2) ? 2 : 1), TVIS_STATEIMAGEMASK);
    return true;
  }
  if (_stricmp(key, "iteminsertmark") == 0) {
    // The flag chooses the side: true draws the mark after the item, false before it.
    return TreeView_SetInsertMark(tree, item, BehaviorArgBool(params, 2) ? TRUE : FALSE) != FALSE;
  }
  if (_stricmp(key, "itemimageindex") == 0) {
    record->image.index = BehaviorArgInt(params, 2);
    TreeViewInvalidateItem(item, tree);
    return true;
  }
  if (_stricmp(key, "itemselectedimageindex") == 0) {
    TVITEMA data = {};
    data.mask = TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    data.hItem = item;
    data.iSelectedImage = BehaviorArgInt(params, 2);
    TreeView_SetItem(tree, &data);
    TreeViewInvalidateItem(item, tree);
    return true;
  }
  if (_stricmp(key, "itemdescription") == 0) {
    record->description.Assign(text.c_str());
    TreeViewInvalidateItem(item, tree);
    return true;
  }
  if (_stricmp(key, "itemasimage") == 0) {
    // Anything but a page image list leaves the item as it was.
    if (!record->image.Take(BehaviorArg(params, 2))) return false;
    record->asImage = 1;
    InvalidateRect(tree, nullptr, TRUE);
    return true;
  }
  *badCount = false;
  return false;
}

// Get of one property; false when it could not be read. The expando answers
// the stored value itself (*direct).
bool TreeGetProperty(HWND tree, const std::string& name, const DISPPARAMS* params, UINT count, BehaviorReturn* answer,
                     VARIANT* direct, bool* directAnswer, bool* badCount) {
  const char* key = name.c_str();
  auto need = [&](UINT wanted) {
    if (count != wanted) *badCount = true;
    return count == wanted;
  };
  // Shared ending for the properties that answer an item. When nothing was found no "Item" value
  // is added and the false result makes the answer unsuccessful.
  auto item = [&](const wchar_t* property, HTREEITEM found) {
    if (found) answer->SetULong(property, ItemHandleOf(tree, found));
    return found != nullptr;
  };
  // The count is tested on the left of &&, so with a wrong count the control is not asked at all.
  if (_stricmp(key, "itemselected") == 0) return need(1) && item(L"Item", TreeView_GetSelection(tree));
  if (_stricmp(key, "root") == 0) return need(1) && item(L"Item", static_cast<HTREEITEM>(GetPropA(tree, kTreeRootProp)));
  if (_stricmp(key, "itemdrophilight") == 0) return need(1) && item(L"Item", TreeView_GetDropHilight(tree));
  if (_stricmp(key, "itemfirstvisible") == 0) return need(1) && item(L"Item", TreeView_GetFirstVisible(tree));
  if (_stricmp(key, "count") == 0) {
    if (!need(1)) return false;
    answer->SetLong(L"Count", static_cast<LONG>(TreeView_GetCount(tree)));
    return true;
  }
  if (_stricmp(key, "itemvisiblecount") == 0) {
    if (!need(1)) return false;
    answer->SetLong(L"Count", static_cast<LONG>(TreeView_GetVisibleCount(tree)));
    return true;
  }
  if (_stricmp(key, "indent") == 0) {
    if (!need(1)) return false;
    answer->SetLong(L"Indent", static_cast<LONG>(TreeView_GetIndent(tree)));
    return true;
  }
  if (_stricmp(key, "scrolltime") == 0) {
    if (!need(1)) return false;
    answer->SetLong(L"Time", static_cast<LONG>(TreeView_GetScrollTime(tree)));
    return true;
  }
  if (_stricmp(key, "insertmarkcolor") == 0) {
    if (!need(1)) return false;
    answer->SetULong(L"Color", SwapRedBlue(TreeView_GetInsertMarkColor(tree)));
    return true;
  }
  if (_stricmp(key, "itembycustom") == 0) {
    if (!need(5)) return false;
    std::string pattern = BehaviorArgText(params, 2);
    // A parent that is no item of the tree holds nothing.
    HTREEITEM parent = ItemArg(tree, params, 1);
    // The two flags and the pattern go straight to the search. An unknown parent must not reach
    // it, hence the test for null first.
    HTREEITEM found = parent ? TreeViewFindItemById(tree, parent, pattern.c_str(), BehaviorArgBool(params, 3),
                                                    BehaviorArgBool(params, 4))
                             : nullptr;
    return item(L"Item", found);
  }
  if (_stricmp(key, "itemexpando") == 0) {
    if (!need(3)) return false;
    VYNTVITEM* record = TreeViewGetItemRecord(ItemArg(tree, params, 1), tree);
    *directAnswer = true;
    // An unknown item or a name with no stored value answers VT_NULL and still returns true. Since
    // *directAnswer is set, the page receives the bare value and not an object with a success
    // flag, so null is how it learns that nothing is there.
    if (!record || !ItemExpandoGet(record->values, L"VYNTreeView", record->handle, BehaviorArgText(params, 2).c_str(),
                                   direct)) {
      VariantInit(direct);
      V_VT(direct) = VT_NULL;
    }
    return true;
  }
  if (_stricmp(key, "itemcount") == 0) {
    if (!need(3)) return false;
    LONG total = 0;
    TreeViewCountChildren(tree, ItemArg(tree, params, 1), BehaviorArgBool(params, 2) ? TRUE : FALSE, &total);
    answer->SetLong(L"Count", total);
    return true;
  }
  static const char* const kItemProperties[] = {"itemnextsibling", "itemprevsibling", "itemparent",
                                                "itemchild",       "itemnextvisible", "itemprevvisible",
                                                "itemtext",        "itemstate",       "itemcheckstate",
                                                "itemcustom",      "itemdescription", "itemrects"};
  bool known = false;
  for (const char* property : kItemProperties) known = known || _stricmp(key, property) == 0;
  if (!known || !need(2)) return false;
  // From here on the properties need an existing item. The navigation ones ask the control and
  // work without a record; the custom text, the description and the rectangles come from the
  // record and fail without one.
  HTREEITEM target = ItemArg(tree, params, 1);
  if (!target) return false;
  if (_stricmp(key, "itemnextsibling") == 0) return item(L"Item", TreeView_GetNextSibling(tree, target));
  if (_stricmp(key, "itemprevsibling") == 0) return item(L"Item", TreeView_GetPrevSibling(tree, target));
  if (_stricmp(key, "itemparent") == 0) return item(L"Item", TreeView_GetParent(tree, target));
  if (_stricmp(key, "itemchild") == 0) return item(L"Item", TreeView_GetChild(tree, target));
  if (_stricmp(key, "itemnextvisible") == 0) return item(L"Item", TreeView_GetNextVisible(tree, target));
  if (_stricmp(key, "itemprevvisible") == 0) return item(L"Item", TreeView_GetPrevVisible(tree, target));
  if (_stricmp(key, "itemtext") == 0) {
    answer->SetTextA(L"Text", ItemText(tree, target, 2048).c_str());
    return true;
  }
  if (_stricmp(key, "itemstate") == 0) {
    // The mask takes the low eight state bits, which leaves out the state image index of the check
    // box.
    answer->SetTextA(L"State", TreeViewStateWords(TreeView_GetItemState(tree, target, 0xFF)).c_str());
    return true;
  }
  if (_stricmp(key, "itemcheckstate") == 0) {
    // 0x2000 shifted down by 12 gives 2, "checked". A tree without check boxes normally has index
    // 0 here and answers "undefined".
    UINT image = (TreeView_GetItemState(tree, target, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12;
    answer->SetText(L"State", image == 1 ? L"unchecked" : image == 2 ? L"checked" : L"undefined");
    return true;
  }
  VYNTVITEM* record = TreeViewGetItemRecord(target, tree);
  if (_stricmp(key, "itemcustom") == 0) {
    if (!record) return false;
    answer->SetTextA(L"Custom", record->id.Text());
    return true;
  }
  if (_stricmp(key, "itemdescription") == 0) {
    if (!record) return false;
    answer->SetTextA(L"Description", record->description.Text());
    return true;
  }
  if (_stricmp(key, "itemrects") == 0) {
    // The root and the spacers are the tree's own items and have no areas to report to a page.
    if (!record || record->root || record->spacer) return false;
    RECT row = {};
    if (!TreeView_GetItemRect(tree, target, &row, FALSE)) return false;
    RECT button = {}, image = {}, text = {};
    TreeViewItemAreas(&button, TreeViewItemDepth(tree, target, record) + 1, &image, &row, record, &text);
    // Four 32-bit numbers of up to 11 characters, three separators of two and the terminator make
    // 51 characters, so 64 is enough.
    char buffer[64];
    // "Client" is left, top, width and height, with 20 pixels taken off the left: a row from (0,
    // 16) to (200, 32) gives "20, 16, 180, 16". The three parts below are written differently, as
    // left, top, right and bottom.
    std::snprintf(buffer, sizeof(buffer), "%ld, %ld, %ld, %ld", static_cast<long>(row.left + 20),
                  static_cast<long>(row.top), static_cast<long>(row.right - row.left - 20),
                  static_cast<long>(row.bottom - row.top));
    answer->SetTextA(L"Client", buffer);
    const std::pair<const wchar_t*, RECT*> parts[] = {{L"Button", &button}, {L"Image", &image}, {L"Text", &text}};
    for (const auto& part : parts) {
      std::snprintf(buffer, sizeof(buffer), "%ld, %ld, %ld, %ld", static_cast<long>(part.second->left),
                    static_cast<long>(part.second->top), static_cast<long>(part.second->right),
                    static_cast<long>(part.second->bottom));
      answer->SetTextA(part.first, buffer);
    }
    return true;
  }
  *badCount = false;
  return false;
}

// Runs one script call on the tree window given as context. The Feeding property is answered at
// once; a method has its argument count checked, runs its case and leaves a number in value, which
// the end of the function turns into the answer for the page. Without a behaviour on the window no
// member exists.
HRESULT TreeInvoke(void* context, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  HWND tree = static_cast<HWND>(context);
  CVYNBehavior* behavior = BehaviorOfWindow(tree);
  if (!behavior) return DISP_E_MEMBERNOTFOUND;
  UINT count = BehaviorArgCount(params);
  if (id == kTreeFeeding) {
    if (flags & DISPATCH_PROPERTYGET) {
      if (result) {
        VariantInit(result);
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = GetPropA(tree, kTreeFeedingProp) ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) return DISP_E_MEMBERNOTFOUND;
    // The window property's presence is the whole state. Anything that converts to false, or a put
    // without arguments, removes it.
    if (params && params->cArgs >= 1 && VariantToBool(&params->rgvarg[0])) {
      SetPropA(tree, kTreeFeedingProp, reinterpret_cast<HANDLE>(1));
    } else {
      RemovePropA(tree, kTreeFeedingProp);
    }
    return S_OK;
  }
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  for (const CountRange& range : kTreeCounts) {
    if (range.id == id && (count < range.least || count > range.most)) return DISP_E_BADPARAMCOUNT;
  }
  // The cases below can call into the page, which may let go of the behaviour, so a reference is
  // held until the end. A case therefore has to break and not return, or this reference and the
  // answer object would leak.
  behavior->AddRef();
  // Items added one after another are drawn once the page's script returns.
  if (id == kTreeAddItem) {
    // Consecutive AddItem calls keep the same fill open. Any other method closes it before its own
    // work starts, while reading or setting Feeding returns earlier and leaves it open.
    BeginControlFill(tree);
  } else {
    EndControlFill(tree);
  }
  // Zero means failure and anything else success, except -1: that says the case has already
  // written the success flag itself and the end must not overwrite it.
  LONG value = 0;
  auto* answer = new BehaviorReturn(0);
  HRESULT hr = S_OK;
  bool direct = false;
  VARIANT directValue;
  VariantInit(&directValue);
  switch (id) {
    case kTreeInitialize:
      value = 1;
      break;
    case kTreeAddItem: {
      // No parent given (a left-out argument) is the root.
      const VARIANT* parentArgument = BehaviorArg(params, 0);
      HTREEITEM root = static_cast<HTREEITEM>(GetPropA(tree, kTreeRootProp));
      HTREEITEM parent = !parentArgument || V_VT(parentArgument) == VT_ERROR ? root : ItemArg(tree, params, 0);
      const VARIANT* position = BehaviorArg(params, 1);
      // Without a usable position the item goes last. The words are tested in a fixed order and a
      // later match replaces an earlier one, so "first sort" inserts sorted.
      HTREEITEM after = TVI_LAST;
      if (position && V_VT(position) == VT_BSTR) {
        std::string words = BehaviorArgText(params, 1);
        if (StrFindToken(words.c_str(), "first", 0)) after = TVI_FIRST;
        if (StrFindToken(words.c_str(), "last", 0)) after = TVI_LAST;
        if (StrFindToken(words.c_str(), "root", 0)) after = TVI_ROOT;
        if (StrFindToken(words.c_str(), "sort", 0)) after = TVI_SORT;
      } else {
        HTREEITEM sibling = ItemArg(tree, params, 1);
        // A number names the sibling to insert after. The root cannot be that sibling, since new
        // items go beneath it, so it falls back to last.
        if (sibling && sibling != root) after = sibling;
      }
      // The root position puts the item under the root whatever the
      // parent; elsewhere a parent that names no item (a removed one, a
      // wrong number) adds nothing: the item does not land under the root
      // instead.
      if (after == TVI_ROOT) {
        parent = root;
        after = TVI_LAST;
      } else if (!parent) {
        value = 0;
        break;
      }
      auto* record = new VYNTVITEM();
      TreeItemApplyOptions(record, BehaviorArgText(params, 3).c_str());
      record->height = BehaviorArgInt(params, 4);
      record->id.Assign(BehaviorArgText(params, 5).c_str());
      record->image.Take(BehaviorArg(params, 6));
      record->image.index = BehaviorArgInt(params, 7);
      TreeViewCopyItemFills(tree, record);
      std::string text = BehaviorArgText(params, 2);
      // The handle is copied now because the record belongs to the tree once the insert is called;
      // after a refusal it may no longer exist.
      ULONG handle = record->handle;
      // The tree takes the record (also when it refuses the item).
      HTREEITEM item = TreeViewInsertItem(text.c_str(), tree, parent, after, record);
      value = item ? 1 : 0;
      if (item) answer->SetULong(L"Item", handle);
      break;
    }
    case kTreeRemoveItem:
      value = TreeViewDeleteItem(tree, ItemArg(tree, params, 0));
      break;
    case kTreeRemoveItemChildren: {
      HTREEITEM item = ItemArg(tree, params, 0);
      value = 0;
      // The first child is asked for again on each turn, because the deleted one cannot lead to
      // its sibling any more. The loop has to stop when a deletion fails, or it would meet the
      // same child forever. An item with no children answers as unsuccessful.
      for (HTREEITEM child = item ? TreeView_GetChild(tree, item) : nullptr; child;
           child = item ? TreeView_GetChild(tree, item) : nullptr) {
        value = TreeViewDeleteItem(tree, child);
        if (!value) break;
      }
      break;
    }
    case kTreeReset:
      value = TreeViewResetAndSubclass(tree);
      break;
    case kTreeSet:
    case kTreeGet: {
      std::string name = BehaviorArgText(params, 0);
      bool badCount = false;
      value = id == kTreeSet ? TreeSetProperty(tree, name, params, count, answer, &badCount)
                             : TreeGetProperty(tree, name, params, count, answer, &directValue, &direct, &badCount);
      // A wrong count becomes an error of the call itself, so the answer object is thrown away at
      // the end.
      if (badCount) hr = DISP_E_BADPARAMCOUNT;
      break;
    }
    case kTreeRedraw:
      if (count == 1) {
        TreeViewInvalidateItem(ItemArg(tree, params, 0), tree);
      } else {
        InvalidateRect(tree, nullptr, TRUE);
      }
      value = 1;
      break;
    case kTreeBeginItemLabelEdit: {
      // The control needs the keyboard focus before it will start editing a label.
      SetFocus(tree);
      HWND edit = TreeView_EditLabel(tree, ItemArg(tree, params, 0));
      answer->SetSuccess(edit == nullptr, 0);
      answer->SetULong(L"ErrorCode", static_cast<ULONG>(reinterpret_cast<UINT_PTR>(edit) & 0xFFFFFFFF));
      value = -1;
      break;
    }
    case kTreeEndItemLabelEdit:
      // The flag says whether to cancel: true drops what was typed, false keeps it. The control
      // has one label edit at a time, so the first argument is required by the count but not read.
      value = TreeView_EndEditLabelNow(tree, BehaviorArgBool(params, 1) ? TRUE : FALSE);
      break;
    case kTreeEnsureItemIsVisible:
    case kTreeSetItemFirstVisible: {
      HTREEITEM item = ItemArg(tree, params, 0);
      SetPaintDisabled(tree, true);
      value = id == kTreeEnsureItemIsVisible ? (item ? TreeView_EnsureVisible(tree, item) : 0)
                                             : (item ? TreeView_SelectSetFirstVisible(tree, item) : 0);
      // The control's result is replaced, since EnsureVisible returns zero when no scrolling was
      // needed. An item that is already in view counts as success.
      if (item) value = 1;
      SetPaintDisabled(tree, false);
      break;
    }
    case kTreeExpandItem:
    case kTreeCollapseItem: {
      std::string words = count == 2 ? BehaviorArgText(params, 1) : std::string();
      UINT action = id == kTreeExpandItem ? TVE_EXPAND : TVE_COLLAPSE;
      // The extra words add to the basic action and do not replace it. TVE_COLLAPSERESET also
      // removes the child items, so a page that uses it has to add them again.
      if (id == kTreeExpandItem && StrFindToken(words.c_str(), "expandpartial", 0)) action |= TVE_EXPANDPARTIAL;
      if (id == kTreeCollapseItem && StrFindToken(words.c_str(), "collapsereset", 0)) action |= TVE_COLLAPSERESET;
      value = static_cast<LONG>(TreeViewExpandItem(tree, ItemArg(tree, params, 0), action));
      break;
    }
    case kTreeToggleItem:
      value = static_cast<LONG>(TreeViewExpandItem(tree, ItemArg(tree, params, 0), TVE_TOGGLE));
      break;
    case kTreeSelectItem:
      // A null item is passed on here and in the next case; the control then clears the selection
      // or the drop highlight.
      value = TreeView_SelectItem(tree, ItemArg(tree, params, 0));
      break;
    case kTreeSelectItemAsDropTarget:
      value = TreeView_SelectDropTarget(tree, ItemArg(tree, params, 0));
      break;
    case kTreeAutoSort:
    case kTreeSort: {
      // The deleter releases the sort record on leaving the case. That is late enough, because
      // sorting is finished by the time SortChildren returns.
      std::unique_ptr<VYNTHUNKDATA, void (*)(VYNTHUNKDATA*)> sort(new VYNTHUNKDATA(), VYNTHUNKDATA::Delete);
      std::string function;
      if (id == kTreeAutoSort) {
        // The second argument means "ascending" for AutoSort, so false turns the order round. For
        // Sort the same position holds the name of the page function, and AutoSort leaves that
        // name unset so that labels are compared.
        const bool descending = !BehaviorArgBool(params, 1);
        if (descending) {
          sort->flags |= kTreeSortDescending;
          SetPropA(tree, kPropSortDescending, reinterpret_cast<HANDLE>(1));
        } else {
          RemovePropA(tree, kPropSortDescending);
        }
      } else {
        function = BehaviorArgText(params, 1);
      }
      // The page is called through its container's window, as the list
      // does; the sort keeps its own share of the container.
      ContainerPointer container;
      container.Assign(behavior->container());
      PreparePageSort(sort.get(), container, tree, function.c_str());
      HTREEITEM parent = ItemArg(tree, params, 0);
      value = parent ? SortChildren(tree, sort.get(), parent, BehaviorArgBool(params, 2)) : 0;
      break;
    }
    case kTreeHitTest: {
      TVHITTESTINFO hit = {};
      hit.pt.x = BehaviorArgInt(params, 0);
      hit.pt.y = BehaviorArgInt(params, 1);
      HTREEITEM item = TreeView_HitTest(tree, &hit);
      // The control can name an item for a point that is not on its row. The flags keep hits on
      // the item, its button, its indent and the space to its right.
      if (item && !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))) item = nullptr;
      ULONG handle = ItemHandleOf(tree, item);
      answer->SetSuccess(handle == 0, 0);
      answer->SetULong(L"ErrorCode", handle);
      if (handle) answer->SetULong(L"Item", handle);
      value = -1;
      break;
    }
    case kTreeGetScrollRange: {
      int least = 0, most = 0;
      value = GetScrollRange(tree, SB_VERT, &least, &most);
      // Min and Max are added when the call succeeds, so a page should look at the success flag
      // before reading them.
      if (value) {
        answer->SetLong(L"Min", least);
        answer->SetLong(L"Max", most);
      }
      break;
    }
    case kTreeGetScrollPosition:
      answer->SetLong(L"Position", GetScrollPos(tree, SB_VERT));
      value = 1;
      break;
    case kTreeSetScrollPosition: {
      // The control scrolls by lines: move it to the asked line.
      LONG target = BehaviorArgInt(params, 0);
      LONG previous = GetScrollPos(tree, SB_VERT);
      SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
      // The position travels in the high half of wparam, which leaves 16 bits for it.
      SendMessageA(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target), 0);
      SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
      // Switching redraw back on does not paint what changed in between, so the whole tree is
      // invalidated.
      InvalidateRect(tree, nullptr, TRUE);
      value = previous != 0;
      if (previous) answer->SetLong(L"OldPosition", previous);
      break;
    }
    case kTreeScrollToLastChild: {
      HTREEITEM item = ItemArg(tree, params, 0);
      value = item ? TreeViewScrollChildrenIntoView(item, tree) : 0;
      break;
    }
    default:
      hr = DISP_E_MEMBERNOTFOUND;
      break;
  }
  // There are three ways out. An error drops both possible answers. A direct value is moved into
  // *result, which then owns it, and so is cleared here just when the caller wants no result.
  // Otherwise the answer object is handed to BehaviorReturn::Answer and not released here.
  if (hr != S_OK) {
    answer->Release();
    VariantClear(&directValue);
  } else if (direct) {
    answer->Release();
    if (result) {
      *result = directValue;
    } else {
      VariantClear(&directValue);
    }
  } else {
    if (value != -1) answer->SetSuccess(value != 0, 2);
    BehaviorReturn::Answer(answer, result);
  }
  behavior->Release();
  return hr;
}

// The pointer messages the tree's text-out handling takes (the
// non-client button messages it hands on unchanged). The presses are the
// control's own: focus, drags, check boxes and label editing start there.
bool IsTreePointerMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
      return true;
    default:
      return message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK;
  }
}

// A left press the control follows takes the release out of the queue
// itself; the release it took is watched for here and handed to the
// text-out handling afterwards, as if it had come on its own.
struct PressedTree {
  HWND tree = nullptr;
  bool taken = false;      // the control took the release from the queue
  bool delivered = false;  // the release reached the tree on its own
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};
// Lets the hook and the window procedure find the press in progress on this thread; null when
// there is none. TreeLeftPress saves and restores the old value, so a press started inside another
// one does not lose the outer record.
thread_local PressedTree* tPressedTree = nullptr;

// Sees messages as they are fetched on this thread. The PM_REMOVE test matters because a message
// that is merely peeked at stays in the queue and would be counted before it was really taken. The
// message is noted and passed on unchanged.
LRESULT CALLBACK WatchTreeRelease(int code, WPARAM removal, LPARAM lparam) {
  const auto* msg = reinterpret_cast<const MSG*>(lparam);
  if (code == HC_ACTION && (removal & PM_REMOVE) && tPressedTree && msg->hwnd == tPressedTree->tree &&
      msg->message == WM_LBUTTONUP) {
    tPressedTree->taken = true;
    tPressedTree->wparam = msg->wParam;
    tPressedTree->lparam = msg->lParam;
  }
  return CallNextHookEx(nullptr, code, removal, lparam);
}

LRESULT TreeLeftPress(HWND tree, WNDPROC previous, WPARAM wparam, LPARAM lparam) {
  TVHITTESTINFO hit = {};
  // The halves are signed: 0xFFFF means -1, not 65535, which occurs when the point lies left of or
  // above the client area.
  hit.pt = POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  TreeView_HitTest(tree, &hit);
  // The control's own expand button would toggle on the press; the
  // release toggles it here.
  if (hit.flags & TVHT_ONITEMBUTTON) {
    // The control does not see this press at all, so the focus it would have taken is set by hand.
    SetFocus(tree);
    return 0;
  }
  PressedTree pressed;
  pressed.tree = tree;
  PressedTree* outer = tPressedTree;
  tPressedTree = &pressed;
  LRESULT result = 0;
  {
    // The hook is in place just for the call to the control, which runs its own message loop while
    // it waits for a drag or a release. Leaving the block removes the hook before the release is
    // handled below.
    ScopedWindowsHook watch(SetWindowsHookExA(WH_GETMESSAGE, WatchTreeRelease, nullptr, GetCurrentThreadId()));
    result = previous ? CallWindowProcA(previous, tree, WM_LBUTTONDOWN, wparam, lparam)
                      : DefWindowProcA(tree, WM_LBUTTONDOWN, wparam, lparam);
  }
  tPressedTree = outer;
  // The release is replayed when it was taken and did not reach TreeSubclassProc, otherwise one
  // click would count twice. The window is checked because a handler run during the press may have
  // destroyed the tree.
  if (pressed.taken && !pressed.delivered && IsWindow(tree)) {
    TextOutManagerSubclassProc(WM_LBUTTONUP, tree, previous, pressed.wparam, pressed.lparam);
  }
  return result;
}

// Stands in front of the control's procedure for all messages. The order matters: the fill and the
// drawn scroll bar may answer first, then items are freed on WM_DESTROY, then the pointer handling
// runs, and what remains goes to the control. If no previous procedure is recorded, DefWindowProcA
// takes its place.
LRESULT CALLBACK TreeSubclassProc(HWND tree, UINT message, WPARAM wparam, LPARAM lparam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(tree, kPropTreePrevious));
  if (HandleControlFillMessage(tree, message)) return 0;
  // The drawn scroll bar's messages, unless the container's subclassing
  // of the tree answers them already.
  LRESULT answered = 0;
  if (previous && !VYNGetWindowParamRecord(tree) &&
      RelatedScrollMessage(tree, true, previous, message, wparam, lparam, &answered)) {
    return answered;
  }
  // Items go with their records whoever destroys the tree.
  if (message == WM_DESTROY) TreeViewBehaviorDestroy(tree);
  // The pointer on the rows is the tree's text-out handling: links under
  // the pointer underline and open, a release selects and raises
  // "onitemclick", the expand button toggles. The presses and the pointer's
  // moves reach the control too (focus, drags and check boxes start on the
  // press, its item tips follow the moves).
  if (message == WM_LBUTTONDOWN) return TreeLeftPress(tree, previous, wparam, lparam);
  // Tells TreeLeftPress, which is still waiting inside the control, that this release needs no
  // replay.
  if (message == WM_LBUTTONUP && tPressedTree && tPressedTree->tree == tree) tPressedTree->delivered = true;
  if (IsTreePointerMessage(message)) {
    LRESULT handled = TextOutManagerSubclassProc(message, tree, previous, wparam, lparam);
    // A mouse move continues to the control after the text-out handling; the other pointer
    // messages end here with that handling's result.
    if (message != WM_MOUSEMOVE) return handled;
  }
  LRESULT result = previous ? CallWindowProcA(previous, tree, message, wparam, lparam)
                            : DefWindowProcA(tree, message, wparam, lparam);
  // These steps come after the control has worked, so the drawn scroll bar follows the position
  // the paint has just settled on.
  if (message == WM_PAINT) RelatedScrollFollow(tree);
  if (message == WM_SETFOCUS) BehaviorControlGotFocus(tree);
  // No further message follows this one, so the stored procedure can be dropped now and not
  // before.
  if (message == WM_NCDESTROY) RemovePropA(tree, kPropTreePrevious);
  return result;
}

}  // namespace

// Applies mode words to a style and returns it; null words change nothing. Negated words are
// handled in a first pass and plain ones in a second, so "lines -lines" ends with lines on
// whatever the order of the two.
DWORD TreeViewModeStyle(DWORD style, const char* words) {
  static const struct {
    const char* word;
    DWORD bit;
  } kWords[] = {{"checkboxes", TVS_CHECKBOXES},  {"fullrowselect", TVS_FULLROWSELECT}, {"buttons", TVS_HASBUTTONS},
                {"buttonsatroot", TVS_LINESATROOT}, {"lines", TVS_HASLINES},          {"nohscroll", TVS_NOHSCROLL},
                {"noscroll", TVS_NOSCROLL},      {"notooltips", TVS_NOTOOLTIPS},      {"alwaysshowselection", TVS_SHOWSELALWAYS},
                {"singleexpand", TVS_SINGLEEXPAND}, {"hottracking", TVS_TRACKSELECT}};
  if (!words) return style;
  for (const auto& entry : kWords) {
    std::string negated = std::string("-") + entry.word;
    if (StrFindToken(words, negated.c_str(), 0)) style &= ~entry.bit;
  }
  for (const auto& entry : kWords) {
    // The plain word: a match not preceded by "-".
    for (const char* at = words; (at = StrIStr(at, entry.word)) != nullptr; at += strlen(entry.word)) {
      // A match has to be a whole word. In "buttonsatroot" the word "buttons" is followed by "a"
      // and does not count, and in "-lines" the match is preceded by "-" and does not count
      // either. The search then continues behind the match, so a later whole word is still found.
      bool startsWord = at == words || at[-1] == ' ' || at[-1] == ',' || at[-1] == ';';
      char next = at[strlen(entry.word)];
      bool endsWord = next == 0 || next == ' ' || next == ',' || next == ';';
      if (startsWord && endsWord) {
        style |= entry.bit;
        break;
      }
    }
  }
  return style;
}

// Words come out in the table's order, separated by one space: 0x22 holds the selected and
// expanded bits and gives "expanded selected". Bits without a word are passed over, and
// "expandedonce" can be read here but is not among the words Set accepts.
std::string TreeViewStateWords(UINT state) {
  static const struct {
    UINT bit;
    const char* word;
  } kWords[] = {{TVIS_CUT, "cut"},           {TVIS_DROPHILITED, "drophilited"}, {TVIS_EXPANDED, "expanded"},
                {TVIS_EXPANDEDONCE, "expandedonce"}, {TVIS_EXPANDPARTIAL, "expandparcial"}, {TVIS_SELECTED, "selected"}};
  std::string words;
  for (const auto& entry : kWords) {
    if (!(state & entry.bit)) continue;
    if (!words.empty()) words += ' ';
    words += entry.word;
  }
  return words;
}

// Creates the control inside the host and connects it step by step: script object, behaviour,
// colours and styles, window procedure, then a reset that leaves the tree ready for items. Null
// means the control could not be created.
HWND TreeViewBehaviorCreate(CVYNBehavior* behavior, HWND host) {
  static const wchar_t* const kEvents[] = {
      L"onbeforelabeledit",  L"onafterlabeledit",     L"onitemclick",          L"onitemdblclick",
      L"onitemfirstvisible", L"onitembeforecollapse", L"onitembeforeexpand",   L"onitemafterexpand",
      L"onitemaftercollapse", L"onitemselectionchanged", L"onitemselectionchanging", L"onitemremove"};
  behavior->RegisterSiteEvent(L"oncontextmenu", 1);
  for (const wchar_t* name : kEvents) behavior->RegisterSiteEvent(name, 0);
  InstallBehaviorItemEvents();
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", kTreeStyle, 0, 0, 0, 0, host, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  if (!tree) return nullptr;
  // The tree and its host show the page behind them; the tree's vertical
  // bar is the narrow drawn one over its own, and its labels track links.
  SetPropA(tree, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  SetPropA(host, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  VYNTextOutManagerAttach(tree);
  TreeScrollBarCreate(tree, kTreeScrollBarWidth);
  BehaviorScriptObject* inner = new BehaviorScriptObject(
      L"VYNTreeView", kTreeMembers, sizeof(kTreeMembers) / sizeof(kTreeMembers[0]), TreeInvoke, tree, nullptr);
  behavior->SetInnerObject(inner);
  // The behaviour keeps its own reference, so the one from new is given back.
  inner->Release();
  // TreeInvoke finds its behaviour through the window, so script calls on the new object fail
  // until this link exists.
  VYNSetBehaviorWindow(tree, behavior);
  {
    ComPointer<IDispatch> element(behavior->Element());
    behavior->ReadTreeStyles(element.Get(), tree);
  }
  // The old procedure is known after the exchange, so the property is stored a moment later than
  // the new procedure starts. TreeSubclassProc copes with a missing property for that reason.
  SetPropA(tree, kPropTreePrevious,
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeSubclassProc))));
  EnumChildWindows(tree, SubclassChildWindows, 0);
  TreeViewResetAndSubclass(tree);
  return tree;
}

// Takes off what the behaviour attached to the tree but does not destroy the window itself.
// TreeSubclassProc calls it on WM_DESTROY, so after a direct call it runs a second time and its
// steps have to bear that.
void TreeViewBehaviorDestroy(HWND tree) {
  if (!tree || !IsWindow(tree)) return;
  // The items go with their records while the tree's parent still hands on
  // the deletion notifications; the page hears no removal events.
  TreeViewDeleteAllClosing(tree);
  // The properties go after the items, so the root and spacer are still on record while the items
  // are being deleted. The previous window procedure is left in place, because the control has
  // messages to come.
  RemovePropA(tree, kTreeRootProp);
  RemovePropA(tree, kTreeSpacerProp);
  RemovePropA(tree, kTreeFeedingProp);
  RemovePropA(tree, kPropSortDescending);
  RemovePropA(tree, "TRANSPARENT");
  TreeScrollBarRelease(tree);
  VYNTextOutManagerDetach(tree);
  TreeViewDetachColors(tree);
}
