#include "ui/container_window.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>
#include <tlhelp32.h>

#include "package/memory_pages.h"
#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/window_messages.h"
#include "testing/resource_growth.h"
#include "ui/menu_window.h"
#include "ui/page_host.h"
#include "ui/skin_class.h"
#include "ui/skin_test_support.h"
#include "ui/window_lists.h"
#include "ui/window_operations.h"
#include "ui/window_show.h"
#include "ui/window_test_support.h"
#include "ui/window_tips.h"

namespace {

class ContainerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWindowClasses();
    SetProcessState(kProcessStateRunning);
  }
};

// Waits for a thread by id (ends when it has exited).
bool ThreadEnds(DWORD threadId, DWORD limitMs = 5000) {
  ScopedHandle thread(OpenThread(SYNCHRONIZE, FALSE, threadId));
  if (!thread) return true;  // already gone
  return PumpUntilSignalled(thread.get(), limitMs);
}

TEST(ContainerFlagsTest, OptionWordsParse) {
  struct Case {
    const char* text;
    DWORD container;
    DWORD relation;
  } cases[] = {
      {"ownthread exclusive", 0x280000, 0},
      {"top", 0x80000000, 0},
      {"parentfriend, notifyparent", 0, 0xC},
      {"vyn;root;scrollbar", WB_ALLOWSVYN | WB_ROOTWINDOW | WB_ALLOWSSCROLLBAR, 0},
      {"callerfriend usesplash waitrender", WB_USESPLASH | WB_WAITRENDERCOMPLETE, WR_CALLERFRIEND},
      {"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseContainerFlags(c.text), c.container) << (c.text ? c.text : "(null)");
    EXPECT_EQ(ParseWindowRelationFlags(c.text), c.relation) << (c.text ? c.text : "(null)");
  }
}

TEST(ContainerFlagsTest, WindowOptionsFromCreationFlags) {
  struct Case {
    DWORD flags;
    DWORD options;
  } cases[] = {
      {WB_DENYCLOSE, WO_DENYCLOSE},
      {WB_ALLOWSMINIMIZE | WB_ALLOWSMAXIMIZE, WO_ALLOWSMINIMIZE | WO_ALLOWSMAXIMIZE},
      {WB_ALLOWSTITLEICON | WB_ALLOWSFULLSCREEN, WO_TITLEICON | WO_FULLSCREEN},
      {WB_DONTMOVEFRAME | WB_ALLOWSRESIZEGRIP, WO_DONTMOVEFRAME | WO_RESIZEGRIP},
      {WB_MODAL | WB_SYSTEMAPPWINDOW, WO_MODAL | WO_APPWINDOW},
      {WB_VISIBLE | WB_SEPARATEDTHREAD | WB_EXCLUSIVE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WBFlagsToWindowOptions(c.flags), c.options) << std::hex << c.flags;
}

TEST(ContainerFlagsTest, ScriptNamesKeepTheirTrailingBlanks) {
  int count = 0;
  const ContainerFlagName* names = ContainerFlagNames(&count);
  int blanks = 0;
  for (int i = 0; i < count; ++i) blanks += names[i].name[strlen(names[i].name) - 1] == ' ';
  EXPECT_EQ(blanks, 3);
}

TEST_F(ContainerWindowTest, OwnThreadWindowIsReadyWhenCreateReturns) {
  FakePage page;
  RECT rect = {50, 60, 320, 240};
  HWND window = nullptr;
  LONG result = VYNIBCCreate(nullptr, "Own thread", "vyn:/a.htm", &rect, nullptr, "own",
                             WB_SEPARATEDTHREAD | WB_VISIBLE, 0, &window, ContainerPointer(),
                             ContainerPointer());
  ASSERT_EQ(result, kCreateOk);
  ASSERT_TRUE(IsWindow(window));
  const DWORD uiThread = GetWindowThreadProcessId(window, nullptr);
  EXPECT_NE(uiThread, GetCurrentThreadId());
  EXPECT_TRUE(IsWindowVisible(window));

  // Placed as asked, found again through its properties.
  RECT placed = {};
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.left, 50);
  EXPECT_EQ(placed.top, 60);
  EXPECT_EQ(placed.right - placed.left, 320);
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  EXPECT_NE(object->thread, nullptr);
  EXPECT_FALSE(HasWindowObjectBits(&object->stateA, WSA_CONSTRUCTING));
  HWND host = GetDlgItem(window, kContainerHostControlId);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(VYNFindContainerWindow(host), host);
  EXPECT_EQ(VYNGetTopContainerWindow(host), window);
  WindowPointer fromHost;
  VYNGetTopLevelWindowParam(host, &fromHost);
  EXPECT_EQ(fromHost.Get(), object.Get());
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  ASSERT_TRUE(container.IsSet());
  EXPECT_STREQ(container->url, "vyn:/a.htm");
  EXPECT_EQ(container->hostWindow, host);
  EXPECT_TRUE(container->navigationState & 0x80);
  object.Release();
  container.Release();

  // Closing from this thread is a post; the window's own thread destroys it
  // and its loop ends with its last window.
  EXPECT_EQ(VYNPostCloseWindow(0, window, 0), 1);
  EXPECT_TRUE(ThreadEnds(uiThread));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(page.Count("VYNOnClosingWindow"), 1);
  const FakePage::Call* call = page.Last("VYNOnClosingWindow");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->thread, uiThread);
  EXPECT_EQ(call->target, host);
}

TEST_F(ContainerWindowTest, CreatorKeepsDispatchingWhileItWaits) {
  // A window of the creating thread gets its posted message while the
  // creator waits for the new thread's window.
  HWND mine = MakeWindow(0);
  ASSERT_TRUE(IsWindow(mine));
  PostMessageA(mine, CMSG_DESTROYWND, 0, 0);
  HWND window = nullptr;
  ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/b.htm", nullptr, nullptr, "b", WB_SEPARATEDTHREAD, 0, &window,
                         ContainerPointer(), ContainerPointer()),
            kCreateOk);
  EXPECT_FALSE(IsWindow(mine));
  const DWORD uiThread = GetWindowThreadProcessId(window, nullptr);
  VYNDestroyWindow(window, 0);  // another thread's window: posted
  EXPECT_TRUE(ThreadEnds(uiThread));
}

TEST_F(ContainerWindowTest, LoaderWindowNeverGetsAThread) {
  HWND window = MakeWindow(WB_VYNLOADERWINDOW | WB_SEPARATEDTHREAD);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  EXPECT_EQ(object->thread, nullptr);
  object.Release();
  DestroyNow(window);
}

