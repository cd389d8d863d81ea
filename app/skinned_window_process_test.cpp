// Skinned windows in the started program, driven from the display as a user
// drives them (xdotool): the title moves the window, the borders size it
// within the skin's extents, a double click on the title maximizes it, a
// drag of the page's content moves it when the page agrees, and what
// happens in the page's view (mouse, keys) reaches the page unless the page
// has disabled user input. The page's answers are read from the log.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/program_run_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;
using program_run::Xdo;

using program_run::kStartTimeoutMs;
// Bounds a hang only: the program's answers come slowly on a loaded machine.
constexpr DWORD kEventTimeoutMs = 30000;

// The window's place and size, set by the page before it logs "[FRAME] ready".
constexpr int kLeft = 100, kTop = 80, kWidth = 400, kHeight = 300;
// The title strip is the frame above the page's view (y 6 to 30); the close
// layer sits in it at the right (x 366 to 386, y 8 to 24).
constexpr int kTitleY = 16;
constexpr int kCloseX = 376;
// The colours of the close and title layers.
constexpr COLORREF kRed = RGB(0xFF, 0, 0);
constexpr COLORREF kTitleBlue = RGB(0x33, 0x66, 0xCC);

// One skin for the main window ("#vyncc.loader") and for windows the page
// opens ("#framewindow"): a frame that sizes on every side within
// the extents, a title layer that moves the window, a red close layer,
// a maximized state set without the close layer, and two sets a page may
// choose instead: "compact" without the close layer, "wide" with it.
// With `titled`, the skin also draws the window's title in white in its
// title strip (x 6 to 306).
// The title of an inactive window is drawn in inactiveFore.
std::string SkinClass(const char* name, bool titled = false, const char* inactiveFore = "FFFFFF") {
  const std::string titleLook = titled ? std::string("\t\tfont\r\n"
                                                     "\t\t\theight: 16\r\n"
                                                     "\ttitle.active\r\n"
                                                     "\t\tcolor.fore: FFFFFF\r\n"
                                                     "\ttitle.inactive\r\n"
                                                     "\t\tcolor.fore: ") +
                                             inactiveFore + "\r\n"
                                       : "";
  return std::string("@define ") + name + " as public\r\n"
         "\tlayer1\r\n"
         "\t\tname: frame\r\n"
         "\t\ttype: vector\r\n"
         "\t\tvector\r\n"
         "\t\t\tround\r\n"
         "\t\t\t\tcorners: 8,8,8,8\r\n"
         "\t\tstate\r\n"
         "\t\t\tdefault\r\n"
         "\t\t\t\tcolor\r\n"
         "\t\t\t\t\tback: 204060\r\n"
         "\t\tresize\r\n"
         "\t\t\tborder\r\n"
         "\t\t\t\tside: any\r\n"
         "\t\t\t\tsize: 6\r\n"
         "\t\tclient\r\n"
         "\t\t\tarea: 6,30,6,6\r\n"
         "\tlayer2\r\n"
         "\t\tname: title\r\n"
         "\t\ttype: vector\r\n"
         "\t\tstate\r\n"
         "\t\t\tdefault\r\n"
         "\t\t\t\tcolor\r\n"
         "\t\t\t\t\tback: 3366CC\r\n"
         "\t\thit\r\n"
         "\t\t\taction: move\r\n"
         "\tlayer3\r\n"
         "\t\tname: close\r\n"
         "\t\ttype: vector\r\n"
         "\t\tstate\r\n"
         "\t\t\tdefault\r\n"
         "\t\t\t\tcolor\r\n"
         "\t\t\t\t\tback: FF0000\r\n"
         "\t\thit\r\n"
         "\t\t\tonclick: $system.close()\r\n"
         "\tstateset\r\n"
         "\t\tdefault\r\n"
         "\t\t\tlayer1\r\n"
         "\t\t\t\tproperty: nomouseclick\r\n"
         "\t\t\tlayer2\r\n"
         "\t\t\t\tpadding: 6,6,40,0\r\n"
         "\t\t\tlayer3\r\n"
         "\t\t\t\tpadding: 366,8,14,276\r\n"
         "\t\tmaximized\r\n"
         "\t\t\tlayer1\r\n"
         "\t\t\t\tproperty: nomouseclick\r\n"
         "\t\t\tlayer2\r\n"
         "\t\t\t\tpadding: 6,6,6,0\r\n"
         "\t\tcompact\r\n"
         "\t\t\tlayer1\r\n"
         "\t\t\t\tproperty: nomouseclick\r\n"
         "\t\t\tlayer2\r\n"
         "\t\t\t\tpadding: 6,6,6,0\r\n"
         "\t\twide\r\n"
         "\t\t\tlayer1\r\n"
         "\t\t\t\tproperty: nomouseclick\r\n"
         "\t\t\tlayer2\r\n"
         "\t\t\t\tpadding: 6,6,40,0\r\n"
         "\t\t\tlayer3\r\n"
         "\t\t\t\tpadding: 366,8,14,276\r\n"
         "\ttitle\r\n"
         "\t\tposition: 6,6,300,24\r\n" +
         titleLook +
         "\textents\r\n"
         "\t\tmin\r\n"
         "\t\t\ttracking: 200,150\r\n"
         "\t\tmax\r\n"
         "\t\t\ttracking: 600,500\r\n";
}

