#include "runtime/com_pointer.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <atomic>
#include <functional>
#include <thread>

#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "testing/message_pump.h"
#include "testing/resource_growth.h"

namespace {

// A scriptable object with two interfaces. Member 1 answers the id of the
// thread that runs the call.
class TestObject : public IDispatch, public IPersist {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IPersist) {
      *out = static_cast<IPersist*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    ids[0] = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    if (result) MakeVariantLong(result, static_cast<LONG>(GetCurrentThreadId()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = CLSID_NULL;
    return S_OK;
  }
  std::atomic<ULONG> refs{1};
};

// Runs the interface table on a thread of the multithreaded apartment for
// the length of a test; the test threads enter apartments of their own.
class InterfaceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    AllowResourceGrowth("Wine's COM keeps the endpoints it made for the interface table");
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    keeper_ = std::thread([this] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      created_ = GITCreate();
      SetEvent(ready_);
      WaitForSingleObject(done_, INFINITE);
      GITDestroy();
      CoUninitialize();
    });
    WaitForSingleObject(ready_, INFINITE);
    ASSERT_TRUE(created_);
  }
  void TearDown() override {
    SetEvent(done_);
    keeper_.join();
    CloseOwnedHandle(ready_);
    CloseOwnedHandle(done_);
  }

  // Runs body on a new thread with OLE initialised and waits for it.
  static void OnOleThread(const std::function<void()>& body) {
    std::thread thread([&] {
      ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
      body();
      OleUninitialize();
    });
    thread.join();
  }

  HANDLE ready_ = nullptr;
  HANDLE done_ = nullptr;
  std::thread keeper_;
  bool created_ = false;
};

TEST(InterfaceTableAbsent, FunctionsFailQuietly) {
  ASSERT_EQ(GITTable(), nullptr);
  TestObject object;
  EXPECT_EQ(GITRegisterInterface(static_cast<IDispatch*>(&object)), 0u);
  EXPECT_EQ(GITGetIUnknown(1), nullptr);
  EXPECT_EQ(GITRevokeInterface(1), 0);
  EXPECT_EQ(object.refs, 1u);
  VARIANT value;
  MakeVariantDispatch(&value, &object);
  StoredVariant* stored = StoredVariant::Create(value);
  EXPECT_EQ(stored->cookie, 0u);
  VARIANT back;
  EXPECT_EQ(StoredVariant::Get(&back, stored), 1);  // an object whose registration failed reads as empty
  EXPECT_EQ(V_VT(&back), VT_EMPTY);
  StoredVariant::Delete(stored);
  VariantClear(&value);
  EXPECT_EQ(object.refs, 1u);
}

TEST_F(InterfaceTable, RegisterFetchAndRevoke) {
  OnOleThread([] {
    TestObject object;
    DWORD cookie = GITRegisterInterface(static_cast<IPersist*>(&object));
    ASSERT_NE(cookie, 0u);
    EXPECT_EQ(GITRegisterInterface(nullptr), 0u);

    IUnknown* unknown = GITGetIUnknown(cookie);
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(IsEqualObject(unknown, static_cast<IDispatch*>(&object)));
    unknown->Release();
    IDispatch* dispatch = GITGetIDispatch(cookie);
    ASSERT_NE(dispatch, nullptr);
    dispatch->Release();
    // Interfaces the object does not have.
    EXPECT_EQ(GITGetIDispatchEx(cookie), nullptr);
    EXPECT_EQ(GITGetIWebBrowser2(cookie), nullptr);
    EXPECT_EQ(GITGetBehaviorSiteOM(cookie), nullptr);

    EXPECT_EQ(GITRevokeInterface(cookie), 1);
    EXPECT_EQ(GITRevokeInterface(cookie), 0);  // already revoked
    EXPECT_EQ(GITRevokeInterface(0), 0);
    for (auto fetch : {GITGetIUnknown, GITGetIWebBrowser2, GITGetBehaviorSiteOM}) {
      EXPECT_EQ(fetch(cookie), nullptr);
      EXPECT_EQ(fetch(0), nullptr);
    }
    EXPECT_EQ(GITGetIDispatch(cookie), nullptr);
    EXPECT_EQ(GITGetIDispatchEx(0), nullptr);
    EXPECT_EQ(object.refs, 1u);
  });
}

