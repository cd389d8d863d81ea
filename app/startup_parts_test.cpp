// The built program started as a user starts it, with loader pages whose
// inline scripts reach what start-up wires: the initialised report, the
// first window's flags (hidden, shown, minimised, in the tray), the status
// report in the debug window, the skin code's host (marked-up labels, alerts
// of failed images, window captures with their pages), the boot time,
// remounting packages under a package object, package pages run by
// extraction, the core script of loader scripts, and the loader's
// settlement.
#include <gtest/gtest.h>

#include <shellapi.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/loader.h"
#include "app/program_run_test_util.h"
#include "package/memory_pages.h"
#include "package/package.h"
#include "package/package_format.h"
#include "package/signature.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/host_tool_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

constexpr DWORD kStartTimeoutMs = program_run::kStartTimeoutMs;

using program_run::CloseAndExpectZero;
using program_run::Literal;
using program_run::PackageImage;
using program_run::Quoted;
using program_run::WriteLoader;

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

// A skin for the first window: one blue layer, with a band above the page.
constexpr char kLoaderSkin[] =
    "@define #vyncc.loader as public\r\n"
    "\tlayer1\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 0000FF\r\n"
    "\t\tclient\r\n"
    "\t\t\tarea: 0,40,0,0\r\n"
    "\tstateset\r\n"
    "\t\tdefault\r\n"
    "\t\t\tlayer1\r\n";

// Waits until the window's visibility and minimised state are as wanted.
bool WaitForShowState(HWND window, bool visible, bool iconic) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(20)) {
    if ((IsWindowVisible(window) != FALSE) == visible && (IsIconic(window) != FALSE) == iconic) return true;
  }
  return false;
}

