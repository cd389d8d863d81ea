// What the network script objects share: reading dispatch arguments,
// answering numbers, raising events with argument lists, and making a new
// object of a class for its "new" call.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <initializer_list>
#include <string>

#include "script/dispatch_ex.h"

namespace net_script {

// The housekeeping call of a dispatch callback (registration or destruction).
bool IsHousekeeping(DISPID member, LCID locale, WORD flags, DISPPARAMS* params, EXCEPINFO* exception,
                    IServiceProvider* caller);
UINT ArgumentCount(const DISPPARAMS* params);
// Script argument i (rgvarg holds them last first), or null.
const VARIANT* Argument(const DISPPARAMS* params, UINT i);
std::string AnsiArgument(const DISPPARAMS* params, UINT i);
std::string AnsiOf(const VARIANT* value);
// The whole of a text in the system code page: a string keeps every
// character, zeros included (AnsiOf ends at the first). Other values as AnsiOf.
std::string WholeAnsiOf(const VARIANT* value);
// Bytes in the system code page as a string value (VT_BSTR) of all of them,
// zero bytes included; the caller clears it.
VARIANT WholeStringOfAnsi(const std::string& bytes);
void SetNumber(VARIANT* result, LONG value);
VARIANT Number(LONG value);
// Raises the event on the object with the values (copied) as arguments; the
// handler's answer in *answer when given. The delivery's code.
LONG Fire(CVYNDispatchEx* object, const wchar_t* name, DWORD flags, std::initializer_list<VARIANT> values,
          VARIANT* answer);
// Calls the page function kept by its interface-table cookie, on the page
// of the object's owner window, with the values (copied) as arguments. The
// page's answer as a number (a true answer counts as VYNACTION_CONTINUE,
// 8193); -1 without a cookie.
LONG FireCookieFunction(CVYNDispatchEx* object, DWORD cookie, std::initializer_list<VARIANT> values);
// Whether the page that owns the object still has its container: the
// container window of the owner (the window the page's classes were
// registered for) carries it until the window is destroyed. A server
// object's methods answer 2 once it is gone.
bool PageContainerPresent(CVYNDispatchEx* object);
// A new object of the class object's kind (name, owner, resolver, callback,
// flags 0x10001); its registration pass has made its record.
CVYNDispatchEx* NewObjectOfClass(CVYNDispatchEx* classObject);
// Hands the creation reference to the result (or releases it).
void ReturnObject(CVYNDispatchEx* object, VARIANT* result);
void RegisterMethod(CVYNDispatchEx* object, DISPID member, const wchar_t* name);
// Waits for a handle while this thread keeps serving COM calls and window
// messages (a page's thread must, or calls delivered to it wait on it).
// True when the handle was signalled.
bool WaitServingCalls(HANDLE handle, DWORD timeoutMs);
// The answer [code, values...] as a script array in *result (when given).
void AnswerScriptArray(VARIANT* result, LONG code, std::initializer_list<VARIANT> values);

}  // namespace net_script
