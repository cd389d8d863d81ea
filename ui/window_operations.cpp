/*
 * Carries out the actions on windows: minimize, maximize, restore, close, the modal state of an
 * owner, and keyboard input to controls. Window actions climb to the top-level window, take a
 * share of its window object and let its page answer an event first. Closing runs in stages:
 * VYNCloseWindowWithEvent asks the page and posts CMSG_CLOSEWINDOW, VYNCloseContainerWindow sends
 * the closing notices and fills the waiters' slots, and VYNWindowRequestClose ends the owner's
 * modal state and destroys the window. WO_DENYCLOSE stops each of these three functions, and a
 * modal child sets it on its owner through UpdateCloseLayers.
 */
#include "ui/window_operations.h"

#include <commctrl.h>

#include <cstring>

#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/behavior_window.h"
#include "ui/container_window.h"
#include "ui/control_notify.h"
#include "ui/page_events.h"
#include "ui/page_host.h"
#include "ui/window_frame.h"
#include "ui/skin.h"
#include "ui/skin_paint.h"
#include "ui/window_cursor.h"
#include "ui/window_lists.h"
#include "ui/window_show.h"
#include "ui/window_skin_link.h"
#include "ui/window_utils.h"

namespace {

// Answer used when there was no page to ask.
constexpr LONG kNotAsked = -1;
// State word B: closing was denied by the modal-children count (not by the
// window's own options).
constexpr DWORD WSB_DENIEDBYMODAL = 0x1000;

// Fails for a dead window and for a top-level window without a window object. On success the
// holder keeps a share, so the object outlives the call even when a page handler closes the
// window.
bool TopLevelObject(HWND window, WindowPointer* object, HWND* top) {
  *top = VYNGetTopLevelWindow(window);
  if (!*top) return false;
  VYNGetWindowObject(*top, object);
  return object->IsSet();
}

LONG AskPage(const WindowPointer& object, const char* eventName, DWORD flags,
             const VARIANT* args = nullptr, int argCount = 0) {
  // The copy keeps the container alive while its page runs the event, since the handler may drop
  // the window's own share. Without a container the answer is kNotAsked, which callers can tell
  // from a page's refusal.
  ContainerPointer container(object->container);
  if (!container.IsSet()) return kNotAsked;
  return VYNDeliverAPCArgs(container->hostWindow, eventName, args, argCount, nullptr, flags, container);
}

LONG AskHost(HWND window, const char* eventName, DWORD flags, const VARIANT* args, int argCount) {
  HWND host = window ? GetDlgItem(window, kContainerHostControlId) : nullptr;
  if (!host) return kNotAsked;
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  // The host control normally carries the container; when it has none, the window's own container
  // is asked, but the event still goes to the host.
  if (!container.IsSet()) VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet()) return kNotAsked;
  return VYNDeliverAPCArgs(host, eventName, args, argCount, nullptr, flags, container);
}

bool IsDocked(HWND window) { return GetPropA(window, kPropAppBar) != nullptr; }

// Closing is denied while modal children are open, and the skin's close
// layers are left out of painting.
void UpdateCloseLayers(bool enter, VYNBASEWINDOW* object) {
  if (enter) {
    // WO_DENYCLOSE is set by the first modal child, and only if the window did not already deny
    // closing by itself. WSB_DENIEDBYMODAL records who set it: a window created with WO_DENYCLOSE
    // never gets the mark, so the leave branch does not clear its own denial.
    if (InterlockedIncrement(&object->modalChildren) == 1 && !HasWindowObjectBits(&object->options, WO_DENYCLOSE)) {
      SetWindowObjectBits(&object->options, WO_DENYCLOSE);
      SetWindowObjectBits(&object->stateB, WSB_DENIEDBYMODAL);
    }
  } else {
    if (InterlockedReleaseCount(&object->modalChildren) == 1 &&
        HasWindowObjectBits(&object->stateB, WSB_DENIEDBYMODAL)) {
      ClearWindowObjectBits(&object->stateB, WSB_DENIEDBYMODAL);
      ClearWindowObjectBits(&object->options, WO_DENYCLOSE);
    }
  }
  VYNWindowSyncCloseLayers(object);
}

