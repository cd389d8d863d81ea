// CVYNDispatchEx, its class factory and helpers.
#include "script/dispatch_ex.h"

#include <cstdio>
#include <cwchar>

#include <mshtml.h>

#include "runtime/com_pointer.h"
#include "runtime/hook_slot.h"
#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "ui/window_object.h"

// {A6EF9860-C720-11D0-9337-00A0C90DCAA9}
const IID kIidIDispatchEx = {0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};

namespace {

// Made once per process. It serves both as the class COM unmarshals through and as an interface id
// that QueryInterface accepts.
CLSID g_classId = {};
INIT_ONCE g_classIdOnce = INIT_ONCE_STATIC_INIT;
// Raised in Create and lowered in Destroy. It is separate from the table of numbers, which an
// object enters later and leaves earlier.
volatile LONG g_liveObjects = 0;
volatile LONG g_serverLocks = 0;
HookSlot<DispatchExAmbientHooks> g_ambientHooks;
// Counter of ensured-name numbers (interlocked).
volatile LONG g_ensuredCounter = 0;
constexpr DISPID kEnsuredBase = kEnsuredMemberBase;

const wchar_t* const kUserAgent =
    L"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/536.6 (KHTML, like Gecko) "
    L"Chrome/20.0.1092.0 Safari/536.6";

BOOL CALLBACK MakeClassId(PINIT_ONCE, PVOID, PVOID*) {
  if (FAILED(CoCreateGuid(&g_classId))) {
    // Without a GUID service: a value of this process alone.
    g_classId.Data1 = GetCurrentProcessId();
    g_classId.Data2 = static_cast<WORD>(GetTickCount());
    g_classId.Data3 = 0x4000;
    g_classId.Data4[0] = 0x80;
  }
  // TRUE even after the fallback: FALSE would leave the one-time initialisation undone and make
  // InitOnceExecuteOnce fail.
  return TRUE;
}

// Live objects by number: the check behind unmarshalling.
KeyedList* LiveObjects() {
  // The holder is allocated once and not deleted, so objects released late in process shutdown
  // still find the table they must unregister from.
  static KeyedListHolder* table = new KeyedListHolder();
  return table->List();
}
DWORD g_objectCounter = 0;  // under the live-object lock

// The number itself is turned into the key pointer, so the same number gives the same key without
// any storage behind it.
const void* NumberKey(DWORD number) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(number));
}

// Hands out the next free number. 0 is skipped because DispatchExFromObjectId takes it for "none":
// after 0xFFFFFFFF the counter wraps to 0 and becomes 1, and the loop then steps over numbers
// still in use. One lock covers both the search and the insertion, so two threads cannot receive
// the same number.
DWORD RegisterLiveObject(CVYNDispatchEx* object) {
  KeyedList* list = LiveObjects();
  KeyedListLock lock(list);
  do {
    ++g_objectCounter;
    if (g_objectCounter == 0) g_objectCounter = 1;
  } while (list->FindKey(NumberKey(g_objectCounter), 0, 1) >= 0);
  // The table holds a plain pointer without a reference; being listed does not keep an object
  // alive, and Destroy has to take the entry out.
  list->Set(NumberKey(g_objectCounter), 0, object, nullptr, 1, LLF_POINTER_KEY | LLF_TEXT_KEY);
  return g_objectCounter;
}

// Waits for the table lock, so a look-up running on another thread is done with the object before
// its memory goes.
void UnregisterLiveObject(DWORD number) {
  KeyedList* list = LiveObjects();
  KeyedListLock lock(list);
  list->RemoveKey(NumberKey(number));
}

// The object registered under the number with one reference added, or null
// when there is none or it is already being destroyed.
CVYNDispatchEx* AddRefLiveObject(DWORD number, REFIID iid, void** out) {
  KeyedList* list = LiveObjects();
  KeyedListLock lock(list);
  LONG position = list->FindKey(NumberKey(number), 0, 1);
  if (position < 0) return nullptr;
  auto* object = static_cast<CVYNDispatchEx*>(list->GetItemDataAt(position));
  // The entry is removed under this lock before the object is freed, so the
  // object is readable here; a count that already reached 0 is not revived.
  if (!object || !object->TryAddRef()) return nullptr;
  // TryAddRef's reference guards the object during this call and is dropped right after. The one
  // that remains was added by QueryInterface and belongs to whoever receives *out; the returned
  // pointer adds none.
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return SUCCEEDED(hr) ? object : nullptr;
}

// The value argument of a property put: the named DISPID_PROPERTYPUT
// argument, else the first positional one; null when none.
VARIANT* PutValue(DISPPARAMS* params) {
  // Named arguments come first in rgvarg, so element 0 is the named put value if there is one, and
  // otherwise the single positional argument.
  if (!params || !params->rgvarg || params->cArgs == 0) return nullptr;
  return &params->rgvarg[0];
}

// In a member list the node's object field holds kind bits, not a pointer. Kind 0 is an ensured
// name, whose data field is its number; with kMemberKindStored the data field is a StoredVariant
// instead.
LONG NodeKind(const LLITEM* node) {
  return static_cast<LONG>(reinterpret_cast<intptr_t>(node->object));
}
// Meaningful for entries whose data is a number; on a stored value it would turn a pointer into an
// id.
DISPID NodeNumber(const LLITEM* node) {
  return static_cast<DISPID>(reinterpret_cast<intptr_t>(node->data));
}

