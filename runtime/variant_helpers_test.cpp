/*
 * Checks the VARIANT readers, makers and type tests, the call-mode prefix, argument copies and
 * member registration with GoogleTest. The VARIANTs are mostly built by hand with Bstr or Make,
 * passed to one helper and compared by value, type tag or reference count. Ownership is tested
 * along with the results: the test frees returned text with MemFree and releases returned objects,
 * while by-reference VARIANTs only borrow what they point to. The last test works on KeyedList and
 * KeyedListGroup objects and reads their nodes directly.
 */
#include "runtime/variant_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/com_pointer.h"
#include "runtime/keyed_list.h"
#include "runtime/keyed_list_group.h"

namespace {

// A VARIANT that clears itself.
struct Var {
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  // Lets a test write &v where a helper takes a VARIANT*. The makers initialize without clearing,
  // so a string held here must be cleared before the next maker overwrites it; the destructor
  // frees only the last value.
  VARIANT* operator&() { return &v; }
  VARIANT v;
};

// Null text gives VT_BSTR with a null pointer, a different case from the allocated empty string
// for L"". The caller owns the result and must clear it.
VARIANT Bstr(const wchar_t* text) {
  VARIANT v;
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text ? SysAllocString(text) : nullptr;
  return v;
}

// Sets only the type tag; the test fills the matching union member where the value matters.
VARIANT Make(VARTYPE type) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = type;
  return v;
}

TEST(VariantToInt, ByType) {
  struct Case {
    const char* what;
    VARIANT value;
    LONG expected;
  };
  VARIANT i1 = Make(VT_I1);
  V_I1(&i1) = -5;
  VARIANT ui1 = Make(VT_UI1);
  V_UI1(&ui1) = 250;
  VARIANT i2 = Make(VT_I2);
  V_I2(&i2) = -300;
  VARIANT ui2 = Make(VT_UI2);
  V_UI2(&ui2) = 65000;
  VARIANT i4 = Make(VT_I4);
  V_I4(&i4) = -70000;
  // 0xFFFFFFFE has no positive LONG form; the bits are kept, so -2 is expected.
  VARIANT ui4 = Make(VT_UI4);
  V_UI4(&ui4) = 0xFFFFFFFEu;
  VARIANT r4 = Make(VT_R4);
  V_R4(&r4) = 12.7f;
  // An unsigned conversion cannot hold -1, so 0 is expected here, while the VT_R8 value -3.9 keeps
  // its sign and truncates to -3.
  VARIANT r4neg = Make(VT_R4);
  V_R4(&r4neg) = -1.0f;
  VARIANT r8 = Make(VT_R8);
  V_R8(&r8) = -3.9;
  // 4294967303 is 2^32 + 7. The expected 7 is its low 32 bits, not a clamped limit.
  VARIANT r8big = Make(VT_R8);
  V_R8(&r8big) = 4294967296.0 + 7;
  // VARIANT_TRUE is expected to read as 0, neither -1 nor 1, so a truth value has to go through
  // VariantToBool.
  VARIANT boolean = Make(VT_BOOL);
  V_BOOL(&boolean) = VARIANT_TRUE;
  LONG referenced = 77;
  VARIANT byref = Make(VT_BYREF | VT_I4);
  V_I4REF(&byref) = &referenced;
  VARIANT inner = Make(VT_I2);
  V_I2(&inner) = 9;
  // The outer reference is followed first, then the type of inner selects the conversion. Both
  // by-reference VARIANTs hold addresses of locals, which must outlive the loop below.
  VARIANT variantRef = Make(VT_BYREF | VT_VARIANT);
  V_VARIANTREF(&variantRef) = &inner;
  Case cases[] = {
      {"text", Bstr(L" -12ab"), -12},
      {"long text", Bstr(L"1234567890123456789"), 0},  // only 15 characters are read
      {"empty text", Bstr(L""), 0},
      {"null text", Bstr(nullptr), 0},
      {"I1", i1, -5},
      {"UI1", ui1, 250},
      {"I2", i2, -300},
      {"UI2", ui2, 65000},
      {"I4", i4, -70000},
      {"UI4", ui4, -2},
      {"R4", r4, 13},  // VarUI4FromR4 rounds
      {"R4 negative", r4neg, 0},
      {"R8", r8, -3},
      {"R8 low bits", r8big, 7},
      {"BOOL", boolean, 0},
      {"EMPTY", Make(VT_EMPTY), 0},
      {"NULL", Make(VT_NULL), 0},
      {"by reference", byref, 77},
      {"variant by reference", variantRef, 9},
  };
  for (Case& c : cases) {
    LONG value = VariantToInt(&c.value);
    // The table's 0 is not used for this row. The first 15 digits do not fit a LONG, so the
    // expectation is whatever atoi gives for them.
    if (std::string(c.what) == "long text") {
      EXPECT_EQ(value, atoi("123456789012345")) << c.what;
    } else {
      EXPECT_EQ(value, c.expected) << c.what;
    }
    // Only the BSTR rows own memory; the others hold plain values or borrowed addresses.
    if (V_VT(&c.value) == VT_BSTR) VariantClear(&c.value);
  }
}

