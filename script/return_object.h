// Value members and return objects.
//
// Native methods answer a page with a return object ("VYNReturn"): its result
// properties tell the outcome and its value members carry the data. A value
// member is a VYNRETURNDATA record registered under a name; the object owns
// the record and frees it when it is destroyed.
//
// Member numbers: a value member's number is kMemberIdentityBase plus the
// record's number in the object-handle table, checked on every call (a stale
// or foreign number is simply not found); the number never carries an
// address.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/heap.h"
#include "runtime/script_array.h"
#include "runtime/shared_pointer.h"
#include "script/dispatch_ex.h"

constexpr char kVYNRETURNDATATag[] = "+VYNRETURNDATA";

// A native method reached through a value member (member flag bit 0).
typedef HRESULT (*VYNReturnNativeMethod)(CVYNDispatchEx* object, IUnknown* context,
                                         DISPPARAMS* params, VARIANT* result);

struct VYNRETURNDATA : TaggedRecord {
  VARIANT value;
  DWORD memberFlags = 0;             // bit 0: native method
  IUnknown* context = nullptr;       // released with the record
  VYNReturnNativeMethod method = nullptr;

  VYNRETURNDATA();
  ~VYNRETURNDATA();  // clears the value, releases the context
};

using ReturnDataPointer = LockedSharedPointer<VYNRETURNDATA>;

// Value adders: each makes a record, registers it on the object under the
// name (kind 1) and returns 1 (0 for a null object or name).
int VYNAddDateTimeProperty(CVYNDispatchEx* object, const wchar_t* name, DWORD low, DWORD high);
int VYNAddArrayProperty(CVYNDispatchEx* object, const wchar_t* name, JSARRAY* array);
int VYNAddCacheFileSizeProperty(CVYNDispatchEx* object, DWORD high, DWORD low);
// The properties of a URL-cache entry: CacheLocalFile, CacheLocalFileSize,
// CacheEntryType, the four Cache...Time texts and CacheHeader. Answers 1.
int VYNAddCacheEntryProperties(const struct _INTERNET_CACHE_ENTRY_INFOA* entry, CVYNDispatchEx* object);
int VYNAddDoubleProperty(CVYNDispatchEx* object, const wchar_t* name, double value);
int VYNAddBoolProperty(CVYNDispatchEx* object, const wchar_t* name, int value);
int VYNAddUIntProperty(CVYNDispatchEx* object, const wchar_t* name, ULONG value);
int VYNAddIntProperty(CVYNDispatchEx* object, const wchar_t* name, LONG value);
int VYNAddStringPropertyA(CVYNDispatchEx* object, const wchar_t* name, const char* text);
int VYNAddStringProperty(CVYNDispatchEx* object, const wchar_t* name, const wchar_t* text);
int VYNAddNullProperty(CVYNDispatchEx* object, const wchar_t* name);
int VYNAddObjectProperty(CVYNDispatchEx* object, const wchar_t* name, IDispatch* value);
int VYNAddVariantProperty(CVYNDispatchEx* object, const wchar_t* name, const VARIANT* value);
// A native method member: calling it runs method(object, context, ...). The
// context (may be null) gets a reference, released with the record.
int VYNAddNativeMethod(CVYNDispatchEx* object, const wchar_t* name, VYNReturnNativeMethod method,
                       IUnknown* context);

// A new "VYNReturn" object (flags 0x10001, new member group) with its result
// properties set by DispatchExSetResult. The caller owns the reference.
CVYNDispatchEx* VYNCreateReturnObject(HWND ownerWindow, LONG value, LONG reference,
                                      ULONG systemError, DWORD mode);

HRESULT VYNReturnGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT VYNReturnDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                          IServiceProvider* caller);

// The value record behind a member number of the object, shared into out;
// false when the number is not one of the object's value members.
bool VYNGetReturnData(CVYNDispatchEx* object, DISPID member, ReturnDataPointer* out);
// Frees every value record the object's member group owns (destruction).
void VYNFreeReturnData(CVYNDispatchEx* object);

// Fixed member sets answered by the callbacks of the objects that use them.
int VYNRegisterEventMembers(CVYNDispatchEx* object);
int VYNRegisterInterfaceMember(CVYNDispatchEx* object);

// Number of value records alive (for leak checks).
LONG VYNReturnDataLiveRecords();
