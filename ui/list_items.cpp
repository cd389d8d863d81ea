// List-view item records: inserting items and columns, sub-item texts,
// finding, sorting, check boxes, click events and the event data.
#include "ui/list_items.h"

#include <oleauto.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "runtime/locks.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "ui/skin.h"
#include "ui/skin_class.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"
#include "ui/tree_items.h"
#include "ui/window_object.h"

namespace {

// The hit test and the painting both use this size, so the square that answers clicks is the
// square that is drawn. Changing one side alone would separate them.
constexpr int kCheckBoxSize = 16;

// Handles pages see: number to (list, record). Numbers are never reused.
struct ListHandleTable {
  // Guards last and records. Code that sends messages to a list releases it first.
  CriticalSection lock;
  ULONG last = 0;
  // A record enters here only once its item is in a list, and its destructor takes it out, so a
  // number that is found names a live record.
  std::map<ULONG, std::pair<HWND, VYNLVITEM*>> records;
};
ListHandleTable& ListHandles() {
  // The table is allocated once and never deleted, so a record destroyed late in the program's
  // exit can still take its lock.
  static ListHandleTable* table = new ListHandleTable();
  return *table;
}

std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

// The small image list is made wide enough for the item's check box and
// image.
void EnsureImageList(HWND list, const VYNLVITEM* record) {
  // Twenty pixels are reserved for the check box beside the image. For a strip width of 16, box
  // and image give 36, the image alone 36 - 18 = 18, a box alone 20, and neither gives 0, which
  // leaves the list as it is.
  int width = record->image.object ? record->image.strip.width + 20 : (record->hasCheckBox ? 20 : 0);
  if (record->image.object && !record->hasCheckBox) width -= 18;
  if (width <= 0) return;
  HIMAGELIST current = ListView_GetImageList(list, LVSIL_SMALL);
  int currentWidth = 0, currentHeight = 0;
  if (current) ImageList_GetIconSize(current, &currentWidth, &currentHeight);
  // The width only grows, because one image list serves every row: a narrower item must not take
  // room from a wider one inserted earlier.
  if (current && currentWidth >= width) return;
  HIMAGELIST wider = ImageList_Create(width, 16, ILC_MASK | ILC_COLOR16, 0, 1);
  HIMAGELIST old = ListView_SetImageList(list, wider, LVSIL_SMALL);
  // The control hands back the image list it replaced and does not free it, so it is destroyed
  // here.
  if (old) ImageList_Destroy(old);
}

}  // namespace

VYNLVITEM::VYNLVITEM() : TaggedRecord(kVYNLVITEMTag) {
  values = KeyedList::Create();
  ListHandleTable& table = ListHandles();
  SectionLock guard(table.lock);
  // The number is taken at construction, starting with 1, but it can't be looked up until
  // ListViewInsertItem registers it.
  handle = ++table.last;
}

VYNLVITEM::~VYNLVITEM() {
  MarkDying();
  {
    // The number stops resolving before the record's contents are freed. For a record whose
    // insertion failed there is no entry, and the erase does nothing.
    ListHandleTable& table = ListHandles();
    SectionLock guard(table.lock);
    table.records.erase(handle);
  }
  VariantListClear(values);
  KeyedList::Delete(values);
  values = nullptr;
  image.Release();
}

bool IsVYNLVItem(const void* record) {
  return IsValidRecord(record, sizeof(VYNLVITEM), kVYNLVITEMTag);
}

// Words only switch flags on: a missing word leaves its flag unchanged, so applying a second
// option text can't uncheck an item.
void ListItemApplyOptions(VYNLVITEM* record, const char* options) {
  if (!record || !options) return;
  if (StrFindToken(options, "checkbox", 0)) record->hasCheckBox = 1;
  if (StrFindToken(options, "checked", 0)) record->checked = 1;
}

std::vector<std::string> ListViewSplitValues(const char* values) {
  std::vector<std::string> pieces;
  // An empty text sets nothing (not an empty first sub-item).
  if (!values || !*values) return pieces;
  std::string piece;
  bool quoted = false;
  // The loop has no end condition because the terminator must also close a piece: "x," gives "x"
  // and then an empty piece. A quote left open makes the rest of the text one piece, commas
  // included.
  for (const char* p = values;; ++p) {
    // A quote after a backslash is text: it neither opens nor closes quoting.
    if (*p == '"' && !(p > values && p[-1] == '\\')) quoted = !quoted;
    if (!*p || (*p == ',' && !quoted)) {
      // Blanks go before the quotes do, so blanks inside the quotes are kept: a piece of blank,
      // quote, blank, x, quote ends up as blank, x.
      std::string trimmed = Trim(piece);
      if (!trimmed.empty() && trimmed.front() == '"') trimmed.erase(0, 1);
      // The emptiness is tested again because a piece that was a single quote is already empty
      // here.
      if (!trimmed.empty() && trimmed.back() == '"') trimmed.pop_back();
      pieces.push_back(trimmed);
      piece.clear();
      if (!*p) break;
      continue;
    }
    piece += *p;
  }
  return pieces;
}

