// The windows area of the VYNCC object.
#include "script/area_windows.h"

#include <shobjidl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/file_ext.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/scoped_handle.h"
#include "runtime/charset.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "script/class_mirel.h"
#include "script/class_support.h"
#include "script/page_call.h"
#include "script/script_args.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/skin.h"
#include "ui/skin_image.h"
#include "ui/splash_moves.h"
#include "ui/window_cursor.h"
#include "ui/window_lists.h"
#include "ui/window_operations.h"
#include "ui/window_show.h"

namespace {

// Strips blanks from both ends and keeps those inside: for "  a b " first is 2 and last is 4, so
// three characters, "a b", remain. Text that is blank throughout comes back empty; the early
// return is needed because substr would throw for a start of npos.
std::string TrimmedWindowText(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Window-state bits of VYNGetWindowState.
constexpr LONG kStateMaximized = 0x1;
// These values are joined with OR in GetWindowState, so each must keep a bit of its own. A
// maximized window that is also visible and enabled, but neither active nor in the foreground,
// answers 0x1 | 0x200 | 0x400 = 0x601.
constexpr LONG kStateMinimized = 0x2;
constexpr LONG kStateTopmost = 0x20;
constexpr LONG kStateForeground = 0x40;
constexpr LONG kStateActive = 0x80;
constexpr LONG kStateFocus = 0x100;
constexpr LONG kStateVisible = 0x200;
constexpr LONG kStateEnabled = 0x400;

constexpr char kPropInternalOpener[] = "WEBB_INTERNALOPENER";
// StateSet and MirelClass answer these two numbers before the member table is searched, since the
// former is a property and the latter has its own error for a wrong call kind. Their table rows
// carry no handler, so a number must match in both places.
constexpr DISPID kStateSetMember = 20013;
constexpr DISPID kMirelClassMember = 20105;

// The container's own window comes first and hostWindow stands in only while there is none. The
// handle is checked with IsWindow because a container record can outlive its window; callers treat
// null as "no usable container".
HWND ContainerWindowOf(const ContainerPointer& container) {
  if (!container.IsSet()) return nullptr;
  HWND window = container->window ? container->window : container->hostWindow;
  return window && IsWindow(window) ? window : nullptr;
}

// The main container of a window's own window object.
bool MainContainerOfWindow(HWND window, ContainerPointer* out) {
  // Leaves out untouched when it answers false, so callers pass a fresh pointer and look at the
  // return value before using it.
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet() || !object->container.IsSet()) return false;
  out->Assign(object->container);
  return true;
}

// Answers [0, main container of the window's object] when there is one.
void AnswerMainContainerOf(SystemAreaCall* call, HWND window) {
  // Succeed is called only once a container is in hand. Every earlier return leaves the call with
  // the status it came in with, which is how the page learns that nothing was found.
  ContainerPointer found;
  if (!window || !MainContainerOfWindow(window, &found)) return;
  call->Succeed();
  VYNAddContainerResult(call, found);
}


// For number members whose first argument is the container: the window
// object of its top-level window (the status stays 2 without one).
bool NumberTargetObject(SystemAreaCall* call, WindowPointer* out) {
  // Set before anything can fail, so a call without a usable container still answers a plain
  // number and not a list.
  call->answersList = false;
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  VYNContainerWindowObject(container, out);
  return out->IsSet();
}

// [0, the main container of each live window].
void AnswerMainContainers(SystemAreaCall* call, const std::vector<HWND>& windows) {
  // The call succeeds before the loop, so no windows at all still gives a valid [0]. The handles
  // come from snapshots taken under a list lock that has since been released; a window may have
  // closed in between, hence the IsWindow test on each one.
  call->Succeed();
  for (HWND window : windows) {
    ContainerPointer main;
    if (window && IsWindow(window) && MainContainerOfWindow(window, &main)) VYNAddContainerResult(call, main);
  }
}

// The number status of a member that needs the container's top window.
HWND WindowNumberTarget(SystemAreaCall* call, UINT position) {
  // As in NumberTargetObject, the number form is chosen before the lookup can fail. Here an
  // omitted argument means the calling page's own window, so members using this helper can be
  // called without naming a container.
  call->answersList = false;
  ContainerPointer container;
  VYNArgContainerOrCaller(call, position, &container);
  return VYNContainerTopWindow(container);
}

// --- Creating, closing, waiting, finding ----------------------------------

void NewWindow(SystemAreaCall* call) {
  // An argument that is no container leaves parent empty and the creation goes ahead with it. The
  // caller is looked up separately further down, because the page that asks and the window that is
  // to own the new one may differ.
  ContainerPointer parent;
  VYNContainerFromVariant(call->Arg(0), &parent);
  char* resolved = VariantToResolvedPath(call->Arg(1), 0, FALSE);
  std::string address = resolved ? resolved : "";
  // The resolved path is a heap string that this function must free. It is copied into a
  // std::string first, so the early returns below have nothing of it left to release.
  MemFree(resolved);
  address = TrimmedWindowText(address);
  std::string title = VYNExpandedText(call, 2, true);
  RECT rect = {call->Int(3), call->Int(4), call->Int(5), call->Int(6)};
  (void)call->Int(7);  // read and not used
  // Stays null when the argument is absent, which keeps "no argument" apart from an empty value.
  // The value is stored in a form of its own because the page's VARIANT belongs to the running
  // call, while the window may need its argument later.
  StoredVariant* windowArgument = nullptr;
  if (const VARIANT* value = call->Arg(8)) windowArgument = StoredVariant::Create(*value);
  std::string name = VYNExpandedText(call, 9, true);
  std::string skinClass = call->Text(10);
  // The page's flags are taken as given and these two bits are added to them, so a page cannot
  // create a window through this member without them.
  DWORD flags = static_cast<DWORD>(call->Int(11)) | WB_ALLOWSVYN | WB_SIZERELATIVETOCONTAINER;
  std::string relationWords = call->Text(12);
  DWORD relation = relationWords.empty() ? 0 : ParseWindowRelationFlags(relationWords.c_str());
  ContainerPointer caller;
  VYNCallerContainer(call->object, &caller);
  // The parent's window becomes the owner of the new one; the caller stays
  // the page that asked (it hears of the new container, and "callerfriend"
  // links it).
  HWND window = nullptr;
  LONG code = VYNIBCCreate(skinClass.empty() ? nullptr : skinClass.c_str(), title.c_str(),
                           address.c_str(), &rect, windowArgument, name.c_str(), flags, relation,
                           &window, parent, caller, parent);
  // Without a window there is nothing to put in the list, so the call ends with its initial status
  // and the creation code is not passed on.
  if (!window) return;
  WindowPointer object;
  VYNGetTopLevelWindowParam(window, &object);
  if (!object.IsSet()) return;
  // An exclusive window that already existed is only handed out again, so the modal state of its
  // owner is not entered a second time. For a newly made window it is entered here, before the
  // page gets the container.
  if (code != kCreateExclusiveExisted) VYNEnterOwnerModalState(object->window);
  // Fail serves to place the creation code in the answer, whatever it is: the page gets the code
  // first and the container after it, and so can tell a new window from an existing exclusive one.
  call->Fail(code);
  VYNAddContainerResult(call, object->container);
}

// Stores the page's close value, then asks the window to close by a posted message. A status of no
// error therefore means that the request was queued; the window is still there when this returns.
// WaitWindowToClose is the counterpart that waits for the end and hands out the stored value.
void CloseWindowMember(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  if (!VYNContainerFromVariant(call->Arg(0), &container)) return;
  {
    // WaitWindowToClose reads closeValue under the same lock, possibly for another page, so
    // replacing the pointer and deleting the old value must be one step to a reader. The container
    // owns the stored copy. A missing second argument clears it, and the new value stays stored
    // even if the close is denied below.
    SectionLock lock(ContainerLock());
    StoredVariant* previous = container->closeValue;
    container->closeValue = call->Arg(1) ? StoredVariant::Create(*call->Arg(1)) : nullptr;
    if (previous) StoredVariant::Delete(previous);
  }
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  if (!object.IsSet()) return;
  LONG options = call->Int(2);
  // Option bit 1 forces the close: it lifts the denial before the test below and then marks the
  // window as closed by force. It leaves closeDisableCount as it was, so a later
  // ChangeCloseDisable that finds the count above 0 sets the denial again.
  if (options & 1) ClearWindowObjectBits(&object->options, WO_DENYCLOSE);
  if (HasWindowObjectBits(&object->options, WO_DENYCLOSE)) {
    call->status = kStatusNotApplicable;
    return;
  }
  if (options & 1) SetWindowObjectBits(&object->attributes, WA_CLOSEDBYFORCE);
  PostMessageA(object->window, CMSG_CLOSEWINDOW, 0, 0);
  call->status = kStatusNoError;
}

void WaitWindowToClose(SystemAreaCall* call) {
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  if (!object.IsSet()) return;
  // Keeps the container record alive through the wait. The close value is stored in that record
  // and is read after the window and its object may be gone.
  ContainerPointer main(object->container);
  HWND window = object->window;
  // A copy of the alive event: the window closes its own at destruction,
  // possibly while this wait still runs.
  HANDLE alive = nullptr;
  // A window without the event property, or a failed duplication, leaves alive null: the wait is
  // then skipped and the value is answered at once.
  HANDLE own = GetPropA(window, kPropAliveEvent);
  if (own) DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &alive, 0, FALSE,
                           DUPLICATE_SAME_ACCESS);
  // The reference to the window object is dropped before the wait, so that this call does not hold
  // the object for as long as the window stays open. Only the container and the copied event are
  // needed from here on.
  object.Release();
  if (alive) {
    ScopedHandle held(alive);
    HANDLE waited = alive;
    // The wait has no time limit but wakes on input, so that the waiting thread can go on handling
    // its windows. The window to be closed may belong to this very thread and could not be
    // destroyed if the thread simply blocked.
    WaitForSingleObjectExt(kWaitWakeOnInput, &waited, INFINITE, call->ContainerWindow());
  }
  call->Succeed();
  VARIANT value;
  // Starts as VT_EMPTY, so a window closed without a value still adds an entry and the list keeps
  // its two-item form. VariantClear below frees this function's own copy.
  VariantInit(&value);
  if (main.IsSet()) {
    SectionLock lock(ContainerLock());
    if (main->closeValue) StoredVariant::Get(&value, main->closeValue);
  }
  JSArrayAppendVariant(&call->list, &value);
  VariantClear(&value);
}

