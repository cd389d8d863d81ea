/*
 * Opens small pages in page host windows and checks what passes between page script, container and
 * native callers. A test writes its files, opens a window, waits for the page and then reads
 * script variables back. A page without a thread of its own runs on the test's thread, so its
 * loading, timers, posted messages and calls from workers advance while the test pumps. A page
 * opened with WB_SEPARATEDTHREAD is reached by posts and cross-thread calls instead. Hooks, area
 * callbacks, aliases and package entries outlive a window, so tests undo them. winsock2.h must
 * precede windows.h, which otherwise brings in the older, conflicting winsock.h.
 */
#include <winsock2.h>

#include "host/page_host.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"
#include "runtime/heap.h"
#include "runtime/process_status.h"
#include "runtime/locks.h"
#include "runtime/paths.h"
#include "script/class_thread.h"
#include "script/dispatch_ex.h"
#include "script/object_scope.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "script/vyncc_object.h"
#include "ui/page_host.h"
#include "ui/process_state.h"
#include "ui/skin_test_support.h"
#include "ui/window_operations.h"
#include "package/vfs.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/window_messages.h"
#include "runtime/records.h"
#include "runtime/window_timers.h"

namespace {

// The page shared by many tests. It turns the version array into dotted text and counts the calls
// of tick, keeping the last value passed; tick gets the container first and the value second.
// helper.js runs after the inline script, so a test's helper can add functions or give ticks
// another starting value.
const char kBasicPage[] =
    "<html><head><title>Basic</title>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var version = new VBArray(window.external.VYNGetVersion()).toArray().join('.');\r\n"
    "var ticks = 0, lastTick = null;\r\n"
    "function tick(container, value) { ticks++; lastTick = value; }\r\n"
    "</script>\r\n"
    "<script src=\"helper.js\"></script>\r\n"
    "</head><body>page</body></html>\r\n";

// The fixture of the page tests. SetUp and TearDown bracket a test on its own thread, and folder_
// holds the files its pages load. Tests that need a page other than the basic one write their
// files themselves and call OpenPage.
class PageHostTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  // The basic page with the given helper script, open and ready (null when
  // it did not get ready).
  HWND OpenBasicPage(const char* helper, DWORD flags = WB_ALLOWSVYN) {
    // Both files have to exist before the window opens, because the page asks for helper.js while
    // it loads.
    folder_.Write("page.htm", kBasicPage);
    folder_.Write("helper.js", helper);
    HWND window = OpenPage(folder_.Url("page.htm"), flags);
    // A page on its own thread is handed back without waiting, so here a window that is not null
    // does not mean a ready page. The caller has to wait before using it.
    if (flags & WB_SEPARATEDTHREAD) return window;
    return WaitPageReady(window) ? window : nullptr;
  }
  PageFolder folder_;
};

TEST_F(PageHostTest, PageRunsItsScriptsAndReachesTheVYNCCObject) {
  folder_.Write("page.htm", kBasicPage);
  // The helper sets a global of its own, so reading helperLoaded later shows that the external
  // script was fetched and run, not just the inline one.
  folder_.Write("helper.js", "function answer(container) { return 5; }\r\nvar helperLoaded = true;\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  // The page built this text while loading, by joining the array that VYNGetVersion returned. A
  // match therefore shows that window.external was already there for the first inline script.
  EXPECT_EQ(EvaluateText(window, "return version"), L"0.3.1.707.2.1.0");
  EXPECT_EQ(EvaluateText(window, "return String(helperLoaded)"), L"true");
  EXPECT_EQ(EvaluateText(window, "return document.title"), L"Basic");
  // The page's window is named after its container.
  EXPECT_EQ(EvaluateText(window, "return window.name"), L"page");
  ClosePage(window);
}

TEST_F(PageHostTest, ScriptRunsInAContainersPageAndTheViewWindowIsFound) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  // The view is a window inside the host, which itself belongs to the container's window. IsChild
  // also accepts deeper descendants, so the check does not depend on how many windows lie between
  // host and view.
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  EXPECT_TRUE(IsChild(HostOf(window), view));
  EXPECT_TRUE(GetPropA(view, "PAINTING::NO"));
  EXPECT_EQ(VYNExecuteScriptInContainer(window, "ticks = 41;", nullptr), 0);
  // The script comes either as narrow text in the second argument or as wide text in the third.
  // The narrow call sets ticks to 41 and the wide one adds 1, so reading 42 shows that both ran,
  // in this order.
  EXPECT_EQ(VYNExecuteScriptInContainer(window, nullptr, L"ticks++;"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 42);
  // The two refusals answer 2: an empty narrow text with no wide one, and a null window.
  EXPECT_EQ(VYNExecuteScriptInContainer(window, "", nullptr), 2);
  EXPECT_EQ(VYNExecuteScriptInContainer(nullptr, "ticks = 0;", nullptr), 2);
  ClosePage(window);
}

TEST_F(PageHostTest, APageOnItsOwnThreadAnswersCallsFromThisOne) {
  folder_.Write("page.htm", kBasicPage);
  folder_.Write("helper.js", "function answer(container, value) { return value * 3; }\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN | WB_SEPARATEDTHREAD);
  ASSERT_TRUE(window);
  // The window's thread differs from the test's, which is what makes the calls below cross-thread
  // calls.
  EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  ContainerPointer container = ContainerOf(window);
  CVYNRenderer* renderer = ContainerRenderer(container);
  ASSERT_TRUE(renderer);
  // The page loads on its own thread while this one polls the renderer and keeps pumping, so that
  // messages sent to this thread meanwhile are answered.
  ASSERT_TRUE(PumpUntil([&] { return renderer->IsPageReady(); }));
  // The caller gets the function's result as a number: answer multiplies 7 by 3 on the page's
  // thread and 21 comes back here.
  EXPECT_EQ(VYNDeliverAPCUInt(HostOf(window), "answer", 7, kAPCInterpretAnswer, &container), 21);
  EXPECT_EQ(EvaluateText(window, "return version"), L"0.3.1.707.2.1.0");
  // DestroyWindow works only on the thread that created a window, so the close is posted to the
  // page's thread. The test then waits until the window is gone, so that the page does not run on
  // past the test.
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

// A call prepared on another thread names the page's script by an
// interface-table cookie; the page's thread then runs it under that name,
// and the cookie goes with the call.
TEST_F(PageHostTest, ACallFromAnotherThreadNamesThePageScriptByCookieUntilItEnds) {
  folder_.Write("page.htm", kBasicPage);
  folder_.Write("helper.js", "function answer(container, value) { return value + 1; }\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN | WB_SEPARATEDTHREAD);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  HWND host = HostOf(window);
  // The call record is filled by hand instead of through a VYNDeliverAPC call, so that the test
  // can look at it between the refused delivery and the posted run. Target thread and window both
  // name the page's side.
  CallRecordPointer record(new VYNII());
  record->functionName = MemStrDup("tick");
  record->targetWindow = host;
  record->targetThread = GetWindowThreadProcessId(host, nullptr);
  record->replyWindow = host;
  // This delivery does not run the function. It answers that the page's script cannot be reached
  // from here and leaves the record changed: a cookie is set and the function name is rewritten.
  EXPECT_EQ(VYNDeliverAPCRecord(record), kAPCRefusedThread) << "the page's script refuses this thread";
  const DWORD cookie = record->foreignCookie;
  ASSERT_NE(cookie, 0u);
  char expected[32];
  // The new name is the cookie in decimal, a colon and the old name, so a cookie of 256 would give
  // 256:tick.
  snprintf(expected, sizeof(expected), "%lu:tick", static_cast<unsigned long>(cookie));
  EXPECT_STREQ(record->functionName, expected);
  // While the call is alive its cookie leads to the page's script. The pointer is released at
  // once, so the test holds no reference to the script while the call runs.
  ComPointer<IDispatch> script(GITGetIDispatchEx(cookie));
  EXPECT_TRUE(script);
  script.Release();
  // Run on the page's thread under the new name.
  record->completionEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(VYNPostAPCRecord(nullptr, record), 1);
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(record->completionEvent, 0) == WAIT_OBJECT_0; }));
  // The result is read after the event is set, when the page's thread has finished with the call.
  // One tick in total also shows that the refused delivery above did not run the function.
  EXPECT_EQ(record->resultCode, kAPCCalled);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 1);
  // Releasing the record ends the call and with it the cookie, so the same number must find no
  // script afterwards. This has to come before the next check, as the test's reference keeps the
  // record alive.
  record.Release();
  EXPECT_FALSE(ComPointer<IDispatch>(GITGetIDispatchEx(cookie))) << "the cookie is revoked with the call";
  // Calls by plain name from this thread keep answering.
  ContainerPointer container = ContainerOf(window);
  EXPECT_EQ(VYNDeliverAPCUInt(host, "answer", 41, kAPCInterpretAnswer, &container), 42);
  ClosePage(window);
}