TEST_F(ContainerWindowTest, NoRectangleCentresOnTheDesktop) {
  HWND window = MakeWindow(0);
  ASSERT_TRUE(IsWindow(window));
  RECT r = {};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMAXIMIZED) - 200);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMAXIMIZED) - 200);
  DestroyNow(window);
}

TEST_F(ContainerWindowTest, ExclusiveWindowIsMadeOncePerNameAndUrl) {
  HWND first = MakeWindow(WB_EXCLUSIVE, nullptr, "only", "vyn:/x.htm");
  ASSERT_TRUE(IsWindow(first));
  HWND second = nullptr;
  EXPECT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/x.htm", nullptr, nullptr, "only", WB_EXCLUSIVE, 0, &second,
                         ContainerPointer(), ContainerPointer()),
            kCreateExclusiveExisted);
  EXPECT_EQ(second, first);
  // Another URL is another window.
  HWND other = MakeWindow(WB_EXCLUSIVE, nullptr, "only", "vyn:/y.htm");
  EXPECT_NE(other, first);
  // Closing removes the key: the same name and URL can be opened again.
  EXPECT_EQ(VYNCloseContainerWindow(0, first), 1);
  EXPECT_FALSE(IsWindow(first));
  HWND again = MakeWindow(WB_EXCLUSIVE, nullptr, "only", "vyn:/x.htm");
  EXPECT_TRUE(IsWindow(again));
  EXPECT_NE(ExclusiveWindowRegistry()->Count(), 0);
  DestroyNow(again);
  VYNCloseContainerWindow(0, other);
  // Destroyed without closing: its key went with it.
  EXPECT_EQ(ExclusiveWindowRegistry()->Count(), 0);
}

// The second creation of an exclusive window that runs on a thread of its
// own answers the existing window instead of waiting for ever.
TEST_F(ContainerWindowTest, ReopeningAnExclusiveWindowOfItsOwnThreadAnswersTheExistingOne) {
  FakePage page;
  RECT rect = {50, 60, 200, 150};
  const DWORD flags = WB_EXCLUSIVE | WB_SEPARATEDTHREAD;
  HWND first = nullptr;
  ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/solo.htm", &rect, nullptr, "solo", flags, 0, &first, ContainerPointer(),
                         ContainerPointer()),
            kCreateOk);
  ASSERT_TRUE(IsWindow(first));
  struct Again {
    HWND window = nullptr;
    LONG result = -1;
  } again;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* data) -> DWORD {
        auto* a = static_cast<Again*>(data);
        RECT r = {50, 60, 200, 150};
        a->result = VYNIBCCreate(nullptr, "t", "vyn:/solo.htm", &r, nullptr, "solo", WB_EXCLUSIVE | WB_SEPARATEDTHREAD,
                                 0, &a->window, ContainerPointer(), ContainerPointer());
        return 0;
      },
      &again, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(PumpUntilSignalled(thread, 10000)) << "the second creation still waits";
  CloseOwnedHandle(thread);
  EXPECT_EQ(again.result, kCreateExclusiveExisted);
  EXPECT_EQ(again.window, first);
  const DWORD uiThread = GetWindowThreadProcessId(first, nullptr);
  EXPECT_EQ(VYNPostCloseWindow(0, first, 0), 1);
  EXPECT_TRUE(ThreadEnds(uiThread));
  EXPECT_FALSE(IsWindow(first));
}

class FailingHost : public ContainerPageHost {
 public:
  int CreateBrowserControl(HWND, HWND, ContainerCreateParams*) override { return 0; }
  void Navigate(const ContainerPointer&, const char*, DWORD) override {}
  LONG TranslateKeyboardMessage(const ContainerPointer&, const MSG*) override { return 1; }
  int CloseBrowser(const ContainerPointer&) override { return 0; }
  void ApplyZoom(const ContainerPointer&) override {}
  IDispatch* ElementAtCursor(const ContainerPointer&, HWND) override { return nullptr; }
};

TEST_F(ContainerWindowTest, FailedCreationReleasesTheWaitingCaller) {
  FailingHost failing;
  ContainerPageHost* previous = SetContainerPageHost(&failing);
  const LONG objectsBefore = WindowObjectList()->Count();
  for (DWORD flags : {DWORD{0}, WB_SEPARATEDTHREAD}) {
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/f.htm", nullptr, nullptr, "f", flags, 0, &window,
                           ContainerPointer(), ContainerPointer()),
              kCreateOk);
    EXPECT_EQ(window, nullptr) << flags;
  }
  EXPECT_EQ(WindowObjectList()->Count(), objectsBefore);
  SetContainerPageHost(previous);
}

TEST_F(ContainerWindowTest, TrackedChildrenAreListedInTheParentContainer) {
  HWND parentWindow = MakeWindow(WB_TRACKCHILDREN);
  ContainerPointer parent;
  VYNGetContainerOfWindow(parentWindow, &parent);
  ASSERT_TRUE(parent.IsSet());
  HWND child = nullptr;
  VYNIBCCreate(nullptr, "c", "vyn:/c.htm", nullptr, nullptr, "c", 0, 0, &child, parent, ContainerPointer());
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(parent->childWindows->Count(), 1);
  ContainerPointer childContainer;
  VYNGetContainerOfWindow(child, &childContainer);
  ASSERT_TRUE(childContainer.IsSet());
  EXPECT_EQ(childContainer->parent.Get(), parent.Get());
  // The child is not a top container: its top container is the parent's.
  EXPECT_EQ(VYNGetTopContainerWindow(GetDlgItem(child, kContainerHostControlId)), parentWindow);
  childContainer.Release();
  parent.Release();
  DestroyNow(child);
  DestroyNow(parentWindow);
}

// A window that goes asks the windows its container tracks to close; one
// already gone is passed over.
TEST_F(ContainerWindowTest, TrackedChildrenCloseWithTheParent) {
  HWND parentWindow = MakeWindow(WB_TRACKCHILDREN);
  ContainerPointer parent;
  VYNGetContainerOfWindow(parentWindow, &parent);
  ASSERT_TRUE(parent.IsSet());
  HWND first = nullptr;
  HWND second = nullptr;
  VYNIBCCreate(nullptr, "c", "vyn:/c.htm", nullptr, nullptr, "c1", 0, 0, &first, parent, ContainerPointer());
  VYNIBCCreate(nullptr, "c", "vyn:/c.htm", nullptr, nullptr, "c2", 0, 0, &second, parent, ContainerPointer());
  ASSERT_TRUE(IsWindow(first) && IsWindow(second));
  EXPECT_EQ(parent->childWindows->Count(), 2);
  parent.Release();
  DestroyNow(first);
  DestroyNow(parentWindow);
  EXPECT_FALSE(IsWindow(second));
}