void SimulateModal(SystemAreaCall* call) {
  WindowPointer object;
  if (!NumberTargetObject(call, &object)) return;
  VYNUpdateModalState(object->window, static_cast<DWORD>(call->Int(1)), object);
  call->status = kStatusNoError;
}

// Answers no error only if the argument is a container object whose window still exists and still
// belongs to it; VYNContainerFromVariant makes all of these checks.
void ValidateWindow(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  if (VYNContainerFromVariant(call->Arg(0), &container)) call->status = kStatusNoError;
}

// Finding: from the container's own window one step to another window,
// whose top-level window's main container is the answer.
void AnswerFoundWindow(SystemAreaCall* call, HWND (*step)(HWND own)) {
  // The finding members differ only in the step they pass. The step gets a live window and may
  // answer null; its result is then raised to the top-level window, so a step may also return a
  // child window.
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  HWND own = ContainerWindowOf(container);
  HWND found = own ? step(own) : nullptr;
  AnswerMainContainerOf(call, found ? VYNGetTopLevelWindow(found) : nullptr);
}
HWND Itself(HWND own) { return own; }
// The owner is a property of the top-level window, so the container's window is raised to its top
// before the owner is asked for. A window without an owner gives null and the call finds nothing.
HWND OwnerOfTopWindow(HWND own) {
  HWND top = VYNGetTopLevelWindow(own);
  return top ? VYNGetOwnerWindow(top) : nullptr;
}

void GetWindowMember(SystemAreaCall* call) { AnswerFoundWindow(call, Itself); }
void GetTopWindow(SystemAreaCall* call) { AnswerFoundWindow(call, VYNGetTopContainerWindow); }
void GetParentWindow(SystemAreaCall* call) { AnswerFoundWindow(call, OwnerOfTopWindow); }
void GetBaseWindow(SystemAreaCall* call) { AnswerFoundWindow(call, VYNGetContainerHostWindow); }

void GetMainWindow(SystemAreaCall* call) {
  HWND main = GetMainContainerWindow();
  if (main && IsWindow(main)) VYNAnswerContainerOfWindow(call, main);
}

void GetFocusMember(SystemAreaCall* call) {
  // GetFocus sees only the calling thread's input queue. When another thread's window or another
  // program has the focus it gives null, and the member answers nothing.
  HWND focus = GetFocus();
  VYNAnswerContainerOfWindow(call, focus ? VYNFindContainerWindow(focus) : nullptr);
}

void EnumTopLevelWindows(SystemAreaCall* call) { VYNAnswerTopLevelContainers(call); }