// Calls fn for the owner and every window of its followers list.
template <typename Fn>
void ForOwnerAndFollowers(VYNBASEWINDOW* owner, Fn fn) {
  // The owner is served before the list is looked at, so it is reached even with no followers. For
  // the followers fn runs with the list locked, so the list cannot change under the index; fn
  // should stay short.
  fn(owner->window);
  KeyedListHolder* followers = owner->lists[kWindowListFollowers];
  if (!followers || !followers->List()) return;
  KeyedList* list = followers->List();
  KeyedListLock lock(list);
  for (LONG i = 0; i < list->Count(); ++i) {
    fn(static_cast<HWND>(const_cast<void*>(list->GetAt(i, false))));
  }
}

LRESULT DefaultProcessing(HWND window, WNDPROC previous, UINT message, WPARAM wparam, LPARAM lparam,
                          int chain) {
  // With chain 0 the caller means to do the default work itself. Otherwise a saved procedure goes
  // first, and a dialog ("#32770") answers 0, because a dialog procedure leaves a message to the
  // dialog manager by returning FALSE and must not call DefWindowProcA.
  if (!chain) return 0;
  if (previous) return CallWindowProcA(previous, window, message, wparam, lparam);
  if (WindowClassIs(window, "#32770")) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

void KeyArgs(VARIANT* args, WPARAM wparam, LPARAM lparam) {
  for (int i = 0; i < 3; ++i) VariantInit(&args[i]);
  args[0].vt = VT_UI4;
  args[0].ulVal = static_cast<ULONG>(wparam);
  args[1].vt = VT_UI4;
  args[1].ulVal = VYNGetModifierKeyState();
  args[2].vt = VT_BOOL;
  // Bit 30 of a key message's lparam tells whether the key was already down. A first press with
  // lparam 0x00000001 gives VARIANT_FALSE, an auto-repeat with 0x40000001 gives VARIANT_TRUE; on
  // WM_KEYUP the bit is always set.
  args[2].boolVal = (lparam & (1 << 30)) ? VARIANT_TRUE : VARIANT_FALSE;
}

LONG AskKey(HWND window, const char* eventName, WPARAM wparam, LPARAM lparam) {
  WindowPointer object;
  HWND top = nullptr;
  if (!TopLevelObject(window, &object, &top)) return kNotAsked;
  VARIANT args[3];
  KeyArgs(args, wparam, lparam);
  return AskPage(object, eventName, kDeliverWait, args, 3);
}

// The control's element behaviour hears of the key ("onkeydown" or
// "onkeyup", the key code as its event data); true when its handler
// answered false.
bool BehaviorRefusesKey(HWND window, const wchar_t* event, WPARAM key) {
  CVYNBehavior* behavior = BehaviorOfWindow(window);
  if (!behavior) return false;
  auto* data = new JSARRAY();
  JSArrayInsertLong(data, static_cast<LONG>(key), kListAppend);
  VARIANT answer;
  BehaviorRaiseArray(behavior, event, data, false, &answer);
  // Only a Boolean false refuses the key. A handler that returns nothing, a number or a text lets
  // it through.
  const bool refused = V_VT(&answer) == VT_BOOL && V_BOOL(&answer) == VARIANT_FALSE;
  VariantClear(&answer);
  return refused;
}

void MoveTabFocus(HWND window) {
  const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  HWND focus = GetFocus();
  if (!focus) focus = window;
  // A page can set its own tab order through the two properties. When the property is missing or
  // names a dead window, the dialog manager's order among the siblings of the focused control
  // decides, backwards while Shift is down.
  HWND target = static_cast<HWND>(GetPropA(focus, back ? kPropPrevTab : kPropNextTab));
  if (!target || !IsWindow(target)) {
    HWND parent = GetParent(focus);
    target = GetNextDlgTabItem(parent ? parent : window, focus, back);
  }
  if (target && IsWindow(target)) SetFocusSelectAll(target);
}

// Enter: posts WM_COMMAND for the default button; true when it did.
bool PressDefaultButton(HWND window) {
  const bool isChild = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;
  int id = 0;
  if (isChild) {
    if (WindowClassIs(window, "BUTTON")) {
      id = GetDlgCtrlID(window);
    } else if (WindowClassIs(window, "EDIT") ||
               (WindowClassIs(window, "COMBOBOX") && !SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0))) {
      // Enter in an edit or in a closed combo box presses the default button kept as a control id
      // on the parent. An open combo box leaves id at 0, so Enter stays with its list and picks
      // the entry.
      id = static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(GetParent(window), kPropDefaultButton)));
    }
  } else {
    id = static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(window, kPropDefaultButton)));
  }
  if (!id || (GetKeyState(VK_SHIFT) & 0x8000)) return false;
  HWND target = isChild ? GetParent(window) : window;
  HWND button = GetDlgItem(target, id);
  // The command is posted and not sent, so its handler runs after the key message has been
  // finished and may destroy the control that had the focus.
  PostMessageA(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return true;
}

}  // namespace

