// VARIANT helpers.
#include "runtime/variant_helpers.h"

#include <dispex.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/com_pointer.h"
#include "runtime/keyed_list.h"
#include "runtime/keyed_list_group.h"

// {BABE0C76-9AA0-47DC-B29F-3B6559C054EF}
const IID IID_IVYNDispatch = {0xBABE0C76, 0x9AA0, 0x47DC, {0xB2, 0x9F, 0x3B, 0x65, 0x59, 0xC0, 0x54, 0xEF}};

namespace {

// {A6EF9860-C720-11D0-9337-00A0C90DCAA9}
const IID kIidDispatchEx = {0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};

// The VARIANT after following VT_BYREF|VT_VARIANT references.
const VARIANT* Deref(const VARIANT* variant) {
  // At most 16 references are followed, so a variant that refers to itself cannot loop forever. A
  // longer chain leaves the result still VT_BYREF|VT_VARIANT, which callers that switch on the
  // type send to their default case. A null reference inside the chain gives null, so callers test
  // the result again.
  int depth = 0;
  while (variant && V_VT(variant) == (VT_BYREF | VT_VARIANT) && depth++ < 16) {
    variant = V_VARIANTREF(variant);
  }
  return variant;
}

BSTR AnsiToBstr(const char* text) {
  // Null and empty text both give a zero-length BSTR, so a null result means only that an
  // allocation failed. The caller owns the string.
  if (!text || !*text) return SysAllocString(L"");
  int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars <= 0) return SysAllocString(L"");
  // With a length of -1 the count includes the terminator, while SysAllocStringLen adds its own.
  // For "abc" chars is 4, so 3 characters plus a terminator are allocated, and the second
  // conversion fills all 4.
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(chars - 1));
  if (!result) return nullptr;
  MultiByteToWideChar(CP_ACP, 0, text, -1, result, chars);
  return result;
}

// Converts in two passes, one to measure and one to write, and returns a block for MemFree. Null
// text gives an empty string, not null. The spare bytes let a caller append in place without
// reallocating.
char* WideToHeap(const wchar_t* text, UINT codePage, int spare) {
  if (spare < 0) spare = 0;
  // wcslen stops at the first zero character, so a BSTR with embedded zeros is cut there. The
  // length must be tested before converting, because WideCharToMultiByte treats a zero length as
  // an error.
  UINT length = text ? static_cast<UINT>(wcslen(text)) : 0;
  int bytes = length ? WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr,
                                           0, nullptr, nullptr)
                     : 0;
  if (bytes < 0) bytes = 0;
  // MemAlloc adds two zero bytes: bytes + spare + 3 zero-filled bytes.
  char* result = static_cast<char*>(MemAlloc(static_cast<size_t>(bytes) + spare + 1));
  // The explicit length means the conversion writes no terminator. The string ends properly only
  // because the block is zero-filled beyond the converted bytes.
  if (bytes) {
    WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), result, bytes, nullptr,
                        nullptr);
  }
  return result;
}

// Converts strings only and never formats numbers or objects. VT_NULL gives an empty string, while
// other types give null, so callers can tell "no text" from "not text". A non-null result must be
// released with MemFree.
char* VariantToHeapText(const VARIANT* variant, UINT codePage, int spare) {
  variant = Deref(variant);
  if (!variant) return nullptr;
  switch (V_VT(variant)) {
    case VT_BSTR:
      return WideToHeap(V_BSTR(variant), codePage, spare);
    case VT_BYREF | VT_BSTR:
      return WideToHeap(V_BSTRREF(variant) ? *V_BSTRREF(variant) : nullptr, codePage, spare);
    case VT_NULL:
      return WideToHeap(nullptr, codePage, spare);
    default:
      return nullptr;
  }
}

// Removes a leading "async:" or "sync:" in place, ignoring ASCII case, and returns 2 or 1 for the
// prefix found, or 0 with the text unchanged. For "ASYNC:foo", n is 6 and rest is 3, so four
// characters move to the front, leaving "foo" and a result of 2.
template <typename Char>
int StripPrefix(Char* text) {
  if (!text || !*text) return 0;
  auto starts = [text](const char* prefix) {
    size_t i = 0;
    // Text shorter than the prefix is not read past its end, because its terminator fails the
    // comparison and stops the loop.
    for (; prefix[i]; ++i) {
      Char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c + ('a' - 'A'));
      if (c != static_cast<Char>(prefix[i])) return size_t{0};
    }
    return i;
  };
  size_t n = starts("async:");
  int mode = 2;
  if (!n) {
    n = starts("sync:");
    mode = 1;
  }
  if (!n) return 0;
  size_t rest = 0;
  while (text[n + rest]) ++rest;
  // Source and target overlap, so memmove is required. The extra character is the terminator.
  memmove(text, text + n, (rest + 1) * sizeof(Char));
  return mode;
}

}  // namespace

