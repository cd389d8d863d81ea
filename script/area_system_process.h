// System area: version, environment, processes, shell execution, special
// folders, the icon cache, name resolution, proxy credentials and the
// service channel (VYNGetVersion, VYNShellExecute, VYNEnumRunningProcesses
// ...). A family of the VYNCC object's area chain; see script/system_area.h
// for the call shape.
//
// Programs are started with the program apart from its arguments: the shell
// gets file and parameters separately, and a start under another account
// names the program as the application besides a command line that quotes
// it, so parameters never decide which program runs.
//
// Threads: the page's thread; waits pump its messages.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT SystemProcessAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  IServiceProvider* caller);

// Seam of the HTTP client (start-up installs it): takes the proxy
// credentials a page sets (VYNSetHTTPProxyAuthentication), which the client
// puts on requests a proxy asks to authenticate. The password is the
// caller's to clear once the call returns; the sink keeps its own copy.
// Without a sink the credentials go nowhere.
typedef void (*ProxyCredentialsSink)(const std::string& user, const std::string& password);
void InstallProxyCredentialsSink(ProxyCredentialsSink sink);

// Seam of the SMTP client (the network layer installs it): sends one
// message; true when the server took it. Without it VYNSendEMail answers 2.
typedef bool (*MailSender)(const std::string& from, const std::string& to,
                           const std::string& server, const std::string& user,
                           const std::string& password, const std::string& subject,
                           const std::string& body);
void InstallMailSender(MailSender sender);

// Start-up seam: the service channel of the instance (named-pipe service).
// Without one VYNCCNotifyAsReady does nothing and VYNCCSendServiceMessage
// answers 2. The sender answers the pipe service's send code (0 sent).
struct ServiceChannelHooks {
  void* context = nullptr;
  int (*notifyReady)(void* context) = nullptr;
  int (*sendMessage)(void* context, const std::string& text, ULONGLONG callback) = nullptr;
  // Whether the instance's service runs (it was started with an IPC
  // identity); without it no message is sent and nothing is registered.
  bool (*running)(void* context) = nullptr;
};
void InstallServiceChannelHooks(const ServiceChannelHooks& hooks);

// Start-up seam: the system's CreateProcessWithLogonW as bound at start-up.
// Without it VYNShellExecute under another user starts nothing and answers
// [2, ERROR_PROC_NOT_FOUND].
typedef BOOL(WINAPI* LogonProcessStarter)(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonFlags,
                                          LPCWSTR application, LPWSTR commandLine, DWORD creationFlags,
                                          LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                                          LPPROCESS_INFORMATION process);
void InstallLogonProcessStarter(LogonProcessStarter starter);
