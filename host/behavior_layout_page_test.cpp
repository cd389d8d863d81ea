// Element behaviours placed by the page's layout: an element in the flow
// gets its rectangle from where the layout puts it (not from its style's
// numbers), follows the layout when script moves what is above it, and
// moves with the page when it scrolls. Clicks sent to the view find it
// there.
#include <gtest/gtest.h>

#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"

namespace {

const char kPage[] =
    "<html><head><title>Placed</title></head><body style=\"margin: 0\">\r\n"
    "<div id=\"above\" style=\"height: 50px; background: #eeeeee\"></div>\r\n"
    "<div id=\"t1\" style=\"behavior: url(#default#VYNText); margin-left: 20px; width: 180px; height: 30px; "
    "color: #202080; font-size: 14px; font-family: Arial\">Label</div>\r\n"
    "<div id=\"t2\" style=\"behavior: url(#default#VYNText); left: 300px; top: 10px; width: 60px; height: 20px; "
    "font-size: 12px\">Fixed</div>\r\n"
    "<div style=\"height: 2000px\"></div>\r\n"
    "<script>var clicks = [];\r\n"
    "document.getElementById('t1').onclick = function () { clicks.push('t1'); };\r\n"
    "document.getElementById('t2').onclick = function () { clicks.push('t2'); };\r\n"
    "</script></body></html>\r\n";

class BehaviorLayoutPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("placed.htm", kPage);
  }
  void TearDown() override { OleUninitialize(); }

  PageFolder folder_;
};

TEST_F(BehaviorLayoutPageTest, ABehavioursRectangleIsItsElementsBoxInTheLayout) {
  HWND window = OpenPage(folder_.Url("placed.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  SetWindowPos(window, nullptr, 0, 0, 520, 300, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(PumpUntil(
      [&] { return EvaluateText(window, "return document.getElementById('t1').VYNName") == L"VYNText"; }, 5000));
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  UpdateWindow(view);
  auto box = [&](const char* id) {
    const std::string element = std::string("var e = document.getElementById('") + id + "'); return ";
    return EvaluateText(window, element + "e.offsetLeft + ',' + e.offsetTop + ',' + e.offsetWidth + ',' + "
                                          "e.offsetHeight");
  };
  auto clicks = [&] { return EvaluateText(window, "return clicks.join(',')"); };
  // In the flow below a 50-pixel block, indented by its margin.
  EXPECT_EQ(box("t1"), L"20,50,180,30");
  // Placed by its left and top alone: there, out of the flow.
  EXPECT_EQ(box("t2"), L"300,10,60,20");
  ClickView(view, 100, 65);
  ClickView(view, 100, 20);  // the block above: no behaviour there
  ClickView(view, 320, 20);
  EXPECT_EQ(clicks(), L"t1,t2");

  // Script makes the block above taller: the behaviour follows.
  Evaluate(window, "clicks = []; document.getElementById('above').style.height = '100px'");
  UpdateWindow(view);
  EXPECT_EQ(box("t1"), L"20,100,180,30");
  ClickView(view, 100, 65);
  ClickView(view, 100, 115);
  EXPECT_EQ(clicks(), L"t1");

  // Scrolled by 60 pixels, the behaviour is 60 pixels higher in the view.
  Evaluate(window, "clicks = []; document.body.scrollTop = 60");
  UpdateWindow(view);
  ClickView(view, 100, 115);
  ClickView(view, 100, 55);
  EXPECT_EQ(clicks(), L"t1");
  ClosePage(window);
}

}  // namespace
