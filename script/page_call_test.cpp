#include "script/page_call.h"
#include "script/page_event_adapter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "script/dispatch_ex.h"
#include "script/return_object.h"
#include "script/script_args.h"
#include "script/script_test_support.h"
#include "ui/process_state.h"

namespace {

class PageCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    recordsBefore_ = VYNIILiveRecords();
    objectsBefore_ = DispatchExLiveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(recordsBefore_, VYNIILiveRecords()) << "call records leaked";
    EXPECT_EQ(objectsBefore_, DispatchExLiveObjects()) << "script objects leaked";
    CoUninitialize();
  }
  LONG recordsBefore_ = 0;
  LONG objectsBefore_ = 0;
};

std::wstring Text(const VARIANT& value) {
  return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"";
}

TEST_F(PageCallTest, WorkerCallIsPostedToThePageThreadAndWaitsForTheAnswer) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  script.Define(L"VYNOnTest", [](const std::vector<VARIANT>& args, VARIANT* result) {
    LONG sum = 0;
    for (const VARIANT& v : args) sum += VariantToInt(&v);
    MakeVariantLong(result, sum);
  });

  LONG code = 0;
  std::wstring answer;
  DWORD worker = 0;
  RunOnWorker([&] {
    worker = GetCurrentThreadId();
    JSARRAY args;
    JSArrayInsertULong(&args, 40, kListAppend);
    JSArrayInsertLong(&args, 2, kListAppend);
    VARIANT result;
    VariantInit(&result);
    code = VYNDeliverAPCArgs(page.Window(), "VYNOnTest", &args, &result,
                             kAPCInterpretAnswer | kAPCArrayArguments, nullptr, 0, nullptr, nullptr);
    VariantClear(&result);
  });
  EXPECT_EQ(42, code);  // the page's numeric answer
  std::vector<FakeCall> calls = script.Calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(page.ThreadId(), calls[0].thread);  // run on the page's thread
  EXPECT_NE(worker, calls[0].thread);
  ASSERT_EQ(2u, calls[0].args.size());
  EXPECT_EQ(40, VariantToInt(&calls[0].args[0]));  // first item, first parameter
  for (FakeCall& call : calls)
    for (VARIANT& v : call.args) VariantClear(&v);
}

TEST_F(PageCallTest, AnswersAreInterpreted) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  script.Define(L"Yes", [](const std::vector<VARIANT>&, VARIANT* r) { MakeVariantBool(r, 1); });
  script.Define(L"No", [](const std::vector<VARIANT>&, VARIANT* r) { MakeVariantBool(r, 0); });
  script.Define(L"Cancel", [](const std::vector<VARIANT>&, VARIANT* r) { MakeVariantULong(r, 0x2002); });
  script.Define(L"Words", [](const std::vector<VARIANT>&, VARIANT* r) { MakeVariantString("x", r); });
  script.Define(L"Echo", [](const std::vector<VARIANT>& a, VARIANT* r) {
    VariantInit(r);
    if (!a.empty()) VariantCopy(r, const_cast<VARIANT*>(&a[0]));
  });
  struct Case {
    const char* name;
    DWORD flags;
    LONG code;
  } cases[] = {
      {"Yes", kAPCInterpretAnswer, 0x2001},
      {"No", kAPCInterpretAnswer, 0x2002},
      {"Cancel", kAPCInterpretAnswer, 0x2002},
      {"Words", kAPCInterpretAnswer, 504},
      {"Words", 0, 0},
      {"Missing", kAPCInterpretAnswer, 104},
      {"Yes", kAPCTestOnly, 0},
      {"Missing", kAPCTestOnly, 104},
  };
  size_t callsBefore = script.CallCount();
  for (const Case& c : cases) {
    LONG code = -1;
    RunOnWorker([&] {
      code = VYNDeliverAPC(page.Window(), c.name, nullptr, nullptr, nullptr, nullptr, c.flags,
                           nullptr, 0, nullptr);
    });
    EXPECT_EQ(c.code, code) << c.name << " " << std::hex << c.flags;
  }
  // Test-only calls ran nothing.
  EXPECT_EQ(callsBefore + 5, script.CallCount());

  // On the page's own thread the call runs at once, and the answer comes back.
  VARIANT result;
  VariantInit(&result);
  LONG code = -1;
  page.Run([&] {
    code = VYNDeliverAPCString(page.Window(), "Echo", "hello", 0, nullptr);
    VARIANT argument;
    MakeVariantString("again", &argument);
    VYNDeliverAPC(page.Window(), "Echo", nullptr, nullptr, &argument, &result, 0, nullptr, 0,
                  nullptr);
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(L"again", Text(result));
  VariantClear(&result);
}

TEST_F(PageCallTest, RefusedWhenThereIsNoContainerOrTheApplicationEnds) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  script.Define(L"VYNOnX", [](const std::vector<VARIANT>&, VARIANT*) {});
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  VARIANT argument;
  MakeVariantString("consumed", &argument);
  EXPECT_EQ(104, VYNDeliverAPC(plain, "VYNOnX", nullptr, nullptr, &argument, nullptr, 0, nullptr,
                               0, nullptr));
  EXPECT_EQ(VT_EMPTY, V_VT(&argument));  // the arguments are always consumed
  DestroyWindow(plain);

  DWORD state = SetProcessState(kProcessStateClosingWindows);
  EXPECT_EQ(0x2002, VYNDeliverAPCUInt(page.Window(), "VYNOnX", 1, 0, nullptr));
  SetProcessState(state);
  EXPECT_EQ(0u, script.CallCount());
  EXPECT_EQ(0, VYNDeliverAPCUInt(page.Window(), "VYNOnX", 1, 0, nullptr));
}

