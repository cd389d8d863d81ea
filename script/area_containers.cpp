// The containers area of the VYNCC object.
#include "script/area_containers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "script/area_browser.h"
#include "script/area_windows.h"
#include "script/class_support.h"
#include "script/class_thread.h"
#include "script/handle_object.h"
#include "script/text_encoding.h"
#include "script/page_call.h"
#include "script/script_args.h"
#include "script/system_area.h"
#include "ui/behavior.h"
#include "ui/child_container.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/splash.h"
#include "ui/window_lists.h"
#include "ui/window_object.h"
#include "ui/window_operations.h"

namespace {


// The host window is preferred, and the container's other window is used when no host window is
// recorded. A host handle that is set but no longer names a window gives null and does not fall
// back to the other one. Callers can therefore take a non-null result as a window that existed at
// the moment of the check.
HWND OwnWindow(const ContainerPointer& container) {
  if (!container.IsSet()) return nullptr;
  HWND window = container->hostWindow ? container->hostWindow : container->window;
  return window && IsWindow(window) ? window : nullptr;
}

// An unset container leaves the call untouched, so the status it started with stands as the
// answer. Succeed comes before the container is added, so that the status leads the list.
void AnswerContainer(SystemAreaCall* call, const ContainerPointer& container) {
  if (!container.IsSet()) return;
  call->Succeed();
  VYNAddContainerResult(call, container);
}

// Finding members: an argument that is not a container object finds nothing.
HWND FindingStart(SystemAreaCall* call) {
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  return OwnWindow(container);
}

void GetContainer(SystemAreaCall* call) {
  ContainerPointer container;
  VYNCallerContainer(call->object, &container);
  AnswerContainer(call, container);
}

void GetTopContainer(SystemAreaCall* call) {
  HWND start = FindingStart(call);
  // The search for the top window runs only from a live start window. Without one, null goes on to
  // the answering helper, which then has no window to look up.
  VYNAnswerContainerOfWindow(call, start ? VYNGetTopContainerWindow(start) : nullptr);
}

void GetParentContainer(SystemAreaCall* call) {
  HWND start = FindingStart(call);
  VYNAnswerContainerOfWindow(call, start ? VYNFindParentContainerWindow(start) : nullptr);
}

void GetMainContainer(SystemAreaCall* call) {
  VYNAnswerContainerOfWindow(call, GetMainContainerWindow());
}

void GetHostContainer(SystemAreaCall* call) {
  HWND start = FindingStart(call);
  VYNAnswerContainerOfWindow(call, start ? VYNGetContainerHostWindow(start) : nullptr);
}

// Answers a plain status instead of a list. Success is written just when the argument resolves to
// a container; otherwise the starting status remains. No window is checked here, so a container
// without a window can still pass.
void ValidateContainer(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  if (VYNContainerFromVariant(call->Arg(0), &container)) call->status = kStatusNoError;
}

void EnumTopLevelContainers(SystemAreaCall* call) { VYNAnswerTopLevelContainers(call); }

void EnumContainers(SystemAreaCall* call) {
  call->Succeed();
  KeyedList* list = GlobalWindowList();
  std::vector<HWND> windows;
  {
    // The handles are copied while the list is locked, and the inner block ends the lock before
    // any container is looked up. The lookups below thus do not hold up other users of the list,
    // at the price that a window may go away in between.
    KeyedListLock lock(list);
    for (LONG i = 0; i < list->Count(); ++i) windows.push_back(static_cast<HWND>(list->GetAt(i, false)));
  }
  for (HWND window : windows) {
    ContainerPointer found;
    // A copied handle may have died since the lock was released, so it is tested again. A window
    // that is gone or has no container still reaches the result helper, with an unset container.
    if (window && IsWindow(window)) VYNGetContainerOfWindow(window, &found);
    VYNAddContainerResult(call, found);
  }
}

// The container of a member whose optional container follows its first
// argument.
HWND NumberTarget(SystemAreaCall* call, UINT position, ContainerPointer* container) {
  // Switches the call to a plain status and resolves the container at the given argument position.
  // The container can come back set while the returned window is null, so callers that need a
  // window must test the return value and not the container.
  call->answersList = false;
  VYNArgContainerOrCaller(call, position, container);
  return OwnWindow(*container);
}

void ShowContainer(SystemAreaCall* call) {
  ContainerPointer container;
  HWND window = NumberTarget(call, 1, &container);
  if (!window) return;
  // SWP_NOMOVE and SWP_NOSIZE make the zero position and size below meaningless, and
  // SWP_NOACTIVATE keeps the shown window from becoming the active one.
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  flags |= VYNRawBool(call->Arg(0)) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  SetWindowPosExt(flags, window, nullptr, 0, 0, 0, 0);
  call->status = kStatusNoError;
}

void EnableContainer(SystemAreaCall* call) {
  ContainerPointer container;
  HWND window = NumberTarget(call, 1, &container);
  if (!window) return;
  // EnableWindow returns whether the window was disabled before, not whether the call worked, so
  // its result is not used for the status.
  EnableWindow(window, VYNRawBool(call->Arg(0)) ? TRUE : FALSE);
  call->status = kStatusNoError;
}

void GetContainerRect(SystemAreaCall* call) {
  HWND window = FindingStart(call);
  RECT rect;
  // The rectangle is in screen coordinates, and the answer carries width and height in place of
  // the right and bottom edges. A window from (100, 50) to (500, 350) answers 0, 100, 50, 400,
  // 300.
  if (!window || !GetWindowRect(window, &rect)) return;
  call->Succeed();
  call->AddInt(rect.left);
  call->AddInt(rect.top);
  call->AddInt(rect.right - rect.left);
  call->AddInt(rect.bottom - rect.top);
}

void SetContainerCursor(SystemAreaCall* call) {
  ContainerPointer container;
  HWND window = NumberTarget(call, 1, &container);
  WindowPointer object;
  VYNContainerWindowObject(container, &object);
  // The window object serves as a condition here: a window without one is refused. The cursor
  // itself is set through the window handle.
  if (!window || !object.IsSet()) return;
  VYNSetBrowserCursorProperty(window, call->Int(0));
  call->status = kStatusNoError;
}

void SetContainerEventHandler(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer target;
  if (!VYNContainerFromVariant(call->Arg(0), &target)) return;
  ContainerPointer own;
  VYNCallerContainer(call->object, &own);
  if (!own.IsSet()) return;
  // The link is stored on the caller's container and points to the argument's window, not the
  // other way round. A target without a live window stores null, which clears an earlier handler
  // and still counts as success.
  own->eventWindow = OwnWindow(target);
  call->status = kStatusNoError;
}

void ExecScript(SystemAreaCall* call) {
  ContainerPointer container;
  HWND window = NumberTarget(call, 1, &container);
  if (!window) return;
  const VARIANT* text = call->Arg(0);
  while (text && V_VT(text) == (VT_BYREF | VT_VARIANT)) text = V_VARIANTREF(text);
  // The text is used as it stands; anything else runs nothing.
  if (!text || V_VT(text) != VT_BSTR || !V_BSTR(text) || !*V_BSTR(text)) return;
  PageScriptSite* site = GetPageScriptSite();
  // Success needs both an installed page script site and a true answer from it; otherwise the
  // starting status stays.
  if (site && site->ExecuteScript(container, V_BSTR(text))) call->status = kStatusNoError;
}

void RegisterContainerAsBrowser(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  // A page with the VYNCC object is never registered as a browser.
  if (!VYNContainerFromVariant(call->Arg(0), &container) || (container->flags & WB_ALLOWSVYN)) return;
  // The hook hands over one reference, which the smart pointer takes and releases on return. The
  // comparison with S_OK is exact, so another success code such as S_FALSE does not count.
  ComPointer<IWebBrowser2> browser(WebBrowserOfContainer(container));
  if (browser && browser->put_RegisterAsBrowser(VARIANT_TRUE) == S_OK) call->status = kStatusNoError;
}

void RegisterContainerAsDropTarget(SystemAreaCall* call) {
  ContainerPointer container;
  // The returned window is ignored on purpose of the test below: this member depends on the
  // container having a browser, not on a live host window. The call is still needed to fill the
  // container and select the plain status.
  NumberTarget(call, 1, &container);
  ComPointer<IWebBrowser2> browser(WebBrowserOfContainer(container));
  if (!browser) return;
  VARIANT_BOOL value = VYNRawBool(call->Arg(0)) ? VARIANT_TRUE : VARIANT_FALSE;
  if (browser->put_RegisterAsDropTarget(value) == S_OK) call->status = kStatusNoError;
}

// Every element behaviour of the container (the argument's, else the
// caller's) is told that the interface changed and repaints.
void ForceInterfaceUpdate(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  // A first argument that is not a container falls back to the caller here, unlike in the finding
  // members, where it finds nothing.
  if (call->Count() < 1 || !VYNContainerFromVariant(call->Arg(0), &container)) {
    VYNCallerContainer(call->object, &container);
  }
  VYNBehaviorsInterfaceUpdate(container);
  call->status = kStatusNoError;
}

// Shows the skin's splash over a container's browser on a thread of its
// own, or removes it and shows the browser again.
void ShowSplash(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  if (!VYNContainerFromVariant(call->Arg(0), &container)) return;
  // The container's own window is tried before the host window, the reverse of OwnWindow, because
  // the splash covers the browser and not the whole host.
  HWND window = container->window && IsWindow(container->window) ? container->window : OwnWindow(container);
  if (!window) return;
  if (call->Bool(1)) {
    VYNShowSplash(window);
  } else {
    VYNHideSplash(window);
  }
  call->status = kStatusNoError;
}

void EnableUserInput(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  // The result is not tested because a failed lookup leaves the container unset, which ends in a
  // null window and the return below. There is no fallback to the caller.
  VYNContainerFromVariant(call->Arg(0), &container);
  // The window that holds the page: its view and its controls find it as
  // their container window.
  HWND window = container.IsSet() && container->hostWindow && IsWindow(container->hostWindow)
                    ? container->hostWindow
                : container.IsSet() && container->window && IsWindow(container->window) ? container->window
                                                                                          : OwnWindow(container);
  if (!window) return;
  // The presence of the window property is the state: enabling removes it, disabling sets it. The
  // stored value must not be zero, since GetProp answers null for a missing property. Repeating
  // either call changes nothing further.
  if (call->Bool(1)) {
    RemovePropA(window, kPropDisableUserInput);
  } else {
    SetPropA(window, kPropDisableUserInput, reinterpret_cast<HANDLE>(1));
  }
  call->status = kStatusNoError;
}

// A container made inside a page (the first argument's, else the
// caller's): content, stored value, container words, relation words, name,
// host style sheet and extra namespaces. [0, the new container] or [2].
void CreateDetachedContainer(SystemAreaCall* call) {
  ContainerPointer caller, parent;
  VYNCallerContainer(call->object, &caller);
  // The parent may differ from the caller, and both are passed on to the creation. A bad first
  // argument means the caller's container; with neither, nothing is made and the starting status
  // stands.
  if (!VYNContainerFromVariant(call->Arg(0), &parent)) parent = caller;
  if (!parent.IsSet()) return;
  std::string words = call->Text(3), relations = call->Text(4);
  // Empty word lists mean no flags and skip the parsers. The top bit of the container flags is
  // also passed on separately as the first argument of the creation.
  DWORD containerFlags = words.empty() ? 0 : ParseContainerFlags(words.c_str());
  DWORD relationFlags = relations.empty() ? 0 : ParseWindowRelationFlags(relations.c_str());
  const VARIANT* value = call->Arg(2);
  StoredVariant* stored = value ? StoredVariant::Create(*value) : nullptr;
  // The argument texts are temporaries that live until this statement ends, so the creation can
  // use their pointers during the call but must copy whatever it keeps.
  ContainerPointer made = VYNIBCCreateChildContainer(
      containerFlags & 0x80000000, call->Text(5).c_str(), call->Text(1).c_str(), stored, call->Text(6).c_str(),
      call->Text(7).c_str(), containerFlags, relationFlags, caller, parent, SkinPointer());
  AnswerContainer(call, made);
}

void AttachInput(SystemAreaCall* call) {
  call->answersList = false;
  // The argument count selects the form. Three arguments are first container, other container and
  // switch, read at 0, 1 and 2. Two arguments are other container and switch, read at 0 and 1,
  // with the caller as the first container.
  UINT second = call->Count() == 3 ? 1 : 0;
  ContainerPointer first, other;
  if (second) {
    VYNContainerFromVariant(call->Arg(0), &first);
  } else {
    VYNCallerContainer(call->object, &first);
  }
  VYNContainerFromVariant(call->Arg(second), &other);
  HWND a = VYNContainerTopWindow(first);
  HWND b = VYNContainerTopWindow(other);
  if (!a || !b) return;
  DWORD threadA = GetWindowThreadProcessId(a, nullptr);
  DWORD threadB = GetWindowThreadProcessId(b, nullptr);
  bool attach = VYNRawBool(call->Arg(second + 1));
  // Windows of one thread already share their input, and AttachThreadInput fails when a thread is
  // attached to itself. Equal thread ids therefore skip the call and count as success.
  if (threadA != threadB && !AttachThreadInput(threadA, threadB, attach ? TRUE : FALSE)) return;
  WindowPointer object;
  VYNGetWindowObject(a, &object);
  // The link is recorded on the first container's top window after the attach has worked, and
  // cleared on a detach. A window without an object still gives success, just without the record.
  if (object.IsSet()) object->inputLink = attach ? b : nullptr;
  call->status = kStatusNoError;
}

void GetThread(SystemAreaCall* call) {
  ContainerPointer container;
  VYNArgContainerOrCaller(call, 0, &container);
  // An argument that is not a container leaves the pointer unset, and this member then uses the
  // caller after all.
  if (!container.IsSet()) VYNCallerContainer(call->object, &container);
  CVYNDispatchEx* thread = VYNThreadObjectOfWindow(VYNContainerTopWindow(container));
  if (!thread) return;
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(thread), kListAppend);
  // Gives back the reference that came with the thread object. It must follow the insertion, which
  // still uses the pointer.
  thread->Release();
}

