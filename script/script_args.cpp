// Argument lists and direct page calls.
#include "script/script_args.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "script/page_call.h"

namespace {

// One argument of a format letter as a VARIANT (owned by the caller).
bool LetterValue(char letter, va_list* values, VARIANT* out) {
  // Starts as VT_EMPTY, so a letter that sets nothing still leaves a value that can be cleared.
  VariantInit(out);
  switch (letter) {
    case 'b':
      // Variable arguments promote bool to int and float to double, so those are the types read
      // for b and g. Each letter must match the width of the value passed, or all later values are
      // read from the wrong place.
      MakeVariantBool(out, va_arg(*values, int));
      return true;
    case 'd':
    case 'i':
      MakeVariantLong(out, va_arg(*values, LONG));
      return true;
    case 'g':
      MakeVariantDouble(va_arg(*values, double), out);
      return true;
    case 'n':
      MakeVariantNull(out);
      return true;
    case 'o':
      MakeVariantDispatch(out, va_arg(*values, IDispatch*));
      return true;
    case 'r':
      // Only the address is stored. The caller's VARIANT must outlive the list, and clearing this
      // item does not clear the target.
      V_VT(out) = VT_BYREF | VT_VARIANT;
      V_VARIANTREF(out) = va_arg(*values, VARIANT*);
      return true;
    case 's':
      MakeVariantString(va_arg(*values, const char*), out);
      return true;
    case 'u':
      MakeVariantULong(out, va_arg(*values, ULONG));
      return true;
    case 'v': {
      VARIANT* source = va_arg(*values, VARIANT*);
      // A null pointer gives an empty item, but the argument is used up and the item still counts,
      // so the later letters stay aligned.
      if (source) VariantCopy(out, source);
      return true;
    }
    case 'w':
      MakeVariantWideString(va_arg(*values, const wchar_t*), out);
      return true;
    default:
      // No value is taken for an unknown letter, and the caller stops there because it cannot know
      // how many bytes to skip.
      return false;
  }
}

}  // namespace

// Turns the letters into values one by one, ending at the first unknown letter and keeping those
// before it. With mode 0 and "<ds", the values 5 and "a" end up as {"a", 5}. In mode 1 a leading
// "<" is skipped and the order stays as written.
void* VYNBuildArgumentList(int mode, const char* format, ...) {
  if ((mode != 0 && mode != 1) || !format) return nullptr;
  bool reversed = *format == '<';
  if (reversed) ++format;
  size_t letters = strlen(format);
  va_list values;
  va_start(values, format);
  if (mode == 0) {
    auto* vector = new VariantArray();
    // At least one slot is requested, so an empty format does not ask for a block of zero bytes.
    vector->items = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT) * (letters ? letters : 1)));
    LONG count = 0;
    for (size_t i = 0; i < letters; ++i) {
      VARIANT value;
      if (!LetterValue(format[i], &values, &value)) break;
      // The bits move into the vector and take ownership with them, so value must not be cleared
      // here.
      vector->items[count++] = value;
    }
    // Counts the values really converted, which is fewer than letters when an unknown letter ended
    // the loop; the slots after it are uninitialised.
    vector->count = count;
    if (reversed) {
      // COM expects the last argument first. Swapping the raw structures moves ownership without
      // copying; with three items, 0 and 2 change places and 1 stays.
      for (LONG i = 0, j = count - 1; i < j; ++i, --j) {
        VARIANT swap = vector->items[i];
        vector->items[i] = vector->items[j];
        vector->items[j] = swap;
      }
    }
    va_end(values);
    return vector;
  }
  auto* array = new JSARRAY();
  for (size_t i = 0; i < letters; ++i) {
    VARIANT value;
    if (!LetterValue(format[i], &values, &value)) break;
    JSArrayAppendVariant(array, &value);
    // Unlike mode 0, the local value is still owned here after the append and has to be freed.
    VariantClear(&value);
  }
  va_end(values);
  return array;
}

int VYNArrayPushNull(JSARRAY* array) { return JSArrayAppendVariant(array, nullptr); }

int VYNArrayPushDispatch(JSARRAY* array, IDispatch* object) {
  return JSArrayInsertDispatch(array, object, kListAppend);
}

// The item holds the address of value and not its contents, so value must stay alive as long as
// the item is used.
int VYNArrayPushByRef(VARIANT* value, JSARRAY* array) {
  VARIANT reference;
  VariantInit(&reference);
  V_VT(&reference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&reference) = value;
  return JSArrayAppendVariant(array, &reference);
}


