// The windows and containers areas driven from page script: pages open,
// move, size, wait for and close windows and call one another's functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/page_host_test_support.h"
#include "script/area_containers.h"
#include "script/area_windows.h"
#include "script/vyncc_object.h"
#include "ui/container_flags.h"
#include "ui/container_relations.h"
#include "ui/skin_class.h"
#include "ui/skin_test_support.h"

namespace {

// The opener page: helpers that turn result arrays into plain arrays.
const char kOpenerPage[] =
    "<html><head><title>Opener</title>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var ext = window.external;\r\n"
    "function list(value) { return new VBArray(value).toArray(); }\r\n"
    "function openChild(url, name, flags) {\r\n"
    "  return list(ext.VYNNewWindow(null, url, 'Child', 40, 50, 320, 240, 99, 'argument', name, '', flags, ''));\r\n"
    "}\r\n"
    "var noted = [];\r\n"
    "function note(value) { noted.push(value); return noted.length; }\r\n"
    "function errorNumber(code) { try { code(); } catch (e) { return e.number; } return 0; }\r\n"
    "</script></head><body>opener</body></html>\r\n";

// The child page: tells its opener when it is asked to close, and closes
// itself with a value on request.
const char kChildPage[] =
    "<html><head><title>Child</title>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var ext = window.external;\r\n"
    "function list(value) { return new VBArray(value).toArray(); }\r\n"
    "var tellOpener = true;\r\n"
    "function VYNOnClosingWindow(container, value) {\r\n"
    "  if (!tellOpener) return;\r\n"
    "  var parent = list(ext.VYNGetParentWindow());\r\n"
    "  if (parent[0] == 0) ext.VYNQueueAPC(parent[1], 'sync:note', '', 0, '', 'closing');\r\n"
    "}\r\n"
    "function closeMe(value) { return ext.VYNCloseWindow(list(ext.VYNGetWindow())[1], value, 0); }\r\n"
    "var calls = 0, lastValue = null;\r\n"
    "function count(value) { calls++; lastValue = value; return calls; }\r\n"
    "function sum(a, b, c) { lastValue = a + b + c; return lastValue; }\r\n"
    "</script></head><body>child</body></html>\r\n";

struct WindowSearch {
  std::string name;
  HWND found = nullptr;
};

BOOL CALLBACK FindNamedContainer(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  if (strcmp(className, kContainerWindowClassName) != 0) return TRUE;
  ContainerPointer container = ContainerOf(window);
  if (container.IsSet() && container->name && search->name == container->name) search->found = window;
  return TRUE;
}

// The container window of this thread whose container has the name (the
// windows of tests running beside this one in other processes are not
// looked at).
HWND FindContainerWindow(const std::string& name) {
  WindowSearch search{name};
  EnumThreadWindows(GetCurrentThreadId(), FindNamedContainer, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class WindowsAreaPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    previousWindows_ = GetVYNCCAreaCallback(kVYNCCAreaWindows);
    previousContainers_ = GetVYNCCAreaCallback(kVYNCCAreaContainers);
    SetVYNCCAreaCallback(kVYNCCAreaWindows, ExternalWindowDispatch);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
    folder_.Write("opener.htm", kOpenerPage);
    folder_.Write("child.htm", kChildPage);
    opener_ = OpenPage(folder_.Url("opener.htm"));
    ASSERT_TRUE(opener_);
    ASSERT_TRUE(WaitPageReady(opener_));
  }
  void TearDown() override {
    for (HWND window : children_) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    ClosePage(opener_);
    SetVYNCCAreaCallback(kVYNCCAreaWindows, previousWindows_);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, previousContainers_);
    OleUninitialize();
  }
  // Opens the child page from the opener as the global `name` and answers
  // its window once its page is ready.
  HWND OpenChild(const std::string& name, DWORD flags = 0) {
    std::string code = name + " = openChild(" + JScriptLiteral(folder_.Url("child.htm")) + ", '" + name + "', " +
                       std::to_string(flags) + "); return " + name + "[0];";
    return OpenWith(code, name);
  }
  // Runs the opener's code that opens the window of the container `name`
  // (the code answers the creation's code) and answers the window once its
  // page is ready.
  HWND OpenWith(const std::string& code, const std::string& name) {
    if (EvaluateNumber(opener_, code) != 0) return nullptr;
    HWND window = FindContainerWindow(name);
    if (window) children_.push_back(window);
    return window && WaitPageReady(window) ? window : nullptr;
  }
  std::wstring Run(const std::string& code) { return EvaluateText(opener_, code); }
  LONG Number(const std::string& code) { return EvaluateNumber(opener_, code); }

