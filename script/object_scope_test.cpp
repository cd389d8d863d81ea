// Scope events: which listeners hear an event, how each kind is called, and
// the code and answers a firing gives.
#include "script/object_scope.h"

#include <gtest/gtest.h>
#include <mshtml.h>

#include <string>
#include <vector>

#include "runtime/variant_helpers.h"
#include "script/script_test_support.h"
#include "ui/behavior.h"

namespace {

// A page's function object: called as a function it answers its word. It
// has no members of its own.
class ScopeListenerFunction : public FakeScript {
 public:
  ScopeListenerFunction(DWORD owner, const wchar_t* word) : FakeScript(owner), word_(word) {}
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* error,
                        IServiceProvider* caller) override {
    if (id != DISPID_VALUE) return FakeScript::InvokeEx(id, locale, flags, params, result, error, caller);
    UINT positional = params ? params->cArgs - params->cNamedArgs : 0;
    std::wstring seen;
    for (UINT i = 0; i < positional; ++i) {
      seen += std::to_wstring(VariantToInt(&params->rgvarg[params->cArgs - 1 - i])) + L",";
    }
    heard.push_back(seen);
    if (result) MakeVariantWideString(word_, result);
    return S_OK;
  }
  std::vector<std::wstring> heard;

 private:
  const wchar_t* word_;
};

// An element of the page: it answers the element interface.
class ScopeListenerElement : public FakeScript {
 public:
  using FakeScript::FakeScript;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out && IsEqualIID(iid, IID_IHTMLElement)) {
      *out = static_cast<IDispatchEx*>(this);
      AddRef();
      return S_OK;
    }
    return FakeScript::QueryInterface(iid, out);
  }
};

// A page function answering its word (and the sum of its arguments).
FakeScript::Function ScopeAnswering(const wchar_t* word) {
  return [word](const std::vector<VARIANT>& args, VARIANT* result) {
    LONG sum = 0;
    for (const VARIANT& v : args) sum += VariantToInt(&v);
    MakeVariantWideString((std::wstring(word) + std::to_wstring(sum)).c_str(), result);
  };
}

std::wstring ScopeAnswerText(const VARIANT& value) {
  return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"";
}

// The answers of a firing ("-" for an empty one), or "none" without an array.
std::wstring ScopeAnswers(const VARIANT& result) {
  if (V_VT(&result) != (VT_ARRAY | VT_VARIANT)) return L"none";
  std::wstring text;
  LONG low = 0, high = -1;
  SafeArrayGetLBound(V_ARRAY(&result), 1, &low);
  SafeArrayGetUBound(V_ARRAY(&result), 1, &high);
  for (LONG i = low; i <= high; ++i) {
    VARIANT item;
    VariantInit(&item);
    SafeArrayGetElement(V_ARRAY(&result), &i, &item);
    text += (V_VT(&item) == VT_EMPTY ? L"-" : ScopeAnswerText(item)) + L";";
    VariantClear(&item);
  }
  return text;
}

// The page that the tests' calls come from (as the page engine tells of the
// page running script on the calling thread); null: native code.
HWND g_callingPage = nullptr;
HWND CallingPage() { return g_callingPage; }

class ObjectScopeEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    objectsBefore_ = DispatchExLiveObjects();
    page_.reset(new PageThread());
    g_callingPage = page_->Window();
    SetCallerPageFallback(CallingPage);
    script_.reset(new FakeScript(page_->ThreadId()));
    site_.reset(new FakeSite(script_.get()));
    page_->Run([&] { scope_ = VYNCreateEventScope(page_->Container()); });
    ASSERT_TRUE(scope_);
    SetPropA(page_->Window(), kPropBaseInitialize, reinterpret_cast<HANDLE>(1));
  }
  void TearDown() override {
    page_->Run([&] { scope_->Release(); });
    SetCallerPageFallback(nullptr);
    g_callingPage = nullptr;
    RemovePropA(page_->Window(), kPropBaseInitialize);
    page_.reset();
    site_.reset();
    script_.reset();
    EXPECT_EQ(objectsBefore_, DispatchExLiveObjects()) << "script objects leaked";
    CoUninitialize();
  }

  // Calls the scope's method member with the two arguments (last first, as
  // DISPPARAMS holds them; both cleared) on the page's thread: the answer's
  // number, the call's result in *hr when given.
  LONG CallMethod(DISPID member, VARIANT second, VARIANT first, HRESULT* hr = nullptr) {
    VARIANT args[2] = {second, first};
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT called = E_FAIL;
    page_->Run([&] {
      called = ObjectScopeDispatch(scope_, member, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    });
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    if (hr) *hr = called;
    const LONG answer = VariantToInt(&result);
    VariantClear(&result);
    return answer;
  }
  // AddEventListener(event, listener) on the page's thread; the identity.
  LONG Listen(const wchar_t* event, IDispatch* listener) {
    VARIANT handler, name;
    MakeVariantDispatch(&handler, listener);
    MakeVariantWideString(event, &name);
    return CallMethod(kScopeAddEventListener, handler, name);
  }

  // Fires (event, values...) on the page's thread; the code, answers in result.
  LONG Fire(const wchar_t* event, std::vector<LONG> values, VARIANT* result) {
    std::vector<VARIANT> args(values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) MakeVariantLong(&args[values.size() - 1 - i], values[i]);
    MakeVariantWideString(event, &args.back());
    DISPPARAMS params = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    LONG code = -1;
    page_->Run([&] { code = ScopeFireEvent(scope_, &params, result); });
    for (VARIANT& v : args) VariantClear(&v);
    return code;
  }

  LONG objectsBefore_ = 0;
  std::unique_ptr<PageThread> page_;
  std::unique_ptr<FakeScript> script_;
  std::unique_ptr<FakeSite> site_;
  CVYNDispatchEx* scope_ = nullptr;
};

