// Event delivery into pages.
#include "script/page_call.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "runtime/charset.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "runtime/window_timers.h"
#include "script/dispatch_ex.h"
#include "script/script_classes.h"
#include "ui/message_loop.h"
#include "ui/process_state.h"

namespace {

PageScriptSite* volatile g_site = nullptr;
volatile LONG g_sequence = 0;
volatile LONG g_liveRecords = 0;

// The global that inline code's answer is read from (and deleted from after the read).
constexpr wchar_t kInlineAnswer[] = L"VYNCC59877CC3064B4bf9BCFB725899B35512";

// Items that are objects of other apartments cross threads under this prefix
// followed by their interface-table cookie.
constexpr wchar_t kGitItemPrefix[] = L"{C19796B9-B180-4E5B-9290-6EE2F5E03BB7}.VYNCCGIT.";

// The wait limit: a text in the program's data that a build may patch. While
// it holds its initial text a waiting caller still gives up after
// kDefaultWaitLimitMs (a page that never answers must not hold a caller for
// ever); the answer is then that of a dropped call.
const char kWaitLimit[] = "{{<< -1 >>}}";
constexpr DWORD kDefaultWaitLimitMs = 120000;

DWORD WaitLimit() {
  if (strcmp(kWaitLimit, "{{<< -1 >>}}") == 0) return kDefaultWaitLimitMs;
  return static_cast<DWORD>(strtoul(kWaitLimit, nullptr, 10));
}

// Delayed calls: window-less timers of the thread that made the call. The
// table maps (thread, timer) to the box of the record; keys name the timer of
// the pending call that a later call with the same key replaces.
struct DelayedCall {
  LockedSharedPointerBox<VYNII>* box;
  std::string key;
};
struct DelayedCalls {
  CRITICAL_SECTION lock;
  std::map<std::pair<DWORD, UINT_PTR>, DelayedCall> calls;
  std::map<std::string, std::pair<DWORD, UINT_PTR>> keys;
  DelayedCalls() { InitializeCriticalSection(&lock); }
};
DelayedCalls& Delayed() {
  static DelayedCalls* table = new DelayedCalls();
  return *table;
}

// Takes an entry out of the table (caller holds the lock); its box, or null.
LockedSharedPointerBox<VYNII>* TakeDelayed(DWORD thread, UINT_PTR timer) {
  DelayedCalls& table = Delayed();
  auto found = table.calls.find({thread, timer});
  if (found == table.calls.end()) return nullptr;
  LockedSharedPointerBox<VYNII>* box = found->second.box;
  if (!found->second.key.empty()) {
    auto key = table.keys.find(found->second.key);
    if (key != table.keys.end() && key->second == std::make_pair(thread, timer)) table.keys.erase(key);
  }
  table.calls.erase(found);
  return box;
}

// Coalescing list: key "%s:%08X" -> box of the newest pending record.
KeyedList* CoalescingList() {
  static KeyedListHolder* list = new KeyedListHolder();
  return list->List();
}

int __stdcall ReleaseRecordBox(LLITEM* node, void*) {
  if (!LLITEM::IsValid(node)) return 0;
  LockedSharedPointerBox<VYNII>::Delete(static_cast<LockedSharedPointerBox<VYNII>*>(node->data));
  node->data = nullptr;
  return 1;
}

PageScriptSite* Site() { return g_site; }

// Boxes posted and not yet taken: key the box, data the target window. The
// receiver accepts only a box listed here, so a box dropped with its window
// is never used again.
KeyedList* PendingBoxes() {
  static KeyedListHolder* list = new KeyedListHolder();
  return list->List();
}

bool PostRecordBox(HWND window, CallRecordPointer& holder) {
  LockedSharedPointerBox<VYNII>* box = holder.NewBox(true);
  KeyedList* pending = PendingBoxes();
  {
    KeyedListLock lock(pending);
    pending->Set(box, 0, window, nullptr, 1, LLF_POINTER_KEY | LLF_TEXT_KEY);
  }
  if (PostMessageA(window, CMSG_VYNINVOKEINTERFACE, 0, reinterpret_cast<LPARAM>(box))) return true;
  {
    KeyedListLock lock(pending);
    pending->RemoveKey(box);
  }
  LockedSharedPointerBox<VYNII>::Delete(box);
  return false;
}

// Takes a posted box off the pending list; false when it is not listed.
bool TakeRecordBox(void* box) {
  KeyedList* pending = PendingBoxes();
  KeyedListLock lock(pending);
  return pending->RemoveKey(box) != 0;
}

char* TrimmedCopy(const char* text) {
  char* copy = MemStrDup(text ? text : "");
  StrTrim(copy);
  return copy;
}

bool StartsWithDigit(const char* text) { return text && *text >= '0' && *text <= '9'; }

void RevokeNamedCookie(const char* name) {
  if (StartsWithDigit(name)) GITRevokeInterface(static_cast<DWORD>(strtoul(name, nullptr, 10)));
}

void ClearArguments(VARIANT* arguments) {
  if (arguments) VariantClear(arguments);
}

void FormatCoalescingKey(const char* name, ContainerPointer& container, char* key, size_t size) {
  snprintf(key, size, "%s:%08X", name ? name : "", static_cast<unsigned>(container.GetHandle()));
}

// Copies an argument value so that it can be read on another thread: items of
// an array that are objects of other apartments become cookie texts.
VARIANT PrepareForeignArguments(const VARIANT* source) {
  VARIANT copy;
  VariantInit(&copy);
  if (!source) return copy;
  VariantCopy(&copy, const_cast<VARIANT*>(source));
  SAFEARRAY* array = VariantGetSafeArray(&copy);
  if (array && V_VT(&copy) == (VT_ARRAY | VT_VARIANT) && SafeArrayGetDim(array) == 1) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    VARIANT* items = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&items)))) {
      for (LONG i = 0; i <= high - low; ++i) {
        if (V_VT(&items[i]) != VT_DISPATCH || !V_DISPATCH(&items[i])) continue;
        if (CVYNDispatchEx::FromUnknown(V_DISPATCH(&items[i]))) continue;  // free-threaded
        DWORD cookie = GITRegisterInterface(V_DISPATCH(&items[i]));
        VariantClear(&items[i]);
        wchar_t text[96];
        _snwprintf(text, 96, L"%ls%lu", kGitItemPrefix, static_cast<unsigned long>(cookie));
        text[95] = 0;
        V_VT(&items[i]) = VT_BSTR;
        V_BSTR(&items[i]) = SysAllocString(text);
      }
      SafeArrayUnaccessData(array);
    }
  }
  return copy;
}

// The cookie of a cookie text item, or 0.
DWORD GitItemCookie(const VARIANT* item) {
  if (V_VT(item) != VT_BSTR || !V_BSTR(item)) return 0;
  size_t prefix = wcslen(kGitItemPrefix);
  if (wcsncmp(V_BSTR(item), kGitItemPrefix, prefix) != 0) return 0;
  return static_cast<DWORD>(wcstoul(V_BSTR(item) + prefix, nullptr, 10));
}

// Arguments of one page call in the reversed order DISPPARAMS expects, with
// room for a named DISPID_THIS.
struct CallArguments {
  VARIANT* items = nullptr;
  UINT count = 0;
  DISPID thisName = DISPID_THIS;
  DISPPARAMS params = {nullptr, nullptr, 0, 0};

