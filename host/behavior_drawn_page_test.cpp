// The drawn behaviour kinds in a page: a text, a rounded rectangle with a
// label, header, line and cut-out, and a scroll bar over an element whose
// content does not fit. The page's picture is taken from the X display with
// ImageMagick and compared with a golden one; presses from xdotool and from
// window messages reach the kinds (a click on the text and the frame, the
// scroll bar's caps and track scroll its element).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "runtime/timer_thread.h"
#include "host/behavior_page_test_support.h"
#include "ui/behavior.h"
#include "testing/test_paths.h"

namespace {

// Element rectangles of the page.
constexpr RECT kText = {20, 20, 200, 50};
constexpr RECT kFrame = {220, 20, 380, 130};
constexpr RECT kScroll = {20, 70, 120, 170};

const char kPage[] =
    "<html><head><title>Drawn kinds</title></head><body>\r\n"
    "<div id=\"t1\" style=\"behavior: url(#default#VYNText); left: 20px; top: 20px; width: 180px; height: 30px; "
    "color: #202080; font-size: 14px; font-family: Arial; text-align: center; vertical-align: middle; "
    "font-weight: bold\" textPrefix=\"[\" textSufix=\"]\">Hello %notAMacro%</div>\r\n"
    "<div id=\"r1\" style=\"behavior: url(#default#VYNRoundRect); left: 220px; top: 20px; width: 160px; "
    "height: 110px\" RoundRectLineColor=\"#2040C0\" RoundRectBkColor=\"#E8ECFF\" RoundRectLineWidth=\"2\" "
    "RoundRectBorderWidth=\"12\" RoundRectBorderHeight=\"12\" RoundRectHeaderHeight=\"10\" "
    "RoundRectHeaderBkColor=\"#C0D0FF\" RoundRectLabel=\"Group\" RoundRectLabelFontName=\"Arial\" "
    "RoundRectLabelFontSize=\"12\" RoundRectLabelFontColor=\"#000000\" RoundRectLine1=\"10, 70, -10, 70\" "
    "RoundRectLine1Color=\"#C02020\" RoundRectClipping1=\"-30, 80, 30, 20\"></div>\r\n"
    "<div id=\"s1\" style=\"behavior: url(#default#VYNScrollBar); left: 20px; top: 70px; width: 100px; "
    "height: 100px; -vyn-width: 16; -vyn-color-scroll-back: #D0D0D0; -vyn-color-scroll: #606060; "
    "-vyn-color-scroll-thumb: #E06000\" scrollHeight=\"400\" scrollTop=\"0\"></div>\r\n"
    "<div id=\"k1\" style=\"behavior: url(#default#VYNBkColor); left: 400px; top: 20px; width: 30px; "
    "height: 30px; -vyn-color: #00A000\" blink=\"true\"></div>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var textClicks = 0, frameClicks = 0;\r\n"
    "document.getElementById('t1').onclick = function() { textClicks++; };\r\n"
    "document.getElementById('r1').onclick = function() { frameClicks++; };\r\n"
    "</script>\r\n</body></html>\r\n";

// The first row (from the top of the bar) painted in the thumb's colour.
LONG ThumbTop(HWND view) {
  for (LONG y = kScroll.top; y < kScroll.bottom; ++y) {
    if (ViewPixel(view, kScroll.right - 8, y) == RGB(0xE0, 0x60, 0x00)) return y - kScroll.top;
  }
  return -1;
}

class BehaviorDrawnPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("drawn.htm", kPage);
  }
  void TearDown() override { OleUninitialize(); }

  HWND Open(const char* title) {
    HWND window = OpenPage(folder_.Url("drawn.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
    if (!window || !WaitPageReady(window)) return nullptr;
    // The page's elements reach 430 pixels across: the window shows them all.
    SetWindowPos(window, nullptr, 0, 0, 520, 300, SWP_NOMOVE | SWP_NOZORDER);
    PumpUntil([&] { return EvaluateText(window, "return document.getElementById('s1').VYNName") == L"VYNScrollBar"; },
              5000);
    HWND view = FindIEServerWindow(window);
    if (view) UpdateWindow(view);
    return window;
  }

  PageFolder folder_;
};

}  // namespace