int VYNArrayPushContainerObject(const ContainerPointer& container, JSARRAY* array) {
  ComPointer<IDispatch> object;
  PageScriptSite* site = GetPageScriptSite();
  // Without a container or a site the object stays null and is appended anyway, so the array grows
  // by one and later items keep their positions.
  if (container.IsSet() && site) object.Assign(site->ContainerObject(container));
  return JSArrayInsertDispatch(array, object.Get(), kListAppend);
}

// Finds the cookie stored for the named property and delivers a call with that cookie, as decimal
// text, in place of a function name. Every early return clears arguments, so the caller gives them
// up even when no handler is found; VYNFireObjectEventArgs depends on this and does not clear its
// own value.
LONG VYNFireObjectEvent(VARIANT* arguments, CVYNDispatchEx* object, const wchar_t* name,
                        VARIANT* result, DWORD flags) {
  auto clear = [&]() {
    if (arguments) VariantClear(arguments);
  };
  if (!object || !name) {
    clear();
    return 2;
  }
  DISPID member = DISPID_UNKNOWN;
  // Only an ensured name's entry can hold an assigned handler.
  if (FAILED(DispatchExFindMember(name, object, &member)) || member < kEnsuredMemberBase) {
    clear();
    return 2;
  }
  wchar_t key[kDynamicKeySize];
  if (DispatchExFormatDynamicKey(object, name, key) < 0) {
    clear();
    return 2;
  }
  KeyedList* list = object->MemberList();
  DWORD cookie = 0;
  {
    // The lock covers the lookup and the reading of the cookie, since the node could be removed by
    // another thread. It is let go before the delivery, so that call is not made with the member
    // list locked.
    KeyedListLock lock(list);
    // The key length is in bytes and includes the terminator: a key of 6 characters gives 6 * 2 +
    // 2 = 14.
    LONG length = static_cast<LONG>(wcslen(key) * 2 + 2);
    LONG position = list->Find(key, length, 1);
    LLITEM* node = position >= 0 ? list->GetNodeAt(position) : nullptr;
    auto* stored = node ? static_cast<StoredVariant*>(node->data) : nullptr;
    // An entry may exist without holding an assigned value, so its kind and its data are both
    // checked before the cast pointer is used.
    if (node && reinterpret_cast<intptr_t>(node->object) == kMemberKindStored && stored) {
      cookie = stored->cookie;
    }
  }
  if (!cookie) {
    clear();
    return 2;
  }
  // The largest 32-bit cookie, 4294967295, takes 10 digits and a terminator, so 16 bytes are
  // enough.
  char function[16];
  snprintf(function, sizeof(function), "%lu", static_cast<unsigned long>(cookie));
  // The cookie stays with the stored value: the delivery must not revoke it.
  return VYNDeliverAPC(object->OwnerWindow(), function, nullptr, nullptr, arguments, result,
                       flags | 0x500, nullptr, 0, nullptr);
}

LONG VYNFireObjectEventArgs(DWORD flags, CVYNDispatchEx* object, const wchar_t* name,
                            JSARRAY* array, VARIANT* result) {
  VARIANT value;
  VariantInit(&value);
  // With no array the value stays empty, yet the array flag is still passed on.
  if (array) JSArrayToSafeArray(array, &value);
  return VYNFireObjectEvent(&value, object, name, result, flags | kAPCArrayArguments);
}

// Looks the function up by name, copies the arguments in reverse and invokes it. An array of 1, 2,
// 3 becomes the list 3, 2, 1, as DISPPARAMS requires.
HRESULT VYNCallScriptFunction(IDispatchEx* script, const wchar_t* name, const VARIANT* arguments,
                              VARIANT* result) {
  if (!script || !name) return E_FAIL;
  BSTR text = SysAllocString(name);
  DISPID member = DISPID_UNKNOWN;
  // The ensure flag is left out on purpose of the lookup: a missing function returns an error and
  // is not added to the scope.
  HRESULT hr = script->GetDispID(text, fdexNameCaseSensitive, &member);
  SysFreeString(text);
  if (FAILED(hr)) return hr;
  // Arguments in script order, reversed into the call's list.
  VARIANT* items = nullptr;
  LONG count = 0;
  SAFEARRAY* array = arguments ? VariantGetSafeArray(arguments) : nullptr;
  VARIANT* source = nullptr;
  // Anything but a one-dimensional array is ignored and the function is called without arguments.
  // The array data stays locked until SafeArrayUnaccessData below.
  if (array && SafeArrayGetDim(array) == 1 &&
      SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&source)))) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    // Both bounds are inclusive: 0 to 2 is three items, and an empty array, 0 to -1, gives zero.
    count = high - low + 1;
    items = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT) * (count > 0 ? count : 1)));
    for (LONG i = 0; i < count; ++i) {
      VariantInit(&items[count - 1 - i]);
      // The data pointer already points at the first element, so source is indexed from 0 whatever
      // the lower bound is. The copies belong to this function and are cleared after the call.
      VariantCopy(&items[count - 1 - i], &source[i]);
    }
    SafeArrayUnaccessData(array);
  }
  DISPPARAMS params = {items, nullptr, static_cast<UINT>(count), 0};
  hr = script->InvokeEx(member, 0x800, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  for (LONG i = 0; i < count; ++i) VariantClear(&items[i]);
  MemFree(items);
  return hr;
}