// Answers a bit mask: 1 Shift, 2 Control, 4 Alt, 8 Windows key, so Ctrl+Shift gives 3.
// GetAsyncKeyState reads the keys as they are at the call, not as they were when the message was
// queued; its high bit (0x8000) means down.
DWORD VYNGetModifierKeyState() {
  DWORD state = 0;
  if ((GetAsyncKeyState(VK_LSHIFT) | GetAsyncKeyState(VK_RSHIFT) | GetAsyncKeyState(VK_SHIFT)) & 0x8000) state |= 1;
  if ((GetAsyncKeyState(VK_LCONTROL) | GetAsyncKeyState(VK_RCONTROL) | GetAsyncKeyState(VK_CONTROL)) & 0x8000) state |= 2;
  if ((GetAsyncKeyState(VK_LMENU) | GetAsyncKeyState(VK_RMENU) | GetAsyncKeyState(VK_MENU)) & 0x8000) state |= 4;
  if ((GetAsyncKeyState(VK_LWIN) | GetAsyncKeyState(VK_RWIN)) & 0x8000) state |= 8;
  return state;
}

void VYNMinimizeWindow(HWND window, int raiseEvents) {
  WindowPointer object;
  HWND top = nullptr;
  if (!TopLevelObject(window, &object, &top)) return;
  // A docked window is never minimized from here, and the option bit is tested before the page is
  // asked, so a page gets no event for an action that could not follow.
  if (IsDocked(top) || !HasWindowObjectBits(&object->options, WO_ALLOWSMINIMIZE)) return;
  if (raiseEvents && AskPage(object, "VYNOnBeforeMinimizeWindow", kDeliverWait) == VYNACTION_CANCEL) return;
  // A window that is hidden is minimized without being activated, so it does not take the focus
  // from the window in use.
  ShowWindowExt(IsWindowVisible(top) ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE, top);
  if (raiseEvents) AskPage(object, "VYNOnAfterMinimizeWindow", kDeliverReplacePending);
}

void VYNRestoreOrMaximizeWindow(HWND window, int raiseEvents) {
  WindowPointer object;
  HWND top = nullptr;
  if (!TopLevelObject(window, &object, &top) || IsDocked(top)) return;
  // Restoring comes first and needs no option bit: a window that was minimized or maximized can
  // return even when WO_ALLOWSMAXIMIZE is not set. Only a window in its normal state goes on to
  // the maximize branch.
  if (IsIconic(top) || IsZoomed(top)) {
    if (raiseEvents && AskPage(object, "VYNOnBeforeRestoreWindow", kDeliverWait) == VYNACTION_CANCEL) return;
    ShowWindowExt(SW_RESTORE, top);
    if (raiseEvents) AskPage(object, "VYNOnAfterRestoreWindow", kDeliverReplacePending);
    return;
  }
  if (!HasWindowObjectBits(&object->options, WO_ALLOWSMAXIMIZE)) return;
  if (raiseEvents && AskPage(object, "VYNOnBeforeMaximizeWindow", kDeliverWait) == VYNACTION_CANCEL) return;
  ShowWindowExt(SW_SHOWMAXIMIZED, top);
  if (raiseEvents) AskPage(object, "VYNOnAfterMaximizeWindow", kDeliverReplacePending);
}