// Navigations to a page of another thread are posted to its host window as
// numbers of waiting navigations: a posted number that names none (another
// process can post the message) changes nothing.
TEST_F(PageHostTest, PostedNavigationsReachTheirPageAndForgedOnesAreIgnored) {
  folder_.Write("page.htm", "<script>var which = 1;</script>\r\n");
  folder_.Write("second.htm", "<script>var which = 2;</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN | WB_SEPARATEDTHREAD);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  // Registering the same text gives the same message number throughout the session, so the test
  // can post the host's own message. The text has to match the one the host registers, or these
  // posts would test nothing.
  UINT navigate = RegisterWindowMessageA("VYNCC.PageHost.Navigate");
  // The buffer is a real heap block holding a usable address. A host that took the posted number
  // for a pointer would therefore navigate or free the block, and the checks below would notice.
  char* bogus = static_cast<char*>(MemAlloc(16));
  strcpy(bogus, "about:blank");
  for (LPARAM forged : {static_cast<LPARAM>(0x41414141), reinterpret_cast<LPARAM>(bogus), static_cast<LPARAM>(1)}) {
    PostMessageA(HostOf(window), navigate, 0, forged);
  }
  // The page's thread handles the posts by itself, so sleeping is enough here and no pumping is
  // needed. The page must still be the first one afterwards, with which equal to 1.
  Sleep(200);
  EXPECT_EQ(EvaluateNumber(window, "return which"), 1);
  EXPECT_STREQ(bogus, "about:blank") << "a posted address is never freed or used";
  MemFree(bogus);
  ContainerPointer container = ContainerOf(window);
  GetContainerPageHost()->Navigate(container, folder_.Url("second.htm").c_str(), 0);
  // Between the two documents the variable may not exist yet. The typeof test turns that moment
  // into 0 instead of a script error, and the poll goes on until the second page reports 2.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return typeof which == 'number' ? which : 0") == 2; }));
  ClosePage(window);
}

// Page state requests to a page of its own thread travel as numbers of
// waiting requests: forged ones (another process can post the message)
// neither reset the page nor ask it. A real reset goes ahead of the
// navigation that follows it, an ask comes back (the stand-in's page
// cannot be asked: no answer), and a container whose host window is gone
// is asked nothing.
TEST_F(PageHostTest, PageStateRequestsReachAnOwnThreadPageAndForgedOnesAreIgnored) {
  folder_.Write("page.htm", "<script>var which = 1;</script>\r\n");
  folder_.Write("second.htm", "<script>var which = 2;</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN | WB_SEPARATEDTHREAD);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  ContainerPointer container = ContainerOf(window);
  // The renderer belongs to a page on another thread, so the test holds it for as long as it uses
  // it instead of borrowing the plain pointer.
  ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
  ASSERT_TRUE(renderer);
  const UINT pageState = RegisterWindowMessageA("VYNCC.PageHost.PageState");
  // Both request kinds, 0 and 1, are posted with three numbers that stand for no waiting request,
  // which makes six posts in all. None of them may change the page.
  for (WPARAM what : {0, 1}) {
    for (LPARAM forged : {static_cast<LPARAM>(0), static_cast<LPARAM>(1), static_cast<LPARAM>(0x41414141)}) {
      PostMessageA(HostOf(window), pageState, what, forged);
    }
  }
  // The call runs on the page's thread behind the forged posts.
  EXPECT_EQ(EvaluateNumber(window, "return which"), 1);
  EXPECT_TRUE(renderer->IsPageReady()) << "a forged request resets nothing";

  // A false result means that no answer came from the page. It is the return value that is
  // checked, not what agreed holds afterwards.
  bool agreed = true;
  EXPECT_FALSE(GetContainerPageHost()->AskPageToClose(container, &agreed));
  GetContainerPageHost()->ResetPageState(container);
  // The address is already empty when ResetPageState returns, before the next navigation is
  // started. A caller may rely on that without waiting for the page's thread.
  EXPECT_EQ(ContainerUrlText(container), "");
  GetContainerPageHost()->Navigate(container, folder_.Url("second.htm").c_str(), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return typeof which == 'number' ? which : 0") == 2; }));
  // Readiness is checked after the second page has run its script. The reset therefore applied to
  // the old document and did not wipe out the state of the new one, as it would if it were handled
  // after the navigation.
  EXPECT_TRUE(renderer->IsPageReady()) << "the new page is ready after its reset";
  // The held renderer is let go before the window closes, so that the test does not keep it alive
  // through the teardown.
  renderer.Release();

  ClosePage(window);
  ASSERT_FALSE(IsWindow(window));
  // The container object outlives its window here. Asking it must come back with false at once
  // rather than wait for a thread that no longer serves a host window.
  EXPECT_FALSE(GetContainerPageHost()->AskPageToClose(container, &agreed)) << "no host window: no page to ask";
  // Nothing is checked after this call: on a container without a host window it just has to
  // return.
  GetContainerPageHost()->ResetPageState(container);
}

// A VYNThread's page publishes a function through RegisterInterface; the
// creating page calls it by name on the thread object, and it runs on the
// thread page's own thread.
TEST_F(PageHostTest, AThreadPagesRegisteredFunctionIsCalledThroughItsThreadObject) {
  // The navigator opens the documents of thread pages. It has to be in place before the page's
  // script calls Start, and it is taken out again at the end of the test.
  SetThreadPageNavigator(NavigateThreadPage);
  SetProcessState(kProcessStateRunning);
  folder_.Write("thread.htm",
                "<script>function triple(x) { return 3 * x; }</script>\r\n");
  folder_.Write("page.htm",
                "<script>var t = null;\r\n"
                "function start(url) { t = new VYNThread(url, 'input', 0); return t.Start().Success ? 1 : 0; }\r\n"
                "function publish() { try { return t.RegisterInterface('triple', true); } catch (e) { return -2; } }\r\n"
                "</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  std::string url;
  // The address is pasted into a script string literal, where a backslash starts an escape. Each
  // one is doubled, so a path part \a is written \\a and the script reads \a again.
  for (char c : folder_.Url("thread.htm")) url += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(EvaluateNumber(window, "return start('" + url + "')"), 1);
  // publish answers -2 as long as RegisterInterface throws, which it may do until the thread's
  // page has defined triple. The poll ends with 0, the answer of a successful registration.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return publish()") == 0; }))
      << "the thread page's function is published once its page runs";
  // The call goes through the thread object in this page to the other page's function: 3 times 5
  // gives 15.
  EXPECT_EQ(EvaluateNumber(window, "return t.triple(5)"), 15);
  EXPECT_EQ(EvaluateNumber(window, "try { t.nothing(1); return 0; } catch (e) { return 1; }"), 1);
  // The second argument decides between adding and withdrawing the name. After it is withdrawn the
  // call below throws, just as the unknown name did above.
  EXPECT_EQ(EvaluateNumber(window, "return t.RegisterInterface('triple', false)"), 0);
  EXPECT_EQ(EvaluateNumber(window, "try { t.triple(5); return 0; } catch (e) { return 1; }"), 1);
  EXPECT_EQ(EvaluateNumber(window, "return t.Exit('bye').Success ? 1 : 0"), 1);
  // The text given to Exit comes back as ExitArguments once the thread has ended. Wait gives it up
  // to 5000 ms.
  EXPECT_EQ(EvaluateText(window, "return t.Wait(5000).ExitArguments"), L"bye");
  SetThreadPageNavigator(nullptr);
  ClosePage(window);
}

// A document of a window without "vyn" gets the application's extension
// script after its last script element, and the page hears IWBHO_Start.
TEST_F(PageHostTest, DocumentsOutsideVynGetTheExtensionScript) {
  // The extension script lies in the folder from the start, but no alias points to it yet. The
  // first window therefore shows that the file alone changes nothing.
  folder_.Write("BHOScript.js", "var injected = 42;\r\n");
  folder_.Write("page.htm",
                "<script>var started = '';\r\n"
                "function IWBHO_Start(container, values) { started = new VBArray(values).toArray()[0]; }</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"), 0);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return typeof injected"), L"undefined") << "no alias, no script";
  ClosePage(window);

  std::string folder = folder_.Path("");
  folder.pop_back();
  // The alias system.extension tells the host where to look for BHOScript.js. Windows opened from
  // here on without WB_ALLOWSVYN can get it.
  ASSERT_TRUE(RegisterPathAlias(folder.c_str(), "system.extension", 1));
  window = OpenPage(folder_.Url("page.htm"), 0);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  // The script may arrive after the page counts as ready, so its variable is polled and read as 0
  // until it exists.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return typeof injected == 'number' ? injected : 0") == 42; }));
  const std::string url = folder_.Url("page.htm");
  // The first value handed to IWBHO_Start is the page's address. The expected text is widened
  // character by character, which is right for an address in plain ASCII.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return started") == std::wstring(url.begin(), url.end()); }))
      << EvaluateText(window, "return started");
  ClosePage(window);
  HWND vynWindow = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(vynWindow));
  EXPECT_EQ(EvaluateText(vynWindow, "return typeof injected"), L"undefined") << "vyn windows get none";
  ClosePage(vynWindow);
  // The alias table is shared by the whole process, so the entry is removed for the tests that
  // follow. Search and removal happen under one lock, because another thread changing the table in
  // between could make the position name a different entry.
  KeyedList* aliases = PathAliasTable();
  SectionLock lock(aliases->Section());
  LONG position = aliases->FindString("system.extension", 1);
  if (position >= 0) aliases->RemoveAt(position);
}

TEST_F(PageHostTest, AMissingPageIsANavigationErrorWithoutAnErrorPage) {
  HWND window = OpenPage(folder_.Url("missing.htm"));
  ASSERT_TRUE(window);
  ContainerPointer container = ContainerOf(window);
  CVYNRenderer* renderer = ContainerRenderer(container);
  ASSERT_TRUE(renderer);
  // WaitPageReady is of no use here, since a failed navigation does not make the page ready. The
  // end of loading is seen from documentComplete instead, and the failure from the property on the
  // host window.
  EXPECT_TRUE(PumpUntil([&] { return renderer->documentComplete != 0; }));
  EXPECT_TRUE(GetPropA(HostOf(window), "VYNCNAVIGATIONERROR"));
  EXPECT_FALSE(renderer->IsPageReady());
  ClosePage(window);
}

TEST_F(PageHostTest, ScriptsPostedToTheHostRunOnThePagesThread) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  // A skin layer's click script: the layer goes back to its own state once
  // the script ran.
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  ASSERT_TRUE(skin.IsSet());
  // The layer is put into a forced state first, so that the -1 read later shows that the host
  // reset it after running the script.
  skin->layers[2].forcedState = 2;
  SetPropA(HostOf(window), "SKINSTATE::RELATEDSKINWINDOW", window);
  // The property holds the layer's number counted from 1: the 3 here leads to layers[2]. GetPropA
  // answers null for a missing property, so a stored 0 could not be told from none.
  SetPropA(HostOf(window), "SKINSTATE::RELATEDSKINLAYER", reinterpret_cast<HANDLE>(3));
  // Flag 0x1 hands the heap copy over to the host, so the test must not free or read the text
  // after a successful post. The text is also remembered by its address, which is how the host
  // knows it as one it may take.
  ASSERT_TRUE(PostRememberedText(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, MemStrDup("ticks = 7;"), 0x1));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") == 7; }, 3000));
  EXPECT_EQ(skin->layers[2].forcedState, -1);
  EXPECT_FALSE(GetPropA(HostOf(window), "SKINSTATE::RELATEDSKINWINDOW"));
  EXPECT_FALSE(GetPropA(HostOf(window), "SKINSTATE::RELATEDSKINLAYER"));
  // Without flag 0x1 the sender keeps its text.
  static wchar_t wide[] = L"ticks = 8;";
  // The address is remembered before the post, since the host takes only texts it finds
  // remembered. Flag 0x2 marks the text as wide, and the cast to char* serves to record the
  // address. The buffer is static, so it stays valid however late the message is handled.
  RememberPostedText(reinterpret_cast<char*>(wide));
  ASSERT_TRUE(PostMessageA(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, reinterpret_cast<WPARAM>(wide), 0x2));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") == 8; }, 3000));
  EXPECT_STREQ(wide, L"ticks = 8;");
  // The zoom message carries no number of its own, so the percentage is stored in the container
  // before the post. Only the posting is checked here.
  ContainerOf(window)->zoomPercent = 125;
  EXPECT_TRUE(PostMessageA(HostOf(window), CMSG_VYNIBCZOOM, 0, 0));
  PostMessageA(HostOf(window), CMSG_DESTROYWND, 0, 0);
  // HostOf is asked again in each round, and the wait ends when it no longer names a window. The
  // outer window may outlive its host and is still closed below.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(HostOf(window)); }, 3000));
  ClosePage(window);
}

TEST_F(PageHostTest, AForgedScriptPostIsIgnored) {
  // The helper runs after the page's own script and raises ticks from 0 to 1, the value the later
  // count starts from.
  HWND window = OpenBasicPage("var ticks = 1;\r\n");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  // A text that no sender of this process remembered: another program can
  // post any number, so the window neither runs nor frees it.
  char forged[] = "ticks = 99;";
  static wchar_t forgedWide[] = L"ticks = 98;";
  // These texts were not remembered by a sender. Their flags would hand them over to the host, and
  // 0x3 also marks the second as wide, yet neither the local nor the static array is a heap block
  // that could be freed. The third number is no text at all.
  ASSERT_TRUE(PostMessageA(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, reinterpret_cast<WPARAM>(forged), 0x1));
  ASSERT_TRUE(PostMessageA(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, reinterpret_cast<WPARAM>(forgedWide), 0x3));
  ASSERT_TRUE(PostMessageA(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, 0x12345678, 0x1));
  // A text taken once is not taken again: a replayed post of the same address is ignored.
  char* real = MemStrDup("ticks = ticks + 1;");
  // Flag 0x0 leaves the text with the test. Its address therefore stays valid for the second post,
  // and the memory is freed further down, after both messages have been handled.
  ASSERT_TRUE(PostRememberedText(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, real, 0x0));
  ASSERT_TRUE(PostMessageA(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, reinterpret_cast<WPARAM>(real), 0x0));
  // Messages posted by one thread to one window are handled in the order of posting. Once done is
  // 1, the earlier posts have all been dealt with and the count can be judged without a further
  // wait.
  ASSERT_TRUE(PostRememberedText(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, MemStrDup("done = 1;"), 0x1));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return typeof done == 'number' ? done : 0") == 1; }, 3000));
  // Starting from 1, the accepted text ran once and gave 2. A result of 3 would mean that the
  // repeated post ran as well, and 98 or 99 that a text nobody remembered was run.
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 2);
  EXPECT_STREQ(forged, "ticks = 99;");
  MemFree(real);
  ClosePage(window);
}

