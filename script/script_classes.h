// Script class registration and global constants.
//
// A page allowed the object model gets, besides its VYNCC object, the script
// class objects (new VYNSQLite(), echo(...) ...), the container's GUID text
// and the numeric constants (ready states, error codes, event answers,
// window flags, registry, HTTP, package and SQLite values), all put into the
// page's global scope in one pass on the page's own thread.
//
// Each class's name resolver and dispatch callback belong to the subsystem
// that implements the class; it installs them with SetScriptClassCallbacks
// (a row of the class table in script_classes.cpp). Until then a class
// answers `new` with a bare instance of its type and nothing else.
#pragma once

#include <windows.h>
#include <dispex.h>

#include <string>

#include "script/dispatch_ex.h"
#include "ui/window_object.h"

// One row of the class table.
struct ScriptClassDefinition {
  const wchar_t* className;
  const wchar_t* globalName;
  bool documentScope;  // false: the page's window scope
  DispatchExNameResolver resolver;
  DispatchExCallback callback;
};

// The class table in definition order (25 rows).
const ScriptClassDefinition* ScriptClassTable(size_t* count);
// Installs the callbacks of a class by name; false for an unknown name.
bool SetScriptClassCallbacks(const wchar_t* className, DispatchExNameResolver resolver,
                             DispatchExCallback callback);

// One global number or text.
struct ScriptConstant {
  const wchar_t* name;
  ULONG value;
  const char* text;  // non-null: a string global
};
// The constants of a group: "window", "VYNRegKey", "VYNHTTP", "VYNPackage",
// "VYNSQLite" (the class they follow in the document scope).
const ScriptConstant* ScriptConstantGroup(const wchar_t* group, size_t* count);

// The value of a constant by name (any group); false when unknown.
bool LookupScriptConstant(const wchar_t* name, ULONG* value);

// Address of the local HTTP listener (first octet in the low byte) and its
// port, for the local server's base URL; 0 for none.
void SetLocalServerAddress(DWORD address, USHORT port);
// A copy of the text of the last registration pass ("http://a.b.c.d:port",
// or empty); any thread.
std::wstring LocalServerBaseURL();
// The local-server seam, installed by start-up for the page host. published
// runs on the registering page's thread at every registration pass into a
// window scope, with the listener's base address just formatted (empty for
// none): the page host's security manager takes it as its local address.
// The context must stay valid until other hooks are installed.
struct LocalServerHooks {
  void* context = nullptr;
  void (*published)(void* context, const wchar_t* base) = nullptr;
};
// Installs the hooks; answers the ones installed before.
LocalServerHooks SetLocalServerHooks(const LocalServerHooks& hooks);

// The pass into given scopes (either may be null; its part is then skipped).
// Class objects get ownerWindow. Returns 1.
int RegisterScriptClassesInScopes(HWND ownerWindow, IDispatchEx* windowScope,
                                  IDispatchEx* documentScope);
// The pass for a container's page through the page site; 0 when the
// container is empty or has no window.
int RegisterScriptClasses(const ContainerPointer& container);

// Name resolvers.
HRESULT MemberListResolver(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);
HRESULT VYNEchoGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                         DISPID* outMember);
HRESULT VYNPromptGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                           DISPID* outMember);

// Member-list helpers of the class dispatchers.
void DispatchExSetSuccess(CVYNDispatchEx* object);
int DispatchExClearMembers(CVYNDispatchEx* object);
int DispatchExRemoveMember(const wchar_t* name, CVYNDispatchEx* object);