void VYNToggleWindowState(HWND window) {
  HWND top = VYNGetTopLevelWindow(window);
  if (!top) return;
  if (IsIconic(top) || IsZoomed(top)) {
    VYNRestoreOrMaximizeWindow(window, 1);
  } else {
    VYNMinimizeWindow(window, 1);
  }
}

void VYNCloseWindowWithEvent(HWND window) {
  WindowPointer object;
  HWND top = nullptr;
  if (!TopLevelObject(window, &object, &top)) return;
  if (HasWindowObjectBits(&object->options, WO_DENYCLOSE)) return;
  LONG answer = AskPage(object, "VYNOnCloseWindow", kDeliverWait);
  // The close goes ahead when there is no page to ask or the page says continue. With another
  // answer nothing is posted, and the page can close the window itself later.
  if (answer == kNotAsked || answer == VYNACTION_CONTINUE || answer == kPageAnswerNoContainer) {
    VYNPostCloseWindow(1, top, 0);
  }
}

void VYNShowWindowMenuEvent(HWND window) {
  WindowPointer object;
  HWND top = nullptr;
  if (TopLevelObject(window, &object, &top)) AskPage(object, "VYNOnShowWindowMenu", kDeliverWait);
}

int VYNPostCloseWindow(int check, HWND window, WPARAM wparam) {
  if (!window) return 0;
  if (check) {
    WindowPointer object;
    VYNGetWindowObject(window, &object);
    if (object.IsSet() && HasWindowObjectBits(&object->stateA, WSA_NOCLOSEPOST)) return 0;
  }
  // The check flag travels as lparam, so the receiver of CMSG_CLOSEWINDOW can tell a checked
  // request from an unchecked one.
  return PostMessageA(window, CMSG_CLOSEWINDOW, wparam, check) ? 1 : 0;
}

// Takes back the marks of a close under way, so that a later attempt starts afresh. A window
// without a window object still answers 1; only a null handle answers 0.
int VYNCancelClosing(HWND window) {
  if (!window) return 0;
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (object.IsSet()) {
    ClearWindowObjectBits(&object->stateA, WSA_CLOSING);
    ClearWindowObjectBits(&object->stateB, WSB_DESTROYREQUESTED);
  }
  return 1;
}

int VYNCloseContainerWindow(WPARAM value, HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  // The options are tested again because the request arrived by message: a modal child may have
  // opened since it was posted. The marks are cleared, so a refused close leaves no trace.
  if (!object.IsSet() || HasWindowObjectBits(&object->options, WO_DENYCLOSE)) {
    VYNCancelClosing(window);
    return 0;
  }
  SetWindowObjectBits(&object->stateA, WSA_CLOSING);
  if (!HasWindowObjectBits(&object->stateA, WSA_NOCLOSENOTICES)) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = static_cast<LONG>(value);
    HWND owner = object->owner;
    // The owner's page is told first and its answer is ignored; the window's own page is asked
    // next and can cancel. An owner page may therefore hear of a closing that does not take place.
    if (owner && IsWindow(owner)) AskHost(owner, "VYNOnClosingChildWindow", kDeliverReplacePending, &arg, 1);
    if (AskHost(window, "VYNOnClosingWindow", kDeliverWait, &arg, 1) == VYNACTION_CANCEL) {
      VYNCancelClosing(window);
      return 0;
    }
  }
  // Callers waiting for this window receive its container's script object.
  ContainerPointer container(object->container);
  KeyedList* waiters = object->lists[kWindowListWaiters]->List();
  {
    KeyedListLock lock(waiters);
    for (LONG i = 0; i < waiters->Count(); ++i) {
      auto* slot = static_cast<VARIANT*>(const_cast<void*>(waiters->GetAt(i, false)));
      if (!slot) continue;
      // Each slot belongs to a waiting caller and may hold an earlier value, so it is cleared
      // before the new one is written. When there is no script object, or the copy fails,
      // VariantInit leaves VT_EMPTY and the caller reads a defined result.
      VariantClear(slot);
      if (!(container.IsSet() && container->scriptObject && StoredVariant::Get(slot, container->scriptObject))) {
        VariantInit(slot);
      }
    }
  }
  // The key goes before the window does, because it contains the window and must not name a handle
  // that no longer exists.
  VYNRemoveExclusiveKey(window);
  VYNWindowRequestClose(window);
  return 1;
}