TEST_F(PageCallTest, UniqueCallsReplaceTheParkedCallWhileFrozen) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  ScopedHandle ranEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE ran = ranEvent.get();
  script.Define(L"VYNOnLevel", [ran](const std::vector<VARIANT>&, VARIANT*) { SetEvent(ran); });
  ContainerPointer container(page.Container());
  ASSERT_EQ(1, VYNFreezeAPC("VYNOnLevel", container));
  RunOnWorker([&] {
    for (ULONG level = 1; level <= 3; ++level) {
      EXPECT_EQ(0, VYNDeliverAPCUInt(page.Window(), "VYNOnLevel", level, kAPCUnique, nullptr));
    }
  });
  // Nothing ran while frozen.
  page.Run([] {});
  EXPECT_EQ(0u, script.CallCount());
  EXPECT_EQ(1, VYNUnfreezeAPC("VYNOnLevel", container));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ran, 10000));
  page.Run([] {});
  std::vector<FakeCall> calls = script.Calls();
  ASSERT_EQ(1u, calls.size());
  ASSERT_EQ(1u, calls[0].args.size());
  EXPECT_EQ(3, VariantToInt(&calls[0].args[0]));  // the newest arguments
  for (FakeCall& call : calls)
    for (VARIANT& v : call.args) VariantClear(&v);

  // Without a held key each unique call is posted.
  RunOnWorker([&] {
    for (ULONG level = 1; level <= 2; ++level)
      VYNDeliverAPCUInt(page.Window(), "VYNOnLevel", level, kAPCUnique, nullptr);
  });
  // Posted messages run after sent ones: wait for the page to take both.
  for (int i = 0; i < 2000 && script.CallCount() < 3; ++i) Sleep(5);
  EXPECT_EQ(3u, script.CallCount());
  EXPECT_EQ(0, VYNUnfreezeAPC("VYNOnLevel", container));
}

TEST_F(PageCallTest, CallsWaitUntilThePageIsReady) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  site.ready = false;
  ScopedHandle ranEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE ran = ranEvent.get();
  script.Define(L"VYNOnLate", [ran](const std::vector<VARIANT>&, VARIANT* result) {
    MakeVariantULong(result, 8193);
    SetEvent(ran);
  });
  // A posted one is re-posted by the page's window until the page is ready.
  EXPECT_EQ(0, VYNDeliverAPCUInt(page.Window(), "VYNOnLate", 0, kAPCUnique, nullptr));
  // A direct call from another thread waits for the page instead of being
  // lost, and gets the page's answer.
  volatile LONG code = -1;
  std::thread caller([&] {
    code = VYNDeliverAPCUInt(page.Window(), "VYNOnLate", 1, kAPCInterpretAnswer, nullptr);
  });
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(ran, 100));
  EXPECT_EQ(0u, script.CallCount());
  EXPECT_EQ(-1, code);
  site.ready = true;
  caller.join();
  EXPECT_EQ(8193, code);
  // The posted one runs when the page's window posts it again (on a loaded
  // machine that can take a while).
  for (ULONGLONG end = GetTickCount64() + 30000; script.CallCount() < 2 && GetTickCount64() < end; Sleep(10)) {
    page.Run([] {});
  }
  EXPECT_EQ(2u, script.CallCount());
}