// The first window starts hidden: its page shows it, minimises it or keeps
// it hidden.
TEST(StartupParts, TheFirstWindowIsShownMinimisedOrKeptHiddenByItsPage) {
  struct Case {
    const char* name;
    const char* script;
    bool visible;
    bool iconic;
  } cases[] = {
      {"hidden", "", false, false},
      {"shown", "x.VYNShowWindow(true);", true, false},
      {"minimised", "x.VYNLog('[FLAGS] minimised ' + x.VYNMinimizeWindow());", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder(c.name);
    WriteLoader(folder, "Janela", std::string(c.script) + "\r\nx.VYNLog('[FLAGS] ran');");
    program_run::WriteBytes(folder / "main.hdc", kLoaderSkin);
    const std::string log = folder / "run.log";
    Program program;
    ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
    ASSERT_TRUE(program_run::WaitForText(log, "[FLAGS] ran", kStartTimeoutMs)) << program_run::ReadBytes(log);
    HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
    ASSERT_NE(window, nullptr);
    WaitForShowState(window, c.visible, c.iconic);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
    EXPECT_EQ(IsIconic(window) != FALSE, c.iconic);
    if (c.iconic) {
      EXPECT_NE(program_run::ReadBytes(log).find("[FLAGS] minimised 0"), std::string::npos) << program_run::ReadBytes(log);
    }
    CloseAndExpectZero(&program);
  }
}

// An application that starts in the tray keeps its first window hidden and
// puts an icon in the notification area; a double click on the icon (the
// shell's notice to the hidden main window) reaches the page, which shows
// its window.
TEST(StartupParts, AnApplicationStartsInTheTrayAndItsIconShowsTheWindow) {
  ScratchFolder folder("tray");
  WriteLoader(folder, "Bandeja",
              "var me = new VBArray(x.VYNGetContainer()).toArray()[1];\r\n"
              "var icon = new VBArray(x.VYNNACreate(me, '', 'Bandeja', '', 0, 0)).toArray();\r\n"
              "function VYNOnNADoubleClick(container, values) {\r\n"
              "  x.VYNShowWindow(true);\r\n"
              "  x.VYNLog('[TRAY] double click ' + new VBArray(values).toArray()[3]);\r\n"
              "}\r\n"
              "x.VYNLog('[TRAY] icon ' + icon[0]);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[TRAY] icon", kStartTimeoutMs)) << program_run::ReadBytes(log);
  ASSERT_NE(program_run::ReadBytes(log).find("[TRAY] icon 0"), std::string::npos) << program_run::ReadBytes(log);
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  // The shell tells the hidden main window about the process's first icon.
  HWND main = program.WaitForWindow("VYNCC Main Window", kStartTimeoutMs);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PostMessageA(main, RegisterWindowMessageA("CMSG_NOTIFICATIONAREADUMMY"), 1, WM_LBUTTONDBLCLK));
  EXPECT_TRUE(program_run::WaitForText(log, "[TRAY] double click any", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_TRUE(WaitForShowState(window, true, false));
  CloseAndExpectZero(&program);
}

// The shell starts again and has lost the program's icon: the shell's
// notice "TaskbarCreated" to the hidden main window brings the icon back,
// still under the hidden main window, whose callbacks reach the page.
TEST(StartupParts, AnIconTheShellLostComesBackWhenTheShellStartsAgain) {
  ScratchFolder folder("tray-again");
  WriteLoader(folder, "Bandeja",
              "var me = new VBArray(x.VYNGetContainer()).toArray()[1];\r\n"
              "var icon = new VBArray(x.VYNNACreate(me, '', 'Bandeja', '', 0, 0)).toArray();\r\n"
              "function VYNOnNADoubleClick(container, values) {\r\n"
              "  x.VYNLog('[TRAY] double click');\r\n"
              "}\r\n"
              "x.VYNLog('[TRAY] icon ' + icon[0]);\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[TRAY] icon 0", kStartTimeoutMs)) << program_run::ReadBytes(log);
  HWND main = program.WaitForWindow("VYNCC Main Window", kStartTimeoutMs);
  ASSERT_NE(main, nullptr);
  const UINT callback = RegisterWindowMessageA("CMSG_NOTIFICATIONAREADUMMY");
  // The process's first icon, as the shell knows it.
  NOTIFYICONDATAA icon = {};
  icon.cbSize = sizeof(icon);
  icon.hWnd = main;
  icon.uID = 1;
  icon.uFlags = NIF_MESSAGE;
  icon.uCallbackMessage = callback;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &icon));
  NOTIFYICONDATAA remove = icon;
  remove.uFlags = 0;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &remove));
  ASSERT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &icon)) << "the shell lost it";
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0, SMTO_NORMAL,
                                  kStartTimeoutMs, &answer));
  EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &icon)) << "the program added it again";
  ASSERT_TRUE(PostMessageA(main, callback, 1, WM_LBUTTONDBLCLK));
  EXPECT_TRUE(program_run::WaitForText(log, "[TRAY] double click", kStartTimeoutMs)) << program_run::ReadBytes(log);
  CloseAndExpectZero(&program);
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
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, false, "Exec");
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// A figure of a part of an X window's picture, read with ImageMagick: the
// crop (geometry) of the window's picture goes through the operations, which
// end in a format; -1 when it cannot be read.
double WindowFigure(const std::string& windowName, const std::string& crop, const std::string& operations) {
  std::string output;
  if (!host_tools::RunHostShell("id=$(xdotool search --name '^" + windowName +
                                    "$' | head -n1); [ -n \"$id\" ] && import -window \"$id\" png:- | "
                                    "convert png:- -crop " + crop + " +repage " + operations + " info:",
                                &output) ||
      output.empty()) {
    return -1;
  }
  return atof(output.c_str());
}

// The darkest pixel of the top band of an X window (0 black, 1 white).
double DarkestInTopBand(const std::string& windowName) {
  return WindowFigure(windowName, "600x40+0+0", "-colorspace gray -format '%[fx:minima]'");
}

// How red the reddest pixel of a part of an X window is: the largest
// red - max(green, blue) (0 none, 1 pure red).
double ReddestIn(const std::string& windowName, const std::string& crop) {
  return WindowFigure(windowName, crop, "-fx 'r-max(g,b)' -format '%[fx:maxima]'");
}

