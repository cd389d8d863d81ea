// The Global Interface Table functions and stored variants.
#include "runtime/com_pointer.h"

#include <oleauto.h>

#include "runtime/variant_helpers.h"

namespace {

// {A6EF9860-C720-11D0-9337-00A0C90DCAA9}
const IID kIidDispatchEx = {0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};
// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
const IID kIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
// {3050F489-98B5-11CF-BB82-00AA00BDCE0B}
const IID kIidElementBehaviorSiteOM = {0x3050F489, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// Holds the one reference to the table. The functions below copy the pointer without AddRef, so
// GITDestroy must not run while any of them is still using it.
IGlobalInterfaceTable* volatile g_table = nullptr;

}  // namespace

bool GITCreate() {
  if (g_table) return true;
  IGlobalInterfaceTable* table = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table));
  if (FAILED(hr) || !table) return false;
  // Two threads may both pass the test at the top and create a table pointer. Only the one that
  // finds the slot still null stores its own; the other drops its reference and still reports
  // success, as a table is in place.
  if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_table), table,
                                        nullptr) != nullptr) {
    table->Release();  // another thread made it first
  }
  return true;
}

void GITDestroy() {
  // Emptying the slot before the release makes later calls see null, and a second GITDestroy finds
  // nothing to release.
  IGlobalInterfaceTable* table = static_cast<IGlobalInterfaceTable*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_table), nullptr));
  if (table) table->Release();
}

IGlobalInterfaceTable* GITTable() { return g_table; }

DWORD GITRegisterUnknown(IUnknown* unknown) {
  IGlobalInterfaceTable* table = g_table;
  if (!table || !unknown) return 0;
  try {
    DWORD cookie = 0;
    if (FAILED(table->RegisterInterfaceInGlobal(unknown, IID_IUnknown, &cookie))) return 0;
    return cookie;
  } catch (...) {
    return 0;
  }
}

DWORD GITRegisterInterface(IUnknown* object) {
  if (!object) return 0;
  try {
    IUnknown* unknown = nullptr;
    // The caller may pass any interface of the object, such as IPersist; the entry is registered
    // under IID_IUnknown, so the matching pointer has to be queried first.
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown))) ||
        !unknown) {
      return 0;
    }
    DWORD cookie = GITRegisterUnknown(unknown);
    // The table keeps its own reference until the cookie is revoked, so the queried one can go.
    unknown->Release();
    return cookie;
  } catch (...) {
    return 0;
  }
}

IUnknown* GITGetIUnknown(DWORD cookie) {
  IGlobalInterfaceTable* table = g_table;
  // Zero is what a failed registration returns, so it never reaches the table.
  if (!table || !cookie) return nullptr;
  try {
    IUnknown* unknown = nullptr;
    if (FAILED(table->GetInterfaceFromGlobal(cookie, IID_IUnknown,
                                             reinterpret_cast<void**>(&unknown)))) {
      return nullptr;
    }
    return unknown;
  } catch (...) {
    return nullptr;
  }
}

// Works in two steps because entries are registered as IUnknown only: fetch that for the calling
// thread, then query it for iid. The temporary IUnknown is released either way; result carries its
// own reference.
void* GITGetInterface(DWORD cookie, REFIID iid) {
  IUnknown* unknown = GITGetIUnknown(cookie);
  if (!unknown) return nullptr;
  void* result = nullptr;
  try {
    if (FAILED(unknown->QueryInterface(iid, &result))) result = nullptr;
  } catch (...) {
    result = nullptr;
  }
  unknown->Release();
  return result;
}

IDispatch* GITGetIDispatch(DWORD cookie) {
  return static_cast<IDispatch*>(GITGetInterface(cookie, IID_IDispatch));
}

IDispatch* GITGetIDispatchEx(DWORD cookie) {
  // IDispatchEx derives from IDispatch, so the queried pointer can be returned as its base.
  return static_cast<IDispatch*>(GITGetInterface(cookie, kIidDispatchEx));
}

IUnknown* GITGetIWebBrowser2(DWORD cookie) {
  return static_cast<IUnknown*>(GITGetInterface(cookie, kIidWebBrowser2));
}

IUnknown* GITGetBehaviorSiteOM(DWORD cookie) {
  return static_cast<IUnknown*>(GITGetInterface(cookie, kIidElementBehaviorSiteOM));
}

int GITRevokeInterface(DWORD cookie) {
  IGlobalInterfaceTable* table = g_table;
  if (!table || !cookie) return 0;
  try {
    return table->RevokeInterfaceFromGlobal(cookie) == S_OK ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// COM guarantees a stable pointer only for IUnknown; two other interfaces of one object may differ
// in address, so both sides are queried before comparing.
bool IsEqualObject(IUnknown* first, IUnknown* second) {
  if (!first || !second) return false;
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  bool equal = false;
  if (SUCCEEDED(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a))) &&
      SUCCEEDED(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)))) {
    equal = a == b;
  }
  // The first query may have succeeded when the second failed, hence the separate tests.
  if (a) a->Release();
  if (b) b->Release();
  return equal;
}

// ---------------------------------------------------------------------------
// StoredVariant

StoredVariant* StoredVariant::Create(const VARIANT& source) {
  StoredVariant* record = static_cast<StoredVariant*>(MemAlloc(sizeof(StoredVariant)));
  // VariantCopy clears its destination before copying, so value must be a valid variant by then.
  VariantInit(&record->value);
  record->cookie = 0;
  if (V_VT(&source) == VT_DISPATCH) {
    // A null object or a failed registration leaves cookie 0 and value empty; Get then returns 1
    // with VT_EMPTY.
    record->cookie = GITRegisterInterface(V_DISPATCH(&source));
  } else {
    VariantCopy(&record->value, const_cast<VARIANT*>(&source));
  }
  return record;
}

int StoredVariant::Get(VARIANT* destination, const StoredVariant* record) {
  if (!destination || !record) return 0;
  if (record->cookie == 0) {
    // Whatever destination held is overwritten, not freed; the caller clears it beforehand.
    VariantInit(destination);
    VariantCopy(destination, const_cast<VARIANT*>(&record->value));
    return 1;
  }
  IDispatch* object = GITGetIDispatch(record->cookie);
  if (!object) return 0;
  MakeVariantDispatch(destination, object);
  // The variant holds a reference of its own, so the fetched one is given back.
  object->Release();
  return 1;
}

void StoredVariant::Delete(StoredVariant* record) {
  if (!record) return;
  // With a cookie set, value was never filled, so there is only the table entry to undo.
  if (record->cookie) {
    GITRevokeInterface(record->cookie);
  } else {
    VariantClear(&record->value);
  }
  MemFree(record);
}
