// The built program started as a user starts it, with loader pages whose
// inline scripts reach what start-up wires: the initialised report, the
// first window's flags, the status report in the debug window, the boot
// time, remounting packages under a package object, package pages run by
// extraction, the core script of loader scripts, and the loader's
// settlement.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/program_run_test_util.h"
#include "package/package.h"
#include "package/package_format.h"
#include "package/signature.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = 20000;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A path as a JScript string literal.
std::string Literal(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += (c == '\\') ? std::string("\\\\") : std::string(1, c);
  return out + "'";
}

using program_run::PackageImage;

// A loader page main.htm (with its definitions, application name `name`)
// whose inline script is `script` (window.external is `x`).
void WriteLoader(const ScratchFolder& folder, const std::string& name, const std::string& script) {
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: " + name + "\r\n\tid: 11\r\n");
  program_run::WriteBytes(folder / "main.htm", "<html><head><title>" + name +
                                                   "</title></head><body>\r\n"
                                                   "<script type=\"text/javascript\">\r\n"
                                                   "var x = window.external;\r\n" +
                                                   script + "\r\n</script></body></html>\r\n");
}

// Closes the program's container window and expects exit code 0.
void CloseAndExpectZero(Program* program) {
  HWND window = program->WaitForWindow("VYNCC Window", kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program->WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

TEST(StartupParts, ReadyReportsTheInitialisationTime) {
  ScratchFolder folder("ready");
  WriteLoader(folder, "Pronto", "x.VYNSetApplicationAsReady();\r\nx.VYNLog('[READY] told');");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[READY] told", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\*\*\* Pronto initialized in \d+\.\d{3} seconds)"))) << text;
  EXPECT_EQ(text.find("*** Application ready"), std::string::npos);
  CloseAndExpectZero(&program);
}

// The first window starts hidden: its page shows it or keeps it hidden.
TEST(StartupParts, TheFirstWindowIsShownOrKeptHiddenByItsPage) {
  struct Case {
    const char* name;
    const char* script;
    bool visible;
    bool iconic;
  } cases[] = {
      {"hidden", "", false, false},
      {"shown", "x.VYNShowWindow(true);", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder(c.name);
    WriteLoader(folder, "Janela", std::string(c.script) + "\r\nx.VYNLog('[FLAGS] ran');");
    const std::string log = folder / "run.log";
    Program program;
    ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
    ASSERT_TRUE(program_run::WaitForText(log, "[FLAGS] ran", kStartTimeoutMs)) << program_run::ReadBytes(log);
    HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
    ASSERT_NE(window, nullptr);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(20)) {
      if ((IsWindowVisible(window) != FALSE) == c.visible && (IsIconic(window) != FALSE) == c.iconic) break;
    }
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
    EXPECT_EQ(IsIconic(window) != FALSE, c.iconic);
    CloseAndExpectZero(&program);
  }
}

