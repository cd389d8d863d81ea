// The skin-painting kinds in a page, their skins read from the element: a
// button whose class comes from a class file ("<file>#<class>"), an image
// kind drawing a PNG through its skin, and an image element that is handed
// a picture the browser shows itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/behavior_image_queue.h"
#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"
#include "runtime/served_folder_test_util.h"
#include "testing/resource_growth.h"
#include "ui/behavior.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// A public class with one vector layer in a colour of its own.
const char kClassFile[] =
    "@define #drawnPageGreen as public\r\n"
    "\tlayer1\r\n"
    "\t\ttype: vector\r\n"
    "\t\tstate\r\n"
    "\t\t\tdefault\r\n"
    "\t\t\t\tcolor\r\n"
    "\t\t\t\t\tback: 20A040\r\n";

std::string Page(const std::string& classFile, const std::string& png, const std::string& gif) {
  return "<html><head><title>Skin kinds</title></head><body>\r\n"
         "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); left: 20px; top: 20px; width: 80px; "
         "height: 30px; -vyn-class: " + classFile + "#drawnPageGreen\"></div>\r\n"
         "<div id=\"i1\" style=\"behavior: url(#default#VYNImage); left: 120px; top: 20px; width: 20px; "
         "height: 20px; -vyn-image-file: " + png + "\"></div>\r\n"
         "<img id=\"g1\" style=\"behavior: url(#default#VYNImage); left: 160px; top: 20px; width: 20px; "
         "height: 20px; -vyn-image-file: " + gif + "\">\r\n"
         "<script type=\"text/javascript\">var clicks = 0;\r\n"
         "document.getElementById('b1').onclick = function() { clicks++; };</script>\r\n"
         "</body></html>\r\n";
}

class BehaviorSkinKindsPageTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  // Writes a picture of two 20 by 20 frames, red above blue.
  void WriteFrames(const std::string& path) {
    ASSERT_FALSE(host_tools::UnixPathOf(path).empty()) << "not running under Wine";
    std::string output = RunPumping("convert -size 20x20 xc:'#FF0000' -size 20x20 xc:'#0000FF' -append PNG32:'" +
                                    host_tools::UnixPathOf(path) + "'; echo rc=$?");
    ASSERT_NE(output.find("rc=0"), std::string::npos) << output;
  }
  // Opens the page of the folder and repaints its view. The page's window
  // (null when it did not open); *view gets its view (null when the page
  // did not get ready).
  HWND OpenView(const std::string& name, const char* title, HWND* view) {
    HWND window = OpenPage(folder_.Url(name), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
    *view = window && WaitPageReady(window) ? FindIEServerWindow(window) : nullptr;
    if (*view) InvalidateRect(*view, nullptr, TRUE);
    return window;
  }
  // Opens a page of two animated images over the picture (a1 plays by
  // itself, a2 shows frame 1) and checks that their frames are drawn: the
  // named one (within firstWait), then a1 played on and round again. The
  // page's window, or null; *view gets its view.
  HWND OpenMotionPage(const std::string& name, const std::string& picture, DWORD firstWait, HWND* view) {
    const std::string motion = "VYNMotionImagePath=\"" + picture + "\" VYNMotionFrameSize=\"20, 20\" ";
    folder_.Write(name,
                  "<html><head><title>Motion</title></head><body>\r\n"
                  "<div id=\"a1\" style=\"behavior: url(#default#VYNAnimatedImage); left: 20px; top: 20px; "
                  "width: 20px; height: 20px\" " + motion + "VYNMotionFramesPerSecond=\"8\" AutoPlay=\"true\"></div>\r\n"
                  "<div id=\"a2\" style=\"behavior: url(#default#VYNAnimatedImage); left: 60px; top: 20px; "
                  "width: 20px; height: 20px\" " + motion + "VYNMotionFrame=\"1\"></div>\r\n"
                  "</body></html>\r\n");
    HWND window = OpenView(name, "Motion", view);
    if (!*view) {
      ADD_FAILURE() << "the page did not open";
      return window;
    }
    EXPECT_TRUE(PumpUntil([&] { return ViewPixel(*view, 70, 30) == kBlue; }, firstWait)) << "the named frame";
    EXPECT_TRUE(PumpUntil([&] { return ViewPixel(*view, 30, 30) == kBlue; }, 5000)) << "played on";
    EXPECT_TRUE(PumpUntil([&] { return ViewPixel(*view, 30, 30) == kRed; }, 5000)) << "and round again";
    return window;
  }
  static constexpr COLORREF kRed = RGB(0xFF, 0, 0), kBlue = RGB(0, 0, 0xFF);
  PageFolder folder_;
};

}  // namespace

