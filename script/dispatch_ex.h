// CVYNDispatchEx: the one COM class behind every object that page script
// sees (the VYNCC object, script classes and their instances, return objects,
// handle objects, object scopes).
//
// An object carries a wide type name, its owner window, a name resolver and a
// dispatch callback (plain functions, so that several callbacks can be tried
// in turn), a flag word, the result properties every object shares (Success,
// Error, ErrorCode, SystemErrorCode, ErrorDescription), a ready state with its
// change handler and a member group (KeyedListGroup) that several objects may
// share. The class answers IDispatchEx for script and IMarshal, so that one
// object is used directly from any thread of the process without proxies.
//
// Ownership: objects live by their reference counts (interlocked); the
// construction reference belongs to the creator. The member group lives while
// any object shares it.
//
// Threads: objects are called on whatever thread holds them. The member list
// has its own lock; the result properties, ready state and handler cookie are
// plain words.
//
// Numbers handed to script: marshalling passes an object as its number in the
// process-wide live-object table (checked on unmarshalling), and the member
// numbers of ensured names and value members are numbers of our own (see
// kMemberIdentityBase), never addresses.
#pragma once

#include <windows.h>
#include <dispex.h>
#include <oaidl.h>
#include <objidl.h>

#include "runtime/heap_buffer.h"
#include "runtime/keyed_list.h"
#include "runtime/keyed_list_group.h"
#include "runtime/shared_pointer.h"

class CVYNDispatchEx;
struct VYNBASECONTAINER;

using MemberGroupPointer = LockedSharedPointer<KeyedListGroup>;

// IID_IDispatchEx (the import libraries of the toolchain lack it).
extern const IID kIidIDispatchEx;

// Object flags.
constexpr DWORD kDispNamed = 0x1;          // names are resolved
constexpr DWORD kDispNumericNames = 0x10;  // insertion order, digits select a position
constexpr DWORD kDispResultNames = 0x10000;
constexpr DWORD kDispNoDefine = 0x20000;   // no Define/Based, no member-number list
constexpr DWORD kDispRaw = 0x40000;        // everything goes to the callbacks
constexpr DWORD kDispNoAmbient = 0x80000;

// Fixed member numbers answered by the class.
constexpr DISPID kDispIdDefine = 0x800001;
constexpr DISPID kDispIdBased = 0x800002;
constexpr DISPID kDispIdOnReadyStateChange = 0x801000;
constexpr DISPID kDispIdReadyState = 0x801010;
constexpr DISPID kDispIdSuccess = 0x801100;
constexpr DISPID kDispIdError = 0x801110;
constexpr DISPID kDispIdErrorCode = 0x801120;
constexpr DISPID kDispIdSystemErrorCode = 0x801130;
constexpr DISPID kDispIdErrorDescription = 0x801140;

// Member numbers of ensured names and of value members are drawn from this
// range (0x40000000 .. 0x7FFFFFFF); registered members use numbers below it.
constexpr DISPID kMemberIdentityBase = 0x40000000;
// Ensured names take their numbers from here upward (value members below).
constexpr DISPID kEnsuredMemberBase = 0x60000000;

// Member kind bits (the object word of a name-list entry).
constexpr LONG kMemberKindMethod = 1;
constexpr LONG kMemberKindProperty = 2;
constexpr LONG kMemberKindStored = 8;
constexpr LONG kMemberKindDeleted = static_cast<LONG>(0x80000000);

// Call states.
constexpr LONG kCallStateRegister = 1;
constexpr LONG kCallStateDestroy = 2;

// Name resolver: S_OK with the member number, or DISP_E_UNKNOWNNAME.
typedef HRESULT (*DispatchExNameResolver)(CVYNDispatchEx* object, const wchar_t* name,
                                          DWORD fdexFlags, DISPID* outMember);
// Dispatch callback. Answers DISP_E_MEMBERNOTFOUND for a member number it does
// not know. Member 0 with locale 0, flags 0 and every pointer null is the
// housekeeping call: the object's call state says registration or destruction.
typedef HRESULT (*DispatchExCallback)(CVYNDispatchEx* object, DISPID member, LCID locale,
                                      WORD flags, DISPPARAMS* params, VARIANT* result,
                                      EXCEPINFO* exception, IServiceProvider* caller);

// The class identifier of this process (made once with CoCreateGuid; also the
// private interface id that answers the object itself, as IID_IVYNDispatch
// does).
const CLSID& DispatchExClassId();

