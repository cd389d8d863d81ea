// The browser's drop target: what a page receives while something is
// dragged over it and dropped on it.
#include "host/drop_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/drag_data.h"
#include "host/drag_test_support.h"
#include "script/page_call.h"
#include "ui/page_events.h"

namespace {

// Drives a CDropTarget by hand through DragEnter, DragOver, DragLeave and Drop, and checks the
// effect handed back and the events that reach the page. A fake element stands under the cursor,
// and a recording page keeps the events and answers with the effects a test puts in its answers.
// SetUp installs the page and the hooks before it makes the target; TearDown releases the target
// before it puts the previous ones back. The dragged data comes from drag-start texts, which Data
// parses and turns into a data object that the test releases.
struct DropTargetTest : ::testing::Test {
  void SetUp() override {
    OleInitialize(nullptr);
    previousPage = SetPageEventDelivery(&page);
    hooks.context = this;
    // The hook's contract is to hand over one reference, so the shared element is counted up here
    // for the target to give back; null plays a cursor with no element under it.
    hooks.elementAtCursor = [](void* context, HWND) -> IDispatch* {
      auto* test = static_cast<DropTargetTest*>(context);
      if (!test->overElement) return nullptr;
      test->element.AddRef();
      return &test->element;
    };
    hooks.containerOfWindow = [](void* context, HWND, ContainerPointer* out) {
      out->Assign(static_cast<DropTargetTest*>(context)->container);
    };
    previousHooks = SetDropTargetHooks(&hooks);
    target = new CDropTarget(nullptr);
  }
  void TearDown() override {
    target->Release();
    SetDropTargetHooks(previousHooks);
    SetPageEventDelivery(previousPage);
    // Back at the one reference the fixture itself holds: a target that kept an element after an
    // event, or released it twice, shows up here in whichever test did it.
    EXPECT_EQ(1u, element.refs);
    OleUninitialize();
  }
  IDataObject* Data(const std::string& answer) {
    DragPayload payload;
    EXPECT_TRUE(ParseDragStartAnswer(answer, &payload));
    return CreateDragDataObject(payload);
  }