TEST(VariantToBool, ByTypeAndText) {
  struct Case {
    const wchar_t* text;
    // Text is compared as words, not parsed as a number: "0" is true, and so is an unknown word.
    // Only "no", "false" and empty text give false here.
    bool expected;
  } texts[] = {{L"yes", true},  {L"YeS", true},  {L"TRUE", true}, {L"no", false},
               {L"No", false},  {L"false", false}, {L"", false},   {L"0", true},
               {L"anything", true}};
  for (const Case& c : texts) {
    VARIANT v = Bstr(c.text);
    EXPECT_EQ(VariantToBool(&v), c.expected) << static_cast<int>(wcslen(c.text));
    VariantClear(&v);
  }
  VARIANT empty = Make(VT_EMPTY);
  EXPECT_FALSE(VariantToBool(&empty));
  VARIANT boolean = Make(VT_BOOL);
  V_BOOL(&boolean) = VARIANT_TRUE;
  EXPECT_TRUE(VariantToBool(&boolean));
  VARIANT_BOOL referenced = VARIANT_FALSE;
  VARIANT byref = Make(VT_BYREF | VT_BOOL);
  V_BOOLREF(&byref) = &referenced;
  EXPECT_FALSE(VariantToBool(&byref));
  VARIANT number = Make(VT_R8);
  V_R8(&number) = 0.5;  // truncates to 0
  EXPECT_FALSE(VariantToBool(&number));
  V_R8(&number) = 2.0;
  EXPECT_TRUE(VariantToBool(&number));
  VARIANT null = Make(VT_NULL);
  EXPECT_FALSE(VariantToBool(&null));
}

TEST(VariantText, Utf8AndAnsiWithSpareBytes) {
  VARIANT text = Bstr(L"a\u00E9\u20AC");  // a, e acute, euro sign
  char* utf8 = VariantToUtf8String(&text, 4);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "a\xC3\xA9\xE2\x82\xAC");
  // The text takes 1 + 2 + 3 = 6 bytes, so the block must be exactly 6 + 4 + 3 = 13 bytes. The
  // loop then checks that bytes 6 to 12 are zero.
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, utf8), strlen(utf8) + 4 + 3);
  for (size_t i = strlen(utf8); i < strlen(utf8) + 7; ++i) EXPECT_EQ(utf8[i], 0);
  MemFree(utf8);
  char* ansi = VariantToAnsiString(&text);
  // These bytes hold only where the system code page is 1252.
  EXPECT_STREQ(ansi, "a\xE9\x80");  // code page 1252
  MemFree(ansi);
  // The same BSTR seen through a reference. Only text owns it, so byref is never cleared.
  BSTR referenced = V_BSTR(&text);
  VARIANT byref = Make(VT_BYREF | VT_BSTR);
  V_BSTRREF(&byref) = &referenced;
  char* viaRef = VariantToWideString(&byref);
  EXPECT_STREQ(viaRef, "a\xC3\xA9\xE2\x82\xAC");
  MemFree(viaRef);
  VariantClear(&text);

  VARIANT null = Make(VT_NULL);
  char* empty = VariantToUtf8String(&null);
  EXPECT_STREQ(empty, "");
  MemFree(empty);
  VARIANT number = Make(VT_I4);
  EXPECT_EQ(VariantToUtf8String(&number), nullptr);
}

