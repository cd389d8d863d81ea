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

char* DefaultStyleReader(IHTMLElement* element, const wchar_t* name) {
  IHTMLElement2* element2 = nullptr;
  if (FAILED(element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&element2))) ||
      !element2) {
    return nullptr;
  }
  IHTMLCurrentStyle* style = nullptr;
  char* text = nullptr;
  if (SUCCEEDED(element2->get_currentStyle(&style)) && style) {
    BSTR property = SysAllocString(name);
    VARIANT value;
    VariantInit(&value);
    if (property && SUCCEEDED(style->getAttribute(property, 0, &value)) &&
        V_VT(&value) == VT_BSTR && V_BSTR(&value) && *V_BSTR(&value)) {
      text = VariantToAnsiString(&value);
    }
    VariantClear(&value);
    SysFreeString(property);
    style->Release();
  }
  element2->Release();
  return text;
}

HookSlot<ElementStyleHooks> g_styleHooks;

// getAttribute into value; true when the call succeeds with a non-null value.
bool ReadAttribute(IHTMLElement* element, const wchar_t* name, LONG flags, VARIANT* value) {
  VariantInit(value);
  if (!element || !name) return false;
  BSTR attribute = SysAllocString(name);
  if (!attribute) return false;
  HRESULT hr = element->getAttribute(attribute, flags, value);
  SysFreeString(attribute);
  if (FAILED(hr) || V_VT(value) == VT_NULL) {
    VariantClear(value);
    return false;
  }
  return true;
}

// The attribute text, else the current-style text (a new heap text or null).
char* AttributeOrStyleText(const wchar_t* name, IHTMLElement* element) {
  int found = 0;
  char* text = VYNGetElementAttributeString(&found, element, name);
  if (text) return text;
  return VYNGetElementCurrentStyle(element, name);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

ElementStyleHooks SetElementStyleHooks(const ElementStyleHooks& hooks) {
  return g_styleHooks.Install(hooks);
}

char* VYNGetElementStyle(IHTMLElement* element, const wchar_t* name) {
  if (!element || !name) return nullptr;
  ElementStyleHooks hooks = g_styleHooks.Get();
  return hooks.readStyle ? hooks.readStyle(hooks.context, element, name)
                         : DefaultStyleReader(element, name);
}

LONG VYNGetElementAttributeInt(IHTMLElement* element, LONG defaultValue, int* found,
                               const wchar_t* name) {
  if (found) *found = 0;
  VARIANT value;
  if (!ReadAttribute(element, name, kAttributeExactCase, &value)) return defaultValue;
  if (found) *found = 1;
  LONG result = VariantToInt(&value);
  VariantClear(&value);
  return result;
}

bool VYNGetElementAttributeBool(IHTMLElement* element, bool defaultValue, int* found,
                                const wchar_t* name) {
  if (found) *found = 0;
  VARIANT value;
  if (!ReadAttribute(element, name, kAttributeExactCase, &value)) return defaultValue;
  if (found) *found = 1;
  bool result = VariantToBool(&value);
  VariantClear(&value);
  return result;
}

char* VYNGetElementAttributeString(int* found, IHTMLElement* element, const wchar_t* name) {
  if (found) *found = 0;
  VARIANT value;
  if (!ReadAttribute(element, name, kAttributeAsText, &value)) return nullptr;
  char* text = VariantToAnsiString(&value);
  VariantClear(&value);
  if (text && found) *found = 1;
  return text;
}

LONG VYNGetElementStyleInt(IHTMLElement* element, LONG defaultValue, const wchar_t* name) {
  char* text = VYNGetElementCurrentStyle(element, name);
  if (!text) {
    SetLastError(0);
    return defaultValue;
  }
  LONG value = static_cast<LONG>(strtoul(text, nullptr, 10));
  MemFree(text);
  SetLastError(ERROR_INVALID_FUNCTION);
  return value;
}

LONG VYNGetElementInt(const wchar_t* name, LONG defaultValue, IHTMLElement* element) {
  int found = 0;
  LONG value = VYNGetElementAttributeInt(element, defaultValue, &found, name);
  return found ? value : VYNGetElementStyleInt(element, defaultValue, name);
}

bool VYNGetElementBool(bool defaultValue, const wchar_t* name, IHTMLElement* element) {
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
  if (outputSize > 0) StrCopyBounded(outputSize - 1, output, *heapText ? *heapText : "");
  MemFree(*heapText);
  *heapText = nullptr;
  return output;
}

char* VYNGetElementString(const wchar_t* name, IHTMLElement* element, char* output,
                          size_t outputSize, const char* defaultValue) {
  char* text = AttributeOrStyleText(name, element);
  if (!text) text = MemStrDup(defaultValue ? defaultValue : "");
  StrUnquote(text);
  return TakeText(nullptr, &text, output, outputSize);
}

uint32_t VYNGetElementColor(IHTMLElement* element, const wchar_t* name, uint32_t defaultValue) {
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
  if (*p != '(') return text;
  char* close = strrchr(p, ')');
  if (!close) return text;
  *close = 0;
  memmove(text, p + 1, strlen(p + 1) + 1);
  StrUnquote(text);
  StrTrim(text);
  return text;
}

char* VYNGetElementPath(const wchar_t* name, IHTMLElement* element, char* output,
                        size_t outputSize) {
  char* text = ResolveElementPathText(AttributeOrStyleText(name, element));
  return TakeText(nullptr, &text, output, outputSize);
}

char* ResolveElementPathText(char* text) {
  if (!text) return text;
  StripCSSUrl(text);
  text = ExpandMacros(text, nullptr, nullptr, kMacroExpandGrow);
  size_t size = strlen(text) + 1;
  ResolvePath(&text, &size, nullptr);
  return text;
}

char* GetElementIdText(IHTMLElement* element) {
  if (!element) return nullptr;
  BSTR id = nullptr;
  char* text = nullptr;
  if (SUCCEEDED(element->get_id(&id)) && id) text = WideToAnsiAlloc(id, 0);
  SysFreeString(id);
  return text ? text : MemStrDup("");
}
