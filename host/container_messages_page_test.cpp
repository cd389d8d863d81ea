// Messages that reach a container's host window from outside its page: the
// shell's notices about the container's notification-area icons, and the
// container's own moves, sizes and visibility.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "host/page_host_test_support.h"
#include "net/main_window.h"
#include "runtime/system_helpers.h"
#include "runtime/window_messages.h"
#include "script/area_system_tray.h"

namespace {

// Loads a page whose handlers log what they are called with into one script array, sends window
// messages or position changes to the container's host window, and compares the log with the
// expected text. The fixture opens the page, lets it settle and empties the log. Heard then pumps
// messages for a while, reads the log and empties it again, so a step sees just the events raised
// since the step before it.
const char kPage[] =
    "<script>\r\n"
    "var heard = [];\r\n"
    "function note(name, values) { heard.push(name + ':' + new VBArray(values).toArray().join(',')); }\r\n"
    "function VYNOnNAMouseDown(c, v) { var a = new VBArray(v).toArray(); heard.push('down:' + a[3] + ':' + typeof a[0]); }\r\n"
    "function VYNOnNAMouseUp(c, v) { heard.push('up:' + new VBArray(v).toArray()[3]); }\r\n"
    "function VYNOnNADoubleClick(c, v) { heard.push('double:' + new VBArray(v).toArray()[3]); }\r\n"
    "function VYNOnNAContextMenu(c, v) { heard.push('menu:' + new VBArray(v).toArray()[3]); }\r\n"
    "function VYNOnContainerSized(c, v) { note('sized', v); }\r\n"
    "function VYNOnContainerMoved(c, v) { note('moved', v); }\r\n"
    "function VYNOnBeforeContainerVisible(c, v) { note('before', v); }\r\n"
    "function VYNOnAfterContainerVisible(c, v) { note('after', v); }\r\n"
    "function VYNOnMixerLineChange() { heard.push('line'); }\r\n"
    "function VYNOnMixerControlChange() { heard.push('control'); }\r\n"
    "</script>\r\n";

class ContainerMessagesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("page.htm", kPage);
    window_ = OpenPage(folder_.Url("page.htm"));
    ASSERT_TRUE(window_);
    ASSERT_TRUE(WaitPageReady(window_));
    host_ = HostOf(window_);
    // Sizes of the window's making reach the page once it is ready.
    PumpUntil([] { return false; }, 300);
    // The log is emptied after the pump, so sizes raised while the page loaded do not show up in a
    // test's first comparison.
    EvaluateNumber(window_, "heard = []; return 0");
  }
  void TearDown() override {
    // The page closes before OLE is shut down, because its browser is a COM object of this thread.
    ClosePage(window_);
    OleUninitialize();
  }
  // What the page heard, after the posted events ran.
  std::wstring Heard() {
    // The predicate is never true, so the pump runs for its whole time; an expected empty answer
    // has to wait that long too.
    PumpUntil([] { return false; }, 150);
    return EvaluateText(window_, "var h = heard.join('|'); heard = []; return h");
  }

  PageFolder folder_;
  HWND window_ = nullptr;
  HWND host_ = nullptr;
};