TEST(VariantMakers, ResultsAndNullTargets) {
  Var v;
  EXPECT_EQ(MakeVariantDouble(1.5, &v), 1);
  EXPECT_EQ(V_VT(&v), VT_R8);
  // The flag is normalized: 3 must come out as VARIANT_TRUE, which is -1.
  EXPECT_EQ(MakeVariantBool(&v, 3), 1);
  EXPECT_EQ(V_BOOL(&v), VARIANT_TRUE);
  EXPECT_EQ(MakeVariantLong(&v, -1), 1);
  EXPECT_EQ(MakeVariantULong(&v, 1), 1);
  EXPECT_EQ(V_VT(&v), VT_UI4);
  EXPECT_EQ(MakeVariantNull(&v), 1);
  EXPECT_EQ(V_VT(&v), VT_NULL);
  EXPECT_EQ(MakeVariantDispatch(&v, nullptr), 1);
  EXPECT_EQ(V_VT(&v), VT_NULL);
  EXPECT_EQ(MakeVariantUnknown(&v, nullptr), 1);
  EXPECT_EQ(V_VT(&v), VT_NULL);
  EXPECT_EQ(MakeVariantString(nullptr, &v), 1);
  EXPECT_EQ(V_VT(&v), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&v), L"");
  // Frees the empty BSTR now, because the next call would overwrite the pointer and leak it.
  VariantClear(&v.v);
  EXPECT_EQ(SetVariantString("x", &v), 0);
  EXPECT_STREQ(V_BSTR(&v), L"x");
  VariantClear(&v.v);
  EXPECT_EQ(SetVariantLong(&v, 4), 0);
  EXPECT_EQ(V_I4(&v), 4);
  for (auto maker : {MakeVariantNull}) EXPECT_EQ(maker(nullptr), 0);
  EXPECT_EQ(MakeVariantLong(nullptr, 1), 0);
  EXPECT_EQ(MakeVariantString("a", nullptr), 0);
  EXPECT_EQ(MakeVariantDouble(1, nullptr), 0);

  EXPECT_TRUE(IsNumericVarType(VT_I2));
  EXPECT_TRUE(IsNumericVarType(VT_DECIMAL));
  EXPECT_TRUE(IsNumericVarType(VT_UINT));
  EXPECT_FALSE(IsNumericVarType(VT_CY));
  EXPECT_FALSE(IsNumericVarType(VT_BOOL));
  // VT_I8 is 20 and lies between VT_I1 (16) and VT_UINT (23); VT_CY (6) and VT_BOOL (11) fall
  // outside.
  EXPECT_TRUE(IsNumericVarType(VT_I8));  // within VT_I1..VT_UINT
}

TEST(StripCallModePrefix, Prefixes) {
  struct Case {
    const char* text;
    const char* rest;
    int mode;
  } cases[] = {{"ASYNC:VYNOnEvent", "VYNOnEvent", 2}, {"sync:f", "f", 1}, {"Sync:", "", 1},
               {"asyncf", "asyncf", 0},                 {"", "", 0}};
  for (const Case& c : cases) {
    char buffer[64];
    // The prefix is removed in place, so each literal needs a writable copy.
    strcpy(buffer, c.text);
    EXPECT_EQ(StripCallModePrefix(buffer), c.mode) << c.text;
    EXPECT_STREQ(buffer, c.rest);
  }
  wchar_t wide[] = L"aSyNc:name";
  EXPECT_EQ(StripCallModePrefix(wide), 2);
  EXPECT_STREQ(wide, L"name");
  // The cast picks the char overload; a bare nullptr would fit both.
  EXPECT_EQ(StripCallModePrefix(static_cast<char*>(nullptr)), 0);
}