// The page logs every window event it is told of, with its arguments (an
// event's first argument is the container it concerns).
const char kEventScript[] =
    "var x = window.external;\r\n"
    "function list(v) { return new VBArray(v).toArray(); }\r\n"
    "var me = list(x.VYNGetWindow())[1];\r\n"
    "function L(t) { x.VYNLog('[EV] ' + t); }\r\n"
    "function text(v) {\r\n"
    "  try { return new VBArray(v).toArray().join(','); } catch (e) {}\r\n"
    "  try { return '' + v; } catch (e) { return '?'; }\r\n"
    "}\r\n"
    "function args(a, b, c, d, e) {\r\n"
    "  var t = '';\r\n"
    "  if (a !== undefined) t += text(a); if (b !== undefined) t += ',' + text(b);\r\n"
    "  if (c !== undefined) t += ',' + text(c); if (d !== undefined) t += ',' + text(d);\r\n"
    "  if (e !== undefined) t += ',' + text(e);\r\n"
    "  return t;\r\n"
    "}\r\n"
    "var names = ['VYNOnEnterUserWindowMoving', 'VYNOnWindowMoving', 'VYNOnLeaveUserWindowMoving',\r\n"
    "  'VYNOnEnterUserWindowSizing', 'VYNOnWindowResizing', 'VYNOnLeaveUserWindowSizing',\r\n"
    "  'VYNOnBeforeWindowVisible', 'VYNOnAfterWindowVisible', 'VYNOnVYNCCActivate', 'VYNOnVYNCCDeactivate',\r\n"
    "  'VYNOnMouseLeftButtonUp', 'VYNOnKeyUp', 'VYNOnOpenedContainerReady'];\r\n"
    "for (var n = 0; n < names.length; n++) {\r\n"
    "  (function(name) {\r\n"
    "    window[name] = function(container, a, b, c, d, e) { L(name + '(' + args(a, b, c, d, e) + ')'); };\r\n"
    "  })(names[n]);\r\n"
    "}\r\n"
    "function VYNOnWindowDblClick() { L('VYNOnWindowDblClick()'); }\r\n"
    "function VYNOnMouseLeftButtonDown(container, a, b) { L('VYNOnMouseLeftButtonDown(' + text(a) + ',' + text(b) + ')'); }\r\n"
    "function VYNOnKeyDown(container, key, mods, again) { L('VYNOnKeyDown(' + text(key) + ')'); }\r\n"
    "function VYNOnCharCode(container, key, mods, again) { L('VYNOnCharCode(' + text(key) + ')'); }\r\n"
    "var startMoving = 8193;\r\n"
    "function VYNOnMouseStartMoving(container, a, b) { L('VYNOnMouseStartMoving()'); return startMoving; }\r\n"
    "function open(name, flags) {\r\n"
    "  return list(x.VYNNewWindow(me, childUrl, 'Child', 560, 80, 400, 300, 0, null, name, '#framewindow',\r\n"
    "                             flags, ''))[0];\r\n"
    "}\r\n"
    "var inputAsks = 0;\r\n"
    "function VYNOnUserInputEnabled(container, element) { L('VYNOnUserInputEnabled ' + (++inputAsks)); }\r\n";

// A loader page in a scratch folder: the definitions, the skin, and a page
// that logs its events and runs start-up script once it has placed its
// window.
struct FramePage {
  explicit FramePage(const char* name, const std::string& startScript = "", bool titled = false,
                     const char* inactiveFore = "FFFFFF")
      : folder(name) {
    program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Frame\r\n\tid: 9\r\n");
    program_run::WriteBytes(folder / "main.hdc", SkinClass("#vyncc.loader", titled, inactiveFore) +
                                                     SkinClass("#framewindow", titled, inactiveFore));
    char place[160];
    snprintf(place, sizeof(place), "x.VYNSetWindowPos(me, %d, %d, %d, %d);\r\n", kLeft, kTop, kWidth, kHeight);
    std::string child = folder / "child.htm";
    for (size_t at = child.find('\\'); at != std::string::npos; at = child.find('\\', at + 2)) child.insert(at, "\\");
    program_run::WriteBytes(folder / "main.htm",
                            std::string("<html><head><title>Frame</title>\r\n<script type=\"text/javascript\">\r\n") +
                                "var childUrl = '" + child + "';\r\n" + kEventScript + place +
                                "x.VYNShowWindow(true);\r\n" + startScript +
                                "L('[FRAME] ready');\r\n</script></head><body>page</body></html>\r\n");
    program_run::WriteBytes(folder / "child.htm",
                            "<html><head><title>Child</title></head><body>child</body></html>\r\n");
    log = folder / "run.log";
  }
  ScratchFolder folder;
  std::string log;
};

using program_run::Quoted;


std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// A drag with the left button from (x, y) by (dx, dy), in a few steps so
// that the system's move or size loop sees the motion.
bool Drag(int x, int y, int dx, int dy) {
  std::string steps = "mousemove " + At(x, y) + " sleep 0.2 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 4; ++i) {
    steps += " mousemove " + At(x + dx * i / 4, y + dy * i / 4) + " sleep 0.15";
  }
  return Xdo(steps + " mouseup 1 sleep 0.2");
}

// The colour the screen shows at (x, y).
COLORREF ColourAt(int x, int y) {
  ScopedWindowDC screen(nullptr);
  return GetPixel(screen.get(), x, y);
}

