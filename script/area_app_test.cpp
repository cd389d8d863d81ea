// The application area: instance identity between two running instances
// (this test executable and a second copy of it), machine and module
// information, heap recycling settings.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/instance_command.h"
#include "net/ipc_test_support.h"
#include "net/main_window.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/path_resolve.h"
#include "runtime/process_status.h"
#include "script/app_firewall.h"
#include "script/area_app.h"
#include "script/class_test_util.h"

namespace {

// The test starts a second copy of its own executable and gives it its role through these
// variables. Any non-empty mode makes the copy the second instance, and the name tells it which
// identity to look up.
constexpr char kAppModeVariable[] = "VYNCC_TEST_APP_MODE";
constexpr char kAppNameVariable[] = "VYNCC_TEST_APP_NAME";

// Relies on what GetEnvironmentVariableA returns: the length without the terminator on success,
// but the size needed when the buffer is too small. A result of 512 or more therefore means the
// buffer holds no usable value, and the answer is empty, just as for an unset variable.
std::string Variable(const char* name) {
  char value[512] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length < sizeof(value) ? std::string(value, length) : std::string();
}

// The second instance: finds the first by its name, reads its information
// and sends it a message; the exit code says what went wrong (0: all well).
UINT RunSecondInstance(const std::string& name) {
  // This runs from a static initializer, before any fixture exists, so it has to set up COM for
  // its thread itself.
  CoInitialize(nullptr);
  GITCreate();
  CVYNDispatchEx* external = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver,
                                                    ExternalAppDispatch, kDispNamed);
  UINT code = 0;
  {
    // The inner block ends the lives of the Var values before the object that answered them is
    // released. Widening character by character is enough because the name is plain ASCII,
    // "apptest-" and a process id.
    std::wstring wide(name.begin(), name.end());
    Var found;
    InvokeNumber(external, 1006, DISPATCH_METHOD, {Var::Str(wide.c_str()), Var::Int(0)}, &found);
    // A successful look-up is a list of 12 items: the status 0 first, then the handle that
    // addresses the instance in member 1007, and at index 9 the version text.
    std::vector<Var> info = found.Items();
    if (info.size() != 12 || info[0].AsInt() != 0) {
      // The item count is folded into the exit code: a lone status gives 11, a full list with a
      // non-zero status gives 22.
      code = 10 + static_cast<UINT>(info.size());
    } else if (info[9].AsText() != L"3.1.707") {
      code = 30;
    } else {
      Var answer;
      InvokeNumber(external, 1007, DISPATCH_METHOD,
                   {info[1], Var::Int(5), Var::Str(L"ping"), Var::Int(5000), Var::Int(1)}, &answer);
      std::vector<Var> items = answer.Items();
      if (items.size() != 2 || items[0].AsInt() != 0 || items[1].AsText() != L"pong") code = 40;
      // An answer without text: the target's result code alone, read as
      // unsigned, as one number.
      Var number;
      InvokeNumber(external, 1007, DISPATCH_METHOD,
                   {info[1], Var::Int(6), Var::Str(L"number"), Var::Int(5000), Var::Int(1)}, &number);
      items = number.Items();
      // The page answers -2; read as an unsigned 32-bit number that is 4294967296 - 2 =
      // 4294967294, too large for VT_I4, so a double is expected. Testing code first keeps an
      // earlier 40 from being overwritten.
      if (code == 0 && (items.size() != 2 || items[0].AsInt() != 0 || items[1].Type() != VT_R8 ||
                        V_R8(&items[1].v) != 4294967294.0)) {
        code = 41;
      }
    }
    // A name that no instance carries must give the status alone. This check runs whatever
    // happened before, and its 50 replaces an earlier code.
    Var missing;
    InvokeNumber(external, 1006, DISPATCH_METHOD, {Var::Str(L"nobody-runs-this"), Var::Int(0)},
                 &missing);
    if (missing.Items().size() != 1) code = 50;
  }
  external->Release();
  return code;
}

