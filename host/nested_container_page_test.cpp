// Nested containers asked for by an element of a page: made at once, on the
// owner's thread or on a thread of their own, and always reported back to
// the asking side on its own thread.
#include "ui/child_container.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/page_host_test_support.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "script/area_system_families.h"
#include "testing/message_pump.h"
#include "script/area_system_log.h"
#include "script/vyncc_object.h"
#include "ui/page_host.h"

namespace {

// The asking side: told on its window's thread, then navigates the new
// container to its loader.
class TestClient final : public NestedContainerClient {
 public:
  explicit TestClient(HWND notify) : notify_(notify) {}
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HWND NotifyWindow() override { return notify_; }
  void OnContainerAttached(UIThreadParams* request) override {
    toldOn = GetCurrentThreadId();
    ready = request->ready;
    host = request->hostWindow;
    flags = request->containerFlags;
    container.Assign(request->container);
    if (container.IsSet() && request->loader && *request->loader) {
      GetContainerPageHost()->Navigate(container, request->loader, 0);
    }
    InterlockedIncrement(&told);
    if (repeatWords) {
      // Words naming the request while it is being heard: it waits for none.
      repeatWords = false;
      SendMessageA(notify_, CMSG_ATTACHEDVYNCONTAINER, reinterpret_cast<WPARAM>(request), 0);
      SendMessageA(notify_, CMSG_ATTACHVYNCONTAINER, reinterpret_cast<WPARAM>(request), 0);
    }
  }
  bool repeatWords = false;
  volatile LONG refs = 1;
  volatile LONG told = 0;
  DWORD toldOn = 0;
  LONG ready = 0;
  HWND host = nullptr;
  DWORD flags = 0;
  ContainerPointer container;

 private:
  HWND notify_;
};

class NestedContainerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("parent.htm", "<script>var parentPage = 1;</script>\r\n");
    folder_.Write("TIP.HTML", "<script>var kind = 'tip';</script>\r\n");
    folder_.Write("nested.htm", "<script>var kind = 'nested';</script>\r\n");
    window_ = OpenPage(folder_.Url("parent.htm"));
    ASSERT_TRUE(window_);
    ASSERT_TRUE(WaitPageReady(window_));
    parent_ = ContainerOf(window_);
  }
  void TearDown() override {
    parent_.Release();
    ClosePage(window_);
    OleUninitialize();
  }
  void Ask(TestClient* client, const std::string& page, DWORD flags, ContainerPointer owner) {
    CreateContainerWindow(client, 0, "nested", folder_.Url(page).c_str(), nullptr, "", "", flags, 0, owner,
                          parent_, parent_, SkinPointer());
  }
  bool PageOf(TestClient* client) {
    CVYNRenderer* renderer = ContainerRenderer(client->container);
    return renderer && PumpUntil([&] { return renderer->IsPageReady(); });
  }

  PageFolder folder_;
  HWND window_ = nullptr;
  ContainerPointer parent_;
};

TEST_F(NestedContainerPageTest, ATipPageIsMadeAtOnceOnTheAskingThread) {
  TestClient client(HostOf(window_));
  Ask(&client, "TIP.HTML", WB_ALLOWSVYN, ContainerPointer());
  ASSERT_TRUE(PumpUntil([&] { return client.told == 1; }));
  EXPECT_EQ(client.toldOn, GetCurrentThreadId());
  EXPECT_EQ(client.ready, 1);
  EXPECT_EQ(client.flags & WB_SEPARATEDTHREAD, 0u);
  ASSERT_TRUE(client.container.IsSet());
  EXPECT_EQ(GetWindowThreadProcessId(client.host, nullptr), GetCurrentThreadId());
  EXPECT_EQ(GetParent(client.host), FindIEServerWindow(window_));
  EXPECT_EQ(client.container->parent.Get(), parent_.Get());
  ASSERT_TRUE(PageOf(&client));
  EXPECT_EQ(EvaluateTextInHost(client.host, "return kind"), L"tip");
  client.container.Release();
  EXPECT_EQ(client.refs, 1) << "the request gave back its hold on the client";
}