// Number of live CVYNDispatchEx objects of the process (for leak checks).
LONG DispatchExLiveObjects();

// The live object with the given number (CVYNDispatchEx::ObjectId) with one
// reference for the caller, or null when no object has that number or it is
// already being destroyed. Numbers are what other records keep instead of
// an object's address: they never reach a freed object. Any thread.
CVYNDispatchEx* DispatchExFromObjectId(DWORD number);

// The seam to the page host for the ambient properties that objects of a
// container answer its browser: downloadControl gives the download-control
// flags (DLCTL_) of the container's site object, false when the container
// has none (then nothing is answered). Runs on the thread that asks (a
// page's); the context must stay valid until other hooks are installed.
struct DispatchExAmbientHooks {
  void* context = nullptr;
  bool (*downloadControl)(void* context, const LockedSharedPointer<VYNBASECONTAINER>& container,
                          DWORD* flags) = nullptr;
};
// Installs the hooks; answers the ones installed before.
DispatchExAmbientHooks SetDispatchExAmbientHooks(const DispatchExAmbientHooks& hooks);

class CVYNDispatchEx final : public IDispatchEx, public IMarshal {
 public:
  // Makes an object with one reference (the caller's). A member group that
  // holds nothing gets a new empty group. With a dispatch callback, the
  // registration call is made before this returns.
  static CVYNDispatchEx* Create(const wchar_t* typeName, HWND ownerWindow,
                                DispatchExNameResolver resolver, DispatchExCallback callback,
                                DWORD flags, const MemberGroupPointer& members);
  static CVYNDispatchEx* Create(const wchar_t* typeName, HWND ownerWindow,
                                DispatchExNameResolver resolver, DispatchExCallback callback,
                                DWORD flags);

  // The script object in an interface pointer of any kind (no reference
  // added), or null when it is not one of ours.
  static CVYNDispatchEx* FromUnknown(IUnknown* unknown);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError) override;
  // IDispatchEx
  STDMETHODIMP GetDispID(BSTR name, DWORD fdexFlags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) override;
  STDMETHODIMP DeleteMemberByName(BSTR name, DWORD fdexFlags) override;
  STDMETHODIMP DeleteMemberByDispID(DISPID member) override;
  STDMETHODIMP GetMemberProperties(DISPID member, DWORD fetch, DWORD* properties) override;
  STDMETHODIMP GetMemberName(DISPID member, BSTR* name) override;
  STDMETHODIMP GetNextDispID(DWORD fdexFlags, DISPID member, DISPID* next) override;
  STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override;
  // IMarshal (reached through the second interface; shares the count)
  STDMETHODIMP GetUnmarshalClass(REFIID iid, void* object, DWORD context, void* reserved,
                                 DWORD flags, CLSID* clsid) override;
  STDMETHODIMP GetMarshalSizeMax(REFIID iid, void* object, DWORD context, void* reserved,
                                 DWORD flags, DWORD* size) override;
  STDMETHODIMP MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD context,
                                void* reserved, DWORD flags) override;
  STDMETHODIMP UnmarshalInterface(IStream* stream, REFIID iid, void** out) override;
  STDMETHODIMP ReleaseMarshalData(IStream* stream) override;
  STDMETHODIMP DisconnectObject(DWORD reserved) override;

  // Name resolution and invocation shared by both interface forms.
  HRESULT CommonGetDispID(const wchar_t* name, DWORD fdexFlags, DISPID* id);
  HRESULT CommonInvoke(DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

  // Stores the ready state; raises VYNOnReadyStateChange when it changed and
  // a handler is set (see the .cpp). 1 when unchanged or the page answered
  // true, else 0.
  static int SetReadyState(ULONG state, CVYNDispatchEx* object, ULONG extra);

  // Accessors.
  const wchar_t* TypeName() const { return typeName_; }
  HWND OwnerWindow() const { return ownerWindow_; }
  DWORD Flags() const { return flags_; }
  LONG CallState() const { return callState_; }
  KeyedListGroup* Members() const { return members_.Get(); }
  KeyedList* MemberList() const { return members_.Get() ? members_.Get()->listA : nullptr; }
  const MemberGroupPointer& MemberGroup() const { return members_; }
  // Identity of the member list as script sees it (the group's handle in the
  // object-handle table).
  DWORD MemberListIdentity();
  DWORD ObjectId() const { return objectId_; }
  LONG RefCount() const { return refCount_; }
  // Adds a reference unless the count already reached 0 (a dying object);
  // true when one was added.
  bool TryAddRef();
  DispatchExNameResolver Resolver() const { return resolver_; }
  DispatchExCallback Callback() const { return callback_; }

  // The native record the object stands for; the class never reads it.
  void* nativeRecord = nullptr;
  // Result properties.
  LONG success = 0;
  ULONG errorCode = 0;
  ULONG systemErrorCode = 0;
  HeapString errorDescription;
  // Ready state and the interface-table cookie of its change handler.
  ULONG readyState = 0;
  DWORD readyStateHandler = 0;

 private:
  CVYNDispatchEx() = default;
  ~CVYNDispatchEx();
  void Destroy();
  // The ensured entry of this object's member list whose number is member;
  // -1 when none. Caller holds the list lock.
  LONG FindEnsuredEntry(DISPID member);
  HRESULT InvokeDynamicProperty(LONG position, WORD flags, DISPPARAMS* params, VARIANT* result);
  HRESULT InvokeResultProperty(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result);

  volatile LONG refCount_ = 0;
  HWND ownerWindow_ = nullptr;
  wchar_t* typeName_ = nullptr;
  DWORD flags_ = 0;
  volatile LONG callState_ = 0;
  DispatchExNameResolver resolver_ = nullptr;
  DispatchExCallback callback_ = nullptr;
  MemberGroupPointer members_;
  DWORD objectId_ = 0;
};

