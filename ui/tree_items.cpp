// Tree-view item records: the hidden root and spacer, inserting, finding,
// counting, hit testing, expanding with events, sorting and deleting.
#include "ui/tree_items.h"

#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "ui/container_window.h"
#include "ui/textout.h"

namespace {

// Columns of a row from the left: one indent per level, the button, the image, a gap, then the
// text. At depth 2 the button starts at 40, the image at 60 and the text at 82.
constexpr LONG kLevelIndent = 20;
constexpr LONG kButtonWidth = 20;
constexpr LONG kImageWidth = 20;
constexpr LONG kImageGap = 2;
// This is the height at creation; TreeViewExpandItem later sets the spacer to twice the tallest
// shown row.
constexpr LONG kSpacerHeight = 20;

ItemEventHooks& EventHooks() {
  static ItemEventHooks hooks;
  return hooks;
}

// Handles pages see: number to (tree, item). Numbers are never reused.
struct HandleTable {
  // Guards both the counter and the map.
  CriticalSection lock;
  ULONG last = 0;
  std::map<ULONG, std::pair<HWND, HTREEITEM>> items;
};
HandleTable& Handles() {
  // Allocated once and never deleted, so a record destroyed while the program shuts down still
  // finds the table and its lock.
  static HandleTable* table = new HandleTable();
  return *table;
}

// A number without an entry is ignored, as for a record that was never inserted.
void ForgetHandle(ULONG handle) {
  HandleTable& table = Handles();
  SectionLock guard(table.lock);
  table.items.erase(handle);
}

HTREEITEM Child(HWND tree, HTREEITEM item) {
  return TreeView_GetChild(tree, item);
}
HTREEITEM Next(HWND tree, HTREEITEM item) { return TreeView_GetNextSibling(tree, item); }

// Null until TreeViewReset has stored the item.
HTREEITEM HiddenRoot(HWND tree) {
  return static_cast<HTREEITEM>(GetPropA(tree, kTreeRootProp));
}

// Whether the property exists is what counts. While it does, TreeViewExpandItem raises no events.
bool Feeding(HWND tree) { return GetPropA(tree, kTreeFeedingProp) != nullptr; }

// Set on the window during TreeViewDeleteAllClosing; TreeViewItemDeleted then raises no
// onitemremove.
constexpr char kPropClosing[] = "TREEVIEW::CLOSING";

}  // namespace

// Builds the list handle, id that the item events share; an item without a record gives 0 and an
// empty id. The caller owns the array, normally until it passes it to ItemFireEvent.
JSARRAY* TreeViewEventData(HWND tree, HTREEITEM item) {
  auto* data = new JSARRAY();
  VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
  JSArrayInsertULong(data, record ? record->handle : 0, kListAppend);
  JSArrayAppendString(data, record ? record->id.Text() : "");
  return data;
}

namespace {

bool AnswerIsTrue(const VARIANT& answer) {
  VARIANT converted;
  VariantInit(&converted);
  bool truth = false;
  // A value that cannot become a boolean counts as false, and so does an empty one, so an event
  // nobody answered does not cancel anything.
  if (VariantChangeType(&converted, const_cast<VARIANT*>(&answer), 0, VT_BOOL) == S_OK) {
    truth = converted.boolVal != VARIANT_FALSE;
  }
  VariantClear(&converted);
  return truth;
}

bool HasOption(const char* options, const char* word) {
  return options && StrFindToken(options, word, 0) != nullptr;
}

}  // namespace

// The number is drawn here, but the table gets its entry in TreeViewInsertItem, once the control
// has an item for it. Counting starts at 1, which leaves 0 free to mean the hidden root.
VYNTVITEM::VYNTVITEM() : TaggedRecord(kVYNTVITEMTag) {
  values = KeyedList::Create();
  HandleTable& table = Handles();
  SectionLock guard(table.lock);
  handle = ++table.last;
}

// The handle leaves the table first, so a page's number stops resolving before the record's parts
// go. The stored values are cleared before their list is deleted, because they may hold strings or
// objects of their own.
VYNTVITEM::~VYNTVITEM() {
  MarkDying();
  ForgetHandle(handle);
  VariantListClear(values);
  KeyedList::Delete(values);
  values = nullptr;
  FreeLayout();
  image.Release();
  if (callback) callback->Release();
  callback = nullptr;
}

void VYNTVITEM::FreeLayout() {
  TextOutLayout::Delete(label);
  // Set to null so that drawing and mouse handling, which go through this pointer, do not meet a
  // freed layout.
  label = nullptr;
}

bool IsVYNTVItem(const void* record) {
  return IsValidRecord(record, sizeof(VYNTVITEM), kVYNTVITEMTag);
}