// The number of light pixels (every channel above 0xC0: the white title's
// letters) the screen shows in the rectangle (screen coordinates).
int LightPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  void* bits = nullptr;
  ScopedGdiObject bitmap(SKINCreateDIBSection32(nullptr, width, height, &bits));
  ScopedWindowDC screen(nullptr);
  ScopedBitmapDC copy(screen.get(), bitmap.get());
  if (!bits || !copy || !BitBlt(copy.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY)) return -1;
  GdiFlush();
  int light = 0;
  const auto* pixels = static_cast<const DWORD*>(bits);
  for (int i = 0; i < width * height; ++i) {
    const DWORD p = pixels[i];
    if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++light;
  }
  return light;
}

// Waits until the screen shows light pixels in the rectangle (or none).
bool WaitForLight(const RECT& area, bool some) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kEventTimeoutMs; Sleep(50)) {
    const int light = LightPixels(area);
    if (light >= 0 && (light > 0) == some) return true;
  }
  return false;
}

// The red close layer, as the screen shows it at (x, y).
bool RedAt(int x, int y) { return ColourAt(x, y) == kRed; }

// Waits until the screen shows the colour at (x, y).
bool WaitForColour(int x, int y, COLORREF colour) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kEventTimeoutMs; Sleep(50)) {
    if (ColourAt(x, y) == colour) return true;
  }
  return false;
}

class SkinnedWindowProcess : public ::testing::Test {
 protected:
  // Starts the program with the page of the name (in a folder of that
  // stem, with the start-up script) and waits until the page placed its
  // window. The fixture keeps the page until the program has ended, so that
  // its folder goes whole: the running program holds its log open.
  void Start(const char* name, const std::string& startScript = "", bool titled = false,
             const char* inactiveFore = "FFFFFF") {
    page_ = std::make_unique<FramePage>(name, startScript, titled, inactiveFore);
    ASSERT_TRUE(program_.Start("log(" + page_->log + ") " + Quoted(page_->folder / "main.htm")));
    ASSERT_TRUE(program_run::WaitForText(page_->log, "[FRAME] ready", kStartTimeoutMs)) << Log();
    // The main window has the page's title (a window the page opens has its own).
    window_ = program_.WaitForWindow("VYNCC Window", kStartTimeoutMs, false, "Frame");
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(WaitForRect(kLeft, kTop, kWidth, kHeight)) << Describe();
    // Painted in its place before the pointer comes.
    ASSERT_TRUE(WaitForColour(kLeft + 150, kTop + kTitleY, kTitleBlue)) << Describe();
  }

  void TearDown() override {
    if (!window_ || !IsWindow(window_)) {
      program_.Terminate();
      return;
    }
    PostMessageA(window_, WM_CLOSE, 0, 0);
    DWORD code = 0xFFFFFFFF;
    EXPECT_TRUE(program_.WaitForExit(kEventTimeoutMs, &code))
        << "the program did not end; its window is " << (IsWindow(window_) ? "still there" : "gone") << "\n"
        << Log();
    EXPECT_EQ(code, 0u);
  }

  std::string Log() const { return program_run::ReadBytes(page_->log); }
  bool WaitFor(const std::string& text) const { return program_run::WaitForText(page_->log, text, kEventTimeoutMs); }
  int Count(const std::string& text) const {
    const std::string log = Log();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  bool WaitForCount(const std::string& text, int count) const {
    for (DWORD start = GetTickCount(); GetTickCount() - start < kEventTimeoutMs; Sleep(20)) {
      if (Count(text) >= count) return true;
    }
    return false;
  }

  RECT Rect() const {
    RECT r = {};
    GetWindowRect(window_, &r);
    return r;
  }
  std::string Describe() const {
    RECT r = Rect();
    return "window at " + std::to_string(r.left) + "," + std::to_string(r.top) + " size " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "\n" + Log();
  }
  // slack: how far the edges may stop short of the limits (the system's
  // size loop here stops one pixel inside a largest tracking size).
  bool WaitForRect(int left, int top, int width, int height, int slack = 0) const {
    auto within = [slack](LONG value, int wanted) { return value <= wanted + slack && value >= wanted - slack; };
    for (DWORD start = GetTickCount(); GetTickCount() - start < kEventTimeoutMs; Sleep(20)) {
      RECT r = Rect();
      if (within(r.left, left) && within(r.top, top) && within(r.right - r.left, width) && within(r.bottom - r.top, height)) {
        return true;
      }
    }
    return false;
  }
  // A drag of the page's content by (dx, dy) from (x, y). The program reads
  // the button's state as it handles the pointer's moves, which a loaded
  // machine brings late: the button stays down until the page has heard
  // the press, and after the first step until it has heard the drag start;
  // the other steps follow.
  bool DragContent(int x, int y, int dx, int dy) const {
    const int presses = Count("VYNOnMouseLeftButtonDown(");
    const int starts = Count("VYNOnMouseStartMoving()");
    bool ok = Xdo("mousemove " + At(x, y) + " sleep 0.2 mousedown 1") &&
              WaitForCount("VYNOnMouseLeftButtonDown(", presses + 1) &&
              Xdo("mousemove " + At(x + dx / 4, y + dy / 4)) && WaitForCount("VYNOnMouseStartMoving()", starts + 1);
    std::string steps;
    for (int i = 2; i <= 4; ++i) steps += "mousemove " + At(x + dx * i / 4, y + dy * i / 4) + " sleep 0.15 ";
    return Xdo(steps + "mouseup 1 sleep 0.2") && ok;
  }
  // A drag of the window's bottom-right corner, inside its rounding.
  bool DragCorner(int dx, int dy) const {
    const RECT r = Rect();
    return Drag(r.right - 4, r.bottom - 4, dx, dy);
  }

  std::unique_ptr<FramePage> page_;  // goes after the program
  Program program_;
  HWND window_ = nullptr;
};

TEST_F(SkinnedWindowProcess, TheTitleMovesTheWindowAndThePageHearsOfTheMove) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-move"));
  // Hidden and shown again: the page hears before and after each.
  ShowWindow(window_, SW_HIDE);
  EXPECT_TRUE(WaitFor("VYNOnAfterWindowVisible(false)")) << Log();
  ShowWindow(window_, SW_SHOWNA);
  // The page showed its window once at start-up; this is the second showing.
  EXPECT_TRUE(WaitForCount("VYNOnAfterWindowVisible(true)", 2)) << Log();
  EXPECT_NE(Log().find("VYNOnBeforeWindowVisible(false)"), std::string::npos) << Log();
  EXPECT_EQ(Count("VYNOnBeforeWindowVisible(true)"), 2) << Log();
  ASSERT_TRUE(WaitForColour(kLeft + 150, kTop + kTitleY, kTitleBlue)) << "shown again before the drag";

