/*
 * Runs the text, colour and size helpers through tables of inputs with expected results, and the
 * window helpers against real windows that the tests create and destroy themselves. The window
 * tests read a result back from the helper, from Win32 or from the window object, so a change that
 * merely returns the right value can still fail. Several depend on desktop state shared with the
 * user, namely the cursor, the focus, the mouse capture and a released primary button. Heap texts
 * handed out by the helpers belong to the test, which frees them with MemFree.
 */
#include "ui/window_utils.h"

#include <gtest/gtest.h>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "ui/window_show.h"
#include "ui/window_test_support.h"

namespace {

TEST(WindowUtilsTextTest, ColourTexts) {
  struct Case {
    const char* text;
    uint32_t argb;
    uint32_t abgr;
  } cases[] = {
      {"#80FF0000", 0x80FF0000u, 0x800000FFu},
      {"FF0000", 0xFFFF0000u, 0xFF0000FFu},
      {"#00ff00", 0xFF00FF00u, 0xFF00FF00u},
      {"transparent", 0u, 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseColorText(c.text), c.argb) << c.text;
    EXPECT_EQ(ParseColorTextABGR(c.text), c.abgr) << c.text;
  }
}

TEST(WindowUtilsTextTest, CharactersAndNumbers) {
  EXPECT_TRUE(CharsEqual('a', 'A', false));
  EXPECT_FALSE(CharsEqual('a', 'A', true));
  // '[' is 0x5B and '{' is 0x7B, which differ by 0x20 just as 'A' and 'a' do. Folding by that bit
  // alone, without a check for letters, would make them equal.
  EXPECT_FALSE(CharsEqual('[', '{', false));  // only letters fold
  EXPECT_EQ(TextToLong("  42 "), 42);
  EXPECT_EQ(TextToLong("-7x"), -7);
  EXPECT_EQ(TextToLong(nullptr), 0);
}

TEST(WindowUtilsTextTest, StyleNames) {
  struct Case {
    const wchar_t* name;
    const wchar_t* css;
    int converted;
  } cases[] = {
      {L"style.vynBackgroundImage", L"-vyn-background-image", 1},
      {L"-vyn-z-order", L"-vyn-z-order", 1},
      {L"vynA", L"-vyn-a", 1},
      {L"color", L"color", 0},
  };
  for (const Case& c : cases) {
    wchar_t out[64];
    EXPECT_EQ(StyleNameToCssName(out, 64, c.name), c.converted);
    EXPECT_STREQ(out, c.css);
  }
  // Five characters leave room for four and the terminator, so the length must come out as 4
  // although the converted name is much longer.
  wchar_t tiny[5];
  StyleNameToCssName(tiny, 5, L"vynLongName");  // cut, never overrun
  EXPECT_EQ(wcslen(tiny), 4u);
  wchar_t* named = VynStyleName(L"layer");
  EXPECT_STREQ(named, L"-vyn-layer-");
  MemFree(named);
  named = VynStyleName(nullptr);
  EXPECT_STREQ(named, L"-vyn-");
  MemFree(named);
}

TEST(WindowUtilsTextTest, EventMasksAndWords) {
  // Bit 1 is set for a text without known words too, so the empty text gives 1. "focus, blur" is 1
  // + 2 + 4 = 7, and "scroll position move" is 1 + 0x100 + 0x200 + 8 = 0x309. "outer" stays 1
  // because "out" has to stand as a whole word.
  struct Case {
    const char* text;
    DWORD mask;
  } cases[] = {
      {"any", 0xFFFFFFFF}, {"", 1}, {"focus, blur", 7}, {"over;out down up", 0xF1},
      {"scroll position move", 0x309}, {"outer", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBehaviorEventMask(c.text), c.mask) << c.text;
  EXPECT_TRUE(HasDelimitedWord("a, Word;b", "word"));
  EXPECT_FALSE(HasDelimitedWord("awordb", "word"));
  EXPECT_FALSE(HasDelimitedWord(nullptr, "word"));
}

TEST(WindowUtilsTextTest, DelimitersOutsideQuotes) {
  // In the third text the quote at 3 is escaped, so the string runs on to the quote at 6. That
  // hides the semicolon at 4 and makes the one at 7 the answer. A quote that is never closed hides
  // the rest of the text.
  struct Case {
    const char* text;
    int position;
  } cases[] = {
      {"a;b", 1}, {"'a;b';c", 5}, {"\"x\\\";y\";z", 7}, {"'never;closed", -1}, {"", -1}, {"abc", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindUnquotedDelimiter(";", c.text), c.position) << c.text;
}

TEST(WindowUtilsTextTest, FormattedWideTexts) {
  wchar_t* text = FormatWideAlloc(L"%d-%ls", 12, L"ab");
  EXPECT_STREQ(text, L"12-ab");
  MemFree(text);
  EXPECT_EQ(FormatWideAlloc(nullptr), nullptr);
}

TEST(WindowUtilsTest, BitmapInfoSizes) {
  // The size is the 40-byte header plus four bytes for each palette entry: 1 bit gives 40 + 2 * 4
  // = 48, 4 bits 40 + 16 * 4 = 104, and 8 bits 40 + 256 * 4 = 1064. Depths of 24 and 32 bits have
  // no colour table.
  struct Case {
    int bits;
    int size;
  } cases[] = {{1, 48}, {4, 104}, {8, 1064}, {24, 40}, {32, 40}};
  for (const Case& c : cases) EXPECT_EQ(BitmapInfoSizeForBits(c.bits), c.size) << c.bits;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseOwnedDC(nullptr, screen);
  // This size relies on a screen depth that needs no colour table, such as 32 bits.
  EXPECT_EQ(BitmapInfoSize(bitmap), 40);
  DeleteOwnedGdiObject(bitmap);
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  EXPECT_EQ(BitmapInfoSize(mono), 48);
  DeleteOwnedGdiObject(mono);
}

TEST(WindowUtilsTest, RelationsOfTopLevelWindows) {
  EnsureWindowClasses();
  HWND owner = MakeWindow(0);
  // For a WS_POPUP window the parent argument sets the owner, so the popup is reached by the owner
  // query and is no child of this window.
  HWND popup = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(VYNGetParentWindow(owner), nullptr);  // not the desktop
  EXPECT_EQ(VYNGetOwnerWindow(owner), nullptr);
  EXPECT_EQ(VYNGetOwnerWindow(popup), owner);
  HWND host = GetDlgItem(owner, kContainerHostControlId);
  EXPECT_EQ(VYNGetParentWindow(host), owner);
  EXPECT_EQ(VYNGetTopLevelWindow(host), owner);
  EXPECT_FALSE(IsDialogWindow(owner));
  EXPECT_EQ(KeyedListFindPointer(nullptr, owner), -1);
  DestroyWindow(popup);
  DestroyNow(owner);
  EXPECT_EQ(VYNGetParentWindow(owner), nullptr);
  EXPECT_EQ(VYNGetOwnerWindow(owner), nullptr);
  EXPECT_EQ(GetWindowBorderWidth(owner), 0);
  // A destroyed window's top container is the root container window.
  EXPECT_EQ(VYNGetTopContainerWindow(owner), GetRootContainerWindow());
}

TEST(WindowUtilsTest, WindowsWithoutPropertiesGiveEmptyHolders) {
  // A bare system-class window carries none of the records the lookups search for, so the holders
  // must stay empty and the pointers null.
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  WindowPointer object;
  SkinPointer skin;
  ContainerPointer container;
  VYNGetWindowObject(plain, &object);
  VYNGetTopLevelWindowParam(plain, &object);
  VYNGetWindowParam(plain, &skin);
  VYNGetContainerOfWindow(plain, &container);
  EXPECT_FALSE(object.IsSet());
  EXPECT_FALSE(skin.IsSet());
  EXPECT_FALSE(container.IsSet());
  EXPECT_EQ(VYNFindContainerWindow(plain), nullptr);
  EXPECT_EQ(VYNGetWindowParamRecord(plain), nullptr);
  // Removing a record never made leaves the window procedure as it was.
  const LONG_PTR procedure = GetWindowLongPtrA(plain, GWLP_WNDPROC);
  VYNAttachWindowParam(plain);
  VYNRemoveWindowParam(plain);
  // Both reads use the ANSI call, since the ANSI and Unicode variants may return different values
  // for the same procedure.
  EXPECT_EQ(GetWindowLongPtrA(plain, GWLP_WNDPROC), procedure);
  EXPECT_EQ(VYNGetWindowParamRecord(plain), nullptr);
  DestroyWindow(plain);
}

TEST(WindowUtilsTest, MouseCaptureRecord) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetMouseCaptureOwner(window), nullptr);
  SetMouseCaptureOwner(window, window);
  EXPECT_EQ(GetMouseCaptureOwner(window), window);
  EXPECT_EQ(ReleaseMouseCapture(window), window);
  EXPECT_EQ(GetMouseCaptureOwner(window), nullptr);
  DestroyWindow(window);
}

TEST(WindowUtilsTest, ButtonDrawStates) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  // The button covers (0, 0) to (50, 20) of a parent at the screen origin, so this point lies on
  // the parent only and the hover value 1 cannot appear.
  SetCursorPos(150, 80);  // away from the button
  EXPECT_EQ(GetButtonDrawState(button), 0u);
  SetPropA(button, kPropPushed, reinterpret_cast<HANDLE>(1));
  // The mask drops the focus and disabled flags in the high bits, leaving the pushed value.
  EXPECT_EQ(GetButtonDrawState(button) & 0xFFFF, 2u);
  RemovePropA(button, kPropPushed);
  SetFocus(button);
  EnableWindow(button, FALSE);
  SetCursorPos(10, 10);
  // Only the disabled flag is compared, so the focus flag and the hover value may come out either
  // way.
  EXPECT_EQ(GetButtonDrawState(button) & 0x10000000u, 0x10000000u);
  // Phase 3 posts the click to the parent.
  EnableWindow(button, TRUE);
  VYNButtonPress(button, 3);
  MSG m;
  // PeekMessage finds only posted messages. Removing this one matters, because the later check for
  // an empty queue would otherwise find it again.
  ASSERT_TRUE(PeekMessageA(&m, parent, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(m.wParam), 7);
  // The property goes on the parent because the press looks at the button's top-level window, not
  // at the button.
  SetPropA(parent, kPropNoActivate, reinterpret_cast<HANDLE>(1));
  VYNButtonPress(button, 3);
  EXPECT_FALSE(PeekMessageA(&m, parent, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  RemovePropA(parent, kPropNoActivate);
  ShowWindow(parent, SW_HIDE);
  DestroyWindow(parent);
}

TEST(WindowUtilsTest, ClickSlopNeedsAHeldButton) {
  // (101, 101) is within 3 pixels of this point, so the refusal below can come only from the
  // released button.
  StoreClickPoint(100, 100);
  // No button is held in the test: the point is cleared.
  EXPECT_FALSE(IsClickWithinSlop(101, 101));
  EXPECT_FALSE(IsClickWithinSlop(100, 100));
}

TEST(WindowUtilsTest, ListViewAndTreeQueries) {
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&init);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.lParam = 1234;
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(ListViewGetItemParam(list, 0), 1234);
  // The list has one item, so index 5 shows the answer for a missing item.
  EXPECT_EQ(ListViewGetItemParam(list, 5), 0);
  DestroyWindow(list);

  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(tree, nullptr);
  HTREEITEM items[10] = {};
  for (auto& entry : items) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>("item");
    entry = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  RECT client = {};
  GetClientRect(tree, &client);
  RECT lastRect = {};
  HTREEITEM last = TreeLastVisibleItem(tree, &lastRect);
  ASSERT_NE(last, nullptr);
  EXPECT_NE(last, items[9]);  // 10 items do not fit in 40 pixels
  // An item cut by the lower edge does not count as visible here; its whole rectangle must fit.
  EXPECT_LE(lastRect.bottom, client.bottom);
  EXPECT_EQ(TreeItemOutsideRect(items[0], tree, &client), 0);
  EXPECT_EQ(TreeItemOutsideRect(items[9], tree, &client), -1);
  DestroyWindow(tree);
}

}  // namespace

namespace {

TEST(WindowUtilsTest, ThreadInputLinkIsRemembered) {
  EnsureWindowClasses();
  HWND mine = MakeWindow(0);
  HWND theirs = nullptr;
  ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/l.htm", nullptr, nullptr, "l", WB_SEPARATEDTHREAD, 0, &theirs,
                         ContainerPointer(), ContainerPointer()),
            kCreateOk);
  WindowPointer object;
  VYNGetWindowObject(mine, &object);
  EXPECT_EQ(VYNLinkThreadInput(mine, mine, 1), 0);  // same thread: nothing to link
  EXPECT_EQ(VYNLinkThreadInput(mine, theirs, 1), 1);
  EXPECT_EQ(object->inputLink, theirs);
  // Another link is refused while this one stands.
  HWND third = MakeWindow(0);
  EXPECT_EQ(VYNLinkThreadInput(mine, third, 1), 0);
  EXPECT_EQ(VYNLinkThreadInput(mine, theirs, 0), 1);
  EXPECT_EQ(object->inputLink, nullptr);
  // The thread id has to be read while the window exists, since a destroyed handle no longer leads
  // to its thread.
  const DWORD uiThread = GetWindowThreadProcessId(theirs, nullptr);
  VYNDestroyWindow(theirs, 1);
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, uiThread);
  // OpenThread can fail when the thread has already ended, and then there is nothing left to wait
  // for.
  if (thread) {
    // The zero time-out only polls. A blocking wait would stall this thread, and with it any
    // message the ending thread sends here.
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
    CloseOwnedHandle(thread);
  }
  object.Release();
  DestroyNow(third);
  DestroyNow(mine);
}