  PageFolder folder_;
  HWND opener_ = nullptr;
  std::vector<HWND> children_;
  DispatchExCallback previousWindows_ = nullptr;
  DispatchExCallback previousContainers_ = nullptr;
};

TEST_F(WindowsAreaPageTest, APageOpensMovesSizesAndClosesAWindowAndHearsItClose) {
  HWND child = OpenChild("c");
  ASSERT_TRUE(child);
  // The new window belongs to the opener's window.
  EXPECT_EQ(GetWindow(child, GW_OWNER), opener_);
  EXPECT_EQ(Number("return ext.VYNValidateWindow(c[1])"), 0);
  EXPECT_EQ(Number("return ext.VYNSetWindowPos(c[1], 10, 20, 300, 200)"), 0);
  RECT rect = {};
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(Run("return list(ext.VYNGetWindowRect(c[1])).join(',')"), L"0,10,20,310,220");
  // Both sizes negative keep the size; one negative keeps that side.
  EXPECT_EQ(Number("return ext.VYNSetWindowPos(c[1], 30, 40, -1, -1)"), 0);
  EXPECT_EQ(Run("return list(ext.VYNGetWindowRect(c[1])).join(',')"), L"0,30,40,330,240");
  EXPECT_EQ(Number("return ext.VYNSetWindowSize(c[1], -1, 260)"), 0);
  EXPECT_EQ(Run("return list(ext.VYNGetWindowRect(c[1])).join(',')"), L"0,30,40,330,300");
  RECT host = {};
  GetWindowRect(HostOf(child), &host);
  EXPECT_EQ(Run("return list(ext.VYNGetContainerRect(c[1])).join(',')"),
            L"0," + std::to_wstring(host.left) + L"," + std::to_wstring(host.top) + L"," +
                std::to_wstring(host.right - host.left) + L"," + std::to_wstring(host.bottom - host.top));
  // Shown without activation, then hidden.
  EXPECT_EQ(Number("return ext.VYNShowWindow(false, true, c[1], '')"), 0);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(Number("return list(ext.VYNGetWindowState(c[1]))[1] & 0x200"), 0x200);
  EXPECT_EQ(Number("return ext.VYNShowWindow(false, c[1])"), 0);
  EXPECT_FALSE(IsWindowVisible(child));
  // The child finds its opener; the opener finds the child among the
  // application's windows.
  EXPECT_EQ(Run("var all = list(ext.VYNEnumTopLevelWindows()); "
                "for (var i = 1; i < all.length; i++) if (all[i] === c[1]) return 'found'; return 'missing'"),
            L"found");
  EXPECT_EQ(EvaluateText(child, "return list(ext.VYNGetWindowOpenerType()).join(',')"), L"0,VYN");
  EXPECT_EQ(Number("return ext.VYNCloseWindow(c[1], 5, 0)"), 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(child); }));
  // The child's closing event reached the opener through a page call.
  EXPECT_TRUE(PumpUntil([&] { return Run("return noted.join(',')") == L"closing"; }, 5000));
  EXPECT_EQ(Number("return ext.VYNValidateWindow(c[1])"), 2);
  EXPECT_EQ(Number("return ext.VYNSetWindowPos(c[1], 1, 2, 3, 4)"), 2);
}