TEST_F(ContainerWindowTest, SharedThreadListKeepsTheLoopUntilTheLastWindow) {
  HWND own = nullptr;
  ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/o.htm", nullptr, nullptr, "o", WB_SEPARATEDTHREAD, 0, &own,
                         ContainerPointer(), ContainerPointer()),
            kCreateOk);
  const DWORD uiThread = GetWindowThreadProcessId(own, nullptr);
  HWND other = MakeWindow(0);
  ContainerPointer source;
  ContainerPointer added;
  VYNGetContainerOfWindow(own, &source);
  VYNGetContainerOfWindow(other, &added);
  EXPECT_EQ(VYNShareUIThreadList(added, ContainerPointer(), source), 1);
  source.Release();
  added.Release();
  VYNPostCloseWindow(0, own, 0);
  // The thread's own window is gone, but the shared one keeps its loop.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(own); }));
  EXPECT_FALSE(ThreadEnds(uiThread, 100));
  DestroyNow(other);
  EXPECT_TRUE(ThreadEnds(uiThread));
}

// An in-memory page is freed once: a second unregistering, or one of a
// number never given, finds nothing. A container keeps the loader page it
// took while its url names it (a reset to no url lets it go, as does a new
// loader page) and at most as long as it lives.
TEST(ContainerLoaderPageTest, LoaderPagesLiveWhileTheContainerNamesThem) {
  AllowResourceGrowth("the process-wide table of in-memory pages is made once");
  auto make = [] {
    char name[MAX_PATH] = {};
    return RegisterMemoryPage("<html>loader</html>", name, sizeof(name), "html") ? StrDuplicate(name, 0) : nullptr;
  };
  auto kept = [](unsigned number) {
    HeapUniquePtr<char> text(CopyMemoryPage(number));
    return text != nullptr;
  };
  char* plain = make();
  ASSERT_NE(plain, nullptr);
  const unsigned plainNumber = MemoryPageNumber(plain);
  ASSERT_NE(plainNumber, 0u);
  EXPECT_FALSE(UnregisterMemoryPage(0));
  EXPECT_FALSE(UnregisterMemoryPage(plainNumber + 1000));
  EXPECT_TRUE(UnregisterMemoryPage(plainNumber));
  EXPECT_FALSE(kept(plainNumber));
  EXPECT_FALSE(UnregisterMemoryPage(plainNumber)) << "freed once only";
  MemFree(plain);

  ContainerPointer container(new VYNBASECONTAINER());
  char* first = make();
  const unsigned firstNumber = MemoryPageNumber(first);
  ReplaceContainerUrl(container, first, firstNumber);
  EXPECT_TRUE(kept(firstNumber));
  ReplaceContainerUrl(container, StrDuplicate(ContainerUrlText(container).c_str(), 0));
  EXPECT_TRUE(kept(firstNumber)) << "the url still names it";
  ReplaceContainerUrl(container, StrDuplicate("", 0));
  EXPECT_FALSE(kept(firstNumber)) << "a reset lets it go";

  char* second = make();
  char* third = make();
  const unsigned secondNumber = MemoryPageNumber(second), thirdNumber = MemoryPageNumber(third);
  ReplaceContainerUrl(container, second, secondNumber);
  ReplaceContainerUrl(container, third, thirdNumber);
  EXPECT_FALSE(kept(secondNumber)) << "a new loader page replaces it";
  EXPECT_TRUE(kept(thirdNumber));
  ContainerPointer other(container);
  container.Release();
  EXPECT_TRUE(kept(thirdNumber)) << "the container still lives";
  other.Release();
  EXPECT_FALSE(kept(thirdNumber)) << "it goes with the container";
}

TEST_F(ContainerWindowTest, RenavigationRule) {
  ContainerPointer container(new VYNBASECONTAINER());
  struct Case {
    DWORD flags;
    LONG navigated;
    int allowed;
  } cases[] = {
      {WB_ALLOWSVYN, 0x80, 0},
      {WB_ALLOWSVYN, 0, 1},
      {WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION, 0x80, 1},
      {0, 0x80, 1},
  };
  for (const Case& c : cases) {
    container->flags = c.flags;
    container->navigationState = c.navigated;
    EXPECT_EQ(VYNIBCCheckRenavigation(container), c.allowed) << std::hex << c.flags;
  }
}

TEST_F(ContainerWindowTest, TeardownLeavesNoPropertiesOrObjects) {
  HWND window = MakeWindow(0);
  ASSERT_TRUE(IsWindow(window));
  HANDLE alive = GetPropA(window, kPropAliveEvent);
  EXPECT_NE(alive, nullptr);
  EXPECT_NE(VYNGetWindowParamRecord(window), nullptr);
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  DestroyNow(window);
  // Holders kept elsewhere keep the records; the window's own shares went.
  EXPECT_EQ(object.ShareCount(), 1);
  EXPECT_FALSE(object->container.IsSet());
  EXPECT_EQ(container.ShareCount(), 1);
  EXPECT_EQ(WindowObjectList()->Find(object.Get(), 0, 0), -1);
  EXPECT_EQ(GlobalWindowList()->Find(window, 0, 0), -1);
}

LONG ProcessThreadCount() {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  LONG count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  }
  return count;
}

TEST_F(ContainerWindowTest, CreateAndCloseLeakNoGdiObjectsOrThreads) {
  // (Windows stay hidden: without a window manager on the test display the
  // X driver waits about 2 s for every shown window to be withdrawn.)
  HWND warm = MakeWindow(0);
  DestroyNow(warm);
  const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const LONG threadsBefore = ProcessThreadCount();
  for (int i = 0; i < 3; ++i) {
    HWND window = nullptr;
    ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/g.htm", nullptr, nullptr, "g", WB_SEPARATEDTHREAD, 0, &window,
                           ContainerPointer(), ContainerPointer()),
              kCreateOk);
    const DWORD uiThread = GetWindowThreadProcessId(window, nullptr);
    // The GDI objects the window made for itself.
    HFONT titleFont = nullptr;
    {
      WindowPointer object;
      VYNGetWindowObject(window, &object);
      ASSERT_TRUE(object.IsSet());
      titleFont = object->titleFont;
    }
    EXPECT_EQ(GetObjectType(titleFont), static_cast<DWORD>(OBJ_FONT));
    VYNPostCloseWindow(0, window, 0);
    ASSERT_TRUE(ThreadEnds(uiThread));
    EXPECT_EQ(GetObjectType(titleFont), 0u);
  }
  // Wine answers 0 for the process's GDI count; Windows counts.
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
  EXPECT_LE(ProcessThreadCount(), threadsBefore);
}

}  // namespace

