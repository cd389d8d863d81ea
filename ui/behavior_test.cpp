#include "ui/behavior.h"

#include <gtest/gtest.h>

#include "runtime/com_pointer.h"
#include "ui/container_flags.h"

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
  // The events mask reads back signed: "any" is -1.
  VARIANT any;
  VariantInit(&any);
  V_VT(&any) = VT_BSTR;
  V_BSTR(&any) = SysAllocString(L"any");
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS assign = {&any, &putId, 1, 1};
  ASSERT_EQ(members->InvokeEx(kDispVYNEventsMask, 0, DISPATCH_PROPERTYPUT, &assign, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&any);
  ASSERT_EQ(members->InvokeEx(kDispVYNEventsMask, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(V_VT(&result), VT_I4);
  EXPECT_EQ(V_I4(&result), -1);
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