// Initializing this constant is what turns a copy into the second instance: with the mode variable
// set, the process does its work and exits here, before any test starts. In the ordinary test
// process the variable is unset and the value is false. The last return is not reached, because
// ExitProcess does not come back.
const bool kSecondInstance = [] {
  std::string mode = Variable(kAppModeVariable);
  if (mode.empty()) return false;
  ExitProcess(RunSecondInstance(Variable(kAppNameVariable)));
  return true;
}();

class AppAreaTest : public SystemAreaFixture<ExternalAppDispatch> {};

// The fake page, answering the message "number" with the number -2 rather
// than a text.
class NumberAnsweringPage : public FakeIpcPage {
 public:
  LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args, int argCount, VARIANT* result,
               const ContainerPointer& container) override {
    // The base class goes first, so the call is recorded and answered as usual; only then is the
    // answer for "number" replaced. args[1] is the message text, and a null BSTR, which stands for
    // an empty text, must not reach wcscmp.
    const LONG code = FakeIpcPage::Deliver(target, eventName, flags, args, argCount, result, container);
    if (result && argCount >= 2 && V_VT(&args[1]) == VT_BSTR && V_BSTR(&args[1]) &&
        wcscmp(V_BSTR(&args[1]), L"number") == 0) {
      // Clearing first frees the text the base class may have stored; changing the type alone
      // would leak it.
      VariantClear(result);
      V_VT(result) = VT_I4;
      V_I4(result) = -2;
    }
    return code;
  }
};

// This process plays the first instance, with a page and a main window, while the copy started
// further down runs RunSecondInstance against it. The steps build on each other: claim the
// identity, let the copy use it, then close it and see that no trace is left.
TEST_F(AppAreaTest, TwoInstancesExchangeIdentityInformationAndAMessage) {
  NumberAnsweringPage page;
  ASSERT_TRUE(page.MakeMainWindow());
  page.answer = L"pong";
  HWND main = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
  ASSERT_TRUE(main);
  // The process id keeps test runs that overlap from finding each other's identity.
  std::string name = "apptest-" + std::to_string(GetCurrentProcessId());
  std::wstring wide(name.begin(), name.end());

  // Claiming answers the status 0 and a handle; the handle is needed again below to send a command
  // and to close the identity. While it is open, the main window's title carries the identity
  // text.
  std::vector<Var> made = List(1004, {Var::Str(wide.c_str())});
  ASSERT_EQ(2u, made.size());
  ASSERT_EQ(0, made[0].AsInt());
  char title[512] = {};
  GetWindowTextA(main, title, sizeof(title));
  EXPECT_EQ(VYNCCInstanceIdentityText(name), title);
  std::vector<Var> twice = List(1004, {Var::Str(wide.c_str())});
  ASSERT_EQ(1u, twice.size());
  EXPECT_EQ(2, twice[0].AsInt()) << "one identity per process";

  // The exit code is the one RunSecondInstance returns, so a failure here names the step: 11 to 22
  // for the look-up, 30 for the version, 40 and 41 for the two answers, 50 for the unknown name.
  EXPECT_EQ(0u, RunSelfWithVariables({{kAppModeVariable, "second"}, {kAppNameVariable, name}}));
  // The flag is needed because the loop checks only calls of that name and would pass without
  // having seen one. The recorded arguments are texts, so command id 5 appears as "5".
  bool sawMessage = false;
  for (const FakeIpcPage::Call& call : page.calls) {
    if (call.name == "VYNOnVYNCCMessage") {
      sawMessage = true;
      ASSERT_GE(call.args.size(), 2u);
      EXPECT_TRUE((call.args[0] == L"5" && call.args[1] == L"ping") ||
                  (call.args[0] == L"6" && call.args[1] == L"number"));
    }
  }
  EXPECT_TRUE(sawMessage);

  std::vector<Var> bad = List(1007, {made[1], Var::Int(-1), Var::Str(L"x"), Var::Int(10), Var::Int(1)});
  EXPECT_EQ(1u, bad.size()) << "a negative command id sends nothing";
  EXPECT_EQ(0, Raw(1005, {made[1]}).AsInt());
  // A named mutex exists as long as some process has a handle to it, so failing to open it shows
  // that the last handle is gone.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, VYNCCInstanceIdentityText(name).c_str());
  EXPECT_EQ(nullptr, mutex) << "closing the identity closes its mutex";
  if (mutex) CloseHandle(mutex);
  GetWindowTextA(main, title, sizeof(title));
  EXPECT_STREQ(kMainWindowClass, title);
  // The number 1 in place of a handle from member 1004 is answered with 2 rather than 0.
  EXPECT_EQ(2, Raw(1005, {Var::Int(1)}).AsInt());
  DestroyWindow(main);
}

