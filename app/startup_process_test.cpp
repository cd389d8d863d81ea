// The built program started as a process: the sample application loads and
// logs, the window's close ends it with 0, fatal start-up errors show their
// box and end it with their code, and a second start hands its arguments to
// the first.
#include <gtest/gtest.h>

#include <string>

#include "app/fatal_error.h"
#include "app/layer_wiring.h"
#include "app/page_host_hooks.h"
#include "app/program_run_test_util.h"
#include "package/package.h"
#include "package/package_format.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = 20000;
constexpr char kLoaderPage[] =
    "<html><head><title>Teste</title></head><body onload=\"window.external.VYNLog('[TEST] ran');\"></body></html>";

using program_run::Quoted;

// A package image of the given entries, enciphered under the password when
// it is not empty.
std::string BuildPackage(const std::vector<std::pair<std::string, std::string>>& entries, const char* password) {
  const bool encipher = password && *password;
  return program_run::PackageImage(entries, VYNPKG_COMPRESS | (encipher ? VYNPKG_ENCRYPT : 0),
                                   encipher ? password : "");
}

// Waits for the fatal box of the process, checks its code line, presses OK
// and answers the exit code (or 0xFFFFFFFF when something failed).
DWORD ExpectFatalBox(Program* program, const char* codeText) {
  std::string text;
  HWND box = program_run::WaitForDialog(program, kStartTimeoutMs, &text, codeText);
  EXPECT_NE(box, nullptr) << "no error box";
  if (!box) return 0xFFFFFFFF;
  EXPECT_NE(text.find(codeText), std::string::npos) << text;
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program->WaitForExit(10000, &code));
  return code;
}

// Closes the window: 0 posts WM_CLOSE to it, 1 presses Alt+F4 on it through
// xdotool (the X side, as a user would).
bool CloseWindow(HWND window, int how) {
  if (how == 0) return PostMessageA(window, WM_CLOSE, 0, 0) != FALSE;
  std::string output;
  // The window is gone before the keys are released: release them again on
  // the display, or later windows of the session still see Alt held down.
  return host_tools::RunHostShell(
      "xdotool search --name '^VYNCC Discador$' keydown --window %1 alt+F4 2>/dev/null; xdotool keyup alt F4 "
      "2>/dev/null",
      &output);
}

TEST(StartupProcess, LoadsTheSampleLogsAndEndsWithZeroWhenItsWindowCloses) {
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "posted close" : "xdotool");
    ScratchFolder folder("run");
    const std::string log = folder / "run.log";
    Program program;
    ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
    HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
    ASSERT_NE(window, nullptr);
    char title[256] = {};
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ(title, "VYNCC Discador");
    ASSERT_TRUE(program_run::WaitForText(log, "VYNCCLoadApplication: [OK]", 5000));
    const std::string text = program_run::ReadBytes(log);
    EXPECT_NE(text.find("[STARTED]"), std::string::npos);
    EXPECT_NE(text.find("VYNCC Version: 3.1.707 - VYN Version: 2.1 - Windows version: "), std::string::npos);
    ASSERT_TRUE(CloseWindow(window, how));
    DWORD code = 0xFFFFFFFF;
    ASSERT_TRUE(program.WaitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_NE(program_run::ReadBytes(log).find("the main message loop has ended"), std::string::npos);
  }
}

