// System area families: the shared call shape.
#include "script/system_area.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/heap.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/text_encoding.h"
#include "ui/window_object.h"

// Unpacks the arguments of one script call, runs the matching table member and turns what it left
// behind into a VARIANT. SystemAreaFamilyDispatch finds the row by number, checks the count and
// the call kind, then passes a SystemAreaCall to the handler. The handler reads arguments by
// position and sets status, list or flags on that same object, which the dispatcher reads once the
// handler returns. Succeed and Fail reset the list, so values have to be added after Succeed.
UINT SystemAreaCall::Count() const { return ScriptArgCount(params); }
const VARIANT* SystemAreaCall::Arg(UINT position) const { return ScriptArg(params, position); }
bool SystemAreaCall::Given(UINT position) const { return ScriptArgGiven(params, position); }

// The result is built from a C string, so it ends at the first zero character; Wide keeps zeros
// inside a string argument.
std::string SystemAreaCall::Text(UINT position) const {
  char* text = ScriptArgAnsi(params, position);
  std::string out(text ? text : "");
  MemFree(text);
  return out;
}

void SystemAreaCall::Secret(UINT position, SecureText* out) const {
  // Cleared before the argument is looked at, so an absent one cannot leave an earlier secret in
  // the holder.
  out->Clear();
  char* text = ScriptArgAnsi(params, position);
  if (!text) return;
  // Measured before the wipe, since strlen of the zeroed text would give 0.
  size_t size = strlen(text);
  out->Set(text, size);
  SecureZeroMemory(text, size);
  MemFree(text);
}

std::wstring SystemAreaCall::Wide(UINT position) const {
  const VARIANT* value = Arg(position);
  if (!value) return std::wstring();
  if (V_VT(value) == VT_BSTR) {
    return V_BSTR(value) ? std::wstring(V_BSTR(value), SysStringLen(V_BSTR(value)))
                         : std::wstring();
  }
  // Other types are converted into a copy, which leaves the caller's argument as it was; a failed
  // conversion gives an empty text.
  VARIANT copy;
  VariantInit(&copy);
  std::wstring out;
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(value), 0, VT_BSTR)) &&
      V_BSTR(&copy)) {
    out.assign(V_BSTR(&copy), SysStringLen(V_BSTR(&copy)));
  }
  VariantClear(&copy);
  return out;
}

LONG SystemAreaCall::Int(UINT position, LONG fallback) const {
  return ScriptArgInt(params, position, fallback);
}
double SystemAreaCall::Double(UINT position) const { return VariantToDouble(Arg(position)); }
bool SystemAreaCall::Bool(UINT position) const {
  const VARIANT* value = Arg(position);
  return value && VariantToBool(value);
}

void SystemAreaCall::Succeed() {
  status = kStatusNoError;
  JSArrayResetULong(&list, 0);
}
// Status and list change together because the dispatcher may send either: Fail(104) gives status
// 104 and the list [104].
void SystemAreaCall::Fail(LONG code) {
  status = code;
  JSArrayResetULong(&list, static_cast<ULONG>(code));
}
void SystemAreaCall::AddText(const std::string& text) { AddWide(AnsiToWide(text)); }
void SystemAreaCall::AddWide(const std::wstring& text) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_BSTR;
  // The explicit length keeps zeros inside the text.
  V_BSTR(&value) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  JSArrayAppendVariant(&list, &value);
  VariantClear(&value);
}
void SystemAreaCall::AddUInt(ULONG value) { JSArrayInsertULong(&list, value, kListAppend); }
void SystemAreaCall::AddInt(LONG value) { JSArrayInsertLong(&list, value, kListAppend); }
void SystemAreaCall::AddArray(JSARRAY* items) { JSArrayAppendArray(&list, items); }

HWND SystemAreaCall::ContainerWindow() const {
  ContainerPointer container;
  VYNGetContainerOfWindow(object->OwnerWindow(), &container);
  return container.IsSet() && container->window ? container->window : object->OwnerWindow();
}

ContainerPointer ContainerOfArgument(const VARIANT* value) {
  ContainerPointer container;
  CVYNDispatchEx* object = VariantGetDispatchEx(value);
  if (object) {
    VYNGetContainerOfWindow(object->OwnerWindow(), &container);
    // The reference is given back only after the owner window has been read from the object.
    object->Release();
  }
  return container;
}