TEST_F(ObjectScopeEventTest, EachKindOfListenerIsCalledItsWayAndAnswersInOrder) {
  const DWORD thread = page_->ThreadId();
  script_->Define(L"ping", ScopeAnswering(L"page"));
  ScopeListenerFunction function(thread, L"function");
  FakeScript object(thread);
  object.Define(L"ping", ScopeAnswering(L"member"));
  ScopeListenerFunction callable(thread, L"callable");  // no member named like the event: called itself
  FakeScript wrapped(thread);
  wrapped.Define(L"ping", ScopeAnswering(L"scope"));
  ScopeListenerElement element(thread);
  ScopeListenerFunction other(thread, L"other");
  CVYNDispatchEx* container = nullptr;
  CVYNDispatchEx* wrapper = nullptr;
  page_->Run([&] {
    container = CVYNDispatchEx::Create(L"VYNIBC", page_->Window(), nullptr, nullptr, 0);
    wrapper = VYNCreateObjectScope(&wrapped, page_->Container());
  });
  ASSERT_TRUE(container && wrapper);
  EXPECT_GT(Listen(L"ping", &function), 0);
  Listen(L"ping", &object);
  Listen(L"ping", &callable);
  Listen(L"ping", static_cast<IDispatchEx*>(container));
  Listen(L"ping", static_cast<IDispatchEx*>(wrapper));
  Listen(L"ping", &element);
  Listen(L"pong", &other);

  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(0, Fire(L"sync:ping", {7, 8}, &result));
  EXPECT_EQ(L"function;member15;callable;page15;scope15;-;", ScopeAnswers(result));
  VariantClear(&result);
  ASSERT_EQ(1u, function.heard.size());
  EXPECT_EQ(L"7,8,", function.heard[0]);  // the values after the name, in order
  EXPECT_TRUE(other.heard.empty());
  EXPECT_EQ(1u, script_->CallCount());
  EXPECT_EQ(0u, element.CallCount());

  // The script member answers the listeners' answers.
  VARIANT args[2];
  MakeVariantLong(&args[0], 1);
  MakeVariantWideString(L"pong", &args[1]);
  DISPPARAMS params = {args, nullptr, 2, 0};
  HRESULT hr = E_FAIL;
  page_->Run([&] {
    hr = ObjectScopeDispatch(scope_, kScopeFireEvent, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  });
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(L"other;", ScopeAnswers(result));
  VariantClear(&result);
  VariantClear(&args[1]);

  page_->Run([&] {
    container->Release();
    wrapper->Release();
  });
}

TEST_F(ObjectScopeEventTest, CodesOfAFiring) {
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(104, Fire(L"ping", {}, &result)) << "no listener at all";
  EXPECT_EQ(L"none", ScopeAnswers(result));

  ScopeListenerFunction function(page_->ThreadId(), L"function");
  ScopeListenerElement element(page_->ThreadId());
  Listen(L"ping", &function);
  Listen(L"skip", &element);
  struct Case {
    const wchar_t* event;
    LONG code;
    const wchar_t* answers;
  } cases[] = {
      {L"ping", 0, L"function;"},
      {L"SYNC:ping", 0, L"function;"},
      {L"Ping", 2, L"none"},  // names compare exactly
      {L"other", 2, L"none"},
      {L"skip", 2, L"-;"},  // an element is not called
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, Fire(c.event, {}, &result)) << c.event;
    EXPECT_EQ(c.answers, ScopeAnswers(result)) << c.event;
    VariantClear(&result);
  }

  // Only a page that runs its base behaviour, and no window marked VYNCCX, hears events.
  const size_t heard = function.heard.size();
  SetPropA(page_->Window(), "VYNCCX", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(2, Fire(L"ping", {}, &result));
  RemovePropA(page_->Window(), "VYNCCX");
  RemovePropA(page_->Window(), kPropBaseInitialize);
  EXPECT_EQ(2, Fire(L"ping", {}, &result));
  EXPECT_EQ(L"none", ScopeAnswers(result));
  EXPECT_EQ(heard, function.heard.size());
}

TEST_F(ObjectScopeEventTest, AnAsyncEventReachesTheListenersOfItsNameLater) {
  ScopeListenerFunction function(page_->ThreadId(), L"function");
  Listen(L"tick", &function);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(0, Fire(L"async:tick", {3}, &result));
  EXPECT_EQ(L"-;", ScopeAnswers(result)) << "posted: no answer yet";
  VariantClear(&result);
  for (int i = 0; i < 2000 && function.heard.empty(); ++i) page_->Run([] {});
  ASSERT_EQ(1u, function.heard.size());
  EXPECT_EQ(L"3,", function.heard[0]);
}

TEST_F(ObjectScopeEventTest, AContainerObjectWhoseContainerWentIsNotDelivered) {
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  CVYNDispatchEx* container = nullptr;
  page_->Run([&] { container = CVYNDispatchEx::Create(L"VYNIBC", plain, nullptr, nullptr, 0); });
  ASSERT_TRUE(container);
  EXPECT_GT(Listen(L"ping", static_cast<IDispatchEx*>(container)), 0);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(104, Fire(L"ping", {}, &result));
  EXPECT_EQ(L"-;", ScopeAnswers(result)) << ScopeAnswers(result);
  VariantClear(&result);
  page_->Run([&] { container->Release(); });
  DestroyWindow(plain);
}

// Calls through a scope come from a page: without a calling page's
// container every call, and a construction from a prototype, is refused;
// RegisterEvent registers nothing where the scope's page runs no base
// behaviour.
TEST_F(ObjectScopeEventTest, CallsNeedACallingPageAndEventsThePagesBaseBehaviour) {
  FakeScript prototype(page_->ThreadId());
  CVYNDispatchEx* maker = nullptr;
  page_->Run([&] {
    CVYNDispatchEx* classObject =
        CVYNDispatchEx::Create(L"VYNCCObjectScope", page_->Window(), VYNCCObjectScopeGetDispID, ObjectScopeDispatch,
                               kDispNamed);
    VARIANT args[2];
    MakeVariantWideString(L"public prototype", &args[0]);
    MakeVariantDispatch(&args[1], static_cast<IDispatchEx*>(&prototype));
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT made;
    VariantInit(&made);
    if (ObjectScopeDispatch(classObject, 0, 0, DISPATCH_CONSTRUCT, &params, &made, nullptr, nullptr) == S_OK &&
        V_VT(&made) == VT_DISPATCH) {
      maker = CVYNDispatchEx::FromUnknown(V_DISPATCH(&made));
      maker->AddRef();
    }
    VariantClear(&made);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    classObject->Release();
  });
  ASSERT_TRUE(maker);
  auto registerEvent = [&](const wchar_t* name, bool add, HRESULT* hr) {
    VARIANT adding, event;
    MakeVariantBool(&adding, add);
    MakeVariantWideString(name, &event);
    return CallMethod(kScopeRegisterEvent, adding, event, hr);
  };
  auto construct = [&](HRESULT* hr) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    page_->Run([&] { *hr = ObjectScopeDispatch(maker, 0, 0, DISPATCH_CONSTRUCT, &none, &result, nullptr, nullptr); });
    VariantClear(&result);
  };
  HRESULT hr = E_FAIL;
  EXPECT_EQ(0, registerEvent(L"ping", true, &hr));
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(0, registerEvent(L"ping", false, &hr));

  // Native code, with no page calling.
  g_callingPage = nullptr;
  ScopeListenerFunction function(page_->ThreadId(), L"function");
  EXPECT_EQ(0, Listen(L"ping", &function));
  registerEvent(L"ping", true, &hr);
  EXPECT_EQ(DISP_E_EXCEPTION, hr);
  construct(&hr);
  EXPECT_EQ(DISP_E_EXCEPTION, hr);
  EXPECT_EQ(0u, prototype.CallCount());
  g_callingPage = page_->Window();

  // A page without its base behaviour registers no event.
  RemovePropA(page_->Window(), kPropBaseInitialize);
  EXPECT_EQ(2, registerEvent(L"ping", true, &hr));
  EXPECT_EQ(S_OK, hr);
  page_->Run([&] { maker->Release(); });
}

