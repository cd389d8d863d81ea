// List objects: VYNList (entries in insertion order, found by position or by
// their Id text) and VYNBinaryList (entries sorted by a caller's key text,
// found by binary search). One class, one dispatch callback; the class
// object's type name decides the kind.
//
// Each entry carries up to sixteen values, a key text, an identity, an
// index, a reference counter and a time stamp. Every entry operation answers
// with a return object that tells whether it worked and describes the entry.
//
// Threads: instances are used from any thread; the list's own critical
// section serialises entry operations, and Lock/TryLock/Release let script
// hold it across calls (re-entrant, left by the holding thread).
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

// Values an entry holds at most; an add or change with more answers
// DISP_E_BADPARAMCOUNT.
constexpr UINT kListEntryMaxValues = 16;

HRESULT VYNListGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                         DISPID* outMember);
HRESULT ListObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           IServiceProvider* caller);

// Key text of a value: a text as it is (at most 511 characters), a number as
// its integer in lower-case hexadecimal; other types leave the buffer as it
// is. The buffer holds 512 characters.
void VariantKeyText(wchar_t buffer[512], const VARIANT* value);
