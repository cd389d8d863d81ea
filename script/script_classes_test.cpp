/*
 * Checks that script class objects, global constants and the local server's base address land in
 * the right global scope of a page, using fake scopes that record what is put into them. The tests
 * drive registration directly with scopes, then read the stored values back, construct an instance
 * through a class object and repeat the pass. One test runs passes on a second thread while the
 * first reads the address text. The class callbacks, the listener address and the hooks are
 * process-wide state, so tests that change them put them back, and the fixture compares live
 * object counts to catch lost references.
 */
#include "script/script_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/paths.h"
#include "runtime/variant_helpers.h"
#include "script/script_test_support.h"

namespace {

// A minimal class dispatcher: construction yields a new object of the same type, and other calls
// answer DISP_E_MEMBERNOTFOUND.
HRESULT ListDispatch(CVYNDispatchEx* object, DISPID member, LCID, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO*, IServiceProvider*) {
  // Must come before the flags check, since a call for member 0 without a parameter block is
  // accepted whatever its flags are. The result is not touched here.
  if (member == 0 && !params) return S_OK;
  if (!(flags & DISPATCH_CONSTRUCT)) return DISP_E_MEMBERNOTFOUND;
  // The instance takes its type name, window, resolver and callback from the class object, so it
  // passes the same type check and dispatches through this function too.
  CVYNDispatchEx* instance = CVYNDispatchEx::Create(object->TypeName(), object->OwnerWindow(),
                                                    object->Resolver(), object->Callback(),
                                                    kDispNamed | kDispResultNames);
  VariantInit(result);
  V_VT(result) = VT_DISPATCH;
  // The creation reference moves into the result without an AddRef; the caller's VariantClear
  // gives it up.
  V_DISPATCH(result) = instance;
  return S_OK;
}

class ScriptClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    // The baseline is taken per test, so objects already alive do not count against it.
    objects_ = DispatchExLiveObjects();
  }
  void TearDown() override {
    // Takes ListDispatch out of the process-wide class table, so later tests meet the class
    // without a callback.
    SetScriptClassCallbacks(L"VYNList", MemberListResolver, nullptr);
    EXPECT_EQ(objects_, DispatchExLiveObjects());
    CoUninitialize();
  }
  LONG objects_ = 0;
};

