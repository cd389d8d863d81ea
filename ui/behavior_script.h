// Script objects of the windowed behaviours: the inner object that gives a
// list view, tree view, header or container element its members, and the
// small result object ("VYNReturn") the tree view answers with.
//
// Both are plain IDispatchEx objects of this layer (reference counted,
// page thread only). The inner object resolves names from a fixed table
// (any case) and hands every call to a callback with a context the object
// owns (freed by the given function when the object goes).
#pragma once

#include <windows.h>
#include <dispex.h>

#include <string>
#include <utility>
#include <vector>

struct BehaviorMemberName {
  const wchar_t* name;
  DISPID id;
};

// What both script objects share: IUnknown with an interlocked count (the
// last Release deletes the object), IDispatch calls routed to the IDispatchEx
// ones, and the IDispatchEx members these objects do not support.
class BehaviorDispatchBase : public IDispatchEx {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;
  STDMETHODIMP DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override;

 protected:
  virtual ~BehaviorDispatchBase() = default;

 private:
  volatile LONG refs_ = 1;
};

class BehaviorScriptObject final : public BehaviorDispatchBase {
 public:
  using Callback = HRESULT (*)(void* context, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  // The table must outlive the object (a static table). One reference for
  // the caller.
  BehaviorScriptObject(const wchar_t* typeName, const BehaviorMemberName* members, size_t count,
                       Callback callback, void* context, void (*freeContext)(void*));

  const std::wstring& typeName() const { return typeName_; }
  void* context() const { return context_; }

  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override;
  STDMETHODIMP GetMemberName(DISPID id, BSTR* name) override;
  STDMETHODIMP GetNextDispID(DWORD, DISPID, DISPID*) override { return S_FALSE; }

 private:
  ~BehaviorScriptObject() override;
  std::wstring typeName_;
  const BehaviorMemberName* members_;
  size_t count_;
  Callback callback_;
  void* context_;
  void (*freeContext_)(void*);
};

// A result object: Success, ErrorCode, SystemErrorCode, ErrorDescription
// and named values, read by script as properties.
class BehaviorReturn final : public BehaviorDispatchBase {
 public:
  // Success = value != 0; ErrorCode 0 then, else errorCode.
  BehaviorReturn(LONG value, LONG errorCode = 2);
  void SetSuccess(bool success, LONG errorCode);
  void SetLong(const wchar_t* name, LONG value);
  void SetULong(const wchar_t* name, ULONG value);
  void SetText(const wchar_t* name, const wchar_t* text);
  void SetTextA(const wchar_t* name, const char* text);
  void SetVariant(const wchar_t* name, const VARIANT& value);
  // The value of a name (VT_EMPTY when absent; for tests).
  VARIANT Value(const wchar_t* name) const;
  // Hands the object to result as VT_DISPATCH (with the caller's reference
  // moved); releases it when result is null.
  static HRESULT Answer(BehaviorReturn* object, VARIANT* result);

  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override;
  STDMETHODIMP GetMemberName(DISPID id, BSTR* name) override;
  STDMETHODIMP GetNextDispID(DWORD flags, DISPID id, DISPID* next) override;

 private:
  ~BehaviorReturn() override;
  VARIANT* Slot(const wchar_t* name);
  std::vector<std::pair<std::wstring, VARIANT>> values_;
};

// Argument readers of member callbacks: DISPPARAMS hold the arguments last
// first; index 0 is the first the script wrote (references followed).
UINT BehaviorArgCount(const DISPPARAMS* params);
const VARIANT* BehaviorArg(const DISPPARAMS* params, UINT index);
LONG BehaviorArgInt(const DISPPARAMS* params, UINT index);
bool BehaviorArgBool(const DISPPARAMS* params, UINT index);
// The argument as text in the system code page ("" when absent).
std::string BehaviorArgText(const DISPPARAMS* params, UINT index);
HRESULT BehaviorPutLong(VARIANT* result, LONG value);
HRESULT BehaviorPutText(VARIANT* result, const char* text);
// True when the text holds the word (blank, comma or semicolon delimited,
// any case).
bool BehaviorHasWord(const char* text, const char* word);