// Each exclusive window is answered by its container object (the registry's
// keys hold window handles, which pages are not given).
void EnumExclusiveWindows(SystemAreaCall* call) {
  KeyedList* list = ExclusiveWindowRegistry();
  std::vector<HWND> windows;
  {
    KeyedListLock lock(list);
    for (LONG i = 0; i < list->Count(); ++i) {
      const char* key = static_cast<const char*>(list->GetAt(i, false));
      // The handle is the decimal number after the last '[' of a key. The search runs from the end
      // because the part before it may itself contain that character; strtol stops at the first
      // character that is no digit, so whatever closes the number does no harm. Keys without a
      // bracket are skipped.
      const char* last = key ? strrchr(key, '[') : nullptr;
      if (last) windows.push_back(reinterpret_cast<HWND>(static_cast<intptr_t>(strtol(last + 1, nullptr, 10))));
    }
  }
  AnswerMainContainers(call, windows);
}

void GetWindowOpenerType(SystemAreaCall* call) {
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  call->Succeed();
  // The mere presence of the property decides; its value is not read any further.
  call->AddText(GetPropA(top, kPropInternalOpener) ? "DHTML" : "VYN");
}

// For a top-level window GWLP_HWNDPARENT sets the owner, not a parent in the child-window sense. A
// second argument that is no live container gives a null owner, which detaches the window from the
// one it had.
void SetWindowParent(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  ContainerPointer ownerContainer;
  VYNContainerFromVariant(call->Arg(1), &ownerContainer);
  HWND owner = VYNContainerTopWindow(ownerContainer);
  SetLastError(0);
  LONG_PTR previous = SetWindowLongPtrA(top, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  WindowPointer object;
  VYNGetWindowObject(top, &object);
  // The window object keeps its own copy of the owner, which has to follow the system's value, or
  // code reading the object would go on using the former owner.
  if (object.IsSet()) object->owner = owner;
  if (!previous) return;
  SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, top, nullptr, 0, 0, 0, 0);
  call->status = kStatusNoError;
}

// --- Showing, state, position, motion ------------------------------------

bool HasStyleWord(const std::string& text, const char* word) {
  return !text.empty() && StrFindToken(text.c_str(), word, 1) != nullptr;
}

// The argument count decides the layout. One to three arguments are show, container, options; with
// four an activate flag comes first and the rest move up by one. So (true, page, "center") has
// first = 0 and reads its options at 2, while (false, true, page, "center") has first = 1 and
// reads them at 3. Without the flag the window is activated.
void ShowWindowMember(SystemAreaCall* call) {
  call->answersList = false;
  UINT count = call->Count();
  bool activate = true;
  UINT first = 0;
  if (count == 4) {
    activate = call->Bool(0);
    first = 1;
  }
  bool show = call->Bool(first);
  std::string options = count >= 3 ? call->Text(first + 2) : std::string();
  ContainerPointer container;
  // Only a call with the show flag alone means the caller's own window. Once a container argument
  // is given it must be valid; a bad one does not fall back to the caller.
  if (count >= 2) {
    VYNContainerFromVariant(call->Arg(first + 1), &container);
  } else {
    VYNCallerContainer(call->object, &container);
  }
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  if (show) {
    // With one of these words the window goes to VYNCenterWindow in place of ShowWindowExt, and
    // the activate flag is not consulted.
    if (HasStyleWord(options, "center") || HasStyleWord(options, "auto")) {
      VYNCenterWindow(top, 0);
    } else {
      ShowWindowExt(activate ? SW_SHOW : SW_SHOWNA, top);
    }
  } else {
    WindowPointer object;
    VYNGetWindowObject(top, &object);
    if (object.IsSet()) {
      KeyedList* followers = object->lists[kWindowListShowFollowers]->List();
      // Follower handles are copied under the list lock and hidden after it is released. Hiding a
      // window sends messages, and a handler that needs this list from another thread must not
      // find it held.
      std::vector<HWND> hidden;
      {
        KeyedListLock lock(followers);
        for (LONG i = 0; i < followers->Count(); ++i) {
          hidden.push_back(static_cast<HWND>(followers->GetAt(i, false)));
        }
      }
      for (HWND follower : hidden) VYNHideWindow(follower);
    }
    VYNHideWindow(top);
  }
  call->status = kStatusNoError;
}

// Shared body of the four size members. Table handlers receive just the call, so each thin wrapper
// below supplies its own member number. A window without an active skin answers "not applicable",
// as opposed to the initial status for a container without a window.
void WindowSizeState(SystemAreaCall* call, DISPID number) {
  call->answersList = false;
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  WindowPointer object;
  VYNGetWindowObject(top, &object);
  if (!object.IsSet() || SkinIsInactive(object->skin)) {
    call->status = kStatusNotApplicable;
    return;
  }
  if (call->Count() > 1) (void)call->Bool(1);  // read and not used
  if (number == 20301) {
    VYNMinimizeWindow(top, 1);
  } else if (number == 20302 || number == 20303) {
    VYNRestoreOrMaximizeWindow(top, 1);
  }
  call->status = kStatusNoError;
}
void MinimizeWindow(SystemAreaCall* call) { WindowSizeState(call, 20301); }
void MaximizeWindow(SystemAreaCall* call) { WindowSizeState(call, 20302); }
void RestoreWindow(SystemAreaCall* call) { WindowSizeState(call, 20303); }
void FullScreenWindow(SystemAreaCall* call) { WindowSizeState(call, 20304); }

void GetWindowState(SystemAreaCall* call) {
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  LONG state = 0;
  if (IsZoomed(top)) state |= kStateMaximized;
  if (IsIconic(top)) state |= kStateMinimized;
  if (GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_TOPMOST) state |= kStateTopmost;
  if (GetForegroundWindow() == top) state |= kStateForeground;
  if (GetActiveWindow() == top) state |= kStateActive;
  HWND focus = GetFocus();
  // The focus normally sits in a child such as the page's view, so a focused descendant counts as
  // well. GetFocus and GetActiveWindow report on the calling thread only, whereas the foreground
  // test above holds for the whole desktop.
  if (focus && (focus == top || IsChild(top, focus))) state |= kStateFocus;
  if (IsWindowVisible(top)) state |= kStateVisible;
  if (IsWindowEnabled(top)) state |= kStateEnabled;
  call->Succeed();
  call->AddUInt(static_cast<ULONG>(state));
}

// Answers [0, left, top, right, bottom] in screen coordinates. The last two are edges and not a
// size: a window at 200,150 that is 300 by 200 gives 200, 150, 500, 350.
void GetWindowRectMember(SystemAreaCall* call) {
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  HWND top = VYNContainerTopWindow(container);
  RECT rect;
  if (!top || !GetWindowRect(top, &rect)) return;
  call->Succeed();
  call->AddInt(rect.left);
  call->AddInt(rect.top);
  call->AddInt(rect.right);
  call->AddInt(rect.bottom);
}

