/*
 * Checks objects made by VYNCreateReturnObject the way a script engine uses them: a name is turned
 * into a member number by GetDispID, and the number is then passed to InvokeEx. The fixture starts
 * COM, records how many objects and value records are alive, and compares both counts after each
 * test, so every test must release what it creates before it ends. The tests cover the variant
 * type of each kind of value member, calls to native methods, the members of a failed result, and
 * the fixed numbers of the event and interface members.
 */
#include "script/return_object.h"

#include <gtest/gtest.h>

#include "runtime/com_pointer.h"
#include "runtime/variant_helpers.h"

namespace {

class ReturnObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    // The counts are taken last, so whatever the two calls above create belongs to the baseline
    // and is not reported as a leak.
    objects_ = DispatchExLiveObjects();
    records_ = VYNReturnDataLiveRecords();
  }
  void TearDown() override {
    // Equality catches both directions: an object left alive raises the count, one released too
    // often lowers it.
    EXPECT_EQ(objects_, DispatchExLiveObjects());
    EXPECT_EQ(records_, VYNReturnDataLiveRecords()) << "value records leaked";
    CoUninitialize();
  }
  // A failed lookup returns before out is touched. Otherwise out is initialised, not cleared, so a
  // test that reuses one VARIANT must clear a string, object or array before the next Read or it
  // leaks.
  static HRESULT Read(CVYNDispatchEx* object, const wchar_t* name, VARIANT* out, WORD flags = DISPATCH_PROPERTYGET) {
    BSTR text = SysAllocString(name);
    DISPID id = 0;
    HRESULT hr = object->GetDispID(text, 0, &id);
    SysFreeString(text);
    if (FAILED(hr)) return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantInit(out);
    return object->InvokeEx(id, 0, flags, &none, out, nullptr, nullptr);
  }
  LONG objects_ = 0;
  LONG records_ = 0;
};

// Answers -1 when called without arguments, so a lost argument list shows up as a wrong number and
// not as a crash.
HRESULT Twice(CVYNDispatchEx*, IUnknown*, DISPPARAMS* params, VARIANT* result) {
  MakeVariantLong(result, params && params->cArgs ? VariantToInt(&params->rgvarg[0]) * 2 : -1);
  return S_OK;
}

TEST_F(ReturnObjectTest, ValueMembersCarryTheirValues) {
  CVYNDispatchEx* object = VYNCreateReturnObject(nullptr, 1, 1, static_cast<ULONG>(-1), 0);
  CVYNDispatchEx* other = VYNCreateReturnObject(nullptr, 1, 1, static_cast<ULONG>(-1), 0);
  JSARRAY array;
  JSArrayInsertULong(&array, 3, kListAppend);
  JSArrayAppendString(&array, "x");
  ASSERT_EQ(1, VYNAddUIntProperty(object, L"Count", 7));
  VYNAddIntProperty(object, L"Delta", -7);
  VYNAddDoubleProperty(object, L"Ratio", 0.5);
  // Any non-zero number has to come back as VARIANT_TRUE, which is -1 and not the 5 given here.
  VYNAddBoolProperty(object, L"Flag", 5);
  // The byte E9 is é in the Western ANSI code page; the wide comparison below depends on that
  // conversion.
  VYNAddStringPropertyA(object, L"Name", "caf\xe9");
  VYNAddStringProperty(object, L"Wide", L"w");
  VYNAddNullProperty(object, L"Nothing");
  VYNAddObjectProperty(object, L"Other", other);
  VYNAddObjectProperty(object, L"NoObject", nullptr);
  VYNAddArrayProperty(object, L"Items", &array);
  VYNAddArrayProperty(object, L"NoItems", nullptr);
  VYNAddCacheFileSizeProperty(object, 1, 2);
  VYNAddDateTimeProperty(object, L"Never", 0, 0);
  // Drops the test's own reference, so the later read of "Other" works only if the member holds
  // one of its own.
  other->Release();

  VARIANT value;
  ASSERT_EQ(S_OK, Read(object, L"Count", &value));
  EXPECT_EQ(VT_UI4, V_VT(&value));
  EXPECT_EQ(7u, V_UI4(&value));
  ASSERT_EQ(S_OK, Read(object, L"Delta", &value));
  EXPECT_EQ(-7, V_I4(&value));
  ASSERT_EQ(S_OK, Read(object, L"Ratio", &value));
  EXPECT_EQ(0.5, V_R8(&value));
  ASSERT_EQ(S_OK, Read(object, L"Flag", &value));
  EXPECT_EQ(VARIANT_TRUE, V_BOOL(&value));
  ASSERT_EQ(S_OK, Read(object, L"Name", &value));
  EXPECT_STREQ(L"caf\u00e9", V_BSTR(&value));
  VariantClear(&value);
  ASSERT_EQ(S_OK, Read(object, L"Nothing", &value));
  EXPECT_EQ(VT_NULL, V_VT(&value));
  ASSERT_EQ(S_OK, Read(object, L"NoObject", &value));
  EXPECT_EQ(VT_NULL, V_VT(&value));
  ASSERT_EQ(S_OK, Read(object, L"Other", &value));
  EXPECT_TRUE(VariantIsVYNDispatchType(&value, L"VYNReturn"));
  VariantClear(&value);
  ASSERT_EQ(S_OK, Read(object, L"Items", &value));
  EXPECT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&value));
  VariantClear(&value);
  ASSERT_EQ(S_OK, Read(object, L"NoItems", &value));
  // A null array reads back as VT_EMPTY, while the null object above reads back as VT_NULL.
  EXPECT_EQ(VT_EMPTY, V_VT(&value));
  ASSERT_EQ(S_OK, Read(object, L"CacheLocalFileSize", &value));
  // The two halves are joined as high * 2^32 + low: 1 * 4294967296 + 2 = 4294967298. It is a
  // double because the sum does not fit in 32 bits.
  EXPECT_EQ(4294967298.0, V_R8(&value));
  ASSERT_EQ(S_OK, Read(object, L"Never", &value));
  EXPECT_STREQ(L"00/00/0000 00:00:00", V_BSTR(&value));
  VariantClear(&value);
  // A value is not a method; a member number of another object is unknown here.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Read(object, L"Count", &value, DISPATCH_METHOD));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, object->InvokeEx(kMemberIdentityBase + 0x1FFFFFFF, 0,
                                                    DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                                    nullptr));
  // The object is no class object, so constructing from it must raise a script exception and not
  // merely report an unknown member.
  EXPECT_EQ(DISP_E_EXCEPTION, object->InvokeEx(DISPID_VALUE, 0, DISPATCH_CONSTRUCT, &none, &value,
                                               nullptr, nullptr));
  object->Release();
}

