/*
 * Reads typed settings (numbers, truth values, texts, colours, paths) from an HTML element through
 * late-bound dispatch calls, trying getAttribute first and the current style second. The attribute
 * readers meet in VYNReadElementAttribute; style texts come through g_styleHooks, the one piece of
 * shared state, with DefaultStyleReader standing in while no reader is installed. The function
 * that asks for a variant also clears it. The string and path getters end in TakeText, which hands
 * the heap block to the caller or copies it into the caller's buffer and frees it.
 */
#include "runtime/element_settings.h"

#include <cstdlib>
#include <cstring>

#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"

namespace {

// getAttribute flags: exact letter case; value as text.
constexpr LONG kAttributeExactCase = 1;
constexpr LONG kAttributeAsText = 2;

// object.getAttribute(name, flags).
HRESULT CallGetAttribute(IDispatch* object, const wchar_t* name, LONG flags, VARIANT* value) {
  VARIANT arguments[2];  // last to first
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  V_VT(&arguments[0]) = VT_I4;
  V_I4(&arguments[0]) = flags;
  V_VT(&arguments[1]) = VT_BSTR;
  V_BSTR(&arguments[1]) = SysAllocString(name);
  // This return leaves value untouched, so callers initialise it before the call.
  if (!V_BSTR(&arguments[1])) return E_OUTOFMEMORY;
  DISPPARAMS params = {arguments, nullptr, 2, 0};
  HRESULT hr = DispatchInvokeByName(object, L"getAttribute", DISPATCH_METHOD, &params, value);
  // Only the name owns memory; the number at index 0 needs no release.
  VariantClear(&arguments[1]);
  return hr;
}

char* DefaultStyleReader(IDispatch* element, const wchar_t* name) {
  VARIANT style;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (FAILED(DispatchInvokeByName(element, L"currentStyle", DISPATCH_PROPERTYGET, &none, &style)) ||
      V_VT(&style) != VT_DISPATCH || !V_DISPATCH(&style)) {
    // DispatchInvokeByName has initialised style before anything could fail, so it can be cleared
    // on this path too.
    VariantClear(&style);
    return nullptr;
  }
  char* text = nullptr;
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(CallGetAttribute(V_DISPATCH(&style), name, 0, &value)) && V_VT(&value) == VT_BSTR &&
      V_BSTR(&value) && *V_BSTR(&value)) {
    text = VariantToAnsiString(&value);
  }
  VariantClear(&value);
  VariantClear(&style);
  return text;
}

HookSlot<ElementStyleHooks> g_styleHooks;

// The attribute text, else the current-style text (a new heap text or null).
char* AttributeOrStyleText(const wchar_t* name, IDispatch* element) {
  int found = 0;
  char* text = VYNGetElementAttributeString(&found, element, name);
  // An attribute that is present but empty is not null here, so it still wins over the style.
  if (text) return text;
  return VYNGetElementCurrentStyle(element, name);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

HRESULT DispatchInvokeByName(IDispatch* object, const wchar_t* name, WORD flags, DISPPARAMS* params,
                             VARIANT* result, LCID locale) {
  // VariantInit overwrites without releasing, so the result passed in must not hold a value yet.
  // Doing it ahead of the checks lets callers clear it after any failure.
  if (result) VariantInit(result);
  if (!object || !name) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, locale, &id);
  if (FAILED(hr)) return hr;
  return object->Invoke(id, IID_NULL, locale, flags, params, result, nullptr, nullptr);
}

bool VYNReadElementAttribute(IDispatch* element, const wchar_t* name, LONG flags, VARIANT* value) {
  VariantInit(value);
  if (!element || !name) return false;
  // VT_NULL marks a missing attribute; VT_EMPTY would count as present.
  if (FAILED(CallGetAttribute(element, name, flags, value)) || V_VT(value) == VT_NULL) {
    VariantClear(value);
    return false;
  }
  return true;
}

ElementStyleHooks SetElementStyleHooks(const ElementStyleHooks& hooks) {
  return g_styleHooks.Install(hooks);
}

char* VYNGetElementStyle(IDispatch* element, const wchar_t* name) {
  if (!element || !name) return nullptr;
  ElementStyleHooks hooks = g_styleHooks.Get();
  return hooks.readStyle ? hooks.readStyle(hooks.context, element, name)
                         : DefaultStyleReader(element, name);
}

LONG VYNGetElementAttributeInt(IDispatch* element, LONG defaultValue, int* found,
                               const wchar_t* name) {
  if (found) *found = 0;
  VARIANT value;
  if (!VYNReadElementAttribute(element, name, kAttributeExactCase, &value)) return defaultValue;
  if (found) *found = 1;
  LONG result = VariantToInt(&value);
  VariantClear(&value);
  return result;
}

bool VYNGetElementAttributeBool(IDispatch* element, bool defaultValue, int* found,
                                const wchar_t* name) {
  if (found) *found = 0;
  VARIANT value;
  if (!VYNReadElementAttribute(element, name, kAttributeExactCase, &value)) return defaultValue;
  if (found) *found = 1;
  bool result = VariantToBool(&value);
  VariantClear(&value);
  return result;
}

