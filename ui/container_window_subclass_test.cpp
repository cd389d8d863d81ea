// Subclassed children: the styles they are given, the records they carry,
// the check states and password texts they answer, and what they leave
// behind when they go.
#include "ui/container_window.h"
#include "ui/window_skin_class.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/text_out_parts.h"
#include "ui/textout.h"
#include "ui/window_test_support.h"

namespace {

class ChildSubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(parent_);
  }
  void TearDown() override {
    if (IsWindow(parent_)) DestroyWindow(parent_);
  }
  HWND Child(const char* className, DWORD style, int id = 0, HWND parent = nullptr) {
    return CreateWindowExA(0, className, "text", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 30,
                           parent ? parent : parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           GetModuleHandleA(nullptr), nullptr);
  }
  static LONG_PTR Style(HWND window) { return GetWindowLongPtrA(window, GWL_STYLE); }
  HWND parent_ = nullptr;
};

TEST_F(ChildSubclassTest, ControlsGetTheStylesTheContainerDraws) {
  struct Case {
    const char* className;
    DWORD style;
    DWORD typeMask;
    DWORD type;
  } cases[] = {
      {"STATIC", SS_LEFT, SS_TYPEMASK, SS_OWNERDRAW},
      {"STATIC", SS_CENTER, SS_TYPEMASK, SS_OWNERDRAW},  // bit 0x2 cleared, 0x10D set
      {"STATIC", SS_ICON, SS_TYPEMASK, SS_ICON},
      {"STATIC", SS_ETCHEDFRAME, SS_TYPEMASK, SS_ETCHEDFRAME},
      {"BUTTON", BS_PUSHBUTTON, BS_TYPEMASK, BS_OWNERDRAW},
      {"BUTTON", BS_CHECKBOX, BS_TYPEMASK, BS_CHECKBOX | BS_OWNERDRAW},  // ORed into the type bits
      {"EDIT", ES_LEFT, 0, 0},
  };
  for (const Case& c : cases) {
    HWND child = Child(c.className, c.style);
    ASSERT_TRUE(child);
    EXPECT_EQ(SubclassChildWindows(child), 1) << c.className << " " << c.style;
    EXPECT_EQ(static_cast<DWORD>(Style(child)) & c.typeMask, c.type) << c.className << " " << c.style;
    EXPECT_TRUE(Style(child) & WS_CLIPSIBLINGS);
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ChildSubclassProc));
    EXPECT_EQ(GetClassLongPtrA(child, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW), 0u);
    EXPECT_EQ(GetPropA(child, "TRANSPARENT") != nullptr, strcmp(c.className, "EDIT") == 0);
    DestroyWindow(child);
    EXPECT_FALSE(VYNGetWindowParamRecord(child));
  }
  // Top-level windows are never subclassed here; twice changes nothing.
  EXPECT_EQ(SubclassChildWindows(parent_), 0);
  HWND stat = Child("STATIC", SS_LEFT);
  SubclassChildWindows(stat);
  WindowParamRecord* record = VYNGetWindowParamRecord(stat);
  const LONG_PTR style = Style(stat);
  EXPECT_EQ(SubclassChildWindows(stat), 1);
  EXPECT_EQ(VYNGetWindowParamRecord(stat), record);
  EXPECT_EQ(Style(stat), style);
  EXPECT_NE(reinterpret_cast<LONG_PTR>(record->previousProcedure), reinterpret_cast<LONG_PTR>(ChildSubclassProc));
}

TEST_F(ChildSubclassTest, OnlyTheTabControl2001IsTakenAndAnotherEndsTheEnumeration) {
  InitCommonControls();
  HWND first = Child(WC_TABCONTROLA, TCS_MULTILINE, 2001);
  HWND other = Child(WC_TABCONTROLA, TCS_MULTILINE, 7);
  HWND after = Child("STATIC", SS_LEFT);
  ASSERT_TRUE(first && other && after);
  EnumChildWindows(parent_, SubclassChildWindows, 0);
  EXPECT_TRUE(VYNGetWindowParamRecord(first));
  EXPECT_FALSE(Style(first) & TCS_MULTILINE);
  EXPECT_FALSE(VYNGetWindowParamRecord(other));
  EXPECT_TRUE(Style(other) & TCS_MULTILINE);
  EXPECT_FALSE(VYNGetWindowParamRecord(after)) << "the enumeration stopped at the other tab control";
}

