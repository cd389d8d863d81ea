// System area notification-area icons: added, changed and removed once.
#include <gtest/gtest.h>

#include "net/main_window.h"
#include "script/area_system_tray.h"
#include "script/class_test_util.h"

namespace {

class SystemTrayTest : public SystemAreaFixture<SystemTrayAreaDispatch> {};

TEST_F(SystemTrayTest, IconsAreAddedChangedAndRemovedOnce) {
  HWND main = GetHiddenMainWindow();
  bool made = false;
  if (!main) {
    main = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
    made = true;
  }
  ASSERT_TRUE(main);
  std::vector<Var> icon = List(4100, {Var::Null(), Var::Str(L""), Var::Str(L"Discador"),
                                      Var::Str(L"Chamada, recebida de 100"), Var::Int(5), Var::Int(1)});
  ASSERT_EQ(2u, icon.size());
  ASSERT_EQ(0, icon[0].AsInt());
  EXPECT_EQ(1, NotificationIconCount());
  std::vector<Var> changed = List(4101, {icon[1], Var(), Var(), Var(), Var(), Var()});
  ASSERT_EQ(2u, changed.size()) << "nothing given: nothing changes, a handle still comes back";
  EXPECT_EQ(0, changed[0].AsInt());
  EXPECT_EQ(0, Raw(4102, {icon[1]}).AsInt());
  EXPECT_EQ(2, Raw(4102, {changed[1]}).AsInt()) << "the icon is removed exactly once";
  EXPECT_EQ(0, NotificationIconCount());
  EXPECT_EQ(2, Raw(4102, {Var::Int(7)}).AsInt());
  EXPECT_EQ(1u, List(60306, {Var::Null(), Var::Int(1), Var::Int(40), Var::Bool(true)}).size())
      << "no container: no app bar";
  if (made) DestroyWindow(main);
}

TEST(SystemTrayBalloon, TheSpecSplitsAtTheFirstCommaOutsideQuotes) {
  struct Case {
    const char* spec;
    const char* title;
    const char* text;
  } const kCases[] = {
      {"Chamada, recebida de 100", "Chamada", "recebida de 100"},
      {"\"Ana, Lima\",ligou", "Ana, Lima", "ligou"},
      {"So o titulo", "So o titulo", ""},
      {",so o texto", "", "so o texto"},
      {"a,b,c", "a", "b,c"},
  };
  for (const Case& c : kCases) {
    std::string title, text;
    SplitBalloonSpec(c.spec, &title, &text);
    EXPECT_EQ(c.title, title) << c.spec;
    EXPECT_EQ(c.text, text) << c.spec;
  }
}

}  // namespace
