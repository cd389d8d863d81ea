// Test helpers for the script classes and areas: class objects, `new`,
// member calls by name with arguments in page order, and result reading.
#pragma once

#include <windows.h>
#include <dispex.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/variant_helpers.h"
#include "script/dispatch_ex.h"
#include "script/script_classes.h"

// A VARIANT that clears itself.
struct Var {
  // Owned by the Var and cleared by its destructor, so a value placed here must not be freed
  // elsewhere.
  VARIANT v;
  Var() { VariantInit(&v); }
  Var(const Var& other) {
    // VariantCopy clears its destination first, so that must be a valid VARIANT. The copy gets its
    // own string or its own object reference.
    VariantInit(&v);
    VariantCopy(&v, const_cast<VARIANT*>(&other.v));
  }
  Var& operator=(const Var& other) {
    // On self-assignment the clear would destroy the value before it could be copied.
    if (this != &other) {
      VariantClear(&v);
      VariantCopy(&v, const_cast<VARIANT*>(&other.v));
    }
    return *this;
  }
  ~Var() { VariantClear(&v); }
  static Var Int(LONG value) {
    Var out;
    V_VT(&out.v) = VT_I4;
    V_I4(&out.v) = value;
    return out;
  }
  // Copies up to the first null character; use Bytes for text that contains nulls.
  static Var Str(const wchar_t* text) {
    Var out;
    V_VT(&out.v) = VT_BSTR;
    V_BSTR(&out.v) = SysAllocString(text);
    return out;
  }
  static Var Bytes(const std::string& bytes) {  // a BSTR holding bytes 1:1 as characters
    std::wstring wide(bytes.begin(), bytes.end());
    // Where char is signed, the range constructor widens byte 0xE9 to 0xFFE9; going through
    // unsigned char gives 0x00E9.
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
    Var out;
    V_VT(&out.v) = VT_BSTR;
    // The explicit length keeps zero bytes inside the string.
    V_BSTR(&out.v) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return out;
  }
  static Var Bool(bool value) {
    Var out;
    V_VT(&out.v) = VT_BOOL;
    // VARIANT_TRUE is -1, so AsInt of a true value gives -1, not 1.
    V_BOOL(&out.v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return out;
  }
  static Var Null() {
    Var out;
    V_VT(&out.v) = VT_NULL;
    return out;
  }
  static Var Object(IDispatch* object) {
    Var out;
    MakeVariantDispatch(&out.v, object);
    return out;
  }
  VARTYPE Type() const { return V_VT(&v); }
  // Goes through 64 bits and then cuts to 32, so an unsigned 4294967295 reads as -1 where a direct
  // VT_I4 conversion would overflow. A value that cannot be converted reads as 0.
  LONG AsInt() const {
    Var copy;
    if (FAILED(VariantChangeType(&copy.v, const_cast<VARIANT*>(&v), 0, VT_I8))) return 0;
    return static_cast<LONG>(V_I8(&copy.v));
  }
  std::wstring AsText() const {
    Var copy;
    if (FAILED(VariantChangeType(&copy.v, const_cast<VARIANT*>(&v), 0, VT_BSTR))) return L"";
    // The length comes from the BSTR, so embedded nulls survive; a null BSTR counts as empty text.
    return V_BSTR(&copy.v) ? std::wstring(V_BSTR(&copy.v), SysStringLen(V_BSTR(&copy.v)))
                           : std::wstring();
  }
  // Null unless the Var holds an object that offers IDispatchEx. The caller must neither release
  // the pointer nor use it after the Var is gone.
  IDispatchEx* AsObject() const {
    if (V_VT(&v) != VT_DISPATCH || !V_DISPATCH(&v)) return nullptr;
    IDispatchEx* out = nullptr;
    V_DISPATCH(&v)->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&out));
    if (out) out->Release();  // borrowed: the Var holds the reference
    return out;
  }
  // Items of a VT_ARRAY|VT_VARIANT.
  std::vector<Var> Items() const {
    std::vector<Var> items;
    SAFEARRAY* array = VariantGetSafeArray(&v);
    if (!array) return items;
    // The upper bound starts below the lower one, so the loop does not run if the bounds cannot be
    // read.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      Var item;
      SafeArrayGetElement(array, &i, &item.v);
      items.push_back(item);
    }
    return items;
  }
};

