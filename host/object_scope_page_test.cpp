// Object scopes shared between pages: a prototype scope made in one page is
// constructed from another, and an event fired on it reaches the listeners
// of both pages.
#include <gtest/gtest.h>

#include <string>

#include "host/page_host_test_support.h"

namespace {

class ObjectScopePageTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

TEST_F(ObjectScopePageTest, APrototypeMadeInOnePageIsConstructedInAnotherAndItsEventsReachBoth) {
  folder_.Write("maker.htm",
                "<script>var heard = 0;\r\n"
                "function Counter(start) { this.value = start; }\r\n"
                "var proto = new VYNCCObjectScope(Counter, 'public prototype');\r\n"
                "proto.AddEventListener('tick', function (value) { heard = value; });\r\n"
                "var id = new VBArray(window.external.VYNObjectToId(proto)).toArray()[1];</script>\r\n");
  folder_.Write("user.htm",
                "<script>var heard = 0, proto = null;\r\n"
                "function take(id) {\r\n"
                "  proto = new VBArray(window.external.VYNIdToObject(id)).toArray()[1];\r\n"
                "  proto.AddEventListener('tick', function (value) { heard = value * 10; });\r\n"
                "  var made = new proto(7);\r\n"
                "  return made.value;\r\n"
                "}</script>\r\n");
  HWND maker = OpenPage(folder_.Url("maker.htm"));
  HWND user = OpenPage(folder_.Url("user.htm"));
  ASSERT_TRUE(WaitPageReady(maker));
  ASSERT_TRUE(WaitPageReady(user));
  LONG id = EvaluateNumber(maker, "return id");
  EXPECT_EQ(EvaluateNumber(user, "return take(" + std::to_string(id) + ")"), 7);
  Evaluate(maker, "proto.FireEvent('tick', 4)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(maker, "return heard") == 4; }, 3000));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(user, "return heard") == 40; }, 3000));
  ClosePage(user);
  ClosePage(maker);
}

}  // namespace
