// Thread objects (VYNThread).
#include "script/class_thread.h"

#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "script/area_windows.h"
#include "script/class_support.h"
#include "script/object_scope.h"
#include "script/page_call.h"
#include "script/return_object.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/window_object.h"
#include "ui/window_operations.h"

namespace {

// Lets a page run another page in a window with its own thread and control that thread through an
// object. ThreadObjectDispatch is the single entry: the register call makes the ThreadObjectData
// record, a construct call creates the window and fills the record, and later calls act on it.
// Start loads the page, Exit and Terminate store an exit argument and ask the window to close, and
// Wait waits for the thread's end and hands that argument back. Member calls go first to the
// interface object, where the thread page publishes its functions, and then to the object's own
// members. A number stored on the window leads back from window to object.
enum ThreadMember : DISPID {
  kThreadStart = 1,
  kThreadId = 2,
  kExitArgument = 3,
  kWait = 4,
  kExit = 5,
  kTerminate = 6,
  kSuspend = 7,
  kResume = 8,
};

// The numbers must match the cases in ThreadObjectDispatch. ConstructThread registers this table
// only once the window object is there, so a failed construction does not get these names.
const ClassMember kThreadMembers[] = {
    {kThreadStart, L"Start", kMemberKindMethod},
    {kThreadId, L"Id", kMemberKindProperty},
    {kExitArgument, L"ExitArgument", kMemberKindProperty},
    {kWait, L"Wait", kMemberKindMethod},
    {kExit, L"Exit", kMemberKindMethod},
    {kTerminate, L"Terminate", kMemberKindMethod},
    {kSuspend, L"Suspend", kMemberKindMethod},
    {kResume, L"Resume", kMemberKindMethod},
};

// The thread window's property "VYNTHREADOBJECT" holds the thread object's
// number (CVYNDispatchEx::ObjectId), never its address: the window may
// outlive the object, and a reader looks the number up and takes a
// reference only while the object lives.
constexpr char kThreadObjectProperty[] = "VYNTHREADOBJECT";

// Loads a page into a thread window. While it is null, Start loads nothing but still answers by
// whether the window exists.
ThreadPageNavigator g_navigator = nullptr;

// The state of one thread object, made by the register call and freed by the destroy call. A set
// windowObject marks a finished construction; without it the dispatcher refuses member calls.
struct ThreadObjectData {
  // Resolved and trimmed path, loaded only when Start is called. Empty means there is nothing to
  // load.
  std::string page;
  LONG options = 0;
  // The window can be destroyed while the object lives, so test it with IsWindow before relying on
  // it.
  HWND window = nullptr;
  // Source of the thread handle that Terminate, Suspend and Resume use.
  WindowPointer windowObject;
  ContainerPointer container;
  // Signalled when the thread window's thread has ended (a duplicate of the
  // thread handle, else of the window's alive event); ours to close.
  HANDLE endEvent = nullptr;
  // Guards exitArgument alone. The other fields are set during construction and change again only
  // when the record is freed.
  CriticalSection lock;
  // Owned here. Null means that none was ever set and reads as an empty value, while Exit without
  // an argument stores script null.
  StoredVariant* exitArgument = nullptr;
  // The thread container's interface object (one reference): RegisterInterface
  // publishes thread-page functions on it, and it carries the scope's event
  // members and Define of friends; its page is the thread container's.
  CVYNDispatchEx* interfaceObject = nullptr;
};

// The cast holds only for objects whose callback is ThreadObjectDispatch, so check the callback
// first on an object from elsewhere.
ThreadObjectData* ThreadDataOf(CVYNDispatchEx* object) {
  return static_cast<ThreadObjectData*>(object->nativeRecord);
}

void FreeData(ThreadObjectData* data) {
  if (!data) return;
  // Only the link to the object is removed. Nothing here closes the window or ends its thread.
  if (data->window && IsWindow(data->window)) RemovePropA(data->window, kThreadObjectProperty);
  data->window = nullptr;
  if (data->endEvent) CloseOwnedHandle(data->endEvent);
  if (data->exitArgument) StoredVariant::Delete(data->exitArgument);
  if (data->interfaceObject) data->interfaceObject->Release();
  delete data;
}

// Stores the exit argument (null VARIANT: script null). Only the thread
// object keeps it: the container's own arguments (what the thread page
// reads and writes as Arguments) are left as they are.
void SetExitArgument(ThreadObjectData* data, const VARIANT* value) {
  VARIANT nullValue;
  VariantInit(&nullValue);
  V_VT(&nullValue) = VT_NULL;
  const VARIANT& source = value ? *value : nullValue;
  // The new value is built before the lock and the old one deleted after it, so the lock covers
  // just the pointer swap and releasing a stored object cannot run other code under it.
  StoredVariant* fresh = StoredVariant::Create(source);
  StoredVariant* previous;
  {
    SectionLock lock(data->lock);
    previous = data->exitArgument;
    data->exitArgument = fresh;
  }
  if (previous) StoredVariant::Delete(previous);
}

void GetExitArgument(ThreadObjectData* data, VARIANT* out) {
  // Overwrites without releasing, so the caller must pass a VARIANT that owns nothing.
  VariantInit(out);
  // The copy is made under the lock because SetExitArgument may otherwise swap out and delete the
  // value while it is being read.
  SectionLock lock(data->lock);
  if (data->exitArgument) StoredVariant::Get(out, data->exitArgument);
}

// The handle is borrowed from the window object and must not be closed by the caller.
HANDLE ThreadHandle(ThreadObjectData* data) {
  return data->windowObject.IsSet() ? data->windowObject->thread : nullptr;
}

// The outcome travels in the result object, not in the HRESULT. A caller that takes no result gets
// no object made.
HRESULT AnswerOutcome(CVYNDispatchEx* object, VARIANT* result, bool success) {
  if (!result) return S_OK;
  return AnswerObject(result, VYNCreateReturnObject(object->OwnerWindow(), success ? 1 : 0, 1,
                                                    static_cast<ULONG>(-1), 4));
}

// Takes (page, options) or (page, argument, options), so the options are always last. The window
// is created here, but the page waits for Start. If no window object results, the script still
// gets an instance, marked as failed.
HRESULT ConstructThread(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  CVYNDispatchEx* instance = NewClassInstance(classObject, VYNThreadGetDispID, ThreadObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  UINT count = ScriptArgCount(params);
  if (count < 2 || count > 3) {
    instance->Release();
    return DISP_E_BADPARAMCOUNT;
  }
  // The record comes from the register call, so that call must have run by the time
  // NewClassInstance returns.
  ThreadObjectData* data = ThreadDataOf(instance);
  char* page = VariantToResolvedPath(ScriptArg(params, 0), 0, TRUE);
  std::string text = page ? page : "";
  MemFree(page);
  size_t first = text.find_first_not_of(" \t\r\n");
  // Trims blanks at both ends: in " a.htm " the first kept index is 1 and the last 5, giving 5 - 1
  // + 1 = 5 characters. Text of blanks only has no first index and becomes empty.
  data->page = first == std::string::npos
                   ? std::string()
                   : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  StoredVariant* argument = count == 3 ? StoredVariant::Create(*ScriptArg(params, 1)) : nullptr;
  data->options = VariantToInt(ScriptArg(params, count - 1));

  ContainerPointer caller;
  VYNGetContainerOfWindow(classObject->OwnerWindow(), &caller);
  HWND window = nullptr;
  VYNIBCCreate(nullptr, "", "", nullptr, argument, "", kThreadWindowFlags, 0, &window,
               ContainerPointer(), caller);
  if (window && IsWindow(window)) {
    data->window = window;
    SetPropA(window, kThreadObjectProperty,
             reinterpret_cast<HANDLE>(static_cast<uintptr_t>(instance->ObjectId())));
    VYNGetTopLevelWindowParam(window, &data->windowObject);
    VYNGetContainerOfWindow(window, &data->container);
    // The thread's own handle is preferred; the window's event stands in when there is none. With
    // neither, endEvent stays null and Wait reports "not ended" without waiting.
    HANDLE end = data->windowObject.IsSet() && data->windowObject->thread
                     ? data->windowObject->thread
                     : GetPropA(window, "HWND::ALIVEEVENT");
    if (end) {
      // A duplicate stays usable for Wait even after the owner closes the original handle.
      DuplicateHandle(GetCurrentProcess(), end, GetCurrentProcess(), &data->endEvent, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    }
  }
  if (data->windowObject.IsSet()) {
    // The interface is a scope of the thread's container: the thread page is
    // its own page (it defines friends), the other pages listen and call.
    CVYNDispatchEx* iface = VYNCreateEventScope(data->container, L"VYNIBC");
    if (iface) VYNRegisterInterfaceMember(iface);
    if (data->interfaceObject) data->interfaceObject->Release();
    data->interfaceObject = iface;
    RegisterClassMembers(instance, kThreadMembers, sizeof(kThreadMembers) / sizeof(kThreadMembers[0]));
  }
  // The new object doubles as its own result, so a script can read the success state directly from
  // what the constructor returned.
  DispatchExSetResult(instance, data->windowObject.IsSet() ? 1 : 0, 1, static_cast<ULONG>(-1), 4);
  return AnswerObject(result, instance);
}

}  // namespace

void SetThreadPageNavigator(ThreadPageNavigator navigator) { g_navigator = navigator; }

// Gives the caller a reference to release, or null when the window is gone or has no living thread
// object.
CVYNDispatchEx* VYNThreadObjectOfWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  auto number = static_cast<DWORD>(reinterpret_cast<uintptr_t>(GetPropA(window, kThreadObjectProperty)));
  CVYNDispatchEx* object = DispatchExFromObjectId(number);
  // Only the thread object of this very window answers (not the class
  // object, nor another thread's object).
  if (object && (object->Callback() != ThreadObjectDispatch || !ThreadDataOf(object) || ThreadDataOf(object)->window != window)) {
    object->Release();
    return nullptr;
  }
  return object;
}

// Tries the container's own window and then its top window, so a container placed deeper in the
// thread's window is also traced to the thread object. The caller releases the result.
CVYNDispatchEx* VYNThreadObjectOfContainer(const ContainerPointer& container) {
  if (!container.IsSet()) return nullptr;
  CVYNDispatchEx* object = VYNThreadObjectOfWindow(container->window);
  return object ? object : VYNThreadObjectOfWindow(VYNContainerTopWindow(container));
}

// The object's own names win; a name not found there is looked up on the interface object. The
// number may therefore belong to that object, which is why the dispatcher offers each member call
// to it first. The two sets of numbers must not clash, or a page function would answer in place of
// an own member.
HRESULT VYNThreadGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  HRESULT hr = DispatchExFindMember(name, object, outMember);
  ThreadObjectData* data = ThreadDataOf(object);
  if (FAILED(hr) && data && data->interfaceObject) {
    hr = DispatchExFindMember(name, data->interfaceObject, outMember);
  }
  return hr;
}

