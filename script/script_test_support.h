// Test support for the script object model: a fake page script (an
// IDispatchEx global scope that refuses calls from threads other than its own
// with E_ACCESSDENIED, as the page's script engine does), a fake function
// object, a page site over them, and a page window on a user-interface thread
// of its own.
#pragma once

#include <windows.h>
#include <dispex.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "script/dispatch_ex.h"
#include "script/page_call.h"
#include "ui/window_object.h"

// One call received by the fake page.
struct FakeCall {
  std::wstring name;
  std::vector<VARIANT> args;  // script order (first parameter first)
  DWORD thread = 0;
};

// The arguments of a page call with every array argument spread into its
// items (copies; the caller clears them). Events raised without the
// "separate arguments" flag reach the page as one array.
inline std::vector<VARIANT> SpreadArrayArguments(const std::vector<VARIANT>& args) {
  std::vector<VARIANT> out;
  for (const VARIANT& arg : args) {
    if ((V_VT(&arg) & VT_ARRAY) && V_ARRAY(&arg)) {
      SAFEARRAY* array = V_ARRAY(&arg);
      LONG low = 0, high = -1;
      SafeArrayGetLBound(array, 1, &low);
      SafeArrayGetUBound(array, 1, &high);
      for (LONG i = low; i <= high; ++i) {
        VARIANT item;
        VariantInit(&item);
        if ((V_VT(&arg) & VT_TYPEMASK) == VT_VARIANT) SafeArrayGetElement(array, &i, &item);
        out.push_back(item);
      }
      continue;
    }
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, const_cast<VARIANT*>(&arg));
    out.push_back(copy);
  }
  return out;
}

// A page's global scope: names are ensured on demand; members are values or
// functions (std::function answering the call). Thread-affine: InvokeEx from
// another thread than the owner answers E_ACCESSDENIED.
class FakeScript : public IDispatchEx {
 public:
  using Function = std::function<void(const std::vector<VARIANT>& args, VARIANT* result)>;

  explicit FakeScript(DWORD ownerThread) : owner_(ownerThread) {}
  ~FakeScript() {
    for (auto& entry : values_) VariantClear(&entry.second);
    for (FakeCall& call : calls_)
      for (VARIANT& v : call.args) VariantClear(&v);
  }

  void SetOwner(DWORD thread) { owner_ = thread; }
  void Define(const std::wstring& name, Function function) {
    std::lock_guard<std::mutex> lock(mutex_);
    functions_[name] = std::move(function);
    Id(name);
  }
  // The value stored under a name (VT_EMPTY when none).
  VARIANT Value(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    VARIANT copy;
    VariantInit(&copy);
    auto it = values_.find(name);
    if (it != values_.end()) VariantCopy(&copy, &it->second);
    return copy;
  }
  bool Has(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.count(name) != 0;
  }
  size_t ValueCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
  }
  // Takes a stored value away (as a script's delete of a global).
  void Forget(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end()) return;
    VariantClear(&it->second);
    values_.erase(it);
    ensured_.erase(name);
  }
  std::vector<FakeCall> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<FakeCall> copy;
    for (const FakeCall& call : calls_) {
      FakeCall c{call.name, {}, call.thread};
      for (const VARIANT& v : call.args) {
        VARIANT x;
        VariantInit(&x);
        VariantCopy(&x, const_cast<VARIANT*>(&v));
        c.args.push_back(x);
      }
      copy.push_back(c);
    }
    return copy;
  }
  size_t CallCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }
  LONG Refs() const { return refs_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kIidIDispatchEx)) {
      *out = static_cast<IDispatchEx*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = InterlockedDecrement(&refs_);
    if (onRelease_) onRelease_();
    return left;
  }
  // Runs on every Release, on the releasing thread (set before the object is shared).
  void OnRelease(std::function<void()> probe) { onRelease_ = std::move(probe); }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    return GetDispID(names[0], 0, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT*) override {
    return InvokeEx(id, locale, flags, params, result, exception, nullptr);
  }
  STDMETHODIMP GetDispID(BSTR name, DWORD fdex, DISPID* id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::wstring key(name ? name : L"");
    bool known = functions_.count(key) || values_.count(key) || ensured_.count(key);
    if (!known && !(fdex & fdexNameEnsure)) {
      *id = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    ensured_[key] = true;
    *id = Id(key);
    return S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, IServiceProvider*) override {
    if (GetCurrentThreadId() != owner_) return E_ACCESSDENIED;
    std::wstring name;
    Function function;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& entry : ids_)
        if (entry.second == id) name = entry.first;
      if (name.empty()) return DISP_E_MEMBERNOTFOUND;
      if (flags & DISPATCH_PROPERTYPUT) {
        VARIANT& slot = values_[name];
        VariantClear(&slot);
        VariantInit(&slot);
        VariantCopy(&slot, &params->rgvarg[0]);
        return S_OK;
      }
      if ((flags & DISPATCH_PROPERTYGET) && values_.count(name)) {
        if (result) {
          VariantInit(result);
          VariantCopy(result, &values_[name]);
        }
        return S_OK;
      }
      auto it = functions_.find(name);
      if (it == functions_.end()) return DISP_E_MEMBERNOTFOUND;
      function = it->second;
    }
    FakeCall call{name, {}, GetCurrentThreadId()};
    UINT positional = params ? params->cArgs - params->cNamedArgs : 0;
    for (UINT i = 0; i < positional; ++i) {
      VARIANT copy;
      VariantInit(&copy);
      VariantCopy(&copy, &params->rgvarg[params->cArgs - 1 - i]);
      call.args.push_back(copy);
    }
    VARIANT answer;
    VariantInit(&answer);
    function(call.args, &answer);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(call);
    }
    if (result) {
      *result = answer;
    } else {
      VariantClear(&answer);
    }
    return S_OK;
  }
  STDMETHODIMP DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNextDispID(DWORD, DISPID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

 private:
  DISPID Id(const std::wstring& name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    DISPID id = static_cast<DISPID>(ids_.size() + 100);
    ids_[name] = id;
    return id;
  }

  DWORD owner_;
  volatile LONG refs_ = 1;
  std::function<void()> onRelease_;
  std::mutex mutex_;
  std::map<std::wstring, DISPID> ids_;
  std::map<std::wstring, bool> ensured_;
  std::map<std::wstring, VARIANT> values_;
  std::map<std::wstring, Function> functions_;
  std::vector<FakeCall> calls_;
};