// --- Calls between pages ---------------------------------------------------

// A page function named by text or given as a function object (named by its
// interface-table cookie). The prefix "sync:" makes the call not unique;
// "async:" is dropped.
std::string FunctionName(const VARIANT* value, bool* sync) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  // The flag is cleared before the early returns, so the caller reads a defined value on every
  // path. A null pointer is accepted for callers that have no use for it, such as the continuation
  // name in QueueAPC.
  if (sync) *sync = false;
  if (!value) return std::string();
  if (V_VT(value) == VT_DISPATCH) {
    if (!V_DISPATCH(value)) return std::string();
    // A function object travels as its cookie in decimal digits, so cookie 259 becomes the name
    // "259". A cookie of 0 means the registration failed and gives an empty name.
    DWORD cookie = GITRegisterInterface(V_DISPATCH(value));
    return cookie ? std::to_string(cookie) : std::string();
  }
  if (V_VT(value) != VT_BSTR || !V_BSTR(value)) return std::string();
  std::string name = WideToAnsi(V_BSTR(value));
  // The prefixes are matched without regard to case, and one at most is removed: "SYNC:update"
  // becomes "update" with the flag set, while "sync:async:f" keeps "async:f". A prefix with
  // nothing after it leaves an empty name, for which QueueAPC sends nothing.
  if (_strnicmp(name.c_str(), "sync:", 5) == 0) {
    if (sync) *sync = true;
    name.erase(0, 5);
  } else if (_strnicmp(name.c_str(), "async:", 6) == 0) {
    name.erase(0, 6);
  }
  return name;
}

