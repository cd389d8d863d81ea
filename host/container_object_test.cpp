// The container object on a container of its own, called as a page calls
// it: the values pages keep on it (Arguments, CloseArguments).
#include "host/container_object.h"

#include <gtest/gtest.h>


#include "host/page_host_test_support.h"
#include "runtime/com_pointer.h"
#include "runtime/locks.h"
#include "script/object_scope.h"
#include "script/script_classes.h"
#include "testing/lock_probe.h"
#include "ui/window_lists.h"

namespace {

constexpr DISPID kArguments = 103;
constexpr DISPID kCloseArguments = 105;

HRESULT NoMembers(CVYNDispatchEx*, DISPID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, IServiceProvider*) {
  return DISP_E_MEMBERNOTFOUND;
}

// A page object that notes, whenever it is reached, whether the container
// lock was free for other threads then (a page's thread may be waiting for
// it while the object's own thread is called).
class LockProbe : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    Check();
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    Check();
    return InterlockedDecrement(&refs_);
  }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  LONG reachedUnderLock = 0;
  LONG reached = 0;
  LONG refs_ = 1;

 private:
  void Check() {
    ++reached;
    if (!FreeForOtherThreads(ContainerLock())) ++reachedUnderLock;
  }
};

class ContainerObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    window_ = CreateWindowExA(0, "STATIC", "container", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(nullptr, window_);
    container_.Attach(new VYNBASECONTAINER());
    container_->window = window_;
    container_->hostWindow = window_;
    VYNSetWindowContainer(window_, container_);
    external_ = CVYNDispatchEx::Create(L"VYNCC", window_, MemberListResolver, NoMembers, kDispNamed);
    object_ = VYNCreateContainerObject(container_);
    ASSERT_NE(nullptr, object_);
  }
  void TearDown() override {
    if (object_) object_->Release();
    if (external_) external_->Release();
    VYNReleaseContainerSettings(container_);
    VYNRemoveWindowContainer(window_);
    container_.Release();
    DestroyWindow(window_);
    CoUninitialize();
  }
  HRESULT Call(DISPID member, WORD flags, VARIANT* value, VARIANT* result) {
    CallingPageServices page(external_);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {value, value ? &named : nullptr, value ? 1u : 0u, value ? 1u : 0u};
    VariantInit(result);
    return object_->InvokeEx(member, 0, flags, &params, result, nullptr, &page);
  }

  HWND window_ = nullptr;
  ContainerPointer container_;
  CVYNDispatchEx* external_ = nullptr;
  CVYNDispatchEx* object_ = nullptr;
};

// An object kept on the container is registered, fetched and let go with
// the container lock free: the table may call into the object's page.
TEST_F(ContainerObjectTest, KeptObjectsAreReachedOutsideTheContainerLock) {
  for (DISPID member : {kArguments, kCloseArguments}) {
    LockProbe probe;
    VARIANT value, result;
    VariantInit(&value);
    V_VT(&value) = VT_DISPATCH;
    V_DISPATCH(&value) = &probe;
    ASSERT_EQ(S_OK, Call(member, DISPATCH_PROPERTYPUT, &value, &result)) << member;
    VariantClear(&result);
    ASSERT_EQ(S_OK, Call(member, DISPATCH_PROPERTYGET, nullptr, &result)) << member;
    ASSERT_EQ(VT_DISPATCH, V_VT(&result)) << member;
    VariantClear(&result);
    VARIANT number;
    VariantInit(&number);
    V_VT(&number) = VT_I4;
    V_I4(&number) = 7;
    ASSERT_EQ(S_OK, Call(member, DISPATCH_PROPERTYPUT, &number, &result)) << member;
    VariantClear(&result);
    EXPECT_EQ(1, probe.refs_) << member << ": let go when replaced";
    EXPECT_GT(probe.reached, 0) << member;
    EXPECT_EQ(0, probe.reachedUnderLock) << member;
    ASSERT_EQ(S_OK, Call(member, DISPATCH_PROPERTYGET, nullptr, &result)) << member;
    EXPECT_EQ(VT_I4, V_VT(&result)) << member;
    EXPECT_EQ(7, V_I4(&result)) << member;
  }
}

// The event members belong to the container's scope and answer their own
// errors: a wrong argument count is reported as such, not as a member the
// object lacks.
TEST_F(ContainerObjectTest, ScopeMembersAnswerTheirOwnErrors) {
  VARIANT result;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(kScopeRemoveEventListener, DISPATCH_METHOD, nullptr, &result));
  VariantClear(&result);
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(0x7777, DISPATCH_METHOD, nullptr, &result));
  VariantClear(&result);
}

}  // namespace
