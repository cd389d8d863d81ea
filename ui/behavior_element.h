// What behaviours read and write of their elements, through the elements'
// dispatch interfaces by name (attributes, the current style, sizes, the
// window's event object), so that the same code serves the system's HTML
// control and the page engine of our own.
//
// Page thread only (the element's thread).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

// Reads a property by name (VT_EMPTY result when absent). S_OK when read.
HRESULT DispatchGetProperty(IDispatch* object, const wchar_t* name, VARIANT* out);
HRESULT DispatchPutProperty(IDispatch* object, const wchar_t* name, const VARIANT& value);
// Calls a method by name with the arguments in script order.
HRESULT DispatchCallMethod(IDispatch* object, const wchar_t* name, const VARIANT* args, UINT count,
                           VARIANT* out);

// The settings of an element, read with the element readers of
// runtime/element_settings.h (the attribute of that name, else the same name
// in the element's current style).
// A text, trimmed and unquoted (system code page). False when neither has a
// value.
bool ElementPropertyText(IDispatch* element, const wchar_t* name, std::wstring* out);
// The attribute alone (case-sensitive) as a VARIANT (VT_EMPTY when absent).
bool ElementAttribute(IDispatch* element, const wchar_t* name, VARIANT* out);
// A truth value: a present attribute is true unless it is "false", "no"
// (any case), empty or a zero number; a current-style text "true" or "yes"
// (any case) is true, any other one false; the default when absent.
bool ElementPropertyBool(IDispatch* element, const wchar_t* name, bool defaultValue);
// An integer: a present attribute as a number (an empty or non-numeric text
// is 0), else the current-style text read as a decimal number; the default
// when absent.
LONG ElementPropertyInt(IDispatch* element, const wchar_t* name, LONG defaultValue);
// The element's clientWidth and clientHeight; false when it has none.
bool ElementClientSize(IDispatch* element, LONG* width, LONG* height);
// The element's text property (id, tagName ...), empty when absent.
std::wstring ElementTextProperty(IDispatch* element, const wchar_t* name);

// Gives the element the keyboard focus (its focus()) unless its
// "unselectable" is "on" (any case). True when the element was focused.
bool FocusElementIfSelectable(IDispatch* element);

// The current event object of the element's document window (one
// reference), or null.
IDispatch* ElementEventObject(IDispatch* element);
// An integer property of an event object (0 when absent).
LONG EventPropertyInt(IDispatch* event, const wchar_t* name);
// cancelBubble true and returnValue false on the event object.
void CancelEventObject(IDispatch* event);
// Only cancelBubble true: the event goes no further up the page.
void StopEventBubbling(IDispatch* event);

// The text in the system code page, up to its first zero character.
std::string NarrowText(const std::wstring& text);
// The text's ASCII characters, '?' for each other one.
std::string AsciiText(const std::wstring& text);

// A prefixed style property name: "-vyn-<class>-<name>", or "-vyn-<name>"
// when the class part is empty.
std::wstring BehaviorStyleName(const std::wstring& classPart, const wchar_t* name);

// "#RRGGBB" (opaque), "#AARRGGBB" or "transparent" (0) as ARGB; the default
// for an empty text.
DWORD ParseElementColor(const std::wstring& text, DWORD defaultValue);
