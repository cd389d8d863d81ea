// Late-bound calls on page objects by member name (IDispatch), as the page
// host reads and drives documents, windows and elements of any engine.
#pragma once

#include <windows.h>
#include <oaidl.h>

// Reads a property (locale 0x800) into value (initialised first).
HRESULT GetNamedProperty(IDispatch* object, const wchar_t* name, VARIANT* value);
// Writes a property.
HRESULT PutNamedProperty(IDispatch* object, const wchar_t* name, VARIANT* value);
// Calls a method with count arguments in script order; result may be null.
HRESULT CallNamedMethod(IDispatch* object, const wchar_t* name, const VARIANT* args, UINT count, VARIANT* result);
// The object held by a value (VT_DISPATCH or VT_UNKNOWN, references
// followed) as IDispatch with one reference, or null.
IDispatch* ObjectOfVariant(const VARIANT* value);
