// Behaviour windows (see behavior_window.h).
#include "ui/behavior_window.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "runtime/com_pointer.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "runtime/window_search.h"
#include "ui/behavior.h"
#include "ui/behavior_container.h"
#include "ui/behavior_element.h"
#include "ui/behavior_listview.h"
#include "ui/behavior_snap.h"
#include "ui/behavior_treeview.h"
#include "ui/container_window.h"
#include "ui/container_window_child_paint.h"
#include "ui/control_notify.h"
#include "ui/header_members.h"
#include "ui/window_utils.h"

namespace {

// Gives list-view, tree-view, header and container behaviours a native window that follows their
// page element. For the native controls, content-ready makes a host under the rendering window
// with the control inside it, then ties control and behaviour together; later calls measure the
// element and move, show or hide the pair, and detach unties them before destroying. What must
// last between calls is kept as window properties: the behaviour on its control, the procedure the
// host replaced, the mark of a running fill. Focus travels both ways between page and control, and
// a per-thread count keeps one direction from setting off the other.
constexpr char kPropHostPrevious[] = "CVYNBEHAVIOR::HOSTPROC";

// Set while this thread moves the page's focus to a behaviour's element or
// hands a behaviour's window the keyboard for its element: the focus
// messages this causes in behaviour windows are not taken for the keyboard
// arriving by itself.
thread_local int g_movingElementFocus = 0;

// A press in a behaviour's control gives the behaviour's element the focus,
// as a click on a drawn behaviour does: the page's focus events run and the
// element's focus handler hands the keyboard to the control.
void FocusControlElement(HWND host) {
  // The first enabled child with a ready behaviour is taken; where in the host the press fell is
  // not looked at.
  for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    CVYNBehavior* behavior = BehaviorOfWindow(child);
    if (!behavior || !behavior->ready() || !IsWindowEnabled(child)) continue;
    FocusBehaviorElement(child);
    return;
  }
}

// The host passes its controls' notifications on, keeps its control at its
// own size and gives the control's element the focus when it is pressed.
LRESULT CALLBACK ControlHostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Read before the branches, because WM_NCDESTROY removes the property and the message must still
  // reach the replaced procedure at the end.
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropA(window, kPropHostPrevious));
  // The press itself goes to the control; the host learns of it only through WM_PARENTNOTIFY,
  // whose low word names the button message. The notification then goes on to the replaced
  // procedure.
  if (message == WM_PARENTNOTIFY && (LOWORD(wparam) == WM_LBUTTONDOWN || LOWORD(wparam) == WM_RBUTTONDOWN)) {
    FocusControlElement(window);
  } else if (message == WM_NOTIFY && lparam) {
    // Stays 0 unless the handler sets it: then its answer is final and goes back to the control. A
    // value other than 0 sends the notification on to the replaced procedure.
    LONG passOn = 0;
    LRESULT answer = ControlNotifyHandler(reinterpret_cast<NMHDR*>(lparam), &passOn, window);
    if (!passOn) return answer;
  } else if (message == WM_SIZE) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      // The related scroll window shares the host with the control and must not be stretched over
      // it.
      if (GetDlgCtrlID(child) == kRelatedScrollId) continue;
      SetWindowPos(child, nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
  } else if (message == WM_DRAWITEM && lparam &&
             HeaderDrawOwnerItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))) {
    // The header behaviour's columns are owner drawn.
    return TRUE;
  } else if (message == WM_ERASEBKGND) {
    // Claiming the background as erased keeps the static from filling the area its control covers,
    // which would flicker on each resize.
    return 1;
  } else if (message == WM_NCDESTROY) {
    // Window properties have to be taken off before the window is gone, and this is its last
    // message.
    RemovePropA(window, kPropHostPrevious);
    RemovePropA(window, kPropBehaviorRefContainer);
    RemovePropA(window, kPropPaintingDefault);
    if (previous) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  // The replaced procedure is still unknown for a message that arrives between the subclassing and
  // the storing of the property in CreateControlHostWindow; the default procedure takes it.
  return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                  : DefWindowProcA(window, message, wparam, lparam);
}


