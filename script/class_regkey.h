// Registry key objects (VYNRegKey): an instance stands for one open key of
// the system registry; its members create and open sub keys (new
// instances), read the key's information, enumerate sub keys and values,
// read, write and delete values, flush and delete keys. Every member answers
// with a return object carrying the system's registry code.
//
// Roots: script names a root by one of the predefined root numbers
// (HKEY_CURRENT_USER and the others); any other number is refused with
// ERROR_INVALID_HANDLE, so that a script number never becomes a handle.
// Sub keys made through CreateKey/OpenKey use the parent's own open handle.
//
// Threads: no lock of its own; an instance is meant for one page at a time.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

// Options word.
constexpr DWORD kRegOptionCreate = 0x1;
constexpr DWORD kRegOptionRead = 0x10000000;
constexpr DWORD kRegOptionWrite = 0x20000000;
constexpr DWORD kRegOptionAllAccess = 0x80000000;
constexpr DWORD kRegDefaultOptions = 0x80000001;

HRESULT VYNRegKeyGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT RegKeyObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);

// True for the nine predefined root numbers (0x80000000-0x80000006,
// 0x80000050, 0x80000060).
bool IsPredefinedRootKey(DWORD root);
// The predefined key of a root number (null for any other number).
HKEY PredefinedRootKey(DWORD root);
// Deletes a sub key of the key with all its sub keys, depth first; the
// system code (0 on success).
LONG RegDeleteKeyTree(HKEY key, const char* subKey);
