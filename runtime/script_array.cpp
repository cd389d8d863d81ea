// Script arrays.
#include "runtime/script_array.h"

#include <oleauto.h>

#include "runtime/variant_helpers.h"

namespace {

// Null both for a null record and for one whose holder was destroyed; callers treat the two alike,
// as an array without a list.
KeyedList* ItemList(JSARRAY* record) {
  return (record && record->items) ? record->items->List() : nullptr;
}

// Takes a filled heap VARIANT into the array.
int InsertItem(JSARRAY* record, VARIANT* item, LONG position) {
  // The item belongs to this function from here on: it is either stored or cleared and freed, so
  // callers must not touch it afterwards. The result is 1 in both cases and does not tell them
  // apart.
  KeyedList* list = ItemList(record);
  if (!list) {
    VariantClear(item);
    MemFree(item);
    return 1;
  }
  // The node keeps the VARIANT's address itself as its key, which is what JSArrayClear and
  // JSArrayToSafeArray cast back.
  if (!list->Insert(item, 0, position, nullptr, nullptr, LLF_POINTER_KEY)) {
    VariantClear(item);
    MemFree(item);
  }
  return 1;
}

// Items come from MemAlloc and must go back through MemFree. VariantInit makes the item VT_EMPTY,
// which VariantCopy needs because it clears its destination first.
VARIANT* NewItem() {
  VARIANT* item = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT)));
  VariantInit(item);
  return item;
}

}  // namespace

JSARRAY::JSARRAY() : TaggedRecord(kJSARRAYTag) { items = KeyedListHolder::Create(); }

JSARRAY::~JSARRAY() { JSArrayDestroy(this); }

// Accepts a constructed record or zeroed raw memory. The items pointer is read before it is
// written, so memory with leftover bytes would be taken for a record that holds a list.
void JSArrayInit(JSARRAY* record) {
  if (!record) return;
  // A constructed record already holds a list: give it back first, so that
  // initialising one twice leaks nothing.
  if (record->items) JSArrayDestroy(record);
  record->SetTag(kJSARRAYTag);
  record->reserved = 0;
  record->items = KeyedListHolder::Create();
}

void JSArrayDestroy(JSARRAY* record) {
  if (!record) return;
  // The items go first, while the nodes that point to them still exist; deleting the holder alone
  // would leave them allocated.
  JSArrayClear(record);
  KeyedListHolder::Delete(record->items);
  // With the pointer null, ItemList finds no list, so a later clear returns 1 at once and a later
  // count is 0.
  record->items = nullptr;
}

void JSArrayDelete(JSARRAY* record) { delete record; }

int JSArrayClear(JSARRAY* record) {
  KeyedList* list = ItemList(record);
  if (!list) return 1;
  // Held from the first freed item until the list is emptied, so that no other thread using the
  // lock meets a node whose VARIANT is gone.
  KeyedListLock lock(list);
  for (LLITEM* node = list->Head(); node; node = node->next) {
    VARIANT* item = static_cast<VARIANT*>(const_cast<void*>(node->key));
    if (item) {
      VariantClear(item);
      MemFree(item);
    }
    node->key = nullptr;
  }
  list->Clear(false);
  return 1;
}

int JSArrayClearItems(JSARRAY* record) { return JSArrayClear(record); }

LONG JSArrayCount(JSARRAY* record) {
  KeyedList* list = ItemList(record);
  return list ? list->Count() : 0;
}

VARIANT* JSArrayItem(JSARRAY* record, LONG position) {
  KeyedList* list = ItemList(record);
  return list ? static_cast<VARIANT*>(list->GetAt(position, false)) : nullptr;
}

VARIANT* JSArrayFirst(JSARRAY* record) { return JSArrayItem(record, 0); }

int JSArrayInsertDouble(JSARRAY* record, LONG position, double value) {
  VARIANT* item = NewItem();
  MakeVariantDouble(value, item);
  return InsertItem(record, item, position);
}

int JSArrayInsertBool(JSARRAY* record, int flag, LONG position) {
  VARIANT* item = NewItem();
  MakeVariantBool(item, flag);
  return InsertItem(record, item, position);
}

int JSArrayInsertULong(JSARRAY* record, ULONG value, LONG position) {
  VARIANT* item = NewItem();
  MakeVariantULong(item, value);
  return InsertItem(record, item, position);
}

int JSArrayInsertLong(JSARRAY* record, LONG value, LONG position) {
  VARIANT* item = NewItem();
  MakeVariantLong(item, value);
  return InsertItem(record, item, position);
}

int JSArrayInsertWideString(JSARRAY* record, const wchar_t* text, LONG position) {
  VARIANT* item = NewItem();
  MakeVariantWideString(text, item);
  return InsertItem(record, item, position);
}

int JSArrayInsertDispatch(JSARRAY* record, IDispatch* object, LONG position) {
  VARIANT* item = NewItem();
  if (!object) {
    MakeVariantNull(item);
    // The given position is not used here: a null object passed with position 0 still ends up
    // last.
    return InsertItem(record, item, kListAppend);
  }
  MakeVariantDispatch(item, object);
  return InsertItem(record, item, position);
}