int ListViewSetSubItemTexts(const char* values, HWND list, int index) {
  if (index == -1 || !values) return 0;
  std::vector<std::string> pieces = ListViewSplitValues(values);
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Sub-item 0 is the item's own text, so piece 0 goes to sub-item 1. Columns beyond the last
    // piece keep their texts, and an empty values text changes nothing yet still answers 1.
    ListView_SetItemText(list, index, static_cast<int>(i + 1), pieces[i].data());
  }
  return 1;
}

int ListViewInsertItem(HWND list, const char* text, int index, const char* values,
                       VYNLVITEM* record) {
  if (!list || !IsVYNLVItem(record)) {
    delete record;
    return -1;
  }
  EnsureImageList(list, record);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  // A negative index means append, and the current count is the index just past the last item.
  item.iItem = index < 0 ? ListView_GetItemCount(list) : index;
  item.pszText = const_cast<char*>(text ? text : "");
  item.lParam = reinterpret_cast<LPARAM>(record);
  // The control stores no image number and asks its parent for one through LVN_GETDISPINFO when it
  // needs it.
  item.iImage = I_IMAGECALLBACK;
  int inserted = static_cast<int>(
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (inserted < 0) {
    delete record;
    return -1;
  }
  {
    // Registration waits for the insertion to succeed, so pages can't reach a record that is in no
    // list.
    ListHandleTable& table = ListHandles();
    SectionLock guard(table.lock);
    table.records[record->handle] = {list, record};
  }
  // The index the control answered is used, not the one asked for: an index past the end is
  // clamped, and a sorting list may place the item elsewhere.
  ListViewSetSubItemTexts(values, list, inserted);
  return inserted;
}

// The answer is that of the sub-item step: with null values the item text is still set, but the
// result is 0.
int ListViewSetItem(const char* text, int index, HWND list, const char* values) {
  if (index < 0) return 0;
  ListView_SetItemText(list, index, 0, const_cast<char*>(text ? text : ""));
  return ListViewSetSubItemTexts(values, list, index);
}

VYNLVITEM* ListViewGetItemData(int index, HWND list) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  auto* record = reinterpret_cast<VYNLVITEM*>(item.lParam);
  // The item data is checked by its tag before use, so an item that carries something else answers
  // null, as does an index outside the list.
  return IsVYNLVItem(record) ? record : nullptr;
}

int ListViewFindItemByData(const VYNLVITEM* record, HWND list) {
  if (!record) return -1;
  LVFINDINFOA find = {};
  find.flags = LVFI_PARAM | LVFI_WRAP;
  // The control compares the address with each item's data and never reads through it.
  find.lParam = reinterpret_cast<LPARAM>(record);
  return static_cast<int>(
      SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// The index is searched anew on each call, because sorting, inserting and deleting move items
// while the handle stays the same. A handle that belongs to another list answers -1.
int ListViewItemFromHandle(HWND list, ULONG handle) {
  VYNLVITEM* record = nullptr;
  {
    ListHandleTable& table = ListHandles();
    SectionLock guard(table.lock);
    auto it = table.records.find(handle);
    if (it == table.records.end() || it->second.first != list) return -1;
    record = it->second.second;
  }
  return ListViewFindItemByData(record, list);
}

BOOL ListViewInsertColumn(HWND list, int index, int width, const char* text) {
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  column.pszText = const_cast<char*>(text ? text : "");
  // Ties the column to the sub-item of the same number, which is where ListViewSetSubItemTexts
  // puts its pieces.
  column.iSubItem = index;
  return SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column)) >= 0;
}

BOOL ListViewDeleteColumn(HWND list, int index) { return ListView_DeleteColumn(list, index); }

int ListViewColumnFormatFromFlags(DWORD flags) {
  // Bits 7-8 move to 0-1, bits 5-6 to 2-3 and bits 1-3 to 8-10; the others are dropped. For 0x1A2
  // the three groups are 3, 1 and 1, giving 0x3 | 0x4 | 0x100 = 0x107.
  return static_cast<int>(((flags >> 7) & 0x3) | (((flags >> 5) & 0x3) << 2) |
                          (((flags >> 1) & 0x7) << 8));
}