TEST_F(PageHostTest, ScriptsQueuedForAClosingHostAreTakenWithIt) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  char* text = MemStrDup("never = 1;");
  // The window is closed right after this post, before the test has pumped, so the script is still
  // waiting in the queue. The host owns the text by flag 0x1 and has to free it even though it
  // does not run it.
  ASSERT_TRUE(PostRememberedText(HostOf(window), CMSG_EXECUTEASYNCHSCRIPT, text, 0x1));
  ClosePage(window);
  // The host's teardown took (and freed) the text that never ran.
  EXPECT_FALSE(TakePostedText(text));
}

// The arguments of one hook call. The flag tells which of the two hooks received it, as both are
// called with the same kinds of values.
struct SocketNotice {
  HWND window;
  UINT_PTR socket;
  WORD event;
  WORD error;
  bool tcp;
};
// The hooks are plain functions without captures, so what they record has to be reachable without
// a local variable. The list lives as long as the process, which is why the test empties it before
// use.
std::vector<SocketNotice>& SocketNotices() {
  static std::vector<SocketNotice> notices;
  return notices;
}

TEST_F(PageHostTest, SocketNoticesOfAHostWindowGoToTheSocketsLayer) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  SocketNotices().clear();
  // The hooks are shared state, so the former set is kept and put back. The first field stays
  // null, and both functions ignore the first argument they get.
  ContainerSocketHooks previous = SetContainerSocketHooks(
      {nullptr,
       [](void*, HWND w, UINT_PTR s, WORD e, WORD r) { SocketNotices().push_back({w, s, e, r, true}); },
       [](void*, HWND w, UINT_PTR s, WORD e, WORD r) { SocketNotices().push_back({w, s, e, r, false}); }});
  HWND host = HostOf(window);
  // A Winsock notice carries the event in the low word of lParam and the error in the high word.
  // FD_CLOSE is 0x20 and 10053 is 0x2745, so the value posted is 0x27450020. The socket number
  // travels in wParam.
  ASSERT_TRUE(PostMessageA(host, CMSG_WSA_VYNTCP_EVENTMESSAGE, 0x1234, MAKELPARAM(FD_CLOSE, 10053)));
  ASSERT_TRUE(PostMessageA(host, CMSG_WSA_VYNHTTPSERVER_EVENTMESSAGE, 0x5678, MAKELPARAM(FD_ACCEPT, 0)));
  PumpUntil([] { return SocketNotices().size() >= 2; }, 3000);
  // The pump above stops at the second notice. Another 100 ms gives a notice delivered twice the
  // time to show up, so that the exact count below means something.
  PumpUntil([] { return false; }, 100);
  SetContainerSocketHooks(previous);
  ASSERT_EQ(SocketNotices().size(), 2u);
  EXPECT_EQ(SocketNotices()[0].window, host);
  EXPECT_EQ(SocketNotices()[0].socket, 0x1234u);
  EXPECT_EQ(SocketNotices()[0].event, FD_CLOSE);
  EXPECT_EQ(SocketNotices()[0].error, 10053);
  EXPECT_TRUE(SocketNotices()[0].tcp);
  EXPECT_EQ(SocketNotices()[1].socket, 0x5678u);
  EXPECT_EQ(SocketNotices()[1].event, FD_ACCEPT);
  EXPECT_FALSE(SocketNotices()[1].tcp);
  // Without a hook a notice is dropped and the page goes on.
  SetContainerSocketHooks({});
  PostMessageA(host, CMSG_WSA_VYNTCP_EVENTMESSAGE, 0x1234, FD_CLOSE);
  PumpUntil([] { return false; }, 100);
  SetContainerSocketHooks(previous);
  EXPECT_EQ(SocketNotices().size(), 2u);
  EXPECT_EQ(EvaluateNumber(window, "return 3"), 3);
  ClosePage(window);
}

TEST_F(PageHostTest, InlineCodeAnswersItsNumber) {
  HWND window = OpenBasicPage("function answer(container) { return 5; }\r\n");
  ASSERT_TRUE(window);
  // The prefix JS: marks the rest of the name as code to run instead of a function to look up. No
  // container or arguments are passed, and the returned 5 comes back as the call's number.
  EXPECT_EQ(VYNDeliverAPC(HostOf(window), "JS:return 5", nullptr, nullptr, nullptr, nullptr, kAPCInterpretAnswer,
                          nullptr, 0, nullptr),
            5);
  ClosePage(window);
}

TEST_F(PageHostTest, WorkerThreadCallGetsThePagesAnswer) {
  HWND window = OpenBasicPage("function answer(container, value) { return 40 + value; }\r\n");
  ASSERT_TRUE(window);
  HWND host = HostOf(window);
  ContainerPointer container = ContainerOf(window);
  // The starting value differs from the expected 42, so a call that was not made cannot pass for a
  // right answer.
  LONG code = -1;
  DWORD pageThread = GetCurrentThreadId();
  DWORD workerThread = 0;
  volatile bool done = false;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    workerThread = GetCurrentThreadId();
    // The page adds 40 to the 2 passed here. The call does not return before the answer is there,
    // so the worker stands still until the page's thread has run the function.
    code = VYNDeliverAPCUInt(host, "answer", 2, kAPCInterpretAnswer, &container);
    CoUninitialize();
    done = true;
  });
  // This thread runs the page, so it must pump while the worker waits. Joining the worker first
  // would block both threads for good.
  EXPECT_TRUE(PumpUntil([&] { return done; }));
  worker.join();
  EXPECT_NE(workerThread, pageThread);
  EXPECT_EQ(code, 42);
  ClosePage(window);
}

