// Element access of behaviours (see behavior_element.h).
#include "ui/behavior_element.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "runtime/com_pointer.h"

namespace {

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, DISPPARAMS* params, VARIANT* out) {
  if (!object || !name) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, out, nullptr, nullptr);
}

std::wstring TrimmedValue(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && iswspace(text[begin])) ++begin;
  while (end > begin && iswspace(text[end - 1])) --end;
  std::wstring result = text.substr(begin, end - begin);
  if (result.size() >= 2 && (result.front() == L'"' || result.front() == L'\'') && result.back() == result.front()) {
    result = result.substr(1, result.size() - 2);
  }
  return result;
}

bool VariantText(const VARIANT& value, std::wstring* out) {
  if (V_VT(&value) == VT_EMPTY || V_VT(&value) == VT_NULL) return false;
  VARIANT text;
  VariantInit(&text);
  bool ok = SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) && V_BSTR(&text);
  if (ok) *out = TrimmedValue(V_BSTR(&text));
  VariantClear(&text);
  return ok;
}

// object.getAttribute(name, flags).
HRESULT CallGetAttribute(IDispatch* object, const wchar_t* name, LONG flags, VARIANT* out) {
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  V_VT(&args[0]) = VT_BSTR;
  V_BSTR(&args[0]) = SysAllocString(name);
  V_VT(&args[1]) = VT_I4;
  V_I4(&args[1]) = flags;
  HRESULT hr = DispatchCallMethod(object, L"getAttribute", args, 2, out);
  VariantClear(&args[0]);
  return hr;
}

bool CurrentStyleText(IDispatch* element, const wchar_t* name, std::wstring* out) {
  VARIANT style;
  VariantInit(&style);
  bool found = false;
  if (SUCCEEDED(DispatchGetProperty(element, L"currentStyle", &style)) && V_VT(&style) == VT_DISPATCH &&
      V_DISPATCH(&style)) {
    VARIANT value;
    if (SUCCEEDED(CallGetAttribute(V_DISPATCH(&style), name, 0, &value))) {
      found = VariantText(value, out) && !out->empty();
    }
    VariantClear(&value);
  }
  VariantClear(&style);
  return found;
}

}  // namespace

HRESULT DispatchGetProperty(IDispatch* object, const wchar_t* name, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return InvokeByName(object, name, DISPATCH_PROPERTYGET, &none, out);
}

HRESULT DispatchPutProperty(IDispatch* object, const wchar_t* name, const VARIANT& value) {
  VARIANT copy = value;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&copy, &named, 1, 1};
  return InvokeByName(object, name, DISPATCH_PROPERTYPUT, &params, nullptr);
}

HRESULT DispatchCallMethod(IDispatch* object, const wchar_t* name, const VARIANT* args, UINT count,
                           VARIANT* out) {
  if (out) VariantInit(out);
  // DISPPARAMS keeps the arguments last to first.
  VARIANT reversed[8];
  if (count > 8) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
  DISPPARAMS params = {count ? reversed : nullptr, nullptr, count, 0};
  return InvokeByName(object, name, DISPATCH_METHOD, &params, out);
}

bool ElementAttribute(IDispatch* element, const wchar_t* name, VARIANT* out) {
  VariantInit(out);
  if (!element || !name) return false;
  HRESULT hr = CallGetAttribute(element, name, 1, out);  // case-sensitive
  if (FAILED(hr) || V_VT(out) == VT_NULL || V_VT(out) == VT_EMPTY) {
    VariantClear(out);
    return false;
  }
  return true;
}

bool ElementPropertyText(IDispatch* element, const wchar_t* name, std::wstring* out) {
  std::wstring text;
  VARIANT value;
  if (ElementAttribute(element, name, &value)) {
    bool ok = VariantText(value, &text);
    VariantClear(&value);
    if (ok) {
      if (out) *out = text;
      return true;
    }
  }
  if (CurrentStyleText(element, name, &text)) {
    if (out) *out = text;
    return true;
  }
  return false;
}

bool FocusElementIfSelectable(IDispatch* element) {
  if (!element) return false;
  std::wstring unselectable;
  if (ElementPropertyText(element, L"unselectable", &unselectable) && _wcsicmp(unselectable.c_str(), L"on") == 0) {
    return false;
  }
  VARIANT ignored;
  VariantInit(&ignored);
  const HRESULT hr = DispatchCallMethod(element, L"focus", nullptr, 0, &ignored);
  VariantClear(&ignored);
  return SUCCEEDED(hr);
}

