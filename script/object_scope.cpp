// Object scopes.
#include "script/object_scope.h"

#include <algorithm>
#include <map>
#include <memory>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/scoped_handle.h"
#include "runtime/script_array.h"
#include "runtime/thread_slot.h"
#include "runtime/variant_helpers.h"
#include "script/area_windows.h"
#include "script/page_call.h"
#include "ui/behavior.h"
#include "ui/behavior_element.h"
#include "ui/container_access.h"
#include "ui/message_loop.h"

namespace {

struct ScopeListener {
  std::wstring event;
  DWORD handler = 0;  // interface-table cookie of the handler function
  HWND window = nullptr;  // the listening page's window
  ULONG identity = 0;
};

// The access a page defined for one member (Define); an exclusive member
// lets one call at a time through its event (auto reset, starts set).
struct MemberAccess {
  DWORD flags = 0;
  std::shared_ptr<ScopedHandle> exclusive;
};

// The native record of a scope object.
struct ObjectScopeData {
  // The wrapped object's page: its container's number in the object-handle
  // table, looked up on every use (a page that went is not found, and no
  // window handle is kept that another window may take over).
  DWORD owner = 0;
  DWORD wrapped = 0;           // interface-table cookie of the wrapped object; 0 in the class object
  DWORD flags = 0;
  DWORD handler = 0;  // notification handler (OnInitialize)
  std::mutex lock;
  std::vector<DISPID> ensured;
  std::vector<std::wstring> events;
  std::vector<ScopeListener> listeners;
  std::map<DISPID, MemberAccess> access;
  std::vector<DWORD> friends;  // serial numbers of friend containers
  std::shared_ptr<ScopedHandle> exclusive;  // the whole scope's, made on first use
};

volatile LONG g_listenerIdentity = 0;
// The exclusive turns the calling thread holds.
ThreadSlot<std::vector<HANDLE>> g_heldTurns;

ObjectScopeData* ObjectScopeDataOf(CVYNDispatchEx* object) { return static_cast<ObjectScopeData*>(object->nativeRecord); }

UINT Positional(const DISPPARAMS* params) { return params ? params->cArgs - params->cNamedArgs : 0; }

const VARIANT* ScopeArg(const DISPPARAMS* params, UINT index) {
  if (index >= Positional(params)) return nullptr;
  const VARIANT* value = &params->rgvarg[params->cArgs - 1 - index];
  if (V_VT(value) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

std::wstring ArgText(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = ScopeArg(params, index);
  return value && V_VT(value) == VT_BSTR && V_BSTR(value) ? std::wstring(V_BSTR(value)) : std::wstring();
}

CallerPageFallback volatile g_callerFallback = nullptr;

// The page that the page engine last ran script for on this thread, as the
// host window of its container; null when unknown.
HWND CallerFallback() {
  CallerPageFallback fallback = g_callerFallback;
  HWND view = fallback ? fallback() : nullptr;
  HWND containerWindow = view ? VYNFindContainerWindow(view) : nullptr;
  if (!containerWindow) return nullptr;
  ContainerPointer container;
  VYNGetContainerOfWindow(containerWindow, &container);
  return container.IsSet() ? (container->hostWindow ? container->hostWindow : container->window) : nullptr;
}

// The page that makes a call: its script engine passes a caller whose
// services reach the page's site, which answers with the page's VYNCC
// object (service {C85AFC96-D4B4-4C0C-B7A5-59C86B73A0D6}).
HWND CallerPageWindow(IServiceProvider* caller) {
  static const GUID kServiceVYNCC = {0xC85AFC96, 0xD4B4, 0x4C0C, {0xB7, 0xA5, 0x59, 0xC8, 0x6B, 0x73, 0xA0, 0xD6}};
  HWND window = nullptr;
  if (!caller) return CallerFallback();
  ComPointer<IDispatchEx> external;
  if (FAILED(caller->QueryService(kServiceVYNCC, kIidIDispatchEx, reinterpret_cast<void**>(external.ReleaseAndGetAddress()))) ||
      !external) {
    return CallerFallback();
  }
  CVYNDispatchEx* object = CVYNDispatchEx::FromUnknown(external.Get());
  window = object ? object->OwnerWindow() : nullptr;
  return window ? window : CallerFallback();
}

HWND PageWindowOf(const ContainerPointer& container) {
  if (!container.IsSet()) return nullptr;
  return container->hostWindow ? container->hostWindow : container->window;
}

// The container of the scope's page, empty once it is gone.
ContainerPointer OwnerContainer(const ObjectScopeData* data) {
  ContainerPointer owner;
  if (data && data->owner) owner.TakeHandle(data->owner);
  return owner;
}

// The window whose thread runs the scope's page, null once it is gone (a
// container may outlive its windows).
HWND OwnerWindow(const ObjectScopeData* data) {
  HWND window = PageWindowOf(OwnerContainer(data));
  return window && IsWindow(window) ? window : nullptr;
}

// A new scope over the object registered under cookie (taken over), of the
// page of the owner container.
CVYNDispatchEx* MakeScope(const ContainerPointer& owner, DWORD cookie, DWORD flags,
                          const wchar_t* typeName = L"VYNCCObjectScope") {
  ContainerPointer copy(owner);
  CVYNDispatchEx* scope = CVYNDispatchEx::Create(typeName, PageWindowOf(copy), VYNCCObjectScopeGetDispID,
                                                 ObjectScopeDispatch, kDispNamed);
  if (!scope) {
    if (cookie) GITRevokeInterface(cookie);
    return nullptr;
  }
  ObjectScopeData* data = ObjectScopeDataOf(scope);
  data->owner = copy.GetHandle();
  data->wrapped = cookie;
  data->flags = flags;
  scope->success = 1;
  return scope;
}

HRESULT AnswerScope(CVYNDispatchEx* scope, VARIANT* result) {
  if (!scope) return E_OUTOFMEMORY;
  if (result) {
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = static_cast<IDispatchEx*>(scope);
  } else {
    scope->Release();
  }
  return S_OK;
}

// The container of the page that makes a call; empty when no page makes it
// (native code of this process).
ContainerPointer CallerContainerOf(IServiceProvider* caller) {
  ContainerPointer container;
  HWND window = CallerPageWindow(caller);
  if (window) VYNGetContainerOfWindow(window, &container);
  return container;
}

// new on the class object: (object [, access]) wraps an object of the
// calling page; new on a prototype scope constructs a page object.
HRESULT ConstructScope(CVYNDispatchEx* object, DISPPARAMS* params, VARIANT* result, IServiceProvider* caller) {
  ObjectScopeData* data = ObjectScopeDataOf(object);
  // An instance (an event scope too) constructs nothing; a prototype makes
  // a page object; any other scope (the class object, a scope native code
  // made) wraps its argument.
  if (data->flags & kScopeInstance) return DISP_E_EXCEPTION;
  if (!(data->flags & kScopePrototype)) {
    UINT count = Positional(params);
    if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
    const VARIANT* target = ScopeArg(params, 0);
    if (!target || V_VT(target) != VT_DISPATCH || !V_DISPATCH(target)) return DISP_E_TYPEMISMATCH;
    ComPointer<IDispatchEx> wrapped;
    if (FAILED(V_DISPATCH(target)->QueryInterface(kIidIDispatchEx,
                                                 reinterpret_cast<void**>(wrapped.ReleaseAndGetAddress())))) {
      return DISP_E_TYPEMISMATCH;
    }
    std::wstring access = count > 1 ? ArgText(params, 1) : L"private";
    DWORD flags = ScopeAccessFlags(access.c_str());
    if (!(flags & kScopePrototype)) flags |= kScopeInstance;
    ContainerPointer container;
    VYNGetContainerOfWindow(object->OwnerWindow(), &container);
    return AnswerScope(MakeScope(container, GITRegisterInterface(wrapped.Get()), flags), result);
  }
  // Only a calling page constructs from a prototype.
  if (!CallerContainerOf(caller).IsSet() || !OwnerWindow(data)) return DISP_E_EXCEPTION;
  PageObjectCall call;
  call.window = OwnerWindow(data);
  call.cookie = data->wrapped;
  call.member = DISPID_VALUE;
  call.flags = DISPATCH_CONSTRUCT;
  call.params = params;
  VARIANT made;
  VariantInit(&made);
  call.result = &made;
  call.registerResult = true;
  HRESULT hr = VYNCallOnPageThread(call);
  VariantClear(&made);
  if (FAILED(hr) || !call.resultCookie) {
    if (call.resultCookie) GITRevokeInterface(call.resultCookie);
    return FAILED(hr) ? hr : DISP_E_EXCEPTION;
  }
  DWORD flags = (data->flags & ~(kScopePrototype | kScopeInstance)) | kScopeInstance;
  return AnswerScope(MakeScope(OwnerContainer(data), call.resultCookie, flags), result);
}

void ReleaseListeners(std::vector<ScopeListener>* listeners) {
  for (ScopeListener& listener : *listeners) GITRevokeInterface(listener.handler);
  listeners->clear();
}

std::shared_ptr<ScopedHandle> NewExclusiveEvent() {
  return std::make_shared<ScopedHandle>(CreateEventA(nullptr, FALSE, TRUE, nullptr));
}

// Whether the caller counts as the scope's own page: its own container, a
// friend container, or native code (no calling page).
bool CallerInside(ObjectScopeData* data, const ContainerPointer& caller) {
  if (!caller.IsSet()) return true;
  ContainerPointer own = OwnerContainer(data);
  if (own.IsSet() && own.Get() == caller.Get()) return true;
  std::lock_guard<std::mutex> lock(data->lock);
  return std::find(data->friends.begin(), data->friends.end(), caller->reserved) != data->friends.end();
}

static_assert(kScopePrivate == kAccessTrusted && kScopePrivateReadOnly == kAccessTrustedReadOnly &&
                  kScopePublic == kAccessOthers && kScopePublicReadOnly == kAccessOthersReadOnly,
              "scope words are the containers' access flags");

// The access check of a call through the scope. The member's own
// definition holds where the page made one, else the scope's words.
// Inside callers may do anything but write what "private r" marks
// read-only; others reach only what is public, and write nothing "public r"
// marks read-only. No words at all leave the scope open. Answers S_OK,
// DISP_E_UNKNOWNINTERFACE (not reachable) or DISP_E_TYPEMISMATCH (read
// only); exclusive receives the event to wait on when calls are serialised,
// notify whether the call is reported to the notification handler.
HRESULT CheckScopeAccess(ObjectScopeData* data, DISPID member, WORD flags, const ContainerPointer& caller,
                         std::shared_ptr<ScopedHandle>* exclusive, bool* notify) {
  const bool inside = CallerInside(data, caller);
  DWORD rules;
  {
    std::lock_guard<std::mutex> lock(data->lock);
    rules = data->flags;
    auto defined = data->access.find(member);
    if (defined != data->access.end()) {
      rules = defined->second.flags | (data->flags & kScopeNotify);
      *exclusive = defined->second.exclusive;
    } else if (data->flags & kScopeExclusive) {
      if (!data->exclusive) data->exclusive = NewExclusiveEvent();
      *exclusive = data->exclusive;
    }
  }
  *notify = (rules & kScopeNotify) != 0;
  const bool write = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (inside) return write && (rules & kScopePrivateReadOnly) ? DISP_E_TYPEMISMATCH : S_OK;
  if (!(rules & (kScopePrivate | kScopePublic))) return S_OK;
  // Other pages: the containers' access check, where an access token the
  // scope's page accepted from the caller may lift a refusal.
  ContainerPointer own = OwnerContainer(data);
  ContainerAccessCall call;
  call.memberFlags = rules & (kAccessTrusted | kAccessTrustedReadOnly | kAccessOthers | kAccessOthersReadOnly);
  call.callFlags = flags;
  call.trusted = false;
  call.callerId = caller->reserved;
  call.targetId = own.IsSet() ? own->reserved : 0;
  call.useTokens = own.IsSet();
  return VYNCheckContainerAccess(call);
}

// Define(name, access): the access of one member, or "#friend" with a
// container object. Only the scope's own page (or native code) defines.
HRESULT DefineMember(CVYNDispatchEx* object, DISPPARAMS* params, VARIANT* result, IServiceProvider* caller) {
  ObjectScopeData* data = ObjectScopeDataOf(object);
  ContainerPointer from = CallerContainerOf(caller);
  if (from.IsSet()) {
    ContainerPointer own = OwnerContainer(data);
    if (!own.IsSet() || own.Get() != from.Get()) return DISP_E_EXCEPTION;
  }
  std::wstring name = ArgText(params, 0);
  bool stored = false;
  if (!name.empty() && name[0] == L'#') {
    ContainerPointer friendContainer;
    if (_wcsicmp(name.c_str(), L"#friend") == 0 && VYNContainerFromVariant(ScopeArg(params, 1), &friendContainer) &&
        friendContainer->hostWindow) {
      std::lock_guard<std::mutex> lock(data->lock);
      if (std::find(data->friends.begin(), data->friends.end(), friendContainer->reserved) == data->friends.end()) {
        data->friends.push_back(friendContainer->reserved);
      }
      stored = true;
    }
  } else if (!name.empty() && data->wrapped) {
    std::wstring text = ArgText(params, 1);
    DWORD flags = ScopeAccessFlags(text.c_str()) & ~(kScopePrototype | kScopeInstance);
    BSTR member = SysAllocString(name.c_str());
    DISPID number = DISPID_UNKNOWN;
    if (SUCCEEDED(object->GetDispID(member, fdexNameCaseSensitive | fdexNameEnsure, &number))) {
      MemberAccess access;
      access.flags = flags;
      if (flags & kScopeExclusive) access.exclusive = NewExclusiveEvent();
      std::lock_guard<std::mutex> lock(data->lock);
      data->access[number] = access;
      stored = true;
    }
    SysFreeString(member);
  }
  if (result) {
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = stored ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return S_OK;
}

// Reports a call to the scope's notification handler on the scope's page:
// (member name, "method" / "set" / "get", the first argument or null, the scope).
void NotifyHandler(CVYNDispatchEx* object, DISPID member, WORD flags, DISPPARAMS* params) {
  ObjectScopeData* data = ObjectScopeDataOf(object);
  DWORD handler = data->handler;
  if (!handler) return;
  BSTR name = nullptr;
  object->GetMemberName(member, &name);
  JSARRAY values;
  JSArrayInsertWideString(&values, name ? name : L"", kListAppend);
  SysFreeString(name);
  const bool method = (flags & DISPATCH_METHOD) != 0;
  const bool set = !method && (flags & DISPATCH_PROPERTYPUT);
  JSArrayAppendString(&values, method ? "method" : set ? "set" : "get");
  const VARIANT* first = (method || set) ? ScopeArg(params, 0) : nullptr;
  if (!first && (set) && params && params->cArgs) first = &params->rgvarg[0];
  if (first) {
    JSArrayAppendVariant(&values, first);
  } else {
    VARIANT none;
    VariantInit(&none);
    V_VT(&none) = VT_NULL;
    JSArrayAppendVariant(&values, &none);
  }
  JSArrayInsertDispatch(&values, static_cast<IDispatchEx*>(object), kListAppend);
  char cookie[16];
  snprintf(cookie, sizeof(cookie), "%lu", static_cast<unsigned long>(handler));
  VYNDeliverAPCArgs(OwnerWindow(data), cookie, &values, nullptr, kAPCUnique | 0x700, nullptr, 0, nullptr, nullptr);
}

// The scope's own members; DISP_E_MEMBERNOTFOUND for any other number.
HRESULT InvokeMember(CVYNDispatchEx* object, DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                     IServiceProvider* caller) {
  ObjectScopeData* data = ObjectScopeDataOf(object);
  const UINT count = Positional(params);
  const bool method = (flags & DISPATCH_METHOD) != 0;
  switch (member) {
    case kDispIdDefine:
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      return DefineMember(object, params, result, caller);
    case kDispIdBased: {
      if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_TYPEMISMATCH;
      if (result && data->wrapped) {
        IDispatch* wrapped = GITGetIDispatch(data->wrapped);
        MakeVariantDispatch(result, wrapped);
        if (wrapped) wrapped->Release();
      }
      return S_OK;
    }
    case kScopeRegisterEvent: {
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      std::wstring name = ArgText(params, 0);
      const VARIANT* add = ScopeArg(params, 1);
      LONG answer = 2;
      // The scope's page container is the one whose page runs its base
      // behaviour; without it no event is registered.
      HWND owner = OwnerWindow(data);
      const bool pageContainer = owner && GetPropA(owner, kPropBaseInitialize);
      if (pageContainer && !name.empty()) {
        std::lock_guard<std::mutex> lock(data->lock);
        auto found = std::find(data->events.begin(), data->events.end(), name);
        if (add && (V_I4(add) & 0xFFFF)) {
          if (found == data->events.end()) data->events.push_back(name);
          answer = 0;
        } else if (found != data->events.end()) {
          data->events.erase(found);
          answer = 0;
        }
      }
      if (result) MakeVariantLong(result, answer);
      return S_OK;
    }
    case kScopeAddEventListener: {
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      const VARIANT* handler = ScopeArg(params, 1);
      if (!handler || V_VT(handler) != VT_DISPATCH || !V_DISPATCH(handler)) {
        if (result) MakeVariantLong(result, 0);
        return S_OK;
      }
      ScopeListener listener;
      listener.event = ArgText(params, 0);
      listener.handler = GITRegisterInterface(V_DISPATCH(handler));
      // The listener runs in the page that added it.
      HWND callerWindow = CallerPageWindow(caller);
      listener.window = callerWindow ? callerWindow : OwnerWindow(data);
      listener.identity = static_cast<ULONG>(InterlockedIncrement(&g_listenerIdentity));
      {
        std::lock_guard<std::mutex> lock(data->lock);
        data->listeners.push_back(listener);
      }
      if (result) MakeVariantLong(result, static_cast<LONG>(listener.identity));
      return S_OK;
    }
    case kScopeRemoveEventListener: {
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      ULONG identity = static_cast<ULONG>(VariantToInt(ScopeArg(params, 0)));
      DWORD handler = 0;
      {
        std::lock_guard<std::mutex> lock(data->lock);
        for (size_t i = 0; i < data->listeners.size(); ++i) {
          if (data->listeners[i].identity != identity) continue;
          handler = data->listeners[i].handler;
          data->listeners.erase(data->listeners.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
      if (handler) GITRevokeInterface(handler);
      if (result) MakeVariantLong(result, handler ? 0 : 104);
      return S_OK;
    }
    case kScopeFireEvent:
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count < 1 || count > 1024) return DISP_E_BADPARAMCOUNT;
      // The delivery's code stays native: script gets the listeners' answers.
      ScopeFireEvent(object, params, result);
      return S_OK;
    case kScopeOnInitialize: {
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (count != 1 && !(params && params->cArgs == 1)) return DISP_E_BADPARAMCOUNT;
        IDispatch* handler = VariantGetDispatch(&params->rgvarg[0]);
        DWORD previous = static_cast<DWORD>(InterlockedExchange(reinterpret_cast<volatile LONG*>(&data->handler),
                                                                handler ? static_cast<LONG>(GITRegisterInterface(handler)) : 0));
        if (handler) handler->Release();
        if (previous) GITRevokeInterface(previous);
        return S_OK;
      }
      if (flags & DISPATCH_PROPERTYGET) {
        if (result && data->handler) {
          IDispatch* handler = GITGetIDispatch(data->handler);
          MakeVariantDispatch(result, handler);
          if (handler) handler->Release();
        }
        return S_OK;
      }
      return DISP_E_TYPEMISMATCH;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The page function that calls the object under cookie for the event: its
// member named like the event when it has one ("cookie:event"), else the
// object itself as a function ("cookie").
std::string ListenerFunction(DWORD cookie, const std::wstring& event) {
  bool member = false;
  ComPointer<IDispatch> object(GITGetIDispatch(cookie));
  if (object) {
    BSTR name = SysAllocString(event.c_str());
    DISPID number = DISPID_UNKNOWN;
    ComPointer<IDispatchEx> named;
    if (SUCCEEDED(object->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(named.ReleaseAndGetAddress()))) &&
        named) {
      member = SUCCEEDED(named->GetDispID(name, fdexNameCaseSensitive, &number));
    } else {
      member = SUCCEEDED(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &number));
    }
    SysFreeString(name);
  }
  std::string function = std::to_string(static_cast<unsigned long>(cookie));
  if (member) function += ":" + NarrowText(event);
  return function;
}

// Where and how a listener hears an event: a container object has its
// container's page function named like the event called; a scope over a
// page object stands for that object; any other object of the page is called
// in the listening page. HTML elements and our other objects are not called
// (false).
bool ListenerCallOf(IDispatch* listener, const ScopeListener& entry, const std::wstring& event, HWND* window,
                    std::string* function) {
  DWORD cookie = entry.handler;
  *window = entry.window;
  const int type = VYNClassifyDispatch(listener);
  if (type == kDispatchElement) return false;
  if (type == kDispatchOurs) {
    CVYNDispatchEx* ours = CVYNDispatchEx::FromUnknown(listener);
    const wchar_t* typeName = ours->TypeName() ? ours->TypeName() : L"";
    if (wcscmp(typeName, L"VYNIBC") == 0) {
      VARIANT value;
      V_VT(&value) = VT_DISPATCH;
      V_DISPATCH(&value) = listener;
      ContainerPointer container;
      // A container that went leaves no window: the delivery reports it.
      *window = VYNContainerFromVariant(&value, &container) ? PageWindowOf(container) : nullptr;
      *function = NarrowText(event);
      return true;
    }
    if (wcscmp(typeName, L"VYNCCObjectScope") != 0 || ours->Callback() != ObjectScopeDispatch) return false;
    const ObjectScopeData* scope = ObjectScopeDataOf(ours);
    cookie = scope ? scope->wrapped : 0;
    if (!cookie) return false;
  }
  *function = ListenerFunction(cookie, event);
  return true;
}

}  // namespace

void VYNCallerContainerOf(IServiceProvider* caller, ContainerPointer* out) {
  if (!out) return;
  out->Release();
  HWND window = CallerPageWindow(caller);
  if (window) VYNGetContainerOfWindow(window, out);
}

void SetCallerPageFallback(CallerPageFallback fallback) { g_callerFallback = fallback; }

LONG ScopeFireEvent(CVYNDispatchEx* scope, const DISPPARAMS* params, VARIANT* result) {
  ObjectScopeData* data = scope ? ObjectScopeDataOf(scope) : nullptr;
  LONG code = 2;
  if (!data || Positional(params) < 1) return code;
  std::wstring text = ArgText(params, 0);
  std::vector<wchar_t> name(text.begin(), text.end());
  name.push_back(0);
  // Listeners are kept by their own cookies: a refused call must not revoke them.
  DWORD flags = kAPCArrayArguments | kAPCNoSourceObject | kAPCKeepFunctionCookie;
  if (StripCallModePrefix(name.data()) == 2) flags |= kAPCUnique;
  const std::wstring event(name.data());
  // Listeners are fetched by cookie on the firing thread.
  DispatchExEnsureClassObject();
  // Only a page that runs its base behaviour hears scope events.
  HWND owner = OwnerWindow(data);
  if (!owner || GetPropA(owner, "VYNCCX") || !GetPropA(owner, kPropBaseInitialize)) return code;
  std::vector<ScopeListener> targets;
  {
    std::lock_guard<std::mutex> lock(data->lock);
    if (data->listeners.empty()) return kAPCNotDelivered;
    for (const ScopeListener& listener : data->listeners) {
      if (listener.event == event) targets.push_back(listener);
    }
  }
  if (targets.empty()) return code;
  SAFEARRAY* answers = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(targets.size()));
  if (!answers) return code;
  VARIANT* slots = nullptr;
  SafeArrayAccessData(answers, reinterpret_cast<void**>(&slots));
  for (size_t i = 0; i < targets.size(); ++i) {
    ComPointer<IDispatch> listener(GITGetIDispatch(targets[i].handler));
    HWND window = nullptr;
    std::string function;
    if (!listener || !ListenerCallOf(listener.Get(), targets[i], event, &window, &function)) continue;
    JSARRAY values;
    for (UINT at = 1; at < Positional(params); ++at) JSArrayAppendVariant(&values, ScopeArg(params, at));
    code = VYNDeliverAPCArgs(window, function.c_str(), &values, &slots[i], flags, nullptr, 0, nullptr, nullptr);
  }
  SafeArrayUnaccessData(answers);
  if (result) {
    VariantClear(result);
    V_VT(result) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(result) = answers;
  } else {
    SafeArrayDestroy(answers);
  }
  return code;
}

DWORD ScopeAccessFlags(const wchar_t* text) {
  return ScopeWordFlags(L"private", text) | ScopeWordFlags(L"public", text) |
         (ScopeTextHasWord(text, L"prototype") ? kScopePrototype : 0);
}

DWORD ScopeWordFlags(const wchar_t* word, const wchar_t* text) {
  if (!word || !text) return 0;
  const wchar_t* at = wcsstr(text, word);
  if (!at) return 0;
  const bool isPublic = wcscmp(word, L"public") == 0;
  DWORD flags = isPublic ? kScopePublic : wcscmp(word, L"private") == 0 ? kScopePrivate : 0;
  // The mark: what follows the word and one character after it, up to the
  // next blank.
  const wchar_t* mark = at + wcslen(word);
  if (*mark) ++mark;
  const size_t markLength = wcscspn(mark, L" \t");
  if (markLength == 1 && mark[0] == L'r') flags |= isPublic ? kScopePublicReadOnly : kScopePrivateReadOnly;
  if (wcsstr(text, L"exclusive")) flags |= kScopeExclusive;
  if (wcsstr(text, L"notify")) flags |= kScopeNotify;
  return flags;
}

bool ScopeTextHasWord(const wchar_t* text, const wchar_t* word) {
  if (!text || !word || !*word) return false;
  const size_t length = wcslen(word);
  auto separator = [](wchar_t c) { return c == L' ' || c == L',' || c == L';'; };
  for (const wchar_t* at = wcsstr(text, word); at; at = wcsstr(at + 1, word)) {
    if ((at == text || separator(at[-1])) && (!at[length] || separator(at[length]))) return true;
  }
  return false;
}

CVYNDispatchEx* VYNCreateObjectScope(IDispatch* pageObject, const ContainerPointer& container) {
  if (!pageObject) return nullptr;
  ComPointer<IDispatchEx> wrapped;
  DWORD cookie = 0;
  if (SUCCEEDED(pageObject->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(wrapped.ReleaseAndGetAddress())))) {
    cookie = GITRegisterInterface(wrapped.Get());
  }
  // Private, public and read-only for others: neither a prototype nor an
  // instance, so new on it wraps its argument as the class object does.
  return MakeScope(container, cookie, kScopePrivate | kScopePublic | kScopePublicReadOnly);
}

CVYNDispatchEx* VYNCreateEventScope(const ContainerPointer& container, const wchar_t* typeName) {
  ContainerPointer copy(container);
  if (!PageWindowOf(copy)) return nullptr;
  return MakeScope(copy, 0, kScopeInstance, typeName ? typeName : L"VYNCCObjectScope");
}

bool VYNIsScopeMember(DISPID member) {
  return member == kDispIdDefine || member == kDispIdBased ||
         (member >= kScopeRegisterEvent && member <= kScopeOnInitialize);
}

HRESULT VYNCCObjectScopeGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember) {
  if (!outMember) return E_POINTER;
  *outMember = DISPID_UNKNOWN;
  if (SUCCEEDED(DispatchExFindMember(name, object, outMember))) return S_OK;
  ObjectScopeData* data = ObjectScopeDataOf(object);
  if (!data || !data->wrapped) return DISP_E_UNKNOWNNAME;
  // Names of a page that is gone are not unknown: they cannot be reached.
  if (!OwnerWindow(data)) return E_ACCESSDENIED;
  PageObjectCall lookup;
  lookup.window = OwnerWindow(data);
  lookup.cookie = data->wrapped;
  lookup.name = name;
  lookup.nameFlags = fdexFlags & ~fdexNameEnsure;
  HRESULT hr = VYNCallOnPageThread(lookup);
  if (FAILED(hr) && (fdexFlags & fdexNameEnsure)) {
    lookup.nameFlags = fdexFlags;
    hr = VYNCallOnPageThread(lookup);
    if (SUCCEEDED(hr)) {
      std::lock_guard<std::mutex> lock(data->lock);
      data->ensured.push_back(lookup.member);
    }
  }
  if (FAILED(hr)) return DISP_E_UNKNOWNNAME;
  *outMember = lookup.member;
  return S_OK;
}

HRESULT ObjectScopeDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (member == 0 && locale == 0 && flags == 0 && !params && !result && !exception && !caller) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new ObjectScopeData();
      const DISPID members[] = {kScopeRegisterEvent, kScopeAddEventListener, kScopeRemoveEventListener,
                                kScopeFireEvent, kScopeOnInitialize};
      const wchar_t* names[] = {L"RegisterEvent", L"AddEventListener", L"RemoveEventListener", L"FireEvent",
                                L"OnInitialize"};
      for (size_t i = 0; i < 5; ++i) {
        DispatchExRegisterMember(members[i], names[i], kMemberMethod, object->Members(), object->Flags(), nullptr);
      }
      DispatchExRegisterMember(kDispIdBased, L"Based", kMemberProperty, object->Members(), object->Flags(), nullptr);
    } else if (object->CallState() == kCallStateDestroy) {
      ObjectScopeData* data = ObjectScopeDataOf(object);
      object->nativeRecord = nullptr;
      if (data) {
        if (data->wrapped) GITRevokeInterface(data->wrapped);
        if (data->handler) GITRevokeInterface(data->handler);
        ReleaseListeners(&data->listeners);
        delete data;
      }
    }
    return S_OK;
  }
  if (result) VariantInit(result);
  if (!ObjectScopeDataOf(object)) return DISP_E_EXCEPTION;
  if (flags & DISPATCH_CONSTRUCT) return ConstructScope(object, params, result, caller);
  ObjectScopeData* data = ObjectScopeDataOf(object);
  // Every other call comes from a page (its container found through the
  // caller) to a scope whose page is there (the class object's: the page
  // it was published in).
  ContainerPointer scopePage = OwnerContainer(data);
  if (!scopePage.IsSet()) VYNGetContainerOfWindow(object->OwnerWindow(), &scopePage);
  if (!CallerContainerOf(caller).IsSet() || !scopePage.IsSet()) return DISP_E_EXCEPTION;
  // The class object has only its own members.
  if (!data->wrapped) return InvokeMember(object, member, flags, params, result, caller);
  // The wrapped object lives on its page: once that page is gone no call
  // reaches it.
  if (!OwnerWindow(data)) return DISP_E_EXCEPTION;
  // The access check comes first, for the scope's own members too: a page
  // that holds a scope it may not use reads no Based and replaces no handler.
  std::shared_ptr<ScopedHandle> exclusive;
  bool notify = false;
  HRESULT access = CheckScopeAccess(data, member, flags, CallerContainerOf(caller), &exclusive, &notify);
  if (FAILED(access)) {
    bool ensured;
    {
      std::lock_guard<std::mutex> lock(data->lock);
      auto found = std::find(data->ensured.begin(), data->ensured.end(), member);
      ensured = found != data->ensured.end();
      data->ensured.erase(std::remove(data->ensured.begin(), data->ensured.end(), member), data->ensured.end());
    }
    // A name made on the wrapped object for a refused call is taken back.
    if (ensured) {
      PageObjectCall remove;
      remove.window = OwnerWindow(data);
      remove.cookie = data->wrapped;
      remove.member = member;
      remove.deleteMember = true;
      VYNCallOnPageThread(remove);
    }
    return access;
  }
  // Serialised calls to the wrapped object wait their turn, pumping this
  // thread's messages, for a bounded time. The scope's own members take no
  // turn: a wrapped method or a listener that calls its own scope back runs
  // inside the turn already taken and would otherwise wait on itself.
  // The turn is the thread's own once taken: a call made inside it on the
  // same thread goes on without waiting again.
  HANDLE turn = !VYNIsScopeMember(member) && exclusive && exclusive->get() ? exclusive->get() : nullptr;
  if (turn) {
    const std::vector<HANDLE>* held = g_heldTurns.Find();
    if (held && std::find(held->begin(), held->end(), turn) != held->end()) turn = nullptr;
  }
  if (turn && !WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom | kWaitDontRegister, &turn,
                                      kScopeExclusiveWaitMs, nullptr)) {
    return DISP_E_EXCEPTION;
  }
  struct TurnEnd {
    HANDLE event;
    explicit TurnEnd(HANDLE taken) : event(taken) {
      if (event) g_heldTurns.Get().push_back(event);
    }
    ~TurnEnd() {
      if (!event) return;
      std::vector<HANDLE>& held = g_heldTurns.Get();
      held.erase(std::find(held.begin(), held.end(), event));
      SetEvent(event);
    }
  } turnEnd(turn ? exclusive->get() : nullptr);
  if (notify) NotifyHandler(object, member, flags, params);
  HRESULT hr = InvokeMember(object, member, flags, params, result, caller);
  if (hr != DISP_E_MEMBERNOTFOUND) return hr;
  {
    std::lock_guard<std::mutex> lock(data->lock);
    data->ensured.erase(std::remove(data->ensured.begin(), data->ensured.end(), member), data->ensured.end());
  }
  PageObjectCall call;
  call.window = OwnerWindow(data);
  call.cookie = data->wrapped;
  call.member = member;
  call.flags = flags;
  call.params = params;
  call.result = result;
  call.exception = exception;
  return VYNCallOnPageThread(call);
}
