// System service objects (VYNSystemService): a page makes one for an
// executable (new VYNSystemService(path, number)) and installs it as a
// Windows service, starts, stops and removes it, asks its state and sends it
// a command over the service's named pipe ("\\.\pipe\<service name>";
// request "command, arguments" and answer "code,data", both UTF-16).
//
// The service name is the executable's file name without its extension,
// blanks turned into "_". Install, Start, Stop and Uninstall retry for about
// ten seconds, dispatching the calling thread's messages while they wait.
//
// Threads: the calling page's thread.
#pragma once

#include <windows.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT VYNSystemServiceGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                                  DISPID* outMember);
HRESULT SystemServiceObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale,
                                    WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO* exception, IServiceProvider* caller);

// The service functions: InstallService answers 0 or the system error; the
// others nonzero on success.
DWORD InstallSystemService(const char* name, const char* displayName, const char* path);
BOOL UninstallSystemService(const char* name);
BOOL StartSystemService(const char* name);
BOOL StopSystemService(const char* name);

// Display name and service name of an executable path.
void ServiceNamesOfPath(const std::string& path, std::string* displayName,
                        std::string* serviceName);

// Reads one answer (at most 65536 bytes) from the pipe, retrying a failed
// read every 100 ms at most `attempts` times; the byte count, or -1.
int ReadServicePipeAnswer(char* buffer, HANDLE pipe, int attempts = 50);
