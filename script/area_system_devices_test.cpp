// System area volumes and devices.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
