// Script objects of the windowed behaviours (see behavior_script.h).
#include "ui/behavior_script.h"

#include <cwchar>

#include "runtime/heap.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"

namespace {

// Result objects number their values from here (0 stays free).
constexpr DISPID kFirstValueId = 1000;

// Answers zero type descriptions, which tells a caller that GetTypeInfo has nothing to give; the
// objects describe themselves through GetDispID and GetMemberName instead.
HRESULT TypeInfoNone(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

}  // namespace

// --- Shared COM plumbing ---------------------------------------------------------

STDMETHODIMP BehaviorDispatchBase::QueryInterface(REFIID iid, void** out) {
  // The out pointer is cleared before the interface check, so a refused request leaves null
  // behind. One pointer serves all three accepted interfaces because IDispatchEx derives from
  // IDispatch, which derives from IUnknown.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(IDispatchEx)) return E_NOINTERFACE;
  *out = static_cast<IDispatchEx*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BehaviorDispatchBase::AddRef() { return InterlockedIncrement(&refs_); }

// The decremented count is kept in a local, since no member may be read once the object has
// deleted itself.
STDMETHODIMP_(ULONG) BehaviorDispatchBase::Release() {
  LONG count = InterlockedDecrement(&refs_);
  if (count <= 0) {
    delete this;
    return 0;
  }
  return count;
}

STDMETHODIMP BehaviorDispatchBase::GetTypeInfoCount(UINT* count) { return TypeInfoNone(count); }
STDMETHODIMP BehaviorDispatchBase::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

// Early-bound lookup goes through the same GetDispID that script engines use. That method takes a
// BSTR, hence the temporary copy; a null name stays null and comes back as DISP_E_UNKNOWNNAME.
STDMETHODIMP BehaviorDispatchBase::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  BSTR name = SysAllocString(names[0]);
  HRESULT hr = GetDispID(name, 0, &ids[0]);
  SysFreeString(name);
  return hr;
}

// Plain IDispatch calls share the InvokeEx path, so a derived class implements dispatch only once.
// There is no service provider to pass on from here.
STDMETHODIMP BehaviorDispatchBase::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params,
                                          VARIANT* result, EXCEPINFO* exception, UINT*) {
  return InvokeEx(id, locale, flags, params, result, exception, nullptr);
}

STDMETHODIMP BehaviorDispatchBase::GetNameSpaceParent(IUnknown** parent) {
  if (parent) *parent = nullptr;
  return E_NOTIMPL;
}

// --- Inner objects -------------------------------------------------------------

BehaviorScriptObject::BehaviorScriptObject(const wchar_t* typeName, const BehaviorMemberName* members,
                                           size_t count, Callback callback, void* context,
                                           void (*freeContext)(void*))
    : typeName_(typeName ? typeName : L""),
      members_(members),
      count_(count),
      callback_(callback),
      context_(context),
      freeContext_(freeContext) {}

// The context belongs to this object when a free function was given; without one it is left alone
// and its lifetime is the creator's concern.
BehaviorScriptObject::~BehaviorScriptObject() {
  if (freeContext_ && context_) freeContext_(context_);
}