// The site over one fake page (any container).
class FakeSite : public PageScriptSite {
 public:
  explicit FakeSite(FakeScript* script) : script_(script) { previous_ = SetPageScriptSite(this); }
  ~FakeSite() override { SetPageScriptSite(previous_); }
  bool IsPageReady(const ContainerPointer&) override { return ready; }
  IDispatchEx* GetPageScript(const ContainerPointer&) override {
    script_->AddRef();
    return script_;
  }
  // Understands "G=(function(){ return N ...})();", which sets the global G to the number N (counted in
  // executed), and "delete G;", which takes it away; anything else fails.
  bool ExecuteScript(const ContainerPointer&, const wchar_t* code) override {
    std::wstring text(code ? code : L"");
    if (text.compare(0, 7, L"delete ") == 0 && text.size() > 8 && text.back() == L';') {
      script_->Forget(text.substr(7, text.size() - 8));
      return true;
    }
    size_t equals = text.find(L'=');
    size_t ret = text.find(L"return ");
    if (equals == std::wstring::npos || ret == std::wstring::npos) return false;
    InterlockedIncrement(&executed);
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_I4;
    V_I4(&value) = _wtoi(text.c_str() + ret + 7);
    BSTR name = SysAllocString(text.substr(0, equals).c_str());
    DISPID id = 0;
    script_->GetDispID(name, fdexNameEnsure, &id);
    SysFreeString(name);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&value, &named, 1, 1};
    return SUCCEEDED(script_->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
  }
  volatile LONG executed = 0;
  IDispatch* ContainerObject(const ContainerPointer&) override { return nullptr; }
  volatile bool ready = true;

 private:
  FakeScript* script_;
  PageScriptSite* previous_ = nullptr;
};

// A page window on its own user-interface thread: the window carries a
// container and runs posted call records; the thread runs a message loop
// until the window is closed.
class PageThread {
 public:
  PageThread() {
    ready_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(CreateThread(nullptr, 0, &PageThread::Main, this, 0, &threadId_));
    WaitForSingleObject(ready_.get(), 10000);
  }
  ~PageThread() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_.get(), 10000);
  }
  HWND Window() const { return window_; }
  // Destroys the page window on its thread (the thread then ends).
  void Close() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_.get(), 10000);
    window_ = nullptr;
  }
  DWORD ThreadId() const { return threadId_; }
  ContainerPointer& Container() { return container_; }
  // Runs work on the page thread and waits for it.
  void Run(std::function<void()> work) {
    auto* copy = new std::function<void()>(std::move(work));
    SendMessageA(window_, WM_APP + 1, 0, reinterpret_cast<LPARAM>(copy));
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == CMSG_VYNINVOKEINTERFACE) return VYNHandleInvokeInterfaceMessage(window, lparam);
    if (message == CMSG_VYNINVOKEEX) return VYNHandleInvokeExMessage(window, lparam);
    if (message == WM_APP + 1) {
      auto* work = reinterpret_cast<std::function<void()>*>(lparam);
      (*work)();
      delete work;
      return 0;
    }
    if (message == WM_DESTROY) {
      VYNDropPendingCalls(window);
      VYNRemoveWindowContainer(window);
      PostQuitMessage(0);
    }
    return DefWindowProcA(window, message, wparam, lparam);
  }
  static DWORD WINAPI Main(void* parameter) {
    auto* self = static_cast<PageThread*>(parameter);
    CoInitialize(nullptr);
    WNDCLASSA cls = {};
    cls.lpfnWndProc = Procedure;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "VYNCC Script Test Page";
    RegisterClassA(&cls);
    self->window_ = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, cls.hInstance, nullptr);
    self->container_.Attach(new VYNBASECONTAINER());
    self->container_->window = self->window_;
    self->container_->hostWindow = self->window_;
    self->container_->flags = 0x100000;
    VYNSetWindowContainer(self->window_, self->container_);
    SetEvent(self->ready_.get());
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    self->container_.Release();
    CoUninitialize();
    return 0;
  }

  ScopedHandle ready_;
  ScopedHandle thread_;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
  ContainerPointer container_;
};

// Runs work on a new thread (MTA) and waits for it.
struct WorkerBox {
  std::function<void()> work;
  static DWORD WINAPI Main(void* parameter) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<WorkerBox*>(parameter)->work();
    CoUninitialize();
    return 0;
  }
};
inline void RunOnWorker(std::function<void()> work) {
  WorkerBox box{std::move(work)};
  ScopedHandle thread(CreateThread(nullptr, 0, &WorkerBox::Main, &box, 0, nullptr));
  WaitForSingleObject(thread.get(), 30000);
}