TEST(CopyPositionalArguments, SkipsNamedArguments) {
  VARIANT args[3];
  MakeVariantLong(&args[0], 100);  // the named one
  MakeVariantLong(&args[1], 1);
  MakeVariantString("two", &args[2]);
  DISPID named = DISPID_PROPERTYPUT;
  // Named arguments come first in rgvarg, so with cArgs 3 and cNamedArgs 1 the copy holds 3 - 1 =
  // 2 items, starting at args[1].
  DISPPARAMS params = {args, &named, 3, 1};
  VariantArray* copy = CopyPositionalArguments(&params);
  ASSERT_EQ(copy->count, 2);
  EXPECT_EQ(V_I4(&copy->items[0]), 1);
  EXPECT_STREQ(V_BSTR(&copy->items[1]), L"two");
  EXPECT_NE(V_BSTR(&copy->items[1]), V_BSTR(&args[2]));  // a copy
  // Frees the copied BSTR only; the original in args[2] still belongs to the test and is cleared
  // next.
  VariantArray::Delete(copy);
  VariantClear(&args[2]);

  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantArray* empty = CopyPositionalArguments(&none);
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(empty->items, nullptr);
  VariantArray::Delete(empty);
}

// Lives on the stack, so Release only counts down and never deletes. QueryInterface answers
// IUnknown and IDispatch and refuses the rest, which makes this the negative case for helpers that
// need IID_IVYNDispatch or IDispatchEx.
class Dispatch : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  ULONG refs = 1;
};

TEST(VariantReaders, DispatchAndArraysThroughReferences) {
  Dispatch object;
  VARIANT direct = Make(VT_DISPATCH);
  // Stored without AddRef, so direct must not be cleared: that would release a reference it never
  // took.
  V_DISPATCH(&direct) = &object;
  IDispatch* got = VariantGetDispatch(&direct);
  EXPECT_EQ(got, &object);
  EXPECT_EQ(object.refs, 2u);
  got->Release();

  IDispatch* slot = &object;
  VARIANT byref = Make(VT_BYREF | VT_DISPATCH);
  V_DISPATCHREF(&byref) = &slot;
  // Two steps lead to the object: outer refers to byref, and byref refers to slot.
  VARIANT outer = Make(VT_BYREF | VT_VARIANT);
  V_VARIANTREF(&outer) = &byref;
  got = VariantGetDispatch(&outer);
  EXPECT_EQ(got, &object);
  got->Release();
  IUnknown* unknownSlot = &object;
  VARIANT unknownRef = Make(VT_BYREF | VT_UNKNOWN);
  V_UNKNOWNREF(&unknownRef) = &unknownSlot;
  got = VariantGetDispatch(&unknownRef);
  EXPECT_EQ(got, &object);
  got->Release();
  VARIANT number = Make(VT_I4);
  EXPECT_EQ(VariantGetDispatch(&number), nullptr);
  // A reference is taken before QueryInterface refuses, so the failed lookup must give it back;
  // the count of 1 checked below depends on that.
  EXPECT_EQ(VariantGetVYNDispatch(&direct), nullptr);  // not one of the system's objects
  EXPECT_FALSE(GetScriptObjectProperty(&direct, &number));  // no IDispatchEx
  EXPECT_EQ(object.refs, 1u);
  EXPECT_TRUE(IsEqualObject(&object, &object));
  EXPECT_FALSE(IsEqualObject(&object, nullptr));

  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  VARIANT arrayValue = Make(VT_ARRAY | VT_VARIANT);
  V_ARRAY(&arrayValue) = array;
  EXPECT_EQ(VariantGetSafeArray(&arrayValue), array);
  VARIANT arrayRef = Make(VT_BYREF | VT_ARRAY | VT_VARIANT);
  V_ARRAYREF(&arrayRef) = &array;
  EXPECT_EQ(VariantGetSafeArray(&arrayRef), array);
  EXPECT_EQ(VariantGetSafeArray(&number), nullptr);
  // Both VARIANTs share this one array, so it is destroyed once and neither of them is cleared.
  SafeArrayDestroy(array);
}

