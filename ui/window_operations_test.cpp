/*
 * Runs the window operations on real windows while a scripted page answers their events. The usual
 * path is: set the page's answers by event name, act on a window made by the fixture or by
 * VYNIBCCreate, let the messages run, then compare the window's state with the calls the page
 * recorded. Further tests read the window object directly for modal counts, option bits and
 * cursors, or paint a skin built from text keys and look at single pixels. The modal, busy and
 * cursor states are counted or paired, so the order of enter and leave calls matters throughout.
 */
#include "ui/window_operations.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <process.h>

#include <string>

#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "ui/skin_paint.h"
#include "ui/skin_test_support.h"
#include "ui/window_cursor.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"
#include "ui/window_test_support.h"

namespace {

// The helper turns the BOOL of IsIconic, which may be any nonzero value, into a bool that can be
// compared with the expected values in the case tables.
class WindowOperationsTest : public ContainerWindowFixture {
 protected:
  static bool Minimized(HWND w) { return IsIconic(w) != 0; }
};

// Only VYNACTION_CANCEL stops minimizing; VYNACTION_IGNORE lets it go on just as
// VYNACTION_CONTINUE does. The closing events judge the same answer differently, so the two sets
// of rules must not be merged.
TEST_F(WindowOperationsTest, MinimizeAsksThePageFirst) {
  struct Case {
    LONG before;
    bool minimized;
    int afters;
  } cases[] = {
      {VYNACTION_CANCEL, false, 0},
      {VYNACTION_CONTINUE, true, 1},
      {VYNACTION_IGNORE, true, 1},
  };
  for (const Case& c : cases) {
    // A new page for each answer starts the counts at zero, so a count of 1 belongs to this case
    // alone.
    FakePage page;
    page.Answer("VYNOnBeforeMinimizeWindow", c.before);
    HWND w = Make(WB_ALLOWSMINIMIZE);
    VYNMinimizeWindow(w, 1);
    PumpFor(1);
    EXPECT_EQ(Minimized(w), c.minimized) << c.before;
    EXPECT_EQ(page.Count("VYNOnBeforeMinimizeWindow"), 1);
    EXPECT_EQ(page.Count("VYNOnAfterMinimizeWindow"), c.afters);
    // The question goes to the container's host control inside the window, not to the top-level
    // window, and it is delivered with kDeliverWait because the answer must be known before the
    // window changes.
    const FakePage::Call* call = page.Last("VYNOnBeforeMinimizeWindow");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->target, GetDlgItem(w, kContainerHostControlId));
    EXPECT_EQ(call->flags, kDeliverWait);
  }
}

// Two conditions end the operation before the page is asked: a window made without
// WB_ALLOWSMINIMIZE, and one that carries kPropAppBar although its options allow both actions. The
// empty list of names at the end proves that neither refusal raised an event.
TEST_F(WindowOperationsTest, MinimizeNeedsTheOptionAndAFreeWindow) {
  FakePage page;
  HWND plain = Make(0);
  VYNMinimizeWindow(plain, 1);
  EXPECT_FALSE(Minimized(plain));
  HWND docked = Make(WB_ALLOWSMINIMIZE | WB_ALLOWSMAXIMIZE);
  SetPropA(docked, kPropAppBar, reinterpret_cast<HANDLE>(1));
  VYNMinimizeWindow(docked, 1);
  VYNRestoreOrMaximizeWindow(docked, 1);
  EXPECT_FALSE(Minimized(docked));
  EXPECT_FALSE(IsZoomed(docked));
  // Windows expects a window's properties to be removed before the window is destroyed, so the
  // test takes its own one off again.
  RemovePropA(docked, kPropAppBar);
  EXPECT_TRUE(page.Names().empty());
}

TEST_F(WindowOperationsTest, RestoreAndMaximizeRaiseTheirEvents) {
  FakePage page;
  HWND w = Make(WB_ALLOWSMINIMIZE | WB_ALLOWSMAXIMIZE);
  VYNRestoreOrMaximizeWindow(w, 1);
  EXPECT_TRUE(IsZoomed(w));
  VYNToggleWindowState(w);  // maximized: restored
  EXPECT_FALSE(IsZoomed(w));
  page.Answer("VYNOnBeforeMaximizeWindow", VYNACTION_CANCEL);
  VYNRestoreOrMaximizeWindow(w, 1);
  EXPECT_FALSE(IsZoomed(w));
  std::vector<std::string> expected = {"VYNOnBeforeMaximizeWindow", "VYNOnAfterMaximizeWindow",
                                       "VYNOnBeforeRestoreWindow", "VYNOnAfterRestoreWindow",
                                       "VYNOnBeforeMaximizeWindow"};
  // The whole list is compared, so order counts as well: maximizing adds two names, the toggle
  // back adds two, and the cancelled attempt adds only its question, five in all. A cancelled
  // action must not report an "After" event.
  EXPECT_EQ(page.Names(), expected);
  // Without events nothing is asked.
  page.Answer("VYNOnBeforeMaximizeWindow", VYNACTION_CONTINUE);
  VYNRestoreOrMaximizeWindow(w, 0);
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(page.Names().size(), expected.size());
}