// Answers true only for a style value that is a string. The output is emptied first, so a caller
// that reuses one string for several styles never sees the text of the one before.
bool CurrentStyleValue(IDispatch* element, const wchar_t* name, std::wstring* out) {
  out->clear();
  VARIANT style;
  VariantInit(&style);
  bool found = false;
  if (SUCCEEDED(DispatchGetProperty(element, L"currentStyle", &style)) && V_VT(&style) == VT_DISPATCH &&
      V_DISPATCH(&style)) {
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(DispatchGetProperty(V_DISPATCH(&style), name, &value)) && V_VT(&value) == VT_BSTR &&
        V_BSTR(&value)) {
      // At most 128 characters, as the style reader keeps them.
      *out = std::wstring(V_BSTR(&value)).substr(0, 128);
      found = true;
    }
    VariantClear(&value);
  }
  // The style object was used through this variant without a reference of its own, so the variant
  // is cleared only after the value has been read.
  VariantClear(&style);
  return found;
}

// The caller owns the returned reference. Null stands alike for a failed read, a value that is no
// object and a null object, as at the top of a parentElement chain.
IDispatch* ObjectProperty(IDispatch* object, const wchar_t* name) {
  VARIANT value;
  VariantInit(&value);
  IDispatch* answer = nullptr;
  if (SUCCEEDED(DispatchGetProperty(object, name, &value)) && V_VT(&value) == VT_DISPATCH && V_DISPATCH(&value)) {
    answer = V_DISPATCH(&value);
    // Taken before VariantClear drops the variant's own reference, which may be the last one.
    answer->AddRef();
  }
  VariantClear(&value);
  return answer;
}

LONG NumberProperty(IDispatch* object, const wchar_t* name, bool* found) {
  VARIANT value;
  VariantInit(&value);
  LONG answer = 0;
  // An empty value is turned away before the conversion, since VariantChangeType would make it 0
  // and a missing property would pass for a number.
  bool ok = SUCCEEDED(DispatchGetProperty(object, name, &value)) && V_VT(&value) != VT_EMPTY &&
            V_VT(&value) != VT_NULL;
  if (ok) {
    VARIANT converted;
    VariantInit(&converted);
    // Text that reads as a number counts too: "12" gives 12, while "auto" fails and leaves the
    // answer 0 with found false.
    ok = SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_I4));
    if (ok) answer = V_I4(&converted);
  }
  VariantClear(&value);
  if (found) *found = ok;
  return answer;
}

bool HasChildWithId(HWND window, int id) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return true;
  }
  return false;
}

HWND HeaderCreate(CVYNBehavior* behavior, HWND host) {
  static const wchar_t* const kEvents[] = {L"onbegintrack", L"ontrack", L"onendtrack", L"oncolumnclick",
                                           L"oncolumndblclick"};
  behavior->RegisterSiteEvent(L"oncontextmenu", 1);
  for (const wchar_t* name : kEvents) behavior->RegisterSiteEvent(name, 0);
  InitCommonControls();
  // Made without a size and without WS_VISIBLE; placing and showing wait for document-ready.
  HWND header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | HDS_HOTTRACK |
                                HDS_FULLDRAG, 0, 0, 0, 0, host, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!header) return nullptr;
  BehaviorScriptObject* inner = HeaderBehaviorObject(header);
  behavior->SetInnerObject(inner);
  // Gives up this function's own reference now that the behaviour has been handed the object.
  inner->Release();
  // Drawn by the container as a list's header is: in the colours of its
  // skin, with the column under the pointer hot and the pressed one down.
  SubclassChildWindows(header, 0);
  EnumChildWindows(header, SubclassChildWindows, 0);
  ComPointer<IDispatch> element(behavior->Element());
  behavior->ReadHeaderStyles(element.Get(), header);
  return header;
}

}  // namespace

