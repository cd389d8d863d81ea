// What the browser of a taken new window reports reaches the page and the
// container's window.
#include "host/browser_window_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/page_host_test_support.h"
#include "ui/child_container.h"

namespace {

// Feeds hand-made DWebBrowserEvents2 calls straight into HandleBrowserWindowEvent and checks what
// comes of them in three places: the texts the page noted, the rectangle of the container's window
// and the values kept in windowState. Each test gets a freshly opened listener page, whose
// functions push "name=value" texts into an array. EventCall collects the arguments and Send
// delivers them on the test's own thread. Heard then pumps messages, reads the array and empties
// it, so a check does not see reports that an earlier one has read.
const char kListenerPage[] =
    "<script>\r\n"
    "var heard = [];\r\n"
    "function note(name, value) { heard.push(name + '=' + value); }\r\n"
    "function values(v) { return new VBArray(v).toArray().join(','); }\r\n"
    "function VYNOnWBTitleChange(c, t) { note('title', t); }\r\n"
    "function VYNOnWBTaskBegin(c) { note('begin', ''); }\r\n"
    "function VYNOnWBTaskComplete(c) { note('complete', ''); }\r\n"
    "function VYNOnWBTaskProgress(c, v) { note('progress', values(v)); }\r\n"
    "function VYNOnWBNavigationBack(c, e) { note('back', e); }\r\n"
    "function VYNOnWBNavigationForward(c, e) { note('forward', e); }\r\n"
    "function VYNOnWBVisible(c, v) { note('visible', v); }\r\n"
    "function VYNOnWBStatusBar(c, v) { note('statusbar', v); }\r\n"
    "function VYNOnWBResizable(c, v) { note('resizable', v); }\r\n"
    "function VYNOnWBSecure(c, v) { note('secure', v); }\r\n"
    "function VYNOnWBPrivacy(c, v) { note('privacy', v); }\r\n"
    "</script>\r\n";

// A DWebBrowserEvents2 call: values in the event's order (reversed into
// the DISPPARAMS as the browser passes them).
class EventCall {
 public:
  EventCall& Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    values_.push_back(v);
    return *this;
  }
  EventCall& Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    values_.push_back(v);
    return *this;
  }
  // The string allocated here belongs to values_ until the destructor clears it, so the text stays
  // valid for the whole of Send.
  EventCall& Text(const wchar_t* value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(value);
    values_.push_back(v);
    return *this;
  }
  // Gives the handler a place to write its answer. The slot is the caller's variable and must
  // outlive Send.
  EventCall& Ref(VARIANT_BOOL* slot) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&v) = slot;
    values_.push_back(v);
    return *this;
  }
  // VariantClear frees the strings that Text allocated, but leaves the variable behind a Ref value
  // alone. For a chained temporary this runs at the end of the statement, after Send has returned.
  ~EventCall() {
    for (VARIANT& v : values_) VariantClear(&v);
  }
  void Send(CVYNRenderer* renderer, const ContainerPointer& container, DISPID member) {
    // Long(30).Long(100) arrives as rgvarg[0] = 100 and rgvarg[1] = 30. These are plain struct
    // copies that share their strings with values_, so they must not be cleared here: the
    // destructor would free the same strings again.
    std::vector<VARIANT> reversed(values_.rbegin(), values_.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    HandleBrowserWindowEvent(renderer, container, member, &params);
  }

 private:
  std::vector<VARIANT> values_;
};

class BrowserWindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("listener.htm", kListenerPage);
    window_ = OpenPage(folder_.Url("listener.htm"));
    ASSERT_TRUE(window_);
    ASSERT_TRUE(WaitPageReady(window_));
    container_ = ContainerOf(window_);
    renderer_ = ContainerRenderer(container_);
    ASSERT_TRUE(renderer_);
  }
  void TearDown() override {
    // The container reference is given up before its page closes, and COM is shut down last
    // because both steps before it still deal with COM objects.
    container_.Release();
    ClosePage(window_);
    OleUninitialize();
  }
  std::wstring Heard() {
    // The condition is never true, so the pump uses up its whole limit and reports that arrive as
    // messages can still reach the page. An empty answer therefore means that nothing was noted in
    // that time.
    PumpUntil([] { return false; }, 100);
    return EvaluateText(window_, "var h = heard.join(';'); heard = []; return h");
  }

  PageFolder folder_;
  HWND window_ = nullptr;
  ContainerPointer container_;
  // A bare pointer for which TearDown releases nothing; use it only while the page is open.
  CVYNRenderer* renderer_ = nullptr;
};