// A script array's items as a SAFEARRAY of VARIANTs; false for anything that
// is not an array (an object with a length and a join member).
bool ScriptArrayItems(const VARIANT* value, VARIANT* out) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return false;
  IDispatch* object = V_DISPATCH(value);
  // The program's own dispatch objects are ruled out before they are asked for any names, so they
  // are passed as single values.
  if (CVYNDispatchEx::FromUnknown(object)) return false;
  DISPID lengthId = DISPID_UNKNOWN, joinId = DISPID_UNKNOWN;
  LPOLESTR lengthName = const_cast<LPOLESTR>(L"length");
  LPOLESTR joinName = const_cast<LPOLESTR>(L"join");
  if (FAILED(object->GetIDsOfNames(IID_NULL, &lengthName, 1, 0, &lengthId)) ||
      FAILED(object->GetIDsOfNames(IID_NULL, &joinName, 1, 0, &joinId))) {
    return false;
  }
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT length;
  VariantInit(&length);
  // The length is converted to a 32-bit integer, so a number held as a double works too. A failed
  // read, a failed conversion or a negative length means the value is not treated as an array, and
  // the caller passes it as a single argument.
  if (FAILED(object->Invoke(lengthId, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &length, nullptr, nullptr)) ||
      FAILED(VariantChangeType(&length, &length, 0, VT_I4)) || V_I4(&length) < 0) {
    VariantClear(&length);
    return false;
  }
  LONG count = V_I4(&length);
  // A length of 0 still makes a vector, with no elements, so an empty script array counts as an
  // array.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
  if (!array) return false;
  for (LONG i = 0; i < count; ++i) {
    wchar_t index[16];
    _snwprintf(index, 16, L"%ld", static_cast<long>(i));
    // _snwprintf writes no terminator when the text fills the buffer. The longest index has ten
    // digits and fits, and this line keeps the text ended in any case.
    index[15] = 0;
    LPOLESTR name = index;
    DISPID id = DISPID_UNKNOWN;
    VARIANT item;
    VariantInit(&item);
    // A gap in the script array stays an empty VARIANT, so later items keep their positions: [7, ,
    // 9] gives 7, empty and 9.
    if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) {
      object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &item, nullptr, nullptr);
    }
    // SafeArrayPutElement stores its own copy, so the local item has to be cleared in each round
    // or its string or object reference would leak.
    SafeArrayPutElement(array, &i, &item);
    VariantClear(&item);
  }
  // The output is overwritten without being cleared, so it must hold nothing on entry. From here
  // the caller owns the array and frees it with VariantClear.
  VariantInit(out);
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
  return true;
}

