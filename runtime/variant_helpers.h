// VARIANT helpers: result makers, type tests, readers and the small services
// that the script object class uses. Readers follow a VT_BYREF|VT_VARIANT
// to the referenced VARIANT first. Makers VariantInit their VARIANT first and
// give 0 without effect for a null VARIANT pointer.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include "runtime/heap.h"

struct KeyedListGroup;

// --- Result makers -------------------------------------------------------
int MakeVariantDouble(double value, VARIANT* variant);
int MakeVariantBool(VARIANT* variant, int flag);          // VT_BOOL -1 / 0
int MakeVariantLong(VARIANT* variant, LONG value);
int MakeVariantULong(VARIANT* variant, ULONG value);
int MakeVariantNull(VARIANT* variant);
int MakeVariantUnknown(VARIANT* variant, IUnknown* object);    // AddRef; VT_NULL for null
int MakeVariantDispatch(VARIANT* variant, IDispatch* object);  // AddRef; VT_NULL for null
// VT_BSTR from ANSI text in the system code page ("" for null or empty).
int MakeVariantString(const char* text, VARIANT* variant);
// VT_BSTR from wide text ("" for null).
int MakeVariantWideString(const wchar_t* text, VARIANT* variant);
int SetVariantString(const char* text, VARIANT* variant);      // returns 0
int SetVariantLong(VARIANT* variant, LONG value);               // returns 0
int SetVariantDispatch(VARIANT* variant, IDispatch* object);    // returns 0

// --- Type tests (on the VARTYPE) -----------------------------------------
bool IsArrayVariant(const VARIANT* variant);     // VT_ARRAY|VT_VARIANT
bool IsEmptyVariant(const VARIANT* variant);     // VT_EMPTY
bool IsDispatchVariant(const VARIANT* variant);
bool IsBoolVariant(const VARIANT* variant);
bool IsStringVariant(const VARIANT* variant);
bool IsNumericVarType(VARTYPE type);  // VT_I2, VT_I4, VT_R4, VT_R8, VT_DECIMAL, VT_I1..VT_UINT

// --- Small services -------------------------------------------------------
HRESULT VariantInitCopy(VARIANT* destination, const VARIANT* source);
int VariantClearOk(VARIANT* variant);
int VariantInitOk(VARIANT* variant);
// Copies the bytes of the VARIANT without reference counting.
int VariantCopyRaw(VARIANT* destination, const VARIANT* source);
// SysFreeString, then the variable becomes null.
void FreeBSTR(BSTR* variable);

// --- Readers ---------------------------------------------------------------
// The SAFEARRAY of an array VARIANT, or the referenced one of
// VT_ARRAY|VT_BYREF; null otherwise. Not a new reference.
SAFEARRAY* VariantGetSafeArray(const VARIANT* variant);
// The object of VT_DISPATCH, VT_BYREF|VT_DISPATCH or VT_BYREF|VT_UNKNOWN,
// with a reference added for the caller; null otherwise.
IDispatch* VariantGetDispatch(const VARIANT* variant);
// The interface id that every script object of the system answers with its
// own object pointer.
extern const IID IID_IVYNDispatch;
// VariantGetDispatch, then QueryInterface for IID_IVYNDispatch: the script
// object with one reference, or null.
void* VariantGetVYNDispatch(const VARIANT* variant);
LONG VariantToInt(const VARIANT* variant);
bool VariantToBool(const VARIANT* variant);
// A new heap UTF-8 text (spare bytes + 3 zero bytes after it) of a VT_BSTR
// or VT_BYREF|VT_BSTR; "" for VT_NULL and a null BSTR; null for other types.
// The caller frees it with MemFree.
char* VariantToUtf8String(const VARIANT* variant, int spare = 0);
inline char* VariantToWideString(const VARIANT* variant, int spare = 0) {
  return VariantToUtf8String(variant, spare);
}
// The same in the system code page.
char* VariantToAnsiString(const VARIANT* variant, int spare = 0);

// --- Script object services ----------------------------------------------
// Property get of member -2700 through IDispatchEx::InvokeEx on a
// VT_DISPATCH VARIANT; true when the call succeeds.
bool GetScriptObjectProperty(const VARIANT* variant, VARIANT* result);
// Looks a member name up in a member list whose data words are
// StoredVariant records and copies its value into result; *outCookie starts
// at -1 and receives the stored cookie for an object. 0 for an empty or
// unknown name.
class KeyedList;
int GetStoredMemberValue(const wchar_t* name, VARIANT* result, KeyedList* members,
                         LONG* outCookie);

// {items, count}: copies of VARIANTs (e.g. positional arguments).
struct VariantArray {
  VARIANT* items = nullptr;
  LONG count = 0;
  // VariantClear on each item, frees the item array.
  static void Clear(VariantArray* array);
  // Clear, then frees the record.
  static void Delete(VariantArray* array);
};
// A new record holding copies of the positional arguments (the entries of
// rgvarg after the first cNamedArgs, in their order).
VariantArray* CopyPositionalArguments(const DISPPARAMS* parameters);

// Removes a leading "async:" (2) or "sync:" (1), case-insensitive, in place;
// 0 otherwise (also for null or empty text).
int StripCallModePrefix(char* text);
int StripCallModePrefix(wchar_t* text);

// Member kinds.
constexpr LONG kMemberMethod = 1;
constexpr LONG kMemberProperty = 2;
// Registers a member in a script object's member lists: list A of the group
// takes the name (appended unsorted with node flags 0x10000001 when the
// object flags have 0x10, else set sorted with exact comparison), holder D's
// list the member number as a pointer key (unless the object flags have
// 0x20000). Returns 1.
int DispatchExRegisterMember(LONG memberNumber, const wchar_t* name, LONG kind,
                             KeyedListGroup* members, DWORD objectFlags, void* owner);
inline int DispatchExRegisterProperty(LONG memberNumber, const wchar_t* name,
                                      KeyedListGroup* members, DWORD objectFlags, void* owner) {
  return DispatchExRegisterMember(memberNumber, name, kMemberProperty, members, objectFlags,
                                  owner);
}