HRESULT ThreadObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  // Sets the result to empty without releasing an old value, so callers must clear it beforehand.
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      // The later branches rely on this record; the destroy branch frees it and sets the pointer
      // to null.
      object->nativeRecord = new ThreadObjectData;
    } else if (object->CallState() == kCallStateDestroy) {
      FreeData(ThreadDataOf(object));
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  // Must come before the window check below, because the object being constructed from has no
  // thread window of its own.
  if (IsConstructCall(flags)) return ConstructThread(object, params, result);
  ThreadObjectData* data = ThreadDataOf(object);
  if (!data || !data->windowObject.IsSet()) return DISP_E_MEMBERNOTFOUND;
  // RegisterInterface and the members the thread page published, then the
  // scope's event members; whatever else they answer, the own members follow.
  if (data->interfaceObject) {
    if (VYNForwardPageMember(data->interfaceObject, member, flags, params, result) == S_OK) return S_OK;
    if (ObjectScopeDispatch(data->interfaceObject, member, locale, flags, params, result, exception, caller) ==
        S_OK) {
      return S_OK;
    }
    // An attempt that did not answer S_OK may have left a value behind; it is released before the
    // own members write theirs.
    if (result) VariantClear(result);
  }
  UINT count = ScriptArgCount(params);
  switch (member) {
    case kThreadStart: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      // An empty page is no error: nothing is loaded and the answer still depends on the window
      // alone. Calling Start again loads the page again.
      if (!data->page.empty() && g_navigator && IsWindow(data->window)) {
        g_navigator(data->window, data->page.c_str());
      }
      return AnswerOutcome(object, result, IsWindow(data->window) != 0);
    }
    case kThreadId:
      if (!IsPropertyGet(flags)) return DISP_E_MEMBERNOTFOUND;
      MakeVariantULong(result, GetCurrentThreadId());
      return S_OK;
    case kExitArgument:
      // A put needs exactly one value and is handled before the check for a read.
      if (IsPropertyPut(flags)) {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        SetExitArgument(data, ScriptArg(params, 0));
        return S_OK;
      }
      if (!IsPropertyGet(flags)) return DISP_E_MEMBERNOTFOUND;
      if (result) GetExitArgument(data, result);
      return S_OK;
    case kWait: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      // A script's -1 becomes 0xFFFFFFFF, which is INFINITE, the same as giving no argument.
      DWORD timeout = count == 1 ? static_cast<DWORD>(VariantToInt(ScriptArg(params, 0))) : INFINITE;
      bool ended = false;
      if (data->endEvent) {
        HANDLE variable = data->endEvent;
        ended = WaitForSingleObjectExt(1, &variable, timeout, object->OwnerWindow()) != 0;
      }
      // The wait has already taken place; only the building of an answer is skipped.
      if (!result) return S_OK;
      CVYNDispatchEx* out = VYNCreateReturnObject(object->OwnerWindow(), ended ? 1 : 0, 1,
                                                  static_cast<ULONG>(-1), 4);
      // A wait that timed out has no exit argument to give yet.
      VARIANT exit;
      VariantInit(&exit);
      if (ended) GetExitArgument(data, &exit);
      VYNAddVariantProperty(out, L"ExitArguments", &exit);
      VariantClear(&exit);
      return AnswerObject(result, out);
    }
    case kExit:
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      // Stored before the close is requested, so a Wait that returns because the thread ended
      // finds the argument in place. Success means only that the request was posted; use Wait to
      // learn that the thread is gone.
      SetExitArgument(data, count == 1 ? ScriptArg(params, 0) : nullptr);
      return AnswerOutcome(object, result, VYNPostCloseWindow(0, data->window, 0) != 0);
    case kTerminate: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      // Unlike Exit, this needs exactly one argument. It is stored first for the same reason, so
      // that a waiter woken by the thread's end can read it.
      SetExitArgument(data, ScriptArg(params, 0));
      HANDLE thread = ThreadHandle(data);
      // The answer reports this call alone; the result of the close request that follows is not
      // used.
      bool ended = thread && TerminateThread(thread, 0xFFFFFFFF);
      VYNPostCloseWindow(0, data->window, 0);
      return AnswerOutcome(object, result, ended);
    }
    case kSuspend:
    case kResume: {
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      HANDLE thread = ThreadHandle(data);
      // Both calls return the suspend count from before the call, or 0xFFFFFFFF on failure, which
      // also stands for a missing thread. Suspending a running thread twice gives 0 and then 1; it
      // then takes two resumes, giving 2 and 1, before it runs again.
      DWORD previous = thread ? (member == kSuspend ? SuspendThread(thread) : ResumeThread(thread))
                              : 0xFFFFFFFF;
      if (!result) return S_OK;
      CVYNDispatchEx* out = VYNCreateReturnObject(object->OwnerWindow(), 0, 0,
                                                  static_cast<ULONG>(-1), 4);
      // ErrorCode carries the earlier suspend count here, so a value such as 1 is no error.
      // Scripts must judge by Success.
      out->errorCode = previous;
      out->success = previous != 0xFFFFFFFF ? 1 : 0;
      return AnswerObject(result, out);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