int VYNWindowRequestClose(HWND window) {
  if (!window) return 0;
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (object.IsSet()) {
    // A notice handler may have opened a modal child since VYNCloseContainerWindow made its own
    // test, and callers can also come here directly, so the denial is tested once more.
    if (HasWindowObjectBits(&object->options, WO_DENYCLOSE)) return 0;
    if (object->contentWindow && IsWindow(object->contentWindow)) {
      // The modal child is asked to close by a posted message, with check 0, since it may belong
      // to another thread and has closing steps of its own.
      PostMessageA(object->contentWindow, CMSG_CLOSEWINDOW, 0, 0);
    }
    // The owner's modal state ends before the window is destroyed, while the object still tells
    // which owner it has. Done after, the owner could stay unable to close and keep its wait
    // cursor.
    VYNLeaveOwnerModalState(window, object.Get());
    ClearWindowObjectBits(&object->stateB, WSB_CLEAREDONCLOSE);
    SetWindowObjectBits(&object->stateB, WSB_DESTROYREQUESTED);
  }
  // DestroyWindow works only on the thread that created the window, so a call from another thread
  // posts a message and lets the window's thread do it. A 1 then means the request was made, not
  // that the window is gone.
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    DestroyWindow(window);
  } else {
    PostMessageA(window, CMSG_DESTROYWND, 0, 0);
  }
  return 1;
}

int VYNWindowSyncCloseLayers(VYNBASEWINDOW* object) {
  if (!object) return 0;
  SkinPointer skin(object->skin);
  if (!skin.IsSet()) return 0;
  // Whatever denies closing (a modal child, the window's own flags, the
  // page's close-disable count) shows the close layers disabled.
  const LONG enabled = HasWindowObjectBits(&object->options, WO_DENYCLOSE) ? 0 : 1;
  int changed = 0;
  {
    // The first layer whose click closes the window is its close button;
    // later ones (a caption's double click, a menu) stay as they are.
    ObjectLockGuard guard(&skin->lock);
    // Scans the layers in order and stops at the first close layer whether or not its state had to
    // change, so the function answers 0 or 1. With WO_DENYCLOSE set and that layer enabled, it
    // becomes disabled and the answer is 1; a second call answers 0.
    for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
      SkinLayer& layer = skin->layers[i];
      const char* click = layer.click.Text();
      if (!click || !strstr(click, "$system.close()")) continue;
      if (layer.enabled != enabled) {
        layer.enabled = enabled;
        ++changed;
      }
      break;
    }
  }
  // The repaint is asked for after the skin lock has been left, so painting that needs the skin
  // does not meet a lock held here. RDW_FRAME is included because a skinned frame may draw the
  // button outside the client area.
  if (changed && object->window && IsWindow(object->window)) {
    RedrawWindow(object->window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  }
  return changed;
}

// Owner is passed by value, so the call holds its own share for as long as it changes the object.
// Enter wins when both direction flags are given; the child and busy flags are independent, and
// each enter needs a leave with the same flags to bring the counters back.
int VYNUpdateModalState(HWND window, DWORD flags, WindowPointer owner) {
  if (!owner.IsSet()) return 0;
  VYNBASEWINDOW* o = owner.Get();
  if (flags & kModalEnter) {
    if (flags & kModalChild) {
      o->contentWindow = window;
      UpdateCloseLayers(true, o);
      InterlockedIncrement(&o->modalCount);
      HCURSOR wait = VYNWaitCursorOf(o->window);
      // Followers get the owner's wait cursor too, so the whole group looks blocked; the leave
      // branch passes null to each of them to undo it.
      ForOwnerAndFollowers(o, [wait](HWND w) { VYNSetWindowCursor(wait, w); });
    }
    if (flags & kModalBusy) {
      // The busy count is raised on each window's own object, followers included, because
      // VYNIsWindowResponsive looks only at the object of the window it is asked about.
      ForOwnerAndFollowers(o, [](HWND w) {
        WindowPointer object;
        VYNGetWindowObject(w, &object);
        if (object.IsSet()) InterlockedIncrement(&object->busyCount);
      });
    }
  } else if (flags & kModalLeave) {
    if (flags & kModalChild) {
      o->contentWindow = nullptr;
      UpdateCloseLayers(false, o);
      InterlockedReleaseCount(&o->modalCount);
      ForOwnerAndFollowers(o, [](HWND w) { VYNSetWindowCursor(nullptr, w); });
    }
    if (flags & kModalBusy) {
      ForOwnerAndFollowers(o, [](HWND w) {
        WindowPointer object;
        VYNGetWindowObject(w, &object);
        if (object.IsSet()) InterlockedReleaseCount(&object->busyCount);
      });
    }
  }
  return 1;
}