TEST_F(PageCallTest, ObjectEventsReachTheAssignedHandler) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  // A function object assigned by the page: a script object of its own.
  auto handler = [](CVYNDispatchEx* object, DISPID member, LCID, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO*, IServiceProvider*) -> HRESULT {
    if (member == 0 && !params) return S_OK;
    if (member != DISPID_VALUE || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    // Named "this" first, then the arguments last first.
    LONG sum = 0;
    for (UINT i = params->cNamedArgs; i < params->cArgs; ++i) sum += VariantToInt(&params->rgvarg[i]);
    object->errorCode = static_cast<ULONG>(sum);
    object->success = params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_THIS;
    MakeVariantBool(result, 1);
    return S_OK;
  };
  CVYNDispatchEx* function = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, handler, kDispRaw);
  CVYNDispatchEx* object = VYNCreateReturnObject(page.Window(), 1, 1, static_cast<ULONG>(-1), 0);

  EXPECT_EQ(2, VYNFireObjectEventArgs(0, object, L"VYNOnData", nullptr, nullptr));  // never assigned
  BSTR name = SysAllocString(L"VYNOnData");
  DISPID id = 0;
  ASSERT_EQ(S_OK, object->GetDispID(name, fdexNameEnsure, &id));
  SysFreeString(name);
  VARIANT value;
  MakeVariantDispatch(&value, function);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put = {&value, &named, 1, 1};
  ASSERT_EQ(S_OK, object->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
  VariantClear(&value);

  LONG code = -1;
  RunOnWorker([&] {
    JSARRAY args;
    JSArrayInsertULong(&args, 5, kListAppend);
    JSArrayInsertULong(&args, 6, kListAppend);
    code = VYNFireObjectEventArgs(kAPCInterpretAnswer, object, L"VYNOnData", &args, nullptr);
  });
  EXPECT_EQ(0x2001, code);
  EXPECT_EQ(11u, function->errorCode);
  EXPECT_EQ(1, function->success);
  object->Release();
  function->Release();
}

// The thread a handler ran on, and whether its argument was a script object.
volatile DWORD g_handlerThread = 0;
volatile LONG g_handlerGotObject = 0;

// A worker whose event hands the page a script object runs the handler on
// the page's thread: the handler as reached from the worker is the page's
// object seen from another apartment, which could not carry ours.
TEST_F(PageCallTest, ObjectEventWithAScriptObjectArgumentRunsOnThePageThread) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  auto handler = [](CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO*, IServiceProvider*) -> HRESULT {
    if (member == 0 && !params) return S_OK;
    if (member != DISPID_VALUE || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    g_handlerThread = GetCurrentThreadId();
    g_handlerGotObject = params->cArgs > params->cNamedArgs && V_VT(&params->rgvarg[params->cNamedArgs]) == VT_DISPATCH;
    MakeVariantBool(result, 1);
    return S_OK;
  };
  CVYNDispatchEx* function = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, handler, kDispRaw);
  CVYNDispatchEx* object = VYNCreateReturnObject(page.Window(), 1, 1, static_cast<ULONG>(-1), 0);
  BSTR name = SysAllocString(L"OnRequest");
  DISPID id = 0;
  ASSERT_EQ(S_OK, object->GetDispID(name, fdexNameEnsure, &id));
  SysFreeString(name);
  VARIANT value;
  MakeVariantDispatch(&value, function);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put = {&value, &named, 1, 1};
  ASSERT_EQ(S_OK, object->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
  VariantClear(&value);

  struct Case {
    bool objectArgument;
    bool onPageThread;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    g_handlerThread = 0;
    DWORD worker = 0;
    LONG code = -1;
    RunOnWorker([&] {
      worker = GetCurrentThreadId();
      CVYNDispatchEx* request = VYNCreateReturnObject(page.Window(), 0, 0, static_cast<ULONG>(-1), 1);
      JSARRAY args;
      VARIANT argument;
      if (c.objectArgument) {
        MakeVariantDispatch(&argument, request);
      } else {
        MakeVariantLong(&argument, 7);
      }
      JSArrayAppendVariant(&args, &argument);
      VariantClear(&argument);
      code = VYNFireObjectEventArgs(kAPCInterpretAnswer, object, L"OnRequest", &args, nullptr);
      request->Release();
    });
    EXPECT_EQ(0x2001, code) << c.objectArgument;
    EXPECT_EQ(c.onPageThread ? page.ThreadId() : worker, g_handlerThread) << c.objectArgument;
    EXPECT_EQ(c.objectArgument ? 1 : 0, g_handlerGotObject) << c.objectArgument;
  }
  object->Release();
  function->Release();
}