void SetWindowPosMember(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  LONG x = call->Int(1), y = call->Int(2), width = call->Int(3), height = call->Int(4);
  UINT flags = SWP_NOZORDER;
  // The size is left alone only if both values are negative: (page, 10, 20, -1, -1) just moves the
  // window. SetWindowSizeMember differs, as it treats each dimension by itself.
  if (width < 0 && height < 0) flags |= SWP_NOSIZE;
  BOOL placed;
  // The optional sixth argument picks the on-screen variant of the move. Both ways get the same
  // flags, so the stacking order is kept in either case.
  if (call->Count() > 5 && call->Bool(5)) {
    placed = VYNMoveWindowOnScreen(top, x, y, width, height, flags);
  } else {
    placed = SetWindowPosExt(flags, top, nullptr, x, y, width, height);
  }
  if (placed) call->status = kStatusNoError;
}

void SetWindowSizeMember(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  HWND top = VYNContainerTopWindow(container);
  RECT rect;
  if (!top || !GetWindowRect(top, &rect)) return;
  LONG width = call->Int(1), height = call->Int(2);
  // A negative value keeps that dimension as it is now: for a window of 300 by 200, (page, -1,
  // 250) gives 300 by 250. The current rectangle is therefore read before any change.
  if (width < 0) width = rect.right - rect.left;
  if (height < 0) height = rect.bottom - rect.top;
  if (SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, top, nullptr, 0, 0, width, height)) {
    call->status = kStatusNoError;
  }
}

void SetWindowMinMaxInfo(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  if (!object.IsSet() || !object->skin.IsSet()) return;
  VYNBASESKIN* skin = object->skin.Get();
  // The limits are only recorded in the skin; the window is neither resized nor moved here. The
  // values are stored as given, without a range check, and all eight are replaced together, so a
  // page must pass the ones it wants to keep.
  skin->maxSize = {call->Int(1), call->Int(2)};
  skin->maxPosition = {call->Int(3), call->Int(4)};
  skin->maxTrackSize = {call->Int(5), call->Int(6)};
  skin->minTrackSize = {call->Int(7), call->Int(8)};
  call->status = kStatusNoError;
}

// Shows or hides the second-list followers as the window is; puts the
// first-list followers back behind their anchors.
void UpdateFollowers(VYNBASEWINDOW* object) {
  // Copies a list's handles under its lock so that both loops work without it: showing, hiding and
  // restacking send messages to the followers. A follower may have been destroyed since the copy,
  // which is why each loop checks before it acts.
  auto keys = [](KeyedList* list) {
    std::vector<HWND> out;
    KeyedListLock lock(list);
    for (LONG i = 0; i < list->Count(); ++i) out.push_back(static_cast<HWND>(list->GetAt(i, false)));
    return out;
  };
  bool visible = IsWindowVisible(object->window) != FALSE;
  for (HWND follower : keys(object->lists[kWindowListShowFollowers]->List())) {
    if (!IsWindow(follower)) continue;
    if (visible) {
      ShowWindowExt(SW_SHOWNA, follower);
    } else {
      VYNHideWindow(follower);
    }
  }
  for (HWND follower : keys(object->lists[kWindowListZOrderFollowers]->List())) {
    WindowPointer followerObject;
    VYNGetWindowObject(follower, &followerObject);
    if (followerObject.IsSet() && followerObject->anchor && IsWindow(followerObject->anchor)) {
      // The anchor is passed as the window to insert after, which puts the follower directly
      // behind it. SWP_NOZORDER must stay out of these flags, or the call would do nothing.
      SetWindowPosExt(SWP_NOMOVE | SWP_NOSIZE, follower, followerObject->anchor, 0, 0, 0, 0);
    }
  }
}

// Arguments 2 to 5 each name a window that this one is to follow, one for each kind of following;
// argument 1 is its anchor and argument 6 the mode, 0 to link and 1 to unlink. Any other mode
// changes no links but still runs UpdateFollowers and succeeds.
void SetWindowPlacement(SystemAreaCall* call) {
  WindowPointer object;
  if (!NumberTargetObject(call, &object)) return;
  HWND window = object->window;
  LONG mode = call->Int(6);
  // The order is part of the call's contract, since entry i belongs to argument 2 + i. With i = 1,
  // argument 3 names the window whose show-followers list is changed.
  static const int kLists[] = {kWindowListZOrderFollowers, kWindowListShowFollowers,
                               kWindowListMoveFollowers, kWindowListFollowers};
  for (int i = 0; i < 4; ++i) {
    ContainerPointer target;
    WindowPointer targetObject;
    if (!VYNContainerFromVariant(call->Arg(2 + i), &target)) continue;
    VYNContainerWindowObject(target, &targetObject);
    // A window never becomes its own follower. Without this test, hiding or restacking it would
    // reach the same window again through its own list.
    if (!targetObject.IsSet() || targetObject->window == window) continue;
    KeyedList* list = targetObject->lists[kLists[i]]->List();
    KeyedListLock lock(list);
    // The search and the change happen under one lock, so linking twice leaves a single entry and
    // unlinking an absent window does nothing. The entry goes into the target's list, with this
    // window's handle as its key.
    LONG found = list->Find(window, 0, 0);
    if (mode == 0 && found < 0) {
      list->InsertObject(nullptr, window, kListAppend, nullptr);
    } else if (mode == 1 && found >= 0) {
      list->RemoveAt(found);
    }
  }
  ContainerPointer anchor;
  // An argument that is no container leaves the present anchor alone in both modes. To unlink,
  // some valid container must be passed, but which one does not matter: the anchor is cleared
  // without comparing.
  if (VYNContainerFromVariant(call->Arg(1), &anchor)) {
    if (mode == 0) object->anchor = VYNContainerTopWindow(anchor);
    if (mode == 1) object->anchor = nullptr;
  }
  UpdateFollowers(object.Get());
  call->status = kStatusNoError;
}

void SlideWindow(SystemAreaCall* call) {
  WindowPointer object;
  if (!NumberTargetObject(call, &object)) return;
  RECT target = {call->Int(1), call->Int(2), call->Int(3), call->Int(4)};
  // The page's time is put within bounds first, because the animation runs inside this call and
  // the page waits for it.
  const DWORD limit = VYNBoundedPageMoveTime(call->Int(5));
  const DWORD flags = static_cast<DWORD>(call->Int(6));
  // The busy state is held around the animation, and the leave below must match this enter with
  // the same busy bit. An early return added between the two would leave the window in that state.
  VYNUpdateModalState(object->window, kModalEnter | kModalBusy, object);
  VYNAnimateWindowMove(&target, object->window, object->anchor, limit, flags);
  VYNUpdateModalState(object->window, kModalLeave | kModalBusy, object);
  call->status = kStatusNoError;
}

