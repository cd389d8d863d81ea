// System area processes, shell execution, environment and names.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <windows.h>
#include <tlhelp32.h>

#include "script/area_system_process.h"
#include "runtime/scoped_handle.h"
#include "script/class_test_util.h"
#include "script/script_test_support.h"
#include "net/main_window.h"
#include "testing/message_pump.h"

namespace {

// Calls the process, shell execution, mail and service channel members of the system area by
// number, mostly against real Windows processes and windows, and compares the answers. Through the
// fixture, Raw reads a bare value and List an array that carries the status first, 0 for success.
// Where the outside world must not be touched, a test installs a fake that keeps its arguments in
// a global of this file, calls the member, then takes the fake out again. The last test uses no
// fixture: it builds its own page thread, script and site, because there the outcome arrives later
// from another thread.
class SystemProcessTest : public SystemAreaFixture<SystemProcessAreaDispatch> {
 protected:
  void TearDown() override {
    // The hooks' context points at a local variable of the test. Clearing them here covers a test
    // that a failed ASSERT ended early, so no later test sends through a dead pointer.
    InstallServiceChannelHooks(ServiceChannelHooks());
    SystemAreaFixture::TearDown();
  }
  // Builds a full path, so the programs started do not depend on the search path.
  static std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
  }
};

TEST_F(SystemProcessTest, VersionEnvironmentAndOwnProcess) {
  std::vector<Var> version = List(1000, {});
  // The size is asserted rather than expected, since the indexing below would run past the end of
  // a shorter list.
  ASSERT_EQ(7u, version.size());
  EXPECT_EQ(707, version[3].AsInt());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1000, DISPATCH_METHOD, {Var::Int(1)}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1000, DISPATCH_PROPERTYGET, {Var::Int(1)}, &out))
      << "the count is checked before the call kind";
  // With the right count the call kind is judged next, and reading this member as a property is
  // refused.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeNumber(object_, 1000, DISPATCH_PROPERTYGET, {}, &out));
  BSTR name = SysAllocString(L"VYNGetVersion");
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, object_->GetDispID(name, 0, &id)) << "named by the VYNCC object";
  SysFreeString(name);

  Var pid = Raw(1024, {});
  EXPECT_EQ(VT_UI4, pid.Type());
  // The id comes back as an unsigned 32-bit value; both sides are compared as LONG, so the same
  // bits match even for an id above 0x7FFFFFFF.
  EXPECT_EQ(static_cast<LONG>(GetCurrentProcessId()), pid.AsInt());

  std::vector<Var> environment = List(10000, {});
  ASSERT_EQ(28u, environment.size());
  EXPECT_EQ(0, environment[0].AsInt());
  EXPECT_EQ(707, environment[9].AsInt());
  // Holds only while the test program itself is named script_tests.exe; the process searches below
  // rest on that name too.
  EXPECT_NE(std::wstring::npos, environment[10].AsText().find(L"script_tests.exe"));
  EXPECT_EQ(VT_BOOL, environment[21].Type());
  // The physical memory whole, however large (a machine past 4 GiB lost its high bits once).
  MEMORYSTATUSEX memory = {};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
  memory.dwLength = sizeof(memory);
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  Var total;
  // Converting to a double lets the test compare the value whatever numeric type the member chose.
  // A double holds whole numbers exactly up to 2^53, so no byte of a real memory size is lost.
  ASSERT_EQ(S_OK, VariantChangeType(&total.v, &environment[24].v, 0, VT_R8));
  EXPECT_EQ(static_cast<double>(memory.ullTotalPhys), V_R8(&total.v));
  EXPECT_EQ(L"1252", environment[25].AsText());

  // The leading star stands for the folder part. The answer is the status followed by one process
  // id per match.
  std::vector<Var> own = List(1022, {Var::Str(L"*script_tests.exe")});
  ASSERT_GE(own.size(), 2u);
  EXPECT_EQ(0, own[0].AsInt());
  bool found = false;
  // Another copy of the test program may be running, so the own id is looked for in the whole list
  // instead of being expected at index 1.
  for (size_t i = 1; i < own.size(); ++i) found |= own[i].AsInt() == static_cast<LONG>(GetCurrentProcessId());
  EXPECT_TRUE(found);
  std::vector<Var> texts = List(1023, {Var::Str(L"*script_tests.exe")});
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(L'"', texts[1].AsText()[0]);
  std::vector<Var> none = List(1022, {Var::Str(L"*no_such_program_here.exe")});
  // No match leaves the status alone in the list, with 2 in place of 0; an empty pattern gives the
  // same status.
  ASSERT_EQ(1u, none.size());
  EXPECT_EQ(2, none[0].AsInt());
  EXPECT_EQ(2, List(1023, {Var::Str(L"")})[0].AsInt());
}