namespace {

// The debug output window opened on this thread; closed through WM_CLOSE
// at the end when a test has not closed it.
class DebugOutputWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWindowClasses();
    SetProcessState(kProcessStateRunning);
    window_ = VYNOpenDebugOutputWindow(nullptr);
    ASSERT_TRUE(window_);
    // Shown and erased before lines are drawn over it.
    UpdateWindow(window_);
    PumpFor(20);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) Close();
  }
  bool Close() {
    SendMessageA(window_, WM_CLOSE, 0, 0);
    return PumpUntil([&] { return !IsWindow(window_); });
  }
  WindowPointer Object() {
    WindowPointer object;
    VYNGetWindowObject(window_, &object);
    return object;
  }
  // Posts a line and lets the window draw it.
  void Line(int x, int y, const char* text) {
    ASSERT_TRUE(VYNDebugOutputLine(window_, x, y, text));
    PumpUntil([&] {
      MSG queued;
      return !PeekMessageA(&queued, window_, WM_USER, WM_USER, PM_NOREMOVE);
    });
  }
  HWND window_ = nullptr;
};

// The dark pixels of a client band: their count and their extent.
struct Ink {
  int count = 0;
  RECT box = {LONG_MAX, LONG_MAX, -1, -1};
};

Ink InkIn(HWND window, const RECT& band) {
  Ink ink;
  ScopedWindowDC dc(window);
  for (LONG y = band.top; y < band.bottom; ++y) {
    for (LONG x = band.left; x < band.right; ++x) {
      const COLORREF pixel = GetPixel(dc.get(), x, y);
      if (pixel == CLR_INVALID || GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) > 3 * 128) continue;
      ++ink.count;
      ink.box.left = std::min(ink.box.left, x);
      ink.box.top = std::min(ink.box.top, y);
      ink.box.right = std::max(ink.box.right, x);
      ink.box.bottom = std::max(ink.box.bottom, y);
    }
  }
  return ink;
}

LOGFONTA FontOf(HFONT font) {
  LOGFONTA description = {};
  EXPECT_TRUE(GetObjectA(font, sizeof(description), &description));
  return description;
}

TEST_F(DebugOutputWindowTest, OpensAlongTheBottomWithItsTitleAndFonts) {
  char title[32] = {};
  GetWindowTextA(window_, title, sizeof(title));
  EXPECT_STREQ(title, "Base");
  RECT box = {};
  GetWindowRect(window_, &box);
  EXPECT_EQ(box.left, 50);
  EXPECT_EQ(box.top, GetSystemMetrics(SM_CYMAXIMIZED) - 300);
  EXPECT_EQ(box.right - box.left, GetSystemMetrics(SM_CXMAXIMIZED) - 100);
  EXPECT_EQ(box.bottom - box.top, 200);
  EXPECT_TRUE(IsWindowVisible(window_));

  WindowPointer object = Object();
  ASSERT_TRUE(object.IsSet());
  EXPECT_STREQ(object->name, "VYNCCDebug");
  EXPECT_EQ(static_cast<DWORD>(object->options) & 0x80030u, 0x80030u);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(VYNDebugOutputFontHeight(window_), -12);
  const LOGFONTA normal = FontOf(object->titleFont);
  const LOGFONTA bold = FontOf(object->secondFont);
  EXPECT_STREQ(normal.lfFaceName, "Courier new");
  EXPECT_EQ(normal.lfWeight, FW_NORMAL);
  EXPECT_EQ(bold.lfWeight, FW_BOLD);
  EXPECT_EQ(bold.lfHeight, -12);
  // The shared handler answers the window's font.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0)), object->titleFont);
}

TEST_F(DebugOutputWindowTest, BoldLineIsDrawnWithoutItsMarkAtTwiceItsPlace) {
  RECT client = {};
  GetClientRect(window_, &client);
  ASSERT_GE(client.bottom, 160);
  Line(0, 10, "!MMMMMMMM");
  Line(0, 40, "MMMMMMMM");
  Line(10, 60, "MMMMMMMM");
  Line(0, 70, "!");
  const Ink bold = InkIn(window_, {0, 0, client.right, 60});
  const Ink plain = InkIn(window_, {0, 60, client.right, 110});
  const Ink moved = InkIn(window_, {0, 110, client.right, 140});
  const Ink markOnly = InkIn(window_, {0, 140, client.right, 160});
  ASSERT_GT(bold.count, 0);
  ASSERT_GT(plain.count, 0);
  // (0, 10): the band from client y = 20 to 40, from x = 5.
  EXPECT_GE(bold.box.top, 20);
  EXPECT_LT(bold.box.bottom, 40);
  EXPECT_GE(bold.box.left, 5);
  EXPECT_LT(bold.box.left, 12);
  // Heavier than the same text in the normal font; the "!" itself is not
  // drawn.
  EXPECT_GT(bold.count, plain.count);
  EXPECT_EQ(markOnly.count, 0);
  // (0, 40) lies at y = 80; (10, 60) at x = 25, y = 120.
  EXPECT_GE(plain.box.top, 80);
  EXPECT_LT(plain.box.bottom, 100);
  ASSERT_GT(moved.count, 0);
  EXPECT_GE(moved.box.top, 120);
  EXPECT_LT(moved.box.bottom, 140);
  EXPECT_GE(moved.box.left, 25);
  EXPECT_NEAR(moved.box.left - plain.box.left, 20, 1);
}

TEST_F(DebugOutputWindowTest, PlusAndMinusRemakeTheFonts) {
  WindowPointer object = Object();
  ASSERT_TRUE(object.IsSet());
  HFONT first = object->titleFont;
  SendMessageA(window_, WM_CHAR, 'x', 0);
  EXPECT_EQ(object->titleFont, first);
  EXPECT_EQ(VYNDebugOutputFontHeight(window_), -12);
  for (int i = 0; i < 3; ++i) SendMessageA(window_, WM_CHAR, '+', 0);
  EXPECT_EQ(VYNDebugOutputFontHeight(window_), -15);
  EXPECT_EQ(FontOf(object->secondFont).lfHeight, -15);
  EXPECT_EQ(FontOf(object->secondFont).lfWeight, FW_BOLD);
  SendMessageA(window_, WM_CHAR, '-', 0);
  EXPECT_EQ(VYNDebugOutputFontHeight(window_), -14);
  // The whole window is to be redrawn (and erased).
  RECT update = {};
  EXPECT_TRUE(GetUpdateRect(window_, &update, FALSE));
  // Lines are then drawn in the larger font.
  PumpFor(20);
  RECT client = {};
  GetClientRect(window_, &client);
  Line(0, 10, "MMMMMMMM");
  const Ink larger = InkIn(window_, {0, 0, client.right, 60});
  for (int i = 0; i < 6; ++i) SendMessageA(window_, WM_CHAR, '-', 0);
  EXPECT_EQ(VYNDebugOutputFontHeight(window_), -8);
  PumpFor(20);
  Line(0, 10, "MMMMMMMM");
  const Ink smaller = InkIn(window_, {0, 0, client.right, 60});
  EXPECT_GT(larger.box.right, smaller.box.right);
}