// Slides in to the bottom-right corner of the primary work area from the
// right (fromRight) or the bottom edge; slides a visible window out the same
// way. The page's flags join those of every step.
void SlideEdge(SystemAreaCall* call, bool fromRight) {
  call->answersList = false;
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  HWND top = VYNContainerTopWindow(container);
  if (!top) return;
  const DWORD flags = static_cast<DWORD>(call->Int(2));
  // A slide-in moves the window first and shows it afterwards; ShowWindowExt with SW_SHOWNA makes
  // sure it is visible at the end without taking activation from the user's window.
  if (VYNRawBool(call->Arg(1))) {
    if (fromRight) {
      VYNSlideInFromRight(top, flags);
    } else {
      VYNSlideInFromBottom(top, flags);
    }
    // Hiding runs the other way round: the slide needs a visible window, so the hide comes last. A
    // window that is already hidden is left where it is, and the call still succeeds.
    ShowWindowExt(SW_SHOWNA, top);
  } else if (IsWindowVisible(top)) {
    if (fromRight) {
      VYNSlideOutRight(flags, top);
    } else {
      VYNSlideOutDown(flags, top);
    }
    VYNHideWindow(top);
  }
  call->status = kStatusNoError;
}
void ShowWindowAsSlideRL(SystemAreaCall* call) { SlideEdge(call, true); }
void ShowWindowAsSlideBT(SystemAreaCall* call) { SlideEdge(call, false); }

void SetWindowAlwaysOnTop(SystemAreaCall* call) {
  HWND top = WindowNumberTarget(call, 1);
  if (!top) return;
  // The flag is argument 0 and the container argument 1, the reverse of most members here, which
  // is why the target helper was given position 1. SWP_NOZORDER must not be added: the topmost
  // state is changed through the insert-after handle.
  SetWindowPosExt(SWP_NOMOVE | SWP_NOSIZE, top, VYNRawBool(call->Arg(0)) ? HWND_TOPMOST : HWND_NOTOPMOST,
                  0, 0, 0, 0);
  call->status = kStatusNoError;
}

void SetWindowFocus(SystemAreaCall* call) {
  HWND top = WindowNumberTarget(call, 0);
  if (!top) return;
  SetFocusSelectAll(top);
  call->status = kStatusNoError;
}

void SetWindowForeground(SystemAreaCall* call) {
  HWND top = WindowNumberTarget(call, 0);
  if (!top) return;
  SetForegroundWindow(top);
  call->status = kStatusNoError;
}

void FlashWindowMember(SystemAreaCall* call) {
  HWND top = WindowNumberTarget(call, 0);
  if (!top) return;
  if (GetForegroundWindow() != top) {
    // The first call puts the caption and taskbar button back to their normal state, so that the
    // inversion that follows always starts from there. Without it a repeated call could switch the
    // highlight off again. A window already in the foreground is not flashed, yet the call
    // succeeds.
    FlashWindow(top, FALSE);
    FlashWindow(top, TRUE);
    WindowPointer object;
    VYNGetWindowObject(top, &object);
    if (object.IsSet()) object->flashing = 1;
  }
  call->status = kStatusNoError;
}

void EnableWindowMember(SystemAreaCall* call) {
  HWND top = WindowNumberTarget(call, 1);
  if (!top) return;
  EnableWindow(top, VYNRawBool(call->Arg(0)) ? TRUE : FALSE);
  call->status = kStatusNoError;
}

// --- Attributes, title, icon, cursor, skin --------------------------------

// The close-disable count: while above 0 the window denies closing.
void ChangeCloseDisable(VYNBASEWINDOW* object, bool add) {
  if (add) {
    ++object->closeDisableCount;
  } else if (object->closeDisableCount > 0) {
    --object->closeDisableCount;
  }
  if (object->closeDisableCount > 0) {
    SetWindowObjectBits(&object->options, WO_DENYCLOSE);
  } else {
    ClearWindowObjectBits(&object->options, WO_DENYCLOSE);
  }
  VYNWindowSyncCloseLayers(object);
}

void ChangeStyle(HWND window, LONG bits, bool set) {
  LONG style = GetWindowLongA(window, GWL_STYLE);
  SetWindowLongA(window, GWL_STYLE, set ? (style | bits) : (style & ~bits));
  // Windows keeps the frame as calculated for the former style until it is told otherwise.
  // SWP_FRAMECHANGED forces the recalculation; without it the new border or caption button would
  // not appear until some later change.
  SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, window, nullptr, 0, 0, 0, 0);
}

void ChangeTaskbarButton(HWND window, bool add) {
  LONG style = GetWindowLongA(window, GWL_EXSTYLE);
  SetWindowLongA(window, GWL_EXSTYLE, add ? (style | WS_EX_APPWINDOW) : (style & ~WS_EX_APPWINDOW));
  // The shell does not look at the extended style of a visible window again, so the button is also
  // added or removed directly. If the taskbar object cannot be had, the style change stays and
  // counts from the next time the window is shown.
  ComPointer<ITaskbarList> taskbar;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                              reinterpret_cast<void**>(taskbar.ReleaseAndGetAddress())))) {
    return;
  }
  // ITaskbarList requires HrInit before its other methods may be called.
  if (FAILED(taskbar->HrInit())) return;
  if (add) {
    taskbar->AddTab(window);
  } else {
    taskbar->DeleteTab(window);
  }
}