// A thread that never entered COM (as the SIP listener, timer and media
// threads) raises an event into a page: one that is ready, and one that is
// still loading, whose call waits until the page is ready instead of being
// lost. The page's thread (this one) pumps nothing until the worker's call
// is queued, so the page cannot get ready before the call is made.
TEST_F(PageHostTest, ACallFromAThreadWithoutCOMReachesAReadyAndALoadingPage) {
  // The first round calls a ready page and the second one that has not finished loading. The files
  // and the call are the same, so the state of the page is the sole difference.
  for (bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "loading" : "ready");
    folder_.Write("page.htm", kBasicPage);
    folder_.Write("helper.js", "function plus(value) { return 40 + value; }\r\n");
    HWND window = OpenPage(folder_.Url("page.htm"));
    ASSERT_TRUE(window);
    if (!loading) {
      ASSERT_TRUE(WaitPageReady(window));
    }
    CVYNRenderer* renderer = ContainerRenderer(ContainerOf(window));
    ASSERT_TRUE(renderer);
    // In the loading round nothing has been pumped since the window was opened, so the page cannot
    // be ready yet. Were it ready, the round would not test a waiting call at all.
    ASSERT_EQ(renderer->IsPageReady(), !loading);
    HWND host = HostOf(window);
    LONG code = -1;
    volatile LONG done = 0;
    std::thread worker([&] {
      // With kAPCNoSourceObject no container is passed, so plus gets the value as its first
      // parameter, unlike the functions that take a container first. The answer is 40 + 2 = 42.
      code = VYNDeliverAPCUInt(host, "plus", 2, kAPCInterpretAnswer | kAPCNoSourceObject, nullptr);
      InterlockedExchange(&done, 1);
    });
    if (loading) {
      // Sleeps instead of pumping, since pumping would let the page finish loading. The loop ends
      // when the call is queued, when the worker is done or after five seconds. The unsigned
      // difference of tick counts stays right when the counter wraps.
      for (DWORD start = GetTickCount(); VYNPendingCallCount() == 0 && !done && GetTickCount() - start < 5000;) Sleep(5);
      EXPECT_EQ(done, 0) << "answered before the page was ready: " << code;
      EXPECT_FALSE(renderer->IsPageReady());
    }
    // Now the page may load. The waiting call runs once the page is ready, and the worker gets the
    // same answer as in the first round.
    EXPECT_TRUE(PumpUntil([&] { return done != 0; }, 10000));
    worker.join();
    EXPECT_EQ(code, 42);
    ClosePage(window);
  }
}

TEST_F(PageHostTest, FrozenUniqueCallsRunOnceWithTheLastArguments) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  ContainerPointer container = ContainerOf(window);
  // The freeze applies to one function name in one container. Calls of tick are held back from
  // here until the matching unfreeze.
  ASSERT_EQ(VYNFreezeAPC("tick", container), 1);
  for (ULONG i = 1; i <= 3; ++i) {
    // Each call reports success although tick has not run. With kAPCUnique the later calls replace
    // the waiting one, so the values 1, 2 and 3 leave a single call that carries 3.
    EXPECT_EQ(VYNDeliverAPCUInt(HostOf(window), "tick", i, kAPCUnique, &container), kAPCCalled);
  }
  // Pumping for 50 ms gives a call that slipped past the freeze the chance to run, so the 0 read
  // next is not just a matter of looking too early.
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 0);
  EXPECT_EQ(VYNUnfreezeAPC("tick", container), 1);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") == 1; }, 5000));
  // The first run has been seen. Further calls left in the queue would raise ticks to 2 or 3 in
  // this time.
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 1);
  EXPECT_EQ(EvaluateNumber(window, "return lastTick"), 3);
  ClosePage(window);
}

TEST_F(PageHostTest, DelayedCallRunsAfterItsDelayAndRepeatsUntilCancelled) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  HWND host = HostOf(window);
  ContainerPointer container = ContainerOf(window);
  VARIANT value;
  MakeVariantULong(&value, 7);
  // The start is read before the call is made, so the measured time cannot come out shorter than
  // the real wait because of the call itself.
  DWORD started = GetTickCount();
  EXPECT_EQ(VYNDeliverAPC(host, "tick", nullptr, &container, &value, nullptr, 0, nullptr, 150, "once"),
            kAPCCalled);
  // The function has not run when the call returns: for a delayed call the success code means that
  // it was accepted, not that it was carried out.
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), 0);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") == 1; }, 5000));
  // The limit lies 50 ms under the delay of 150, which leaves room for the coarse steps in which
  // GetTickCount advances.
  EXPECT_GE(GetTickCount() - started, 100u);
  EXPECT_EQ(EvaluateNumber(window, "return lastTick"), 7);
  // A call that does not repeat removes itself after its run, so nothing is left to cancel under
  // the name once.
  EXPECT_EQ(VYNDelayedCallCount(), 0);

  MakeVariantULong(&value, 9);
  VYNDeliverAPC(host, "tick", nullptr, &container, &value, nullptr, kAPCRepeat, nullptr, 20,
                "again");
  // The first call already left ticks at 1, so reaching 4 takes at least three runs of the
  // repeating call.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return ticks") >= 4; }, 5000));
  EXPECT_EQ(VYNCancelDelayedCall("again"), 1);
  // A run that was already under way when the call was cancelled may still land in these 60 ms.
  // The count is taken after that, and 100 ms, five times the period, must then leave it
  // unchanged.
  PumpUntil([] { return false; }, 60);
  LONG ticks = EvaluateNumber(window, "return ticks");
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(EvaluateNumber(window, "return ticks"), ticks);
  EXPECT_EQ(VYNDelayedCallCount(), 0);
  ClosePage(window);
}

// A delayed call's timer is armed through the timer registry: a handle on
// it (kind 4) reads its delay as its Value, a reset changes it, and a
// cancelled call leaves no record behind.
TEST_F(PageHostTest, ADelayedCallsTimerIsKnownToTheTimerRegistry) {
  HWND window = OpenBasicPage("");
  ASSERT_TRUE(window);
  HWND host = HostOf(window);
  ContainerPointer container = ContainerOf(window);
  VARIANT value;
  MakeVariantULong(&value, 3);
  VARIANT result;
  VariantInit(&result);
  // The delay of ten minutes keeps the call from running during the test. For a delayed call the
  // result variant receives the timer's number instead of a function result.
  ASSERT_EQ(VYNDeliverAPC(host, "tick", nullptr, &container, &value, &result, 0, nullptr, 600000, "registered"),
            kAPCCalled);
  ASSERT_EQ(V_VT(&result), VT_UI4);
  const UINT_PTR timer = V_UI4(&result);
  W32TimerRecord record = {};
  // The timer is looked up without a window, by its number alone. Its record shows the delay given
  // to the call.
  ASSERT_TRUE(GetW32TimerRecord(nullptr, timer, &record));
  EXPECT_EQ(record.interval, 600000u);
  VYNHANDLE handle;
  // The handle is put together by hand from the kind and the timer's number. Reading its Value
  // must give the same 600000 as the registry.
  handle.kind = kVYNHandleKindWindowTimer;
  handle.value = timer;
  VARIANT answer;
  VariantInit(&answer);
  EXPECT_EQ(VYNHandleMemberAnswer(&handle, kVYNHandleMemberValue, DISPATCH_PROPERTYGET, &answer), S_OK);
  ASSERT_EQ(V_VT(&answer), VT_UI4);
  EXPECT_EQ(V_UI4(&answer), 600000u);
  // The reset keeps the timer's number and changes its interval, so the record is read again under
  // the same number.
  EXPECT_EQ(VYNResetDelayedTimer(timer, 500000), 1);
  ASSERT_TRUE(GetW32TimerRecord(nullptr, timer, &record));
  EXPECT_EQ(record.interval, 500000u);
  EXPECT_EQ(VYNCancelDelayedCall("registered"), 1);
  // Cancelling by name also removes the timer's record. The number must then find nothing, or the
  // registry would keep an entry for a timer that is gone.
  EXPECT_FALSE(GetW32TimerRecord(nullptr, timer, &record));
  EXPECT_EQ(VYNDelayedCallCount(), 0);
  ClosePage(window);
}

TEST_F(PageHostTest, ScriptErrorReachesThePagesErrorHandler) {
  // The handler gets its details as one array, with the line at index 0 and the message at index
  // 2. It also counts its calls, so an error reported twice would not go unnoticed.
  folder_.Write("page.htm",
                "<script>\r\n"
                "var errorLine = 0, errorMessage = '', errorCount = 0;\r\n"
                "function VYNOnScriptError(container, values) {\r\n"
                "  var list = new VBArray(values).toArray();\r\n"
                "  errorLine = list[0]; errorMessage = list[2]; errorCount++;\r\n"
                "  return true;\r\n"
                "}\r\n"
                "</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  Evaluate(window, "window.setTimeout('var a = 1;\\nnoSuchFunction();', 1)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return errorCount") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return errorLine"), 2);
  EXPECT_FALSE(EvaluateText(window, "return errorMessage").empty());
  ClosePage(window);
}