// Each word moves one field away from its present value, and a word that is absent changes
// nothing. Options given later therefore add to earlier ones.
void TreeItemApplyOptions(VYNTVITEM* record, const char* options) {
  if (!record || !options) return;
  if (HasOption(options, "disable:button")) record->showButton = 0;
  if (HasOption(options, "disable:image")) record->showImage = 0;
  if (HasOption(options, "indent:no")) record->indent = 0;
  if (HasOption(options, "header:yes")) record->header = 1;
  if (HasOption(options, "parent:yes")) record->parent = 1;
  if (HasOption(options, "child:yes")) record->child = 1;
  if (HasOption(options, "fullline:yes")) record->fullLine = 1;
  if (HasOption(options, "children:no")) record->children = kChildrenNo;
  // Tested after "children:no", so it wins when both words are given.
  if (HasOption(options, "children:yes")) record->children = kChildrenYes;
}

// Each VARIANT is cleared while its node is still in the list, since that releases the string or
// object inside it. The lock is held over the whole pass, so the index stays matched to the count.
void VariantListClear(KeyedList* list) {
  if (!list) return;
  KeyedListLock lock(list);
  for (LONG i = 0; i < list->Count(); ++i) {
    LLITEM* node = list->GetNodeAt(i);
    if (node && node->data) VariantClear(static_cast<VARIANT*>(node->data));
  }
  list->Clear();
}

// Hands back the former hooks so that a caller can restore them. The context pointer is stored as
// it is and must outlive its use here.
ItemEventHooks SetItemEventHooks(const ItemEventHooks& hooks) {
  ItemEventHooks previous = EventHooks();
  EventHooks() = hooks;
  return previous;
}

// Takes over data and deletes it on every path, even when no hook is set, so callers must not
// touch the array afterwards and need a new one for each event. Without a hook the result is 0 and
// answer stays as the caller initialised it.
int ItemFireEvent(HWND control, const char* event, JSARRAY* data, VARIANT* answer) {
  const ItemEventHooks& hooks = EventHooks();
  int delivered = hooks.fire ? hooks.fire(hooks.context, control, event, data, answer) : 0;
  if (data) JSArrayDelete(data);
  return delivered;
}

// The record lives in the item's lParam, so the control is asked for it on each call. Null covers
// a missing item, a failed query and an lParam that does not pass the record check, which is why
// callers test the result instead of the item.
VYNTVITEM* TreeViewGetItemRecord(HTREEITEM item, HWND tree) {
  if (!item || !tree) return nullptr;
  TVITEMA data = {};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  if (!TreeView_GetItem(tree, &data)) return nullptr;
  auto* record = reinterpret_cast<VYNTVITEM*>(data.lParam);
  return IsVYNTVItem(record) ? record : nullptr;
}

HTREEITEM TreeViewItemFromHandle(HWND tree, ULONG handle) {
  HTREEITEM item = nullptr;
  {
    HandleTable& table = Handles();
    SectionLock guard(table.lock);
    auto it = table.items.find(handle);
    // A number that belongs to another tree is refused, although the table is shared by all of
    // them.
    if (it == table.items.end() || it->second.first != tree) return nullptr;
    item = it->second.second;
  }
  VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
  // The control may give a freed item value to a new item. Comparing the record's own number makes
  // sure the item is still the one the page meant.
  return record && record->handle == handle ? item : nullptr;
}

// Turns what a page passed into an item. The text "12" and the number 12 both look up handle 12,
// and 3.7 is cut to 3. Text containing "root", text without a leading number and the value 0 all
// give the hidden root, while -1 or 5000000000 as numbers give null.
HTREEITEM TreeViewItemFromVariant(const VARIANT* value, HWND tree) {
  if (!value) return nullptr;
  ULONG handle = 0;
  // No item given (no argument, or null) is the hidden root.
  if (value->vt == VT_EMPTY || value->vt == VT_NULL) return HiddenRoot(tree);
  if (value->vt == VT_BSTR) {
    std::wstring text = value->bstrVal ? value->bstrVal : L"";
    if (text.find(L"root") != std::wstring::npos) return HiddenRoot(tree);
    handle = wcstoul(text.c_str(), nullptr, 10);
  } else {
    // A handle is an unsigned 32-bit number: a negative number, or one that
    // does not fit, names no item (never the hidden root).
    VARIANT converted;
    VariantInit(&converted);
    if (VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_R8) != S_OK) return nullptr;
    const double number = converted.dblVal;
    // The range is written as a negated test so that a NaN, for which each comparison is false, is
    // refused as well.
    if (!(number >= 0 && number <= 4294967295.0)) return nullptr;
    handle = static_cast<ULONG>(number);
  }
  if (handle == 0) return HiddenRoot(tree);
  return TreeViewItemFromHandle(tree, handle);
}