// The trim timer follows the one stored interval: a definition file's
// interval keeps it running through a page's member that sets no interval,
// a page's interval of 0 stops it and a positive one starts it.
TEST_F(AppAreaTest, TheTrimTimerFollowsTheStoredInterval) {
  // The interval is process-wide, so it is put back at the end for the tests that follow.
  const LONG saved = GetWorkingSetTrimInterval();
  HWND main = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
  ASSERT_TRUE(main);
  SetWorkingSetTrimInterval(5000);  // as start-up stores a definition file's
  ASSERT_NE(0u, SetTimer(main, kRecycleTimerId, 5000, nullptr));
  EXPECT_EQ(0, Raw(1090, {Var::Int(0)}).AsInt());
  // KillTimer serves as the probe: it succeeds only when the timer still exists. It also removes
  // the timer, which is why the next step has to set it again.
  EXPECT_TRUE(KillTimer(main, kRecycleTimerId)) << "the unit usage member stopped the timer";

  ASSERT_NE(0u, SetTimer(main, kRecycleTimerId, 5000, nullptr));
  // The second argument of member 1089 is the interval. Here the member itself must already have
  // removed the timer, so KillTimer has to fail.
  EXPECT_EQ(0, Raw(1089, {Var::Int(0), Var::Int(0)}).AsInt());
  EXPECT_FALSE(KillTimer(main, kRecycleTimerId)) << "an interval of 0 stops the timer";
  EXPECT_EQ(0, Raw(1089, {Var::Int(0), Var::Int(2000)}).AsInt());
  // Member 1090 is called once more between the start and the probe, to show that it leaves a
  // timer started by a page running too.
  EXPECT_EQ(0, Raw(1090, {Var::Int(0)}).AsInt());
  EXPECT_TRUE(KillTimer(main, kRecycleTimerId)) << "a page's interval starts the timer";
  DestroyWindow(main);
  SetWorkingSetTrimInterval(saved);
}

// The memory entries of a process whose working set is 1 MB; the bounds a
// trim asks for are noted.
SIZE_T s_bounds[2];
BOOL WINAPI OneMegabyteWorkingSet(HANDLE, PPROCESS_MEMORY_COUNTERS counters, DWORD) {
  // Only the working set size is filled in; it is the figure the limits in the test below are
  // compared with.
  counters->WorkingSetSize = 1024 * 1024;
  return TRUE;
}
BOOL WINAPI NoteWorkingSetBounds(HANDLE, SIZE_T minimum, SIZE_T maximum) {
  // Nothing is trimmed, the call is only noted. The test zeroes the bounds beforehand, so an upper
  // bound still at 0 means that no trim was asked for.
  s_bounds[0] = minimum;
  s_bounds[1] = maximum;
  return TRUE;
}