  ~CallArguments() {
    for (UINT i = 0; i < count; ++i) VariantClear(&items[i]);
    MemFree(items);
  }
};

// VYNBuildDispParams: from the arguments value (items of an array as
// separate arguments with 0x40), the source container's object first unless
// 0x100, and, for a function object, itself as the named "this".
void BuildDispParams(CallArguments* out, const VARIANT* arguments, DWORD flags,
                     IDispatch* containerObject, IDispatch* thisObject) {
  VARIANT* list = nullptr;
  LONG listCount = 0;
  SAFEARRAY* array = nullptr;
  if (arguments && (flags & kAPCArrayArguments)) {
    array = VariantGetSafeArray(arguments);
    if (array && SafeArrayGetDim(array) == 1) {
      LONG low = 0, high = -1;
      SafeArrayGetLBound(array, 1, &low);
      SafeArrayGetUBound(array, 1, &high);
      if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&list)))) {
        listCount = high - low + 1;
      } else {
        array = nullptr;
      }
    } else {
      array = nullptr;
    }
  }
  bool single = arguments && !(flags & kAPCArrayArguments) && V_VT(arguments) != VT_EMPTY;
  UINT total = static_cast<UINT>((containerObject ? 1 : 0) + (single ? 1 : 0) + listCount +
                                 (thisObject ? 1 : 0));
  out->items = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT) * (total ? total : 1)));
  out->count = total;
  // Positional arguments in script order, written from the back.
  UINT position = total;
  auto put = [&](const VARIANT* value) {
    --position;
    VariantInit(&out->items[position]);
    DWORD cookie = GitItemCookie(value);
    if (cookie) {
      IDispatch* object = GITGetIDispatch(cookie);
      MakeVariantDispatch(&out->items[position], object);
      if (object) object->Release();
    } else {
      VariantCopy(&out->items[position], const_cast<VARIANT*>(value));
    }
  };
  if (containerObject) {
    VARIANT value;
    V_VT(&value) = VT_DISPATCH;
    V_DISPATCH(&value) = containerObject;
    put(&value);
  }
  if (single) put(arguments);
  for (LONG i = 0; i < listCount; ++i) put(&list[i]);
  if (array) SafeArrayUnaccessData(array);
  out->params.rgvarg = out->items;
  out->params.cArgs = total;
  if (thisObject) {
    MakeVariantDispatch(&out->items[0], thisObject);
    out->params.rgdispidNamedArgs = &out->thisName;
    out->params.cNamedArgs = 1;
  }
}

// Code of an answer under 0x200.
LONG InterpretAnswer(VARIANT* answer, HRESULT* hr) {
  VARTYPE type = V_VT(answer);
  if (type == VT_BOOL) return V_BOOL(answer) ? kAPCAnswerTrue : kAPCAnswerFalse;
  if (IsNumericVarType(type)) return VariantToInt(answer);
  if (type == VT_DISPATCH && V_DISPATCH(answer)) {
    ComPointer<IDispatchEx> array;
    if (FAILED(V_DISPATCH(answer)->QueryInterface(kIidIDispatchEx,
                                                  reinterpret_cast<void**>(array.ReleaseAndGetAddress())))) {
      return kAPCNotArray;
    }
    DISPID first = DISPID_UNKNOWN;
    BSTR zero = SysAllocString(L"0");
    HRESULT found = array->GetDispID(zero, fdexNameCaseSensitive, &first);
    SysFreeString(zero);
    if (FAILED(found)) return kAPCObjectGone;
    VARIANT item;
    VariantInit(&item);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (FAILED(array->InvokeEx(first, 0x409, DISPATCH_PROPERTYGET, &none, &item, nullptr,
                               nullptr))) {
      return kAPCObjectGone;
    }
    LONG code = IsNumericVarType(V_VT(&item)) ? VariantToInt(&item) : kAPCBadAnswer;
    VariantClear(&item);
    return code;
  }
  *hr = E_UNEXPECTED;
  return kAPCBadAnswer;
}

}  // namespace

PageScriptSite* SetPageScriptSite(PageScriptSite* site) {
  return static_cast<PageScriptSite*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_site), site));
}

PageScriptSite* GetPageScriptSite() { return g_site; }

LONG VYNIILiveRecords() { return g_liveRecords; }

VYNII::VYNII() : TaggedRecord(kVYNIITag) {
  VariantInit(&resultValue);
  InitializeCriticalSection(&lock);
  sequence = InterlockedIncrement(&g_sequence);
  InterlockedIncrement(&g_liveRecords);
}

VYNII::~VYNII() {
  MarkDying();
  MemFree(functionName);
  MemFree(continuationName);
  MemFree(timerKey);
  if (arguments) {
    VariantClear(arguments);
    MemFree(arguments);
  }
  if (storedArguments) {
    // Objects that crossed as cookie texts are released with the record.
    VARIANT value;
    VariantInit(&value);
    if (storedArguments->cookie == 0) {
      SAFEARRAY* array = VariantGetSafeArray(&storedArguments->value);
      if (array && SafeArrayGetDim(array) == 1) {
        LONG low = 0, high = -1;
        SafeArrayGetLBound(array, 1, &low);
        SafeArrayGetUBound(array, 1, &high);
        VARIANT* items = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&items)))) {
          for (LONG i = 0; i <= high - low; ++i) {
            DWORD cookie = GitItemCookie(&items[i]);
            if (cookie) GITRevokeInterface(cookie);
          }
          SafeArrayUnaccessData(array);
        }
      }
    }
    StoredVariant::Delete(storedArguments);
  }
  VariantClear(&resultValue);
  if (resultStore) StoredVariant::Delete(resultStore);
  if (foreignCookie) GITRevokeInterface(foreignCookie);
  CloseOwnedHandle(completionEvent);
  DeleteCriticalSection(&lock);
  InterlockedDecrement(&g_liveRecords);
}

// ---------------------------------------------------------------------------
// Calling the page

namespace {

// Whether the call's arguments hold one of this process's script objects.
// Such an object crosses into the page's apartment only where its class
// object is registered: a handler reached through the interface table from
// another thread is a proxy, and the call through it could not carry the
// object. The page's own thread takes it as it is.
bool ArgumentsHoldScriptObject(const VARIANT* arguments, DWORD flags) {
  if (!arguments) return false;
  auto isScriptObject = [](const VARIANT& value) {
    IUnknown* object = (V_VT(&value) == VT_DISPATCH || V_VT(&value) == VT_UNKNOWN) ? V_UNKNOWN(&value) : nullptr;
    ComPointer<IUnknown> own;
    return object &&
           SUCCEEDED(object->QueryInterface(DispatchExClassId(), reinterpret_cast<void**>(own.ReleaseAndGetAddress())));
  };
  if (!(flags & kAPCArrayArguments)) return isScriptObject(*arguments);
  SAFEARRAY* array = VariantGetSafeArray(arguments);
  VARIANT* list = nullptr;
  if (!array || SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != sizeof(VARIANT) ||
      FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&list)))) {
    return false;
  }
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  bool found = false;
  for (LONG i = 0; i <= high - low && !found; i++) found = isScriptObject(list[i]);
  SafeArrayUnaccessData(array);
  return found;
}

