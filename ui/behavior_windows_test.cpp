// The pieces of the windowed behaviours that stand on their own: result
// objects, item expandos, the tree's mode and state words, sort answers,
// navigation flags, the control host's placement and visibility rules, and
// notifications from controls without a behaviour.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "runtime/com_pointer.h"
#include "runtime/keyed_list.h"
#include "ui/behavior.h"
#include "ui/behavior_kinds.h"
#include "ui/behavior_form.h"
#include "ui/behavior_listview.h"
#include "ui/behavior_test_support.h"
#include "ui/behavior_script.h"
#include "ui/behavior_treeview.h"
#include "ui/behavior_window.h"
#include "ui/control_notify.h"
#include "ui/page_events.h"

namespace {

// Exercises the windowed behaviours in pieces, without a web page. Functions that only compute are
// run through tables of inputs and expected answers; the window tests put plain STATIC windows in
// the places of rendering window and control, and fake objects stand for elements. One helper
// serves a window on a second thread, to see how a detach crosses threads. Get reads a property as
// script does, asking for the id by name and then invoking it; an unknown name leaves the result
// empty, and the caller clears any string it receives.
VARIANT Get(IDispatchEx* object, const wchar_t* name) {
  VARIANT out;
  VariantInit(&out);
  BSTR key = SysAllocString(name);
  DISPID id = DISPID_UNKNOWN;
  if (SUCCEEDED(object->GetDispID(key, 0, &id))) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    object->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
  }
  SysFreeString(key);
  return out;
}

}  // namespace

TEST(BehaviorReturnTest, ResultPropertiesAndNamedValues) {
  struct Case {
    LONG value;
    bool success;
    LONG errorCode;
  } const cases[] = {{1, true, 0}, {0, false, 2}, {-5, true, 0}};
  // Only 0 counts as failure and brings error code 2; a negative value such as -5 is still a
  // success with code 0.
  for (const Case& c : cases) {
    auto* object = new BehaviorReturn(c.value);
    object->SetULong(L"Item", 4000000000u);
    object->SetTextA(L"Text", "abc");
    VARIANT success = Get(object, L"success");
    EXPECT_EQ(V_VT(&success), VT_BOOL);
    EXPECT_EQ(V_BOOL(&success) != VARIANT_FALSE, c.success);
    VARIANT code = Get(object, L"ErrorCode");
    EXPECT_EQ(V_I4(&code), c.errorCode);
    VARIANT item = Get(object, L"Item");
    // 4000000000 is beyond the largest LONG, 2147483647, so the value has to come back as a double
    // to stay positive.
    EXPECT_EQ(V_R8(&item), 4000000000.0);
    VARIANT text = Get(object, L"Text");
    EXPECT_STREQ(V_BSTR(&text), L"abc");
    // The string is the one result here that owns memory; the others need no clearing.
    VariantClear(&text);
    VARIANT missing = Get(object, L"Nothing");
    // An unknown name yields an empty value, not a wrong one left from another property.
    EXPECT_EQ(V_VT(&missing), VT_EMPTY);
    object->Release();
  }
}

