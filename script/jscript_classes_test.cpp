// Page script on the platform's JScript engine drives the script classes and
// the system area families, and a disabled benchmark prints member calls
// per second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "runtime/host_tool_test_util.h"
#include "script/area_system_families.h"
#include "script/class_global.h"
#include "script/class_inifile.h"
#include "script/class_list.h"
#include "script/class_regkey.h"
#include "script/class_sqlite.h"
#include "script/class_thread.h"
#include "script/class_test_util.h"
#include "script/jscript_test_host.h"
#include "script/script_classes.h"
#include "ui/process_state.h"
#include "ui/window_test_support.h"

namespace {

// Runs script on the platform's JScript engine against the native script classes and checks the
// answers as text. Each test gets a fresh engine that knows "external", for the system area, and
// one named object per class for script to call new on. Tests mostly run statements first, then
// evaluate expressions over the globals those left behind. COM must be up before the engine is
// made and stay up until it is released, so teardown closes the host before uninitializing.
class JScriptClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    // A failure here skips the test body but still runs TearDown, which is why external_ is
    // checked for null there.
    ASSERT_TRUE(host_.Open()) << "no JScript engine: 0x" << std::hex << host_.OpenStatus();
    external_ = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver,
                                       SystemAreaFamiliesDispatch, kDispNamed | kDispNoAmbient);
    host_.AddItem(L"external", external_);
    struct Row {
      const wchar_t* name;
      DispatchExNameResolver resolver;
      DispatchExCallback callback;
    } rows[] = {
        {L"VYNList", VYNListGetDispID, ListObjectDispatch},
        {L"VYNBinaryList", VYNListGetDispID, ListObjectDispatch},
        {L"VYNSQLite", VYNSQLiteGetDispID, SQLiteObjectDispatch},
        {L"VYNINIFile", VYNINIFileGetDispID, INIFileObjectDispatch},
        {L"VYNRegKey", VYNRegKeyGetDispID, RegKeyObjectDispatch},
        {L"VYNCCGlobal", VYNCCGlobalGetDispID, CCGlobalObjectDispatch},
        {L"VYNThread", VYNThreadGetDispID, ThreadObjectDispatch},
    };
    for (const Row& row : rows) {
      CVYNDispatchEx* object = CVYNDispatchEx::Create(row.name, nullptr, row.resolver,
                                                      row.callback, 0);
      host_.AddItem(row.name, object);
      // AddItem took its own reference, which the host's Close gives back; this drops the one from
      // Create.
      object->Release();
    }
  }
  void TearDown() override {
    host_.Close();
    if (external_) external_->Release();
    CoUninitialize();
  }
  JScriptHost host_;
  CVYNDispatchEx* external_ = nullptr;
};

TEST_F(JScriptClassesTest, ListsAndGlobalsFromPageScript) {
  ASSERT_TRUE(host_.Run(
      L"var list = new VYNList();"
      L"var added = list.AddLast(1, 'x');"
      L"var id = added.Id;"
      L"var sorted = new VYNBinaryList();"
      L"sorted.AddToken('b', 2); sorted.AddToken('a', 1);"
      L"var g = new VYNCCGlobal(); g.fromScript = 'shared';"))
      << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"added.Success"));
  EXPECT_EQ(L"x", host_.Text(L"list.Get(id).Param2"));
  EXPECT_EQ(L"1", host_.Text(L"list.Length"));
  // 'b' went in first, yet index 0 is 'a': the binary list orders by token.
  EXPECT_EQ(L"a", host_.Text(L"sorted.Get(0).Token"));
  // A second object reads what was set through g, so the values belong to the class and not to one
  // instance.
  EXPECT_EQ(L"shared", host_.Text(L"new VYNCCGlobal().fromScript"));
}

TEST_F(JScriptClassesTest, SQLiteAndIniFilesFromPageScript) {
  std::string db = host_tools::TempFilePath("jsdb");
  std::string ini = host_tools::TempFilePath("jsini");
  std::wstring wdb(db.begin(), db.end()), wini(ini.begin(), ini.end());
  // The paths are pasted into script string literals, where a backslash would start an escape;
  // Windows file calls take forward slashes too.
  for (wchar_t& c : wdb) if (c == L'\\') c = L'/';
  for (wchar_t& c : wini) if (c == L'\\') c = L'/';
  ASSERT_TRUE(host_.Run(
      L"var db = new VYNSQLite(); var opened = db.Create('" + wdb + L"');"
      L"db.Execute(\"CREATE TABLE t(v TEXT)\");"
      L"db.Execute('INSERT INTO t VALUES(?)', \"it's \\u00e9\");"
      L"var rows = db.Execute('SELECT v FROM t').Data.All();"
      L"var ini = new VYNINIFile('" + wini + L"', 2);"
      L"ini.Set('Main', 'Key', 'Valor');"))
      << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"opened.Success"));
  // Data is a SAFEARRAY, which JScript can index only after VBArray converts it; each row carries
  // its columns as properties, here v.
  EXPECT_EQ(L"it's \u00e9", host_.Text(L"new VBArray(rows.Data).toArray()[0].v"));
  // Stored as 'Main' and 'Key', read in lower case: the lookup ignores case.
  EXPECT_EQ(L"Valor", host_.Text(L"ini.Get('main', 'key', '').Value"));
  // Closed first, because Windows does not delete a file that SQLite still holds open.
  host_.Run(L"db.Close()");
  DeleteFileA(db.c_str());
  DeleteFileA(ini.c_str());
}

