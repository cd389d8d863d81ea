// Thread objects: a thread window on its own user-interface thread, its
// exit argument coming back from Wait, and suspension counts.
#include <gtest/gtest.h>

#include <string>

#include "script/class_test_util.h"
#include "script/class_thread.h"
#include "ui/process_state.h"
#include "ui/window_object.h"
#include "ui/window_test_support.h"

namespace {

// Each test gets a class object of its own; the tests hand it to Construct to make their threads.
class ThreadObjectTest : public ::testing::Test {
 protected:
  // COM is up before the class object is made; TearDown goes backwards, releasing the class object
  // and pumping messages while the apartment still exists.
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    EnsureWindowClasses();
    SetProcessState(kProcessStateRunning);
    classObject_ = CVYNDispatchEx::Create(L"VYNThread", nullptr, VYNThreadGetDispID,
                                          ThreadObjectDispatch, 0);
  }
  void TearDown() override {
    classObject_->Release();
    PumpFor(20);
    CoUninitialize();
  }
  CVYNDispatchEx* classObject_ = nullptr;
};

// Carried through the LPARAM of EnumWindows: the object looked for goes in, the window that
// belongs to it comes out.
struct WindowSearch {
  CVYNDispatchEx* object;
  HWND found;
};

// The object searched for must not be null: a window without a thread object also answers null and
// would count as a match.
BOOL CALLBACK FindThreadWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  CVYNDispatchEx* object = VYNThreadObjectOfWindow(window);
  if (object == search->object) search->found = window;
  // The look-up added a reference, so it is given back for each window visited; a leaked one would
  // keep the thread object alive.
  if (object) object->Release();
  return search->found ? FALSE : TRUE;
}

int g_navigations = 0;
int CountNavigation(HWND window, const char* address) {
  ++g_navigations;
  return window && address && *address;
}

TEST_F(ThreadObjectTest, ExitArgumentComesBackFromWait) {
  Var thread;
  // The middle argument, "input", is the one handed to the thread's page; it is read back from the
  // container near the end of the test.
  ASSERT_EQ(S_OK, Construct(classObject_, {Var::Str(L"C:\\pages\\worker.htm"), Var::Str(L"input"),
                                           Var::Int(0)},
                            &thread));
  IDispatchEx* t = thread.AsObject();
  ASSERT_TRUE(t);
  ASSERT_TRUE(Succeeded(thread));
  g_navigations = 0;
  SetThreadPageNavigator(CountNavigation);
  EXPECT_TRUE(Succeeded(Call(t, L"Start")));
  EXPECT_EQ(1, g_navigations);
  // The navigator is global to the process, so it is taken out again before other tests run.
  SetThreadPageNavigator(nullptr);
  EXPECT_EQ(static_cast<LONG>(GetCurrentThreadId()), Prop(t, L"Id").AsInt())
      << "the caller's thread, not the thread page's";

  Var notYet = Call(t, L"Wait", {Var::Int(20)});
  EXPECT_FALSE(Succeeded(notYet));

  // The container is fetched while the window still exists. The pointer keeps it readable after
  // the thread has ended.
  WindowSearch search = {CVYNDispatchEx::FromUnknown(t), nullptr};
  EnumWindows(FindThreadWindow, reinterpret_cast<LPARAM>(&search));
  ContainerPointer container;
  VYNGetContainerOfWindow(search.found, &container);
  ASSERT_TRUE(container.IsSet());
  ASSERT_EQ(S_OK, InvokeName(t, L"ExitArgument", DISPATCH_PROPERTYPUT, {Var::Str(L"done")}, nullptr));
  EXPECT_EQ(L"done", Prop(t, L"ExitArgument").AsText());
  // "done" is already set here, yet a wait that runs out must not give it away.
  Var timedOut = Call(t, L"Wait", {Var::Int(1)});
  EXPECT_FALSE(Succeeded(timedOut));
  EXPECT_EQ(VT_EMPTY, Prop(timedOut, L"ExitArguments").Type()) << "the thread has not ended: nothing to give";
  // Exit's own argument replaces "done", so the waits below must yield 42.
  EXPECT_TRUE(Succeeded(Call(t, L"Exit", {Var::Int(42)})));
  Var waited = Call(t, L"Wait", {Var::Int(5000)});
  EXPECT_TRUE(Succeeded(waited));
  EXPECT_EQ(42, Prop(waited, L"ExitArguments").AsInt());
  // The container's own arguments (the thread page's Arguments) are not the exit argument.
  Var arguments;
  ASSERT_TRUE(container->scriptObject && StoredVariant::Get(&arguments.v, container->scriptObject));
  EXPECT_EQ(L"input", arguments.AsText());
  Var again = Call(t, L"Wait");
  EXPECT_TRUE(Succeeded(again)) << "a thread that ended answers at once";
  EXPECT_EQ(42, Prop(again, L"ExitArguments").AsInt());
  EXPECT_FALSE(Succeeded(Call(t, L"Start")));
}

