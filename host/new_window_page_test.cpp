// A page's window.open: the page decides where the browser's new window goes.
#include "host/new_window.h"

#include <gtest/gtest.h>

#include "host/page_host_test_support.h"
#include "script/script_args.h"
#include "ui/child_container.h"

namespace {

// The page answers the query with the array that describes a child, or
// names a container kept in `target`, and takes or refuses the child.
const char kOpenerPage[] =
    "<script>\r\n"
    "var describe = true, take = true, target = null, queried = 0, offered = 0, kinds = '', lockChecks = '';\r\n"
    "var offeredContainer = null;\r\n"
    "function VYNOnWBNewWindowQueryParams(container, values) {\r\n"
    "  queried++; kinds = new VBArray(values).toArray().join(',');\r\n"
    "  if (describe) return [null, '', null, 'vyn', '', 'popup', '', ''];\r\n"
    "}\r\n"
    "function check(f) { try { return String(f()); } catch (e) { return 'error'; } }\r\n"
    "function VYNOnWBNewWindow(container, values) {\r\n"
    "  offered++;\r\n"
    "  var v = new VBArray(values).toArray();\r\n"
    "  if (!v[0]) return target;\r\n"
    "  var lock = v[0];\r\n"
    "  offeredContainer = v[1];\r\n"
    "  lockChecks = [check(function() { lock.Lock(); return 'locked'; }),\r\n"
    "                check(function() { return lock.TryLock(); }),\r\n"
    "                check(function() { lock.Release(); lock.Release(); lock.Release(); return 'released'; }),\r\n"
    "                check(function() { return lock.Result; }),\r\n"
    "                check(function() { return new lock.Lock(); })].join(',');\r\n"
    "  lock.Result = take;\r\n"
    "}\r\n"
    "function keep(container, values) { target = new VBArray(values).toArray()[0]; }\r\n"
    "</script>\r\n";
// The variable popup exists only once this page's script has run, so reading "opened" back from a
// container proves that the browser loaded the address there.
const char kPopupPage[] = "<script>var popup = 'opened';</script>\r\n";

// Each test opens its own copy of the opener page, so the counters start at 0, describe and take
// at true and target at null. A test steers the page's answers by setting these script variables
// before it calls window.open.
class NewWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("opener.htm", kOpenerPage);
    folder_.Write("popup.htm", kPopupPage);
    window_ = OpenPage(folder_.Url("opener.htm"));
    ASSERT_TRUE(window_);
    ASSERT_TRUE(WaitPageReady(window_));
    view_ = FindIEServerWindow(window_);
    ASSERT_TRUE(view_);
  }
  void TearDown() override {
    // The page is closed first because it hosts COM objects, which have to be gone before OLE is
    // uninitialised.
    ClosePage(window_);
    OleUninitialize();
  }
  // The child containers made inside the opener's page.
  int ChildHosts() const {
    int count = 0;
    // Only direct child windows of the browser's view are looked at. The pointer is declared
    // inside the loop, so a window without a container cannot inherit the one found before it.
    for (HWND child = GetWindow(view_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      ContainerPointer container;
      VYNGetContainerOfWindow(child, &container);
      if (VYNIsChildContainer(container)) ++count;
    }
    return count;
  }
  // The topmost child container in z-order, or an unset pointer when the view has none; callers
  // check IsSet() before they use it.
  ContainerPointer FirstChild() const {
    ContainerPointer container;
    for (HWND child = GetWindow(view_, GW_CHILD); child && !container.IsSet(); child = GetWindow(child, GW_HWNDNEXT)) {
      VYNGetContainerOfWindow(child, &container);
      // Releasing a container of another kind unsets the pointer. That keeps the loop going, and
      // it keeps such a container from being returned when it was the last window.
      if (!VYNIsChildContainer(container)) container.Release();
    }
    return container;
  }
  static std::wstring Text(const ContainerPointer& container, const char* code) {
    return EvaluateTextInHost(container->hostWindow, code);
  }

  PageFolder folder_;
  HWND window_ = nullptr;
  HWND view_ = nullptr;
};

TEST_F(NewWindowPageTest, ThePageDescribesAChildAndTakesItAndTheBrowserLoadsTheAddressThere) {
  // The opener's counters are read right after this call without pumping, so the page must have
  // been asked and have answered by the time the script returns.
  EXPECT_EQ(VYNExecuteScriptInContainer(window_, "window.open('popup.htm');", nullptr), 0);
  EXPECT_EQ(EvaluateNumber(window_, "return queried"), 1);
  EXPECT_EQ(EvaluateNumber(window_, "return offered"), 1);
  // Opened by script: the browser suggests a window, nobody clicked.
  EXPECT_EQ(EvaluateText(window_, "return kinds"), L"false,false,false");
  // "popup" is the sixth entry (index 5) of the array the page answered to the query.
  EXPECT_EQ(EvaluateText(window_, "return offeredContainer.Name"), L"popup");
  ContainerPointer child = FirstChild();
  ASSERT_TRUE(child.IsSet());
  // The page answered null as the caller container, and the child still gets the opener's
  // container as its parent.
  EXPECT_EQ(child->parent.Get(), ContainerOf(window_).Get());
  CVYNRenderer* renderer = ContainerRenderer(child);
  ASSERT_TRUE(renderer);
  // The address loads asynchronously, so messages are pumped until the child's page is ready; its
  // script variable cannot be read earlier.
  ASSERT_TRUE(PumpUntil([&] { return renderer->IsPageReady(); }));
  EXPECT_EQ(Text(child, "return popup"), L"opened");
  EXPECT_EQ(renderer->browserEvents, 1);
  // The mark may sit on either of two windows, the child's host window or the one
  // VYNGetContainerHostWindow gives for it, and one of them is enough.
  EXPECT_TRUE(GetPropA(child->hostWindow, "WEBB_INTERNALOPENER") ||
              GetPropA(VYNGetContainerHostWindow(child->hostWindow), "WEBB_INTERNALOPENER"));
}

