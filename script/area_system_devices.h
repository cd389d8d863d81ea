// System area: volumes and devices (VYNCCGetVolumeID, VYNGetVolumeType,
// VYNFormatDrive, VYNCompareDeviceInterface, VYNGetUSBVolumeInfo and the
// twelve device queries). A family of the VYNCC object's area chain; see
// script/system_area.h for the call shape.
//
// The device queries list the present interfaces of a class through
// SetupAPI, one record text per device; HID devices, disks and volumes are
// looked for on their USB hub (hub path and port, the device's product,
// maker and serial number strings), as VYNGetUSBVolumeInfo does for a
// drive.
// Threads: the page's thread; enumerations block it while they run.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "script/dispatch_ex.h"

HRESULT SystemDeviceAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

// What the hub search learns of one USB device.
struct USBDeviceInfo {
  USHORT bcdUSB = 0, idVendor = 0, idProduct = 0, bcdDevice = 0;  // from the device descriptor
  std::string hubPath;  // device interface path of the hub
  ULONG port = 0;       // hub port, from 1
  std::string instanceId;
  std::string driverKey;
  std::string manufacturer, product, serialNumber;  // string descriptors (empty without one)
};

// The device tree as the hub search walks it: the system's (configuration
// manager, the hubs' control codes) unless a test puts a tree of its own in
// place; hooks with a missing entry put the system's back. Answers the hooks
// before. Page's thread.
struct DeviceTreeHooks {
  void* context = nullptr;
  // The parent node of a device node; false at the root.
  bool (*parent)(void* context, DWORD node, DWORD* parent) = nullptr;
  std::string (*instanceId)(void* context, DWORD node) = nullptr;
  // Finds the USB device of that instance id on the hub's ports and fills
  // the record; true when it was matched and every string it names was read.
  bool (*findOnHub)(void* context, const std::string& instanceId, const std::string& hubPath,
                    USBDeviceInfo* info) = nullptr;
};
DeviceTreeHooks SetDeviceTreeHooks(const DeviceTreeHooks& hooks);

// The device interface path of a USB hub ("\\.\" + its instance id with
// "#" for every "\" + the hub interface class).
std::string USBHubPath(const std::string& hubInstanceId);
// Looks for a device node on a USB hub: its parent as the USB device on the
// grandparent hub, else the grandparent on the great-grandparent hub.
bool FindDeviceOnUSBHub(DWORD node, USBDeviceInfo* info);

// The driver key name a hub answers for a port
// (IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME: the answer's bytes and its
// ActualLength), converted to the system code page; empty for an answer
// too short to hold a name.
std::string USBDriverKeyText(const BYTE* answer, ULONG actualLength);

// A device interface path without its trailing interface-class part, for
// comparing two paths of one device.
std::string ReduceDeviceInterfacePath(const std::string& path);