int JSArrayAppendString(JSARRAY* record, const char* text) {
  VARIANT* item = NewItem();
  MakeVariantString(text, item);
  return InsertItem(record, item, kListAppend);
}

int JSArrayAppendVariant(JSARRAY* record, const VARIANT* value) {
  VARIANT* item = NewItem();
  if (!value) {
    MakeVariantNull(item);
  } else {
    VariantCopy(item, const_cast<VARIANT*>(value));
  }
  return InsertItem(record, item, kListAppend);
}

int JSArrayAppendArray(JSARRAY* record, JSARRAY* other) {
  VARIANT* item = NewItem();
  // The copy is complete before the item is inserted, so an array appended to itself gains a
  // snapshot of its earlier items. With an empty other array the item keeps the VT_EMPTY from
  // NewItem.
  JSArrayToSafeArray(other, item);
  return InsertItem(record, item, kListAppend);
}

int JSArrayAppendStrings(JSARRAY* record, KeyedList* list) {
  if (!list) return 1;
  KeyedListLock lock(list);
  for (LLITEM* node = list->Head(); node; node = node->next) {
    // The key is read as text only when its length is above 0. Other nodes still add an empty
    // string, so the items stay in step with the nodes.
    const char* text = (node->keyLength > 0) ? static_cast<const char*>(node->key) : nullptr;
    JSArrayAppendString(record, text ? text : "");
  }
  return 1;
}

int JSArrayResetULong(JSARRAY* record, ULONG value) {
  JSArrayClear(record);
  JSArrayInsertULong(record, value, kListAppend);
  return 0;
}

int JSArrayAppendSafeArray(JSARRAY* record, SAFEARRAY* array) {
  if (!array || SafeArrayGetDim(array) != 1) return 0;
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper))) {
    return 0;
  }
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type))) return 0;
  // Elements other than VARIANTs and DECIMALs go into the VARIANT's value
  // field, which holds 8 bytes: larger ones are not items, and no record is
  // (an item of type VT_RECORD needs its record information, which an
  // element does not carry), whatever its size.
  if (type == VT_RECORD) return 0;
  if (type != VT_VARIANT && type != VT_DECIMAL && SafeArrayGetElemsize(array) > sizeof(LONGLONG)) return 0;
  // The index follows the source's own bounds while items are appended: bounds 1 to 3 add three
  // items. An empty vector has an upper bound one below its lower, so the loop does not run and
  // the result is 1.
  for (LONG i = lower; i <= upper; ++i) {
    VARIANT* item = NewItem();
    HRESULT hr;
    if (type == VT_VARIANT) {
      hr = SafeArrayGetElement(array, &i, item);
    } else if (type == VT_DECIMAL) {
      // A DECIMAL fills the whole VARIANT (its first word is the type).
      hr = SafeArrayGetElement(array, &i, &V_DECIMAL(item));
      // The type is written after the copy, since the copied DECIMAL overlays the VARIANT's type
      // word with its own reserved word.
      if (SUCCEEDED(hr)) V_VT(item) = VT_DECIMAL;
    } else {
      // SafeArrayGetElement copies the element (BSTRs and interfaces with
      // their own copies/references) into the VARIANT's value field.
      hr = SafeArrayGetElement(array, &i, &V_UI1(item));
      if (SUCCEEDED(hr)) V_VT(item) = type;
    }
    if (FAILED(hr)) {
      // Only resets the type, without releasing anything, as a failed read gave the item nothing
      // to own. Elements appended before the failure stay in the array, so a result of 0 does not
      // mean that the record is unchanged.
      VariantInit(item);
      MemFree(item);
      return 0;
    }
    InsertItem(record, item, kListAppend);
  }
  return 1;
}

VARIANT* JSArrayToSafeArray(JSARRAY* record, VARIANT* result) {
  if (!result) return nullptr;
  KeyedList* list = ItemList(record);
  if (!list) return result;
  KeyedListLock lock(list);
  // Counted under the same lock as the walk below, so the vector's size matches the number of
  // nodes copied.
  LONG count = list->Count();
  if (count <= 0) return result;
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
  if (!array) return result;
  VARIANT* elements = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) {
    SafeArrayDestroy(array);
    return result;
  }
  LONG i = 0;
  for (LLITEM* node = list->Head(); node && i < count; node = node->next, ++i) {
    VariantInit(&elements[i]);
    // VariantCopy duplicates strings and nested arrays and adds references to objects, so the
    // result stays usable after the record is cleared.
    VariantCopy(&elements[i], static_cast<VARIANT*>(const_cast<void*>(node->key)));
  }
  // Ends the access begun above; until then the SAFEARRAY stays locked and could not be destroyed
  // by whoever receives it.
  SafeArrayUnaccessData(array);
  // The old content of result is overwritten, not released: a caller must pass a VARIANT that owns
  // nothing, or clear it first.
  VariantInit(result);
  V_VT(result) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(result) = array;
  return result;
}

int JSArrayToVariant(VARIANT* result, JSARRAY* record) {
  if (result && record) JSArrayToSafeArray(record, result);
  return 0;
}