TEST_F(DebugOutputWindowTest, ClosesThroughWmCloseAndFreesWhatItHolds) {
  WindowPointer object = Object();
  ASSERT_TRUE(object.IsSet());
  HFONT normal = object->titleFont;
  HFONT bold = object->secondFont;
  object.Release();
  // A WM_USER from elsewhere names no line: its word is neither drawn nor freed.
  char* stranger = MemStrDup("not a posted line");
  PostMessageA(window_, WM_USER, 0, reinterpret_cast<LPARAM>(stranger));
  PostMessageA(window_, WM_USER, 0, static_cast<LPARAM>(0x41414141));
  PumpFor(20);
  EXPECT_STREQ(stranger, "not a posted line");
  MemFree(stranger);
  // The close is posted; a line queued behind it goes with the window, and
  // lines after it are refused.
  SendMessageA(window_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_TRUE(VYNDebugOutputLine(window_, 0, 50, "queued"));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window_); }));
  EXPECT_FALSE(VYNDebugOutputLine(window_, 0, 70, "too late"));
  EXPECT_EQ(GetObjectType(normal), 0u);
  EXPECT_EQ(GetObjectType(bold), 0u);
  WindowPointer gone;
  VYNGetWindowObject(window_, &gone);
  EXPECT_FALSE(gone.IsSet());
}


// What the container window's class and procedure do with a window's
// messages: the class's styles, the start address a new container
// navigates to, the host laid out again on request, the system commands
// and the close request, the skin drawn again as the window loses the
// activation, the position notices to the page that takes the container's
// events, the owner's modal state as a modal window closes, and the fonts
// of the title and of a tip's close mark.

// Skin classes live for the process; each test defines names of its own.
std::string NewMessagesClass(const char* stem) {
  static LONG serial = 0;
  return std::string("#") + stem + std::to_string(GetCurrentProcessId()) + "m" +
         std::to_string(InterlockedIncrement(&serial));
}

// A public class of one layer with the client insets.
std::string DefineInsetClass(const char* stem, const char* insets) {
  const std::string name = NewMessagesClass(stem);
  const std::string text = "@define " + name + " as public\r\n" + OneLayerSkinKeys("2060A0", nullptr, insets);
  AllowResourceGrowth("classes live in the process-wide class table");
  return MirelClassDefsLoad(nullptr, text.c_str(), text.size()) == 1 ? name : std::string();
}

// The child's rectangle in its parent window's coordinates.
RECT ChildPlace(HWND child) {
  RECT place = {};
  GetWindowRect(child, &place);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::string DescribePlace(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class ContainerWindowMessagesTest : public ContainerWindowFixture {
 protected:
  HWND MakeSkinned(const std::string& className, DWORD flags = 0) {
    RECT rect = {40, 40, 260, 160};
    HWND window = nullptr;
    VYNIBCCreate(className.c_str(), "Skinned", "vyn:/messages.htm", &rect, nullptr, "skinned", flags, 0, &window,
                 ContainerPointer(), ContainerPointer());
    windows_.push_back(window);
    return window;
  }
  // A skinned window shown, drawn, and with nothing left to draw.
  HWND MakeShownAndDrawn(const std::string& className) {
    HWND window = MakeSkinned(className);
    if (!IsWindow(window)) return nullptr;
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    ValidateRect(window, nullptr);
    return window;
  }
  static bool NeedsDrawing(HWND window) {
    RECT update = {};
    return GetUpdateRect(window, &update, FALSE) != 0;
  }
  static ContainerPointer ContainerOf(HWND window) {
    ContainerPointer container;
    VYNGetContainerOfWindow(window, &container);
    return container;
  }
};

// The debug output window has no skin class of its own: it keeps the
// system frame under an owner whose class gives a skin.
TEST_F(ContainerWindowMessagesTest, TheDebugOutputWindowDoesNotTakeItsOwnersSkin) {
  FakePage page;
  const std::string name = DefineInsetClass("debugowner", "4,4,4,4");
  ASSERT_FALSE(name.empty());
  HWND owner = MakeSkinned(name);
  ASSERT_TRUE(IsWindow(owner));
  SkinPointer ownerSkin;
  VYNGetWindowParam(owner, &ownerSkin);
  ASSERT_FALSE(SkinIsInactive(ownerSkin.Get()));
  HWND debug = VYNOpenDebugOutputWindow(owner);
  ASSERT_TRUE(debug);
  SkinPointer skin;
  VYNGetWindowParam(debug, &skin);
  EXPECT_TRUE(SkinIsInactive(skin.Get()));
  DestroyWindow(debug);
}

// What a window was told by WM_SETICON, in order. When the first big
// icon arrives, a second thread starts its own replacement, and the
// window's thread waits until that thread's message is queued for it.
struct IconSpy {
  static WNDPROC previous;
  static std::vector<std::pair<WPARAM, LPARAM>> seen;
  static std::function<void()> onFirstBig;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETICON) {
      seen.emplace_back(wparam, lparam);
      if (wparam == ICON_BIG && seen.size() == 1 && onFirstBig) onFirstBig();
    }
    return CallWindowProcA(previous, window, message, wparam, lparam);
  }
};
WNDPROC IconSpy::previous = nullptr;
std::vector<std::pair<WPARAM, LPARAM>> IconSpy::seen;
std::function<void()> IconSpy::onFirstBig;

