// The application area of the VYNCC object (ExternalAppDispatch): readiness,
// the identity of a running instance and commands between instances, exit,
// machine and module information, working-set trimming (heap recycling) and
// broadcasts, manifests and icons of executables, mounting packages, safe
// URLs, path aliases and network connections. Embedding packages and the
// system firewall are not answered here yet (they fall through the chain).
//
// The VYNCC object asks this area after the system area; it checks the
// owner window's container before asking. Call shape: script/system_area.h.
//
// Process-wide state: the instance mutex and the instance-id handle (one per
// process, under the area's lock), the exit code, the main window pair.
// Threads: the calling page's thread; identity look-ups may wait up to 5 s
// for the other instance while dispatching messages.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

constexpr LONG kHandleKindInstanceId = 20;

HRESULT ExternalAppDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                            DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                            IServiceProvider* caller);

// The page host seam: mshtmlVersion answers the major version of the
// system's HTML rendering control (IsIEAtLeastVersion compares with it).
// Null: 0. Runs on the page's thread; the context must stay valid until
// other hooks are installed.
struct AppAreaHooks {
  void* context = nullptr;
  int (*mshtmlVersion)(void* context) = nullptr;
};
// Installs the hooks; answers the ones installed before.
AppAreaHooks SetAppAreaHooks(const AppAreaHooks& hooks);

// "<16 hex digits of the first adapter's address>.<volume serial>".
std::string GetMachineIdText();

// Closes the instance identity's mutex when one is open (the main window's
// exit hook).
void CloseInstanceIdentityMutex();

// The connection options of VYNCCNetworkAddConnection's option words
// ("interactive", "prompt", "redirect", "update-profile").
DWORD NetworkConnectionOptions(const char* words);
// The system call VYNCCNetworkAddConnection makes (WNetAddConnection3A
// unless a test puts another in place; null puts it back). Answers the one
// before.
typedef DWORD(WINAPI* NetworkConnector)(HWND owner, LPNETRESOURCEA resource, LPCSTR password, LPCSTR user,
                                        DWORD options);
NetworkConnector SetNetworkConnector(NetworkConnector connector);

// Whether pages registered the URL or path as safe (letter case ignored);
// the page reader accepts such a path as it accepts a package entry.
bool IsRegisteredSafeURL(const char* text);

// The main window pair set by VYNCCSetMainWindow (null when unset).
HWND GetAppMainWindow();
HWND GetAppMainWindowParent();