TEST(WindowUtilsTest, OwnerIsRestoredWhenMinimized) {
  EnsureWindowClasses();
  HWND owner = MakeWindow(0);
  HWND popup = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(VYNRestoreOwner(owner), 0);  // no owner of its own
  // Minimizes without activating, so that the popup's restore call has an iconic owner to bring
  // back.
  ShowWindow(owner, SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(IsIconic(owner));
  EXPECT_EQ(VYNRestoreOwner(popup), 1);
  EXPECT_FALSE(IsIconic(owner));
  ShowWindow(owner, SW_HIDE);
  DestroyWindow(popup);
  DestroyNow(owner);
}

}  // namespace

namespace {

TEST(WindowUtilsTest, ReleaseCallbacksFreeWhatTheNodesHold) {
  KeyedList list;
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  // The list takes over the record through the callback set below, so the test must not delete the
  // record or the bitmap.
  auto* record = new GdiObjectRecord(bitmap);
  LLITEM* gdi = list.InsertObject(nullptr, reinterpret_cast<void*>(1), kListAppend, record);
  gdi->releaseCallback = ReleaseGdiNode;
  LLITEM* pair = list.InsertObject(MemAlloc(8), reinterpret_cast<void*>(2), kListAppend, MemAlloc(8));
  pair->releaseCallback = ReleaseHeapPairNode;
  LLITEM* windows = list.InsertObject(nullptr, reinterpret_cast<void*>(3), kListAppend, KeyedListHolder::Create());
  windows->releaseCallback = ReleaseWindowListNode;
  list.Clear();
  // GetObjectType gives 0 for a handle that is no longer a GDI object, which proves the bitmap
  // went with its record.
  EXPECT_EQ(GetObjectType(bitmap), 0u);  // the record owned and destroyed it
  EXPECT_EQ(list.Count(), 0);
  // A node with a foreign tag must be refused with 0 before its words are used; a null node gets
  // the same answer.
  LLITEM fake;
  fake.SetTag("+OTHER");
  EXPECT_EQ(ReleaseGdiNode(&fake, nullptr), 0);
  EXPECT_EQ(ReleaseHeapPairNode(nullptr, nullptr), 0);
}

}  // namespace

namespace {

TEST(WindowUtilsTest, VisibleChildrenAreCutOutOfARegion) {
  // The parent is never shown, so IsWindowVisible would be false for both children. The result
  // below therefore depends on the child's own WS_VISIBLE style.
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND shown = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, nullptr, nullptr,
                               nullptr);
  HWND hidden = CreateWindowExA(0, "STATIC", "", WS_CHILD, 50, 50, 20, 20, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(shown && hidden);
  HRGN region = CreateRectRgn(0, 0, 100, 100);
  EXPECT_EQ(ExcludeChildWindows(parent, region, nullptr), 1);
  // The shown child covers 10 up to but not including 30 on both axes, so (15, 15) is cut out.
  // (55, 55) lies in the hidden child and (5, 5) in neither, so both remain.
  EXPECT_FALSE(PtInRegion(region, 15, 15));  // under the visible child
  EXPECT_TRUE(PtInRegion(region, 55, 55));   // the hidden one stays
  EXPECT_TRUE(PtInRegion(region, 5, 5));
  DeleteOwnedGdiObject(region);
  DestroyWindow(parent);
}

}  // namespace