// Empties the tree and builds its two fixed top-level items: the hidden root, under which the
// page's items go, and the spacer after it. Any item or handle from before is gone afterwards. The
// result tells just whether the old items were deleted.
BOOL TreeViewReset(HWND tree) {
  if (!tree) return FALSE;
  // Records go with the control's deletion notifications.
  BOOL deleted = TreeView_DeleteAllItems(tree);
  // Row heights are given as multiples of this unit; with 1 the iIntegral of an item is its height
  // in pixels.
  TreeView_SetItemHeight(tree, 1);
  // Both properties still name deleted items and must go before the inserts below, since
  // TreeViewInsertItem reads the hidden root from here.
  RemovePropA(tree, kTreeRootProp);
  RemovePropA(tree, kTreeSpacerProp);

  auto* root = new VYNTVITEM();
  // The root and spacer marks must be set before the insert: they keep these two items at the top
  // level instead of under the hidden root.
  root->root = 1;
  root->height = 1;
  HTREEITEM rootItem = TreeViewInsertItem("", tree, TVI_ROOT, TVI_FIRST, root);
  auto* spacer = new VYNTVITEM();
  spacer->spacer = 1;
  spacer->height = kSpacerHeight;
  HTREEITEM spacerItem = TreeViewInsertItem("", tree, TVI_ROOT, TVI_LAST, spacer);
  SetPropA(tree, kTreeRootProp, rootItem);
  SetPropA(tree, kTreeSpacerProp, spacerItem);
  return deleted;
}

BOOL TreeViewResetAndSubclass(HWND tree) {
  BOOL deleted = TreeViewReset(tree);
  if (tree) EnumChildWindows(tree, SubclassChildWindows, 0);
  return deleted;
}

// Takes over the record: on failure it is deleted, on success it belongs to the item until
// TreeViewItemDeleted frees it. The caller must not delete it in either case, nor use it after a
// null result.
HTREEITEM TreeViewInsertItem(const char* text, HWND tree, HTREEITEM parent, HTREEITEM after,
                             VYNTVITEM* record) {
  if (!tree || !IsVYNTVItem(record)) {
    delete record;
    return nullptr;
  }
  HTREEITEM root = HiddenRoot(tree);
  const bool forRoot = !record->root && !record->spacer;
  // The page's top-level items really sit one level down, under the hidden root; before a reset
  // has made one they go to the real top level.
  if (forRoot && (!parent || parent == TVI_ROOT) && root) parent = root;
  // TVI_ROOT given as the position means last under the hidden root, whatever parent was named.
  if (forRoot && after == TVI_ROOT) {
    parent = root ? root : TVI_ROOT;
    after = TVI_LAST;
  }
  if (!parent) parent = TVI_ROOT;
  if (!after) after = TVI_LAST;
  record->text.Assign(text ? text : "");

  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.itemex.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_INTEGRAL;
  insert.itemex.pszText = const_cast<char*>(record->text.Text());
  insert.itemex.lParam = reinterpret_cast<LPARAM>(record);
  // The control then asks through a display-info notification, which TreeViewFillDisplayInfo
  // answers, so the children state is worked out when needed and not stored.
  insert.itemex.cChildren = I_CHILDRENCALLBACK;
  // At least one unit, for a record whose height was not set.
  insert.itemex.iIntegral = record->height > 0 ? record->height : 1;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) {
    delete record;
    return nullptr;
  }
  record->item = item;
  {
    HandleTable& table = Handles();
    SectionLock guard(table.lock);
    // Entered after the insert, because the item value exists just now; from here on the page's
    // number resolves.
    table.items[record->handle] = {tree, item};
  }
  // The control does not expand an item without children, so the hidden root can open only after
  // its first child is in. The plain control call is used here, which raises no page events.
  if (root && parent == root && !(TreeView_GetItemState(tree, root, TVIS_EXPANDED) & TVIS_EXPANDED)) {
    TreeView_Expand(tree, root, TVE_EXPAND);
  }
  VYNTVITEM* parentRecord = TreeViewGetItemRecord(parent, tree);
  if (parentRecord && parentRecord->parent) {
    // A new row under a parent row takes over its copied mark, and the parent is repainted because
    // its button and fill depend on its children.
    record->copied = parentRecord->copied;
    TreeViewInvalidateItem(parent, tree);
  }
  return item;
}