bool HasWord(const std::string& text, const char* word) {
  return !text.empty() && StrFindToken(text.c_str(), word, 1) != nullptr;
}

// Gathers target, function, continuation, delay, options and arguments into one delivery to the
// target's host window, then turns what comes back into list items. A missing target, host window
// or function name returns before anything is sent and leaves the starting status.
void QueueAPC(SystemAreaCall* call) {
  ContainerPointer target;
  if (!VYNContainerFromVariant(call->Arg(0), &target) || !target->hostWindow) return;
  bool sync = false;
  std::string function = FunctionName(call->Arg(1), &sync);
  if (function.empty()) return;
  std::string continuation = call->Count() > 2 ? FunctionName(call->Arg(2), nullptr) : std::string();
  // Calls are unique unless the function name carried the "sync:" prefix. The option words further
  // down add flags and remove none.
  DWORD flags = kAPCNoSourceObject | (sync ? 0 : kAPCUnique);
  DWORD delay = 0;
  std::string timerKey;
  if (call->Count() > 3) {
    const VARIANT* value = call->Arg(3);
    while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
    if (value && V_VT(value) == VT_BSTR) {
      std::string text = call->Text(3);
      // A text holds a timer key and a delay, split at the last colon: "menu:open:250" gives the
      // key "menu:open" and a delay of 250. Text without a colon gives neither, and a part after
      // the colon that is not a number reads as 0.
      size_t colon = text.rfind(':');
      if (colon != std::string::npos) {
        timerKey = text.substr(0, colon);
        delay = strtoul(text.c_str() + colon + 1, nullptr, 10);
      }
    } else {
      LONG number = call->Int(3);
      // Negative numbers become 0, because the cast to an unsigned value would otherwise turn -1
      // into a delay of about 49 days.
      delay = number > 0 ? static_cast<DWORD>(number) : 0;
    }
  }
  if (call->Count() > 4) {
    std::string options = call->Text(4);
    if (HasWord(options, "immediate")) flags |= kAPCPostAtOnce;
    if (HasWord(options, "interval")) flags |= kAPCRepeat;
    if (HasWord(options, "freeze")) flags |= kAPCEnterKey;
    if (HasWord(options, "exclusive")) flags |= kAPCNoReentry;
  }
  VARIANT arguments;
  VariantInit(&arguments);
  bool haveArguments = false;
  if (call->Count() > 5) {
    if (ScriptArrayItems(call->Arg(5), &arguments)) {
      // The flag tells the delivery that the array is a list of separate arguments. Any other
      // value is copied with its references resolved and goes as a single argument.
      flags |= kAPCArrayArguments;
    } else {
      VariantCopyInd(&arguments, const_cast<VARIANT*>(call->Arg(5)));
    }
    haveArguments = true;
  }
  ContainerPointer own;
  VYNCallerContainer(call->object, &own);
  // Without a caller container the reply window is null, and the call is still delivered.
  HWND reply = own.IsSet() ? own->hostWindow : nullptr;
  VARIANT slot;
  VariantInit(&slot);
  LONG code = VYNDeliverAPC(target->hostWindow, function.c_str(), continuation.c_str(), nullptr,
                            haveArguments ? &arguments : nullptr, &slot, flags, reply, delay,
                            timerKey.empty() ? nullptr : timerKey.c_str());
  VariantClear(&arguments);
  // The delivery code becomes the status whatever its value, which is why Succeed is not called
  // here. Items appended below follow that status.
  call->Fail(code);
  if (V_VT(&slot) != VT_EMPTY) {
    // What the slot means depends on the request. With a delay of 250 and no "immediate" it holds
    // a timer number and becomes a handle; with no delay, or with "immediate", it is appended as
    // it is.
    if (delay && !(flags & kAPCPostAtOnce)) {
      // A delayed call is known by a handle that stands for its timer.
      VARIANT number;
      VariantInit(&number);
      // A slot that cannot be converted gives timer 0, and a handle is still made. APCResetTimeout
      // tests for that 0 before it cancels anything.
      ULONG timer = SUCCEEDED(VariantChangeType(&number, &slot, 0, VT_UI4)) ? V_UI4(&number) : 0;
      CVYNDispatchEx* handle = VYNCreateHandleObject(nullptr, reply, kHandleKindDelayedCall, timer, timer,
                                                     MemberGroupPointer());
      if (handle) {
        JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
        // Drops this function's reference once the list has been given the handle.
        handle->Release();
      }
    } else {
      // A call that ran at once hands back the page's answer.
      JSArrayAppendVariant(&call->list, &slot);
    }
  }
  VariantClear(&slot);
}

