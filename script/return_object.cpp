// Value members and return objects.
#include "script/return_object.h"

#include <wininet.h>

#include <string>

#include "runtime/text.h"
#include "runtime/variant_helpers.h"

namespace {

// Builds named members on script objects and answers script calls to them. Each adder packs its
// input into a VARIANT or a native method with context, and AddValue stores that in a new record,
// puts the record's holder in the object's member group and then registers the name. A later call
// enters VYNReturnDispatch with the member number, which VYNGetReturnData turns back into a shared
// record to be read or run. The records live until VYNFreeReturnData empties the list when the
// object is destroyed. The counter below follows record construction and destruction across all
// objects.
volatile LONG g_liveData = 0;

// The number itself serves as the list key and is never dereferenced. Going through DWORD first
// keeps a negative DISPID from being sign-extended on 64-bit builds. AddValue and VYNGetReturnData
// must both build keys here, or lookups would miss.
const void* ReturnNumberKey(DISPID number) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<DWORD>(number)));
}

// Deletes the holder that AddValue stored in the node. Its address also marks the nodes that
// VYNFreeReturnData may remove.
int __stdcall ReleaseDataHolder(LLITEM* node, void*) {
  if (!LLITEM::IsValid(node)) return 0;
  ReturnDataPointer::Delete(static_cast<ReturnDataPointer*>(node->data));
  node->data = nullptr;
  return 1;
}

// Makes a record, gives it a number, keeps the owning holder in the group's
// fifth list and registers the name. The record is returned for filling
// before the name is visible.
int AddValue(CVYNDispatchEx* object, const wchar_t* name, void (*fill)(VYNRETURNDATA*, const void*),
             const void* argument) {
  if (!object || !name || !*name || !object->Members()) return 0;
  KeyedListGroup* group = object->Members();
  auto* holder = new ReturnDataPointer(new VYNRETURNDATA());
  // Filling runs synchronously, so the argument may point to the caller's stack, as
  // VYNAddNativeMethod's does.
  fill(holder->Get(), argument);
  DWORD handle = holder->GetHandle();
  // The low 29 bits of the handle become an offset: handle 5 gives kMemberIdentityBase + 5, and
  // VYNGetReturnData subtracts the base to get 5 back. Its range check covers the same 29 bits.
  DISPID number = kMemberIdentityBase + static_cast<DISPID>(handle & 0x1FFFFFFF);
  if (group->holderE && group->holderE->List()) {
    KeyedList* owned = group->holderE->List();
    KeyedListLock lock(owned);
    LLITEM* node = owned->Set(ReturnNumberKey(number), 0, holder, nullptr, 1,
                              LLF_POINTER_KEY | LLF_TEXT_KEY);
    // Until the list accepts the holder it still belongs to this function, so both failure paths
    // delete it.
    if (!node) {
      ReturnDataPointer::Delete(holder);
      return 0;
    }
    node->releaseCallback = ReleaseDataHolder;
  } else {
    ReturnDataPointer::Delete(holder);
    return 0;
  }
  // The name comes last, when the record is filled and owned. Registered earlier, it could lead a
  // caller to a number with no record behind it.
  return DispatchExRegisterMember(number, name, kMemberKindMethod, group, object->Flags(),
                                  nullptr);
}

void FillVariant(VYNRETURNDATA* record, const void* argument) {
  VariantCopy(&record->value, const_cast<VARIANT*>(static_cast<const VARIANT*>(argument)));
}

// Takes over the caller's VARIANT: the record gets its own copy and the original is cleared
// whether or not the member was added. Adders must not touch the value afterwards.
int AddOwnedVariant(CVYNDispatchEx* object, const wchar_t* name, VARIANT* value) {
  int done = AddValue(object, name, FillVariant, value);
  VariantClear(value);
  return done;
}

}  // namespace

VYNRETURNDATA::VYNRETURNDATA() : TaggedRecord(kVYNRETURNDATATag) {
  // VariantCopy clears its destination before writing, so the value has to be a valid empty
  // VARIANT before FillVariant runs.
  VariantInit(&value);
  InterlockedIncrement(&g_liveData);
}

VYNRETURNDATA::~VYNRETURNDATA() {
  MarkDying();
  VariantClear(&value);
  if (context) context->Release();
  context = nullptr;
  InterlockedDecrement(&g_liveData);
}

LONG VYNReturnDataLiveRecords() { return g_liveData; }