// The rows also fix how values are turned round or chosen. Progress 30 of 100 is heard as
// "100,30", the maximum first, and a progress of -1 is heard as "complete". Event 105 selects by
// its first value: 2 is back, 1 is forward, and -1 is heard as nothing.
TEST_F(BrowserWindowEventsTest, ThePageHearsTheBrowsersReportsWithTheirValues) {
  struct Case {
    DISPID member;
    std::function<void(EventCall&)> fill;
    // Compared as the whole text, so a second, unexpected report fails the row too. Empty means
    // that the listener page noted nothing.
    const wchar_t* heard;
  } cases[] = {
      {113, [](EventCall& e) { e.Text(L"A title"); }, L"title=A title"},
      {106, [](EventCall&) {}, L"begin="},
      {104, [](EventCall&) {}, L"complete="},
      {108, [](EventCall& e) { e.Long(30).Long(100); }, L"progress=100,30"},
      {108, [](EventCall& e) { e.Long(-1).Long(100); }, L"complete="},
      {105, [](EventCall& e) { e.Long(2).Bool(true); }, L"back=true"},
      {105, [](EventCall& e) { e.Long(1).Bool(false); }, L"forward=false"},
      {105, [](EventCall& e) { e.Long(-1).Bool(true); }, L""},
      {254, [](EventCall& e) { e.Bool(true); }, L"visible=true"},
      {257, [](EventCall& e) { e.Bool(false); }, L"statusbar=false"},
      {262, [](EventCall& e) { e.Bool(true); }, L"resizable=true"},
      {269, [](EventCall& e) { e.Long(6); }, L"secure=6"},
      {272, [](EventCall& e) { e.Bool(true); }, L"privacy=true"},
      {102, [](EventCall& e) { e.Text(L"Loading"); }, L""},
      {9999, [](EventCall& e) { e.Long(1); }, L""},
  };
  // The rows share one renderer, so what they record adds up and can be checked after the loop.
  for (const Case& c : cases) {
    EventCall call;
    c.fill(call);
    call.Send(renderer_, container_, c.member);
    EXPECT_EQ(Heard(), c.heard) << c.member;
  }
  EXPECT_EQ(renderer_->windowState.title, "A title");
  // Event 102 was not heard by the page, yet its text is kept: recording does not depend on a page
  // event.
  EXPECT_EQ(renderer_->windowState.statusText, "Loading");
  EXPECT_EQ(renderer_->windowState.secureLockIcon, 6);
  EXPECT_EQ(renderer_->windowState.visible, VARIANT_TRUE);
}

TEST_F(BrowserWindowEventsTest, TheBrowserMovesAndSizesTheContainersWindow) {
  HWND top = container_->window;
  ASSERT_TRUE(top);
  RECT before = {};
  GetWindowRect(top, &before);
  // The targets are offsets from the present rectangle, so each call asks for a real change; a
  // left edge at 100 has to end at 140. Every event carries one value only, and the other three
  // sides of the geometry must survive it.
  EventCall().Long(before.left + 40).Send(renderer_, container_, 264);
  EventCall().Long(before.top + 30).Send(renderer_, container_, 265);
  EventCall().Long(333).Send(renderer_, container_, 266);
  EventCall().Long(222).Send(renderer_, container_, 267);
  PumpUntil([] { return false; }, 100);
  RECT after = {};
  GetWindowRect(top, &after);
  EXPECT_EQ(after.left, before.left + 40);
  EXPECT_EQ(after.top, before.top + 30);
  // Without a skin the frame adds nothing.
  EXPECT_EQ(after.right - after.left, 333);
  EXPECT_EQ(after.bottom - after.top, 222);

  LONG cx = 250, cy = 150;
  VARIANT width, height;
  VariantInit(&width);
  VariantInit(&height);
  // Event 268 passes its sizes by reference, which EventCall offers only for truth values, so the
  // arguments are built by hand. In the reversed array the height comes first.
  V_VT(&width) = VT_I4 | VT_BYREF;
  V_I4REF(&width) = &cx;
  V_VT(&height) = VT_I4 | VT_BYREF;
  V_I4REF(&height) = &cy;
  VARIANT reversed[2] = {height, width};
  DISPPARAMS params = {reversed, nullptr, 2, 0};
  HandleBrowserWindowEvent(renderer_, container_, 268, &params);
  // Read without pumping first, so the window must have its new size by the time the handler
  // returns.
  GetWindowRect(top, &after);
  EXPECT_EQ(after.right - after.left, 250);
  EXPECT_EQ(after.bottom - after.top, 150);
  EXPECT_EQ(cx, 250) << "the browser's values stay as they were";
  // The size from 268 is kept in clientWidth, apart from the width field that event 266 fills.
  EXPECT_EQ(renderer_->windowState.clientWidth, 250);
}