// The answer waits in the asking page's queue; a page closed before it ran
// lets go of the request, and with it of the client and the made container.
TEST_F(NestedContainerPageTest, APageClosedBeforeItHeardBackLetsGoOfTheRequest) {
  TestClient client(HostOf(window_));
  Ask(&client, "TIP.HTML", WB_ALLOWSVYN, ContainerPointer());
  EXPECT_EQ(client.refs, 2) << "the waiting request holds the client";
  parent_.Release();
  ClosePage(window_);
  EXPECT_EQ(client.told, 0);
  EXPECT_EQ(client.refs, 1) << "the request went with the window its answer waited at";
}

TEST_F(NestedContainerPageTest, AnOwnerOnThisThreadMakesItAtOnceAndWithoutAThreadOfItsOwn) {
  TestClient client(HostOf(window_));
  Ask(&client, "nested.htm", WB_ALLOWSVYN | WB_SEPARATEDTHREAD, parent_);
  ASSERT_TRUE(PumpUntil([&] { return client.told == 1; }));
  EXPECT_EQ(client.flags & WB_SEPARATEDTHREAD, 0u) << "ownthread is cleared when an owner is given";
  EXPECT_EQ(GetWindowThreadProcessId(client.host, nullptr), GetCurrentThreadId());
  ASSERT_TRUE(PageOf(&client));
  EXPECT_EQ(EvaluateTextInHost(client.host, "return kind"), L"nested");
  client.container.Release();
}

TEST_F(NestedContainerPageTest, WithoutAnOwnerItRunsOnAThreadOfItsOwnThatEndsWithItsWindow) {
  TestClient client(HostOf(window_));
  Ask(&client, "nested.htm", WB_ALLOWSVYN, ContainerPointer());
  ASSERT_TRUE(PumpUntil([&] { return client.told == 1; }));
  EXPECT_EQ(client.toldOn, GetCurrentThreadId()) << "the asking side hears on its own thread";
  EXPECT_TRUE(client.flags & WB_SEPARATEDTHREAD);
  ASSERT_TRUE(client.container.IsSet());
  const DWORD thread = GetWindowThreadProcessId(client.host, nullptr);
  EXPECT_NE(thread, GetCurrentThreadId());
  EXPECT_EQ(GetParent(client.host), FindIEServerWindow(window_));
  ASSERT_TRUE(PageOf(&client));
  EXPECT_EQ(EvaluateTextInHost(client.host, "return kind"), L"nested");
  ScopedHandle handle(OpenThread(SYNCHRONIZE, FALSE, thread));
  // The number lives while the container does.
  const DWORD number = client.container.GetHandle();
  client.container.Release();
  ClosePage(window_);
  if (handle) {
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(handle.get(), 0) == WAIT_OBJECT_0; }));
  }
  EXPECT_TRUE(PumpUntil([&] { return client.refs == 1; }));
  ContainerPointer left;
  EXPECT_FALSE(left.TakeHandle(number)) << "the nested container goes with its window and its thread";
}

// An asking side that takes its time hearing of a container made on a
// thread of its own (its handler may run page script): it closes the
// container, so that the thread that made it ends, and only then reads the
// request.
class SlowClient final : public NestedContainerClient {
 public:
  explicit SlowClient(HWND notify) : notify_(notify) {}
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HWND NotifyWindow() override { return notify_; }
  void OnContainerAttached(UIThreadParams* request) override {
    ScopedHandle thread(OpenThread(SYNCHRONIZE, FALSE, request->ownThread));
    if (request->hostWindow) PostMessageA(request->hostWindow, CMSG_DESTROYWND, 0, 0);
    threadEnded = thread && PumpUntilSignalled(thread.get());
    refsOnceEnded = refs;
    name = request->name ? request->name : "";
    InterlockedIncrement(&told);
  }
  volatile LONG refs = 1;
  volatile LONG told = 0;
  bool threadEnded = false;
  LONG refsOnceEnded = 0;
  std::string name;

 private:
  HWND notify_;
};