// An explicit mode wins, then the mode in the record, and the default looks for a real child. With
// "children:yes" and nothing inserted yet the answer is 1, with "children:no" it is 0 even over
// existing children.
int TreeViewHasChildren(const LONG* children, HTREEITEM item, HWND tree) {
  LONG mode = kChildrenDefault;
  if (children) {
    mode = *children;
  } else if (VYNTVITEM* record = TreeViewGetItemRecord(item, tree)) {
    mode = record->children;
  }
  if (mode == kChildrenYes) return 1;
  if (mode == kChildrenNo) return 0;
  return Child(tree, item) ? 1 : 0;
}

int TreeViewFillDisplayInfo(HWND tree, NMTVDISPINFOA* info) {
  if (!info) return 0;
  VYNTVITEM* record = TreeViewGetItemRecord(info->item.hItem, tree);
  if (!record) return 0;
  // The children state is the one field answered. The result 1 means that the item has a record,
  // not that something was filled in.
  if (info->item.mask & TVIF_CHILDREN) {
    info->item.cChildren = TreeViewHasChildren(nullptr, info->item.hItem, tree);
  }
  return 1;
}

// The item itself is not counted. If it holds B and C, and B holds D, the count is 2, or 3 when
// recursive.
int TreeViewCountChildren(HWND tree, HTREEITEM item, BOOL recursive, LONG* count) {
  LONG total = 0;
  for (HTREEITEM child = Child(tree, item); child; child = Next(tree, child)) {
    ++total;
    if (recursive) {
      LONG below = 0;
      TreeViewCountChildren(tree, child, TRUE, &below);
      total += below;
    }
  }
  if (count) *count = total;
  return 1;
}

int TreeViewMaxItemHeight(HWND tree, HTREEITEM item, LONG* height) {
  LONG tallest = 0;
  for (HTREEITEM child = Child(tree, item); child; child = Next(tree, child)) {
    RECT row = {};
    // Rows the control gives no rectangle for are left out of the maximum.
    if (TreeView_GetItemRect(tree, child, &row, FALSE)) {
      tallest = std::max<LONG>(tallest, row.bottom - row.top);
    }
    // Just expanded items are entered, as the rows under a closed one take no space.
    if (TreeView_GetItemState(tree, child, TVIS_EXPANDED) & TVIS_EXPANDED) {
      LONG below = 0;
      TreeViewMaxItemHeight(tree, child, &below);
      tallest = std::max(tallest, below);
    }
  }
  if (height) *height = tallest;
  return 1;
}

// Counts the ancestors below the hidden root whose record allows indenting; an ancestor without a
// record counts too. The item's own indent setting plays no part, it acts on the rows beneath it.
// A row under an "indent:no" item under a normal one has depth 1.
LONG TreeViewItemDepth(HWND tree, HTREEITEM item, const VYNTVITEM* /*record*/) {
  HTREEITEM root = HiddenRoot(tree);
  LONG depth = 0;
  for (HTREEITEM parent = TreeView_GetParent(tree, item); parent && parent != root;
       parent = TreeView_GetParent(tree, parent)) {
    VYNTVITEM* record = TreeViewGetItemRecord(parent, tree);
    if (!record || record->indent) ++depth;
  }
  return depth;
}

// Shared by DrawRow and TreeViewHitTestItem, so that a click lands on what was painted. In a row
// from 0 to 200 at depth 1 the button is 20 to 40, the image 40 to 60 and the text 62 to 200.
// Without a button the image moves to 20 to 40 and the text starts at 42.
int TreeViewItemAreas(RECT* button, LONG depth, RECT* image, const RECT* itemRect,
                      const VYNTVITEM* record, RECT* text) {
  if (!itemRect || !record || record->spacer) return 0;
  LONG left = itemRect->left + depth * kLevelIndent;
  RECT none = {left, itemRect->top, left, itemRect->bottom};
  RECT b = none, i = none;
  if (record->showButton) {
    b.right = left + kButtonWidth;
    left = b.right;
  }
  // The empty image area moves past the button first, so a disabled image has zero width at its
  // proper place. In a narrow row the text may start beyond the right edge, which callers have to
  // check.
  i.left = i.right = left;
  if (record->showImage) {
    i.right = left + kImageWidth;
    left = i.right;
  }
  left += kImageGap;
  if (button) *button = b;
  if (image) *image = i;
  if (text) *text = RECT{left, itemRect->top, itemRect->right, itemRect->bottom};
  return 1;
}