HRESULT VYNCallPageFunction(const ContainerPointer& container, const char* name, JSARRAY* array,
                            VARIANT* result, DWORD flags) {
  ContainerPointer copy(container);
  if (!copy.IsSet() || !copy->window || !name) return 1;
  // This branch does not pass result on, so nothing is written to it, and the answer is 1 whatever
  // the delivery reports. As an HRESULT, 1 counts as success, so SUCCEEDED alone does not show
  // that the function ran.
  if (flags & 1) {
    HWND target = copy->hostWindow ? copy->hostWindow : copy->window;
    VYNDeliverAPCArgs(target, name, array, nullptr, 0x41, nullptr, 0, nullptr, &copy);
    return 1;
  }
  PageScriptSite* site = GetPageScriptSite();
  if (!site) return E_FAIL;
  ComPointer<IDispatchEx> script(site->GetPageScript(copy));
  if (!script) return E_FAIL;
  VARIANT arguments;
  VariantInit(&arguments);
  if (array) JSArrayToSafeArray(array, &arguments);
  wchar_t* wide = AnsiToWideAlloc(name, 0);
  HRESULT hr = VYNCallScriptFunction(script.Get(), wide, &arguments, result);
  MemFree(wide);
  // VYNCallScriptFunction made its own copies, so this array is still owned here, also when the
  // call failed.
  VariantClear(&arguments);
  return hr;
}

bool ScriptSetGlobal(const wchar_t* name, IDispatchEx* script, const VARIANT* value) {
  if (!script || !name || !value) return false;
  BSTR text = SysAllocString(name);
  DISPID member = DISPID_UNKNOWN;
  // Ensure creates the global if it does not exist yet, so one path serves both defining and
  // overwriting.
  HRESULT hr = script->GetDispID(text, fdexNameEnsure | fdexNameCaseSensitive, &member);
  SysFreeString(text);
  if (FAILED(hr)) return false;
  VARIANT argument;
  VariantInit(&argument);
  VariantCopy(&argument, const_cast<VARIANT*>(value));
  // Automation requires the new value of a property put to be a named argument with this id; hence
  // one argument, of which one is named.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&argument, &named, 1, 1};
  hr = script->InvokeEx(member, 0x409, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  VariantClear(&argument);
  return SUCCEEDED(hr);
}

bool ScriptGetGlobal(IDispatchEx* script, const wchar_t* name, VARIANT* result) {
  if (!script || !name || !result) return false;
  BSTR text = SysAllocString(name);
  DISPID member = DISPID_UNKNOWN;
  // Without ensure, reading a missing global returns false and leaves the scope as it was.
  HRESULT hr = script->GetDispID(text, fdexNameCaseSensitive, &member);
  SysFreeString(text);
  if (FAILED(hr)) return false;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return SUCCEEDED(
      script->InvokeEx(member, 0x409, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr));
}

bool VYNDefineGlobalNumber(IDispatchEx* script, const wchar_t* name, ULONG number) {
  VARIANT value;
  // A number owns no memory, so nothing is cleared here, unlike in the string and object versions
  // below.
  MakeVariantULong(&value, number);
  return ScriptSetGlobal(name, script, &value);
}

bool VYNDefineGlobalString(IDispatchEx* script, const wchar_t* name, const char* text) {
  VARIANT value;
  MakeVariantString(text, &value);
  bool done = ScriptSetGlobal(name, script, &value);
  // ScriptSetGlobal works on its own copy, so the string made here is freed whether or not the put
  // succeeded.
  VariantClear(&value);
  return done;
}

bool VYNDefineGlobalObject(IDispatchEx* script, IDispatch* object, const wchar_t* name) {
  VARIANT value;
  MakeVariantDispatch(&value, object);
  bool done = ScriptSetGlobal(name, script, &value);
  VariantClear(&value);
  return done;
}

int VYNVariantCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination) return 0;
  // The old content is overwritten and not freed, so destination must own nothing on entry. A null
  // source leaves it empty and still answers 1.
  VariantInit(destination);
  if (source) VariantCopy(destination, const_cast<VARIANT*>(source));
  return 1;
}