TEST_F(WindowOperationsTest, CloseRequestGoesOutOnlyWhenThePageAgrees) {
  // Closing passes two gates: VYNOnCloseWindow first, then VYNOnClosingWindow. At the first gate
  // VYNACTION_IGNORE refuses just as VYNACTION_CANCEL does, unlike minimizing. The last row shows
  // that kPageAnswerNoContainer counts as consent, so a window without a page can still be closed.
  struct Case {
    LONG onClose;
    LONG onClosing;
    bool closed;
  } cases[] = {
      {VYNACTION_CANCEL, VYNACTION_CONTINUE, false},
      {VYNACTION_IGNORE, VYNACTION_CONTINUE, false},
      {VYNACTION_CONTINUE, VYNACTION_CANCEL, false},
      {VYNACTION_CONTINUE, VYNACTION_CONTINUE, true},
      {kPageAnswerNoContainer, VYNACTION_CONTINUE, true},
  };
  for (const Case& c : cases) {
    FakePage page;
    page.Answer("VYNOnCloseWindow", c.onClose);
    page.Answer("VYNOnClosingWindow", c.onClosing);
    HWND w = Make(0);
    VYNCloseWindowWithEvent(w);
    // The close request can travel as a posted message, so the queue has to run before the test
    // can tell whether the window survived.
    PumpFor(5);
    EXPECT_EQ(!IsWindow(w), c.closed) << c.onClose << "/" << c.onClosing;
    if (IsWindow(w)) {
      WindowPointer object;
      VYNGetWindowObject(w, &object);
      // A refused close has to leave the object as it was. If either bit stayed set, the window
      // would go on looking as if it were being closed.
      EXPECT_FALSE(HasWindowObjectBits(&object->stateA, WSA_CLOSING));
      EXPECT_FALSE(HasWindowObjectBits(&object->stateB, WSB_DESTROYREQUESTED));
    }
  }
}

// WB_DENYCLOSE is tried against the direct calls, WM_CLOSE, CMSG_CLOSEWINDOW and both Escape
// messages. The refusal comes before any question, so the page must see neither closing event.
TEST_F(WindowOperationsTest, DeniedClosingIgnoresEveryRequest) {
  FakePage page;
  HWND w = Make(WB_DENYCLOSE | WB_ALLOWSMINIMIZE);
  VYNCloseWindowWithEvent(w);
  SendMessageA(w, WM_CLOSE, 0, 0);
  SendMessageA(w, CMSG_CLOSEWINDOW, 0, 0);
  EXPECT_EQ(VYNWindowRequestClose(w), 0);
  SendMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageA(w, WM_CHAR, VK_ESCAPE, 0);
  PumpFor(5);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(page.Count("VYNOnCloseWindow"), 0);
  EXPECT_EQ(page.Count("VYNOnClosingWindow"), 0);
}

// WSA_NOCLOSEPOST is honoured only when check is nonzero: with 1 nothing is posted and the answer
// is 0, with 0 the message goes out despite the bit. A null window gives 0 even without the check.
TEST_F(WindowOperationsTest, ClosePostingCanBeRefused) {
  HWND w = Make(0);
  WindowPointer object;
  VYNGetWindowObject(w, &object);
  SetWindowObjectBits(&object->stateA, WSA_NOCLOSEPOST);
  EXPECT_EQ(VYNPostCloseWindow(1, w, 0), 0);
  EXPECT_EQ(VYNPostCloseWindow(0, w, 0), 1);
  EXPECT_EQ(VYNPostCloseWindow(0, nullptr, 0), 0);
  MSG m;
  // Finding the message proves that the second call really posted. PM_REMOVE also takes it out of
  // the queue, so that later pumping does not close the window.
  EXPECT_TRUE(PeekMessageA(&m, w, CMSG_CLOSEWINDOW, CMSG_CLOSEWINDOW, PM_REMOVE));
}

