// Popup menu windows: class, children, layout, hot items, closing and the
// list box's pointer and keyboard handling.
#include "ui/menu_window.h"
#include "ui/window_cursor.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "runtime/heap.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/container_window.h"
#include "ui/container_window_child_paint.h"
#include "ui/menu_look.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/textout.h"
#include "ui/window_operations.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"
#include "ui/window_skin_link.h"
#include "ui/window_utils.h"

namespace {

// The top-level menu whose modal loop is running; VYNHidePopupMenu closes this one, and its open
// sub-menus close with it. Menus opened by another tracked menu and menus tracked with
// kTrackNoModal are not entered here.
HWND g_currentPopup = nullptr;
MenuScriptHooks g_scriptHooks;
MenuElementHooks g_elementHooks;
constexpr LONG kScrollButtonHeight = 16;
constexpr LONG kPlainBorder = 2;  // frame of a menu without an active skin
// Holds the list box's original window procedure. MenuListBoxProc finds it through this property
// for every message it passes on.
constexpr char kPropMenuListPrevious[] = "VMENULISTPREVIOUS";

LRESULT CALLBACK MenuListBoxProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam);

// Answers null for a null record and for an index outside the items, so the value -1 for "no hot
// item" can be passed in unchecked; callers test the answer instead.
VYNMenuItem* ItemAt(const VMENUWINDOW* record, LONG index) {
  if (!record || index < 0 || static_cast<size_t>(index) >= record->items.size()) return nullptr;
  return record->items[static_cast<size_t>(index)];
}

HWND ListOf(const VMENUWINDOW* record) {
  return record && record->menuWindow ? GetDlgItem(record->menuWindow, kMenuListId) : nullptr;
}

// The client insets of the window's skin (left, top, right, bottom), or the
// plain frame.
RECT SkinInsets(const VMENUWINDOW* record, LONG width, LONG height) {
  // The answer holds four margins, not a rectangle. For a 200 x 100 window whose skin leaves the
  // client area 4, 6, 196, 95 the margins are 4, 6, 4 and 5. When the skin can't tell its client
  // area the margins are 0.
  RECT insets = {kPlainBorder, kPlainBorder, kPlainBorder, kPlainBorder};
  if (!WindowSkinIsActive(record->skin)) return insets;
  RECT area = {0, 0, width, height};
  if (!WindowSkinClientArea(record->skin, &area, false)) return RECT{0, 0, 0, 0};
  return RECT{area.left, area.top, width - area.right, height - area.bottom};
}

void KillHoverTimer(VMENUWINDOW* record) {
  HWND list = ListOf(record);
  if (list && record->hoverTimer) KillTimer(list, kMenuHoverTimerId);
  record->hoverTimer = 0;
}

// Hiding the sub-menu's window makes MenuWindowProc call VYNMenuCloseWindow for it during this
// call, which sets record->openSubMenu to null. Callers must not go on using a sub-menu pointer
// read before.
void HideSubMenuWindow(VMENUWINDOW* record) {
  VMENUWINDOW* sub = record->openSubMenu;
  if (IsMenuRecord(sub) && sub->menuWindow && IsWindowVisible(sub->menuWindow)) VYNMenuShowWindow(sub, FALSE);
}

// The container and the window that receive the menu's events.
struct MenuTarget {
  ContainerPointer container;
  VMENUWINDOW* root = nullptr;
  HWND eventWindow = nullptr;
};

bool MenuGetTarget(VMENUWINDOW* record, MenuTarget* out) {
  VMENUWINDOW* root = record;
  // The depth limit ends the walk even if the parent links form a ring.
  for (int depth = 0; IsMenuRecord(root->parentMenu) && depth < 64; ++depth) root = root->parentMenu;
  out->root = root;
  // The container is searched from the record's own target window, then the top menu's; a missing
  // window or the value -1 falls back to the window of the page that made the top menu. Without a
  // container the answer is false, though out->root is already filled.
  HWND anchor = record->targetWindow ? record->targetWindow : root->targetWindow;
  if (!anchor || anchor == reinterpret_cast<HWND>(-1)) anchor = root->ownerWindow;
  HWND containerWindow = VYNFindContainerWindow(anchor);
  if (containerWindow) VYNGetContainerOfWindow(containerWindow, &out->container);
  if (!out->container.IsSet()) return false;
  out->eventWindow = record->eventWindow ? record->eventWindow : root->eventWindow;
  if (!out->eventWindow) out->eventWindow = out->container->hostWindow;
  return true;
}

// The element whose "oncontextmenu" event hears the menu's events: the
// record's own, else its top menu's.
IDispatch* MenuElement(VMENUWINDOW* record, const MenuTarget& target) {
  if (record->callback) return record->callback;
  return IsMenuRecord(target.root) ? target.root->callback : nullptr;
}

// Fires the menu event as the element's "oncontextmenu" event: the array
// [event name, arguments...] in "VYNEventData"; the event's return value is
// the answer (an empty one continues). false when the object took no event
// (not an element, or nothing installed).
bool FireMenuElementEvent(IDispatch* element, const char* name, VARIANT* args, int count, VARIANT* result,
                          LONG* code) {
  if (!g_elementHooks.fire) return false;
  JSARRAY data;
  JSArrayAppendString(&data, name);
  for (int i = 0; i < count; ++i) JSArrayAppendVariant(&data, &args[i]);
  VARIANT value;
  VariantInit(&value);
  JSArrayToVariant(&value, &data);
  VARIANT answer;
  VariantInit(&answer);
  const bool fired =
      g_elementHooks.fire(g_elementHooks.context, element, "oncontextmenu", "VYNEventData", &value, &answer);
  VariantClear(&value);
  if (!fired) {
    VariantClear(&answer);
    return false;
  }
  *code = VYNACTION_CONTINUE;
  // Only an answer that converts to a number other than 0 replaces VYNACTION_CONTINUE: the text
  // "2" gives 2, while an empty value, 0 or a text that is no number lets the menu go on.
  VARIANT number;
  VariantInit(&number);
  if (V_VT(&answer) != VT_EMPTY && V_VT(&answer) != VT_NULL &&
      SUCCEEDED(VariantChangeType(&number, &answer, 0, VT_I4)) && V_I4(&number) != 0) {
    *code = V_I4(&number);
  }
  // The caller must have initialised the result, because it is cleared before the copy.
  if (result) {
    VariantClear(result);
    VariantCopy(result, &answer);
  }
  VariantClear(&answer);
  return true;
}

// The element hears the arguments from elementFirst on (the page all of them).
LONG RaiseMenuEvent(VMENUWINDOW* record, const char* name, VARIANT* args, int count, VARIANT* result,
                    DWORD flags, int elementFirst = 0) {
  // The element is asked first and the page only when the element took no event. The arguments
  // belong to this function: they are cleared on each path, so callers must not clear them.
  // Without a container nobody is asked and the answer is VYNACTION_CANCEL, which stops a track.
  MenuTarget target;
  LONG answer = VYNACTION_CANCEL;
  if (MenuGetTarget(record, &target)) {
    IDispatch* element = MenuElement(record, target);
    if (!element ||
        !FireMenuElementEvent(element, name, args + elementFirst, count - elementFirst, result, &answer)) {
      answer = VYNDeliverAPCArgs(target.eventWindow, name, args, count, result, flags, target.container);
      if (answer == kPageAnswerNoContainer) answer = VYNACTION_CONTINUE;
    }
  }
  for (int i = 0; i < count; ++i) VariantClear(&args[i]);
  return answer;
}

void SetLong(VARIANT* v, LONG value) { MakeVariantLong(v, value); }

void SetText(VARIANT* v, const char* text) { MakeVariantString(text, v); }

void SetObject(VARIANT* v, IDispatch* object) {
  VariantInit(v);
  if (!object) return;
  V_VT(v) = VT_DISPATCH;
  V_DISPATCH(v) = object;  // the reference passes to the value
}

// The hot item of the menu that opened this one (or of this menu).
void ParentItem(VMENUWINDOW* record, LONG* command, const char** tag) {
  // The tag points into the item or at a constant text, so callers put it into a VARIANT before
  // they raise an event, during which the item could be deleted.
  VMENUWINDOW* owner = IsMenuRecord(record->parentMenu) ? record->parentMenu : record;
  VYNMenuItem* item = ItemAt(owner, owner == record ? record->hotIndex : record->parentSelection);
  *command = item ? item->command : -1;
  *tag = item && item->tag ? item->tag : "";
}

// TrackMenu raises this before the layout, so the alignment passed is the one the last layout
// left, or 0 when there was none.
LONG MenuRaiseBeforeTrack(VMENUWINDOW* record) {
  LONG command;
  const char* tag;
  ParentItem(record, &command, &tag);
  VARIANT args[3];
  SetLong(&args[0], command);
  SetLong(&args[1], static_cast<LONG>(record->alignment));
  SetText(&args[2], tag);
  return RaiseMenuEvent(record, "VYNOnBeforeTrackMenu", args, 3, nullptr, kDeliverWait);
}