// The container must be given here; there is no fallback to the caller. The status says that the
// container was found, not that a call with this key was waiting.
void FreezeAPC(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  if (!VYNContainerFromVariant(call->Arg(1), &container)) return;
  VYNFreezeAPC(call->Text(0).c_str(), container);
  call->status = kStatusNoError;
}

void UnfreezeAPC(SystemAreaCall* call) {
  call->answersList = false;
  ContainerPointer container;
  if (!VYNContainerFromVariant(call->Arg(1), &container)) return;
  VYNUnfreezeAPC(call->Text(0).c_str(), container);
  call->status = kStatusNoError;
}

void APCResetTimeout(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  VYNGetHandleObject(call->Arg(0), &record);
  if (!record.IsSet() || record->kind != kHandleKindDelayedCall) return;
  UINT_PTR timer = record->value;
  // Success means that a timer was really cancelled. A timer that can no longer be cancelled
  // leaves the starting status, but the handle is closed below either way.
  if (timer && VYNCancelDelayedTimer(timer)) call->status = kStatusNoError;
  // The number is cleared before the handle closes, so another holder of the same record cannot
  // cancel a later timer that happens to get the same number.
  record->value = 0;
  VYNCloseHandleObject(true, record);
}

// Gives the timer behind a delayed-call handle a new delay. The record keeps its timer number and
// stays open, so the handle can be used again for another delay or for APCResetTimeout. Handles of
// other kinds are refused.
void APCSetTimeout(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  VYNGetHandleObject(call->Arg(0), &record);
  if (!record.IsSet() || record->kind != kHandleKindDelayedCall) return;
  VYNResetDelayedTimer(record->value, static_cast<DWORD>(call->Int(1)));
  call->status = kStatusNoError;
}