TEST_F(PageHostTest, MissingImportRaisesTheImportErrorInTheOwnerPage) {
  folder_.Write("owner.htm",
                "<script>\r\n"
                "var importUrl = '', importCode = 0;\r\n"
                "function VYNOnImportFileError(container, values) {\r\n"
                "  var list = new VBArray(values).toArray();\r\n"
                "  importUrl = list[0]; importCode = list[1];\r\n"
                "  return true;\r\n"
                "}\r\n"
                "</script>\r\n");
  // A second script follows the missing one. Its variable shows that the failed import did not
  // stop the rest of the page.
  folder_.Write("child.htm", "<script src=\"missing.js\"></script><script>var after = 1;</script>\r\n");
  HWND owner = OpenPage(folder_.Url("owner.htm"));
  ASSERT_TRUE(WaitPageReady(owner));
  // The third argument makes the first window's container the owner of this one, and it is the
  // owner's handler that hears of the missing file.
  HWND child = OpenPage(folder_.Url("child.htm"), WB_ALLOWSVYN, ContainerOf(owner));
  ASSERT_TRUE(WaitPageReady(child));
  EXPECT_EQ(EvaluateNumber(child, "return after"), 1);
  // The error may reach the owner after the child is ready, so the owner's variable is polled.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(owner, "return importCode") != 0; }, 5000));
  // The code reaches the script as the positive number 2147483664, which is 80000010 in base 16.
  // Passed as a signed number it would print with a minus sign and other digits.
  EXPECT_EQ(EvaluateText(owner, "return importCode.toString(16)"), L"80000010");
  EXPECT_NE(EvaluateText(owner, "return importUrl").find(L"missing.js"), std::wstring::npos);
  ClosePage(child);
  ClosePage(owner);
}

// An import a page misses while it loads is heard by its owner page: the
// loading page is not called (its own handler hears nothing).
TEST_F(PageHostTest, AnImportMissedWhileAPageLoadsIsHeardByItsOwner) {
  // The owner only counts what it hears. The page opened below has a handler as well, so the test
  // can tell which of the two was called.
  folder_.Write("owner.htm",
                "<script>var ownerHeard = 0;\r\n"
                "function VYNOnImportFileError(container, values) { ownerHeard++; return true; }</script>\r\n");
  // The last script copies importCode directly after the missing file was tried. seenWhileLoading
  // therefore shows whether the page's own handler ran during loading, and importCode itself
  // whether it ran later.
  folder_.Write("page.htm",
                "<script>\r\n"
                "var importCode = 0, importUrl = '';\r\n"
                "function VYNOnImportFileError(container, values) {\r\n"
                "  var list = new VBArray(values).toArray();\r\n"
                "  importUrl = list[0]; importCode = list[1];\r\n"
                "  return true;\r\n"
                "}\r\n"
                "</script>\r\n"
                "<script src=\"missing.js\"></script>\r\n"
                "<script>var seenWhileLoading = importCode;</script>\r\n");
  HWND owner = OpenPage(folder_.Url("owner.htm"));
  ASSERT_TRUE(WaitPageReady(owner));
  HWND window = OpenPage(folder_.Url("page.htm"), WB_ALLOWSVYN, ContainerOf(owner));
  ASSERT_TRUE(WaitPageReady(window));
  // The owner has heard the error once by now, so the two zeros read from the loading page
  // afterwards are not just a sign of looking too early.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(owner, "return ownerHeard") == 1; }, 5000));
  EXPECT_EQ(EvaluateNumber(window, "return seenWhileLoading"), 0);
  EXPECT_EQ(EvaluateNumber(window, "return importCode"), 0);
  ClosePage(window);
  ClosePage(owner);
}

TEST_F(PageHostTest, PageWithoutTheObjectModelSeesOnlyTheVersion) {
  folder_.Write("page.htm", "<script>var hasExternal = window.external ? 1 : 0;</script>\r\n");
  // The flags leave out WB_ALLOWSVYN. The page notes during loading whether window.external holds
  // anything, and must find nothing.
  HWND window = OpenPage(folder_.Url("page.htm"), 0);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateNumber(window, "return hasExternal"), 0);
  ClosePage(window);
}

TEST_F(PageHostTest, ScriptClassesWorkFromPageScript) {
  // Every class is made inside a try of its own, so one that fails does not hide the others.
  folder_.Write("page.htm",
                "<script>\r\n"
                "var made = 0, failed = '';\r\n"
                "var names = ['VYNList', 'VYNBinary', 'VYNGlobal', 'VYNSQLite', "
                "'VYNHTTP'];\r\n"
                "for (var i = 0; i < names.length; i++) {\r\n"
                "  try { var o = eval('new ' + names[i] + '()'); if (o) made++; } catch (e) { failed += names[i] + ' '; }\r\n"
                "}\r\n"
                "</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  // This is checked before the count because its text names the classes that could not be made,
  // while the count would just be smaller than five.
  EXPECT_EQ(EvaluateText(window, "return failed"), L"");
  EXPECT_EQ(EvaluateNumber(window, "return made"), 5);
  ClosePage(window);
}

// The page's view of the window: the client area's origin and size.
std::wstring ClientOrigin(HWND window) {
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  return std::to_wstring(origin.x) + L"," + std::to_wstring(origin.y);
}
// GetClientRect sets left and top to zero, so right and bottom are already the width and height.
std::wstring ClientSize(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return std::to_wstring(client.right) + L"," + std::to_wstring(client.bottom);
}

// The page keeps the latest position and size as comma-separated text, which can be compared
// directly with ClientOrigin and ClientSize. Of the size values only the first two are used.
const char kMovePage[] =
    "<script>\r\n"
    "var moved = '', sized = '';\r\n"
    "function VYNOnWindowMoved(container, values) { moved = new VBArray(values).toArray().join(','); }\r\n"
    "function VYNOnWindowSized(container, values) {\r\n"
    "  var list = new VBArray(values).toArray(); sized = list[0] + ',' + list[1];\r\n"
    "}\r\n"
    "</script>\r\n";

TEST_F(PageHostTest, MovingAndSizingTheWindowReachesThePage) {
  folder_.Write("move.htm", kMovePage);
  HWND window = OpenPage(folder_.Url("move.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(WaitPageReady(window));
  // The first call moves and keeps the size, the second sizes and keeps the position, so the zeros
  // in the unused arguments have no effect. Both notices can then be told apart.
  SetWindowPos(window, nullptr, 210, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(window, nullptr, 0, 0, 330, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The expected text is worked out anew in each round from the window itself, so the test needs
  // no knowledge of the frame's measurements.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return moved") == ClientOrigin(window); }, 5000))
      << EvaluateText(window, "return moved").size();
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return sized") == ClientSize(window); }, 5000));
  ClosePage(window);
}

TEST_F(PageHostTest, ActivationAndFocusReachThePageAndTheFocusGoesToItsView) {
  folder_.Write("focus.htm",
                "<script>var activated = 0, deactivated = 0, focused = 0;\r\n"
                "function VYNOnActivateWindow(container) { activated++; }\r\n"
                "function VYNOnDeactivateWindow(container) { deactivated++; }\r\n"
                "function VYNOnWindowFocus(container) { focused++; }</script>\r\n");
  // Two windows show the same document but have separate script variables. Activating one after
  // the other produces the activation and deactivation to count.
  HWND first = OpenPage(folder_.Url("focus.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  HWND second = OpenPage(folder_.Url("focus.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(WaitPageReady(first));
  ASSERT_TRUE(WaitPageReady(second));
  SetActiveWindow(first);
  SetFocus(first);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(first, "return activated") >= 1; }, 3000));
  EXPECT_GE(EvaluateNumber(first, "return focused"), 1);
  // The focus was given to the outer window, yet the view inside it must end up with it, as that
  // is the window in which the page takes its keys.
  EXPECT_EQ(GetFocus(), FindIEServerWindow(first));
  // Activating the second window takes the activation from the first, whose page must then hear of
  // it.
  SetActiveWindow(second);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(first, "return deactivated") >= 1; }, 3000));
  ClosePage(second);
  ClosePage(first);
}

// While the page has turned user input off, the window takes no focus and
// the page hears of none; once on again the focus goes to the page's view.
// Activation restores a minimised owner and tells the page.
TEST_F(PageHostTest, FocusWaitsForUserInputAndActivationRestoresAMinimisedOwner) {
  folder_.Write("focus.htm",
                "<script>var activated = 0, focused = 0;\r\n"
                "function VYNOnActivateWindow(container) { activated++; }\r\n"
                "function VYNOnWindowFocus(container) { focused++; }</script>\r\n");
  HWND owner = OpenPage(folder_.Url("focus.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  HWND window = OpenPage(folder_.Url("focus.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(WaitPageReady(owner));
  ASSERT_TRUE(WaitPageReady(window));
  SetActiveWindow(window);
  SetFocus(window);
  ASSERT_EQ(GetFocus(), FindIEServerWindow(window));
  // The display's own focus and activation news of these changes may come
  // later than the changes (a busy X server) and move the focus again: it
  // is let in until none has come for 300 ms.
  PumpUntil([&] { return EvaluateNumber(window, "return focused") >= 1; }, 3000);
  // Both counters are read as one text, for example 1 1, so a change in either is seen with a
  // single comparison.
  std::wstring counts = EvaluateText(window, "return focused + ' ' + activated");
  for (DWORD quiet = GetTickCount(); GetTickCount() - quiet < 300;) {
    PumpUntil([] { return false; }, 50);
    const std::wstring now = EvaluateText(window, "return focused + ' ' + activated");
    // A change starts the 300 ms again. The comma joins both assignments under the one condition.
    if (now != counts) counts = now, quiet = GetTickCount();
  }
  // The window stays active; nothing has the focus (taken away again when
  // the display's late news gives it back, until it stays away for 300 ms).
  SetFocus(nullptr);
  // The quiet time starts anew whenever the focus comes back, but the whole wait is limited to
  // five seconds. The assertion after it decides whether the focus really stayed away.
  for (DWORD start = GetTickCount(), quiet = start; GetTickCount() - start < 5000;) {
    PumpUntil([] { return false; }, 50);
    if (GetFocus()) {
      SetFocus(nullptr);
      quiet = GetTickCount();
    } else if (GetTickCount() - quiet >= 300) {
      break;
    }
  }
  ASSERT_EQ(GetFocus(), nullptr);
  // Both counters go back to zero once the display is quiet, so the checks below count only what
  // the test causes itself.
  Evaluate(window, "focused = 0, activated = 0");

  SetPropA(HostOf(window), kPropDisableUserInput, reinterpret_cast<HANDLE>(1));
  // Sending WM_SETFOCUS straight to the window runs its handler without changing the focus itself.
  // What GetFocus says afterwards is therefore the handler's doing. The answer is 0 while input is
  // off and 1 after the property is removed.
  EXPECT_EQ(SendMessageA(window, WM_SETFOCUS, 0, 0), 0);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(EvaluateNumber(window, "return focused"), 0);
  RemovePropA(HostOf(window), kPropDisableUserInput);
  EXPECT_EQ(SendMessageA(window, WM_SETFOCUS, 0, 0), 1);
  EXPECT_EQ(GetFocus(), FindIEServerWindow(window));
  // The page hears it. (When the display took the window's activation away
  // meanwhile, giving the view the focus activates the window again, which
  // gives it the focus once more: the page then hears that too.)
  EXPECT_GE(EvaluateNumber(window, "return focused"), 1);

  // For a top-level window this call sets the owner. It is done after the focus checks, so the
  // owner plays no part in them.
  SetWindowLongPtrA(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  ShowWindow(owner, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(owner));
  // The message is sent directly, so the handler has run when it returns. The owner's restored
  // state and the page's count are polled together.
  EXPECT_EQ(SendMessageA(window, WM_ACTIVATE, WA_CLICKACTIVE, 0), 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(owner) && EvaluateNumber(window, "return activated") >= 1; }, 3000));
  ClosePage(window);
  ClosePage(owner);
}

TEST_F(PageHostTest, XdotoolMovesAndSizesReachThePage) {
  folder_.Write("move.htm", kMovePage);
  char title[64];
  // The process number makes the title unique, and the command anchors it at both ends, so the
  // tool does not pick up the window of another run.
  snprintf(title, sizeof(title), "Moving page %lu", GetCurrentProcessId());
  HWND window = OpenPage(folder_.Url("move.htm"), WB_ALLOWSVYN | WB_VISIBLE, ContainerPointer(), title);
  ASSERT_TRUE(WaitPageReady(window));
  std::string output;
  // The braces let one redirection cover every command in the group, so error messages and the
  // tool's return code end up in output and can be shown when the test is skipped.
  std::string command = std::string("{ xdotool search --name '^") + title +
                        "$' windowmove --sync 250 260 windowsize --sync 320 240; echo rc=$?; } 2>&1";
  // The tool waits for the X server while this thread keeps serving its windows.
  volatile bool done = false;
  std::thread tool([&] {
    host_tools::RunHostShell(command, &output);
    done = true;
  });
  // The tool waits for the move to take effect, which needs the window to answer. Running it on
  // this thread would stop the pump and leave both waiting.
  PumpUntil([&] { return done; }, 20000);
  tool.join();
  PumpUntil([] { return false; }, 100);
  RECT box = {};
  GetWindowRect(window, &box);
  // A window that did not move means that the display ignores such requests, and the test is
  // skipped. The page is closed first, because the skip leaves the function at once.
  if (box.left != 250 || box.top != 260) {
    ClosePage(window);
    // Wine follows outside moves only for windows a window manager manages;
    // the test display runs none.
    GTEST_SKIP() << "the display does not pass outside moves on (" << output << ")";
  }
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return moved") == ClientOrigin(window); }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return sized") == ClientSize(window); }, 5000));
  ClosePage(window);
}