// With an IPC identity the program also serves the named pipe
// "<identity>.service".
TEST(StartupProcess, AnIpcIdentityOpensItsPipe) {
  ScratchFolder folder("carried");
  const std::string log = folder / "run.log";
  char identity[64];
  snprintf(identity, sizeof(identity), "vyncc.test.%lu", GetCurrentProcessId());
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") ipcid(" + identity + ") " + Quoted(program_run::SamplePackagePath())));
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  const std::string pipe = std::string("\\\\.\\pipe\\") + identity + ".service";
  EXPECT_TRUE(WaitNamedPipeA(pipe.c_str(), 5000)) << pipe << " - " << GetLastError();
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// A loader page needs its definition file beside it; a loader script (.vyn)
// does not.
TEST(StartupProcess, ALoaderPageWithoutDefinitionsStopsALoaderScriptDoesNot) {
  ScratchFolder folder("loaders");
  program_run::WriteBytes(folder / "main.vyn", "@noclose\r\nwindow.external.VYNShowWindow(true);\r\n");
  program_run::WriteBytes(folder / "main.htm", kLoaderPage);
  {
    Program program;
    ASSERT_TRUE(program.Start("log(" + (folder / "vyn.log") + ") " + Quoted(folder / "main.vyn")));
    HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
    ASSERT_NE(window, nullptr) << program_run::ReadBytes(folder / "vyn.log");
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD code = 0xFFFFFFFF;
    ASSERT_TRUE(program.WaitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
  }
  Program program;
  ASSERT_TRUE(program.Start("log(" + (folder / "htm.log") + ") " + Quoted(folder / "main.htm")));
  EXPECT_EQ(ExpectFatalBox(&program, "VYNCC.0019"), 0x80000019u);
}

// A fatal start-up error ends the program with its code even when nobody
// answers its box (a program started with nobody at the screen does not
// stay behind it): the loader page's definition file is missing.
TEST(StartupProcess, AMissingDefinitionFileEndsTheProgramWithItsErrorWhenNobodyAnswersTheBox) {
  ScratchFolder folder("nodefs");
  ASSERT_TRUE(program_run::WriteBytes(folder / "main.htm", kLoaderPage));
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  std::string text;
  EXPECT_NE(program_run::WaitForDialog(&program, kStartTimeoutMs, &text, "VYNCC.0019"), nullptr)
      << program_run::ReadBytes(log);
  EXPECT_NE(text.find("VYNCC.0019"), std::string::npos) << text;
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(kFatalErrorBoxMs + 30000, &code)) << program_run::ReadBytes(log);
  EXPECT_EQ(code, 0x80000019u);
  const std::string logged = program_run::ReadBytes(log);
  EXPECT_NE(logged.find("Code: 80000019"), std::string::npos) << logged;
  EXPECT_NE(logged.find("VYNCCError: the box was not answered in 30 seconds"), std::string::npos) << logged;
}

// opt(naked) would take the executable's identity without checking what it
// carries; a release build ignores it and starts as usual.
// Wine makes a short name from a hash of the long name: these two loader
// folders share theirs (LOAD~0DU), and that short form opens whichever of
// them their parent lists first. Each start reads the definitions beside
// its own loader page.
TEST(StartupProcess, ALoaderFolderThatSharesItsShortNameKeepsItsOwnDefinitions) {
  ScratchFolder folder("shortnames");
  struct Loader {
    const char* folder;
    const char* application;
  };
  const Loader loaders[] = {{"loader folder 180", "First"}, {"loader folder 820", "Second"}};
  for (const Loader& loader : loaders) {
    const std::string at = folder / loader.folder;
    ASSERT_TRUE(CreateDirectoryA(at.c_str(), nullptr));
    program_run::WriteBytes(at + "\\main.def",
                            std::string("application\r\n\tname: ") + loader.application + "\r\n\tid: 17\r\n");
    program_run::WriteBytes(at + "\\main.htm", "<html><body onload=\"window.external.VYNCCExit(0);\"></body></html>");
  }
  for (const Loader& loader : loaders) {
    const std::string log = program_run::RunPageToEnd(folder / loader.folder, program_run::kStartTimeoutMs);
    EXPECT_NE(log.find(std::string("Application \"") + loader.application + "\""), std::string::npos)
        << loader.folder << ":\n" << log;
  }
}