CVYNBehavior* BehaviorOfWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  // The property is a bare pointer stored without a reference, so it is checked against the known
  // records before use. The caller gets no reference either and must add one before running page
  // code, as FocusBehaviorElement does.
  auto* behavior = static_cast<CVYNBehavior*>(GetPropA(window, kPropBehavior));
  return IsBehaviorRecord(behavior) ? behavior : nullptr;
}

bool FocusBehaviorElement(HWND window) {
  // A raised count means this thread is moving the focus itself; going on would send it round
  // between element and control.
  if (g_movingElementFocus) return false;
  CVYNBehavior* behavior = BehaviorOfWindow(window);
  if (!behavior || !behavior->ready() || !IsWindowEnabled(window)) return false;
  // Focusing the element runs page script, which may let go of the behaviour; this reference keeps
  // it until the end.
  behavior->AddRef();
  ComPointer<IDispatch> element(behavior->Element());
  // Noted before the element is asked, because afterwards the page's document may hold the
  // keyboard.
  HWND keyboard = GetFocus();
  // A count and not a flag, so that a nested move ending first does not lift the guard of the
  // outer one.
  ++g_movingElementFocus;
  const bool asked = element && FocusElementIfSelectable(element.Get());
  --g_movingElementFocus;
  // The page may take the keyboard for its document: when the behaviour's
  // window (or a window inside it) had it, it gets it back unless a focus
  // handler moved it elsewhere than the page.
  const bool hadKeyboard = keyboard && (keyboard == window || IsChild(window, keyboard));
  // The old focus window is tested afresh, since page script ran in between and may have
  // destroyed, disabled or hidden it.
  if (asked && hadKeyboard && GetFocus() != keyboard && IsWindow(keyboard) && IsWindowEnabled(keyboard) &&
      IsWindowVisible(keyboard)) {
    HWND now = GetFocus();
    char className[64] = {};
    if (now) GetClassNameA(now, className, sizeof(className));
    // A handler that moved the keyboard to, say, an edit control leaves another class name here,
    // and its choice stands.
    if (!now || lstrcmpiA(className, "Internet Explorer_Server") == 0) {
      ++g_movingElementFocus;
      SetFocus(keyboard);
      --g_movingElementFocus;
    }
  }
  behavior->Release();
  return asked;
}

void BehaviorControlGotFocus(HWND control) {
  // By the time this runs the keyboard may have moved on; only a control that still holds it pulls
  // the page's focus along.
  if (GetFocus() == control && !VYNGetWindowParamRecord(control)) FocusBehaviorElement(control);
}

void BehaviorWindowTakeKeyboard(HWND window) {
  if (!window) return;
  // SetFocus delivers WM_SETFOCUS before it returns, so a BehaviorControlGotFocus call made from
  // it meets the raised count and does nothing.
  ++g_movingElementFocus;
  SetFocusSelectAll(window);
  --g_movingElementFocus;
}

int VYNSetBehaviorWindow(HWND window, CVYNBehavior* behavior) {
  if (!window) return 0;
  if (!behavior) return RemovePropA(window, kPropBehavior) ? 1 : 0;
  // Binding the same behaviour a second time is refused as well and answers 0.
  if (GetPropA(window, kPropBehavior)) return 0;
  return SetPropA(window, kPropBehavior, behavior) ? 1 : 0;
}

HWND FindRenderingWindow(HWND window) {
  return FindDescendantWindowByClass(window, "Internet Explorer_Server");
}

HWND CreateControlHostWindow(HWND parent) {
  if (!parent) return nullptr;
  HWND host = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlHostId)),
                              GetModuleHandleA(nullptr), nullptr);
  if (!host) return nullptr;
  SetWindowTextA(host, "");
  // PlaceBehaviorWindow, ShowBehaviorWindow and BehaviorWindowDetach know a host by this property
  // and then act on it along with, or in place of, its control.
  SetPropA(host, kPropBehaviorRefContainer, reinterpret_cast<HANDLE>(1));
  SetPropA(host, kPropPaintingDefault, reinterpret_cast<HANDLE>(1));
  SetPropA(host, kPropHostPrevious,
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlHostProc))));
  return host;
}

