/*
 * Builds script arrays through the insert and append functions and checks item order and types,
 * then converts them to SAFEARRAYs and back. The conversion cases cover nested, empty, typed,
 * DECIMAL and record arrays. Later tests insert from several threads at once and compare heap
 * block counts to show that initialising a record again frees what it held. VARIANTs read out of a
 * SAFEARRAY are copies, which the tests clear themselves when they own memory.
 */
#include "runtime/script_array.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/variant_helpers.h"

namespace {

// Element i of a VT_ARRAY|VT_VARIANT value.
VARIANT Element(const VARIANT& array, LONG i) {
  // Initialised first so that a failed read returns VT_EMPTY. The caller owns the returned copy
  // and must clear it when it holds a string or an array.
  VARIANT element;
  VariantInit(&element);
  SafeArrayGetElement(V_ARRAY(&array), &i, &element);
  return element;
}

LONG Bound(const VARIANT& array, bool upper) {
  // Stays -1 when the bound cannot be read.
  LONG bound = -1;
  if (upper) {
    SafeArrayGetUBound(V_ARRAY(&array), 1, &bound);
  } else {
    SafeArrayGetLBound(V_ARRAY(&array), 1, &bound);
  }
  return bound;
}

// A value of another type and a null BSTR both give an empty text, so a check against "" needs a
// separate check of the type.
std::wstring Text(const VARIANT& value) {
  return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"";
}

TEST(JSArray, BuildsItemsInOrder) {
  JSARRAY array;
  EXPECT_TRUE(CheckRecordTag("+JSARRAY", &array));
  EXPECT_EQ(JSArrayFirst(&array), nullptr);
  JSArrayInsertLong(&array, 10, kListAppend);
  JSArrayInsertDouble(&array, kListAppend, 2.5);
  JSArrayInsertLong(&array, 5, 0);  // position 0 makes it the first item
  JSArrayInsertBool(&array, 7, kListAppend);
  JSArrayInsertULong(&array, 0xFFFFFFFFu, kListAppend);
  JSArrayInsertWideString(&array, L"wide", kListAppend);
  JSArrayAppendString(&array, "ansi \xE9");
  JSArrayInsertDispatch(&array, nullptr, 0);  // null appends VT_NULL
  JSArrayAppendVariant(&array, nullptr);
  ASSERT_EQ(JSArrayCount(&array), 9);
  // Types in final order, not call order: 5 was inserted at position 0 and stands before 10, and
  // both nulls come last although the dispatch call asked for position 0.
  struct Expect {
    VARTYPE type;
  } types[] = {{VT_I4}, {VT_I4}, {VT_R8}, {VT_BOOL}, {VT_UI4}, {VT_BSTR}, {VT_BSTR}, {VT_NULL}, {VT_NULL}};
  for (LONG i = 0; i < 9; ++i) EXPECT_EQ(V_VT(JSArrayItem(&array, i)), types[i].type) << i;
  EXPECT_EQ(V_I4(JSArrayFirst(&array)), 5);
  EXPECT_EQ(V_I4(JSArrayItem(&array, 1)), 10);
  // The flag was 7; the stored value must be VARIANT_TRUE, which is -1, and not the number passed
  // in.
  EXPECT_EQ(V_BOOL(JSArrayItem(&array, 3)), VARIANT_TRUE);
  // The single byte E9 must arrive as U+00E9, which holds for a code page such as Windows-1252.
  EXPECT_EQ(Text(*JSArrayItem(&array, 6)), L"ansi \u00E9");

  EXPECT_EQ(JSArrayResetULong(&array, 42), 0);
  ASSERT_EQ(JSArrayCount(&array), 1);
  EXPECT_EQ(V_UI4(JSArrayFirst(&array)), 42u);
  EXPECT_EQ(JSArrayClear(&array), 1);
  EXPECT_EQ(JSArrayCount(&array), 0);
}

TEST(JSArray, ConvertsToASafeArrayAndBack) {
  JSARRAY array;
  JSArrayInsertLong(&array, -3, kListAppend);
  JSArrayInsertWideString(&array, L"dois", kListAppend);
  JSARRAY inner;
  JSArrayInsertDouble(&inner, kListAppend, 0.5);
  JSArrayAppendArray(&array, &inner);
  JSARRAY empty;
  // Adds a fourth item although the other array has none, which is why the upper bound below is 3.
  JSArrayAppendArray(&array, &empty);

  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(JSArrayToSafeArray(&array, &result), &result);
  ASSERT_EQ(V_VT(&result), VT_ARRAY | VT_VARIANT);
  EXPECT_TRUE(IsArrayVariant(&result));
  EXPECT_EQ(SafeArrayGetDim(V_ARRAY(&result)), 1u);
  EXPECT_EQ(Bound(result, false), 0);
  EXPECT_EQ(Bound(result, true), 3);
  VARIANT first = Element(result, 0);
  EXPECT_EQ(V_I4(&first), -3);
  VARIANT second = Element(result, 1);
  EXPECT_EQ(Text(second), L"dois");
  VariantClear(&second);
  VARIANT nested = Element(result, 2);
  ASSERT_EQ(V_VT(&nested), VT_ARRAY | VT_VARIANT);
  VARIANT half = Element(nested, 0);
  EXPECT_EQ(V_R8(&half), 0.5);
  // Destroys this copy of the inner array with its elements; the value read into half is a copy of
  // its own.
  VariantClear(&nested);
  VARIANT none = Element(result, 3);
  EXPECT_EQ(V_VT(&none), VT_EMPTY);  // an empty array gives an empty item

  // Back: the SAFEARRAY's elements become items of a new array.
  JSARRAY copy;
  EXPECT_EQ(JSArrayAppendSafeArray(&copy, VariantGetSafeArray(&result)), 1);
  ASSERT_EQ(JSArrayCount(&copy), 4);
  EXPECT_EQ(V_I4(JSArrayItem(&copy, 0)), -3);
  EXPECT_EQ(Text(*JSArrayItem(&copy, 1)), L"dois");
  EXPECT_EQ(V_VT(JSArrayItem(&copy, 2)), VT_ARRAY | VT_VARIANT);
  VariantClear(&result);

  // A typed array (as other components hand them over).
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 1, 3);
  // The vector starts at index 1, so elements 1, 2 and 3 hold 100, 200 and 300 and become items 0,
  // 1 and 2. Item 2 is therefore 300.
  for (LONG i = 1; i <= 3; ++i) {
    LONG value = i * 100;
    SafeArrayPutElement(numbers, &i, &value);
  }
  JSArrayClear(&copy);
  EXPECT_EQ(JSArrayAppendSafeArray(&copy, numbers), 1);
  ASSERT_EQ(JSArrayCount(&copy), 3);
  EXPECT_EQ(V_VT(JSArrayItem(&copy, 2)), VT_I4);
  EXPECT_EQ(V_I4(JSArrayItem(&copy, 2)), 300);
  SafeArrayDestroy(numbers);
  EXPECT_EQ(JSArrayAppendSafeArray(&copy, nullptr), 0);