TEST_F(SystemProcessTest, ShellExecuteKeepsProgramApartFromParameters) {
  // Seven arguments are the plain form and nine the form under another user, as the tests here use
  // them. Eight fits neither and answers a single item.
  EXPECT_EQ(1u, List(4004, {Var(), Var(), Var(), Var(), Var(), Var(), Var(), Var()}).size());
  std::wstring cmd = SystemProgram(L"cmd.exe");
  // The last argument chooses the mode: 1 waits for the program to end and adds its exit code, so
  // "/c exit 3" answers 0 and 3. The next call uses 0, which does not wait, and the asynchronous
  // test further down uses 2.
  std::vector<Var> waited = List(4004, {Var::Str(L"open"), Var::Str(cmd.c_str()),
                                        Var::Str(L"/c exit 3"), Var::Str(L""), Var::Int(0),
                                        Var::Null(), Var::Int(1)});
  ASSERT_EQ(2u, waited.size());
  EXPECT_EQ(0, waited[0].AsInt());
  EXPECT_EQ(3, waited[1].AsInt());
  std::vector<Var> missing = List(4004, {Var::Str(L"open"), Var::Str(L"C:\\no\\such\\program.exe"),
                                         Var::Str(L""), Var::Str(L""), Var::Int(0), Var::Null(),
                                         Var::Int(0)});
  ASSERT_EQ(2u, missing.size());
  // When the start fails, the second item carries the system's error instead of an exit code.
  EXPECT_EQ(2, missing[0].AsInt());
  EXPECT_NE(0, missing[1].AsInt()) << "the system's error code";
}

// What the start under another user handed the system.
struct LogonStart {
  bool called = false;
  bool application = false;  // an application name was given
  // Copies, because the pointers handed to the start function need not outlive the call; a null
  // pointer is recorded as empty text.
  std::wstring user, password, line;
  DWORD flags = 0;
} g_logonStart;

// Has the parameter list of CreateProcessWithLogonW, so it can be installed in its place. It
// records what it was given and refuses, so no process starts and there are no handles to close.
BOOL WINAPI RefusedLogonStart(LPCWSTR user, LPCWSTR, LPCWSTR password, DWORD, LPCWSTR application,
                              LPWSTR commandLine, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
  g_logonStart.called = true;
  g_logonStart.application = application != nullptr;
  g_logonStart.user = user ? user : L"";
  g_logonStart.password = password ? password : L"";
  g_logonStart.line = commandLine ? commandLine : L"";
  // Set after the copies above, which may allocate and so could disturb the thread's last error;
  // the test expects exactly this code back.
  SetLastError(ERROR_LOGON_FAILURE);
  return FALSE;
}

// Under another user the program is started through the entry bound at
// start-up, named only at the head of its command line (so a bare name is
// looked for on the search path); without that entry nothing starts.
TEST_F(SystemProcessTest, ShellExecuteAsAnotherUserGoesThroughTheBoundEntry) {
  auto start = [&] {
    // User and password come first, then the same seven arguments as in the plain form.
    return List(4004, {Var::Str(L"operador"), Var::Str(L"segredo"), Var::Str(L"open"), Var::Str(L"notepad.exe"),
                       Var::Str(L"a b"), Var::Str(L""), Var::Int(1), Var::Null(), Var::Int(0)});
  };
  // With no entry bound the member must fail by itself, and the code checked below is the one for
  // a missing procedure.
  InstallLogonProcessStarter(nullptr);
  std::vector<Var> unbound = start();
  ASSERT_EQ(2u, unbound.size());
  EXPECT_EQ(2, unbound[0].AsInt());
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, static_cast<DWORD>(unbound[1].AsInt()));

  // Starts from an empty record, so that called can only have been set by the start that follows.
  g_logonStart = LogonStart();
  InstallLogonProcessStarter(RefusedLogonStart);
  std::vector<Var> refused = start();
  // Taken out before the first assertion, since a failed ASSERT leaves the test at once and would
  // leave the fake installed for later tests.
  InstallLogonProcessStarter(nullptr);
  ASSERT_EQ(2u, refused.size());
  EXPECT_EQ(2, refused[0].AsInt());
  EXPECT_EQ(ERROR_LOGON_FAILURE, static_cast<DWORD>(refused[1].AsInt()));
  ASSERT_TRUE(g_logonStart.called);
  EXPECT_FALSE(g_logonStart.application);
  EXPECT_EQ(L"operador", g_logonStart.user);
  EXPECT_EQ(L"segredo", g_logonStart.password);
  // The program is quoted and the parameters follow as given: notepad.exe with a b becomes
  // "notepad.exe" a b. Quoting keeps a program path with spaces apart from its parameters.
  EXPECT_EQ(L"\"notepad.exe\" a b", g_logonStart.line);
}