// Mounting another package from a page while a package object holds the
// mounted one: both records stay sound, mounting back and forth too, and
// the process ends cleanly after the objects are gone.
TEST(StartupParts, RemountingKeepsThePackageAnObjectHoldsAndTheMountedOne) {
  ScratchFolder folder("remount");
  const std::string first = folder / "first.pkg";
  const std::string second = folder / "second.pkg";
  ASSERT_TRUE(program_run::WriteBytes(second, PackageImage({{"b.txt", "from the second"}})));
  const std::string script =
      "var held = new VYNPackage('');\r\n"
      "held.Open('');\r\n"
      "var a = held.GetInfo().UUID;\r\n"
      "var root = x.VYNCCGetVFSBasePath();\r\n"
      "var r1 = x.VYNCCVFSMount(" + Literal(second) + ", '', 0);\r\n"
      "var m = new VYNPackage('');\r\n"
      "m.Open('');\r\n"
      "var b = m.GetInfo().UUID;\r\n"
      "var text = new VBArray(x.VYNReadTextFile(root + '\\\\b.txt', 0)).toArray()[1];\r\n"
      "x.VYNLog('[MOUNT] second ' + r1 + ' ' + (held.GetInfo().UUID == a) + ' ' + (b != a) + ' <' + text + '>');\r\n"
      "var r2 = x.VYNCCVFSMount(" + Literal(first) + ", '', 0);\r\n"
      "var r3 = x.VYNCCVFSMount(" + Literal(second) + ", '', 0);\r\n"
      "x.VYNLog('[MOUNT] again ' + r2 + ' ' + r3 + ' ' + (held.GetInfo().UUID == a) + ' ' + (m.GetInfo().UUID == b));\r\n"
      "held.Close(0); m.Close(0); held = null; m = null; CollectGarbage();\r\n"
      "x.VYNLog('[MOUNT] let go');\r\n";
  ASSERT_TRUE(program_run::WriteBytes(
      first, PackageImage({{"Loader.def", "application\r\n\tname: Montagem\r\n\tid: 12\r\n"},
                           {"Loader.html", "<html><head><title>Montagem</title></head><body>\r\n"
                                           "<script type=\"text/javascript\">\r\nvar x = window.external;\r\n" +
                                               script + "</script></body></html>\r\n"}})));
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(first)));
  ASSERT_TRUE(program_run::WaitForText(log, "[MOUNT] let go", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[MOUNT] second 0 true true <from the second>"), std::string::npos) << text;
  EXPECT_NE(text.find("[MOUNT] again 0 0 true true"), std::string::npos) << text;
  CloseAndExpectZero(&program);
}

// The boot time answers a date (or the failure where the system has no
// workstation statistics).
TEST(StartupParts, TheBootTimeIsADate) {
  ScratchFolder folder("boot");
  WriteLoader(folder, "Boot",
              "var boot = new VBArray(x.VYNGetSystemBootTime()).toArray();\r\n"
              "x.VYNLog('[BOOT] ' + boot.join(' '));\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[BOOT]", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  // Wine's network library has no workstation statistics: there the answer
  // is the failure [2]; on Windows it is the date.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\[BOOT\] (0 \d\d/\d\d/\d{4} \d\d:\d\d:\d\d|2)\r?\n)")))
      << text;
  CloseAndExpectZero(&program);
}

// A package mounted by a page runs its page entry marked to execute at
// once; package entries report the attribute bits 0x16.
TEST(StartupParts, APackagePageMarkedToExecuteRunsAndEntriesAreReadOnlySystemArchive) {
  ScratchFolder folder("exec");
  const std::string extra = folder / "extra.pkg";
  ASSERT_TRUE(program_run::WriteBytes(
      extra, PackageImage({{"hello.vyn:exec(immediate)", "window.external.VYNLog('[EXEC] package page ran');"},
                           {"data.txt", "dados"}})));
  WriteLoader(folder, "Exec",
              "var root = x.VYNCCGetVFSBasePath();\r\n"
              "var mounted = x.VYNCCVFSMount(" + Literal(extra) + ", '\\\\extra', 1);\r\n"
              "var bits = new VBArray(x.VYNGetFSAttributes(root + '\\\\extra\\\\data.txt')).toArray();\r\n"
              "x.VYNLog('[EXEC] mounted ' + mounted + ' bits ' + bits.join(','));\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[EXEC] mounted", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_TRUE(program_run::WaitForText(log, "[EXEC] package page ran", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[EXEC] mounted 0 bits 0,22"), std::string::npos) << text;
  EXPECT_EQ(text.find("Unable to execute package file"), std::string::npos) << text;
  HWND window = FindWindowA("VYNCC Window", "Exec");
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// The darkest pixel of the top band of an X window (0 black, 1 white), read
// with ImageMagick; -1 when it cannot be read.
double DarkestInTopBand(const std::string& windowName) {
  std::string output;
  if (!host_tools::RunHostShell("id=$(xdotool search --name '^" + windowName +
                                    "$' | head -n1); [ -n \"$id\" ] && import -window \"$id\" png:- | "
                                    "convert png:- -crop 600x40+0+0 +repage -colorspace gray -format '%[fx:minima]' info:",
                                &output) ||
      output.empty()) {
    return -1;
  }
  return atof(output.c_str());
}

// The debug output window is the status window: the status report writes
// its lines into it on its timer.
TEST(StartupParts, TheStatusReportReachesTheDebugWindow) {
  ScratchFolder folder("status");
  WriteLoader(folder, "Status", "x.VYNShowDebugWindow();\r\nx.VYNLog('[STATUS] shown');");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[STATUS] shown", kStartTimeoutMs)) << program_run::ReadBytes(log);
  HWND debug = nullptr;
  for (DWORD start = GetTickCount(); !debug && GetTickCount() - start < 5000; Sleep(20)) {
    HWND candidate = FindWindowA(nullptr, "Base");
    DWORD owner = 0;
    if (candidate) GetWindowThreadProcessId(candidate, &owner);
    if (owner == program.Id()) debug = candidate;
  }
  ASSERT_NE(debug, nullptr) << "no debug output window";
  double darkest = -1;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(100)) {
    darkest = DarkestInTopBand("Base");
    if (darkest >= 0 && darkest < 0.5) break;
  }
  EXPECT_GE(darkest, 0) << "the window could not be read";
  EXPECT_LT(darkest, 0.5) << "no status text in the debug window";
  CloseAndExpectZero(&program);
}

// A loader script's page asks for "vyn:/VYNCCCore.js": it is served the
// core script, not looked for beside the loader.
TEST(StartupParts, ALoaderScriptsPageGetsTheCoreScript) {
  ScratchFolder folder("core");
  program_run::WriteBytes(folder / "main.vyn", "@noclose\r\nwindow.external.VYNLog('[CORE] loader script ran');\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.vyn")));
  ASSERT_TRUE(program_run::WaitForText(log, "[CORE] loader script ran", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_EQ(text.find("VYNCCCore.js\" - Failed"), std::string::npos) << text;
  CloseAndExpectZero(&program);
}

constexpr uint32_t kEnciphered = VYNPKG_COMPRESS | VYNPKG_ENCRYPT | VYNPKG_TAGGED;

std::vector<std::pair<std::string, std::string>> LoggingApplication(const char* name, const char* line) {
  return {{"Loader.def", std::string("application\r\n\tname: ") + name + "\r\n\tid: 14\r\n"},
          {"Loader.html", std::string("<html><head><title>") + name +
                              "</title></head><body><script type=\"text/javascript\">window.external.VYNLog('" + line +
                              "');</script></body></html>\r\n"}};
}

// A package named after a signed program and lying beside it takes the
// place of the package the signature carries (it must be enciphered under
// the program's package password).
TEST(StartupParts, APackageBesideASignedProgramTakesThePlaceOfTheSignaturesPackage) {
  ScratchFolder folder("signed");
  const std::string program = folder / "Assinado.exe";
  ASSERT_TRUE(CopyFileA(program_run::ProgramPath().c_str(), program.c_str(), FALSE));
  SetResourceUpdateDelays(10, 10);
  SetPackagePassword("senha do app");
  const std::string carried = PackageImage(LoggingApplication("Assinado", "[SIGNED] carried package ran"), kEnciphered);
  const std::string beside = PackageImage(LoggingApplication("Assinado", "[SIGNED] package beside ran"), kEnciphered);
  SignatureDescriptor descriptor;
  InitSignatureDescriptor(&descriptor);
  descriptor.identity.applicationId = 14;
  strcpy(descriptor.identity.loader, "\\Loader.html");
  strcpy(descriptor.identity.name, "Assinado");
  strcpy(descriptor.identity.version, "1.0.0.0");
  strcpy(descriptor.identity.packagePassword, "senha do app");
  descriptor.flags = kSignatureAttachedEnciphered;
  const int signedOk =
      VYNCCSign(program.c_str(), nullptr, &descriptor, carried.data(), static_cast<DWORD>(carried.size()), 0);
  SetPackagePassword(nullptr);
  SetResourceUpdateDelays(1000, 500);
  ASSERT_EQ(signedOk, 1);
  ASSERT_FALSE(beside.empty());
  ASSERT_TRUE(program_run::WriteBytes(folder / "Assinado.pkg", beside));

  const std::string log = folder / "run.log";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::string line = "\"" + program + "\" log(" + log + ")";
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  const bool ran = program_run::WaitForText(log, "[SIGNED]", kStartTimeoutMs);
  const std::string text = program_run::ReadBytes(log);
  HWND window = nullptr;
  for (DWORD start = GetTickCount(); ran && !window && GetTickCount() - start < 5000; Sleep(20)) {
    window = FindWindowA("VYNCC Window", "Assinado");
  }
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(ran) << text;
  EXPECT_NE(text.find("[SIGNED] package beside ran"), std::string::npos) << text;
  EXPECT_EQ(text.find("[SIGNED] carried package ran"), std::string::npos) << text;
  EXPECT_EQ(code, 0u);
}

// Started without arguments and with nothing beside it, the program looks
// for Loader.html in its own folder (no sample is guessed); a package file
// named on the command line that is not there does the same.
TEST(StartupParts, WithoutALoaderOrWithAMissingPackageTheProgramFolderIsTheLoaderFolder) {
  ScratchFolder folder("noloader");
  const char* cases[] = {"", "\"Z:\\nowhere\\missing.pkg\""};
  int index = 0;
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    const std::string log = folder / ("run" + std::to_string(index++) + ".log");
    Program program;
    ASSERT_TRUE(program.Start("log(" + log + ") " + arguments));
    DWORD code = 0xFFFFFFFF;
    HWND box = program.WaitForWindow("#32770", kStartTimeoutMs);
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(program.WaitForExit(10000, &code));
    EXPECT_EQ(code, 0x80000019u);
    const std::string text = program_run::ReadBytes(log);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Adjusted to \"[^\"]*\\app\\Loader\.html\")", std::regex::icase)))
        << text;
    EXPECT_EQ(text.find("sample"), std::string::npos) << text;
    if (*arguments) {
      EXPECT_NE(text.find("missing.pkg\" not found"), std::string::npos) << text;
    }
  }
}

}  // namespace