// A window opened with another container as its parent belongs to that
// container's window, and the page that opened it stays its caller: it
// hears that the new page is ready.
TEST_F(WindowsAreaPageTest, AParentGivenToANewWindowOwnsItAndTheOpenerHearsOfIt) {
  HWND parent = OpenChild("p");
  ASSERT_TRUE(parent);
  EXPECT_EQ(EvaluateNumber(parent, "heard = ''; window.VYNOnOpenedContainerReady = function (container) { "
                                   "heard += container.Name + ';'; }; return 0"),
            0);
  Run("window.VYNOnOpenedContainerReady = function (container, values) { note(container.Name); }; return 0");
  const std::string open = "o = list(ext.VYNNewWindow(p[1], " + JScriptLiteral(folder_.Url("child.htm")) +
                           ", 'Owned', 40, 50, 320, 240, 99, 'argument', 'o', '', 0, '')); return o[0]";
  HWND owned = OpenWith(open, "o");
  ASSERT_TRUE(owned);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), parent) << "the parent's window owns it";
  EXPECT_TRUE(PumpUntil([&] { return Number("return noted.indexOf('o') >= 0 ? 1 : 0") == 1; }, 5000))
      << "the opener hears that its page is ready: " << std::string(Run("return noted.join(',')").begin(),
                                                                    Run("return noted.join(',')").end());
  EXPECT_EQ(EvaluateText(parent, "return heard"), L"") << "the parent is not its caller";
}

// The relation words of a new window tie it to the page that opened it:
// with "notifyparent" its events go to the opener's page, with
// "callerfriend" the opener is its friend.
TEST_F(WindowsAreaPageTest, ANewWindowsRelationWordsTieItToItsOpener) {
  const std::string open = "n = list(ext.VYNNewWindow(null, " + JScriptLiteral(folder_.Url("child.htm")) +
                           ", 'Related', 40, 50, 320, 240, 99, 'argument', 'n', '', 0, 'notifyparent, callerfriend'));"
                           " return n[0]";
  ASSERT_EQ(Number(open), 0);
  HWND related = FindContainerWindow("n");
  ASSERT_TRUE(related);
  children_.push_back(related);
  ContainerPointer container = ContainerOf(related);
  ContainerPointer opener = ContainerOf(opener_);
  ASSERT_TRUE(container.IsSet());
  EXPECT_EQ(container->eventWindow, HostOf(opener_)) << "its events reach the opener's page";
  EXPECT_EQ(VYNContainerRelationOf(container, opener), kRelationCaller);
  EXPECT_EQ(container->caller.Get(), opener.Get());
}

TEST_F(WindowsAreaPageTest, ArgumentCountsAndNonContainersAreRefused) {
  const LONG kBadParamCount = static_cast<LONG>(DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Number("return errorNumber(function() { ext.VYNNewWindow(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); })"),
            kBadParamCount);
  EXPECT_EQ(Number("return errorNumber(function() { ext.VYNShowWindow(); })"), kBadParamCount);
  EXPECT_EQ(Number("return errorNumber(function() { ext.VYNShowWindow(1, 2, 3, 4, 5); })"), kBadParamCount);
  EXPECT_EQ(Number("return errorNumber(function() { ext.VYNWaitWindowToClose(1, 2); })"), kBadParamCount);
  EXPECT_EQ(Number("return errorNumber(function() { ext.VYNGetMainContainer(1); })"), kBadParamCount);
  EXPECT_EQ(Number("return errorNumber(function() { ext.VYNQueueAPC(1); })"), kBadParamCount);
  EXPECT_EQ(Number("return ext.VYNValidateWindow(5)"), 2);
  EXPECT_EQ(Number("return ext.VYNValidateWindow(ext)"), 2);
  EXPECT_EQ(Number("return ext.VYNValidateContainer(list(ext.VYNGetContainer())[1])"), 0);
  EXPECT_EQ(Run("return list(ext.VYNGetTopContainer(7)).join(',')"), L"2");
  EXPECT_EQ(Run("return list(ext.VYNGetParentWindow()).join(',')"), L"2");
  EXPECT_EQ(Number("return ext.VYNCloseWindow(7, 1, 0)"), 2);
  EXPECT_EQ(Number("return ext.VYNSetWindowAttributes(list(ext.VYNGetWindow())[1], 3, true)"), 2);
  // A window without a skin has no skin object.
  EXPECT_EQ(Run("return String(ext.VYNGetWindowMirelClass(list(ext.VYNGetWindow())[1]))"), L"null");
  // The caller's own container, window and top container are the same.
  EXPECT_EQ(Run("var own = list(ext.VYNGetContainer())[1]; return [list(ext.VYNGetWindow())[1] === own, "
                "list(ext.VYNGetTopContainer())[1] === own, list(ext.VYNGetWindow(own))[1] === own].join(',')"),
            L"true,true,true");
}

