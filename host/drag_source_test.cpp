// Drags that pages start: what the page is asked while the drag runs.
#include "host/drag_source.h"

#include <gtest/gtest.h>

#include "host/drag_test_support.h"
#include "script/page_call.h"

namespace {

using Args = std::vector<std::wstring>;

// Checks which page events a drag source sends and how the page's answers become OLE results. The
// fixture installs a RecordingPage as the event delivery, so what CDropSource asks lands in
// page.events and is answered from page.answers. The element starts with one reference, and
// TearDown expects that count again once the source is released, so a reference the source fails
// to give back makes the test fail.
struct DragSourceTest : ::testing::Test {
  void SetUp() override {
    OleInitialize(nullptr);
    source = new CDropSource();
    source->InitForDrag(nullptr, &element, 42, "tag", container);
  }
  void TearDown() override {
    source->Release();
    EXPECT_EQ(1u, element.refs);
    OleUninitialize();
  }
  RecordingPage page;
  // Declared after page, so it is destroyed first and puts the previous delivery back while page
  // still exists.
  InstalledPage installed{&page};
  FakeElement element;
  ContainerPointer container{new VYNBASECONTAINER()};
  CDropSource* source = nullptr;
};

TEST_F(DragSourceTest, ThePageDecidesWhetherTheDragGoesOn) {
  struct Case {
    BOOL escape;
    DWORD keys;
    LONG continueAnswer;  // -1: none
    LONG dropAnswer;
    HRESULT expected;
    const char* lastEvent;
  } cases[] = {
      {TRUE, MK_LBUTTON, -1, -1, DRAGDROP_S_CANCEL, nullptr},
      {FALSE, MK_LBUTTON, -1, -1, S_OK, "VYNOnDragQueryContinue"},
      {FALSE, MK_RBUTTON, 1, -1, DRAGDROP_S_CANCEL, "VYNOnDragQueryContinue"},
      {FALSE, MK_MBUTTON, 2, -1, DRAGDROP_S_DROP, "VYNOnDrop"},
      {FALSE, MK_LBUTTON, 2, 1, DRAGDROP_S_CANCEL, "VYNOnDrop"},
      {FALSE, 0, -1, -1, DRAGDROP_S_DROP, "VYNOnDrop"},
      {FALSE, 0, -1, 1, DRAGDROP_S_CANCEL, "VYNOnDrop"},
  };
  for (const Case& c : cases) {
    page.events.clear();
    page.answers.clear();
    if (c.continueAnswer >= 0) page.answers["VYNOnDragQueryContinue"] = c.continueAnswer;
    if (c.dropAnswer >= 0) page.answers["VYNOnDrop"] = c.dropAnswer;
    // Row four traced: the middle button is down and the page answers 2, so VYNOnDrop follows and,
    // left unanswered, gives DRAGDROP_S_DROP. In row five the answer 1 to VYNOnDrop turns the same
    // path into a cancel.
    EXPECT_EQ(c.expected, source->QueryContinueDrag(c.escape, c.keys)) << c.keys;
    if (!c.lastEvent) {
      EXPECT_TRUE(page.events.empty());
      continue;
    }
    ASSERT_FALSE(page.events.empty());
    EXPECT_EQ(c.lastEvent, page.events.back().name);
    EXPECT_EQ(kAPCArrayArguments, page.events.back().flags);
    EXPECT_EQ((Args{L"null", L"42", L"tag"}), Args(page.events[0].args.begin(), page.events[0].args.begin() + 3));
  }
}

TEST_F(DragSourceTest, FeedbackAndTheDropCarryTheLastEffect) {
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, source->GiveFeedback(DROPEFFECT_MOVE));
  page.answers["VYNOnDragQueryFeedback"] = 1;
  EXPECT_EQ(S_OK, source->GiveFeedback(DROPEFFECT_LINK));
  EXPECT_EQ(DRAGDROP_S_DROP, source->QueryContinueDrag(FALSE, 0));
  // Two feedback events and one drop: with no button down, VYNOnDragQueryContinue is not sent.
  ASSERT_EQ(3u, page.events.size());
  EXPECT_EQ((Args{L"null", L"42", L"tag", L"2"}), page.events[0].args);
  EXPECT_EQ((Args{L"null", L"42", L"tag", L"4"}), page.events[1].args);
  EXPECT_EQ("VYNOnDrop", page.events[2].name);
  ASSERT_EQ(5u, page.events[2].args.size());
  EXPECT_EQ(L"4", page.events[2].args[4]);
}

TEST_F(DragSourceTest, NoDragWithoutAContainer) {
  EXPECT_EQ(0, VYNStartDragDrop(&element, nullptr, 1, "x"));
  EXPECT_TRUE(page.events.empty());
  CDropSource* lone = new CDropSource();
  lone->InitForDrag(nullptr, &element, 1, "x", ContainerPointer());
  EXPECT_FALSE(lone->HasContainer());
  // Without a container the page is not asked, and releasing the buttons drops at once.
  EXPECT_EQ(DRAGDROP_S_DROP, lone->QueryContinueDrag(FALSE, 0));
  EXPECT_TRUE(page.events.empty());
  lone->Release();
}

}  // namespace
