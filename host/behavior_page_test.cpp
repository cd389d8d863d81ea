// Element behaviours in a page: the stand-in page engine hands the behaviour
// tags to the container's factory, paints them into the view and passes the
// mouse on, so that a skinned button renders, follows the pointer and
// raises its events in page script. Pictures are taken from the X display
// with ImageMagick and input comes from xdotool, as a user would give it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/macro_table.h"
#include "runtime/scoped_handle.h"
#include "host/behavior_page_test_support.h"
#include "script/area_containers.h"
#include "script/vyncc_object.h"
#include "testing/resource_growth.h"
#include "ui/behavior.h"
#include "testing/test_paths.h"

namespace {

// A one-layer vector skin whose colour follows the mouse state.
const char kButtonClass[] =
    "#class\r\n"
    "\tlayer1\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 3366CC\r\n"
    "\t\t\tover\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 33CC66\r\n"
    "\t\t\tdown\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: CC3333\r\n";

constexpr LONG kLeft = 20, kTop = 30, kWidth = 120, kHeight = 40;

std::string ButtonPage(const std::string& classPath) {
  char style[512];
  std::snprintf(style, sizeof(style),
                "behavior: url(#default#VYNButton); position: absolute; left: %ldpx; top: %ldpx; "
                "width: %ldpx; height: %ldpx; -vyn-class: %s",
                static_cast<long>(kLeft), static_cast<long>(kTop), static_cast<long>(kWidth),
                static_cast<long>(kHeight), classPath.c_str());
  return std::string("<html><head><title>Buttons</title></head><body>\r\n<div id=\"b1\" style=\"") + style +
         "\"></div>\r\n"
         "<div id=\"m1\" style=\"behavior: url(#default#VYNAudioMeter); left: 200px; top: 10px; width: 20px; "
         "height: 100px\" Orientation=\"bottomtop\" BarColor=\"#00C000\" Interval=\"20\" Level=\"0\"></div>\r\n"
         "<div id=\"p1\" style=\"behavior: url(#default#VYNProgress); left: 20px; top: 100px; width: 160px; "
         "height: 10px; -vyn-class: " + classPath + "\" VYNProgressPercentValue=\"25\"></div>\r\n"
         "<div id=\"c1\" style=\"behavior: url(#default#VYNBkColor); left: 240px; top: 10px; width: 30px; "
         "height: 30px; -vyn-color: #FF8000\"></div>\r\n"
         "<span id=\"t1\" style=\"behavior: url(#default#VYNParseInnerText)\">Hello %behaviourTestName%!</span>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var clicks = 0, overs = 0, outs = 0, downs = 0, data = '';\r\n"
         "var b = document.getElementById('b1');\r\n"
         "b.onclick = function() { clicks++; };\r\n"
         "b.onmouseover = function() { overs++; };\r\n"
         "b.onmouseout = function() { outs++; };\r\n"
         "b.onmousedown = function() { downs++; };\r\n"
         "b.onpicked = function() { data = window.event.getAttribute('VYNEventData'); };\r\n"
         "</script>\r\n</body></html>\r\n";
}

class BehaviorPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    DefineMacro("behaviourTestName", "Ana");
    classPath_ = folder_.Path("button.def");
    folder_.Write("button.def", kButtonClass);
    folder_.Write("buttons.htm", ButtonPage(classPath_));
  }
  void TearDown() override {
    DefineMacro("-behaviourTestName", "");
    OleUninitialize();
  }

  HWND Open(const char* title) {
    // The pointer away from where the page opens: an earlier test may have
    // left it over the buttons, whose skins then show their "over" state.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    HWND window = OpenPage(folder_.Url("buttons.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
    if (!window || !WaitPageReady(window)) return nullptr;
    PumpUntil([&] { return EvaluateText(window, "return b.VYNName") == L"VYNButton"; }, 5000);
    // Skins are bound by the first paint.
    HWND view = FindIEServerWindow(window);
    if (view) UpdateWindow(view);
    return window;
  }

  PageFolder folder_;
  std::string classPath_;
};

}  // namespace