// Invokes a member by number with arguments in page order.
inline HRESULT InvokeNumber(IDispatchEx* object, DISPID id, WORD flags,
                            std::initializer_list<Var> args, Var* result) {
  // DISPPARAMS wants the last argument first: for (a, b, c) the index starts at 3 and fills slots
  // 2, 1 and 0.
  std::vector<VARIANT> reversed(args.size());
  size_t i = args.size();
  for (const Var& arg : args) {
    --i;
    reversed[i] = arg.v;  // shallow: the Vars outlive the call
  }
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                       static_cast<UINT>(reversed.size()), 0};
  // Automation requires the new value of a property put to be a named argument,
  // DISPID_PROPERTYPUT; it is the one in slot 0, the last in page order.
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  Var local;
  Var* out = result ? result : &local;
  // The called object may initialise the result without releasing what it held, so an old value is
  // cleared first.
  VariantClear(&out->v);
  return object->InvokeEx(id, 1033, flags, &params, &out->v, nullptr, nullptr);
}

// An unknown name returns the lookup's error and leaves the result untouched.
inline HRESULT InvokeName(IDispatchEx* object, const wchar_t* name, WORD flags,
                          std::initializer_list<Var> args, Var* result) {
  BSTR text = SysAllocString(name);
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetDispID(text, 0, &id);
  SysFreeString(text);
  if (FAILED(hr)) return hr;
  return InvokeNumber(object, id, flags, args, result);
}

// `new` on a class object (member 0 with DISPATCH_CONSTRUCT).
inline HRESULT Construct(IDispatchEx* classObject, std::initializer_list<Var> args, Var* result) {
  return InvokeNumber(classObject, DISPID_VALUE, DISPATCH_CONSTRUCT, args, result);
}

// Drops the HRESULT; use InvokeName where the code matters.
inline Var Call(IDispatchEx* object, const wchar_t* name, std::initializer_list<Var> args = {}) {
  Var result;
  InvokeName(object, name, DISPATCH_METHOD, args, &result);
  return result;
}

// A missing property gives an empty Var, which AsInt reads as 0 and AsText as ""; only Type tells
// the difference.
inline Var Prop(IDispatchEx* object, const wchar_t* name) {
  Var result;
  InvokeName(object, name, DISPATCH_PROPERTYGET, {}, &result);
  return result;
}

// A property of the object held in a Var (a return object, say).
inline Var Prop(const Var& holder, const wchar_t* name) {
  IDispatchEx* object = holder.AsObject();
  return object ? Prop(object, name) : Var();
}
// Accepts any nonzero value, since true may arrive as 1 or as -1. An answer that is no object
// counts as failure.
inline bool Succeeded(const Var& returnObject) {
  Var success = Prop(returnObject, L"Success");
  return success.Type() != VT_EMPTY && success.AsInt() != 0;
}

// A VYNCC-like object answering one system area family, and its calls by
// member number: Raw (the answer as it is) and List (a result list's items).
template <DispatchExCallback Family>
class SystemAreaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    object_ = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver, Family, kDispNamed);
  }
  void TearDown() override {
    object_->Release();
    CoUninitialize();
  }
  Var Raw(DISPID member, std::initializer_list<Var> args) {
    Var result;
    // A failed call is recorded and the test goes on with whatever the result holds.
    EXPECT_EQ(S_OK, InvokeNumber(object_, member, DISPATCH_METHOD, args, &result));
    return result;
  }
  std::vector<Var> List(DISPID member, std::initializer_list<Var> args) {
    // Items copies the elements, so the list outlives the temporary answer; an answer that is no
    // array gives an empty list.
    return Raw(member, args).Items();
  }
  CVYNDispatchEx* object_ = nullptr;
};