TEST_F(NestedContainerPageTest, AThreadOfItsOwnThatEndsWhileTheAskingSideHearsLeavesTheRequestToIt) {
  SlowClient client(HostOf(window_));
  CreateContainerWindow(&client, 0, "slow", folder_.Url("nested.htm").c_str(), nullptr, "", "", WB_ALLOWSVYN, 0,
                        ContainerPointer(), parent_, parent_, SkinPointer());
  ASSERT_TRUE(PumpUntil([&] { return client.told == 1; }));
  EXPECT_TRUE(client.threadEnded);
  EXPECT_EQ(client.refsOnceEnded, 2) << "the request outlived its thread while the asking side heard of it";
  EXPECT_EQ(client.name, "slow");
  EXPECT_EQ(client.refs, 1) << "and went once the asking side was done";
}

// The installed page host with one fault: a key for the page of a marked
// thread throws out of the message loop's keyboard filter.
class ThrowingPageHost final : public ContainerPageHost {
 public:
  explicit ThrowingPageHost(ContainerPageHost* real) : real_(real) {}
  int CreateBrowserControl(HWND window, HWND host, ContainerCreateParams* params) override {
    return real_->CreateBrowserControl(window, host, params);
  }
  void Navigate(const ContainerPointer& container, const char* url, DWORD flags) override {
    real_->Navigate(container, url, flags);
  }
  LONG TranslateKeyboardMessage(const ContainerPointer& container, const MSG* message) override {
    if (GetCurrentThreadId() == throwOn && message->message == WM_KEYDOWN && message->wParam == VK_F12) {
      throw std::runtime_error("fault in the page's thread");
    }
    return real_->TranslateKeyboardMessage(container, message);
  }
  int CloseBrowser(const ContainerPointer& container) override { return real_->CloseBrowser(container); }
  void ApplyZoom(const ContainerPointer& container) override { real_->ApplyZoom(container); }
  IDispatch* ElementAtCursor(const ContainerPointer& container, HWND browserWindow) override {
    return real_->ElementAtCursor(container, browserWindow);
  }
  ContainerPointer CreateChildBrowserControl(HWND host, ContainerCreateParams* params) override {
    return real_->CreateChildBrowserControl(host, params);
  }
  IDispatch* ContainerScriptObject(const ContainerPointer& container) override {
    return real_->ContainerScriptObject(container);
  }
  volatile DWORD throwOn = 0;

 private:
  ContainerPageHost* real_;
};

// A fault in the nested page's thread (injected through the keyboard
// filter) ends its message loop; the page hears of it with its container and
// loader, and reports back through the system area's test word.
TEST_F(NestedContainerPageTest, AnExceptionThatEndsItsOwnThreadReachesItsPage) {
  // The word keeps what earlier runs left: this run's answers differ from it.
  const LONG before = GetScriptTestWord();
  const LONG good = before + 7, bad = before + 3;
  folder_.Write("thrower.htm",
                "<script>var kind = 'thrower';\r\n"
                "function VYNOnUnexpectedError(container, values) {\r\n"
                "  var v = new VBArray(values).toArray();\r\n"
                "  var ok = container && v[0] && v[0].Name == 'nested' && v[1].indexOf('thrower.htm') >= 0;\r\n"
                "  window.external.VYNSetTestMethod(ok ? " + std::to_string(good) + " : " + std::to_string(bad) +
                    ");\r\n"
                "}</script>\r\n");
  ThrowingPageHost faulty(GetContainerPageHost());
  struct Installed {
    ContainerPageHost* previous;
    DispatchExCallback system;
    ~Installed() {
      SetContainerPageHost(previous);
      SetVYNCCAreaCallback(kVYNCCAreaSystem, system);
    }
  } installed{SetContainerPageHost(&faulty), GetVYNCCAreaCallback(kVYNCCAreaSystem)};
  // The area's names are registered with each new VYNCC object: the nested
  // page has them, this test's own page does not.
  SetVYNCCAreaCallback(kVYNCCAreaSystem, SystemAreaFamiliesDispatch);
  TestClient client(HostOf(window_));
  Ask(&client, "thrower.htm", WB_ALLOWSVYN, ContainerPointer());
  ASSERT_TRUE(PumpUntil([&] { return client.told == 1; }));
  ASSERT_TRUE(client.container.IsSet());
  ASSERT_TRUE(PageOf(&client));
  const DWORD thread = GetWindowThreadProcessId(client.host, nullptr);
  ASSERT_NE(thread, GetCurrentThreadId());
  ScopedHandle handle(OpenThread(SYNCHRONIZE, FALSE, thread));
  HWND view = FindIEServerWindow(client.host);
  ASSERT_TRUE(view);
  faulty.throwOn = thread;
  PostMessageA(view, WM_KEYDOWN, VK_F12, 0);
  EXPECT_TRUE(PumpUntil([&] { return GetScriptTestWord() != before; }));
  EXPECT_EQ(GetScriptTestWord(), good) << "the page got its container and loader";
  // The thread cleans up and ends; the number lives while the container does.
  const DWORD number = client.container.GetHandle();
  client.container.Release();
  if (handle) {
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(handle.get(), 0) == WAIT_OBJECT_0; }));
  }
  // Its host was destroyed by its own thread, so the container shuts down.
  ContainerPointer left;
  EXPECT_TRUE(PumpUntil([&] { return !left.TakeHandle(number); })) << "the container goes with its thread";
}

