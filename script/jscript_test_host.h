// Test support: runs JScript through the platform's script engine
// (IActiveScript) with our objects added as named items, as a page's script
// sees them. One host per thread; calls stay on that thread.
#pragma once

#include <windows.h>
#include <activscp.h>

#include <map>
#include <string>

#include "runtime/com_pointer.h"

// Interface ids the toolchain's import libraries lack.
inline const IID kIidActiveScript = {0xbb1a2ae1, 0xa4f9, 0x11cf,
                                     {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
inline const IID kIidActiveScriptSite = {0xdb01a1e3, 0xa42b, 0x11cf,
                                         {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
inline const IID kIidActiveScriptParse64 = {0xc7ef7658, 0xe1ee, 0x480e,
                                            {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};
inline const IID kIidActiveScriptParse32 = {0xbb1a2ae2, 0xa4f9, 0x11cf,
                                            {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};

class JScriptHost : public IActiveScriptSite {
 public:
  JScriptHost() = default;
  ~JScriptHost() { Close(); }

  // Makes the engine; false when the platform has none.
  bool Open() {
    static const CLSID kJScript = {0xf414c260, 0x6ac0, 0x11cf,
                                   {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};
    status_ = CoCreateInstance(kJScript, nullptr, CLSCTX_INPROC_SERVER, kIidActiveScript,
                               reinterpret_cast<void**>(&engine_));
    if (FAILED(status_)) return false;
#ifdef _WIN64
    const IID& parseId = kIidActiveScriptParse64;
#else
    const IID& parseId = kIidActiveScriptParse32;
#endif
    if (FAILED(engine_->QueryInterface(parseId, reinterpret_cast<void**>(&parse_)))) return false;
    if (FAILED(engine_->SetScriptSite(this))) return false;
    if (FAILED(parse_->InitNew())) return false;
    return SUCCEEDED(engine_->SetScriptState(SCRIPTSTATE_CONNECTED));
  }

  void Close() {
    if (engine_) engine_->Close();
    if (parse_) parse_->Release();
    if (engine_) engine_->Release();
    parse_ = nullptr;
    engine_ = nullptr;
    for (auto& item : items_) item.second->Release();
    items_.clear();
  }

  // A global name for an object (a reference is kept).
  bool AddItem(const wchar_t* name, IDispatch* object) {
    object->AddRef();
    items_[name] = object;
    return SUCCEEDED(engine_->AddNamedItem(name, SCRIPTITEM_ISVISIBLE));
  }

  // Runs statements (expression false) or evaluates an expression. On a
  // script error the answer is false and Error() tells it.
  bool Run(const std::wstring& code, VARIANT* result = nullptr, bool expression = false) {
    error_.clear();
    EXCEPINFO exception = {};
    if (result) VariantInit(result);
    HRESULT hr = parse_->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                         expression ? SCRIPTTEXT_ISEXPRESSION : 0, result,
                                         &exception);
    if (FAILED(hr) && error_.empty()) error_ = L"parse failed";
    return SUCCEEDED(hr) && error_.empty();
  }
  // Evaluates an expression as script's own String() of it.
  std::wstring Text(const std::wstring& expression) {
    VARIANT value;
    if (!Run(L"String(" + expression + L")", &value, true)) return L"<error: " + error_ + L">";
    VARIANT text;
    VariantInit(&text);
    std::wstring out;
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && V_BSTR(&text)) {
      out.assign(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
    }
    VariantClear(&text);
    VariantClear(&value);
    return out;
  }
  const std::wstring& Error() const { return error_; }
  // What making the engine answered (for a test's failure message).
  HRESULT OpenStatus() const { return status_; }
  // The script's global object (its functions and variables), one
  // reference for the caller; null before Open.
  IDispatch* ScriptDispatch() {
    IDispatch* global = nullptr;
    if (engine_) engine_->GetScriptDispatch(nullptr, &global);
    return global;
  }

  // IUnknown (the host lives on the stack of the test).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == kIidActiveScriptSite) {
      *out = static_cast<IActiveScriptSite*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IActiveScriptSite
  STDMETHODIMP GetLCID(LCID* locale) override {
    *locale = 1033;
    return S_OK;
  }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** unknown,
                           ITypeInfo** info) override {
    if (info) *info = nullptr;
    auto it = items_.find(name);
    if (it == items_.end()) return TYPE_E_ELEMENTNOTFOUND;
    if ((mask & SCRIPTINFO_IUNKNOWN) && unknown) {
      *unknown = it->second;
      it->second->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR* version) override {
    *version = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    EXCEPINFO info = {};
    error->GetExceptionInfo(&info);
    error_ = info.bstrDescription ? info.bstrDescription : L"script error";
    wchar_t code[32];
    _snwprintf(code, 32, L" (0x%08lx)", static_cast<unsigned long>(info.scode));
    error_ += code;
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

 private:
  IActiveScript* engine_ = nullptr;
  IActiveScriptParse* parse_ = nullptr;
  std::map<std::wstring, IDispatch*> items_;
  std::wstring error_;
  HRESULT status_ = S_OK;
};