// VYNInvokeScriptCallback: calls the named page function in the container's
// page on the calling thread.
LONG InvokeScriptCallback(const char* functionName, const ContainerPointer& container,
                          const VARIANT* arguments, DWORD flags, VARIANT* result, HRESULT* outHr,
                          const ContainerPointer* source, DWORD pageThread) {
  HRESULT hr = E_UNEXPECTED;
  LONG code = kAPCNotDelivered;
  VariantInit(result);
  PageScriptSite* site = Site();
  if (!GITTable() || IsProcessClosing()) {
    *outHr = hr;
    return kAPCAnswerFalse;
  }
  if (!functionName || !*functionName || !site) {
    *outHr = hr;
    return code;
  }
  DispatchExEnsureClassObject();
  ComPointer<IDispatchEx> target;
  ComPointer<IDispatch> functionObject;
  DISPID member = DISPID_UNKNOWN;
  const char* colon = strchr(functionName, ':');
  bool inline_ = _strnicmp(functionName, "JS:", 3) == 0;
  if (inline_ && GetCurrentThreadId() != pageThread) {
    // Inline code runs only on the page's thread (never twice).
    *outHr = E_ACCESSDENIED;
    return kAPCRefusedThread;
  }
  if (inline_) {
    // Inline code: the page runs it as a function expression whose answer it assigns to a global, read
    // back here and deleted at once, so that nothing of the call stays on the page (a global made by
    // assignment can be deleted on every engine; a declared function could not). One name serves every
    // call: a call the code itself makes into the page reads and deletes its own answer before the
    // outer assignment is made. The line break ends a comment on the code's last line.
    wchar_t* code16 = AnsiToWideAlloc(functionName + 3, 0);
    size_t size = wcslen(code16) + 64 + wcslen(kInlineAnswer);
    wchar_t* text = static_cast<wchar_t*>(MemAlloc(size * sizeof(wchar_t)));
    _snwprintf(text, size, L"%ls=(function(){ %ls\n})();", kInlineAnswer, code16);
    text[size - 1] = 0;
    MemFree(code16);
    bool ran = site->ExecuteScript(container, text);
    MemFree(text);
    if (ran) {
      target.Assign(site->GetPageScript(container));
      if (target) {
        BSTR name = SysAllocString(kInlineAnswer);
        DISPID id = DISPID_UNKNOWN;
        if (SUCCEEDED(target->GetDispID(name, fdexNameCaseSensitive, &id))) {
          DISPPARAMS none = {nullptr, nullptr, 0, 0};
          hr = target->InvokeEx(id, 0x409, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
        }
        SysFreeString(name);
      }
      site->ExecuteScript(container, (std::wstring(L"delete ") + kInlineAnswer + L";").c_str());
    }
  } else if (StartsWithDigit(functionName)) {
    DWORD cookie = static_cast<DWORD>(strtoul(functionName, nullptr, 10));
    // A thread outside COM (the SIP listener, a timer or a media thread)
    // cannot fetch from the interface table: the page's thread can, so the
    // call is posted there rather than given up.
    const bool onPageThread = GetCurrentThreadId() == pageThread;
    if (!onPageThread && !(flags & kAPCTestOnly) && ArgumentsHoldScriptObject(arguments, flags)) {
      *outHr = E_ACCESSDENIED;
      return kAPCRefusedThread;
    }
    if (colon) {
      target.Assign(static_cast<IDispatchEx*>(GITGetIDispatchEx(cookie)));
      if (!target) {
        *outHr = onPageThread ? hr : E_ACCESSDENIED;
        return onPageThread ? kAPCObjectGone : kAPCRefusedThread;
      }
      wchar_t* name16 = AnsiToWideAlloc(colon + 1, 0);
      BSTR name = SysAllocString(name16);
      MemFree(name16);
      hr = target->GetDispID(name, fdexNameCaseSensitive, &member);
      SysFreeString(name);
    } else {
      functionObject.Assign(GITGetIDispatch(cookie));
      if (!functionObject) {
        *outHr = onPageThread ? hr : E_ACCESSDENIED;
        return onPageThread ? kAPCObjectGone : kAPCRefusedThread;
      }
      member = DISPID_VALUE;
      hr = S_OK;
    }
  } else {
    target.Assign(site->GetPageScript(container));
    if (target) {
      wchar_t* name16 = AnsiToWideAlloc(functionName, 0);
      BSTR name = SysAllocString(name16);
      MemFree(name16);
      hr = target->GetDispID(name, fdexNameCaseSensitive, &member);
      SysFreeString(name);
    }
  }
  if (!inline_) {
    if (hr == E_ACCESSDENIED) {
      *outHr = hr;
      return kAPCRefusedThread;
    }
    if (FAILED(hr)) {
      *outHr = hr;
      return kAPCNotDelivered;
    }
    if (flags & kAPCTestOnly) {
      *outHr = S_OK;
      return kAPCCalled;
    }
    ComPointer<IDispatch> containerObject;
    if (!(flags & kAPCNoSourceObject) && source && source->IsSet()) {
      containerObject.Assign(site->ContainerObject(*source));
    }
    CallArguments call;
    BuildDispParams(&call, arguments, flags, containerObject.Get(), functionObject.Get());
    if (functionObject) {
      ComPointer<IDispatchEx> callable;
      if (SUCCEEDED(functionObject->QueryInterface(
              kIidIDispatchEx, reinterpret_cast<void**>(callable.ReleaseAndGetAddress())))) {
        hr = callable->InvokeEx(DISPID_VALUE, 0x409, DISPATCH_METHOD, &call.params, result,
                                nullptr, nullptr);
      } else {
        hr = functionObject->Invoke(DISPID_VALUE, IID_NULL, 0x409, DISPATCH_METHOD, &call.params,
                                    result, nullptr, nullptr);
      }
    } else {
      hr = target->InvokeEx(member, 0x800, DISPATCH_METHOD, &call.params, result, nullptr,
                            nullptr);
    }
  }
  if (hr == E_ACCESSDENIED) {
    code = kAPCRefusedThread;
  } else if (SUCCEEDED(hr)) {
    if (flags & kAPCInterpretAnswer) {
      code = InterpretAnswer(result, &hr);
    } else {
      code = kAPCCalled;
    }
  }
  *outHr = hr;
  return code;
}

// VYNInvokeInterface.
LONG InvokeInterface(VYNII* record, const VARIANT* arguments, VARIANT* result,
                     const ContainerPointer* source) {
  if (!GITTable() || IsProcessClosing()) return kAPCAnswerFalse;
  ContainerPointer container;
  VYNGetContainerOfWindow(record->targetWindow, &container);
  if (!container.IsSet()) return kAPCAnswerTrue;
  PageScriptSite* site = Site();
  if (!IsWindow(record->targetWindow) || !site) return kAPCNotDelivered;
  if (!site->IsPageReady(container)) {
    // A caller on another thread (a SIP listener, a timer, a media thread)
    // waits for the page instead of losing its call: the record is posted,
    // and the page's thread runs it once the page is ready.
    if (GetCurrentThreadId() != record->targetThread) return kAPCRefusedThread;
    bool loading = (record->flags & kAPCWhileLoading) != 0;
    ComPointer<IDispatchEx> script;
    if (loading) script.Assign(site->GetPageScript(container));
    if (!script) return kAPCNotDelivered;
  }
  HRESULT hr = E_UNEXPECTED;
  VARIANT answer;
  VariantInit(&answer);
  LONG code = InvokeScriptCallback(record->functionName, container, arguments, record->flags,
                                   &answer, &hr, source, record->targetThread);
  if (V_VT(&answer) == VT_EMPTY) MakeVariantULong(&answer, static_cast<ULONG>(code));
  if (hr == S_OK && record->continuationName && *record->continuationName) {
    ContainerPointer reply;
    VYNGetContainerOfWindow(record->replyWindow, &reply);
    if (!reply.IsSet() || !IsWindow(record->replyWindow)) {
      code = kAPCNotDelivered;
    } else if (!site->IsPageReady(reply)) {
      code = kAPCReplyNotReady;
    } else {
      VARIANT argument;
      VariantInit(&argument);
      VariantCopy(&argument, &answer);
      // The continuation is called at once in the reply page, unless the
      // call was unique; it is posted there when the page's engine refuses
      // this thread.
      bool post = (record->flags & kAPCPostContinuation) != 0;
      if (!post) {
        VARIANT replyAnswer;
        HRESULT replyHr = E_UNEXPECTED;
        const LONG replyCode =
            InvokeScriptCallback(record->continuationName, reply, &argument, kAPCNoSourceObject | kAPCInterpretAnswer,
                                 &replyAnswer, &replyHr, nullptr, record->replyThread);
        VariantClear(&replyAnswer);
        post = replyHr == E_ACCESSDENIED || replyCode == kAPCRefusedThread;
      }
      if (post) {
        VYNDeliverAPC(record->replyWindow, record->continuationName, nullptr, nullptr, &argument, nullptr,
                      kAPCNoSourceObject | kAPCInterpretAnswer | kAPCUnique, nullptr, 0, nullptr);
      } else {
        VariantClear(&argument);
      }
    }
  }
  if (result) {
    VariantClear(result);
    VariantCopy(result, &answer);
  }
  VariantClear(&answer);
  return code;
}

}  // namespace

