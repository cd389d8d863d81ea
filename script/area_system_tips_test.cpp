// System area tips: a tracking tooltip owned by a page's host control.
#include <gtest/gtest.h>

#include "script/area_system_tips.h"
#include "script/class_test_util.h"
#include "ui/window_tips.h"

namespace {

// Checks the title parser alone, then takes one tip through its whole life against real windows.
// The second test calls the members by number through a dispatch object, reads the status from the
// first item of the answer and passes the handle from the second item to the later calls. Its
// steps depend on their order, since each one relies on the state the tip was left in.
TEST(TipTitles, IconWordAndTitle) {
  struct Case {
    const char* entry;
    int icon;
    const char* title;
  } cases[] = {
      {"warning, Careful", 2, "Careful"},
      {"INFO,Note", 1, "Note"},
      {"error ,  Bad", 3, "Bad"},
      {"other, Plain", 0, "Plain"},
      {"Just a title", 0, "Just a title"},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the parser writes 0 itself when there is no icon.
    int icon = -1;
    std::string title;
    ParseTipTitle(c.entry, &icon, &title);
    EXPECT_EQ(c.icon, icon) << c.entry;
    EXPECT_EQ(c.title, title) << c.entry;
  }
}

TEST(Tips, CreateShowHideAndDestroy) {
  CoInitialize(nullptr);
  GITCreate();
  HWND top = CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  // For a child window the menu parameter is the control id, and CreateTip looks for child 2000 of
  // the top-level window.
  HWND host = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top,
                              reinterpret_cast<HMENU>(2000), nullptr, nullptr);
  ASSERT_TRUE(top && host);
  CVYNDispatchEx* external = CVYNDispatchEx::Create(L"VYNCC", host, MemberListResolver,
                                                    SystemTipAreaDispatch, kDispNamed);
  // The invoke is expected to return S_OK even when a member fails; failure shows in the first
  // item, 0 for success and 2 for a refused handle.
  auto list = [&](DISPID member, std::initializer_list<Var> args) {
    Var result;
    EXPECT_EQ(S_OK, InvokeNumber(external, member, DISPATCH_METHOD, args, &result));
    return result.Items();
  };
  std::vector<Var> made = list(1066, {Var::Int(0)});
  ASSERT_EQ(2u, made.size());
  EXPECT_EQ(0, made[0].AsInt());
  EXPECT_EQ(0, list(1067, {made[1], Var::Str(L"info, Hello"), Var::Str(L"tip text"), Var::Int(10),
                           Var::Int(10)})[0].AsInt());
  EXPECT_EQ(0, list(1068, {made[1]})[0].AsInt());
  // Hiding does not take the tip off the list, so one is still counted here.
  EXPECT_EQ(1, VYNHideTrackingTooltips(top, -1)) << "listed with its page window";
  EXPECT_EQ(2, list(1068, {Var::Int(5)})[0].AsInt()) << "not a tip";
  EXPECT_EQ(0, list(1069, {made[1]})[0].AsInt());
  EXPECT_EQ(2, list(1069, {made[1]})[0].AsInt()) << "already closed";
  EXPECT_EQ(0, VYNHideTrackingTooltips(top, -1)) << "off the list once destroyed";

  // With no owner window CreateTip stops before Succeed, and the answer holds the status without a
  // handle.
  CVYNDispatchEx* orphan = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver,
                                                  SystemTipAreaDispatch, kDispNamed);
  Var result;
  InvokeNumber(orphan, 1066, DISPATCH_METHOD, {Var::Int(0)}, &result);
  EXPECT_EQ(1u, result.Items().size()) << "no host control";
  orphan->Release();
  external->Release();
  DestroyWindow(top);
  CoUninitialize();
}

}  // namespace
