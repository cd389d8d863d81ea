// Argument lists and direct page calls: building argument lists, appending
// values to script arrays, raising the event properties of script objects,
// calling a page function on the page's own thread and defining globals in
// a page's scope.
//
// The direct helpers (VYNCallScriptFunction, the global definitions) must run
// on the page's own thread; other threads go through the delivery service
// (script/page_call.h).
#pragma once

#include <windows.h>
#include <dispex.h>
#include <oaidl.h>

#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/dispatch_ex.h"
#include "ui/window_object.h"

// Mode 0: a new VariantArray (free with VariantArray::Delete); a leading "<"
// fills it from the back. Mode 1: a new JSARRAY (free with JSArrayDelete).
// Other modes: null. Letters: b truth value, d/i signed, g double, n null
// (takes no value), o object, r VARIANT* by reference, s ANSI text, u
// unsigned, v VARIANT* copied, w wide text.
void* VYNBuildArgumentList(int mode, const char* format, ...);

// Appends at the end of a script array; each returns 1.
int VYNArrayPushNull(JSARRAY* array);
int VYNArrayPushDispatch(JSARRAY* array, IDispatch* object);
int VYNArrayPushByRef(VARIANT* value, JSARRAY* array);
// The container's script object (through the page site) or a null item.
int VYNArrayPushContainerObject(const ContainerPointer& container, JSARRAY* array);

// Raises the handler a page assigned to the event property name of the
// object: 2 when none is assigned, else the delivery's code.
LONG VYNFireObjectEvent(VARIANT* arguments, CVYNDispatchEx* object, const wchar_t* name,
                        VARIANT* result, DWORD flags);
LONG VYNFireObjectEventArgs(DWORD flags, CVYNDispatchEx* object, const wchar_t* name,
                            JSARRAY* array, VARIANT* result);

// Calls the page function of that exact name in the script object with the
// array's items as arguments (page's thread). The HRESULT.
HRESULT VYNCallScriptFunction(IDispatchEx* script, const wchar_t* name, const VARIANT* arguments,
                              VARIANT* result);
// With flags bit 0 delivers asynchronously (answers 1); otherwise calls the
// page's script through the site on this thread. 1 for an invalid container.
HRESULT VYNCallPageFunction(const ContainerPointer& container, const char* name, JSARRAY* array,
                            VARIANT* result, DWORD flags);

// Globals in a page's scope (ensure the name, then put): true on success.
bool VYNDefineGlobalNumber(IDispatchEx* script, const wchar_t* name, ULONG value);
bool VYNDefineGlobalString(IDispatchEx* script, const wchar_t* name, const char* text);
bool VYNDefineGlobalObject(IDispatchEx* script, IDispatch* object, const wchar_t* name);
bool ScriptSetGlobal(const wchar_t* name, IDispatchEx* script, const VARIANT* value);
bool ScriptGetGlobal(IDispatchEx* script, const wchar_t* name, VARIANT* result);

// VariantInit + VariantCopy; 0 for no destination.
int VYNVariantCopy(VARIANT* destination, const VARIANT* source);
