// Registration of a program with the system firewall (Windows Firewall's
// manager interfaces, created in process). Each helper answers an HRESULT;
// FirewallRegisterApplication answers whether every step succeeded.
//
// Threads: any; FirewallRegisterApplication enters a single-threaded
// apartment on the calling thread for its own use (or uses the one the
// thread is already in).
#pragma once

#include <windows.h>
#include <netfw.h>

HRESULT FirewallGetProfile(INetFwProfile** profile);
void FirewallRelease(INetFwProfile* profile);
HRESULT FirewallIsOn(INetFwProfile* profile, bool* on);
HRESULT FirewallAppIsEnabled(INetFwProfile* profile, const wchar_t* imageFile, bool* enabled);
HRESULT FirewallSetApplication(INetFwProfile* profile, const wchar_t* imageFile, const wchar_t* name, bool add);
HRESULT FirewallPortIsEnabled(INetFwProfile* profile, LONG port, NET_FW_IP_PROTOCOL protocol, bool* enabled);

// True when the path names the running program's own executable.
bool IsOwnImageFile(const wchar_t* imageFile);

// Adds the running program (add true) to the authorised applications of the
// current profile, or removes it. Any other image file is refused (false).
// The firewall is not switched and no port is opened.
bool FirewallRegisterApplication(const wchar_t* imageFile, const wchar_t* name, bool add);