  RecordingPage page;
  PageEventDelivery* previousPage = nullptr;
  DropTargetHooks hooks;
  const DropTargetHooks* previousHooks = nullptr;
  FakeElement element;
  bool overElement = true;
  // A bare container is enough for events to be raised; its object reaches the page as the "null"
  // that starts the argument lists below.
  ContainerPointer container{new VYNBASECONTAINER()};
  CDropTarget* target = nullptr;
};

using Args = std::vector<std::wstring>;

TEST_F(DropTargetTest, FilesDroppedOnAPageGiveOneStringPerFile) {
  IDataObject* data = Data("1,,\"C:\\a.txt\",\"C:\\b c.txt\"");
  page.answers["VYNOnDragEnter"] = DROPEFFECT_COPY;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  POINTL point = {5, 6};
  EXPECT_EQ(S_OK, target->DragEnter(data, MK_LBUTTON, point, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON | MK_CONTROL, point, &effect));
  EXPECT_EQ(0u, effect) << "a page that does not answer refuses the drop";
  // The refusal at DragOver changed what the source was told, not the effect kept since DragEnter,
  // so this Drop still goes through and reports copy.
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, target->Drop(data, 0, point, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  data->Release();

  ASSERT_EQ(3u, page.events.size());
  EXPECT_EQ("VYNOnDragEnter", page.events[0].name);
  EXPECT_EQ(kAPCArrayArguments, page.events[0].flags);
  // After the null object come the kept effect 1 (copy), the key state 1 (MK_LBUTTON) and the
  // allowed effects 3, which is copy 1 plus move 2. In the DragOver below the key state is 9,
  // MK_LBUTTON 1 plus MK_CONTROL 8.
  EXPECT_EQ((Args{L"null", L"1", L"1", L"3"}), page.events[0].args);
  EXPECT_EQ("VYNOnDragOver", page.events[1].name);
  EXPECT_EQ((Args{L"null", L"1", L"9", L"1"}), page.events[1].args);
  EXPECT_EQ("VYNOnDrop", page.events[2].name);
  EXPECT_EQ((Args{L"null", L"1", L"0", L"1", L"C:\\a.txt", L"C:\\b c.txt"}), page.events[2].args);
}

TEST_F(DropTargetTest, LinksAndTextsDropAsOneString) {
  struct Case {
    std::string drag;
    DWORD effect;
    std::wstring dropped;
  } cases[] = {
      {"2,,Site.url<http://127.0.0.1/a>", DROPEFFECT_MOVE, L"Site<http://127.0.0.1/a>"},
      {"2,,http://127.0.0.1/b", DROPEFFECT_MOVE, L"http://127.0.0.1/b"},
      {"4,,word", DROPEFFECT_LINK, L"word"},
  };
  // One target serves the three drags in turn, so each DragEnter must replace the effect kept from
  // the drag before: 2 for the links, then 4 for the text. The ".url" ending of a link's title is
  // gone from the dropped string.
  for (const Case& c : cases) {
    page.events.clear();
    page.answers["VYNOnDragEnter"] = static_cast<LONG>(c.effect);
    IDataObject* data = Data(c.drag);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target->DragEnter(data, 0, POINTL{}, &effect);
    EXPECT_EQ(c.effect, effect) << c.drag;
    EXPECT_EQ(c.effect, target->keptEffect()) << c.drag;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(S_OK, target->Drop(data, 0, POINTL{}, &effect)) << c.drag;
    data->Release();
    ASSERT_EQ(2u, page.events.size()) << c.drag;
    EXPECT_EQ((Args{L"null", std::to_wstring(c.effect), L"0", L"7", c.dropped}), page.events[1].args) << c.drag;
  }
}

TEST_F(DropTargetTest, DataWithoutAUsableFormatIsRefused) {
  // An element and a container are both there, so it is the data alone that keeps events from the
  // page: DragEnter succeeds with effect 0, while Drop fails.
  IDataObject* nothing = Data("9,,x");
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, target->DragEnter(nothing, 0, POINTL{}, &effect));
  EXPECT_EQ(0u, effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(E_UNEXPECTED, target->Drop(nothing, 0, POINTL{}, &effect));
  EXPECT_EQ(0u, effect);
  nothing->Release();
  EXPECT_TRUE(page.events.empty());

  // A drop whose data no longer gives the kept format.
  IDataObject* text = Data("4,,word");
  IDataObject* files = Data("1,,\"C:\\a\"");
  effect = DROPEFFECT_LINK;
  // DragEnter keeps the link effect for the text; Drop then looks for that kind of data in an
  // object holding files and finds none.
  target->DragEnter(text, 0, POINTL{}, &effect);
  EXPECT_EQ(E_UNEXPECTED, target->Drop(files, 0, POINTL{}, &effect));
  EXPECT_EQ(0u, effect);
  text->Release();
  files->Release();
}

TEST_F(DropTargetTest, EventsNeedAnElementUnderTheCursor) {
  IDataObject* data = Data("4,,word");
  overElement = false;
  DWORD effect = DROPEFFECT_LINK;
  EXPECT_EQ(S_OK, target->DragEnter(data, 0, POINTL{}, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_LINK), effect) << "left as it came";
  EXPECT_EQ(S_OK, target->DragLeave());
  // DragLeave clears the kept effect even when no event could be raised, so nothing of this drag
  // is left for the next.
  EXPECT_EQ(0u, target->keptEffect());
  EXPECT_TRUE(page.events.empty());
  overElement = true;
  target->DragEnter(data, 0, POINTL{}, &effect);
  EXPECT_EQ(S_OK, target->DragLeave());
  ASSERT_EQ(2u, page.events.size());
  EXPECT_EQ("VYNOnDragLeave", page.events[1].name);
  EXPECT_TRUE(page.events[1].args.empty());
  data->Release();
}

TEST_F(DropTargetTest, AnswersItsOwnInterfacesOnly) {
  IUnknown* unknown = nullptr;
  EXPECT_EQ(S_OK, target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  unknown->Release();
  // Starts as a non-null value so that the check below proves a refused QueryInterface writes null
  // to the out pointer.
  IDataObject* other = reinterpret_cast<IDataObject*>(1);
  EXPECT_EQ(E_NOINTERFACE, target->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&other)));
  EXPECT_EQ(nullptr, other);
}

}  // namespace