TEST_F(ContainerMessagesPageTest, TrayNoticesReachOnlyTheContainerOfTheirIcon) {
  HWND main = GetHiddenMainWindow();
  bool made = false;
  if (!main) {
    main = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
    made = true;
  }
  ASSERT_TRUE(main);
  // The icon, made for this page's container.
  ContainerPointer container = ContainerOf(window_);
  CVYNRenderer* renderer = ContainerRenderer(container);
  ASSERT_TRUE(renderer && renderer->External());
  // IDispatch arguments are stored last first: args[5] is the script's first argument and args[0]
  // its sixth.
  VARIANT args[6];
  V_VT(&args[5]) = VT_DISPATCH;
  V_DISPATCH(&args[5]) = renderer->ContainerObject();
  MakeVariantString("", &args[4]);
  MakeVariantString("Discador", &args[3]);
  MakeVariantString("Chamada", &args[2]);
  MakeVariantLong(&args[1], 5);
  MakeVariantLong(&args[0], 1);
  DISPPARAMS params = {args, nullptr, 6, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(SystemTrayAreaDispatch(renderer->External(), 4100, 0, DISPATCH_METHOD, &params, &result, nullptr,
                                   nullptr),
            S_OK);
  for (VARIANT& arg : args) VariantClear(&arg);
  WPARAM identity = 0;
  // The search stops at the first number from 1 to 9999 whose owner is this host window; zero
  // afterwards means none was found.
  for (WPARAM candidate = 1; candidate < 10000 && !identity; ++candidate) {
    if (NotificationIconOwner(candidate) == host_) identity = candidate;
  }
  ASSERT_NE(identity, 0u) << "the icon was not made";

  // The text after the first colon is the fourth value of the handler's array; the menu handler
  // finds none there, hence undefined. WM_KEYDOWN stands for a notice that must raise nothing.
  struct Case {
    UINT notice;
    const wchar_t* heard;
  } cases[] = {
      {WM_RBUTTONDOWN, L"down:right:object"}, {WM_RBUTTONUP, L"up:right"},   {WM_LBUTTONDBLCLK, L"double:any"},
      {WM_LBUTTONUP, L"up:left"},             {WM_CONTEXTMENU, L"menu:undefined"},
      {0x401, L"menu:undefined"},             {WM_KEYDOWN, L""},
  };
  for (const Case& c : cases) {
    PostMessageA(host_, CMSG_NOTIFICATIONAREA, identity, c.notice);
    EXPECT_EQ(Heard(), c.heard) << std::hex << c.notice;
  }
  // A word that is not this container's icon: nothing, whatever it holds.
  for (WPARAM forged : {static_cast<WPARAM>(0), identity + 1, reinterpret_cast<WPARAM>(&identity)}) {
    // This is a button notice like those heard above, so silence here comes from the identity and
    // not from the notice.
    PostMessageA(host_, CMSG_NOTIFICATIONAREA, forged, WM_LBUTTONDOWN);
    EXPECT_EQ(Heard(), L"") << forged;
  }
  // Closing the page's handle object removes the icon: later notices go nowhere.
  VariantClear(&result);
  if (made) DestroyWindow(main);
}

TEST_F(ContainerMessagesPageTest, ThePageHearsItsContainerMoveChangeSizeAndVisibility) {
  SetWindowPos(host_, nullptr, 0, 0, 150, 120, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  EXPECT_EQ(Heard(), L"sized:150,120,0");
  SetWindowPos(host_, nullptr, 7, 9, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  EXPECT_EQ(Heard(), L"moved:7,9,0");
  // These flags leave place, size and order alone, so the next two calls change visibility and
  // nothing else.
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(host_, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW);
  EXPECT_EQ(Heard(), L"before:false|after:false");
  SetWindowPos(host_, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
  EXPECT_EQ(Heard(), L"before:true|after:true");
}

// An open mixer's change notices (sent to its callback window only before
// Windows Vista) reach a page that has the object model.
TEST_F(ContainerMessagesPageTest, MixerChangesReachThePageBeforeVistaWithTheObjectModel) {
  ContainerPointer container;
  VYNGetContainerOfWindow(host_, &container);
  ASSERT_TRUE(container.IsSet());
  // Kept to be put back at the end, since the cases set and clear WB_ALLOWSVYN on the live
  // container.
  const DWORD flags = container->flags;
  auto version = [](DWORD major) {
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof(v);
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    v.dwMajorVersion = major;
    // Major 5 becomes 5.1 and major 6 becomes 6.0, one version on either side of the Vista
    // boundary.
    v.dwMinorVersion = major == 5 ? 1 : 0;
    return v;
  };
  struct Case {
    DWORD major;
    bool objectModel;
    const wchar_t* heard;
  } cases[] = {{5, true, L"line|control"}, {6, true, L""}, {5, false, L""}};
  for (const Case& c : cases) {
    const OSVERSIONINFOA v = version(c.major);
    SetSystemVersionForTests(&v);
    container->flags = c.objectModel ? (flags | WB_ALLOWSVYN) : (flags & ~WB_ALLOWSVYN);
    PostMessageA(host_, MM_MIXM_LINE_CHANGE, 0, 0);
    PostMessageA(host_, MM_MIXM_CONTROL_CHANGE, 0, 0);
    // Heard runs inside the loop because the posted messages are handled during its pump, while
    // this case's version and flags still hold.
    EXPECT_EQ(Heard(), c.heard) << c.major << " " << c.objectModel;
  }
  // Without this reset the pretended version would stay in force for later tests in the same
  // process.
  SetSystemVersionForTests(nullptr);
  container->flags = flags;
}

}  // namespace