TEST_F(BehaviorDrawnPageTest, KindsPaintTheirProperties) {
  HWND window = Open("Drawn kinds paint");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  PumpUntil([] { return false; }, 100);
  // The text: dark blue pixels inside, none outside; a macro-like word
  // stays as written (the text is shown plain), so it is wide.
  LONG dark = 0, darkRight = 0;
  for (LONG y = kText.top; y < kText.bottom; ++y) {
    for (LONG x = kText.left; x < kText.right; ++x) {
      COLORREF c = ViewPixel(view, x, y);
      if (GetBValue(c) > 0x60 && GetRValue(c) < 0x80 && GetGValue(c) < 0x80) {
        ++dark;
        if (x > darkRight) darkRight = x;
      }
    }
  }
  EXPECT_GT(dark, 40);
  EXPECT_GT(darkRight, kText.left + 130);
  // The rounded rectangle: its fill, its header, its red line, its cut-out
  // and its frame line at the right.
  EXPECT_EQ(ViewPixel(view, kFrame.left + 80, kFrame.top + 50), RGB(0xE8, 0xEC, 0xFF));
  // The free line runs 70 pixels below the frame's top line, which is half
  // the label's height down.
  bool redLine = false;
  for (LONG y = kFrame.top + 70; y < kFrame.top + 82; ++y) redLine = redLine || ViewPixel(view, kFrame.left + 80, y) == RGB(0xC0, 0x20, 0x20);
  EXPECT_TRUE(redLine);
  EXPECT_EQ(ViewPixel(view, kFrame.right - 15, kFrame.top + 95), RGB(255, 255, 255)) << "cut-out";
  // The frame's path ends a pixel short of the element's width and the
  // 2-pixel pen is centred on it: the line covers the two columns before the
  // last one.
  for (LONG x = kFrame.right - 3; x < kFrame.right - 1; ++x) {
    const COLORREF edge = ViewPixel(view, x, kFrame.top + 50);
    EXPECT_TRUE(GetBValue(edge) > 0xA0 && GetRValue(edge) < 0x80) << x << " " << std::hex << edge;
  }
  // The scroll bar: track, caps and thumb at the element's right edge.
  const LONG cap = GetSystemMetrics(SM_CYVSCROLL) + 1;
  EXPECT_EQ(ViewPixel(view, kScroll.right - 8, kScroll.top + cap / 2), RGB(0x60, 0x60, 0x60));
  EXPECT_EQ(ViewPixel(view, kScroll.right - 8, kScroll.bottom - cap / 2), RGB(0x60, 0x60, 0x60));
  EXPECT_NEAR(ThumbTop(view), cap, 1);
  EXPECT_EQ(ViewPixel(view, kScroll.right - 8, kScroll.bottom - cap - 5), RGB(0xD0, 0xD0, 0xD0));
  EXPECT_EQ(ViewPixel(view, kScroll.right - 20, kScroll.top + 50), RGB(255, 255, 255));
  // Content that fits hides the bar.
  EvaluateText(window, "document.getElementById('s1').setAttribute('scrollHeight', 100); return ''");
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, kScroll.right - 8, kScroll.top + cap / 2) == RGB(255, 255, 255); },
                        3000));
  // A background colour the page changes is painted anew.
  EXPECT_EQ(ViewPixel(view, 415, 35), RGB(0, 0xA0, 0));
  EvaluateText(window, "document.getElementById('k1').setAttribute('-vyn-color', '#0000C0'); return ''");
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 415, 35) == RGB(0, 0, 0xC0); }, 3000))
      << std::hex << ViewPixel(view, 415, 35);
  ClosePage(window);
}

TEST_F(BehaviorDrawnPageTest, PressesScrollTheBarAndClickTheOthers) {
  HWND window = Open("Drawn kinds input");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  const LONG cap = GetSystemMetrics(SM_CYVSCROLL) + 1;
  const LONG x = kScroll.right - 8;
  auto scrollTop = [&] { return EvaluateNumber(window, "return Number(document.getElementById('s1').scrollTop)"); };
  ClickView(view, x, kScroll.bottom - cap / 2);
  EXPECT_EQ(scrollTop(), 20) << "a line down";
  ClickView(view, x, kScroll.bottom - cap - 3);
  EXPECT_EQ(scrollTop(), 120) << "a page down";
  LONG thumb = ThumbTop(view);
  EXPECT_NEAR(thumb, cap + static_cast<LONG>(120.0 * (100 - 2 * cap) / 400.0), 1);
  ClickView(view, x, kScroll.top + cap / 2);
  EXPECT_EQ(scrollTop(), 100) << "a line up";
  for (int i = 0; i < 5; ++i) ClickView(view, x, kScroll.bottom - cap - 1);
  EXPECT_EQ(scrollTop(), 300) << "kept at the end";
  for (int i = 0; i < 5; ++i) ClickView(view, x, kScroll.top + cap + 2);
  EXPECT_EQ(scrollTop(), 0) << "pages up to the start";
  // A press left of the bar scrolls nothing.
  ClickView(view, kScroll.left + 10, kScroll.top + 50);
  EXPECT_EQ(scrollTop(), 0);

  ClickView(view, kText.left + 90, kText.top + 15);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return textClicks") == 1; }, 3000));
  ClickView(view, kFrame.left + 80, kFrame.top + 50);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return frameClicks") == 1; }, 3000));
  ClosePage(window);
}

