// System area: volumes and devices.
#include "script/area_system_devices.h"

#include <cfgmgr32.h>
#include <setupapi.h>
#include <shlobj.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/charset.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "script/system_area.h"
#include "ui/window_object.h"

namespace {

// Answers page calls about volumes and devices by asking SetupAPI, the configuration manager, the
// storage driver and the USB hubs. SystemDeviceAreaDispatch passes a call on with the member
// table, whose functions read their arguments from a SystemAreaCall and put status and answers
// back into it. The device queries share QueryDevices, which turns the present interfaces of a
// class into comma-separated text records. USB details come from climbing the device tree to a hub
// and asking its ports; that climb goes through the hooks in g_tree, which SetDeviceTreeHooks can
// exchange for another tree.
constexpr size_t kFieldLimit = 260;

// Describes one query; the flags choose the work added per interface. hid appends vendor, product
// and version numbers, volume appends the drive root and its DOS device name, and with either flag
// an interface that cannot supply these values is left out.
struct QueryClass {
  DISPID number;
  const wchar_t* name;
  GUID guid;
  bool hid;
  bool volume;
  bool usbSearch;  // HID, disk and volume devices are looked for on USB hubs
};

// The system's published interface classes.
const GUID kHidClass = {0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
// The position in this table matters: Query<n> works on row n, the member table takes its names by
// the same index, and GetUSBVolumeInfo uses row 1 as the disk class. A row put in before others
// changes what those uses refer to.
const QueryClass kQueries[] = {
    {22000, L"VYNQueryHIDevices", kHidClass, true, false, true},
    {22001, L"VYNQueryDiskDevices", {0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, true},
    {22002, L"VYNQueryCDROMDevices", {0x53f56308, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22003, L"VYNQueryPartitionDevices", {0x53f5630a, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22004, L"VYNQueryTapeDevices", {0x53f5630b, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22005, L"VYNQueryWriteOnceDevices", {0x53f5630c, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22006, L"VYNQueryVolumeDevices", {0x53f5630d, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, true, true},
    {22007, L"VYNQueryMediumChangerDevices", {0x53f56310, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22008, L"VYNQueryFloppyDevices", {0x53f56311, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22009, L"VYNQueryCDChangerDevices", {0x53f56312, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22010, L"VYNQueryStoragePortDevices", {0x2accfe60, 0xc130, 0x11d2, {0xb0, 0x82, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}}, false, false, false},
    {22011, L"VYNQueryCOMPortDevices", {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}}, false, false, false},
};

// Keeps a single long property from swelling a record. The limit of 260 counts bytes, not
// characters.
std::string Bounded(std::string text) {
  if (text.size() > kFieldLimit) text.resize(kFieldLimit);
  return text;
}

// Packs device type and number into one value with the type in the upper 16 bits: type 7 (disk)
// and number 1 give 7 * 65536 + 1 = 458753. The partition number is left out, so a volume and the
// disk it lies on give the same value, which is how GetUSBVolumeInfo pairs them. -1 means the path
// could not be opened or has no storage number.
LONG StorageDeviceNumber(const std::string& path) {
  // Access 0 is enough to ask for the number, and it lets the open succeed for a caller who may
  // not read or write the device.
  ScopedHandle device(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  if (!device.IsValid()) return -1;
  STORAGE_DEVICE_NUMBER number = {};
  DWORD bytes = 0;
  // A complete answer is three 32-bit values, 12 bytes; with any other size the fields cannot be
  // relied on.
  if (!DeviceIoControl(device.get(), IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                       sizeof(number), &bytes, nullptr) ||
      bytes != 12) {
    return -1;
  }
  return static_cast<LONG>(number.DeviceType * 65536 + number.DeviceNumber);
}

// The buffer is one character longer than the call is told, so its zeroed last byte ends the text.
// An empty result stands for a node whose id cannot be read.
std::string InstanceId(DEVINST instance) {
  char text[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDA(instance, text, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return std::string();
  return Bounded(text);
}

// Works in two ways: without number the answer is the property's text, with it the first four
// bytes go there and the text is empty. If the property cannot be read, number keeps the caller's
// value, so QueryDevices shows capabilities as 0. Of a multi-string such as the hardware ids only
// the first entry is returned, as the text ends at the first zero.
std::string Property(HDEVINFO set, SP_DEVINFO_DATA* info, DWORD property, DWORD* number = nullptr) {
  BYTE buffer[1024] = {};
  DWORD type = 0;
  // The last two bytes are held back from the call, so the text is terminated even if it was
  // stored without an end. A property of more than 1022 bytes makes the call fail and reads as
  // empty.
  if (!SetupDiGetDeviceRegistryPropertyA(set, info, property, &type, buffer, sizeof(buffer) - 2,
                                         nullptr)) {
    return std::string();
  }
  if (number) {
    memcpy(number, buffer, sizeof(DWORD));
    return std::string();
  }
  return Bounded(reinterpret_cast<const char*>(buffer));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "A:\" .. "Z:\" by volume name, for the volume query.
std::map<std::string, std::string> VolumeRoots() {
  std::map<std::string, std::string> roots;
  DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    char root[4] = {static_cast<char>('A' + i), ':', '\\', 0};
    char name[MAX_PATH] = {};
    // Drives without a volume name, such as network drives, do not get into the map. Should two
    // roots have the same name, the later letter stays.
    if (GetVolumeNameForVolumeMountPointA(root, name, MAX_PATH)) roots[name] = root;
  }
  return roots;
}

// The interface at the position of a device-interface list: its path and
// device. -1 at the end of the list, 0 when this one cannot be read, 1.
int DeviceInterfaceAt(HDEVINFO set, const GUID& guid, DWORD index, std::string* path, SP_DEVINFO_DATA* info) {
  SP_DEVICE_INTERFACE_DATA interfaceData = {};
  interfaceData.cbSize = sizeof(interfaceData);
  // A failure to enumerate counts as the end of the list, which is what stops the callers'
  // open-ended loops.
  if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &interfaceData)) return -1;
  DWORD needed = 0;
  // This first call is expected to fail; it is made only to learn how many bytes the path needs.
  SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &needed, nullptr);
  if (!needed) return 0;
  std::vector<BYTE> detailBuffer(needed + 8, 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailBuffer.data());
  // cbSize takes the size of the fixed structure, not of the buffer; SetupAPI refuses the second
  // call otherwise.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  *info = {};
  info->cbSize = sizeof(*info);
  if (!SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, detail, needed, nullptr, info)) return 0;
  *path = detail->DevicePath;
  return 1;
}

// Builds records with a fixed field order: index, storage type and number, path, parent id, own
// id, hub port or hardware id, object name, class GUID, capabilities, name, manufacturer, serial
// number, then the HID or volume fields. The records are collected first and the call succeeds
// only if there are some, so a class without usable devices answers not found, just like a class
// that cannot be listed.
void QueryDevices(SystemAreaCall* call, const QueryClass& query) {
  HDEVINFO set = SetupDiGetClassDevsA(&query.guid, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    call->Fail(kStatusNotFound);
    return;
  }
  using HidAttributesFunction = BOOLEAN(WINAPI*)(HANDLE, void*);
  // The library is loaded for the HID query alone and its function is looked up by name. If either
  // step fails, getAttributes is null, the HID interfaces are skipped one by one and the query
  // ends as not found.
  HMODULE hid = query.hid ? LoadLibraryA("hid.dll") : nullptr;
  auto getAttributes = hid ? reinterpret_cast<HidAttributesFunction>(
                                 reinterpret_cast<void*>(GetProcAddress(hid, "HidD_GetAttributes")))
                           : nullptr;
  std::map<std::string, std::string> roots;
  bool rootsMade = false;
  std::vector<std::string> records;
  // index is the place in the system's list, not a count of records. When interface 1 is skipped,
  // the records begin with 0 and 2.
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA info = {};
    std::string path;
    int at = DeviceInterfaceAt(set, query.guid, index, &path, &info);
    if (at < 0) break;
    if (at == 0) continue;
    path = Bounded(path);
    LONG number = StorageDeviceNumber(path);
    DEVINST parent = 0;
    std::string parentId;
    // If there is no parent, the field stays as empty quotes, so the fields after it keep their
    // places.
    if (CM_Get_Parent(&parent, info.DevInst, 0) == CR_SUCCESS) parentId = InstanceId(parent);
    DWORD capabilities = 0;
    Property(set, &info, SPDRP_CAPABILITIES, &capabilities);
    char head[64];
    // Splits the packed number again: 458753 at index 0 gives "0, 7, 1". An interface without a
    // storage number shows 65535 for both parts.
    std::snprintf(head, sizeof(head), "%lu, %lu, %lu", static_cast<unsigned long>(index),
                  static_cast<unsigned long>(number < 0 ? 65535 : (number >> 16) & 0xFFFF),
                  static_cast<unsigned long>(number < 0 ? 65535 : number & 0xFFFF));
    std::string record = head;
    record += ", " + Quoted(path) + ", " + Quoted(parentId) + ", " + Quoted(InstanceId(info.DevInst));
    // HID devices, disks and volumes are looked for on their USB hub: a
    // match names the hub and port and gives the device's own strings.
    USBDeviceInfo usb;
    const bool onHub = query.usbSearch && FindDeviceOnUSBHub(info.DevInst, &usb);
    record += ", " + Quoted(onHub ? Bounded(usb.hubPath + "\\" + std::to_string(usb.port))
                                  : Property(set, &info, SPDRP_HARDWAREID));
    record += ", " + Quoted(Property(set, &info, SPDRP_PHYSICAL_DEVICE_OBJECT_NAME));
    record += ", " + Quoted(Property(set, &info, SPDRP_CLASSGUID));
    record += ", " + std::to_string(capabilities);
    // A string read from the device itself is preferred, but a matched device that names none
    // still gets the registry's text. The manufacturer below follows the same rule.
    record += ", " + Quoted(onHub && !usb.product.empty() ? usb.product : Property(set, &info, SPDRP_FRIENDLYNAME));
    record += ", " + Quoted(onHub && !usb.manufacturer.empty() ? usb.manufacturer : Property(set, &info, SPDRP_MFG));
    // The serial number is known only from the hub search. Without a match the field is a pair of
    // empty quotes.
    record += ", " + Quoted(onHub ? usb.serialNumber.substr(0, 128) : std::string());
    if (query.hid) {
      // Has the layout that HidD_GetAttributes fills; the size member must be set before the call.
      struct {
        ULONG size;
        USHORT vendor, product, version;
      } attributes = {sizeof(attributes), 0, 0, 0};
      ScopedHandle device(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
      // Drops the whole record and not just the three numbers, so a HID record that is answered
      // has them at its end.
      if (!device.IsValid() || !getAttributes || !getAttributes(device.get(), &attributes)) continue;
      char numbers[48];
      std::snprintf(numbers, sizeof(numbers), ", %u, %u, %u", attributes.vendor, attributes.product,
                    attributes.version);
      record += numbers;
    }
    if (query.volume) {
      // The drive roots are gathered once, when the first volume is reached, and then serve the
      // rest of the scan; the other queries never pay for it.
      if (!rootsMade) {
        roots = VolumeRoots();
        rootsMade = true;
      }
      char name[MAX_PATH] = {};
      std::string mount = path + "\\";
      // The call wants a mount path that ends in a backslash, and its answer has the same form as
      // the keys of roots, so the two can be compared directly. A volume without a drive letter is
      // not in the map and is left out.
      if (!GetVolumeNameForVolumeMountPointA(mount.c_str(), name, MAX_PATH)) continue;
      auto it = roots.find(name);
      if (it == roots.end()) continue;
      char dos[MAX_PATH] = {};
      std::string drive = it->second.substr(0, 2);
      // QueryDosDevice wants "C:" without the backslash, hence the cut of "C:\" to two characters
      // above.
      if (!QueryDosDeviceA(drive.c_str(), dos, MAX_PATH) || !dos[0]) continue;
      record += ", " + Quoted(it->second) + ", " + Quoted(Bounded(dos));
    }
    records.push_back(record);
  }
  SetupDiDestroyDeviceInfoList(set);
  if (hid) FreeLibrary(hid);
  if (records.empty()) {
    call->Fail(kStatusNotFound);
    return;
  }
  call->Succeed();
  for (const std::string& record : records) call->AddText(record);
}

template <int Index>
void Query(SystemAreaCall* call) {
  QueryDevices(call, kQueries[Index]);
}

// Joins prefix, drive type, file system and serial number with dots: prefix V on a fixed NTFS
// drive with serial 0x00AB12CD gives V.03.NTFS.00AB12CD. If the volume cannot be read, as with an
// empty CD drive, it returns before Succeed and adds no text.
void GetVolumeId(SystemAreaCall* call) {
  std::string prefix = call->Text(0), root = call->Text(1);
  char fileSystem[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (!GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, fileSystem,
                             MAX_PATH)) {
    return;
  }
  char text[MAX_PATH * 2];
  std::snprintf(text, sizeof(text), "%s.%02d.%s.%08lX", prefix.c_str(),
                static_cast<int>(GetDriveTypeA(root.c_str())), fileSystem,
                static_cast<unsigned long>(serial));
  call->Succeed();
  call->AddText(text);
}

// Only the first character of the argument counts, so "C:\dir" asks about "C:\". The call succeeds
// even for a drive that does not exist; the number then says so.
void GetVolumeType(SystemAreaCall* call) {
  std::string drive = call->Text(0);
  char root[4] = {drive.empty() ? '\0' : drive[0], ':', '\\', 0};
  // With an empty argument root would begin with a zero and read as an empty string, so ":\" is
  // passed on instead.
  const char* text = drive.empty() ? ":\\" : root;
  call->Succeed();
  call->AddUInt(GetDriveTypeA(text));
}

}  // namespace

// actualLength covers the whole structure, so the name has what lies beyond the two leading 32-bit
// fields: a length of 28 leaves 20 bytes, or 10 characters. The name ends at that bound or at its
// terminator, whichever comes first. A null answer, or one too short for a name, gives empty text.
std::string USBDriverKeyText(const BYTE* answer, ULONG actualLength) {
  constexpr size_t kNameOffset = offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, DriverKeyName);
  if (!answer || actualLength <= kNameOffset) return {};
  const auto* key = reinterpret_cast<const USB_NODE_CONNECTION_DRIVERKEY_NAME*>(answer);
  size_t chars = (actualLength - kNameOffset) / sizeof(wchar_t);
  std::string text;
  WStringToString(&text, std::wstring(key->DriverKeyName, wcsnlen(key->DriverKeyName, chars)));
  return text;
}

namespace {

// A string descriptor of the device on the port (language 0x409), as ANSI;
// false when it cannot be read.
bool ReadUSBString(HANDLE hub, ULONG port, UCHAR index, std::string* out) {
  // Request and answer share this buffer, and the descriptor follows the request header in it. The
  // 256 bytes cover the 255 asked for below, the most a descriptor's one-byte length can state.
  std::vector<BYTE> buffer(sizeof(USB_DESCRIPTOR_REQUEST) + 256, 0);
  auto* request = reinterpret_cast<USB_DESCRIPTOR_REQUEST*>(buffer.data());
  request->ConnectionIndex = port;
  // The high byte 3 asks for a string descriptor and the low byte says which one: index 2 gives
  // 0x302.
  request->SetupPacket.wValue = static_cast<USHORT>(0x300 | index);
  request->SetupPacket.wIndex = 0x409;
  request->SetupPacket.wLength = 255;
  DWORD bytes = 0;
  if (!DeviceIoControl(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, buffer.data(),
                       static_cast<DWORD>(buffer.size()), buffer.data(), static_cast<DWORD>(buffer.size()),
                       &bytes, nullptr) ||
      bytes < sizeof(USB_DESCRIPTOR_REQUEST) + 2) {
    return false;
  }
  const BYTE* descriptor = buffer.data() + sizeof(USB_DESCRIPTOR_REQUEST);
  // Takes the smaller of the length the descriptor states and the bytes that arrived, so a device
  // that overstates its length cannot cause a read past the answer.
  size_t length = std::min<size_t>(descriptor[0], bytes - sizeof(USB_DESCRIPTOR_REQUEST));
  if (length < 2 || descriptor[1] != 3) return false;
  // After the two header bytes come UTF-16 units without a terminator, so the count is passed
  // along: a length of 10 gives 4 characters.
  std::wstring wide(reinterpret_cast<const wchar_t*>(descriptor + 2), (length - 2) / 2);
  std::string text;
  WStringToString(&text, wide);
  *out = Bounded(text);
  return true;
}

// The instance id of the present "USB" device whose driver key is the one
// given, or empty.
std::string USBInstanceOfDriverKey(const std::string& driverKey) {
  // Devices on the USB bus belong to many setup classes, so the search covers all classes and is
  // narrowed by the enumerator name alone.
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return std::string();
  std::string found;
  SP_DEVINFO_DATA info = {};
  info.cbSize = sizeof(info);
  for (DWORD index = 0; found.empty() && SetupDiEnumDeviceInfo(set, index, &info); ++index) {
    if (Property(set, &info, SPDRP_DRIVER) == driverKey) found = InstanceId(info.DevInst);
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

// Finds the USB device with the instance id on the hub's ports and fills
// the record; true when it was matched and every string it names was read.
bool FindUSBDeviceOnHub(const std::string& instanceId, const std::string& hubPath, USBDeviceInfo* info) {
  // Other ids, such as those of disks, are turned away before a hub is opened, as the USB device
  // is the node that a hub port can name.
  if (_strnicmp(instanceId.c_str(), "USB\\", 4) != 0) return false;
  ScopedHandle hub(CreateFileA(hubPath.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr));
  if (!hub.IsValid()) return false;
  USB_NODE_INFORMATION node = {};
  DWORD bytes = 0;
  if (!DeviceIoControl(hub.get(), IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof(node), &node, sizeof(node),
                       &bytes, nullptr)) {
    return false;
  }
  ULONG ports = node.u.HubInformation.HubDescriptor.bNumberOfPorts;
  // Hub ports are numbered from 1, so the loop includes the last number.
  for (ULONG port = 1; port <= ports; ++port) {
    USB_NODE_CONNECTION_INFORMATION connection = {};
    connection.ConnectionIndex = port;
    if (!DeviceIoControl(hub.get(), IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, &connection, sizeof(connection),
                         &connection, sizeof(connection), &bytes, nullptr)) {
      continue;
    }
    USB_NODE_CONNECTION_DRIVERKEY_NAME sizeQuery = {};
    sizeQuery.ConnectionIndex = port;
    // Asked with just the fixed structure, the driver reports in ActualLength how long the full
    // answer is. A length no greater than that structure holds no useful name, and one above 65536
    // is refused before it sizes a buffer; in both cases the search goes on with the next port.
    if (!DeviceIoControl(hub.get(), IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, &sizeQuery, sizeof(sizeQuery),
                         &sizeQuery, sizeof(sizeQuery), &bytes, nullptr) ||
        sizeQuery.ActualLength <= sizeof(sizeQuery) || sizeQuery.ActualLength > 65536) {
      continue;
    }
    std::vector<BYTE> keyBuffer(sizeQuery.ActualLength + sizeof(wchar_t), 0);
    auto* key = reinterpret_cast<USB_NODE_CONNECTION_DRIVERKEY_NAME*>(keyBuffer.data());
    key->ConnectionIndex = port;
    if (!DeviceIoControl(hub.get(), IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, key, sizeQuery.ActualLength, key,
                         sizeQuery.ActualLength, &bytes, nullptr)) {
      continue;
    }
    std::string driverKey = USBDriverKeyText(keyBuffer.data(), sizeQuery.ActualLength);
    // The port gives a driver key, not an instance id. The key is therefore looked up among the
    // present USB devices, and the id found there decides the match, without regard to case.
    std::string portInstance = USBInstanceOfDriverKey(driverKey);
    if (portInstance.empty() || _stricmp(portInstance.c_str(), instanceId.c_str()) != 0) continue;

    std::vector<BYTE> buffer(sizeof(USB_DESCRIPTOR_REQUEST) + sizeof(USB_DEVICE_DESCRIPTOR), 0);
    auto* request = reinterpret_cast<USB_DESCRIPTOR_REQUEST*>(buffer.data());
    request->ConnectionIndex = port;
    // Descriptor type 1 in the high byte with index 0 asks for the device descriptor.
    request->SetupPacket.wValue = 0x100;
    request->SetupPacket.wLength = sizeof(USB_DEVICE_DESCRIPTOR);
    // From here on the port is known to be the right one, so a failure ends the search with false
    // instead of trying further ports.
    if (!DeviceIoControl(hub.get(), IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, buffer.data(),
                         static_cast<DWORD>(buffer.size()), buffer.data(), static_cast<DWORD>(buffer.size()), &bytes,
                         nullptr) ||
        bytes < buffer.size()) {
      return false;
    }
    USB_DEVICE_DESCRIPTOR d = {};
    memcpy(&d, buffer.data() + sizeof(USB_DESCRIPTOR_REQUEST), sizeof(USB_DEVICE_DESCRIPTOR));
    info->bcdUSB = d.bcdUSB;
    info->idVendor = d.idVendor;
    info->idProduct = d.idProduct;
    info->bcdDevice = d.bcdDevice;
    info->hubPath = hubPath;
    info->port = port;
    info->instanceId = instanceId;
    info->driverKey = driverKey;
    // Index 0 means that the device has no such string; the field stays empty and the match holds.
    // A string that is named but cannot be read fails the match with info already partly filled,
    // so callers must not use it after false.
    if (d.iSerialNumber && !ReadUSBString(hub.get(), port, d.iSerialNumber, &info->serialNumber)) return false;
    if (d.iManufacturer && !ReadUSBString(hub.get(), port, d.iManufacturer, &info->manufacturer)) return false;
    if (d.iProduct && !ReadUSBString(hub.get(), port, d.iProduct, &info->product)) return false;
    return true;
  }
  return false;
}

// The system's device tree: the configuration manager and the hubs.
bool SystemParent(void*, DWORD node, DWORD* parent) {
  DEVINST found = 0;
  if (CM_Get_Parent(&found, node, 0) != CR_SUCCESS) return false;
  *parent = found;
  return true;
}
std::string SystemInstanceId(void*, DWORD node) { return InstanceId(node); }
bool SystemFindOnHub(void*, const std::string& instanceId, const std::string& hubPath, USBDeviceInfo* info) {
  return FindUSBDeviceOnHub(instanceId, hubPath, info);
}

DeviceTreeHooks SystemTree() {
  DeviceTreeHooks hooks;
  hooks.parent = SystemParent;
  hooks.instanceId = SystemInstanceId;
  hooks.findOnHub = SystemFindOnHub;
  return hooks;
}
// The tree in use. ParentOf, FindDeviceOnUSBHub and GetUSBVolumeInfo go through it, while
// QueryDevices reads a node's own id and its parent's straight from the configuration manager.
DeviceTreeHooks g_tree = SystemTree();

// The parent of a node through the seam; false at the root.
bool ParentOf(DWORD node, DWORD* parent) { return g_tree.parent(g_tree.context, node, parent); }

// The USB device behind a drive: the disk with the drive's storage number,
// its parent (the device) and that one's parent (the hub).
void GetUSBVolumeInfo(SystemAreaCall* call) {
  std::string drive = call->Text(0);
  if (drive.empty()) return;
  char volume[8];
  // Gives \\.\E: for drive E. Without a closing backslash this names the volume itself and not its
  // root directory, which the storage query needs.
  std::snprintf(volume, sizeof(volume), "\\\\.\\%c:", drive[0]);
  LONG wanted = StorageDeviceNumber(volume);
  if (wanted < 0) return;
  const GUID& disks = kQueries[1].guid;
  HDEVINFO set = SetupDiGetClassDevsA(&disks, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return;
  DEVINST diskInstance = 0;
  bool found = false;
  // Ends at the first disk with the wanted number or at the end of the list; an interface that
  // cannot be read is passed over.
  for (DWORD index = 0; !found; ++index) {
    SP_DEVINFO_DATA info = {};
    std::string path;
    int at = DeviceInterfaceAt(set, disks, index, &path, &info);
    if (at < 0) break;
    if (at == 0) continue;
    if (StorageDeviceNumber(path) == wanted) {
      diskInstance = info.DevInst;
      found = true;
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  DWORD device = 0, hub = 0;
  // The climb here is exactly two steps, from disk to device to hub, without the second try one
  // level higher that FindDeviceOnUSBHub makes.
  if (!found || !ParentOf(diskInstance, &device) || !ParentOf(device, &hub)) return;
  USBDeviceInfo info;
  if (!g_tree.findOnHub(g_tree.context, g_tree.instanceId(g_tree.context, device),
                        USBHubPath(g_tree.instanceId(g_tree.context, hub)), &info)) {
    return;
  }
  // Reached only after a full match, so the page gets the whole set of values in this order or
  // none of them.
  call->Succeed();
  call->AddUInt(info.bcdUSB);
  call->AddUInt(info.idVendor);
  call->AddUInt(info.idProduct);
  call->AddUInt(info.bcdDevice);
  call->AddText(info.manufacturer);
  call->AddText(info.product);
  call->AddText(info.serialNumber);
  call->AddText(info.instanceId);
  call->AddText(info.hubPath + "\\" + std::to_string(info.port));
}

void FormatDrive(SystemAreaCall* call) {
  std::string drive = call->Text(0);
  int letter = drive.empty() ? 0 : toupper(static_cast<unsigned char>(drive[0]));
  if (letter < 'A' || letter > 'Z') return;
  // SetErrorMode returns the former mode, so it is set to 0 just to read it and then set again
  // with the added flag. The flag keeps the system's critical-error boxes away while the drive is
  // formatted; the former mode is back before either return.
  UINT mode = SetErrorMode(0);
  SetErrorMode(mode | SEM_FAILCRITICALERRORS);
  HWND top = VYNGetTopLevelWindow(call->ContainerWindow());
  // Drives are counted from 0, so E: is passed as 4.
  DWORD code = SHFormatDrive(top, static_cast<UINT>(letter - 'A'), SHFMT_ID_DEFAULT, 0);
  SetErrorMode(mode);
  // These codes are added as a number without Succeed, which lets the page tell a cancelled format
  // from a failed one.
  if (code == SHFMT_ERROR || code == SHFMT_CANCEL || code == SHFMT_NOFORMAT) {
    call->AddUInt(code);
    return;
  }
  call->Succeed();
}

// Answers through the status alone. Paths that are equal after reduction, without regard to case,
// set kStatusNoError; an empty or differing pair leaves the status as it was on entry.
void CompareDeviceInterface(SystemAreaCall* call) {
  call->answersList = false;
  std::string first = call->Text(0), second = call->Text(1);
  if (first.empty() || second.empty()) return;
  if (_stricmp(ReduceDeviceInterfacePath(first).c_str(), ReduceDeviceInterfacePath(second).c_str()) == 0) {
    call->status = kStatusNoError;
  }
}

// The rows from 22000 on join a name and a function that must have the same index, Query<n> with
// kQueries[n]; a mismatch would compile and answer for the wrong class.
const SystemAreaMember kSystemDevicesMembers[] = {
    {1015, L"VYNCCGetVolumeID", 2, 2, GetVolumeId},
    {1016, L"VYNGetVolumeType", 1, 1, GetVolumeType},
    {1028, L"VYNGetUSBVolumeInfo", 2, 2, GetUSBVolumeInfo},
    {1029, L"VYNFormatDrive", 1, 1, FormatDrive},
    {21153, L"VYNCompareDeviceInterface", 2, 2, CompareDeviceInterface},
    {22000, kQueries[0].name, 1, 1, Query<0>},
    {22001, kQueries[1].name, 1, 1, Query<1>},
    {22002, kQueries[2].name, 1, 1, Query<2>},
    {22003, kQueries[3].name, 1, 1, Query<3>},
    {22004, kQueries[4].name, 1, 1, Query<4>},
    {22005, kQueries[5].name, 1, 1, Query<5>},
    {22006, kQueries[6].name, 1, 1, Query<6>},
    {22007, kQueries[7].name, 1, 1, Query<7>},
    {22008, kQueries[8].name, 1, 1, Query<8>},
    {22009, kQueries[9].name, 1, 1, Query<9>},
    {22010, kQueries[10].name, 1, 1, Query<10>},
    {22011, kQueries[11].name, 1, 1, Query<11>},
};

}  // namespace

// Exchanges the tree as a whole. A set that lacks one of the three functions is not mixed with the
// system's own but brings the system tree back, so hooks with null functions serve as a reset. The
// former hooks are returned for the caller to restore.
DeviceTreeHooks SetDeviceTreeHooks(const DeviceTreeHooks& hooks) {
  DeviceTreeHooks previous = g_tree;
  g_tree = hooks.parent && hooks.instanceId && hooks.findOnHub ? hooks : SystemTree();
  return previous;
}

// Turns an instance id into a device path that can be opened: the backslashes become # and the
// interface class of USB hubs is added. USB\ROOT_HUB30\4 becomes \\.\USB#ROOT_HUB30#4# followed by
// the class in braces.
std::string USBHubPath(const std::string& hubInstanceId) {
  std::string id = hubInstanceId;
  for (char& c : id) {
    if (c == '\\') c = '#';
  }
  return "\\\\.\\" + id + "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
}

bool FindDeviceOnUSBHub(DWORD node, USBDeviceInfo* info) {
  // The parent as the USB device with the grandparent as its hub, then one
  // level up: the grandparent with the great-grandparent.
  DWORD parent = 0, grandparent = 0, greatGrandparent = 0;
  // A node needs at least two ancestors, since the nearest pair that can match is the parent as
  // device and the grandparent as hub.
  if (!ParentOf(node, &parent) || !ParentOf(parent, &grandparent)) return false;
  const std::string parentId = g_tree.instanceId(g_tree.context, parent);
  const std::string grandparentId = g_tree.instanceId(g_tree.context, grandparent);
  *info = USBDeviceInfo();
  // The second try serves devices with a node in between, such as one function of a composite
  // device, where the parent is that function and the grandparent is the device on the port. The
  // record is cleared before each try, so nothing of a failed one remains.
  if (g_tree.findOnHub(g_tree.context, parentId, USBHubPath(grandparentId), info)) return true;
  if (!ParentOf(grandparent, &greatGrandparent)) return false;
  *info = USBDeviceInfo();
  return g_tree.findOnHub(g_tree.context, grandparentId,
                          USBHubPath(g_tree.instanceId(g_tree.context, greatGrandparent)), info);
}

std::string ReduceDeviceInterfacePath(const std::string& path) {
  std::vector<char> buffer(path.begin(), path.end());
  // The text is cut in place below, so it is copied to a writable buffer, and the added zero bytes
  // end it for the string calls.
  buffer.resize(path.size() + 4, '\0');
  char* text = buffer.data();
  char* hash = strchr(text, '#');
  if (hash && strchr(hash, '\\')) *strrchr(text, '\\') = '\0';
  StrExtractParameter(text, "#{", nullptr, 0, nullptr, "^}", kParamCut | kParamSeparators, nullptr);
  return text;
}

HRESULT SystemDeviceAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemDevicesMembers, sizeof(kSystemDevicesMembers) / sizeof(kSystemDevicesMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