TEST_F(SystemProcessTest, WaitAndTerminateOtherProcesses) {
  std::wstring line = L"\"" + SystemProgram(L"cmd.exe") + L"\" /c exit 0";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line, so it gets the string's own writable buffer
  // and not a constant.
  ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &info));
  // The process handle stays open until after this call. cmd.exe may already have ended, and the
  // open handle keeps its id valid and free from reuse while the member looks it up.
  Var status = Raw(1025, {Var::Int(static_cast<LONG>(info.dwProcessId)), Var::Int(10000), Var::Int(0)});
  EXPECT_EQ(0, status.AsInt());
  CloseOwnedHandle(info.hThread);
  CloseOwnedHandle(info.hProcess);

  std::wstring sleeper = L"\"" + SystemProgram(L"notepad.exe") + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, &sleeper[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info));
  // Notepad does not end by itself, so 50 milliseconds run out and the status is 2.
  EXPECT_EQ(2, Raw(1025, {Var::Int(static_cast<LONG>(info.dwProcessId)), Var::Int(50), Var::Int(1)}).AsInt())
      << "still running: the wait times out";
  EXPECT_EQ(0, Raw(1021, {Var::Int(static_cast<LONG>(info.dwProcessId)), Var::Int(0)}).AsInt());
  // The test's own handle confirms that the process really ended, and not merely that the member
  // answered 0.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 5000));
  CloseOwnedHandle(info.hThread);
  CloseOwnedHandle(info.hProcess);
  // An id that no running process is expected to have makes the member answer 2.
  EXPECT_EQ(2, Raw(1021, {Var::Int(0x7FFFFFF0), Var::Int(0)}).AsInt());
}

std::string g_text;
std::vector<std::string> g_mail;
// Keeps its arguments in the order received and accepts the loopback server alone, so a test picks
// success or refusal by the server it names.
bool FakeMail(const std::string& from, const std::string& to, const std::string& server,
              const std::string& user, const std::string& password, const std::string& subject,
              const std::string& body) {
  g_mail = {from, to, server, user, password, subject, body};
  return server == "127.0.0.1";
}

TEST_F(SystemProcessTest, MailGoesThroughTheInstalledSender) {
  // The member takes server, user, password, sender, recipient, subject and text. The installed
  // function receives sender and recipient first, which is why the expected list below is in
  // another order.
  std::initializer_list<Var> args = {Var::Str(L"127.0.0.1"), Var::Str(L"user"), Var::Str(L"secret"),
                                     Var::Str(L"a@b"),       Var::Str(L"c@d"),  Var::Str(L"Assunto"),
                                     Var::Str(L"Corpo")};
  EXPECT_EQ(2, Raw(35500, args).AsInt()) << "no sender installed";
  InstallMailSender(FakeMail);
  EXPECT_EQ(0, Raw(35500, args).AsInt());
  std::vector<std::string> expected = {"a@b", "c@d", "127.0.0.1", "user", "secret", "Assunto", "Corpo"};
  EXPECT_EQ(expected, g_mail);
  // A sender that returns false gives the same status as having none installed.
  EXPECT_EQ(2, Raw(35500, {Var::Str(L"10.0.0.1"), Var::Str(L""), Var::Str(L""), Var::Str(L""),
                           Var::Str(L""), Var::Str(L""), Var::Str(L"")})
                   .AsInt());
  InstallMailSender(nullptr);
}

// The context points at the code to return, read at the time of the call, so that integer must
// live as long as the hooks are in use.
int FakeSend(void* context, const std::string& text, ULONGLONG) {
  g_text = text;
  return *static_cast<int*>(context);
}

