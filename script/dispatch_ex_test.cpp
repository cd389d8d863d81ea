/*
 * Drives CVYNDispatchEx the way a script engine would, by name look-up followed by invocation
 * through the number, and checks answers, stored state and reference counts. Two small callbacks
 * stand in for native areas: ChainedDispatch tries them in turn, and Resolve hands names to
 * DispatchExFindMember, which finds what the callbacks registered while the object was being
 * created. The fixture enters COM, makes the interface table and notes the live-object count,
 * which must be the same again after the test. Tests therefore have to release their objects and
 * clear variants that hold one. Tests that need a container take it from a PageThread, and
 * cross-thread reads go through RunOnWorker.
 */
#include "script/dispatch_ex.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/blowfish.h"
#include "runtime/blowfish_test_util.h"
#include "runtime/com_pointer.h"
#include "runtime/variant_helpers.h"
#include "script/script_test_support.h"
#include "testing/process_log_capture.h"

namespace {

// Numbers must differ between the two areas, since the first area that knows a number ends the
// search. They also stay below kMemberIdentityBase, where ensured names and value members begin.
constexpr DISPID kAddMember = 10;
constexpr DISPID kCountMember = 11;
constexpr DISPID kFailMember = 12;
constexpr DISPID kSecondMember = 20;

// A calculator object: "Add"(a, b) answers a + b, "Count" is a property,
// "Fail"() sets a failing result with system error 2.
HRESULT CalculatorDispatch(CVYNDispatchEx* object, DISPID member, LCID, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO*, IServiceProvider*) {
  // One counter per thread, shared by all calculators on it and kept from one test to the next. A
  // test has to put Count before it can rely on what a get answers.
  static thread_local LONG count = 0;
  // Both conditions matter: member 0 is also the default member in a real call, and such a call
  // brings a DISPPARAMS. Only the housekeeping call has none.
  if (member == 0 && !params) {
    // The destruction call arrives here too and must not register anything; it falls through to
    // S_OK.
    if (object->CallState() == kCallStateRegister) {
      DispatchExRegisterMember(kAddMember, L"Add", kMemberKindMethod, object->Members(),
                               object->Flags(), nullptr);
      DispatchExRegisterMember(kCountMember, L"Count", kMemberKindProperty, object->Members(),
                               object->Flags(), nullptr);
      DispatchExRegisterMember(kFailMember, L"Fail", kMemberKindMethod, object->Members(),
                               object->Flags(), nullptr);
    }
    return S_OK;
  }
  switch (member) {
    case kAddMember:
      // Refusing a property get with this code lets ChainedDispatch go on to the next area, so the
      // caller finally sees DISP_E_MEMBERNOTFOUND.
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      // Unlike DISP_E_MEMBERNOTFOUND, this error ends the chain. It also returns before the result
      // properties are set, so they keep what the previous call left.
      if (!params || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
      // Arguments arrive last first.
      MakeVariantLong(result, VariantToInt(&params->rgvarg[1]) * 10 +
                                  VariantToInt(&params->rgvarg[0]));
      // Mode 0 with 1 and 1 gives Success = 1 and ErrorCode = 0, wiping out an earlier failure.
      DispatchExSetResult(object, 1, 1, 0, 0);
      return S_OK;
    case kCountMember:
      if (flags & DISPATCH_PROPERTYPUT) {
        // A property put marks its new value with the single named argument DISPID_PROPERTYPUT,
        // and named arguments come first in rgvarg, so the value is at index 0.
        if (!params || params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
          return DISP_E_PARAMNOTOPTIONAL;
        count = VariantToInt(&params->rgvarg[0]);
        return S_OK;
      }
      if (flags & DISPATCH_PROPERTYGET) {
        MakeVariantLong(result, count);
        return S_OK;
      }
      return DISP_E_MEMBERNOTFOUND;
    case kFailMember:
      // Mode 0 with value 0 and reference 1 gives Success = 0 and ErrorCode = 2. The system error
      // is passed separately and happens to be 2 as well. The call itself still answers S_OK,
      // because script learns of the failure from the result properties.
      DispatchExSetResult(object, 0, 1, ERROR_FILE_NOT_FOUND, 0);
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// A second area answering only its own member.
HRESULT SecondAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID, WORD, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO*, IServiceProvider*) {
  // Registers its own member on the housekeeping call, independently of the first area; both write
  // to the same member group of the object.
  if (member == 0 && !params) {
    if (object->CallState() == kCallStateRegister) {
      DispatchExRegisterMember(kSecondMember, L"Second", kMemberKindMethod, object->Members(),
                               object->Flags(), nullptr);
    }
    return S_OK;
  }
  if (member != kSecondMember) return DISP_E_MEMBERNOTFOUND;
  MakeVariantLong(result, 2);
  return S_OK;
}

// Areas tried in turn until one knows the member.
HRESULT ChainedDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                        DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        IServiceProvider* caller) {
  // Worked out once before the loop, because the housekeeping call follows another rule than
  // ordinary calls: it has to reach both areas. Stopping at the first S_OK would leave "Second"
  // unregistered.
  bool housekeeping = member == 0 && !params;
  // The order here is also the registration order, which NumericNamesSelectPositions depends on:
  // Add, Count, Fail, then Second.
  for (DispatchExCallback area : {CalculatorDispatch, SecondAreaDispatch}) {
    HRESULT hr = area(object, member, locale, flags, params, result, exception, caller);
    if (!housekeeping && hr != DISP_E_MEMBERNOTFOUND) return hr;
  }
  return housekeeping ? S_OK : DISP_E_MEMBERNOTFOUND;
}

// The look-up flags are dropped, so the resolver answers the same with or without fdexNameEnsure;
// making an ensured name is left to the class.
HRESULT Resolve(CVYNDispatchEx* object, const wchar_t* name, DWORD, DISPID* out) {
  return DispatchExFindMember(name, object, out);
}

class DispatchExTest : public ::testing::Test {
 protected:
  // The count is read last, so that it is the baseline from just before the test body makes its
  // first object.
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    liveBefore_ = DispatchExLiveObjects();
  }
  // Compares with the count from SetUp rather than with zero, so objects that were alive before
  // the test do not matter. The check does not abort, so CoUninitialize still balances
  // CoInitialize when it fails.
  void TearDown() override {
    EXPECT_EQ(liveBefore_, DispatchExLiveObjects()) << "script objects leaked";
    CoUninitialize();
  }
  static CVYNDispatchEx* MakeCalculator(DWORD flags = kDispNamed | kDispResultNames) {
    return CVYNDispatchEx::Create(L"Calc", nullptr, Resolve, ChainedDispatch, flags);
  }
  // GetDispID takes a BSTR, hence the temporary copy. The number is returned even when the look-up
  // fails, so a caller that cares about success must pass hr.
  static DISPID Id(IDispatchEx* object, const wchar_t* name, DWORD fdex = 0, HRESULT* hr = nullptr) {
    BSTR text = SysAllocString(name);
    DISPID id = 0;
    HRESULT result = object->GetDispID(text, fdex, &id);
    SysFreeString(text);
    if (hr) *hr = result;
    return id;
  }
  // VariantInit overwrites the target without freeing it. A caller that reuses a variant holding a
  // string or an object must clear it first, or its content leaks.
  static HRESULT Get(IDispatchEx* object, DISPID id, VARIANT* out) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantInit(out);
    return object->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
  }
  // The VARIANT is passed as a shallow copy, so a string or object in it still belongs to the
  // caller, who clears the original afterwards.
  static HRESULT Put(IDispatchEx* object, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&value, &named, 1, 1};
    return object->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  }
  // Passes no arguments and, like Get, initialises the target without clearing it. Members that
  // need arguments are invoked directly in the tests.
  static HRESULT Call(IDispatchEx* object, DISPID id, VARIANT* out) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantInit(out);
    return object->InvokeEx(id, 0, DISPATCH_METHOD, &none, out, nullptr, nullptr);
  }
  LONG liveBefore_ = 0;
};