TEST_F(ScriptClassesTest, ConstantsAndClassesReachTheirScopes) {
  ASSERT_TRUE(SetScriptClassCallbacks(L"VYNList", MemberListResolver, ListDispatch));
  // The first octet sits in the low byte: 0x0100007F reads as 7F, 00, 00, 01, which gives
  // 127.0.0.1.
  SetLocalServerAddress(0x0100007F, 8123);
  // The base address is published to the page host by the registration.
  static std::wstring published;
  // A marker text that no pass would publish, so the check before registration shows that
  // installing hooks alone does not call them.
  published = L"(none)";
  // The lambda must capture nothing to convert to the plain function pointer of the hooks, which
  // is why the text it writes is static.
  LocalServerHooks previous = SetLocalServerHooks({nullptr, [](void*, const wchar_t* base) { published = base; }});
  {
    // The scopes live in an inner block: their destructors clear the stored class objects before
    // TearDown counts the live ones.
    FakeScript window(GetCurrentThreadId());
    FakeScript document(GetCurrentThreadId());
    EXPECT_EQ(L"(none)", published);
    EXPECT_EQ(1, RegisterScriptClassesInScopes(nullptr, &window, &document));
    EXPECT_EQ(L"http://127.0.0.1:8123", published);
    // Put back before the second pass below, which therefore no longer writes to the static text.
    SetLocalServerHooks(previous);
    struct Case {
      FakeScript* scope;
      const wchar_t* name;
      ULONG value;
    } numbers[] = {
        {&window, L"VYNERROR_NOTFOUND", 104},     {&window, L"VYNERROR_NOERROR", 0},
        {&window, L"VYNERROR_NOACTION", 0},       {&window, L"VYNERROR_GENERALFAILURE", 2},
        {&window, L"VYNERROR_INVALIDARGUMENT", 1}, {&window, L"VYNERROR_UNDEFINED", 0x2000},
        {&window, L"VYNACTION_CONTINUE", 0x2001}, {&window, L"VYNACTION_CANCEL", 0x2002},
        {&window, L"VYNACTION_IGNORE", 0x2003},   {&window, L"VYNREADYSTATE_COMPLETE", 60},
        {&window, L"WB_TOPWINDOW", 0x80000000},   {&window, L"WB_ALLOWSVYN", 0x100000},
        {&document, L"SQLITE_DONE", 101},         {&document, L"SQLITE_NOTADB", 26},
        {&document, L"HKEY_CURRENT_USER", 0x80000001}, {&document, L"VYNHTTP_FROMCACHE", 0x1000000},
        {&document, L"VYNHTTP_OFFLINE", 0x1000000},    {&document, L"VYNPKG_EXTRACT_ERROR_CREATEFILE", 19},
    };
    for (const Case& c : numbers) {
      VARIANT value = c.scope->Value(c.name);
      EXPECT_EQ(VT_UI4, V_VT(&value)) << std::string(c.name, c.name + wcslen(c.name));
      EXPECT_EQ(c.value, V_UI4(&value));
    }
    // A name must be in its own scope only, so each scope is probed for a constant of the other.
    EXPECT_FALSE(document.Has(L"VYNERROR_NOTFOUND"));
    EXPECT_FALSE(window.Has(L"SQLITE_DONE"));
    VARIANT text = document.Value(L"VYNPKG_CONTENT_TYPE_FILE");
    EXPECT_STREQ(L"1", V_BSTR(&text));
    VariantClear(&text);
    text = window.Value(L"VYNCC_CLSID");
    EXPECT_STREQ(L"59877CC3-064B-4bf9-BCFB-725899B35512", V_BSTR(&text));
    VariantClear(&text);
    EXPECT_EQ(L"http://127.0.0.1:8123", LocalServerBaseURL());
    char folder[64] = {};
    int prefix = 0;
    EXPECT_EQ(1, LookupPathAlias("loader2", folder, sizeof(folder), &prefix));
    EXPECT_STREQ("http://127.0.0.1:8123", folder);

    // Class objects: where they belong, knowing no names, constructing instances.
    for (const wchar_t* name : {L"prompt", L"VYNCCObjectScope", L"VYNCCGlobal", L"VYNGlobal"}) {
      VARIANT object = window.Value(name);
      EXPECT_EQ(VT_DISPATCH, V_VT(&object));
      VariantClear(&object);
    }
    VARIANT list = document.Value(L"VYNList");
    ASSERT_TRUE(VariantIsVYNDispatchType(&list, L"VYNList"));
    auto* classObject = static_cast<IDispatchEx*>(V_DISPATCH(&list));
    BSTR member = SysAllocString(L"Lock");
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, classObject->GetDispID(member, 0, &id));
    SysFreeString(member);
    // Empty but not null: with a null block, ListDispatch would take DISPID_VALUE, which is 0, for
    // its first case and construct nothing.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT instance;
    VariantInit(&instance);
    ASSERT_EQ(S_OK, classObject->InvokeEx(DISPID_VALUE, 0, DISPATCH_CONSTRUCT, &none, &instance,
                                          nullptr, nullptr));
    EXPECT_TRUE(VariantIsVYNDispatchType(&instance, L"VYNList"));
    VariantClear(&instance);
    VARIANT echo = document.Value(L"echo");
    EXPECT_TRUE(VariantIsVYNDispatchType(&echo, L"VYNEcho"));
    VariantClear(&echo);

    // A second pass replaces every class object.
    EXPECT_EQ(1, RegisterScriptClassesInScopes(nullptr, &window, &document));
    // The first object is still held by list, so its address cannot be reused and differing
    // pointers prove a new object.
    VARIANT again = document.Value(L"VYNList");
    EXPECT_NE(V_DISPATCH(&list), V_DISPATCH(&again));
    VariantClear(&again);
    VariantClear(&list);
  }
  SetLocalServerAddress(0, 0);
}

