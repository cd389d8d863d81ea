// System area: volumes and devices (VYNCCGetVolumeID, VYNGetVolumeType,
// VYNFormatDrive, VYNCompareDeviceInterface, VYNGetUSBVolumeInfo and the
// twelve device queries). A family of the VYNCC object's area chain; see
// script/system_area.h for the call shape.
//
// The device queries list the present interfaces of a class through
// SetupAPI, one record text per device. Walking USB hubs for descriptor
// strings is not done yet: records carry the registry's friendly name and
// manufacturer, and VYNGetUSBVolumeInfo answers [2].
// Threads: the page's thread; enumerations block it while they run.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT SystemDeviceAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

// A device interface path without its trailing interface-class part, for
// comparing two paths of one device.
std::string ReduceDeviceInterfacePath(const std::string& path);
