// Small helpers shared by the script classes and the system area families:
// positional arguments in page order, call-kind tests, instance creation
// from a class object and return-object answers.
//
// Threads: none of these keep state; they run on the calling thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/script_array.h"
#include "script/dispatch_ex.h"

// Number of positional arguments (named ones, such as the value of a
// property put, count too: a put's value is its only argument).
inline UINT ScriptArgCount(const DISPPARAMS* params) {
  return params && params->rgvarg ? params->cArgs : 0;
}
// The page's argument at a position (0 = the first the page wrote), or null
// when there are fewer arguments. A reference to a VARIANT is followed.
const VARIANT* ScriptArg(const DISPPARAMS* params, UINT position);
// True when the argument at the position is given (exists and is not
// VT_EMPTY).
bool ScriptArgGiven(const DISPPARAMS* params, UINT position);

inline bool IsMethodCall(WORD flags) { return (flags & DISPATCH_METHOD) != 0; }
inline bool IsPropertyGet(WORD flags) { return (flags & DISPATCH_PROPERTYGET) != 0; }
inline bool IsPropertyPut(WORD flags) {
  return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}
inline bool IsConstructCall(WORD flags) { return (flags & DISPATCH_CONSTRUCT) != 0; }

// The housekeeping call of the dispatch callbacks (member 0, locale 0,
// flags 0, no arguments, no exception, no caller).
inline bool IsHousekeepingCall(DISPID member, LCID locale, WORD flags, const DISPPARAMS* params,
                               const EXCEPINFO* exception, const IServiceProvider* caller) {
  return member == 0 && locale == 0 && flags == 0 && !params && !exception && !caller;
}

// A new instance of the class that classObject publishes: its type name and
// owner window, the given resolver and callback, flags 0x10001 and a new
// member group. The caller owns the reference.
CVYNDispatchEx* NewClassInstance(CVYNDispatchEx* classObject, DispatchExNameResolver resolver,
                                 DispatchExCallback callback);

// Registers a table of method members on an object.
struct ClassMember {
  LONG number;
  const wchar_t* name;
  LONG kind;  // kMemberKindMethod or kMemberKindProperty
};
void RegisterClassMembers(CVYNDispatchEx* object, const ClassMember* members, size_t count);

// Stores the object in result as VT_DISPATCH (a reference is added) and
// releases the caller's reference; null gives VT_NULL. Returns S_OK.
HRESULT AnswerObject(VARIANT* result, CVYNDispatchEx* object);

// A return object (VYNCreateReturnObject with value, reference 1, system
// code -1, mode 4: Success = value != 0) for the object's owner window.
CVYNDispatchEx* NewOutcomeObject(CVYNDispatchEx* owner, bool success);
// A return object whose ErrorCode and SystemErrorCode are the system code
// and whose Success tells code == 0, with the system's text of the code.
CVYNDispatchEx* NewSystemCodeObject(CVYNDispatchEx* owner, LONG code);

// A new heap ANSI text of the argument (system code page); "" for a missing
// or null argument. Free with MemFree.
char* ScriptArgAnsi(const DISPPARAMS* params, UINT position, int spare = 0);
// Integer of the argument, or fallback when it is not given.
LONG ScriptArgInt(const DISPPARAMS* params, UINT position, LONG fallback);

// Zeroes and frees a heap text (keys, passwords).
void FreeSecretText(char* text);