TEST_F(BehaviorPageTest, BehaviourTagsGetTheirBehavioursAndMembers) {
  LONG before = BehaviorLiveObjects();
  HWND window = Open("Behaviour members");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return b.VYNName"), L"VYNButton");
  EXPECT_EQ(EvaluateText(window, "return b.State"), L"default");
  EXPECT_EQ(EvaluateText(window, "return String(b.VYNEventsMask)"), L"4294967295");  // read back unsigned
  EXPECT_EQ(EvaluateNumber(window, "b.VYNEventsMask = 'over down'; return b.VYNEventsMask"), 0x51);
  EXPECT_EQ(EvaluateNumber(window, "return b.VYNForceState"), -2);
  EXPECT_EQ(EvaluateNumber(window, "b.VYNForceState(1); return b.VYNForceState"), 1);
  EXPECT_EQ(EvaluateNumber(window, "b.VYNForceState = -2; return b.VYNForceState"), -2);
  // -1 takes the state from the mouse once and leaves it to the mouse then.
  EXPECT_EQ(EvaluateNumber(window, "b.VYNForceState = -1; return b.VYNForceState"), -2);
  EXPECT_EQ(EvaluateText(window, "return b.State"), L"default");
  // Custom events: registered ones reach the element's handler with their
  // data; an unknown member name stays an expando.
  EXPECT_EQ(EvaluateText(window, "b.VYNRegisterEvent('onpicked'); b.VYNFireEvent('sync:onpicked', 'layer7'); "
                                 "return data"),
            L"layer7");
  EXPECT_EQ(EvaluateText(window, "data = ''; b.VYNFireEvent('onpicked', 'later'); return data"), L"");
  EXPECT_EQ(EvaluateText(window, "return typeof b.VYNFireEvent('sync:onnever', 1)"), L"undefined");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return data") == L"later"; }, 3000));
  EXPECT_EQ(EvaluateText(window, "b.VYNSomething = 4; return String(b.VYNSomething)"), L"4");
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('m1').VYNName"), L"VYNAudioMeter");
  // The inner text's macros are expanded at document ready.
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('t1').innerText"), L"Hello Ana!");
  ClosePage(window);
  EXPECT_EQ(BehaviorLiveObjects(), before);
}

TEST_F(BehaviorPageTest, SkinnedButtonPaintsItsStatesAndTheMeterItsLevel) {
  HWND window = Open("Behaviour paint");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0x66, 0xCC));
  EXPECT_EQ(ViewPixel(view, kLeft + kWidth - 1, kTop + kHeight - 1), RGB(0x33, 0x66, 0xCC));
  EXPECT_EQ(ViewPixel(view, kLeft - 1, kTop), RGB(255, 255, 255));
  EXPECT_EQ(ViewPixel(view, kLeft + kWidth, kTop + 5), RGB(255, 255, 255));
  EvaluateText(window, "b.VYNForceState = 2; return ''");
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0xCC, 0x33, 0x33));
  EvaluateText(window, "b.VYNForceState = -2; return ''");
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0x66, 0xCC));

  // The progress bar's layer is cut to its percentage; the background
  // colour fills its element.
  EXPECT_EQ(ViewPixel(view, 20 + 5, 105), RGB(0x33, 0x66, 0xCC));
  EXPECT_EQ(ViewPixel(view, 20 + 39, 105), RGB(0x33, 0x66, 0xCC));
  EXPECT_EQ(ViewPixel(view, 20 + 41, 105), RGB(255, 255, 255));
  EvaluateText(window, "var p = document.getElementById('p1'); p.setAttribute('VYNProgressPercentValue', 75); "
                       "p.VYNRedraw(); return ''");
  EXPECT_EQ(ViewPixel(view, 20 + 119, 105), RGB(0x33, 0x66, 0xCC));
  EXPECT_EQ(ViewPixel(view, 20 + 121, 105), RGB(255, 255, 255));
  EXPECT_EQ(ViewPixel(view, 250, 20), RGB(0xFF, 0x80, 0x00));

  // The meter follows its level (polled by its timer): the lit part grows
  // from the bottom.
  auto litRows = [&] {
    LONG lit = 0;
    for (LONG y = 0; y < 100; ++y) {
      if (ViewPixel(view, 205, 10 + y) == RGB(0, 0xC0, 0)) {
        ++lit;
      }
    }
    return lit;
  };
  for (int level = 0; level <= 100; level += 25) {
    char script[160];
    std::snprintf(script, sizeof(script), "document.getElementById('m1').setAttribute('Level', %d); return ''", level);
    EvaluateText(window, script);
    EXPECT_TRUE(PumpUntil([&] { return litRows() == level; }, 3000)) << level << ": " << litRows();
    if (level > 0) {
      EXPECT_EQ(ViewPixel(view, 205, 109), RGB(0, 0xC0, 0));
    }
  }
  ClosePage(window);
}