bool ElementPropertyBool(IDispatch* element, const wchar_t* name, bool defaultValue) {
  VARIANT value;
  if (ElementAttribute(element, name, &value)) {
    VARIANT truth;
    VariantInit(&truth);
    bool converted = SUCCEEDED(VariantChangeType(&truth, &value, 0, VT_BOOL));
    bool answer = converted && V_BOOL(&truth) != VARIANT_FALSE;
    if (!converted && V_VT(&value) == VT_BSTR && V_BSTR(&value)) {
      std::wstring text = TrimmedValue(V_BSTR(&value));
      answer = _wcsicmp(text.c_str(), L"true") == 0 || _wcsicmp(text.c_str(), L"yes") == 0;
      converted = true;
    }
    VariantClear(&truth);
    VariantClear(&value);
    if (converted) return answer;
  }
  std::wstring text;
  if (CurrentStyleText(element, name, &text)) {
    return _wcsicmp(text.c_str(), L"true") == 0 || _wcsicmp(text.c_str(), L"yes") == 0;
  }
  return defaultValue;
}

LONG ElementPropertyInt(IDispatch* element, const wchar_t* name, LONG defaultValue) {
  std::wstring text;
  if (!ElementPropertyText(element, name, &text) || text.empty()) return defaultValue;
  wchar_t* end = nullptr;
  long value = std::wcstol(text.c_str(), &end, 10);
  if (end == text.c_str()) return defaultValue;
  return static_cast<LONG>(value);
}

bool ElementClientSize(IDispatch* element, LONG* width, LONG* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  VARIANT w, h;
  bool ok = SUCCEEDED(DispatchGetProperty(element, L"clientWidth", &w)) &&
            SUCCEEDED(DispatchGetProperty(element, L"clientHeight", &h));
  if (ok) {
    VARIANT n;
    VariantInit(&n);
    if (width && SUCCEEDED(VariantChangeType(&n, &w, 0, VT_I4))) *width = V_I4(&n);
    if (height && SUCCEEDED(VariantChangeType(&n, &h, 0, VT_I4))) *height = V_I4(&n);
    VariantClear(&h);
  }
  VariantClear(&w);
  return ok;
}

std::wstring ElementTextProperty(IDispatch* element, const wchar_t* name) {
  VARIANT value;
  std::wstring text;
  if (SUCCEEDED(DispatchGetProperty(element, name, &value))) VariantText(value, &text);
  VariantClear(&value);
  return text;
}

IDispatch* ElementEventObject(IDispatch* element) {
  VARIANT document, window, event;
  IDispatch* answer = nullptr;
  if (SUCCEEDED(DispatchGetProperty(element, L"document", &document)) && V_VT(&document) == VT_DISPATCH &&
      V_DISPATCH(&document) &&
      SUCCEEDED(DispatchGetProperty(V_DISPATCH(&document), L"parentWindow", &window)) &&
      V_VT(&window) == VT_DISPATCH && V_DISPATCH(&window)) {
    if (SUCCEEDED(DispatchGetProperty(V_DISPATCH(&window), L"event", &event)) && V_VT(&event) == VT_DISPATCH &&
        V_DISPATCH(&event)) {
      answer = V_DISPATCH(&event);
      answer->AddRef();
    }
    VariantClear(&event);
    VariantClear(&window);
  }
  VariantClear(&document);
  return answer;
}

LONG EventPropertyInt(IDispatch* event, const wchar_t* name) {
  VARIANT value;
  LONG answer = 0;
  if (SUCCEEDED(DispatchGetProperty(event, name, &value))) {
    VARIANT n;
    VariantInit(&n);
    if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_I4))) answer = V_I4(&n);
  }
  VariantClear(&value);
  return answer;
}

void StopEventBubbling(IDispatch* event) {
  if (!event) return;
  VARIANT truth;
  VariantInit(&truth);
  V_VT(&truth) = VT_BOOL;
  V_BOOL(&truth) = VARIANT_TRUE;
  DispatchPutProperty(event, L"cancelBubble", truth);
}

void CancelEventObject(IDispatch* event) {
  if (!event) return;
  StopEventBubbling(event);
  VARIANT falsehood;
  VariantInit(&falsehood);
  V_VT(&falsehood) = VT_BOOL;
  V_BOOL(&falsehood) = VARIANT_FALSE;
  DispatchPutProperty(event, L"returnValue", falsehood);
}

std::string NarrowText(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

std::string AsciiText(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::wstring BehaviorStyleName(const std::wstring& classPart, const wchar_t* name) {
  std::wstring result = L"-vyn-";
  if (!classPart.empty()) result += classPart + L"-";
  result += name ? name : L"";
  return result;
}

DWORD ParseElementColor(const std::wstring& text, DWORD defaultValue) {
  std::wstring value = TrimmedValue(text);
  if (value.empty()) return defaultValue;
  if (_wcsicmp(value.c_str(), L"transparent") == 0) return 0;
  if (value[0] == L'#') value.erase(0, 1);
  wchar_t* end = nullptr;
  unsigned long number = std::wcstoul(value.c_str(), &end, 16);
  if (end == value.c_str()) return defaultValue;
  if (value.size() <= 6) number |= 0xFF000000ul;
  return static_cast<DWORD>(number);
}