TEST_F(PageCallTest, ArgumentListsInBothModes) {
  VARIANT referenced;
  MakeVariantLong(&referenced, 9);
  auto* vector = static_cast<VariantArray*>(VYNBuildArgumentList(0, "<uw", 5u, L"text"));
  ASSERT_EQ(2, vector->count);
  EXPECT_EQ(VT_BSTR, V_VT(&vector->items[0]));
  EXPECT_EQ(VT_UI4, V_VT(&vector->items[1]));
  VariantArray::Delete(vector);
  vector = static_cast<VariantArray*>(VYNBuildArgumentList(0, "uwsnr", 5u, L"text",
                                                           static_cast<const char*>(nullptr),
                                                           &referenced));
  ASSERT_EQ(5, vector->count);
  EXPECT_EQ(VT_UI4, V_VT(&vector->items[0]));
  EXPECT_EQ(VT_BSTR, V_VT(&vector->items[2]));  // a null text is an empty string
  EXPECT_EQ(0u, SysStringLen(V_BSTR(&vector->items[2])));
  EXPECT_EQ(VT_NULL, V_VT(&vector->items[3]));
  EXPECT_EQ(VT_BYREF | VT_VARIANT, V_VT(&vector->items[4]));
  EXPECT_EQ(&referenced, V_VARIANTREF(&vector->items[4]));
  VariantArray::Delete(vector);
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, "<dgb", -3, 1.5, 1));
  ASSERT_EQ(3, JSArrayCount(array));
  EXPECT_EQ(VT_I4, V_VT(JSArrayItem(array, 0)));  // "<" only reorders mode 0
  EXPECT_EQ(VT_BOOL, V_VT(JSArrayItem(array, 2)));
  JSArrayDelete(array);
  EXPECT_EQ(nullptr, VYNBuildArgumentList(2, "u", 1u));
}

TEST_F(PageCallTest, GlobalsAreDefinedInThePageScope) {
  FakeScript scope(GetCurrentThreadId());
  EXPECT_TRUE(VYNDefineGlobalNumber(&scope, L"N", 0x80000000u));
  EXPECT_TRUE(VYNDefineGlobalString(&scope, L"S", nullptr));
  EXPECT_TRUE(VYNDefineGlobalObject(&scope, nullptr, L"O"));
  VARIANT value = scope.Value(L"N");
  EXPECT_EQ(VT_UI4, V_VT(&value));
  EXPECT_EQ(0x80000000u, V_UI4(&value));
  value = scope.Value(L"S");
  EXPECT_EQ(VT_BSTR, V_VT(&value));
  VariantClear(&value);
  value = scope.Value(L"O");
  EXPECT_EQ(VT_NULL, V_VT(&value));
  VARIANT read;
  VariantInit(&read);
  EXPECT_TRUE(ScriptGetGlobal(&scope, L"N", &read));
  EXPECT_EQ(0x80000000u, V_UI4(&read));
  EXPECT_FALSE(ScriptGetGlobal(&scope, L"Missing", &read));
}

}  // namespace

