// System service objects: a test service is installed, started, asked over
// its pipe, checked with the system's own service tool, stopped and removed.
#include <gtest/gtest.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "runtime/system_helpers.h"
#include "script/class_system_service.h"
#include "script/class_test_util.h"

namespace {

// Tests the derivation of names from a path and then the service object itself against the
// system's service manager. The fixture makes a class object; the tests construct service objects
// from it and drive them by member name through Call and Prop, reading the result objects those
// calls return. The tests share one fixed service name, so each relies on the TearDown before it
// and they cannot run side by side. Two of them plant a service of that name with another binary
// and check through the Windows API that it survives.
TEST(ServiceNames, DisplayAndServiceNamesComeFromTheFileName) {
  // In the second row both folder and file name hold dots: only the last path part counts and only
  // its last dot starts the extension, so "tool.v2.exe" gives "tool.v2". The third row has neither
  // folder nor extension and stays whole.
  struct Case {
    const char* path;
    const char* display;
    const char* service;
  } cases[] = {
      {"C:\\Program Files\\svc host.exe", "svc host", "svc_host"},
      {"C:\\a.b\\tool.v2.exe", "tool.v2", "tool.v2"},
      {"plain", "plain", "plain"},
  };
  for (const Case& c : cases) {
    std::string display, service;
    ServiceNamesOfPath(c.path, &display, &service);
    EXPECT_EQ(c.display, display);
    EXPECT_EQ(c.service, service);
  }
}

// The quoted binary of another program (the system's command shell).
std::string OtherProgramsBinary() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  // The quotes are part of the stored command line, and a test later compares the service's binary
  // path with this exact string.
  return std::string("\"") + folder + "\\cmd.exe\"";
}

// Installs a service of the test service's name that runs another program.
bool InstallOtherProgramsService(const std::string& binary) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
  if (!manager) return false;
  // Demand start only registers the service; nothing runs. If the name is already taken the call
  // gives null and the helper answers false.
  SC_HANDLE made = CreateServiceA(manager, "vyncc_test_service", "vyncc_test_service", SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                  binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  // Closing the handle does not delete the service, which stays registered until it is removed by
  // name. After this the handle is only compared with null.
  if (made) CloseServiceHandle(made);
  CloseServiceHandle(manager);
  return made != nullptr;
}

// Provides the class object and the path of the service program, expected beside the test program.
// Installing is left to each test, which starts from a name without a service.
class SystemServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    classObject_ = CVYNDispatchEx::Create(L"VYNSystemService", nullptr, VYNSystemServiceGetDispID,
                                          SystemServiceObjectDispatch, 0);
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    path_ = exe;
    // Keeps the folder with its last backslash: "C:\out\tests.exe" becomes
    // "C:\out\vyncc_test_service.exe". Without a backslash npos + 1 wraps to 0 and the bare file
    // name remains.
    path_ = path_.substr(0, path_.rfind(L'\\') + 1) + L"vyncc_test_service.exe";
  }
  void TearDown() override {
    // Stopping comes first because Windows only marks a running service for deletion and keeps its
    // name until it ends. The results are ignored, as a test may have removed the service already.
    StopSystemService("vyncc_test_service");
    UninstallSystemService("vyncc_test_service");
    // The object must go before COM is shut down for this thread.
    classObject_->Release();
    CoUninitialize();
  }
  CVYNDispatchEx* classObject_ = nullptr;
  std::wstring path_;
};