TEST_F(WindowOperationsTest, ClosingReleasesWaitersAndTellsTheOwner) {
  FakePage page;
  HWND owner = Make(0);
  HWND child = nullptr;
  ContainerPointer ownerContainer;
  VYNGetContainerOfWindow(owner, &ownerContainer);
  VARIANT stored;
  VariantInit(&stored);
  stored.vt = VT_I4;
  stored.lVal = 42;
  // The value 42 is handed over when the child is created and stays with it. It is what a waiter
  // on the child receives once the child closes.
  VYNIBCCreate(nullptr, "c", "vyn:/c.htm", nullptr, StoredVariant::Create(stored), "child", 0, 0, &child,
               ContainerPointer(), ownerContainer);
  ASSERT_TRUE(IsWindow(child));
  WindowPointer object;
  VYNGetWindowObject(child, &object);
  EXPECT_EQ(object->owner, owner);
  VARIANT slot;
  VariantInit(&slot);
  // The waiter list is given the address of this local variable, and closing writes the result
  // there. The slot must therefore outlive the close; it starts as VT_EMPTY and ends as VT_I4 with
  // 42.
  object->lists[kWindowListWaiters]->List()->InsertObject(&slot, &slot, kListAppend, nullptr);
  EXPECT_EQ(VYNCloseContainerWindow(5, child), 1);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(slot.vt, VT_I4);
  EXPECT_EQ(slot.lVal, 42);
  const FakePage::Call* childCall = page.Last("VYNOnClosingChildWindow");
  ASSERT_NE(childCall, nullptr);
  // The owner's page is told, not the child's: the target is the host control of the owner. Its
  // single argument is the value given to VYNCloseContainerWindow, here 5.
  EXPECT_EQ(childCall->target, GetDlgItem(owner, kContainerHostControlId));
  ASSERT_EQ(childCall->args.size(), 1u);
  EXPECT_EQ(childCall->args[0].lVal, 5);
  // The owner's event is the first one recorded, so the owner hears of the closing before the
  // child's own page is asked anything.
  EXPECT_EQ(page.Names().front(), "VYNOnClosingChildWindow");
}

TEST_F(WindowOperationsTest, AWindowIsOnlyChangedOnItsOwnThread) {
  // Requests from another thread are posts: the window dies on its thread.
  HWND w = nullptr;
  ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/t.htm", nullptr, nullptr, "t", WB_SEPARATEDTHREAD, 0, &w,
                         ContainerPointer(), ContainerPointer()),
            kCreateOk);
  const DWORD uiThread = GetWindowThreadProcessId(w, nullptr);
  ASSERT_NE(uiThread, GetCurrentThreadId());
  FakePage page;
  // The answer 1 means that the request went out, not that the window is gone. Windows lets only
  // the creating thread destroy a window, so the end has to be awaited below.
  EXPECT_EQ(VYNWindowRequestClose(w), 1);
  // OpenThread can give null when the thread has already ended, and then there is nothing to wait
  // for. Otherwise the wait polls with a zero timeout while pumping, because a blocking wait would
  // stall messages the other thread sends to this one.
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, uiThread);
  if (thread) {
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
    CloseOwnedHandle(thread);
  }
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowOperationsTest, SystemCommandsOfAnotherThreadAreAskedThere) {
  FakePage page;
  page.Answer("VYNOnBeforeMinimizeWindow", VYNACTION_CANCEL);
  page.Answer("VYNOnClosingWindow", VYNACTION_CANCEL);
  HWND w = nullptr;
  ASSERT_EQ(VYNIBCCreate(nullptr, "t", "vyn:/s.htm", nullptr, nullptr, "s", WB_SEPARATEDTHREAD | WB_ALLOWSMINIMIZE,
                         0, &w, ContainerPointer(), ContainerPointer()),
            kCreateOk);
  const DWORD uiThread = GetWindowThreadProcessId(w, nullptr);
  PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // The close command is the system's WM_CLOSE: the request goes out at
  // once and the window's closing asks the page.
  PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Both commands were posted to the same queue and are handled in order, so once the closing
  // question has arrived the minimize question has been asked and answered too.
  EXPECT_TRUE(PumpUntil([&] { return page.Count("VYNOnClosingWindow") == 1; }));
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(IsWindow(w));
  ASSERT_NE(page.Last("VYNOnBeforeMinimizeWindow"), nullptr);
  // The recorded thread is compared with the window's own, which shows that the page was asked
  // there and not on the posting thread.
  EXPECT_EQ(page.Last("VYNOnBeforeMinimizeWindow")->thread, uiThread);
  EXPECT_EQ(page.Last("VYNOnClosingWindow")->thread, uiThread);
  EXPECT_EQ(page.Count("VYNOnAfterMinimizeWindow"), 0);
  EXPECT_EQ(page.Count("VYNOnCloseWindow"), 0);
  // The page agrees now: the window goes and the thread ends.
  page.Answer("VYNOnClosingWindow", VYNACTION_CONTINUE);
  PostMessageA(w, WM_CLOSE, 0, 0);
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, uiThread);
  if (thread) {
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
    CloseOwnedHandle(thread);
  }
  EXPECT_FALSE(IsWindow(w));
  // Two questions in all: the refused SC_CLOSE and the agreed WM_CLOSE. Neither route raises
  // VYNOnCloseWindow before that.
  EXPECT_EQ(page.Count("VYNOnClosingWindow"), 2);
}