TEST_F(ChildSubclassTest, AnEditInsideAComboBoxIsNamedByIt) {
  HWND combo = Child("COMBOBOX", CBS_DROPDOWN);
  ASSERT_TRUE(combo);
  HWND edit = FindWindowExA(combo, nullptr, "EDIT", nullptr);
  ASSERT_TRUE(edit);
  EXPECT_EQ(SubclassChildWindows(edit), 1);
  EXPECT_EQ(GetPropA(combo, "EMBEDEDIT"), edit);
  EXPECT_TRUE(GetPropA(edit, "TRANSPARENT"));
}

// A combo box's edit keeps its selection while its window is hidden or
// sized by the user; a plain edit takes it always.
TEST_F(ChildSubclassTest, AComboEditIgnoresSelectionWhileItsWindowIsHiddenOrSized) {
  HWND combo = Child("COMBOBOX", CBS_DROPDOWN);
  HWND plain = Child("EDIT", ES_LEFT);
  ASSERT_TRUE(combo && plain);
  HWND edit = FindWindowExA(combo, nullptr, "EDIT", nullptr);
  ASSERT_TRUE(edit);
  SubclassChildWindows(edit);
  SubclassChildWindows(plain);
  auto selected = [](HWND target) {
    SetWindowTextA(target, "hello");
    SendMessageA(target, EM_SETSEL, 0, 0);
    SendMessageA(target, EM_SETSEL, 0, -1);
    DWORD start = 0, end = 0;
    SendMessageA(target, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end - start;
  };
  ASSERT_FALSE(IsWindowVisible(parent_));
  EXPECT_EQ(selected(edit), 0u) << "hidden";
  EXPECT_EQ(selected(plain), 5u);
  ShowWindow(parent_, SW_SHOWNA);
  EXPECT_EQ(selected(edit), 5u) << "shown";
  SetPropA(parent_, "FRAME::USERSIZING", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(selected(edit), 0u) << "sized by the user";
  RemovePropA(parent_, "FRAME::USERSIZING");
  EXPECT_EQ(selected(edit), 5u);
}

TEST_F(ChildSubclassTest, OwnerDrawnButtonsKeepTheirCheckState) {
  HWND button = Child("BUTTON", BS_AUTOCHECKBOX);
  SubclassChildWindows(button);
  EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(GetPropA(button, "checked"));
  SendMessageA(button, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Painting an owner-drawn button and static draws without the parent's help.
  HWND label = Child("STATIC", SS_LEFT);
  SubclassChildWindows(label);
  EXPECT_TRUE(RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE));
  EXPECT_TRUE(RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE));
}

// The middle of the run of a word of the window's laid-out text, in client
// coordinates; false when the text has no such word.
// The run of a word of the window's laid-out text, or null.
const TextOutRun* WordRun(HWND window, const wchar_t* word) {
  TextOutLayout* layout = VYNTextOutWindowLayout(window);
  if (!layout) return nullptr;
  for (const TextOutToken& token : layout->tokens) {
    if (token.text == word && token.run) return token.run.get();
  }
  return nullptr;
}

bool WordPoint(HWND window, const wchar_t* word, LPARAM* point) {
  const TextOutRun* run = WordRun(window, word);
  if (!run) return false;
  *point = MAKELPARAM(static_cast<WORD>(run->x + run->width / 2),
                      static_cast<WORD>(run->y + VYNTextOutWindowLayout(window)->offsetY + run->height / 2));
  return true;
}

// A static's text is text-out markup: painted, its layout stays with the
// window; a release on a link opens the link and goes no further, one
// elsewhere opens nothing; a new text is laid out anew, not drawn from the
// old layout.
TEST_F(ChildSubclassTest, AStaticsTextIsDrawnThroughTextOutAndItsLinksOpen) {
  std::vector<std::string> scripts;
  TextOutLinkHooks hooks;
  hooks.context = &scripts;
  hooks.runScript = [](void* context, HWND, const char* script) {
    static_cast<std::vector<std::string>*>(context)->push_back(script);
    return 1;
  };
  // The hooks point at this test's vector: put the previous ones back on
  // every way out, a failed assertion's early return included.
  struct HooksRestored {
    TextOutLinkHooks previous;
    ~HooksRestored() { SetTextOutLinkHooks(previous); }
  } restored{SetTextOutLinkHooks(hooks)};
  ShowWindow(parent_, SW_SHOWNOACTIVATE);
  HWND label = Child("STATIC", SS_LEFT);
  SetWindowTextA(label, "[link href=js:clicked()]Go[/link] there");
  SubclassChildWindows(label);
  EXPECT_EQ(VYNTextOutWindowLayout(label), nullptr) << "laid out when painted";
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  ASSERT_NE(VYNTextOutWindowLayout(label), nullptr);
  EXPECT_NE(VYNTextOutManagerGet(label), nullptr);
  LPARAM go = 0, there = 0;
  ASSERT_TRUE(WordPoint(label, L"Go", &go));
  ASSERT_TRUE(WordPoint(label, L"there", &there));
  // The pointer over the link marks it, and the manager watches its place.
  SendMessageA(label, WM_MOUSEMOVE, 0, go);
  TextOutManager* manager = VYNTextOutManagerGet(label);
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(IsRectEmpty(&manager->rect)) << "the hovered link's place is watched";
  EXPECT_NE(WordRun(label, L"Go")->hover, 0) << "the link under the pointer is marked";
  EXPECT_EQ(WordRun(label, L"there")->hover, 0);
  SendMessageA(label, WM_LBUTTONUP, 0, there);
  EXPECT_TRUE(scripts.empty());
  SendMessageA(label, WM_LBUTTONUP, 0, go);
  EXPECT_EQ(scripts, std::vector<std::string>{"clicked()"});

  SetWindowTextA(label, "[b]Novo[/b] texto");
  EXPECT_TRUE(IsRectEmpty(&manager->rect)) << "the marks went with the old text";
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  for (const TextOutToken& token : VYNTextOutWindowLayout(label)->tokens) {
    if (token.run) {
      EXPECT_EQ(token.run->hover, 0) << "nothing of the new text is marked";
    }
  }
  LPARAM fresh = 0;
  EXPECT_TRUE(WordPoint(label, L"Novo", &fresh)) << "the new text is laid out";
  EXPECT_FALSE(WordPoint(label, L"Go", &go));
  SendMessageA(label, WM_LBUTTONUP, 0, go);
  EXPECT_EQ(scripts.size(), 1u) << "the old link went with the old text";
  DestroyWindow(label);
}

TEST_F(ChildSubclassTest, APasswordEditGivesItsTextOnlyWithTheAccessValue) {
  HWND edit = Child("EDIT", ES_PASSWORD);
  SetWindowTextA(edit, "secret");
  SubclassChildWindows(edit);
  char text[32] = "untouched";
  EXPECT_EQ(GetWindowTextA(edit, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "");
  SetPropA(edit, "PASSWORDMAGICNUMBER", reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(GetWindowTextA(edit, text, sizeof(text)), 0);
  SetPropA(edit, "PASSWORDMAGICNUMBER", reinterpret_cast<HANDLE>(kPasswordAccessValue));
  EXPECT_EQ(GetWindowTextA(edit, text, sizeof(text)), 6);
  EXPECT_STREQ(text, "secret");
  // A plain edit answers as ever.
  HWND plain = Child("EDIT", ES_LEFT);
  SetWindowTextA(plain, "open");
  SubclassChildWindows(plain);
  EXPECT_EQ(GetWindowTextA(plain, text, sizeof(text)), 4);
}

// A menu's edit box keeps a pixel of its item at its left and top edges
// and has its item drawn again when it takes or loses the focus; another
// edit does neither.
TEST_F(ChildSubclassTest, AMenusEditBoxInsetsItsClientAreaAndRedrawsItsParentOnFocusChanges) {
  ShowWindow(parent_, SW_SHOWNA);
  for (bool menuBox : {false, true}) {
    HWND edit = Child("EDIT", ES_AUTOHSCROLL);
    ASSERT_TRUE(edit);
    if (menuBox) SetPropA(edit, "MENUEDITBOX", reinterpret_cast<HANDLE>(1));
    ASSERT_EQ(1, SubclassChildWindows(edit));
    RECT client = {};
    GetClientRect(edit, &client);
    POINT origin = {};
    MapWindowPoints(edit, parent_, &origin, 1);
    const LONG inset = menuBox ? 1 : 0;
    EXPECT_EQ(100 - inset, client.right) << menuBox;
    EXPECT_EQ(30 - inset, client.bottom) << menuBox;
    EXPECT_EQ(inset, origin.x) << menuBox;
    EXPECT_EQ(inset, origin.y) << menuBox;
    for (UINT message : {WM_SETFOCUS, WM_KILLFOCUS}) {
      UpdateWindow(parent_);
      ValidateRect(parent_, nullptr);
      SendMessageA(edit, message, 0, 0);
      RECT update = {};
      EXPECT_EQ(menuBox, GetUpdateRect(parent_, &update, FALSE) != FALSE) << menuBox << " " << message;
    }
    DestroyWindow(edit);
  }
}

TEST_F(ChildSubclassTest, ASkinIsBoundToTheRecordAndRemovedAgain) {
  SkinPointer skin(new VYNBASESKIN());
  HWND label = Child("STATIC", SS_LEFT);
  SetPropA(label, "PAINTING::DEFAULT", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(VYNWindowSetSkin(label, skin), 1);
  SkinPointer bound;
  VYNGetWindowParam(label, &bound);
  EXPECT_EQ(bound.Get(), skin.Get());
  EXPECT_FALSE(GetPropA(label, "PAINTING::DEFAULT"));
  EXPECT_EQ(VYNWindowSetSkin(label, SkinPointer()), 1);
  VYNGetWindowParam(label, &bound);
  EXPECT_FALSE(bound.IsSet());
  // A top-level window is not subclassed but keeps the skin in its record.
  EXPECT_EQ(VYNWindowSetSkin(parent_, skin), 1);
  VYNGetWindowParam(parent_, &bound);
  EXPECT_EQ(bound.Get(), skin.Get());
  EXPECT_FALSE(VYNGetWindowParamRecord(parent_)->previousProcedure);
  VYNRemoveWindowParam(parent_);
}

// The brush a control was last coloured with is deleted when the control
// goes, and its property with it; a control never coloured loses nothing.
TEST_F(ChildSubclassTest, TheControlsBackgroundBrushGoesWithIt) {
  HWND label = Child("STATIC", SS_LEFT);
  HWND plain = Child("EDIT", ES_LEFT);
  ASSERT_TRUE(label && plain);
  SubclassChildWindows(label);
  SubclassChildWindows(plain);
  HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x66, 0x99));
  ASSERT_TRUE(SetPropA(label, "BACKGROUNDBRUSH", brush));
  HBRUSH other = CreateSolidBrush(RGB(1, 2, 3));
  DestroyWindow(plain);
  DestroyWindow(label);
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(GetObjectType(other), static_cast<DWORD>(OBJ_BRUSH));
  DeleteObject(other);
}

// A page host whose navigation failed erases to its plain fill; without
// the mark, or with painting turned off, it does not.
TEST_F(ChildSubclassTest, AHostWithANavigationErrorErasesToItsFill) {
  HWND host = Child("STATIC", SS_LEFT, 2000);
  ASSERT_TRUE(host);
  SubclassChildWindows(host);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto erase = [&] {
    RECT all = {0, 0, 100, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const LRESULT answer = SendMessageA(host, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    return std::make_pair(answer, GetPixel(dc, 50, 15));
  };
  EXPECT_NE(erase().second, static_cast<COLORREF>(0x00FF0000));
  SetPropA(host, "VYNCNAVIGATIONERROR", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(erase(), std::make_pair(LRESULT{1}, static_cast<COLORREF>(0x00FF0000)));
  SetPropA(host, "PAINT:DISABLED", reinterpret_cast<HANDLE>(1));
  EXPECT_NE(erase().second, static_cast<COLORREF>(0x00FF0000));
  RemovePropA(host, "PAINT:DISABLED");
  RemovePropA(host, "VYNCNAVIGATIONERROR");
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(ChildSubclassTest, WheelTurnsOnATreeViewScrollWholeNotchesAndKeepTheRest) {
  InitCommonControls();
  HWND tree = Child(WC_TREEVIEWA, 0);
  ASSERT_TRUE(tree);
  SubclassChildWindows(tree);
  auto scrolls = [&] {
    int count = 0;
    MSG message;
    while (PeekMessageA(&message, tree, WM_VSCROLL, WM_VSCROLL, PM_REMOVE)) ++count;
    return count;
  };
  auto rest = [&] { return static_cast<LONG>(reinterpret_cast<intptr_t>(GetPropA(tree, "MOUSEWHEEL::DELTA"))); };
  SendMessageA(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
  EXPECT_EQ(scrolls(), 0);
  EXPECT_EQ(rest(), 60);
  SendMessageA(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
  EXPECT_EQ(scrolls(), 1);
  EXPECT_EQ(rest(), 0);
  SendMessageA(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-300)), 0);
  EXPECT_EQ(scrolls(), 2);
  EXPECT_EQ(rest(), -60);
}

TEST_F(ChildSubclassTest, ButtonsOfAWindowThatTakesNoActivationPressWithoutActivating) {
  HWND button = Child("BUTTON", BS_PUSHBUTTON);
  SubclassChildWindows(button);
  SetPropA(parent_, "NOACTIVATE", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(SendMessageA(button, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(parent_), 0), MA_NOACTIVATEANDEAT);
  EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  RemovePropA(parent_, "NOACTIVATE");
  HWND simulated = Child("STATIC", SS_LEFT);
  SubclassChildWindows(simulated);
  SetPropA(simulated, "SCROLLBAR:SIMULATE", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(SendMessageA(simulated, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

// Moving a subclassed child in the z-order puts a "TOPMOST" one over its
// siblings and any other below them, whichever place the mover asked for;
// a move that leaves the order alone keeps it.
TEST_F(ChildSubclassTest, AChildThatChangesPlaceGoesOnTopWhenTopMostElseToTheBottom) {
  struct Case {
    const char* name;
    bool topMostFirst;  // which of the two is moved first
    HWND insertAfter;   // the place asked for
  } cases[] = {
      {"top-most first, asked for the top", true, HWND_TOP},
      {"plain first, asked for the top", false, HWND_TOP},
      {"top-most first, asked for the bottom", true, HWND_BOTTOM},
      {"plain first, asked for the bottom", false, HWND_BOTTOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND topMost = Child("STATIC", SS_LEFT);
    HWND plain = Child("STATIC", SS_LEFT);
    HWND bystander = Child("STATIC", SS_LEFT);  // never subclassed
    ASSERT_TRUE(topMost && plain && bystander);
    ASSERT_EQ(1, SubclassChildWindows(topMost));
    ASSERT_EQ(1, SubclassChildWindows(plain));
    SetPropA(topMost, "TOPMOST", reinterpret_cast<HANDLE>(1));
    const UINT flags = SWP_NOSIZE | SWP_NOACTIVATE;
    HWND first = c.topMostFirst ? topMost : plain;
    HWND second = c.topMostFirst ? plain : topMost;
    SetWindowPos(first, c.insertAfter, 5, 5, 0, 0, flags);
    SetWindowPos(second, c.insertAfter, 8, 8, 0, 0, flags);
    EXPECT_EQ(GetWindow(parent_, GW_CHILD), topMost);
    EXPECT_EQ(GetWindow(topMost, GW_HWNDNEXT), bystander);
    EXPECT_EQ(GetWindow(bystander, GW_HWNDNEXT), plain);
    EXPECT_EQ(GetWindow(plain, GW_HWNDLAST), plain);
    // Moves that keep the order (no z-order change asked) change nothing.
    SetWindowPos(plain, HWND_TOP, 20, 20, 0, 0, flags | SWP_NOZORDER);
    SetWindowPos(topMost, HWND_BOTTOM, 30, 30, 0, 0, flags | SWP_NOZORDER);
    EXPECT_EQ(GetWindow(parent_, GW_CHILD), topMost);
    EXPECT_EQ(GetWindow(plain, GW_HWNDLAST), plain);
    RECT moved = {};
    GetWindowRect(plain, &moved);
    MapWindowPoints(HWND_DESKTOP, parent_, reinterpret_cast<POINT*>(&moved), 2);
    EXPECT_EQ(moved.left, 20);
    // Showing with a place asked for goes the same way.
    SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(plain, GW_HWNDLAST), plain);
    DestroyWindow(topMost);
    DestroyWindow(plain);
    DestroyWindow(bystander);
  }
}

}  // namespace