TEST_F(AppAreaTest, InformationAndHeapRecycling) {
  std::vector<Var> machine = List(1014, {});
  ASSERT_EQ(2u, machine.size());
  std::wstring id = machine[1].AsText();
  // 25 characters are 16 hex digits, the dot at index 16 and 8 characters of volume serial.
  EXPECT_EQ(25u, id.size());
  EXPECT_EQ(L'.', id[16]);

  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(1u, List(1034, {Var::Str(exe)}).size()) << "no version resource";
  EXPECT_EQ(1u, List(1034, {Var::Str(L"C:\\no\\such.dll")}).size());

  // The limit each setting gives a trim (two container windows, a working
  // set of 1 MB): a fixed limit in KB, else the windows times the usage per
  // window in KB (32 MB each unless a page set it).
  ProcessStatusHooks hooks = SetProcessStatusHooks({nullptr, [](void*) -> LONG { return 2; }});
  // The entries are a local handed over by address, so they are taken out again before the test
  // returns.
  ProcessMemoryEntries entries = {OneMegabyteWorkingSet, NoteWorkingSetBounds};
  SetProcessMemoryEntries(&entries);
  EXPECT_EQ(0, Raw(1087, {Var::Bool(true)}).AsInt());
  // The rows depend on their order, since each setting stays in force. Two windows at 32768 KB
  // make 64 MB, above the 1 MB in use, so nothing is trimmed. A fixed 10 KB gives 10240 bytes and
  // a trim. Setting 100 KB per window then replaces the fixed limit with 204800 bytes, and the
  // last row shows that a fixed limit of 0 falls back to that usage per window.
  struct RecycleCase {
    DISPID member;
    LONG first, second;
    LONGLONG limit;
    SIZE_T trimmedTo;  // the upper bound asked of the system; 0: no trim
  } recycles[] = {
      {1090, 0, 0, 2LL * 32768 * 1024, 0},
      {1089, 0, 500, 2LL * 32768 * 1024, 0},
      {1089, 10, 0, 10240, 10240},
      {1090, 100, 0, 2LL * 100 * 1024, 2 * 100 * 1024},
      {1089, 0, 0, 2LL * 100 * 1024, 2 * 100 * 1024},
  };
  for (const RecycleCase& c : recycles) {
    // Without the reset, the bounds of the row before would hide a missing trim.
    s_bounds[0] = s_bounds[1] = 0;
    EXPECT_EQ(0, (c.member == 1089 ? Raw(c.member, {Var::Int(c.first), Var::Int(c.second)})
                                   : Raw(c.member, {Var::Int(c.first)}))
                     .AsInt());
    EXPECT_EQ(0, Raw(1088, {}).AsInt());
    EXPECT_EQ(c.limit, GetLastWorkingSetLimit()) << c.member << " " << c.first;
    EXPECT_EQ(c.trimmedTo, s_bounds[1]) << c.member << " " << c.first;
    // The lower bound asked for is half the upper one: 5120 for 10240.
    EXPECT_EQ(c.trimmedTo / 2, s_bounds[0]) << c.member << " " << c.first;
    if (c.member == 1089 && c.second == 500) {
      // An interval of 500 is stored as 1000, so short intervals are raised.
      EXPECT_EQ(1000, GetWorkingSetTrimInterval());
    }
  }
  EXPECT_EQ(0, GetWorkingSetTrimInterval()) << "0 stops the timer";
  // A usage of 0 brings back the default of 32 MB per window, as the first row showed.
  EXPECT_EQ(0, Raw(1090, {Var::Int(0)}).AsInt());
  EXPECT_EQ(0, Raw(1087, {Var::Bool(false)}).AsInt());
  s_bounds[1] = 0;
  // The same 10 KB limit that caused a trim above must do nothing now.
  EXPECT_EQ(0, Raw(1089, {Var::Int(10), Var::Int(0)}).AsInt());
  EXPECT_EQ(0, Raw(1088, {}).AsInt());
  EXPECT_EQ(0u, s_bounds[1]) << "no trim while recycling is off";
  EXPECT_EQ(0, Raw(1089, {Var::Int(0), Var::Int(0)}).AsInt());
  SetProcessMemoryEntries(nullptr);
  SetProcessStatusHooks(hooks);

  Var ie = Raw(1002, {Var::Int(0)});
  EXPECT_EQ(VT_BOOL, ie.Type());
  EXPECT_NE(0, ie.AsInt());
  // The version is the page host's; a rendering control of version 100 exists nowhere.
  AppAreaHooks previous = SetAppAreaHooks({nullptr, [](void*) { return 100; }});
  struct VersionCase {
    LONG asked;
    bool atLeast;
  } versions[] = {{100, true}, {101, false}, {99, true}, {-1, true}};
  // 100 against 100 must pass, so the comparison includes equality; 101 fails by one, and a
  // negative version is met by any control.
  for (const VersionCase& c : versions) {
    Var answer = Raw(1002, {Var::Int(c.asked)});
    EXPECT_EQ(VT_BOOL, answer.Type());
    EXPECT_EQ(c.atLeast, answer.AsInt() != 0) << c.asked;
  }
  SetAppAreaHooks(previous);
  EXPECT_EQ(VT_EMPTY, Raw(999, {}).Type()) << "ready: the result stays empty";
  Var out;
  // A known member with too many arguments is told apart from one that does not exist. Member 1014
  // is callable only as a method, so reading it as a property counts as not found.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 1009, DISPATCH_METHOD, {Var::Int(0), Var::Int(0), Var::Int(0)}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeNumber(object_, 1014, DISPATCH_PROPERTYGET, {}, &out));
}

}  // namespace