// A scope that native code made over a page object (an event's element, a
// dragged object) is neither a prototype nor an instance: new on it wraps its
// argument, private unless the access text says otherwise, and the scope so
// made is an instance, on which new is refused.
TEST_F(ObjectScopeEventTest, NewOnAScopeNativeCodeMadeWrapsItsArgument) {
  FakeScript element(page_->ThreadId()), argument(page_->ThreadId());
  CVYNDispatchEx* native = nullptr;
  page_->Run([&] { native = VYNCreateObjectScope(static_cast<IDispatchEx*>(&element), page_->Container()); });
  ASSERT_TRUE(native);
  auto construct = [&](CVYNDispatchEx* on, std::vector<VARIANT> args, VARIANT* result) {
    DISPPARAMS params = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    HRESULT hr = E_FAIL;
    VariantInit(result);
    page_->Run([&] { hr = ObjectScopeDispatch(on, 0, 0, DISPATCH_CONSTRUCT, &params, result, nullptr, nullptr); });
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  };
  VARIANT object;
  MakeVariantDispatch(&object, static_cast<IDispatchEx*>(&argument));
  VARIANT made;
  ASSERT_EQ(S_OK, construct(native, {object}, &made));
  ASSERT_EQ(VT_DISPATCH, V_VT(&made));
  CVYNDispatchEx* wrapper = CVYNDispatchEx::FromUnknown(V_DISPATCH(&made));
  ASSERT_TRUE(wrapper);
  EXPECT_STREQ(L"VYNCCObjectScope", wrapper->TypeName());
  VARIANT based;
  VariantInit(&based);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  page_->Run([&] { ObjectScopeDispatch(wrapper, kDispIdBased, 0, DISPATCH_PROPERTYGET, &none, &based, nullptr, nullptr); });
  ASSERT_EQ(VT_DISPATCH, V_VT(&based));
  EXPECT_EQ(static_cast<IDispatch*>(static_cast<IDispatchEx*>(&argument)), V_DISPATCH(&based));
  VariantClear(&based);
  VARIANT again;
  MakeVariantDispatch(&object, static_cast<IDispatchEx*>(&argument));
  EXPECT_EQ(DISP_E_EXCEPTION, construct(wrapper, {object}, &again)) << "the wrapper is an instance";
  VariantClear(&again);
  // Three arguments are too many.
  VARIANT extra[3];
  for (VARIANT& v : extra) MakeVariantDispatch(&v, static_cast<IDispatchEx*>(&argument));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, construct(native, {extra[0], extra[1], extra[2]}, &again));
  VariantClear(&again);
  page_->Run([&] {
    VariantClear(&made);
    native->Release();
  });
}