LONG MenuRaiseAfterTrack(VMENUWINDOW* record) {
  VARIANT args[5];
  SetLong(&args[0], record->result);
  SetText(&args[1], record->resultText);
  SetLong(&args[2], record->endReason);
  SetLong(&args[3], static_cast<LONG>(record->alignment));
  SetText(&args[4], record->resultTag);
  return RaiseMenuEvent(record, "VYNOnAfterTrackMenu", args, 5, nullptr, kDeliverWait);
}

// Raised after the layout: position is where the menu was placed, requested is the point that was
// asked for. The content's right and bottom edges count from the window's corner, so they include
// the left and top margins.
LONG MenuRaiseTrack(VMENUWINDOW* record) {
  LONG command;
  const char* tag;
  ParentItem(record, &command, &tag);
  VARIANT args[10];
  SetLong(&args[0], command);
  SetLong(&args[1], record->position.x);
  SetLong(&args[2], record->position.y);
  SetLong(&args[3], record->requested.x);
  SetLong(&args[4], record->requested.y);
  SetLong(&args[5], record->contentRect.right);
  SetLong(&args[6], record->contentRect.bottom);
  // Automation's true is VARIANT_TRUE, which is -1 and not 1, hence the explicit choice instead of
  // copying scrollMode.
  VariantInit(&args[7]);
  V_VT(&args[7]) = VT_BOOL;
  V_BOOL(&args[7]) = record->scrollMode ? VARIANT_TRUE : VARIANT_FALSE;
  SetLong(&args[8], static_cast<LONG>(record->alignment));
  SetText(&args[9], tag);
  return RaiseMenuEvent(record, "VYNOnTrackMenu", args, 10, nullptr, kDeliverWait);
}

LONG ItemFromPoint(HWND list, LONG x, LONG y) {
  RECT client;
  GetClientRect(list, &client);
  POINT point = {x, y};
  if (!PtInRect(&client, point)) return -1;
  // The list box names the nearest row even for a point below the last one. With three rows of 24
  // in a list 100 high, y = 90 gives row 2, whose rectangle ends at 72, so the last test turns it
  // into -1.
  LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
  if (HIWORD(hit)) return -1;
  LONG index = LOWORD(hit);
  RECT item;
  if (SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) == LB_ERR) return -1;
  return PtInRect(&item, point) ? index : -1;
}

// Asks for the cursor's place instead of taking it from a message, because WM_MOUSEACTIVATE
// carries no coordinates.
LONG ItemUnderCursor(HWND list) {
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(list, &cursor);
  return ItemFromPoint(list, cursor.x, cursor.y);
}

// A scroll button draws nothing of its own: the menu's skin shows through.
void MarkScrollButton(HWND button, const char* which) {
  SetPropA(button, which, reinterpret_cast<HANDLE>(1));
  SetPropA(button, kPropTransparent, reinterpret_cast<HANDLE>(1));
  SubclassChildWindows(button);
}

void BuildChildren(VMENUWINDOW* record) {
  HWND window = record->menuWindow;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // Each child is made only when its id is missing, so a window that is tracked again keeps its
  // children. Their size is 0 until VYNMenuLayoutWindow places them.
  if (!GetDlgItem(window, kMenuUpButtonId)) {
    HWND up = CreateWindowExA(WS_EX_NOACTIVATE, "BUTTON", "",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | BS_OWNERDRAW, 0, 0, 0, 0,
                              window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMenuUpButtonId)), instance,
                              nullptr);
    if (up) MarkScrollButton(up, "VYNMENU_UPBUTTON");
  }
  if (!GetDlgItem(window, kMenuListId)) {
    // An owner-drawn list without LBS_HASSTRINGS keeps the pointer it is given as the row's data,
    // which is how a row leads to its VYNMenuItem. LBS_NOINTEGRALHEIGHT keeps the height the
    // layout sets from being rounded to whole rows.
    HWND list = CreateWindowExA(0, "LISTBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LBS_WANTKEYBOARDINPUT |
                                    LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY,
                                0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMenuListId)),
                                instance, nullptr);
    if (list) {
      SetPropA(list, kPropMenuContent, reinterpret_cast<HANDLE>(1));
      // Links in rich labels mark themselves under the pointer.
      VYNTextOutManagerAttach(list);
      auto previous = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuListBoxProc)));
      // Until this property is set MenuListBoxProc has nowhere to pass messages and answers 0, so
      // nothing should be sent to the list between the exchange of the procedure and this line.
      SetPropA(list, kPropMenuListPrevious, reinterpret_cast<HANDLE>(previous));
    }
  }
  if (!GetDlgItem(window, kMenuDownButtonId)) {
    HWND down = CreateWindowExA(WS_EX_NOACTIVATE, "BUTTON", "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | BS_OWNERDRAW, 0, 0, 0, 0,
                                window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMenuDownButtonId)), instance,
                                nullptr);
    if (down) MarkScrollButton(down, "VYNMENU_DOWNBUTTON");
  }
}

// Gives a new menu window its window object, skin and children.
int MenuBuildPopup(VMENUWINDOW* record) {
  HWND window = record->menuWindow;
  if (!window) return 0;
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  // A window that already has its window object skips the class question, the creation and the
  // skin; only the children are checked again.
  if (!object.IsSet()) {
    MenuTarget target;
    if (MenuGetTarget(record, &target)) {
      VARIANT answer;
      VariantInit(&answer);
      // An element hears the target container's object before the name.
      IDispatch* element = MenuElement(record, target);
      bool fired = false;
      if (element) {
        VARIANT args[2];
        SetObject(&args[0], g_scriptHooks.makeContainerObject
                                ? g_scriptHooks.makeContainerObject(g_scriptHooks.context, target.container)
                                : nullptr);
        SetText(&args[1], record->name);
        LONG ignored = 0;
        fired = FireMenuElementEvent(element, "VYNOnQueryMenuClass", args, 2, &answer, &ignored);
        // FireMenuElementEvent leaves its arguments to the caller, unlike RaiseMenuEvent, so they
        // are cleared here.
        for (VARIANT& arg : args) VariantClear(&arg);
      }
      if (!fired) {
        VARIANT args[1];
        SetText(&args[0], record->name);
        VYNDeliverAPCArgs(target.eventWindow, "VYNOnQueryMenuClass", args, 1, &answer, 0, target.container);
        VariantClear(&args[0]);
      }
      VariantClear(&answer);  // the menu keeps its own class
    }
    const char* className = record->className[0] ? record->className : "PopupMenu";
    VYNCreateWindowParam(&object, window, className, "PopupMenu", 0x48);
    SkinPointer classSkin;
    if (MenuLoadClassSkin(window, className, &classSkin) && classSkin.IsSet()) VYNWindowSetSkin(window, classSkin);
    // Taken after the class skin was set, so that SkinInsets and the painting test see the skin
    // the window really has. TrackMenu gives up when the record's skin is still unset after this.
    record->skin.Assign(object->skin);
  }
  BuildChildren(record);
  return 1;
}

bool EndsLoopClick(VMENUWINDOW* record, const MSG& message) {
  POINT point;
  GetCursorPos(&point);
  // contentRect counts from the window's corner and is moved to the screen: content 4, 4, 196, 96
  // of a window at 100, 200 becomes 104, 204, 296, 296.
  RECT content = record->contentRect;
  OffsetRect(&content, record->windowRect.left, record->windowRect.top);
  if (PtInRect(&content, point)) return false;
  // The controls of any menu window (its list, its scroll buttons) keep the
  // menu open; the menu window's own skin border around its content does not.
  HWND under = WindowFromPoint(point);
  HWND parent = under ? GetParent(under) : nullptr;
  if (parent && IsMenuRecord(GetPropA(parent, kPropMenuRecord))) return false;
  (void)message;
  return true;
}

// The edit box of the hot item when it is an edit-field item, else null.
HWND HotEditBox(const VMENUWINDOW* record) {
  VYNMenuItem* item = ItemAt(record, record->hotIndex);
  if (!item || !(item->flags & kMenuItemEditField) || !item->editBox || !IsWindow(item->editBox)) return nullptr;
  return item->editBox;
}

// Keys the menu keeps for itself while an edit-field item is hot.
bool IsMenuKey(WPARAM key) { return key == VK_UP || key == VK_DOWN || key == VK_RETURN || key == VK_ESCAPE; }

