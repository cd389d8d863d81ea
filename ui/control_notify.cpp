// Notifications of behaviours' native controls (see control_notify.h).
#include "ui/control_notify.h"

#include <string>

#include "runtime/com_pointer.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "ui/behavior.h"
#include "ui/behavior_controls.h"
#include "ui/behavior_element.h"
#include "ui/behavior_window.h"
#include "ui/list_items.h"
#include "ui/skin_paint.h"
#include "ui/tree_draw.h"
#include "ui/tree_items.h"

namespace {

// Turns the WM_NOTIFY messages of list views, tree views and headers into events for the page, and
// the page's replies back into notification results. ControlNotifyHandler is the way in: it finds
// the sender's class and behaviour and hands over to ListNotify, TreeNotify or HeaderNotify, which
// report whether their answer is final. What they leave open falls to a common tail for focus and
// right clicks, then to the receiver's normal processing. Event values travel in a JSARRAY that
// the raising function consumes. Dragging and element events go through g_services, which is read
// and replaced under g_serviceLock.
CriticalSection g_serviceLock;
BehaviorServiceHooks g_services;

// The first call measures with -1, so the length includes the terminator, and the last resize
// drops it: "onblur" measures 7 and ends as 6 characters. Null, empty or unconvertible text gives
// an empty string.
std::wstring Wide(const char* text) {
  std::wstring wide;
  if (!text || !*text) return wide;
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return wide;
  wide.resize(static_cast<size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

// Holds the control's behaviour for one notification.
class HeldBehavior {
 public:
  explicit HeldBehavior(HWND control) : behavior_(BehaviorOfWindow(control)) {
    // The extra reference keeps the behaviour alive while page code runs from an event, even if
    // that code detaches it from the control.
    if (behavior_) behavior_->AddRef();
  }
  ~HeldBehavior() {
    if (behavior_) behavior_->Release();
  }
  // A copy would release the same reference twice.
  HeldBehavior(const HeldBehavior&) = delete;
  HeldBehavior& operator=(const HeldBehavior&) = delete;
  CVYNBehavior* get() const { return behavior_; }

 private:
  CVYNBehavior* behavior_;
};

// The caller owns the array until it passes it to BehaviorRaiseArray or BehaviorFireElementEvent;
// both delete it on every path.
JSARRAY* NewArray() { return new JSARRAY(); }

// Each item takes two places in the event data: its number, then its custom text. A null text
// becomes "", so the places after it do not shift.
void AppendItem(JSARRAY* array, LONG reference, const char* custom) {
  JSArrayInsertLong(array, reference, kListAppend);
  JSArrayAppendString(array, custom ? custom : "");
}

// A negative row gives "" without asking the list, and so does a row that has no record.
const char* ListCustom(HWND list, int row) {
  VYNLVITEM* record = row >= 0 ? ListViewGetItemData(row, list) : nullptr;
  return record ? record->id.Text() : "";
}

// The answer's truth (false for an empty answer).
bool AnswerTruth(const VARIANT& answer) {
  // No reply counts as false before any conversion is tried; a reply that cannot convert to a
  // boolean is false as well.
  if (V_VT(&answer) == VT_EMPTY || V_VT(&answer) == VT_NULL) return false;
  VARIANT converted;
  VariantInit(&converted);
  bool truth = SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(&answer), 0, VT_BOOL)) &&
               V_BOOL(&converted) != VARIANT_FALSE;
  VariantClear(&converted);
  return truth;
}

LONG AnswerLowWord(const VARIANT& answer) {
  VARIANT converted;
  VariantInit(&converted);
  LONG value = 0;
  // Booleans are mapped by hand because VARIANT_TRUE is -1, which the mask below would turn into
  // 65535 instead of 1.
  if (V_VT(&answer) == VT_BOOL) {
    value = V_BOOL(&answer) != VARIANT_FALSE ? 1 : 0;
  } else if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(&answer), 0, VT_I4))) {
    value = V_I4(&converted);
  }
  VariantClear(&converted);
  // Only the low 16 bits count: 65536 gives 0, 65537 gives 1 and -1 gives 65535. A reply that
  // fails to convert gives 0.
  return value & 0xFFFF;
}