namespace {

TEST_F(PageCallTest, ReadyStateChangesRaiseTheHandler) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  auto handler = [](CVYNDispatchEx* object, DISPID member, LCID, WORD, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO*, IServiceProvider*) -> HRESULT {
    if (member == 0 && !params) return S_OK;
    object->errorCode += 1;  // counts the calls
    // The values arrive as one array argument after "this".
    object->systemErrorCode = params->cArgs;
    MakeVariantBool(result, 1);
    return S_OK;
  };
  CVYNDispatchEx* function = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, handler, kDispRaw);
  CVYNDispatchEx* object = VYNCreateReturnObject(page.Window(), 1, 1, static_cast<ULONG>(-1), 0);
  VARIANT value;
  MakeVariantDispatch(&value, function);
  DISPPARAMS put = {&value, nullptr, 1, 0};
  ASSERT_EQ(S_OK, object->InvokeEx(kDispIdOnReadyStateChange, 0, DISPATCH_PROPERTYPUT, &put,
                                   nullptr, nullptr, nullptr));
  VariantClear(&value);
  EXPECT_EQ(1, CVYNDispatchEx::SetReadyState(20, object, 0));
  EXPECT_EQ(1u, function->errorCode);
  EXPECT_EQ(2u, function->systemErrorCode);  // this, one array (extra value, the object)
  EXPECT_EQ(1, CVYNDispatchEx::SetReadyState(20, object, 0));  // unchanged: nothing raised
  EXPECT_EQ(1u, function->errorCode);
  object->Release();
  function->Release();
}

TEST_F(PageCallTest, WindowEventsGoThroughTheDelivery) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  script.Define(L"VYNOnClosingWindow", [](const std::vector<VARIANT>& a, VARIANT* r) {
    MakeVariantULong(r, a.size() == 1 ? 0x2002 : 0);
  });
  PageEventDelivery* previous = SetPageEventDelivery(nullptr);
  InstallScriptPageEventDelivery();
  VARIANT argument;
  MakeVariantLong(&argument, 1);
  LONG answer = -1;
  RunOnWorker([&] {
    answer = VYNDeliverAPCArgs(page.Window(), "VYNOnClosingWindow", &argument, 1, nullptr,
                               kDeliverWait, page.Container());
  });
  EXPECT_EQ(0x2002, answer);
  SetPageEventDelivery(previous);
}

}  // namespace

namespace {

TEST_F(PageCallTest, InlineCodeRunsOnThePageThreadOnce) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  LONG code = -1;
  RunOnWorker([&] {
    code = VYNDeliverAPC(page.Window(), "JS: return 5", nullptr, nullptr, nullptr, nullptr,
                         kAPCInterpretAnswer, nullptr, 0, nullptr);
  });
  EXPECT_EQ(5, code);
  EXPECT_EQ(1, site.executed);
  // The answer was read and taken away: calls after calls leave nothing on the page.
  EXPECT_EQ(0u, script.ValueCount());
  for (int i = 1; i <= 20; ++i) {
    const std::string inline_ = "JS: return " + std::to_string(i);
    page.Run([&] {
      code = VYNDeliverAPC(page.Window(), inline_.c_str(), nullptr, nullptr, nullptr, nullptr, kAPCInterpretAnswer,
                           nullptr, 0, nullptr);
    });
    EXPECT_EQ(i, code);
  }
  EXPECT_EQ(21, site.executed);
  EXPECT_EQ(0u, script.ValueCount());
}

TEST_F(PageCallTest, DirectCallsOfPageFunctions) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  script.Define(L"Join", [](const std::vector<VARIANT>& a, VARIANT* r) {
    std::wstring text;
    for (const VARIANT& v : a) text += V_VT(&v) == VT_BSTR ? V_BSTR(&v) : L"?";
    MakeVariantWideString(text.c_str(), r);
  });
  JSARRAY array;
  JSArrayAppendString(&array, "a");
  JSArrayAppendString(&array, "b");
  HRESULT hr = E_FAIL;
  VARIANT result;
  VariantInit(&result);
  page.Run([&] { hr = VYNCallPageFunction(page.Container(), "Join", &array, &result, 0); });
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(L"ab", Text(result));  // items in order
  VariantClear(&result);
  // From another thread the page's engine refuses the direct call.
  EXPECT_EQ(E_ACCESSDENIED, VYNCallPageFunction(page.Container(), "Join", &array, &result, 0));
  ContainerPointer none;
  EXPECT_EQ(1, VYNCallPageFunction(none, "Join", &array, &result, 0));
  // Asynchronous: delivered on the page's thread.
  EXPECT_EQ(1, VYNCallPageFunction(page.Container(), "Join", &array, nullptr, 1));
  for (int i = 0; i < 2000 && script.CallCount() < 2; ++i) Sleep(5);
  EXPECT_EQ(2u, script.CallCount());
}

}  // namespace