  ASSERT_TRUE(Drag(kLeft + 150, kTop + kTitleY, 60, 40));
  EXPECT_TRUE(WaitForRect(kLeft + 60, kTop + 40, kWidth, kHeight)) << Describe();
  ASSERT_TRUE(WaitFor("VYNOnLeaveUserWindowMoving(" + std::to_string(kLeft + 60) + "," + std::to_string(kTop + 40) +
                      ")"))
      << Log();
  const std::string log = Log();
  const size_t enter = log.find("VYNOnEnterUserWindowMoving(");
  const size_t moving = log.find("VYNOnWindowMoving(");
  const size_t leave = log.find("VYNOnLeaveUserWindowMoving(");
  ASSERT_NE(enter, std::string::npos) << log;
  ASSERT_NE(moving, std::string::npos) << log;
  EXPECT_LT(enter, moving);
  EXPECT_LT(moving, leave);
  // A move is no size.
  EXPECT_EQ(log.find("VYNOnEnterUserWindowSizing("), std::string::npos) << log;
}

TEST_F(SkinnedWindowProcess, TheBordersSizeTheWindowWithinTheSkinsExtentsAndThePagesLimits) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-size"));
  // The frame has no system sizing frame: the client area is the window.
  RECT client = {};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, kWidth);
  EXPECT_EQ(client.bottom, kHeight);

  // The bottom-right corner, far out: the skin's largest tracking size.
  ASSERT_TRUE(DragCorner(400, 400));
  EXPECT_TRUE(WaitForRect(kLeft, kTop, 600, 500, 1)) << Describe();
  ASSERT_TRUE(WaitFor("VYNOnLeaveUserWindowSizing(")) << Log();
  EXPECT_NE(Log().find("VYNOnEnterUserWindowSizing("), std::string::npos) << Log();
  EXPECT_NE(Log().find(",12345)"), std::string::npos) << "VYNOnWindowResizing carries its fifth value\n" << Log();

  // The left edge, far in: the skin's smallest tracking width.
  const RECT before = Rect();
  ASSERT_TRUE(Drag(before.left + 2, kTop + 200, 500, 0));
  EXPECT_TRUE(WaitForRect(before.right - 200, kTop, 200, before.bottom - before.top, 1)) << Describe();
}

TEST_F(SkinnedWindowProcess, ThePagesMinMaxInfoLimitsTheUsersSizing) {
  ASSERT_NO_FATAL_FAILURE(
      Start("frame-minmax", "x.VYNSetWindowMinMaxInfo(me, -1, -1, -1, -1, 450, 350, 300, 250);\r\n"));
  ASSERT_TRUE(DragCorner(300, 300));
  EXPECT_TRUE(WaitForRect(kLeft, kTop, 450, 350, 1)) << Describe();
  ASSERT_TRUE(DragCorner(-300, -300));
  EXPECT_TRUE(WaitForRect(kLeft, kTop, 300, 250, 1)) << Describe();
}

// Closed while the user still holds the corner (the system's sizing loop
// runs): the window goes at once and the program ends.
TEST_F(SkinnedWindowProcess, AWindowClosedWhileTheUserSizesItEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-close-sizing"));
  const RECT r = Rect();
  ASSERT_TRUE(Xdo("mousemove " + At(r.right - 4, r.bottom - 4) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
                  At(r.right + 40, r.bottom + 40)));
  const bool sizing = WaitFor("VYNOnEnterUserWindowSizing(");
  PostMessageA(window_, WM_CLOSE, 0, 0);
  bool gone = false;
  for (DWORD start = GetTickCount(); !gone && GetTickCount() - start < kEventTimeoutMs; Sleep(20)) {
    gone = !IsWindow(window_);
  }
  ASSERT_TRUE(Xdo("mousemove " + At(r.right + 60, r.bottom + 60) + " sleep 0.2 mouseup 1"));
  EXPECT_TRUE(sizing) << Log();
  EXPECT_TRUE(gone) << "closed while the button is down" << Log();
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program_.WaitForExit(kEventTimeoutMs, &code)) << Log();
  EXPECT_EQ(code, 0u);
}