TEST_F(JScriptClassesTest, SystemAreaFromPageScript) {
  // These members answer an array of code and value, so joining gives "0," and then the digest.
  EXPECT_EQ(L"0,900150983cd24fb0d6963f7d28e17f72",
            host_.Text(L"new VBArray(external.VYNMD5('abc')).toArray().join()"));
  EXPECT_EQ(L"0,YWJj", host_.Text(L"new VBArray(external.VYNConvertToBase64('abc', 0)).toArray().join()"));
  EXPECT_EQ(L"2", host_.Text(L"new VBArray(external.VYNSplit('a', '', false, '')).toArray().join()"));
  // Element 1 of the outer array is itself a SAFEARRAY and needs its own VBArray; its element 1 is
  // 'b'.
  EXPECT_EQ(L"b",
            host_.Text(L"new VBArray(new VBArray(external.VYNSplit('a,b', ',', false, 'ascsv'))"
                       L".toArray()[1]).toArray()[1]"));
}

TEST_F(JScriptClassesTest, RegistryKeysFromPageScriptShowInTheSystemTool) {
  // Four backslashes here are two in the script text and one in the key's path. The process id
  // keeps concurrent runs apart.
  std::wstring path = L"Software\\\\VYNCCTest\\\\js_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(host_.Run(L"var HKCU = 0x80000001; var key = new VYNRegKey(HKCU, '" + path + L"');"
                        L"key.SetValue('FromScript', 'ol\\u00e1'); key.SetValue('Number', 12);"))
      << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"key.GetInfo().Created"));
  std::string output;
  // Reading through a separate process shows that the values reached the real registry; the number
  // 12 is printed as 0xc.
  ASSERT_TRUE(host_tools::RunHostShell("wine reg query 'HKCU\\Software\\VYNCCTest\\js_" +
                                           std::to_string(GetCurrentProcessId()) + "' 2>/dev/null",
                                       &output));
  EXPECT_NE(std::string::npos, output.find("FromScript")) << output;
  EXPECT_NE(std::string::npos, output.find("0xc")) << output;
  host_.Run(L"key.Delete()");
}

TEST_F(JScriptClassesTest, ThreadExitArgumentComesBackFromItsWait) {
  EnsureWindowClasses();
  SetProcessState(kProcessStateRunning);
  ASSERT_TRUE(host_.Run(L"var t = new VYNThread('', 'input', 0);"
                        L"t.ExitArgument = 'first'; t.Exit('done'); var w = t.Wait(5000);"))
      << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"w.Success"));
  // The argument given to Exit replaces the 'first' set through ExitArgument.
  EXPECT_EQ(L"done", host_.Text(L"w.ExitArguments"));
}

// Prints member calls per second: page script into the VYNCC object, and the
// same member called natively through IDispatch.
TEST_F(JScriptClassesTest, DISABLED_MemberCallsPerSecond) {
  const int calls = 20000;
  auto started = std::chrono::steady_clock::now();
  // The whole loop is one Run, so the script is parsed once within the measured time.
  ASSERT_TRUE(host_.Run(L"for (var i = 0; i < " + std::to_wstring(calls) +
                        L"; ++i) external.VYNGetBits(i, 4, 1);"))
      << host_.Error();
  double script = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  started = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    Var result;
    InvokeName(external_, L"VYNGetBits", DISPATCH_METHOD, {Var::Int(i), Var::Int(4), Var::Int(1)},
               &result);
  }
  double native = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // With 0.04 s for script and 0.02 s for native this prints 500000, 1000000 and 2.00x.
  std::printf("member calls per second: page script %.0f, native IDispatch %.0f (page script takes %.2fx the native time)\n",
              calls / script, calls / native, native > 0 ? script / native : 0.0);
}

}  // namespace