TEST_F(WindowsAreaPageTest, AnExclusiveWindowMadeTwiceGivesTheSameContainer) {
  std::string url = JScriptLiteral(folder_.Url("child.htm"));
  std::string flags = std::to_string(WB_EXCLUSIVE);
  EXPECT_EQ(Number("first = openChild(" + url + ", 'only', " + flags + "); return first[0]"), 0);
  HWND child = FindContainerWindow("only");
  ASSERT_TRUE(child);
  children_.push_back(child);
  EXPECT_EQ(Run("second = openChild(" + url + ", 'only', " + flags + "); return second[0] + ',' + (second[1] === first[1])"),
            L"105,true");
  EXPECT_EQ(Run("var all = list(ext.VYNEnumExclusiveWindows()); "
                "for (var i = 1; i < all.length; i++) if (all[i] === first[1]) return 'found'; return 'missing'"),
            L"found");
}

TEST_F(WindowsAreaPageTest, AWaitingPageGetsTheValueAnotherPagePassedToClose) {
  HWND child = OpenChild("w");
  ASSERT_TRUE(child);
  Evaluate(child, "tellOpener = false");
  // The child closes itself with 7 after a delay while the opener waits.
  EXPECT_EQ(Run("var queued = list(ext.VYNQueueAPC(w[1], 'closeMe', '', 100, '', 7)); "
                "var waited = list(ext.VYNWaitWindowToClose(w[1])); return queued[0] + ':' + waited.join(',')"),
            L"0:0,7");
  EXPECT_FALSE(IsWindow(child));
  // A window closed without a value gives an empty one.
  HWND other = OpenChild("v");
  ASSERT_TRUE(other);
  Evaluate(other, "tellOpener = false");
  PostMessageA(other, WM_CLOSE, 0, 0);
  EXPECT_EQ(Run("var waited = list(ext.VYNWaitWindowToClose(v[1])); "
                "return waited.length + ':' + waited[0] + ':' + (typeof waited[1])"),
            L"2:0:undefined");
}

TEST_F(WindowsAreaPageTest, ADenyCloseWindowRefusesAPlainCloseAndClosesWhenForced) {
  HWND child = OpenChild("d", WB_DENYCLOSE);
  ASSERT_TRUE(child);
  EXPECT_EQ(Number("return ext.VYNCloseWindow(d[1], 1, 0)"), 502);
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(IsWindow(child));
  EXPECT_EQ(Number("return ext.VYNCloseWindow(d[1], 1, 1)"), 0);
  EXPECT_EQ(Number("return list(ext.VYNGetWindowAttributes(d[1]))[1] & 0x40"), 0x40);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(child); }));
}

TEST_F(WindowsAreaPageTest, CloseDisableCountsReasonsAndAttributesChangeTheFrame) {
  HWND child = OpenChild("a");
  ASSERT_TRUE(child);
  EXPECT_EQ(Number("ext.VYNSetWindowAttributes(a[1], 1, true); ext.VYNSetWindowAttributes(a[1], 1, true); "
                   "ext.VYNSetWindowAttributes(a[1], 1, false); return ext.VYNCloseWindow(a[1], 0, 0)"),
            502);
  EXPECT_EQ(Number("ext.VYNSetWindowAttributes(a[1], 1, false); return ext.VYNCloseWindow(a[1], 0, 2)"), 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(child); }));
  HWND framed = OpenChild("f");
  ASSERT_TRUE(framed);
  LONG before = GetWindowLongA(framed, GWL_STYLE);
  EXPECT_EQ(Number("return ext.VYNSetWindowAttributes(f[1], 4, true)"), 0);
  EXPECT_TRUE(GetWindowLongA(framed, GWL_STYLE) & WS_MAXIMIZEBOX);
  EXPECT_EQ(Number("return ext.VYNSetWindowAttributes(f[1], 4, false)"), 0);
  EXPECT_FALSE(GetWindowLongA(framed, GWL_STYLE) & WS_MAXIMIZEBOX);
  EXPECT_EQ(GetWindowLongA(framed, GWL_STYLE) & WS_MINIMIZEBOX, before & WS_MINIMIZEBOX);
  EXPECT_EQ(Number("return ext.VYNSetWindowTitleBarText('Renamed', f[1])"), 0);
  char title[64] = {};
  GetWindowTextA(framed, title, sizeof(title));
  EXPECT_STREQ(title, "Renamed");
  EXPECT_EQ(Number("return ext.VYNSetWindowIcon(f[1], 'Z:\\\\no\\\\such\\\\icon.ico')"), 2);
  EXPECT_EQ(Number("return ext.VYNEnableWindow(0, f[1])"), 0);
  EXPECT_FALSE(IsWindowEnabled(framed));
  EXPECT_EQ(Number("return ext.VYNEnableWindow(true, f[1])"), 0);
  EXPECT_TRUE(IsWindowEnabled(framed));
}