TEST_F(WindowOperationsTest, EnterPressesTheDefaultButton) {
  HWND w = Make(0);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, w, nullptr, nullptr, nullptr);
  // The property's value is the command id of the default button. With 1 stored, Enter in the edit
  // control posts WM_COMMAND to the top-level window with 1 in the low word of wParam; with Shift
  // held nothing is posted.
  SetPropA(w, kPropDefaultButton, reinterpret_cast<HANDLE>(1));
  struct Case {
    bool shift;
    bool posted;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit 0x80 of an entry marks the key as held down. SetKeyboardState changes the table
    // of the calling thread, so the real keyboard is not involved.
    keys[VK_SHIFT] = c.shift ? 0x80 : 0;
    SetKeyboardState(keys);
    VYNControlKeyHandler(edit, nullptr, WM_KEYDOWN, VK_RETURN, 0, 0);
    MSG m;
    bool posted = PeekMessageA(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE) != 0;
    EXPECT_EQ(posted, c.posted) << c.shift;
    if (posted) {
      EXPECT_EQ(LOWORD(m.wParam), 1);
    }
  }
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The last case leaves Shift held in this thread's key table. It is cleared here so that later
  // tests do not run with a modifier down.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
}

TEST_F(WindowOperationsTest, KeysAreAskedAndCanBeSwallowed) {
  FakePage page;
  HWND w = Make(0);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, w, nullptr, nullptr, nullptr);
  page.Answer("VYNOnCharCode", VYNACTION_CANCEL);
  VYNControlKeyHandler(edit, nullptr, WM_CHAR, 'a', 0, 1);
  char text[8] = {};
  GetWindowTextA(edit, text, sizeof(text));
  EXPECT_STREQ(text, "");
  page.Answer("VYNOnCharCode", VYNACTION_CONTINUE);
  WNDPROC editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  // The edit control's own procedure is passed as the previous one, so a character the page lets
  // through is really inserted. The lParam 0x40000000 has only bit 30 set, the previous key state,
  // and it reaches the page as the third argument, VARIANT_TRUE.
  VYNControlKeyHandler(edit, editProc, WM_CHAR, 'b', 0x40000000, 1);
  GetWindowTextA(edit, text, sizeof(text));
  EXPECT_STREQ(text, "b");
  const FakePage::Call* call = page.Last("VYNOnCharCode");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->args.size(), 3u);
  EXPECT_EQ(call->args[0].ulVal, static_cast<ULONG>('b'));
  EXPECT_EQ(call->args[2].vt, VT_BOOL);
  EXPECT_EQ(call->args[2].boolVal, VARIANT_TRUE);
}