// The debug output window is the status window: the status report writes
// its lines into it on its timer.
// Starts the program with a page that opens the debug output window, and
// waits for the window to show.
void StartWithTheDebugWindow(const ScratchFolder& folder, Program* program, HWND* debug) {
  WriteLoader(folder, "Debug", "x.VYNShowDebugWindow();\r\nx.VYNLog('[DEBUG] shown');");
  const std::string log = folder / "run.log";
  ASSERT_TRUE(program->Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[DEBUG] shown", kStartTimeoutMs)) << program_run::ReadBytes(log);
  *debug = program->WaitForWindow(nullptr, 5000, true, "Base");
  ASSERT_NE(*debug, nullptr) << "no debug output window";
}

TEST(StartupParts, TheStatusReportReachesTheDebugWindow) {
  ScratchFolder folder("status");
  Program program;
  HWND debug = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithTheDebugWindow(folder, &program, &debug));
  double darkest = -1;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(100)) {
    darkest = DarkestInTopBand("Base");
    if (darkest >= 0 && darkest < 0.5) break;
  }
  EXPECT_GE(darkest, 0) << "the window could not be read";
  EXPECT_LT(darkest, 0.5) << "no status text in the debug window";
  CloseAndExpectZero(&program);
}

// The debug output window in the running program: along the bottom of the
// screen, closed by the hot-key message to the hidden main window (through
// WM_CLOSE and the windows' close protocol) and made anew by the next one.
TEST(StartupParts, TheHotKeyClosesAndReopensTheDebugWindow) {
  ScratchFolder folder("hotkey");
  Program program;
  HWND debug = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithTheDebugWindow(folder, &program, &debug));
  RECT box = {};
  GetWindowRect(debug, &box);
  EXPECT_EQ(box.left, 50);
  EXPECT_EQ(box.top, GetSystemMetrics(SM_CYMAXIMIZED) - 300);
  EXPECT_EQ(box.right - box.left, GetSystemMetrics(SM_CXMAXIMIZED) - 100);
  EXPECT_EQ(box.bottom - box.top, 200);
  HWND main = program.WaitForWindow("VYNCC Main Window", 5000);
  ASSERT_NE(main, nullptr);
  const UINT hotKey = RegisterWindowMessageA("CMSG_VYNCCHOTKEY");
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, hotKey, 1, 0, SMTO_NORMAL, 5000, &answer));
  bool closed = false;
  for (DWORD start = GetTickCount(); !closed && GetTickCount() - start < 5000; Sleep(20)) closed = !IsWindow(debug);
  EXPECT_TRUE(closed) << "the debug output window stayed open";
  ASSERT_TRUE(SendMessageTimeoutA(main, hotKey, 1, 0, SMTO_NORMAL, 5000, &answer));
  HWND again = program.WaitForWindow(nullptr, 5000, true, "Base");
  EXPECT_NE(again, nullptr) << "the hot key made no new debug output window";
  CloseAndExpectZero(&program);
}

// A button class with a label of its own (which a button's element
// replaces) and whose second layer names an image that is not there.
std::string LabelledButtonClass(const std::string& missingImage) {
  return "@define #hostbutton as public\r\n"
         "\tlayer1\r\n"
         "\t\ttype: vector\r\n"
         "\t\tstate\r\n"
         "\t\t\tdefault\r\n"
         "\t\t\t\tcolor\r\n"
         "\t\t\t\t\tback: FFFFFF\r\n"
         "\tlayer2\r\n"
         "\t\ttype: static\r\n"
         "\t\tstatic\r\n"
         "\t\t\tsize: 4,4\r\n"
         "\t\timage\r\n"
         "\t\t\tfile: " + missingImage + "\r\n"
         "\tlabel\r\n"
         "\t\ttext: [color=#FF0000][b]MMMMMMMM[/b]\r\n"
         "\tstateset\r\n"
         "\t\tdefault\r\n"
         "\t\t\tlayer1\r\n"
         "\t\t\tlayer2\r\n";
}