// The window's icons as it holds them at each WM_SETICON: every icon the
// window still holds when it is given a new one must be alive.
struct IconWatch {
  WNDPROC previous = nullptr;
  int setIcons = 0;
  int deadHeld = 0;
};
IconWatch g_iconWatch;

LRESULT CALLBACK WatchIcons(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETICON) {
    ++g_iconWatch.setIcons;
    HICON held = reinterpret_cast<HICON>(CallWindowProcA(g_iconWatch.previous, window, WM_GETICON, wparam, 0));
    ICONINFO info = {};
    if (held && !GetIconInfo(held, &info)) ++g_iconWatch.deadHeld;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  return CallWindowProcA(g_iconWatch.previous, window, message, wparam, lparam);
}

// A new icon replaces the old one without the window ever holding a
// destroyed icon; a file that is no image leaves the icons as they were.
TEST_F(WindowsAreaPageTest, ANewIconReplacesTheOldOnlyOnceTheWindowHoldsIt) {
  HWND child = OpenChild("i");
  ASSERT_TRUE(child);
  const std::string icon = JScriptLiteral(vyncc_testing::TestSourceDir() + "\\resources\\vyncc.ico");
  ASSERT_EQ(Number("return ext.VYNSetWindowIcon(i[1], " + icon + ")"), 0);
  // The program's icon file holds the small size only.
  HICON first = reinterpret_cast<HICON>(SendMessageA(child, WM_GETICON, ICON_SMALL, 0));
  ASSERT_TRUE(first);
  g_iconWatch = IconWatch();
  g_iconWatch.previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchIcons)));
  EXPECT_EQ(Number("return ext.VYNSetWindowIcon(i[1], " + icon + ")"), 0);
  SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_iconWatch.previous));
  EXPECT_EQ(g_iconWatch.setIcons, 2);
  EXPECT_EQ(g_iconWatch.deadHeld, 0) << "the window held an icon already destroyed";
  HICON second = reinterpret_cast<HICON>(SendMessageA(child, WM_GETICON, ICON_SMALL, 0));
  ASSERT_TRUE(second);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(second, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // Not an image: refused, the window keeps the icons it has.
  folder_.Write("not-an-icon.ico", "text, not an icon");
  EXPECT_EQ(Number("return ext.VYNSetWindowIcon(i[1], " + JScriptLiteral(folder_.Path("not-an-icon.ico")) + ")"),
            2);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(child, WM_GETICON, ICON_SMALL, 0)), second);
}