// Escape typed in a control: a window whose page handles the key leaves it
// to others (1); any other window of ours takes it (0), a skinned one being
// minimized when it may be, whatever control the key was typed in.
TEST_F(WindowOperationsTest, EscapeIsTakenByWindowsWithoutAPage) {
  struct Case {
    const char* control;
    bool page;
    bool skinned;
    int answer;
    bool minimized;
  } cases[] = {
      {"EDIT", true, false, 1, false},
      {"EDIT", false, false, 0, false},
      {"COMBOBOX", false, false, 0, false},
      {"EDIT", false, true, 0, true},
      {"COMBOBOX", false, true, 0, true},
  };
  for (const Case& c : cases) {
    FakePage page;
    // Minimizing is allowed in all the cases, so the minimized column depends only on whether a
    // page and a skin are present.
    HWND w = Make(WB_ALLOWSMINIMIZE);
    HWND control = CreateWindowExA(0, c.control, "", WS_CHILD, 0, 0, 50, 20, w, nullptr, nullptr, nullptr);
    HWND host = GetDlgItem(w, kContainerHostControlId);
    ContainerPointer container;
    VYNGetContainerOfWindow(w, &container);
    // Detaching the container makes a window without a page. The reference taken above keeps the
    // container at hand, so the end of the case can put it back on the host before the window is
    // torn down.
    if (!c.page) VYNRemoveWindowContainer(host);
    SkinFromClass skin(OneLayerSkinKeys("808080"), "escape_window");
    if (c.skinned) VYNWindowSetSkin(w, skin.holder());
    EXPECT_EQ(VYNHandleEscapeKey(control), c.answer) << c.control << " " << c.page << " " << c.skinned;
    PumpFor(1);
    EXPECT_EQ(Minimized(w), c.minimized) << c.control << " " << c.page << " " << c.skinned;
    if (!c.page) VYNSetWindowContainer(host, container);
  }
}

// Input is refused for two separate reasons, tested one after the other: the property set by a
// page, and the busy state of the window object. The property is removed first, so the later zeros
// come from the busy state alone.
TEST_F(WindowOperationsTest, BusyOrDisabledWindowsRefuseInput) {
  FakePage page;
  HWND w = Make(0);
  EXPECT_EQ(VYNIsUserInputEnabled(w), 1);
  EXPECT_EQ(VYNCanReceiveInput(w), 1);
  SetPropA(w, kPropDisableUserInput, reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(VYNCanReceiveInput(w), 0);
  EXPECT_EQ(VYNIsUserInputEnabled(w), 0);
  RemovePropA(w, kPropDisableUserInput);
  WindowPointer object;
  VYNGetWindowObject(w, &object);
  // The busy state is entered with a null window because no child is tied to it. It has to be left
  // with the same flag, or the window would stay unresponsive.
  VYNUpdateModalState(nullptr, kModalEnter | kModalBusy, object);
  EXPECT_EQ(VYNIsWindowResponsive(w), 0);
  EXPECT_EQ(VYNIsUserInputEnabled(w), 0);
  VYNUpdateModalState(nullptr, kModalLeave | kModalBusy, object);
  EXPECT_EQ(VYNIsWindowResponsive(w), 1);
}

TEST_F(WindowOperationsTest, ModalChildDeniesClosingUntilItCloses) {
  HWND owner = Make(0);
  HWND child = nullptr;
  ContainerPointer ownerContainer;
  VYNGetContainerOfWindow(owner, &ownerContainer);
  VYNIBCCreate(nullptr, "m", "vyn:/m.htm", nullptr, nullptr, "modal", WB_MODAL, 0, &child, ContainerPointer(),
               ownerContainer);
  ASSERT_TRUE(IsWindow(child));
  // A modal window makes its owner modal when it has an active skin.
  SkinFromClass skin(OneLayerSkinKeys("808080"), "modal_child");
  // The skin must be bound before the owner's state is entered. Without one
  // VYNEnterOwnerModalState answers 0 and marks nothing, as the late window further down shows.
  VYNWindowSetSkin(child, skin.holder());
  WindowPointer ownerObject;
  VYNGetWindowObject(owner, &ownerObject);
  EXPECT_EQ(VYNEnterOwnerModalState(child), 1);
  EXPECT_EQ(VYNEnterOwnerModalState(child), 0) << "entered once";
  // The second call found the child's mark and added nothing, so the count is 1 and a single leave
  // brings it back to zero. A double entry would keep the owner closed to requests after its child
  // had gone.
  EXPECT_EQ(ownerObject->modalCount, 1);
  EXPECT_EQ(ownerObject->contentWindow, child);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  EXPECT_EQ(VYNGetWindowCursorKind(owner), kCursorWait);
  EXPECT_EQ(VYNWindowRequestClose(owner), 0);
  // Closing the modal child ends the owner's modal state.
  EXPECT_EQ(VYNCloseContainerWindow(0, child), 1);
  EXPECT_EQ(ownerObject->contentWindow, nullptr);
  EXPECT_FALSE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  EXPECT_EQ(ownerObject->overrideCursor, nullptr);

  // One without a skin never made its owner modal: its closing leaves the
  // owner's modal state (here for another window) alone.
  HWND plain = nullptr;
  VYNIBCCreate(nullptr, "p", "vyn:/p.htm", nullptr, nullptr, "plain", WB_MODAL, 0, &plain, ContainerPointer(),
               ownerContainer);
  ASSERT_TRUE(IsWindow(plain));
  HWND box = Make(0);
  // Another window now holds the owner's modal state. Count, content window and WO_DENYCLOSE must
  // survive the closing of a modal window that never entered the state itself.
  VYNUpdateModalState(box, kModalEnter | kModalChild, ownerObject);
  EXPECT_EQ(VYNCloseContainerWindow(0, plain), 1);
  EXPECT_EQ(ownerObject->contentWindow, box);
  EXPECT_EQ(ownerObject->modalCount, 1);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));

  // Nor does one that was opened without a skin and took one later: it
  // never entered the state, so its closing does not end it.
  HWND late = nullptr;
  VYNIBCCreate(nullptr, "l", "vyn:/l.htm", nullptr, nullptr, "late", WB_MODAL, 0, &late, ContainerPointer(),
               ownerContainer);
  ASSERT_TRUE(IsWindow(late));
  EXPECT_EQ(VYNEnterOwnerModalState(late), 0);
  SkinFromClass lateSkin(OneLayerSkinKeys("808080"), "late_child");
  VYNWindowSetSkin(late, lateSkin.holder());
  // The mark set on entering decides whether closing ends the state, not the skin the window has
  // at that moment. This window is modal and skinned by now, yet the count stays 1 for the other
  // window.
  EXPECT_EQ(VYNCloseContainerWindow(0, late), 1);
  EXPECT_EQ(ownerObject->contentWindow, box);
  EXPECT_EQ(ownerObject->modalCount, 1);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  EXPECT_EQ(VYNGetWindowCursorKind(owner), kCursorWait);
  VYNUpdateModalState(box, kModalLeave | kModalChild, ownerObject);
}

