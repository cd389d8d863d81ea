// A page names the skin class of its window: the initialisation element
// ("VYNBase" with id "VYNInitialize") applies its "vynWindowClass" when the
// page is ready, and any behaviour's element that changes the setting
// merges the class's window parts into the window's skin.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/behavior_page_test_support.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "testing/resource_growth.h"
#include "runtime/com_pointer.h"
#include "ui/behavior.h"
#include "ui/behavior_element.h"
#include "ui/behavior_kinds.h"
#include "ui/skin.h"
#include "ui/window_object.h"

namespace {

const std::string kClassFile = OneLayerClassFile("#pageWindowTeal", "2E8B57") +
                               "\r\n"
                               "@define #pageWindowLabel as public\r\n"
                               "\tlabel\r\n"
                               "\t\ttext: Teal window\r\n";

class BehaviorWindowClassPageTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

}  // namespace

TEST_F(BehaviorWindowClassPageTest, TheInitialisationElementSkinsItsWindowAndLaterClassesMergeIn) {
  AllowResourceGrowth("classes live in the process-wide class table");
  const std::string classFile = folder_.Path("window.hdc");
  folder_.Write("window.hdc", kClassFile);
  folder_.Write("window.htm",
                "<html><head><title>Window class</title></head><body>\r\n"
                "<div id=\"VYNInitialize\" style=\"behavior: url(#default#VYNBase)\" vynWindowClass=\"" +
                    classFile +
                    "#pageWindowTeal\"></div>\r\n"
                    "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); left: 10px; top: 10px; width: 40px; "
                    "height: 20px\"></div>\r\n"
                    "<div id=\"w1\" style=\"behavior: url(#default#VYNWindowBackground); left: 80px; top: 40px; "
                    "width: 50px; height: 30px\"></div>\r\n"
                    "</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("window.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Window class");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  WindowPointer top;
  VYNGetTopLevelWindowParam(window, &top);
  ASSERT_TRUE(top.IsSet());
  ASSERT_TRUE(PumpUntil([&] { return !SkinIsInactive(top->skin); }, 5000)) << "the window took no skin";
  ASSERT_EQ(top->skin->layerCount, 1);
  EXPECT_EQ(top->skin->layers[0].type, kSkinLayerVector);
  EXPECT_EQ(top->skin->State(0, 0).back & 0xFFFFFF, 0x2E8B57u);
  // The window-background element shows the window's skin under it; the
  // page around it keeps its own white.
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  InvalidateRect(view, nullptr, TRUE);
  EXPECT_TRUE(PumpUntil([&] { return ViewPixel(view, 100, 50) == RGB(0x2E, 0x8B, 0x57); }, 3000))
      << std::hex << ViewPixel(view, 100, 50);
  EXPECT_EQ(ViewPixel(view, 140, 50), RGB(255, 255, 255));

  // The window has a skin now: a class named later merges its window parts.
  // The file's path written as a script string.
  std::string labelled;
  for (char c : classFile + "#pageWindowLabel") {
    if (c == '\\') labelled += '\\';
    labelled += c;
  }
  EvaluateText(window, "document.getElementById('b1').setAttribute('vynWindowClass', '" + labelled + "'); return ''");
  EXPECT_TRUE(PumpUntil(
      [&] { return top->skin->label.text.Get() && std::strcmp(top->skin->label.text.Get(), "Teal window") == 0; },
      3000));
  EXPECT_EQ(top->skin->layerCount, 1) << "the layers stay";

  // A class that does not exist changes nothing.
  EvaluateText(window, "document.getElementById('b1').setAttribute('vynWindowClass', '#noSuchWindowClass'); "
                       "return ''");
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(top->skin->State(0, 0).back & 0xFFFFFF, 0x2E8B57u);
  ClosePage(window);
}

TEST_F(BehaviorWindowClassPageTest, ASecondInitialisationElementIsRefusedAndTheFirstStays) {
  folder_.Write("twice.htm",
                "<html><head><title>Twice</title></head><body>\r\n"
                "<div id=\"VYNInitialize\" which=\"first\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n"
                "<div id=\"vyninitialize\" which=\"second\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n"
                "<div id=\"other\" which=\"plain\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n"
                "</body></html>\r\n");
  HWND window = OpenPage(folder_.Url("twice.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), "Twice");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  HWND host = HostOf(window);
  ASSERT_TRUE(host);
  auto* claimed = static_cast<CVYNBehavior*>(GetPropA(host, kPropBaseInitialize));
  ASSERT_TRUE(claimed && IsBehaviorRecord(claimed));
  EXPECT_EQ(kKindBase, claimed->kind());
  // The claim belongs to the first element.
  ComPointer<IDispatch> element(claimed->Element());
  ASSERT_TRUE(element);
  EXPECT_EQ(L"first", ElementTextProperty(element.Get(), L"which"));
  ClosePage(window);
}
