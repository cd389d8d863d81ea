// Handle objects: native resources held by a page ("VYNHandle" script
// objects standing for a shared VYNHANDLE record).
//
// A page passes a handle object back to native methods, which take the record
// out of it (VYNGetHandleObject). A resource may be held by several handle
// objects; a process-wide usage counter per (kind, identity) decides when the
// resource itself is closed. Named handles are also kept in a process-wide
// list under their name.
//
// The resource step of most kinds belongs to the subsystem that made the
// handle; it installs it with SetHandleKindHooks. Files, windows, profilers,
// handle variables and COM objects are closed here.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "script/dispatch_ex.h"

using HandlePointer = LockedSharedPointer<VYNHANDLE>;

// Handle kinds closed here.
constexpr LONG kHandleKindSocket = 1;
constexpr LONG kHandleKindFile = 8;
constexpr LONG kHandleKindDelayedCall = 4;
constexpr LONG kHandleKindWindow = 13;
constexpr LONG kHandleKindProfiler = 19;
constexpr LONG kHandleKindHandleVariable = 20;
constexpr LONG kHandleKindComObject = 27;

// The handle-kind seam: what closing a handle of one kind (1 to 63) does
// beyond the built-in kinds. Installed by start-up for the area that owns
// the kind. closeResource runs when the last user closes, or on a forced
// close; everyClose runs on every close; either may be null. Both run on the
// thread that closes (usually the page's). cancel runs when a page calls the
// handle object's Cancel member (a download handle gives its download up);
// it runs on the page's thread, may be null, and must not wait on the
// resource's own thread. The context must stay valid until other hooks are
// installed for the kind.
struct HandleKindHooks {
  void* context = nullptr;
  void (*closeResource)(void* context, VYNHANDLE* handle) = nullptr;
  void (*everyClose)(void* context, VYNHANDLE* handle) = nullptr;
  void (*cancel)(void* context, VYNHANDLE* handle) = nullptr;
};
// Installs the hooks of a kind; answers the ones installed before (empty
// ones for a kind out of range, which installs nothing).
HandleKindHooks SetHandleKindHooks(LONG kind, const HandleKindHooks& hooks);

// A new handle object (the caller owns the construction reference). A
// non-empty name registers the handle under it unless the name is taken.
CVYNDispatchEx* VYNCreateHandleObject(const char* name, HWND ownerWindow, LONG kind,
                                      uintptr_t value, uintptr_t identity,
                                      const MemberGroupPointer& members);
// A further handle object for an existing record (same resource).
CVYNDispatchEx* VYNCreateHandleObjectFor(const HandlePointer& record,
                                         const MemberGroupPointer& members);

// The record behind a handle object in a script value; empty for anything
// else (or a closed-over object).
void VYNGetHandleObject(const VARIANT* value, HandlePointer* out);

// Closes one use of the record (see the .cpp); 1 when a live record was
// processed, else 0.
int VYNCloseHandleObject(bool force, HandlePointer record);

// The named handle of that name, or an empty pointer.
void NamedHandleFind(const char* name, HandlePointer* out);
// Removes the name from the named-handle list; 1 when it was there.
int NamedHandleRemove(const char* name);

HRESULT VYNHandleGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT VYNHandleDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                          IServiceProvider* caller);

// Free callback of list entries whose data word is a box of a shared pointer
// to a handle record.
int __stdcall VYNHandlerListItemFree(LLITEM* node, void* context);