// Attached to each node made by SetStoredMemberValue, so removing the node also frees the value it
// owns.
int __stdcall ReleaseStoredValueNode(LLITEM* node, void*) {
  if (!LLITEM::IsValid(node)) return 0;
  StoredVariant::Delete(static_cast<StoredVariant*>(node->data));
  node->data = nullptr;
  node->object = nullptr;
  return 1;
}

// Position of the entry with exactly this wide key (linear, any list mode);
// -1 when none. Caller holds the list lock.
LONG FindExactWide(KeyedList* list, const wchar_t* name) {
  // Length in bytes including the terminator: "Id" gives 2 * 2 + 2 = 6. Counting the terminator
  // keeps "Exit" from matching the start of "ExitArgument".
  LONG length = static_cast<LONG>(wcslen(name) * 2 + 2);
  return list->Find(name, length, 1);
}

// A name that CommonGetDispID answers itself, ahead of the object's resolver. Rows with defineName
// set drop out when the object carries kDispNoDefine.
struct FixedName {
  const wchar_t* name;
  DISPID number;
  DWORD needs;  // object flags needed beyond kDispNamed
  bool defineName;
};
const FixedName kFixedNames[] = {
    {L"Define", kDispIdDefine, 0, true},
    {L"Based", kDispIdBased, 0, true},
    {L"VYNOnReadyStateChange", kDispIdOnReadyStateChange, 0, false},
    {L"VYNReadyState", kDispIdReadyState, 0, false},
    {L"Success", kDispIdSuccess, kDispResultNames, false},
    {L"Error", kDispIdError, kDispResultNames, false},
    {L"ErrorCode", kDispIdErrorCode, kDispResultNames, false},
    {L"SystemErrorCode", kDispIdSystemErrorCode, kDispResultNames, false},
    {L"ErrorDescription", kDispIdErrorDescription, kDispResultNames, false},
};

}  // namespace

const CLSID& DispatchExClassId() {
  InitOnceExecuteOnce(&g_classIdOnce, MakeClassId, nullptr, nullptr);
  return g_classId;
}

LONG DispatchExLiveObjects() { return g_liveObjects; }

DispatchExAmbientHooks SetDispatchExAmbientHooks(const DispatchExAmbientHooks& hooks) {
  return g_ambientHooks.Install(hooks);
}

CVYNDispatchEx* DispatchExFromObjectId(DWORD number) {
  void* out = nullptr;
  // Number 0 means "no object" and is refused before the table is searched.
  if (!number || !AddRefLiveObject(number, kIidIDispatchEx, &out) || !out) return nullptr;
  // The reference QueryInterface added is the caller's.
  return static_cast<CVYNDispatchEx*>(static_cast<IDispatchEx*>(out));
}

// ---------------------------------------------------------------------------
// Construction and destruction

CVYNDispatchEx* CVYNDispatchEx::Create(const wchar_t* typeName, HWND ownerWindow,
                                       DispatchExNameResolver resolver,
                                       DispatchExCallback callback, DWORD flags) {
  MemberGroupPointer none;
  return Create(typeName, ownerWindow, resolver, callback, flags, none);
}

// The new object has one reference, which belongs to the caller. A null typeName, resolver or
// callback is allowed: without a resolver no name resolves, and without a callback every invoke
// answers DISP_E_MEMBERNOTFOUND.
CVYNDispatchEx* CVYNDispatchEx::Create(const wchar_t* typeName, HWND ownerWindow,
                                       DispatchExNameResolver resolver,
                                       DispatchExCallback callback, DWORD flags,
                                       const MemberGroupPointer& members) {
  DispatchExClassId();
  CVYNDispatchEx* object = new CVYNDispatchEx();
  object->typeName_ = typeName ? MemWcsDup(typeName) : nullptr;
  object->ownerWindow_ = ownerWindow;
  object->resolver_ = resolver;
  object->callback_ = callback;
  object->flags_ = flags;
  if (members.IsSet()) {
    object->members_.Assign(members);
  } else {
    KeyedListGroup::CreateShared(&object->members_);
  }
  InterlockedIncrement(&g_liveObjects);
  if (callback) {
    // The callback learns from callState_ that this is the registration call and not a member
    // call, and can fill in the object here. Its result is ignored.
    object->callState_ = kCallStateRegister;
    callback(object, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    object->callState_ = 0;
  }
  // Set after the callback, overwriting whatever the callback did to the count, so the callback
  // must not keep a reference. The number comes last: until then no look-up can hand the
  // half-built object to another thread.
  object->refCount_ = 1;
  object->objectId_ = RegisterLiveObject(object);
  return object;
}

CVYNDispatchEx::~CVYNDispatchEx() = default;

// Runs when the count reaches 0. The number goes first, so no look-up can find the object any
// more; the callback then still sees the type name and members intact, and those are freed after
// it.
void CVYNDispatchEx::Destroy() {
  UnregisterLiveObject(objectId_);
  if (callback_) {
    callState_ = kCallStateDestroy;
    try {
      callback_(this, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    } catch (...) {
      // An exception from the callback stops here; it must not leave through Release, and the rest
      // of the clean-up still has to run.
      LogPrintf("!CVYNDispatchEx::Release: Unexpected exception...");
    }
    callState_ = 0;
  }
  MemFree(typeName_);
  typeName_ = nullptr;
  // The handler is held as a cookie of the global interface table, which keeps its reference until
  // revoked.
  if (readyStateHandler) {
    GITRevokeInterface(readyStateHandler);
    readyStateHandler = 0;
  }
  members_.Release();
  errorDescription.Free();
  InterlockedDecrement(&g_liveObjects);
  delete this;
}

// Answers a borrowed pointer: the reference from QueryInterface is given back at once, so the
// result is valid while the caller holds its own reference to unknown. Objects that do not know
// IID_IVYNDispatch give null.
CVYNDispatchEx* CVYNDispatchEx::FromUnknown(IUnknown* unknown) {
  if (!unknown) return nullptr;
  void* object = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IVYNDispatch, &object)) || !object) return nullptr;
  auto* result = static_cast<CVYNDispatchEx*>(static_cast<IDispatchEx*>(object));
  result->Release();
  return result;
}