TEST_F(DispatchExTest, NamesResolveCaseSensitivelyThroughBothInterfaces) {
  CVYNDispatchEx* object = MakeCalculator();
  // Covers the three sources of a name: members registered by either area, names the class answers
  // itself, and names nobody knows. A failed look-up must write DISPID_UNKNOWN, not leave the
  // number alone.
  struct Case {
    const wchar_t* name;
    HRESULT hr;
    DISPID id;
  } cases[] = {
      {L"Add", S_OK, kAddMember},
      {L"add", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {L"Count", S_OK, kCountMember},
      {L"Second", S_OK, kSecondMember},
      {L"Success", S_OK, kDispIdSuccess},
      {L"ErrorDescription", S_OK, kDispIdErrorDescription},
      {L"VYNReadyState", S_OK, kDispIdReadyState},
      {L"Define", S_OK, kDispIdDefine},
      {L"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    HRESULT hr = S_OK;
    DISPID id = Id(object, c.name, 0, &hr);
    // Copying the wide characters one by one into a narrow string works because the names in the
    // table are plain ASCII.
    EXPECT_EQ(c.hr, hr) << std::string(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(c.id, id);
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    // Starts at 0, which is not an expected value in the table, so a number that was never written
    // shows up as a failure.
    DISPID viaIDispatch = 0;
    EXPECT_EQ(c.hr, object->GetIDsOfNames(IID_NULL, names, 1, 0, &viaIDispatch));
    EXPECT_EQ(c.id, viaIDispatch);
  }
  object->Release();
}

TEST_F(DispatchExTest, ObjectFlagsDecideWhichNamesExist) {
  // Without kDispNamed or kDispRaw nothing resolves. kDispNamed alone leaves out the result names
  // but keeps the ready state, kDispNoDefine removes Define, and kDispRaw passes over the class's
  // own names while still asking the resolver.
  struct Case {
    DWORD flags;
    const wchar_t* name;
    HRESULT hr;
  } cases[] = {
      {0, L"Add", DISP_E_UNKNOWNNAME},  // not a named object: not even the resolver is asked
      {0, L"VYNReadyState", DISP_E_UNKNOWNNAME},
      {kDispNamed, L"Success", DISP_E_UNKNOWNNAME},
      {kDispNamed, L"VYNReadyState", S_OK},
      {kDispNamed | kDispNoDefine, L"Define", DISP_E_UNKNOWNNAME},
      {kDispRaw, L"Success", DISP_E_UNKNOWNNAME},
      {kDispRaw, L"Add", S_OK},
  };
  for (const Case& c : cases) {
    CVYNDispatchEx* object = MakeCalculator(c.flags);
    HRESULT hr = S_OK;
    Id(object, c.name, 0, &hr);
    EXPECT_EQ(c.hr, hr) << std::hex << c.flags;
    object->Release();
  }
}

TEST_F(DispatchExTest, InvokeByNumberWithPositionalAndNamedArguments) {
  CVYNDispatchEx* object = MakeCalculator();
  VARIANT args[2];
  MakeVariantLong(&args[0], 7);  // second script argument
  MakeVariantLong(&args[1], 4);  // first script argument
  // Two positional arguments and no named ones, so script's Add(4, 7) is laid out as {7, 4}.
  DISPPARAMS params = {args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(S_OK, object->Invoke(kAddMember, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                 nullptr, nullptr));
  // rgvarg[1] is 4 and rgvarg[0] is 7, so the callback computes 4 * 10 + 7 = 47. With the
  // arguments swapped it would be 74; a plain sum could not show the order.
  EXPECT_EQ(47, V_I4(&result));
  // Reuses the same array but announces one argument, which the callback must reject before it
  // reads rgvarg[1].
  DISPPARAMS one = {args, nullptr, 1, 0};
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, object->InvokeEx(kAddMember, 0, DISPATCH_METHOD, &one, &result,
                                                   nullptr, nullptr));

  VARIANT value;
  MakeVariantLong(&value, 33);
  EXPECT_EQ(S_OK, Put(object, kCountMember, value));
  EXPECT_EQ(S_OK, Get(object, kCountMember, &result));
  EXPECT_EQ(33, V_I4(&result));
  // The next area answers what the first does not know.
  EXPECT_EQ(S_OK, Call(object, kSecondMember, &result));
  EXPECT_EQ(2, V_I4(&result));
  // Neither area knows 999, so the chain runs to its end and gives its own DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(object, 999, &result));
  object->Release();
}

TEST_F(DispatchExTest, ResultPropertiesAfterFailingAndSucceedingCalls) {
  CVYNDispatchEx* object = MakeCalculator();
  VARIANT result;
  // S_OK only says that the call was carried out. The failure it reports is read from the
  // properties below, with Error as the inverse of Success.
  ASSERT_EQ(S_OK, Call(object, kFailMember, &result));
  ASSERT_EQ(S_OK, Get(object, kDispIdSuccess, &result));
  EXPECT_EQ(VARIANT_FALSE, V_BOOL(&result));
  ASSERT_EQ(S_OK, Get(object, kDispIdError, &result));
  EXPECT_EQ(VARIANT_TRUE, V_BOOL(&result));
  ASSERT_EQ(S_OK, Get(object, kDispIdErrorCode, &result));
  EXPECT_EQ(VT_UI4, V_VT(&result));
  EXPECT_EQ(2u, V_UI4(&result));
  ASSERT_EQ(S_OK, Get(object, kDispIdSystemErrorCode, &result));
  EXPECT_EQ(static_cast<ULONG>(ERROR_FILE_NOT_FOUND), V_UI4(&result));
  ASSERT_EQ(S_OK, Get(object, kDispIdErrorDescription, &result));
  ASSERT_EQ(VT_BSTR, V_VT(&result));
  // Only the length is checked, because the text is the system's own message and depends on its
  // language.
  EXPECT_GT(SysStringLen(V_BSTR(&result)), 0u);
  // Needed before the next Get, which would overwrite the BSTR pointer without freeing it.
  VariantClear(&result);

  // Script may write them too.
  VARIANT text;
  MakeVariantString("custom", &text);
  EXPECT_EQ(S_OK, Put(object, kDispIdErrorDescription, text));
  VariantClear(&text);
  ASSERT_EQ(S_OK, Get(object, kDispIdErrorDescription, &result));
  EXPECT_STREQ(L"custom", V_BSTR(&result));
  VariantClear(&result);
  VARIANT yes;
  MakeVariantBool(&yes, 1);
  EXPECT_EQ(S_OK, Put(object, kDispIdError, yes));
  EXPECT_EQ(0, object->success);

  VARIANT args[2];
  MakeVariantLong(&args[0], 1);
  MakeVariantLong(&args[1], 2);
  DISPPARAMS params = {args, nullptr, 2, 0};
  // A later successful call must replace the state that the failure and the script's own puts left
  // behind.
  ASSERT_EQ(S_OK, object->InvokeEx(kAddMember, 0, DISPATCH_METHOD, &params, &result, nullptr,
                                   nullptr));
  EXPECT_EQ(1, object->success);
  EXPECT_EQ(0u, object->errorCode);
  object->Release();
}

TEST_F(DispatchExTest, SetResultModes) {
  CVYNDispatchEx* object = MakeCalculator();
  // Traced for 5 and 6: mode 1 asks for equality and gives Success 0 with code 5, mode 2 asks for
  // inequality and gives Success 1 with code 5. Mode 0 ignores the actual value for the code, so
  // {0, 1} gives code 2.
  struct Case {
    LONG value, reference;
    DWORD mode;
    LONG success;
    ULONG code;
  } cases[] = {
      {1, 1, 0, 1, 0}, {0, 1, 0, 0, 2},   {5, 5, 1, 1, 5},
      {5, 6, 1, 0, 5}, {5, 6, 2, 1, 5},   {6, 6, 2, 0, 6},
  };
  for (const Case& c : cases) {
    // A system error of -1 asks for an empty description, which also clears any text left by an
    // earlier message.
    DispatchExSetResult(object, c.value, c.reference, static_cast<ULONG>(-1), c.mode);
    EXPECT_EQ(c.success, object->success);
    EXPECT_EQ(c.code, object->errorCode);
    EXPECT_TRUE(object->errorDescription.IsEmpty());
  }
  object->Release();
}

TEST_F(DispatchExTest, EnsuredNamesHoldValuesReadableOnAnotherThread) {
  CVYNDispatchEx* object = MakeCalculator();
  HRESULT hr = E_FAIL;
  // A plain look-up must not create the name; only the one with fdexNameEnsure below does.
  DISPID id = Id(object, L"color", 0, &hr);
  EXPECT_EQ(DISP_E_UNKNOWNNAME, hr);
  id = Id(object, L"color", fdexNameEnsure, &hr);
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ(id, Id(object, L"color", fdexNameEnsure));  // same entry again
  EXPECT_EQ(id, Id(object, L"color"));                   // and by plain look-up
  VARIANT result;
  // An ensured name without a value is reported as missing, not as an empty value. A get and a
  // call are refused alike.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(object, id, &result));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(object, id, &result));

  VARIANT value;
  MakeVariantString("blue", &value);
  EXPECT_EQ(S_OK, Put(object, id, value));
  // The caller's string is freed before the read, so the text read back must come from a copy of
  // its own.
  VariantClear(&value);
  ASSERT_EQ(S_OK, Get(object, id, &result));
  EXPECT_STREQ(L"blue", V_BSTR(&result));
  VariantClear(&result);
  // Storing a value makes the name readable but not callable.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(object, id, &result));

  std::wstring seen;
  RunOnWorker([&] {
    VARIANT there;
    // The text is copied into the wstring while the BSTR is still alive; VariantClear frees it on
    // the next line.
    if (SUCCEEDED(Get(object, id, &there)) && V_VT(&there) == VT_BSTR) seen = V_BSTR(&there);
    VariantClear(&there);
  });
  EXPECT_EQ(L"blue", seen);

  // Enumeration shows properties and stored values, not methods.
  std::vector<std::wstring> names;
  // DISPID_STARTENUM asks for the first member. Each round passes the previous number in and gets
  // the next one back in the same variable, until the answer is no longer S_OK.
  DISPID cursor = DISPID_STARTENUM;
  while (object->GetNextDispID(0, cursor, &cursor) == S_OK) {
    BSTR name = nullptr;
    ASSERT_EQ(S_OK, object->GetMemberName(cursor, &name));
    names.push_back(name);
    SysFreeString(name);
  }
  // Add, Fail and Second are methods and are skipped, which leaves Count and the value stored for
  // "color".
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(L"Count", names[0]);
  // A stored value is listed under its whole key, not under "color". The key contains the member
  // list's identity, which differs between runs, so only the part before it is compared.
  EXPECT_EQ(0u, names[1].find(L"VYNCC.Calc."));

  // Deleting by number removes the name; unknown numbers are ignored.
  EXPECT_EQ(S_OK, object->DeleteMemberByDispID(12345));
  // The number above lies below kMemberIdentityBase, while this one lies in the range of ensured
  // names without belonging to one. Both count as success and must leave "color" in place.
  EXPECT_EQ(S_OK, object->DeleteMemberByDispID(0x7FFFFFFF));
  EXPECT_EQ(S_OK, object->DeleteMemberByDispID(id));
  Id(object, L"color", 0, &hr);
  EXPECT_EQ(DISP_E_UNKNOWNNAME, hr);
  object->Release();
}

TEST_F(DispatchExTest, StoredObjectValueIsFetchedAgain) {
  CVYNDispatchEx* object = MakeCalculator();
  CVYNDispatchEx* stored = MakeCalculator();
  DISPID id = Id(object, L"child", fdexNameEnsure);
  VARIANT value;
  MakeVariantDispatch(&value, stored);
  EXPECT_EQ(S_OK, Put(object, id, value));
  // Cleared before the read, so the object that comes back was kept alive by the stored value or
  // by the creator, not by this variant.
  VariantClear(&value);
  VARIANT result;
  ASSERT_EQ(S_OK, Get(object, id, &result));
  ASSERT_EQ(VT_DISPATCH, V_VT(&result));
  // The very same object must come back, not a proxy or a copy.
  EXPECT_EQ(stored, CVYNDispatchEx::FromUnknown(V_DISPATCH(&result)));
  EXPECT_TRUE(VariantIsVYNDispatchType(&result, L"Calc"));
  // Type names are compared with case, so a different first letter is enough to fail.
  EXPECT_FALSE(VariantIsVYNDispatchType(&result, L"calc"));
  VariantClear(&result);
  // The stored value may still hold the object at this point. The count in TearDown is right only
  // if releasing the owner lets go of it too.
  stored->Release();
  object->Release();
}

TEST_F(DispatchExTest, VYNGlobalRefusesObjectsOutsideTheRootContainer) {
  PageThread page;
  CVYNDispatchEx* global =
      CVYNDispatchEx::Create(L"VYNCCGlobal", page.Window(), Resolve, ChainedDispatch, kDispNamed);
  CVYNDispatchEx* other = MakeCalculator();
  DISPID id = Id(global, L"shared", fdexNameEnsure);
  VARIANT number;
  MakeVariantLong(&number, 5);
  // A plain number is accepted in any container; the restriction concerns objects.
  EXPECT_EQ(S_OK, Put(global, id, number));
  VARIANT object;
  MakeVariantDispatch(&object, other);
  std::string logged;
  {
    // The capture has to be open before the put that is refused, and its text is read while it is
    // still in scope.
    ProcessLogCapture log("bad-callee");
    ASSERT_TRUE(log.opened());
    EXPECT_EQ(DISP_E_BADCALLEE, Put(global, id, object));
    logged = log.Text();
  }
  // The refusal is logged with the property's key, quoted, enciphered under
  // the package password between the log's span markers.
  const std::string opening = "VYNGLOBAL - Bad Callee: {{\\";
  const size_t at = logged.find(opening);
  ASSERT_NE(at, std::string::npos) << logged;
  const size_t start = at + opening.size();
  // Searched from behind the opening marker, so that a closing marker of an earlier entry cannot
  // be taken for this one.
  const size_t end = logged.find("/}}", start);
  ASSERT_NE(end, std::string::npos) << logged;
  EXPECT_EQ(logged.find("shared"), std::string::npos) << "the key in the clear:\n" << logged;
  char password[kPackagePasswordSize] = {};
  GetPackagePassword(password, 0);
  const std::string key = DecryptFromBase64(logged.substr(start, end - start).c_str(), password);
  // The middle of the key is the list identity, which is not known here, so the beginning and the
  // end are checked separately. The leading quote is part of the enciphered text.
  EXPECT_EQ(key.rfind("\"VYNCC.VYNCCGlobal.", 0), 0u) << key;
  // The ending with its closing quote is 8 characters long. The size test keeps the subtraction
  // from wrapping around when the key is shorter.
  EXPECT_EQ(key.size() > 8 ? key.substr(key.size() - 8) : key, ".shared\"") << key;
  // Changes the container while the object exists: the same put of the same variant succeeds now,
  // so the flag is looked at on each put.
  page.Container()->flags |= 0x800;  // the root container may
  EXPECT_EQ(S_OK, Put(global, id, object));
  VariantClear(&object);
  other->Release();
  global->Release();
}

// A put by reference alone (DISPATCH_PROPERTYPUTREF without
// DISPATCH_PROPERTYPUT, as VBScript's Set makes) is no put for the class:
// a stored value is not changed, a result property not written, and
// VYNOnReadyStateChange goes on to the object's callback.
TEST_F(DispatchExTest, APutByReferenceAloneIsNoPut) {
  CVYNDispatchEx* object = MakeCalculator();
  CVYNDispatchEx* handler = MakeCalculator();
  const DISPID stored = Id(object, L"kept", fdexNameEnsure);
  // Like Put, but with the flags left to the caller, so that the two put flags can be tried alone
  // and together.
  auto putWith = [&](DISPID id, WORD flags, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&value, &named, 1, 1};
    return object->InvokeEx(id, 0, flags, &params, nullptr, nullptr, nullptr);
  };
  VARIANT text, number, function;
  MakeVariantString("first", &text);
  MakeVariantLong(&number, 77);
  MakeVariantDispatch(&function, handler);
  // The answers differ although nothing is written in any of the cases. ErrorCode even gives S_OK,
  // so the return value proves nothing and the state has to be read back.
  const struct {
    DISPID id;
    VARIANT* value;
    HRESULT byReference;
  } cases[] = {
      {stored, &text, DISP_E_MEMBERNOTFOUND},
      {kDispIdErrorCode, &number, S_OK},
      {kDispIdOnReadyStateChange, &function, DISP_E_MEMBERNOTFOUND},  // the calculator knows no such member
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.byReference, putWith(c.id, DISPATCH_PROPERTYPUTREF, *c.value)) << std::hex << c.id;
    VARIANT value;
    // All three targets are read after each attempt, so a put that changed a neighbouring property
    // would be noticed as well. A name without a value fails its get, ErrorCode stays 0, and an
    // unset handler reads as an empty variant.
    EXPECT_NE(S_OK, Get(object, stored, &value));
    VariantClear(&value);
    ASSERT_EQ(S_OK, Get(object, kDispIdErrorCode, &value));
    EXPECT_EQ(0, VariantToInt(&value));
    ASSERT_EQ(S_OK, Get(object, kDispIdOnReadyStateChange, &value));
    EXPECT_EQ(VT_EMPTY, V_VT(&value));
    VariantClear(&value);
  }
  // Both flags together (a script engine's put of an object) are a put.
  EXPECT_EQ(S_OK, putWith(stored, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, text));
  EXPECT_EQ(S_OK, putWith(kDispIdErrorCode, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, number));
  EXPECT_EQ(S_OK, putWith(kDispIdOnReadyStateChange, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, function));
  VARIANT value;
  ASSERT_EQ(S_OK, Get(object, stored, &value));
  EXPECT_STREQ(L"first", V_BSTR(&value));
  VariantClear(&value);
  ASSERT_EQ(S_OK, Get(object, kDispIdErrorCode, &value));
  EXPECT_EQ(77, VariantToInt(&value));
  ASSERT_EQ(S_OK, Get(object, kDispIdOnReadyStateChange, &value));
  ASSERT_EQ(VT_DISPATCH, V_VT(&value));
  // The handler is read back as the object that was put, although the owner keeps only an
  // interface-table cookie for it.
  EXPECT_EQ(handler, CVYNDispatchEx::FromUnknown(V_DISPATCH(&value)));
  VariantClear(&value);
  VariantClear(&text);
  VariantClear(&function);
  object->Release();
  handler->Release();
}

// The browser's ambient download-control property (-5512) is answered by
// objects of a container with the download-control flags of the
// container's site object, through the page host's seam; nothing without a
// site object, and nothing from objects that keep no ambient answers.
TEST_F(DispatchExTest, TheAmbientDownloadControlIsTheSiteObjectsFlags) {
  // Stands in for the page's site object. The test changes its fields between gets to see whether
  // the answer follows.
  struct Site {
    bool present = true;
    DWORD flags = 0x44070;
    HWND askedFor = nullptr;
  } site;
  DispatchExAmbientHooks hooks;
  hooks.context = &site;
  // Captures nothing, because the hook is a plain function pointer; the state arrives through the
  // context.
  hooks.downloadControl = [](void* context, const ContainerPointer& container, DWORD* flags) {
    auto* s = static_cast<Site*>(context);
    ContainerPointer copy(container);
    s->askedFor = copy.IsSet() ? copy->hostWindow : nullptr;
    *flags = s->flags;
    return s->present;
  };
  // The context points to a local variable, so the earlier hooks have to be back in place before
  // this test returns.
  const DispatchExAmbientHooks previous = SetDispatchExAmbientHooks(hooks);
  PageThread page;
  CVYNDispatchEx* ambient = CVYNDispatchEx::Create(L"Calc", page.Window(), Resolve, ChainedDispatch, kDispNamed);
  // Same window and callbacks as the object above; kDispNoAmbient is the only difference.
  CVYNDispatchEx* silent =
      CVYNDispatchEx::Create(L"Calc", page.Window(), Resolve, ChainedDispatch, kDispNamed | kDispNoAmbient);
  VARIANT value;
  ASSERT_EQ(S_OK, Get(ambient, -5512, &value));
  ASSERT_EQ(VT_I4, V_VT(&value));
  EXPECT_EQ(0x44070, V_I4(&value));
  // Shows that the container handed to the hook is the one that belongs to the object's owner
  // window.
  EXPECT_EQ(page.Window(), site.askedFor);
  // The second get must give the new flags, which it can only do if the hook is asked again
  // instead of an old answer being kept.
  site.flags = 0x42070;
  ASSERT_EQ(S_OK, Get(ambient, -5512, &value));
  EXPECT_EQ(0x42070, V_I4(&value));
  // Without a site object the get still succeeds but leaves the variant empty. That differs from
  // the object with kDispNoAmbient, which reports the member as not found.
  site.present = false;
  ASSERT_EQ(S_OK, Get(ambient, -5512, &value));
  EXPECT_EQ(VT_EMPTY, V_VT(&value));
  site.present = true;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(silent, -5512, &value));
  SetDispatchExAmbientHooks(previous);
  silent->Release();
  ambient->Release();
}