// Argument 1 picks one attribute by its exact value. The numbers look like bits but cannot be
// combined: 2 | 4 = 6 matches no case, changes nothing and leaves the initial status.
void SetWindowAttributes(SystemAreaCall* call) {
  WindowPointer object;
  if (!NumberTargetObject(call, &object)) return;
  VYNBASEWINDOW* o = object.Get();
  HWND window = o->window;
  bool set = VYNRawBool(call->Arg(2));
  // Sets or clears according to the page's flag. Taking the word by pointer lets the cases apply
  // it to either options or attributes; the two words have separate bit meanings, so a WA_
  // constant goes with attributes and a WO_ constant with options.
  auto bits = [set](volatile LONG* word, DWORD value) {
    if (set) {
      SetWindowObjectBits(word, value);
    } else {
      ClearWindowObjectBits(word, value);
    }
  };
  switch (call->Int(1)) {
    case 1:
      ChangeCloseDisable(o, set);
      break;
    case 0x20:
      // This attribute also takes part in the close-disable count that case 1 uses. If a page sets
      // both, clearing one brings the count from 2 to 1 and the window still denies closing.
      bits(&o->attributes, WA_CLOSEDISABLED);
      ChangeCloseDisable(o, set);
      break;
    case 0x40:
      bits(&o->attributes, WA_CLOSEDBYFORCE);
      break;
    case 2:
      // The option bit records the permission for this program's own code, while the style bit
      // gives the system's frame its button. Both are changed together so that they agree; the
      // maximize and sizing cases work the same way.
      bits(&o->options, WO_ALLOWSMINIMIZE);
      ChangeStyle(window, WS_MINIMIZEBOX, set);
      break;
    case 4:
      bits(&o->options, WO_ALLOWSMAXIMIZE);
      ChangeStyle(window, WS_MAXIMIZEBOX, set);
      break;
    case 0x10:
      bits(&o->options, 0x10000);
      ChangeStyle(window, WS_THICKFRAME, set);
      break;
    case 0x400:
      bits(&o->attributes, WA_FRAMEFIXED);
      bits(&o->options, WO_DONTMOVEFRAME);
      // No style bit changes here, so the frame has to be told explicitly to recalculate itself
      // for the new options.
      SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, window, nullptr, 0, 0, 0, 0);
      break;
    case 8:
      bits(&o->options, 0x2000000 /* shown in the taskbar */);
      ChangeTaskbarButton(window, set);
      break;
    default:
      return;
  }
  call->status = kStatusNoError;
}