TEST(BehaviorScriptObjectTest, NamesAnyCaseAndCallsOnlyKnownMembers) {
  static const BehaviorMemberName kNames[] = {{L"First", 7}, {L"Second", 9}};
  // Static because the callback is a lambda without captures, which is what lets it be passed as a
  // plain function.
  static DISPID called = 0;
  auto callback = [](void*, DISPID id, WORD, DISPPARAMS*, VARIANT* result) -> HRESULT {
    called = id;
    return BehaviorPutLong(result, 1);
  };
  auto* object = new BehaviorScriptObject(L"Test", kNames, 2, callback, nullptr, nullptr);
  BSTR name = SysAllocString(L"second");
  DISPID id = 0;
  // Asked for with flags 0, so "second" finding "Second" shows that case is ignored without the
  // caller requesting it.
  EXPECT_EQ(object->GetDispID(name, 0, &id), S_OK);
  EXPECT_EQ(id, 9);
  SysFreeString(name);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  EXPECT_EQ(object->InvokeEx(9, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(called, 9);
  // 8 lies between the known ids 7 and 9, so a mere range test would let it through.
  EXPECT_EQ(object->InvokeEx(8, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // The member is known, but it can't be used as a constructor; the kind of call is checked as
  // well as the id.
  EXPECT_EQ(object->InvokeEx(9, 0, DISPATCH_CONSTRUCT, &none, &result, nullptr, nullptr), DISP_E_UNKNOWNINTERFACE);
  object->Release();
}

TEST(ItemExpandoTest, StoresReplacesAndReadsValues) {
  KeyedList* list = KeyedList::Create();
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = 5;
  EXPECT_TRUE(ItemExpandoSet(list, L"VYNListView", 3, "n", value));
  // The same object name, item and value name again, now with 6: the new value must replace the 5.
  V_I4(&value) = 6;
  EXPECT_TRUE(ItemExpandoSet(list, L"VYNListView", 3, "n", value));
  VARIANT out;
  EXPECT_TRUE(ItemExpandoGet(list, L"VYNListView", 3, "n", &out));
  EXPECT_EQ(V_I4(&out), 6);
  // Item number and value name both belong to the key: item 4 has no "n", and item 3 has no
  // "other".
  EXPECT_FALSE(ItemExpandoGet(list, L"VYNListView", 4, "n", &out));
  EXPECT_FALSE(ItemExpandoGet(list, L"VYNListView", 3, "other", &out));
  // A name longer than the key buffer is cut, not overrun.
  std::string longName(1000, 'x');
  EXPECT_TRUE(ItemExpandoSet(list, L"VYNListView", 3, longName.c_str(), value));
  // Three stores succeeded, yet two entries remain: "n" was replaced, and the overlong name added
  // one.
  EXPECT_EQ(list->Count(), 2);
  KeyedList::Delete(list);
}

TEST(TreeViewWordsTest, ModeWordsSetAndClearStyleBits) {
  // The rows mix spaces, commas and semicolons between words. The first turns existing lines off
  // while adding check boxes; the second keeps lines although "-lines" comes later; the third
  // clears one bit and sets another. The last shows that no words leave the style as it was.
  struct Case {
    DWORD style;
    const char* words;
    DWORD expected;
  } const cases[] = {
      {TVS_HASLINES, "checkboxes -lines", TVS_CHECKBOXES},
      {0, "lines,-lines", TVS_HASLINES},
      {TVS_HASBUTTONS, "-buttons; singleexpand", TVS_SINGLEEXPAND},
      {0, "buttonsatroot", TVS_LINESATROOT},
      {0, "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TreeViewModeStyle(c.style, c.words), c.expected) << c.words;
}

TEST(TreeViewWordsTest, StateWordsInOrder) {
  EXPECT_EQ(TreeViewStateWords(TVIS_EXPANDED | TVIS_SELECTED), "expanded selected");
  // TVIS_CUT stands last in the mask but "cut" comes first in the answer: the order of the words
  // is fixed by the function.
  EXPECT_EQ(TreeViewStateWords(TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_SELECTED | TVIS_CUT),
            "cut expanded expandedonce selected");
  EXPECT_EQ(TreeViewStateWords(0), "");
}

TEST(SortAnswerTest, PageAnswersBecomeOrders) {
  // For ordinary answers only the sign counts, so -3 becomes -1 and 7 becomes 1. 104 is an
  // exception that means equal, and both action constants come out as 1.
  struct Case {
    LONG answer;
    int order;
  } const cases[] = {{-3, -1}, {0, 0}, {7, 1}, {104, 0}, {VYNACTION_CONTINUE, 1}, {VYNACTION_CANCEL, 1}};
  for (const Case& c : cases) EXPECT_EQ(SortAnswerOrder(c.answer), c.order) << c.answer;
}

TEST(ListViewFlagsTest, NavigationBitsMapToTheControls) {
  EXPECT_EQ(ListViewNavigationFlags(0), 0u);
  EXPECT_EQ(ListViewNavigationFlags(0x100), static_cast<UINT>(LVNI_SELECTED));
  // As list-view flags 0x1 is LVNI_FOCUSED and 0x200 is LVNI_BELOW, yet the result is 0: the
  // page's bits are translated, not handed through.
  EXPECT_EQ(ListViewNavigationFlags(0x1 | 0x200), 0u);
  EXPECT_EQ(ListViewNavigationFlags(0x04 | 0x80), static_cast<UINT>(LVNI_BELOW | LVNI_FOCUSED));
}

TEST(BehaviorWindowTest, HostPlacementVisibilityAndPaintLock) {
  // A popup that is never shown stands in for the rendering window.
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  HWND host = CreateControlHostWindow(parent);
  ASSERT_TRUE(host);
  EXPECT_EQ(GetDlgCtrlID(host), kControlHostId);
  EXPECT_TRUE(GetPropA(host, kPropBehaviorRefContainer));
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, host, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child);
  ShowBehaviorWindow(true, child);
  // The style bit is tested and not IsWindowVisible, which would be false throughout because the
  // parent is hidden.
  EXPECT_TRUE(GetWindowLongA(host, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
  // The host keeps its control at its own size.
  SetWindowPos(host, nullptr, 5, 6, 70, 40, SWP_NOZORDER);
  RECT rect;
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.right - rect.left, 70);
  EXPECT_EQ(rect.bottom - rect.top, 40);
  ShowBehaviorWindow(false, child);
  EXPECT_FALSE(GetWindowLongA(host, GWL_STYLE) & WS_VISIBLE);
  // A window shown again comes to the top of its siblings, its host with it:
  // so for the hosts of lists, trees and headers, which no container
  // subclasses (a subclassed child changing its place goes below its
  // siblings unless marked top-most).
  HWND otherHost = CreateControlHostWindow(parent);
  ASSERT_TRUE(otherHost);
  HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, otherHost, nullptr, nullptr, nullptr);
  HWND sibling = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, host, nullptr, nullptr, nullptr);
  ShowBehaviorWindow(true, other);
  // GW_CHILD names the topmost child, so this tells which host is in front.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), otherHost);
  ShowBehaviorWindow(true, child);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), host) << "the host shown again is raised";
  EXPECT_EQ(GetWindow(host, GW_CHILD), child) << "and its window above its siblings";
  ShowBehaviorWindow(false, other);
  EXPECT_FALSE(GetWindowLongA(otherHost, GWL_STYLE) & WS_VISIBLE);
  // Only the extra windows go here; the first host and its child serve the checks that follow.
  DestroyWindow(sibling);
  DestroyWindow(otherHost);
  ShowBehaviorWindow(false, child);
  EXPECT_EQ(SetPaintDisabled(child, true), 1);
  EXPECT_TRUE(GetPropA(child, kPropPaintDisabled));
  SetPaintDisabled(child, false);
  EXPECT_FALSE(GetPropA(child, kPropPaintDisabled));
  // A null window is answered with 0 and not touched.
  EXPECT_EQ(SetPaintDisabled(nullptr, true), 0);
  // A notification from a control without a behaviour goes on unhandled.
  NMHDR header = {child, 0, static_cast<UINT>(NM_RCLICK)};
  LONG passOn = 0;
  EXPECT_EQ(ControlNotifyHandler(&header, &passOn, host), 0);
  // passOn at 1 is what makes the host's procedure continue to the procedure it replaced.
  EXPECT_EQ(passOn, 1);
  // A control telling its size keeps it as its height and width.
  NotifySizeRect size = {{child, 0, kNotifySizeRect}, {10, 20, 110, 50}};
  passOn = 0;
  EXPECT_EQ(ControlNotifyHandler(&size.header, &passOn, host), 0);
  EXPECT_EQ(passOn, 1);
  EXPECT_EQ(GetPropA(child, "HEIGHT"), reinterpret_cast<HANDLE>(30));
  EXPECT_EQ(GetPropA(child, "WIDTH"), reinterpret_cast<HANDLE>(100));
  // The size properties are separate from the binding: the child still names no behaviour.
  EXPECT_EQ(BehaviorOfWindow(child), nullptr);
  // Child windows go with their parent, so the host and its control need no call of their own.
  DestroyWindow(parent);
}

TEST(FormSubmitGateTest, OneSubmissionPerTwoSeconds) {
  // With no earlier submission the gate is open whatever the times. After one at 1000, 2999 is
  // 1999 ms later and closed, 3000 is exactly 2000 ms and open. The last two rows cross the wrap
  // of the tick counter: from 0xFFFFFF00 to 0x100 is 512 ms, closed, and to 0x7D0 is 2256 ms,
  // open. Unsigned subtraction gives these distances.
  struct Case {
    DWORD last;
    bool any;
    DWORD now;
    bool open;
  } const cases[] = {
      {0, false, 5, true},           {1000, true, 2999, false}, {1000, true, 3000, true},
      {0xFFFFFF00u, true, 0x100, false}, {0xFFFFFF00u, true, 0x7D0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(FormSubmitGateOpen(c.last, c.any, c.now), c.open) << c.last << " " << c.now;
}

namespace {

// A window made and served by a thread of its own: the thread notes whether
// CMSG_DESTROYWND reached the window before the test's closing message.
struct ForeignWindow {
  HWND window = nullptr;
  // Made by the member initializer, so it exists before the constructor body starts the thread
  // that signals it.
  HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  bool destroyRequested = false;
  static DWORD WINAPI Run(void* self) {
    auto* owner = static_cast<ForeignWindow*>(self);
    // A window belongs to the thread that creates it, and only that thread can destroy it; hence
    // it is made here and not in the constructor.
    owner->window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetEvent(owner->made);
    const UINT destroy = RegisterWindowMessageA("CMSG_DESTROYWND");
    MSG m;
    // Posted messages come out in the order they went in, so a destroy request posted before the
    // closing message is seen first.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      if (m.message == destroy) owner->destroyRequested = true;
      // Either message ends the loop and leads to DestroyWindow; the flag alone tells which one
      // came.
      if (m.message == destroy || m.message == WM_APP + 7) break;
      DispatchMessageA(&m);
    }
    DestroyWindow(owner->window);
    return 0;
  }
  ForeignWindow() {
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    // The window handle is valid for the test only after this wait.
    WaitForSingleObject(made, INFINITE);
  }
  void Finish() {
    // If the thread has already ended its loop this post does no harm, and the wait below still
    // returns.
    PostMessageA(window, WM_APP + 7, 0, 0);
    // Waiting for the thread to end settles the flag and the window's destruction before the test
    // reads them.
    WaitForSingleObject(thread, INFINITE);
  }
  // Finish has to run first: closing the handles does not stop the thread, which works on this
  // object.
  ~ForeignWindow() {
    CloseHandle(thread);
    CloseHandle(made);
  }
};

}  // namespace

TEST(BehaviorWindowDetachTest, WindowOfAnotherThreadIsDestroyedByItsOwnThread) {
  // The two kinds take different ways through BehaviorWindowDetach: the header follows the common
  // path, the container leaves early through ContainerBehaviorDetach.
  for (const char* name : {"VYNHeader", "VYNContainer"}) {
    SCOPED_TRACE(name);
    ForeignWindow foreign;
    ASSERT_TRUE(IsWindow(foreign.window));
    CVYNBehavior* behavior = new CVYNBehavior(*FindBehaviorKind(name, true), name, L"", ContainerPointer());
    behavior->SetWindow(foreign.window);
    BehaviorWindowDetach(behavior);
    // The behaviour lets go at once, though the window itself lasts until its own thread handles
    // the request.
    EXPECT_EQ(behavior->window(), nullptr);
    foreign.Finish();
    // Without this check the closing message alone could explain why the window is gone.
    EXPECT_TRUE(foreign.destroyRequested);
    EXPECT_FALSE(IsWindow(foreign.window));
    behavior->Release();
  }
  // A window of the calling thread goes at once.
  HWND own = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // No message loop runs here, so the window can only be gone if it was destroyed directly.
  DestroyBehaviorWindow(own);
  EXPECT_FALSE(IsWindow(own));
}

// A behaviour's window covers its element's client box: past its border
// (clientLeft, clientTop) and without its scroll bar (clientWidth,
// clientHeight), inside bordered and scrolled ancestors.
TEST(BehaviorWindowTest, TheWindowCoversTheElementsClientBoxInsideItsAncestors) {
  using behavior_test::FakeObject;
  ComPointer<FakeObject> ancestor(behavior_test::MakeElement(100, 50, 400, 300));
  ancestor->Set(L"clientLeft", 3);
  ancestor->Set(L"clientTop", 4);
  ancestor->Set(L"scrollTop", 10);
  ComPointer<FakeObject> element(behavior_test::MakeElement(20, 30, 183, 83));
  // The outer size of 204 by 88 differs from the client size of 183 by 83, so a rectangle built
  // from the wrong pair fails the checks below.
  element->Set(L"offsetWidth", 204);
  element->Set(L"offsetHeight", 88);
  element->Set(L"clientLeft", 2);
  element->Set(L"clientTop", 5);
  element->SetObject(L"offsetParent", ancestor.Get());
  RECT box = {};
  ASSERT_TRUE(GetElementPageRect(element.Get(), &box));
  // The element's offset and border plus those of its ancestor: 125.
  EXPECT_EQ(box.left, 20 + 2 + 100 + 3);
  // The same sum downwards, less the 10 pixels the ancestor is scrolled: 79.
  EXPECT_EQ(box.top, 30 + 5 + 50 + 4 - 10);
  EXPECT_EQ(box.right - box.left, 183);
  EXPECT_EQ(box.bottom - box.top, 83);

  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  HWND host = CreateControlHostWindow(parent);
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, host, nullptr, nullptr, nullptr);
  ASSERT_TRUE(host && child);
  EXPECT_EQ(PlaceBehaviorWindow(element.Get(), child, true), 1);
  RECT placed = {};
  GetWindowRect(host, &placed);
  // The host's rectangle is read in screen coordinates and brought into the parent's, in which the
  // expected box is given.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, box.left);
  EXPECT_EQ(placed.top, box.top);
  EXPECT_EQ(placed.right, box.right);
  EXPECT_EQ(placed.bottom, box.bottom);
  // The control must fill its host, so its client area has the box's size with the origin at 0.
  GetClientRect(child, &placed);
  EXPECT_EQ(placed.right, 183);
  EXPECT_EQ(placed.bottom, 83);
  DestroyWindow(parent);
  ComPointer<FakeObject> bare(new FakeObject());
  EXPECT_FALSE(GetElementPageRect(bare.Get(), &box)) << "an object without a size is no element";
}


namespace {

// A window is bound to one behaviour at a time: a second one is refused
// until the first lets go, and the answers tell what happened.
TEST(BehaviorWindowBindTest, ABoundWindowIsNotTakenOver) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  CVYNBehavior* first = new CVYNBehavior(*FindBehaviorKind("VYNButton", true), "VYNButton", L"", ContainerPointer());
  CVYNBehavior* second = new CVYNBehavior(*FindBehaviorKind("VYNButton", true), "VYNButton", L"", ContainerPointer());
  // The steps run in order on one window: no window, a first binding, a refused second behaviour,
  // a refused repeat of the first, a release, a release with nothing bound, and then the second
  // behaviour accepted.
  struct Step {
    CVYNBehavior* behavior;
    HWND target;
    int answer;
    CVYNBehavior* bound;
  } steps[] = {
      {first, nullptr, 0, nullptr},  {first, window, 1, first},   {second, window, 0, first},
      {first, window, 0, first},     {nullptr, window, 1, nullptr}, {nullptr, window, 0, nullptr},
      {second, window, 1, second},
  };
  int index = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(VYNSetBehaviorWindow(step.target, step.behavior), step.answer) << "step " << index;
    // The real window is looked at even in the step whose target is null, which shows that the
    // failed call bound nothing.
    EXPECT_EQ(BehaviorOfWindow(window), step.bound) << "step " << index;
    ++index;
  }
  // The property holds no reference, so it is removed before the behaviours are released.
  VYNSetBehaviorWindow(window, nullptr);
  DestroyWindow(window);
  first->Release();
  second->Release();
}

}  // namespace