// Gives 0 for the button, 1 for the image, 2 for the text and -1 for none. The item found is
// stored even with -1, so the return value decides whether it may be used.
int TreeViewHitTestItem(HTREEITEM* item, HWND tree, POINT point, RECT* area) {
  TVHITTESTINFO info = {};
  info.pt = point;
  HTREEITEM hit = TreeView_HitTest(tree, &info);
  if (item) *item = hit;
  VYNTVITEM* record = TreeViewGetItemRecord(hit, tree);
  if (!record || record->root || record->spacer) return -1;
  RECT row = {};
  if (!TreeView_GetItemRect(tree, hit, &row, FALSE)) return -1;
  RECT button, image, text;
  if (!TreeViewItemAreas(&button, TreeViewItemDepth(tree, hit, record), &image, &row, record,
                         &text)) {
    return -1;
  }
  const RECT* areas[3] = {&button, &image, &text};
  for (int kind = 0; kind < 3; ++kind) {
    // PtInRect leaves out the right and bottom edges, so neighbouring areas do not overlap: with a
    // button at 20 to 40, x = 40 is the image. The indent and the gap before the text belong to no
    // area and end in -1.
    if (PtInRect(areas[kind], point)) {
      if (area) *area = *areas[kind];
      return kind;
    }
  }
  return -1;
}

// Starts with the item itself and climbs through child and parent rows; an ordinary row or one
// without a record ends the search with null.
VYNTVITEM* TreeViewFindHeaderAncestor(HTREEITEM item, HWND tree) {
  for (; item; item = TreeView_GetParent(tree, item)) {
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
    if (!record) return nullptr;
    if (record->header) return record;
    if (!record->child && !record->parent) return nullptr;
  }
  return nullptr;
}

// Climbs like the header search but passes through child rows alone, so a header or ordinary row
// in between ends it.
VYNTVITEM* TreeViewFindParentAncestor(HTREEITEM item, HWND tree) {
  for (; item; item = TreeView_GetParent(tree, item)) {
    VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
    if (!record) return nullptr;
    if (record->parent) return record;
    if (!record->child) return nullptr;
  }
  return nullptr;
}

int TreeViewInvalidateItem(HTREEITEM item, HWND tree) {
  RECT row = {};
  if (!item || !TreeView_GetItemRect(tree, item, &row, FALSE)) return 0;
  // No erase is asked for, since DrawRow paints the background of the whole row itself.
  InvalidateRect(tree, &row, FALSE);
  return 1;
}

// Tests the items below start, not start itself, and a null start means the hidden root. Each
// child is tested before its own children, so with equal ids the first in display order wins.
HTREEITEM TreeViewFindItemById(HWND tree, HTREEITEM start, const char* filter, BOOL recursive, BOOL caseSensitive) {
  for (HTREEITEM child = Child(tree, start ? start : HiddenRoot(tree)); child;
       child = Next(tree, child)) {
    VYNTVITEM* record = TreeViewGetItemRecord(child, tree);
    if (record && MatchNameFilter(filter, record->id.Text(), caseSensitive ? kWildcardExact : 0)) return child;
    if (recursive) {
      HTREEITEM below = TreeViewFindItemById(tree, child, filter, TRUE, caseSensitive);
      if (below) return below;
    }
  }
  return nullptr;
}