// Suspend and Resume answer with the count from before the call: 0 and 1 on the way up, 2 and 1 on
// the way down. Both resumes are needed, as a thread still suspended could not serve the Exit
// further down.
TEST_F(ThreadObjectTest, SuspendCountsAndArgumentChecks) {
  Var thread;
  ASSERT_EQ(S_OK, Construct(classObject_, {Var::Str(L""), Var::Int(0)}, &thread));
  IDispatchEx* t = thread.AsObject();
  ASSERT_TRUE(t);
  Var first = Call(t, L"Suspend");
  EXPECT_TRUE(Succeeded(first));
  EXPECT_EQ(0, Prop(first, L"ErrorCode").AsInt());
  EXPECT_EQ(1, Prop(Call(t, L"Suspend"), L"ErrorCode").AsInt());
  EXPECT_EQ(2, Prop(Call(t, L"Resume"), L"ErrorCode").AsInt());
  EXPECT_EQ(1, Prop(Call(t, L"Resume"), L"ErrorCode").AsInt());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(t, L"Terminate", DISPATCH_METHOD, {}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(t, L"Wait", DISPATCH_METHOD, {Var::Int(1), Var::Int(2)}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(t, L"Exit", DISPATCH_PROPERTYGET, {}, &out));
  // Its properties, as a script goes over them: Start is a method as Exit is, none of them.
  std::wstring properties;
  // The id found is fed back in as the starting point of the next step, until the call stops
  // answering S_OK.
  for (DISPID id = DISPID_STARTENUM; t->GetNextDispID(fdexEnumAll, id, &id) == S_OK;) {
    BSTR name = nullptr;
    if (SUCCEEDED(t->GetMemberName(id, &name)) && name) properties += std::wstring(name) + L" ";
    SysFreeString(name);
  }
  EXPECT_EQ(L"ExitArgument Id ", properties);
  EXPECT_TRUE(Succeeded(Call(t, L"Exit")));
  EXPECT_TRUE(Succeeded(Call(t, L"Wait", {Var::Int(5000)})));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Construct(classObject_, {Var::Str(L"x")}, &out));
}

// The thread window keeps its thread object's number, not its address: the
// object is found while it lives, and once it went (or when the number is
// another kind of object's) the window answers none.
TEST_F(ThreadObjectTest, TheThreadWindowFindsItsObjectOnlyWhileItLives) {
  Var thread;
  ASSERT_EQ(S_OK, Construct(classObject_, {Var::Str(L""), Var::Int(0)}, &thread));
  // This pointer is borrowed and adds no reference, so clearing the variable below really drops
  // the last one.
  CVYNDispatchEx* object = CVYNDispatchEx::FromUnknown(thread.AsObject());
  ASSERT_TRUE(object);
  WindowSearch search = {object, nullptr};
  EnumWindows(FindThreadWindow, reinterpret_cast<LPARAM>(&search));
  ASSERT_TRUE(search.found);
  ContainerPointer container;
  VYNGetContainerOfWindow(search.found, &container);
  ASSERT_TRUE(container.IsSet());
  CVYNDispatchEx* viaContainer = VYNThreadObjectOfContainer(container);
  EXPECT_EQ(object, viaContainer);
  // Left unreleased, this reference would keep the object alive past the point where it must be
  // gone.
  if (viaContainer) viaContainer->Release();
  EXPECT_EQ(nullptr, VYNThreadObjectOfContainer(ContainerPointer()));

  // Read now, since the object cannot be asked once it is gone.
  const DWORD number = object->ObjectId();
  thread = Var();  // the last reference: the object goes, its window stays a moment
  EXPECT_EQ(nullptr, DispatchExFromObjectId(number));
  // The window closes on its own thread and may already be gone, so these checks run just when it
  // still exists.
  if (IsWindow(search.found)) {
    EXPECT_EQ(nullptr, VYNThreadObjectOfWindow(search.found));
    // A number of a live object of another kind is not taken for a thread.
    SetPropA(search.found, "VYNTHREADOBJECT",
             reinterpret_cast<HANDLE>(static_cast<uintptr_t>(classObject_->ObjectId())));
    EXPECT_EQ(nullptr, VYNThreadObjectOfWindow(search.found));
    RemovePropA(search.found, "VYNTHREADOBJECT");
    PostMessageA(search.found, WM_CLOSE, 0, 0);
  }
}

}  // namespace
