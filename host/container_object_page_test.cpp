// The container object as pages use it: access tokens that let one page
// through another page's private object scope, the settings a page keeps on
// its container, the document's properties and the shared VYNGlobal.
#include "host/container_object.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/page_host_test_support.h"
#include "runtime/scoped_handle.h"
#include "script/area_containers.h"
#include "script/area_system_families.h"
#include "script/class_thread.h"
#include "script/vyncc_object.h"
#include "testing/resource_growth.h"

namespace {

const char kCommon[] =
    "var ext = window.external;\r\n"
    "function list(v) { return new VBArray(v).toArray(); }\r\n"
    "function own() { return list(ext.VYNGetContainer())[1]; }\r\n"
    "function attempt(f) { try { return String(f()); } catch (e) { return 'refused'; } }\r\n";

class ContainerObjectPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    previous_ = GetVYNCCAreaCallback(kVYNCCAreaContainers);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
  }
  void TearDown() override {
    SetVYNCCAreaCallback(kVYNCCAreaContainers, previous_);
    OleUninitialize();
  }
  HWND Open(const char* name, const std::string& script) {
    folder_.Write(name, std::string("<html><head><title>t</title><script>\r\n") + kCommon + script +
                            "</script></head><body>b" + kBaseBehaviourElement + "</body></html>\r\n");
    HWND window = OpenPage(folder_.Url(name));
    return window && WaitPageReady(window) ? window : nullptr;
  }
  PageFolder folder_;
  DispatchExCallback previous_ = nullptr;
};

// A page made a token for the container named "page"; the page that owns a
// private scope accepts it, and the token's owner then passes as often as
// the token allows.
TEST_F(ContainerObjectPageTest, AnAcceptedAccessTokenLetsItsOwnerThroughAPrivateScope) {
  HWND maker = Open("maker.htm",
                    "var shared = { value: 5 };\r\n"
                    "var closed = new VYNCCObjectScope(shared, 'private');\r\n"
                    "var id = list(ext.VYNObjectToId(closed))[1];\r\n"
                    "function accept(token, add) { return own().SetAccessToken(token, add); }\r\n");
  HWND user = Open("user.htm",
                   "var scope = null;\r\n"
                   "function take(id) { scope = list(ext.VYNIdToObject(id))[1]; return 1; }\r\n"
                   "function read() { return attempt(function() { return scope.value; }); }\r\n"
                   "function token(options, uses, target) { return own().CreateAccessToken(options, uses, target); }\r\n");
  ASSERT_TRUE(maker && user);
  LONG id = EvaluateNumber(maker, "return id");
  const LONG liveIds = VYNLiveIds() - 1;
  ASSERT_EQ(EvaluateNumber(user, "return take(" + std::to_string(id) + ")"), 1);
  EXPECT_EQ(EvaluateText(user, "return read()"), L"refused");

  LONG elsewhere = EvaluateNumber(user, "return token('public', 5, 'another')");
  EXPECT_NE(elsewhere, 0);
  EXPECT_EQ(EvaluateNumber(maker, "return accept(" + std::to_string(elsewhere) + ", true)"), 2)
      << "a token names the container that may accept it";
  EXPECT_EQ(EvaluateNumber(maker, "return accept(123456, true)"), 2) << "not a token";
  EXPECT_EQ(EvaluateText(user, "return read()"), L"refused");

  LONG token = EvaluateNumber(user, "return token('public', 2, 'page')");
  ASSERT_NE(token, 0);
  EXPECT_NE(token, elsewhere);
  EXPECT_EQ(EvaluateNumber(maker, "return accept(" + std::to_string(token) + ", true)"), 0);
  EXPECT_EQ(EvaluateText(user, "return read()"), L"5");
  EXPECT_EQ(EvaluateText(user, "return read()"), L"5");
  EXPECT_EQ(EvaluateText(user, "return read()"), L"refused") << "two uses only";
  EXPECT_EQ(EvaluateNumber(maker, "return accept(" + std::to_string(token) + ", false)"), 0);
  EXPECT_EQ(EvaluateNumber(maker, "return accept(" + std::to_string(token) + ", false)"), 2);
  // An identifier lives until its page closes it, as a handle does.
  Evaluate(maker, "ext.VYNCloseId(id)");
  EXPECT_EQ(VYNLiveIds(), liveIds);
  ClosePage(user);
  ClosePage(maker);
}

