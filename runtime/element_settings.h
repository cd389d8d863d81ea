// Element settings: behaviours, motion and skins read their settings from the
// HTML element they are attached to, first from an attribute of the element
// and, when the attribute is absent, from the element's current style, so
// that a setting can also come from a style sheet.
//
// All functions take the element (null gives the default, 0 or null) and a
// property name (wide text; the same name is used for the style). They run on
// the element's own thread (the page's thread). Heap texts returned here are
// MemAlloc blocks in the system code page that the caller frees with MemFree.
#pragma once

#include <windows.h>
#include <mshtml.h>

#include <cstddef>
#include <cstdint>

// The element-style seam. readStyle answers the element's current-style
// value of a property as a new heap text, or null when there is none. The
// built-in reader (readStyle null) asks the element's IHTMLElement2 for its
// current style; start-up installs the page engine's reader, which stands in
// for the browser control. It runs on the thread that asks (the page's
// thread); the context must stay valid until other hooks are installed.
struct ElementStyleHooks {
  void* context = nullptr;
  char* (*readStyle)(void* context, IHTMLElement* element, const wchar_t* name) = nullptr;
};
// Installs the hooks; answers the ones installed before.
ElementStyleHooks SetElementStyleHooks(const ElementStyleHooks& hooks);
// The current-style text through the installed reader (null for a null
// element or when the element has no such style value).
char* VYNGetElementStyle(IHTMLElement* element, const wchar_t* name);
inline char* VYNGetElementCurrentStyle(IHTMLElement* element, const wchar_t* name) {
  return element ? VYNGetElementStyle(element, name) : nullptr;
}

// The attribute (exact letter case) as integer or truth value: *found = 1
// and the value when the element has the attribute and it is not null;
// otherwise *found = 0 and the default. found may be null.
LONG VYNGetElementAttributeInt(IHTMLElement* element, LONG defaultValue, int* found,
                               const wchar_t* name);
bool VYNGetElementAttributeBool(IHTMLElement* element, bool defaultValue, int* found,
                                const wchar_t* name);
// The attribute's value as text: *found = 1 and a new heap text, or null.
char* VYNGetElementAttributeString(int* found, IHTMLElement* element, const wchar_t* name);
// The current-style text read as a decimal number; the default when there
// is none. The last error is 0 when no style text was found, and
// ERROR_INVALID_FUNCTION when one was read.
LONG VYNGetElementStyleInt(IHTMLElement* element, LONG defaultValue, const wchar_t* name);
// The attribute as integer when present, else VYNGetElementStyleInt.
LONG VYNGetElementInt(const wchar_t* name, LONG defaultValue, IHTMLElement* element);
// The attribute as truth value when present; else the current-style text:
// "true" or "yes" (any case) give true, any other non-empty text false, no
// text the default.
bool VYNGetElementBool(bool defaultValue, const wchar_t* name, IHTMLElement* element);
// The attribute text when present, else the current-style text, else a copy
// of the default; trimmed and without one pair of enclosing quotes. Without
// an output buffer the heap text is returned (the caller frees it); with one,
// the text is copied into it (at most outputSize - 1 bytes and a terminator)
// and the output is returned.
char* VYNGetElementString(const wchar_t* name, IHTMLElement* element, char* output,
                          size_t outputSize, const char* defaultValue);
// VYNGetElementString parsed as an 0xAARRGGBB colour; the default for an
// empty text.
uint32_t VYNGetElementColor(IHTMLElement* element, const wchar_t* name, uint32_t defaultValue);
// The attribute text when present, else the current-style text, without a
// CSS url(...) wrapper, with macros expanded and resolved as a path; copied
// into the output as TakeText does.
char* VYNGetElementPath(const wchar_t* name, IHTMLElement* element, char* output,
                        size_t outputSize);
// A setting's heap text (MemAlloc) made a path as VYNGetElementPath does:
// the url(...) wrapper removed, macros expanded, resolved. Takes the text
// and answers the (possibly moved) heap text; null stays null.
char* ResolveElementPathText(char* text);
// The element's id as a new heap text; "" when it has none or the call
// fails; null for a null element.
char* GetElementIdText(IHTMLElement* element);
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