TEST_F(BehaviorPageTest, ScreenPictureMatchesTheGoldenAndXdotoolInputChangesStates) {
  char title[64];
  std::snprintf(title, sizeof(title), "Behaviour input %lu", GetCurrentProcessId());
  HWND window = Open(title);
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(view);
  PumpUntil([] { return false; }, 200);
  POINT origin = {0, 0};
  ClientToScreen(view, &origin);

  // Picture of the button and a margin around it, against a golden one
  // drawn here with the same geometry.
  const LONG margin = 8;
  std::string shot = host_tools::UnixPathOf(folder_.Path("shot.png"));
  std::string golden = host_tools::UnixPathOf(folder_.Path("golden.png"));
  ASSERT_FALSE(shot.empty()) << "not running under Wine";
  char command[1024];
  std::snprintf(command, sizeof(command),
                "import -window root -crop %ldx%ld+%ld+%ld +repage '%s' 2>&1; "
                "convert -size %ldx%ld xc:white -fill '#3366CC' -draw 'rectangle %ld,%ld %ld,%ld' '%s' 2>&1; "
                "compare -metric AE -fuzz 2%% '%s' '%s' null: 2>&1; echo",
                static_cast<long>(kWidth + 2 * margin), static_cast<long>(kHeight + 2 * margin),
                static_cast<long>(origin.x + kLeft - margin), static_cast<long>(origin.y + kTop - margin),
                shot.c_str(), static_cast<long>(kWidth + 2 * margin), static_cast<long>(kHeight + 2 * margin),
                static_cast<long>(margin), static_cast<long>(margin), static_cast<long>(margin + kWidth - 1),
                static_cast<long>(margin + kHeight - 1), golden.c_str(), shot.c_str(), golden.c_str());
  std::string output = RunPumping(command);
  // A few pixels of tolerance (an edge of the window frame, a cursor).
  std::string picture;
  ASSERT_TRUE(host_tools::ReadWholeFile(folder_.Path("shot.png"), &picture) && picture.size() > 100) << output;
  long ae = -1;
  {
    // The metric is the last number compare printed.
    size_t end = output.find_last_of("0123456789");
    ASSERT_NE(end, std::string::npos) << command << " => " << output;
    size_t begin = output.find_last_not_of("0123456789.e+", end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    ae = std::atol(output.substr(begin, end - begin + 1).c_str());
  }
  EXPECT_LE(ae, 16) << output;

  // Hover, press and release with the pointer of the X display.
  LONG x = origin.x + kLeft + kWidth / 2, y = origin.y + kTop + kHeight / 2;
  std::snprintf(command, sizeof(command), "xdotool mousemove %ld %ld 2>&1; echo rc=$?", static_cast<long>(x),
                static_cast<long>(y));
  output = RunPumping(command);
  if (!PumpUntil([&] { return EvaluateNumber(window, "return overs") >= 1; }, 5000)) {
    ClosePage(window);
    GTEST_SKIP() << "the display does not pass the pointer on (" << output << ")";
  }
  EXPECT_EQ(EvaluateText(window, "return b.State"), L"over");
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0xCC, 0x66));
  RunPumping("xdotool mousedown 1 2>&1");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return b.State") == L"down"; }, 5000));
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0xCC, 0x33, 0x33));
  EXPECT_EQ(EvaluateNumber(window, "return downs"), 1);
  RunPumping("xdotool mouseup 1 2>&1");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return clicks") >= 1; }, 5000));
  EXPECT_EQ(EvaluateText(window, "return b.State"), L"over");
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0xCC, 0x66));
  // The click gave the button the focus. Its class has no state set for
  // the focus, so the focused button keeps the "over" look after the
  // pointer leaves; losing the focus puts the default look back.
  EXPECT_EQ(EvaluateText(window, "return document.activeElement.id"), L"b1");
  std::snprintf(command, sizeof(command), "xdotool mousemove %ld %ld 2>&1", static_cast<long>(origin.x + 5),
                static_cast<long>(origin.y + 5));
  RunPumping(command);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return outs") >= 1; }, 5000));
  EXPECT_EQ(EvaluateText(window, "return b.State"), L"default");
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0xCC, 0x66));
  EvaluateText(window, "b.blur(); return ''");
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0x66, 0xCC));
  ClosePage(window);
}