// ---------------------------------------------------------------------------
// Makers

int MakeVariantDouble(double value, VARIANT* variant) {
  if (!variant) return 0;
  // Like the other makers, this overwrites the target without releasing what it held. A variant
  // that already owns a string or object must be cleared first.
  VariantInit(variant);
  V_VT(variant) = VT_R8;
  V_R8(variant) = value;
  return 1;
}

int MakeVariantBool(VARIANT* variant, int flag) {
  if (!variant) return 0;
  VariantInit(variant);
  V_VT(variant) = VT_BOOL;
  // VARIANT_TRUE is -1, so a nonzero flag is normalised here and not stored as given.
  V_BOOL(variant) = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return 1;
}

int MakeVariantLong(VARIANT* variant, LONG value) {
  if (!variant) return 0;
  VariantInit(variant);
  V_VT(variant) = VT_I4;
  V_I4(variant) = value;
  return 1;
}

int MakeVariantULong(VARIANT* variant, ULONG value) {
  if (!variant) return 0;
  VariantInit(variant);
  V_VT(variant) = VT_UI4;
  V_UI4(variant) = value;
  return 1;
}

int MakeVariantNull(VARIANT* variant) {
  if (!variant) return 0;
  VariantInit(variant);
  V_VT(variant) = VT_NULL;
  return 1;
}

int MakeVariantUnknown(VARIANT* variant, IUnknown* object) {
  if (!variant) return 0;
  VariantInit(variant);
  // A null object becomes VT_NULL, so a VT_UNKNOWN made here always holds a usable pointer.
  if (!object) {
    V_VT(variant) = VT_NULL;
    return 1;
  }
  // The variant holds its own reference, which VariantClear later releases. The caller keeps the
  // one it had.
  object->AddRef();
  V_VT(variant) = VT_UNKNOWN;
  V_UNKNOWN(variant) = object;
  return 1;
}

int MakeVariantDispatch(VARIANT* variant, IDispatch* object) {
  if (!variant) return 0;
  VariantInit(variant);
  if (!object) {
    V_VT(variant) = VT_NULL;
    return 1;
  }
  object->AddRef();
  V_VT(variant) = VT_DISPATCH;
  V_DISPATCH(variant) = object;
  return 1;
}

int MakeVariantString(const char* text, VARIANT* variant) {
  if (!variant) return 0;
  VariantInit(variant);
  V_VT(variant) = VT_BSTR;
  V_BSTR(variant) = AnsiToBstr(text);
  return 1;
}

int MakeVariantWideString(const wchar_t* text, VARIANT* variant) {
  if (!variant) return 0;
  VariantInit(variant);
  V_VT(variant) = VT_BSTR;
  V_BSTR(variant) = SysAllocString(text ? text : L"");
  return 1;
}

// Same work as MakeVariantString, but the result is 0 in every case, so it cannot be used to
// detect a null variant.
int SetVariantString(const char* text, VARIANT* variant) {
  MakeVariantString(text, variant);
  return 0;
}

int SetVariantLong(VARIANT* variant, LONG value) {
  MakeVariantLong(variant, value);
  return 0;
}

int SetVariantDispatch(VARIANT* variant, IDispatch* object) {
  MakeVariantDispatch(variant, object);
  return 0;
}

// ---------------------------------------------------------------------------
// Type tests

bool IsArrayVariant(const VARIANT* variant) {
  // The type must match exactly: arrays of other element types and arrays held by reference give
  // false. The tests below are equally strict and follow no references.
  return variant && V_VT(variant) == (VT_ARRAY | VT_VARIANT);
}
bool IsEmptyVariant(const VARIANT* variant) { return variant && V_VT(variant) == VT_EMPTY; }
bool IsDispatchVariant(const VARIANT* variant) { return variant && V_VT(variant) == VT_DISPATCH; }
bool IsBoolVariant(const VARIANT* variant) { return variant && V_VT(variant) == VT_BOOL; }
bool IsStringVariant(const VARIANT* variant) { return variant && V_VT(variant) == VT_BSTR; }