DWORD CVYNDispatchEx::MemberListIdentity() { return members_.GetHandle(); }

// ---------------------------------------------------------------------------
// IUnknown

STDMETHODIMP CVYNDispatchEx::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // These ids share one pointer, the IDispatchEx base, which also keeps the IUnknown identity COM
  // demands. Code that gets a void* back must cast it to IDispatchEx before going to the class;
  // IMarshal is another base with another address.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, kIidIDispatchEx) || IsEqualIID(iid, IID_IVYNDispatch) ||
      IsEqualIID(iid, DispatchExClassId())) {
    *out = static_cast<IDispatchEx*>(this);
  } else if (IsEqualIID(iid, IID_IMarshal)) {
    *out = static_cast<IMarshal*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CVYNDispatchEx::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

// Adds a reference only while the count is above 0. With a count of 3 it swaps in 4 if the count
// is still 3; if another thread was faster, it tries again with the value seen. A count found at 0
// stays there, because Destroy is already under way.
bool CVYNDispatchEx::TryAddRef() {
  LONG count = refCount_;
  while (count > 0) {
    LONG seen = InterlockedCompareExchange(&refCount_, count + 1, count);
    if (seen == count) return true;
    count = seen;
  }
  return false;
}

STDMETHODIMP_(ULONG) CVYNDispatchEx::Release() {
  LONG count = InterlockedDecrement(&refCount_);
  if (count <= 0) {
    Destroy();
    return 0;
  }
  return static_cast<ULONG>(count);
}

// ---------------------------------------------------------------------------
// IDispatch

STDMETHODIMP CVYNDispatchEx::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP CVYNDispatchEx::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

STDMETHODIMP CVYNDispatchEx::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                           DISPID* ids) {
  // Resolves the first name alone; ids for further names (named arguments) are not written. The
  // flags passed on are 0, so this route does not create a number for an unknown name.
  if (!names || !ids || count == 0) return E_INVALIDARG;
  return CommonGetDispID(names[0], 0, &ids[0]);
}

STDMETHODIMP CVYNDispatchEx::Invoke(DISPID member, REFIID, LCID locale, WORD flags,
                                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                    UINT*) {
  // Plain IDispatch has no service provider, so the callback sees a null caller on this route.
  return CommonInvoke(member, locale, flags, params, result, exception, nullptr);
}

// ---------------------------------------------------------------------------
// IDispatchEx

STDMETHODIMP CVYNDispatchEx::GetDispID(BSTR name, DWORD fdexFlags, DISPID* id) {
  return CommonGetDispID(name, fdexFlags, id);
}

STDMETHODIMP CVYNDispatchEx::InvokeEx(DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, EXCEPINFO* exception,
                                      IServiceProvider* caller) {
  return CommonInvoke(member, locale, flags, params, result, exception, caller);
}

// Marks the entry instead of removing it: GetNextDispID hands out list positions, and a removal
// would shift those behind it. The mark also makes the kind non-zero, so FindEnsuredEntry stops
// finding the name's number.
STDMETHODIMP CVYNDispatchEx::DeleteMemberByName(BSTR name, DWORD) {
  KeyedList* list = MemberList();
  if (!list || !name || !*name) return S_OK;
  KeyedListLock lock(list);
  LONG position = FindExactWide(list, name);
  if (position >= 0) {
    LLITEM* node = list->GetNodeAt(position);
    if (node) node->object = reinterpret_cast<void*>(static_cast<intptr_t>(NodeKind(node) | kMemberKindDeleted));
  }
  return S_OK;
}

STDMETHODIMP CVYNDispatchEx::DeleteMemberByDispID(DISPID member) {
  KeyedList* list = MemberList();
  if (!list) return S_OK;
  KeyedListLock lock(list);
  // Finds ensured names alone. For another id nothing is marked, and the answer is still S_OK.
  LONG position = FindEnsuredEntry(member);
  if (position >= 0) {
    LLITEM* node = list->GetNodeAt(position);
    if (node) node->object = reinterpret_cast<void*>(static_cast<intptr_t>(kMemberKindDeleted));
  }
  return S_OK;
}

STDMETHODIMP CVYNDispatchEx::GetMemberProperties(DISPID, DWORD, DWORD*) { return E_NOTIMPL; }

STDMETHODIMP CVYNDispatchEx::GetMemberName(DISPID member, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  KeyedList* list = MemberList();
  if (!list) return DISP_E_UNKNOWNNAME;
  KeyedListLock lock(list);
  // The id is taken as a list position, as GetNextDispID gives it out, and not as a number from
  // GetDispID.
  LLITEM* node = list->GetNodeAt(member);
  if (!node || (NodeKind(node) & kMemberKindDeleted) || !node->key || node->keyLength <= 0) {
    return DISP_E_UNKNOWNNAME;
  }
  *name = SysAllocString(static_cast<const wchar_t*>(node->key));
  return S_OK;
}

