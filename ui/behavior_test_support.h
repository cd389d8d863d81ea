// Test support for behaviours: a scriptable object of named values that
// stands in for an element, its style and the objects around it.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <string>

namespace behavior_test {

// A scriptable object of named values: properties read and written by
// name, getAttribute / setAttribute over the same values, and a "style"
// of its own.
class FakeObject final : public IDispatch {
 public:
  FakeObject() = default;
  // Needs no VariantClear afterwards, because a VT_I4 variant owns nothing.
  void Set(const std::wstring& name, LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    Put(name, v);
  }
  void SetText(const std::wstring& name, const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text);
    Put(name, v);
    // Put stored its own copy of the string, so the local BSTR must be freed here or it leaks.
    VariantClear(&v);
  }
  void SetObject(const std::wstring& name, IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    // The pointer is only borrowed: Put's VariantCopy takes the stored reference, and the caller
    // still owns, and must release, its own.
    V_DISPATCH(&v) = object;
    Put(name, v);
  }
  // Having an id is not enough: GetIDsOfNames hands one to any name asked for, with a VT_EMPTY
  // value behind it. Such a name counts as absent until something is put there.
  bool Has(const std::wstring& name) const { return ids_.count(name) && V_VT(&values_.at(ids_.at(name))) != VT_EMPTY; }
  // Converts a copy, so the stored value keeps its type: text "12" reads as 12 and stays text. An
  // absent name gives -9999.
  LONG Int(const std::wstring& name) {
    if (!Has(name)) return -9999;
    VARIANT n;
    VariantInit(&n);
    VariantChangeType(&n, &values_[ids_[name]], 0, VT_I4);
    return V_I4(&n);
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    if (--refs_ == 0) {
      delete this;
      return 0;
    }
    return refs_;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Resolves only the first name and never fails. An unknown name is registered on the spot, so
  // its absence shows later, when Invoke returns DISP_E_MEMBERNOTFOUND.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    *ids = IdOf(names[0]);
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    std::wstring name = NameOf(id);
    if (result) VariantInit(result);
    // Tested before the method names, so a put always stores a value. The new value of a property
    // put is the first entry of rgvarg.
    if (flags & DISPATCH_PROPERTYPUT) {
      Put(name, params->rgvarg[0]);
      return S_OK;
    }
    if (name == L"getAttribute") {
      // An absent attribute is null, as the page engines answer it.
      std::wstring key = V_BSTR(&params->rgvarg[params->cArgs - 1]);
      if (Has(key) && result) VariantCopy(result, &values_[ids_[key]]);
      if (!Has(key) && result) V_VT(result) = VT_NULL;
      return S_OK;
    }
    if (name == L"setAttribute") {
      // Arguments arrive in reverse order: for setAttribute(name, value), cArgs is 2, the name is
      // rgvarg[1] and the value rgvarg[0]. Counting from the end still finds both when further
      // arguments follow.
      Put(V_BSTR(&params->rgvarg[params->cArgs - 1]), params->rgvarg[params->cArgs - 2]);
      return S_OK;
    }
    if (!Has(name)) return DISP_E_MEMBERNOTFOUND;
    if (result) VariantCopy(result, &values_[id]);
    return S_OK;
  }

 private:
  // Private, so an object can only live on the heap and end through Release.
  ~FakeObject() {
    for (auto& value : values_) VariantClear(&value.second);
  }
  DISPID IdOf(const std::wstring& name) {
    auto found = ids_.find(name);
    if (found != ids_.end()) return found->second;
    // Entries are never removed, so size plus one is always unused: the first name gets 1, the
    // next 2. No id is 0, which is DISPID_VALUE.
    DISPID id = static_cast<DISPID>(ids_.size() + 1);
    ids_[name] = id;
    VariantInit(&values_[id]);
    return id;
  }
  std::wstring NameOf(DISPID id) const {
    for (const auto& entry : ids_) {
      if (entry.second == id) return entry.first;
    }
    return {};
  }
  void Put(const std::wstring& name, const VARIANT& value) {
    DISPID id = IdOf(name);
    VariantClear(&values_[id]);
    VariantCopy(&values_[id], const_cast<VARIANT*>(&value));
  }
  // Starts at one, the reference that belongs to whoever called new.
  ULONG refs_ = 1;
  std::map<std::wstring, DISPID> ids_;
  std::map<DISPID, VARIANT> values_;
};

// An element at (x, y) of size width by height, with a style.
inline FakeObject* MakeElement(LONG x, LONG y, LONG width, LONG height) {
  FakeObject* element = new FakeObject();
  element->Set(L"offsetLeft", x);
  element->Set(L"offsetTop", y);
  element->Set(L"clientWidth", width);
  element->Set(L"clientHeight", height);
  FakeObject* style = new FakeObject();
  element->SetObject(L"style", style);
  // The element took its own reference in SetObject; dropping the creating one leaves it sole
  // owner, so the style goes when the element does.
  style->Release();
  return element;
}

inline FakeObject* StyleOf(FakeObject* element) {
  VARIANT v;
  DISPID id;
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"style")};
  element->GetIDsOfNames(IID_NULL, name, 1, 0, &id);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  element->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
  // The cast holds only while "style" is a FakeObject, as MakeElement sets it.
  FakeObject* style = static_cast<FakeObject*>(V_DISPATCH(&v));
  // Drops the reference that Invoke's copy added. The returned pointer is therefore borrowed and
  // must not be released by the caller.
  VariantClear(&v);
  return style;  // the element keeps it
}

}  // namespace behavior_test