void ListViewInvalidateItem(int index, HWND list) {
  if (index == -1) return;
  RECT rect = {};
  // LVM_GETITEMRECT reads the wanted part of the item from rect.left and then overwrites the whole
  // rectangle with the answer.
  rect.left = LVIR_BOUNDS;
  if (!SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect))) return;
  rect.left -= 10;
  InvalidateRect(list, &rect, FALSE);
}

VYNLVITEM* ListViewHitCheckBox(HWND list) {
  POINT cursor = {};
  // The position is the cursor's at this moment, not the one stored in the mouse message.
  GetCursorPos(&cursor);
  ScreenToClient(list, &cursor);
  LVHITTESTINFO hit = {};
  hit.pt = cursor;
  int index = ListView_HitTest(list, &hit);
  if (index < 0) return nullptr;
  VYNLVITEM* record = ListViewGetItemData(index, list);
  if (!record || !record->hasCheckBox) return nullptr;
  RECT icon = {};
  icon.left = LVIR_ICON;
  if (!SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&icon))) return nullptr;
  // The box is the top-left square of the icon area. PtInRect leaves out the right and bottom
  // edges, so with icon.left at 4 the columns 4 to 19 hit and 20 misses.
  RECT box = {icon.left, icon.top, icon.left + kCheckBoxSize, icon.top + kCheckBoxSize};
  return PtInRect(&box, cursor) ? record : nullptr;
}

int ListViewCollectItems(HWND list, UINT stateMask, LONG key, int start, JSARRAY* array) {
  if (!array) return 0;
  JSArrayInsertULong(array, 0, kListAppend);
  int count = ListView_GetItemCount(list);
  for (int i = std::max(0, start); i < count; ++i) {
    // Every bit of the mask must be set in the item, not just one of them. A zero mask skips this
    // test.
    if (stateMask && (ListView_GetItemState(list, i, stateMask) & stateMask) != stateMask) continue;
    VYNLVITEM* record = ListViewGetItemData(i, list);
    if (!record) continue;
    if (key != -1 && record->checked != key) continue;
    JSArrayInsertULong(array, record->handle, kListAppend);
  }
  return 1;
}

BOOL ListViewDeleteItem(HWND list, int index) {
  // The record is read first, since after the deletion the index names the following item. It is
  // freed only when the control has really dropped the item.
  VYNLVITEM* record = ListViewGetItemData(index, list);
  BOOL deleted = ListView_DeleteItem(list, index);
  if (deleted) delete record;
  return deleted;
}

BOOL ListViewDeleteAllItems(HWND list) {
  // The records are gathered while the items still exist and freed after the control has dropped
  // them, so no item is left pointing at freed memory in between.
  std::vector<VYNLVITEM*> records;
  int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    if (VYNLVITEM* record = ListViewGetItemData(i, list)) records.push_back(record);
  }
  BOOL deleted = ListView_DeleteAllItems(list);
  for (VYNLVITEM* record : records) delete record;
  return deleted;
}

namespace {

struct SortContext {
  // Keyed by item data, because that is what the control passes to the comparison. The texts are
  // read once beforehand, so comparing needs no messages to the list.
  std::unordered_map<LPARAM, std::string> texts;
  bool descending = false;
};

bool IsNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  // The whole text has to be consumed: "12" is a number, while "12px" and "12 " are not.
  return end && *end == 0;
}

int CALLBACK CompareTexts(LPARAM first, LPARAM second, LPARAM contextWord) {
  auto* context = reinterpret_cast<SortContext*>(contextWord);
  // An item whose text could not be read gets an empty one here. Such an insertion does not
  // invalidate references into an unordered_map, so a stays good while b is fetched.
  const std::string& a = context->texts[first];
  const std::string& b = context->texts[second];
  double x = 0, y = 0;
  int order;
  // As numbers 9 comes before 10; as texts "10" would come first. If just one side is a number,
  // both are compared as texts.
  if (IsNumber(a, &x) && IsNumber(b, &y)) {
    order = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    order = _stricmp(a.c_str(), b.c_str());
  }
  return context->descending ? -order : order;
}

}  // namespace

BOOL ListViewSortByColumn(HWND list, int column, bool descending) {
  SortContext context;
  context.descending = descending;
  int count = ListView_GetItemCount(list);
  // Longer texts are cut to 1023 characters, so differences after that do not affect the order.
  char buffer[1024];
  for (int i = 0; i < count; ++i) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM | LVIF_TEXT;
    item.iItem = i;
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    buffer[0] = 0;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) continue;
    context.texts[item.lParam] = buffer;
  }
  // The context can live on the stack because the sort is finished when the call returns.
  return ListView_SortItems(list, CompareTexts, reinterpret_cast<LPARAM>(&context));
}