TEST_F(BehaviorDrawnPageTest, ScreenPictureMatchesTheGoldenAndXdotoolClicksReachTheKinds) {
  char title[64];
  std::snprintf(title, sizeof(title), "Drawn kinds %lu", GetCurrentProcessId());
  HWND window = Open(title);
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(view);
  PumpUntil([] { return false; }, 200);
  POINT origin = {0, 0};
  ClientToScreen(view, &origin);

  // The three kinds with a margin, against the golden picture kept in the
  // source tree (written from the capture when missing, and the test fails).
  const RECT area = {10, 10, 390, 180};
  const std::string golden = vyncc_testing::TestSourceDir() + "/host/testdata/behavior-drawn-kinds.png";
  const std::string shot = folder_.Path("shot.png");
  ASSERT_FALSE(host_tools::UnixPathOf(shot).empty()) << "not running under Wine";
  char command[1024];
  std::snprintf(command, sizeof(command), "import -window root -crop %ldx%ld+%ld+%ld +repage '%s'; echo rc=$?",
                static_cast<long>(area.right - area.left), static_cast<long>(area.bottom - area.top),
                static_cast<long>(origin.x + area.left), static_cast<long>(origin.y + area.top),
                host_tools::UnixPathOf(shot).c_str());
  std::string output = RunPumping(command);
  ASSERT_NE(output.find("rc=0"), std::string::npos) << output;
  if (GetFileAttributesA(golden.c_str()) == INVALID_FILE_ATTRIBUTES) {
    CreateDirectoryA((vyncc_testing::TestSourceDir() + "/host/testdata").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(shot.c_str(), golden.c_str(), FALSE)) << golden;
    ADD_FAILURE() << "no golden picture: written from this run's capture, look at it before keeping it: " << golden;
  }
  // The display may show the window a little late on a busy machine: the
  // picture is taken again until it matches or a few seconds passed.
  long difference = -1;
  const DWORD start = GetTickCount();
  for (;;) {
    output = RunPumping("compare -metric AE -fuzz 8% '" + host_tools::UnixPathOf(shot) + "' '" +
                        host_tools::UnixPathOf(golden) + "' null:; echo");
    difference = LastNumber(output);
    if ((difference >= 0 && difference <= 40) || GetTickCount() - start > 5000) break;
    PumpUntil([] { return false; }, 200);
    RunPumping(command);
  }
  EXPECT_GE(difference, 0) << output;
  // A few pixels of tolerance (anti-aliased font edges, a cursor).
  EXPECT_LE(difference, 40) << output;

  // A click with the display's pointer on the text and on the frame.
  std::snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 1; echo rc=$?",
                static_cast<long>(origin.x + kText.left + 90), static_cast<long>(origin.y + kText.top + 15));
  output = RunPumping(command);
  if (!PumpUntil([&] { return EvaluateNumber(window, "return textClicks") >= 1; }, 5000)) {
    ClosePage(window);
    GTEST_SKIP() << "the display does not pass the pointer on (" << output << ")";
  }
  std::snprintf(command, sizeof(command), "xdotool mousemove --sync %ld %ld click 1; echo rc=$?",
                static_cast<long>(origin.x + kScroll.right - 8), static_cast<long>(origin.y + kScroll.bottom - 4));
  RunPumping(command);
  EXPECT_TRUE(PumpUntil(
      [&] { return EvaluateNumber(window, "return Number(document.getElementById('s1').scrollTop)") == 20; }, 5000));
  ClosePage(window);
}

TEST_F(BehaviorDrawnPageTest, BlinkingHidesAndShowsTheElementUntilTurnedOff) {
  BlinkHooks saved = SetBlinkHooks(BehaviorBlinkHooks());
  ASSERT_NE(StartTimerThread(), 0u);
  HWND window = Open("Drawn kinds blink");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  const COLORREF green = RGB(0, 0xA0, 0);
  // Both phases show within a few flips (about 410 ms each).
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 415, 35) == RGB(255, 255, 255); }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 415, 35) == green; }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 415, 35) == RGB(255, 255, 255); }, 5000));
  // Off: the element shows at once and stays.
  EvaluateText(window, "document.getElementById('k1').setAttribute('blink', 'false'); return ''");
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 415, 35) == green; }, 1000));
  PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(ViewPixel(view, 415, 35), green);
  LONG before = VYNTimerBlinkList()->List()->Count();
  EvaluateText(window, "document.getElementById('k1').setAttribute('blink', 'true'); return ''");
  EvaluateText(window, "document.getElementById('k1').setAttribute('blink', 'true'); return ''");
  EXPECT_EQ(VYNTimerBlinkList()->List()->Count(), before + 1) << "listed once";
  ClosePage(window);
  EXPECT_EQ(VYNTimerBlinkList()->List()->Count(), before) << "detach unlists";
  StopTimerThread(5000);
  SetBlinkHooks(saved);
}