TEST_F(DispatchExTest, NumericNamesSelectPositions) {
  CVYNDispatchEx* object = MakeCalculator(kDispNamed | kDispNumericNames);
  // Registration order is kept: Add, Count, Fail, Second.
  EXPECT_EQ(kAddMember, Id(object, L"0"));
  // Positions count from 0, so the four registered members are "0" to "3" and "9" below is out of
  // range. Names that are not digits still resolve as usual.
  EXPECT_EQ(kSecondMember, Id(object, L"3"));
  EXPECT_EQ(kCountMember, Id(object, L"Count"));
  HRESULT hr = S_OK;
  Id(object, L"9", 0, &hr);
  EXPECT_EQ(DISP_E_UNKNOWNNAME, hr);
  object->Release();
}

TEST_F(DispatchExTest, ReadyStateRaisesNothingWithoutHandlerAndAnswersItsValue) {
  CVYNDispatchEx* object = MakeCalculator(kDispNamed);
  VARIANT value;
  MakeVariantULong(&value, 30);
  // The value is passed without DISPID_PROPERTYPUT as a named argument; the ready state accepts a
  // purely positional put.
  DISPPARAMS params = {&value, nullptr, 1, 0};
  EXPECT_EQ(S_OK, object->InvokeEx(kDispIdReadyState, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                   nullptr, nullptr));
  VARIANT result;
  ASSERT_EQ(S_OK, Get(object, kDispIdReadyState, &result));
  EXPECT_EQ(VT_UI4, V_VT(&result));
  EXPECT_EQ(30u, V_UI4(&result));
  EXPECT_EQ(1, CVYNDispatchEx::SetReadyState(30, object, 0));  // unchanged
  // The answer 0 means that no handler returned true, not that the state was refused: 40 is stored
  // all the same.
  EXPECT_EQ(0, CVYNDispatchEx::SetReadyState(40, object, 0));  // no handler
  EXPECT_EQ(40u, object->readyState);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // A put without a value is rejected before any handler could be set.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, object->InvokeEx(kDispIdOnReadyStateChange, 0,
                                                   DISPATCH_PROPERTYPUT, &none, nullptr, nullptr,
                                                   nullptr));
  object->Release();
}