void GetWindowAttributes(SystemAreaCall* call) {
  ContainerPointer container;
  VYNContainerFromVariant(call->Arg(0), &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  if (!object.IsSet()) return;
  call->Succeed();
  // Returns the attributes word only. Settings that SetWindowAttributes keeps in options, such as
  // the permission to minimize, do not show up in this number.
  call->AddUInt(static_cast<ULONG>(object->attributes));
}

void SetWindowTitleBarText(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 1, &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  if (!object.IsSet()) return;
  // The text is not trimmed, so a page may give a title with leading or trailing blanks, unlike
  // the title passed to NewWindow.
  std::string text = VYNExpandedText(call, 0, false);
  VYNSetWindowTitle(text.c_str(), object->window);
  call->status = kStatusNoError;
}

void SetWindowIcon(SystemAreaCall* call) {
  WindowPointer object;
  if (!NumberTargetObject(call, &object)) return;
  char* resolved = VariantToResolvedPath(call->Arg(1), 0, TRUE);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  // Checked before any image is loaded, so an empty or missing path leaves the window's present
  // icons untouched.
  if (path.empty() || !FileExistsExt(path.c_str())) return;
  LockedSharedPointer<GdiObjectRecord> large, small;
  SKINLoadImage(path.c_str(), &large, 32, nullptr, nullptr);
  SKINLoadImage(path.c_str(), &small, 16, nullptr, nullptr);
  bool haveLarge = large.IsSet() && large->handle;
  bool haveSmall = small.IsSet() && small->handle;
  // An image that gives neither size is refused and the window keeps its
  // icons.
  if (!haveLarge && !haveSmall) return;
  // Both sizes are replaced: a size the image does not give leaves the
  // window without an icon of that size rather than with the old one. The
  // window takes the new icons before the old ones are let go, so it never
  // holds an icon that is already destroyed.
  VYNWindowReplaceIcons(object.Get(), large, small);
  // RDW_FRAME is needed because the small icon is drawn in the caption, which an ordinary
  // invalidation of the client area does not repaint.
  RedrawWindow(object->window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  call->status = kStatusNoError;
}

// The skin's own cursor wins if it has been loaded; otherwise the system cursor of the same kind
// is used. Kinds count from 1 and the arrays from 0, so kind 2 reads index 1, the wait cursor. The
// order hand, wait, arrow must match the skin's cursor array and the property names in
// VYNSetBrowserCursorProperty. Neither source gives the caller a cursor to destroy.
HCURSOR CursorOfKind(VYNBASESKIN* skin, LONG kind) {
  static const LPCSTR kSystem[] = {IDC_HAND, IDC_WAIT, IDC_ARROW};
  if (kind < 1 || kind > 3) return nullptr;
  if (skin) {
    LockedSharedPointer<GdiObjectRecord>& cursor = skin->resources.cursors[kind - 1].cursor;
    if (cursor.IsSet() && cursor->handle) return static_cast<HCURSOR>(cursor->handle);
  }
  return LoadCursorA(nullptr, kSystem[kind - 1]);
}

void SetWindowCursorMember(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 1, &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  if (!object.IsSet()) return;
  // A kind other than 1 to 3 names no cursor: like 0 it releases one
  // override, and it leaves the view's cursor marks alone.
  LONG kind = call->Int(0);
  // The page's view is a child window that sets its own cursor, so it is marked separately; the
  // call further down deals with the window itself. Whether a view was found does not affect the
  // status.
  VYNSetBrowserCursorProperty(ContainerWindowOf(container), kind);
  HCURSOR cursor = CursorOfKind(object->skin.Get(), kind);
  if (VYNSetWindowCursor(cursor, object->window)) call->status = kStatusNoError;
}

// A property that acts on the window of the page that asks, with no container argument. Writing it
// without a skin is accepted and does nothing; reading it then gives an empty variant. Any other
// call kind is refused as an unknown member.
HRESULT StateSet(CVYNDispatchEx* object, WORD flags, DISPPARAMS* params, VARIANT* result) {
  ContainerPointer caller;
  VYNCallerContainer(object, &caller);
  WindowPointer window;
  VYNContainerWindowObject(caller, &window);
  if (IsPropertyPut(flags)) {
    if (window.IsSet() && window->skin.IsSet()) {
      char* text = ScriptArgAnsi(params, 0);
      SKINSetStateSet(window->skin.Get(), text ? text : "");
      MemFree(text);
      // The cache is reset after the new state set is in place and before the frame is
      // recalculated; otherwise the repaint could still use what was kept for the former state.
      SKINResetCache(window->skin.Get());
      SetWindowPosExt(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED, window->window, nullptr, 0, 0,
                      0, 0);
    }
    return S_OK;
  }
  if (!IsPropertyGet(flags)) return DISP_E_MEMBERNOTFOUND;
  if (result) {
    VariantInit(result);
    if (window.IsSet() && window->skin.IsSet()) {
      std::wstring wide = AnsiToWide(SKINGetStateSetName(window->skin.Get()).c_str());
      V_VT(result) = VT_BSTR;
      V_BSTR(result) = SysAllocString(wide.c_str());
    }
  }
  return S_OK;
}

// A skin object of the window's skin, or null for a window without one.
HRESULT MirelClass(WORD flags, DISPPARAMS* params, VARIANT* result) {
  // The call kind is checked before the argument count, so a property read with no arguments
  // reports a type mismatch and not a bad count.
  if (!IsMethodCall(flags)) return DISP_E_TYPEMISMATCH;
  if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
  ContainerPointer container;
  VYNContainerFromVariant(ScriptArg(params, 0), &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  CVYNDispatchEx* mirel = nullptr;
  if (object.IsSet() && !SkinIsInactive(object->skin)) mirel = VYNCreateMirelObject(object->skin);
  if (result) {
    VariantInit(result);
    if (mirel) {
      AnswerObject(result, mirel);
    } else {
      V_VT(result) = VT_NULL;
    }
  } else if (mirel) {
    // With no result to carry it, the new object's reference has no other holder and must be given
    // up here.
    mirel->Release();
  }
  return S_OK;
}

// Each row gives the member's number, its script name, the fewest and most arguments, the handler
// and the permitted call kinds. Handlers rely on those limits: ShowWindowMember, for instance,
// reads argument 0 without checking and takes exactly four arguments as its long form. A change to
// a range here needs a look at the handler as well.
const SystemAreaMember kWindowsMembers[] = {
    {20200, L"VYNNewWindow", 13, 13, NewWindow, kMethodOnly},
    {20300, L"VYNCloseWindow", 3, 3, CloseWindowMember, kMethodOnly},
    {20104, L"VYNWaitWindowToClose", 0, 1, WaitWindowToClose, kMethodOnly},
    {20503, L"VYNWindowSimulateModal", 2, 2, SimulateModal, kMethodOnly},
    {20100, L"VYNValidateWindow", 1, 1, ValidateWindow, kMethodOnly},
    {20001, L"VYNGetWindow", 0, 1, GetWindowMember, kMethodOnly},
    {20002, L"VYNGetTopWindow", 0, 1, GetTopWindow, kMethodOnly},
    {20003, L"VYNGetParentWindow", 0, 1, GetParentWindow, kMethodOnly},
    {20011, L"VYNGetMainWindow", 0, 0, GetMainWindow, kMethodOnly},
    {20016, L"VYNGetBaseWindow", 0, 1, GetBaseWindow, kMethodOnly},
    {20014, L"VYNGetFocus", 0, 0, GetFocusMember, kMethodOnly},
    {20107, L"VYNEnumTopLevelWindows", 0, 0, EnumTopLevelWindows, kMethodOnly},
    {20108, L"VYNEnumExclusiveWindows", 0, 0, EnumExclusiveWindows, kMethodOnly},
    {20007, L"VYNGetWindowOpenerType", 0, 1, GetWindowOpenerType, kMethodOnly},
    {20408, L"VYNSetWindowParent", 2, 2, SetWindowParent, kMethodOnly},
    {20201, L"VYNShowWindow", 1, 4, ShowWindowMember, kMethodOnly},
    {20301, L"VYNMinimizeWindow", 0, 2, MinimizeWindow, kMethodOnly},
    {20302, L"VYNMaximizeWindow", 0, 2, MaximizeWindow, kMethodOnly},
    {20303, L"VYNRestoreWindow", 0, 2, RestoreWindow, kMethodOnly},
    {20304, L"VYNFullScreenWindow", 0, 2, FullScreenWindow, kMethodOnly},
    {20004, L"VYNGetWindowState", 0, 1, GetWindowState, kMethodOnly},
    {20005, L"VYNGetWindowRect", 0, 1, GetWindowRectMember, kMethodOnly},
    {20401, L"VYNSetWindowPos", 5, 6, SetWindowPosMember, kMethodOnly},
    {20402, L"VYNSetWindowSize", 3, 3, SetWindowSizeMember, kMethodOnly},
    {20406, L"VYNSetWindowMinMaxInfo", 9, 9, SetWindowMinMaxInfo, kMethodOnly},
    {20010, L"VYNSetWindowPlacement", 7, 7, SetWindowPlacement, kMethodOnly},
    {20106, L"VYNSlideWindow", 7, 7, SlideWindow, kMethodOnly},
    {20203, L"VYNShowWindowAsSlideRL", 3, 3, ShowWindowAsSlideRL, kMethodOnly},
    {20204, L"VYNShowWindowAsSlideBT", 3, 3, ShowWindowAsSlideBT, kMethodOnly},
    {20400, L"VYNSetWindowAlwaysOnTop", 1, 2, SetWindowAlwaysOnTop, kMethodOnly},
    {20404, L"VYNSetWindowFocus", 0, 1, SetWindowFocus, kMethodOnly},
    {20405, L"VYNSetWindowForeground", 0, 1, SetWindowForeground, kMethodOnly},
    {20202, L"VYNFlashWindow", 0, 1, FlashWindowMember, kMethodOnly},
    {20006, L"VYNEnableWindow", 1, 2, EnableWindowMember, kMethodOnly},
    {20008, L"VYNSetWindowAttributes", 3, 3, SetWindowAttributes, kMethodOnly},
    {20009, L"VYNGetWindowAttributes", 1, 1, GetWindowAttributes, kMethodOnly},
    {20101, L"VYNSetWindowTitleBarText", 1, 2, SetWindowTitleBarText, kMethodOnly},
    {20407, L"VYNSetWindowIcon", 2, 2, SetWindowIcon, kMethodOnly},
    {20403, L"VYNSetWindowCursor", 1, 2, SetWindowCursorMember, kMethodOnly},
    // Answered below, before the table: a property, and a member whose
    // wrong call kind is a type mismatch.
    {kStateSetMember, L"VYNStateSet", 0, 0, nullptr, kAnyCallKind},
    {kMirelClassMember, L"VYNGetWindowMirelClass", 1, 1, nullptr, kMethodOnly},
};

}  // namespace

// --- Shared helpers ----------------------------------------------------------

bool VYNContainerFromVariant(const VARIANT* value, ContainerPointer* out) {
  // Cleared first, so that whatever fails below, the caller holds an empty pointer and never the
  // container of an earlier lookup.
  out->Release();
  if (!value || !VariantIsVYNDispatchType(value, L"VYNIBC")) return false;
  CVYNDispatchEx* object = VariantGetDispatchEx(value);
  if (!object) return false;
  // The object's reference is given back as soon as its window is known; from here on only the
  // handle counts. A page can keep a container object after its window has closed, hence the
  // IsWindow test.
  HWND owner = object->OwnerWindow();
  object->Release();
  if (!owner || !IsWindow(owner)) return false;
  ContainerPointer found;
  VYNGetContainerOfWindow(owner, &found);
  // The container found must own exactly this window, as its host or as its own window. The lookup
  // alone is not taken as proof, since a handle may lie inside some other container or have been
  // reused by the system.
  if (!found.IsSet() || (found->hostWindow != owner && found->window != owner)) return false;
  out->Assign(found);
  return true;
}

void VYNCallerContainer(CVYNDispatchEx* object, ContainerPointer* out) {
  out->Release();
  if (object) VYNGetContainerOfWindow(object->OwnerWindow(), out);
}

void VYNArgContainerOrCaller(SystemAreaCall* call, UINT position, ContainerPointer* out) {
  // The number of arguments decides, not their content. An omitted argument means the caller, but
  // one passed as null or as a closed container gives an empty result, so a page never acts on its
  // own window by mistake.
  if (call->Count() <= position) {
    VYNCallerContainer(call->object, out);
  } else {
    VYNContainerFromVariant(call->Arg(position), out);
  }
}

HWND VYNContainerTopWindow(const ContainerPointer& container) {
  HWND window = ContainerWindowOf(container);
  return window ? VYNGetTopLevelWindow(window) : nullptr;
}

void VYNContainerWindowObject(const ContainerPointer& container, WindowPointer* out) {
  out->Release();
  HWND window = ContainerWindowOf(container);
  // Goes through the top-level window, so every container nested in one window leads to the same
  // window object.
  if (window) VYNGetTopLevelWindowParam(window, out);
}

void VYNAddContainerResult(SystemAreaCall* call, const ContainerPointer& container) {
  VYNArrayPushContainerObject(container, &call->list);
}

// Answers the container that this very window belongs to. AnswerMainContainerOf, by contrast,
// answers the main container of the window's object, which can be a different one when containers
// are nested.
void VYNAnswerContainerOfWindow(SystemAreaCall* call, HWND window) {
  ContainerPointer found;
  if (window && IsWindow(window)) VYNGetContainerOfWindow(window, &found);
  if (!found.IsSet()) return;
  call->Succeed();
  VYNAddContainerResult(call, found);
}

void VYNAnswerTopLevelContainers(SystemAreaCall* call) {
  KeyedList* list = WindowObjectList();
  std::vector<HWND> windows;
  {
    // Only the handles are taken under the lock. AnswerMainContainers looks up window objects,
    // which should not happen while the list is held, and drops windows that have closed
    // meanwhile.
    KeyedListLock lock(list);
    for (LONG i = 0; i < list->Count(); ++i) windows.push_back(static_cast<HWND>(list->GetItemDataAt(i)));
  }
  AnswerMainContainers(call, windows);
}

// Script engines may pass a variable as a reference to a VARIANT, even nested, so these are
// followed to the value itself. Only boolean and integer types can then be true. A string or a
// floating-point number is false whatever it holds, and so is a VT_I4 of 0x10000, whose low word
// is 0.
bool VYNRawBool(const VARIANT* value) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value) return false;
  // The low word of the value as it is stored (VT_BOOL true is 0xFFFF).
  return (static_cast<ULONG>(V_I4(value)) & 0xFFFF) != 0 &&
         (V_VT(value) == VT_BOOL || V_VT(value) == VT_I4 || V_VT(value) == VT_I2 ||
          V_VT(value) == VT_UI4 || V_VT(value) == VT_UI2 || V_VT(value) == VT_INT ||
          V_VT(value) == VT_UINT || V_VT(value) == VT_UI1 || V_VT(value) == VT_I1);
}

