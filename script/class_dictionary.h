// Dictionary objects (VYNDictionary): a definitions store read by pages as
// a dictionary of dotted keys ("system.font.face").
//
// Made from one source: "<language file>@system.language" binds the public
// store (after loading the language file into it), "@system.vyncc" and
// "@system.loader" bind the program's shared stores (through the hooks
// below), anything else is a definitions file read into a store of the
// object's own. Values go out converted from UTF-8 to the system code page.
//
// Threads: an object is used on its page's thread; the store's own lock
// guards every read and change.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"
#include "ui/mirel_defs.h"

HRESULT VYNDictionaryGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                               DISPID* outMember);
HRESULT DictionaryObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

// The system-store seam, installed by start-up: the store a name such as
// "@system.vyncc" or "@system.loader" stands for, or null. It runs on the
// page's thread; the stores it answers must live as long as the process (a
// dictionary does not free them). The context must stay valid until other
// hooks are installed. Without hooks no system store is known.
struct DictionaryStoreHooks {
  void* context = nullptr;
  MirelDefs* (*systemStore)(void* context, const char* name) = nullptr;
};
// Installs the hooks; answers the ones installed before.
DictionaryStoreHooks SetDictionaryStoreHooks(const DictionaryStoreHooks& hooks);

// The number reading of GetNumber: optional sign; a text with "." is a
// double; "0x"/"x" hexadecimal and a leading "0" octal give unsigned
// numbers; anything else is a signed decimal. The sign multiplies.
VARIANT DictionaryNumber(const char* text);
// False for "", "0", "-", "no", "negative", "none", "disabled", "false",
// "uncheck" and "unchecked" (any case); true for anything else.
bool DictionaryBoolean(const char* text);