TEST_F(ContainerObjectPageTest, SettingsDocumentPropertiesAndTheSharedGlobal) {
  HWND page = Open("settings.htm", "var c = own();\r\n");
  ASSERT_TRUE(page);
  struct Case {
    const char* code;
    const wchar_t* answer;
  } cases[] = {
      {"c.PopupBlocker = 3; return c.PopupBlocker", L"3"},
      {"c.MaxMemoryUsage = 4096; return c.MaxMemoryUsage", L"4096"},
      {"return c.OnMouseMoveEvent", L"false"},
      {"c.OnMouseMoveEvent = 1; return c.OnMouseMoveEvent", L"true"},
      {"c.SetDefaultStateSet = 'normal'; return c.SetDefaultStateSet", L"normal"},
      {"c.SetMaximizedStateSet = 'wide'; return c.SetMaximizedStateSet + c.SetDefaultStateSet", L"widenormal"},
      {"return String(c.LoaderCSS)", L""},
      {"return attempt(function() { c.LoaderCSS = 'x'; })", L"refused"},
      {"return attempt(function() { c.Name = 'x'; })", L"refused"},
      {"return c.IsDocumentComplete", L"true"},
      {"return c.URL == document.URL", L"true"},
      {"return c.Protocol == document.protocol && c.MIMEType == document.mimeType", L"true"},
      {"return attempt(function() { return c.MSHTMLCommand(1); })", L"refused"},
      {"return typeof c.MSHTMLCommand(1, 2)", L"undefined"},
      {"var g = c.VYNGlobal; g.shared = 41; return c.VYNGlobal.shared + 1", L"42"},
      {"return c.RegisterObject('registered', c.VYNGlobal) && registered.shared", L"41"},
      {"return c.RegisterObject('plain', { a: 1 })", L"false"},
      // Registered under a name of the page's choice, the object stays what
      // it is for the natives (they know objects by their type).
      {"return c.RegisterObject('partner', c) && ext.VYNValidateContainer(partner)", L"0"},
      {"return attempt(function() { return c.TakeScreenshot('x.png', 10); })", L"refused"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateText(page, std::string("return String((function() { ") + c.code + "; })())"), c.answer)
        << c.code;
  }
  ClosePage(page);
}

// A page reads the entries of a log file: its function hears each entry
// that has a type and an identifier as an object, after its container's
// object, and stops the reading by answering false.
TEST_F(ContainerObjectPageTest, APageReadsLogEntriesAsObjects) {
  std::string path = folder_.Path("entries.log");
  const char text[] =
      "<<\\Type=Call, Id=7\r\nline one\r\nResultCode=1F/>>\r\n"
      "<<\\Type=Orphan\r\nEnd=1/>>\r\n"
      "<<\\Type=Two, Id=9\r\nHRCounter=5/>>\r\n"
      "<<\\Type=Last, Id=10\r\nHRCounter=6/>>\r\n";
  folder_.Write("entries.log", std::string(text, sizeof(text) - 1));
  // The system area's names are registered with each new VYNCC object.
  DispatchExCallback previous = GetVYNCCAreaCallback(kVYNCCAreaSystem);
  SetVYNCCAreaCallback(kVYNCCAreaSystem, SystemAreaFamiliesDispatch);
  HWND page = Open("log.htm",
                   "var got = '';\r\n"
                   "function onEntry(c, e) {\r\n"
                   "  got += c.Name.length >= 0 ? e.Type + e.Id + '(' + e.Contents + ');' : 'no container;';\r\n"
                   "  return e.Id == 9 ? false : true;\r\n"
                   "}\r\n");
  ASSERT_TRUE(page);
  std::string escaped;
  for (char ch : path) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  EXPECT_EQ(EvaluateNumber(page, "return ext.VYNGetLogParseableEntries('" + escaped + "', 'onEntry', 0)"), 0);
  EXPECT_EQ(EvaluateText(page, "return got"), L"Call7(line one);Two9();");
  ClosePage(page);
  SetVYNCCAreaCallback(kVYNCCAreaSystem, previous);
}