// --- List view --------------------------------------------------------------------

LRESULT ListCustomDraw(HWND list, NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without this reply the list sends no item stages, and none of the drawing below would
      // happen.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      auto* record = reinterpret_cast<VYNLVITEM*>(draw->nmcd.lItemlParam);
      if (!IsVYNLVItem(record)) return CDRF_DODEFAULT;
      // An empty face name leaves the list's own font in place. The negative height asks for
      // character height rather than cell height. The record keeps the font until the post-paint
      // stage, because it stays selected in the device context while the row is drawn.
      if (record->fontFace[0]) {
        record->font.reset(CreateFontA(-record->fontSize, 0, 0, 0, record->fontWeight, record->italic ? TRUE : FALSE,
                                       record->underline ? TRUE : FALSE, record->strikeout ? TRUE : FALSE,
                                       DEFAULT_CHARSET, OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                       DEFAULT_PITCH, record->fontFace));
        if (record->font) record->previousFont = SelectObject(draw->nmcd.hdc, record->font.get());
      }
      // Zero means the row has no colour of its own. Black therefore needs a bit in the high byte:
      // 0x01000000 passes the test and is masked to 0. The background works the same way.
      if (record->textColor) draw->clrText = record->textColor & 0xFFFFFF;
      if (record->backColor) draw->clrTextBk = record->backColor & 0xFFFFFF;
      // CDRF_NEWFONT makes the list take up the font and colours set here; CDRF_NOTIFYPOSTPAINT
      // asks for the later stage, which paints the icon's room and puts the old font back.
      return CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
    }
    case CDDS_ITEMPOSTPAINT: {
      auto* record = reinterpret_cast<VYNLVITEM*>(draw->nmcd.lItemlParam);
      if (!IsVYNLVItem(record)) return CDRF_DODEFAULT;
      RECT icon = {};
      // LVM_GETITEMRECT reads from left which part of the row to measure and overwrites it with
      // the result, so each request has to set it anew.
      icon.left = LVIR_ICON;
      if (SendMessageA(list, LVM_GETITEMRECT, draw->nmcd.dwItemSpec, reinterpret_cast<LPARAM>(&icon)) &&
          (record->hasCheckBox || record->image.IsSet())) {
        // The icon's room is the item's own: the list's background first.
        COLORREF back = ListView_GetBkColor(list);
        // CLR_NONE marks a list without a background colour and is no colour for a brush, so the
        // window colour stands in.
        if (back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
        ScopedGdiObject brush(CreateSolidBrush(back));
        FillRect(draw->nmcd.hdc, &icon, static_cast<HBRUSH>(brush.get()));
      }
      if (record->hasCheckBox) ListViewPaintCheckBox(list, draw->nmcd.hdc, icon.left, icon.top, record->checked != 0);
      if (record->image.IsSet()) {
        // The item's cell of its image strip, right-aligned (2 pixels in)
        // and vertically centred in the icon's room.
        RECT icon = {};
        icon.left = LVIR_ICON;
        if (SendMessageA(list, LVM_GETITEMRECT, draw->nmcd.dwItemSpec, reinterpret_cast<LPARAM>(&icon))) {
          // With an icon room from 0 to 40 across and 100 to 120 down, and a 16 by 16 cell, the
          // image lands at x = 40 - 16 - 2 = 22 and y = 100 + (20 - 16) / 2 = 102.
          DrawItemImageCell(draw->nmcd.hdc, record->image, icon.right - record->image.strip.width - 2,
                            icon.top + (icon.bottom - icon.top - record->image.strip.height) / 2, nullptr);
        }
      }
      // Undoes the pre-paint stage. The previous font is selected first, since a GDI font must not
      // be deleted while a device context still uses it.
      if (record->font) {
        SelectObject(draw->nmcd.hdc, record->previousFont);
        record->previousFont = nullptr;
        record->font.reset();
      }
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// True means *answer is the result of the message. False sends the notification on to the common
// tail in ControlNotifyHandler and then to normal processing, even where an event was raised on
// the way.
bool ListNotify(HWND list, CVYNBehavior* behavior, NMHDR* header, LRESULT* answer) {
  switch (header->code) {
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG: {
      auto* view = reinterpret_cast<NMLISTVIEW*>(header);
      // Works on a copy of the hooks, so the service lock is not held while the drag runs. Without
      // a drag hook or an element the answer is 0.
      BehaviorServiceHooks hooks = GetBehaviorServiceHooks();
      ComPointer<IDispatch> element(behavior->Element());
      *answer = hooks.startDrag && element ? hooks.startDrag(hooks.context, element.Get(), list, view->iItem,
                                                             ListCustom(list, view->iItem))
                                           : 0;
      return true;
    }
    case LVN_COLUMNCLICK: {
      auto* view = reinterpret_cast<NMLISTVIEW*>(header);
      JSARRAY* data = NewArray();
      JSArrayInsertLong(data, view->iSubItem, kListAppend);
      // Posted, because a column click has no use for the page's reply.
      BehaviorRaiseArray(behavior, L"oncolumnclick", data, true, nullptr);
      return false;
    }
    case LVN_BEGINLABELEDITA: {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
      // The list has already created its edit control when it sends this notification, so it can
      // be handed over here. A nonzero answer cancels the editing.
      HWND edit = ListView_GetEditControl(list);
      *answer = ItemBeginLabelEdit(edit, list, static_cast<ULONG>(info->item.iItem), ListCustom(list, info->item.iItem));
      return true;
    }
    case LVN_ENDLABELEDITA: {
      // The text is null when the user cancelled the editing; it goes on as "". A nonzero answer
      // lets the list accept the new label.
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
      *answer = ItemEndLabelEdit(info->item.pszText ? info->item.pszText : "", ListCustom(list, info->item.iItem),
                                 list, static_cast<ULONG>(info->item.iItem));
      return true;
    }
    case LVN_DELETEITEM:
      // Records go with the member that deletes the rows (and at detach).
      *answer = 0;
      return true;
    case NM_CUSTOMDRAW:
      *answer = ListCustomDraw(list, reinterpret_cast<NMLVCUSTOMDRAW*>(header));
      return true;
    default:
      return false;
  }
}

// --- Tree view --------------------------------------------------------------------

const char* TreeCustom(HWND tree, HTREEITEM item) {
  // A null item or one without a record gives "", so the event code can call this for either end
  // of a selection change.
  VYNTVITEM* record = item ? TreeViewGetItemRecord(item, tree) : nullptr;
  return record ? record->id.Text() : "";
}

// Translates the control's HTREEITEM into the number the page knows the item by; 0 stands for no
// item or no record.
ULONG TreeHandle(HWND tree, HTREEITEM item) {
  VYNTVITEM* record = item ? TreeViewGetItemRecord(item, tree) : nullptr;
  return record ? record->handle : 0;
}

// Lays out the data as new item, old item, cause. Going by mouse from item 7 "b" to item 12 "a"
// gives 12, "a", 7, "b", "bymouse". A missing item is left out instead of being filled in, so a
// first selection has three entries and the cause is reliably found only as the last one.
JSARRAY* SelectionData(HWND tree, const NMTREEVIEWA* view) {
  JSARRAY* data = NewArray();
  if (view->itemNew.hItem) AppendItem(data, static_cast<LONG>(TreeHandle(tree, view->itemNew.hItem)), TreeCustom(tree, view->itemNew.hItem));
  if (view->itemOld.hItem) AppendItem(data, static_cast<LONG>(TreeHandle(tree, view->itemOld.hItem)), TreeCustom(tree, view->itemOld.hItem));
  const char* cause = view->action == TVC_BYMOUSE ? "bymouse" : view->action == TVC_BYKEYBOARD ? "bykeyboard" : "undefined";
  JSArrayAppendString(data, cause);
  return data;
}

// A null item is not hidden, so clearing the selection still reaches the page as a question.
bool HiddenTreeItem(HWND tree, HTREEITEM item) {
  VYNTVITEM* record = item ? TreeViewGetItemRecord(item, tree) : nullptr;
  return record && (record->root || record->spacer);
}

// Header rows paint as selected while the selection lies beneath them.
void KeepSelectionFill(HWND tree, HTREEITEM newItem, HTREEITEM oldItem) {
  VYNTVITEM* newHeader = newItem ? TreeViewFindHeaderAncestor(newItem, tree) : nullptr;
  if (newHeader) {
    newHeader->copied = 1;
    TreeViewInvalidateItem(newHeader->item, tree);
  }
  VYNTVITEM* oldHeader = oldItem ? TreeViewFindHeaderAncestor(oldItem, tree) : nullptr;
  // When both items lie under the same header, clearing the old one would undo the mark just set.
  // With no new header, the old one is always cleared.
  if (oldHeader && oldHeader != newHeader) {
    oldHeader->copied = 0;
    TreeViewInvalidateItem(oldHeader->item, tree);
  }
}

// Follows the same contract as ListNotify: true makes *answer final, false leaves the notification
// to the common tail.
bool TreeNotify(HWND tree, CVYNBehavior* behavior, NMHDR* header, LRESULT* answer) {
  switch (header->code) {
    case TVN_SINGLEEXPAND: {
      auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
      JSARRAY* data = NewArray();
      if (view->itemNew.hItem) AppendItem(data, static_cast<LONG>(TreeHandle(tree, view->itemNew.hItem)), TreeCustom(tree, view->itemNew.hItem));
      if (view->itemOld.hItem) AppendItem(data, static_cast<LONG>(TreeHandle(tree, view->itemOld.hItem)), TreeCustom(tree, view->itemOld.hItem));
      VARIANT reply;
      VariantInit(&reply);
      // Raised at once rather than posted, since the tree waits for the reply.
      BehaviorRaiseArray(behavior, L"onitemsingleexpanding", data, false, &reply);
      *answer = 0;
      // Only a string reply can change the answer. Any other type, or none, leaves 0, which is the
      // tree's default single-expand behaviour.
      if (V_VT(&reply) == VT_BSTR) {
        std::string text = NarrowText(V_BSTR(&reply) ? V_BSTR(&reply) : L"");
        *answer = StrFindToken(text.c_str(), "skipnew", 0) ? 1 : 2;
      }
      VariantClear(&reply);
      return true;
    }
    case TVN_GETINFOTIPA: {
      auto* tip = reinterpret_cast<NMTVGETINFOTIPA*>(header);
      if (tip->pszText && tip->cchTextMax > 0) {
        // The item's text is read into a buffer of its own, up to 1023 characters, and then cut to
        // what the tip can hold: a cchTextMax of 80 keeps 79 characters.
        char text[1024] = {};
        TVITEMA item = {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = tip->hItem;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        TreeView_GetItem(tree, &item);
        // Cut to the tip buffer and always terminated.
        lstrcpynA(tip->pszText, text, tip->cchTextMax);
      }
      return false;
    }
    case TVN_KEYDOWN: {
      auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
      JSARRAY* data = NewArray();
      JSArrayInsertLong(data, key->wVKey, kListAppend);
      // This goes to the element itself, not to the behaviour's events. The answer 0 keeps the key
      // in the tree's incremental search.
      BehaviorFireElementEvent(behavior, "onkeydown", data);
      *answer = 0;
      return true;
    }
    case TVN_ENDLABELEDITA: {
      auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
      *answer = ItemEndLabelEdit(info->item.pszText ? info->item.pszText : "", TreeCustom(tree, info->item.hItem),
                                 tree, TreeHandle(tree, info->item.hItem));
      // A label the user renamed is the item's text from now on: drawn and
      // sorted by it.
      VYNTVITEM* record = *answer && info->item.pszText ? TreeViewGetItemRecord(info->item.hItem, tree) : nullptr;
      // There is a record here only if the new label was accepted and carries text. The layout
      // belongs to the old text, so it is freed before the text changes, and the row is then
      // repainted.
      if (record) {
        record->FreeLayout();
        record->text.Assign(info->item.pszText);
        TreeViewInvalidateItem(info->item.hItem, tree);
      }
      return true;
    }
    case TVN_BEGINLABELEDITA: {
      auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
      *answer = ItemBeginLabelEdit(TreeView_GetEditControl(tree), tree, TreeHandle(tree, info->item.hItem),
                                   TreeCustom(tree, info->item.hItem));
      return true;
    }
    case TVN_BEGINDRAGA:
    case TVN_BEGINRDRAGA: {
      auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
      BehaviorServiceHooks hooks = GetBehaviorServiceHooks();
      ComPointer<IDispatch> element(behavior->Element());
      *answer = hooks.startDrag && element
                    ? hooks.startDrag(hooks.context, element.Get(), tree,
                                      static_cast<LONG>(TreeHandle(tree, view->itemNew.hItem)),
                                      TreeCustom(tree, view->itemNew.hItem))
                    : 0;
      return true;
    }
    case TVN_GETDISPINFOA:
    case TVN_GETDISPINFOW:
      // Only the children count is asked; its layout is the same in both.
      TreeViewFillDisplayInfo(tree, reinterpret_cast<NMTVDISPINFOA*>(header));
      *answer = 0;
      return true;
    case NM_CUSTOMDRAW:
      *answer = TreeViewCustomDraw(tree, reinterpret_cast<NMTVCUSTOMDRAW*>(header));
      return true;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
      auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
      // The header marks are updated before the event is queued, so the fill does not depend on
      // when the page handles it.
      KeepSelectionFill(tree, view->itemNew.hItem, view->itemOld.hItem);
      BehaviorRaiseArray(behavior, L"onitemselectionchanged", SelectionData(tree, view), true, nullptr);
      *answer = 0;
      return true;
    }
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGINGW: {
      auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
      // Root and spacer rows are refused with 1 before the page is asked, so it gets no event for
      // them.
      if (HiddenTreeItem(tree, view->itemNew.hItem)) {
        *answer = 1;
        return true;
      }
      VARIANT reply;
      VariantInit(&reply);
      // The reply decides whether the selection may move, so the event cannot be posted. A true
      // reply blocks the change; an empty one lets it go ahead.
      BehaviorRaiseArray(behavior, L"onitemselectionchanging", SelectionData(tree, view), false, &reply);
      *answer = AnswerTruth(reply) ? 1 : 0;
      VariantClear(&reply);
      return true;
    }
    default:
      return false;
  }
}

// --- Header ------------------------------------------------------------------------

bool HeaderNotify(CVYNBehavior* behavior, NMHDR* header, LRESULT* answer) {
  // A header also sends general notifications that carry no NMHEADERA, so item is read only within
  // the HDN_ cases.
  auto* item = reinterpret_cast<NMHEADERA*>(header);
  const UINT code = header->code;
  // Builds the column index, followed by the width if asked for. Column 2 dragged to 120 gives 2,
  // 120. The width is 0 when the notification does not carry one.
  auto columnData = [&](bool withWidth) {
    JSARRAY* data = NewArray();
    JSArrayInsertLong(data, item->iItem, kListAppend);
    if (withWidth) JSArrayInsertLong(data, item->pitem && (item->pitem->mask & HDI_WIDTH) ? item->pitem->cxy : 0, kListAppend);
    return data;
  };
  switch (code) {
    case HDN_BEGINTRACKA:
    case HDN_TRACKA: {
      VARIANT reply;
      VariantInit(&reply);
      // Both events wait for the page's reply. The start of a drag sends only the column; each
      // step of it adds the current width.
      BehaviorRaiseArray(behavior, code == HDN_BEGINTRACKA ? L"onbegintrack" : L"ontrack",
                         columnData(code == HDN_TRACKA), false, &reply);
      LONG value = AnswerLowWord(reply);
      VariantClear(&reply);
      // A low word of 0 becomes the answer 1, which tells the header to stop tracking. Any other
      // value lets the drag continue through normal processing.
      if (value == 0) {
        *answer = 1;
        return true;
      }
      return false;
    }
    case HDN_ENDTRACKA:
      BehaviorRaiseArray(behavior, L"onendtrack", columnData(true), true, nullptr);
      return false;
    case HDN_ITEMCLICKA:
      BehaviorRaiseArray(behavior, L"oncolumnclick", columnData(false), true, nullptr);
      return false;
    case HDN_ITEMDBLCLICKA:
      BehaviorRaiseArray(behavior, L"oncolumndblclick", columnData(false), true, nullptr);
      return false;
    default:
      return false;
  }
}

// The way from the item records back to the page: label editing and other item events arrive here
// with a control window, and its behaviour raises them at once so that the reply can go back.
int FireItemEvent(void*, HWND control, const char* event, JSARRAY* data, VARIANT* answer) {
  CVYNBehavior* behavior = BehaviorOfWindow(control);
  if (!behavior) return 0;
  // The caller frees its array; the event gets a copy of it.
  JSARRAY* copy = NewArray();
  if (data) {
    for (LONG i = 0; i < JSArrayCount(data); ++i) JSArrayAppendVariant(copy, JSArrayItem(data, i));
  }
  std::wstring name = Wide(event);
  return BehaviorRaiseArray(behavior, name.c_str(), copy, false, answer) ? 1 : 0;
}

}  // namespace

bool BehaviorRaiseArray(CVYNBehavior* behavior, const wchar_t* event, JSARRAY* data, bool post, VARIANT* answer) {
  // Set up before the first return, so the caller can read or clear the answer whatever happens.
  if (answer) VariantInit(answer);
  if (!behavior) {
    if (data) JSArrayDelete(data);
    return false;
  }
  VARIANT value;
  VariantInit(&value);
  // An empty array is treated like none: the event is then fired without the "VYNEventData"
  // attribute.
  if (data && JSArrayCount(data) > 0) JSArrayToSafeArray(data, &value);
  if (data) JSArrayDelete(data);
  bool fired = behavior->FireEvent(event, post ? kFireEventPost : 0, V_VT(&value) != VT_EMPTY ? L"VYNEventData" : nullptr,
                                   V_VT(&value) != VT_EMPTY ? &value : nullptr, answer);
  VariantClear(&value);
  return fired;
}

bool BehaviorFireElementEvent(CVYNBehavior* behavior, const char* event, JSARRAY* data) {
  VARIANT value;
  VariantInit(&value);
  if (data && JSArrayCount(data) > 0) JSArrayToSafeArray(data, &value);
  if (data) JSArrayDelete(data);
  BehaviorServiceHooks hooks = GetBehaviorServiceHooks();
  ComPointer<IDispatch> element(behavior ? behavior->Element() : nullptr);
  // The value is cleared here only because no hook will take it. The hook consumes it, so clearing
  // it after the call below would free it twice.
  if (!hooks.fireElementEvent || !element) {
    VariantClear(&value);
    return false;
  }
  const bool withValue = V_VT(&value) != VT_EMPTY;
  return hooks.fireElementEvent(hooks.context, element.Get(), event, withValue ? "VYNEventData" : nullptr,
                                withValue ? &value : nullptr, nullptr);
}

void InstallBehaviorItemEvents() {
  static LONG installed = 0;
  // The exchange returns 0 to the first caller alone. Later calls leave here and do not overwrite
  // the installed hooks.
  if (InterlockedCompareExchange(&installed, 1, 0) != 0) return;
  ItemEventHooks hooks;
  hooks.fire = FireItemEvent;
  SetItemEventHooks(hooks);
}

// Returns the previous set, so a caller can put it back later.
BehaviorServiceHooks SetBehaviorServiceHooks(const BehaviorServiceHooks& hooks) {
  SectionLock guard(g_serviceLock);
  BehaviorServiceHooks previous = g_services;
  g_services = hooks;
  return previous;
}

// Returns a copy, so hooks run outside the lock. A call already under way may still use a set that
// has just been replaced, so its context has to outlive such calls.
BehaviorServiceHooks GetBehaviorServiceHooks() {
  SectionLock guard(g_serviceLock);
  return g_services;
}

LRESULT ControlNotifyHandler(NMHDR* notification, LONG* passOn, HWND receiver) {
  if (passOn) *passOn = 0;
  if (!notification) {
    if (passOn) *passOn = 1;
    return 0;
  }
  HWND sender = notification->hwndFrom;
  int kind = VYNGetControlClassKind(sender);
  if (notification->code == kNotifySizeRect && sender) {
    // A control telling its size: the rectangle follows the header.
    const RECT& size = reinterpret_cast<const NotifySizeRect*>(notification)->rect;
    // The numbers are stored directly in the property handles: a rectangle from top 10 to bottom
    // 34 gives "HEIGHT" 24. The notification then continues like any other.
    SetPropA(sender, "HEIGHT", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(size.bottom - size.top)));
    SetPropA(sender, "WIDTH", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(size.right - size.left)));
  }
  if (notification->code == TTN_GETDISPINFOA) {
    // A skin's tip: the layer under the cursor in the window that owns the
    // tool names it (none: no tip).
    reinterpret_cast<NMTTDISPINFOA*>(notification)->lpszText = const_cast<char*>(SKINGetTipAtCursor(receiver, nullptr));
  }
  if (kind == kClassTreeView && (notification->code == TVN_DELETEITEMA || notification->code == TVN_DELETEITEMW)) {
    // The item's record goes with it, also when the behaviour has left the
    // control. The page hears of it first (the layout of both character
    // sets is the same for the item and its data word).
    auto* view = reinterpret_cast<NMTREEVIEWA*>(notification);
    TreeViewItemDeleted(sender, view->itemOld.hItem, view->itemOld.lParam);
    return 0;
  }
  // Held until the function returns, because the code below still uses the behaviour after events
  // have run.
  HeldBehavior held(sender);
  CVYNBehavior* behavior = held.get();
  LRESULT answer = 0;
  if (behavior) {
    bool handled = false;
    if (kind == kClassListView) handled = ListNotify(sender, behavior, notification, &answer);
    if (kind == kClassTreeView) handled = TreeNotify(sender, behavior, notification, &answer);
    if (kind == kClassHeader) handled = HeaderNotify(behavior, notification, &answer);
    // Here *passOn is still 0, so the answer becomes the message's result.
    if (handled) return answer;
    // The common tail: focus and the context menu.
    const UINT code = notification->code;
    if (code == NM_KILLFOCUS || code == NM_SETFOCUS) {
      BehaviorFireElementEvent(behavior, code == NM_KILLFOCUS ? "onblur" : "onfocus", nullptr);
    } else if (code == NM_RCLICK) {
      JSARRAY* data = NewArray();
      // A tree describes the item under the cursor; other controls send a single 0.
      if (kind == kClassTreeView) {
        TreeViewEventDataAtCursor(data, sender);
      } else {
        JSArrayInsertLong(data, 0, kListAppend);
      }
      BehaviorRaiseArray(behavior, L"oncontextmenu", data, true, nullptr);
    }
  }
  // Reached with or without a behaviour, when nothing above gave a final answer.
  if (passOn) *passOn = 1;
  return 0;
}