// Start-up installs the skin code's host: a skin label is rich text (its
// markup colours it instead of being drawn as it is written), faded on a
// disabled button, and a part image that cannot be loaded is told in an
// alert box that does not stop the page.
TEST(StartupParts, SkinLabelsAreRichTextFadedWhenDisabledAndAFailedImageIsAlerted) {
  ScratchFolder folder("skinhost");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: SkinHost\r\n\tid: 13\r\n");
  program_run::WriteBytes(folder / "button.hdc", LabelledButtonClass(folder / "no-such-image.png"));
  const char kButton[] = "behavior: url(#default#VYNButton); position: absolute; left: 10px; width: 160px; "
                         "height: 40px; -vyn-class: \\button.hdc#hostbutton";
  // A button draws its element's label, marked up as the class's is.
  const char kLabel[] = "[color=#FF0000][b]MMMMMMMM[/b]";
  program_run::WriteBytes(
      folder / "main.htm",
      std::string("<html><head><title>SkinHost</title></head><body>\r\n") +
          "<div id=\"on\" vynLabel=\"" + kLabel + "\" style=\"" + kButton + "; top: 10px\"></div>\r\n" +
          "<div id=\"off\" vynLabel=\"" + kLabel + "\" VYNDisabled=\"true\" style=\"" + kButton +
          "; top: 150px\"></div>\r\n" +
          "<script type=\"text/javascript\">window.external.VYNShowWindow(true);\r\n"
          "window.external.VYNLog('[SKIN] page ran');</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[SKIN] page ran", kStartTimeoutMs)) << program_run::ReadBytes(log);
  // The alert: a system box captioned "Alert" naming the file, which the
  // display shows too.
  HWND alert = program.WaitForWindow("#32770", kStartTimeoutMs, false, "Alert");
  ASSERT_NE(alert, nullptr) << program_run::ReadBytes(log);
  std::string found;
  ASSERT_TRUE(host_tools::RunHostShell("xdotool search --name '^Alert$'", &found));
  EXPECT_FALSE(found.empty()) << "xdotool does not see the alert";
  std::string text;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
    text = program_run::DialogText(alert);
    if (text.find("Failed to load.") != std::string::npos) break;
  }
  EXPECT_NE(text.find("no-such-image.png - Failed to load."), std::string::npos) << text;
  // The page goes on while the box is open: the label is drawn in red, and
  // faded (less red) on the disabled button.
  double red = -1, faded = -1;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(100)) {
    red = ReddestIn("SkinHost", "300x120+0+0");
    faded = ReddestIn("SkinHost", "300x120+0+140");
    if (red > 0.5 && faded > 0.05) break;
  }
  EXPECT_GT(red, 0.5) << "the label's markup did not colour it";
  EXPECT_GT(faded, 0.05) << "the disabled label is not drawn in its colour";
  EXPECT_LT(faded, red - 0.2) << "the disabled label is not faded";
  PostMessageA(alert, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  CloseAndExpectZero(&program);
}

// The colour at the middle of a picture file (.bmp); CLR_INVALID when it
// cannot be read.
COLORREF ColourInTheMiddleOf(const std::string& path) {
  ScopedGdiObject bitmap(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap) return CLR_INVALID;
  BITMAP info = {};
  GetObjectA(bitmap.get(), sizeof(info), &info);
  ScopedBitmapDC dc(nullptr, bitmap.get());
  return GetPixel(dc.get(), info.bmWidth / 2, info.bmHeight / 2);
}

// A capture of the page's window holds the page: its screenshot shows the
// page's green background.
TEST(StartupParts, AWindowCaptureHoldsThePage) {
  ScratchFolder folder("capture");
  const std::string picture = folder / "shot.bmp";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Captura\r\n\tid: 15\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Captura</title></head><body style=\"background: #00C000; margin: 0\">\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "x.VYNShowWindow(true);\r\n"
      "function shoot() {\r\n"
      "  var c = new VBArray(x.VYNGetContainer()).toArray()[1];\r\n"
      "  x.VYNLog('[CAPTURE] saved ' + c.TakeScreenshot(" + Literal(picture) + ", 200, 150));\r\n"
      "}\r\n"
      "setTimeout(shoot, 0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[CAPTURE] saved", kStartTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("[CAPTURE] saved true"), std::string::npos) << program_run::ReadBytes(log);
  const COLORREF middle = ColourInTheMiddleOf(picture);
  EXPECT_EQ(middle, RGB(0, 0xC0, 0)) << std::hex << middle;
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

