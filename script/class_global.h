// Shared property objects and the minimal binary object.
//
// VYNGlobal instances made under one top container window share one member
// group, VYNCCGlobal instances share one group for the whole process: a
// value a page stores on a name the object did not have is seen by every
// instance of the same sharing scope, on any thread. Lock, TryLock and
// Release hold the group's name-list lock across several script calls.
// VYNBinary instances carry only the member Id.
//
// Threads: any (the objects are used without proxies). The top-container
// groups are kept in a process-wide table under its own lock; the window code
// drops a container's group with ReleaseTopContainerGlobals when the top
// container window goes away.
#pragma once

#include <windows.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT VYNGlobalGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT VYNCCGlobalGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                             DISPID* outMember);
HRESULT VYNBinaryGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT GlobalObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);
HRESULT CCGlobalObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller);
HRESULT BinaryObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);

// Start-up seam: the container program's path and the loader's path that
// VYNCCGlobal answers as VYNCCPath and LoaderPath. Until set, VYNCCPath is
// the executable's own path and LoaderPath is empty. Call once before pages
// run (the texts are copied).
void SetScriptProgramPaths(const char* programPath, const char* loaderPath);
// The loader's path as set, and the application's argument text (set by
// start-up like the paths; empty until then).
std::string ScriptLoaderPath();
void SetScriptApplicationArguments(const char* arguments);
std::string ScriptApplicationArguments();

// Top container window whose VYNGlobal group a construction under the given
// owner window uses. Defaults to VYNGetTopContainerWindow; tests install
// their own. Not thread-safe to change while pages run.
typedef HWND (*TopContainerLookup)(HWND ownerWindow);
void SetTopContainerLookup(TopContainerLookup lookup);

// A VYNGlobal object (type name and owner window as given; one reference
// for the caller) over the group of the owner window's top container; null
// when the window has no top container.
CVYNDispatchEx* VYNCreateTopGlobalObject(const wchar_t* typeName, HWND ownerWindow);

// Drops the VYNGlobal group of a top container window (its values live on in
// instances that still hold it).
void ReleaseTopContainerGlobals(HWND topContainerWindow);