TEST_F(InterfaceTable, StoredValuesReadBackOnAnotherThread) {
  VARIANT number;
  MakeVariantLong(&number, 1234);
  StoredVariant* storedNumber = StoredVariant::Create(number);
  EXPECT_EQ(storedNumber->cookie, 0u);

  VARIANT text;
  MakeVariantString("texto em portugu\xEAs", &text);  // code page 1252
  StoredVariant* storedText = StoredVariant::Create(text);
  VariantClear(&text);

  OnOleThread([&] {
    VARIANT back;
    EXPECT_EQ(StoredVariant::Get(&back, storedNumber), 1);
    EXPECT_EQ(V_VT(&back), VT_I4);
    EXPECT_EQ(V_I4(&back), 1234);
    EXPECT_EQ(StoredVariant::Get(&back, storedText), 1);
    ASSERT_EQ(V_VT(&back), VT_BSTR);
    char* ansi = VariantToAnsiString(&back);
    EXPECT_STREQ(ansi, "texto em portugu\xEAs");
    MemFree(ansi);
    VariantClear(&back);
    EXPECT_EQ(StoredVariant::Get(nullptr, storedNumber), 0);
  });
  StoredVariant::Delete(storedNumber);
  StoredVariant::Delete(storedText);
}

// An object made on one apartment thread is stored; a second apartment
// thread reads it back as a proxy and calls it; the call runs on the owner's
// thread, which pumps messages meanwhile.
TEST_F(InterfaceTable, StoredObjectReachesAnotherThreadAsAProxy) {
  TestObject object;
  StoredVariant* stored = nullptr;
  DWORD ownerThread = 0;
  HANDLE storedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE readerDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  std::thread owner([&] {
    OleInitialize(nullptr);
    ownerThread = GetCurrentThreadId();
    VARIANT value;
    MakeVariantDispatch(&value, &object);
    stored = StoredVariant::Create(value);
    VariantClear(&value);
    SetEvent(storedEvent);
    // Serve calls from the other apartment until the reader is done.
    PumpUntilSignalled(readerDone, 30000);
    StoredVariant::Delete(stored);
    OleUninitialize();
  });

  WaitForSingleObject(storedEvent, INFINITE);
  ASSERT_NE(stored->cookie, 0u);
  EXPECT_EQ(V_VT(&stored->value), VT_EMPTY);

  OnOleThread([&] {
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(StoredVariant::Get(&back, stored), 1);
    ASSERT_EQ(V_VT(&back), VT_DISPATCH);
    IDispatch* proxy = V_DISPATCH(&back);
    EXPECT_NE(proxy, static_cast<IDispatch*>(&object));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(proxy->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(V_VT(&result), VT_I4);
    EXPECT_EQ(static_cast<DWORD>(V_I4(&result)), ownerThread);
    EXPECT_NE(static_cast<DWORD>(V_I4(&result)), GetCurrentThreadId());
    VariantClear(&back);
  });
  SetEvent(readerDone);
  owner.join();
  // The table entry went with the record: only our own reference is left.
  EXPECT_EQ(object.refs, 1u);
  CloseOwnedHandle(storedEvent);
  CloseOwnedHandle(readerDone);
}

TEST(ComPointer, OwnsOneReference) {
  TestObject object;
  IDispatch* dispatch = &object;
  object.AddRef();
  {
    ComPointer<IUnknown> holder(dispatch);  // takes the caller's reference
    EXPECT_EQ(object.refs, 2u);
    // The same object through another interface: unchanged, and the
    // caller's reference to the new pointer is released.
    IPersist* persist = nullptr;
    object.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist));
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(holder.Assign(persist), dispatch);
    EXPECT_EQ(holder.Get(), dispatch);
    EXPECT_EQ(object.refs, 2u);
    // The very same pointer: unchanged, nothing released.
    EXPECT_EQ(holder.Assign(dispatch), dispatch);
    EXPECT_EQ(object.refs, 2u);

    TestObject second;
    second.AddRef();
    holder.Assign(static_cast<IDispatch*>(&second));
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    holder.Assign(nullptr);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(holder.Release(), 0u);

    IUnknown** slot = holder.ReleaseAndGetAddress();
    object.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot));
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