// A modal window destroyed without being asked to close (its thread told
// to destroy it) still ends its owner's modal state.
TEST_F(WindowOperationsTest, AModalWindowDestroyedWithoutClosingFreesItsOwner) {
  HWND owner = Make(0);
  ContainerPointer ownerContainer;
  VYNGetContainerOfWindow(owner, &ownerContainer);
  HWND child = nullptr;
  VYNIBCCreate(nullptr, "m", "vyn:/m.htm", nullptr, nullptr, "modal", WB_MODAL, 0, &child, ContainerPointer(),
               ownerContainer);
  ASSERT_TRUE(IsWindow(child));
  SkinFromClass skin(OneLayerSkinKeys("808080"), "modal_destroyed");
  VYNWindowSetSkin(child, skin.holder());
  WindowPointer ownerObject;
  VYNGetWindowObject(owner, &ownerObject);
  ASSERT_EQ(VYNEnterOwnerModalState(child), 1);
  ASSERT_EQ(ownerObject->modalCount, 1);
  // DestroyWindow sends its messages before it returns, so the owner can be checked at once
  // without pumping. Cleaning up only in the closing path would leave the count at 1 and the owner
  // unable to close.
  DestroyWindow(child);
  EXPECT_EQ(ownerObject->modalCount, 0);
  EXPECT_EQ(ownerObject->contentWindow, nullptr);
  EXPECT_FALSE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  EXPECT_EQ(ownerObject->overrideCursor, nullptr);
  EXPECT_EQ(VYNWindowRequestClose(owner), 1) << "the owner closes again";
}

// A grey frame with a red close button in its top right corner.
std::string CloseButtonSkinKeys() {
  return "\tlayer1\r\n\t\ttype: vector\r\n"
         "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: 808080\r\n"
         "\tlayer2\r\n\t\ttype: vector\r\n"
         "\t\thit\r\n\t\t\tonclick: $system.close()\r\n"
         "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: FF0000\r\n"
         "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n\t\t\tlayer2\r\n"
         "\t\t\t\tpadding: 30,0,0,30\r\n";
}

// The colour of the skin painted at 40 x 40 at one point.
COLORREF PaintedAt(VYNBASESKIN* skin, LONG x, LONG y) {
  SkinCanvas canvas(40, 40, 0x00FFFFFF);
  SKINPaint(skin, canvas.dc(), nullptr, 0, 0, 40, 40);
  return canvas.Rgb(x, y);
}

