// Helpers shared by the script classes and the system area families.
#include "script/class_support.h"

#include <cstring>

#include "runtime/heap.h"
#include "runtime/variant_helpers.h"
#include "script/return_object.h"

// Gives the script classes one way to read arguments in page order, set up instances and hand
// objects back in a VARIANT. COM stores arguments last first; ScriptArg turns the position round,
// and the other readers go through it, so they share its handling of missing arguments and
// references. AnswerObject ends the path of a new object by taking over the caller's reference.
const VARIANT* ScriptArg(const DISPPARAMS* params, UINT position) {
  UINT count = ScriptArgCount(params);
  if (position >= count) return nullptr;
  // With three arguments, position 0 reads rgvarg[2] and position 2 reads rgvarg[0].
  const VARIANT* value = &params->rgvarg[count - 1 - position];
  if (V_VT(value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

bool ScriptArgGiven(const DISPPARAMS* params, UINT position) {
  const VARIANT* value = ScriptArg(params, position);
  return value && V_VT(value) != VT_EMPTY;
}

CVYNDispatchEx* NewClassInstance(CVYNDispatchEx* classObject, DispatchExNameResolver resolver,
                                 DispatchExCallback callback) {
  return CVYNDispatchEx::Create(classObject->TypeName(), classObject->OwnerWindow(), resolver,
                                callback, kDispNamed | kDispResultNames);
}

void RegisterClassMembers(CVYNDispatchEx* object, const ClassMember* members, size_t count) {
  if (!object || !object->Members()) return;
  for (size_t i = 0; i < count; ++i) {
    DispatchExRegisterMember(members[i].number, members[i].name, members[i].kind,
                             object->Members(), object->Flags(), object);
  }
}

// The result takes its own reference before the caller's is released; the other way round, a new
// object could be destroyed before it was stored. The release happens without a result too.
HRESULT AnswerObject(VARIANT* result, CVYNDispatchEx* object) {
  if (result) {
    if (object) {
      MakeVariantDispatch(result, static_cast<IDispatchEx*>(object));
    } else {
      MakeVariantNull(result);
    }
  }
  if (object) object->Release();
  return S_OK;
}

CVYNDispatchEx* NewOutcomeObject(CVYNDispatchEx* owner, bool success) {
  return VYNCreateReturnObject(owner ? owner->OwnerWindow() : nullptr, success ? 1 : 0, 1,
                               static_cast<ULONG>(-1), 4);
}

CVYNDispatchEx* NewSystemCodeObject(CVYNDispatchEx* owner, LONG code) {
  return VYNCreateReturnObject(owner ? owner->OwnerWindow() : nullptr, code, 0,
                               static_cast<ULONG>(code), 1);
}

char* ScriptArgAnsi(const DISPPARAMS* params, UINT position, int spare) {
  const VARIANT* value = ScriptArg(params, position);
  char* text = nullptr;
  if (value && V_VT(value) == VT_BSTR) {
    text = VariantToAnsiString(value, spare);
  } else if (value && V_VT(value) != VT_EMPTY && V_VT(value) != VT_NULL) {
    // Numbers and other types are converted in a copy, so the page's own argument keeps its type.
    VARIANT copy;
    VariantInit(&copy);
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
      text = VariantToAnsiString(&copy, spare);
      // The text may be a key or a password: the copy goes wiped.
      if (V_VT(&copy) == VT_BSTR && V_BSTR(&copy)) SecureZeroMemory(V_BSTR(&copy), SysStringByteLen(V_BSTR(&copy)));
    }
    VariantClear(&copy);
  }
  // A failed conversion also ends here, so callers get an empty text and see null only when this
  // allocation fails.
  if (!text) {
    text = static_cast<char*>(MemAlloc(static_cast<size_t>(spare) + 4));
    if (text) text[0] = 0;
  }
  return text;
}

// VT_NULL counts as given, so it goes to VariantToInt and not to the fallback.
LONG ScriptArgInt(const DISPPARAMS* params, UINT position, LONG fallback) {
  if (!ScriptArgGiven(params, position)) return fallback;
  return VariantToInt(ScriptArg(params, position));
}

// The text must be zero-terminated, since strlen decides how much is wiped.
void FreeSecretText(char* text) {
  if (!text) return;
  SecureZeroMemory(text, strlen(text));
  MemFree(text);
}
