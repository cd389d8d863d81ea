// Test support for menus and message boxes: a container window on the
// test's thread, the X display driven by xdotool from a helper thread while
// the test thread runs the modal loop, and screen captures compared with
// golden pictures (ImageMagick).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "ui/menu_look.h"
#include "ui/menu_window.h"
#include "ui/skin_defs.h"
#include "ui/window_test_support.h"

namespace menu_test {

// Hides every shown menu window (from a helper thread) and wakes its loop,
// which then ends as for a menu hidden by its owner.
inline void HideShownMenus() {
  for (HWND w = FindWindowA(kMenuWindowClassName, nullptr); w; w = FindWindowExA(nullptr, w, kMenuWindowClassName, nullptr)) {
    if (!IsWindowVisible(w)) continue;
    ShowWindow(w, SW_HIDE);
    PostMessageA(w, WM_NULL, 0, 0);
  }
}

// Runs host shell commands on a helper thread (after `before` ran there),
// while the caller's thread runs `modal`; joins and answers the output.
// A menu loop whose ending input never arrived (a key the X server did not
// deliver) would wait for ever: once the commands are done and the loop has
// not ended within `settleMs`, the helper hides the shown menus so that the
// loop ends and the test fails instead of hanging. A loop that ended before
// the helper was done leaves the caller's thread serving the helper's calls
// into its windows (`before` looks at the menu) until the helper ends.
inline std::string DriveWhile(const std::function<void()>& modal, const std::function<std::string()>& before,
                              DWORD settleMs = 20000) {
  std::string output;
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  std::thread helper([&] {
    std::string command = before();
    if (!command.empty()) host_tools::RunHostShell(command, &output);
    DWORD start = GetTickCount();
    while (!done.load()) {
      if (GetTickCount() - start >= settleMs) {
        cancelled = true;
        HideShownMenus();
        start = GetTickCount();
      }
      Sleep(20);
    }
    finished = true;
  });
  modal();
  done = true;
  PumpUntil([&] { return finished.load(); }, INFINITE);
  helper.join();
  EXPECT_FALSE(cancelled.load()) << "the modal loop had not ended " << settleMs
                                 << " ms after its input; its menus were hidden to end it";
  return output;
}

// Waits (from a helper thread) until a visible top-level window of the class
// exists; null after the bound.
inline HWND WaitForVisibleClass(const char* className, DWORD limitMs = 10000) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < limitMs) {
    HWND window = FindWindowA(className, nullptr);
    if (window && IsWindowVisible(window)) return window;
    Sleep(20);
  }
  return nullptr;
}

inline bool HostHasTool(const char* tool) {
  std::string output;
  return host_tools::RunHostShell(std::string("command -v ") + tool + " >/dev/null && echo yes", &output) &&
         output.find("yes") != std::string::npos;
}

// The screen centre of a window, and of an item of a shown menu's list
// (asked from a helper thread: the list answers through the menu's loop).
inline POINT CentreOf(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}
inline POINT ItemCentre(HWND menu, int index) {
  HWND list = GetDlgItem(menu, kMenuListId);
  RECT item = {};
  SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
  POINT centre = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(list, &centre);
  return centre;
}

// Waits (from a helper thread) for a second visible menu window beside
// menu: the sub-menu it opened; null after the bound.
inline HWND WaitForSubMenu(HWND menu, DWORD limitMs = 10000) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < limitMs) {
    for (HWND w = FindWindowA(kMenuWindowClassName, nullptr); w; w = FindWindowExA(nullptr, w, kMenuWindowClassName, nullptr)) {
      if (w != menu && IsWindowVisible(w)) return w;
    }
    Sleep(20);
  }
  return nullptr;
}

// Gives windows of Mirel classes copies of skins while it lives: one class,
// or several (name and skin pairs).
class ClassSkinInstaller {
 public:
  ClassSkinInstaller(const char* className, VYNBASESKIN* skin) : ClassSkinInstaller({{className, skin}}) {}
  explicit ClassSkinInstaller(std::initializer_list<std::pair<const char*, VYNBASESKIN*>> classes) {
    for (const auto& entry : classes) classes_.emplace_back(entry.first, entry.second);
    MenuClassSkinHooks hooks;
    hooks.context = this;
    hooks.loadClassSkin = [](void* context, HWND window, const char* name, SkinPointer* out) {
      auto* self = static_cast<ClassSkinInstaller*>(context);
      for (const auto& entry : self->classes_) {
        if (entry.first != name) continue;
        VYNBASESKIN::CreateShared(out);
        SKINCopySkin(out->Get(), *entry.second);
        out->Get()->binding.window = window;
        return 1;
      }
      return 0;
    };
    SetMenuClassSkinHooks(hooks);
  }
  ~ClassSkinInstaller() { SetMenuClassSkinHooks(MenuClassSkinHooks()); }

 private:
  std::vector<std::pair<std::string, VYNBASESKIN*>> classes_;
};

// A click at a screen point (window coordinates are X root coordinates here).
inline std::string ClickCommand(LONG x, LONG y) {
  char command[160];
  snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 1; echo rc=$?", static_cast<long>(x),
           static_cast<long>(y));
  return command;
}

// The screen rectangle a window shows: its window rectangle, limited to the
// box of its window region when it has one (a skinned window's shape may
// end before its rectangle does; what lies outside is someone else's).
inline RECT ShownWindowArea(HWND window) {
  RECT shown = {};
  GetWindowRect(window, &shown);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  RECT box = {};
  if (GetWindowRgn(window, region) != ERROR && GetRgnBox(region, &box) != NULLREGION) {
    shown = {shown.left + box.left, shown.top + box.top, shown.left + box.right, shown.top + box.bottom};
  }
  DeleteOwnedGdiObject(region);
  return shown;
}

// Pixels that differ between a capture of a screen rectangle and a golden
// picture (ImageMagick "compare -metric AE" with a small fuzz); -1 when the
// tools failed. A missing golden picture is written from the capture (and
// the difference is then 0), so a new case gets its picture on its first
// run and keeps it in the source tree.
inline long CompareWithGolden(const RECT& area, const std::string& goldenPath, std::string* log = nullptr) {
  std::string capture = host_tools::TempFilePath("menu_capture") + ".png";
  const std::string unixCapture = host_tools::UnixPathOf(capture);
  const std::string unixGolden = host_tools::UnixPathOf(goldenPath);
  char geometry[96];
  snprintf(geometry, sizeof(geometry), "%ldx%ld+%ld+%ld", area.right - area.left, area.bottom - area.top, area.left,
           area.top);
  std::string output;
  host_tools::RunHostShell("import -window root -crop " + std::string(geometry) + " +repage '" + unixCapture +
                               "' 2>&1; echo rc=$?",
                           &output);
  if (output.find("rc=0") == std::string::npos) return -1;
  if (GetFileAttributesA(goldenPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    CopyFileA(capture.c_str(), goldenPath.c_str(), FALSE);
    DeleteFileA(capture.c_str());
    return 0;
  }
  output.clear();
  host_tools::RunHostShell("{ compare -fuzz 8% -metric AE '" + unixCapture + "' '" + unixGolden + "' null: 2>&1; echo; }",
                           &output);
  DeleteFileA(capture.c_str());
  if (log) *log = output;
  char* end = nullptr;
  long pixels = strtol(output.c_str(), &end, 10);
  return end == output.c_str() ? -1 : pixels;
}

}  // namespace menu_test
