// Late-bound calls by member name.
#include "host/dispatch_names.h"

#include <vector>

namespace {

HRESULT MemberId(IDispatch* object, const wchar_t* name, DISPID* id) {
  if (!object) return E_POINTER;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, 0x800, id);
}

}  // namespace

HRESULT GetNamedProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
  VariantInit(value);
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = MemberId(object, name, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, 0x800, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
}

HRESULT PutNamedProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = MemberId(object, name, &id);
  if (FAILED(hr)) return hr;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {value, &put, 1, 1};
  return object->Invoke(id, IID_NULL, 0x800, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

HRESULT CallNamedMethod(IDispatch* object, const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = MemberId(object, name, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(count);
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS params = {count ? reversed.data() : nullptr, nullptr, count, 0};
  VARIANT ignored;
  VariantInit(&ignored);
  hr = object->Invoke(id, IID_NULL, 0x800, DISPATCH_METHOD, &params, result ? result : &ignored, nullptr, nullptr);
  VariantClear(&ignored);
  return hr;
}

IDispatch* ObjectOfVariant(const VARIANT* value) {
  if (!value) return nullptr;
  if (V_VT(value) == (VT_VARIANT | VT_BYREF)) value = V_VARIANTREF(value);
  IUnknown* unknown = nullptr;
  if (V_VT(value) == VT_DISPATCH || V_VT(value) == VT_UNKNOWN) unknown = V_UNKNOWN(value);
  if (V_VT(value) == (VT_DISPATCH | VT_BYREF) || V_VT(value) == (VT_UNKNOWN | VT_BYREF)) {
    unknown = V_UNKNOWNREF(value) ? *V_UNKNOWNREF(value) : nullptr;
  }
  IDispatch* object = nullptr;
  if (unknown) unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  return object;
}