int VYNEnterOwnerModalState(HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet() || !HasWindowObjectBits(&object->options, WO_MODAL)) return 0;
  SkinPointer skin(object->skin);
  if (SkinIsInactive(skin.Get()) || !object->owner || !IsWindow(object->owner)) return 0;
  WindowPointer owner;
  VYNGetWindowObject(object->owner, &owner);
  if (!owner.IsSet()) return 0;
  // InterlockedOr answers the old word. If the bit was already there, the owner was made modal
  // earlier and the call stops, so the owner's counters rise once per modal window however often
  // this is called.
  const DWORD before = static_cast<DWORD>(InterlockedOr(&object->stateB, static_cast<LONG>(WSB_OWNERMODAL)));
  if (before & WSB_OWNERMODAL) return 0;
  VYNUpdateModalState(window, kModalEnter | kModalChild, owner);
  return 1;
}

int VYNLeaveOwnerModalState(HWND window, VYNBASEWINDOW* object) {
  if (!object) return 0;
  // A modal window that made its owner modal when it opened ends that,
  // whatever window has filled the owner's content since; one that never
  // entered the state (no active skin then) leaves it alone.
  const DWORD entered = static_cast<DWORD>(InterlockedAnd(&object->stateB, ~static_cast<LONG>(WSB_OWNERMODAL)));
  if (!(entered & WSB_OWNERMODAL) || !object->owner) return 0;
  WindowPointer owner;
  VYNGetWindowObject(object->owner, &owner);
  if (!owner.IsSet()) return 0;
  VYNUpdateModalState(window, kModalLeave | kModalChild, owner);
  return 1;
}

int VYNIsWindowResponsive(HWND window) {
  WindowPointer object;
  VYNGetWindowObject(VYNGetTopLevelWindow(window), &object);
  // A window that has no window object is not managed here and counts as responsive, so foreign
  // windows keep their input.
  if (!object.IsSet()) return 1;
  if (VYNGetWindowCursorKind(object->window) == kCursorWait || object->busyCount > 0) return 0;
  return 1;
}

// Input can be turned off for one control or for a whole page: the property is looked for on the
// window itself and then on the nearest window that carries a container.
bool VYNUserInputDisabled(HWND window) {
  if (GetPropA(window, kPropDisableUserInput)) return true;
  HWND containerWindow = VYNFindContainerWindow(window);
  return containerWindow && GetPropA(containerWindow, kPropDisableUserInput);
}

int VYNCanReceiveInput(HWND window) {
  return VYNIsWindowResponsive(window) && !VYNUserInputDisabled(window) ? 1 : 0;
}

int VYNIsUserInputEnabled(HWND window) {
  const bool disabled = VYNUserInputDisabled(window);
  if (!disabled && VYNIsWindowResponsive(window)) return 1;
  // A window that is merely busy gets a plain no. Only where the property has disabled input may
  // the page make an exception for the element under the cursor, and only if its container has
  // WB_ALLOWSVYN.
  if (!disabled) return 0;
  ContainerPointer container;
  VYNGetContainerOfWindow(VYNFindContainerWindow(window), &container);
  if (!container.IsSet() || !(container->flags & WB_ALLOWSVYN)) return 0;
  return VYNDeliverEventAtCursor("VYNOnUserInputEnabled", container, window) == VYNACTION_CONTINUE ? 1 : 0;
}