namespace {

std::string g_connection;
// Writes the arguments of the connection call into g_connection as one line. Texts are put in
// brackets, so an empty one shows as [] and differs from a null pointer, which shows as null. The
// temporary strings live until snprintf returns.
DWORD WINAPI RecordConnection(HWND, LPNETRESOURCEA resource, LPCSTR password, LPCSTR user, DWORD options) {
  char text[512];
  snprintf(text, sizeof(text), "remote=%s local=%s user=%s password=%s options=%lx", resource->lpRemoteName,
           resource->lpLocalName ? resource->lpLocalName : "none", user ? ("[" + std::string(user) + "]").c_str() : "null",
           password ? ("[" + std::string(password) + "]").c_str() : "null", static_cast<unsigned long>(options));
  g_connection = text;
  // An arbitrary status, which the test expects to get back unchanged.
  return 1234;
}

TEST_F(AppAreaTest, ManifestsAliasesSafeURLsAndMounts) {
  // A copy of this executable gets a manifest from a UTF-8 file with a mark.
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  // The manifest goes into a copy because the image of a running program cannot be written to.
  std::wstring copy = std::wstring(folder) + L"manifest_" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  ASSERT_TRUE(CopyFileW(exe, copy.c_str(), FALSE));
  std::string manifestFile = host_tools::TempFilePath("manifest");
  // The text starts with the three-byte UTF-8 mark and holds an e with acute accent as C3 A9. The
  // expected resource has neither: the mark is dropped and the letter becomes the single byte E9.
  const char manifest[] = "\xEF\xBB\xBF<assembly>caf\xC3\xA9</assembly>";
  ASSERT_TRUE(host_tools::WriteWholeFile(manifestFile, manifest, sizeof(manifest) - 1));
  std::wstring wideManifest(manifestFile.begin(), manifestFile.end());
  EXPECT_EQ(0, Raw(1026, {Var::Str(copy.c_str()), Var::Str(wideManifest.c_str()), Var::Bool(true)}).AsInt());
  // Loading as a data file maps the copy without running it. Resource type 24 is RT_MANIFEST.
  HMODULE module = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_TRUE(found);
  std::string embedded(static_cast<const char*>(LockResource(LoadResource(module, found))),
                       SizeofResource(module, found));
  EXPECT_EQ("<assembly>caf\xE9</assembly>", embedded) << "without the mark, in the code page";
  // The mapping has to go before the file is changed again and deleted.
  FreeLibrary(module);
  EXPECT_EQ(0, Raw(1026, {Var::Str(copy.c_str()), Var::Str(L""), Var::Bool(false)}).AsInt());
  DeleteFileW(copy.c_str());
  DeleteFileA(manifestFile.c_str());

  // Registered twice but removed once: the address must be gone afterwards, so registrations are
  // not counted. Removing an address that was never registered also answers 0.
  EXPECT_EQ(0, Raw(1043, {Var::Str(L"C:\\Safe\\Page.htm"), Var::Bool(true)}).AsInt());
  EXPECT_EQ(0, Raw(1043, {Var::Str(L"C:\\Safe\\Page.htm"), Var::Bool(true)}).AsInt());
  EXPECT_TRUE(IsRegisteredSafeURL("c:\\safe\\page.htm"));
  EXPECT_EQ(0, Raw(1043, {Var::Str(L"C:\\Safe\\Page.htm"), Var::Bool(false)}).AsInt());
  EXPECT_FALSE(IsRegisteredSafeURL("C:\\Safe\\Page.htm"));
  EXPECT_EQ(0, Raw(1043, {Var::Str(L"C:\\never.htm"), Var::Bool(false)}).AsInt());

  Var out;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            InvokeNumber(object_, 15905, DISPATCH_METHOD,
                         {Var::Str(L""), Var::Str(L"C:\\App"), Var::Bool(true)}, &out));
  EXPECT_EQ(0, Raw(15905, {Var::Str(L"apptestdata"), Var::Str(L"C:\\App\\Data"), Var::Bool(false)}).AsInt());
  // The alias stands for the folder and the rest is appended: \x.txt becomes C:\App\Data\x.txt.
  // The resolved text belongs to the caller, who frees it with MemFree.
  Var aliased = Var::Str(L"vyn:apptestdata:\\x.txt");
  char* resolved = VariantToResolvedPath(&aliased.v, 0, TRUE);
  EXPECT_STREQ("C:\\App\\Data\\x.txt", resolved);
  MemFree(resolved);