TEST_F(NestedContainerPageTest, PostedWordsThatNameNoRequestAreIgnored) {
  HWND host = HostOf(window_);
  int local = 0;
  for (WPARAM forged : {static_cast<WPARAM>(0x12345678), reinterpret_cast<WPARAM>(&local)}) {
    PostMessageA(host, CMSG_ATTACHVYNCONTAINER, forged, 0);
    PostMessageA(host, CMSG_ATTACHEDVYNCONTAINER, forged, 0);
  }
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(local, 0);
  EXPECT_EQ(EvaluateNumber(window_, "return parentPage"), 1);
}

// A word naming a request that is being heard (no longer waiting for it)
// does nothing: the client is told once and the request is let go once.
TEST_F(NestedContainerPageTest, WordsNamingARequestBeingHeardAreIgnored) {
  TestClient client(HostOf(window_));
  client.repeatWords = true;
  Ask(&client, "TIP.HTML", WB_ALLOWSVYN, ContainerPointer());
  ASSERT_TRUE(PumpUntil([&] { return client.told >= 1; }));
  PumpUntil([] { return false; }, 50);
  EXPECT_FALSE(client.repeatWords);
  EXPECT_EQ(client.told, 1);
  ASSERT_TRUE(client.container.IsSet());
  ASSERT_TRUE(PageOf(&client));
  client.container.Release();
  EXPECT_EQ(client.refs, 1) << "the request gave back its hold on the client";
}

// A parent whose host shows no page view takes no container: the asking
// side is told that nothing was made, and nothing goes into the host.
TEST_F(NestedContainerPageTest, AParentThatShowsNoPageViewGetsNoContainer) {
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(plain);
  ContainerPointer bare(new VYNBASECONTAINER());
  bare->hostWindow = plain;
  TestClient client(HostOf(window_));
  CreateContainerWindow(&client, 0, "nested", folder_.Url("TIP.HTML").c_str(), nullptr, "", "", WB_ALLOWSVYN, 0,
                        ContainerPointer(), bare, bare, SkinPointer());
  ASSERT_TRUE(PumpUntil([&] { return client.told == 1; }));
  EXPECT_EQ(client.ready, 0);
  EXPECT_FALSE(client.container.IsSet());
  EXPECT_EQ(client.host, nullptr);
  EXPECT_FALSE(VYNIBCCreateChildContainer(0, "child", "", nullptr, "", "", WB_ALLOWSVYN, 0, bare, bare, SkinPointer())
                   .IsSet());
  EXPECT_EQ(GetWindow(plain, GW_CHILD), nullptr);
  EXPECT_EQ(client.refs, 1) << "the request gave back its hold on the client";
  bare.Release();
  DestroyWindow(plain);
}

}  // namespace
