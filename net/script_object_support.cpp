/*
 * Plumbing between COM dispatch calls and native code: it reads script arguments, builds the
 * values answered to script, and carries native events back into the page. A dispatch callback
 * asks IsHousekeeping before it looks at arguments, checks ArgumentCount, and then reads through
 * Argument or AnsiArgument. In the other direction, Fire and FireCookieFunction pack VARIANTs into
 * a temporary script array that lives only for the call. The functions keep no state between
 * calls; ownership passes through their arguments and results.
 */
#include "net/script_object_support.h"

#include <cstdio>

#include "runtime/heap.h"
#include "runtime/queued_messages.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "script/script_args.h"
#include "ui/window_object.h"

namespace net_script {

// Every field must be zero or null, so a script call to member 0 is still told apart by its flags
// or params. Callers then read CallState to tell registration from destruction.
bool IsHousekeeping(DISPID member, LCID locale, WORD flags, DISPPARAMS* params, EXCEPINFO* exception,
                    IServiceProvider* caller) {
  return member == 0 && locale == 0 && flags == 0 && !params && !exception && !caller;
}

UINT ArgumentCount(const DISPPARAMS* params) { return params ? params->cArgs - params->cNamedArgs : 0; }

const VARIANT* Argument(const DISPPARAMS* params, UINT i) {
  UINT count = ArgumentCount(params);
  // Named arguments come first in rgvarg, then the positional ones in reverse. With cArgs 3 and
  // cNamedArgs 1, count is 2: argument 0 is rgvarg[2] and argument 1 is rgvarg[1]. Null params
  // give count 0, so they are never dereferenced.
  return i < count ? &params->rgvarg[params->cNamedArgs + count - 1 - i] : nullptr;
}

std::string AnsiOf(const VARIANT* value) {
  char* text = value ? VariantToAnsiString(value) : nullptr;
  std::string out = text ? text : "";
  if (text) MemFree(text);
  return out;
}

std::string AnsiArgument(const DISPPARAMS* params, UINT i) { return AnsiOf(Argument(params, i)); }

std::string WholeAnsiOf(const VARIANT* value) {
  if (!value || value->vt != VT_BSTR || !value->bstrVal) return AnsiOf(value);
  int length = int(SysStringLen(value->bstrVal));
  std::string out;
  if (length == 0) return out;
  // The first call only measures, since bytes can outnumber characters in a multibyte code page.
  // The explicit length carries embedded zeros through and leaves no terminator in the count.
  int size = WideCharToMultiByte(CP_ACP, 0, value->bstrVal, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return out;
  out.resize(size_t(size));
  WideCharToMultiByte(CP_ACP, 0, value->bstrVal, length, &out[0], size, nullptr, nullptr);
  return out;
}

VARIANT WholeStringOfAnsi(const std::string& bytes) {
  VARIANT v;
  VariantInit(&v);
  int length = bytes.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  v.vt = VT_BSTR;
  // Empty or unconvertible input still gets a zero-length string. If allocation fails, bstrVal
  // stays null under VT_BSTR, which by convention reads as empty.
  v.bstrVal = SysAllocStringLen(nullptr, UINT(length > 0 ? length : 0));
  if (v.bstrVal && length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), v.bstrVal, length);
  return v;
}

void SetNumber(VARIANT* result, LONG value) {
  if (result) {
    // Overwrites without clearing, so the result must not already own a value.
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = value;
  }
}

VARIANT Number(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

LONG Fire(CVYNDispatchEx* object, const wchar_t* name, DWORD flags, std::initializer_list<VARIANT> values,
          VARIANT* answer) {
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
  if (array) {
    for (const VARIANT& value : values) JSArrayAppendVariant(array, &value);
  }
  // Raised even when no array could be built; the array is deleted only after delivery returns.
  LONG code = VYNFireObjectEventArgs(flags, object, name, array, answer);
  if (array) JSArrayDelete(array);
  return code;
}

LONG FireCookieFunction(CVYNDispatchEx* object, DWORD cookie, std::initializer_list<VARIANT> values) {
  if (!cookie) return -1;
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
  if (!array) return -1;
  for (const VARIANT& value : values) JSArrayAppendVariant(array, &value);
  VARIANT arguments;
  VariantInit(&arguments);
  JSArrayToSafeArray(array, &arguments);
  JSArrayDelete(array);
  VARIANT answer;
  VariantInit(&answer);
  char name[16];
  // The cookie travels as decimal text in place of a function name: 256 becomes "256". A DWORD
  // needs at most ten digits, so the buffer suffices.
  snprintf(name, sizeof(name), "%lu", static_cast<unsigned long>(cookie));
  VYNDeliverAPC(object->OwnerWindow(), name, nullptr, nullptr, &arguments, &answer, kAPCArrayArguments | 0x700, nullptr,
                0, nullptr);
  const LONG value = answer.vt == VT_BOOL ? (answer.boolVal ? 8193 : 0) : VariantToInt(&answer);
  VariantClear(&answer);
  return value;
}

bool PageContainerPresent(CVYNDispatchEx* object) {
  ContainerPointer container;
  if (object) VYNGetContainerOfWindow(object->OwnerWindow(), &container);
  return container.IsSet();
}

CVYNDispatchEx* NewObjectOfClass(CVYNDispatchEx* classObject) {
  return CVYNDispatchEx::Create(classObject->TypeName(), classObject->OwnerWindow(), classObject->Resolver(),
                                classObject->Callback(), 0x10001);
}

// No AddRef here: the caller's reference moves into the result, so the caller must not release the
// object afterwards.
void ReturnObject(CVYNDispatchEx* object, VARIANT* result) {
  if (result) {
    VariantInit(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(object));
  } else {
    object->Release();
  }
}

void RegisterMethod(CVYNDispatchEx* object, DISPID member, const wchar_t* name) {
  DispatchExRegisterMember(member, name, kMemberKindMethod, object->Members(), object->Flags(), nullptr);
}

bool WaitServingCalls(HANDLE handle, DWORD timeoutMs) {
  DWORD started = GetTickCount();
  bool quitting = false;
  for (;;) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    DWORD spent = GetTickCount() - started;
    if (timeoutMs != INFINITE && spent >= timeoutMs) return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    // Waits at most 100 ms per round: with a timeout of 250 and 180 spent, the slice is 70.
    DWORD slice = timeoutMs == INFINITE ? 100 : timeoutMs - spent;
    if (slice > 100) slice = 100;
    DWORD index = 0;
    HRESULT hr = CoWaitForMultipleHandles(0, slice, 1, &handle, &index);
    if (hr == S_OK) return true;
    if (hr != RPC_S_CALLPENDING) {
      // No apartment on this thread: serve window messages by hand.
      if (quitting) {
        // The program ends: its quit message stays queued for the thread's own loop.
        if (WaitForSingleObject(handle, slice) == WAIT_OBJECT_0) return true;
        continue;
      }
      // A message or an elapsed slice gives another code and falls through to dispatching.
      if (MsgWaitForMultipleObjects(1, &handle, FALSE, slice, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
      quitting = !DispatchQueuedMessages();
    }
  }
}

// A null result or a failed array build leaves *result untouched. Code 0 with Number(5) answers
// [0, 5].
void AnswerScriptArray(VARIANT* result, LONG code, std::initializer_list<VARIANT> values) {
  if (!result) return;
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
  if (!array) return;
  VARIANT first = Number(code);
  JSArrayAppendVariant(array, &first);
  for (const VARIANT& value : values) JSArrayAppendVariant(array, &value);
  VariantInit(result);
  JSArrayToSafeArray(array, result);
  JSArrayDelete(array);
}

}  // namespace net_script