TEST_F(BehaviorSkinKindsPageTest, KindsPaintSkinsFromClassReferencesAndImageProperties) {
  // The class file is read once per run: a file of this test's own.
  AllowResourceGrowth("classes live in the process-wide class table");
  const std::string classFile = folder_.Path("kinds.hdc");
  folder_.Write("kinds.hdc", kClassFile);
  const std::string png = folder_.Path("red.png");
  ASSERT_FALSE(host_tools::UnixPathOf(png).empty()) << "not running under Wine";
  std::string output = RunPumping("convert -size 20x20 xc:'#FF0000' PNG32:'" + host_tools::UnixPathOf(png) +
                                  "'; echo rc=$?");
  ASSERT_NE(output.find("rc=0"), std::string::npos) << output;
  const std::string gif = folder_.Path("ringing.gif");
  folder_.Write("kinds.htm", Page(classFile, png, gif));

  HWND view = nullptr;
  HWND window = OpenView("kinds.htm", "Skin kinds", &view);
  ASSERT_TRUE(window);
  ASSERT_TRUE(view);

  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 60, 35) == RGB(0x20, 0xA0, 0x40); }, 5000))
      << "the class's colour: " << std::hex << ViewPixel(view, 60, 35);
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 130, 30) == RGB(0xFF, 0, 0); }, 5000))
      << "the image kind's picture: " << std::hex << ViewPixel(view, 130, 30);
  // The gif goes to the image element, which shows it itself.
  EXPECT_TRUE(PumpUntil(
      [&] { return EvaluateText(window, "return String(document.getElementById('g1').src)") ==
                   std::wstring(gif.begin(), gif.end()); },
      5000))
      << std::string(gif);
  ClickView(view, 60, 35);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return clicks") == 1; }, 3000));
  ClosePage(window);
}

// Animated images play the frames of one picture (red above blue here): one
// plays by itself, one shows the frame it names; VYNStop holds the frame.
TEST_F(BehaviorSkinKindsPageTest, AnimatedImagesPlayTheirFramesUntilStopped) {
  const std::string png = folder_.Path("frames.png");
  ASSERT_NO_FATAL_FAILURE(WriteFrames(png));
  HWND view = nullptr;
  HWND window = OpenMotionPage("motion.htm", png, 5000, &view);
  ASSERT_TRUE(window && view);
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('a1').VYNStop()"), 0);
  const COLORREF held = ViewPixel(view, 30, 30);
  PumpUntil([] { return false; }, 600);
  EXPECT_EQ(ViewPixel(view, 30, 30), held) << "stopped";
  EXPECT_EQ(ViewPixel(view, 70, 30), kBlue) << "never played";
  ClosePage(window);
}

// An animated image whose picture is on a web server: the picture is fetched
// in the background through the container's image queue and its frames are
// drawn once it has come.
TEST_F(BehaviorSkinKindsPageTest, AnAnimatedImageFetchesItsPictureFromTheWeb) {
  ServedFolder served;
  ASSERT_NO_FATAL_FAILURE(WriteFrames(served.Path("frames.png")));
  const int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartServedFiles(&served, port));
  BehaviorHooks hooks = GetBehaviorHooks();
  BehaviorHooks withQueue = hooks;
  withQueue.queueImage = QueueBehaviorImageHook;
  SetBehaviorHooks(withQueue);
  HWND view = nullptr;
  HWND window =
      OpenMotionPage("web.htm", "http://127.0.0.1:" + std::to_string(port) + "/frames.png", 20000, &view);
  EXPECT_TRUE(window && view);
  EXPECT_TRUE(PumpUntil([] { return VYNBehaviorImageThreads() == 0; }, 10000));
  EXPECT_EQ(VYNBehaviorImageRequests(), 0);
  if (window) ClosePage(window);
  SetBehaviorHooks(hooks);
}