bool IsNumericVarType(VARTYPE type) {
  // The first range covers VT_I2, VT_I4, VT_R4 and VT_R8, and the last runs from VT_I1 to VT_UINT,
  // including the 64-bit integers. VT_BOOL, VT_DATE and VT_CY fall outside. A type with VT_BYREF
  // set is above both ranges and fails too.
  return (type >= VT_I2 && type <= VT_R8) || type == VT_DECIMAL ||
         (type >= VT_I1 && type <= VT_UINT);
}

// ---------------------------------------------------------------------------
// Small services

HRESULT VariantInitCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination) return E_POINTER;
  // VariantCopy clears its destination first, so raw memory must be initialised or random bits
  // would be freed as a string or object. A null source leaves the destination VT_EMPTY.
  VariantInit(destination);
  if (!source) return S_OK;
  return VariantCopy(destination, const_cast<VARIANT*>(source));
}

int VariantClearOk(VARIANT* variant) {
  if (variant) VariantClear(variant);
  return 1;
}

int VariantInitOk(VARIANT* variant) {
  if (variant) VariantInit(variant);
  return 1;
}

int VariantCopyRaw(VARIANT* destination, const VARIANT* source) {
  // This is a bitwise copy with no AddRef and no string duplication. Both variants then refer to
  // the same resource, so only one of them may be cleared.
  if (destination && source) memcpy(destination, source, sizeof(VARIANT));
  return 1;
}

void FreeBSTR(BSTR* variable) {
  if (!variable) return;
  SysFreeString(*variable);
  *variable = nullptr;
}

// ---------------------------------------------------------------------------
// Readers

SAFEARRAY* VariantGetSafeArray(const VARIANT* variant) {
  // The returned array still belongs to the variant. Callers must not destroy it, nor use it after
  // the variant is cleared.
  variant = Deref(variant);
  if (!variant) return nullptr;
  VARTYPE type = V_VT(variant);
  if (!(type & VT_ARRAY)) return nullptr;
  if (type & VT_BYREF) return V_ARRAYREF(variant) ? *V_ARRAYREF(variant) : nullptr;
  return V_ARRAY(variant);
}

// Returns a counted reference that the caller must release, whichever branch found the object.
IDispatch* VariantGetDispatch(const VARIANT* variant) {
  variant = Deref(variant);
  if (!variant) return nullptr;
  IDispatch* object = nullptr;
  switch (V_VT(variant)) {
    case VT_DISPATCH:
      object = V_DISPATCH(variant);
      break;
    case VT_BYREF | VT_DISPATCH:
      object = V_DISPATCHREF(variant) ? *V_DISPATCHREF(variant) : nullptr;
      break;
    case VT_BYREF | VT_UNKNOWN:
      // Taken as an IDispatch the way script engines pass objects by
      // reference; queried properly so a plain IUnknown gives null.
      if (V_UNKNOWNREF(variant) && *V_UNKNOWNREF(variant)) {
        IDispatch* queried = nullptr;
        if (SUCCEEDED((*V_UNKNOWNREF(variant))
                          ->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&queried)))) {
          // QueryInterface has already added the caller's reference, so this returns before the
          // AddRef at the end, which would leak one.
          return queried;
        }
      }
      return nullptr;
    default:
      return nullptr;
  }
  if (object) object->AddRef();
  return object;
}

void* VariantGetVYNDispatch(const VARIANT* variant) {
  IDispatch* object = VariantGetDispatch(variant);
  if (!object) return nullptr;
  void* result = nullptr;
  if (FAILED(object->QueryInterface(IID_IVYNDispatch, &result))) result = nullptr;
  // Releases the reference taken by VariantGetDispatch. The queried interface carries its own,
  // which passes to the caller.
  object->Release();
  return result;
}