// Only a page registered in memory passes the loader check without being
// read: a disk folder whose name looks like the in-memory prefix (a blank
// written as "%20") holds a file like any other, and a name under the
// prefix under which no page is registered is no page.
TEST(StartupParts, OnlyARegisteredMemoryPageSkipsTheLoaderCheck) {
  ScratchFolder folder("mempage");
  const std::string prefix = folder / "My Dialer\\appid.77.ic";
  ASSERT_TRUE(CreateDirectoryA((folder / "My%20Dialer").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((folder / "My%20Dialer\\appid.77.ic3").c_str(), nullptr));
  const std::string disk = folder / "My%20Dialer\\appid.77.ic3\\Loader.html";
  ASSERT_TRUE(program_run::WriteBytes(disk, "<html>not from a trusted source</html>"));
  const std::string savedPrefix = InMemoryPagePrefix();
  SetInMemoryPagePrefix(prefix.c_str());
  char page[MAX_PATH * 2] = {};
  ASSERT_EQ(1, RegisterMemoryPage("<html>carried</html>", page, sizeof(page), "html"));
  SetPackagePassword("senha do app");
  const struct {
    std::string path;
    int verified;
  } cases[] = {
      {page, 1},
      {disk, 0},
      {"vyn:" + prefix + "\\load\\mm\\999999.html", 0},
  };
  for (const auto& c : cases) {
    EXPECT_NE(IsMemoryPagePath(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(IsRegisteredMemoryPage(c.path.c_str()), c.verified == 1) << c.path;
    EXPECT_EQ(VerifyLoaderPath(c.path.c_str()), c.verified) << c.path;
  }
  SetPackagePassword(nullptr);
  SetInMemoryPagePrefix(savedPrefix.c_str());
}

// A package named after a signed program and lying beside it takes the
// place of the package the signature carries (it must be enciphered under
// the program's package password); one that cannot be read leaves the
// carried package in place.
TEST(StartupParts, APackageBesideASignedProgramTakesThePlaceOfTheSignaturesPackage) {
  SetResourceUpdateDelays(10, 10);
  SetPackagePassword("senha do app");
  const std::string carried = PackageImage(LoggingApplication("Assinado", "[SIGNED] carried package ran"), kEnciphered);
  const std::string good = PackageImage(LoggingApplication("Assinado", "[SIGNED] package beside ran"), kEnciphered);
  ASSERT_FALSE(good.empty());
  const struct {
    const char* name;
    std::string beside;
    const char* ran;
    const char* notRan;
  } cases[] = {
      {"a package beside", good, "[SIGNED] package beside ran", "[SIGNED] carried package ran"},
      {"an unreadable file beside", "not a package at all", "[SIGNED] carried package ran",
       "[SIGNED] package beside ran"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder("signed");
    const std::string program = folder / "Assinado.exe";
    ASSERT_TRUE(CopyFileA(program_run::ProgramPath().c_str(), program.c_str(), FALSE));
    SignatureDescriptor descriptor;
    InitSignatureDescriptor(&descriptor);
    descriptor.identity.applicationId = 14;
    strcpy(descriptor.identity.loader, "\\Loader.html");
    strcpy(descriptor.identity.name, "Assinado");
    strcpy(descriptor.identity.version, "1.0.0.0");
    strcpy(descriptor.identity.packagePassword, "senha do app");
    descriptor.flags = kSignatureAttachedEnciphered;
    SetPackagePassword("senha do app");
    const int signedOk =
        VYNCCSign(program.c_str(), nullptr, &descriptor, carried.data(), static_cast<DWORD>(carried.size()), 0);
    SetPackagePassword(nullptr);
    ASSERT_EQ(signedOk, 1);
    ASSERT_TRUE(program_run::WriteBytes(folder / "Assinado.pkg", c.beside));

    const std::string log = folder / "run.log";
    Program run;
    ASSERT_TRUE(run.Start("log(" + log + ")", program));
    const bool ran = program_run::WaitForText(log, "[SIGNED]", kStartTimeoutMs);
    const std::string text = program_run::ReadBytes(log);
    HWND window = ran ? run.WaitForWindow("VYNCC Window", 5000, false, "Assinado") : nullptr;
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD code = 0xFFFFFFFF;
    run.WaitForExit(10000, &code);
    ASSERT_TRUE(ran) << text;
    EXPECT_NE(text.find(c.ran), std::string::npos) << text;
    EXPECT_EQ(text.find(c.notRan), std::string::npos) << text;
    EXPECT_EQ(code, 0u);
  }
  SetPackagePassword(nullptr);
  SetResourceUpdateDelays(1000, 500);
}

// A program signed with an attached loader script or page starts it: the
// page is registered under the in-memory page prefix, the program's folder
// is the loader's, and a loader script's page head keeps a long name whole.
TEST(StartupParts, AProgramSignedWithALoaderScriptOrPageRunsIt) {
  ScratchFolder folder("signedloader");
  struct Case {
    const char* file;
    std::string content;
    std::string name;
  } cases[] = {
      {"loader.vyn", "window.external.VYNLog('[SIGNED LOADER] script ran');\r\n", std::string(1000, 'N')},
      {"loader.html",
       "<html><head><title>Assinado</title></head><body><script type=\"text/javascript\">"
       "window.external.VYNLog('[SIGNED LOADER] page ran'); window.external.VYNCCExit(0);</script></body></html>\r\n",
       "Assinado"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string stem = "Assinado" + std::to_string(index++);
    const std::string program = folder / (stem + ".exe");
    ASSERT_TRUE(CopyFileA(program_run::ProgramPath().c_str(), program.c_str(), FALSE));
    const std::string attached = folder / c.file;
    ASSERT_TRUE(program_run::WriteBytes(attached, c.content));
    SetResourceUpdateDelays(10, 10);
    SignatureDescriptor descriptor;
    InitSignatureDescriptor(&descriptor);
    descriptor.identity.applicationId = 15;
    memcpy(descriptor.identity.name, c.name.data(), c.name.size());
    strcpy(descriptor.identity.version, "1.0.0.0");
    strcpy(descriptor.identity.packagePassword, "senha do app");
    descriptor.flags = kSignatureAttachedEnciphered;
    const int signedOk = VYNCCSign(program.c_str(), nullptr, &descriptor, attached.c_str(), 0, 0);
    SetResourceUpdateDelays(1000, 500);
    ASSERT_EQ(signedOk, 1);

    const std::string log = folder / (stem + ".log");
    Program run;
    ASSERT_TRUE(run.Start("log(" + log + ")", program));
    DWORD code = 0xFFFFFFFF;
    const bool ended = run.WaitForExit(kStartTimeoutMs, &code);
    const std::string text = program_run::ReadBytes(log);
    ASSERT_TRUE(ended) << text;
    EXPECT_NE(text.find("[SIGNED LOADER] " + std::string(strstr(c.file, ".vyn") ? "script" : "page") + " ran"),
              std::string::npos)
        << text;
    EXPECT_EQ(code, 0u) << text;
  }
}

// A page that refuses to go on without an import ends the program at once,
// with the exit code the application set.
TEST(StartupParts, ARefusedImportEndsTheProgramWithTheApplicationsExitCode) {
  ScratchFolder folder("refusedimport");
  ASSERT_TRUE(program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Recusa\r\n"));
  ASSERT_TRUE(program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Recusa</title></head><body><script type=\"text/javascript\">\r\n"
      "function VYNOnImportFileError(container, values) {\r\n"
      "  window.external.VYNLog('[IMPORT] refused ' + new VBArray(values).toArray()[0]);\r\n"
      "  return false;\r\n"
      "}\r\n"
      "window.external.VYNCCSetExitCode(7);\r\n"
      // Once the page is loaded (and so ready for its events): an import
      // error before that has no page to refuse it.
      "window.onload = function () { setTimeout(function () {\r\n"
      "  var s = document.createElement('script'); s.src = 'missing.js'; document.body.appendChild(s);\r\n"
      "}, 0); };\r\n"
      "</script></body></html>\r\n"));
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  DWORD code = 0xFFFFFFFF;
  const bool ended = program.WaitForExit(kStartTimeoutMs, &code);
  const std::string text = program_run::ReadBytes(log);
  ASSERT_TRUE(ended) << text;
  EXPECT_NE(text.find("[IMPORT] refused"), std::string::npos) << text;
  EXPECT_EQ(code, 7u) << text;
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
