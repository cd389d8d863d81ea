/*
 * Checks which URLs count as local and what the browser's services answer for real pages opened in
 * containers. Except for the plain URL test, each test writes a page into a temporary folder,
 * opens it, waits until it is ready and then asks the container's renderer for a service, the way
 * the browser does. The listener address and the application's active flag are shared by the whole
 * process, so tests set them to a known value before relying on them.
 */
#include "host/browser_services.h"

#include <gtest/gtest.h>

#include <docobj.h>
#include <downloadmgr.h>
#include <shobjidl.h>

#include "host/page_host_test_support.h"
#include "ui/container_window.h"
#include "ui/window_frame.h"

namespace {

// Gives each test a listener address and takes it away afterwards, so that no later test finds it
// still set.
class BrowserServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    SetLocalListenerBase(L"http://127.0.0.1:4321");
  }
  void TearDown() override {
    SetLocalListenerBase(nullptr);
    OleUninitialize();
  }
  PageFolder folder_;
};

// Passes the id as both service and interface, as BrowserServiceFor requires. The result is null
// when the window has no renderer or the service is refused, so callers assert on it before use.
template <typename Interface>
ComPointer<Interface> Service(HWND window, const IID& iid) {
  ComPointer<Interface> service;
  CVYNRenderer* renderer = ContainerRenderer(ContainerOf(window));
  if (renderer) renderer->QueryService(iid, iid, reinterpret_cast<void**>(service.ReleaseAndGetAddress()));
  return service;
}

// The false cases are near misses: a longer port that begins with the same digits, the listener's
// address inside another site's query, and the right address under another scheme.
TEST(LocalUrlTest, OnlyOurSchemeAndTheListenersOwnAddressesAreLocal) {
  SetLocalListenerBase(L"http://127.0.0.1:4321");
  struct Case {
    const wchar_t* url;
    bool local;
  } cases[] = {
      {L"vyn:/page.htm", true},
      {L"VYN:C:\\app\\page.htm", true},
      {L"http://127.0.0.1:4321/page.htm", true},
      {L"http://127.0.0.1:4321", true},
      {L"http://127.0.0.1:43210/page.htm", false},
      {L"http://example.com/?next=http://127.0.0.1:4321/page.htm", false},
      {L"https://127.0.0.1:4321/page.htm", false},
      {nullptr, false},
  };
  // A null wide string cannot be printed, so the message uses a placeholder for it.
  for (const Case& c : cases) EXPECT_EQ(IsLocalMachineUrl(c.url), c.local) << (c.url ? c.url : L"(null)");
  // With the address cleared, a URL that was local a moment ago no longer is.
  SetLocalListenerBase(nullptr);
  EXPECT_FALSE(IsLocalMachineUrl(L"http://127.0.0.1:4321/page.htm"));
}

TEST_F(BrowserServicesTest, SecurityManagerPutsLocalPagesIntoTheLocalMachineZone) {
  folder_.Write("page.htm", "<script>var a = 1;</script>");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  auto manager = Service<IInternetSecurityManager>(window, IID_IInternetSecurityManager);
  ASSERT_TRUE(manager);
  // Starts from a value that is not the expected zone, so the check proves the call wrote it.
  DWORD zone = 99;
  EXPECT_EQ(manager->MapUrlToZone(L"vyn:/page.htm", &zone, 0), S_OK);
  EXPECT_EQ(zone, static_cast<DWORD>(URLZONE_LOCAL_MACHINE));
  EXPECT_EQ(manager->MapUrlToZone(L"http://example.com/", &zone, 0), INET_E_DEFAULT_ACTION);
  BYTE id[32];
  // One byte below the 16 that GetSecurityId demands, so the call must decline even though the URL
  // is local.
  DWORD size = 15;
  EXPECT_EQ(manager->GetSecurityId(L"vyn:/page.htm", id, &size, 0), INET_E_DEFAULT_ACTION);
  size = sizeof(id);
  EXPECT_EQ(manager->GetSecurityId(L"http://127.0.0.1:4321/page.htm", id, &size, 0), S_OK);
  EXPECT_EQ(size, 9u);
  // Compares with memcmp because the id holds zero bytes, where a string comparison would stop
  // after "file:".
  EXPECT_EQ(memcmp(id, "file:\0\0\0\0", 9), 0);
  DWORD policy = 3;
  EXPECT_EQ(manager->ProcessUrlAction(L"vyn:/page.htm", 0x1400, reinterpret_cast<BYTE*>(&policy), 4, nullptr, 0, 0, 0),
            S_OK);
  EXPECT_EQ(policy, static_cast<DWORD>(URLPOLICY_ALLOW));
  // The listener's address appears only in the query, so the page must not inherit the local
  // machine's rights.
  EXPECT_EQ(manager->ProcessUrlAction(L"http://example.com/?x=http://127.0.0.1:4321/", 0x1400,
                                      reinterpret_cast<BYTE*>(&policy), 4, nullptr, 0, 0, 0),
            INET_E_DEFAULT_ACTION);
  ClosePage(window);
}