LONG VariantToInt(const VARIANT* variant) {
  if (!variant) return 0;
  VARTYPE type = V_VT(variant);
  bool byRef = (type & VT_BYREF) != 0;
  // Masking off VT_BYREF lets the value and reference forms share a case, with byRef choosing how
  // the value is read.
  switch (type & ~VT_BYREF) {
    case VT_VARIANT:
      return byRef ? VariantToInt(V_VARIANTREF(variant)) : 0;
    case VT_BSTR: {
      if (byRef) return 0;
      BSTR text = V_BSTR(variant);
      if (!text || !*text) return 0;
      wchar_t head[16] = {};
      // Only the first 15 characters count. wcsncpy adds no terminator when it fills them all, so
      // the zeroed sixteenth element ends the string. Parsing stops at the first non-digit, so
      // "42px" gives 42.
      wcsncpy(head, text, 15);
      char ansi[64] = {};
      WideCharToMultiByte(CP_ACP, 0, head, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
      return atoi(ansi);
    }
    case VT_I1:
      return byRef ? *V_I1REF(variant) : V_I1(variant);
    case VT_UI1:
      return byRef ? *V_UI1REF(variant) : V_UI1(variant);
    case VT_I2:
      return byRef ? *V_I2REF(variant) : V_I2(variant);
    case VT_UI2:
      return byRef ? *V_UI2REF(variant) : V_UI2(variant);
    case VT_I4:
      return byRef ? *V_I4REF(variant) : V_I4(variant);
    case VT_UI4:
      return static_cast<LONG>(byRef ? *V_UI4REF(variant) : V_UI4(variant));
    case VT_INT:
      return byRef ? *V_INTREF(variant) : V_INT(variant);
    case VT_R4: {
      ULONG value = 0;
      // This conversion rounds and rejects negative values out of range, so 2.7 gives 3 and -5.0
      // gives 0. The VT_R8 case truncates instead.
      if (FAILED(VarUI4FromR4(byRef ? *V_R4REF(variant) : V_R4(variant), &value))) return 0;
      return static_cast<LONG>(value);
    }
    case VT_R8: {
      double value = byRef ? *V_R8REF(variant) : V_R8(variant);
      // Out of the 64-bit range the conversion is undefined: give 0.
      if (!(value > -9.2e18 && value < 9.2e18)) return 0;
      // Going through 64 bits keeps the low 32 bits of large values: 4294967298.0 gives 2. NaN
      // fails both comparisons above and has already returned 0.
      return static_cast<LONG>(static_cast<long long>(value));
    }
    default:
      return 0;
  }
}

bool VariantToBool(const VARIANT* variant) {
  variant = Deref(variant);
  if (!variant) return false;
  VARTYPE type = V_VT(variant);
  switch (type) {
    case VT_EMPTY:
      return false;
    case VT_BOOL:
      return V_BOOL(variant) != 0;
    case VT_BYREF | VT_BOOL:
      return V_BOOLREF(variant) && *V_BOOLREF(variant) != 0;
    case VT_BSTR: {
      char* text = VariantToAnsiString(variant, 0);
      bool result = true;
      // Any text other than empty, "FALSE" or "NO" in any case is true, so even "0" reads as true.
      if (!text || !*text || _stricmp(text, "FALSE") == 0 || _stricmp(text, "NO") == 0) {
        result = false;
      }
      MemFree(text);
      return result;
    }
    default:
      if (IsNumericVarType(type)) return VariantToInt(variant) != 0;
      return false;
  }
}

char* VariantToUtf8String(const VARIANT* variant, int spare) {
  return VariantToHeapText(variant, CP_UTF8, spare);
}

char* VariantToAnsiString(const VARIANT* variant, int spare) {
  return VariantToHeapText(variant, CP_ACP, spare);
}

// ---------------------------------------------------------------------------
// Script object services

bool GetScriptObjectProperty(const VARIANT* variant, VARIANT* result) {
  // The object must be held directly as VT_DISPATCH; references are not followed here. Objects
  // without IDispatchEx give false.
  if (!variant || V_VT(variant) != VT_DISPATCH || !V_DISPATCH(variant)) return false;
  IDispatchEx* object = nullptr;
  if (FAILED(V_DISPATCH(variant)->QueryInterface(kIidDispatchEx,
                                                 reinterpret_cast<void**>(&object))) ||
      !object) {
    return false;
  }
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  HRESULT hr = object->InvokeEx(-2700, GetUserDefaultLCID(), DISPATCH_PROPERTYGET, &none, result,
                                nullptr, nullptr);
  object->Release();
  return SUCCEEDED(hr);
}

int GetStoredMemberValue(const wchar_t* name, VARIANT* result, KeyedList* members,
                         LONG* outCookie) {
  // Set before the first exit, so the caller reads -1 on each path that finds no object.
  if (outCookie) *outCookie = -1;
  if (!name || !*name || !members) return 0;
  // The lock object lives until the function returns, so the node is looked up, checked and copied
  // within its scope.
  KeyedListLock lock(members);
  LONG position = members->FindWideString(name, 1);
  if (position < 0) return 0;
  LLITEM* node = members->GetNodeAt(position);
  // The key is compared again, ignoring case, so a position whose node has another name counts as
  // not found.
  if (!LLITEM::IsValid(node) || !node->key ||
      _wcsicmp(static_cast<const wchar_t*>(node->key), name) != 0) {
    return 0;
  }
  const StoredVariant* stored = static_cast<const StoredVariant*>(node->data);
  if (!stored) return 0;
  int copied = StoredVariant::Get(result, stored);
  // A cookie is reported only when the copied value is an object; for other values it stays -1.
  if (copied && result && V_VT(result) == VT_DISPATCH && outCookie) {
    *outCookie = static_cast<LONG>(stored->cookie);
  }
  return copied;
}

void VariantArray::Clear(VariantArray* array) {
  if (!array) return;
  // Each element may own a string or reference, so all are cleared before their block is freed.
  // Resetting the fields afterwards leaves an empty array that can be cleared again.
  for (LONG i = 0; i < array->count; ++i) VariantClear(&array->items[i]);
  MemFree(array->items);
  array->items = nullptr;
  array->count = 0;
}

void VariantArray::Delete(VariantArray* array) {
  if (!array) return;
  Clear(array);
  delete array;
}

// Returns an array even when there are no arguments, so callers see a count of 0 and not null. It
// is released with VariantArray::Delete.
VariantArray* CopyPositionalArguments(const DISPPARAMS* parameters) {
  VariantArray* array = new VariantArray();
  if (!parameters || !parameters->rgvarg) return array;
  // cArgs includes the named arguments, which come first in rgvarg. With cArgs 5 and cNamedArgs 2,
  // count is 3 and elements 2 to 4 are copied. Automation passes arguments in reverse, and that
  // order is kept, so items[0] is the last positional argument.
  LONG count = static_cast<LONG>(parameters->cArgs) - static_cast<LONG>(parameters->cNamedArgs);
  if (count <= 0) return array;
  array->items = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT) * static_cast<size_t>(count)));
  for (LONG i = 0; i < count; ++i) {
    VariantInitCopy(&array->items[i], &parameters->rgvarg[parameters->cNamedArgs + i]);
  }
  array->count = count;
  return array;
}