// The state set a page puts is the one it reads back, a built-in one as
// well as one the skin names, whether or not the skin defines it.
TEST_F(WindowsAreaPageTest, TheStateSetReadsBackAsItWasPut) {
  const std::string classText = "@define #statesetpagetest as public\r\n" + OneLayerSkinKeys("102030") +
                                "\tstateset\r\n\t\tcompact\r\n\t\t\tlayer1\r\n";
  if (!MirelFindClass(nullptr, "#statesetpagetest", false).IsSet()) {
    ASSERT_EQ(MirelClassDefsLoad(nullptr, classText.c_str(), classText.size()), 1);
  }
  const std::string open = "s = list(ext.VYNNewWindow(null, " + JScriptLiteral(folder_.Url("child.htm")) +
                           ", 'Sets', 40, 50, 320, 240, 0, null, 's', '#statesetpagetest', 0, '')); return s[0]";
  HWND skinned = OpenWith(open, "s");
  ASSERT_TRUE(skinned);
  // The container object's StateSet reads the same name, whichever of the
  // two put it.
  const std::string own = "list(external.VYNGetContainer())[1].StateSet";
  for (const char* name : {"focus", "compact", "disabled", "maximized", "default", "undefined"}) {
    const std::wstring wide(name, name + strlen(name));
    const std::string put = std::string("external.VYNStateSet = '") + name + "'; return external.VYNStateSet";
    EXPECT_EQ(EvaluateText(skinned, put), wide) << name;
    EXPECT_EQ(EvaluateText(skinned, "return " + own), wide) << name;
    EXPECT_EQ(EvaluateText(skinned, own + " = 'focus'; " + own + " = '" + name + "'; return external.VYNStateSet"),
              wide)
        << name;
  }
}

TEST_F(WindowsAreaPageTest, PagesCallEachOtherQueuedFrozenAndDelayed) {
  HWND child = OpenChild("q");
  ASSERT_TRUE(child);
  // Arguments given as an array arrive as separate arguments.
  EXPECT_EQ(Run("return list(ext.VYNQueueAPC(q[1], 'sync:sum', '', 0, '', [1, 2, 3])).join(',')"), L"0,6");
  EXPECT_EQ(EvaluateNumber(child, "return lastValue"), 6);
  // Frozen unique calls run once, with the last call's argument.
  EXPECT_EQ(Number("ext.VYNFreezeAPC('count', q[1]); for (var i = 1; i <= 3; i++) "
                   "ext.VYNQueueAPC(q[1], 'count', '', 0, '', i); return 0"),
            0);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(EvaluateNumber(child, "return calls"), 0);
  EXPECT_EQ(Number("return ext.VYNUnfreezeAPC('count', q[1])"), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(child, "return calls") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(child, "return lastValue"), 3);
  // A delayed call stopped before its time never runs; its handle then is
  // spent.
  EXPECT_EQ(Run("delayed = list(ext.VYNQueueAPC(q[1], 'count', '', 400, '', 9)); "
                "return delayed.length + ':' + delayed[0] + ':' + ext.VYNAPCResetTimeout(delayed[1]) + ':' + "
                "ext.VYNAPCResetTimeout(delayed[1])"),
            L"2:0:0:2");
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(EvaluateNumber(child, "return calls"), 1);
  EXPECT_EQ(Number("return ext.VYNExecScript('calls = 40;', q[1])"), 0);
  EXPECT_EQ(EvaluateNumber(child, "return calls"), 40);
  EXPECT_EQ(Number("return ext.VYNExecScript('', q[1])"), 2);
}

