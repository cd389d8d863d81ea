// System area volumes and devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/area_system_devices.h"
#include "script/class_test_util.h"

namespace {

class SystemDeviceTest : public SystemAreaFixture<SystemDeviceAreaDispatch> {};

TEST_F(SystemDeviceTest, VolumesAndDriveChecks) {
  std::vector<Var> type = List(1016, {Var::Str(L"c")});
  ASSERT_EQ(2u, type.size());
  EXPECT_EQ(static_cast<LONG>(GetDriveTypeA("c:\\")), type[1].AsInt());
  std::vector<Var> id = List(1015, {Var::Str(L"P"), Var::Str(L"C:\\")});
  ASSERT_EQ(2u, id.size());
  char expectedHead[16];
  std::snprintf(expectedHead, sizeof(expectedHead), "P.%02d.", static_cast<int>(GetDriveTypeA("C:\\")));
  std::wstring text = id[1].AsText();
  EXPECT_EQ(0u, text.find(std::wstring(expectedHead, expectedHead + strlen(expectedHead))));
  EXPECT_EQ(2, List(1015, {Var::Str(L"P"), Var::Str(L"Q:\\nothing\\")})[0].AsInt());
  // The drives here are no USB devices: the hub search answers [2].
  for (const wchar_t* drive : {L"C", L"Z:\\", L"", L"Q"}) {
    EXPECT_EQ(2, List(1028, {Var::Str(drive), Var::Int(0)})[0].AsInt()) << drive;
  }
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1028, DISPATCH_METHOD, {Var::Str(L"C")}, &out));
  std::vector<Var> format = List(1029, {Var::Str(L"1")});
  ASSERT_EQ(1u, format.size()) << "no dialog for a non-letter";
  EXPECT_EQ(2, format[0].AsInt());
}

TEST_F(SystemDeviceTest, InterfacePathsOfOneDeviceCompareEqual) {
  EXPECT_EQ("\\\\?\\usb#vid_1234&pid_0001#123",
            ReduceDeviceInterfacePath("\\\\?\\usb#vid_1234&pid_0001#123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
  EXPECT_EQ(0, Raw(21153, {Var::Str(L"\\\\?\\USB#VID_1234&PID_0001#123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"),
                           Var::Str(L"\\\\?\\usb#vid_1234&pid_0001#123#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}")})
                   .AsInt());
  EXPECT_EQ(2, Raw(21153, {Var::Str(L"\\\\?\\usb#a#1#{x}"), Var::Str(L"\\\\?\\usb#b#1#{x}")}).AsInt());
  EXPECT_EQ(2, Raw(21153, {Var::Str(L""), Var::Str(L"")}).AsInt());
}

TEST_F(SystemDeviceTest, DeviceQueriesListPresentInterfacesOrAnswerNotFound) {
  for (DISPID member = 22000; member <= 22011; ++member) {
    std::vector<Var> records = List(member, {Var::Int(0)});
    ASSERT_FALSE(records.empty()) << member;
    LONG status = records[0].AsInt();
    EXPECT_TRUE(status == 0 || status == 104) << member;
    if (status == 104) {
      EXPECT_EQ(1u, records.size()) << member;
    } else {
      ASSERT_GE(records.size(), 2u) << member;
      EXPECT_EQ(0u, records[1].AsText().find(L"0, ")) << member;
    }
  }
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 22001, DISPATCH_METHOD, {}, &out));
}

// A device tree of the test's own: nodes 10 (a disk) and 11 (a volume) below a USB stick (20) on a root
// hub (30); the volume has a storage node (21) between it and the stick. Any other node of the system
// hangs below the stick too, so the queries find every device of theirs on the hub. The hub answers for
// the stick on port 3.
const char kStick[] = "USB\\VID_0781&PID_5567\\4C530001";
const char kHub[] = "USB\\ROOT_HUB20\\4&2A1C3E5&0";
int g_hubAsks = 0;
bool FakeParent(void*, DWORD node, DWORD* parent) {
  switch (node) {
    case 30: return false;
    case 20: *parent = 30; return true;
    case 21: *parent = 20; return true;
    case 11: *parent = 21; return true;
    case 99: return false;  // a node of no USB device
    default: *parent = node == 10 ? 20 : 20; return true;
  }
}
std::string FakeInstanceId(void*, DWORD node) {
  switch (node) {
    case 30: return kHub;
    case 20: return kStick;
    case 21: return "STORAGE\\VOLUME\\1&30A96598&0&SIGNATURE1";
    default: return "SCSI\\DISK&VEN_X\\" + std::to_string(node);
  }
}
bool FakeHub(void*, const std::string& instanceId, const std::string& hubPath, USBDeviceInfo* info) {
  ++g_hubAsks;
  if (instanceId != kStick || hubPath != USBHubPath(kHub)) return false;
  info->idVendor = 0x0781;
  info->idProduct = 0x5567;
  info->hubPath = hubPath;
  info->port = 3;
  info->instanceId = instanceId;
  info->product = "Cruzer Blade";
  info->manufacturer = "SanDisk";
  info->serialNumber = "4C530001";
  return true;
}