TEST_F(DispatchExTest, ReferenceCountsAndInterfaces) {
  CVYNDispatchEx* object = MakeCalculator();
  EXPECT_EQ(liveBefore_ + 1, DispatchExLiveObjects());
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
  IMarshal* marshal = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)));
  void* self = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(DispatchExClassId(), &self));
  // The class has two interface bases, so the pointer has to be converted to IDispatchEx before it
  // can be compared with the untyped one.
  EXPECT_EQ(static_cast<IDispatchEx*>(object), self);
  // One reference from creation and one from each of the three successful queries.
  EXPECT_EQ(4, object->RefCount());
  IUnknown* unknown = nullptr;
  EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(E_POINTER, object->QueryInterface(IID_IUnknown, nullptr));
  EXPECT_EQ(E_NOTIMPL, object->GetTypeInfoCount(nullptr));
  dispatch->Release();
  marshal->Release();
  // The untyped pointer is the IDispatchEx one, as compared above, so it must be cast to that type
  // for its Release.
  static_cast<IDispatchEx*>(self)->Release();
  // An answer of 0 means the object is already destroyed and must not be touched again; only the
  // live count is read afterwards.
  EXPECT_EQ(0u, object->Release());
  EXPECT_EQ(liveBefore_, DispatchExLiveObjects());
}