TEST_F(WindowOperationsTest, TheCloseLayerIsLeftOutWhileModalChildrenAreOpen) {
  HWND owner = Make(0);
  SkinFromClass skin(CloseButtonSkinKeys(), "close_layer");
  ASSERT_EQ(2, skin->layerCount);
  VYNWindowSetSkin(owner, skin.holder());
  WindowPointer ownerObject;
  VYNGetWindowObject(owner, &ownerObject);
  ASSERT_TRUE(ownerObject.IsSet());
  ASSERT_EQ(skin.get(), ownerObject->skin.Get());
  EXPECT_EQ(0xFF0000u, PaintedAt(skin.get(), 35, 5)) << "the close button shows";
  EXPECT_EQ(0x808080u, PaintedAt(skin.get(), 5, 5));

  // Two modal children: the button goes with the first and comes back only
  // after the last.
  HWND first = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  VYNUpdateModalState(first, kModalEnter | kModalChild, ownerObject);
  EXPECT_EQ(0, skin->layers[1].enabled);
  EXPECT_EQ(1, skin->layers[0].enabled) << "only the close layer";
  EXPECT_EQ(0x808080u, PaintedAt(skin.get(), 35, 5));
  EXPECT_EQ(VYNWindowRequestClose(owner), 0);
  VYNUpdateModalState(second, kModalEnter | kModalChild, ownerObject);
  // The count goes 1, 2, 1 over these calls. The layer stays out and closing stays denied because
  // one child is still open.
  VYNUpdateModalState(second, kModalLeave | kModalChild, ownerObject);
  EXPECT_EQ(0, skin->layers[1].enabled);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));

  // A skin bound meanwhile starts without its close button.
  SkinFromClass other(CloseButtonSkinKeys(), "close_layer_other");
  // Binding a skin has to apply the current modal state to it. The new skin would otherwise show a
  // close button that the owner refuses to obey.
  VYNWindowSetSkin(owner, other.holder());
  EXPECT_EQ(0, other->layers[1].enabled);
  EXPECT_EQ(0x808080u, PaintedAt(other.get(), 35, 5));

  // The last leave works on the skin bound at that time, so the layer of the second skin comes
  // back.
  VYNUpdateModalState(first, kModalLeave | kModalChild, ownerObject);
  EXPECT_EQ(1, other->layers[1].enabled);
  EXPECT_EQ(0xFF0000u, PaintedAt(other.get(), 35, 5));
  EXPECT_FALSE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  DestroyWindow(first);
  DestroyWindow(second);
}

// The close button is the first layer that closes the window: a second
// layer with the same click (a caption strip) keeps painting.
TEST_F(WindowOperationsTest, OnlyTheFirstCloseLayerIsLeftOut) {
  HWND owner = Make(0);
  // The third layer's click script also holds "$system.close()", followed by another call. It
  // would qualify by its text, and only its place after layer2 keeps it painted.
  SkinFromClass skin(CloseButtonSkinKeys() +
                         "\tlayer3\r\n\t\ttype: vector\r\n"
                         "\t\thit\r\n\t\t\tonclick: $system.close(); $system.log()\r\n"
                         "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: 0000FF\r\n",
                     "close_layer_first");
  ASSERT_EQ(3, skin->layerCount);
  VYNWindowSetSkin(owner, skin.holder());
  WindowPointer ownerObject;
  VYNGetWindowObject(owner, &ownerObject);
  ASSERT_TRUE(ownerObject.IsSet());
  HWND child = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  VYNUpdateModalState(child, kModalEnter | kModalChild, ownerObject);
  EXPECT_EQ(0, skin->layers[1].enabled);
  EXPECT_EQ(1, skin->layers[2].enabled) << "a later close layer keeps painting";
  // A repeated sync finds the layer already out and answers 0. It does not move on to the next
  // layer that closes the window.
  EXPECT_EQ(0, VYNWindowSyncCloseLayers(ownerObject.Get())) << "nothing more to change";
  VYNUpdateModalState(child, kModalLeave | kModalChild, ownerObject);
  EXPECT_EQ(1, skin->layers[1].enabled);
  EXPECT_EQ(1, skin->layers[2].enabled);
  DestroyWindow(child);
}