TEST_F(WindowsAreaPageTest, ContainersShowEnableAndRefuseInputAndWindowsFollowOneAnother) {
  HWND leader = OpenChild("l");
  HWND follower = OpenChild("f");
  ASSERT_TRUE(leader && follower);
  HWND host = HostOf(follower);
  EXPECT_EQ(Number("return ext.VYNShowContainer(false, f[1])"), 0);
  EXPECT_FALSE(IsWindowVisible(host));
  EXPECT_EQ(Number("return ext.VYNShowContainer(true, f[1])"), 0);
  EXPECT_EQ(GetWindowLongA(host, GWL_STYLE) & WS_VISIBLE, static_cast<LONG>(WS_VISIBLE));
  EXPECT_EQ(Number("return ext.VYNEnableContainer(0, f[1])"), 0);
  EXPECT_FALSE(IsWindowEnabled(host));
  EXPECT_EQ(Number("return ext.VYNEnableContainer(1, f[1])"), 0);
  EXPECT_TRUE(IsWindowEnabled(host));
  EXPECT_EQ(Number("return ext.VYNEnableUserInput(f[1], false)"), 0);
  // On the window that holds the page, which its view and controls look up.
  EXPECT_TRUE(GetPropA(host, "VYNDISABLEUSERINPUT"));
  EXPECT_EQ(Number("return ext.VYNEnableUserInput(f[1], true)"), 0);
  EXPECT_FALSE(GetPropA(host, "VYNDISABLEUSERINPUT"));
  // A splash over the container (its skin names none here) and its removal.
  EXPECT_EQ(Number("return ext.VYNShowSplash(f[1], true)"), 0);
  EXPECT_EQ(Number("return ext.VYNShowSplash(f[1], false)"), 0);
  EXPECT_FALSE(GetPropA(follower, "VYNSPLASH"));
  EXPECT_EQ(Number("return ext.VYNShowSplash(null, true)"), 2);
  // The follower is shown and hidden with its leader; attaching twice lists
  // it once, detaching takes it off.
  EXPECT_EQ(Number("ext.VYNSetWindowPlacement(f[1], null, null, l[1], null, null, 0); "
                   "return ext.VYNSetWindowPlacement(f[1], null, null, l[1], null, null, 0)"),
            0);
  EXPECT_EQ(Number("return ext.VYNShowWindow(false, true, l[1], '')"), 0);
  // Bringing the leader's followers into line shows the follower with it.
  EXPECT_EQ(Number("return ext.VYNSetWindowPlacement(l[1], null, null, null, null, null, 0)"), 0);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(follower) != FALSE; }, 3000));
  EXPECT_EQ(Number("return ext.VYNShowWindow(false, l[1])"), 0);
  EXPECT_FALSE(IsWindowVisible(follower));
  EXPECT_EQ(Number("return ext.VYNSetWindowPlacement(f[1], null, null, l[1], null, null, 1)"), 0);
  EXPECT_EQ(Number("ext.VYNShowWindow(false, true, f[1], ''); return ext.VYNShowWindow(false, l[1])"), 0);
  EXPECT_TRUE(IsWindowVisible(follower));
  // Topmost and the state bits that tell it.
  EXPECT_EQ(Number("return ext.VYNSetWindowAlwaysOnTop(true, f[1])"), 0);
  EXPECT_EQ(Number("return list(ext.VYNGetWindowState(f[1]))[1] & 0x220"), 0x220);
  EXPECT_EQ(Number("return ext.VYNSetWindowAlwaysOnTop(0, f[1])"), 0);
  EXPECT_EQ(Number("return list(ext.VYNGetWindowState(f[1]))[1] & 0x20"), 0);
  // Windows without a skin have no size states.
  EXPECT_EQ(Number("return ext.VYNMaximizeWindow(f[1])"), 502);
  EXPECT_EQ(Number("return ext.VYNMinimizeWindow(7)"), 2);
}

TEST_F(WindowsAreaPageTest, CursorOverridesAreCountedAndContainerCursorsOnlyMarkTheView) {
  HWND child = OpenChild("k");
  ASSERT_TRUE(child);
  HWND view = FindIEServerWindow(child);
  ASSERT_TRUE(view);
  WindowPointer object;
  VYNGetWindowObject(child, &object);
  ASSERT_TRUE(object.IsSet());
  EXPECT_EQ(Number("ext.VYNSetWindowCursor(1, k[1]); return ext.VYNSetWindowCursor(1, k[1])"), 0);
  EXPECT_TRUE(GetPropA(view, "HANDCURSOR"));
  EXPECT_EQ(Number("return ext.VYNSetWindowCursor(0, k[1])"), 0);
  EXPECT_EQ(object->overrideCount, 1);
  // The last release leaves no cursor to set (the number tells that).
  Number("return ext.VYNSetWindowCursor(0, k[1])");
  EXPECT_EQ(object->overrideCount, 0);
  // A kind that names no cursor releases one override as 0 does and
  // leaves the view's marks alone; with none left there is nothing to set.
  EXPECT_EQ(Number("ext.VYNSetWindowCursor(1, k[1]); return ext.VYNSetWindowCursor(1, k[1])"), 0);
  EXPECT_EQ(Number("return ext.VYNSetWindowCursor(9, k[1])"), 0);
  EXPECT_EQ(object->overrideCount, 1);
  EXPECT_TRUE(GetPropA(view, "HANDCURSOR"));
  Number("return ext.VYNSetWindowCursor(9, k[1])");
  EXPECT_EQ(object->overrideCount, 0);
  // A container cursor marks the view and leaves the override alone.
  EXPECT_EQ(Number("return ext.VYNSetContainerCursor(2, k[1])"), 0);
  EXPECT_TRUE(GetPropA(view, "WAITCURSOR"));
  EXPECT_EQ(object->overrideCount, 0);
  EXPECT_EQ(Number("return ext.VYNSetContainerCursor(5, k[1])"), 0);
  EXPECT_EQ(Number("return ext.VYNSetContainerCursor(0, k[1])"), 0);
  EXPECT_FALSE(GetPropA(view, "WAITCURSOR"));
}