std::string g_proxyUser, g_proxyPassword;
void KeepProxyCredentials(const std::string& user, const std::string& password) {
  g_proxyUser = user;
  g_proxyPassword = password;
}

TEST_F(SystemProcessTest, NamesCredentialsAndTheServiceChannel) {
  std::vector<Var> address = List(60200, {Var::Str(L"127.0.0.1")});
  ASSERT_EQ(2u, address.size());
  EXPECT_EQ(L"127.0.0.1", address[1].AsText());
  EXPECT_EQ(2, List(60200, {Var::Str(L"")})[0].AsInt());

  EXPECT_EQ(0, Raw(1092, {Var::Str(L"proxyuser"), Var::Str(L"secret")}).AsInt()) << "no sink: nothing kept";
  InstallProxyCredentialsSink(KeepProxyCredentials);
  EXPECT_EQ(0, Raw(1092, {Var::Str(L"proxyuser"), Var::Str(L"secret")}).AsInt());
  // The sink is taken out before the checks; the values it kept stay in the globals.
  InstallProxyCredentialsSink(nullptr);
  EXPECT_EQ("proxyuser", g_proxyUser);
  EXPECT_EQ("secret", g_proxyPassword);

  EXPECT_EQ(0, Raw(1018, {}).AsInt());
  EXPECT_EQ(2, Raw(1019, {Var::Str(L"hello"), Var::Null()}).AsInt()) << "no service channel";
  Var asProperty;
  // Unlike member 1000, which refuses a property read, this one runs and gives its usual answer.
  EXPECT_EQ(S_OK, InvokeNumber(object_, 1019, DISPATCH_PROPERTYGET, {Var::Str(L"hello"), Var::Null()},
                               &asProperty))
      << "runs whatever the call kind";
  EXPECT_EQ(2, asProperty.AsInt());
  // Pairs what the channel's send function returns with the status the script sees, for example 1
  // with 104 and 5 with 603. The last pair shows a code with no status of its own ending as the
  // general 2.
  struct Case {
    int sendCode;
    LONG status;
  } cases[] = {{0, 0}, {1, 104}, {2, 309}, {4, 604}, {5, 603}, {6, 701}, {9, 2}};
  for (const Case& c : cases) {
    // A fresh variable for each pass; the hooks are installed again before the send, so the
    // context they carry is the live one.
    int code = c.sendCode;
    ServiceChannelHooks hooks;
    hooks.context = &code;
    hooks.sendMessage = FakeSend;
    // The channel must report that it runs, otherwise nothing is sent, as the block after the loop
    // shows.
    hooks.running = [](void*) { return true; };
    InstallServiceChannelHooks(hooks);
    EXPECT_EQ(c.status, Raw(1019, {Var::Str(L"hello"), Var::Null()}).AsInt());
  }
  EXPECT_EQ("hello", g_text);
  // Started without an IPC identity (no service runs): 2, nothing sent and the callback not registered.
  {
    // The loop left "hello" here; clearing it lets the check below prove that nothing was sent.
    g_text.clear();
    int code = 0;
    ServiceChannelHooks hooks;
    hooks.context = &code;
    hooks.sendMessage = FakeSend;
    hooks.running = [](void*) { return false; };
    InstallServiceChannelHooks(hooks);
    FakeScript callback(GetCurrentThreadId());
    // A registered callback would hold a reference, so an unchanged count shows that none was
    // kept.
    const LONG refs = callback.Refs();
    EXPECT_EQ(2, Raw(1019, {Var::Str(L"hello"), Var::Object(&callback)}).AsInt());
    EXPECT_EQ(refs, callback.Refs()) << "nothing registered";
    EXPECT_EQ("", g_text);
    // Removed while code is still in scope, because the hooks hold its address.
    InstallServiceChannelHooks(ServiceChannelHooks());
  }
  std::vector<Var> folder = List(4007, {Var::Int(1)});
  EXPECT_EQ(0, folder[0].AsInt());
  EXPECT_EQ(2, List(4007, {Var::Int(9999)})[0].AsInt());
}


