// Late-bound calls by member name.
#include "host/dispatch_names.h"

#include <vector>

#include "runtime/element_settings.h"

namespace {

// The locale the page host names members in.
constexpr LCID kNamesLocale = 0x800;

}  // namespace

HRESULT GetNamedProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return DispatchInvokeByName(object, name, DISPATCH_PROPERTYGET, &none, value, kNamesLocale);
}

// A property write carries its value as the single argument, named DISPID_PROPERTYPUT, because
// Invoke requires that label for a put. The argument list points straight at the caller's value,
// so the value stays the caller's.
HRESULT PutNamedProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {value, &put, 1, 1};
  return DispatchInvokeByName(object, name, DISPATCH_PROPERTYPUT, &params, nullptr, kNamesLocale);
}

HRESULT CallNamedMethod(IDispatch* object, const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result) {
  std::vector<VARIANT> reversed(count);
  // IDispatch takes arguments last first: for (a, b, c) the array becomes (c, b, a). The elements
  // are plain bit copies that are not cleared here, so strings and objects still belong to the
  // caller.
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS params = {count ? reversed.data() : nullptr, nullptr, count, 0};
  // When the caller wants no result, this local receives it, and VariantClear then frees a
  // returned string or object.
  VARIANT ignored;
  VariantInit(&ignored);
  HRESULT hr = DispatchInvokeByName(object, name, DISPATCH_METHOD, &params, result ? result : &ignored, kNamesLocale);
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
  // QueryInterface adds the reference that the caller must release. An object without IDispatch
  // leaves null.
  if (unknown) unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  return object;
}