// The base address a reader took is its own: registration passes into
// another page's window scope (on that page's thread) do not change it under
// the reader, and no reader sees a text half written while they run.
TEST_F(ScriptClassesTest, TheLocalServerBaseAddressTakenStaysWhole) {
  const std::wstring first = L"http://127.0.0.1:8123";
  const std::wstring second = L"http://127.0.0.2:9000";
  SetLocalServerAddress(0x0100007F, 8123);
  {
    FakeScript window(GetCurrentThreadId());
    ASSERT_EQ(1, RegisterScriptClassesInScopes(nullptr, &window, nullptr));
  }
  const std::wstring taken = LocalServerBaseURL();

  // Another page's thread registers again and again, switching between two
  // addresses, while this thread reads.
  constexpr int kPasses = 200;
  std::atomic<bool> done{false};
  std::atomic<int> registered{0};
  std::thread writer([&] {
    CoInitialize(nullptr);
    for (int i = 0; i < kPasses; ++i) {
      if (i % 2 == 0) {
        SetLocalServerAddress(0x0200007F, 9000);
      } else {
        SetLocalServerAddress(0x0100007F, 8123);
      }
      // Built on the writer thread because the fake scope refuses InvokeEx from threads other than
      // its owner.
      FakeScript other(GetCurrentThreadId());
      if (RegisterScriptClassesInScopes(nullptr, &other, nullptr) == 1) ++registered;
    }
    CoUninitialize();
    done = true;
  });
  int reads = 0;
  int torn = 0;
  while (!done) {
    const std::wstring read = LocalServerBaseURL();
    // Either address is valid at any moment; only a text equal to neither counts as torn.
    if (read != first && read != second) ++torn;
    ++reads;
  }
  // Joining first makes the last pass complete before the final address is compared.
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(registered, kPasses);
  EXPECT_EQ(first, taken);
  EXPECT_EQ(first, LocalServerBaseURL()) << "the last pass registered the first address";
  SetLocalServerAddress(0, 0);
}

// A null scope skips its own part and the pass still answers 1, whereas an empty container answers
// 0.
TEST_F(ScriptClassesTest, MissingScopesAreSkipped) {
  FakeScript document(GetCurrentThreadId());
  EXPECT_EQ(1, RegisterScriptClassesInScopes(nullptr, nullptr, &document));
  EXPECT_FALSE(document.Has(L"VYNERROR_NOERROR"));
  EXPECT_TRUE(document.Has(L"VYNSQLite"));
  ContainerPointer none;
  EXPECT_EQ(0, RegisterScriptClasses(none));
}

// Pins the first and last rows (0 and 24 of 25), as the table's order is the definition order.
TEST_F(ScriptClassesTest, TableOrderAndConstantLookup) {
  size_t count = 0;
  const ScriptClassDefinition* table = ScriptClassTable(&count);
  ASSERT_EQ(25u, count);
  EXPECT_STREQ(L"VYNPrompt", table[0].className);
  EXPECT_STREQ(L"prompt", table[0].globalName);
  EXPECT_STREQ(L"VYNWebSocketServer", table[24].className);
  ULONG value = 0;
  EXPECT_TRUE(LookupScriptConstant(L"VYNERROR_TIMEOUT", &value));
  EXPECT_EQ(201u, value);
  EXPECT_FALSE(LookupScriptConstant(L"VYNERROR_NOPE", &value));
  EXPECT_FALSE(SetScriptClassCallbacks(L"VYNNope", nullptr, nullptr));
}

TEST_F(ScriptClassesTest, MemberListHelpers) {
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"T", nullptr, MemberListResolver, nullptr,
                                                  kDispNamed | kDispResultNames);
  DispatchExRegisterMember(5, L"Five", kMemberKindMethod, object->Members(), object->Flags(), nullptr);
  DispatchExRegisterMember(6, L"Six", kMemberKindMethod, object->Members(), object->Flags(), nullptr);
  DISPID id = 0;
  EXPECT_EQ(S_OK, DispatchExFindMember(L"Six", object, &id));
  EXPECT_EQ(1, DispatchExRemoveMember(L"Six", object));
  // Removing a name that is already gone, or an empty name, answers 0 and leaves the other member
  // findable.
  EXPECT_EQ(0, DispatchExRemoveMember(L"Six", object));
  EXPECT_EQ(0, DispatchExRemoveMember(L"", object));
  EXPECT_EQ(DISP_E_UNKNOWNNAME, DispatchExFindMember(L"Six", object, &id));
  EXPECT_EQ(S_OK, DispatchExFindMember(L"Five", object, &id));
  EXPECT_EQ(1, DispatchExClearMembers(object));
  EXPECT_EQ(DISP_E_UNKNOWNNAME, DispatchExFindMember(L"Five", object, &id));
  // Stores a failure first, so the checks below cannot pass merely on the values of a fresh
  // object.
  DispatchExSetResult(object, 0, 1, static_cast<ULONG>(-1), 0);
  DispatchExSetSuccess(object);
  EXPECT_EQ(1, object->success);
  EXPECT_EQ(0u, object->errorCode);
  EXPECT_EQ(0u, object->systemErrorCode);
  // Drops the creation reference; otherwise the count in TearDown would be one too high.
  object->Release();
}

}  // namespace