namespace {

// A site over two fake pages, each with its own script (the first page's
// for any other container).
class TwoPageSite : public PageScriptSite {
 public:
  TwoPageSite(PageThread* second, FakeScript* first, FakeScript* other)
      : second_(second), first_(first), other_(other) {
    previous_ = SetPageScriptSite(this);
  }
  ~TwoPageSite() override { SetPageScriptSite(previous_); }
  bool IsPageReady(const ContainerPointer&) override { return true; }
  IDispatchEx* GetPageScript(const ContainerPointer& container) override {
    ContainerPointer copy(container);
    FakeScript* script = copy.Get() == second_->Container().Get() ? other_ : first_;
    script->AddRef();
    return script;
  }
  bool ExecuteScript(const ContainerPointer&, const wchar_t*) override { return false; }
  IDispatch* ContainerObject(const ContainerPointer&) override { return nullptr; }

 private:
  PageThread* second_;
  FakeScript* first_;
  FakeScript* other_;
  PageScriptSite* previous_ = nullptr;
};

// The continuation of a call gets the page's answer: called at once in the
// reply page, before the delivery returns; posted to the reply page when
// the call asks for it (as unique calls do) or when the reply page's engine
// refuses the calling thread.
TEST_F(PageCallTest, AContinuationIsCalledAtOnceUnlessItMustBePosted) {
  PageThread page, other;
  FakeScript script(page.ThreadId()), otherScript(other.ThreadId());
  TwoPageSite site(&other, &script, &otherScript);
  script.Define(L"Work", [](const std::vector<VARIANT>&, VARIANT* r) { MakeVariantLong(r, 7); });
  std::vector<LONG> heard;
  script.Define(L"Done", [&](const std::vector<VARIANT>& a, VARIANT*) {
    heard.push_back(a.size() == 1 ? VariantToInt(&a[0]) : -1);
  });
  otherScript.Define(L"Done", [](const std::vector<VARIANT>&, VARIANT*) {});
  const struct {
    const char* what;
    DWORD flags;
    bool otherPage;
    size_t callsAtReturn;
  } cases[] = {
      {"at once", 0, false, 2},
      {"posted on request", kAPCPostContinuation, false, 1},
      {"posted past a refusal", 0, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = script.CallCount(), otherBefore = otherScript.CallCount();
    size_t atReturn = 0;
    page.Run([&] {
      VYNDeliverAPC(page.Window(), "Work", "Done", nullptr, nullptr, nullptr, c.flags,
                    c.otherPage ? other.Window() : nullptr, 0, nullptr);
      // The calls the calling page's thread made before the delivery
      // returned (a call posted to the other page's thread runs there).
      atReturn = script.CallCount() - before;
    });
    EXPECT_EQ(c.callsAtReturn, atReturn);
    FakeScript& reply = c.otherPage ? otherScript : script;
    const size_t replyBefore = c.otherPage ? otherBefore : before + 1;
    for (int i = 0; i < 2000 && reply.CallCount() < replyBefore + 1; ++i) Sleep(5);
    std::vector<FakeCall> calls = reply.Calls();
    ASSERT_EQ(replyBefore + 1, calls.size());
    EXPECT_EQ(L"Done", calls.back().name);
    EXPECT_EQ(c.otherPage ? other.ThreadId() : page.ThreadId(), calls.back().thread);
    ASSERT_EQ(1u, calls.back().args.size());
    EXPECT_EQ(7, VariantToInt(&calls.back().args[0]));  // the page's answer
    for (FakeCall& call : calls)
      for (VARIANT& v : call.args) VariantClear(&v);
  }
  EXPECT_EQ(2u, heard.size());
}

TEST_F(PageCallTest, ACallerStopsWaitingWhenThePageWindowGoes) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  script.Define(L"VYNOnNever", [](const std::vector<VARIANT>&, VARIANT*) {});
  ScopedHandle blockedEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE blocked = blockedEvent.get();
  ScopedHandle releaseEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE release = releaseEvent.get();
  // Keep the page thread busy while the record is posted, then let it close.
  PostMessageA(page.Window(), WM_APP + 1, 0, reinterpret_cast<LPARAM>(new std::function<void()>([&] {
                 SetEvent(blocked);
                 WaitForSingleObject(release, 10000);
                 DestroyWindow(page.Window());
               })));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(blocked, 10000));
  LONG code = -1;
  struct Args {
    HWND window;
    LONG* code;
  } args{page.Window(), &code};
  WorkerBox box{[&] {
    code = VYNDeliverAPCUInt(args.window, "VYNOnNever", 1, 0, nullptr);
  }};
  ScopedHandle worker(CreateThread(nullptr, 0, &WorkerBox::Main, &box, 0, nullptr));
  // The worker's call is refused on its thread and posted; then the window goes.
  for (int i = 0; i < 2000 && VYNPendingCallCount() == 0; ++i) Sleep(5);
  EXPECT_EQ(1, VYNPendingCallCount());
  SetEvent(release);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.get(), 10000));
  worker.reset();
  EXPECT_EQ(104, code);
  EXPECT_EQ(0u, script.CallCount());
  EXPECT_EQ(0, VYNPendingCallCount());
  page.Close();
}

}  // namespace