TEST_F(BrowserWindowEventsTest, ADownloadIsAllowedOnlyHere) {
  // Starts as VARIANT_TRUE so that the test passes only if the handler itself writes VARIANT_FALSE
  // into the slot.
  VARIANT_BOOL cancel = VARIANT_TRUE;
  EventCall().Bool(true).Ref(&cancel).Send(renderer_, container_, 270);
  EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(BrowserWindowEventsTest, AChildContainerKeepsTheValuesButRaisesAndMovesNothing) {
  ContainerPointer child = VYNIBCCreateChildContainer(0, "inner", "", nullptr, "", "", WB_ALLOWSVYN, 0, container_,
                                                      container_, SkinPointer());
  ASSERT_TRUE(child.IsSet());
  CVYNRenderer* renderer = ContainerRenderer(child);
  ASSERT_TRUE(renderer);
  RECT before = {};
  // The rectangle measured and the page read by Heard both belong to the outer container: a
  // child's reports must reach neither.
  GetWindowRect(container_->window, &before);
  EventCall().Text(L"Inner").Send(renderer, child, 113);
  EventCall().Long(before.left + 50).Send(renderer, child, 264);
  EventCall().Long(400).Send(renderer, child, 266);
  EXPECT_EQ(renderer->windowState.title, "Inner");
  EXPECT_EQ(renderer->windowState.width, 400);
  RECT after = {};
  GetWindowRect(container_->window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(Heard(), L"");
}

TEST_F(BrowserWindowEventsTest, HeldEventsAreOnlyRecorded) {
  // The starting point: nothing is recorded yet, so the values found further down can only come
  // from the events sent here.
  EXPECT_EQ(renderer_->windowState.left, kNotReported);
  EXPECT_EQ(renderer_->windowState.visible, kNotReported);
  EXPECT_TRUE(renderer_->windowState.title.empty());
  InterlockedExchange(&renderer_->eventHold, 1);
  RECT before = {};
  GetWindowRect(container_->window, &before);
  EventCall().Text(L"Held title").Send(renderer_, container_, 113);
  EventCall().Bool(false).Send(renderer_, container_, 254);
  EventCall().Long(before.left + 70).Send(renderer_, container_, 264);
  EXPECT_EQ(Heard(), L"");
  RECT after = {};
  GetWindowRect(container_->window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(renderer_->windowState.title, "Held title");
  // A reported false is 0 and must stay distinct from kNotReported, or a later replay would leave
  // it out.
  EXPECT_EQ(renderer_->windowState.visible, VARIANT_FALSE);
  EXPECT_EQ(renderer_->windowState.left, before.left + 70);
  // No top was sent, and the left that was must not fill it in.
  EXPECT_EQ(renderer_->windowState.top, kNotReported);
  // Clears the flag directly instead of calling ReplayHeldBrowserState, so the held title is not
  // told afterwards and "title=Free" is all the page hears.
  InterlockedExchange(&renderer_->eventHold, 0);
  EventCall().Text(L"Free").Send(renderer_, container_, 113);
  EXPECT_EQ(Heard(), L"title=Free");
}

}  // namespace