class DeviceTreeTest : public SystemDeviceTest {
 protected:
  void SetUp() override {
    SystemDeviceTest::SetUp();
    DeviceTreeHooks hooks;
    hooks.parent = FakeParent;
    hooks.instanceId = FakeInstanceId;
    hooks.findOnHub = FakeHub;
    previous_ = SetDeviceTreeHooks(hooks);
  }
  void TearDown() override {
    SetDeviceTreeHooks(previous_);
    SystemDeviceTest::TearDown();
  }
  DeviceTreeHooks previous_;
};

// A hub's driver key answer is UTF-16; the key compared with the device
// registry's is its system code page text, not its characters cut to bytes.
TEST(USBDriverKey, TheHubsAnswerIsConvertedToTheSystemCodePage) {
  const struct {
    const wchar_t* key;
  } cases[] = {{L"{36fc9e60-c465-11cf-8056-444553540000}\\0007"}, {L"Ger\u00e4t\\0001"},
               {L"\u0100\u20ac\\0002"}, {L""}};
  for (const auto& c : cases) {
    size_t chars = wcslen(c.key);
    // ConnectionIndex and ActualLength, then the name and its terminator.
    std::vector<BYTE> answer(2 * sizeof(ULONG) + (chars + 1) * sizeof(wchar_t), 0);
    memcpy(answer.data() + 2 * sizeof(ULONG), c.key, chars * sizeof(wchar_t));
    ULONG length = static_cast<ULONG>(answer.size());
    char expected[128] = {};
    WideCharToMultiByte(CP_ACP, 0, c.key, -1, expected, sizeof(expected), nullptr, nullptr);
    std::string text = USBDriverKeyText(answer.data(), length);
    EXPECT_EQ(std::string(expected), text);
    EXPECT_EQ(strlen(expected), text.size());
  }
  const BYTE shortAnswer[8] = {};
  EXPECT_EQ("", USBDriverKeyText(shortAnswer, sizeof(shortAnswer)));
  EXPECT_EQ("", USBDriverKeyText(nullptr, 100));
}

TEST_F(DeviceTreeTest, TheHubSearchTriesTheParentThenTheGrandparent) {
  EXPECT_EQ("\\\\.\\USB#ROOT_HUB20#4&2A1C3E5&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}", USBHubPath(kHub));
  struct Case {
    DWORD node;
    bool found;
    int asks;  // hubs asked
  } cases[] = {{10, true, 1}, {11, true, 2}, {20, false, 0}, {99, false, 0}};
  for (const Case& c : cases) {
    g_hubAsks = 0;
    USBDeviceInfo info;
    EXPECT_EQ(c.found, FindDeviceOnUSBHub(c.node, &info)) << c.node;
    EXPECT_EQ(c.asks, g_hubAsks) << c.node;
    if (c.found) {
      EXPECT_EQ(3u, info.port) << c.node;
      EXPECT_EQ(USBHubPath(kHub), info.hubPath) << c.node;
      EXPECT_EQ("Cruzer Blade", info.product) << c.node;
    }
  }
}

// HID, disk and volume records of devices on a hub carry the hub path and port and the device's own
// strings; other classes keep the registry's. Some record is always examined: every node of the
// system's HID devices hangs below the stick.
TEST_F(DeviceTreeTest, RecordsOfDevicesOnAHubCarryTheHubPortAndStrings) {
  const std::string hub = USBHubPath(kHub);
  const std::wstring hubPort = L"\"" + std::wstring(hub.begin(), hub.end()) + L"\\3\"";
  size_t examined = 0;
  for (DISPID member : {22000, 22001, 22006, 22002, 22011}) {
    std::vector<Var> records = List(member, {Var::Int(0)});
    if (records.empty() || records[0].AsInt() != 0) continue;
    const bool searched = member == 22000 || member == 22001 || member == 22006;
    for (size_t i = 1; i < records.size(); ++i) {
      ++examined;
      const std::wstring record = records[i].AsText();
      EXPECT_EQ(searched, record.find(hubPort) != std::wstring::npos) << member << ": " << record;
      EXPECT_EQ(searched, record.find(L"\"Cruzer Blade\", \"SanDisk\", \"4C530001\"") != std::wstring::npos)
          << member << ": " << record;
    }
  }
  EXPECT_GT(examined, 0u) << "the system's HID devices hang below the test's stick";
}

}  // namespace
