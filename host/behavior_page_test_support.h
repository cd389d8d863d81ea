// Test support for pages with element behaviours: host tools run while the
// test thread keeps serving its windows, pixels read back from the view and
// presses sent straight to it.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"

namespace {

// Runs a host command while this thread keeps serving its windows with
// pump(done, limit), a PumpUntil of the caller's choice.
template <typename Pump>
inline std::string RunServing(const std::string& command, Pump pump) {
  std::string output;
  volatile bool done = false;
  std::thread tool([&] {
    // Grouped, so that the output of every command is collected; the inner
    // group's error output joins the outer group's, which goes to the file
    // (a plain "{ ...; } 2>&1" would send it where the output was before the
    // file took it).
    host_tools::RunHostShell("{ { " + command + "; } 2>&1; }", &output);
    done = true;
  });
  pump([&] { return done; }, 30000);
  tool.join();
  pump([] { return false; }, 50);
  return output;
}

// Runs a host command while this thread keeps serving its windows.
inline std::string RunPumping(const std::string& command) {
  return RunServing(command, [](auto done, DWORD limitMs) { return PumpUntil(done, limitMs); });
}

// The view's pixel at a client point, read back from the window's DC.
inline COLORREF ViewPixel(HWND view, LONG x, LONG y) {
  UpdateWindow(view);
  ScopedWindowDC dc(view);
  return GetPixel(dc.get(), x, y);
}

// Opens a page shown in a window of that size (on top of the others when
// asked) and waits until it is ready; *view gets the page's view, painted.
// Null when the page did not open or get ready.
inline HWND OpenShownPage(const std::string& url, int width, int height, bool topmost, HWND* view) {
  *view = nullptr;
  HWND window = OpenPage(url, WB_ALLOWSVYN | WB_VISIBLE);
  if (!window || !WaitPageReady(window)) return nullptr;
  SetWindowPos(window, topmost ? HWND_TOPMOST : nullptr, 0, 0, width, height,
               SWP_NOMOVE | (topmost ? 0 : SWP_NOZORDER));
  *view = FindIEServerWindow(window);
  if (*view) UpdateWindow(*view);
  return window;
}

// Mouse messages straight to the view (no X pointer): the click rules of
// the behaviour's element sink.
inline void ClickView(HWND view, LONG x, LONG y) {
  LPARAM point = MAKELPARAM(x, y);
  SendMessageA(view, WM_MOUSEMOVE, 0, point);
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageA(view, WM_LBUTTONUP, 0, point);
  PumpUntil([] { return false; }, 30);
}

// The last number in a text (what ImageMagick's compare printed), or -1.
inline long LastNumber(const std::string& output) {
  size_t end = output.find_last_of("0123456789");
  if (end == std::string::npos) return -1;
  size_t begin = output.find_last_not_of("0123456789.e+", end);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return std::atol(output.substr(begin, end - begin + 1).c_str());
}

// A class file text defining the public class `name` ("#..."): one vector
// layer whose default state has the background `back` (six hexadecimal
// digits).
inline std::string OneLayerClassFile(const std::string& name, const std::string& back) {
  return "@define " + name + " as public\r\n"
         "\tlayer1\r\n"
         "\t\ttype: vector\r\n"
         "\t\tstate\r\n"
         "\t\t\tdefault\r\n"
         "\t\t\t\tcolor\r\n"
         "\t\t\t\t\tback: " + back + "\r\n"
         "\tstateset\r\n"
         "\t\tdefault\r\n"
         "\t\t\tlayer1\r\n";
}

}  // namespace