TEST_F(SkinnedWindowProcess, ADoubleClickOnTheTitleMaximizesWithTheMaximizedStateSetAndRestores) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-dblclick"));
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 150, kTop + kTitleY) + " sleep 0.2 click --repeat 2 --delay 80 1 sleep 0.3"));
  ASSERT_TRUE(WaitFor("VYNOnWindowDblClick()")) << Log();
  // Maximized on the work area, no larger than the skin's largest tracking
  // size, in the maximized state set (which has no close layer).
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int width = std::min<int>(work.right - work.left, 600), height = std::min<int>(work.bottom - work.top, 500);
  EXPECT_TRUE(WaitForRect(work.left, work.top, width, height)) << Describe();
  // The maximized set's title runs over the place of the close layer.
  EXPECT_TRUE(WaitForColour(work.left + kCloseX, work.top + kTitleY, kTitleBlue))
      << "the maximized set shows no close layer";

  // Again on the title: back to its place and the default set.
  ASSERT_TRUE(Xdo("mousemove " + At(work.left + 150, work.top + kTitleY) +
                  " sleep 0.3 click --repeat 2 --delay 80 1 sleep 0.3"));
  EXPECT_TRUE(WaitForRect(kLeft, kTop, kWidth, kHeight)) << Describe();
  EXPECT_EQ(Count("VYNOnWindowDblClick()"), 2) << Log();
  EXPECT_TRUE(WaitForColour(kLeft + kCloseX, kTop + kTitleY, kRed)) << "the default set shows the close layer again";
}

// The page names the state sets of its normal and its maximized window:
// maximized, the window shows the page's "wide" set (with the red close
// layer, where the skin's own maximized set shows the title); restored, the
// page's "compact" set (the title where the skin's default set shows the
// close layer).
TEST_F(SkinnedWindowProcess, TheStateSetsThePageNamesServeItsNormalAndMaximizedWindow) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-statesets",
                                "var c = list(x.VYNGetContainer())[1];\r\n"
                                "c.SetDefaultStateSet = 'compact';\r\n"
                                "c.SetMaximizedStateSet = 'wide';\r\n"
                                "L('[SETS] ' + c.SetDefaultStateSet + ' ' + c.SetMaximizedStateSet);\r\n"));
  ASSERT_TRUE(WaitFor("[SETS] compact wide")) << Log();
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 150, kTop + kTitleY) + " sleep 0.2 click --repeat 2 --delay 80 1 sleep 0.3"));
  ASSERT_TRUE(WaitFor("VYNOnWindowDblClick()")) << Log();
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int width = std::min<int>(work.right - work.left, 600), height = std::min<int>(work.bottom - work.top, 500);
  ASSERT_TRUE(WaitForRect(work.left, work.top, width, height)) << Describe();
  EXPECT_TRUE(WaitForColour(work.left + kCloseX, work.top + kTitleY, kRed)) << "the page's maximized set shows the close layer";

  ASSERT_TRUE(Xdo("mousemove " + At(work.left + 150, work.top + kTitleY) +
                  " sleep 0.3 click --repeat 2 --delay 80 1 sleep 0.3"));
  ASSERT_TRUE(WaitForRect(kLeft, kTop, kWidth, kHeight)) << Describe();
  EXPECT_TRUE(WaitForColour(kLeft + kCloseX, kTop + kTitleY, kTitleBlue)) << "the page's normal set has no close layer";
}

TEST_F(SkinnedWindowProcess, MouseAndKeysInThePageViewReachThePageAndAContentDragMovesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-view"));
  // A click in the page's view, then a key.
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 100) + " sleep 0.2 click 1 sleep 0.3 type a"));
  ASSERT_TRUE(WaitFor("VYNOnCharCode(97,")) << Log();
  EXPECT_NE(Log().find("VYNOnMouseLeftButtonDown("), std::string::npos) << Log();
  EXPECT_NE(Log().find("VYNOnMouseLeftButtonUp("), std::string::npos) << Log();
  EXPECT_NE(Log().find("VYNOnKeyDown(65,"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("VYNOnMouseStartMoving()"), std::string::npos) << "a click is no drag\n" << Log();

  // A drag of the content: the page agrees, the window moves with the
  // pointer from where the drag left the press's square.
  ASSERT_TRUE(DragContent(kLeft + 100, kTop + 100, 60, 40)) << Log();
  ASSERT_TRUE(WaitFor("VYNOnMouseStartMoving()")) << Log();
  ASSERT_TRUE(WaitFor("VYNOnLeaveUserWindowMoving(")) << Log();
  const RECT moved = Rect();
  EXPECT_GT(moved.left, kLeft + 30) << Describe();
  EXPECT_LE(moved.left, kLeft + 60) << Describe();
  EXPECT_GT(moved.top, kTop + 20) << Describe();
  EXPECT_LE(moved.top, kTop + 40) << Describe();
  EXPECT_EQ(moved.right - moved.left, kWidth);
}

TEST_F(SkinnedWindowProcess, APageThatRefusesAContentDragKeepsItsWindowInPlace) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-nodrag", "startMoving = 0;\r\n"));
  ASSERT_TRUE(DragContent(kLeft + 100, kTop + 100, 50, 30)) << Log();
  ASSERT_TRUE(WaitFor("VYNOnMouseStartMoving()")) << Log();
  ASSERT_TRUE(WaitFor("VYNOnMouseLeftButtonUp(")) << Log();
  EXPECT_TRUE(WaitForRect(kLeft, kTop, kWidth, kHeight)) << Describe();
}