// Two threads replacing one window's icons at once: each replacement gives
// the window both its icons before the other begins, and the window ends
// with the icons its object keeps.
TEST_F(ContainerWindowMessagesTest, IconsReplacedFromTwoThreadsDoNotInterleave) {
  FakePage page;
  HWND window = MakeSkinned("#no-such-class");
  ASSERT_TRUE(IsWindow(window));
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  LockedSharedPointer<GdiObjectRecord> icons[4];
  for (auto& icon : icons) GdiObjectRecord::CreateShared(&icon, CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
  IconSpy::seen.clear();
  IconSpy::previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconSpy::Proc)));
  std::atomic<int> finished{0};
  std::thread second;
  IconSpy::onFirstBig = [&] {
    second = std::thread([&] {
      VYNWindowReplaceIcons(object.Get(), icons[2], icons[3]);
      ++finished;
    });
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpDeadlineMs, QS_SENDMESSAGE);
  };
  std::thread first([&] {
    VYNWindowReplaceIcons(object.Get(), icons[0], icons[1]);
    ++finished;
  });
  EXPECT_TRUE(PumpUntil([&] { return finished == 2; }));
  first.join();
  if (second.joinable()) second.join();
  IconSpy::onFirstBig = nullptr;
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconSpy::previous));
  auto handle = [&](int i) { return reinterpret_cast<LPARAM>(icons[i]->handle); };
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {
      {ICON_BIG, handle(0)}, {ICON_SMALL, handle(1)}, {ICON_BIG, handle(2)}, {ICON_SMALL, handle(3)}};
  EXPECT_EQ(IconSpy::seen, expected);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)), object->largeIcon->handle);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)), object->smallIcon->handle);
}

// The answers a window gives to the replacement another thread asks of
// it, and how many icons it was given. Each message is handled a second
// time right after the real one, as a second copy of it would be.
struct ReplacementSpy {
  static WNDPROC previous;
  static std::vector<LRESULT> answers;
  static int iconsSet;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETICON) ++iconsSet;
    if (message != RegisterWindowMessageA("VYNCC::REPLACEICONS")) {
      return CallWindowProcA(previous, window, message, wparam, lparam);
    }
    const LRESULT answer = CallWindowProcA(previous, window, message, wparam, lparam);
    answers.push_back(answer);
    answers.push_back(CallWindowProcA(previous, window, message, wparam, lparam));
    return answer;
  }
};
WNDPROC ReplacementSpy::previous = nullptr;
std::vector<LRESULT> ReplacementSpy::answers;
int ReplacementSpy::iconsSet = 0;

// A replacement is carried out once and answered as done, by a dialog as
// by any other window; a second copy of the message finds nothing to do.
TEST_F(ContainerWindowMessagesTest, AReplacementFromAnotherThreadIsAnsweredOnceAndAsDone) {
  FakePage page;
  HWND skinned = MakeSkinned("#no-such-class");
  ASSERT_TRUE(IsWindow(skinned));
  HWND dialog = VYNOpenDebugOutputWindow(skinned);
  ASSERT_TRUE(IsWindow(dialog));
  for (HWND window : {skinned, dialog}) {
    SCOPED_TRACE(window == dialog ? "dialog" : "container window");
    WindowPointer object;
    VYNGetWindowObject(window, &object);
    ASSERT_TRUE(object.IsSet());
    LockedSharedPointer<GdiObjectRecord> large, small;
    GdiObjectRecord::CreateShared(&large, CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
    GdiObjectRecord::CreateShared(&small, CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
    ReplacementSpy::answers.clear();
    ReplacementSpy::iconsSet = 0;
    ReplacementSpy::previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacementSpy::Proc)));
    std::atomic<bool> finished{false};
    std::thread other([&] {
      VYNWindowReplaceIcons(object.Get(), large, small);
      finished = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    other.join();
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReplacementSpy::previous));
    EXPECT_EQ(ReplacementSpy::answers, (std::vector<LRESULT>{1, 0}));
    EXPECT_EQ(ReplacementSpy::iconsSet, 2);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)), large->handle);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)), small->handle);
  }
  DestroyWindow(dialog);
}

// The addresses a new container's start address was handed to the
// builder with, and what the builder answers.
struct AddressBuilder {
  std::vector<std::string> addresses;
  std::vector<DWORD> flags;
  const char* answer = "vyn:built.html";
  static char* Build(void* context, const char* address, DWORD flags) {
    auto* self = static_cast<AddressBuilder*>(context);
    self->addresses.push_back(address);
    self->flags.push_back(flags);
    return self->answer ? StrDuplicate(self->answer, 0) : nullptr;
  }
};

TEST_F(ContainerWindowMessagesTest, TheClassDrawsWithItsParentsContextTakesDoubleClicksAndHasNoBrush) {
  WNDCLASSA registered = {};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kContainerWindowClassName, &registered));
  EXPECT_EQ(registered.style, static_cast<UINT>(CS_PARENTDC | CS_DBLCLKS));
  EXPECT_EQ(registered.hbrBackground, nullptr);
  EXPECT_EQ(registered.hIcon, nullptr);
  EXPECT_EQ(registered.lpszMenuName, nullptr);
  EXPECT_EQ(registered.hCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
}

TEST_F(ContainerWindowMessagesTest, TheStartAddressBecomesTheNameTheBuilderGives) {
  AddressBuilder builder;
  const ContainerAddressHooks previous = SetContainerAddressHooks({&builder, AddressBuilder::Build});
  struct Case {
    const char* address;
    DWORD flags;
    const char* answer;
    const char* navigated;
    bool asked;
  } cases[] = {
      {"<html><body>code</body></html>", WB_USEADDRESSASCODE, "vyn:built.html", "vyn:built.html", true},
      {"C:\\app\\start.js", 0, "vyn:loader.html", "vyn:loader.html", true},
      {"vyn:/page.htm", 0, "vyn:/page.htm", "vyn:/page.htm", true},
      // A script that cannot be read gives no name: the container has no page.
      {"C:\\app\\gone.vyn", 0, nullptr, "", true},
      // No address: nothing to build.
      {"", 0, "vyn:unused.html", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    builder.addresses.clear();
    builder.flags.clear();
    builder.answer = c.answer;
    RECT rect = {40, 40, 200, 120};
    HWND window = MakeWindow(c.flags, &rect, "built", c.address);
    windows_.push_back(window);
    ASSERT_TRUE(IsWindow(window));
    ContainerPointer container = ContainerOf(window);
    ASSERT_TRUE(container.IsSet());
    ASSERT_NE(container->url, nullptr);
    EXPECT_STREQ(container->url, c.navigated);
    ASSERT_EQ(builder.addresses.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(builder.addresses[0], c.address);
      EXPECT_EQ(builder.flags[0], c.flags);
    }
  }
  SetContainerAddressHooks(previous);
}

TEST_F(ContainerWindowMessagesTest, AdjustingTheChildrenPutsTheHostInsideTheSkinsBorders) {
  struct Case {
    const char* insets;  // empty: no skin (the system frame's client area)
    RECT place;          // in a 260 x 160 window; empty: the client area
  } cases[] = {
      {"3,38,3,3", {3, 38, 257, 157}},
      {"8,8,8,8", {8, 8, 252, 152}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insets);
    const std::string name = *c.insets ? DefineInsetClass("adjust", c.insets) : std::string("#no-such-class");
    ASSERT_FALSE(name.empty());
    HWND window = MakeSkinned(name);
    ASSERT_TRUE(IsWindow(window));
    HWND host = GetDlgItem(window, kContainerHostControlId);
    ASSERT_NE(host, nullptr);
    MoveWindow(host, 1, 2, 10, 10, FALSE);
    SendMessageA(window, CMSG_ADJUSTWINDOWCHILDREN, 0, 0);
    RECT place = c.place;
    if (IsRectEmpty(&place)) GetClientRect(window, &place);
    EXPECT_EQ(DescribePlace(ChildPlace(host)), DescribePlace(place));
  }
}

TEST_F(ContainerWindowMessagesTest, RestoreMinimizesANormalWindowAndRestoresAnyOther) {
  FakePage page;
  struct Case {
    int before;  // show command that sets the state
    bool minimized;
    bool maximized;
    const char* asked;
  } cases[] = {
      {SW_SHOWNORMAL, true, false, "VYNOnBeforeMinimizeWindow"},
      {SW_SHOWMINIMIZED, false, false, "VYNOnBeforeRestoreWindow"},
      {SW_SHOWMAXIMIZED, false, false, "VYNOnBeforeRestoreWindow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    HWND window = Make(WB_ALLOWSMINIMIZE | WB_ALLOWSMAXIMIZE);
    ShowWindow(window, c.before);
    const int asked = page.Count(c.asked);
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0), 1);
    EXPECT_EQ(IsIconic(window) != 0, c.minimized);
    EXPECT_EQ(IsZoomed(window) != 0, c.maximized);
    EXPECT_EQ(page.Count(c.asked), asked + 1);
    EXPECT_EQ(page.Count("VYNOnBeforeMaximizeWindow"), 0);
  }
}

