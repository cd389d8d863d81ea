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
HRESULT FirewallTurnOn(INetFwProfile* profile);
HRESULT FirewallTurnOff(INetFwProfile* profile);
HRESULT FirewallAppIsEnabled(INetFwProfile* profile, const wchar_t* imageFile, bool* enabled);
HRESULT FirewallSetApplication(INetFwProfile* profile, const wchar_t* imageFile, const wchar_t* name, bool add);
HRESULT FirewallPortIsEnabled(INetFwProfile* profile, LONG port, NET_FW_IP_PROTOCOL protocol, bool* enabled);
HRESULT FirewallOpenWebPort(INetFwProfile* profile);

// Adds the program (add true) to the authorised applications of the current
// profile, or removes it, and opens the web port; the profile ends with the
// firewall on.
bool FirewallRegisterApplication(const wchar_t* imageFile, const wchar_t* name, bool add);