std::string VYNExpandedText(SystemAreaCall* call, UINT position, bool trim) {
  std::string text = call->Text(position);
  if (!text.empty()) {
    // ExpandMacros may replace the buffer with a larger one, so it gets a heap copy and not the
    // string's own storage. Only the pointer it returns is used and freed afterwards; a null
    // result becomes empty text.
    char* buffer = StrDuplicate(text.c_str(), 0);
    int length = static_cast<int>(text.size());
    buffer = ExpandMacros(buffer, &length, nullptr, kMacroExpandGrow);
    text = buffer ? buffer : "";
    MemFree(buffer);
  }
  // Trimming comes after the expansion, so blanks that a macro brings in at either end are removed
  // as well.
  return trim ? TrimmedWindowText(text) : text;
}

namespace {
// Callback for EnumChildWindows: TRUE goes on to the next child, FALSE ends the search with the
// handle stored. The first matching view wins. The class name sought has 24 characters and fits
// the buffer; a longer name is cut at 31 and so cannot match by accident.
BOOL CALLBACK FindBrowserView(HWND window, LPARAM found) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof(name));
  if (strcmp(name, "Internet Explorer_Server") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}
}  // namespace

// The answer tells whether a view was found, not whether a mark changed. Kind 0 removes all three
// marks, 1 to 3 sets one and leaves the others in place, and any other kind changes nothing. Marks
// therefore add up until a call with 0.
bool VYNSetBrowserCursorProperty(HWND containerWindow, LONG kind) {
  HWND view = nullptr;
  if (containerWindow) EnumChildWindows(containerWindow, FindBrowserView, reinterpret_cast<LPARAM>(&view));
  if (!view) return false;
  static const char* const kProperties[] = {kPropHandCursor, kPropWaitCursor, kPropArrowCursor};
  if (kind == 0) {
    for (const char* name : kProperties) RemovePropA(view, name);
  } else if (kind >= 1 && kind <= 3) {
    SetPropA(view, kProperties[kind - 1], reinterpret_cast<HANDLE>(1));
  }
  return true;
}

HRESULT ExternalWindowDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller) {
  // Housekeeping calls skip the checks and go straight to the family dispatcher, so they work even
  // after the container's window has gone. Every other call needs a live container behind the
  // object; without one, each member is reported as not found, whatever its number.
  if (!IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    ContainerPointer own;
    VYNCallerContainer(object, &own);
    if (!own.IsSet() || !ContainerWindowOf(own)) return DISP_E_MEMBERNOTFOUND;
    if (member == kStateSetMember) return StateSet(object, flags, params, result);
    if (member == kMirelClassMember) return MirelClass(flags, params, result);
  }
  return SystemAreaFamilyDispatch(kWindowsMembers, sizeof(kWindowsMembers) / sizeof(kWindowsMembers[0]), object, member, locale,
                                  flags, params, result, exception, caller);
}