// The picture of an animated image is named with macros and a folder alias:
// "VYNMotionImagePath" is expanded and resolved before it is loaded.
TEST_F(BehaviorSkinKindsPageTest, AnAnimatedImagesPathIsExpandedAndResolved) {
  ASSERT_NO_FATAL_FAILURE(WriteFrames(folder_.Path("frames.png")));
  std::string folder = folder_.Path("frames.png");
  folder.resize(folder.find_last_of('\\'));
  ASSERT_TRUE(RegisterPathAlias(folder.c_str(), "motionpictures", 0));
  ASSERT_TRUE(DefineMacro("motionpicturename", "frames.png"));
  HWND view = nullptr;
  HWND window = OpenMotionPage("aliased.htm", "motionpictures:\\%motionpicturename%", 5000, &view);
  EXPECT_TRUE(window && view);
  if (window) ClosePage(window);
  DefineMacro("-motionpicturename", "");
}

// Property changes a page makes reach the skin kinds: a new image file is
// drawn, an image top offset moves the picture down, and a stop frame set
// later is the frame a stop shows.
TEST_F(BehaviorSkinKindsPageTest, ImageFileOffsetAndStopFrameChangesTakeEffect) {
  const std::string red = folder_.Path("red.png"), blue = folder_.Path("blue.png");
  for (const auto& [path, colour] : {std::pair<std::string, const char*>{red, "#FF0000"}, {blue, "#0000FF"}}) {
    ASSERT_FALSE(host_tools::UnixPathOf(path).empty()) << "not running under Wine";
    const std::string output = RunPumping("convert -size 20x20 xc:'" + std::string(colour) + "' PNG32:'" +
                                          host_tools::UnixPathOf(path) + "'; echo rc=$?");
    ASSERT_NE(output.find("rc=0"), std::string::npos) << output;
  }
  const std::string frames = folder_.Path("frames.png");
  ASSERT_NO_FATAL_FAILURE(WriteFrames(frames));
  folder_.Write("changes.htm",
                "<html><head><title>Changes</title></head><body>\r\n"
                "<div id=\"i1\" style=\"behavior: url(#default#VYNImage); left: 20px; top: 20px; width: 20px; "
                "height: 20px; -vyn-image-file: " + red + "\"></div>\r\n"
                "<div id=\"i2\" style=\"behavior: url(#default#VYNImage); left: 60px; top: 20px; width: 20px; "
                "height: 20px; -vyn-image-file: " + red + "\"></div>\r\n"
                "<div id=\"a1\" style=\"behavior: url(#default#VYNAnimatedImage); left: 100px; top: 20px; "
                "width: 20px; height: 20px\" VYNMotionImagePath=\"" + frames + "\" VYNMotionFrameSize=\"20, 20\" "
                "VYNMotionFrame=\"1\"></div>\r\n"
                "</body></html>\r\n");
  HWND view = nullptr;
  HWND window = OpenView("changes.htm", "Changes", &view);
  ASSERT_TRUE(window);
  ASSERT_TRUE(view);
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 30, 30) == kRed; }, 5000)) << "the first image file";
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 70, 22) == kRed; }, 5000)) << "the image at the top";
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 110, 30) == kBlue; }, 5000)) << "the frame named";

  EvaluateText(window, "document.getElementById('i1').setAttribute('-vyn-image-file', " +
                           JScriptLiteral(blue) + "); return ''");
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 30, 30) == kBlue; }, 5000))
      << "the new image file: " << std::hex << ViewPixel(view, 30, 30);

  EvaluateText(window, "document.getElementById('i2').setAttribute('imageOffsetTop', 10); return ''");
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 70, 22) != kRed && ViewPixel(view, 70, 35) == kRed; }, 5000))
      << "moved down: " << std::hex << ViewPixel(view, 70, 22) << " " << ViewPixel(view, 70, 35);

  // The motion was read without a stop frame; the one set now is shown at
  // the stop.
  EvaluateText(window, "document.getElementById('a1').setAttribute('OnStopGoToFrame', 0); return ''");
  EXPECT_EQ(EvaluateNumber(window, "return document.getElementById('a1').VYNStop()"), 0);
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 110, 30) == kRed; }, 5000))
      << "the stop frame: " << std::hex << ViewPixel(view, 110, 30);
  ClosePage(window);
}
