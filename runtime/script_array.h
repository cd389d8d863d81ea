// JSARRAY: the native side of a script array. An ordered list of heap
// VARIANTs, built item by item and turned into a one-dimensional SAFEARRAY
// of VARIANTs (VT_ARRAY|VT_VARIANT), which script reads with VBArray.
//
// Safe from several threads through the item list's own lock; the VARIANTs
// follow the COM rules of the thread that made them (objects cross threads
// through the Global Interface Table, see runtime/com_pointer.h).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"

constexpr char kJSARRAYTag[] = "+JSARRAY";

struct JSARRAY : TaggedRecord {
  // Items: each a heap VARIANT used as its node's pointer key. The list
  // does not free items; JSArrayClear does.
  KeyedListHolder* items = nullptr;

  // JSArrayInit.
  JSARRAY();
  // JSArrayDestroy.
  ~JSARRAY();
};

// Tag, a new holder with an empty list (the items and list the record held
// before are freed).
void JSArrayInit(JSARRAY* record);
// JSArrayClear, then the holder and its list freed.
void JSArrayDestroy(JSARRAY* record);
// JSArrayDestroy, then the record freed (a record from new JSARRAY).
void JSArrayDelete(JSARRAY* record);
// Under the list lock: VariantClear and free every item, then clear the
// list. 1 (also at once when the record has no holder).
int JSArrayClear(JSARRAY* record);
int JSArrayClearItems(JSARRAY* record);
LONG JSArrayCount(JSARRAY* record);
// The first item, null when empty. Valid while the item stays in the array.
VARIANT* JSArrayFirst(JSARRAY* record);
// The item at a position, null when out of range.
VARIANT* JSArrayItem(JSARRAY* record, LONG position);

// Inserts take a position as KeyedList::Insert does (clamped; kListAppend
// appends); appends use kListAppend. All return 1.
int JSArrayInsertDouble(JSARRAY* record, LONG position, double value);
int JSArrayInsertBool(JSARRAY* record, int flag, LONG position);
int JSArrayInsertULong(JSARRAY* record, ULONG value, LONG position);
int JSArrayInsertLong(JSARRAY* record, LONG value, LONG position);
int JSArrayInsertWideString(JSARRAY* record, const wchar_t* text, LONG position);
// Holds a reference (AddRef); a null object appends a VT_NULL item.
int JSArrayInsertDispatch(JSARRAY* record, IDispatch* object, LONG position);
int JSArrayAppendString(JSARRAY* record, const char* text);
// A copy (VariantCopy); null appends VT_NULL.
int JSArrayAppendVariant(JSARRAY* record, const VARIANT* value);
// One item holding the other array as VT_ARRAY|VT_VARIANT (VT_EMPTY for an
// empty other array).
int JSArrayAppendArray(JSARRAY* record, JSARRAY* other);
// One VT_BSTR item per key text of the list, in order ("" for an empty key).
int JSArrayAppendStrings(JSARRAY* record, KeyedList* list);
// JSArrayClear, then one VT_UI4 item. Returns 0.
int JSArrayResetULong(JSARRAY* record, ULONG value);
// Appends each element of a one-dimensional SAFEARRAY in order (elements of
// any VARIANT-compatible type). 1, or 0 when the array cannot be read.
int JSArrayAppendSafeArray(JSARRAY* record, SAFEARRAY* array);

// With at least one item: result becomes VT_ARRAY|VT_VARIANT holding a new
// vector of copies (lower bound 0). With none, result is left untouched.
// Returns result.
VARIANT* JSArrayToSafeArray(JSARRAY* record, VARIANT* result);
// JSArrayToSafeArray when both are given; returns 0.
int JSArrayToVariant(VARIANT* result, JSARRAY* record);