TEST_F(DispatchExTest, MarshallingPassesTheObjectItselfForTheLocalAndInProcessContextsOnly) {
  // Registers the factory on this thread for the whole test; the cookie is revoked in the last
  // line.
  DWORD registration = DispatchExRegisterClassObject();
  ASSERT_NE(0u, registration);
  CVYNDispatchEx* object = MakeCalculator();
  // MSHCTX_LOCAL (0) and MSHCTX_INPROC (3) are accepted; no-shared-memory (1),
  // another machine (2) and another context (4) are refused.
  const struct {
    DWORD context;
    HRESULT answer;
  } contexts[] = {{MSHCTX_LOCAL, S_OK},           {MSHCTX_NOSHAREDMEM, E_FAIL}, {MSHCTX_DIFFERENTMACHINE, E_FAIL},
                  {MSHCTX_INPROC, S_OK},          {MSHCTX_CROSSCTX, E_FAIL}};
  for (const auto& c : contexts) {
    DWORD size = 0;
    CLSID clsid = {};
    EXPECT_EQ(c.answer, object->GetMarshalSizeMax(IID_IDispatch, nullptr, c.context, nullptr, 0, &size)) << c.context;
    EXPECT_EQ(c.answer, object->GetUnmarshalClass(IID_IDispatch, nullptr, c.context, nullptr, 0, &clsid)) << c.context;
    if (c.answer == S_OK) {
      // What goes into the stream is the object's number, a DWORD, hence four bytes.
      EXPECT_EQ(4u, size);
      EXPECT_TRUE(IsEqualCLSID(clsid, DispatchExClassId()));
    }
    IStream* written = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &written));
    EXPECT_EQ(c.answer, object->MarshalInterface(written, IID_IDispatch, nullptr, c.context, nullptr, 0)) << c.context;
    written->Release();
  }

  DWORD cookie = GITRegisterInterface(static_cast<IDispatchEx*>(object));
  ASSERT_NE(0u, cookie);
  IDispatch* fetched = nullptr;
  // The worker makes sure its apartment can find the class before it fetches. The pointer is then
  // used and released on this thread without further marshalling, which works because it is the
  // object itself.
  RunOnWorker([&] {
    DispatchExEnsureClassObject();
    fetched = GITGetIDispatch(cookie);
  });
  ASSERT_NE(nullptr, fetched);
  EXPECT_EQ(object, CVYNDispatchEx::FromUnknown(fetched));
  fetched->Release();

  // A stream naming an object that is gone is refused.
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  ASSERT_EQ(S_OK, object->MarshalInterface(stream, IID_IDispatch, nullptr, MSHCTX_INPROC, nullptr, 0));
  // The interface table holds a reference of its own, so the cookie must be revoked as well before
  // the Release below can be the last one.
  GITRevokeInterface(cookie);
  object->Release();
  // A live object is needed to call UnmarshalInterface on. It is made after the other one has
  // gone, so the test would also fail if it had taken over the old number.
  CVYNDispatchEx* probe = MakeCalculator();
  LARGE_INTEGER zero = {};
  // Writing left the stream position behind the number, so it has to go back to the start before
  // reading.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  // Starts as a non-null value to prove that a refused unmarshalling sets the pointer to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CO_E_OBJNOTCONNECTED, probe->UnmarshalInterface(stream, IID_IDispatch, &out));
  EXPECT_EQ(nullptr, out);
  stream->Release();
  probe->Release();
  CoRevokeClassObject(registration);
}