int TreeViewScrollChildrenIntoView(HTREEITEM item, HWND tree) {
  if (!tree || !item || !(TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED)) return 0;
  RECT client = {};
  GetClientRect(tree, &client);
  for (HTREEITEM child = Child(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    RECT row = {};
    if (!TreeView_GetItemRect(tree, child, &row, FALSE) || row.bottom > client.bottom) {
      // One line down is posted for each child that ends below the window or has no rectangle. The
      // messages are handled after this loop, so all rows are measured at one scroll position:
      // ends at 80, 100, 120 and 140 in a height of 100 post two.
      PostMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
    }
  }
  return 1;
}

namespace {

// Deletes an item's children one by one (their records go with the deletion
// notifications) and clears its expansion state. The control's own collapse
// with a reset is never used: Wine's drops the children without moving its
// first visible row off them, and the next scroll or paint reads a freed row.
// True when a child was deleted.
bool DeleteChildRows(HWND tree, HTREEITEM item) {
  bool deleted = false;
  while (HTREEITEM child = Child(tree, item)) {
    // The loop always takes the current first child, so a refused deletion has to leave it or it
    // would never end.
    if (!TreeView_DeleteItem(tree, child)) break;
    deleted = true;
  }
  // Clearing TVIS_EXPANDEDONCE makes the next opening count as the first again in the data of
  // onitembeforeexpand. TVI_ROOT is not a real item and has no state.
  if (item != TVI_ROOT) TreeView_SetItemState(tree, item, 0, TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_EXPANDPARTIAL);
  return deleted;
}

}  // namespace

// Asks the page first, then lets the control act, then reports the change and adjusts the spacer.
// A cancelled action changes nothing and gives 0. Redrawing is off from here to the end, so any
// new way out between must switch it on again.
LRESULT TreeViewExpandItem(HWND tree, HTREEITEM item, UINT action) {
  VYNTVITEM* record = TreeViewGetItemRecord(item, tree);
  if (!record) return 0;
  SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
  UINT state = TreeView_GetItemState(tree, item, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  const bool expanded = (state & TVIS_EXPANDED) != 0;
  // The low four bits are the command, the rest are modifiers: TVE_COLLAPSE with TVE_COLLAPSERESET
  // is 0x8001, which gives the command 1 and leaves 0x8000 as the reset wish.
  UINT code = action & 0xF;
  if (code == TVE_TOGGLE) code = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  const bool feeding = Feeding(tree);
  LRESULT result = 0;
  bool cancelled = false;
  // The expand event is raised even for an item already open, the collapse event just for an open
  // one.
  if (!feeding && (code == TVE_EXPAND || (code == TVE_COLLAPSE && expanded))) {
    JSARRAY* data = TreeViewEventData(tree, item);
    // The third value tells the page whether this is the item's first opening, the moment to load
    // its children.
    if (code == TVE_EXPAND) JSArrayInsertBool(data, !(state & TVIS_EXPANDEDONCE), kListAppend);
    VARIANT answer;
    VariantInit(&answer);
    ItemFireEvent(tree, code == TVE_EXPAND ? "onitembeforeexpand" : "onitembeforecollapse", data,
                  &answer);
    // A true answer cancels; no answer or a false one lets the action go on.
    cancelled = AnswerIsTrue(answer);
    VariantClear(&answer);
  }
  // A collapse with a reset collapses as a plain one does and then deletes
  // the children itself.
  const bool reset = code == TVE_COLLAPSE && (action & TVE_COLLAPSERESET);
  if (!cancelled) {
    // The command is put back in place of the low bits, because a toggle has become expand or
    // collapse by now. The reset bit is taken out of a collapse and DeleteChildRows does that
    // part.
    result = TreeView_Expand(tree, item, code | (action & ~(0xFu | (reset ? TVE_COLLAPSERESET : 0u))));
    if (reset && DeleteChildRows(tree, item)) result = TRUE;
    if (!feeding && code == TVE_EXPAND) {
      // The data is built anew, as ItemFireEvent deleted the array of the first event.
      ItemFireEvent(tree, "onitemafterexpand", TreeViewEventData(tree, item), nullptr);
    } else if (!feeding && code == TVE_COLLAPSE && expanded) {
      ItemFireEvent(tree, "onitemaftercollapse", TreeViewEventData(tree, item), nullptr);
    }
    HTREEITEM spacer = static_cast<HTREEITEM>(GetPropA(tree, kTreeSpacerProp));
    HTREEITEM root = HiddenRoot(tree);
    if (spacer && root) {
      LONG tallest = 0;
      TreeViewMaxItemHeight(tree, root, &tallest);
      TVITEMEXA height = {};
      height.mask = TVIF_INTEGRAL | TVIF_HANDLE;
      height.hItem = spacer;
      // A tallest shown row of 24 makes the spacer 48. The minimum of 1 covers a tree without
      // shown rows.
      height.iIntegral = std::max<LONG>(1, tallest * 2);
      SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&height));
    }
    // Children of a parent row come into view as it opens.
    if (!feeding && code == TVE_EXPAND) {
      HTREEITEM first = Child(tree, item);
      VYNTVITEM* firstRecord = first ? TreeViewGetItemRecord(first, tree) : nullptr;
      if (firstRecord && firstRecord->child) TreeViewScrollChildrenIntoView(item, tree);
    }
  }
  SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
  return result;
}

// The collapse raises its events, but its outcome is not looked at: the children are deleted even
// when the page cancels it.
BOOL TreeViewDeleteChildren(HWND tree, HTREEITEM item) {
  if (!tree || !item) return FALSE;
  SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
  // Collapsed while it still has children (the control refuses to collapse an
  // item without any), then the children are deleted one by one.
  if (item != TVI_ROOT && Child(tree, item)) TreeViewExpandItem(tree, item, TVE_COLLAPSE);
  DeleteChildRows(tree, item);
  SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
  return TRUE;
}

BOOL TreeViewDeleteItem(HWND tree, HTREEITEM item) {
  if (!tree || !item) return FALSE;
  SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
  // Read before the deletion, since a deleted item can no longer be asked for its parent.
  HTREEITEM parent = TreeView_GetParent(tree, item);
  BOOL deleted = TreeView_DeleteItem(tree, item);
  // A parent left without children is collapsed and reset as the page would
  // collapse it, the hidden root too: its collapse events are raised and the
  // page may keep it open.
  if (deleted && parent && !Child(tree, parent)) TreeViewExpandItem(tree, parent, TVE_COLLAPSE | TVE_COLLAPSERESET);
  SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
  return deleted;
}