// The access words are matched with their case; the mark "r" counts only
// as written right after the word and one character, up to the next blank;
// "prototype" counts only as a word.
TEST(ScopeAccessWordsTest, WordsMarksAndPrototype) {
  const struct {
    const wchar_t* text;
    DWORD flags;
  } cases[] = {
      {L"public r exclusive", 0x8000000C},
      {L"public r, exclusive", 0x80000004},
      {L"public,r", kScopePublic | kScopePublicReadOnly},
      {L"public rw", kScopePublic},
      {L"publicr", kScopePublic},
      {L"private r", kScopePrivate | kScopePrivateReadOnly},
      {L"private r public", kScopePrivate | kScopePrivateReadOnly | kScopePublic},
      {L"PUBLIC", 0},
      {L"Private r Exclusive Notify", 0},
      {L"public Exclusive", kScopePublic},
      {L"public r prototype notify", kScopePublic | kScopePublicReadOnly | kScopePrototype | kScopeNotify},
      {L"public;prototype", kScopePublic | kScopePrototype},
      {L"prototype,public", kScopePublic | kScopePrototype},
      {L"public prototypes", kScopePublic},
      {L"public aprototype", kScopePublic},
      {L"public Prototype", kScopePublic},
      {L"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.flags, ScopeAccessFlags(c.text)) << std::hex << c.flags;
  EXPECT_EQ(0u, ScopeAccessFlags(nullptr));
  // One word's share: "exclusive" and "notify" come with either word, and
  // nothing without it.
  EXPECT_EQ(0x80000003u, ScopeWordFlags(L"private", L"private r exclusive"));
  EXPECT_EQ(0u, ScopeWordFlags(L"public", L"private r exclusive"));
  EXPECT_EQ(0x40000004u, ScopeWordFlags(L"public", L"notify public"));
  EXPECT_EQ(0u, ScopeWordFlags(nullptr, L"public"));
}

}  // namespace