// The modal loop of a tracked menu. Answers the end reason.
LONG RunMenuLoop(VMENUWINDOW* record, HWND window, MSG* ending) {
  // Serves the whole thread, so the page goes on working while the menu is open. A sub-menu runs
  // its own loop inside a call made from its parent's, so loops are nested as deep as menus are
  // open, and each one watches only its own window.
  HWND list = GetDlgItem(window, kMenuListId);
  for (;;) {
    MSG message;
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      // The quit message is posted again because this loop has swallowed it; the loops around this
      // one need it to end as well.
      PostQuitMessage(static_cast<int>(message.wParam));
      return 0;
    }
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      return 0;
    }
    try {
      // Typing while an edit-field item is hot goes into its edit box.
      if (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR) {
        HWND edit = HotEditBox(record);
        // Up, Down, Enter and Escape stay with the menu, as do the characters 13 and 27 that the
        // last two produce. Other typing is sent on to the edit box although the focus may be
        // elsewhere.
        if (edit && !(message.message != WM_CHAR && IsMenuKey(message.wParam)) &&
            !(message.message == WM_CHAR && (message.wParam == '\r' || message.wParam == 27))) {
          message.hwnd = edit;
          TranslateMessage(&message);
          DispatchMessageA(&message);
          continue;
        }
      }
      TranslateMessage(&message);
      switch (message.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
          if (EndsLoopClick(record, message)) {
            // Hides the top menu, and with it the chain of sub-menus. The click is not dispatched
            // here: it goes back to TrackMenu, which posts it again after the menu has ended.
            VYNHidePopupMenu(nullptr);
            *ending = message;
            return kMenuEndOutsideClick;
          }
          break;
        case WM_KEYDOWN:
          // The list gets the key first, wherever the focus is; its answer 0 means that it used
          // the key. This skips the window test at the end of the loop, but a menu closed by the
          // key still ends: VYNMenuCloseWindow posts CMSG_DESTROYWND, and after that message the
          // test is reached.
          if (list && IsWindow(list) && SendMessageA(list, WM_KEYDOWN, message.wParam, message.lParam) == 0) {
            continue;
          }
          // The list refuses Escape and Left, so they arrive here. Both end only this loop; a
          // parent menu stays open and its loop goes on.
          if (message.wParam == VK_ESCAPE) return kMenuEndEscape;
          if (message.wParam == VK_LEFT && IsMenuRecord(record->parentMenu)) return kMenuEndLeftArrow;
          break;
        default:
          break;
      }
      DispatchMessageA(&message);
    } catch (...) {
      LogPrintf("!Menu Track: Unexpected exception...");
    }
    // Choosing an item hides the menu from inside a dispatched message, so the loop learns of it
    // only by looking at the window afterwards.
    if (!IsWindow(window) || !IsWindowVisible(window)) return kMenuEndHidden;
  }
}

int MenuListBoxClick(HWND list, UINT message, LONG index, UINT key);

LRESULT CallListPrevious(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(list, kPropMenuListPrevious));
  return previous ? CallWindowProcA(previous, list, message, wparam, lparam)
                  : DefWindowProcA(list, message, wparam, lparam);
}

// Makes an item hot without keys (pointer).
void HotFromPointer(HWND list, LONG index) { VYNMenuSelectItem(list, index, 0); }

// Id 2 is sent or posted by this file and opens the hot item's sub-menu without the wait; id 1
// first checks whether the pointer is heading for the open sub-menu. The answer 0 means that the
// open sub-menu stays; VYNMenuSelectItem relies on that.
LRESULT OnListTimer(HWND list, VMENUWINDOW* record, UINT_PTR id) {
  LONG under = ItemUnderCursor(list);
  VMENUWINDOW* sub = IsMenuRecord(record->openSubMenu) && record->openSubMenu->menuWindow ? record->openSubMenu : nullptr;
  if (!sub) {
    VYNMenuItem* hot = ItemAt(record, record->hotIndex);
    if (hot && hot->OpensSubMenu() && under == record->hotIndex && hot->Selectable()) {
      // The value -1 starts the wait anew. The timer ticks about every 50 ms, so the sub-menu
      // opens on the first tick at least 500 ms after the stamp. The unsigned difference stays
      // right when the tick count wraps.
      if (record->hotStamp == -1) record->hotStamp = static_cast<LONG>(GetTickCount());
      DWORD rest = GetTickCount() - static_cast<DWORD>(record->hotStamp);
      if (id == 2 || rest >= 500) {
        // The timer stops first because the next call runs the sub-menu's whole modal loop and
        // returns only after it has ended.
        KillHoverTimer(record);
        MenuActivateItem(list, record->hotIndex, reinterpret_cast<HWND>(GetPropA(list, kPropMenuTarget)));
      }
    }
    return 1;
  }
  // While no item or the opener itself is hot there is no reason to close the sub-menu.
  if (record->hotIndex < 0 || record->hotIndex == sub->parentSelection) return 1;
  if (id == 1) {
    // Moving towards the sub-menu keeps it open.
    POINT cursor;
    GetCursorPos(&cursor);
    RECT subRect;
    GetWindowRect(sub->menuWindow, &subRect);
    const POINT from = record->subMenuOpenPoint;
    // Opened with the pointer at 300, 200 and a sub-menu at left 310, top 190, bottom 400: a
    // pointer right of 305 with y from 190 to 400 counts as moving towards it. The five pixels
    // keep a small tremble from counting as a move.
    bool rightward = subRect.left >= from.x;
    bool horizontal = rightward ? cursor.x > from.x + 5 : cursor.x < from.x - 5;
    bool vertical = cursor.y >= std::min<LONG>(from.y, subRect.top) && cursor.y <= std::max<LONG>(from.y, subRect.bottom);
    if (horizontal && vertical) return 0;
  }
  VYNMenuShowWindow(sub, FALSE);
  return 1;
}

// The link of an item's rich label at a point of the list: marks it (and
// the hand cursor) for a move, opens it for a click. Script links run in the
// page that gets the menu's events. true when a link was there (and opened).
bool LabelLinkAt(HWND list, VMENUWINDOW* record, LONG index, POINT point, bool open) {
  VYNMenuItem* item = ItemAt(record, index);
  RECT area = {};
  if (!item || !item->labelLayout ||
      SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&area)) == LB_ERR) {
    return false;
  }
  // The label was laid out in the item's own coordinates.
  const POINT local = {point.x - area.left, point.y - area.top};
  if (!open) return VYNTextOutUpdateHotItem(item->labelLayout, local.y, VYNTextOutManagerGet(list), local.x, area.top) != 0;
  const LONG token = item->labelLayout->HitTest(local);
  // A negative token means there is no text at the point, a negative linkId means text that is no
  // link; in both cases the click is left to the item.
  if (token < 0 || item->labelLayout->tokens[static_cast<size_t>(token)].run->linkId < 0) return false;
  MenuTarget target;
  // Without a container the list itself stands in as the page.
  HWND page = MenuGetTarget(record, &target) ? target.eventWindow : list;
  return item->labelLayout->OpenLink(token, page) != 0;
}

// The list (or its menu window, whose window object the list shares) shows
// the wait cursor.
bool ShowsWaitCursor(HWND list) {
  return VYNGetWindowCursorKind(list) == kCursorWait || VYNGetWindowCursorKind(GetParent(list)) == kCursorWait;
}