// The window's tooltip asks the window for its text: the tip of the skin
// layer under the cursor, none elsewhere.
TEST_F(WindowOperationsTest, TheTooltipIsAnsweredWithTheTipOfTheLayerUnderTheCursor) {
  HWND owner = Make(0);
  SkinFromClass skin("\tlayer1\r\n\t\ttype: vector\r\n"
                     "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: 808080\r\n"
                     "\tlayer2\r\n\t\ttype: vector\r\n"
                     "\t\thit\r\n\t\t\ttip: Fechar a janela\r\n"
                     "\t\tstate\r\n\t\t\tdefault\r\n\t\t\t\tcolor\r\n\t\t\t\t\tback: FF0000\r\n"
                     "\tstateset\r\n\t\tdefault\r\n\t\t\tlayer1\r\n\t\t\t\tproperty: nomouseclick\r\n"
                     "\t\t\tlayer2\r\n\t\t\t\tproperty: hit\r\n\t\t\t\tpadding: 200,10,20,110\r\n",
                     "tip_layer");
  VYNWindowSetSkin(owner, skin.holder());
  WindowPointer object;
  VYNGetWindowObject(owner, &object);
  ASSERT_TRUE(object.IsSet());
  RECT place = {};
  GetWindowRect(owner, &place);
  // The window works out the layer from the real cursor position, so the cursor is moved to screen
  // coordinates made of the window's corner plus the offset. The text is preset to "unanswered" to
  // tell a message nobody handled from an answer with no text, which becomes "(none)".
  auto tipAt = [&](LONG x, LONG y) {
    SetCursorPos(place.left + x, place.top + y);
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = object->tooltip;
    info.hdr.code = TTN_GETDISPINFOA;
    info.lpszText = const_cast<char*>("unanswered");
    SendMessageA(owner, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText ? info.lpszText : "(none)");
  };
  // The layer's left inset is 200, so x 210 and x 235 fall on it while x 50 meets only the first
  // layer, which has no tip.
  EXPECT_EQ(tipAt(210, 20), "Fechar a janela");
  EXPECT_EQ(tipAt(50, 80), "(none)");
  EXPECT_EQ(tipAt(235, 45), "Fechar a janela");
}

// Setting a cursor raises the count and passing null lowers it: 1, 2, 1, 0. The wait cursor
// therefore survives the first null and goes with the second, so nested users do not cancel each
// other.
TEST_F(WindowOperationsTest, OverrideCursorIsCounted) {
  HWND w = Make(0);
  HCURSOR wait = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  WindowPointer object;
  VYNGetWindowObject(w, &object);
  VYNSetWindowCursor(wait, w);
  VYNSetWindowCursor(wait, w);
  VYNSetWindowCursor(nullptr, w);
  EXPECT_EQ(object->overrideCursor, wait);
  VYNSetWindowCursor(nullptr, w);
  EXPECT_EQ(object->overrideCursor, nullptr);
  VYNSetWindowCursor(nullptr, w);  // never below zero
  EXPECT_EQ(object->overrideCount, 0);
}

// A window without a window object has no cursor kind and refuses the hand property. For one of
// ours, VYNApplyWindowCursor answers 0 while just the class cursor holds and 1 once a property
// chooses one. Each property is removed before the next is set, so their precedence is not
// covered.
TEST_F(WindowOperationsTest, CursorKindsByProperty) {
  HWND w = Make(0);
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(VYNGetWindowCursorKind(plain), kCursorNone);
  EXPECT_EQ(VYNSetHandCursorProperty(plain), 0);
  DestroyWindow(plain);
  EXPECT_NE(VYNGetWindowCursorKind(w), kCursorWait);  // the class's arrow
  EXPECT_EQ(VYNApplyWindowCursor(w), 0);
  EXPECT_EQ(VYNSetHandCursorProperty(w), 1);
  EXPECT_EQ(VYNGetWindowCursorKind(w), kCursorHand);
  EXPECT_EQ(VYNApplyWindowCursor(w), 1);
  RemovePropA(w, kPropHandCursor);
  SetPropA(w, kPropWaitCursor, reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(VYNGetWindowCursorKind(w), kCursorWait);
  // The wait cursor property is more than a picture: while it is set, the window also counts as
  // unresponsive.
  EXPECT_EQ(VYNIsWindowResponsive(w), 0);
  RemovePropA(w, kPropWaitCursor);
  SetPropA(w, kPropArrowCursor, reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(VYNGetWindowCursorKind(w), kCursorArrow);
  RemovePropA(w, kPropArrowCursor);
}

TEST_F(WindowOperationsTest, ControlsPaintedWithTheSkin) {
  HWND w = Make(0);
  struct Case {
    const char* className;
    int paints;
  } cases[] = {{"BUTTON", 0}, {"EDIT", 0}, {"LISTBOX", 0}, {"STATIC", 1}};
  for (const Case& c : cases) {
    // The controls are children of the window and are destroyed together with it, so the loop does
    // not destroy them itself.
    HWND control = CreateWindowExA(0, c.className, "", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr) << c.className;
    EXPECT_EQ(VYNControlPaintsWithSkin(control), c.paints) << c.className;  // the skin is inactive
  }
}

}  // namespace