namespace {

// Whether the object marshals through the free-threaded marshaler.
bool IsFreeThreaded(IUnknown* object) {
  static const CLSID kFreeThreadedMarshaler = {0x0000033A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  ComPointer<IMarshal> marshal;
  if (FAILED(object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(marshal.ReleaseAndGetAddress())))) {
    return false;
  }
  CLSID unmarshaler = {};
  return SUCCEEDED(marshal->GetUnmarshalClass(IID_IUnknown, object, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL,
                                              &unmarshaler)) &&
         unmarshaler == kFreeThreadedMarshaler;
}

// A call prepared on another thread than the page's names the page's script
// object by its interface-table cookie ("cookie:name"), so that the page's
// thread calls the very script the caller saw. Inline code and cookie names
// stay as they are.
void PrepareForeignThreadName(VYNII* record) {
  const char* name = record->functionName;
  if (!name || !*name || StartsWithDigit(name) || _strnicmp(name, "JS:", 3) == 0) return;
  HWND target = record->targetWindow;
  if (!target || !IsWindow(target) || GetWindowThreadProcessId(target, nullptr) == GetCurrentThreadId()) return;
  PageScriptSite* site = Site();
  ContainerPointer container;
  VYNGetContainerOfWindow(target, &container);
  if (!site || !container.IsSet()) return;
  ComPointer<IDispatchEx> script(site->GetPageScript(container));
  // Only an object that every thread may hold (free-threaded) is registered
  // from here; any other reached this thread as the page's own pointer.
  if (!script || !IsFreeThreaded(script.Get())) return;
  DWORD cookie = GITRegisterInterface(script.Get());
  if (!cookie) return;
  char prefix[16];
  snprintf(prefix, sizeof(prefix), "%lu:", static_cast<unsigned long>(cookie));
  const size_t length = strlen(prefix) + strlen(name) + 1;
  char* renamed = static_cast<char*>(MemAlloc(length));
  snprintf(renamed, length, "%s%s", prefix, name);
  MemFree(record->functionName);
  record->functionName = renamed;
  record->foreignCookie = cookie;
}

}  // namespace

LONG VYNDeliverAPCRecord(CallRecordPointer& holder) {
  VYNII* record = holder.Get();
  if (!record) return kAPCNotDelivered;
  if ((record->flags & kAPCNoReentry) && record->running) return kAPCCalled;
  InterlockedExchange(&record->running, 1);
  PrepareForeignThreadName(record);
  LONG code = kAPCNotDelivered;
  ContainerPointer source;
  bool sourceOk = true;
  if (record->sourceContainer) sourceOk = source.TakeHandle(record->sourceContainer);
  if (!sourceOk) {
    code = 2;
  } else {
    VARIANT arguments;
    VariantInit(&arguments);
    bool onTarget = GetCurrentThreadId() == record->targetThread;
    if (record->arguments) {
      VariantCopy(&arguments, record->arguments);
    } else if (record->storedArguments) {
      DispatchExEnsureClassObject();
      StoredVariant::Get(&arguments, record->storedArguments);
    }
    (void)onTarget;
    code = InvokeInterface(record, &arguments, &record->resultValue,
                           source.IsSet() ? &source : nullptr);
    VariantClear(&arguments);
  }
  InterlockedExchange(&record->running, 0);
  InterlockedExchange(&record->executed, 1);
  return code;
}

namespace {

// VYNPostAPCTimerProc: posts the delayed record to its window; a repeating
// record keeps its timer, any other stops it. A record whose window is gone
// is dropped with its timer.
void CALLBACK DelayedCallTimerProc(HWND, UINT, UINT_PTR timer, DWORD) {
  const DWORD thread = GetCurrentThreadId();
  CallRecordPointer holder;
  bool keep = false;
  {
    DelayedCalls& table = Delayed();
    SectionLock lock(&table.lock);
    auto found = table.calls.find({thread, timer});
    if (found != table.calls.end() && found->second.box && found->second.box->holder) {
      holder.Assign(*found->second.box->holder);
    }
    keep = holder.IsSet() && (holder->flags & kAPCRepeat) && IsWindow(holder->targetWindow);
    if (!keep) {
      LockedSharedPointerBox<VYNII>* box = TakeDelayed(thread, timer);
      if (box) LockedSharedPointerBox<VYNII>::Delete(box);
    }
  }
  if (!keep) KillW32Timer(timer, nullptr);
  if (holder.IsSet() && IsWindow(holder->targetWindow)) PostRecordBox(holder->targetWindow, holder);
}

}  // namespace

int VYNPostAPCRecord(VARIANT* out, CallRecordPointer& holder) {
  VYNII* record = holder.Get();
  if (!record) return 0;
  record->resultCode = 0;
  if (out) VariantInit(out);
  if (record->delay == 0 || (record->flags & kAPCPostAtOnce)) {
    record->flags &= ~kAPCPostAtOnce;
    return PostRecordBox(record->targetWindow, holder) ? 1 : 0;
  }
  const DWORD thread = GetCurrentThreadId();
  const std::string key = record->timerKey ? record->timerKey : "";
  DelayedCalls& table = Delayed();
  LockedSharedPointerBox<VYNII>* dropped = nullptr;
  UINT_PTR timer = 0;
  {
    SectionLock lock(&table.lock);
    if (!key.empty()) {
      auto pending = table.keys.find(key);
      if (pending != table.keys.end()) {
        std::pair<DWORD, UINT_PTR> previous = pending->second;
        dropped = TakeDelayed(previous.first, previous.second);
        // The timer of this thread is reused; one of another thread stops
        // itself when it finds no record.
        if (previous.first == thread) timer = previous.second;
      }
    }
    // Through the timer registry: a handle on the call (kind 4) reads the
    // delay back as its Value.
    timer = SetW32Timer(nullptr, timer, record->delay, DelayedCallTimerProc, nullptr);
    if (timer) {
      table.calls[{thread, timer}] = {holder.NewBox(true), key};
      if (!key.empty()) table.keys[key] = {thread, timer};
    }
  }
  if (dropped) LockedSharedPointerBox<VYNII>::Delete(dropped);
  if (!timer) return 0;
  record->timer = timer;
  if (out) MakeVariantULong(out, static_cast<ULONG>(timer));
  return 1;
}