// A menu's item list finds the container of the window that made the menu;
// the menu's own window stays itself.
TEST_F(ContainerWindowMessagesTest, AMenusListFindsTheContainerOfItsOwner) {
  HWND owner = Make(0);
  auto* record = new VMENUWINDOW("found", "", owner, 0, 0);
  VYNMenuAppendItemText(record, "Abrir", 11);
  HWND menu = MenuCreateWindow(record);
  ASSERT_NE(menu, nullptr);
  // The item list, marked as the menu marks its content.
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 10, 10, menu,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMenuListId)), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SetPropA(list, kPropMenuContent, reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(VYNResolveOwnerWindow(list), owner);
  EXPECT_EQ(VYNFindContainerWindow(list), owner);
  ContainerPointer container;
  VYNGetContainerOfWindow(list, &container);
  EXPECT_TRUE(container.IsSet());
  EXPECT_EQ(VYNResolveOwnerWindow(menu), menu);
  DestroyWindow(menu);
  VMENUWINDOW::Delete(record);
}

// System commands are compared as they come; the window's own ones are
// answered 1 and the menu commands raise the window-menu event.
TEST_F(ContainerWindowMessagesTest, SystemCommandsAreComparedExactly) {
  FakePage page;
  HWND window = Make(WB_ALLOWSMINIMIZE | WB_ALLOWSMAXIMIZE);
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_MOUSEMENU, 0), 1);
  EXPECT_EQ(page.Count("VYNOnShowWindowMenu"), 2);
  // SC_MINIMIZE with low bits set is not SC_MINIMIZE.
  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE | 2, 0);
  EXPECT_EQ(page.Count("VYNOnBeforeMinimizeWindow"), 0);
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0), 1);
  EXPECT_EQ(page.Count("VYNOnBeforeMinimizeWindow"), 1);
  EXPECT_EQ(page.Count("VYNOnAfterMinimizeWindow"), 1);
  HWND other = Make(WB_ALLOWSMINIMIZE | WB_ALLOWSMAXIMIZE);
  EXPECT_EQ(SendMessageA(other, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1);
  EXPECT_EQ(page.Count("VYNOnAfterMaximizeWindow"), 1);
}

// A print of a skinned window (a snapshot, a capture) shows its skin.
TEST_F(ContainerWindowMessagesTest, APrintOfASkinnedWindowShowsItsSkin) {
  FakePage page;
  const std::string name = DefineInsetClass("printed", "4,4,4,4");
  ASSERT_FALSE(name.empty());
  HWND window = MakeSkinned(name);
  ASSERT_TRUE(IsWindow(window));
  for (UINT message : {static_cast<UINT>(WM_PRINTCLIENT), static_cast<UINT>(WM_PRINT)}) {
    SkinCanvas canvas(220, 120, 0xFF000000);
    EXPECT_EQ(SendMessageA(window, message, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT), 1) << message;
    EXPECT_EQ(canvas.Rgb(1, 1), 0x2060A0u) << message;
    EXPECT_EQ(canvas.Rgb(218, 118), 0x2060A0u) << message;
  }
}

TEST_F(ContainerWindowMessagesTest, CloseMessagePostsTheCloseRequestWithoutAskingThePage) {
  FakePage page;
  page.Answer("VYNOnCloseWindow", VYNACTION_CANCEL);
  HWND window = Make(0);
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 1);
  MSG posted = {};
  ASSERT_TRUE(PeekMessageA(&posted, window, CMSG_CLOSEWINDOW, CMSG_CLOSEWINDOW, PM_NOREMOVE));
  EXPECT_EQ(posted.lParam, 1) << "a checked request";
  PumpFor(5);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(page.Count("VYNOnCloseWindow"), 0);
  EXPECT_EQ(page.Count("VYNOnClosingWindow"), 1);

  // A window whose close posting is refused keeps its place.
  HWND kept = Make(0);
  WindowPointer object;
  VYNGetWindowObject(kept, &object);
  SetWindowObjectBits(&object->stateA, WSA_NOCLOSEPOST);
  EXPECT_EQ(SendMessageA(kept, WM_CLOSE, 0, 0), 0);
  PumpFor(5);
  EXPECT_TRUE(IsWindow(kept));
}