  // DECIMAL elements fill the whole VARIANT: copied whole, nothing beside it.
  SAFEARRAY* decimals = SafeArrayCreateVector(VT_DECIMAL, 0, 2);
  for (LONG i = 0; i < 2; ++i) {
    DECIMAL value = {};
    // The low byte is the scale and the high byte the sign: the first value gets 0x0002, the
    // second 0x8002, a negative number with two decimal places.
    value.signscale = static_cast<USHORT>(i ? (DECIMAL_NEG << 8) | 2 : 2);
    value.Hi32 = 0x11 * (i + 1);
    value.Lo64 = 0x0123456789ABCDEFull + static_cast<ULONGLONG>(i);
    SafeArrayPutElement(decimals, &i, &value);
  }
  JSARRAY exact;
  EXPECT_EQ(JSArrayAppendSafeArray(&exact, decimals), 1);
  ASSERT_EQ(JSArrayCount(&exact), 2);
  for (LONG i = 0; i < 2; ++i) {
    const VARIANT* item = JSArrayItem(&exact, i);
    ASSERT_EQ(V_VT(item), VT_DECIMAL);
    // Hi32, sign and scale lie in the first 8 bytes of the VARIANT, ahead of the value field. A
    // copy into the value field alone would misplace them, so they are checked one by one.
    EXPECT_EQ(V_DECIMAL(item).Hi32, 0x11u * (i + 1));
    EXPECT_EQ(V_DECIMAL(item).Lo64, 0x0123456789ABCDEFull + static_cast<ULONGLONG>(i));
    EXPECT_EQ(V_DECIMAL(item).sign, i ? DECIMAL_NEG : 0);
    EXPECT_EQ(V_DECIMAL(item).scale, 2);
  }
  SafeArrayDestroy(decimals);
  JSArrayClear(&exact);