// Factory registered on every user-interface thread so that COM can make the
// unmarshalling object.
class CVYNDispatchExClassFactory final : public IClassFactory {
 public:
  CVYNDispatchExClassFactory() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  volatile LONG refCount_ = 1;
};

// Registers a factory for the class identifier (CLSCTX_INPROC_SERVER,
// REGCLS_MULTIPLEUSE) on the calling thread; the cookie (0 on failure). The
// thread revokes it with CoRevokeClassObject when it ends.
DWORD DispatchExRegisterClassObject();
// Makes sure the calling thread's apartment can unmarshal our objects (from
// the interface table): registers a factory when COM cannot find one yet.
// Call before fetching objects by cookie on a thread that may have none
// (worker threads); a registration ends with the apartment.
void DispatchExEnsureClassObject();

// Usual last step of a name resolver (see the .cpp for the rules).
HRESULT DispatchExFindMember(const wchar_t* name, CVYNDispatchEx* object, DISPID* outMember);

// Sets the result properties; returns 1.
// Mode bit 1: ErrorCode = value, Success = (value == reference).
// Else bit 2: ErrorCode = value, Success = (value != reference).
// Else: Success = (value && reference), ErrorCode 0 or 2.
// SystemErrorCode = systemError; ErrorDescription: empty for -1, else the
// system's message for the code (kept as it was when the system has none).
int DispatchExSetResult(CVYNDispatchEx* object, LONG value, LONG reference, ULONG systemError,
                        DWORD mode);

// True when the value holds (directly or by reference) one of our objects
// whose type name equals typeName exactly.
bool VariantIsVYNDispatchType(const VARIANT* value, const wchar_t* typeName);

// What a script value stands for: one of our script objects, an element of
// a page (it answers the element interface, or a tag name and the node
// type 1), or anything else (null included).
constexpr int kDispatchOther = 0;
constexpr int kDispatchElement = 1;
constexpr int kDispatchOurs = 2;
int VYNClassifyDispatch(IDispatch* object);

// The script object in a VARIANT with one reference for the caller, or null.
CVYNDispatchEx* VariantGetDispatchEx(const VARIANT* value);

// Free callback for list entries whose data word is a COM object.
int __stdcall ReleaseListItemObject(LLITEM* node, void* context);

// Key of a stored value of an ensured name: "VYNCC.%s.%08X.%s" (type name,
// member list identity, member name), cut to fit 256 characters. Returns the
// key's length, or -1 when it does not fit (the key is then not used).
constexpr size_t kDynamicKeySize = 256;
int DispatchExFormatDynamicKey(CVYNDispatchEx* object, const wchar_t* name,
                               wchar_t key[kDynamicKeySize]);

// Stores the value under the key in the list (replacing an entry of the same
// key) as a StoredVariant with kind 8; the new entry, or null for an empty
// key.
LLITEM* SetStoredMemberValue(const wchar_t* key, KeyedList* list, const VARIANT* value);

// Copies the value stored under the key out of the list into result (an
// object is fetched again from the interface table). 1 when a value was
// stored and copied, else 0.
int GetStoredMemberValueExact(const wchar_t* key, KeyedList* list, VARIANT* result);
