// System area notification-area icons: added, changed and removed once.
#include <gtest/gtest.h>

#include <shellapi.h>

#include "net/main_window.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "script/area_system_tray.h"
#include "script/handle_object.h"
#include "script/class_test_util.h"
#include "ui/window_lists.h"
#include "ui/window_test_support.h"

namespace {

// Icons go under the hidden main window: made for the test when the
// process has none yet.
class SystemTrayTest : public SystemAreaFixture<SystemTrayAreaDispatch> {
 protected:
  void SetUp() override {
    SystemAreaFixture<SystemTrayAreaDispatch>::SetUp();
    main_ = GetHiddenMainWindow();
    if (!main_) made_ = main_ = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
    ASSERT_TRUE(main_);
  }
  void TearDown() override {
    if (made_) DestroyWindow(made_);
    SystemAreaFixture<SystemTrayAreaDispatch>::TearDown();
  }
  HWND main_ = nullptr;
  HWND made_ = nullptr;
};

TEST_F(SystemTrayTest, IconsAreAddedChangedAndRemovedOnce) {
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
}

// The handle objects that notifications hand to the page stand for the icon's own record: removing the
// icon through one of them leaves the others closed (they neither touch the freed icon nor remove it again).
TEST_F(SystemTrayTest, NotificationHandlesShareTheIconsRecord) {
  std::vector<Var> icon = List(4100, {Var::Null(), Var::Str(L""), Var::Str(L"Discador"), Var(), Var(), Var()});
  ASSERT_EQ(2u, icon.size());
  HandlePointer made;
  VYNGetHandleObject(&icon[1].v, &made);
  ASSERT_TRUE(made.IsSet());
  // The icon's identity is a small number given in order: found by the record its handle objects hold.
  std::vector<Var> notified;
  for (WPARAM identity = 1; identity < 4096 && notified.empty(); ++identity) {
    CVYNDispatchEx* first = NotificationIconHandleObject(identity);
    if (!first) continue;
    Var one = Var::Object(static_cast<IDispatchEx*>(first));
    first->Release();
    HandlePointer behind;
    VYNGetHandleObject(&one.v, &behind);
    if (behind.Get() != made.Get()) continue;
    notified.push_back(one);
    CVYNDispatchEx* second = NotificationIconHandleObject(identity);
    ASSERT_TRUE(second);
    notified.push_back(Var::Object(static_cast<IDispatchEx*>(second)));
    second->Release();
  }
  ASSERT_EQ(2u, notified.size()) << "every notification hands out the record the icon was made with";
  EXPECT_EQ(0, Raw(4102, {notified[0]}).AsInt());
  EXPECT_EQ(0, NotificationIconCount());
  EXPECT_EQ(2, Raw(4102, {notified[1]}).AsInt()) << "the other notification's handle is closed too";
  EXPECT_EQ(2, Raw(4102, {icon[1]}).AsInt());
  notified.clear();
  icon.clear();
  made.Release();
  EXPECT_EQ(0, NotificationIconCount());
}

// Makes an icon through the owner on a thread of its own.
struct IconMaker {
  CVYNDispatchEx* owner;
  Var result;
  static DWORD WINAPI Run(void* parameter) {
    auto* maker = static_cast<IconMaker*>(parameter);
    CoInitialize(nullptr);
    InvokeNumber(maker->owner, 4100, DISPATCH_METHOD,
                 {Var::Null(), Var::Str(L""), Var::Str(L"Discador"), Var(), Var(), Var()}, &maker->result);
    CoUninitialize();
    return 0;
  }
};

// An icon enters the list only with its handle record: a notification that
// finds the icon finds the handle it hands to the page, whatever moment of the
// creation it comes at. The creation is held where it asks for the page's
// container (the container lock, taken here): an icon already listed then
// must have its handle.
TEST_F(SystemTrayTest, AnIconIsListedOnlyWithItsHandle) {
  EnsureWindowClasses();
  HWND window = MakeWindow(0);
  ASSERT_TRUE(window);
  CVYNDispatchEx* owner = CVYNDispatchEx::Create(L"VYNCC", window, MemberListResolver, SystemTrayAreaDispatch,
                                                 kDispNamed);
  auto handleOfListedIcon = [] {
    for (WPARAM identity = 1; identity < 4096; ++identity) {
      if (CVYNDispatchEx* handle = NotificationIconHandleObject(identity)) {
        handle->Release();
        return true;
      }
    }
    return false;
  };
  IconMaker maker{owner, Var()};
  // The maker is held once it reaches the making of the handle record (which
  // takes the container lock, held here): whatever it listed before then is
  // seen now.
  static HANDLE reached = nullptr;
  ScopedHandle reachedEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  reached = reachedEvent.get();
  SetIconCreationProbe([] { SetEvent(reached); });
  EnterCriticalSection(ContainerLock());
  ScopedHandle thread(CreateThread(nullptr, 0, IconMaker::Run, &maker, 0, nullptr));
  HANDLE either[2] = {reachedEvent.get(), thread.get()};
  const bool waiting = thread && WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
  const bool listed = NotificationIconCount() == 1;
  const bool handleWhileHeld = !listed || handleOfListedIcon();
  LeaveCriticalSection(ContainerLock());
  ASSERT_TRUE(thread);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 10000));
  SetIconCreationProbe(nullptr);
  reached = nullptr;
  EXPECT_TRUE(waiting) << "the creation reached the making of its handle";
  EXPECT_TRUE(handleWhileHeld) << "the icon was listed before its handle was made";
  std::vector<Var> icon = maker.result.Items();
  ASSERT_EQ(2u, icon.size());
  EXPECT_EQ(1, NotificationIconCount());
  EXPECT_TRUE(handleOfListedIcon());
  EXPECT_EQ(0, Raw(4102, {icon[1]}).AsInt());
  EXPECT_EQ(0, NotificationIconCount());
  icon.clear();
  maker.result = Var();
  owner->Release();
  DestroyWindow(window);
}