std::string NewUuidText() {
  char text[40] = {};
  return CreateGuidString(text) ? std::string(text) : std::string();
}

HRESULT SystemAreaFamilyDispatch(const SystemAreaMember* members, size_t count,
                                 CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller) {
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    // Housekeeping calls end with S_OK in every state and never reach a handler.
    if (object->CallState() == kCallStateRegister) {
      for (size_t i = 0; i < count; ++i) {
        // A member without a name is answered but named by the VYNCC object.
        if (!members[i].name || !*members[i].name) continue;
        DispatchExRegisterMember(members[i].number, members[i].name, kMemberKindMethod,
                                 object->Members(), object->Flags(), object);
      }
    }
    return S_OK;
  }
  const SystemAreaMember* row = nullptr;
  for (size_t i = 0; i < count && !row; ++i) {
    if (members[i].number == member) row = &members[i];
  }
  if (!row || IsConstructCall(flags)) return DISP_E_MEMBERNOTFOUND;
  UINT given = ScriptArgCount(params);
  bool countOk = given >= row->minArgs && given <= row->maxArgs;
  // A property read with a wrong count shows the difference: kCountBeforeKind answers
  // DISP_E_BADPARAMCOUNT here, while kMethodOnly gets DISP_E_MEMBERNOTFOUND from the next test.
  if (row->callRule == kCountBeforeKind && !countOk) return DISP_E_BADPARAMCOUNT;
  if (row->callRule != kAnyCallKind && !IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  if (!countOk) return DISP_E_BADPARAMCOUNT;
  if (result) VariantInit(result);
  SystemAreaCall call;
  call.object = object;
  call.params = params;
  call.caller = caller;
  // A handler that returns without calling Succeed or Fail therefore reports failure, as status
  // starts at the same value.
  JSArrayResetULong(&call.list, kStatusGeneralFailure);
  row->handler(&call);
  // The order of these tests is the precedence: refuse counts even when no result is wanted,
  // emptyAnswer beats textAnswer, and boolAnswer matters only while answersList is false.
  if (call.refuse) return DISP_E_MEMBERNOTFOUND;
  if (!result || call.emptyAnswer) return S_OK;
  if (call.textAnswer) {
    MakeVariantString(call.answerText.c_str(), result);
    return S_OK;
  }
  if (!call.answersList && call.boolAnswer) {
    MakeVariantBool(result, call.status != 0 ? 1 : 0);
    return S_OK;
  }
  if (!call.answersList) {
    V_VT(result) = call.unsignedStatus ? VT_UI4 : VT_I4;
    // Both types share the same four bytes, so a status of -1 reads as 4294967295 under VT_UI4.
    V_I4(result) = call.status;
    return S_OK;
  }
  JSArrayToVariant(result, &call.list);
  return S_OK;
}

double VariantToDouble(const VARIANT* value) {
  if (!value) return 0;
  VARTYPE type = V_VT(value);
  if (type == (VT_BYREF | VT_VARIANT)) return VariantToDouble(V_VARIANTREF(value));
  bool byRef = (type & VT_BYREF) != 0;
  switch (type & ~VT_BYREF) {
    case VT_BSTR: {
      // A BSTR held by reference is not followed, unlike the numeric types below.
      if (byRef) return 0;
      std::string text = WideToAnsi(V_BSTR(value) ? V_BSTR(value) : L"");
      // strtod stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
      return strtod(text.c_str(), nullptr);
    }
    case VT_I1:
      return byRef ? *V_I1REF(value) : V_I1(value);
    case VT_UI1:
      return byRef ? *V_UI1REF(value) : V_UI1(value);
    case VT_I2:
      return byRef ? *V_I2REF(value) : V_I2(value);
    case VT_UI2:
      return byRef ? *V_UI2REF(value) : V_UI2(value);
    case VT_I4:
    case VT_UI4:
    case VT_INT:
      return byRef ? *V_I4REF(value) : V_I4(value);
    case VT_R8:
      return byRef ? *V_R8REF(value) : V_R8(value);
    default:
      return 0;
  }
}