TEST_F(PageHostTest, ObjectIdentifiersCarryObjectsAndOneShotIdsWorkOnce) {
  // The answers are arrays that start with a code, 0 for success, followed by the value. The page
  // takes thing to an identifier and back, makes a second identifier for one use by passing true,
  // and tries that one twice.
  folder_.Write("ids.htm",
                "<script>\r\n"
                "function list(value) { return new VBArray(value).toArray(); }\r\n"
                "var thing = { name: 'thing' };\r\n"
                "var id = list(window.external.VYNObjectToId(thing))[1];\r\n"
                "var back = list(window.external.VYNIdToObject(id));\r\n"
                "var sameName = back[0] == 0 && back[1].name == 'thing';\r\n"
                "var once = list(window.external.VYNObjectToId(thing, true))[1];\r\n"
                "var first = list(window.external.VYNIdToObject(once))[0];\r\n"
                "var second = list(window.external.VYNIdToObject(once)).join(',');\r\n"
                "var notObject = list(window.external.VYNObjectToId(5)).join(',');\r\n"
                "var closed = window.external.VYNCloseId(id), closedAgain = window.external.VYNCloseId(id);\r\n"
                "var kinds = [window.external.VYNGetObjectType(5), window.external.VYNGetObjectType(window.external),\r\n"
                "  window.external.VYNGetObjectType(document.createElement('div')),\r\n"
                "  window.external.VYNGetObjectType({ tagName: 'DIV' })];\r\n"
                "var constructed = 'no'; try { new window.external(); constructed = 'yes'; } catch (e) {}\r\n"
                "var unknown = 'answered'; try { window.external.VYNNoSuchMember(); } catch (e) { unknown = 'refused'; }\r\n"
                "var counted = 'answered'; try { window.external.VYNGetVersion(1); } catch (e) { counted = 'refused'; }\r\n"
                "</script>\r\n");
  // The count is taken before the page opens, so the comparison at the end covers every identifier
  // the page made.
  LONG idsBefore = VYNLiveIds();
  HWND window = OpenPage(folder_.Url("ids.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return String(sameName)"), L"true");
  EXPECT_EQ(EvaluateNumber(window, "return first"), 0);
  // The first use consumed the one-shot identifier. The second gets the code 2 alone, with no
  // object after it.
  EXPECT_EQ(EvaluateText(window, "return second"), L"2");
  EXPECT_EQ(EvaluateText(window, "return notObject"), L"2");
  // Closing works once. The second attempt finds no such identifier and answers 2.
  EXPECT_EQ(EvaluateText(window, "return closed + ',' + closedAgain"), L"0,2");
  EXPECT_EQ(EvaluateText(window, "return kinds.join(',')"), L"UNKNOWN,VYN,DHTML,UNKNOWN")
      << "an object with a tagName alone is no element";
  EXPECT_EQ(EvaluateText(window, "return constructed"), L"no");
  EXPECT_EQ(EvaluateText(window, "return unknown"), L"refused");
  EXPECT_EQ(EvaluateText(window, "return counted"), L"refused");
  // One identifier was closed by the page and the other used up, so the count is back at its start
  // even before the window closes.
  EXPECT_EQ(VYNLiveIds(), idsBefore);
  ClosePage(window);
}

TEST_F(PageHostTest, IncludedScriptsRunAtOnce) {
  folder_.Write("included.js", "var fromFile = 'file';\r\n");
  // The first include passes script text and the second a file name. The third script goes in
  // through the document as a new element. They assign different variables, so each can be checked
  // by itself.
  folder_.Write("page.htm",
                "<script>\r\n"
                "var fromText = '';\r\n"
                "var first = window.external.VYNInclude(\"fromText = 'text';\", '', false, document.body);\r\n"
                "var second = window.external.VYNInclude('', 'included.js', false, document.body);\r\n"
                "var script = document.createElement('script');\r\n"
                "script.text = 'var fromElement = 3;';\r\n"
                "document.body.appendChild(script);\r\n"
                "</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  // Both includes report 0 for success. Their variables are checked separately below, as the code
  // alone does not show that the script ran.
  EXPECT_EQ(EvaluateText(window, "return first + ',' + second"), L"0,0");
  EXPECT_EQ(EvaluateText(window, "return fromText + ',' + fromFile + ',' + fromElement"), L"text,file,3");
  EXPECT_EQ(EvaluateText(window, "return document.body.tagName"), L"BODY");
  ClosePage(window);
}

TEST_F(PageHostTest, ClosingPagesLeavesNoEngineObjects) {
  // Three counts are taken before the first page: engine objects, script objects and call records.
  // The test compares with them instead of with zero, since earlier tests may have left something
  // alive.
  LONG before = StandInLiveObjects();
  LONG scriptObjects = DispatchExLiveObjects();
  LONG records = VYNIILiveRecords();
  folder_.Write("page.htm", kBasicPage);
  folder_.Write("helper.js", "");
  // Three rounds make a leak stand out: an object left behind by each page would raise the count
  // by 3.
  for (int i = 0; i < 3; ++i) {
    HWND window = OpenPage(folder_.Url("page.htm"));
    ASSERT_TRUE(WaitPageReady(window));
    ClosePage(window);
  }
  // The last references may be released by messages handled after the close, so the counts are
  // polled for up to three seconds instead of read once.
  EXPECT_TRUE(PumpUntil([&] { return StandInLiveObjects() == before; }, 3000)) << StandInLiveObjects();
  EXPECT_TRUE(PumpUntil([&] { return DispatchExLiveObjects() == scriptObjects; }, 3000))
      << DispatchExLiveObjects() - scriptObjects << " script objects left";
  EXPECT_TRUE(PumpUntil([&] { return VYNIILiveRecords() == records; }, 3000)) << VYNIILiveRecords() - records;
}

}  // namespace