TEST_F(WindowsAreaPageTest, ContainersAreListedAndInputJoinsWithinOneThread) {
  HWND child = OpenChild("e");
  ASSERT_TRUE(child);
  // Every window of the list is there.
  EXPECT_EQ(Run("var all = list(ext.VYNEnumContainers()); var found = 0;"
                "for (var i = 1; i < all.length; i++) if (all[i] === e[1]) found++;"
                "return all[0] + ':' + found"),
            L"0:1");
  EXPECT_EQ(Run("var all = list(ext.VYNEnumTopLevelContainers()); "
                "for (var i = 1; i < all.length; i++) if (all[i] === e[1]) return 'found'; return 'missing'"),
            L"found");
  // Both windows run on this thread: joining their input has nothing to do.
  EXPECT_EQ(Number("return ext.VYNAttachInput(e[1], true)"), 0);
  EXPECT_EQ(Number("return ext.VYNAttachInput(e[1], false)"), 0);
  EXPECT_EQ(Number("return ext.VYNAttachInput(7, e[1], true)"), 2);
  // A window that no thread object made has none.
  EXPECT_EQ(Run("return list(ext.VYNGetThread(e[1])).join(',')"), L"2");
  EXPECT_EQ(Run("return String(list(ext.VYNGetMainContainer()).join(',') == "
                "list(ext.VYNGetBaseContainer()).join(','))"),
            L"true");
}

}  // namespace

TEST_F(WindowsAreaPageTest, SlidesTakeThePageFlagsAndEndTopmostInTheCornerOfTheWorkArea) {
  HWND child = OpenChild("s");
  ASSERT_TRUE(child);
  // The page's flags reach the animated move: 0x10 marks the window topmost.
  EXPECT_EQ(GetPropA(child, "TOPMOST"), nullptr);
  EXPECT_EQ(Number("return ext.VYNSlideWindow(s[1], 10, 20, 310, 220, 50, 0x10)"), 0);
  RECT rect = {};
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  EXPECT_NE(GetPropA(child, "TOPMOST"), nullptr);
  EXPECT_EQ(Number("return ext.VYNSlideWindow(null, 10, 20, 310, 220, 50, 0)"), 2);

  // Shown from the right edge: a topmost window at the bottom-right corner
  // of the work area; hidden again by sliding it off.
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  for (const char* edge : {"RL", "BT"}) {
    SCOPED_TRACE(edge);
    const std::string call = std::string("return ext.VYNShowWindowAsSlide") + edge;
    EXPECT_EQ(Number(call + "(s[1], true, 0)"), 0);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_TOPMOST);
    GetWindowRect(child, &rect);
    EXPECT_LE(rect.right, work.right);
    EXPECT_GE(rect.right, work.right - 1);
    EXPECT_LE(rect.bottom, work.bottom);
    EXPECT_GE(rect.bottom, work.bottom - 1);
    EXPECT_EQ(Number(call + "(s[1], false, 0)"), 0);
    EXPECT_FALSE(IsWindowVisible(child));
    // A hidden window is left alone.
    RECT hidden = {};
    GetWindowRect(child, &hidden);
    EXPECT_EQ(Number(call + "(s[1], false, 0)"), 0);
    RECT still = {};
    GetWindowRect(child, &still);
    EXPECT_TRUE(EqualRect(&hidden, &still));
  }
}