char* VYNGetElementAttributeString(int* found, IDispatch* element, const wchar_t* name) {
  if (found) *found = 0;
  VARIANT value;
  if (!VYNReadElementAttribute(element, name, kAttributeAsText, &value)) return nullptr;
  char* text = VariantToAnsiString(&value);
  VariantClear(&value);
  // found is set only once the conversion gave a text, so 1 goes with a non-null result.
  if (text && found) *found = 1;
  return text;
}

LONG VYNGetElementStyleInt(IDispatch* element, LONG defaultValue, const wchar_t* name) {
  char* text = VYNGetElementCurrentStyle(element, name);
  if (!text) {
    SetLastError(0);
    return defaultValue;
  }
  // Parsing stops at the first character that is not a digit: "45px" gives 45, and "px" gives 0
  // rather than the default.
  LONG value = static_cast<LONG>(strtoul(text, nullptr, 10));
  MemFree(text);
  // Set after MemFree, so that freeing the text cannot disturb the last error the caller reads.
  SetLastError(ERROR_INVALID_FUNCTION);
  return value;
}

LONG VYNGetElementInt(const wchar_t* name, LONG defaultValue, IDispatch* element) {
  int found = 0;
  LONG value = VYNGetElementAttributeInt(element, defaultValue, &found, name);
  // found decides, not the value, so an attribute that equals the default still keeps the style
  // out.
  return found ? value : VYNGetElementStyleInt(element, defaultValue, name);
}

bool VYNGetElementBool(bool defaultValue, const wchar_t* name, IDispatch* element) {
  int found = 0;
  bool value = VYNGetElementAttributeBool(element, defaultValue, &found, name);
  if (found) return value;
  char* text = VYNGetElementCurrentStyle(element, name);
  if (!text) return defaultValue;
  bool result = defaultValue;
  if (*text) result = _stricmp(text, "true") == 0 || _stricmp(text, "yes") == 0;
  MemFree(text);
  return result;
}

char* TakeText(const char* defaultValue, char** heapText, char* output, size_t outputSize) {
  if (!heapText) return output;
  if (!*heapText && defaultValue) *heapText = MemStrDup(defaultValue);
  if (!output) return *heapText;
  // The bound excludes the terminator: a 4 byte output receives "pad" from "padrão". With
  // outputSize 0 nothing is written, yet the heap text is still freed.
  if (outputSize > 0) StrCopyBounded(outputSize - 1, output, *heapText ? *heapText : "");
  MemFree(*heapText);
  *heapText = nullptr;
  return output;
}

char* VYNGetElementString(const wchar_t* name, IDispatch* element, char* output,
                          size_t outputSize, const char* defaultValue) {
  char* text = AttributeOrStyleText(name, element);
  if (!text && defaultValue) text = MemStrDup(defaultValue);
  // The default was put in beforehand so that it is unquoted as well, and TakeText needs no
  // default of its own.
  StrUnquote(text);
  return TakeText(nullptr, &text, output, outputSize);
}

uint32_t VYNGetElementColor(IDispatch* element, const wchar_t* name, uint32_t defaultValue) {
  char* text = VYNGetElementString(name, element, nullptr, 0, nullptr);
  uint32_t colour = defaultValue;
  if (text && *text) colour = ParseColorARGB(text);
  MemFree(text);
  return colour;
}

char* StripCSSUrl(char* text) {
  if (!text || !StartsWithNoCase(text, "url")) return text;
  char* p = text + 3;
  while (*p == ' ' || *p == '\t') ++p;
  // "urlish.png" leaves here unchanged, because no bracket follows the three letters.
  if (*p != '(') return text;
  char* close = strrchr(p, ')');
  if (!close) return text;
  *close = 0;
  // The inner text moves to the front of the same block and overlaps its old place, hence memmove.
  // It is shorter than the wrapped text, so it fits.
  memmove(text, p + 1, strlen(p + 1) + 1);
  StrUnquote(text);
  StrTrim(text);
  return text;
}

char* VYNGetElementPath(const wchar_t* name, IDispatch* element, char* output,
                        size_t outputSize) {
  char* text = ResolveElementPathText(AttributeOrStyleText(name, element));
  return TakeText(nullptr, &text, output, outputSize);
}

char* ResolveElementPathText(char* text) {
  if (!text) return text;
  StripCSSUrl(text);
  // The wrapper goes first, since macros may stand inside it. Expansion may move the block, so the
  // returned pointer replaces the old one and the size is measured only afterwards.
  text = ExpandMacros(text, nullptr, nullptr, kMacroExpandGrow);
  size_t size = strlen(text) + 1;
  ResolvePath(&text, &size, nullptr);
  return text;
}

char* GetElementIdText(IDispatch* element) {
  if (!element) return nullptr;
  VARIANT id;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  char* text = nullptr;
  if (SUCCEEDED(DispatchInvokeByName(element, L"id", DISPATCH_PROPERTYGET, &none, &id)) && V_VT(&id) == VT_BSTR &&
      V_BSTR(&id)) {
    text = WideToAnsiAlloc(V_BSTR(&id), 0);
  }
  VariantClear(&id);
  return text ? text : MemStrDup("");
}
