// System area: plug-in libraries (VYNLoadPlugin, VYNUnloadPlugin,
// VYNCallFunctionFromPlugin). A family of the VYNCC object's area chain; see
// script/system_area.h for the call shape.
//
// A plug-in is a library exporting VYNPlugInInitialize, VYNInterfaceGetIDsOfNames
// and VYNInterfaceInvoke (and optionally VYNPlugInUninitialize), all stdcall.
// It is loaded by its full path only, with the library's own folder searched
// for its dependencies (LOAD_WITH_ALTERED_SEARCH_PATH); the process's PATH is
// never changed. The page holds it as a handle object of kind 10; closing
// that handle uninitialises and frees the library.
//
// The call record a plug-in function receives as its first argument is a
// VT_UI4 number of our own (never an address): PluginCallRecordFind answers
// the live record behind it while the call runs.
//
// Threads: the calling page's thread; the plug-in runs synchronously on it.
// A call into the plug-in (its name lookup included) counts as running from
// before the lookup until it returns: a page that unloads the plug-in
// meanwhile has it freed only after that.
//
// Threads of the plug-in's own: the program cannot tell which plug-in a
// call-back through VYNPlugInInvokeSZInterface comes from (it names a window
// only), and such a thread goes on running the plug-in's code after the
// call-back returns, so no count of ours could keep the library loaded for
// it. A plug-in that starts threads ends them, and waits for them, in
// VYNPlugInUninitialize, which runs before the library is freed; a thread
// still running after that runs freed code. While VYNPlugInUninitialize runs
// the page's thread serves no page call: a thread of the plug-in calling a
// page of that thread meanwhile (and waiting for the answer) is answered
// "not delivered" at once, so the uninitialisation that waits for it ends.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/records.h"
#include "script/dispatch_ex.h"

constexpr LONG kHandleKindPlugin = 10;

// The record of one loaded plug-in ("+VYNPLUGIN").
struct VYNPLUGIN : TaggedRecord {
  VYNPLUGIN* self = nullptr;
  char path[264] = {};
  HMODULE module = nullptr;
  BOOL(WINAPI* initialize)(HWND, VYNPLUGIN*) = nullptr;
  void(WINAPI* uninitialize)() = nullptr;
  HRESULT(WINAPI* getIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) = nullptr;
  HRESULT(WINAPI* invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                          UINT*) = nullptr;
  VYNPLUGIN();
};

// The record a plug-in function's call is known by while it runs: a
// "+VYNHANDLE" of kind 10 whose value is the plug-in's record.
struct PluginCallHandle : VYNHANDLE {
  PluginCallHandle(VYNPLUGIN* plugin, HWND owner);
};

HRESULT SystemPluginAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

// The handle record of a running plug-in call by the number the plug-in
// received (empty when no such call runs).
bool PluginCallRecordFind(DWORD number, VYNHANDLE** record);