// With user input disabled, presses and keys in the view are refused: the
// page is asked whether input may pass (VYNOnUserInputEnabled, which this
// page does not allow) and hears of nothing else.
TEST_F(SkinnedWindowProcess, DisabledUserInputKeepsMouseAndKeysFromThePage) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-noinput", "x.VYNEnableUserInput(me, false);\r\n"));
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 100) + " sleep 0.2 click 1 sleep 0.3 type a"));
  ASSERT_TRUE(WaitFor("VYNOnUserInputEnabled 4")) << Log();
  const std::string log = Log();
  EXPECT_EQ(log.find("VYNOnMouseLeftButtonDown("), std::string::npos) << log;
  EXPECT_EQ(log.find("VYNOnKeyDown("), std::string::npos) << log;
  EXPECT_EQ(log.find("VYNOnCharCode("), std::string::npos) << log;
}

TEST_F(SkinnedWindowProcess, TheApplicationHearsWhenItIsActivatedAndDeactivated) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-activate"));
  // A click on a window of another process takes the activation away; a
  // click on the program's title brings it back.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE | WS_BORDER, 600, 500, 120, 80, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  const int before = Count("VYNOnVYNCCActivate()");
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 150, kTop + kTitleY) + " sleep 0.2 click 1 sleep 0.3"));
  ASSERT_TRUE(Xdo("mousemove " + At(650, 540) + " sleep 0.2 click 1 sleep 0.3"));
  for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(20)) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  EXPECT_TRUE(WaitFor("VYNOnVYNCCDeactivate()")) << Log();
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 150, kTop + kTitleY) + " sleep 0.2 click 1 sleep 0.3"));
  for (DWORD start = GetTickCount(); GetTickCount() - start < kEventTimeoutMs; Sleep(20)) {
    if (Count("VYNOnVYNCCActivate()") > before) break;
  }
  EXPECT_GT(Count("VYNOnVYNCCActivate()"), before) << Log();
  DestroyWindow(other);
}

HCURSOR CursorShown() {
  CURSORINFO info = {};
  info.cbSize = sizeof(info);
  return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// The page asks for the wait cursor over its view: the view shows another
// cursor than the frame's arrow.
TEST_F(SkinnedWindowProcess, TheContainerCursorIsShownOverThePageView) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-cursor", "x.VYNSetContainerCursor(2, me);\r\n"));
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 150, kTop + kTitleY) + " sleep 0.2 click 1 sleep 0.3"));
  const HCURSOR frame = CursorShown();
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 150) + " sleep 0.3 mousemove " + At(kLeft + 110, kTop + 160) +
                  " sleep 0.3"));
  HCURSOR view = CursorShown();
  for (DWORD start = GetTickCount(); view == frame && GetTickCount() - start < 3000; Sleep(50)) view = CursorShown();
  EXPECT_NE(frame, nullptr);
  EXPECT_NE(view, frame);
}

// A window opened with deny-close shows its close layer disabled (not
// drawn); the main window beside it shows its own; the opener hears that the
// opened window's page is ready.
// The skin draws the window's title; a title the page sets is drawn at once
// (the title strip repaints as the window's text changes), with nothing
// else on the screen changing to bring a paint.
TEST_F(SkinnedWindowProcess, ATitleThePageSetsIsDrawnInTheSkinsTitleAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-title",
                                "VYNOnKeyDown = function (container, key) {\r\n"
                                "  x.VYNSetWindowTitleBarText('WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW');\r\n"
                                "  L('[TITLE] set');\r\n"
                                "};\r\n",
                                true));
  // The short title "Frame" at the strip's start, nothing where a long one
  // would reach; the page's view takes the keys.
  const RECT start = {kLeft + 8, kTop + 8, kLeft + 40, kTop + 28};
  const RECT further = {kLeft + 120, kTop + 8, kLeft + 290, kTop + 28};
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 100) + " sleep 0.2 click 1"));
  ASSERT_TRUE(WaitFor("VYNOnMouseLeftButtonUp(")) << Log();
  ASSERT_TRUE(WaitForLight(start, true)) << "the short title is not drawn\n" << Describe();
  ASSERT_TRUE(WaitForLight(further, false)) << Describe();

  ASSERT_TRUE(Xdo("type a"));
  ASSERT_TRUE(WaitFor("[TITLE] set")) << Log();
  EXPECT_TRUE(WaitForLight(further, true)) << "the new title is not drawn\n" << Describe();
  char text[64] = {};
  GetWindowTextA(window_, text, sizeof(text));
  EXPECT_STREQ(text, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
}

TEST_F(SkinnedWindowProcess, AWindowMadeWithDenyCloseShowsItsCloseLayerDisabled) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-denyclose", "L('[OPEN] denied ' + open('denied', 0x20000 | 2));\r\n"));
  ASSERT_TRUE(WaitFor("[OPEN] denied 0")) << Log();
  ASSERT_TRUE(WaitFor("VYNOnOpenedContainerReady(")) << Log();
  EXPECT_TRUE(WaitForColour(kLeft + kCloseX, kTop + kTitleY, kRed)) << "the main window's close layer is drawn";
  ASSERT_TRUE(WaitForColour(560 + 150, 80 + kTitleY, kTitleBlue)) << "the denied window has painted";
  EXPECT_FALSE(RedAt(560 + kCloseX, 80 + kTitleY)) << "the denied window's close layer is not drawn";
}