// The place where an inserted record ends: the deletion notification brings the item's lParam here
// and the record is freed. Data that is not a record gives 0 and is left alone.
int TreeViewItemDeleted(HWND tree, HTREEITEM item, LPARAM data) {
  auto* record = reinterpret_cast<VYNTVITEM*>(data);
  if (!IsVYNTVItem(record)) return 0;
  if (!record->root && !record->spacer && !GetPropA(tree, kPropClosing)) {
    // The data comes from the record at hand and not through TreeViewEventData, which would ask
    // the control about an item it is just deleting.
    JSARRAY* event = new JSARRAY();
    JSArrayInsertULong(event, record->handle, kListAppend);
    JSArrayAppendString(event, record->id.Text());
    ItemFireEvent(tree, "onitemremove", event, nullptr);
  }
  (void)item;
  delete record;
  return 1;
}

void TreeViewDeleteAllClosing(HWND tree) {
  if (!tree) return;
  // The value 1 merely makes the property exist. The records are still freed by
  // TreeViewItemDeleted, but no page script runs for the rows of a closing tree; the mark must
  // span the whole deletion.
  SetPropA(tree, kPropClosing, reinterpret_cast<HANDLE>(1));
  TreeView_DeleteAllItems(tree);
  RemovePropA(tree, kPropClosing);
}

namespace {

// Keeps the hidden root first and the spacer last whatever their text, then compares without
// regard to case, so "apple" comes before "Banana". Entries that are not records compare as equal.
int CALLBACK CompareLabels(LPARAM first, LPARAM second, LPARAM) {
  auto* a = reinterpret_cast<VYNTVITEM*>(first);
  auto* b = reinterpret_cast<VYNTVITEM*>(second);
  if (!IsVYNTVItem(a) || !IsVYNTVItem(b)) return 0;
  if (a->spacer != b->spacer) return a->spacer ? 1 : -1;
  if (a->root != b->root) return a->root ? -1 : 1;
  return _stricmp(a->text.Text(), b->text.Text());
}

}  // namespace

BOOL TreeViewSortChildren(HWND tree, HTREEITEM item, BOOL recursive) {
  TVSORTCB sort = {};
  // No item means the page's top level, the children of the hidden root.
  sort.hParent = item ? item : HiddenRoot(tree);
  sort.lpfnCompare = CompareLabels;
  // Sorts one level; the loop below then sorts each child that has children of its own. The result
  // speaks for this level alone.
  BOOL sorted = TreeView_SortChildrenCB(tree, &sort, FALSE);
  if (recursive) {
    for (HTREEITEM child = Child(tree, sort.hParent); child; child = Next(tree, child)) {
      if (Child(tree, child)) TreeViewSortChildren(tree, child, TRUE);
    }
  }
  return sorted;
}

// Replaces the array's contents with handle and id of the item under the mouse. Outside any item,
// or for a window that is not a tree view, it holds the single value 0.
int TreeViewEventDataAtCursor(JSARRAY* array, HWND window) {
  if (!array) return 0;
  JSArrayClear(array);
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  HTREEITEM item = nullptr;
  if (_stricmp(className, WC_TREEVIEWA) == 0) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    // The cursor position is in screen coordinates, the hit test wants those of the window.
    ScreenToClient(window, &cursor);
    TVHITTESTINFO hit = {};
    hit.pt = cursor;
    item = TreeView_HitTest(window, &hit);
  }
  VYNTVITEM* record = item ? TreeViewGetItemRecord(item, window) : nullptr;
  if (!record) {
    JSArrayInsertULong(array, 0, kListAppend);
    return 1;
  }
  JSArrayInsertULong(array, record->handle, kListAppend);
  JSArrayAppendString(array, record->id.Text());
  return 1;
}

// Gives 1 just when the event was delivered and its answer converts to true; an undelivered event
// or an empty answer gives 0.
int ItemEndLabelEdit(const char* newText, const char* id, HWND control, ULONG handle) {
  auto* data = new JSARRAY();
  JSArrayInsertULong(data, handle, kListAppend);
  JSArrayAppendString(data, id ? id : "");
  JSArrayAppendString(data, newText ? newText : "");
  VARIANT answer;
  VariantInit(&answer);
  if (!ItemFireEvent(control, "onafterlabeledit", data, &answer)) return 0;
  bool truth = AnswerIsTrue(answer);
  VariantClear(&answer);
  return truth ? 1 : 0;
}