bool IsElementVisible(IDispatch* element) {
  if (!element) return false;
  std::wstring text;
  // A style that cannot be read hides nothing: an element without currentStyle counts as visible.
  if (CurrentStyleValue(element, L"visibility", &text) && _wcsicmp(text.c_str(), L"hidden") == 0) return false;
  if (CurrentStyleValue(element, L"display", &text) && _wcsicmp(text.c_str(), L"none") == 0) return false;
  return true;
}

bool IsElementShown(IDispatch* element) {
  if (!element) return false;
  ComPointer<IDispatch> current(element);
  // The smart pointer releases what it holds, so the borrowed argument needs a reference for it to
  // give back.
  element->AddRef();
  // A bounded climb: a page cannot make the chain loop forever.
  for (int depth = 0; current && depth < 4096; ++depth) {
    if (!IsElementVisible(current.Get())) return false;
    current.Assign(ObjectProperty(current.Get(), L"parentElement"));
  }
  // Reached at the top of the chain, or after 4096 elements of which none was hidden.
  return true;
}

bool GetElementPageRect(IDispatch* element, RECT* out) {
  if (!element || !out) return false;
  bool found = false;
  // The value itself is not used; reading it only tells an element with a size from an object that
  // has none.
  NumberProperty(element, L"clientWidth", &found);
  ElementGeometry geometry;
  // The output is written on success alone. With x 125 and width 183 the right edge becomes 308.
  if (!found || !GetElementGeometry(element, &geometry)) return false;
  *out = {geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height};
  return true;
}

int PlaceBehaviorWindow(IDispatch* element, HWND window, bool force) {
  if (!element || !window || !IsWindow(window)) return 0;
  if (!force && !IsElementShown(element)) return 0;
  HWND parent = GetParent(window);
  bool viaHost = parent && GetPropA(parent, kPropBehaviorRefContainer);
  // Within a host the control stays at the host's origin, so the host is what moves over the
  // element.
  HWND moved = viaHost ? parent : window;
  RECT target;
  if (!GetElementPageRect(element, &target)) return 0;
  HWND frame = GetParent(moved);
  if (!frame) return 0;
  RECT current;
  GetWindowRect(moved, &current);
  // GetWindowRect answers in screen coordinates; mapped to the parent's client area they can be
  // compared with the element's rectangle.
  MapWindowPoints(HWND_DESKTOP, frame, reinterpret_cast<POINT*>(&current), 2);
  LONG width = target.right - target.left, height = target.bottom - target.top;
  bool moveChanged = current.left != target.left || current.top != target.top;
  bool sizeChanged = current.right - current.left != width || current.bottom - current.top != height;
  UINT flags = SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  if (moveChanged || sizeChanged) {
    // Only what differs is changed: an element that scrolled by 10 pixels at the same size moves
    // its window without a WM_SIZE. When nothing differs the call is left out altogether.
    if (!sizeChanged) flags |= SWP_NOSIZE;
    if (!moveChanged) flags |= SWP_NOMOVE;
    SetWindowPosExt(flags, moved, nullptr, target.left, target.top, width, height);
  }
  if (viaHost) {
    if (HasChildWithId(moved, kRelatedScrollId)) {
      // With a related scroll window in the host the two share the space, so the control is told
      // to arrange them instead of being stretched over the whole host.
      SendMessageA(window, CMSG_WINDOWADJUSTRELATEDSCROLL, 0, 0);
    } else {
      // Done even when the host did not change, so a control out of step with its host is brought
      // back to full size.
      RECT client;
      GetClientRect(moved, &client);
      SetWindowPosExt(SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING, window, nullptr, 0, 0,
                      client.right, client.bottom);
    }
  }
  return 1;
}