  EXPECT_EQ(104, Raw(5424, {Var::Str(L"C:\\no\\such.pkg"), Var::Str(L""), Var::Int(0)}).AsInt());
  // Prompt is 0x10 and interactive 0x08, together 0x18; redirect is 0x80 and update-profile 0x01,
  // together 0x81. Comma and semicolon both separate the words.
  EXPECT_EQ(0x18u, NetworkConnectionOptions("prompt, interactive"));
  EXPECT_EQ(0x81u, NetworkConnectionOptions("redirect;update-profile"));

  // An empty user or password reaches the system as an empty text, not as "the logged-on user's".
  NetworkConnector previous = SetNetworkConnector(RecordConnection);
  // The first argument is the local name; left empty, it must reach the system as a null pointer,
  // recorded as "none".
  Var status = Raw(10617, {Var::Str(L""), Var::Str(L"\\\\server\\share"), Var::Str(L""), Var::Str(L""),
                           Var::Str(L"prompt, interactive")});
  SetNetworkConnector(previous);
  EXPECT_EQ(1234, status.AsInt());
  EXPECT_EQ("remote=\\\\server\\share local=none user=[] password=[] options=18", g_connection);
}

// Pages of two threads mount packages at once, replacing and adding: each
// record is deleted by whoever owns it, once (a mount decides that itself).
TEST_F(AppAreaTest, MountsFromTwoThreadsAtOnceFreeEachRecordOnce) {
  std::string file = host_tools::TempFilePath("mounts") + ".pkg";
  VYNPACKAGE* package = VYNPackageCreate(VYNPKG_TAGGED, file.c_str(), VYNPKG_TYPE_MULTIPLE, "");
  ASSERT_TRUE(package);
  VYNPackageAddData(package, "\\Loader.html", VYNPKG_CONTENT_TYPE_FILE, "page", 4);
  ASSERT_EQ(1, VYNPackageClose(package, nullptr, 1));
  VYNPackageDelete(package);
  std::wstring wide(file.begin(), file.end());
  // The package mounted so far is set aside before the threads start, so that a replacing mount
  // cannot take it over and delete it.
  VYNPACKAGE* before = VYNPackageMounted();
  VYNPackageSetMounted(nullptr);
  volatile LONG failed = 0;
  // Mode 0 mounts at the root and replaces, mode 1 adds below \added. Each thread needs its own
  // COM set-up, and failures are counted here and checked once after both threads have ended.
  auto mounts = [&](LONG mode) {
    CoInitialize(nullptr);
    for (int i = 0; i < 200; ++i) {
      Var answer;
      InvokeNumber(object_, 5424, DISPATCH_METHOD,
                   {Var::Str(wide.c_str()), Var::Str(mode ? L"\\added" : L""), Var::Int(mode)}, &answer);
      if (answer.AsInt() != 0) InterlockedIncrement(&failed);
    }
    CoUninitialize();
  };
  std::thread replacing(mounts, 0);
  std::thread adding(mounts, 1);
  replacing.join();
  adding.join();
  EXPECT_EQ(0, failed);
  EXPECT_NE(nullptr, VYNPackageMounted());
  // Looks through the process heap for damage of the kind a second free can leave.
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
  VFSClearTable();
  // The last package is taken out of the mounted slot before it is deleted, so the slot never
  // names a deleted package.
  VYNPACKAGE* last = VYNPackageMounted();
  VYNPackageSetMounted(before);
  VYNPackageDelete(last);
  DeleteFileA(file.c_str());
}