int VYNCancelDelayedCall(const char* timerKey) {
  if (!timerKey || !*timerKey) return 0;
  DelayedCalls& table = Delayed();
  LockedSharedPointerBox<VYNII>* box = nullptr;
  std::pair<DWORD, UINT_PTR> timer = {0, 0};
  {
    SectionLock lock(&table.lock);
    auto found = table.keys.find(timerKey);
    if (found == table.keys.end()) return 0;
    timer = found->second;
    box = TakeDelayed(timer.first, timer.second);
  }
  if (timer.first == GetCurrentThreadId()) KillW32Timer(timer.second, nullptr);
  if (box) LockedSharedPointerBox<VYNII>::Delete(box);
  return 1;
}

int VYNCancelDelayedTimer(UINT_PTR timer) {
  if (!timer) return 0;
  DelayedCalls& table = Delayed();
  LockedSharedPointerBox<VYNII>* box = nullptr;
  {
    SectionLock lock(&table.lock);
    box = TakeDelayed(GetCurrentThreadId(), timer);
  }
  if (!box) return 0;
  KillW32Timer(timer, nullptr);
  LockedSharedPointerBox<VYNII>::Delete(box);
  return 1;
}

int VYNResetDelayedTimer(UINT_PTR timer, DWORD period) {
  if (!timer) return 0;
  {
    DelayedCalls& table = Delayed();
    SectionLock lock(&table.lock);
    if (table.calls.find({GetCurrentThreadId(), timer}) == table.calls.end()) return 0;
  }
  return SetW32Timer(nullptr, timer, period, DelayedCallTimerProc, nullptr) == timer ? 1 : 0;
}

LONG VYNDelayedCallCount() {
  DelayedCalls& table = Delayed();
  SectionLock lock(&table.lock);
  return static_cast<LONG>(table.calls.size());
}

namespace {

// Records waiting for their page to become ready: the first re-posts go
// straight back into the queue, later ones after a short pause, so that a
// page that never gets ready does not keep its thread spinning.
constexpr LONG kImmediateReposts = 50;
constexpr UINT kRepostPauseMs = 10;
struct Repost {
  HWND window;
  LockedSharedPointerBox<VYNII>* box;
};
CRITICAL_SECTION* RepostLock() {
  static CRITICAL_SECTION* lock = [] {
    auto* section = new CRITICAL_SECTION;
    InitializeCriticalSection(section);
    return section;
  }();
  return lock;
}
std::map<std::pair<DWORD, UINT_PTR>, Repost>& Reposts() {
  static auto* table = new std::map<std::pair<DWORD, UINT_PTR>, Repost>();
  return *table;
}

void CALLBACK RepostTimerProc(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  Repost repost = {nullptr, nullptr};
  {
    SectionLock lock(RepostLock());
    auto found = Reposts().find({GetCurrentThreadId(), timer});
    if (found == Reposts().end()) return;
    repost = found->second;
    Reposts().erase(found);
  }
  CallRecordPointer holder(repost.box);  // takes the box over
  if (IsWindow(repost.window)) PostRecordBox(repost.window, holder);
}

void RepostWhenReady(HWND window, CallRecordPointer& holder, LONG reposts) {
  if (reposts <= kImmediateReposts) {
    PostRecordBox(window, holder);
    return;
  }
  SectionLock lock(RepostLock());
  UINT_PTR timer = SetTimer(nullptr, 0, kRepostPauseMs, RepostTimerProc);
  if (!timer) {
    PostRecordBox(window, holder);
    return;
  }
  Reposts()[{GetCurrentThreadId(), timer}] = {window, holder.NewBox(true)};
}

}  // namespace

LRESULT VYNHandleInvokeInterfaceMessage(HWND window, LPARAM lparam) {
  auto* box = reinterpret_cast<LockedSharedPointerBox<VYNII>*>(lparam);
  if (!box || !TakeRecordBox(box)) return 1;
  CallRecordPointer holder(box);  // takes the owned box over
  VYNII* record = holder.Get();
  if (!record || !IsValidRecordOf<VYNII>(record, kVYNIITag)) return 1;
  try {
    ContainerPointer container;
    VYNGetContainerOfWindow(record->targetWindow, &container);
    PageScriptSite* site = Site();
    if (container.IsSet() && !(site && site->IsPageReady(container))) {
      if (++record->reposts <= 10000) {
        RepostWhenReady(window, holder, record->reposts);
      } else {
        // Dropped: a waiting caller gets the answer of an undelivered call.
        EnterSection(&record->lock);
        record->resultCode = kAPCNotDelivered;
        if (record->completionEvent) SetEvent(record->completionEvent);
        LeaveSection(&record->lock);
      }
      return 1;
    }
    LONG code = VYNDeliverAPCRecord(holder);
    SectionLock lock(&record->lock);
    record->resultCode = code;
    if (record->completionEvent) {
      if (record->resultStore) StoredVariant::Delete(record->resultStore);
      record->resultStore = StoredVariant::Create(record->resultValue);
      VariantClear(&record->resultValue);
      SetEvent(record->completionEvent);
    }
  } catch (...) {
    LogPrintf("!VYNHandleInvokeInterfaceMessage: Unexpected exception...");
  }
  return 1;
}