// The five entries stand in the order of the calls. check() turns an exception into "error", so
// "released" also shows that the surplus Release did not throw. The page sets Result only after
// these checks, so the failed read happens while no answer is there yet.
TEST_F(NewWindowPageTest, TheLockObjectAnswersItsMembersAndLeavesOnlyWhatThePageHolds) {
  EXPECT_EQ(VYNExecuteScriptInContainer(window_, "window.open('popup.htm');", nullptr), 0);
  // Lock, TryLock (re-entered by the same thread), three Releases of which
  // the third has nothing to leave, Result cannot be read, no construction.
  EXPECT_EQ(EvaluateText(window_, "return lockChecks"), L"locked,true,released,error,error");
}

TEST_F(NewWindowPageTest, AChildThePageRefusesGetsNoPage) {
  // The page still describes a child and is offered it, but now sets the lock object's Result to
  // false.
  EvaluateNumber(window_, "take = false; return 0");
  EXPECT_EQ(VYNExecuteScriptInContainer(window_, "window.open('popup.htm');", nullptr), 0);
  ContainerPointer child = FirstChild();
  ASSERT_TRUE(child.IsSet()) << "the child was made before the page answered";
  // The predicate is never true, so this simply pumps for 300 ms. Without it the checks below
  // would also pass for a page that was merely still on its way.
  PumpUntil([] { return false; }, 300);
  CVYNRenderer* renderer = ContainerRenderer(child);
  ASSERT_TRUE(renderer);
  EXPECT_FALSE(renderer->IsPageReady());
  EXPECT_EQ(renderer->browserEvents, 0);
}

TEST_F(NewWindowPageTest, WithoutADescriptionThePageMayNameAContainerThatLosesTheObjectModel) {
  // The query function now returns undefined instead of an array, so no child is made and
  // VYNOnWBNewWindow gets null as its first value. It then returns target, which is still null
  // here.
  EvaluateNumber(window_, "describe = false; return 0");
  EXPECT_EQ(VYNExecuteScriptInContainer(window_, "window.open('popup.htm');", nullptr), 0);
  EXPECT_EQ(EvaluateNumber(window_, "return offered"), 1);
  EXPECT_EQ(ChildHosts(), 0) << "no answer: the window is refused";

  ContainerPointer opener = ContainerOf(window_);
  // Made with WB_ALLOWSVYN on purpose, so that the checks at the end can show the flag being taken
  // away when the container receives the browser's window.
  ContainerPointer existing = VYNIBCCreateChildContainer(0, "existing", "", nullptr, "", "", WB_ALLOWSVYN, 0,
                                                         opener, opener, SkinPointer());
  ASSERT_TRUE(existing.IsSet());
  JSARRAY values;
  VYNArrayPushContainerObject(existing, &values);
  // Calls the opener's keep(), which stores the container object in target. As describe is still
  // false, the next window.open answers with this container.
  VYNDeliverAPCArgs(opener->hostWindow, "keep", &values, nullptr, 0, nullptr, 0, nullptr, &opener);
  EXPECT_EQ(VYNExecuteScriptInContainer(window_, "window.open('popup.htm');", nullptr), 0);
  CVYNRenderer* renderer = ContainerRenderer(existing);
  ASSERT_TRUE(renderer);
  ASSERT_TRUE(PumpUntil([&] { return renderer->IsPageReady(); }));
  EXPECT_EQ(Text(existing, "return popup"), L"opened");
  EXPECT_EQ(existing->flags & WB_ALLOWSVYN, 0u);
  // This flag was not among those given at creation; it is set when the container takes the new
  // window.
  EXPECT_TRUE(existing->flags & WB_ALLOWSRENAVIGATION);
  EXPECT_EQ(Text(existing, "return String(window.external)"), L"null");
}

TEST(NewWindowKindTest, TheBrowsersFlagsDecideTabAndUser) {
  // A row holds the event, its flags and the three expected answers. With both 0x80000 and 0x10000
  // set, tab is false, while 0x80000 alone gives true. 0x2 sets only userInitiated, but 0x80 sets
  // userRequested as well.
  struct Case {
    bool three;
    DWORD flags;
    bool tab, initiated, requested;
  } cases[] = {
      {false, 0xFFFFFFFF, true, false, false},  // NewWindow2 has no flags
      {true, 0, false, false, false},
      {true, 0x80000, true, false, false},
      {true, 0x80000 | 0x10000, false, false, false},  // force window wins over suggest tab
      {true, 0x40000 | 0x20000, true, false, false},   // force tab wins over suggest window
      {true, 0x2, false, true, false},
      {true, 0x80, false, true, true},
  };
  // The checks do not stop at a failure, so every row is tried. No two rows have the same flags,
  // so the hexadecimal value in a message names its row.
  for (const Case& c : cases) {
    NewWindowKind kind = NewWindowKindOf(c.three, c.flags);
    EXPECT_EQ(kind.tab, c.tab) << std::hex << c.flags;
    EXPECT_EQ(kind.userInitiated, c.initiated) << std::hex << c.flags;
    EXPECT_EQ(kind.userRequested, c.requested) << std::hex << c.flags;
  }
}

}  // namespace