TEST(ScriptMembers, RegisterAndReadStoredValues) {
  LockedSharedPointer<KeyedListGroup> group;
  KeyedListGroup::CreateShared(&group);
  EXPECT_EQ(DispatchExRegisterMember(7, L"Length", kMemberProperty, group.Get(), 0, &group), 1);
  DispatchExRegisterMember(3, L"Add", kMemberMethod, group.Get(), 0, &group);
  DispatchExRegisterProperty(-2700, L"", group.Get(), 0, &group);  // a number without a name
  KeyedList* names = group->listA;
  // The empty name is left out of the name list but its number is kept, hence 2 names and 3
  // numbers.
  ASSERT_EQ(names->Count(), 2);
  // Sorting puts "Add" at 0 and "Length" at 1 although "Length" was registered first.
  EXPECT_EQ(names->FindWideString(L"Add", 1), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(names->GetNodeAt(1)->data), 7);
  KeyedList* numbers = group->holderD->List();
  EXPECT_EQ(numbers->Count(), 3);
  // Widening through intptr_t sign-extends -2700 to pointer size, giving the key to search for.
  LONG at = numbers->FindKey(reinterpret_cast<void*>(static_cast<intptr_t>(-2700)), 0, 1);
  ASSERT_GE(at, 0);
  EXPECT_EQ(numbers->GetNodeAt(at)->data, &group);
  EXPECT_EQ(reinterpret_cast<intptr_t>(numbers->GetNodeAt(at)->object), kMemberProperty);

  // Unsorted names and no number list.
  LockedSharedPointer<KeyedListGroup> plain;
  KeyedListGroup::CreateShared(&plain);
  // 0x10 keeps registration order, so "b" stays ahead of "a"; 0x20000 leaves the number list
  // empty.
  DispatchExRegisterMember(1, L"b", kMemberMethod, plain.Get(), 0x10 | 0x20000, nullptr);
  DispatchExRegisterMember(2, L"a", kMemberMethod, plain.Get(), 0x10 | 0x20000, nullptr);
  EXPECT_EQ(plain->listA->GetNodeAt(0)->flags, 0x10000001u);
  EXPECT_STREQ(static_cast<const wchar_t*>(plain->listA->GetAt(0, false)), L"b");
  EXPECT_EQ(plain->holderD->List()->Count(), 0);

  // Stored member values.
  KeyedList members;
  VARIANT value;
  MakeVariantLong(&value, 99);
  members.SetWideString(L"Answer", 0, StoredVariant::Create(value), nullptr, 1);
  Var result;
  // Starts at 0 so that the -1 expected below must have been written by the call; 99 is not an
  // object and has no cookie.
  LONG cookie = 0;
  EXPECT_EQ(GetStoredMemberValue(L"Answer", &result, &members, &cookie), 1);
  EXPECT_EQ(V_I4(&result), 99);
  EXPECT_EQ(cookie, -1);
  EXPECT_EQ(GetStoredMemberValue(L"answer", &result, &members, &cookie), 0);
  EXPECT_EQ(GetStoredMemberValue(L"", &result, &members, nullptr), 0);
  // The test created this record, so it deletes it, fetching the pointer back from the list.
  StoredVariant::Delete(static_cast<StoredVariant*>(members.GetItemDataAt(0)));
}

}  // namespace