TEST_F(DispatchExTest, ClassFactoryMakesPlainObjects) {
  CVYNDispatchExClassFactory* factory = new CVYNDispatchExClassFactory();
  // Any non-null pointer will do as the outer object, since aggregation is refused because of its
  // mere presence.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory);
  void* out = nullptr;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IDispatch, &out));
  EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IDispatch, nullptr));
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, &out));
  auto* made = static_cast<IDispatch*>(out);
  DISPID id = 0;
  // The object from the factory resolves no names, not even the result properties; it behaves like
  // one created with flags 0.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Success")};
  EXPECT_EQ(DISP_E_UNKNOWNNAME, made->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  made->Release();
  factory->Release();
}

TEST_F(DispatchExTest, CallbackExceptionsBecomeDispatchExceptions) {
  auto throwing = [](CVYNDispatchEx*, DISPID member, LCID, WORD, DISPPARAMS* params, VARIANT*,
                     EXCEPINFO*, IServiceProvider*) -> HRESULT {
    // The housekeeping calls must get through, because Create makes one before it returns and
    // another one announces the destruction. Only a real call is meant to throw.
    if (member == 0 && !params) return S_OK;
    // An int is thrown on purpose of generality: it does not derive from std::exception, so only a
    // handler for all types turns it into DISP_E_EXCEPTION.
    throw 1;
  };
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"T", nullptr, Resolve, throwing, kDispNamed);
  VARIANT result;
  // Member 77 was never registered, yet the call reaches the callback, because invoking by number
  // does not depend on the name list.
  EXPECT_EQ(DISP_E_EXCEPTION, Call(object, 77, &result));
  object->Release();
}

}  // namespace