int ShowBehaviorWindow(bool show, HWND window) {
  if (!window || !IsWindow(window)) return 0;
  HWND parent = GetParent(window);
  bool viaHost = parent && GetPropA(parent, kPropBehaviorRefContainer);
  if (parent && HasChildWithId(parent, kRelatedScrollId)) {
    // Sent before the visibility changes, with 1 for showing and 0 for hiding.
    SendMessageA(window, CMSG_WINDOWADJUSTRELATEDSCROLL, show ? 1 : 0, 0);
  }
  // A window shown (again) comes to the top of its siblings.
  if (show) {
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;
    // Old pixels must not be copied for a transparent window, because what lies behind it shows
    // through and has to be drawn anew.
    if (GetPropA(window, kPropTransparent)) flags |= SWP_NOCOPYBITS;
    SetWindowPosExt(flags, window, HWND_TOP, 0, 0, 0, 0);
    // The control was shown first, so the host appears with it already in place.
    if (viaHost) SetWindowPosExt(flags, parent, HWND_TOP, 0, 0, 0, 0);
  } else {
    // Hiding the host first takes the control off the screen with it.
    if (viaHost) SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW, parent, HWND_TOP, 0, 0, 0, 0);
    SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW, window, HWND_TOP, 0, 0, 0, 0);
  }
  return 1;
}