LONG VYNDeliverEventAtCursor(const char* eventName, const ContainerPointer& container, HWND window) {
  POINT point = {};
  GetCursorPos(&point);
  // The event is raised only while the cursor is over this very window and the window is the
  // browser's page view. An edit or a button, or a key pressed with the mouse elsewhere, gets
  // kPageAnswerNoContainer.
  if (!container.IsSet() || WindowFromPoint(point) != window || !WindowClassIs(window, "Internet Explorer_Server")) {
    return kPageAnswerNoContainer;
  }
  IDispatch* element = GetContainerPageHost()->ElementAtCursor(container, window);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_DISPATCH;
  arg.pdispVal = element;
  LONG answer = VYNDeliverAPCArgs(container->hostWindow, eventName, &arg, 1, nullptr, 0, container);
  // The reference from ElementAtCursor is given back after the event has been delivered, since the
  // argument borrows it without a count of its own.
  if (element) element->Release();
  return answer;
}

int VYNHandleEscapeKey(HWND control) {
  HWND top = VYNGetTopLevelWindow(control);
  if (!top) return 1;
  // A combo box, or a window whose page handles Escape itself, leaves the
  // key to others; any other window of ours takes it (a skinned one is
  // minimized or closed).
  if (WindowClassIs(top, "COMBOBOX") || VYNWindowHasContainer(top)) return 1;
  WindowPointer object;
  VYNGetWindowObject(top, &object);
  if (!object.IsSet()) return 1;
  SkinPointer skin;
  VYNGetWindowParam(top, &skin);
  if (!WindowSkinIsActive(skin)) return 0;
  // Either of the two bits is enough to choose minimizing; a window with neither, such as a plain
  // dialog, is asked to close instead. Both paths let the page answer first.
  if (HasWindowObjectBits(&object->options, WO_ALLOWSMINIMIZE | WO_ALLOWSMAXIMIZE)) {
    VYNMinimizeWindow(top, 1);
  } else {
    VYNCloseWindowWithEvent(top);
  }
  return 0;
}

// Runs each key message through a fixed order: is input enabled, does the page cancel it, does the
// handler use it itself, and last the control's own procedure. The page comes before the default
// button and the tab move, so it can cancel both.
LRESULT VYNControlKeyHandler(HWND window, WNDPROC previous, UINT message, WPARAM wparam, LPARAM lparam,
                             int chain) {
  switch (message) {
    case WM_KEYDOWN:
      if (!VYNIsUserInputEnabled(window)) {
        MessageBeep(MB_ICONASTERISK);
        return 0;
      }
      if (AskKey(window, "VYNOnKeyDown", wparam, lparam) == VYNACTION_CANCEL) return 0;
      // Escape does nothing on the way down; the work is done when its WM_CHAR arrives, which
      // keeps the window from closing twice for one key press.
      if (wparam == VK_ESCAPE) return 1;
      if (WindowClassIs(window, "BUTTON")) InvalidateRect(window, nullptr, FALSE);
      if (wparam == VK_RETURN && PressDefaultButton(window)) return 0;
      if (BehaviorRefusesKey(window, L"onkeydown", wparam)) return 1;
      if (wparam == VK_TAB) MoveTabFocus(window);
      return DefaultProcessing(window, previous, message, wparam, lparam, chain);
    case WM_SYSKEYDOWN:
      if (wparam == VK_TAB) MoveTabFocus(window);
      return DefaultProcessing(window, previous, message, wparam, lparam, chain);
    case WM_KEYUP:
      if (AskKey(window, "VYNOnKeyUp", wparam, lparam) == VYNACTION_CANCEL) return 0;
      if (BehaviorRefusesKey(window, L"onkeyup", wparam)) return 1;
      return DefaultProcessing(window, previous, message, wparam, lparam, chain);
    case WM_CHAR:
    case WM_SYSCHAR:
      if (!VYNIsUserInputEnabled(window)) {
        MessageBeep(MB_ICONASTERISK);
        return 0;
      }
      if (AskKey(window, "VYNOnCharCode", wparam, lparam) == VYNACTION_CANCEL) return 0;
      if (wparam == VK_ESCAPE) return VYNHandleEscapeKey(window);
      // Tab has already moved the focus on WM_KEYDOWN and Enter may have pressed the default
      // button, so their characters are dropped here. A single-line edit would otherwise beep at
      // Enter.
      if (wparam == VK_TAB || (wparam == VK_RETURN && WindowClassIs(window, "EDIT"))) return 0;
      if (GetPropA(window, kPropMenuEditBox)) {
        // Chain is forced to 1 because the edit has to take the character before its text is read.
        // Two bytes are enough to tell an empty box from a filled one, and the parent is then
        // repainted to match.
        LRESULT result = DefaultProcessing(window, previous, message, wparam, lparam, 1);
        char first[2] = {};
        GetWindowTextA(window, first, sizeof(first));
        if (first[0]) {
          SetPropA(window, kPropMenuEditBoxHasData, reinterpret_cast<HANDLE>(1));
        } else {
          RemovePropA(window, kPropMenuEditBoxHasData);
        }
        InvalidateRect(GetParent(window), nullptr, FALSE);
        return result;
      }
      return DefaultProcessing(window, previous, message, wparam, lparam, chain);
    case WM_PASTE:
      if (!VYNIsUserInputEnabled(window)) {
        MessageBeep(MB_ICONASTERISK);
        return 0;
      }
      return DefaultProcessing(window, previous, message, wparam, lparam, chain);
    default:
      return DefaultProcessing(window, previous, message, wparam, lparam, chain);
  }
}