// A capture of a container is its page as the browser view draws it.
TEST_F(ContainerObjectPageTest, ACaptureOfTheContainerHoldsItsPage) {
  folder_.Write("green.htm", "<html><body style=\"background: #00C000; margin: 0\">g</body></html>\r\n");
  HWND page = OpenPage(folder_.Url("green.htm"));
  ASSERT_TRUE(page && WaitPageReady(page));
  ContainerPointer container = ContainerOf(page);
  ASSERT_TRUE(container.IsSet());
  EXPECT_EQ(nullptr, VYNCaptureContainer(0, 0, 0, container, 40)) << "no height";
  EXPECT_EQ(nullptr, VYNCaptureContainer(0, 0, 30, ContainerPointer(), 40)) << "no container";
  ScopedGdiObject bitmap(VYNCaptureContainer(0, 0, 30, container, 40));
  ASSERT_TRUE(bitmap);
  BITMAP info = {};
  GetObjectA(bitmap.get(), sizeof(info), &info);
  EXPECT_EQ(40, info.bmWidth);
  EXPECT_EQ(30, info.bmHeight);
  ScopedBitmapDC dc(nullptr, bitmap.get());
  EXPECT_EQ(RGB(0, 0xC0, 0), GetPixel(dc.get(), 20, 15));
  // Asked from another thread, the capture runs on the page's thread (the
  // browser draws only there), which serves it while this one waits.
  HBITMAP fromOther = nullptr;
  volatile LONG finished = 0;
  std::thread other([&] {
    fromOther = VYNCaptureContainer(0, 0, 30, container, 40);
    InterlockedExchange(&finished, 1);
  });
  EXPECT_TRUE(PumpUntil([&] { return finished != 0; }));
  other.join();
  ScopedGdiObject otherBitmap(fromOther);
  ASSERT_TRUE(otherBitmap);
  ScopedBitmapDC otherDC(nullptr, otherBitmap.get());
  EXPECT_EQ(RGB(0, 0xC0, 0), GetPixel(otherDC.get(), 20, 15)) << "drawn by the page's thread";
  container.Release();
  ClosePage(page);
}

// The event members of container objects belong to the container: a
// listener added through one page's object hears an event fired through
// another page's object of the same container, each in its own page.
TEST_F(ContainerObjectPageTest, EventListenersOfAContainerAreSharedByItsObjects) {
  HWND owner = Open("owner.htm",
                    "var got = '';\r\n"
                    "var c = own();\r\n"
                    "var id = list(ext.VYNObjectToId(c))[1];\r\n"
                    "var mine = c.AddEventListener('ping', function(v, w) { got += 'a' + v + w; return 'a'; });\r\n");
  HWND other = Open("other.htm",
                    "var got = '';\r\n"
                    "var c = null;\r\n"
                    "function take(id) { c = list(ext.VYNIdToObject(id))[1]; return 1; }\r\n"
                    "function listen() { return c.AddEventListener('ping', function(v) { got += 'b' + v; return 'b'; }); }\r\n");
  ASSERT_TRUE(owner && other);
  LONG id = EvaluateNumber(owner, "return id");
  ASSERT_EQ(EvaluateNumber(other, "return take(" + std::to_string(id) + ")"), 1);
  LONG mine = EvaluateNumber(owner, "return mine");
  LONG theirs = EvaluateNumber(other, "return listen()");
  EXPECT_GT(mine, 0);
  EXPECT_GT(theirs, 0);
  EXPECT_NE(mine, theirs);
  // Firing answers the listeners' answers, in the order they were added.
  EXPECT_EQ(EvaluateText(other, "return list(c.FireEvent('ping', 7, 8)).join()"), L"a,b");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(owner, "return got") == L"a78"; }))
      << EvaluateText(owner, "return got");
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(other, "return got") == L"b7"; }))
      << EvaluateText(other, "return got");
  EXPECT_EQ(EvaluateText(owner, "return typeof c.FireEvent('other')"), L"undefined") << "nobody listens";

  struct Case {
    const char* code;
    const wchar_t* answer;
  } cases[] = {
      {"return c.RemoveEventListener(mine)", L"0"},
      {"return c.RemoveEventListener(mine)", L"104"},
      {"return c.RegisterEvent('ping', true)", L"0"},
      {"return c.RegisterEvent('ping', false)", L"0"},
      {"return c.RegisterEvent('ping', false)", L"2"},
      {"return typeof c.OnInitialize", L"undefined"},
      {"return attempt(function() { return c.RemoveEventListener(); })", L"refused"},
      {"return attempt(function() { return c.FireEvent(); })", L"refused"},
      {"return c.AddEventListener('ping', 5)", L"0"},
      {"return list(c.FireEvent('async:ping', 1)).length", L"1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateText(owner, std::string("return String((function() { ") + c.code + "; })())"), c.answer)
        << c.code;
  }
  EXPECT_TRUE(PumpUntil([&] { return EvaluateText(other, "return got") == L"b7b1"; }))
      << EvaluateText(other, "return got");
  EXPECT_EQ(EvaluateText(owner, "return got"), L"a78") << "a removed listener hears nothing";
  // An id lives until its page closes it.
  EXPECT_EQ(EvaluateNumber(owner, "return ext.VYNCloseId(id)"), 0);
  ClosePage(other);
  ClosePage(owner);
}