int StripCallModePrefix(char* text) { return StripPrefix(text); }
int StripCallModePrefix(wchar_t* text) { return StripPrefix(text); }

// Records a member in up to two lists: listA by name, and holderD's list by number. Returns 0 only
// for a null group, and 1 even if neither list was changed.
int DispatchExRegisterMember(LONG memberNumber, const wchar_t* name, LONG kind,
                             KeyedListGroup* members, DWORD objectFlags, void* owner) {
  if (!members) return 0;
  // The number is stored in the pointer itself, not pointed to. Widening through intptr_t
  // preserves the sign of negative member numbers on 64-bit builds.
  void* number = reinterpret_cast<void*>(static_cast<intptr_t>(memberNumber));
  void* kindWord = reinterpret_cast<void*>(static_cast<intptr_t>(kind));
  if (members->listA) {
    // Flag 0x10 selects appending, with no check on the name. Otherwise a null or empty name is
    // skipped here, though the member can still be recorded by number below.
    if (objectFlags & 0x10) {
      members->listA->InsertWideString(name, 0x10000001, kListAppend, number, kindWord);
    } else if (name && *name) {
      members->listA->SetWideString(name, LLF_TEXT_KEY, number, kindWord, 1);
    }
  }
  // Flag 0x20000 suppresses the entry by number, which is the one that carries the owner.
  if (!(objectFlags & 0x20000) && members->holderD && members->holderD->List()) {
    members->holderD->List()->Set(number, 0, owner, kindWord, 1, LLF_POINTER_KEY | LLF_TEXT_KEY);
  }
  return 1;
}
