#include "ui/behavior.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "runtime/com_pointer.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/window_messages.h"
#include "ui/behavior_element.h"
#include "ui/behavior_snap.h"
#include "ui/behavior_test_support.h"
#include "ui/container_flags.h"
#include "ui/skin.h"
#include "ui/skin_draw.h"
#include "ui/skin_paint.h"
#include "ui/skin_test_support.h"
#include "ui/textout.h"

namespace {

ContainerPointer MakeContainer(DWORD flags) {
  ContainerPointer container;
  container.Attach(new VYNBASECONTAINER());
  container->flags = flags;
  return container;
}

ComPointer<IElementBehavior> Find(IElementBehaviorFactory* factory, const wchar_t* name, HRESULT* hr) {
  IElementBehavior* behavior = nullptr;
  BSTR key = SysAllocString(name);
  *hr = factory->FindBehavior(key, nullptr, nullptr, &behavior);
  SysFreeString(key);
  return ComPointer<IElementBehavior>(behavior);
}

CVYNBehavior* AsBehavior(IElementBehavior* behavior) { return static_cast<CVYNBehavior*>(behavior); }

}  // namespace

TEST(BehaviorFactoryTest, HandsOutKindsByNameAndWindowFlags) {
  LONG before = BehaviorLiveObjects();
  {
    CVYNRendererFactory* vyn = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
    CVYNRendererFactory* plain = new CVYNRendererFactory(MakeContainer(0));
    HRESULT hr;
    ComPointer<IElementBehavior> button = Find(vyn, L"vynbutton#green", &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(AsBehavior(button.Get())->kind(), kKindButton);
    EXPECT_EQ(AsBehavior(button.Get())->name(), "vynbutton");
    EXPECT_EQ(AsBehavior(button.Get())->classPart(), L"green");
    EXPECT_EQ(vyn->lastBehavior(), AsBehavior(button.Get()));

    ComPointer<IElementBehavior> image = Find(plain, L"VYNImage", &hr);
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_FALSE(image);
    ComPointer<IElementBehavior> form = Find(plain, L"VYNForm", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(AsBehavior(form.Get())->eventsMask(), kEventSubmit);
    ComPointer<IElementBehavior> nameless = Find(vyn, L"#VYNButton", &hr);
    EXPECT_EQ(hr, E_NOINTERFACE);
    ComPointer<IElementBehavior> rollover = Find(vyn, L"VYNRollover", &hr);
    EXPECT_EQ(AsBehavior(rollover.Get())->kind(), kKindFrame);
    EXPECT_EQ(AsBehavior(rollover.Get())->zOrder(), kZOrderReplaceAll);
    vyn->Release();
    plain->Release();
  }
  EXPECT_EQ(BehaviorLiveObjects(), before);
}

TEST(BehaviorObjectTest, InterfacesMembersAndDeadRecords) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  HRESULT hr;
  ComPointer<IElementBehavior> scope = Find(factory, L"VYNAudioScope", &hr);
  ASSERT_EQ(hr, S_OK);
  CVYNBehavior* behavior = AsBehavior(scope.Get());
  EXPECT_TRUE(IsBehaviorRecord(behavior));

  void* out = nullptr;
  EXPECT_EQ(scope->QueryInterface(__uuidof(IHTMLPainterOverlay), &out), E_NOINTERFACE);
  EXPECT_EQ(scope->QueryInterface(__uuidof(IHTMLPainter), nullptr), E_POINTER);
  ComPointer<IHTMLPainter> painter;
  ASSERT_EQ(scope->QueryInterface(__uuidof(IHTMLPainter), reinterpret_cast<void**>(painter.ReleaseAndGetAddress())),
            S_OK);
  HTML_PAINTER_INFO info = {};
  EXPECT_EQ(painter->GetPainterInfo(&info), S_OK);
  EXPECT_EQ(info.lFlags, 0x2002);
  EXPECT_EQ(info.lZOrder, kZOrderAboveContent);

  ComPointer<IDispatchEx> members;
  ASSERT_EQ(scope->QueryInterface(__uuidof(IDispatchEx), reinterpret_cast<void**>(members.ReleaseAndGetAddress())), S_OK);
  DISPID id = 0;
  BSTR play = SysAllocString(L"VYNPlay");
  EXPECT_EQ(members->GetDispID(play, 0, &id), S_OK);
  EXPECT_EQ(id, kDispScopePlay);
  SysFreeString(play);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"vynname")};
  EXPECT_EQ(members->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  VARIANT result;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(members->InvokeEx(kDispVYNName, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_STREQ(V_BSTR(&result), L"VYNAudioScope");
  VariantClear(&result);
  // The state answers for a kind without a skin too.
  ASSERT_EQ(members->InvokeEx(kDispState, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&result), L"default");
  VariantClear(&result);
  // The events mask reads back unsigned: "any" is 0xFFFFFFFF.
  VARIANT any;
  VariantInit(&any);
  V_VT(&any) = VT_BSTR;
  V_BSTR(&any) = SysAllocString(L"any");
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS assign = {&any, &putId, 1, 1};
  ASSERT_EQ(members->InvokeEx(kDispVYNEventsMask, 0, DISPATCH_PROPERTYPUT, &assign, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&any);
  ASSERT_EQ(members->InvokeEx(kDispVYNEventsMask, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_VT(&result), VT_UI4);
  EXPECT_EQ(V_UI4(&result), 0xFFFFFFFFu);
  // Members called in a form they do not have.
  EXPECT_EQ(members->InvokeEx(kDispState, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(members->InvokeEx(kDispVYNName, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_TYPEMISMATCH);
  VARIANT one;
  VariantInit(&one);
  V_VT(&one) = VT_I4;
  V_I4(&one) = 1;
  DISPPARAMS single = {&one, nullptr, 1, 0};
  EXPECT_EQ(members->InvokeEx(kDispVYNRedraw, 0, DISPATCH_METHOD, &single, &result, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  // Forced state: a call and a read (flags 3 read).
  ASSERT_EQ(members->InvokeEx(kDispVYNForceState, 0, DISPATCH_METHOD, &single, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_I4(&result), 0);
  ASSERT_EQ(members->InvokeEx(kDispVYNForceState, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result,
                              nullptr, nullptr),
            S_OK);
  EXPECT_EQ(V_I4(&result), 1);
  // The scope runs between play and stop; two stops leave the count at 0.
  ASSERT_EQ(members->InvokeEx(kDispScopePlay, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_I4(&result), 0);
  EXPECT_EQ(behavior->scope()->runCount, 1);
  members->InvokeEx(kDispScopeStop, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
  members->InvokeEx(kDispScopeStop, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
  EXPECT_EQ(behavior->scope()->runCount, 0);
  // Play and stop take no arguments: extra ones are refused and change
  // nothing.
  for (DISPID member : {kDispScopePlay, kDispScopeStop, kDispAnimatedPlay, kDispAnimatedStop}) {
    EXPECT_EQ(members->InvokeEx(member, 0, DISPATCH_METHOD, &single, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT)
        << member;
  }
  EXPECT_EQ(behavior->scope()->runCount, 0);
  // An event that was never registered is not fired.
  VARIANT name;
  VariantInit(&name);
  V_VT(&name) = VT_BSTR;
  V_BSTR(&name) = SysAllocString(L"sync:onnothing");
  DISPPARAMS fire = {&name, nullptr, 1, 0};
  ASSERT_EQ(members->InvokeEx(kDispVYNFireEvent, 0, DISPATCH_METHOD, &fire, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_VT(&result), VT_EMPTY);
  VariantClear(&name);
  // Forwarded members without an inner object are not implemented.
  UINT count = 0;
  EXPECT_EQ(members->GetTypeInfoCount(&count), E_NOTIMPL);

  // Events need the document-ready notification first.
  EXPECT_FALSE(behavior->FireEvent(L"onclick", 0, nullptr, nullptr, nullptr));
  // A second detach (and one before document ready) does nothing.
  EXPECT_EQ(scope->Detach(), S_OK);
  EXPECT_EQ(scope->Detach(), S_OK);
  // Init without a container stays inert.
  CVYNBehavior* orphan = new CVYNBehavior(*FindBehaviorKind("VYNButton", true), "VYNButton", L"", ContainerPointer());
  EXPECT_EQ(orphan->Init(nullptr), S_FALSE);
  orphan->Release();

  painter.Release();
  members.Release();
  scope.Release();
  factory->Release();
}

namespace {

// An inner script object that gives every call one answer, putting 7 into
// the result when that answer is S_OK.
class AnsweringInner final : public IDispatchEx {
 public:
  explicit AnsweringInner(HRESULT answer) : answer_(answer) {}
  int calls = 0;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(IDispatchEx)) return E_NOINTERFACE;
    *out = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    return InvokeEx(id, locale, flags, params, result, exception, nullptr);
  }
  STDMETHODIMP GetDispID(BSTR, DWORD, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP InvokeEx(DISPID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, IServiceProvider*) override {
    ++calls;
    if (answer_ == S_OK && result) {
      VariantInit(result);
      V_VT(result) = VT_I4;
      V_I4(result) = 7;
    }
    return answer_;
  }
  STDMETHODIMP DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNextDispID(DWORD, DISPID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

 private:
  HRESULT answer_;
  ULONG refs_ = 1;
};

}  // namespace

// A call goes to the behaviour's inner object first and ends there only when
// the inner object carried it out; any other answer leaves it to the
// built-in members.
TEST(BehaviorObjectTest, OnlyACallTheInnerObjectCarriedOutEndsThere) {
  struct Case {
    HRESULT inner;
    bool builtin;
  } cases[] = {
      {S_OK, false},
      {S_FALSE, true},
      {DISP_E_MEMBERNOTFOUND, true},
      {DISP_E_TYPEMISMATCH, true},
      {DISP_E_EXCEPTION, true},
  };
  for (const Case& c : cases) {
    CVYNBehavior* behavior =
        new CVYNBehavior(*FindBehaviorKind("VYNButton", true), "VYNButton", L"", ContainerPointer());
    AnsweringInner inner(c.inner);
    behavior->SetInnerObject(&inner);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(behavior->InvokeEx(kDispVYNName, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK)
        << std::hex << c.inner;
    EXPECT_EQ(inner.calls, 1);
    if (c.builtin) {
      ASSERT_EQ(V_VT(&result), VT_BSTR) << std::hex << c.inner;
      EXPECT_STREQ(V_BSTR(&result), L"VYNButton");
    } else {
      ASSERT_EQ(V_VT(&result), VT_I4);
      EXPECT_EQ(V_I4(&result), 7);
    }
    VariantClear(&result);
    behavior->SetInnerObject(nullptr);
    behavior->Release();
  }
}

namespace {

// A behaviour site over a scripted element: the events registered with it
// and how often the painter information was asked for again.
class RecordingSite final : public IElementBehaviorSite, public IElementBehaviorSiteOM, public IHTMLPaintSite {
 public:
  explicit RecordingSite(IDispatch* element) : element_(element) { element_->AddRef(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(IElementBehaviorSite)) {
      *out = static_cast<IElementBehaviorSite*>(this);
    } else if (iid == __uuidof(IElementBehaviorSiteOM)) {
      *out = static_cast<IElementBehaviorSiteOM*>(this);
    } else if (iid == __uuidof(IHTMLPaintSite)) {
      *out = static_cast<IHTMLPaintSite*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    if (--refs_ == 0) {
      element_->Release();
      delete this;
      return 0;
    }
    return refs_;
  }
  STDMETHODIMP GetElement(IHTMLElement** out) override {
    element_->AddRef();
    *out = reinterpret_cast<IHTMLElement*>(element_);
    return S_OK;
  }
  STDMETHODIMP RegisterNotification(LONG) override { return S_OK; }
  STDMETHODIMP RegisterEvent(LPOLESTR name, LONG flags, LONG* cookie) override {
    registered += std::wstring(name) + L":" + std::to_wstring(flags) + L";";
    if (cookie) *cookie = 0;
    return S_OK;
  }
  STDMETHODIMP GetEventCookie(LPOLESTR, LONG*) override { return E_INVALIDARG; }
  STDMETHODIMP FireEvent(LONG, IHTMLEventObj*) override { return E_INVALIDARG; }
  STDMETHODIMP CreateEventObject(IHTMLEventObj**) override {
    ++eventObjectsAsked;
    return E_NOTIMPL;
  }
  STDMETHODIMP RegisterName(LPOLESTR) override { return S_OK; }
  STDMETHODIMP RegisterUrn(LPOLESTR) override { return S_OK; }
  STDMETHODIMP InvalidatePainterInfo() override {
    ++painterInfoReads;
    return S_OK;
  }
  STDMETHODIMP InvalidateRect(RECT*) override {
    ++invalidations;
    return S_OK;
  }
  STDMETHODIMP InvalidateRegion(HRGN) override { return S_OK; }
  STDMETHODIMP GetDrawInfo(LONG, HTML_PAINT_DRAW_INFO*) override { return E_NOTIMPL; }
  STDMETHODIMP TransformGlobalToLocal(POINT, POINT*) override { return E_NOTIMPL; }
  STDMETHODIMP TransformLocalToGlobal(POINT, POINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetHitTestCookie(LONG*) override { return E_NOTIMPL; }

  std::wstring registered;
  int painterInfoReads = 0;
  int invalidations = 0;
  int eventObjectsAsked = 0;  // one for each event fired

 private:
  ~RecordingSite() = default;
  ULONG refs_ = 1;
  IDispatch* element_;
};

}  // namespace

// At content ready a behaviour registers the page's "onclick" (bubbling)
// and reads its "z-order" style; the base element takes no clicks.
TEST(BehaviorObjectTest, ContentReadyRegistersTheClickAndReadsTheZOrder) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  HRESULT hr;
  ComPointer<IElementBehavior> button = Find(factory, L"VYNButton", &hr);
  ASSERT_EQ(hr, S_OK);
  CVYNBehavior* behavior = AsBehavior(button.Get());
  EXPECT_EQ(behavior->zOrder(), kZOrderReplaceAll);
  behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 20, 20);
  element->SetText(L"-vyn-z-order", L"below-content");
  RecordingSite* site = new RecordingSite(element);
  ASSERT_EQ(button->Init(site), S_OK);
  EXPECT_EQ(button->Notify(0, nullptr), S_OK);
  EXPECT_EQ(site->registered, L"onclick:1;");
  EXPECT_EQ(behavior->zOrder(), 4);
  EXPECT_EQ(site->painterInfoReads, 1);

  // Read again: the same text changes nothing; the first word that names
  // an order counts.
  behavior->ReadZOrder(element);
  EXPECT_EQ(site->painterInfoReads, 1);
  const struct {
    const wchar_t* text;
    LONG order;
  } kCases[] = {{L"above-flow", 6},         {L"bright window-top none", 8}, {L"none", 0},
                {L"replace-background", 3}, {L"Below-Content", 3},           {L"below-flow, above-content", 5}};
  for (const auto& c : kCases) {
    element->SetText(L"-vyn-z-order", c.text);
    behavior->ReadZOrder(element);
    EXPECT_EQ(behavior->zOrder(), c.order) << c.text;
  }

  ComPointer<IElementBehavior> base = Find(factory, L"VYNBase", &hr);
  RecordingSite* baseSite = new RecordingSite(element);
  base->Init(baseSite);
  base->Notify(0, nullptr);
  EXPECT_EQ(baseSite->registered, L"");

  button.Release();
  base.Release();
  site->Release();
  baseSite->Release();
  element->Release();
  factory->Release();
}

namespace {

// A memory DC over a white bitmap of width by height, for the painter.
class PaintCanvas {
 public:
  PaintCanvas(LONG width, LONG height) : dc_(CreateCompatibleDC(nullptr)) {
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~PaintCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

void Paint(IElementBehavior* behavior, LONG width, LONG height) {
  PaintCanvas canvas(width, height);
  ComPointer<IHTMLPainter> painter;
  ASSERT_EQ(behavior->QueryInterface(__uuidof(IHTMLPainter), reinterpret_cast<void**>(painter.ReleaseAndGetAddress())), S_OK);
  const RECT bounds = {0, 0, width, height};
  painter->Draw(bounds, bounds, 0, canvas.dc(), nullptr);
}

// A behaviour of the named kind over a 60 x 24 element whose page's current
// event (as the element event sink finds it) is `event`; Start() gives it
// its site and both ready notifications.
struct ElementStage {
  ElementStage(IElementBehaviorFactory* factory, const wchar_t* name) {
    HRESULT hr;
    kind = Find(factory, name, &hr);
    element = behavior_test::MakeElement(0, 0, 60, 24);
    document = ComPointer<behavior_test::FakeObject>(new behavior_test::FakeObject());
    window = ComPointer<behavior_test::FakeObject>(new behavior_test::FakeObject());
    event = ComPointer<behavior_test::FakeObject>(new behavior_test::FakeObject());
    element->SetObject(L"document", document.Get());
    document->SetObject(L"parentWindow", window.Get());
    window->SetObject(L"event", event.Get());
  }
  ~ElementStage() {
    if (kind) kind->Detach();
    kind.Release();
    if (site) site->Release();
    element->Release();
  }
  void Start() {
    ASSERT_TRUE(kind);
    site = new RecordingSite(element);
    ASSERT_EQ(kind->Init(site), S_OK);
    ASSERT_EQ(kind->Notify(0, nullptr), S_OK);
    ASSERT_EQ(kind->Notify(1, nullptr), S_OK);
  }
  // The page changed the element's property `name`.
  void Changed(const wchar_t* name) {
    event->SetText(L"propertyName", name);
    behavior()->OnElementEvent(static_cast<DISPID>(0x80010013));
  }
  CVYNBehavior* behavior() const { return AsBehavior(kind.Get()); }

  ComPointer<IElementBehavior> kind;
  behavior_test::FakeObject* element = nullptr;
  ComPointer<behavior_test::FakeObject> document, window, event;
  RecordingSite* site = nullptr;
};

}  // namespace

// Every kind that paints a skin reads the tip (the element's title), the
// label and the image index. Frames, buttons and images draw the element's
// label, and one taken away clears the skin's; check boxes, radio buttons
// and progress bars leave their skin's label alone.
TEST(BehaviorObjectTest, SkinKindsReadTheTipTheLabelAndTheImageIndex) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  struct Kind {
    const wchar_t* name;
    bool drawsTheLabel;
  } const kinds[] = {{L"VYNFrame", true},     {L"VYNRollover", true}, {L"VYNButton", true},  {L"VYNRadioButton", false},
                     {L"VYNCheckBox", false}, {L"VYNImage", true},    {L"VYNProgress", false}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(std::string(k.name, k.name + wcslen(k.name)));
    HRESULT hr;
    ComPointer<IElementBehavior> kind = Find(factory, k.name, &hr);
    ASSERT_EQ(hr, S_OK);
    CVYNBehavior* behavior = AsBehavior(kind.Get());
    behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 60, 24);
    element->SetText(L"-vyn-tip", L"Dica do bot\xE3o");
    element->SetText(L"-vyn-label", L"R\xF3tulo");
    element->SetText(L"-vyn-image-index", L"3");
    RecordingSite* site = new RecordingSite(element);
    ASSERT_EQ(kind->Init(site), S_OK);
    Paint(kind.Get(), 60, 24);
    EXPECT_EQ(ElementTextProperty(element, L"title"), L"Dica do bot\xE3o");
    ASSERT_NE(behavior->skin(), nullptr);
    EXPECT_STREQ(behavior->skin()->label.text.Text(), k.drawsTheLabel ? "R\xF3tulo" : "");
    EXPECT_EQ(behavior->label(), "R\xF3tulo");
    EXPECT_EQ(behavior->skin()->image.index, 3);

    element->SetText(L"-vyn-label", L"");
    behavior->InvalidateStyles(false);
    Paint(kind.Get(), 60, 24);
    EXPECT_STREQ(behavior->skin()->label.text.Text(), "") << "the old label stays";
    EXPECT_EQ(behavior->label(), "");
    kind->Detach();
    kind.Release();
    site->Release();
    element->Release();
  }
  factory->Release();
}

// Check boxes and radio buttons on input elements take their element's
// checked state, at their first paint and whenever the page changes it,
// into themselves and their skin; other kinds do not, nor does a check box
// on another element that carries a "checked" expando.
TEST(BehaviorObjectTest, CheckBoxesAndRadioButtonsTakeTheirElementsCheckedState) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  const DISPID kPropertyChange = static_cast<DISPID>(0x80010013);
  struct Kind {
    const wchar_t* name;
    const wchar_t* tag;
    bool follows;
  } const kinds[] = {{L"VYNCheckBox", L"INPUT", true},
                     {L"VYNRadioButton", L"input", true},
                     {L"VYNButton", L"INPUT", false},
                     {L"VYNCheckBox", L"DIV", false},
                     {L"VYNRadioButton", L"SPAN", false}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(std::string(k.name, k.name + wcslen(k.name)) + " on " + std::string(k.tag, k.tag + wcslen(k.tag)));
    HRESULT hr;
    ComPointer<IElementBehavior> kind = Find(factory, k.name, &hr);
    ASSERT_EQ(hr, S_OK);
    CVYNBehavior* behavior = AsBehavior(kind.Get());
    behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 20, 20);
    ComPointer<behavior_test::FakeObject> document(new behavior_test::FakeObject());
    ComPointer<behavior_test::FakeObject> window(new behavior_test::FakeObject());
    ComPointer<behavior_test::FakeObject> event(new behavior_test::FakeObject());
    element->SetObject(L"document", document.Get());
    document->SetObject(L"parentWindow", window.Get());
    window->SetObject(L"event", event.Get());
    element->SetText(L"tagName", k.tag);
    element->Set(L"checked", 1);
    RecordingSite* site = new RecordingSite(element);
    ASSERT_EQ(kind->Init(site), S_OK);
    ASSERT_EQ(kind->Notify(0, nullptr), S_OK);
    ASSERT_EQ(kind->Notify(1, nullptr), S_OK);
    Paint(kind.Get(), 20, 20);
    ASSERT_NE(behavior->skin(), nullptr);
    EXPECT_EQ(behavior->checked(), k.follows);
    EXPECT_EQ(behavior->skin()->checked != 0, k.follows);
    // The page unchecks it, and checks it again.
    for (LONG state : {0, 1}) {
      element->Set(L"checked", state);
      event->SetText(L"propertyName", L"checked");
      behavior->OnElementEvent(kPropertyChange);
      EXPECT_EQ(behavior->checked(), k.follows && state == 1) << state;
      EXPECT_EQ(behavior->skin()->checked != 0, k.follows && state == 1) << state;
    }
    kind->Detach();
    kind.Release();
    site->Release();
    element->Release();
  }
  factory->Release();
}

namespace {

// The class skin every class name loads into, for the test below.
SkinFromClass* g_classSkin = nullptr;

bool LoadTestClassSkin(void*, const wchar_t*, const ContainerPointer&, SkinPointer* skin) {
  if (!g_classSkin) return false;
  skin->Assign(g_classSkin->holder());
  return true;
}

// While it lives, every class name loads the skin given (g_classSkin).
struct ClassSkinHooks {
  explicit ClassSkinHooks(SkinFromClass* skin) : saved(GetBehaviorHooks()) {
    g_classSkin = skin;
    BehaviorHooks hooks = saved;
    hooks.loadClassSkin = LoadTestClassSkin;
    SetBehaviorHooks(hooks);
  }
  ~ClassSkinHooks() {
    SetBehaviorHooks(saved);
    g_classSkin = nullptr;
  }
  BehaviorHooks saved;
};

LONG MeasuredWidth(const char* text, const char* face, LONG size, DWORD flags) {
  RECT measured = {0, 0, 4096, 4096};
  TextOutPaint paint;
  VYNTextOutDraw(nullptr, &paint, text, &measured, face, size, 0, kTextOutMeasure | flags);
  return measured.right - measured.left;
}

}  // namespace

// A class's own label: buttons and images draw the element's label instead,
// whatever it is (an element without one clears the class's); a frame and
// a check box keep their class's.
TEST(BehaviorObjectTest, ButtonsAndImagesDrawTheElementsLabelAndFramesKeepTheirClasss) {
  SkinFromClass classSkin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tback: 3366CC\r\n"
      "\tlabel\r\n"
      "\t\ttext: Da classe\r\n"
      "\tstateset\r\n"
      "\t\tdefault\r\n"
      "\t\t\tlayer1\r\n",
      "label_class");
  ClassSkinHooks classHooks(&classSkin);
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  struct Case {
    const wchar_t* kind;
    const wchar_t* label;
    const char* drawn;
  } const cases[] = {
      {L"VYNButton", L"", ""},         {L"VYNButton", L"Do elemento", "Do elemento"},
      {L"VYNImage", L"", ""},          {L"VYNImage", L"Do elemento", "Do elemento"},
      {L"VYNFrame", L"", "Da classe"}, {L"VYNFrame", L"Do elemento", "Da classe"},
      {L"VYNCheckBox", L"Do elemento", "Da classe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind, c.kind + wcslen(c.kind)) + " " + std::string(c.label, c.label + wcslen(c.label)));
    // Each case starts from the class as it is defined.
    classSkin.get()->label.text.Assign("Da classe");
    HRESULT hr;
    ComPointer<IElementBehavior> kind = Find(factory, c.kind, &hr);
    ASSERT_EQ(hr, S_OK);
    behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 60, 24);
    element->SetText(L"-vyn-class", L"#labelled");
    if (*c.label) element->SetText(L"-vyn-label", c.label);
    RecordingSite* site = new RecordingSite(element);
    ASSERT_EQ(kind->Init(site), S_OK);
    Paint(kind.Get(), 60, 24);
    CVYNBehavior* behavior = AsBehavior(kind.Get());
    ASSERT_NE(behavior->skin(), nullptr);
    EXPECT_STREQ(behavior->skin()->label.text.Text(), c.drawn);
    kind->Detach();
    kind.Release();
    site->Release();
    element->Release();
  }
  factory->Release();
}

// The page changes the element's settings: a "z-order" change reads the
// order again (and the paint site re-reads the painter information), a
// change of the class (the prefixed "class" or the element's className)
// binds the class anew and repaints.
TEST(BehaviorObjectTest, PropertyChangesReadTheZOrderAndBindTheClassAgain) {
  SkinFromClass first(OneLayerSkinKeys("3366CC", nullptr, nullptr), "change_first");
  SkinFromClass second(OneLayerSkinKeys("CC3322", nullptr, nullptr), "change_second");
  ClassSkinHooks classHooks(&first);
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  {
    ElementStage button(factory, L"VYNButton");
    CVYNBehavior* behavior = button.behavior();
    button.element->SetText(L"-vyn-z-order", L"below-content");
    button.element->SetText(L"-vyn-class", L"#first");
    button.Start();
    EXPECT_EQ(behavior->zOrder(), 4);
    Paint(button.kind.Get(), 60, 24);
    EXPECT_EQ(behavior->skin(), first.get());

    const int reads = button.site->painterInfoReads;
    button.element->SetText(L"-vyn-z-order", L"above-flow");
    button.Changed(L"style.-vyn-z-order");
    EXPECT_EQ(behavior->zOrder(), 6);
    EXPECT_EQ(button.site->painterInfoReads, reads + 1);

    for (const wchar_t* name : {L"style.-vyn-class", L"className"}) {
      SCOPED_TRACE(std::string(name, name + wcslen(name)));
      g_classSkin = g_classSkin == &first ? &second : &first;
      const int invalidated = button.site->invalidations;
      button.Changed(name);
      EXPECT_GT(button.site->invalidations, invalidated) << "no repaint";
      Paint(button.kind.Get(), 60, 24);
      EXPECT_EQ(behavior->skin(), g_classSkin->get()) << "the class is not bound again";
    }
  }
  factory->Release();
}

// The behaviour's state flags carry the disabled bit and the state, and its
// skin's flags are a copy of them; a forced state of -1 takes the state once
// from the over and pressed flags, and -2 ends a forced one.
TEST(BehaviorObjectTest, TheSkinCopiesTheBehavioursStateFlags) {
  SkinFromClass classSkin(OneLayerSkinKeys("3366CC", nullptr, nullptr), "state_copy");
  ClassSkinHooks classHooks(&classSkin);
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  const DISPID kMouseDown = -605, kMouseOut = static_cast<DISPID>(0x80010009);
  {
    ElementStage button(factory, L"VYNButton");
    CVYNBehavior* behavior = button.behavior();
    button.element->SetText(L"-vyn-class", L"#state");
    button.Start();
    Paint(button.kind.Get(), 60, 24);
    VYNBASESKIN* skin = behavior->skin();
    ASSERT_NE(skin, nullptr);
    // Pressed on the element, then the pointer left it: the state is 0, the
    // pressed flag stays.
    button.event->Set(L"button", 1);
    behavior->OnElementEvent(kMouseDown);
    behavior->OnElementEvent(kMouseOut);
    EXPECT_EQ(behavior->mouseState(), 0);
    auto force = [&](LONG state) {
      VARIANT value;
      VariantInit(&value);
      V_VT(&value) = VT_I4;
      V_I4(&value) = state;
      DISPPARAMS one = {&value, nullptr, 1, 0};
      VARIANT result;
      VariantInit(&result);
      ASSERT_EQ(behavior->InvokeEx(kDispVYNForceState, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr), S_OK);
      VariantClear(&result);
    };
    force(-1);
    EXPECT_EQ(behavior->mouseState(), 2) << "the pressed flag decides a state taken once";
    EXPECT_EQ(skin->stateFlags, behavior->stateFlags());
    force(1);
    EXPECT_EQ(skin->stateFlags & 0xFFFF, 1u);
    force(-2);
    EXPECT_EQ(behavior->mouseState(), 2) << "the state taken once stays the behaviour's";
    EXPECT_EQ(skin->stateFlags, behavior->stateFlags()) << "-2 gives the skin the behaviour's state back";
    // The disabled flag is a bit of both.
    button.element->SetText(L"VYNDisabled", L"true");
    skin->stateFlags = 0;  // as a paint of the disabled look leaves it
    button.Changed(L"VYNDisabled");
    EXPECT_NE(behavior->stateFlags() & kSkinStateDisabled, 0u);
    EXPECT_EQ(skin->stateFlags, behavior->stateFlags());
  }
  factory->Release();
}

// A page's element changes that other kinds follow: an audio scope paints
// with the colour the page changes, and a skinned kind other than a button
// (an image) sizes itself to a label the page gives it.
TEST(BehaviorObjectTest, PropertyChangesRepaintTheScopeAndSizeSkinnedKindsToTheirLabel) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  {
    ElementStage scope(factory, L"VYNAudioScope");
    scope.element->SetText(L"ASColor", L"#00FF00");
    scope.Start();
    Paint(scope.kind.Get(), 60, 24);
    CVYNBehavior* scopeBehavior = scope.behavior();
    ASSERT_NE(scopeBehavior->scope(), nullptr);
    EXPECT_EQ(scopeBehavior->scope()->lineColor & 0xFFFFFF, 0x00FF00u);
    scope.element->SetText(L"ASColor", L"#FF0000");
    scope.Changed(L"ASColor");
    Paint(scope.kind.Get(), 60, 24);
    EXPECT_EQ(scopeBehavior->scope()->lineColor & 0xFFFFFF, 0xFF0000u) << "the old colour stays";
    // Any change of the element's settings, a flag's too, reads the colours
    // again.
    scope.element->SetText(L"ASColor", L"#0000FF");
    scope.element->SetText(L"VYNDisabled", L"true");
    scope.Changed(L"VYNDisabled");
    Paint(scope.kind.Get(), 60, 24);
    EXPECT_EQ(scopeBehavior->scope()->lineColor & 0xFFFFFF, 0x0000FFu) << "a flag's change kept the old colour";
    // A kind without a skin sizes to its label too, in the default face.
    ASSERT_EQ(scopeBehavior->skin(), nullptr);
    scope.element->SetText(L"-vyn-autosize", L"true");
    scope.element->SetText(L"-vyn-label", L"Um rotulo bem largo");
    scope.Changed(L"style.-vyn-label");
    EXPECT_GT(behavior_test::StyleOf(scope.element)->Int(L"pixelWidth"), 60) << "the scope did not size to its label";

    ElementStage image(factory, L"VYNImage");
    image.element->SetText(L"-vyn-autosize", L"true");
    image.Start();
    Paint(image.kind.Get(), 60, 24);
    image.element->SetText(L"-vyn-label", L"Um rotulo bem largo");
    image.Changed(L"style.-vyn-label");
    EXPECT_GT(behavior_test::StyleOf(image.element)->Int(L"pixelWidth"), 60) << "the image did not size to its label";
  }
  factory->Release();
}

// The element's snap target is looked for again when the page changes the
// target or the element to look in, not for the other snap settings.
TEST(BehaviorObjectTest, ANewSnapTargetSnapsTheElementAnew) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  {
    HRESULT hr;
    ComPointer<IElementBehavior> snapKind = Find(factory, L"VYNSnap", &hr);
    ASSERT_EQ(hr, S_OK);
    // The target "t" at 40,60 in the document's element list, holding its
    // snap behaviour already.
    ComPointer<behavior_test::FakeObject> target(behavior_test::MakeElement(40, 60, 200, 100));
    target->SetText(L"tagName", L"DIV");
    target->Set(kSnapAttribute, BehaviorIdOf(AsBehavior(snapKind.Get())));
    ComPointer<behavior_test::FakeObject> all(new behavior_test::FakeObject());
    all->Set(L"length", 1);
    all->SetObject(L"item", target.Get());
    ElementStage button(factory, L"VYNButton");
    button.document->SetObject(L"all", all.Get());
    button.Start();
    behavior_test::FakeObject* style = behavior_test::StyleOf(button.element);
    ASSERT_FALSE(style->Has(L"pixelLeft"));
    button.element->SetText(L"Snap", L"t");
    struct Case {
      const wchar_t* name;
      bool snapped;
    } cases[] = {
        {L"SnapPadding", false}, {L"style.SnapPosition", false}, {L"SnapNoSize", false}, {L"Snap", true},
    };
    for (const Case& c : cases) {
      button.Changed(c.name);
      EXPECT_EQ(style->Has(L"pixelLeft"), c.snapped) << std::string(c.name, c.name + wcslen(c.name));
    }
    EXPECT_EQ(style->Int(L"pixelLeft"), 40);
    EXPECT_EQ(style->Int(L"pixelTop"), 60);
  }
  factory->Release();
}

// A button sizes itself to its label as its skin draws it: markup, in the
// font a class gives its label.
TEST(BehaviorObjectTest, AButtonSizesToItsLabelInTheFontItsClassDrawsItIn) {
  SkinFromClass classSkin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\t\tclient\r\n"
      "\t\t\tarea: 5,0,7,0\r\n"
      "\t\t\tfont\r\n"
      "\t\t\t\tface: Courier New\r\n"
      "\t\t\t\theight: 24\r\n"
      "\t\t\t\tweight: 700\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tback: 3366CC\r\n"
      "\tstateset\r\n"
      "\t\tdefault\r\n"
      "\t\t\tlayer1\r\n",
      "autosize_class");
  const char* face = nullptr;
  LONG height = 0, weight = 0;
  ASSERT_EQ(SKINGetLabelFont(classSkin.get(), &face, &height, &weight), 1);
  EXPECT_STREQ(face, "Courier New");
  EXPECT_EQ(height, 24);
  EXPECT_EQ(weight, 700);

  ClassSkinHooks classHooks(&classSkin);
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  HRESULT hr;
  ComPointer<IElementBehavior> button = Find(factory, L"VYNButton", &hr);
  ASSERT_EQ(hr, S_OK);
  behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 10, 10);
  element->SetText(L"-vyn-class", L"#wide");
  element->SetText(L"-vyn-label", L"[color=#FF0000]Wi");
  element->SetText(L"-vyn-autosize", L"true");
  RecordingSite* site = new RecordingSite(element);
  ASSERT_EQ(button->Init(site), S_OK);
  Paint(button.Get(), 10, 10);
  const LONG text = MeasuredWidth("Wi", "Courier New", 24, kTextOutBold);
  ASSERT_GT(text, MeasuredWidth("Wi", SKINGetDefaultFontFace(), GetDefaultSystemFontSize(), 0));
  EXPECT_EQ(behavior_test::StyleOf(element)->Int(L"pixelWidth"), text + 5 + 7 + 2);
  button->Detach();
  button.Release();
  site->Release();
  element->Release();
  factory->Release();
}

// A behaviour reads its element's settings with the element readers: a
// present attribute gives its own value, never the default. "0" and "off"
// are true (only "false", "no" and "" are not), and a colour that is not
// hexadecimal is opaque black.
TEST(BehaviorObjectTest, PresentElementSettingsGiveTheReadersValues) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  void* bits = nullptr;
  ScopedGdiObject bitmap(SKINCreateDIBSection32(nullptr, 20, 10, &bits));
  ScopedBitmapDC dc(nullptr, bitmap.get());
  ASSERT_TRUE(bits && dc);
  const RECT bounds = {0, 0, 20, 10};
  // Draws the behaviour of that name over an element with one setting.
  auto draw = [&](const wchar_t* name, const wchar_t* setting, const wchar_t* value,
                  const std::function<void(CVYNBehavior*)>& check) {
    HRESULT hr;
    ComPointer<IElementBehavior> behavior = Find(factory, name, &hr);
    ASSERT_EQ(hr, S_OK);
    behavior_test::FakeObject* element = behavior_test::MakeElement(0, 0, 20, 10);
    element->SetText(L"-vyn-color", L"#3366CC");
    if (value) {
      element->SetText(setting, value);
    } else {
      // Only in the element's current style.
      behavior_test::FakeObject* current = new behavior_test::FakeObject();
      current->SetText(setting, L"Vazio");
      element->SetObject(L"currentStyle", current);
      current->Release();
    }
    RecordingSite* site = new RecordingSite(element);
    ASSERT_EQ(behavior->Init(site), S_OK);
    memset(bits, 0, 20 * 10 * 4);
    ComPointer<IHTMLPainter> painter;
    ASSERT_EQ(behavior->QueryInterface(__uuidof(IHTMLPainter), reinterpret_cast<void**>(painter.ReleaseAndGetAddress())),
              S_OK);
    painter->Draw(bounds, bounds, 0, dc.get(), nullptr);
    GdiFlush();
    check(AsBehavior(behavior.Get()));
    painter.Release();
    behavior->Detach();
    behavior.Release();
    site->Release();
    element->Release();
  };
  const struct {
    const wchar_t* text;
    bool drawn;
  } kTruths[] = {{L"off", true}, {L"0", true}, {L"true", true}, {L"false", false}, {L"No", false}, {L"", false}};
  for (const auto& c : kTruths) {
    draw(L"VYNBkColor", L"DrawEnabled", c.text, [&](CVYNBehavior*) {
      EXPECT_EQ(static_cast<const DWORD*>(bits)[5 * 20 + 10] != 0, c.drawn) << "DrawEnabled=\"" << c.text << "\"";
    });
  }
  const struct {
    const wchar_t* text;
    DWORD colour;
  } kColours[] = {{L"red", 0xFF000000u}, {L"#00FF00", 0xFF00FF00u}, {L"transparent", 0u}, {L"", 0xFFFFFFFFu}};
  for (const auto& c : kColours) {
    draw(L"VYNAudioMeter", L"BarColor", c.text, [&](CVYNBehavior* behavior) {
      ASSERT_NE(behavior->meter(), nullptr);
      EXPECT_EQ(behavior->meter()->barColor, c.colour) << "BarColor=\"" << c.text << "\"";
    });
  }
  // Without a "-vyn-label", a button's label is "vynLabel", which a style
  // may give as well.
  draw(L"VYNButton", L"vynLabel", nullptr, [&](CVYNBehavior* behavior) {
    ASSERT_NE(behavior->skin(), nullptr);
    EXPECT_STREQ(behavior->skin()->label.text.Text(), "Vazio");
  });
  factory->Release();
}

void DrainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// A button of the factory over a recording site, past content ready and
// document ready (only content ready when not `ready`) with what they
// posted done; detached and released with the helper (before its factory).
struct ReadyButton {
  explicit ReadyButton(CVYNRendererFactory* factory, bool ready = true) {
    HRESULT hr;
    button = Find(factory, L"VYNButton", &hr);
    if (!button) return;
    element = behavior_test::MakeElement(0, 0, 20, 20);
    site = new RecordingSite(element);
    button->Init(site);
    button->Notify(0, nullptr);
    if (ready) button->Notify(1, nullptr);
    DrainMessages();
  }
  ~ReadyButton() {
    if (button) button->Detach();
    button.Release();
    if (site) site->Release();
    if (element) element->Release();
  }
  CVYNBehavior* behavior() const { return AsBehavior(button.Get()); }
  ComPointer<IElementBehavior> button;
  behavior_test::FakeObject* element = nullptr;
  RecordingSite* site = nullptr;
};

// Posted events are still delivered once their numbers pass the largest
// one: numbering starts again at 1.
TEST(BehaviorObjectTest, PostedEventsPastTheLargestNumberAreStillDelivered) {
  CVYNRendererFactory* factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
  {
    ReadyButton made(factory);
    ASSERT_TRUE(made.button);
    CVYNBehavior* behavior = made.behavior();
    behavior->AddRef();
    const ULONG idle = behavior->Release();
    const int before = made.site->eventObjectsAsked;
    const LONG saved = SetLastPostedEventNumber(0x7FFFFFFE);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(behavior->FireEvent(L"onclick", kFireEventPost, nullptr, nullptr, nullptr)) << i;
    }
    DrainMessages();
    SetLastPostedEventNumber(saved);
    EXPECT_EQ(made.site->eventObjectsAsked - before, 3) << "every posted event reached the page";
    behavior->AddRef();
    EXPECT_EQ(behavior->Release(), idle) << "no request is left holding the behaviour";
  }
  factory->Release();
}

// Events posted to a behaviour's thread name their request by a number: a
// word another program posts names none and is ignored, and a thread that
// ends with events still queued gives the behaviour its references back.
TEST(BehaviorObjectTest, PostedEventsAreNamedByNumberAndGoWithTheirThread) {
  struct Made {
    CVYNRendererFactory* factory = nullptr;
    IElementBehavior* button = nullptr;
    RecordingSite* site = nullptr;
    behavior_test::FakeObject* element = nullptr;
    ULONG idle = 0;    // the behaviour's references with nothing queued
    ULONG queued = 0;  // with one event queued
    bool posted = false;
  } made;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* argument) -> DWORD {
        auto* m = static_cast<Made*>(argument);
        m->factory = new CVYNRendererFactory(MakeContainer(WB_ALLOWSVYN));
        HRESULT hr;
        m->button = Find(m->factory, L"VYNButton", &hr).Detach();
        if (!m->button) return 1;
        m->element = behavior_test::MakeElement(0, 0, 20, 20);
        m->site = new RecordingSite(m->element);
        m->button->Init(m->site);
        m->button->Notify(0, nullptr);
        m->button->Notify(1, nullptr);
        CVYNBehavior* behavior = AsBehavior(m->button);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        // Forged words: an address and numbers that name no request.
        char forged[64];
        memset(forged, 0x5A, sizeof(forged));
        HWND events = FindWindowExA(HWND_MESSAGE, nullptr, "VYNCC Behavior Events", nullptr);
        for (HWND window = events; window; window = FindWindowExA(HWND_MESSAGE, window, "VYNCC Behavior Events", nullptr)) {
          if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) continue;
          PostMessageA(window, CMSG_FIREBEHAVIOREVENT, 0, reinterpret_cast<LPARAM>(forged));
          PostMessageA(window, CMSG_FIREBEHAVIOREVENT, 0, 1);
          PostMessageA(window, CMSG_FIREBEHAVIOREVENT, 0, -1);
        }
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        behavior->AddRef();
        m->idle = behavior->Release();
        m->posted = behavior->FireEvent(L"onclick", kFireEventPost, nullptr, nullptr, nullptr);
        behavior->AddRef();
        m->queued = behavior->Release();
        return 0;  // ends with the event still queued
      },
      &made, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ScopedHandle held(thread);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  ASSERT_NE(made.button, nullptr);
  EXPECT_TRUE(made.posted);
  EXPECT_EQ(made.queued, made.idle + 1) << "the queued event holds the behaviour";
  CVYNBehavior* behavior = AsBehavior(made.button);
  behavior->AddRef();
  EXPECT_EQ(behavior->Release(), made.idle) << "the ended thread's queue gave its reference back";
  made.button->Release();
  made.site->Release();
  made.element->Release();
  made.factory->Release();
}

// An interface update tells the behaviour and refreshes its painting: the
// event, then the paint objects dropped, the whole element repainted and
// the painter information read again. Asked from another thread than the
// page's, both wait for the page's thread and run there; a behaviour not
// attached yet hears no event but is refreshed all the same.
TEST(BehaviorObjectTest, InterfaceUpdateFiresTheEventAndRefreshesThePainting) {
  for (bool fromOtherThread : {false, true}) {
    SCOPED_TRACE(fromOtherThread ? "from another thread" : "on the page's thread");
    ContainerPointer container = MakeContainer(WB_ALLOWSVYN);
    struct OwnedWindow {
      HWND window;
      ~OwnedWindow() { DestroyWindow(window); }
    } host{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)};
    ASSERT_NE(host.window, nullptr);
    container->hostWindow = host.window;
    ComPointer<CVYNRendererFactory> factory(new CVYNRendererFactory(container));
    {
      ReadyButton made(factory.Get());
      ASSERT_TRUE(made.button);
      ReadyButton waiting(factory.Get(), false);
      ASSERT_TRUE(waiting.button);
      const RecordingSite* site = made.site;
      const int events = site->eventObjectsAsked, painterReads = site->painterInfoReads;
      const int repaints = site->invalidations;
      const int waitingEvents = waiting.site->eventObjectsAsked;
      const int waitingReads = waiting.site->painterInfoReads;
      if (fromOtherThread) {
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](void* argument) -> DWORD {
              return static_cast<DWORD>(VYNBehaviorsInterfaceUpdate(*static_cast<ContainerPointer*>(argument)));
            },
            &container, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        ScopedHandle held(thread);
        ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
        EXPECT_EQ(site->eventObjectsAsked, events) << "nothing ran off the page's thread";
        EXPECT_EQ(site->painterInfoReads, painterReads);
        EXPECT_EQ(site->invalidations, repaints);
        DrainMessages();
      } else {
        EXPECT_GE(VYNBehaviorsInterfaceUpdate(container), 1);
      }
      EXPECT_EQ(site->eventObjectsAsked - events, 1) << "VYNOnInterfaceUpdate fired once";
      EXPECT_EQ(site->painterInfoReads - painterReads, 1) << "the painter information is read again";
      EXPECT_GE(site->invalidations - repaints, 1) << "the element is repainted";
      EXPECT_EQ(waiting.site->eventObjectsAsked, waitingEvents) << "no event before it is attached";
      EXPECT_EQ(waiting.site->painterInfoReads - waitingReads, 1) << "the waiting behaviour is refreshed too";
    }
  }
}
