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

class ObjectScopeEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    objectsBefore_ = DispatchExLiveObjects();
    page_.reset(new PageThread());
    script_.reset(new FakeScript(page_->ThreadId()));
    site_.reset(new FakeSite(script_.get()));
    page_->Run([&] { scope_ = VYNCreateEventScope(page_->Container()); });
    ASSERT_TRUE(scope_);
    SetPropA(page_->Window(), kPropBaseInitialize, reinterpret_cast<HANDLE>(1));
  }
  void TearDown() override {
    page_->Run([&] { scope_->Release(); });
    RemovePropA(page_->Window(), kPropBaseInitialize);
    page_.reset();
    site_.reset();
    script_.reset();
    EXPECT_EQ(objectsBefore_, DispatchExLiveObjects()) << "script objects leaked";
    CoUninitialize();
  }

  // AddEventListener(event, listener) on the page's thread; the identity.
  LONG Listen(const wchar_t* event, IDispatch* listener) {
    VARIANT args[2];
    MakeVariantDispatch(&args[0], listener);
    MakeVariantWideString(event, &args[1]);
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    page_->Run([&] {
      ObjectScopeDispatch(scope_, kScopeAddEventListener, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    });
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return VariantToInt(&result);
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

}  // namespace