LRESULT CALLBACK MenuListBoxProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  VMENUWINDOW* record = MenuRecordOfWindow(GetParent(list));
  // Once VYNMenuCloseWindow has taken the record away from the window, the list's messages go
  // straight to the original procedure until the window is destroyed.
  if (!record || !GetPropA(list, kPropMenuListPrevious)) {
    return GetPropA(list, kPropMenuListPrevious) ? CallListPrevious(list, message, wparam, lparam) : 0;
  }
  switch (message) {
    case WM_DESTROY:
      // The laid-out labels' link marks and hover timers belong to this list.
      for (VYNMenuItem* item : record->items) {
        TextOutLayout::Delete(item->labelLayout);
        item->labelLayout = nullptr;
      }
      RemovePropA(list, kPropMenuTarget);
      RemovePropA(list, kPropMenuCommand);
      // Typed text that VYNMenuCloseWindow did not collect still belongs to this property and is
      // freed with it.
      MemFree(RemovePropA(list, kPropMenuCommandData));
      RemovePropA(list, kPropMenuIndex);
      RemovePropA(list, kPropMenuBar);
      break;
    case WM_NCDESTROY: {
      // The original procedure runs first, because CallListPrevious finds it through the property
      // removed on the next line.
      LRESULT answer = CallListPrevious(list, message, wparam, lparam);
      auto previous = reinterpret_cast<WNDPROC>(RemovePropA(list, kPropMenuListPrevious));
      if (previous) SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(list, kPropMenuContent);
      VYNTextOutManagerDetach(list);
      return answer;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      // RunMenuLoop reads the answer: 0 for a key used here, 1 for a key it should handle itself.
      switch (wparam) {
        case VK_UP:
          // With five items and none hot, Up starts at 4. From item 0 it passes -1, which clears
          // the hot item, so one more Up goes to the last item again.
          VYNMenuSelectItem(list, record->hotIndex < 0 ? static_cast<LONG>(record->items.size()) - 1 : record->hotIndex - 1, VK_UP);
          return 0;
        case VK_DOWN:
          VYNMenuSelectItem(list, record->hotIndex + 1, VK_DOWN);
          return 0;
        case VK_RIGHT:
          // VK_LEFT is the value by which MenuListBoxClick refuses items that open no sub-menu:
          // Right opens sub-menus but does not choose a command.
          MenuListBoxClick(list, WM_KEYDOWN, record->hotIndex, VK_LEFT);
          return 0;
        case VK_RETURN:
          MenuListBoxClick(list, WM_KEYDOWN, record->hotIndex, VK_RETURN);
          return 0;
        default:
          return 1;
      }
    case WM_TIMER:
      return OnListTimer(list, record, wparam);
    case WM_COMMAND:
      if (HIWORD(wparam) == EN_CHANGE && lparam && GetPropA(reinterpret_cast<HWND>(lparam), kPropMenuEditBox)) {
        // The item shows a mark once its edit box holds text.
        HWND edit = reinterpret_cast<HWND>(lparam);
        if (GetWindowTextLengthA(edit) > 0) {
          SetPropA(edit, kPropMenuEditBoxHasData, reinterpret_cast<HANDLE>(1));
        } else {
          RemovePropA(edit, kPropMenuEditBoxHasData);
        }
        InvalidateRect(list, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_MOUSEMOVE: {
      POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Windows also sends a move when something changes under a resting pointer. Without this
      // test such a message would take the hot item away from the one chosen by keys.
      if (point.x == record->lastMouse.x && point.y == record->lastMouse.y) return 0;
      record->lastMouse = point;
      LONG index = ItemFromPoint(list, point.x, point.y);
      if (index < 0) return 0;
      LabelLinkAt(list, record, index, point, false);
      if (index != record->hotIndex) HotFromPointer(list, index);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      // The high word names the mouse message. A right press goes on without activation and
      // arrives as WM_RBUTTONDOWN; a left press is handled here, since the answer
      // MA_NOACTIVATEANDEAT keeps WM_LBUTTONDOWN from coming.
      if (HIWORD(lparam) == WM_RBUTTONDOWN) return MA_NOACTIVATE;
      [[fallthrough]];
    case WM_LBUTTONDOWN: {
      // While the list shows the wait cursor, and shortly after a command,
      // a click does nothing.
      if (ShowsWaitCursor(list) ||
          (GetTickCount() - record->lastCommandTick < 2000 && record->lastCommandTick)) {
        return message == WM_MOUSEACTIVATE ? MA_NOACTIVATEANDEAT : 0;
      }
      LONG index = ItemUnderCursor(list);
      if (index < 0) return message == WM_MOUSEACTIVATE ? MA_NOACTIVATEANDEAT : 1;
      if (index != record->hotIndex) HotFromPointer(list, index);
      // Marks that the press began in this menu. MenuListBoxClick ignores a release without it,
      // for example the release of the click that opened the menu.
      record->pressed = 1;
      VYNMenuItem* item = ItemAt(record, index);
      if (!item) return message == WM_MOUSEACTIVATE ? MA_NOACTIVATEANDEAT : 0;
      if (message == WM_MOUSEACTIVATE) {
        // Posted rather than called, so that this mouse message is finished before the sub-menu's
        // modal loop starts.
        if (item->OpensSubMenu() && !IsMenuRecord(record->openSubMenu)) PostMessageA(list, WM_TIMER, 2, 0);
        if (!(record->options & kTrackNoModal)) {
          // A click in an edit-field item's box reaches the box, which then
          // takes the focus; any other click of a modal menu is eaten.
          if ((item->flags & kMenuItemEditField) && item->editBox && IsWindow(item->editBox)) {
            return CallListPrevious(list, message, wparam, lparam);
          }
          return MA_NOACTIVATEANDEAT;
        }
      }
      // An ordinary item does nothing on the press; its command runs on the release.
      if (message == WM_LBUTTONDOWN && !item->OpensSubMenu()) return 0;
      if (message == WM_LBUTTONDOWN && item->OpensSubMenu() && !IsMenuRecord(record->openSubMenu)) {
        PostMessageA(list, WM_TIMER, 2, 0);
        return 0;
      }
      MenuListBoxClick(list, message, index, 0);
      return message == WM_MOUSEACTIVATE ? MA_NOACTIVATEANDEAT : 0;
    }
    case WM_LBUTTONUP: {
      LONG index = ItemUnderCursor(list);
      VYNMenuItem* item = ItemAt(record, index);
      if (!item) return 0;
      // A link of a rich label under the pointer opens instead of the item.
      if (LabelLinkAt(list, record, index, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, true)) return 0;
      if (index != record->hotIndex) HotFromPointer(list, index);
      MenuListBoxClick(list, message, index, 0);
      if (record->options & kTrackNoModal) {
        // No TrackMenu call is waiting for a kTrackNoModal menu, so the after-track event is
        // raised here, with the row index as its result. The record is looked up again because the
        // activation may have closed the menu or deleted the record.
        VMENUWINDOW* still = MenuRecordOfWindow(GetParent(list));
        if (still) {
          still->result = index;
          MenuRaiseAfterTrack(still);
        }
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_RBUTTONDOWN:
      HideSubMenuWindow(record);
      return MenuListBoxClick(list, message, record->hotIndex, 0);
    case WM_RBUTTONUP:
      if (ShowsWaitCursor(list)) return 0;
      break;
    default:
      break;
  }
  return CallListPrevious(list, message, wparam, lparam);
}

int MenuListBoxClick(HWND list, UINT message, LONG index, UINT key) {
  VMENUWINDOW* record = MenuRecordOfWindow(GetParent(list));
  VYNMenuItem* item = record ? ItemAt(record, index) : nullptr;
  if (!item) return 0;
  // While a sub-menu is open, this menu only answers button releases.
  if (IsMenuRecord(record->openSubMenu) && record->openSubMenu->menuWindow) {
    if (message != WM_LBUTTONUP) {
      if (message == WM_KEYDOWN) return 0;
      return 0;
    }
    // The release of the click that opened the sub-menu keeps it; any later
    // click in this menu, on its opener too, closes it.
    if (!record->justOpened) HideSubMenuWindow(record);
    record->justOpened = 0;
    return 0;
  }
  // Command 0 means that the item has no command: with neither a sub-menu nor a script it is done
  // here, without activation and with the menu left open.
  if (item->command == 0 && !item->OpensSubMenu() && !item->script) {
    if (message == WM_LBUTTONUP) record->pressed = 0;
    return 1;
  }
  if (message == WM_LBUTTONUP && !record->pressed) return 0;
  if (message == WM_RBUTTONDOWN) {
    if (index < 0) return 0;
    MenuTarget target;
    if (MenuGetTarget(record, &target)) {
      HideSubMenuWindow(record);
      VARIANT args[3];
      SetObject(&args[0], g_scriptHooks.makeMenuObject ? g_scriptHooks.makeMenuObject(g_scriptHooks.context, record) : nullptr);
      SetLong(&args[1], item->command);
      SetText(&args[2], item->tag ? item->tag : "");
      // An element hears the item's command and data without the menu object.
      RaiseMenuEvent(record, "VYNOnMenuContextMenu", args, 3, nullptr, 0, 1);
    }
    return 0;
  }
  if (key == VK_LEFT && !item->OpensSubMenu()) return 0;
  // Activates the hot item, not index; callers made the two equal before, by HotFromPointer or by
  // passing hotIndex.
  if (!MenuActivateItem(list, record->hotIndex, reinterpret_cast<HWND>(GetPropA(list, kPropMenuTarget)))) return 0;
  // The record is asked for again through the window, since the activation may have closed the
  // menu or run page code that deleted the record.
  VMENUWINDOW* still = MenuRecordOfWindow(GetParent(list));
  if (still && message == WM_LBUTTONUP) still->pressed = 0;
  return 1;
}

LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    if (WindowProcPreamble(lparam, window, message)) return 1;
    if (message == WM_CREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
      // The record arrives through CreateWindowExA's last argument. Messages sent before
      // WM_CREATE, such as WM_NCCREATE, find no record, which is why the cases below test for
      // null.
      SetPropA(window, kPropMenuRecord, create->lpCreateParams);
      return 0;
    }
    VMENUWINDOW* record = MenuRecordOfWindow(window);
    switch (message) {
      case WM_CLOSE:
        VYNWindowRequestClose(window);
        return 0;
      case WM_ACTIVATEAPP:
        if (!wparam) VYNHidePopupMenu(nullptr);
        break;
      case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        // An item id of -1 comes from an empty list and has nothing to paint.
        if (!draw || draw->itemID == static_cast<UINT>(-1)) return 1;
        return MenuPaint(window, draw);
      }
      case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        if (measure && measure->CtlType == ODT_COMBOBOX) {
          measure->itemHeight = 24;
          return 1;
        }
        return VYNMenuMeasureItem(window, measure);
      }
      case WM_COMPAREITEM:
        return -1;
      case WM_WINDOWPOSCHANGING: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
        // Showing, moving or sizing the menu thus leaves the activation where it was; TrackMenu
        // asks for the focus separately with SetForegroundWindow.
        if (position) position->flags |= SWP_NOACTIVATE;
        break;
      }
      case WM_WINDOWPOSCHANGED: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
        // Whoever hides a shown menu window, closing is done here. VYNMenuCloseWindow removes the
        // record property, so a further hide finds no record and closes nothing twice.
        if (position && (position->flags & SWP_HIDEWINDOW) && record) {
          VYNMenuCloseWindow(record);
          return 0;
        }
        break;
      }
      case WM_PAINT:
        if (!WindowSkinIsActive(record ? record->skin : SkinPointer())) {
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(window, &paint);
          RECT client;
          GetClientRect(window, &client);
          FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
          FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW));
          EndPaint(window, &paint);
          return 0;
        }
        break;
      case WM_TIMER:
        if (wparam == kMenuScrollTimerId) {
          // A pointer resting on a scroll button scrolls as a click would.
          POINT cursor = {};
          GetCursorPos(&cursor);
          ScreenToClient(window, &cursor);
          HWND under = ChildWindowFromPointEx(window, cursor, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
          const int id = under && under != window ? GetDlgCtrlID(under) : 0;
          if (id == kMenuUpButtonId || id == kMenuDownButtonId) {
            // Sent as a button click, so resting and clicking share the WM_COMMAND case below.
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(under));
          }
          return 0;
        }
        break;
      case WM_COMMAND:
        if (record && (LOWORD(wparam) == kMenuUpButtonId || LOWORD(wparam) == kMenuDownButtonId)) {
          HideSubMenuWindow(record);
          HWND list = ListOf(record);
          LONG top = static_cast<LONG>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
          // One row while the pointer only rests, ten while the left button is down. Upwards the
          // result is held at 0: from row 7 a step of ten gives 0, not -3.
          LONG step = (GetKeyState(VK_LBUTTON) & 0x8000) ? 10 : 1;
          if (LOWORD(wparam) == kMenuUpButtonId && top > 0) SendMessageA(list, LB_SETTOPINDEX, std::max<LONG>(0, top - step), 0);
          if (LOWORD(wparam) == kMenuDownButtonId && top >= 0) SendMessageA(list, LB_SETTOPINDEX, top + step, 0);
          return 0;
        }
        break;
      case WM_NCDESTROY:
        RemovePropA(window, kPropMenuRecord);
        if (g_currentPopup == window) g_currentPopup = nullptr;
        // The record may already have a newer window, so its handle is cleared only when it is
        // this one.
        if (record && record->menuWindow == window) record->menuWindow = nullptr;
        break;
      default:
        break;
    }
    return SharedWindowHandler(window, message, wparam, lparam);
  } catch (...) {
    // An exception must not leave a window procedure, since the callers above it are the system's.
    LogPrintf("!MenuWindowProc: Unexpected exception...");
    return 0;
  }
}

}  // namespace