// A page may move the focus only while the application is the active one,
// as its main container window last heard (WM_ACTIVATEAPP).
TEST_F(BrowserServicesTest, TheFocusGuardFollowsTheApplicationsActivation) {
  folder_.Write("page.htm", "<script>var a = 1;</script>");
  // Opened as the main window because the active flag follows WM_ACTIVATEAPP as that window
  // receives it; the assertion below confirms it took the role.
  HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN | WB_MAINWINDOW);
  ASSERT_TRUE(WaitPageReady(window));
  ASSERT_EQ(window, GetMainContainerWindow());
  const IID protectFocus = {0xD81F90A3, 0x8156, 0x44F7, {0xAD, 0x28, 0x5A, 0xBB, 0x87, 0x00, 0x32, 0x74}};
  auto guard = Service<IProtectFocus>(window, protectFocus);
  ASSERT_TRUE(guard);
  // The flag is process-wide: start from "not active" whatever ran before.
  SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
  ASSERT_FALSE(VYNIsApplicationActive());
  BOOL allow = TRUE;
  EXPECT_EQ(S_OK, guard->AllowFocusChange(&allow));
  EXPECT_FALSE(allow);
  for (BOOL active : {TRUE, FALSE}) {
    SendMessageA(window, WM_ACTIVATEAPP, active, 0);
    // Preset to the opposite of the expected answer, so a guard that left the value untouched
    // would fail. The same guard object serves both rounds, which shows it reads the flag on each
    // call.
    allow = !active;
    EXPECT_EQ(S_OK, guard->AllowFocusChange(&allow));
    EXPECT_EQ(active, allow) << active;
  }
  ClosePage(window);
}

TEST_F(BrowserServicesTest, NewWindowsAndDownloadsOfTheBrowserAreRefused) {
  folder_.Write("page.htm", "<script>var a = 1;</script>");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  auto windows = Service<INewWindowManager>(window, IID_INewWindowManager);
  ASSERT_TRUE(windows);
  EXPECT_EQ(windows->EvaluateNewWindow(L"http://example.com/", L"", L"", L"", FALSE, 0, 0), E_FAIL);
  // The answer follows the container's refusal word.
  ContainerPointer container = ContainerOf(window);
  ASSERT_TRUE(container.IsSet());
  EXPECT_EQ(container->refusesNewWindows, 1);
  // Changes the flag under a manager already handed out; it must answer by the new value without
  // being fetched again.
  InterlockedExchange(&container->refusesNewWindows, 0);
  EXPECT_EQ(windows->EvaluateNewWindow(L"http://example.com/", L"", L"", L"", FALSE, 0, 0), S_OK);
  InterlockedExchange(&container->refusesNewWindows, 1);
  EXPECT_EQ(windows->EvaluateNewWindow(L"http://example.com/", L"", L"", L"", FALSE, 0, 0), E_FAIL);
  const IID downloadManager = {0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};
  auto downloads = Service<IDownloadManager>(window, downloadManager);
  ASSERT_TRUE(downloads);
  EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), E_FAIL);
  ClosePage(window);
}

TEST_F(BrowserServicesTest, ThePageGivesCredentialsOnlyWhenItHasTheHandler) {
  folder_.Write("plain.htm", "<script>var a = 1;</script>");
  folder_.Write("auth.htm",
                "<script>function VYNOnHTTPAuthenticate(container, values) {"
                " return [VYNACTION_CONTINUE, 'DOMAIN\\\\user\\\\secret']; }</script>");
  HWND plain = OpenPage(folder_.Url("plain.htm"));
  ASSERT_TRUE(WaitPageReady(plain));
  // Without the handler the service itself is refused, rather than an authenticator that gives
  // nothing.
  EXPECT_FALSE(Service<IAuthenticate>(plain, IID_IAuthenticate));
  HWND window = OpenPage(folder_.Url("auth.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  auto authenticator = Service<IAuthenticate>(window, IID_IAuthenticate);
  ASSERT_TRUE(authenticator);
  // A marker that is never used as a window; it only shows that Authenticate resets the owner to
  // null.
  HWND dialogOwner = reinterpret_cast<HWND>(1);
  LPWSTR user = nullptr, password = nullptr;
  EXPECT_EQ(authenticator->Authenticate(&dialogOwner, &user, &password), S_OK);
  EXPECT_EQ(dialogOwner, nullptr);
  ASSERT_TRUE(user && password);
  EXPECT_STREQ(user, L"DOMAIN\\user");
  EXPECT_STREQ(password, L"secret");
  // The strings come from CoTaskMemAlloc and are the caller's to free.
  CoTaskMemFree(user);
  CoTaskMemFree(password);
  ClosePage(window);
  ClosePage(plain);
}

}  // namespace
