// The system area families built so far, as one dispatch callback that asks
// them in turn (text, plug-ins, sections, events, profilers and time, processes and shell, log and debug output, input and screen, dialogs, tips, notification icons and the app bar, volumes and devices): the VYNCC object adds it as one row of its
// area chain. Registration registers the names of every family.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "script/dispatch_ex.h"

HRESULT SystemAreaFamiliesDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   IServiceProvider* caller);