void SetMenuScriptHooks(const MenuScriptHooks& hooks) { g_scriptHooks = hooks; }

// Answers the hooks that were set before, so a caller can put them back.
MenuElementHooks SetMenuElementHooks(const MenuElementHooks& hooks) {
  MenuElementHooks previous = g_elementHooks;
  g_elementHooks = hooks;
  return previous;
}

int RegisterMenuWindowClass() {
  WNDCLASSA wc = {};
  wc.style = CS_PARENTDC | CS_DBLCLKS;
  wc.lpfnWndProc = MenuWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kMenuWindowClassName;
  // MenuCreateWindow registers the class for each window, so "already exists" counts as success.
  return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void UnregisterMenuWindowClass() { UnregisterClassA(kMenuWindowClassName, GetModuleHandleA(nullptr)); }

bool MenuHasTarget(VMENUWINDOW* record) {
  MenuTarget target;
  return IsMenuRecord(record) && MenuGetTarget(record, &target);
}

VMENUWINDOW* MenuRecordOfWindow(HWND window) {
  if (!window) return nullptr;
  void* record = GetPropA(window, kPropMenuRecord);
  // The list carries kPropMenuContent instead of the record, so it is looked up on its parent. A
  // window already closed has no record property and gives null.
  if (!record && GetPropA(window, kPropMenuContent)) record = GetPropA(GetParent(window), kPropMenuRecord);
  return IsMenuRecord(record) ? static_cast<VMENUWINDOW*>(record) : nullptr;
}

HWND MenuCreateWindow(VMENUWINDOW* record) {
  if (!IsMenuRecord(record)) return nullptr;
  RegisterMenuWindowClass();
  // Made hidden and without size; VYNMenuLayoutWindow places it and VYNMenuShowWindow shows it.
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kMenuWindowClassName, "",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), record);
  if (!window) return nullptr;
  record->menuWindow = window;
  record->hotIndex = -1;
  if (record->shadow) {
    SetClassLongPtrA(window, GCL_STYLE, GetClassLongPtrA(window, GCL_STYLE) | CS_DROPSHADOW);
  }
  return window;
}