// An exclusive window on a thread of its own, opened again, hands back the
// existing one at once.
TEST_F(SkinnedWindowProcess, ReopeningAnExclusiveWindowOfItsOwnThreadReturnsToThePage) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-exclusive",
                                "var solo = 0x200000 | 0x80000 | 2;\r\n"
                                "L('[OPEN] first ' + open('solo', solo));\r\n"
                                "L('[OPEN] second ' + open('solo', solo));\r\n"));
  EXPECT_TRUE(WaitFor("[OPEN] first 0")) << Log();
  EXPECT_TRUE(WaitFor("[OPEN] second 105")) << Log();
}

// The placement rules of the program's windows, driven from outside as the
// system or another program drives them: a window the page opened as
// protected stays hidden and in place, the hidden main window is never
// shown, and "NOACTIVATE" refuses the frame's activation.
TEST_F(SkinnedWindowProcess, ThePlacementRulesHoldForTheProgramsWindows) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-placement", "L('[OPEN] guarded ' + open('guarded', 0x40000000));\r\n"));
  ASSERT_TRUE(WaitFor("[OPEN] guarded 0")) << Log();
  HWND guarded = program_.WaitForWindow("VYNCC Window", kEventTimeoutMs, false, "Child");
  ASSERT_NE(guarded, nullptr) << Log();
  RECT before = {};
  GetWindowRect(guarded, &before);
  ShowWindow(guarded, SW_SHOWNA);
  SetWindowPos(guarded, HWND_TOP, 0, 0, 500, 400, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  EXPECT_FALSE(IsWindowVisible(guarded));
  RECT after = {};
  GetWindowRect(guarded, &after);
  EXPECT_TRUE(EqualRect(&before, &after));

  HWND main = program_.WaitForWindow("VYNCC Main Window", kEventTimeoutMs, false);
  ASSERT_NE(main, nullptr);
  ShowWindow(main, SW_SHOWNA);
  SetWindowPos(main, nullptr, 0, 0, 300, 300, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(IsWindowVisible(main));

  EXPECT_EQ(SendMessageA(window_, WM_NCACTIVATE, TRUE, 0), 1);
  SetPropA(window_, "NOACTIVATE", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(SendMessageA(window_, WM_NCACTIVATE, TRUE, 0), 0);
  RemovePropA(window_, "NOACTIVATE");
}

// A page whose window starts with the system frame names a class for it
// ("vynWindowClass" of its initialisation element): the window takes the
// skin, and the page's view is fitted into the skin's client area.
TEST(SkinnedWindowClassProcess, ThePageViewIsFittedIntoTheClientAreaOfTheClassItsPageNames) {
  ScratchFolder folder("frame-fit");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Fit\r\n\tid: 9\r\n");
  program_run::WriteBytes(folder / "frame.hdc",
                          "@define #fitframe as public\r\n"
                          "\tlayer1\r\n"
                          "\t\ttype: vector\r\n"
                          "\t\tstate\r\n"
                          "\t\t\tdefault\r\n"
                          "\t\t\t\tcolor\r\n"
                          "\t\t\t\t\tback: 3366CC\r\n"
                          "\t\tclient\r\n"
                          "\t\t\tarea: 12,40,10,14\r\n"
                          "\tstateset\r\n"
                          "\t\tdefault\r\n"
                          "\t\t\tlayer1\r\n");
  char place[160];
  snprintf(place, sizeof(place), "x.VYNSetWindowPos(me, %d, %d, %d, %d);\r\n", kLeft, kTop, kWidth, kHeight);
  program_run::WriteBytes(folder / "main.htm",
                          std::string("<html><head><title>Fit</title>\r\n<script type=\"text/javascript\">\r\n"
                                      "var x = window.external;\r\n"
                                      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n") +
                              place +
                              "x.VYNShowWindow(true);\r\n"
                              "x.VYNLog('[FRAME] ready');\r\n"
                              "</script></head><body>\r\n"
                              "<div id=\"VYNInitialize\" style=\"behavior: url(#default#VYNBase)\" vynWindowClass=\"" +
                              (folder / "frame.hdc") + "#fitframe\"></div>page\r\n</body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[FRAME] ready", kStartTimeoutMs)) << program_run::ReadBytes(log);
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, false, "Fit");
  ASSERT_NE(window, nullptr);
  HWND host = GetDlgItem(window, 2000);
  ASSERT_NE(host, nullptr);
  // Where the view stands in the window: left, top, right and bottom
  // insets from the window's edges.
  auto insets = [&] {
    RECT outer = {};
    RECT inner = {};
    GetWindowRect(window, &outer);
    GetWindowRect(host, &inner);
    return std::to_string(inner.left - outer.left) + "," + std::to_string(inner.top - outer.top) + "," +
           std::to_string(outer.right - inner.right) + "," + std::to_string(outer.bottom - inner.bottom) + " in " +
           std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top);
  };
  const std::string fitted = "12,40,10,14 in " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
  bool fit = false;
  for (DWORD start = GetTickCount(); !fit && GetTickCount() - start < kEventTimeoutMs; Sleep(20)) {
    fit = insets() == fitted && !(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION);
  }
  EXPECT_TRUE(fit) << insets() << "\n" << program_run::ReadBytes(log);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program.WaitForExit(kEventTimeoutMs, &code)) << program_run::ReadBytes(log);
  EXPECT_EQ(code, 0u);
}

}  // namespace