namespace {

// An object standing for a page (as container and thread objects do): its
// callback forwards the page's own members.
HRESULT ForwardingCallback(CVYNDispatchEx* object, DISPID member, LCID, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO*, IServiceProvider*) {
  // Member 0 without parameters is a notice to the object, not a call from a script. It is
  // answered here because there is no page member to forward it to.
  if (member == 0 && !params) return S_OK;
  return VYNForwardPageMember(object, member, flags, params, result);
}

TEST_F(PageHostTest, RegisteredPageMembersAreForwardedFromAnyThread) {
  folder_.Write("page.htm", "<script>function twice(value) { return value * 2; }</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"PageObject", HostOf(window), MemberListResolver,
                                                  ForwardingCallback, kDispNamed);
  // Arguments in DISPPARAMS stand in reverse order. The call is RegisterInterface('twice', true):
  // the name, as first argument, is in args[1] and the flag in args[0].
  VARIANT args[2];
  MakeVariantBool(&args[0], 1);
  MakeVariantWideString(L"twice", &args[1]);
  DISPPARAMS registration = {args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(object->InvokeEx(kRegisterInterfaceMember, 0, DISPATCH_METHOD, &registration, &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(V_I4(&result), 0);
  // The string made for the name belongs to the test and is cleared here. The Boolean in args[0]
  // holds nothing to free.
  VariantClear(&args[1]);
  BSTR name = SysAllocString(L"twice");
  DISPID member = DISPID_UNKNOWN;
  // The registration gave the name a member number from the range kept for page members. The calls
  // below use that number, which the callback forwards to the page.
  ASSERT_EQ(object->GetDispID(name, fdexNameCaseSensitive, &member), S_OK);
  SysFreeString(name);
  EXPECT_GE(member, kPageMemberBase);
  // Calls twice through the object and gives -1 when the call fails, a value that no expected
  // answer here has. The same code serves the page's thread and the worker.
  auto call = [&](LONG value) {
    VARIANT argument, answer;
    MakeVariantLong(&argument, value);
    VariantInit(&answer);
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    HRESULT hr = object->InvokeEx(member, 0, DISPATCH_METHOD, &params, &answer, nullptr, nullptr);
    LONG number = SUCCEEDED(hr) ? VariantToInt(&answer) : -1;
    VariantClear(&answer);
    return number;
  };
  EXPECT_EQ(call(21), 42);  // on the page's thread
  volatile bool done = false;
  LONG fromWorker = 0;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    fromWorker = call(50);
    CoUninitialize();
    done = true;
  });
  // The worker's call is carried out on this thread, so the pump comes before the join. The page
  // doubles 50 to 100.
  PumpUntil([&] { return done; });
  worker.join();
  EXPECT_EQ(fromWorker, 100);
  object->Release();
  ClosePage(window);
}

// The host of a top-level window that failed to navigate erases to the
// error fill, as a nested container's host does.
TEST_F(PageHostTest, ATopLevelHostWhoseNavigationFailedErasesToTheErrorFill) {
  folder_.Write("page.htm", "<script>var here = 1;</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  HWND host = HostOf(window);
  ASSERT_TRUE(host);
  // The canvas starts opaque black, so a coloured pixel can only come from the erase below.
  SkinCanvas canvas(8, 8, 0xFF000000);
  // The property is set by hand on a page that loaded well. This tests the erasing alone, without
  // the need for a real failure.
  SetPropA(host, "VYNCNAVIGATIONERROR", reinterpret_cast<HANDLE>(1));
  // The answer 1 tells Windows that the background has been erased and needs no further fill.
  EXPECT_EQ(SendMessageA(host, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
  EXPECT_EQ(canvas.Rgb(0, 0), 0x0000FFu) << std::hex << canvas.Rgb(0, 0);  // COLORREF 0x00FF0000 is blue
  RemovePropA(host, "VYNCNAVIGATIONERROR");
  ClosePage(window);
}

// A call forwarded to an object that is gone fails as a member that throws
// does: DISP_E_EXCEPTION, with the caller's exception information filled,
// on the page's thread and from another one.
TEST_F(PageHostTest, AForwardedCallToAnObjectThatIsGoneAnswersWithExceptionInformation) {
  folder_.Write("page.htm", "<script>var here = 1;</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  // Builds the request afresh for each call, so the same case can be tried with and without
  // exception information and from both threads. DISPID_VALUE asks for the object itself to be
  // called.
  auto call = [&](EXCEPINFO* exception) {
    PageObjectCall request;
    request.window = HostOf(window);
    request.cookie = 0x7FFFFF00;  // names no registered object
    request.member = DISPID_VALUE;
    request.flags = DISPATCH_METHOD;
    request.exception = exception;
    return VYNCallOnPageThread(request);
  };
  EXCEPINFO here = {};
  EXPECT_EQ(call(&here), DISP_E_EXCEPTION);
  // This has to stop the test when it fails, because the next line builds a string from the
  // pointer and cannot do so from null.
  ASSERT_NE(here.bstrDescription, nullptr);
  EXPECT_NE(std::wstring(here.bstrDescription).find(L"no longer there"), std::wstring::npos);
  // The texts in an EXCEPINFO belong to the caller, who frees them. SysFreeString accepts null, so
  // a missing source needs no check.
  SysFreeString(here.bstrSource);
  SysFreeString(here.bstrDescription);
  EXPECT_EQ(call(nullptr), DISP_E_EXCEPTION) << "without exception information too";
  EXCEPINFO there = {};
  // Starts as success, so the comparison below fails if the worker did not make its call.
  HRESULT fromWorker = S_OK;
  volatile bool done = false;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    fromWorker = call(&there);
    CoUninitialize();
    done = true;
  });
  PumpUntil([&] { return done; });
  worker.join();
  EXPECT_EQ(fromWorker, DISP_E_EXCEPTION);
  EXPECT_NE(there.bstrDescription, nullptr);
  // The return value says that exception information is available, while scode holds the actual
  // reason: the member was not found.
  EXPECT_EQ(there.scode, DISP_E_MEMBERNOTFOUND);
  SysFreeString(there.bstrSource);
  SysFreeString(there.bstrDescription);
  ClosePage(window);
}

}  // namespace

namespace {

// An area of the VYNCC object installed as a row of the area table, as the
// areas of other subsystems are.
HRESULT GreetingArea(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  constexpr DISPID kGreet = 70001;
  // A call with nothing in any argument is a notice. In the register state the area adds its
  // member to the object's list, and other notices are simply accepted. A test of the member alone
  // would not do, since DISPID_VALUE is 0 as well.
  if (member == 0 && locale == 0 && flags == 0 && !params && !result && !exception && !caller) {
    if (object->CallState() == kCallStateRegister) {
      DispatchExRegisterMember(kGreet, L"VYNGreet", kMemberMethod, object->Members(), object->Flags(),
                               reinterpret_cast<void*>(1));
    }
    return S_OK;
  }
  // Other numbers, and attempts to read the member as a property, are refused.
  if (member != kGreet || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // The caller may pass no result when it does not want the answer, so the pointer is tested
  // before it is written.
  if (result) MakeVariantWideString(L"hello", result);
  return S_OK;
}

TEST_F(PageHostTest, AnAreaInstalledInTheTableAnswersThePage) {
  // The table is shared by all pages of the process. The former callback is kept and put back
  // after the page has closed.
  DispatchExCallback previous = GetVYNCCAreaCallback(kVYNCCAreaWindows);
  // The area must be in place before the page opens, because the page calls VYNGreet while it
  // loads.
  ASSERT_TRUE(SetVYNCCAreaCallback(kVYNCCAreaWindows, GreetingArea));
  folder_.Write("page.htm", "<script>var greeting = window.external.VYNGreet();</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return greeting"), L"hello");
  ClosePage(window);
  SetVYNCCAreaCallback(kVYNCCAreaWindows, previous);
  // Valid rows end one below kVYNCCAreaCount, so this index is the first that must be refused.
  EXPECT_FALSE(SetVYNCCAreaCallback(kVYNCCAreaCount, GreetingArea));
}

TEST_F(PageHostTest, WindowCloseAsksThePageAndClosesTheWindow) {
  folder_.Write("page.htm",
                "<script>var asked = 0;\r\n"
                "function VYNOnWBClose(container, values) { asked++; return true; }</script>\r\n");
  HWND window = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  Evaluate(window, "window.close()");
  // The count is already 1 when the script call returns, so the page is asked during window.close
  // and not by a later message. The handler's true lets the close go on.
  EXPECT_EQ(EvaluateNumber(window, "return asked"), 1);
  // The window goes away while messages are pumped. The test does not call ClosePage because the
  // page has closed its window itself.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

}  // namespace

namespace {

TEST_F(PageHostTest, ObjectScopesRunTheirObjectOnItsPagesThread) {
  // The scope wraps a plain object with a counter and a method. The page also tries two uses that
  // must throw: constructing the scope itself and passing a third argument to VYNCCObjectScope.
  folder_.Write("scope.htm",
                "<script>\r\n"
                "var shared = { count: 0, add: function (n) { this.count += n; return this.count; } };\r\n"
                "var scope = new VYNCCObjectScope(shared, 'public');\r\n"
                "var heard = 0;\r\n"
                "var listener = scope.AddEventListener('changed', function (value) { heard = value; });\r\n"
                "var failed = ''; try { new scope(); failed = 'no'; } catch (e) { failed = 'yes'; }\r\n"
                "var counted = ''; try { new VYNCCObjectScope(shared, 'public', 3); } catch (e) { counted = 'refused'; }\r\n"
                "</script>\r\n" +
                    std::string(kBaseBehaviourElement));
  HWND window = OpenPage(folder_.Url("scope.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return failed + ',' + counted"), L"yes,refused");
  // The method runs with the wrapped object as its this, so the counter goes from 0 to 2. The
  // worker's call builds on that value.
  EXPECT_EQ(EvaluateNumber(window, "return scope.add(2)"), 2);
  VARIANT scope = Evaluate(window, "return scope");
  ASSERT_EQ(V_VT(&scope), VT_DISPATCH);
  IDispatch* object = V_DISPATCH(&scope);
  VARIANT external = Evaluate(window, "return window.external");
  ASSERT_EQ(V_VT(&external), VT_DISPATCH);
  // Stands for the calling page. It is handed to InvokeEx as the service provider, which is how
  // the scope learns for which page a call is made.
  CallingPageServices callingPage(V_DISPATCH(&external));
  LONG fromWorker = 0;
  HRESULT withoutPage = S_OK;
  volatile bool done = false;
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    LPOLESTR name = const_cast<LPOLESTR>(L"add");
    DISPID add = DISPID_UNKNOWN;
    ComPointer<IDispatchEx> scoped;
    // The number of the member is looked up through IDispatch, but the call for the page needs
    // IDispatchEx: Invoke has no parameter for the caller, InvokeEx does.
    if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &add)) &&
        SUCCEEDED(object->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(scoped.ReleaseAndGetAddress())))) {
      VARIANT argument, answer;
      MakeVariantLong(&argument, 5);
      VariantInit(&answer);
      DISPPARAMS params = {&argument, nullptr, 1, 0};
      // Native code of this thread calls for no page: refused.
      withoutPage = object->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &params, &answer, nullptr, nullptr);
      // The page's call, made on this thread, runs on the page's.
      if (SUCCEEDED(scoped->InvokeEx(add, 0, DISPATCH_METHOD, &params, &answer, nullptr, &callingPage))) {
        fromWorker = VariantToInt(&answer);
      }
      VariantClear(&answer);
    }
    CoUninitialize();
    done = true;
  });
  // The page's call made by the worker runs on this thread, so the thread has to pump until the
  // worker is done.
  PumpUntil([&] { return done; });
  worker.join();
  // The refused call must not have run. The counter went from 2 to 7 with the one accepted call;
  // 12 would mean that both had added their 5.
  EXPECT_EQ(withoutPage, DISP_E_EXCEPTION);
  EXPECT_EQ(fromWorker, 7);
  EXPECT_EQ(EvaluateNumber(window, "return shared.count"), 7);
  VariantClear(&external);
  Evaluate(window, "scope.FireEvent('changed', 42)");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return heard") == 42; }, 3000));
  EXPECT_EQ(EvaluateNumber(window, "return scope.RemoveEventListener(listener)"), 0);
  // The listener was removed by the call before, so a second removal finds none and answers 104
  // instead of 0.
  EXPECT_EQ(EvaluateNumber(window, "return scope.RemoveEventListener(listener)"), 104);
  // The variant holds a reference to the scope, which is given back before its page closes.
  VariantClear(&scope);
  ClosePage(window);
}

