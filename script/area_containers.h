// The VYNCC object's containers area: pages find containers, show, enable
// and measure them, set their cursor and event window, run script in them,
// block or join their input, hand out their thread object, and call
// functions of other pages (or their own) through the delivery service:
// queued, delayed, repeating, frozen and unique calls (VYNGetContainer,
// VYNShowContainer, VYNExecScript, VYNQueueAPC, VYNFreezeAPC and the
// others).
//
// The frame is the windows area's (script/area_windows.h): result lists
// start as [2], number results are 0 or 2, container arguments that are not
// live container objects count as none.
//
// Threads: the calling page's thread. A delayed call's timer belongs to the
// thread that queued it, so its handle object is meant for that page.
// Start-up installs the area as the kVYNCCAreaContainers row.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "script/dispatch_ex.h"

HRESULT ExternalContainerDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  IServiceProvider* caller);