// VYNGetProcessInfo: a child at any depth of the window counts, a null argument names nothing, and an
// empty title names the program's own hidden main window.
TEST_F(SystemProcessTest, ProcessInfoFindsWindowsAndTheirDescendants) {
  // The window is never made visible, so the search must also find hidden windows.
  HWND top = CreateWindowExA(0, "STATIC", "VYNCC process info test", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_TRUE(top);
  HWND middle = CreateWindowExA(0, "STATIC", "middle", WS_CHILD, 0, 0, 40, 40, top, nullptr, nullptr, nullptr);
  // A child of middle and not of top, which makes a search of direct children alone fail the cases
  // that name it.
  HWND deep = CreateWindowExA(0, "BUTTON", "deep", WS_CHILD, 0, 0, 20, 20, middle, nullptr, nullptr, nullptr);
  ASSERT_TRUE(middle && deep);
  HWND main = GetHiddenMainWindow();
  // Creates the hidden main window when the program has none yet. made stays null when one was
  // found, so the end of the test destroys just what it created.
  HWND made = main ? nullptr : CreateHiddenMainWindow(GetModuleHandleA(nullptr));
  if (!main) main = made;
  ASSERT_TRUE(main);
  const LONG own = static_cast<LONG>(GetCurrentProcessId());
  struct Case {
    std::vector<Var> args;
    LONG answer;  // the process id, or -1 for [2]
  } cases[] = {
      {{Var::Null(), Var::Str(L"VYNCC process info test"), Var::Null(), Var::Null()}, own},
      {{Var::Str(L"Static"), Var::Str(L"VYNCC process info test"), Var::Str(L"Button"), Var::Str(L"deep")}, own},
      {{Var::Null(), Var::Str(L"VYNCC process info test"), Var::Null(), Var::Str(L"deep")}, own},
      {{Var::Null(), Var::Str(L"VYNCC process info test"), Var::Str(L"Button"), Var::Str(L"nowhere")}, -1},
      {{Var::Null(), Var::Str(L"No such window here"), Var::Null(), Var::Null()}, -1},
      {{Var::Null(), Var::Str(L""), Var::Null(), Var::Null()}, own},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    // The four arguments are window class and title, then class and title of the descendant.
    // Window class names ignore case, so Static finds the window created as STATIC.
    std::vector<Var> answer = List(1020, {c.args[0], c.args[1], c.args[2], c.args[3]});
    if (c.answer < 0) {
      ASSERT_EQ(1u, answer.size()) << i;
      EXPECT_EQ(2, answer[0].AsInt()) << i;
    } else {
      ASSERT_EQ(2u, answer.size()) << i;
      EXPECT_EQ(c.answer, answer[1].AsInt()) << i;
    }
  }
  if (made) DestroyWindow(made);
  // Destroying the top window destroys middle and deep with it.
  DestroyWindow(top);
}

}  // namespace


namespace {

// A running program of the given file name started by this process (0: none).
DWORD ChildProcessNamed(const wchar_t* name) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // The parent id keeps out copies of the program that somebody else started, which the test
    // must not end. A snapshot does not change once taken, so callers poll by calling the function
    // again.
    if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, name) == 0) {
      return entry.th32ProcessID;
    }
  }
  return 0;
}