// Takes one service through its whole life; each step needs the one before it, so the order cannot
// change.
TEST_F(SystemServiceTest, InstallsStartsAnswersAndRemovesAService) {
  Var service;
  ASSERT_EQ(S_OK, Construct(classObject_, {Var::Str(path_.c_str()), Var::Int(0)}, &service));
  // A borrowed pointer, valid only while `service` holds the object.
  IDispatchEx* s = service.AsObject();
  ASSERT_TRUE(s);
  EXPECT_TRUE(Succeeded(Call(s, L"Uninstall"))) << "not installed: succeeds at once";
  EXPECT_EQ(104, Prop(Call(s, L"Invoke", {Var::Str(L"status"), Var::Str(L"")}), L"ErrorCode").AsInt());

  Var installed = Call(s, L"Install");
  ASSERT_TRUE(Succeeded(installed)) << Prop(installed, L"ErrorCode").AsInt();
  ASSERT_TRUE(Succeeded(Call(s, L"Start")));
  Var info = Call(s, L"QueryInfo");
  EXPECT_TRUE(Succeeded(info));
  EXPECT_EQ(L"Running", Prop(info, L"State").AsText());

  std::string output;
  // Asks from outside the object, so a state that QueryInfo reported wrongly would show up here.
  ASSERT_TRUE(host_tools::RunHostShell("wine sc query vyncc_test_service 2>/dev/null", &output));
  EXPECT_NE(std::string::npos, output.find("RUNNING")) << output;

  // The data has a comma of its own, so the "code,data" answer must be split at its first comma
  // only.
  Var answer = Call(s, L"Invoke", {Var::Str(L"status"), Var::Str(L"now")});
  EXPECT_TRUE(Succeeded(answer));
  EXPECT_EQ(L"ready:status, now", Prop(answer, L"Data").AsText());
  // A failed command gives two separate codes, and Data is empty by type, not an empty string.
  Var failed = Call(s, L"Invoke", {Var::Str(L"fail"), Var::Str(L"x"), Var::Int(1)});
  EXPECT_EQ(5, Prop(failed, L"ErrorCode").AsInt());
  EXPECT_EQ(7, Prop(failed, L"SystemErrorCode").AsInt());
  EXPECT_EQ(VT_EMPTY, Prop(failed, L"Data").Type());

  EXPECT_TRUE(Succeeded(Call(s, L"Stop")));
  std::wstring state;
  // Stop may succeed before the service has reached its final state, so the state is polled up to
  // 50 times at 100 ms, about five seconds.
  for (int i = 0; i < 50 && state != L"Stopped"; ++i) {
    Sleep(100);
    state = Prop(Call(s, L"QueryInfo"), L"State").AsText();
  }
  EXPECT_EQ(L"Stopped", state);
  EXPECT_TRUE(Succeeded(Call(s, L"Uninstall")));

  Var out;
  // Misuse comes back as a failing HRESULT, while service errors arrive inside a result object.
  // The constructor needs both path and number.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(s, L"Start", DISPATCH_METHOD, {Var::Int(1)}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(s, L"Invoke", DISPATCH_METHOD, {Var::Int(1)}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(s, L"Start", DISPATCH_PROPERTYGET, {}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Construct(classObject_, {Var::Str(path_.c_str())}, &out));

  // Outside the NT family there are no services: the construction answers a failed result.
  OSVERSIONINFOA older = {};
  older.dwOSVersionInfoSize = sizeof(older);
  older.dwMajorVersion = 4;
  older.dwMinorVersion = 10;
  older.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  SetSystemVersionForTests(&older);
  Var refused;
  EXPECT_EQ(S_OK, Construct(classObject_, {Var::Str(path_.c_str()), Var::Int(0)}, &refused));
  // Reset directly after the one construction, with no ASSERT between, so the substitute version
  // cannot leak into later tests.
  SetSystemVersionForTests(nullptr);
  EXPECT_FALSE(Succeeded(refused));
  // A plain result object (not a service object): Error set, the general
  // failure code, no system error and no description.
  EXPECT_NE(0, Prop(refused, L"Error").AsInt());
  EXPECT_EQ(2, Prop(refused, L"ErrorCode").AsInt());
  EXPECT_EQ(-1, Prop(refused, L"SystemErrorCode").AsInt());
  EXPECT_EQ(L"", Prop(refused, L"ErrorDescription").AsText());
  ASSERT_NE(nullptr, refused.AsObject());
  EXPECT_NE(S_OK, InvokeName(refused.AsObject(), L"Install", DISPATCH_METHOD, {}, &out));
}

// A service of the same name that runs another program is not this object's to replace: Install fails
// with the system's "exists" and the other service keeps its binary.
TEST_F(SystemServiceTest, InstallLeavesAnotherProgramsServiceOfTheSameName) {
  const std::string binary = OtherProgramsBinary();
  ASSERT_TRUE(InstallOtherProgramsService(binary));
  Var service;
  ASSERT_EQ(S_OK, Construct(classObject_, {Var::Str(path_.c_str()), Var::Int(0)}, &service));
  Var installed = Call(service.AsObject(), L"Install");
  EXPECT_FALSE(Succeeded(installed));
  EXPECT_EQ(ERROR_SERVICE_EXISTS, static_cast<DWORD>(Prop(installed, L"ErrorCode").AsInt()));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_TRUE(manager);
  SC_HANDLE kept = OpenServiceA(manager, "vyncc_test_service", SERVICE_QUERY_CONFIG);
  ASSERT_TRUE(kept) << "the other program's service is still there";
  // Larger than the structure, because the strings its pointers refer to are written into the same
  // buffer.
  char buffer[8192] = {};
  DWORD needed = 0;
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer);
  ASSERT_TRUE(QueryServiceConfigA(kept, config, sizeof(buffer), &needed));
  EXPECT_EQ(binary, config->lpBinaryPathName);
  CloseServiceHandle(kept);
  CloseServiceHandle(manager);
}

// Uninstall leaves another program's service of the same name as well; Start
// of a service that is not there reports the system's own reason.
TEST_F(SystemServiceTest, UninstallLeavesAnotherProgramsServiceAndStartTellsWhyItFailed) {
  Var service;
  ASSERT_EQ(S_OK, Construct(classObject_, {Var::Str(path_.c_str()), Var::Int(0)}, &service));
  // Runs while no service has the name; the other program's service is planted only afterwards.
  Var started = Call(service.AsObject(), L"Start");
  EXPECT_FALSE(Succeeded(started));
  EXPECT_EQ(ERROR_SERVICE_DOES_NOT_EXIST, static_cast<DWORD>(Prop(started, L"SystemErrorCode").AsInt()));

  ASSERT_TRUE(InstallOtherProgramsService(OtherProgramsBinary()));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_TRUE(manager);
  Var removed = Call(service.AsObject(), L"Uninstall");
  EXPECT_FALSE(Succeeded(removed));
  // Tells a refusal apart from "not installed", which Uninstall counts as success.
  EXPECT_EQ(ERROR_ACCESS_DENIED, static_cast<DWORD>(Prop(removed, L"SystemErrorCode").AsInt()));
  SC_HANDLE kept = OpenServiceA(manager, "vyncc_test_service", SERVICE_QUERY_CONFIG);
  // EXPECT rather than ASSERT, so a failure still reaches the lines that close the handles.
  EXPECT_TRUE(kept) << "the other program's service is still there";
  if (kept) CloseServiceHandle(kept);
  CloseServiceHandle(manager);
}

}  // namespace