namespace {

// A caller waiting for a forwarded call while a quit is on its way stops
// waiting at once (the wait puts the quit back every time, it would spin
// until its limit) and leaves the quit for its thread's loop.
TEST_F(PageCallTest, AForwardedCallEndsWhenAQuitIsPending) {
  PageThread page;
  HWND window = page.Window();
  ScopedHandle blockedEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE blocked = blockedEvent.get();
  ScopedHandle releaseEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE release = releaseEvent.get();
  ScopedHandle resumedEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE resumed = resumedEvent.get();
  // The page thread stays busy until the caller has given up (a caller
  // that never gives up is freed by the window's end, which drops its call).
  PostMessageA(window, WM_APP + 1, 0, reinterpret_cast<LPARAM>(new std::function<void()>([&] {
                 SetEvent(blocked);
                 WaitForSingleObject(release, 10000);
                 SetEvent(resumed);
                 DestroyWindow(window);
               })));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(blocked, 10000));
  HRESULT hr = S_OK;
  bool pageStillBusy = false, quitKept = false;
  RunOnWorker([&] {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
    PostQuitMessage(3);
    PageObjectCall request;
    request.window = window;
    request.cookie = 0x7FFFFF00;
    request.member = DISPID_VALUE;
    request.flags = DISPATCH_METHOD;
    hr = VYNCallOnPageThread(request);
    pageStillBusy = WaitForSingleObject(resumed, 0) == WAIT_TIMEOUT;
    quitKept = PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.wParam == 3;
  });
  SetEvent(release);
  EXPECT_TRUE(pageStillBusy) << "the caller waited for the page";
  EXPECT_TRUE(quitKept);
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << "no answer came";
  page.Close();
}

}  // namespace

