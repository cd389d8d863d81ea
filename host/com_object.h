// The reference count of the page host's COM objects: interlocked, 1 when the
// object is made (the creator's reference); the last Release deletes it.
#pragma once

#include <windows.h>
#include <oaidl.h>

class ObjectCount {
 public:
  ULONG AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  template <typename Owner>
  ULONG Release(Owner* owner) {
    LONG left = InterlockedDecrement(&count_);
    if (left == 0) delete owner;
    return static_cast<ULONG>(left);
  }

 private:
  volatile LONG count_ = 1;
};

// The IDispatch members of an object that script reaches through its own
// interface only: no type information, no names, no members by number.
template <typename Interface>
class NamelessDispatch : public Interface {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    if (ids) *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};