TEST_F(ReturnObjectTest, NativeMethodsAreCalled) {
  CVYNDispatchEx* object = VYNCreateReturnObject(nullptr, 1, 1, 0, 0);
  ASSERT_EQ(1, VYNAddNativeMethod(object, L"Twice", Twice, nullptr));
  BSTR text = SysAllocString(L"Twice");
  DISPID id = 0;
  ASSERT_EQ(S_OK, object->GetDispID(text, 0, &id));
  SysFreeString(text);
  VARIANT argument;
  // One argument of 21 must reach Twice as rgvarg[0] and return as 42; -1 would mean that the list
  // arrived empty.
  MakeVariantLong(&argument, 21);
  DISPPARAMS params = {&argument, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(S_OK, object->InvokeEx(id, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
  EXPECT_EQ(42, V_I4(&result));
  object->Release();
}

TEST_F(ReturnObjectTest, ResultOfAFailedOperation) {
  CVYNDispatchEx* object = VYNCreateReturnObject(nullptr, 0, 0, static_cast<ULONG>(-1), 0);
  VARIANT value;
  ASSERT_EQ(S_OK, Read(object, L"Success", &value));
  EXPECT_EQ(VARIANT_FALSE, V_BOOL(&value));
  ASSERT_EQ(S_OK, Read(object, L"Error", &value));
  EXPECT_EQ(VARIANT_TRUE, V_BOOL(&value));
  ASSERT_EQ(S_OK, Read(object, L"ErrorCode", &value));
  // Creation with zeros in the second and third arguments must set Error, clear Success and report
  // code 2.
  EXPECT_EQ(2u, V_UI4(&value));
  ASSERT_EQ(S_OK, Read(object, L"ErrorDescription", &value));
  EXPECT_STREQ(L"", V_BSTR(&value));
  VariantClear(&value);
  object->Release();
}

TEST_F(ReturnObjectTest, FixedMemberSetsAreRegistered) {
  CVYNDispatchEx* object = VYNCreateReturnObject(nullptr, 1, 1, 0, 0);
  VYNRegisterEventMembers(object);
  VYNRegisterInterfaceMember(object);
  // Scripts and native code may hold these numbers, so the test pins the values and not just that
  // the names resolve.
  struct Case {
    const wchar_t* name;
    DISPID id;
  } cases[] = {{L"OnInitialize", 0x800205}, {L"RegisterEvent", 0x800201},
               {L"AddEventListener", 0x800202}, {L"RemoveEventListener", 0x800203},
               {L"FireEvent", 0x800204}, {L"RegisterInterface", 0x800100}};
  for (const Case& c : cases) {
    BSTR text = SysAllocString(c.name);
    DISPID id = 0;
    EXPECT_EQ(S_OK, object->GetDispID(text, 0, &id));
    EXPECT_EQ(c.id, id);
    SysFreeString(text);
  }
  object->Release();
}

}  // namespace