namespace {

TEST_F(PageCallTest, AnUnservedSpanEndsHoweverItsScopeIsLeft) {
  const DWORD self = GetCurrentThreadId();
  try {
    UnservedSpanGuard outer;
    { UnservedSpanGuard inner; }
    EXPECT_TRUE(VYNIsInUnservedSpan(self)) << "spans nest";
    throw std::runtime_error("uninitialise failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(VYNIsInUnservedSpan(self));
}

// Waits on the page thread until a message of the kind is in its queue.
void AwaitPosted(HWND window, UINT message) {
  MSG peeked;
  while (!PeekMessageA(&peeked, window, message, message, PM_NOREMOVE)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_POSTMESSAGE);
  }
}

// A page thread in an unserved span (where it may wait for the caller): the
// calling worker is answered while the page is still in the span, whether
// it called during the span or was already waiting when the span began.
// Returns once the page has served its queue after the span.
struct SpanScene {
  PageThread page;
  FakeScript script{page.ThreadId()};
  FakeSite site{&script};
  size_t callsWhenAnswered = 99;

  void Run(bool waitingBeforeSpan, UINT postedKind, std::function<void()> call) {
    ScopedHandle answeredEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle inSpanEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE answered = answeredEvent.get();
    HANDLE inSpan = inSpanEvent.get();
    HWND window = page.Window();
    PostMessageA(window, WM_APP + 1, 0, reinterpret_cast<LPARAM>(new std::function<void()>([=] {
                   if (waitingBeforeSpan) AwaitPosted(window, postedKind);
                   UnservedSpanGuard span;
                   SetEvent(inSpan);
                   WaitForSingleObject(answered, 10000);
                 })));
    if (!waitingBeforeSpan) WaitForSingleObject(inSpan, 10000);
    RunOnWorker([&] {
      call();
      callsWhenAnswered = script.CallCount();
      SetEvent(answered);
    });
    // Posted after the worker's call: runs once the page has taken it.
    ScopedHandle servedEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE served = servedEvent.get();
    PostMessageA(window, WM_APP + 1, 0, reinterpret_cast<LPARAM>(new std::function<void()>([=] {
                   SetEvent(served);
                 })));
    WaitForSingleObject(served, 10000);
  }
};

// A page function call is queued, answered kAPCCalled at once, and run once
// by the page after the span (an event is never lost).
TEST_F(PageCallTest, APageInAnUnservedSpanQueuesFunctionCallsAndAnswersAtOnce) {
  for (bool waitingBeforeSpan : {false, true}) {
    SCOPED_TRACE(waitingBeforeSpan ? "waiting when the span began" : "called during the span");
    SpanScene scene;
    scene.script.Define(L"VYNOnLate", [](const std::vector<VARIANT>&, VARIANT* result) {
      MakeVariantLong(result, 5);
    });
    HWND window = scene.page.Window();
    LONG code = -1;
    scene.Run(waitingBeforeSpan, CMSG_VYNINVOKEINTERFACE, [&] {
      VARIANT result;
      VariantInit(&result);
      VARIANT argument;
      MakeVariantLong(&argument, 7);
      code = VYNDeliverAPC(window, "VYNOnLate", nullptr, nullptr, &argument, &result, 0, nullptr, 0, nullptr);
      EXPECT_EQ(VT_EMPTY, V_VT(&result)) << "no answer was awaited";
      VariantClear(&result);
    });
    EXPECT_EQ(kAPCCalled, code) << "queued, not refused";
    EXPECT_EQ(0u, scene.callsWhenAnswered) << "answered before the page ran it";
    EXPECT_EQ(1u, scene.script.CallCount()) << "the page runs it once after the span";
    EXPECT_EQ(0, VYNPendingCallCount());
    scene.page.Close();
  }
}

// A page object call is refused at once and never runs: refused before it
// is posted, or withdrawn from the queue when the span begins.
TEST_F(PageCallTest, APageInAnUnservedSpanRefusesObjectCallsAtOnce) {
  for (bool waitingBeforeSpan : {false, true}) {
    SCOPED_TRACE(waitingBeforeSpan ? "waiting when the span began" : "called during the span");
    SpanScene scene;
    scene.script.Define(L"VYNOnLate", [](const std::vector<VARIANT>&, VARIANT*) {});
    BSTR name = SysAllocString(L"VYNOnLate");
    DISPID member = DISPID_UNKNOWN;
    ASSERT_EQ(S_OK, scene.script.GetDispID(name, 0, &member));
    SysFreeString(name);
    HRESULT hr = S_OK;
    scene.Run(waitingBeforeSpan, CMSG_VYNINVOKEEX, [&] {
      PageObjectCall request;
      request.window = scene.page.Window();
      request.member = member;
      request.flags = DISPATCH_METHOD;
      hr = VYNCallOnPageThread(request);
    });
    EXPECT_EQ(RPC_E_CALL_REJECTED, hr);
    EXPECT_EQ(0u, scene.script.CallCount()) << "a refused call never runs";
    scene.page.Close();
  }
}

}  // namespace
