// Plug-in libraries: a mingw-built test plug-in is loaded, called and
// unloaded through the system area.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "runtime/scoped_handle.h"
#include "script/area_system_plugins.h"
#include "script/class_test_util.h"

namespace {

// The buffer holds 32768 characters, the most a Windows environment variable takes with its
// terminator, so a long PATH is compared whole. An unset PATH reads as empty.
std::wstring EnvPath() {
  wchar_t path[32768] = {};
  GetEnvironmentVariableW(L"PATH", path, 32768);
  return path;
}

// Binds the shared fixture to the plug-in family alone. The test library has to lie in the folder
// of the test program, as SetUp builds its full path from there.
class PluginTest : public SystemAreaFixture<SystemPluginAreaDispatch> {
 protected:
  void SetUp() override {
    SystemAreaFixture::SetUp();
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    plugin_ = exe;
    // The +1 keeps the backslash: C:\t\tests.exe gives C:\t\test_plugin.dll.
    plugin_ = plugin_.substr(0, plugin_.rfind(L'\\') + 1) + L"test_plugin.dll";
  }
  std::vector<Var> Call(DISPID member, std::initializer_list<Var> args) { return List(member, args); }
  std::wstring plugin_;
};

// Follows one plug-in through load, call and unload with the same handle. Element 0 of an answer
// is the status, element 1 the handle or the function's result.
TEST_F(PluginTest, PluginReceivesItsCallRecordAndArgumentsAndPathStays) {
  std::wstring before = EnvPath();
  std::vector<Var> loaded = Call(60000, {Var::Str(plugin_.c_str()), Var::Int(0)});
  ASSERT_EQ(2u, loaded.size());
  ASSERT_EQ(0, loaded[0].AsInt());
  Var handle = loaded[1];
  EXPECT_EQ(before, EnvPath());

  std::vector<Var> echo = Call(60002, {handle, Var::Str(L"Echo"), Var::Str(L"a"), Var::Int(5)});
  ASSERT_EQ(2u, echo.size());
  EXPECT_EQ(0, echo[0].AsInt());
  // The first field is the argument count with the call record included: 3 here, 1 for the bare
  // call below. The 19 is VT_UI4, the record's type.
  EXPECT_EQ(L"3;800;1;0;19;a;5", echo[1].AsText()) << "(call record as VT_UI4, a, 5)";
  std::vector<Var> bare = Call(60002, {handle, Var::Str(L"Echo")});
  EXPECT_EQ(L"1;800;1;0;19", bare[1].AsText());
  EXPECT_EQ(before, Call(60002, {handle, Var::Str(L"Path")})[1].AsText());

  std::vector<Var> unknown = Call(60002, {handle, Var::Str(L"Nope")});
  ASSERT_EQ(1u, unknown.size());
  EXPECT_EQ(2, unknown[0].AsInt());
  EXPECT_EQ(2, Call(60002, {handle})[0].AsInt()) << "a short call is no count error";
  EXPECT_EQ(2, Call(60002, {Var::Int(1), Var::Str(L"Echo")})[0].AsInt());

  // Cleared first, so that finding the variable after the unload proves this unload ran the
  // plug-in's uninitialisation.
  SetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", nullptr);
  Var status;
  ASSERT_EQ(S_OK, InvokeNumber(object_, 60001, DISPATCH_METHOD, {handle, Var::Int(0)}, &status));
  EXPECT_EQ(VT_I4, status.Type());
  EXPECT_EQ(0, status.AsInt());
  // With no buffer the call returns the size needed, terminator included, and 0 for a missing
  // variable.
  EXPECT_NE(0u, GetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", nullptr, 0));
  ASSERT_EQ(S_OK, InvokeNumber(object_, 60001, DISPATCH_METHOD, {handle, Var::Int(0)}, &status));
  EXPECT_EQ(2, status.AsInt()) << "already closed";
  EXPECT_EQ(2, Call(60002, {handle, Var::Str(L"Echo")})[0].AsInt());
}

// A page that unloads a plug-in while another thread's call into it is
// still looking its name up has it freed only once that call is over.
TEST_F(PluginTest, AnUnloadDuringANameLookupWaitsForTheCall) {
  std::vector<Var> loaded = Call(60000, {Var::Str(plugin_.c_str()), Var::Int(0)});
  ASSERT_EQ(2u, loaded.size());
  Var handle = loaded[1];
  // Both events are manual-reset and exist before the thread starts, so neither side can miss a
  // signal set early.
  ScopedHandle entered(CreateEventA(nullptr, TRUE, FALSE, "VYNCCTestPluginLookup"));
  ScopedHandle goOn(CreateEventA(nullptr, TRUE, FALSE, "VYNCCTestPluginGoOn"));
  ASSERT_TRUE(entered && goOn);
  SetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", nullptr);
  std::vector<Var> answer;
  std::thread caller([&] {
    // COM is entered per thread, so the calling thread needs its own pair of calls.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    answer = Call(60002, {handle, Var::Str(L"Block"), Var::Str(L"x")});
    CoUninitialize();
  });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered.get(), 30000));
  Var status;
  // The unload answers 0 without waiting for the blocked call; only the freeing is put off.
  EXPECT_EQ(S_OK, InvokeNumber(object_, 60001, DISPATCH_METHOD, {handle, Var::Int(0)}, &status));
  EXPECT_EQ(0, status.AsInt());
  EXPECT_EQ(0u, GetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", nullptr, 0))
      << "not freed while its name lookup runs";
  SetEvent(goOn.get());
  // The join also makes it valid to read answer, which the other thread writes.
  caller.join();
  ASSERT_EQ(2u, answer.size());
  EXPECT_EQ(L"2;800;1;0;19;x", answer[1].AsText());
  EXPECT_NE(0u, GetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", nullptr, 0)) << "freed by the call's end";
  EXPECT_EQ(2, Call(60002, {handle, Var::Str(L"Echo")})[0].AsInt());
}

TEST_F(PluginTest, RefusedMissingAndRelativePluginsAreNotLoaded) {
  std::wstring before = EnvPath();
  SetEnvironmentVariableA("VYNCC_TEST_PLUGIN_REFUSE", "1");
  std::vector<Var> refused = Call(60000, {Var::Str(plugin_.c_str()), Var::Int(0)});
  // Removed before the first assertion, so a failure here cannot leave the refusal set for later
  // tests.
  SetEnvironmentVariableA("VYNCC_TEST_PLUGIN_REFUSE", nullptr);
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(2, refused[0].AsInt());
  EXPECT_EQ(2, Call(60000, {Var::Str(L"C:\\no\\such\\plugin.dll"), Var::Int(0)})[0].AsInt());
  EXPECT_EQ(2, Call(60000, {Var::Str(L"test_plugin.dll"), Var::Int(0)})[0].AsInt())
      << "a bare name is not searched for";
  EXPECT_EQ(before, EnvPath());
  Var out;
  // A missing argument to the load fails the dispatch itself, whereas a short call of 60002
  // answers status 2.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 60000, DISPATCH_METHOD, {Var::Str(plugin_.c_str())}, &out));
}

}  // namespace