LRESULT ListViewMouseHandler(HWND list, WNDPROC previous, UINT message, WPARAM wParam,
                             LPARAM lParam) {
  auto callPrevious = [&] {
    return previous ? CallWindowProcA(previous, list, message, wParam, lParam) : 0;
  };
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    if (VYNLVITEM* record = ListViewHitCheckBox(list)) {
      if (message == WM_LBUTTONDOWN) {
        // Only the first press toggles. The second press of a double click arrives as
        // WM_LBUTTONDBLCLK and just fires its own event.
        record->checked = !record->checked;
        ListViewInvalidateItem(ListViewFindItemByData(record, list), list);
        ItemFireEvent(list, "oncheckboxitemclick", nullptr, nullptr);
      } else {
        ItemFireEvent(list, "oncheckboxitemdblclick", nullptr, nullptr);
      }
      // The previous procedure doesn't see a press on a check box, so it does not change the
      // selection.
      return 0;
    }
    // A single press goes to the control first, so that the selection collected below already
    // includes its effect. A double click is reported first and passed on afterwards.
    LRESULT result = message == WM_LBUTTONDOWN ? callPrevious() : 0;
    auto* data = new JSARRAY();
    ListViewCollectItems(list, LVIS_SELECTED, -1, 0, data);
    ItemFireEvent(list, message == WM_LBUTTONDOWN ? "onitemclick" : "onitemdblclick", data,
                  nullptr);
    if (message == WM_LBUTTONDBLCLK) result = callPrevious();
    return result;
  }
  return callPrevious();
}

namespace {

constexpr char kPropCheckBoxSkin[] = "LISTVIEW::CHECKBOXSKIN";

}  // namespace

bool ListViewAttachCheckBoxSkin(HWND list) {
  if (!list) return false;
  // A second attach keeps the existing holder; replacing the property would leak it.
  if (GetPropA(list, kPropCheckBoxSkin)) return true;
  LockedSharedPointer<VYNBASESKIN> found = MirelFindClass(list, "#messagebox.checkbox", true);
  if (!found.IsSet()) return false;
  SKINLoadOverlays(found.Get());
  // The property stores a bare address, so the pointer object lives on the heap until
  // ListViewDetachCheckBoxSkin deletes it.
  auto* holder = new LockedSharedPointer<VYNBASESKIN>(found);
  SetPropA(list, kPropCheckBoxSkin, holder);
  return true;
}

void ListViewDetachCheckBoxSkin(HWND list) {
  // RemovePropA answers null when nothing is attached, and deleting null does nothing, so
  // detaching twice is harmless.
  if (list) delete static_cast<LockedSharedPointer<VYNBASESKIN>*>(RemovePropA(list, kPropCheckBoxSkin));
}

void ListViewPaintCheckBox(HWND list, HDC dc, LONG x, LONG y, bool checked) {
  if (!dc) return;
  auto* holder = list ? static_cast<LockedSharedPointer<VYNBASESKIN>*>(GetPropA(list, kPropCheckBoxSkin)) : nullptr;
  if (holder && holder->Get()) {
    VYNBASESKIN* skin = holder->Get();
    // One skin instance paints the boxes of all the list's items, so the state has to be set
    // before every painting.
    SKINSetStateSet(skin, checked ? "selected" : "default");
    RECT box = {0, 0, kCheckBoxSize, kCheckBoxSize};
    POINT origin = {};
    // The skin is painted in a box that starts at (0, 0), so the origin is moved to the item's
    // corner and put back afterwards for the caller's further drawing.
    SetViewportOrgEx(dc, x, y, &origin);
    SKINPrepareLayers(&box, skin, dc);
    SKINPaint(skin, dc, &box, 0, 0, kCheckBoxSize, kCheckBoxSize);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    return;
  }
  // The system's box is inset: from x + 1 to x + 14, which is 13 pixels each way.
  RECT box = {x + 1, y + 1, x + kCheckBoxSize - 2, y + kCheckBoxSize - 2};
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
}

int ListViewApplySkinColors(HWND list) {
  if (!list) return 0;
  SkinPointer skin;
  VYNGetWindowParam(list, &skin);
  if (!skin.IsSet() || SkinIsInactive(skin.Get())) return 0;
  const SkinStateEntry& entry = skin->State(0, 0);
  const DWORD ground = entry.back ? entry.back : entry.fore;
  // A skin without either colour still counts as a skin, so the answer is 1 and the list keeps its
  // colours.
  if (!ground) return 1;
  const COLORREF back = SkinColorToColorRef(ground);
  ListView_SetBkColor(list, back);
  ListView_SetTextBkColor(list, back);
  if (entry.back && entry.fore) ListView_SetTextColor(list, SkinColorToColorRef(entry.fore));
  return 1;
}
