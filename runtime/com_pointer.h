// COM pointers, the process's Global Interface Table and stored variants.
//
// An interface that crosses threads goes through the one Global Interface
// Table: the owner registers it and hands over the cookie, the receiver
// fetches its own proxy by cookie. The table is created at start-up
// (GITCreate, on a thread with OLE initialised) and every function here
// tests for it first: before it exists they fail quietly (0 or null).
// The table is free-threaded; these functions take no lock of their own.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oaidl.h>

#include "runtime/heap.h"

// --- The interface table -----------------------------------------------

// Creates the process's table (once; later calls keep it). true when the
// table exists afterwards.
bool GITCreate();
// Releases the table (process exit).
void GITDestroy();
// The table, or null before GITCreate.
IGlobalInterfaceTable* GITTable();

// Queries object for IUnknown and registers that; the cookie, 0 on failure
// or for a null object.
DWORD GITRegisterInterface(IUnknown* object);
DWORD GITRegisterUnknown(IUnknown* unknown);
// Fetches by cookie; each result carries one reference for the caller;
// null when there is no table, the cookie is unknown or the interface is
// missing.
IUnknown* GITGetIUnknown(DWORD cookie);
IDispatch* GITGetIDispatch(DWORD cookie);
IDispatch* GITGetIDispatchEx(DWORD cookie);         // an IDispatchEx
IUnknown* GITGetIWebBrowser2(DWORD cookie);         // an IWebBrowser2
IUnknown* GITGetBehaviorSiteOM(DWORD cookie);       // an IElementBehaviorSiteOM
// Fetches the interface iid by cookie (one reference for the caller).
void* GITGetInterface(DWORD cookie, REFIID iid);
// 1 when the table revoked the cookie, else 0.
int GITRevokeInterface(DWORD cookie);

// True when both are non-null and their IUnknown pointers are equal.
bool IsEqualObject(IUnknown* first, IUnknown* second);

// --- ComPointer --------------------------------------------------------

// Owns one reference to an interface. Move-only; one thread (COM rules).
template <typename I = IUnknown>
class ComPointer {
 public:
  ComPointer() = default;
  // Takes over the caller's reference (no AddRef).
  explicit ComPointer(I* pointer) : pointer_(pointer) {}
  ~ComPointer() { Release(); }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ComPointer(ComPointer&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
  ComPointer& operator=(ComPointer&& other) noexcept {
    if (this != &other) {
      Release();
      pointer_ = other.pointer_;
      other.pointer_ = nullptr;
    }
    return *this;
  }

  // Stores a new pointer, taking over the caller's reference. When it
  // designates the object already held (through any interface), the held
  // pointer stays and the caller's reference to the new one is released
  // (unless it is the very same pointer). Returns the pointer now held.
  I* Assign(I* pointer) {
    if (pointer_ && pointer && IsEqualObject(pointer_, pointer)) {
      if (pointer != pointer_) pointer->Release();
      return pointer_;
    }
    Release();
    pointer_ = pointer;
    return pointer_;
  }
  // Releases the held pointer when set and clears it; Release's result (0
  // when empty).
  ULONG Release() {
    if (!pointer_) return 0;
    I* held = pointer_;
    pointer_ = nullptr;
    return held->Release();
  }
  // Releases the held pointer and returns the slot's address, for the
  // out-parameter of QueryInterface or a getter.
  I** ReleaseAndGetAddress() {
    Release();
    return &pointer_;
  }
  // Gives the reference to the caller.
  I* Detach() {
    I* held = pointer_;
    pointer_ = nullptr;
    return held;
  }
  I* Get() const { return pointer_; }
  I* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  I* pointer_ = nullptr;
};

// --- StoredVariant -------------------------------------------------------

// A heap copy of a script value readable on another thread. An object
// (VT_DISPATCH) is held only by its interface-table cookie (the value then
// stays VT_EMPTY); every other value is a copy. Written only by Create,
// then only read until Delete; the user serialises Delete against readers.
struct StoredVariant {
  VARIANT value;
  DWORD cookie;

  // A new record holding value (see above).
  static StoredVariant* Create(const VARIANT& source);
  // Copies the stored value into destination (VariantInit first). For an
  // object: a proxy fetched from the table (0 when it can no longer be made;
  // destination untouched). 0 for a null destination.
  static int Get(VARIANT* destination, const StoredVariant* record);
  // Revokes the cookie or clears the value, then frees the record.
  static void Delete(StoredVariant* record);
};
