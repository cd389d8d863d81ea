// The pages' connectivity monitors: VYNNetworkMonitor (local IPv4
// addresses; OnChange when they change; IsInternetAvailable asks a name
// server) and VYNHostMonitor (ICMP echoes to a host at an interval;
// OnConnectionAvaliable / OnConnectionUnavaliable and averaged round-trip
// quality reports). Each started monitor runs one thread that holds a
// reference on its object until it ends; Finalize ends it (the network
// monitor's wait is woken at once).
//
// The system functions (ICMP echo, DNS query) are reached through a table
// bound by name at first use; tests install their own. The state that the
// page's thread (Ensure) and the monitor thread share is under the record's
// lock; the round-trip samples are bounded (at most 1000 per report).
#pragma once

#include <windows.h>

#include <string>

#include "script/dispatch_ex.h"

// Member numbers.
constexpr DISPID kMonitorStart = 1;
constexpr DISPID kMonitorEnsure = 2;
constexpr DISPID kMonitorIsInternetAvailable = 3;
constexpr DISPID kMonitorFinalize = 4;

constexpr int kMaxHostSamples = 1000;

// Bits of the test word set by the VYNCC object's "VYNSetTestMethod".
constexpr DWORD kNetworkTestEchoFails = 1;
constexpr DWORD kNetworkTestConnectionLost = 2;
void SetNetworkTestFlags(DWORD flags);
DWORD GetNetworkTestFlags();

// What the monitors need of the system.
struct MonitorSystemFunctions {
  // Round-trip time in ms of one echo to the host, or -1.
  LONG (*ping)(const char* host, const std::string& payload, DWORD timeoutMs) = nullptr;
  // A DNS query's status for an A record of the name (0, 9003 name error, ...).
  LONG (*queryName)(const char* name) = nullptr;
  // Asks for the next change of the local addresses (the system's
  // NotifyAddrChange with an overlapped structure whose event is set then).
  DWORD(WINAPI* notifyAddrChange)(HANDLE* handle, OVERLAPPED* overlapped) = nullptr;
};
// Installs the functions (null members fall back to the system's); passing
// an empty table restores the system's.
void SetMonitorSystemFunctions(const MonitorSystemFunctions& functions);

// One echo through ICMP.DLL; -1 when the host does not resolve or answer.
LONG PingHost(const char* host, const std::string& payload, DWORD timeoutMs);
// 1 when one of three echoes (one second apart) was answered.
int PingHostWithRetries(const char* host, const std::string& payload);
// 1 when a name server answered the probe name (also "no such name").
int NCMEnsureInternetConnection();

// Quality level 5 (best) to 0 of an average round-trip time against the
// reference time; -1 when the reference is 0 or less.
int HostQualityLevel(unsigned average, LONG reference);

HRESULT NetworkMonitorDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);
HRESULT HostMonitorDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);
HRESULT MonitorGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember);

// Installs both monitor classes' callbacks (start-up, from app/).
void InstallMonitorScriptClasses();

// For tests: whether the object's monitor thread still runs.
bool MonitorThreadRunning(CVYNDispatchEx* object);