// The window menu's restore command minimizes the window in its normal
// state and restores it when minimized; Alt+F4 closes the window without
// the page's close question (a page answering it with cancel keeps
// nothing), and the program ends.
TEST_F(SkinnedWindowProcess, RestoreMinimizesTheNormalWindowAndAltF4ClosesItAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-restore-close",
                                "function VYNOnCloseWindow() { L('VYNOnCloseWindow()'); return 8194; }\r\n"
                                "function VYNOnAfterMinimizeWindow() { L('VYNOnAfterMinimizeWindow()'); }\r\n"
                                "function VYNOnAfterRestoreWindow() { L('VYNOnAfterRestoreWindow()'); }\r\n"));
  PostMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(WaitFor("VYNOnAfterMinimizeWindow()")) << Describe();
  EXPECT_TRUE(IsIconic(window_)) << Describe();
  PostMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(WaitFor("VYNOnAfterRestoreWindow()")) << Describe();
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_TRUE(WaitForRect(kLeft, kTop, kWidth, kHeight)) << Describe();
  ASSERT_TRUE(WaitForColour(kLeft + 150, kTop + kTitleY, kTitleBlue)) << "shown again before the keys";

  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 150) + " sleep 0.2 click 1 sleep 0.3 key alt+F4"));
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program_.WaitForExit(kEventTimeoutMs, &code)) << Log();
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Log().find("VYNOnCloseWindow()"), std::string::npos) << Log();
  window_ = nullptr;
}

// The skin draws the title in its inactive colour as soon as the window
// loses the activation to another window, and in its active one again when
// it takes it back.
TEST_F(SkinnedWindowProcess, TheTitleIsDrawnInactiveAsTheWindowLosesTheActivation) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-inactive",
                                "VYNOnKeyDown = function (container, key) { L('[OPEN] child ' + open('child', 2)); };\r\n",
                                true, "404040"));
  const RECT title = {kLeft + 8, kTop + 8, kLeft + 40, kTop + 28};
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 100) + " sleep 0.2 click 1"));
  ASSERT_TRUE(WaitFor("VYNOnMouseLeftButtonUp(")) << Log();
  ASSERT_TRUE(WaitForLight(title, true)) << "the active title is not drawn\n" << Describe();

  ASSERT_TRUE(Xdo("type a"));
  ASSERT_TRUE(WaitFor("[OPEN] child 0")) << Log();
  EXPECT_TRUE(WaitForLight(title, false)) << "the title is still drawn active\n" << Describe();

  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 100) + " sleep 0.2 click 1"));
  EXPECT_TRUE(WaitForLight(title, true)) << "the title is not drawn active again\n" << Describe();
}

// A window the page opens on a script file runs the script as a loader
// page (whose load then ends the program, as a loader script's does).
TEST_F(SkinnedWindowProcess, AWindowOpenedOnAScriptRunsItAsALoaderPage) {
  ScratchFolder scripts("frame-script-file");
  program_run::WriteBytes(scripts / "opened.js", "window.external.VYNLog('[SCRIPT] ran');\r\n");
  std::string path = scripts / "opened.js";
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 2)) path.insert(at, "\\");
  ASSERT_NO_FATAL_FAILURE(Start("frame-script",
                                "L('[OPEN] script ' + list(x.VYNNewWindow(me, '" + path +
                                    "', 'Script', 560, 80, 300, 200, 0, null,\r\n"
                                    "  'script', '#framewindow', 2, ''))[0]);\r\n"));
  ASSERT_TRUE(WaitFor("[OPEN] script 0")) << Log();
  EXPECT_TRUE(WaitFor("[SCRIPT] ran")) << Log();
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program_.WaitForExit(kEventTimeoutMs, &code)) << Log();
  EXPECT_EQ(code, 0u);
  window_ = nullptr;
}

// The page opens a modal window over its own, and while it is open a
// message box over its own window that the user closes; then the modal
// window closes. The page's window is no longer modal: the user closes it
// (the fixture's end) and the program ends.
TEST_F(SkinnedWindowProcess, AModalWindowClosedAfterABoxLeavesItsOwnerClosable) {
  ASSERT_NO_FATAL_FAILURE(Start("frame-modal",
                                "var step = 0;\r\n"
                                "VYNOnKeyDown = function (container, key) {\r\n"
                                "  if (step++) return;\r\n"
                                "  var made = list(x.VYNNewWindow(me, childUrl, 'Modal', 560, 80, 400, 300, 0, null,\r\n"
                                "                                 'modal', '#framewindow', 1 | 2, ''));\r\n"
                                "  L('[MODAL] open ' + made[0]);\r\n"
                                "  var box = list(x.VYNMessageBox(me, 'Box', '', 'Over the page', 0, '', '', '', '',\r\n"
                                "                                 '', '', '', '', null));\r\n"
                                "  L('[BOX] closed ' + box[0]);\r\n"
                                "  x.VYNCloseWindow(made[1], '', 0);\r\n"
                                "  L('[MODAL] closed');\r\n"
                                "};\r\n"));
  ASSERT_TRUE(Xdo("mousemove " + At(kLeft + 100, kTop + 100) + " sleep 0.2 click 1"));
  ASSERT_TRUE(WaitFor("VYNOnMouseLeftButtonUp(")) << Log();
  ASSERT_TRUE(Xdo("type a"));
  ASSERT_TRUE(WaitFor("[MODAL] open 0")) << Log();
  HWND box = program_.WaitForWindow("VYNCC MessageBox Window", kEventTimeoutMs, true);
  ASSERT_NE(box, nullptr) << Log();
  SendMessageTimeoutA(box, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  ASSERT_TRUE(WaitFor("[BOX] closed")) << Log();
  ASSERT_TRUE(WaitFor("[MODAL] closed")) << Log();
}
