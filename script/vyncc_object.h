// The VYNCC object: what a page allowed the object model sees as
// window.external.
//
// One script object (type "VYNCC", flags kDispNamed | kDispNoAmbient) whose
// members are split into areas, each a dispatch callback that registers its
// own names and answers its own member numbers. The areas are asked in the
// order of VYNCCArea until one answers something other than
// DISP_E_MEMBERNOTFOUND. The system area's frame (construct refusal,
// registration of every area, the container check, VYNGetVersion) is here;
// the system area's members and the other areas are installed as rows of the
// area table with SetVYNCCAreaCallback (start-up installs them all before the
// first page; a row left empty answers nothing).
//
// Threads: the object is called on its page's thread and, as a raw pointer,
// from others; the area table is read without a lock once start-up is done.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

enum VYNCCArea {
  kVYNCCAreaSystem = 0,  // the system area's members (its frame is built in)
  kVYNCCAreaApplication,
  kVYNCCAreaIds,  // built in: object identifiers
  kVYNCCAreaContainers,
  kVYNCCAreaMessageBoxes,  // the containers' message boxes
  kVYNCCAreaWebBrowser,
  kVYNCCAreaWindows,
  kVYNCCAreaFiles,
  kVYNCCAreaSound,
  kVYNCCAreaTCP,
  kVYNCCAreaUDP,
  kVYNCCAreaCount
};

// Member numbers the object answers itself.
constexpr DISPID kVYNGetVersion = 1000;
constexpr DISPID kVYNGetEnvironmentData = 10000;

// Installs (or, with null, empties) one row of the area table; false for an
// unknown area. The built-in identifier area can be replaced as well.
bool SetVYNCCAreaCallback(int area, DispatchExCallback callback);
DispatchExCallback GetVYNCCAreaCallback(int area);

// Makes a page's VYNCC object (one reference for the caller).
CVYNDispatchEx* VYNCCCreateObject(HWND ownerWindow);

// The name resolver, the chain (system frame first) and the identifier area.
HRESULT ExternalObjectGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                                DISPID* outMember);
HRESULT ExternalSystemDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller);
HRESULT ExternalIdsDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                            DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                            IServiceProvider* caller);

// Object identifiers: a page object registered in the interface table under
// a number that other pages and threads can turn back into the object.
// Numbers are checked against the table of live identifiers, never trusted.
ULONG VYNObjectToId(IDispatch* object, bool oneShot);
// The object of an identifier (one reference), or null for an unknown one; a
// one-shot identifier is forgotten.
IDispatch* VYNIdToObject(ULONG id);
// Forgets an identifier; true when it was known.
bool VYNCloseId(ULONG id);
// Live identifiers (for leak checks).
LONG VYNLiveIds();

// Inserts a script into the page of an element; installed by the page host
// (answers nonzero when inserted).
typedef int (*ScriptInserter)(IDispatch* element, const char* text, const char* source, bool flag);
void SetScriptInserter(ScriptInserter inserter);