  // Records are no items, however small: an item of type VT_RECORD would
  // need the record information an element does not carry.
  SAFEARRAY* records = nullptr;
  ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_RECORD, 1, &records));
  // The descriptor is filled in by hand. Elements of 4 bytes would pass the 8-byte size limit, so
  // the refusal below has to come from the VT_RECORD check.
  records->cbElements = 4;
  records->rgsabound[0].cElements = 1;
  ASSERT_EQ(S_OK, SafeArrayAllocData(records));
  VARTYPE recordType = VT_EMPTY;
  ASSERT_EQ(S_OK, SafeArrayGetVartype(records, &recordType));
  ASSERT_EQ(VT_RECORD, recordType);
  EXPECT_EQ(JSArrayAppendSafeArray(&exact, records), 0);
  // The array was cleared before the records were made, so 0 shows that nothing was appended.
  EXPECT_EQ(JSArrayCount(&exact), 0);
  // No record information was given: destroyed as plain data.
  records->fFeatures &= ~FADF_RECORD;
  SafeArrayDestroy(records);

  // Round trip through a VARIANT again.
  VARIANT again;
  VariantInit(&again);
  EXPECT_EQ(JSArrayToVariant(&again, &copy), 0);
  // The array still holds the three numbers, as the failed append of a null array added nothing.
  // The new vector starts at 0 and ends at 2, although the source ran from 1 to 3.
  EXPECT_EQ(Bound(again, true), 2);
  VariantClear(&again);
}

TEST(JSArray, EmptyArrayLeavesTheResultUntouched) {
  JSARRAY array;
  VARIANT result;
  VariantInit(&result);
  JSArrayToSafeArray(&array, &result);
  EXPECT_EQ(V_VT(&result), VT_EMPTY);
  EXPECT_EQ(JSArrayToSafeArray(&array, nullptr), nullptr);
}

TEST(JSArray, AppendStringsOfAList) {
  KeyedList list;
  list.InsertString("um", 0, kListAppend, nullptr, nullptr);
  list.InsertString("dois", 0, kListAppend, nullptr, nullptr);
  // A node with a null key and no text, to show that it still yields an item.
  list.Insert(nullptr, 0, kListAppend, nullptr, nullptr, LLF_POINTER_KEY);
  JSARRAY array;
  JSArrayAppendStrings(&array, &list);
  ASSERT_EQ(JSArrayCount(&array), 3);
  EXPECT_EQ(Text(*JSArrayItem(&array, 0)), L"um");
  EXPECT_EQ(Text(*JSArrayItem(&array, 1)), L"dois");
  // Text gives "" for any type that is not a string, so the type is checked on its own.
  EXPECT_EQ(V_VT(JSArrayItem(&array, 2)), VT_BSTR);
  EXPECT_EQ(Text(*JSArrayItem(&array, 2)), L"");
}

TEST(JSArray, HeapRecordsAndThreads) {
  JSARRAY* array = new JSARRAY();
  EXPECT_TRUE(IsValidRecordOf<JSARRAY>(array, "+JSARRAY"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([array, t] {
      for (int i = 0; i < 200; ++i) JSArrayInsertLong(array, t * 1000 + i, kListAppend);
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads with 200 inserts each make 1600; an insert lost to a race would lower the count.
  // The order between threads is not fixed, so it is not checked.
  EXPECT_EQ(JSArrayCount(array), 1600);
  VARIANT result;
  VariantInit(&result);
  JSArrayToSafeArray(array, &result);
  EXPECT_EQ(Bound(result, true), 1599);
  VariantClear(&result);
  JSArrayDelete(array);

  // Initialising a record that already holds items frees them and its list.
  LONG before = LiveHeapBlocks();
  {
    JSARRAY held;
    JSArrayAppendString(&held, "kept");
    JSArrayInit(&held);
    EXPECT_EQ(JSArrayCount(&held), 0);
    JSArrayAppendString(&held, "again");
  }
  // Compared after the scope, when the destructor has freed "again" and the second list. "kept"
  // and the first list must have been freed by JSArrayInit, or the count would be higher.
  EXPECT_EQ(LiveHeapBlocks(), before);

  // A record made in raw zeroed memory.
  void* raw = MemAlloc(sizeof(JSARRAY));
  JSARRAY* placed = static_cast<JSARRAY*>(raw);
  JSArrayInit(placed);
  EXPECT_TRUE(CheckRecordTag("+JSARRAY", placed));
  JSArrayAppendString(placed, "x");
  // Called by hand because MemFree releases only the record's memory and runs no destructor.
  JSArrayDestroy(placed);
  EXPECT_EQ(JSArrayClear(placed), 1);  // no holder: 1 at once
  MemFree(raw);
}

}  // namespace