TEST_F(ContainerWindowMessagesTest, TheCloseCommandIsRefusedOnlyByAWindowThatDeniesClosing) {
  FakePage page;
  page.Answer("VYNOnCloseWindow", VYNACTION_CANCEL);
  HWND denied = Make(WB_DENYCLOSE);
  EXPECT_EQ(SendMessageA(denied, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
  PumpFor(5);
  EXPECT_TRUE(IsWindow(denied));
  // The system's own answer: WM_CLOSE, whose request goes out at once.
  HWND window = Make(0);
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpFor(5);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(page.Count("VYNOnCloseWindow"), 0);
  EXPECT_EQ(page.Count("VYNOnClosingWindow"), 1);
}

// Losing the activation and being disabled draw the skin again in its new
// look; focus, blur and enabling are answered as handled.
TEST_F(ContainerWindowMessagesTest, LosingTheActivationOrBeingDisabledDrawsTheSkinAgain) {
  FakePage page;
  const std::string name = DefineInsetClass("inactive", "8,8,8,8");
  ASSERT_FALSE(name.empty());
  struct Case {
    const char* className;
    bool redrawn;
  } cases[] = {{name.c_str(), true}, {"#no-such-class", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    HWND window = MakeShownAndDrawn(c.className);
    ASSERT_TRUE(IsWindow(window));
    SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(NeedsDrawing(window), c.redrawn);
    ValidateRect(window, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_ENABLE, FALSE, 0), 1);
    EXPECT_EQ(NeedsDrawing(window), c.redrawn);
    EXPECT_EQ(SendMessageA(window, WM_ENABLE, TRUE, 0), 1);
    EXPECT_EQ(SendMessageA(window, WM_KILLFOCUS, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window, WM_SETFOCUS, 0, 0), 1);
  }
}

TEST_F(ContainerWindowMessagesTest, MovesAndSizesAreToldToThePageThatTakesTheContainersEvents) {
  FakePage page;
  page.RecordPositionNotices(true);
  HWND window = Make(0);
  HWND events = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(events, nullptr);
  ContainerPointer container = ContainerOf(window);
  ASSERT_TRUE(container.IsSet());
  container->eventWindow = events;
  const int moves = page.Count("VYNOnWindowMoved"), sizes = page.Count("VYNOnWindowSized");
  MoveWindow(window, 70, 80, 320, 210, FALSE);
  ASSERT_EQ(page.Count("VYNOnWindowMoved"), moves + 1);
  ASSERT_EQ(page.Count("VYNOnWindowSized"), sizes + 1);
  // The client area's place and size (the system frame's).
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  RECT client = {};
  GetClientRect(window, &client);
  const FakePage::Call* moved = page.Last("VYNOnWindowMoved");
  EXPECT_EQ(moved->target, events);
  ASSERT_EQ(moved->args.size(), 2u);
  EXPECT_EQ(moved->args[0].ulVal, static_cast<ULONG>(origin.x));
  const FakePage::Call* sized = page.Last("VYNOnWindowSized");
  EXPECT_EQ(sized->target, events);
  ASSERT_EQ(sized->args.size(), 3u);
  EXPECT_EQ(sized->args[0].ulVal, static_cast<ULONG>(client.right));
  // The page's own activation notices stay with its own host.
  SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
  const FakePage::Call* deactivated = page.Last("VYNOnDeactivateWindow");
  ASSERT_NE(deactivated, nullptr);
  EXPECT_EQ(deactivated->target, container->hostWindow);

  // Without an event window of its own the container's host hears them.
  container->eventWindow = nullptr;
  MoveWindow(window, 90, 80, 300, 200, FALSE);
  EXPECT_EQ(page.Last("VYNOnWindowMoved")->target, container->hostWindow);
  EXPECT_EQ(page.Last("VYNOnWindowSized")->target, container->hostWindow);
  container.Release();
  DestroyWindow(events);
}

// A modal window made its owner modal as it opened; another window (a box)
// took the owner's content slot and gave it up while the modal one was
// open. Closing the modal window still ends the owner's modal state.
TEST_F(ContainerWindowMessagesTest, ClosingAModalWindowEndsItsOwnersModalStateWhoeverFilledTheOwnerSince) {
  FakePage page;
  const std::string name = DefineInsetClass("modal", "4,4,4,4");
  ASSERT_FALSE(name.empty());
  HWND owner = Make(0);
  ContainerPointer ownerContainer = ContainerOf(owner);
  RECT rect = {60, 60, 200, 120};
  HWND modal = nullptr;
  ASSERT_EQ(VYNIBCCreate(name.c_str(), "Modal", "vyn:/modal.htm", &rect, nullptr, "modal", WB_MODAL, 0, &modal,
                         ContainerPointer(), ownerContainer),
            kCreateOk);
  windows_.push_back(modal);
  WindowPointer modalObject;
  VYNGetWindowObject(modal, &modalObject);
  ASSERT_TRUE(modalObject.IsSet());
  ASSERT_EQ(modalObject->owner, owner);
  WindowPointer ownerObject;
  VYNGetWindowObject(owner, &ownerObject);
  ASSERT_TRUE(ownerObject.IsSet());
  EXPECT_EQ(VYNEnterOwnerModalState(modal), 1);
  HWND box = Make(0);
  VYNUpdateModalState(box, kModalEnter | kModalChild, ownerObject);
  VYNUpdateModalState(box, kModalLeave | kModalChild, ownerObject);
  EXPECT_EQ(ownerObject->modalCount, 1);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));

  modalObject.Release();
  EXPECT_EQ(VYNWindowRequestClose(modal), 1);
  EXPECT_FALSE(IsWindow(modal));
  EXPECT_EQ(ownerObject->modalCount, 0);
  EXPECT_EQ(ownerObject->modalChildren, 0);
  EXPECT_EQ(ownerObject->contentWindow, nullptr);
  EXPECT_FALSE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  // The owner closes again.
  ownerObject.Release();
  ownerContainer.Release();
  SendMessageA(owner, WM_CLOSE, 0, 0);
  PumpFor(5);
  EXPECT_FALSE(IsWindow(owner));
}

TEST_F(ContainerWindowMessagesTest, TheTitleAndTheCloseMarkFontsAskForDevicePrecision) {
  HWND window = Make(0);
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  ASSERT_NE(object->titleFont, nullptr);
  LOGFONTA title = {};
  ASSERT_EQ(GetObjectA(object->titleFont, sizeof(title), &title), static_cast<int>(sizeof(title)));
  EXPECT_EQ(title.lfOutPrecision, OUT_DEVICE_PRECIS);
  EXPECT_EQ(title.lfQuality, CLEARTYPE_QUALITY);
  EXPECT_EQ(title.lfWeight, FW_NORMAL);

  ScopedGdiObject mark(VYNCreateCloseMarkFont());
  ASSERT_NE(mark.get(), nullptr);
  LOGFONTA closeMark = {};
  ASSERT_EQ(GetObjectA(mark.get(), sizeof(closeMark), &closeMark), static_cast<int>(sizeof(closeMark)));
  EXPECT_EQ(closeMark.lfOutPrecision, OUT_DEVICE_PRECIS);
  EXPECT_EQ(closeMark.lfWeight, FW_BOLD);
  EXPECT_EQ(closeMark.lfQuality, CLEARTYPE_QUALITY);
}

}  // namespace