TEST_F(AppAreaTest, PackagesEmbedIntoACopyOfTheProgramAndTheFirewallListsIt) {
  // A package file with one entry goes into a copy of this program.
  VYNPACKAGE* package = VYNPackageCreate(VYNPKG_COMPRESS, nullptr, VYNPKG_TYPE_MULTIPLE, "");
  ASSERT_TRUE(package);
  const char text[] = "embedded entry";
  VYNPackageAddData(package, "notes.txt", VYNPKG_CONTENT_TYPE_FILE, text, sizeof(text) - 1);
  uint8_t* image = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(VYNPackageBuildImage(package, &image, &size));
  VYNPackageDelete(package);
  std::string packageFile = host_tools::TempFilePath("embed") + ".pkg";
  ASSERT_TRUE(host_tools::WriteWholeFile(packageFile, image, size));
  MemFree(image);
  std::string target = host_tools::TempFilePath("embedded") + ".exe";
  // Short delays keep the test quick; 1000 and 500 are set again after the embedding.
  SetResourceUpdateDelays(10, 10);
  std::wstring widePackage(packageFile.begin(), packageFile.end()), wideTarget(target.begin(), target.end());
  EXPECT_EQ(2, Raw(1010, {Var::Str(wideTarget.c_str()), Var::Str(widePackage.c_str()), Var::Int(0)}).AsInt())
      << "no target to sign without the copy flag";
  // The running program's identity, as start-up settles it.
  ApplicationIdentity saved = *ProcessIdentity();
  ProcessIdentity()->applicationId = 9;
  strcpy(ProcessIdentity()->name, "Embedded");
  strcpy(ProcessIdentity()->version, "1.2.3.4");
  // The container program itself (it carries the version block signing rewrites).
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The text up to the last backslash is the folder of the test program; the container program is
  // in the app folder beside it.
  std::string program = std::string(self, strrchr(self, '\\')) + "\\..\\app\\vyncc.exe";
  ASSERT_TRUE(CopyFileA(program.c_str(), target.c_str(), FALSE)) << program;
  EXPECT_EQ(0, Raw(1010, {Var::Str(wideTarget.c_str()), Var::Str(widePackage.c_str()), Var::Int(0)}).AsInt());
  *ProcessIdentity() = saved;
  SetResourceUpdateDelays(1000, 500);
  // The executable is opened as a package itself; extracting its entry and comparing the bytes
  // proves that the whole way there and back works.
  VYNPACKAGE* carried = VYNPackageOpen(target.c_str(), "", nullptr, 0);
  ASSERT_TRUE(carried) << "the copy carries the package";
  std::string out = host_tools::TempFilePath("embedded_out");
  EXPECT_EQ(0, VYNPackageExtract(carried, nullptr, nullptr, out.c_str(), "*", "", "", 0));
  VYNPackageDelete(carried);
  std::string extracted;
  EXPECT_TRUE(host_tools::ReadWholeFile(out + "\\notes.txt", &extracted));
  EXPECT_EQ(std::string(text), extracted);
  DeleteFileA((out + "\\notes.txt").c_str());
  RemoveDirectoryA(out.c_str());
  DeleteFileA(target.c_str());
  DeleteFileA(packageFile.c_str());

  Var base;
  ASSERT_EQ(S_OK, InvokeNumber(object_, 5425, DISPATCH_METHOD, {}, &base));
  ASSERT_EQ(VT_BSTR, base.Type());
  std::wstring wideBase = base.AsText();
  EXPECT_EQ(std::string(VFSRootPath), std::string(wideBase.begin(), wideBase.end()));

  // The firewall: only the program's own entry is added or removed; the firewall is not switched and no
  // port is opened (Wine's manager keeps no lists: what it holds afterwards is looked at where it can).
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INetFwProfile* profile = nullptr;
  ASSERT_TRUE(SUCCEEDED(FirewallGetProfile(&profile)));
  bool onBefore = false, webBefore = false;
  // Where the state of the firewall cannot be read, the comparison of before and after is left out
  // further down.
  const bool readable = SUCCEEDED(FirewallIsOn(profile, &onBefore));
  FirewallPortIsEnabled(profile, 80, NET_FW_IP_PROTOCOL_TCP, &webBefore);
  Var added;
  ASSERT_EQ(S_OK, InvokeNumber(object_, 15906, DISPATCH_METHOD,
                               {Var::Str(exe), Var::Str(L"VYNCC test"), Var::Bool(true)}, &added));
  EXPECT_EQ(0, added.AsInt());
  bool on = false, web = false;
  if (readable) {
    EXPECT_TRUE(SUCCEEDED(FirewallIsOn(profile, &on)));
    EXPECT_EQ(onBefore, on) << "the firewall is left as it was";
  }
  EXPECT_TRUE(SUCCEEDED(FirewallPortIsEnabled(profile, 80, NET_FW_IP_PROTOCOL_TCP, &web)));
  EXPECT_EQ(webBefore, web) << "no port opened";
  // Another program is no entry a page may add or remove.
  wchar_t other[MAX_PATH] = {};
  GetSystemDirectoryW(other, MAX_PATH);
  wcscat(other, L"\\cmd.exe");
  for (bool add : {true, false}) {
    Var refused;
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeNumber(object_, 15906, DISPATCH_METHOD,
                                                  {Var::Str(other), Var::Str(L"x"), Var::Bool(add)}, &refused));
  }
  Var removed;
  ASSERT_EQ(S_OK, InvokeNumber(object_, 15906, DISPATCH_METHOD,
                               {Var::Str(exe), Var::Str(L"VYNCC test"), Var::Bool(false)}, &removed));
  EXPECT_EQ(0, removed.AsInt());
  // The profile is a COM object and has to be released before COM is shut down for the thread.
  FirewallRelease(profile);
  CoUninitialize();
}

}  // namespace