// Docking at another edge only takes the bar off the shell first: the window is not put back where it was
// before docking on the way (it goes straight from the old edge to the new one), and stays a tool window.
TEST_F(SystemTrayTest, AppBarMovesToAnotherEdgeWithoutUndocking) {
  EnsureWindowClasses();
  RECT place = {200, 150, 300, 200};
  HWND window = MakeWindow(0, &place);
  ASSERT_TRUE(window);
  RECT before = {};
  GetWindowRect(window, &before);
  CVYNDispatchEx* owner = CVYNDispatchEx::Create(L"VYNCC", window, MemberListResolver, SystemTrayAreaDispatch,
                                                 kDispNamed);
  auto attach = [&](LONG edge, bool on) {
    Var result;
    EXPECT_EQ(S_OK, InvokeNumber(owner, 60306, DISPATCH_METHOD,
                                 {Var::Object(owner), Var::Int(edge), Var::Int(40), Var::Bool(on)}, &result));
    std::vector<Var> items = result.Items();
    return items.empty() ? -1 : items[0].AsInt();
  };
  EXPECT_EQ(0, attach(ABE_LEFT, true));
  PumpMessages();
  RECT left = {};
  GetWindowRect(window, &left);
  EXPECT_EQ(0, left.left);
  EXPECT_EQ(0, attach(ABE_TOP, true));
  RECT between = {};
  GetWindowRect(window, &between);
  EXPECT_TRUE(EqualRect(&between, &left)) << "not put back on the way: " << between.left << "," << between.top;
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  PumpMessages();
  RECT top = {};
  GetWindowRect(window, &top);
  EXPECT_EQ(0, top.top);
  EXPECT_EQ(0, attach(ABE_TOP, false));
  RECT after = {};
  GetWindowRect(window, &after);
  EXPECT_TRUE(EqualRect(&after, &before)) << "undocking puts it back";
  owner->Release();
  DestroyWindow(window);
  PumpMessages();
}

// Tells the shell again about the icon (window, identity) as the program
// made it: answers whether the shell still knows it.
bool ShellKnowsIcon(HWND main, UINT identity) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof(data);
  data.hWnd = main;
  data.uID = identity;
  data.uFlags = NIF_MESSAGE;
  data.uCallbackMessage = CMSG_NOTIFICATIONAREADUMMY;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// The shell loses an icon (it started again): the notice "TaskbarCreated"
// to the hidden main window adds it back, pointed at the hidden main window.
TEST_F(SystemTrayTest, AnIconTheShellLostIsAddedBackWhenTheShellStartsAgain) {
  HWND main = main_;
  MainWindowHooks hooks;
  hooks.refreshNotificationIcons = RefreshNotificationIcons;
  SetMainWindowHooks(hooks);
  std::vector<Var> icon = List(4100, {Var::Null(), Var::Str(L""), Var::Str(L"Discador"), Var(), Var(), Var()});
  ASSERT_EQ(2u, icon.size());
  ASSERT_EQ(1, NotificationIconCount());
  UINT identity = 0;
  for (UINT candidate = 1; candidate < 1000 && !identity; ++candidate) {
    if (ShellKnowsIcon(main, candidate)) identity = candidate;
  }
  ASSERT_NE(0u, identity) << "the icon is the shell's under the hidden main window";

  NOTIFYICONDATAA remove = {};
  remove.cbSize = sizeof(remove);
  remove.hWnd = main;
  remove.uID = identity;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &remove));
  ASSERT_FALSE(ShellKnowsIcon(main, identity));
  EXPECT_EQ(0, SendMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0));
  EXPECT_TRUE(ShellKnowsIcon(main, identity)) << "added back from its record";
  EXPECT_TRUE(RefreshNotificationIcons(main)) << "known: changed in place";

  EXPECT_EQ(0, Raw(4102, {icon[1]}).AsInt());
  EXPECT_FALSE(ShellKnowsIcon(main, identity));
  EXPECT_TRUE(RefreshNotificationIcons(main)) << "a removed icon is not added back";
  EXPECT_FALSE(ShellKnowsIcon(main, identity));
  SetMainWindowHooks(MainWindowHooks());
}

TEST(SystemTrayBalloon, TheEntrySplitsAtTheFirstCommaOutsideQuotes) {
  struct Case {
    const char* entry;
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
    SplitBalloonEntry(c.entry, &title, &text);
    EXPECT_EQ(c.title, title) << c.entry;
    EXPECT_EQ(c.text, text) << c.entry;
  }
}

}  // namespace