LONG VYNDeliverAPC(HWND target, const char* functionName, const char* continuationName,
                   const ContainerPointer* source, VARIANT* arguments, VARIANT* result,
                   DWORD flags, HWND replyWindow, DWORD delay, const char* timerKey) {
  LONG code = kAPCNotDelivered;
  try {
    const char* name = functionName ? functionName : "";
    const char* continuation = continuationName ? continuationName : "";
    auto revoke = [&]() {
      if (!(flags & kAPCKeepFunctionCookie)) RevokeNamedCookie(name);
      if (!(flags & kAPCKeepContinuationCookie)) RevokeNamedCookie(continuation);
      ClearArguments(arguments);
    };
    if (!GITTable() || IsProcessClosing()) {
      LogPrintf("*** VYNDeliverAPC: [INVALID TO INVOKE] - HWND: %08X, Interface: \"%s\", "
                "Callback: \"%s\"",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(target)), name, continuation);
      revoke();
      return kAPCAnswerFalse;
    }
    ContainerPointer container;
    VYNGetContainerOfWindow(target, &container);
    if (!container.IsSet() || !container->window || !IsWindow(target)) {
      if (source && source->IsSet()) {
        LogPrintf("*** VYNDeliverAPC: [INVALID TARGET IBC] - Target IBC: %08X, From IBC: %08X, "
                  "HWND: %08X, Interface: \"%s\", Callback: \"%s\"",
                  static_cast<unsigned>(container.HandleIfAny()),
                  static_cast<unsigned>(source->HandleIfAny()),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(target)), name, continuation);
      } else {
        LogPrintf("*** VYNDeliverAPC: [INVALID TARGET IBC] - Target IBC: %08X, From IBC: "
                  "Unespecified, HWND: %08X, Interface: \"%s\", Callback: \"%s\"",
                  static_cast<unsigned>(container.HandleIfAny()),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(target)), name, continuation);
      }
      revoke();
      return kAPCNotDelivered;
    }
    CallRecordPointer holder(new VYNII());
    VYNII* record = holder.Get();
    // The page lives in the container's host window when it has one.
    record->targetWindow = container->hostWindow ? container->hostWindow : container->window;
    record->targetThread = GetWindowThreadProcessId(record->targetWindow, nullptr);
    record->replyWindow = replyWindow ? replyWindow : record->targetWindow;
    record->replyThread = GetWindowThreadProcessId(record->replyWindow, nullptr);
    record->functionName = TrimmedCopy(name);
    record->continuationName = TrimmedCopy(continuation);
    if (source && source->IsSet()) {
      ContainerPointer copy(*source);
      record->sourceContainer = copy.GetHandle();
    }
    record->flags = flags;
    record->delay = delay;
    record->timerKey = MemStrDup(timerKey ? timerKey : "");
    if (arguments) {
      if (GetCurrentThreadId() == record->targetThread) {
        record->arguments = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT)));
        VariantInit(record->arguments);
        VariantCopy(record->arguments, arguments);
        record->flags |= kAPCOnTargetThread;
      } else {
        VARIANT prepared = PrepareForeignArguments(arguments);
        record->storedArguments = StoredVariant::Create(prepared);
        VariantClear(&prepared);
        record->flags &= ~kAPCOnTargetThread;
      }
      ClearArguments(arguments);
    }
    if (record->flags & kAPCUnique) {
      record->flags &= ~kAPCUnique;
      record->flags |= kAPCPostContinuation;
      char key[600];
      FormatCoalescingKey(record->functionName, container, key, sizeof(key));
      KeyedList* list = CoalescingList();
      {
        KeyedListLock lock(list);
        LONG position = list->FindString(key, 1);
        if (position >= 0) {
          LLITEM* node = list->GetNodeAt(position);
          LockedSharedPointerBox<VYNII>::Delete(
              static_cast<LockedSharedPointerBox<VYNII>*>(node->data));
          node->data = holder.NewBox(false);
          return kAPCCalled;
        }
        if (record->flags & kAPCEnterKey) {
          LLITEM* node = list->SetString(key, 0, nullptr, nullptr, 1);
          if (node) node->releaseCallback = ReleaseRecordBox;
        }
      }
      VYNPostAPCRecord(result, holder);
      return kAPCCalled;
    }
    if (record->delay) {
      // A delayed call runs after its delay on the page's thread, never at once.
      VYNPostAPCRecord(result, holder);
      return kAPCCalled;
    }
    code = VYNDeliverAPCRecord(holder);
    if (code == kAPCRefusedThread) {
      ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
      {
        SectionLock lock(&record->lock);
        record->completionEvent = event.get();
      }
      // The page's thread in an unserved span may be waiting for this one:
      // the call stays queued and is answered as such at once.
      bool queuedOnly = false;
      if (event && VYNPostAPCRecord(nullptr, holder)) {
        // Waits in slices so that a page window destroyed with the record
        // still in its queue does not hold the caller for ever.
        DWORD limit = WaitLimit();
        DWORD started = GetTickCount();
        for (;;) {
          if (VYNIsInUnservedSpan(record->targetThread)) {
            queuedOnly = true;
            break;
          }
          HANDLE waited = event.get();
          DWORD slice = 250;
          if (limit != INFINITE) {
            DWORD spent = GetTickCount() - started;
            if (spent >= limit) break;
            if (limit - spent < slice) slice = limit - spent;
          }
          if (WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom, &waited, slice, nullptr)) {
            break;
          }
          if (GetLastError() != WAIT_TIMEOUT || !IsWindow(record->targetWindow)) break;
        }
      }
      SectionLock lock(&record->lock);
      record->completionEvent = nullptr;
      event.reset();
      code = record->resultCode;
      if (record->resultStore) {
        VariantClear(&record->resultValue);
        DispatchExEnsureClassObject();
        StoredVariant::Get(&record->resultValue, record->resultStore);
      } else if (queuedOnly) {
        // Queued, not answered: the page runs it after the span, and the
        // record, still the page's, is not read.
        if (result) VariantClear(result);
        return kAPCCalled;
      } else {
        // Not posted, or dropped with its window: no answer came back.
        code = kAPCNotDelivered;
      }
    }
    if (result) {
      VariantClear(result);
      VariantCopy(result, &record->resultValue);
    }
    return code;
  } catch (...) {
    LogPrintf("!VYNDeliverAPC: Unexpected exception...");
    ClearArguments(arguments);
    return code;
  }
}

namespace {

// The threads in an unserved span, with their depth.
struct UnservedSpans {
  CriticalSection lock;
  std::map<DWORD, int> depth;
};
UnservedSpans& Unserved() {
  static UnservedSpans* spans = new UnservedSpans();
  return *spans;
}

}  // namespace

void VYNBeginUnservedSpan() {
  UnservedSpans& spans = Unserved();
  SectionLock lock(spans.lock);
  ++spans.depth[GetCurrentThreadId()];
}

void VYNEndUnservedSpan() {
  UnservedSpans& spans = Unserved();
  SectionLock lock(spans.lock);
  auto found = spans.depth.find(GetCurrentThreadId());
  if (found != spans.depth.end() && --found->second <= 0) spans.depth.erase(found);
}

bool VYNIsInUnservedSpan(DWORD thread) {
  UnservedSpans& spans = Unserved();
  SectionLock lock(spans.lock);
  return spans.depth.count(thread) != 0;
}

LONG VYNDeliverAPCArgs(HWND target, const char* functionName, JSARRAY* arguments,
                       VARIANT* result, DWORD flags, HWND replyWindow, DWORD delay,
                       const char* timerKey, const ContainerPointer* source) {
  VARIANT value;
  VariantInit(&value);
  if (arguments) JSArrayToSafeArray(arguments, &value);
  // The page receives the items as one array unless the caller asks for
  // separate arguments (kAPCArrayArguments).
  return VYNDeliverAPC(target, functionName, nullptr, source, &value, result, flags, replyWindow, delay,
                       timerKey);
}

LONG VYNDeliverAPCString(HWND target, const char* functionName, const char* text, DWORD flags,
                         const ContainerPointer* source) {
  VARIANT value;
  MakeVariantString(text, &value);
  return VYNDeliverAPC(target, functionName, nullptr, source, &value, nullptr, flags, nullptr, 0,
                       nullptr);
}

// Plug-in libraries call back into page script through this export of the
// program: one text argument, the container of the window as the source.
extern "C" __declspec(dllexport) LONG WINAPI VYNPlugInInvokeSZInterface(HWND window, const char* functionName,
                                                                      const char* text, DWORD flags) {
  if (!window || !functionName || !*functionName) return kAPCNotDelivered;
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  // The page lives in the container's host window.
  HWND target = container.IsSet() && container->hostWindow ? container->hostWindow : window;
  return VYNDeliverAPCString(target, functionName, text ? text : "", flags, container.IsSet() ? &container : nullptr);
}

