// Test support: calling script objects the way page script does (methods,
// property puts, new), and assigning event handlers.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/variant_helpers.h"
#include "script/dispatch_ex.h"

namespace net_test {

// Calls a member by name (empty name: the object itself, as for new) with
// the arguments in script order.
inline HRESULT CallMember(CVYNDispatchEx* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args,
                          VARIANT* result) {
  BSTR text = SysAllocString(name);
  DISPID id = DISPID_VALUE;
  bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  HRESULT hr = name[0] ? object->GetDispID(text, put ? fdexNameEnsure : 0, &id) : S_OK;
  SysFreeString(text);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), put ? &named : nullptr, UINT(reversed.size()),
                       put ? 1u : 0u};
  if (result) VariantInit(result);
  return object->InvokeEx(id, 0, flags, &params, result, nullptr, nullptr);
}

inline VARIANT LongArgument(LONG value) {
  VARIANT v;
  MakeVariantLong(&v, value);
  return v;
}

inline VARIANT TextArgument(const wchar_t* text) {
  VARIANT v;
  MakeVariantWideString(text, &v);
  return v;
}

// new on a class object; the new object (the result's reference), or null
// with *hr saying why.
inline CVYNDispatchEx* ConstructObject(CVYNDispatchEx* classObject, std::vector<VARIANT> args, HRESULT* hr) {
  VARIANT result;
  *hr = CallMember(classObject, L"", DISPATCH_CONSTRUCT, args, &result);
  for (VARIANT& v : args) VariantClear(&v);
  if (FAILED(*hr) || result.vt != VT_DISPATCH) return nullptr;
  return CVYNDispatchEx::FromUnknown(result.pdispVal);
}

// Assigns a handler object to an event property, as page script does.
inline void AssignHandler(CVYNDispatchEx* object, const wchar_t* event, CVYNDispatchEx* handler) {
  VARIANT value;
  MakeVariantDispatch(&value, handler);
  ASSERT_EQ(S_OK, CallMember(object, event, DISPATCH_PROPERTYPUT, {value}, nullptr));
  VariantClear(&value);
}

}  // namespace net_test