// Each row ties a member number and script name to its argument limits, handler and permitted call
// kinds. Number 20012 stands twice because two names share one handler, and 20017 has no name.
// Handlers rely on the limits: AttachInput tells its two forms apart by a count of 2 or 3. Number
// 1045 is also tested in ExternalContainerDispatch, so both places must change together.
const SystemAreaMember kContainersMembers[] = {
    {15001, L"VYNGetContainer", 0, 0, GetContainer, kMethodOnly},
    {15002, L"VYNGetTopContainer", 0, 1, GetTopContainer, kMethodOnly},
    {15003, L"VYNGetParentContainer", 0, 1, GetParentContainer, kMethodOnly},
    {20012, L"VYNGetMainContainer", 0, 0, GetMainContainer, kMethodOnly},
    {20012, L"VYNGetBaseContainer", 0, 0, GetMainContainer, kMethodOnly},
    {20017, nullptr, 0, 1, GetHostContainer, kMethodOnly},
    {15004, L"VYNValidateContainer", 1, 1, ValidateContainer, kMethodOnly},
    {15018, L"VYNEnumTopLevelContainers", 0, 0, EnumTopLevelContainers, kMethodOnly},
    {15019, L"VYNEnumContainers", 0, 0, EnumContainers, kMethodOnly},
    {15011, L"VYNShowContainer", 1, 2, ShowContainer, kMethodOnly},
    {15014, L"VYNEnableContainer", 1, 2, EnableContainer, kMethodOnly},
    {15008, L"VYNGetContainerRect", 0, 1, GetContainerRect, kMethodOnly},
    {15013, L"VYNSetContainerCursor", 1, 2, SetContainerCursor, kMethodOnly},
    {15012, L"VYNSetContainerEventHandler", 1, 1, SetContainerEventHandler, kMethodOnly},
    {15009, L"VYNRegisterContainerAsBrowser", 1, 1, RegisterContainerAsBrowser, kMethodOnly},
    {15010, L"VYNRegisterContainerAsDropTarget", 1, 2, RegisterContainerAsDropTarget, kMethodOnly},
    {15900, L"VYNExecScript", 1, 2, ExecScript, kMethodOnly},
    {15903, L"VYNForceInterfaceUpdate", 0, 1, ForceInterfaceUpdate, kMethodOnly},
    {4200, L"VYNShowSplash", 2, 2, ShowSplash, kMethodOnly},
    {1035, L"VYNEnableUserInput", 2, 2, EnableUserInput, kMethodOnly},
    {1046, L"VYNCreateDetachedContainer", 8, 8, CreateDetachedContainer, kMethodOnly},
    {1059, L"VYNAttachInput", 2, 3, AttachInput, kMethodOnly},
    {1045, L"VYNGetThread", 0, 1, GetThread, kAnyCallKind},
    {15904, L"VYNQueueAPC", 2, 1024, QueueAPC, kMethodOnly},
    {1031, L"VYNFreezeAPC", 2, 2, FreezeAPC, kMethodOnly},
    {1032, L"VYNUnfreezeAPC", 2, 2, UnfreezeAPC, kMethodOnly},
    {1042, L"VYNAPCResetTimeout", 1, 1, APCResetTimeout, kMethodOnly},
    {15907, L"VYNAPCSetTimeout", 2, 2, APCSetTimeout, kMethodOnly},
};

}  // namespace

// Entry point of the area. Housekeeping calls go straight to the table. For the rest the caller's
// container must have a live window, or the member is reported as not found, even for members that
// never use that window. A page whose window is gone thus loses the whole area at once.
HRESULT ExternalContainerDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  IServiceProvider* caller) {
  if (!IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    ContainerPointer own;
    VYNCallerContainer(object, &own);
    if (!OwnWindow(own)) return DISP_E_MEMBERNOTFOUND;
    // The thread object is read by a call or a property put, nothing else.
    if (member == 1045 && !IsMethodCall(flags) && !IsPropertyPut(flags)) return DISP_E_MEMBERNOTFOUND;
  }
  return SystemAreaFamilyDispatch(kContainersMembers, sizeof(kContainersMembers) / sizeof(kContainersMembers[0]), object, member, locale,
                                  flags, params, result, exception, caller);
}