LONG VYNDeliverAPCUInt(HWND target, const char* functionName, ULONG number, DWORD flags,
                       const ContainerPointer* source) {
  VARIANT value;
  MakeVariantULong(&value, number);
  return VYNDeliverAPC(target, functionName, nullptr, source, &value, nullptr, flags, nullptr, 0,
                       nullptr);
}

LONG VYNDeliverAPCBool(HWND target, const char* functionName, int flag, DWORD flags,
                       const ContainerPointer* source) {
  VARIANT value;
  MakeVariantBool(&value, flag);
  return VYNDeliverAPC(target, functionName, nullptr, source, &value, nullptr, flags, nullptr, 0,
                       nullptr);
}

LONG VYNPendingCallCount() {
  KeyedList* pending = PendingBoxes();
  KeyedListLock lock(pending);
  return pending->Count();
}

int DropPendingForwards(HWND window);

int VYNDropPendingCalls(HWND window) {
  DropPendingForwards(window);
  KeyedList* pending = PendingBoxes();
  int dropped = 0;
  std::vector<LockedSharedPointerBox<VYNII>*> boxes;
  {
    KeyedListLock lock(pending);
    for (LONG position = pending->Count() - 1; position >= 0; --position) {
      LLITEM* node = pending->GetNodeAt(position);
      if (!node || node->data != window) continue;
      boxes.push_back(static_cast<LockedSharedPointerBox<VYNII>*>(const_cast<void*>(node->key)));
      pending->RemoveAt(position);
    }
  }
  // Records may die here: outside the list's lock.
  for (auto* box : boxes) {
    LockedSharedPointerBox<VYNII>::Delete(box);
    ++dropped;
  }
  return dropped;
}

int VYNFreezeAPC(const char* functionName, const ContainerPointer& container) {
  ContainerPointer copy(container);
  if (!copy.IsSet() || !functionName) return 0;
  char key[600];
  char* name = TrimmedCopy(functionName);
  FormatCoalescingKey(name, copy, key, sizeof(key));
  MemFree(name);
  KeyedList* list = CoalescingList();
  KeyedListLock lock(list);
  if (list->FindString(key, 1) >= 0) return 1;
  LLITEM* node = list->SetString(key, 0, nullptr, nullptr, 1);
  if (node) node->releaseCallback = ReleaseRecordBox;
  return node ? 1 : 0;
}

int VYNUnfreezeAPC(const char* functionName, const ContainerPointer& container) {
  ContainerPointer copy(container);
  if (!copy.IsSet() || !functionName) return 0;
  char key[600];
  char* name = TrimmedCopy(functionName);
  FormatCoalescingKey(name, copy, key, sizeof(key));
  MemFree(name);
  CallRecordPointer parked;
  KeyedList* list = CoalescingList();
  {
    KeyedListLock lock(list);
    LONG position = list->FindString(key, 1);
    if (position < 0) return 0;
    LLITEM* node = list->GetNodeAt(position);
    auto* box = static_cast<LockedSharedPointerBox<VYNII>*>(node->data);
    if (box && box->holder) parked.Assign(*box->holder);
    list->RemoveAt(position);
    if (parked.IsSet() && (parked->flags & kAPCEnterKey)) {
      LLITEM* again = list->SetString(key, 0, nullptr, nullptr, 1);
      if (again) again->releaseCallback = ReleaseRecordBox;
    }
  }
  if (!parked.IsSet()) return 0;
  return VYNPostAPCRecord(nullptr, parked);
}

// ---------------------------------------------------------------------------
// Page member forwarding

namespace {

// One forwarded call: the arguments are copied, so the record may outlive a
// caller that gave up waiting; caller and receiver each hold a reference.
struct ForwardCall {
  volatile LONG refs = 2;
  ScopedHandle event;
  DWORD cookie = 0;  // the target object, 0 for the page's script
  DISPID member = 0;
  WORD flags = 0;
  std::wstring name;  // a name look-up instead of a call
  DWORD nameFlags = 0;
  bool registerResult = false;
  bool deleteMember = false;
  std::vector<VARIANT> args;  // DISPPARAMS order
  std::vector<DISPID> named;
  HRESULT hr = E_UNEXPECTED;
  bool withdrawn = false;  // guarded by the pending list's lock
  StoredVariant* answer = nullptr;
  DISPID foundMember = DISPID_UNKNOWN;
  DWORD resultCookie = 0;
  // Exception information of the call, handed to the caller once it has
  // the answer (its texts then belong to the caller).
  EXCEPINFO exception = {};

  void Release() {
    if (InterlockedDecrement(&refs) != 0) return;
    for (VARIANT& value : args) VariantClear(&value);
    if (answer) StoredVariant::Delete(answer);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    delete this;
  }
};

// Hands the call's exception information over to the caller's (when it
// gave one and the call answered DISP_E_EXCEPTION).
void HandOverException(ForwardCall* call, HRESULT hr, EXCEPINFO* to) {
  if (!to || hr != DISP_E_EXCEPTION) return;
  *to = call->exception;
  call->exception = EXCEPINFO();
}

KeyedList* PendingForwards() {
  static KeyedListHolder* list = new KeyedListHolder();
  return list->List();
}

// Marks a call still waiting in the queue as withdrawn: its window skips
// it. False when the page has taken it already.
bool WithdrawForward(ForwardCall* call) {
  KeyedList* pending = PendingForwards();
  KeyedListLock lock(pending);
  if (pending->FindKey(call, 0, 0) < 0) return false;
  call->withdrawn = true;
  return true;
}

// The object a call names, on the calling thread: the page's script or the
// object under the cookie (one reference), or null.
IDispatchEx* CallTarget(HWND window, DWORD cookie) {
  if (cookie) return static_cast<IDispatchEx*>(GITGetIDispatchEx(cookie));
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  PageScriptSite* site = Site();
  return site && container.IsSet() ? site->GetPageScript(container) : nullptr;
}

// Runs the call on this thread (the page's).
void RunCall(HWND window, ForwardCall* call, DISPPARAMS* params, VARIANT* result) {
  ComPointer<IDispatchEx> target(CallTarget(window, call->cookie));
  if (!target) {
    // The page or the object is gone: the call fails as a called member
    // that throws would, and says why.
    call->hr = DISP_E_EXCEPTION;
    call->exception = EXCEPINFO();
    call->exception.bstrSource = SysAllocString(L"VYNCC");
    call->exception.bstrDescription = SysAllocString(L"The object called is no longer there.");
    call->exception.scode = DISP_E_MEMBERNOTFOUND;
    return;
  }
  if (!call->name.empty()) {
    BSTR name = SysAllocString(call->name.c_str());
    call->hr = target->GetDispID(name, call->nameFlags, &call->foundMember);
    SysFreeString(name);
    return;
  }
  if (call->deleteMember) {
    call->hr = target->DeleteMemberByDispID(call->member);
    return;
  }
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  call->hr = target->InvokeEx(call->member, 1033, call->flags, params ? params : &none, result, &call->exception,
                              nullptr);
  if (SUCCEEDED(call->hr) && call->registerResult && result && V_VT(result) == VT_DISPATCH && V_DISPATCH(result)) {
    ComPointer<IDispatchEx> made;
    if (SUCCEEDED(V_DISPATCH(result)->QueryInterface(kIidIDispatchEx,
                                                     reinterpret_cast<void**>(made.ReleaseAndGetAddress())))) {
      call->resultCookie = GITRegisterInterface(made.Get());
    }
  }
}

HRESULT RegisterPageInterface(CVYNDispatchEx* object, const ContainerPointer& container, WORD flags,
                              DISPPARAMS* params, VARIANT* result) {
  if (!(flags & DISPATCH_METHOD)) return DISP_E_TYPEMISMATCH;
  UINT count = params ? params->cArgs - params->cNamedArgs : 0;
  if (count != 2) return DISP_E_BADPARAMCOUNT;
  const VARIANT* name = &params->rgvarg[params->cArgs - 1];
  const VARIANT* add = &params->rgvarg[params->cArgs - 2];
  if (V_VT(name) == (VT_VARIANT | VT_BYREF)) name = V_VARIANTREF(name);
  LONG answer = 2;
  if (V_VT(name) == VT_BSTR && V_BSTR(name)) {
    if ((V_I4(add) & 0xFFFF) != 0) {
      PageObjectCall lookup;
      lookup.window = container->hostWindow ? container->hostWindow : container->window;
      lookup.name = V_BSTR(name);
      lookup.nameFlags = fdexNameCaseSensitive;
      if (SUCCEEDED(VYNCallOnPageThread(lookup)) && lookup.member >= 0) {
        DispatchExRegisterMember(lookup.member + kPageMemberBase, V_BSTR(name), kMemberMethod, object->Members(),
                                 object->Flags(), reinterpret_cast<void*>(13));
        answer = 0;
      }
    } else if (DispatchExRemoveMember(V_BSTR(name), object)) {
      answer = 0;
    }
  }
  if (result) MakeVariantLong(result, answer);
  return S_OK;
}

}  // namespace