// Gives 1 to cancel the edit. A text answer goes into the edit field and the edit goes on, even if
// that text reads "false". No answer lets it go on too, and any other answer cancels when it does
// not convert to true.
int ItemBeginLabelEdit(HWND edit, HWND control, ULONG handle, const char* text) {
  auto* data = new JSARRAY();
  JSArrayInsertULong(data, handle, kListAppend);
  JSArrayAppendString(data, text ? text : "");
  VARIANT answer;
  VariantInit(&answer);
  ItemFireEvent(control, "onbeforelabeledit", data, &answer);
  int cancel = 0;
  if (answer.vt == VT_BSTR) {
    if (edit) SetWindowTextW(edit, answer.bstrVal ? answer.bstrVal : L"");
  } else if (answer.vt != VT_EMPTY && answer.vt != VT_NULL && !AnswerIsTrue(answer)) {
    cancel = 1;
  }
  VariantClear(&answer);
  return cancel;
}

// Finds the part of the row under the mouse first, then acts by message. Mouse messages of the
// non-client area go on to the previous procedure, as their coordinates are not those of the
// client area.
LRESULT TextOutManagerSubclassProc(UINT message, HWND tree, WNDPROC previous, WPARAM wParam,
                                   LPARAM lParam) {
  if (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK) {
    return previous ? CallWindowProcA(previous, tree, message, wParam, lParam) : 0;
  }
  // The words are signed: with the mouse captured left of the window, 0xFFFB is -5 and not 65531.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  HTREEITEM item = nullptr;
  RECT area = {};
  int part = TreeViewHitTestItem(&item, tree, point, &area);
  VYNTVITEM* record = part >= 0 ? TreeViewGetItemRecord(item, tree) : nullptr;
  // Where a row shows no expand button its place is the row's like its
  // label's.
  if (part == 0 && record && !(record->showButton && TreeViewHasChildren(nullptr, item, tree))) part = 2;
  // Selecting, a link and the events run page script, which may remove the
  // item: after each the item is found again by its handle, and what is
  // gone is not touched.
  const ULONG handle = record ? record->handle : 0;
  // Updates item and record together, and both may be null afterwards. A handle of 0 is in no
  // table entry, so it counts as gone.
  auto stillThere = [&] {
    item = TreeViewItemFromHandle(tree, handle);
    record = item ? TreeViewGetItemRecord(item, tree) : nullptr;
    return record != nullptr;
  };
  switch (message) {
    case WM_MOUSEMOVE:
      if (part == 2 && record && record->label) {
        if (TextOutManager* manager = VYNTextOutManagerGet(tree)) {
          // The layout counts from the top of the row: a mouse at y = 53 in a row starting at 40
          // is passed as 13. The x value stays in tree coordinates.
          VYNTextOutUpdateHotItem(record->label, point.y - area.top, manager, point.x, area.top);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!record) {
        // A click beside the rows clears the selection and raises no onitemclick.
        TreeView_SelectItem(tree, nullptr);
        return 0;
      }
      TreeView_SelectItem(tree, item);
      if (!stillThere()) return 0;
      // The expand button selects and toggles but is not a click on the item, so no onitemclick
      // follows.
      if (part == 0) return TreeViewExpandItem(tree, item, TVE_TOGGLE);
      // The click's data is taken before a link's script may remove the item.
      JSARRAY* data = TreeViewEventData(tree, item);
      if (record->label) {
        LONG token = record->label->HitTest(POINT{point.x, point.y - area.top});
        if (token >= 0) record->label->OpenLink(token, tree);
      }
      // Raised even if the link's script removed the item. This call also frees data, so leaving
      // before it would leak the array.
      ItemFireEvent(tree, "onitemclick", data, nullptr);
      if (stillThere() && record->child) {
        // The selection moves to the nearest selectable ancestor.
        if (VYNTVITEM* ancestor = TreeViewFindParentAncestor(item, tree)) {
          TreeView_SelectItem(tree, ancestor->item);
        }
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // Double clicks on the button, part 0, are left out, as the button already toggles on each
      // release.
      if (!record || part < 1) return 0;
      TreeView_SelectItem(tree, item);
      if (!stillThere()) return 0;
      ItemFireEvent(tree, "onitemdblclick", TreeViewEventData(tree, item), nullptr);
      // Toggled after the event, and just if the item survived its script.
      return stillThere() ? TreeViewExpandItem(tree, item, TVE_TOGGLE) : 0;
    case WM_RBUTTONUP:
      if (!record) {
        TreeView_SelectItem(tree, nullptr);
        // Null data tells the page that the menu was asked for outside any item.
        ItemFireEvent(tree, "oncontextmenu", nullptr, nullptr);
        return 0;
      }
      TreeView_SelectItem(tree, item);
      if (!stillThere()) return 0;
      ItemFireEvent(tree, "oncontextmenu", TreeViewEventData(tree, item), nullptr);
      return 0;
    default:
      return 0;
  }
}