// A button whose skin lights a small layer only while the pointer is over
// it: the layer's strip holds red, green and blue state frames and a hit
// mask whose left half is opaque; it sits centred on the button.
TEST_F(BehaviorPageTest, HoverLayersFollowThePointerInsideTheElement) {
  const std::string strip = vyncc_testing::TestSourceDir() + "/ui/testdata/skin-layer-states-mask.png";
  folder_.Write("hover.def", std::string("#class\r\n"
                                         "\tlayer1\r\n"
                                         "\t\ttype: vector\r\n"
                                         "\t\tstate\r\n"
                                         "\t\t\tdefault\r\n"
                                         "\t\t\t\tcolor\r\n"
                                         "\t\t\t\t\tback: 3366CC\r\n"
                                         "\tlayer2\r\n"
                                         "\t\ttype: static\r\n"
                                         "\t\tstatic\r\n"
                                         "\t\t\tsize: 4,4\r\n"
                                         "\t\t\talignment: center\r\n"
                                         "\t\timage\r\n"
                                         "\t\t\tfile: ") +
                                 strip +
                                 "\r\n"
                                 "\tstateset\r\n"
                                 "\t\tdefault\r\n"
                                 "\t\t\tlayer1\r\n"
                                 "\t\t\tlayer2\r\n"
                                 "\t\t\t\tproperty: hit\r\n");
  // The class file sits in this run's own page folder: each run adds an entry of a new
  // path to the load cache, which expires it later.
  AllowResourceGrowth("loads the class file into the load cache");
  folder_.Write("buttons.htm", ButtonPage(folder_.Path("hover.def")));
  HWND window = Open("Behaviour hover layers");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  PumpUntil([] { return false; }, 100);
  // The layer's frame: 4 x 4 in the middle of the button.
  const LONG layerX = kLeft + (kWidth - 4) / 2, layerY = kTop + (kHeight - 4) / 2;
  auto moveTo = [&](LONG x, LONG y) {
    SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PumpUntil([] { return false; }, 30);
  };
  EXPECT_EQ(ViewPixel(view, layerX, layerY), RGB(0xFF, 0, 0));
  moveTo(kLeft + 5, kTop + 5);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return overs") >= 1; }, 3000));
  EXPECT_EQ(ViewPixel(view, layerX, layerY), RGB(0xFF, 0, 0));
  EXPECT_EQ(ViewPixel(view, kLeft + 5, kTop + 5), RGB(0x33, 0x66, 0xCC));
  // Over the opaque half of the mask the layer lights up; over its clear
  // half and beside it, it goes back.
  moveTo(layerX, layerY + 1);
  EXPECT_EQ(ViewPixel(view, layerX, layerY), RGB(0, 0xFF, 0));
  EXPECT_EQ(ViewPixel(view, layerX + 2, layerY), RGB(0, 0xFF, 0));
  moveTo(layerX + 3, layerY + 1);
  EXPECT_EQ(ViewPixel(view, layerX, layerY), RGB(0xFF, 0, 0));
  moveTo(layerX + 1, layerY + 2);
  EXPECT_EQ(ViewPixel(view, layerX, layerY), RGB(0, 0xFF, 0));
  moveTo(kLeft + kWidth - 3, kTop + 3);
  EXPECT_EQ(ViewPixel(view, layerX, layerY), RGB(0xFF, 0, 0));
  ClosePage(window);
}

TEST_F(BehaviorPageTest, ClickProtectionOnceLetsOnlyTheFirstClickThrough) {
  HWND window = Open("Behaviour clicks");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  const LONG x = kLeft + 10, y = kTop + 10;
  ClickView(view, x, y);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return clicks") == 1; }, 3000));
  // Once: the first click goes through, later ones are cancelled until the
  // page changes the property.
  EvaluateText(window, "b.setAttribute('ProtectAgainstAccidentalClick', -1); return ''");
  ClickView(view, x, y);
  ClickView(view, x, y);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(EvaluateNumber(window, "return clicks"), 2);
  ClosePage(window);
}

TEST_F(BehaviorPageTest, DisabledBehavioursSwallowClicksAndTimeOutsCancelQuickOnes) {
  HWND window = Open("Behaviour disabled");
  ASSERT_TRUE(window);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  const LONG x = kLeft + 10, y = kTop + 10;
  // Common properties are read at the next paint.
  EvaluateText(window, "b.setAttribute('VYNDisabled', 'true'); b.VYNResetCache(); return ''");
  UpdateWindow(view);
  ClickView(view, x, y);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(EvaluateNumber(window, "return clicks"), 0);
  ClosePage(window);

  window = Open("Behaviour time-out");
  ASSERT_TRUE(window);
  view = FindIEServerWindow(window);
  EvaluateText(window, "b.setAttribute('ProtectAgainstAccidentalClick', 5000); return ''");
  ClickView(view, x, y);
  ClickView(view, x, y);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(EvaluateNumber(window, "return clicks"), 1);
  ClosePage(window);
}

// VYNForceInterfaceUpdate reaches every behaviour of the container: each
// hears "VYNOnInterfaceUpdate" once.
TEST_F(BehaviorPageTest, ForcedInterfaceUpdateReachesEveryBehaviourOfTheContainer) {
  DispatchExCallback previous = GetVYNCCAreaCallback(kVYNCCAreaContainers);
  SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
  HWND window = Open("Interface update");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window,
                         "updates = 0; b.VYNOnInterfaceUpdate = function() { updates++; };\r\n"
                         "document.getElementById('m1').VYNOnInterfaceUpdate = function() { updates += 10; };\r\n"
                         "return String(window.external.VYNForceInterfaceUpdate())"),
            L"0");
  EXPECT_EQ(EvaluateNumber(window, "return updates"), 11);
  ClosePage(window);
  SetVYNCCAreaCallback(kVYNCCAreaContainers, previous);
}
