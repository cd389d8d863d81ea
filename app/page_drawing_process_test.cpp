// What a page's CSS draws, seen on the screen of the started program: a box
// of opacity below 1 whose children overlap is blended as one picture, an
// inset shadow lies inside its box, a border whose sides differ in colour
// is split at its corners and rounded where asked, and a text field and a
// button the page styles show its border, corners, background and colours.
// The screen is read with ImageMagick's import; the colours are the ones
// chromium draws for the same CSS (host/drawing_reference_test.cpp compares
// the two renderers region by region).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"
#include "runtime/window_search.h"

namespace {

using program_run::ColourAt;
using program_run::kStartTimeoutMs;
using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;
using program_run::Screenshot;

const char kPage[] =
    "<!DOCTYPE html><html><head><title>Drawing</title><style>\r\n"
    "body { margin: 0; background: #fff; font-family: 'DejaVu Sans'; font-size: 14px; }\r\n"
    "div, input, button { position: absolute; }\r\n"
    "#group { left: 20px; top: 20px; width: 120px; height: 75px; opacity: 0.5; }\r\n"
    "#red { left: 0; top: 0; width: 80px; height: 50px; background: #f00; }\r\n"
    "#blue { left: 40px; top: 25px; width: 80px; height: 50px; background: #00f; }\r\n"
    "#inset { left: 180px; top: 20px; width: 100px; height: 70px; background: #ddd; "
    "box-shadow: inset 12px 12px 0 #000; }\r\n"
    "#square { left: 320px; top: 20px; width: 72px; height: 42px; border-style: solid; border-width: 14px; "
    "border-color: #f00 #080 #00f #f80; }\r\n"
    "#round { left: 440px; top: 20px; width: 80px; height: 50px; border-style: solid; border-width: 10px; "
    "border-color: #f00 #080 #00f #f80; border-radius: 24px; }\r\n"
    "#field { left: 20px; top: 130px; width: 160px; height: 20px; padding: 4px 8px; border: 2px solid #1565c0; "
    "border-radius: 6px; background: #e3f2fd; color: #0d47a1; font-family: 'DejaVu Sans'; font-size: 14px; }\r\n"
    "#call { left: 240px; top: 130px; width: 120px; height: 36px; border: 1px solid #1b5e20; border-radius: 8px; "
    "background: #2e7d32; color: #fff; font-family: 'DejaVu Sans'; font-size: 14px; }\r\n"
    "</style></head><body>\r\n"
    "<div id=\"group\"><div id=\"red\"></div><div id=\"blue\"></div></div>\r\n"
    "<div id=\"inset\"></div><div id=\"square\"></div><div id=\"round\"></div>\r\n"
    "<input id=\"field\" type=\"text\" value=\"abc\"><button id=\"call\">Call</button>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var x = window.external;\r\n"
    "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
    "x.VYNSetWindowPos(me, 40, 40, 600, 300);\r\n"
    "x.VYNShowWindow(true);\r\n"
    "window.onload = function () { setTimeout(function () { x.VYNLog('[DRAWING] ready'); }, 200); };\r\n"
    "</script></body></html>\r\n";

TEST(PageDrawingProcess, OpacityShadowsBordersAndStyledFieldsAreDrawnAsTheBrowsersDrawThem) {
  ScratchFolder folder("drawing");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Drawing\r\n\tid: 11\r\n");
  program_run::WriteBytes(folder / "main.htm", kPage);
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[DRAWING] ready", kStartTimeoutMs)) << program_run::ReadBytes(log);
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  HWND view = FindDescendantWindowByClass(window, "Internet Explorer_Server");
  ASSERT_NE(view, nullptr);
  // In its place and painted, on top.
  SetForegroundWindow(window);
  program_run::WaitUntilSettled(window);
  Screenshot screen;
  ASSERT_TRUE(screen.Take());
  // A point of the view on the screen.
  auto on = [&](LONG x, LONG y) {
    POINT p = {x, y};
    ClientToScreen(view, &p);
    return p;
  };
  struct Point {
    const char* what;
    LONG x, y;
    COLORREF wanted;
  };
  const Point points[] = {
      {"translucent group: its first child alone", 30, 30, RGB(255, 127, 127)},
      {"translucent group: its children overlapping, the upper one only", 80, 60, RGB(127, 127, 255)},
      {"inset shadow inside the box's left edge", 185, 60, RGB(0, 0, 0)},
      {"inset shadow's box beyond it", 240, 60, RGB(0xDD, 0xDD, 0xDD)},
      {"square corner: the top side's part", 330, 23, RGB(255, 0, 0)},
      {"square corner: the left side's part", 323, 30, RGB(255, 0x88, 0)},
      {"rounded border: outside its corner", 441, 21, RGB(255, 255, 255)},
      {"rounded border: its top side", 480, 24, RGB(255, 0, 0)},
      {"rounded border: its left side", 444, 55, RGB(255, 0x88, 0)},
      {"styled field: its border", 100, 131, RGB(0x15, 0x65, 0xC0)},
      {"styled field: its background", 190, 146, RGB(0xE3, 0xF2, 0xFD)},
      {"styled field: outside its rounded corner", 20, 130, RGB(255, 255, 255)},
      {"styled button: its background", 246, 148, RGB(0x2E, 0x7D, 0x32)},
      {"styled button: its border", 300, 130, RGB(0x1B, 0x5E, 0x20)},
      {"styled button: outside its rounded corner", 240, 130, RGB(255, 255, 255)},
  };
  for (const Point& point : points) EXPECT_TRUE(ColourAt(screen, on(point.x, point.y), point.wanted, point.what));
  // The button's caption in its text colour, the field's in its own.
  auto inked = [&](LONG left, LONG top, LONG right, LONG bottom, COLORREF ink) {
    for (LONG y = top; y < bottom; ++y) {
      for (LONG x = left; x < right; ++x) {
        if (ColourAt(screen, on(x, y), ink, "ink")) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(280, 138, 330, 158, RGB(255, 255, 255))) << "no white caption on the button";
  EXPECT_TRUE(inked(28, 134, 80, 158, RGB(0x0D, 0x47, 0xA1))) << "no field text of its colour";
  program_run::CloseAndExpectZero(&program);
}

// An animated image whose picture is on a web server: the program fetches it
// and draws the frame the page names (blue, the second of red above blue). A
// fetch that fails is skipped, not tried again (the behaviour-image queue's
// own tests).
TEST(PageDrawingProcess, AnAnimatedImageFromAWebServerIsDrawn) {
  ServedFolder served;
  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell("convert -size 20x20 xc:'#FF0000' -size 20x20 xc:'#0000FF' -append PNG32:'" +
                                           served.UnixPath() + "/frames.png'; echo rc=$?",
                                       &output));
  ASSERT_NE(output.find("rc=0"), std::string::npos) << output;
  const std::string server =
      "import http.server, sys\n"
      "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), http.server.SimpleHTTPRequestHandler)"
      ".serve_forever()\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(served.Path("once_server.py"), server.data(), server.size()));
  const int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartListeningServer(&served, "/usr/bin/python3 once_server.py " + std::to_string(port), port));

  ScratchFolder folder("web-image");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: WebImage\r\n\tid: 12\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Web image</title></head><body style=\"margin: 0; background: #fff\">\r\n"
      "<div id=\"a\" style=\"behavior: url(#default#VYNAnimatedImage); position: absolute; left: 20px; "
      "top: 20px; width: 20px; height: 20px\" VYNMotionImagePath=\"http://127.0.0.1:" + std::to_string(port) +
      "/frames.png\" VYNMotionFrameSize=\"20, 20\" VYNMotionFrame=\"1\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
      "x.VYNSetWindowPos(me, 40, 40, 300, 200);\r\n"
      "x.VYNShowWindow(true);\r\n"
      "window.onload = function () { x.VYNLog('[WEB] ready'); };\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  ASSERT_TRUE(program_run::StartPageAndWaitForView(&program, folder.Path(), "[WEB] ready", &window, &view));
  SetForegroundWindow(window);
  POINT p = {30, 30};
  ClientToScreen(view, &p);
  bool drawn = false;
  for (int i = 0; i < 40 && !drawn; ++i) {
    program_run::WaitUntilSettled(window);
    Screenshot screen;
    ASSERT_TRUE(screen.Take());
    drawn = ColourAt(screen, p, RGB(0, 0, 255), "the named frame");
    if (!drawn) Sleep(250);
  }
  EXPECT_TRUE(drawn) << program_run::ReadBytes(log);
  program_run::CloseAndExpectZero(&program);
}

}  // namespace
