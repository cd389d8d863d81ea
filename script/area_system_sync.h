// System area: exclusive sections, event objects, profilers, waits and time
// (VYNEnterExclusiveSection, VYNCreateEventObject, VYNCreateProfiler,
// VYNWaitForObject, VYNGetTickCount, VYNSleep ...). A family of the VYNCC
// object's area chain; see script/system_area.h for the call shape.
//
// Named objects get the system name "VYNCC.<family>.<process id>.<name>"
// (process id 0 for machine-wide exclusive sections), backslashes turned
// into "-". One process-wide lock per family serialises look-up and creation,
// so two pages asking for one new name at once share one object.
//
// Threads: the page's thread; waits pump its messages unless asked not to.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

constexpr LONG kHandleKindEventObject = 5;
constexpr LONG kHandleKindExclusiveSection = 11;

HRESULT SystemSyncAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller);

// "VYNCC.%s.%08X.%s" with every backslash replaced by "-".
// VYNGetSystemBootTime's answer from the library holding the workstation
// statistics: the service's start time in local time, month first
// ("MM/DD/YYYY hh:mm:ss"); [309] when the library lacks the entry points.
struct SystemAreaCall;
void AnswerSystemBootTime(SystemAreaCall* call, HMODULE library);

std::string KernelObjectName(const char* family, DWORD process, const std::string& name);
