// Element settings: behaviours, motion and skins read their settings from the
// HTML element they are attached to, first from an attribute of the element
// and, when the attribute is absent, from the element's current style, so
// that a setting can also come from a style sheet.
//
// All functions take the element (null gives the default, 0 or null) and a
// property name (wide text; the same name is used for the style). The element
// is its dispatch interface: the system's HTML control serves IHTMLElement,
// which is one, and the page engine of our own serves its elements as
// dispatch objects alone, so getAttribute, id and currentStyle are reached by
// name. They run on the element's own thread (the page's thread). Heap texts
// returned here are MemAlloc blocks in the system code page that the caller
// frees with MemFree.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstddef>
#include <cstdint>

// The element-style seam. readStyle answers the element's current-style
// value of a property as a new heap text, or null when there is none. The
// built-in reader (readStyle null) asks the element's currentStyle for it.
// It runs on the thread that asks (the page's thread); the context must stay
// valid until other hooks are installed.
struct ElementStyleHooks {
  void* context = nullptr;
  char* (*readStyle)(void* context, IDispatch* element, const wchar_t* name) = nullptr;
};
// Installs the hooks; answers the ones installed before.
ElementStyleHooks SetElementStyleHooks(const ElementStyleHooks& hooks);
// The current-style text through the installed reader (null for a null
// element or when the element has no such style value).
char* VYNGetElementStyle(IDispatch* element, const wchar_t* name);
inline char* VYNGetElementCurrentStyle(IDispatch* element, const wchar_t* name) {
  return element ? VYNGetElementStyle(element, name) : nullptr;
}

// Calls a member of a dispatch object by name (GetIDsOfNames, then Invoke
// with the flags and parameters given). The result, when asked, starts empty.
HRESULT DispatchInvokeByName(IDispatch* object, const wchar_t* name, WORD flags, DISPPARAMS* params,
                             VARIANT* result, LCID locale = LOCALE_USER_DEFAULT);
// element.getAttribute(name, flags) into value: true when the call succeeds
// with a value that is not null (value is then the caller's to clear).
bool VYNReadElementAttribute(IDispatch* element, const wchar_t* name, LONG flags, VARIANT* value);

// The attribute (exact letter case) as integer or truth value: *found = 1
// and the value when the element has the attribute and it is not null;
// otherwise *found = 0 and the default. found may be null.
LONG VYNGetElementAttributeInt(IDispatch* element, LONG defaultValue, int* found,
                               const wchar_t* name);
bool VYNGetElementAttributeBool(IDispatch* element, bool defaultValue, int* found,
                                const wchar_t* name);
// The attribute's value as text: *found = 1 and a new heap text, or null.
char* VYNGetElementAttributeString(int* found, IDispatch* element, const wchar_t* name);
// The current-style text read as a decimal number; the default when there
// is none. The last error is 0 when no style text was found, and
// ERROR_INVALID_FUNCTION when one was read.
LONG VYNGetElementStyleInt(IDispatch* element, LONG defaultValue, const wchar_t* name);
// The attribute as integer when present, else VYNGetElementStyleInt.
LONG VYNGetElementInt(const wchar_t* name, LONG defaultValue, IDispatch* element);
// The attribute as truth value when present; else the current-style text:
// "true" or "yes" (any case) give true, any other non-empty text false, no
// text the default.
bool VYNGetElementBool(bool defaultValue, const wchar_t* name, IDispatch* element);
// The attribute text when present, else the current-style text, else a copy
// of the default; trimmed and without one pair of enclosing quotes. Without
// an output buffer the heap text is returned (the caller frees it; null when
// neither is there and there is no default); with one,
// the text is copied into it (at most outputSize - 1 bytes and a terminator)
// and the output is returned.
char* VYNGetElementString(const wchar_t* name, IDispatch* element, char* output,
                          size_t outputSize, const char* defaultValue);
// VYNGetElementString parsed as an 0xAARRGGBB colour; the default for an
// empty text.
uint32_t VYNGetElementColor(IDispatch* element, const wchar_t* name, uint32_t defaultValue);
// The attribute text when present, else the current-style text, without a
// CSS url(...) wrapper, with macros expanded and resolved as a path; copied
// into the output as TakeText does.
char* VYNGetElementPath(const wchar_t* name, IDispatch* element, char* output,
                        size_t outputSize);
// A setting's heap text (MemAlloc) made a path as VYNGetElementPath does:
// the url(...) wrapper removed, macros expanded, resolved. Takes the text
// and answers the (possibly moved) heap text; null stays null.
char* ResolveElementPathText(char* text);
// The element's id as a new heap text; "" when it has none or the call
// fails; null for a null element.
char* GetElementIdText(IDispatch* element);
// When *heapText is null it becomes a copy of the default (or stays null
// without one). Without an output the heap text is returned and stays the
// caller's; with one, the heap text (or "" when none) is copied into it
// (bounded by outputSize), the heap text is freed (*heapText = null) and the
// output returned.
char* TakeText(const char* defaultValue, char** heapText, char* output, size_t outputSize);
// Removes a CSS wrapper "url(...)" around the whole text in place: text
// beginning with "url" (any case), blanks, "(" up to the last ")"; the inner
// text is unquoted and trimmed. Returns the text.
char* StripCSSUrl(char* text);