TEST(StartupProcess, OptNakedIsIgnoredByAReleaseBuild) {
  ScratchFolder folder("naked");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("opt(naked) log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(program_run::WaitForText(log, "opt(naked) is ignored by this build", 5000));
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// The sample's page runs its start-up script with the VYNCC object: it logs
// the version the object answers and that its script ran.
TEST(StartupProcess, ThePageStartUpScriptRuns) {
  InstallLayerWiring();
  ASSERT_TRUE(IsPageHostInstalled());
  ScratchFolder folder("page");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
  EXPECT_TRUE(program_run::WaitForText(log, "[SAMPLE] start-up script ran", kStartTimeoutMs))
      << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[VYN] [SAMPLE] VYNCC 3.1.707 - VYN 2.1"), std::string::npos);
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// A loader page reaches the system area's families through window.external
// in the started program: a digest, a split text, the tick count and page
// lines, and a refused member ends in the page's catch.
TEST(StartupProcess, ALoaderPageReachesTheSystemAreaThroughWindowExternal) {
  ScratchFolder folder("areas");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Areas\r\n\tid: 7\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Areas</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var md5 = new VBArray(x.VYNMD5('abc')).toArray();\r\n"
      "x.VYNLog('[AREAS] md5 ' + md5[0] + ' ' + md5[1]);\r\n"
      "var ticks = x.VYNGetTickCount();\r\n"
      "x.VYNAppendToLog('[AREAS] ticks ' + (ticks > 0 ? 'counted' : 'zero') + ' 100%d');\r\n"
      "var refused = 'answered';\r\n"
      "try { x.VYNNoSuchMember(); } catch (e) { refused = 'refused'; }\r\n"
      "var logon = new VBArray(x.VYNShellExecute('operador', 'segredo', 'open', 'cmd.exe', '/c exit 0', '', 0, "
      "null, 0)).toArray();\r\n"
      "x.VYNLog('[AREAS] as another user ' + logon.join(' ') + ';');\r\n"
      "x.VYNLog('[AREAS] unknown member ' + refused);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[AREAS] unknown member", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[VYN] [AREAS] md5 0 900150983cd24fb0d6963f7d28e17f72"), std::string::npos) << text;
  EXPECT_NE(text.find("[VYN] [AREAS] ticks counted 100%d"), std::string::npos) << text;
  EXPECT_NE(text.find("[VYN] [AREAS] unknown member refused"), std::string::npos) << text;
  // Start-up binds the system's entry for starting a program as another
  // user: the start reaches it (no "procedure not found", 127).
  EXPECT_NE(text.find("[VYN] [AREAS] as another user "), std::string::npos) << text;
  EXPECT_EQ(text.find("[VYN] [AREAS] as another user 2 127;"), std::string::npos) << text;
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// The system area's seams that start-up installs: the application's
// arguments, the debug output window, and a VYNThread whose page loads into
// its own thread window.
TEST(StartupProcess, PagesReachTheArgumentsTheDebugWindowAndThreadPages) {
  ScratchFolder folder("wiring");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Wiring\r\n\tid: 8\r\n");
  program_run::WriteBytes(folder / "thread.htm",
                          "<html><body><script>window.external.VYNLog('[WIRING] thread page ran');</script>"
                          "</body></html>\r\n");
  std::string threadPage;
  for (char c : folder / "thread.htm") threadPage += (c == '\\') ? std::string("\\\\") : std::string(1, c);
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Wiring</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var env = new VBArray(x.VYNGetEnvironmentData()).toArray();\r\n"
      "x.VYNLog('[WIRING] arguments <' + env[12] + '>');\r\n"
      "x.VYNShowDebugWindow();\r\n"
      "var t = new VYNThread('" + threadPage + "', 'input', 0);\r\n"
      "x.VYNLog('[WIRING] thread started ' + t.Start().Success);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm") + " alpha beta"));
  ASSERT_TRUE(program_run::WaitForText(log, "[WIRING] thread page ran", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[WIRING] arguments <alpha beta>"), std::string::npos) << text;
  EXPECT_NE(text.find("[WIRING] thread started true"), std::string::npos) << text;
  HWND debug = program.WaitForWindow(nullptr, 5000, false, "Base");
  EXPECT_NE(debug, nullptr) << "no debug output window";
  // The thread's window is a container window too: the main one has the page's title.
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, false, "Wiring");
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// Behaviours in the started program: a button names a skin class of a
// class file ("\\file#name", the file in the loader's folder) and
// binds it with the state set its style names; a class that is not there
// leaves the button with an empty skin of its own, without a state set.
TEST(StartupProcess, ABehaviourBindsTheSkinClassItsStyleNames) {
  ScratchFolder folder("classes");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Classes\r\n\tid: 9\r\n");
  program_run::WriteBytes(folder / "button.hdc",
                          "@define #startupbutton as public\r\n"
                          "\tlayer1\r\n"
                          "\t\ttype: vector\r\n"
                          "\t\tstate\r\n"
                          "\t\t\tdefault\r\n"
                          "\t\t\t\tcolor\r\n"
                          "\t\t\t\t\tback: 3366CC\r\n"
                          "\tstateset\r\n"
                          "\t\tpressed\r\n"
                          "\t\t\tlayer1\r\n");
  const char kButton[] = "behavior: url(#default#VYNButton); position: absolute; top: 10px; width: 80px; "
                         "height: 30px; -vyn-stateset: pressed; -vyn-class: ";
  program_run::WriteBytes(
      folder / "main.htm",
      std::string("<html><head><title>Classes</title></head><body>\r\n") +
          "<div id=\"named\" style=\"" + kButton + "\\button.hdc#startupbutton; left: 10px\"></div>\r\n" +
          "<div id=\"missing\" style=\"" + kButton + "\\button.hdc#nosuchbutton; left: 100px\"></div>\r\n" +
          "<script type=\"text/javascript\">\r\n"
          "var x = window.external, tries = 0;\r\n"
          "x.VYNShowWindow(true);\r\n"
          "function report() {\r\n"
          "  var named = document.getElementById('named'), missing = document.getElementById('missing');\r\n"
          "  if (!named.StateSet && ++tries < 100) { named.VYNRedraw(); setTimeout(report, 100); return; }\r\n"
          "  x.VYNLog('[CLASS] named <' + named.StateSet + '> missing <' + missing.StateSet + '>');\r\n"
          "}\r\n"
          "setTimeout(report, 100);\r\n"
          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[CLASS] named", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[CLASS] named <pressed> missing <>"), std::string::npos)
      << program_run::ReadBytes(log);
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

TEST(StartupProcess, APackageWithoutTheMainPageDefinitionsShowsTheFatalBox) {
  ScratchFolder folder("nodef");
  const std::string package = folder / "nodef.pkg";
  ASSERT_TRUE(program_run::WriteBytes(package, BuildPackage({{"Loader.html", kLoaderPage}}, "")));
  Program program;
  ASSERT_TRUE(program.Start("log(" + (folder / "run.log") + ") " + Quoted(package)));
  HWND box = program.WaitForWindow("#32770", kStartTimeoutMs);
  ASSERT_NE(box, nullptr);
  std::string found;
  ASSERT_TRUE(host_tools::RunHostShell("xdotool search --name 'Erro durante'", &found));
  EXPECT_FALSE(found.empty()) << "xdotool does not see the box";
  DWORD code = ExpectFatalBox(&program, "VYNCC.0019");
  EXPECT_EQ(code, 0x80000019u);
  EXPECT_NE(program_run::ReadBytes(folder / "run.log").find("Code: 80000019"), std::string::npos);
}

// A package named by a relative path is a file of the current folder:
// started elsewhere, a package of that name beside the program is not taken
// in its place (the program's folder holds no loader definitions, and that
// is the error); started in the package's folder, it runs.
TEST(StartupProcess, ARelativePackageNameIsAFileOfTheCurrentFolder) {
  ScratchFolder folder("relative");
  const std::string programFolder = folder / "program";
  const std::string current = folder / "current";
  ASSERT_TRUE(CreateDirectoryA(programFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(current.c_str(), nullptr));
  const std::string program = programFolder + "\\Relativo.exe";
  ASSERT_TRUE(CopyFileA(program_run::ProgramPath().c_str(), program.c_str(), FALSE));
  const std::string bytes =
      BuildPackage({{"Loader.html", kLoaderPage}, {"Loader.def", "application\r\n\tname: Relativo\r\n"}}, "");
  ASSERT_TRUE(program_run::WriteBytes(programFolder + "\\app.pkg", bytes));

  const std::string elsewhereLog = folder / "elsewhere.log";
  Program elsewhere;
  ASSERT_TRUE(elsewhere.Start("log(" + elsewhereLog + ") app.pkg", program, current));
  EXPECT_EQ(ExpectFatalBox(&elsewhere, "VYNCC.0019"), 0x80000019u);
  const std::string text = program_run::ReadBytes(elsewhereLog);
  EXPECT_NE(text.find("current\\app.pkg\" not found"), std::string::npos) << text;
  EXPECT_EQ(text.find("[TEST] ran"), std::string::npos) << text;

  ASSERT_TRUE(program_run::WriteBytes(current + "\\app.pkg", bytes));
  const std::string hereLog = folder / "here.log";
  Program here;
  ASSERT_TRUE(here.Start("log(" + hereLog + ") app.pkg", program, current));
  const bool ran = program_run::WaitForText(hereLog, "[TEST] ran", kStartTimeoutMs);
  HWND window = ran ? here.WaitForWindow("VYNCC Window", 5000) : nullptr;
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(here.WaitForExit(10000, &code));
  EXPECT_TRUE(ran) << program_run::ReadBytes(hereLog);
  EXPECT_EQ(code, 0u);
}

struct BadPackageCase {
  const char* name;
  const char* definitionPassword;  // package.password of the program definitions, or null
};

class StartupBadPackage : public testing::TestWithParam<BadPackageCase> {};

// Each case damages a good package its own way; the program refuses it with
// code 0x80000016, extracts nothing and loads nothing.
TEST_P(StartupBadPackage, IsRefusedWithItsCodeAndNothingIsExtracted) {
  const BadPackageCase& c = GetParam();
  ScratchFolder folder("bad");
  std::string bytes = BuildPackage({{"Loader.html", kLoaderPage}, {"Loader.def", "application\r\n\tname: Ruim\r\n"}},
                                   std::string(c.name) == "wrongly-keyed" ? "certa" : "");
  ASSERT_GT(bytes.size(), kPackageHeaderSize + 16);
  const std::string kind = c.name;
  if (kind == "tampered") {
    bytes[kPackageHeaderSize + 12] ^= 0x5A;
    bytes[bytes.size() - 6] ^= 0x33;
  } else if (kind == "truncated") {
    bytes.resize(kPackageHeaderSize + (bytes.size() - kPackageHeaderSize) / 2);
  }
  const std::string package = folder / "app.pkg";
  ASSERT_TRUE(program_run::WriteBytes(package, bytes));
  std::string arguments = "log(" + (folder / "run.log") + ") ";
  if (c.definitionPassword) {
    const std::string definitions = folder / "program.def";
    ASSERT_TRUE(program_run::WriteBytes(definitions, std::string("package\r\n\tpassword: ") +
                                                         c.definitionPassword + "\r\n"));
    arguments += "def(" + definitions + ") ";
  }
  Program program;
  ASSERT_TRUE(program.Start(arguments + Quoted(package)));
  DWORD code = ExpectFatalBox(&program, "VYNCC.0016");
  EXPECT_EQ(code, 0x80000016u);
  const std::string log = program_run::ReadBytes(folder / "run.log");
  EXPECT_NE(log.find("Code: 80000016"), std::string::npos);
  EXPECT_EQ(log.find("VYNCCLoadApplication: [OK]"), std::string::npos);
  EXPECT_EQ(log.find("Adjusted to"), std::string::npos);
  EXPECT_EQ(log.find("certa"), std::string::npos) << "a password reached the log";
  EXPECT_EQ(log.find("errada"), std::string::npos) << "a password reached the log";
  std::vector<std::string> files = program_run::FilesIn(folder.Path());
  EXPECT_EQ(files.size(), c.definitionPassword ? 3u : 2u) << "something was extracted beside the package";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupBadPackage,
                         testing::Values(BadPackageCase{"tampered", nullptr}, BadPackageCase{"truncated", nullptr},
                                         BadPackageCase{"wrongly-keyed", "errada"},
                                         BadPackageCase{"plain-under-a-password", "exigida"}),
                         [](const testing::TestParamInfo<BadPackageCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST(StartupProcess, ASecondStartHandsItsArgumentsToTheFirstAndEndsWithZero) {
  ScratchFolder folder("handover");
  const std::string firstLog = folder / "first.log";
  Program first;
  ASSERT_TRUE(first.Start("log(" + firstLog + ") " + Quoted(program_run::SamplePackagePath())));
  ASSERT_NE(first.WaitForWindow("VYNCC Window", kStartTimeoutMs, true), nullptr);
  ASSERT_TRUE(program_run::WaitForText(firstLog, "TakeInstanceIdentity: [OK]", 30000));

  Program second;
  ASSERT_TRUE(second.Start("log(" + (folder / "second.log") + ") " + Quoted(program_run::SamplePackagePath()) +
                           " +5511999990000 auto"));
  // The second start ends as soon as the first took its command line (its
  // log says "handed over", below); a hand-over that is not answered within
  // its 5 s ends it with the first's identity left alone instead. How long
  // a start takes depends on the machine's load, so the limit is generous.
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(second.WaitForExit(30000, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(program_run::WaitForText(firstLog, "Command line taken over", 30000)) << program_run::ReadBytes(firstLog);
  EXPECT_NE(program_run::ReadBytes(firstLog).find("\"+5511999990000 auto\""), std::string::npos);
  // The page's own handler took the command line ("O discador ja esta
  // aberto.": the accented letters, in the system's code page, are left out).
  EXPECT_NE(program_run::ReadBytes(firstLog).find("[SAMPLE] O discador j"), std::string::npos);
  EXPECT_NE(program_run::ReadBytes(folder / "second.log").find("handed over"), std::string::npos)
      << program_run::ReadBytes(folder / "second.log");

  HWND window = first.WaitForWindow("VYNCC Window", 1000);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.WaitForExit(30000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