TEST(ScopeAccessTest, AccessWordsGiveTheirFlags) {
  // Words can be separated by blanks or, as in the next check, by commas. Each word adds its own
  // flag, and the r next to public gives the read-only flag of the public access.
  EXPECT_EQ(ScopeAccessFlags(L"public r prototype notify"),
            kScopePublic | kScopePublicReadOnly | kScopePrototype | kScopeNotify);
  EXPECT_EQ(ScopeAccessFlags(L"private,exclusive"), kScopePrivate | kScopeExclusive);
  EXPECT_EQ(ScopeAccessFlags(L"PUBLIC"), 0u);  // the words are matched with their case
  EXPECT_EQ(ScopeAccessFlags(nullptr), 0u);
}

}  // namespace

namespace {

TEST_F(PageHostTest, APackagedPageRunsFromTheVirtualFileSystem) {
  // The root path has to be set up before the entry names are built from it below. Pages and
  // entries share this prefix.
  InitVFSRootPath(VFSRootPath);
  const std::string root = std::string(VFSRootPath) + "\\pages\\";
  const std::string page =
      "<script>var version = new VBArray(window.external.VYNGetVersion()).toArray().join('.');</script>\r\n"
      "<script src=\"packaged.js\"></script>\r\n";
  const std::string script = "var fromPackage = version.length;\r\n";
  // The sizes passed are the lengths of the texts without a closing zero, so the entries hold
  // exactly the bytes of the files.
  VFSAddEntry((root + "index.htm").c_str(), page.data(), static_cast<DWORD>(page.size()));
  VFSAddEntry((root + "packaged.js").c_str(), script.data(), static_cast<DWORD>(script.size()));
  // The address is the entry's full name behind vyn:. The page names its script without a folder,
  // so finding packaged.js shows that relative names are resolved inside the package.
  HWND window = OpenPage("vyn:" + root + "index.htm");
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return version"), L"0.3.1.707.2.1.0");
  // The version text has nine digits and six dots, which makes 15 characters. The script from the
  // package could read it because the page's first script had already run.
  EXPECT_EQ(EvaluateNumber(window, "return fromPackage"), 15);
  ClosePage(window);
  // The table is shared by the process, so the entries are removed after the page that used them
  // has closed.
  VFSClearTable();
}

}  // namespace

namespace {

TEST_F(PageHostTest, ScopeListenersRunInThePageThatAddedThem) {
  // The owner page makes the scope and an identifier for it. The identifier is a plain number, so
  // the test can carry it to the other page as text.
  folder_.Write("owner.htm",
                "<script>var scope = new VYNCCObjectScope({ value: 1 }, 'public');\r\n"
                "var id = new VBArray(window.external.VYNObjectToId(scope)).toArray()[1];</script>\r\n" +
                    std::string(kBaseBehaviourElement));
  // The second page turns the identifier back into the scope and adds a listener to it. The
  // function belongs to this page, although the scope was made in the other.
  folder_.Write("listener.htm",
                "<script>var heard = 0, scope = null;\r\n"
                "function listen(id) {\r\n"
                "  scope = new VBArray(window.external.VYNIdToObject(id)).toArray()[1];\r\n"
                "  scope.AddEventListener('ping', function (value) { heard = value; });\r\n"
                "}</script>\r\n");
  const LONG liveIds = VYNLiveIds();
  HWND owner = OpenPage(folder_.Url("owner.htm"));
  HWND listener = OpenPage(folder_.Url("listener.htm"));
  ASSERT_TRUE(WaitPageReady(owner));
  ASSERT_TRUE(WaitPageReady(listener));
  LONG id = EvaluateNumber(owner, "return id");
  Evaluate(listener, "listen(" + std::to_string(id) + ")");
  Evaluate(owner, "scope.FireEvent('ping', 9)");
  // The event is fired in the owner page, but the value 9 is read from the listening page. The
  // poll leaves time for the listener to be called.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(listener, "return heard") == 9; }, 3000));
  // An identifier lives until its page closes it, as a handle does.
  Evaluate(owner, "window.external.VYNCloseId(id)");
  EXPECT_EQ(VYNLiveIds(), liveIds);
  ClosePage(listener);
  ClosePage(owner);
}

}  // namespace

namespace {

TEST_F(PageHostTest, ElementEventsAndPageGlobalsFromNativeCode) {
  // The handler reads the attribute detail from the event and stores its own answer in
  // VYNReturnValue. These are the two ways in which native code and handler exchange values.
  folder_.Write("events.htm",
                "<script>var seen = '';\r\n"
                "var button = document.createElement('button');\r\n"
                "button.onclick = function () { seen = window.event.getAttribute('detail');\r\n"
                "  window.event.setAttribute('VYNReturnValue', seen + '!'); };\r\n"
                "</script>\r\n");
  HWND window = OpenPage(folder_.Url("events.htm"));
  ASSERT_TRUE(WaitPageReady(window));
  ContainerPointer container = ContainerOf(window);
  ComPointer<IDispatch> document(VYNGetWindowDocument(window));
  ASSERT_TRUE(document);
  CVYNRenderer* renderer = ContainerRenderer(container);
  ComPointer<IDispatchEx> page(renderer->PageWindow());
  ASSERT_TRUE(page);
  VARIANT button;
  // Fetches the page's button by the name of its global variable. The variant holds a reference to
  // the element until it is cleared below.
  ASSERT_TRUE(ScriptGetGlobal(page.Get(), L"button", &button));
  VARIANT detail, result;
  MakeVariantString("hello", &detail);
  VariantInit(&result);
  // The event is named without the leading on. The attribute's name and value follow, and what the
  // handler stored comes back in result.
  EXPECT_TRUE(VYNFireElementEvent(V_DISPATCH(&button), "click", "detail", &detail, &result));
  EXPECT_EQ(V_VT(&detail), VT_EMPTY);  // consumed
  EXPECT_EQ(EvaluateText(window, "return seen"), L"hello");
  // The type is asserted first, because the string inside the variant may be read only when it
  // really holds one.
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&result), L"hello!");
  VariantClear(&result);
  VariantClear(&button);
  VARIANT number;
  MakeVariantLong(&number, 31);
  // The other direction: native code creates a global in the page, and the page's script can then
  // read it by name.
  EXPECT_TRUE(ScriptSetGlobal(L"fromNative", page.Get(), &number));
  EXPECT_EQ(EvaluateNumber(window, "return fromNative"), 31);
  // Only the creation is checked: the container can be given to script as an object.
  ComPointer<IDispatch> containerObject(VYNCreateIBCObject(container));
  EXPECT_TRUE(containerObject);
  ClosePage(window);
}

}  // namespace