// The asynchronous shell execution reports to the page from a thread of its
// own: VYNOnShellExecuteInitialize, then VYNOnShellExecuteFinalize with the
// exit code, unless the page cancels at the first event.
TEST(ShellExecuteAsync, RaisesInitializeAndFinalizeWithTheExitCode) {
  CoInitialize(nullptr);
  GITCreate();
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  // Captured by reference, so changing it later changes what the page answers at the next start
  // without defining the handler again.
  LONG initializeAnswer = 0;
  script.Define(L"VYNOnShellExecuteInitialize", [&](const std::vector<VARIANT>&, VARIANT* result) {
    V_VT(result) = VT_I4;
    V_I4(result) = initializeAnswer;
  });
  script.Define(L"VYNOnShellExecuteFinalize", [](const std::vector<VARIANT>&, VARIANT*) {});
  CVYNDispatchEx* external = CVYNDispatchEx::Create(L"VYNCC", page.Window(), MemberListResolver,
                                                    SystemProcessAreaDispatch, kDispNamed);
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  std::wstring cmd = std::wstring(folder) + L"\\cmd.exe";
  // With 2 as the last argument the call returns once the start is under way. Its answer is the
  // status alone, and the exit code comes with the finalize event.
  auto start = [&](const wchar_t* parameters) {
    Var result;
    InvokeNumber(external, 4004, DISPATCH_METHOD,
                 {Var::Str(L"open"), Var::Str(cmd.c_str()), Var::Str(parameters), Var::Str(L""),
                  Var::Int(0), Var::Null(), Var::Int(2)},
                 &result);
    return result.Items();
  };
  auto count = [&](const wchar_t* name) {
    int n = 0;
    for (const FakeCall& call : script.Calls()) n += call.name == name;
    return n;
  };
  std::vector<Var> answer = start(L"/c exit 4");
  ASSERT_EQ(1u, answer.size());
  EXPECT_EQ(0, answer[0].AsInt());
  // Waits at most about 5 seconds, 500 rounds of 10 milliseconds, and leaves as soon as the event
  // is recorded.
  for (int i = 0; i < 500 && count(L"VYNOnShellExecuteFinalize") == 0; ++i) Sleep(10);
  ASSERT_EQ(1, count(L"VYNOnShellExecuteFinalize"));
  for (const FakeCall& call : script.Calls()) {
    if (call.name != L"VYNOnShellExecuteFinalize") continue;
    std::vector<VARIANT> args = SpreadArrayArguments(call.args);  // one array of values
    ASSERT_EQ(8u, args.size());
    EXPECT_EQ(0, VariantToInt(&args[0]));
    // The exit code is the last of the eight values; the first is the status.
    EXPECT_EQ(4, VariantToInt(&args[7]));
    for (VARIANT& v : args) VariantClear(&v);
  }

  // A program that runs until the test ends it: the waiting thread lets the
  // container go as soon as the start is reported (the window may close while
  // it waits, and the container must not end on a thread that left COM).
  const LONG held = page.Container().ShareCount();
  std::wstring notepad = std::wstring(folder) + L"\\notepad.exe";
  auto startProgram = [&] {
    Var result;
    InvokeNumber(external, 4004, DISPATCH_METHOD,
                 {Var::Str(L"open"), Var::Str(notepad.c_str()), Var::Str(L""), Var::Str(L""),
                  Var::Int(0), Var::Null(), Var::Int(2)},
                 &result);
    return result.Items();
  };
  // Waits until the page has been told of the given number of starts and the new process exists,
  // then returns its id and a handle. It ends nothing itself; the callers terminate the program.
  auto stopProgram = [&](int initializeCount) {
    DWORD pid = 0;
    // Both conditions must hold together. The lambda also stores the id, which stays 0 until the
    // child shows up in a snapshot.
    EXPECT_TRUE(PumpUntil([&] {
      return count(L"VYNOnShellExecuteInitialize") == initializeCount &&
             (pid = ChildProcessNamed(L"notepad.exe")) != 0;
    }));
    ScopedHandle program(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    return std::make_pair(pid, std::move(program));
  };
  ASSERT_EQ(0, startProgram()[0].AsInt());
  {
    // The cmd.exe run raised the first initialize event, so this start is the second.
    auto running = stopProgram(2);
    ASSERT_TRUE(running.second);
    EXPECT_TRUE(PumpUntil([&] { return page.Container().ShareCount() == held; }))
        << "still held: " << page.Container().ShareCount() << " of " << held;
    // A zero time-out only asks for the state. It proves the container was let go during the wait
    // and not because the program had ended.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(running.second.get(), 0)) << "still running then";
    TerminateProcess(running.second.get(), 9);
    EXPECT_TRUE(PumpUntil([&] { return count(L"VYNOnShellExecuteFinalize") == 2; }));
  }

  // A cancelled start: once the program has ended and nothing holds it any
  // more, the waiting thread is gone and has reported nothing.
  initializeAnswer = 0x2002;
  ASSERT_EQ(0, startProgram()[0].AsInt());
  {
    auto running = stopProgram(3);
    ASSERT_TRUE(running.second);
    TerminateProcess(running.second.get(), 9);
    WaitForSingleObject(running.second.get(), INFINITE);
    // A process object exists as long as a handle to it is open. The test must give up its own
    // first, or the OpenProcess below would keep succeeding.
    running.second.reset();
    EXPECT_TRUE(PumpUntil([&] {
      ScopedHandle still(OpenProcess(SYNCHRONIZE, FALSE, running.first));
      return !still;
    })) << "the waiting thread still holds the program";
  }
  EXPECT_EQ(3, count(L"VYNOnShellExecuteInitialize"));
  // Three starts and two final reports: the first two runs completed, and the third was cancelled
  // at its initialize event.
  EXPECT_EQ(2, count(L"VYNOnShellExecuteFinalize")) << "a cancelled start is not reported again";
  external->Release();
  // The page is closed before this thread leaves COM, because the objects built above still belong
  // to it.
  page.Close();
  CoUninitialize();
}

}  // namespace