HRESULT VYNCallOnPageThread(PageObjectCall& request) {
  HWND target = request.window;
  if (!target || !IsWindow(target)) return DISP_E_MEMBERNOTFOUND;
  if (request.result) VariantInit(request.result);
  auto* call = new ForwardCall();
  call->cookie = request.cookie;
  call->member = request.member;
  call->flags = request.flags;
  call->name = request.name ? request.name : L"";
  call->nameFlags = request.nameFlags;
  call->registerResult = request.registerResult;
  call->deleteMember = request.deleteMember;
  HRESULT hr = DISP_E_EXCEPTION;
  if (GetWindowThreadProcessId(target, nullptr) == GetCurrentThreadId()) {
    InterlockedDecrement(&call->refs);  // no receiver
    RunCall(target, call, request.params, request.result);
    hr = call->hr;
    HandOverException(call, hr, request.exception);
  } else {
    call->event.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    DISPPARAMS* params = request.params;
    UINT count = params ? params->cArgs : 0;
    call->args.resize(count);
    for (UINT i = 0; i < count; ++i) {
      VariantInit(&call->args[i]);
      VariantCopyInd(&call->args[i], &params->rgvarg[i]);
    }
    for (UINT i = 0; params && i < params->cNamedArgs; ++i) call->named.push_back(params->rgdispidNamedArgs[i]);
    HANDLE event = call->event.get();
    {
      KeyedList* pending = PendingForwards();
      KeyedListLock lock(pending);
      pending->Set(call, 0, target, nullptr, 1, LLF_POINTER_KEY | LLF_TEXT_KEY);
    }
    // A page thread in an unserved span may be waiting for this one: the
    // call is refused at once and never runs.
    const DWORD targetThread = GetWindowThreadProcessId(target, nullptr);
    bool posted = event && !VYNIsInUnservedSpan(targetThread) &&
                  PostMessageA(target, CMSG_VYNINVOKEEX, 0, reinterpret_cast<LPARAM>(call));
    if (!posted && event) hr = RPC_E_CALL_REJECTED;
    if (!posted) {
      KeyedList* pending = PendingForwards();
      KeyedListLock lock(pending);
      if (pending->RemoveKey(call)) call->Release();  // the receiver's share
    }
    if (posted) {
      const DWORD limit = WaitLimit();
      const DWORD started = GetTickCount();
      for (;;) {
        HANDLE waited = event;
        if (WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom | kWaitDontRegister, &waited, 250, nullptr)) {
          hr = call->hr;
          if (request.result && call->answer) StoredVariant::Get(request.result, call->answer);
          HandOverException(call, hr, request.exception);
          break;
        }
        // A quit on its way (put back in the queue by the wait) or the
        // process closing ends the wait at once every time: the caller gives
        // up rather than spin; the answer, should it come, is dropped.
        if (GetLastError() == ERROR_WAIT_NO_CHILDREN) break;
        if (!IsWindow(target) || GetTickCount() - started >= limit) break;
        if (VYNIsInUnservedSpan(targetThread) && WithdrawForward(call)) {
          hr = RPC_E_CALL_REJECTED;
          break;
        }
      }
    }
  }
  request.member = call->name.empty() ? request.member : call->foundMember;
  request.resultCookie = call->resultCookie;
  call->Release();
  return hr;
}

HRESULT VYNForwardPageMember(CVYNDispatchEx* object, DISPID member, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception) {
  if (!object || (member < kPageMemberBase && member != kRegisterInterfaceMember)) return DISP_E_MEMBERNOTFOUND;
  ContainerPointer container;
  VYNGetContainerOfWindow(object->OwnerWindow(), &container);
  if (!container.IsSet() || !container->window) return DISP_E_MEMBERNOTFOUND;
  if (result) VariantInit(result);
  if (member == kRegisterInterfaceMember) return RegisterPageInterface(object, container, flags, params, result);
  PageObjectCall call;
  call.window = container->hostWindow ? container->hostWindow : container->window;
  call.member = member - kPageMemberBase;
  call.flags = flags;
  call.params = params;
  call.result = result;
  call.exception = exception;
  return VYNCallOnPageThread(call);
}

// Forwarded calls still queued for a dying window end at once for their
// callers (the member was not found).
int DropPendingForwards(HWND window) {
  std::vector<ForwardCall*> dropped;
  {
    KeyedList* pending = PendingForwards();
    KeyedListLock lock(pending);
    for (LONG position = pending->Count() - 1; position >= 0; --position) {
      LLITEM* node = pending->GetNodeAt(position);
      if (!node || node->data != window) continue;
      dropped.push_back(static_cast<ForwardCall*>(const_cast<void*>(node->key)));
      pending->RemoveAt(position);
    }
  }
  for (ForwardCall* call : dropped) {
    call->hr = DISP_E_MEMBERNOTFOUND;
    SetEvent(call->event.get());
    call->Release();
  }
  return static_cast<int>(dropped.size());
}

LRESULT VYNHandleInvokeExMessage(HWND window, LPARAM lparam) {
  auto* call = reinterpret_cast<ForwardCall*>(lparam);
  {
    KeyedList* pending = PendingForwards();
    KeyedListLock lock(pending);
    if (!call || !pending->RemoveKey(call)) return 1;
    if (call->withdrawn) {
      call->Release();  // its caller stopped waiting; it never runs
      return 1;
    }
  }
  DISPPARAMS params = {call->args.empty() ? nullptr : call->args.data(),
                       call->named.empty() ? nullptr : call->named.data(), static_cast<UINT>(call->args.size()),
                       static_cast<UINT>(call->named.size())};
  VARIANT answer;
  VariantInit(&answer);
  RunCall(window, call, &params, &answer);
  call->answer = StoredVariant::Create(answer);
  VariantClear(&answer);
  SetEvent(call->event.get());
  call->Release();
  return 1;
}