// A thread page reaches its thread object through its container object;
// a page that is no thread's has none.
TEST_F(ContainerObjectPageTest, AThreadPageFindsItsThreadObjectThroughItsContainer) {
  SetThreadPageNavigator(NavigateThreadPage);
  SetProcessState(kProcessStateRunning);
  folder_.Write("thread.htm",
                std::string("<script>\r\n") + kCommon +
                    "function mark(text) { var t = own().ThreadObject; t.ExitArgument = text; return typeof t; }\r\n"
                    "</script>\r\n");
  HWND window = Open("starter.htm",
                     "var t = null;\r\n"
                     "function start(url) { t = new VYNThread(url, 'input', 0); return t.Start().Success ? 1 : 0; }\r\n"
                     "function publish() { try { return t.RegisterInterface('mark', true); } catch (e) { return -2; } }\r\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateText(window, "return typeof own().ThreadObject"), L"undefined");
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { own().ThreadObject = 1; })"), L"refused");
  EXPECT_EQ(EvaluateNumber(window, "return start(" + JScriptLiteral(folder_.Url("thread.htm")) + ")"), 1);
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return publish()") == 0; }));
  EXPECT_EQ(EvaluateText(window, "return t.mark('from the thread')"), L"object");
  EXPECT_EQ(EvaluateText(window, "return t.ExitArgument"), L"from the thread")
      << "the thread page's ThreadObject is the starter's thread object";
  EXPECT_EQ(EvaluateNumber(window, "return t.Exit('bye').Success ? 1 : 0"), 1);
  EXPECT_EQ(EvaluateText(window, "return t.Wait(5000).ExitArguments"), L"bye");
  SetThreadPageNavigator(nullptr);
  ClosePage(window);
}

// A thread page defines friends on its thread's interface, which is its
// own scope (the page that made the thread may not), and on a scope of its
// own; Based answers the wrapped object, and nothing for the interface.
TEST_F(ContainerObjectPageTest, AThreadPageDefinesFriendsAndReadsBased) {
  // The thread page's scope puts its object into the interface table from the new thread's
  // apartment; Wine's COM keeps the endpoints it makes for each such apartment.
  AllowResourceGrowth("Wine's COM keeps the endpoints it made for the interface table");
  SetThreadPageNavigator(NavigateThreadPage);
  SetProcessState(kProcessStateRunning);
  folder_.Write("thread.htm",
                std::string("<script>\r\n") + kCommon +
                    "var scope = new VYNCCObjectScope({ value: 7 }, 'private');\r\n"
                    "function befriend(c) { return own().ThreadObject.Define('#friend', c) ? 1 : 0; }\r\n"
                    "function define() { return own().ThreadObject.Define('mark', 'public') ? 1 : 0; }\r\n"
                    "function based() { return typeof own().ThreadObject.Based; }\r\n"
                    "function share(c) { return scope.Define('#friend', c) ? scope : null; }\r\n"
                    "function scopeBased() { return scope.Based.value; }\r\n"
                    "</script>\r\n");
  HWND window = Open("starter.htm",
                     "var t = null, shared = null;\r\n"
                     "function start(url) { t = new VYNThread(url, 'input', 0); return t.Start().Success ? 1 : 0; }\r\n"
                     "var names = ['befriend', 'define', 'based', 'share', 'scopeBased'];\r\n"
                     "function publish() {\r\n"
                     "  try { var sum = 0; for (var i = 0; i < names.length; i++) sum += t.RegisterInterface(names[i], true);\r\n"
                     "        return sum; } catch (e) { return -2; } }\r\n"
                     "function take() { shared = t.share(own()); return shared ? 1 : 0; }\r\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(EvaluateNumber(window, "return start(" + JScriptLiteral(folder_.Url("thread.htm")) + ")"), 1);
  ASSERT_TRUE(PumpUntil([&] { return EvaluateNumber(window, "return publish()") == 0; }));
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return t.befriend(own()); })"), L"1")
      << "the thread page defines on its own interface";
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return t.define(); })"), L"0")
      << "the interface wraps no object whose members could be defined";
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return t.Define('#friend', own()); })"), L"refused")
      << "the page that made the thread does not own its interface";
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return t.based(); })"), L"undefined");
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return t.Based; })"), L"undefined");
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return t.scopeBased(); })"), L"7");
  EXPECT_EQ(EvaluateNumber(window, "return take()"), 1);
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return shared.value; })"), L"7")
      << "a friend reads the thread page's private scope";
  EXPECT_EQ(EvaluateNumber(window, "return t.Exit('bye').Success ? 1 : 0"), 1);
  EXPECT_EQ(EvaluateText(window, "return t.Wait(5000).ExitArguments"), L"bye");
  EXPECT_EQ(EvaluateText(window, "return attempt(function() { return shared.value; })"), L"refused")
      << "the scope's page is gone";
  SetThreadPageNavigator(nullptr);
  ClosePage(window);
}

}  // namespace