bool VYNPageViewKeyRefused(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const char* name = nullptr;
  switch (message) {
    case WM_KEYDOWN: name = "VYNOnKeyDown"; break;
    case WM_KEYUP: name = "VYNOnKeyUp"; break;
    case WM_CHAR: name = "VYNOnCharCode"; break;
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case WM_PASTE: break;
    default: return false;
  }
  // All six listed messages are stopped while input is disabled, key releases included. The system
  // keys and paste have no event name, so once input is enabled they are never refused.
  if (!VYNIsUserInputEnabled(window)) {
    MessageBeep(MB_ICONASTERISK);
    return true;
  }
  return name && AskKey(window, name, wparam, lparam) == VYNACTION_CANCEL;
}

int VYNWindowSkinMouseState(HWND window, UINT message, WPARAM wparam) {
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  VYNBASESKIN* s = skin.Get();
  // Without an active skin there are no layers to track. The function only updates the skin's
  // state and always answers 0, so the caller still processes the message.
  if (SkinIsInactive(s)) return 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      SKINMouseEvent(s->hotLayer, 6, s);
      break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      SKINMouseEvent(s->hotLayer, 3, s);
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      SKINMouseEvent(s->hotLayer, 4, s);
      break;
    case WM_TIMER:
      if (wparam == kSkinHoverTimerId) SKINMouseEvent(s->hoverLayer, 7, s);
      break;
    case WM_NCHITTEST: {
      POINT cursor = {};
      GetCursorPos(&cursor);
      RECT box = {};
      GetWindowRect(window, &box);
      // The layers are measured from the window's top left corner, frame included, so the screen
      // position is shifted: a cursor at 110,60 over a window at 100,50 is tested as 10,10.
      SKINHitTestLayers(s, cursor.x - box.left, cursor.y - box.top, box.right - box.left, box.bottom - box.top,
                        s->layerCount, TRUE);
      WindowPointer object;
      VYNGetWindowObject(VYNGetTopLevelWindow(window), &object);
      // The tip is taken down only when the layer under the cursor changes. Hit tests arrive with
      // each mouse move, and popping the tip on all of them would keep it from staying up over one
      // layer.
      if (object.IsSet() && object->hoveredLayer != s->hotLayer) {
        if (object->tooltip) SendMessageA(object->tooltip, TTM_POP, 0, 0);
        object->hoveredLayer = s->hotLayer;
      }
      break;
    }
    default:
      break;
  }
  return 0;
}