int VYNMenuShowWindow(VMENUWINDOW* record, BOOL show) {
  if (!IsMenuRecord(record) || !record->menuWindow) return 0;
  if (show) {
    SetWindowPos(record->menuWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    // For a shown window this is also the way to close it: the hide notice reaches
    // VYNMenuCloseWindow before the call returns, so record->menuWindow is then null.
    SetWindowPos(record->menuWindow, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  }
  return 1;
}

int VYNMenuListAddItem(VMENUWINDOW* record, VYNMenuItem* item, LONG at) {
  HWND list = ListOf(record);
  if (!list) return 0;
  // The item's pointer takes the place of the string and becomes the row's data; the item must
  // outlive the row.
  LRESULT index = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
  if (index == LB_ERR || index == LB_ERRSPACE) return 0;
  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = kMenuListId;
  measure.itemID = static_cast<UINT>(index);
  measure.itemData = reinterpret_cast<ULONG_PTR>(item);
  // The height is measured by the same code that answers the list's own question and then set for
  // the row, so rows and layout agree.
  SendMessageA(record->menuWindow, WM_MEASUREITEM, kMenuListId, reinterpret_cast<LPARAM>(&measure));
  SendMessageA(list, LB_SETITEMHEIGHT, index, measure.itemHeight);
  return 1;
}

namespace {

struct ItemMetrics {
  LONG icon = 16;
  LONG mark = 16;
  LONG labelWidth = 0;
  LONG height = 0;
};

ItemMetrics MeasureItem(const VYNMenuItem* item) {
  ItemMetrics m;
  // The switch that drops the icon area wins over the large icon.
  m.icon = (item->flags & kMenuItemNoIconArea) ? 0 : (item->flags & kMenuItemLargeIcon) ? 32 : 16;
  m.mark = (item->flags & kMenuItemNoMarkArea) ? 0 : 16;
  // Labels are text-out markup as the page wrote them.
  const DWORD textFlags = kMenuTextMarkup | ((item->flags & kMenuItemBold) ? kMenuTextBold : 0);
  SIZE label = MenuTextMeasure(item->label, MenuDefaultFontFace(), MenuDefaultFontSize(), textFlags);
  m.labelWidth = label.cx;
  // A plain separator is 10 high. Other items, title separators too, take the higher of icon and
  // text plus 8: a 16 icon with a text of 13 gives 24, a large icon 40.
  if (item->flags & kMenuItemSeparator) {
    m.height = 10;
  } else {
    m.height = std::max<LONG>(m.icon, label.cy) + 8;
  }
  return m;
}

}  // namespace

int VYNMenuMeasureItem(HWND menuWindow, MEASUREITEMSTRUCT* measure) {
  if (!measure) return 0;
  auto* item = reinterpret_cast<VYNMenuItem*>(measure->itemData);
  VMENUWINDOW* record = MenuRecordOfWindow(menuWindow);
  if (!record || !item) return 0;
  ItemMetrics m = MeasureItem(item);
  item->labelWidth = m.labelWidth;
  measure->itemHeight = static_cast<UINT>(m.height);
  measure->itemWidth = static_cast<UINT>(m.labelWidth);
  return 1;
}

int VYNMenuLayoutWindow(VMENUWINDOW* record) {
  if (!IsMenuRecord(record) || !record->menuWindow) return 0;
  POINT anchor = record->position;
  HMONITOR monitor = MonitorFromPoint(anchor, MONITOR_DEFAULTTONULL);
  // A point on no monitor falls back to the monitor under the cursor, and failing that to the
  // whole virtual screen.
  if (!monitor) {
    POINT cursor;
    GetCursorPos(&cursor);
    monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONULL);
  }
  RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (monitor && GetMonitorInfoA(monitor, &info)) screen = info.rcMonitor;
  const LONG monitorWidth = screen.right - screen.left;
  const LONG monitorHeight = screen.bottom - screen.top;

  bool hasSubItems = false;
  LONG widest = 0, contentHeight = 0, icon = 16, mark = 16;
  for (VYNMenuItem* item : record->items) {
    if (item->OpensSubMenu()) hasSubItems = true;
    ItemMetrics m = MeasureItem(item);
    item->labelWidth = m.labelWidth;
    widest = std::max(widest, m.labelWidth);
    contentHeight += m.height;
    icon = m.icon;
    mark = m.mark;
  }
  // With a widest label of 120, icon and mark areas of 16 and no sub-menus the width is 120 + 16 +
  // 16 + 24 = 176; a sub-menu arrow adds 16. A positive request replaces this sum.
  LONG width = record->widthRequest > 0 ? record->widthRequest : widest + icon + mark + 24 + (hasSubItems ? 16 : 0);
  LONG height = record->heightRequest > 0 ? record->heightRequest : contentHeight;
  // A negative request is a limit, not a size: -150 cuts 176 to 150 and leaves 120 alone.
  if (record->widthRequest < 0) width = std::min(width, -record->widthRequest);
  if (record->heightRequest < 0) height = std::min(height, -record->heightRequest);
  RECT insets = SkinInsets(record, width, height);
  // Requests speak of the content, so the skin's margins are added after them.
  width += insets.left + insets.right;
  height += insets.top + insets.bottom;
  const LONG fullContent = contentHeight + insets.top + insets.bottom;

  // From here to the end of the placement x and y count from the monitor's corner, so they compare
  // directly with its width and height; the corner is added back before the window is moved.
  LONG x = record->position.x - screen.left;
  LONG y = record->position.y - screen.top;
  VMENUWINDOW* parent = IsMenuRecord(record->parentMenu) ? record->parentMenu : nullptr;
  const bool parentIsBar = parent && parent->menuWindow && GetPropA(parent->menuWindow, kPropMainMenu);
  DWORD alignment = 0;
  if (!(record->placement & kTrackPlaceUpward) && y + height <= monitorHeight) {
    alignment |= kMenuOpenDown;
  } else if (parent && y < height && (monitorHeight - y >= contentHeight || monitorHeight - y >= y) &&
             !(record->placement & kTrackPlaceUpward)) {
    // A sub-menu too high for both sides still opens down when there is at least as much room
    // below as above. On a 1080 screen with y = 500 and height 900 there are 580 below, so the
    // height becomes 580 and the rest is scrolled.
    height = std::min(height, monitorHeight - y);
    alignment |= kMenuOpenDown;
  } else {
    alignment |= kMenuOpenUp;
    if (parent) {
      // Opening up, a sub-menu's bottom meets the bottom of its item, while a menu under a bar
      // ends at the top of its bar item.
      LONG bottom = (parentIsBar ? record->parentItemRect.top : record->parentItemRect.bottom) - screen.top;
      y = bottom - height;
    } else {
      y -= height;
    }
  }
  if (x + width > monitorWidth || record->flipped) {
    // Right-aligned to the monitor, but a sub-menu goes further left so as not to cover its
    // parent: parent at 1500, width 300 and monitor 1920 give the smaller of 1620 and 1200.
    x = monitorWidth - width;
    if (parent && record->parentItemRect.right > record->parentItemRect.left) {
      x = std::min(x, record->parentItemRect.left - screen.left - width);
    }
    record->flipped = 1;
    alignment |= kMenuOpenLeft;
  } else {
    alignment |= kMenuOpenRight;
    record->flipped = 0;
  }
  // The limits come after the direction was chosen and before scrollMode is set, because that
  // compares the final height with what the content needs.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (width > monitorWidth) {
    x = 0;
    width = monitorWidth;
  }
  if (height > monitorHeight) {
    y = 0;
    height = monitorHeight;
  }
  if (y + height > monitorHeight) y = monitorHeight - height;
  record->scrollMode = height < fullContent ? 1 : 0;
  if (parent) {
    // Moves the sub-menu one pixel further in its opening direction, vertically under a bar and
    // horizontally beside a menu.
    if (parentIsBar) {
      y += (alignment & kMenuOpenDown) ? 1 : -1;
    } else {
      x += (alignment & kMenuOpenRight) ? 1 : -1;
    }
  }
  x += screen.left;
  y += screen.top;
  record->alignment = alignment;
  record->position.x = x;
  record->position.y = y;
  SetWindowPos(record->menuWindow, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // windowRect is in screen coordinates and contentRect counts from the window's corner;
  // EndsLoopClick depends on both.
  record->windowRect = RECT{x, y, x + width, y + height};
  record->contentRect = RECT{insets.left, insets.top, width - insets.right, height - insets.bottom};
  RECT content = record->contentRect;
  HWND list = ListOf(record);
  HWND up = GetDlgItem(record->menuWindow, kMenuUpButtonId);
  HWND down = GetDlgItem(record->menuWindow, kMenuDownButtonId);
  if (record->scrollMode) {
    if (up) SetWindowPos(up, nullptr, content.left, content.top, content.right - content.left, kScrollButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (down) SetWindowPos(down, nullptr, content.left, content.bottom - kScrollButtonHeight, content.right - content.left, kScrollButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Only the local copy shrinks: content from 4 to 596 leaves the list 20 to 580, while
    // record->contentRect keeps the room of the buttons.
    content.top += kScrollButtonHeight;
    content.bottom -= kScrollButtonHeight;
    SetTimer(record->menuWindow, kMenuScrollTimerId, kMenuScrollInterval, nullptr);
  } else {
    if (up) ShowWindow(up, SW_HIDE);
    if (down) ShowWindow(down, SW_HIDE);
    KillTimer(record->menuWindow, kMenuScrollTimerId);
  }
  if (list) {
    SetWindowPos(list, nullptr, content.left, content.top, content.right - content.left,
                 std::max<LONG>(0, content.bottom - content.top), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  record->itemWidth = content.right - content.left;
  record->arrowThreshold = 30;
  return 1;
}

int VYNMenuSelectItem(HWND list, LONG index, UINT key) {
  VMENUWINDOW* record = MenuRecordOfWindow(GetParent(list));
  if (!record) return 0;
  const bool subOpen = IsMenuRecord(record->openSubMenu) && record->openSubMenu->menuWindow;
  if (index == -1) {
    // With a sub-menu open its opener stays marked, so clearing is then ignored.
    if (!subOpen) {
      record->hotIndex = -1;
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    return 1;
  }
  if (index != record->hotIndex) {
    const LONG count = static_cast<LONG>(record->items.size());
    if (key) {
      // Keys step over items that can't be chosen: from a command above a separator, Down goes to
      // the item after it. There is no wrapping; running off the end leaves the hot item
      // unchanged. The pointer passes key 0 and may make such items hot.
      const LONG step = key == VK_UP ? -1 : 1;
      while (index >= 0 && index < count && !record->items[static_cast<size_t>(index)]->Selectable()) index += step;
      if (index < 0 || index >= count) return 0;
    }
    if (index < 0 || index >= count) return 0;
    LONG old = record->hotIndex;
    record->hotIndex = index;
    SendMessageA(list, LB_SETCURSEL, index, 0);
    RECT box;
    if (old >= 0 && SendMessageA(list, LB_GETITEMRECT, old, reinterpret_cast<LPARAM>(&box)) != LB_ERR) {
      InvalidateRect(list, &box, FALSE);
    }
    if (SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&box)) != LB_ERR) {
      InvalidateRect(list, &box, FALSE);
    }
    // On its way into the sub-menu the pointer may have crossed other items of the parent; the
    // parent's mark is put back on the opener.
    if (IsMenuRecord(record->parentMenu)) {
      VMENUWINDOW* parent = record->parentMenu;
      HWND parentList = ListOf(parent);
      if (parentList && parent->hotIndex != record->parentSelection) {
        parent->hotIndex = record->parentSelection;
        SendMessageA(parentList, LB_SETCURSEL, record->parentSelection, 0);
      }
    }
  }
  // Otherwise the parent's timer could close this sub-menu while it is in use.
  if (IsMenuRecord(record->parentMenu)) KillHoverTimer(record->parentMenu);
  VYNMenuItem* item = ItemAt(record, index);
  if (subOpen && item && item->OpensSubMenu() && index != record->openSubMenu->parentSelection) {
    // The first message answers nonzero when it closed the old sub-menu, and only then does the
    // second open the new one at once. When the pointer is heading for the old one the answer is 0
    // and that one stays.
    if (SendMessageA(list, WM_TIMER, 1, 0)) SendMessageA(list, WM_TIMER, 2, 0);
  }
  record->hotStamp = static_cast<LONG>(GetTickCount());
  record->hoverTimer = SetTimer(list, kMenuHoverTimerId, 50, nullptr);
  return 1;
}

int VYNMenuCloseWindow(VMENUWINDOW* record) {
  if (!IsMenuRecord(record)) return 0;
  HWND window = record->menuWindow;
  // The sub-menu closes first and hands its result to this record, which hands it on below. A
  // command 42 chosen at the third level thus reaches the second and then the first, whose
  // TrackMenu answers it.
  HideSubMenuWindow(record);
  if (!record->ownerMenuWindow && window == g_currentPopup) g_currentPopup = nullptr;
  KillHoverTimer(record);
  record->hotIndex = -1;
  record->hotStamp = -1;
  record->pressed = 0;
  record->lastMouse = POINT{-1, -1};
  // The next track lays the menu out afresh: one that had to open to the
  // left at the screen's edge opens to the right again where there is room.
  record->flipped = 0;
  HWND list = ListOf(record);
  if (list) {
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // MenuActivateItem left the choice on the list. A command of 0 stores a null property and
    // looks like none, so the index, stored plus one, marks the choice as well: row 0 is stored as
    // 1.
    if (GetPropA(list, kPropMenuCommand) || GetPropA(list, kPropMenuIndex)) {
      record->result = static_cast<LONG>(reinterpret_cast<INT_PTR>(RemovePropA(list, kPropMenuCommand)));
      MemFree(record->resultText);
      // The typed text passes from the property to the record, which frees it from now on.
      record->resultText = static_cast<char*>(RemovePropA(list, kPropMenuCommandData));
      LONG index = static_cast<LONG>(reinterpret_cast<INT_PTR>(RemovePropA(list, kPropMenuIndex))) - 1;
      VYNMenuItem* chosen = ItemAt(record, index);
      MemFree(record->resultTag);
      // Copied, because the items may be deleted before the result is read.
      record->resultTag = chosen && chosen->tag ? StrDuplicate(chosen->tag, 0) : nullptr;
      record->resultData = chosen ? chosen->data : -1;
    }
  }
  record->openSubMenu = IsMenuRecord(record->openSubMenu) ? record->openSubMenu : nullptr;
  if (record->openSubMenu) {
    VMENUWINDOW* sub = record->openSubMenu;
    if (sub->menuWindow && IsWindowVisible(sub->menuWindow)) VYNMenuShowWindow(sub, FALSE);
  }
  record->openSubMenu = nullptr;
  if (IsMenuRecord(record->parentMenu)) {
    VMENUWINDOW* parent = record->parentMenu;
    // A sub-menu closed without a choice has -1 and leaves the parent's result alone.
    if (record->result != -1) {
      parent->result = record->result;
      MemFree(parent->resultText);
      parent->resultText = record->resultText ? StrDuplicate(record->resultText, 0) : nullptr;
      MemFree(parent->resultTag);
      parent->resultTag = record->resultTag ? StrDuplicate(record->resultTag, 0) : nullptr;
      parent->resultData = record->resultData;
    }
    if (parent->openSubMenu == record) parent->openSubMenu = nullptr;
    parent->hotStamp = -1;
    KillHoverTimer(parent);
    HWND parentList = ListOf(parent);
    if (parentList) SendMessageA(parentList, LB_SETCURSEL, parent->hotIndex, 0);
    // The link is cut here, so anything that climbs to the top menu, as MenuGetTarget does, has to
    // happen before the close.
    record->parentMenu = nullptr;
  }
  record->parentSelection = -1;
  if (window) {
    // The window dies on its own thread; from now on it no longer reaches
    // the record, which outlives it.
    RemovePropA(window, kPropMenuRecord);
    PostMessageA(window, CMSG_DESTROYWND, 0, 0);
  }
  record->menuWindow = nullptr;
  return 1;
}

int VYNHidePopupMenu(HWND askingWindow) {
  if (askingWindow) {
    HWND top = GetAncestor(askingWindow, GA_ROOT);
    // A top-level window can carry a property that keeps its requests from closing the menu.
    if (top && GetPropA(top, kPropIgnoreHidePopupMenu)) return 0;
  }
  HWND popup = g_currentPopup;
  if (!popup || !IsWindow(popup)) return 0;
  VMENUWINDOW* record = MenuRecordOfWindow(popup);
  if (!record) return 0;
  // Answers 1 although the menu stays open, so 1 does not prove that it was hidden.
  if (record->ignoreAutoHide) return 1;
  // Cleared before the hide, so that a call made while the menu closes finds no popup and returns.
  g_currentPopup = nullptr;
  VYNMenuShowWindow(record, FALSE);
  return 1;
}

HWND VYNCurrentPopupMenu() { return g_currentPopup && IsWindow(g_currentPopup) ? g_currentPopup : nullptr; }

bool MenuLastArea(const VMENUWINDOW* record, MenuArea* out) {
  if (!IsMenuRecord(record) || !out) return false;
  *out = record->lastArea;
  return true;
}

LONG TrackMenu(VMENUWINDOW* record, LONG x, LONG y, HWND target, DWORD placement, DWORD options,
               VARIANT* result, IDispatch* element) {
  if (!IsMenuRecord(record)) return -1;
  if (result) VariantInit(result);
  if (element && element != record->callback) {
    // The new element gets its reference before the old one is released; the record's destructor
    // gives it back.
    element->AddRef();
    if (record->callback) record->callback->Release();
    record->callback = element;
  }
  record->placement = placement;
  record->options = options;
  record->tracked = 1;
  record->busy = 0;
  if (IsMenuRecord(record->parentMenu)) record->parentMenu->busy = 0;
  record->result = -1;
  record->endReason = 0;
  MemFree(record->resultText);
  record->resultText = nullptr;
  MemFree(record->resultTag);
  record->resultTag = nullptr;
  record->resultData = -1;
  // Null or -1 keeps the target of an earlier track.
  if (target && target != reinterpret_cast<HWND>(-1)) record->targetWindow = target;

  MenuTarget resolved;
  if (!MenuGetTarget(record, &resolved)) return -1;
  if (record->items.empty()) {
    // An empty menu opens no window, so no close would undo the link to the parent; it is undone
    // here.
    if (IsMenuRecord(record->parentMenu)) {
      record->parentMenu->openSubMenu = nullptr;
      record->parentMenu->busy = 0;
    }
    record->parentMenu = nullptr;
    return -1;
  }
  if (MenuRaiseBeforeTrack(record) == VYNACTION_CANCEL) return -1;
  // The point -1, -1 stands for the cursor's place.
  if (x == -1 && y == -1) {
    POINT cursor;
    GetCursorPos(&cursor);
    x = cursor.x;
    y = cursor.y;
  }
  record->requested = POINT{x, y};
  record->position = POINT{x, y};
  // A window that was there before this call is not closed at the end of it.
  const bool existed = record->menuWindow && IsWindow(record->menuWindow);
  if (!existed && !MenuCreateWindow(record)) return -1;
  HWND window = record->menuWindow;
  if (!(options & kTrackTakeFocus)) SetPropA(window, kPropNoActivate, reinterpret_cast<HANDLE>(1));
  MenuBuildPopup(record);
  if (!record->skin.IsSet()) return -1;
  HWND list = ListOf(record);
  bool cancelled = false;
  MSG ending = {};
  if (list) {
    SetPropA(list, kPropMenuTarget, target);
    // The rows are built anew from the record. The list is empty while separators are removed, so
    // those removals only change the record.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    VYNMenuNormalizeSeparators(record);
    for (VYNMenuItem* item : record->items) VYNMenuListAddItem(record, item);
  }
  if (!list || SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) {
    cancelled = true;
  } else {
    VYNMenuLayoutWindow(record);
    if (MenuRaiseTrack(record) == VYNACTION_CANCEL) cancelled = true;
  }
  if (!cancelled && (options & kTrackCalculateArea)) {
    // The menu was laid out in full but not shown. The placement goes to lastArea and the result
    // becomes 1; setting cancelled then leads to the closing below.
    if (result) {
      MenuArea& area = record->lastArea;
      area.mouseX = record->position.x;
      area.mouseY = record->position.y;
      area.left = record->windowRect.left;
      area.top = record->windowRect.top;
      area.width = record->windowRect.right - record->windowRect.left;
      area.height = record->windowRect.bottom - record->windowRect.top;
      area.arrows = record->scrollMode ? TRUE : FALSE;
      area.alignment = record->alignment;
      V_VT(result) = VT_I4;
      V_I4(result) = 1;
    }
    record->result = -1;
    cancelled = true;
  }
  if (!cancelled) {
    if (options & kTrackVisible) VYNMenuShowWindow(record, TRUE);
    if (options & kTrackTakeFocus) {
      // The windows that lose the activation do not hide the menu; it hides
      // again as its options say once it has the focus.
      const LONG ignoreAutoHide = record->ignoreAutoHide;
      record->ignoreAutoHide = 1;
      SetForegroundWindow(window);
      record->ignoreAutoHide = ignoreAutoHide;
    }
    if (options & kTrackNoModal) return record->result;
    // A top-level menu replaces the open popup. A sub-menu does not enter itself, so hiding the
    // popup still starts at the top and closes the whole chain.
    if (!record->ownerMenuWindow) {
      VYNHidePopupMenu(nullptr);
      g_currentPopup = window;
    }
    record->endReason = RunMenuLoop(record, window, &ending);
    // Page code running inside the loop may have deleted the record.
    if (!IsMenuRecord(record)) return -1;
    // A cancelled after-track event returns at once: the ending click is not passed on and the
    // closing below does not run.
    if (MenuRaiseAfterTrack(record) == VYNACTION_CANCEL) return record->result;
    // The click that closed the menu also reaches the window it was made on, so no second click is
    // needed.
    if (record->endReason == kMenuEndOutsideClick && ending.hwnd) {
      PostMessageA(ending.hwnd, ending.message, ending.wParam, ending.lParam);
    }
  }
  // After Escape or Left the window is still shown, and hiding it closes it. A choice or an
  // outside click has closed it already, so menuWindow no longer matches.
  if (!(options & kTrackNoModal) && !existed && record->menuWindow == window && IsWindow(window)) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (record->menuWindow == window) {
      // A window never shown gets no hide notice: close it here.
      VYNMenuCloseWindow(record);
    }
  }
  if (g_currentPopup == window) g_currentPopup = nullptr;
  return record->result;
}

int MenuActivateItem(HWND list, LONG index, HWND target) {
  VMENUWINDOW* record = MenuRecordOfWindow(GetParent(list));
  if (!record) return 0;
  KillHoverTimer(record);
  // Page events raised below can bring a second activation while the first is under way. TrackMenu
  // resets the mark when the sub-menu starts, so this menu can be used during the sub-menu's loop.
  if (record->busy) return 1;
  record->busy = 1;
  // A record that was never tracked does not close a popup by itself, so an open one is hidden
  // first.
  if (!record->tracked) VYNHidePopupMenu(nullptr);
  VYNMenuItem* item = ItemAt(record, index);
  // Disabled and unselectable items (drawn without the hot background) are
  // never chosen.
  if (index >= 0 && item && !(item->flags & (kMenuItemDisabled | kMenuItemUnselectable))) {
    SendMessageA(list, LB_SETCURSEL, index, 0);
    if (item->OpensSubMenu()) {
      if (!(IsMenuRecord(record->openSubMenu) && record->openSubMenu->menuWindow)) {
        // The page is asked only while the item has no live sub-menu. Its answer is kept in the
        // item and used again until that record dies; the menu itself is refused as its own
        // sub-menu.
        if ((item->flags & kMenuItemCallback) && !IsMenuRecord(item->subMenu)) {
          VARIANT args[3];
          SetObject(&args[0], g_scriptHooks.makeMenuObject ? g_scriptHooks.makeMenuObject(g_scriptHooks.context, record) : nullptr);
          SetLong(&args[1], item->command);
          SetText(&args[2], item->tag ? item->tag : "");
          VARIANT answer;
          VariantInit(&answer);
          RaiseMenuEvent(record, "VYNOnCallbackMenu", args, 3, &answer, 0);
          VMENUWINDOW* supplied = g_scriptHooks.menuOfObject ? g_scriptHooks.menuOfObject(g_scriptHooks.context, &answer) : nullptr;
          VariantClear(&answer);
          if (IsMenuRecord(supplied) && supplied != record) {
            item->subMenu = supplied;
            supplied->pageSupplied = 1;
          }
        }
        VMENUWINDOW* sub = IsMenuRecord(item->subMenu) && item->subMenu != record ? item->subMenu : nullptr;
        record->openSubMenu = sub;
        if (sub) {
          // Closing clears the sub-menu's parent links, so this must come before the new links are
          // set.
          if (sub->menuWindow && IsWindowVisible(sub->menuWindow)) VYNMenuShowWindow(sub, FALSE);
          sub->parentMenu = record;
          sub->parentSelection = index;
          if (record->flipped) sub->flipped = 1;
          // An owner window keeps the sub-menu from becoming the current popup in TrackMenu. Under
          // a record that was never tracked it stays null, and the sub-menu becomes the current
          // popup itself.
          sub->ownerMenuWindow = record->tracked ? record->menuWindow : nullptr;
          GetCursorPos(&record->subMenuOpenPoint);
          record->subMenuOpenState = 2;
          record->justOpened = 1;
          HWND subTarget = target && target != reinterpret_cast<HWND>(-1) ? target : record->targetWindow;
          sub->targetWindow = subTarget;
          RECT itemRect = {};
          SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&itemRect));
          InvalidateRect(list, &itemRect, FALSE);
          MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&itemRect), 2);
          // The sub-menu opens at the item's top-right corner on the screen.
          const POINT corner = {itemRect.right, itemRect.top};
          sub->parentItemRect = itemRect;
          // Top and bottom stay those of the item, but the sides become those of the whole window,
          // so a sub-menu opening to the left lands beside the menu and not over it.
          sub->parentItemRect.right = record->windowRect.right;
          sub->parentItemRect.left = record->windowRect.left;
          // Returns only when the sub-menu's loop has ended. By then this menu may be closed too,
          // hence the new lookup at the end.
          TrackMenu(sub, corner.x, corner.y, subTarget, 0x8000009 & ~kTrackPlaceUpward,
                    kTrackVisible, nullptr);
        }
      }
    } else {
      record->subMenuOpenState = 1;
      record->lastCommandTick = GetTickCount();
      if (IsMenuRecord(record->parentMenu) && record->parentMenu->menuWindow) {
        RemovePropA(record->parentMenu->menuWindow, "VMAINMENU_OPENEDMENU");
      }
      // Command, flags and script are taken now, because hiding the menu and the messages after it
      // may lead to the item being deleted.
      const LONG command = item->command;
      const DWORD flags = item->flags;
      char* script = item->script ? StrDuplicate(item->script, 0) : nullptr;
      // These properties must be set before the menu is hidden, because VYNMenuCloseWindow reads
      // the result from them. The index is stored plus one, as a null property can't be told from
      // a missing one.
      SetPropA(list, kPropMenuCommand, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(command)));
      SetPropA(list, kPropMenuIndex, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(index + 1)));
      if ((flags & kMenuItemEditField) && item->editBox && IsWindow(item->editBox)) {
        // What was typed into the item comes back with the command.
        const int length = GetWindowTextLengthA(item->editBox);
        char* typed = static_cast<char*>(MemAlloc(static_cast<size_t>(length) + 1));
        if (typed) {
          GetWindowTextA(item->editBox, typed, length + 1);
          MemFree(RemovePropA(list, kPropMenuCommandData));
          SetPropA(list, kPropMenuCommandData, typed);
        }
      }
      HWND parentWindow = GetParent(list);
      const bool tracked = record->tracked != 0;
      MenuTarget resolved;
      // Resolved before the hide, which cuts the parent links that lead to the top menu and its
      // container.
      const bool hasTarget = MenuGetTarget(record, &resolved);
      VYNHidePopupMenu(nullptr);
      if (script && *script) {
        if (hasTarget && resolved.container->hostWindow) {
          // The text passes to the posted message; the pointer is cleared so that it is not freed
          // below. Without a host window it stays here and is freed. A script takes the place of
          // the window command.
          PostRememberedText(resolved.container->hostWindow, CMSG_EXECUTEASYNCHSCRIPT, script, 1);
          script = nullptr;
        }
      } else if (target && target != reinterpret_cast<HWND>(-1)) {
        // A menu that was never tracked sends the command to its own window instead of the target.
        HWND to = tracked ? target : parentWindow;
        if (flags & kMenuItemCommandIsMessage) {
          SendMessageA(to, static_cast<UINT>(command), 0, 0);
        } else {
          // For a window of another thread this returns without waiting, whereas a command that is
          // its own message is waited for.
          SendNotifyMessageA(to, WM_COMMAND, static_cast<WPARAM>(command), 0);
        }
      }
      MemFree(script);
    }
  }
  // A closed menu no longer leads to its record, but the record itself may still live: then its
  // busy mark is cleared and the answer is 1. The answer 0 means that the record was deleted.
  VMENUWINDOW* still = MenuRecordOfWindow(GetParent(list));
  if (!still) {
    if (IsMenuRecord(record)) record->busy = 0;
    return IsMenuRecord(record) ? 1 : 0;
  }
  still->busy = 0;
  return 1;
}
