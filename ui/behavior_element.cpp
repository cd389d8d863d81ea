// Element access of behaviours (see behavior_element.h).
#include "ui/behavior_element.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/element_settings.h"
#include "runtime/heap.h"

namespace {

// Trims first and then removes a single pair of matching quotes, so blanks inside the quotes
// survive: ` "a b " ` gives `a b ` with its last blank.
std::wstring TrimmedValue(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && iswspace(text[begin])) ++begin;
  while (end > begin && iswspace(text[end - 1])) --end;
  std::wstring result = text.substr(begin, end - begin);
  // The length check keeps a lone quote character from counting as both ends of a pair.
  if (result.size() >= 2 && (result.front() == L'"' || result.front() == L'\'') && result.back() == result.front()) {
    result = result.substr(1, result.size() - 2);
  }
  return result;
}

// Leaves *out untouched on failure, so a caller that starts with an empty string still has one for
// an empty, null or unconvertible value.
bool VariantText(const VARIANT& value, std::wstring* out) {
  if (V_VT(&value) == VT_EMPTY || V_VT(&value) == VT_NULL) return false;
  VARIANT text;
  VariantInit(&text);
  // A successful conversion may still hold a null BSTR, which must not reach the std::wstring
  // constructor.
  bool ok = SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) && V_BSTR(&text);
  if (ok) *out = TrimmedValue(V_BSTR(&text));
  VariantClear(&text);
  return ok;
}

}  // namespace

HRESULT DispatchGetProperty(IDispatch* object, const wchar_t* name, VARIANT* out) {
  if (!out) return E_POINTER;
  // Set before the call so that callers can run VariantClear on the result even when the read
  // fails.
  VariantInit(out);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return DispatchInvokeByName(object, name, DISPATCH_PROPERTYGET, &none, out);
}

// The copy is shallow and is not cleared here: the caller keeps ownership of any string or object
// in the value.
HRESULT DispatchPutProperty(IDispatch* object, const wchar_t* name, const VARIANT& value) {
  VARIANT copy = value;
  // IDispatch expects the new value of a property put as a named argument with this DISPID.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&copy, &named, 1, 1};
  return DispatchInvokeByName(object, name, DISPATCH_PROPERTYPUT, &params, nullptr);
}

// Takes at most eight arguments. They are copied shallowly, so the caller still owns and clears
// them, as well as any result in *out.
HRESULT DispatchCallMethod(IDispatch* object, const wchar_t* name, const VARIANT* args, UINT count,
                           VARIANT* out) {
  if (out) VariantInit(out);
  // DISPPARAMS keeps the arguments last to first.
  VARIANT reversed[8];
  if (count > 8) return E_INVALIDARG;
  // With three arguments, args[0] lands in reversed[2] and args[2] in reversed[0].
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
  DISPPARAMS params = {count ? reversed : nullptr, nullptr, count, 0};
  return DispatchInvokeByName(object, name, DISPATCH_METHOD, &params, out);
}

bool ElementAttribute(IDispatch* element, const wchar_t* name, VARIANT* out) {
  // Case-sensitive, as the element readers read attributes.
  if (!VYNReadElementAttribute(element, name, 1, out)) return false;
  if (V_VT(out) != VT_EMPTY) return true;
  // An empty value counts as absent, so the caller gets false and nothing to clear.
  VariantClear(out);
  return false;
}

// Passing a null out only tests for presence. When there is no value, *out keeps what it held.
bool ElementPropertyText(IDispatch* element, const wchar_t* name, std::wstring* out) {
  char* text = VYNGetElementString(name, element, nullptr, 0, nullptr);
  if (!text) return false;
  if (out) *out = AnsiToWide(text);
  // The reader hands over a heap string, which has to be freed once it is converted.
  MemFree(text);
  return true;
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
  return VYNGetElementBool(defaultValue, name, element);
}

LONG ElementPropertyInt(IDispatch* element, const wchar_t* name, LONG defaultValue) {
  return VYNGetElementInt(name, defaultValue, element);
}

// True means both properties were read. A value that does not convert to an integer still leaves
// its size at 0.
bool ElementClientSize(IDispatch* element, LONG* width, LONG* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  VARIANT w, h;
  // The height is read only if the width read succeeded, so h may be uninitialised outside the ok
  // branch, while w is always initialised.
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

// Walks from the element to its document, then the parent window, then that window's event. The
// caller must release the returned object.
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
      // Taken before the VariantClear below drops the variant's own reference.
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
  // A length of -1 makes the size include the terminating zero: "ab" gives 3, and the resize below
  // cuts the string back to 2. If the conversion fails, the one zero byte in the buffer yields an
  // empty string.
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

std::string AsciiText(const std::wstring& text) {
  std::string out;
  // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// For example, class part "track" and name "width" give "-vyn-track-width".
std::wstring BehaviorStyleName(const std::wstring& classPart, const wchar_t* name) {
  std::wstring result = L"-vyn-";
  if (!classPart.empty()) result += classPart + L"-";
  result += name ? name : L"";
  return result;
}

// The default also applies when the text has no leading hexadecimal digits.
DWORD ParseElementColor(const std::wstring& text, DWORD defaultValue) {
  std::wstring value = TrimmedValue(text);
  if (value.empty()) return defaultValue;
  if (_wcsicmp(value.c_str(), L"transparent") == 0) return 0;
  if (value[0] == L'#') value.erase(0, 1);
  wchar_t* end = nullptr;
  unsigned long number = std::wcstoul(value.c_str(), &end, 16);
  if (end == value.c_str()) return defaultValue;
  // Counted after the "#" is gone: "#FF0000" has six digits and becomes 0xFFFF0000, while
  // "#80FF0000" has eight and keeps its own alpha of 0x80.
  if (value.size() <= 6) number |= 0xFF000000ul;
  return static_cast<DWORD>(number);
}