// Walks the member list by position, starting behind the given one. With a method at 0 and
// properties at 1 and 2, the start value gives 1, then 1 gives 2, and 2 ends with S_FALSE.
STDMETHODIMP CVYNDispatchEx::GetNextDispID(DWORD, DISPID member, DISPID* next) {
  if (!next) return E_POINTER;
  *next = DISPID_UNKNOWN;
  KeyedList* list = MemberList();
  if (!list) return S_FALSE;
  KeyedListLock lock(list);
  LONG start = (member == DISPID_STARTENUM) ? 0 : member + 1;
  if (start < 0) start = 0;
  for (LONG position = start; position < list->Count(); ++position) {
    LLITEM* node = list->GetNodeAt(position);
    if (!node) continue;
    LONG kind = NodeKind(node);
    if (kind & kMemberKindDeleted) continue;
    // Properties and stored values are listed. An ensured name has kind 0 and is passed over.
    if (kind & (kMemberKindProperty | kMemberKindStored)) {
      *next = position;
      return S_OK;
    }
  }
  return S_FALSE;
}

STDMETHODIMP CVYNDispatchEx::GetNameSpaceParent(IUnknown**) { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// IMarshal: the object crosses apartments of this process as its number in
// the live-object table (4 bytes); the receiver gets the object itself.

namespace {
// The two contexts the object marshals for: MSHCTX_LOCAL and MSHCTX_INPROC;
// every other one is refused.
bool IsInProcessContext(DWORD context) { return context == MSHCTX_LOCAL || context == MSHCTX_INPROC; }
}  // namespace

// Names the class COM instantiates in the receiving apartment to read the stream. That class has
// to be registered there, which DispatchExEnsureClassObject sees to.
STDMETHODIMP CVYNDispatchEx::GetUnmarshalClass(REFIID, void*, DWORD context, void*, DWORD,
                                               CLSID* clsid) {
  if (!IsInProcessContext(context)) return E_FAIL;
  if (!clsid) return E_POINTER;
  *clsid = DispatchExClassId();
  return S_OK;
}

STDMETHODIMP CVYNDispatchEx::GetMarshalSizeMax(REFIID, void*, DWORD context, void*, DWORD,
                                               DWORD* size) {
  if (!IsInProcessContext(context)) return E_FAIL;
  if (!size) return E_POINTER;
  *size = sizeof(DWORD);
  return S_OK;
}

STDMETHODIMP CVYNDispatchEx::MarshalInterface(IStream* stream, REFIID, void*, DWORD context,
                                              void*, DWORD) {
  if (!IsInProcessContext(context)) return E_FAIL;
  if (!stream) return E_POINTER;
  // Just the number travels, and no reference is taken for it. If the last reference goes before
  // the stream is read, unmarshalling fails instead of reaching a freed object.
  DWORD number = objectId_;
  return stream->Write(&number, sizeof(number), nullptr);
}

// Runs on a blank helper object from the class factory. What it gives out is the original object
// from the table, not itself, so pointers compare equal across apartments.
STDMETHODIMP CVYNDispatchEx::UnmarshalInterface(IStream* stream, REFIID iid, void** out) {
  if (!stream || !out) return E_POINTER;
  *out = nullptr;
  DWORD number = 0;
  ULONG read = 0;
  HRESULT hr = stream->Read(&number, sizeof(number), &read);
  if (FAILED(hr)) return hr;
  // A stream that ends early leaves the number incomplete, so it is not looked up.
  if (read != sizeof(number)) return E_FAIL;
  if (!AddRefLiveObject(number, iid, out)) return CO_E_OBJNOTCONNECTED;
  return S_OK;
}

STDMETHODIMP CVYNDispatchEx::ReleaseMarshalData(IStream* stream) {
  if (stream) {
    DWORD number = 0;
    // Moves the stream past the marshalled number. There is nothing else to undo, as marshalling
    // took no reference.
    stream->Read(&number, sizeof(number), nullptr);
  }
  return S_OK;
}

STDMETHODIMP CVYNDispatchEx::DisconnectObject(DWORD) { return S_OK; }

// ---------------------------------------------------------------------------
// Name resolution

HRESULT CVYNDispatchEx::CommonGetDispID(const wchar_t* name, DWORD fdexFlags, DISPID* id) {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  // Without a resolver not even the fixed names are answered.
  if (!resolver_) return DISP_E_UNKNOWNNAME;
  if (!name) return DISP_E_UNKNOWNNAME;
  // Raw objects leave every name to their resolver. The others need kDispNamed, and for them a
  // fixed name wins over the resolver's. Comparison is case-sensitive.
  if (!(flags_ & kDispRaw)) {
    if (!(flags_ & kDispNamed)) return DISP_E_UNKNOWNNAME;
    for (const FixedName& fixed : kFixedNames) {
      if (fixed.defineName && (flags_ & kDispNoDefine)) continue;
      if ((flags_ & fixed.needs) != fixed.needs) continue;
      if (wcscmp(name, fixed.name) == 0) {
        *id = fixed.number;
        return S_OK;
      }
    }
  }
  // The resolver comes first; a new number is made just when it answers exactly DISP_E_UNKNOWNNAME
  // and the caller asked for fdexNameEnsure. Any other failure goes back unchanged, and an empty
  // name is not ensured.
  HRESULT hr = resolver_(this, name, fdexFlags, id);
  if (hr == DISP_E_UNKNOWNNAME && !(flags_ & kDispRaw) && (fdexFlags & fdexNameEnsure) && *name) {
    KeyedList* list = MemberList();
    if (!list) return hr;
    KeyedListLock lock(list);
    // A name ensured before keeps its number.
    LONG position = FindExactWide(list, name);
    if (position >= 0) {
      LLITEM* node = list->GetNodeAt(position);
      // A deleted name has a non-zero kind, so it does not get its old number back but a new one
      // below.
      if (node && NodeKind(node) == 0) {
        *id = NodeNumber(node);
        return S_OK;
      }
    }
    // The counter is shared by all objects, so the third name ensured in the process gets the base
    // plus 3, whichever object it is for. The mask keeps the offset from 0 to 0x1FFFFFFF, even
    // once the counter has turned negative.
    DISPID number = kEnsuredBase + (InterlockedIncrement(&g_ensuredCounter) & 0x1FFFFFFF);
    void* data = reinterpret_cast<void*>(static_cast<intptr_t>(number));
    // Where names may be positions, new entries go to the end so that existing positions stay
    // valid.
    if (flags_ & kDispNumericNames) {
      list->InsertWideString(name, LLF_TEXT_KEY, kListAppend, data, nullptr);
    } else {
      list->SetWideString(name, LLF_TEXT_KEY, data, nullptr, 1);
    }
    *id = number;
    return S_OK;
  }
  return hr;
}

// Position of the ensured name with this number, or -1. The caller holds the list lock, and must
// keep it for as long as it relies on the position.
LONG CVYNDispatchEx::FindEnsuredEntry(DISPID member) {
  if (member < kEnsuredBase) return -1;
  KeyedList* list = MemberList();
  if (!list) return -1;
  for (LONG position = 0; position < list->Count(); ++position) {
    LLITEM* node = list->GetNodeAt(position);
    if (node && NodeKind(node) == 0 && NodeNumber(node) == member) return position;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Invocation

HRESULT CVYNDispatchEx::InvokeDynamicProperty(LONG position, WORD flags, DISPPARAMS* params,
                                              VARIANT* result) {
  // An ensured name's entry holds just its number. The value sits in the same list under a second,
  // longer key built by DispatchExFormatDynamicKey, and is absent until the first put.
  KeyedList* list = MemberList();
  wchar_t key[kDynamicKeySize];
  {
    // The key is copied out under the lock; the value is then read or written without holding it
    // here, and the two helpers take it themselves.
    KeyedListLock lock(list);
    LLITEM* node = list->GetNodeAt(position);
    if (!node || !node->key) return DISP_E_MEMBERNOTFOUND;
    if (DispatchExFormatDynamicKey(this, static_cast<const wchar_t*>(node->key), key) < 0) {
      return DISP_E_MEMBERNOTFOUND;
    }
  }
  // Checked first, so a call flagged as both method and property get is refused too: a dynamic
  // property cannot be called through its name.
  if (flags & DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
  // A put by reference alone (DISPATCH_PROPERTYPUTREF without
  // DISPATCH_PROPERTYPUT) is no put here.
  if (flags & DISPATCH_PROPERTYPUT) {
    VARIANT* value = PutValue(params);
    if (!value) return DISP_E_BADPARAMCOUNT;
    // For this type an object value is refused when the owner window has a container with neither
    // flag bit set. Plain values pass, and so does an object when there is no container.
    if (typeName_ && wcscmp(typeName_, L"VYNCCGlobal") == 0 && V_VT(value) == VT_DISPATCH) {
      ContainerPointer container;
      VYNGetContainerOfWindow(ownerWindow_, &container);
      if (container.IsSet() && !(container->flags & (0x800 | 0x4000000))) {
        // Twice the wide size leaves room for two bytes per character. The last byte is withheld
        // from the conversion and stays 0, so the text is terminated even when the conversion
        // fails.
        char ansi[kDynamicKeySize * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, key, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
        // The key goes into the log enciphered (a span of the log's own).
        LogPrintf("VYNGLOBAL - Bad Callee: {{\\\"%s\"/}}", ansi);
        return DISP_E_BADCALLEE;
      }
    }
    return SetStoredMemberValue(key, list, value) ? S_OK : DISP_E_MEMBERNOTFOUND;
  }
  if (flags & DISPATCH_PROPERTYGET) {
    VARIANT scratch;
    VariantInit(&scratch);
    // A caller may ask for no result. The value then goes into scratch and is freed below;
    // otherwise scratch is still empty and clearing it does nothing.
    VARIANT* target = result ? result : &scratch;
    DispatchExEnsureClassObject();
    int got = GetStoredMemberValueExact(key, list, target);
    VariantClear(&scratch);
    return got ? S_OK : DISP_E_MEMBERNOTFOUND;
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CVYNDispatchEx::InvokeResultProperty(DISPID member, WORD flags, DISPPARAMS* params,
                                             VARIANT* result) {
  // Success and Error are two views of one field: putting true into Error stores success = 0,
  // after which Success reads false.
  if (flags & DISPATCH_PROPERTYPUT) {
    VARIANT* value = PutValue(params);
    if (!value) return DISP_E_BADPARAMCOUNT;
    switch (member) {
      case kDispIdSuccess: success = VariantToBool(value) ? 1 : 0; break;
      case kDispIdError: success = VariantToBool(value) ? 0 : 1; break;
      case kDispIdErrorCode: errorCode = static_cast<ULONG>(VariantToInt(value)); break;
      case kDispIdSystemErrorCode: systemErrorCode = static_cast<ULONG>(VariantToInt(value)); break;
      case kDispIdErrorDescription: {
        char* text = VariantToAnsiString(value, 0);
        errorDescription.Attach(text);
        break;
      }
    }
    return S_OK;
  }
  // A get without a place for the result still answers S_OK.
  if ((flags & DISPATCH_PROPERTYGET) && result) {
    switch (member) {
      case kDispIdSuccess: MakeVariantBool(result, success != 0); break;
      case kDispIdError: MakeVariantBool(result, success == 0); break;
      case kDispIdErrorCode: MakeVariantULong(result, errorCode); break;
      case kDispIdSystemErrorCode: MakeVariantULong(result, systemErrorCode); break;
      case kDispIdErrorDescription: MakeVariantString(errorDescription.Text(), result); break;
    }
  }
  return S_OK;
}

// The one route for IDispatch and IDispatchEx calls. The order decides who answers: raw objects go
// straight to the callback; for the others ensured names, the ready-state members, the result
// members and the ambient numbers are tried in turn, and what is left goes to the callback.
HRESULT CVYNDispatchEx::CommonInvoke(DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception,
                                     IServiceProvider* caller) {
  try {
    if (!callback_) return DISP_E_MEMBERNOTFOUND;
    if (flags_ & kDispRaw) {
      return callback_(this, member, locale, flags, params, result, exception, caller);
    }
    // Ensured names.
    if (member >= kEnsuredBase) {
      LONG position = -1;
      if (KeyedList* list = MemberList()) {
        KeyedListLock lock(list);
        position = FindEnsuredEntry(member);
      }
      // A number with no live entry, such as that of a deleted name, falls through and ends at the
      // callback.
      if (position >= 0) return InvokeDynamicProperty(position, flags, params, result);
    }
    if (member == kDispIdOnReadyStateChange) {
      if (flags & DISPATCH_PROPERTYPUT) {
        if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        // The old cookie is taken out atomically, so two puts at the same time cannot both revoke
        // it.
        DWORD old = static_cast<DWORD>(InterlockedExchange(
            reinterpret_cast<volatile LONG*>(&readyStateHandler), 0));
        if (old) GITRevokeInterface(old);
        // A value without an object gives null, so putting null or undefined just removes the
        // handler.
        IDispatch* handler = VariantGetDispatch(&params->rgvarg[0]);
        if (handler) {
          readyStateHandler = GITRegisterInterface(handler);
          // The interface table keeps a reference of its own, so the one from the variant is given
          // back.
          handler->Release();
        }
        return S_OK;
      }
      if (flags & DISPATCH_PROPERTYGET) {
        if (result) {
          // With no handler set, the caller gets an empty value and S_OK.
          VariantInit(result);
          if (readyStateHandler) {
            DispatchExEnsureClassObject();
            IDispatch* handler = GITGetIDispatch(readyStateHandler);
            if (handler) {
              V_VT(result) = VT_DISPATCH;
              V_DISPATCH(result) = handler;
            }
          }
        }
        return S_OK;
      }
    } else if (member == kDispIdReadyState) {
      if ((flags & DISPATCH_PROPERTYPUT) && params && params->cArgs == 1) {
        // A put from script takes the same path as a change from inside: it notifies the handler,
        // and the outcome of that is not reported.
        SetReadyState(static_cast<ULONG>(VariantToInt(&params->rgvarg[0])), this, 0);
        return S_OK;
      }
      if (flags & DISPATCH_PROPERTYGET) {
        if (result) MakeVariantULong(result, readyState);
        return S_OK;
      }
    }
    // The result members are numbered 0x10 apart. kDispIdSuccess + 0x10 is taken here, while
    // kDispIdSuccess + 8 lies in the range but goes on to the callback.
    if ((flags_ & kDispResultNames) && member >= kDispIdSuccess &&
        member <= kDispIdErrorDescription && (member - kDispIdSuccess) % 0x10 == 0) {
      return InvokeResultProperty(member, flags, params, result);
    }
    // Answered here only if the owner window has a container. Without one, and for numbers the
    // switch does not list, the callback decides.
    if (!(flags_ & kDispNoAmbient) && member >= -5513 && member <= -5501) {
      ContainerPointer container;
      VYNGetContainerOfWindow(ownerWindow_, &container);
      if (container.IsSet()) {
        switch (member) {
          case -5513:
            if (result) MakeVariantWideString(kUserAgent, result);
            return S_OK;
          case -5512: {
            // The download-control flags of the container's site object;
            // without one nothing is answered.
            const DispatchExAmbientHooks hooks = g_ambientHooks.Get();
            DWORD download = 0;
            if (result && hooks.downloadControl && hooks.downloadControl(hooks.context, container, &download)) {
              MakeVariantLong(result, static_cast<LONG>(download));
            }
            return S_OK;
          }
          case -5502:
            if (result) MakeVariantBool(result, 0);
            return S_OK;
          case -5501:
            if (result) MakeVariantBool(result, 1);
            return S_OK;
          default:
            break;
        }
      }
    }
    return callback_(this, member, locale, flags, params, result, exception, caller);
  } catch (...) {
    // Exceptions must not cross the COM boundary into the calling script engine, so they become a
    // failure code here.
    LogPrintf("!CVYNDispatchEx::CommonInvoke: Unexpected exception...");
    return DISP_E_EXCEPTION;
  }
}

// Stores the state and, on a change, calls the handler with (extra, object). Returns 1 if the
// state was already set or the delivery answered 0x2001. It returns 0 without a handler as well,
// although the new state is stored.
int CVYNDispatchEx::SetReadyState(ULONG state, CVYNDispatchEx* object, ULONG extra) {
  if (!object) return 0;
  if (object->readyState == state) return 1;
  // Stored before the delivery, so a handler that reads VYNReadyState sees the new value.
  object->readyState = state;
  DWORD handler = object->readyStateHandler;
  if (!handler) return 0;
  char name[16];
  // The delivery call takes the handler's cookie as decimal text; at most 10 digits and the
  // terminator fit easily into 16 characters.
  snprintf(name, sizeof(name), "%lu", static_cast<unsigned long>(handler));
  JSARRAY args;
  JSArrayInsertULong(&args, extra, kListAppend);
  JSArrayInsertDispatch(&args, static_cast<IDispatchEx*>(object), kListAppend);
  LONG code = VYNDeliverAPCArgs(object->ownerWindow_, name, &args, nullptr, 0x700, nullptr, 0,
                                nullptr, nullptr);
  return code == 0x2001 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Class factory

STDMETHODIMP CVYNDispatchExClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CVYNDispatchExClassFactory::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

STDMETHODIMP_(ULONG) CVYNDispatchExClassFactory::Release() {
  LONG count = InterlockedDecrement(&refCount_);
  if (count <= 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

STDMETHODIMP CVYNDispatchExClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  // A blank object without callback or resolver. It serves COM during unmarshalling, where it is
  // asked for IMarshal and passes out the real object.
  CVYNDispatchEx* object = CVYNDispatchEx::Create(nullptr, nullptr, nullptr, nullptr, 0);
  HRESULT hr = object->QueryInterface(iid, out);
  // Drops the creation reference. If QueryInterface succeeded its reference remains for the
  // caller; if not, the object goes here.
  object->Release();
  return hr;
}

STDMETHODIMP CVYNDispatchExClassFactory::LockServer(BOOL lock) {
  if (lock) {
    InterlockedIncrement(&g_serverLocks);
  } else {
    InterlockedDecrement(&g_serverLocks);
  }
  return S_OK;
}

// Answers the registration cookie, or 0 on failure.
DWORD DispatchExRegisterClassObject() {
  auto* factory = new CVYNDispatchExClassFactory();
  DWORD cookie = 0;
  HRESULT hr = CoRegisterClassObject(DispatchExClassId(), factory, CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie);
  // COM holds its own reference while the class is registered; if registration failed, nothing
  // else needs the factory.
  factory->Release();
  return SUCCEEDED(hr) ? cookie : 0;
}

// Called before a stored value or handler is fetched, since getting one of these objects back
// through marshalling needs the class. Asking COM first avoids a second registration where the
// class can already be reached.
void DispatchExEnsureClassObject() {
  IClassFactory* factory = nullptr;
  if (SUCCEEDED(CoGetClassObject(DispatchExClassId(), CLSCTX_INPROC_SERVER, nullptr,
                                 IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
      factory) {
    factory->Release();
    return;
  }
  DispatchExRegisterClassObject();
}

// ---------------------------------------------------------------------------
// Helpers

HRESULT DispatchExFindMember(const wchar_t* name, CVYNDispatchEx* object, DISPID* outMember) {
  // The output is set to DISPID_UNKNOWN first, so each failing path leaves a defined value.
  if (outMember) *outMember = DISPID_UNKNOWN;
  if (!name || !*name || !object || !outMember) return DISP_E_UNKNOWNNAME;
  KeyedList* list = object->MemberList();
  if (!list) return DISP_E_UNKNOWNNAME;
  KeyedListLock lock(list);
  LONG position = -1;
  if (object->Flags() & kDispNumericNames) {
    if (*name >= L'0' && *name <= L'9') {
      // A name that starts with a digit is a position: in a list of 5, "3" finds the fourth entry,
      // while "7" is unknown. The id answered is still that entry's stored number.
      position = static_cast<LONG>(wcstol(name, nullptr, 10));
      if (position >= list->Count()) position = -1;
    } else {
      position = FindExactWide(list, name);
    }
  } else if (list->IsSorted()) {
    // A sorted list allows its own keyed search; the others are compared entry by entry.
    position = list->FindWideString(name, 1);
  } else {
    position = FindExactWide(list, name);
  }
  if (position < 0) return DISP_E_UNKNOWNNAME;
  LLITEM* node = list->GetNodeAt(position);
  if (!node || (NodeKind(node) & kMemberKindDeleted)) return DISP_E_UNKNOWNNAME;
  *outMember = NodeNumber(node);
  return S_OK;
}

// Fills the result members from a call's outcome. Mode bit 1 means success if value equals
// reference (0 against 0), and bit 2 success if they differ (5 against -1); bit 1 wins when both
// are set. In other modes both values must be non-zero, and the error code becomes 0 or 2.
int DispatchExSetResult(CVYNDispatchEx* object, LONG value, LONG reference, ULONG systemError,
                        DWORD mode) {
  if (!object) return 1;
  if (mode & 1) {
    object->errorCode = static_cast<ULONG>(value);
    object->success = (value == reference) ? 1 : 0;
  } else if (mode & 2) {
    object->errorCode = static_cast<ULONG>(value);
    object->success = (value != reference) ? 1 : 0;
  } else {
    object->success = (value != 0 && reference != 0) ? 1 : 0;
    object->errorCode = object->success ? 0 : 2;
  }
  object->systemErrorCode = systemError;
  // -1 stands for "no system error to describe", so an earlier description is cleared instead of
  // looking up a text.
  if (systemError == static_cast<ULONG>(-1)) {
    object->errorDescription.Free();
  } else {
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, systemError, 0x400, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length && text) {
      object->errorDescription.Assign(text);
    }
    // FormatMessage allocated the buffer itself, and such a buffer has to go back through
    // LocalFree. The description was assigned from it before.
    if (text) LocalFree(text);
  }
  return 1;
}

// The result carries a reference the caller must release, as VariantIsVYNDispatchType does below.
CVYNDispatchEx* VariantGetDispatchEx(const VARIANT* value) {
  void* object = VariantGetVYNDispatch(value);
  if (!object) return nullptr;
  return static_cast<CVYNDispatchEx*>(static_cast<IDispatchEx*>(object));
}

bool VariantIsVYNDispatchType(const VARIANT* value, const wchar_t* typeName) {
  CVYNDispatchEx* object = VariantGetDispatchEx(value);
  if (!object) return false;
  // An object without a type name matches nothing, not even a null typeName.
  bool same = object->TypeName() && typeName && wcscmp(object->TypeName(), typeName) == 0;
  object->Release();
  return same;
}

int VYNClassifyDispatch(IDispatch* object) {
  if (!object) return kDispatchOther;
  // Own objects are recognised before any foreign code is called. The pointer is borrowed, so
  // nothing has to be released.
  if (CVYNDispatchEx::FromUnknown(object)) return kDispatchOurs;
  try {
    ComPointer<IUnknown> element;
    if (SUCCEEDED(object->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(element.ReleaseAndGetAddress())))) {
      return kDispatchElement;
    }
    // The page engine's elements: a tag name and the element node type (a
    // number 1). A plain object that merely carries a tagName is no element.
    DISPID tag = DISPID_UNKNOWN, type = DISPID_UNKNOWN;
    LPOLESTR tagName = const_cast<LPOLESTR>(L"tagName");
    LPOLESTR nodeType = const_cast<LPOLESTR>(L"nodeType");
    if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, &tagName, 1, LOCALE_USER_DEFAULT, &tag)) &&
        SUCCEEDED(object->GetIDsOfNames(IID_NULL, &nodeType, 1, LOCALE_USER_DEFAULT, &type))) {
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      VARIANT value;
      VariantInit(&value);
      HRESULT hr = object->Invoke(type, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                                  nullptr, nullptr);
      // The type is checked as well as the value, so a string "1" does not pass. A text node,
      // whose nodeType is 3, is no element either.
      const bool element = SUCCEEDED(hr) && V_VT(&value) != VT_BSTR && VariantToInt(&value) == 1;
      VariantClear(&value);
      if (element) return kDispatchElement;
    }
  } catch (...) {
  }
  return kDispatchOther;
}

int __stdcall ReleaseListItemObject(LLITEM* node, void*) {
  if (!LLITEM::IsValid(node)) return 0;
  if (node->data) static_cast<IUnknown*>(node->data)->Release();
  node->data = nullptr;
  return 1;
}

// Builds the key of a dynamic value. Type "VYNThread", list identity 0x1A and name "foo" give
// "VYNCC.VYNThread.0000001A.foo", 28 characters. Returns the length, or -1 with an empty key if it
// does not fit.
int DispatchExFormatDynamicKey(CVYNDispatchEx* object, const wchar_t* name,
                               wchar_t key[kDynamicKeySize]) {
  key[0] = 0;
  if (!object || !name) return -1;
  int length = _snwprintf(key, kDynamicKeySize, L"VYNCC.%ls.%08X.%ls",
                          object->TypeName() ? object->TypeName() : L"",
                          static_cast<unsigned>(object->MemberListIdentity()), name);
  // _snwprintf leaves out the terminator when the text fills the buffer exactly, so a length equal
  // to the size counts as too long.
  if (length < 0 || length >= static_cast<int>(kDynamicKeySize)) {
    key[0] = 0;
    return -1;
  }
  return length;
}

// Replaces the value under the key; a null value stores an empty one. The returned node belongs to
// the list, and null means nothing was stored.
LLITEM* SetStoredMemberValue(const wchar_t* key, KeyedList* list, const VARIANT* value) {
  if (!key || !*key || !list) return nullptr;
  VARIANT empty;
  VariantInit(&empty);
  StoredVariant* stored = StoredVariant::Create(value ? *value : empty);
  KeyedListLock lock(list);
  LONG position = FindExactWide(list, key);
  // Removing the old entry frees its value through the node's release callback.
  if (position >= 0) list->RemoveAt(position);
  void* kind = reinterpret_cast<void*>(static_cast<intptr_t>(kMemberKindStored));
  // A sorted list must place the key itself to stay searchable; in an unsorted one the entry goes
  // to the end.
  LLITEM* node = list->IsSorted()
                     ? list->SetWideString(key, LLF_TEXT_KEY, stored, kind, 1)
                     : list->InsertWideString(key, LLF_TEXT_KEY, kListAppend, stored, kind);
  if (!node) {
    StoredVariant::Delete(stored);
    return nullptr;
  }
  // From here on the list owns the value and frees it together with the node.
  node->releaseCallback = ReleaseStoredValueNode;
  return node;
}

int GetStoredMemberValueExact(const wchar_t* key, KeyedList* list, VARIANT* result) {
  if (!key || !*key || !list || !result) return 0;
  KeyedListLock lock(list);
  LONG position = FindExactWide(list, key);
  if (position < 0) return 0;
  LLITEM* node = list->GetNodeAt(position);
  // The kind must match exactly, so an entry that also carries the deleted mark gives 0, and the
  // result is left as it was.
  if (!node || NodeKind(node) != kMemberKindStored || !node->data) return 0;
  return StoredVariant::Get(result, static_cast<StoredVariant*>(node->data));
}