// The time is stored as formatted text, not as a date VARIANT. The halves come low first, the
// reverse of VYNAddCacheFileSizeProperty.
int VYNAddDateTimeProperty(CVYNDispatchEx* object, const wchar_t* name, DWORD low, DWORD high) {
  FILETIME time = {low, high};
  char text[32] = {};
  FormatFileTime(1, time, text);
  VARIANT value;
  MakeVariantString(text, &value);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddArrayProperty(CVYNDispatchEx* object, const wchar_t* name, JSARRAY* array) {
  VARIANT value;
  VariantInit(&value);
  // A null array still adds the member, with an empty value.
  if (array) JSArrayToSafeArray(array, &value);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddCacheFileSizeProperty(CVYNDispatchEx* object, DWORD high, DWORD low) {
  // The high half counts units of 2^32, so high 1 and low 5 give 4294967301. A double holds sizes
  // beyond 32 bits, exactly up to 2^53.
  return VYNAddDoubleProperty(object, L"CacheLocalFileSize",
                              static_cast<double>(high) * 4294967296.0 + static_cast<double>(low));
}

int VYNAddCacheEntryProperties(const INTERNET_CACHE_ENTRY_INFOA* entry, CVYNDispatchEx* object) {
  if (!entry || !object) return 0;
  VYNAddStringPropertyA(object, L"CacheLocalFile", entry->lpszLocalFileName ? entry->lpszLocalFileName : "");
  VYNAddCacheFileSizeProperty(object, entry->dwSizeHigh, entry->dwSizeLow);
  VYNAddUIntProperty(object, L"CacheEntryType", entry->CacheEntryType);
  VYNAddDateTimeProperty(object, L"CacheExpireTime", entry->ExpireTime.dwLowDateTime, entry->ExpireTime.dwHighDateTime);
  VYNAddDateTimeProperty(object, L"CacheLastAccessTime", entry->LastAccessTime.dwLowDateTime,
                         entry->LastAccessTime.dwHighDateTime);
  VYNAddDateTimeProperty(object, L"CacheLastSyncTime", entry->LastSyncTime.dwLowDateTime,
                         entry->LastSyncTime.dwHighDateTime);
  VYNAddDateTimeProperty(object, L"CacheLastModifiedTime", entry->LastModifiedTime.dwLowDateTime,
                         entry->LastModifiedTime.dwHighDateTime);
  std::string header;
  if (entry->lpHeaderInfo && entry->dwHeaderInfoSize) {
    // The copy is bounded by the stated size, so the header needs no terminator. Five bytes "AB",
    // zero, "CD" end up as "AB"; a null or zero-sized header gives an empty text.
    header.assign(entry->lpHeaderInfo, entry->dwHeaderInfoSize);
    header = header.c_str();  // up to the first zero byte
  }
  VYNAddStringPropertyA(object, L"CacheHeader", header.c_str());
  return 1;
}

int VYNAddDoubleProperty(CVYNDispatchEx* object, const wchar_t* name, double number) {
  VARIANT value;
  MakeVariantDouble(number, &value);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddBoolProperty(CVYNDispatchEx* object, const wchar_t* name, int flag) {
  VARIANT value;
  MakeVariantBool(&value, flag);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddUIntProperty(CVYNDispatchEx* object, const wchar_t* name, ULONG number) {
  VARIANT value;
  MakeVariantULong(&value, number);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddIntProperty(CVYNDispatchEx* object, const wchar_t* name, LONG number) {
  VARIANT value;
  MakeVariantLong(&value, number);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddStringPropertyA(CVYNDispatchEx* object, const wchar_t* name, const char* text) {
  VARIANT value;
  MakeVariantString(text, &value);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddStringProperty(CVYNDispatchEx* object, const wchar_t* name, const wchar_t* text) {
  VARIANT value;
  MakeVariantWideString(text, &value);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddNullProperty(CVYNDispatchEx* object, const wchar_t* name) {
  VARIANT value;
  MakeVariantNull(&value);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddObjectProperty(CVYNDispatchEx* object, const wchar_t* name, IDispatch* dispatch) {
  VARIANT value;
  MakeVariantDispatch(&value, dispatch);
  return AddOwnedVariant(object, name, &value);
}

int VYNAddVariantProperty(CVYNDispatchEx* object, const wchar_t* name, const VARIANT* source) {
  VARIANT value;
  VariantInit(&value);
  // A null source leaves the value empty, and the member is still added.
  if (source) VariantCopy(&value, const_cast<VARIANT*>(source));
  return AddOwnedVariant(object, name, &value);
}

namespace {
struct NativeMethodArgs {
  VYNReturnNativeMethod method;
  IUnknown* context;
};
void FillNativeMethod(VYNRETURNDATA* record, const void* argument) {
  auto* args = static_cast<const NativeMethodArgs*>(argument);
  record->memberFlags = 1;
  record->method = args->method;
  record->context = args->context;
  // This reference is matched by the Release in the record's destructor, so it is also given back
  // when AddValue fails and deletes the holder.
  if (record->context) record->context->AddRef();
}
}  // namespace

int VYNAddNativeMethod(CVYNDispatchEx* object, const wchar_t* name, VYNReturnNativeMethod method,
                       IUnknown* context) {
  NativeMethodArgs args = {method, context};
  return AddValue(object, name, FillNativeMethod, &args);
}

CVYNDispatchEx* VYNCreateReturnObject(HWND ownerWindow, LONG value, LONG reference,
                                      ULONG systemError, DWORD mode) {
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNReturn", ownerWindow, VYNReturnGetDispID,
                                                  VYNReturnDispatch, kDispNamed | kDispResultNames);
  DispatchExSetResult(object, value, reference, systemError, mode);
  return object;
}

HRESULT VYNReturnGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

bool VYNGetReturnData(CVYNDispatchEx* object, DISPID member, ReturnDataPointer* out) {
  if (!object || !out || !object->Members()) return false;
  if (member < kMemberIdentityBase || member >= kMemberIdentityBase + 0x20000000) return false;
  KeyedListHolder* owned = object->Members()->holderE;
  if (!owned || !owned->List()) return false;
  {
    KeyedListLock lock(owned->List());
    // The object's own list is checked before the handle is used, so a number belonging to another
    // object's record is refused even while that record is alive.
    if (owned->List()->FindKey(ReturnNumberKey(member), 0, 1) < 0) return false;
  }
  DWORD handle = static_cast<DWORD>(member - kMemberIdentityBase);
  if (!out->TakeHandle(handle)) return false;
  if (!IsValidRecordOf<VYNRETURNDATA>(out->Get(), kVYNRETURNDATATag)) {
    // On a failed type check the share just taken is dropped, so a false answer leaves the caller
    // nothing to release.
    out->Release();
    return false;
  }
  return true;
}

void VYNFreeReturnData(CVYNDispatchEx* object) {
  if (!object || !object->Members()) return;
  KeyedListHolder* owned = object->Members()->holderE;
  if (!owned || !owned->List()) return;
  KeyedList* list = owned->List();
  KeyedListLock lock(list);
  // Walks from the end so that a removal does not shift positions still to be visited. Nodes with
  // a different release callback stay in the list.
  for (LONG position = list->Count() - 1; position >= 0; --position) {
    LLITEM* node = list->GetNodeAt(position);
    if (node && node->releaseCallback == ReleaseDataHolder) list->RemoveAt(position);
  }
}

HRESULT VYNReturnDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                          IServiceProvider* caller) {
  // A call with everything zero or null is a notice about the object's state, not a member access.
  // Only the destroy state frees the records; other notices just succeed.
  if (member == 0 && locale == 0 && flags == 0 && !params && !exception && !caller) {
    if (object && object->CallState() == kCallStateDestroy) VYNFreeReturnData(object);
    return S_OK;
  }
  if (flags & 0x4000) return DISP_E_EXCEPTION;
  if (!result || member == 0) return DISP_E_MEMBERNOTFOUND;
  // Holds a share of the record for the rest of the call, so its context stays referenced while
  // the native method runs.
  ReturnDataPointer record;
  if (!VYNGetReturnData(object, member, &record)) return DISP_E_MEMBERNOTFOUND;
  if (flags & DISPATCH_METHOD) {
    if ((record->memberFlags & 1) && record->method) {
      return record->method(object, record->context, params, result);
    }
    // With method and get together, a plain value goes on to the read below. With method alone it
    // is not found, since a value cannot be called.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    // Script engines ask for a property as method-or-get.
    if (record->memberFlags & 1) return DISP_E_MEMBERNOTFOUND;
  }
  if (flags & DISPATCH_PROPERTYGET) {
    // The result is initialised, not cleared, so the caller must not pass one that still owns
    // something.
    VariantInit(result);
    return VariantCopy(result, &record->value);
  }
  return DISP_E_MEMBERNOTFOUND;
}

int VYNRegisterEventMembers(CVYNDispatchEx* object) {
  if (!object) return 0;
  struct Row {
    const wchar_t* name;
    LONG number;
    // A small integer passed through the pointer-typed last argument of DispatchExRegisterMember;
    // it is not an address.
    intptr_t extra;
  };
  static const Row kRows[] = {
      {L"OnInitialize", 0x800205, 1},        {L"RegisterEvent", 0x800201, 1},
      {L"AddEventListener", 0x800202, 13},   {L"RemoveEventListener", 0x800203, 13},
      {L"FireEvent", 0x800204, 1},
  };
  for (const Row& row : kRows) {
    // These members have fixed numbers and get no VYNRETURNDATA record.
    DispatchExRegisterMember(row.number, row.name, kMemberKindMethod, object->Members(),
                             object->Flags(), reinterpret_cast<void*>(row.extra));
  }
  return 1;
}

int VYNRegisterInterfaceMember(CVYNDispatchEx* object) {
  if (!object) return 0;
  return DispatchExRegisterMember(0x800100, L"RegisterInterface", kMemberKindMethod,
                                  object->Members(), object->Flags(), reinterpret_cast<void*>(1));
}