int SetPaintDisabled(HWND window, bool flag) {
  if (!window || !IsWindow(window)) return 0;
  if (flag) {
    SetPropA(window, kPropPaintDisabled, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropA(window, kPropPaintDisabled);
    InvalidateRect(window, nullptr, TRUE);
  }
  return 1;
}

void BehaviorWindowContentReady(CVYNBehavior* behavior) {
  // A behaviour that already has a window keeps it, so a repeated content-ready does not make a
  // second one.
  if (!behavior || behavior->window()) return;
  LONG kind = behavior->kind();
  if (kind != kKindListView && kind != kKindTreeView && kind != kKindHeader && kind != kKindContainer) return;
  if (kind == kKindContainer) {
    ContainerBehaviorContentReady(behavior);
    return;
  }
  const ContainerPointer& container = behavior->container();
  HWND page = container.IsSet() ? FindRenderingWindow(container->hostWindow) : nullptr;
  // Without a rendering window nothing is made, and the behaviour stays without a window.
  if (!page) return;
  HWND host = CreateControlHostWindow(page);
  if (!host) return;
  HWND control = nullptr;
  if (kind == kKindListView) control = ListViewBehaviorCreate(behavior, host);
  if (kind == kKindTreeView) control = TreeViewBehaviorCreate(behavior, host);
  if (kind == kKindHeader) control = HeaderCreate(behavior, host);
  if (!control) {
    // The host would otherwise stay behind empty, with no behaviour to destroy it.
    DestroyWindow(host);
    return;
  }
  // The link is made in both directions only once the control exists; until then BehaviorOfWindow
  // answers null for notifications sent during its creation.
  behavior->SetWindow(control);
  VYNSetBehaviorWindow(control, behavior);
}

void SyncBehaviorWindow(CVYNBehavior* behavior) {
  if (!behavior || !behavior->window()) return;
  ComPointer<IDispatch> element(behavior->Element());
  if (!element) return;
  bool shown = IsElementShown(element.Get());
  // Placed before it is shown, so it does not appear at its old spot first. Forced, because the
  // visibility was tested just above; a hidden element's window is not moved.
  if (shown) PlaceBehaviorWindow(element.Get(), behavior->window(), true);
  ShowBehaviorWindow(shown, behavior->window());
}

void BehaviorWindowDocumentReady(CVYNBehavior* behavior) {
  if (!behavior || !behavior->window()) return;
  if (behavior->kind() == kKindContainer) {
    ContainerBehaviorDocumentReady(behavior);
    return;
  }
  SyncBehaviorWindow(behavior);
}

void BehaviorWindowOnMove(CVYNBehavior* behavior) {
  if (!behavior || !behavior->window()) return;
  ComPointer<IDispatch> element(behavior->Element());
  // Only moves the window: showing and hiding are left to SyncBehaviorWindow.
  if (element && IsElementShown(element.Get())) PlaceBehaviorWindow(element.Get(), behavior->window(), false);
}

void BehaviorWindowDetach(CVYNBehavior* behavior) {
  if (!behavior) return;
  HWND window = behavior->window();
  // Dropped before the window goes, so the behaviour no longer leads script to a control about to
  // be destroyed.
  behavior->SetInnerObject(nullptr);
  if (behavior->kind() == kKindContainer) {
    ContainerBehaviorDetach(behavior);
    return;
  }
  if (!window) return;
  // Cleared before the destruction, so calls arriving during it find a behaviour without a window
  // and return early.
  behavior->SetWindow(nullptr);
  // The page may have destroyed its child windows already; then there is nothing left to empty or
  // unbind.
  if (!IsWindow(window)) return;
  // Items go with their records while the control can still name them.
  if (behavior->kind() == kKindListView) ListViewBehaviorDestroy(window);
  if (behavior->kind() == kKindTreeView) TreeViewBehaviorDestroy(window);
  // Unbound first, so messages sent while the window is being destroyed find no behaviour.
  VYNSetBehaviorWindow(window, nullptr);
  HWND parent = GetParent(window);
  // Destroying the host takes its control along.
  DestroyBehaviorWindow(parent && GetPropA(parent, kPropBehaviorRefContainer) ? parent : window);
}

void DestroyBehaviorWindow(HWND window) {
  if (!window || !IsWindow(window)) return;
  // A window of another thread is destroyed by its own thread.
  if (OnWindowThread(window)) {
    DestroyWindow(window);
  } else {
    // DestroyWindow fails for another thread's window. The request is posted, not sent, so this
    // thread does not wait for the other.
    static const UINT destroy = RegisterWindowMessageA("CMSG_DESTROYWND");
    PostMessageA(window, destroy, 0, 0);
  }
}

namespace {

constexpr char kPropFilling[] = "CVYNBEHAVIOR::FILLING";

// A registered message has a number of its own, so it cannot collide with the control's own
// messages.
UINT FillEndMessage() {
  static const UINT message = RegisterWindowMessageA("CMSG_ENDCONTROLFILL");
  return message;
}

}  // namespace

void BeginControlFill(HWND control) {
  // The mark makes later calls return at once: a thousand added items post one end message, not a
  // thousand.
  if (!control || !IsWindow(control) || GetPropA(control, kPropFilling)) return;
  SetPropA(control, kPropFilling, reinterpret_cast<HANDLE>(1));
  SendMessageA(control, WM_SETREDRAW, FALSE, 0);
  // Without the posted message nothing might switch drawing on again, so a failed post ends the
  // fill here.
  if (!PostMessageA(control, FillEndMessage(), 0, 0)) EndControlFill(control);
}

void EndControlFill(HWND control) {
  // A fill can be ended early by a member; the posted message then finds no mark and changes
  // nothing.
  if (!control || !IsWindow(control) || !GetPropA(control, kPropFilling)) return;
  RemovePropA(control, kPropFilling);
  SendMessageA(control, WM_SETREDRAW, TRUE, 0);
  // Switching redraw on does not itself draw what was added meanwhile, so the whole control is
  // invalidated.
  InvalidateRect(control, nullptr, TRUE);
}

bool HandleControlFillMessage(HWND control, UINT message) {
  if (message == WM_NCDESTROY) RemovePropA(control, kPropFilling);
  // Registration answers 0 when it fails, and WM_NULL is also 0; the first test keeps the two from
  // matching. WM_NCDESTROY gets false here, so the control's procedure still handles it.
  if (message == 0 || message != FillEndMessage()) return false;
  EndControlFill(control);
  return true;
}