// Names match without regard to case, and the lookup flags are ignored. The first match in the
// table wins, so with duplicate names the later entry cannot be reached by name.
STDMETHODIMP BehaviorScriptObject::GetDispID(BSTR name, DWORD, DISPID* id) {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  if (!name) return DISP_E_UNKNOWNNAME;
  for (size_t i = 0; i < count_; ++i) {
    if (_wcsicmp(members_[i].name, name) == 0) {
      *id = members_[i].id;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP BehaviorScriptObject::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                            EXCEPINFO*, IServiceProvider*) {
  // The result is emptied before any check, so each failure below still leaves the caller a valid
  // empty variant.
  if (result) VariantInit(result);
  if (flags & DISPATCH_CONSTRUCT) return DISP_E_UNKNOWNINTERFACE;
  bool known = false;
  // The number is checked against the table first, so the callback receives only ids that the
  // table lists.
  for (size_t i = 0; i < count_ && !known; ++i) known = members_[i].id == id;
  if (!known || !callback_) return DISP_E_MEMBERNOTFOUND;
  // The callback may run code that drops the last outside reference to this object. The extra
  // reference keeps the object and its context alive until the call returns, and nothing after
  // Release touches a member.
  AddRef();
  HRESULT hr = callback_(context_, id, flags, params, result);
  Release();
  return hr;
}

STDMETHODIMP BehaviorScriptObject::GetMemberName(DISPID id, BSTR* name) {
  if (!name) return E_POINTER;
  for (size_t i = 0; i < count_; ++i) {
    if (members_[i].id == id) {
      *name = SysAllocString(members_[i].name);
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// --- Result objects -------------------------------------------------------------

BehaviorReturn::BehaviorReturn(LONG value, LONG errorCode) {
  // This order fixes the first ids: Success is 1000, ErrorCode 1001, SystemErrorCode 1002 and
  // ErrorDescription 1003. Any non-zero value counts as success.
  SetSuccess(value != 0, errorCode);
  SetLong(L"SystemErrorCode", 0);
  SetText(L"ErrorDescription", L"");
}

BehaviorReturn::~BehaviorReturn() {
  for (auto& value : values_) VariantClear(&value.second);
}

// Keeps the pair consistent: on success ErrorCode is forced to 0, whatever code was passed in.
// With value 0 and errorCode 5, Success reads false and ErrorCode 5.
void BehaviorReturn::SetSuccess(bool success, LONG errorCode) {
  VARIANT* slot = Slot(L"Success");
  V_VT(slot) = VT_BOOL;
  V_BOOL(slot) = success ? VARIANT_TRUE : VARIANT_FALSE;
  SetLong(L"ErrorCode", success ? 0 : errorCode);
}

// Finds or appends the named value and returns it empty, ready to be filled. An existing value is
// released first but keeps its position, so its id stays the same when it is overwritten. Since
// names match without regard to case, no two entries differ only in case.
VARIANT* BehaviorReturn::Slot(const wchar_t* name) {
  for (auto& value : values_) {
    if (_wcsicmp(value.first.c_str(), name) == 0) {
      VariantClear(&value.second);
      return &value.second;
    }
  }
  values_.emplace_back(name, VARIANT());
  VariantInit(&values_.back().second);
  return &values_.back().second;
}

void BehaviorReturn::SetLong(const wchar_t* name, LONG value) {
  VARIANT* slot = Slot(name);
  V_VT(slot) = VT_I4;
  V_I4(slot) = value;
}

void BehaviorReturn::SetULong(const wchar_t* name, ULONG value) {
  // Script numbers: values above the signed range stay exact as doubles.
  VARIANT* slot = Slot(name);
  // For example 3000000000 stored as VT_I4 would read as -1294967296; a double holds the whole
  // 32-bit range exactly.
  V_VT(slot) = VT_R8;
  V_R8(slot) = static_cast<double>(value);
}

void BehaviorReturn::SetText(const wchar_t* name, const wchar_t* text) {
  VARIANT* slot = Slot(name);
  V_VT(slot) = VT_BSTR;
  V_BSTR(slot) = SysAllocString(text ? text : L"");
}

void BehaviorReturn::SetTextA(const wchar_t* name, const char* text) {
  std::wstring wide;
  if (text && *text) {
    // The length of -1 makes the count include the terminator: "abc" in a single-byte code page
    // gives 4, the buffer is filled with 4 characters, then cut to 3. Null, empty or unconvertible
    // text ends up as an empty string.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length > 0) {
      wide.resize(static_cast<size_t>(length));
      MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
      wide.resize(static_cast<size_t>(length - 1));
    }
  }
  SetText(name, wide.c_str());
}

void BehaviorReturn::SetVariant(const wchar_t* name, const VARIANT& value) {
  VARIANT* slot = Slot(name);
  VariantCopy(slot, const_cast<VARIANT*>(&value));
}

// Returns an independent copy that the caller must clear, or VT_EMPTY when the name is absent.
VARIANT BehaviorReturn::Value(const wchar_t* name) const {
  VARIANT out;
  VariantInit(&out);
  for (const auto& value : values_) {
    if (_wcsicmp(value.first.c_str(), name) == 0) VariantCopy(&out, const_cast<VARIANT*>(&value.second));
  }
  return out;
}

// Takes over the caller's reference: it moves into the result, or is released when the script
// wants no result. The caller must not release the object afterwards. A null object leaves the
// result untouched and still succeeds.
HRESULT BehaviorReturn::Answer(BehaviorReturn* object, VARIANT* result) {
  if (!object) return S_OK;
  if (!result) {
    object->Release();
    return S_OK;
  }
  VariantInit(result);
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = static_cast<IDispatchEx*>(object);
  return S_OK;
}

STDMETHODIMP BehaviorReturn::GetDispID(BSTR name, DWORD, DISPID* id) {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  if (!name) return DISP_E_UNKNOWNNAME;
  // The id is the position plus 1000, so the third value answers 1002. This holds because values
  // are appended or overwritten in place, never removed or reordered here.
  for (size_t i = 0; i < values_.size(); ++i) {
    if (_wcsicmp(values_[i].first.c_str(), name) == 0) {
      *id = kFirstValueId + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP BehaviorReturn::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                      IServiceProvider*) {
  if (result) VariantInit(result);
  size_t index = static_cast<size_t>(id - kFirstValueId);
  if (id < kFirstValueId || index >= values_.size()) return DISP_E_MEMBERNOTFOUND;
  // Values are read-only to script. A call flagged as both method and property read passes, while
  // a pure method call or an assignment is refused.
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (result) VariantCopy(result, &values_[index].second);
  return S_OK;
}

STDMETHODIMP BehaviorReturn::GetMemberName(DISPID id, BSTR* name) {
  if (!name) return E_POINTER;
  size_t index = static_cast<size_t>(id - kFirstValueId);
  if (id < kFirstValueId || index >= values_.size()) return DISP_E_UNKNOWNNAME;
  *name = SysAllocString(values_[index].first.c_str());
  return S_OK;
}

// Lets script enumerate the values in the order they were added. With four values, the start
// marker gives 1000, 1002 gives 1003, and 1003 leads to index 4, which ends the walk with S_FALSE.
STDMETHODIMP BehaviorReturn::GetNextDispID(DWORD, DISPID id, DISPID* next) {
  if (!next) return E_POINTER;
  DISPID candidate = id == DISPID_STARTENUM ? kFirstValueId : id + 1;
  size_t index = static_cast<size_t>(candidate - kFirstValueId);
  if (candidate < kFirstValueId || index >= values_.size()) {
    *next = DISPID_UNKNOWN;
    return S_FALSE;
  }
  *next = candidate;
  return S_OK;
}

// --- Arguments ------------------------------------------------------------------

UINT BehaviorArgCount(const DISPPARAMS* params) { return params ? params->cArgs - params->cNamedArgs : 0; }

const VARIANT* BehaviorArg(const DISPPARAMS* params, UINT index) {
  UINT count = BehaviorArgCount(params);
  if (index >= count) return nullptr;
  // Automation stores arguments last to first, with named ones at the front. With cArgs 3 and one
  // named argument, index 0 reads rgvarg[2] and index 1 reads rgvarg[1]; index 2 is out of range,
  // so the named value is not reachable here.
  const VARIANT* value = &params->rgvarg[params->cArgs - 1 - index];
  // Script variables may arrive as a reference to another variant; one level is followed so that
  // callers see the value itself. The pointer stays owned by the call's parameters.
  if (V_VT(value) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

// A missing argument reads as 0, so a member that must tell the two apart has to check
// BehaviorArgCount.
LONG BehaviorArgInt(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = BehaviorArg(params, index);
  return value ? VariantToInt(value) : 0;
}

bool BehaviorArgBool(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = BehaviorArg(params, index);
  return value ? VariantToBool(value) : false;
}

std::string BehaviorArgText(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = BehaviorArg(params, index);
  if (!value) return std::string();
  char* text = VariantToAnsiString(value);
  if (!text) {
    // Numbers and other types through their text form.
    VARIANT converted;
    VariantInit(&converted);
    if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
      text = VariantToAnsiString(&converted);
    }
    // The text must be a separate buffer from the converted variant, because it is read after this
    // clear and then freed on its own.
    VariantClear(&converted);
  }
  std::string answer = text ? text : "";
  MemFree(text);
  return answer;
}

// Without a result slot the call still succeeds, as script may discard the answer. The slot is
// initialised, not cleared, so it must not hold an owned value on entry.
HRESULT BehaviorPutLong(VARIANT* result, LONG value) {
  if (!result) return S_OK;
  VariantInit(result);
  V_VT(result) = VT_I4;
  V_I4(result) = value;
  return S_OK;
}

// Null or empty text still yields a string variant, so script sees "" and not an empty value.
HRESULT BehaviorPutText(VARIANT* result, const char* text) {
  if (!result) return S_OK;
  VariantInit(result);
  std::wstring wide;
  if (text && *text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length > 0) {
      wide.resize(static_cast<size_t>(length));
      MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
      wide.resize(static_cast<size_t>(length - 1));
    }
  }
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(wide.c_str());
  return S_OK;
}

// Null text or a null word answers false before the token search is reached.
bool BehaviorHasWord(const char* text, const char* word) {
  return text && word && StrFindToken(text, word, 0) != nullptr;
}
