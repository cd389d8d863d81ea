// Shared property objects, VYNBinary, lists, registry keys and INI files,
// driven through IDispatchEx as page script drives them.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <thread>

#include "runtime/com_pointer.h"
#include "runtime/host_tool_test_util.h"
#include "script/class_global.h"
#include "script/class_inifile.h"
#include "script/class_list.h"
#include "script/class_regkey.h"
#include "script/class_test_util.h"

namespace {

// Checks the script classes by building a class object, constructing an instance from it with New,
// and then calling members by name or DISPID and reading the answer. Failures show in two ways
// that the tests keep apart: a failing HRESULT for a wrong member, type or argument count, and an
// answer object with Success false and an ErrorCode for work that did not succeed. Globals and
// program paths live outside the objects, so one test's values can reach a later one unless they
// are dropped. The registry and INI fixtures add a key or file of their own.
HWND g_top = reinterpret_cast<HWND>(0x1000);
// Stands in for the window tree: 0x2001 and 0x2002 share the top container 0x1000, 0x3001 belongs
// to 0x1001, and any other owner, null included, has none. The handles are plain numbers compared
// for equality and name no real window.
HWND TestTopLookup(HWND owner) {
  if (owner == reinterpret_cast<HWND>(0x2001) || owner == reinterpret_cast<HWND>(0x2002)) {
    return g_top;
  }
  if (owner == reinterpret_cast<HWND>(0x3001)) return reinterpret_cast<HWND>(0x1001);
  return nullptr;
}

// Owns the class objects that Class creates and installs the test's top-container lookup. Derived
// fixtures call this SetUp first and this TearDown last, so their own work lies inside its COM
// lifetime.
class ClassObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    SetTopContainerLookup(TestTopLookup);
  }
  void TearDown() override {
    for (CVYNDispatchEx* object : classes_) object->Release();
    SetTopContainerLookup(nullptr);
    CoUninitialize();
  }
  // Creates a class object, not an instance. classes_ keeps the creation reference, so the
  // returned pointer is borrowed until TearDown and must not be released by the test.
  IDispatchEx* Class(const wchar_t* name, DispatchExNameResolver resolver,
                     DispatchExCallback callback, HWND owner = nullptr) {
    CVYNDispatchEx* object = CVYNDispatchEx::Create(name, owner, resolver, callback, 0);
    classes_.push_back(object);
    return object;
  }
  // Expects S_OK from the constructor but does not stop the test. S_OK may still bring a null
  // value or an object with an ErrorCode, so callers check AsObject or Succeeded before they use
  // it.
  Var New(IDispatchEx* classObject, std::initializer_list<Var> args = {}) {
    Var result;
    EXPECT_EQ(S_OK, Construct(classObject, args, &result));
    return result;
  }
  std::vector<CVYNDispatchEx*> classes_;
};

TEST_F(ClassObjectsTest, GlobalValuesAreSharedPerTopContainer) {
  IDispatchEx* pageA = Class(L"VYNGlobal", VYNGlobalGetDispID, GlobalObjectDispatch,
                             reinterpret_cast<HWND>(0x2001));
  IDispatchEx* pageB = Class(L"VYNGlobal", VYNGlobalGetDispID, GlobalObjectDispatch,
                             reinterpret_cast<HWND>(0x2002));
  IDispatchEx* other = Class(L"VYNGlobal", VYNGlobalGetDispID, GlobalObjectDispatch,
                             reinterpret_cast<HWND>(0x3001));
  // Without an owner window the lookup gives no top container, and the constructor then answers
  // null with S_OK.
  IDispatchEx* none = Class(L"VYNGlobal", VYNGlobalGetDispID, GlobalObjectDispatch);
  Var a = New(pageA), b = New(pageB), c = New(other), d = New(none);
  EXPECT_EQ(VT_NULL, d.Type());
  ASSERT_TRUE(a.AsObject() && b.AsObject() && c.AsObject());
  EXPECT_TRUE(Succeeded(a));

  BSTR name = SysAllocString(L"counter");
  DISPID id = 0;
  ASSERT_EQ(S_OK, a.AsObject()->GetDispID(name, fdexNameEnsure, &id));
  ASSERT_EQ(S_OK, InvokeNumber(a.AsObject(), id, DISPATCH_PROPERTYPUT, {Var::Int(42)}, nullptr));
  SysFreeString(name);
  // Page B sees 42 because both owners map to 0x1000; the object under 0x1001 has no such value
  // and answers empty.
  EXPECT_EQ(42, Prop(b.AsObject(), L"counter").AsInt());
  EXPECT_EQ(VT_EMPTY, Prop(c.AsObject(), L"counter").Type());
  // The values belong to the top containers, not to the objects, so both containers used here are
  // emptied for later tests.
  ReleaseTopContainerGlobals(g_top);
  ReleaseTopContainerGlobals(reinterpret_cast<HWND>(0x1001));
}

TEST_F(ClassObjectsTest, ProcessGlobalsShareValuesAndLockAcrossThreads) {
  IDispatchEx* one = Class(L"VYNCCGlobal", VYNCCGlobalGetDispID, CCGlobalObjectDispatch);
  IDispatchEx* two = Class(L"VYNCCGlobal", VYNCCGlobalGetDispID, CCGlobalObjectDispatch,
                           reinterpret_cast<HWND>(0x3001));
  Var a = New(one), b = New(two);
  BSTR name = SysAllocString(L"shared");
  DISPID id = 0;
  ASSERT_EQ(S_OK, a.AsObject()->GetDispID(name, fdexNameEnsure, &id));
  SysFreeString(name);
  ASSERT_EQ(S_OK, InvokeNumber(a.AsObject(), id, DISPATCH_PROPERTYPUT, {Var::Str(L"x")}, nullptr));
  EXPECT_EQ(L"x", Prop(b.AsObject(), L"shared").AsText());

  // Lock and the successful TryLock count as two entries by this thread. The Release that follows
  // takes back one, so the lock is still held when the other thread tries it.
  Call(a.AsObject(), L"Lock");
  EXPECT_NE(0, Call(a.AsObject(), L"TryLock").AsInt()) << "re-entry on the holding thread";
  Call(a.AsObject(), L"Release");
  // Names are resolved here: while the lock is held, other threads wait for
  // it even to look a name up.
  LONG otherThread = 1;
  IDispatchEx* bo = b.AsObject();
  DISPID tryLock = 0, release = 0;
  BSTR tryName = SysAllocString(L"TryLock"), releaseName = SysAllocString(L"Release");
  bo->GetDispID(tryName, 0, &tryLock);
  bo->GetDispID(releaseName, 0, &release);
  SysFreeString(tryName);
  SysFreeString(releaseName);
  // Makes one attempt on a fresh thread and joins it, so otherThread can be read at once. The
  // thread gives back what it got, since the lock belongs to the thread that entered it.
  auto tryOnOtherThread = [&] {
    std::thread([&] {
      Var answer;
      InvokeNumber(bo, tryLock, DISPATCH_METHOD, {}, &answer);
      otherThread = answer.AsInt();
      if (otherThread) InvokeNumber(bo, release, DISPATCH_METHOD, {}, nullptr);
    }).join();
  };
  tryOnOtherThread();
  EXPECT_EQ(0, otherThread);
  Call(a.AsObject(), L"Release");
  tryOnOtherThread();
  EXPECT_NE(0, otherThread);

  EXPECT_FALSE(Prop(a.AsObject(), L"VYNCCPath").AsText().empty());
  Var read;
  EXPECT_EQ(DISP_E_TYPEMISMATCH,
            InvokeName(a.AsObject(), L"VYNCCPath", DISPATCH_METHOD, {}, &read));
  SetScriptProgramPaths("C:\\app\\vyncc.exe", "C:\\app\\loader.html");
  EXPECT_EQ(L"C:\\app\\loader.html", Prop(b.AsObject(), L"LoaderPath").AsText());
  SetScriptProgramPaths(nullptr, nullptr);
}

// Release on a thread that does not hold the lock leaves nothing: while a holder has it, the holder keeps
// it; while nobody has it, it stays free and whole for the next user. Names are resolved first (a held
// shared-object lock also guards the name look-up).
TEST_F(ClassObjectsTest, ReleaseOnAThreadThatDoesNotHoldTheLockLeavesNothing) {
  IDispatchEx* global = Class(L"VYNCCGlobal", VYNCCGlobalGetDispID, CCGlobalObjectDispatch);
  // This class needs an owner with a top container; without one New would give null and the
  // assertion below would stop the test.
  IDispatchEx* shared = Class(L"VYNGlobal", VYNGlobalGetDispID, GlobalObjectDispatch,
                              reinterpret_cast<HWND>(0x2001));
  IDispatchEx* list = Class(L"VYNList", VYNListGetDispID, ListObjectDispatch);
  IDispatchEx* binaryList = Class(L"VYNBinaryList", VYNListGetDispID, ListObjectDispatch);
  for (IDispatchEx* classObject : {global, shared, list, binaryList}) {
    Var instance = New(classObject);
    IDispatchEx* object = instance.AsObject();
    ASSERT_TRUE(object);
    DISPID tryLock = 0, release = 0;
    BSTR tryName = SysAllocString(L"TryLock"), releaseName = SysAllocString(L"Release");
    object->GetDispID(tryName, 0, &tryLock);
    object->GetDispID(releaseName, 0, &release);
    SysFreeString(tryName);
    SysFreeString(releaseName);
    // Tries to give away a lock the new thread does not hold, then asks for it there. The result
    // is TryLock's answer: 0 while the test's own thread holds the lock, nonzero when it is free.
    // A successful entry is undone on the same thread.
    auto releaseThenTryElsewhere = [&] {
      LONG entered = 0;
      std::thread([&] {
        InvokeNumber(object, release, DISPATCH_METHOD, {}, nullptr);
        Var answer;
        InvokeNumber(object, tryLock, DISPATCH_METHOD, {}, &answer);
        entered = answer.AsInt();
        if (entered) InvokeNumber(object, release, DISPATCH_METHOD, {}, nullptr);
      }).join();
      return entered;
    };
    Call(object, L"Lock");
    EXPECT_EQ(0, releaseThenTryElsewhere()) << "the holder keeps the lock";
    Call(object, L"Release");
    EXPECT_NE(0, releaseThenTryElsewhere()) << "a free lock stays usable";
    // One entry followed by two releases: the surplus one must not push the count below zero, or
    // the later attempt from another thread would show a broken lock.
    EXPECT_NE(0, Call(object, L"TryLock").AsInt());
    Call(object, L"Release");
    Call(object, L"Release");  // nothing left to leave
    EXPECT_NE(0, releaseThenTryElsewhere());
  }
  ReleaseTopContainerGlobals(g_top);
}

TEST_F(ClassObjectsTest, BinaryTakesNoArgumentsAndAnswersAnEmptyId) {
  IDispatchEx* binary = Class(L"VYNBinary", VYNBinaryGetDispID, BinaryObjectDispatch);
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Construct(binary, {Var::Int(1)}, &out));
  Var object = New(binary);
  ASSERT_TRUE(object.AsObject());
  Var id;
  EXPECT_EQ(S_OK, InvokeName(object.AsObject(), L"Id", DISPATCH_PROPERTYGET, {}, &id));
  EXPECT_EQ(VT_EMPTY, id.Type());
  EXPECT_EQ(-1, Prop(object.AsObject(), L"SystemErrorCode").AsInt());
}

TEST_F(ClassObjectsTest, ListKeepsValuesInOrderAndFindsEntriesById) {
  IDispatchEx* listClass = Class(L"VYNList", VYNListGetDispID, ListObjectDispatch);
  Var list = New(listClass);
  IDispatchEx* l = list.AsObject();
  ASSERT_TRUE(l);
  // The answer object carries the new entry's Id, which later finds the entry wherever it has
  // moved.
  Var added = Call(l, L"AddLast", {Var::Int(1), Var::Str(L"x")});
  ASSERT_TRUE(Succeeded(added));
  std::wstring id = Prop(added, L"Id").AsText();
  Call(l, L"AddFirst", {Var::Str(L"first")});
  // Insert puts the entry at the index given: the order is now first, middle, then the entry added
  // at the start, which moved from index 0 to 2.
  Call(l, L"Insert", {Var::Int(1), Var::Str(L"middle")});
  EXPECT_EQ(3u, static_cast<ULONG>(Prop(l, L"Length").AsInt()));

  std::wstring upper = id;
  for (wchar_t& c : upper) c = towupper(c);
  Var entry = Call(l, L"Get", {Var::Str(upper.c_str())});
  ASSERT_TRUE(Succeeded(entry)) << "case-folded Id text";
  EXPECT_EQ(2, Prop(entry, L"ParamCount").AsInt());
  EXPECT_EQ(1, Prop(entry, L"Param1").AsInt());
  EXPECT_EQ(L"x", Prop(entry, L"Param2").AsText());
  EXPECT_EQ(2, Prop(entry, L"Index").AsInt());
  EXPECT_EQ(id, Prop(entry, L"Id").AsText());

  EXPECT_EQ(L"first", Prop(Call(l, L"Get", {Var::Int(0)}), L"Param1").AsText());
  EXPECT_EQ(L"middle", Prop(Call(l, L"Get", {Var::Int(1)}), L"Param1").AsText());
  EXPECT_FALSE(Succeeded(Call(l, L"Get", {Var::Int(9)})));
  EXPECT_TRUE(Succeeded(Call(l, L"Change", {Var::Int(0), Var::Str(L"changed")})));
  EXPECT_EQ(L"changed", Prop(Call(l, L"Get", {Var::Int(0)}), L"Param1").AsText());
  EXPECT_TRUE(Succeeded(Call(l, L"Remove", {Var::Str(id.c_str())})));
  EXPECT_EQ(2, Prop(l, L"Length").AsInt());
  EXPECT_TRUE(Succeeded(Call(l, L"ClearAll")));
  EXPECT_EQ(0, Prop(l, L"Length").AsInt());

  Var out;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(l, L"Join", DISPATCH_METHOD, {}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(l, L"RefCounter", DISPATCH_METHOD, {}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(l, L"AddLast", DISPATCH_METHOD, {}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(l, L"Get", DISPATCH_METHOD, {}, &out));
  // Seventeen values are more than one entry takes. Default Vars will do, because the count alone
  // decides.
  Var seventeen[17];
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeName(l, L"AddLast", DISPATCH_METHOD,
                       {seventeen[0], seventeen[1], seventeen[2], seventeen[3], seventeen[4],
                        seventeen[5], seventeen[6], seventeen[7], seventeen[8], seventeen[9],
                        seventeen[10], seventeen[11], seventeen[12], seventeen[13],
                        seventeen[14], seventeen[15], seventeen[16]},
                       &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Construct(listClass, {Var::Int(1), Var::Int(2)}, &out));
}

TEST_F(ClassObjectsTest, BinaryListSortsByKeyWithChosenCaseRule) {
  IDispatchEx* listClass = Class(L"VYNBinaryList", VYNListGetDispID, ListObjectDispatch);
  Var folding = New(listClass);
  Var exact = New(listClass, {Var::Bool(true)});
  // In this class the first argument is the key and the rest are the values. Both lists get the
  // same three entries; only the constructor argument true makes the second compare keys by exact
  // case, so KEY finds Key in the first list alone.
  for (IDispatchEx* l : {folding.AsObject(), exact.AsObject()}) {
    Call(l, L"AddToken", {Var::Str(L"Key"), Var::Int(1)});
    Call(l, L"AddLast", {Var::Str(L"b"), Var::Int(2)});
    Call(l, L"AddFirst", {Var::Str(L"a"), Var::Int(3)});
  }
  EXPECT_TRUE(Succeeded(Call(folding.AsObject(), L"Get", {Var::Str(L"KEY")})));
  EXPECT_FALSE(Succeeded(Call(exact.AsObject(), L"Get", {Var::Str(L"KEY")})));
  IDispatchEx* l = folding.AsObject();
  // Index 0 is the lowest key: folded, the order is a, b, Key, whatever order the calls came in.
  EXPECT_EQ(L"a", Prop(Call(l, L"Get", {Var::Int(0)}), L"Token").AsText());

  // The key a exists, so its value 3 becomes 30 and the length stays 3.
  Call(l, L"AddFirst", {Var::Str(L"a"), Var::Int(30)});
  EXPECT_EQ(3, Prop(l, L"Length").AsInt()) << "same key replaces";
  EXPECT_EQ(30, Prop(Call(l, L"Get", {Var::Str(L"a")}), L"Param1").AsInt());
  EXPECT_TRUE(Succeeded(Call(l, L"Change", {Var::Str(L"b"), Var::Int(20), Var::Int(21)})));
  EXPECT_EQ(2, Prop(Call(l, L"Get", {Var::Str(L"b")}), L"ParamCount").AsInt());

  // An integer key is turned into hexadecimal text, so 255 is found again as ff.
  Call(l, L"AddLast", {Var::Int(255), Var::Str(L"hex")});
  EXPECT_TRUE(Succeeded(Call(l, L"Get", {Var::Str(L"ff")})));

  Var out;
  EXPECT_EQ(DISP_E_TYPEMISMATCH,
            InvokeName(l, L"Insert", DISPATCH_METHOD, {Var::Int(0), Var::Int(1)}, &out));
  EXPECT_EQ(DISP_E_TYPEMISMATCH,
            InvokeName(l, L"AddFirst", DISPATCH_METHOD, {Var::Object(l), Var::Int(1)}, &out));
  // The key is checked before the values are counted: no argument at all is a missing key.
  struct {
    const wchar_t* member;
    bool keyGiven;
    HRESULT answer;
  } const kErrorOrder[] = {
      {L"Insert", false, DISP_E_TYPEMISMATCH},   {L"AddFirst", false, DISP_E_TYPEMISMATCH},
      {L"AddLast", false, DISP_E_TYPEMISMATCH},  {L"Change", false, DISP_E_TYPEMISMATCH},
      {L"AddToken", false, DISP_E_TYPEMISMATCH}, {L"AddFirst", true, DISP_E_BADPARAMCOUNT},
      {L"Change", true, DISP_E_BADPARAMCOUNT},
  };
  for (const auto& row : kErrorOrder) {
    Var answer;
    // With the key given, a alone is passed and the values are missing, so the answer moves from
    // the type to the count.
    HRESULT hr = row.keyGiven ? InvokeName(l, row.member, DISPATCH_METHOD, {Var::Str(L"a")}, &answer)
                              : InvokeName(l, row.member, DISPATCH_METHOD, {}, &answer);
    EXPECT_EQ(row.answer, hr) << row.member << " key given " << row.keyGiven;
  }
  // Sequence changes when an entry is removed; the test relies on a difference only, not on a
  // direction or step.
  DWORD sequence = static_cast<DWORD>(Prop(l, L"Sequence").AsInt());
  Call(l, L"Remove", {Var::Str(L"a")});
  EXPECT_NE(sequence, static_cast<DWORD>(Prop(l, L"Sequence").AsInt()));
}

// Gives each process a registry key of its own under HKEY_CURRENT_USER, named after the process
// id, so runs side by side do not meet. SetUp only forms the path; the tests create the key
// through the class.
class RegKeyTest : public ClassObjectsTest {
 protected:
  void SetUp() override {
    ClassObjectsTest::SetUp();
    char path[128];
    std::snprintf(path, sizeof(path), "Software\\VYNCCTest\\regkey_%lu", GetCurrentProcessId());
    path_ = path;
    root_ = Class(L"VYNRegKey", VYNRegKeyGetDispID, RegKeyObjectDispatch);
  }
  void TearDown() override {
    // Removes the whole tree even after a failed assertion, so a later run with the same process
    // id still finds the key absent and Created true.
    RegDeleteKeyTree(HKEY_CURRENT_USER, path_.c_str());
    ClassObjectsTest::TearDown();
  }
  std::wstring WidePath() const { return std::wstring(path_.begin(), path_.end()); }
  std::string path_;
  IDispatchEx* root_ = nullptr;
};

TEST_F(RegKeyTest, CreatesWritesReadsAndEnumeratesKeys) {
  // 0x80000001 is the value of HKEY_CURRENT_USER, passed as the signed 32-bit integer a script
  // would hold.
  Var key = New(root_, {Var::Int(static_cast<LONG>(0x80000001)), Var::Str(WidePath().c_str())});
  ASSERT_TRUE(Succeeded(key));
  IDispatchEx* k = key.AsObject();
  EXPECT_NE(0, Prop(Call(k, L"GetInfo"), L"Created").AsInt());
  EXPECT_TRUE(Succeeded(Call(k, L"SetValue", {Var::Str(L"Name"), Var::Str(L"Ol\u00e1")})));
  EXPECT_TRUE(Succeeded(Call(k, L"SetValue", {Var::Str(L"Count"), Var::Int(7)})));
  EXPECT_TRUE(Succeeded(Call(k, L"SetValue", {Var::Str(L"Flag"), Var::Bool(true)})));
  EXPECT_EQ(L"Ol\u00e1", Prop(Call(k, L"GetValue", {Var::Str(L"Name")}), L"Value").AsText());
  EXPECT_EQ(7, Prop(Call(k, L"GetValue", {Var::Str(L"Count")}), L"Value").AsInt());
  EXPECT_EQ(2, Prop(Call(k, L"GetValue", {Var::Str(L"Flag")}), L"ErrorCode").AsInt())
      << "a boolean writes nothing";

  HKEY raw = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_ALL_ACCESS, &raw));
  unsigned long long big = 5;
  RegSetValueExA(raw, "Big", 0, REG_QWORD, reinterpret_cast<BYTE*>(&big), 8);
  const BYTE bytes[] = {1, 0, 255};
  RegSetValueExA(raw, "Bytes", 0, REG_BINARY, bytes, 3);
  // Six bytes: a, 0, b, c, 0 and the literal's own closing zero, which together make the double
  // zero that ends a REG_MULTI_SZ. It reads back as the two items a and bc.
  RegSetValueExA(raw, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0bc\0"), 6);
  RegCloseKey(raw);
  EXPECT_EQ(13, Prop(Call(k, L"GetValue", {Var::Str(L"Big")}), L"ErrorCode").AsInt());
  std::vector<Var> items = Prop(Call(k, L"GetValue", {Var::Str(L"Bytes")}), L"Value").Items();
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(255, items[2].AsInt());
  items = Prop(Call(k, L"GetValue", {Var::Str(L"Multi")}), L"Value").Items();
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(L"bc", items[1].AsText());

  // The filter is a comma-separated list of patterns, and each match becomes a property named
  // after the registry value.
  Var values = Prop(Call(k, L"EnumValues", {Var::Str(L"Na*,Count")}), L"Values");
  EXPECT_EQ(7, Prop(values, L"Count").AsInt());
  EXPECT_EQ(VT_EMPTY, Prop(values, L"Flag").Type());

  Var child = Call(k, L"CreateKey", {Var::Str(L" child ")});
  ASSERT_TRUE(Succeeded(child));
  Call(child.AsObject(), L"CreateKey", {Var::Str(L"grand")});
  EXPECT_EQ(WidePath() + L"\\child", Prop(Call(child.AsObject(), L"GetInfo"), L"FullPath").AsText());
  std::vector<Var> subKeys = Prop(Call(k, L"EnumSubKeys"), L"SubKeys").Items();
  ASSERT_EQ(2u, subKeys.size());
  // Paths are relative to the enumerated key and start with a backslash, a parent before its
  // child. A depth of 0 stops at the direct children, which leaves one path.
  EXPECT_EQ(L"\\child", subKeys[0].AsText());
  EXPECT_EQ(L"\\child\\grand", subKeys[1].AsText());
  EXPECT_EQ(1u, Prop(Call(k, L"EnumSubKeys", {Var::Str(L"*"), Var::Int(0)}), L"SubKeys")
                    .Items().size());

  Var reopened = New(root_, {Var::Int(static_cast<LONG>(0x80000001)), Var::Str(WidePath().c_str())});
  EXPECT_EQ(0, Prop(Call(reopened.AsObject(), L"GetInfo"), L"Created").AsInt());

  // What the object wrote is what the system's own tool shows.
  std::string output;
  // Asks Wine's reg tool through the host shell, so the check does not depend on the class reading
  // its own writes.
  ASSERT_TRUE(host_tools::RunHostShell("wine reg query 'HKCU\\" + path_ + "' 2>/dev/null", &output));
  {
    EXPECT_NE(std::string::npos, output.find("Count")) << output;
    EXPECT_NE(std::string::npos, output.find("0x7")) << output;
    EXPECT_NE(std::string::npos, output.find("child")) << output;
  }

  EXPECT_TRUE(Succeeded(Call(k, L"DeleteValue", {Var::Str(L"Count")})));
  EXPECT_EQ(2, Prop(Call(k, L"GetValue", {Var::Str(L"Count")}), L"ErrorCode").AsInt());
  // Deleting child also removes grand below it; the enumeration at the end finds nothing left.
  EXPECT_TRUE(Succeeded(Call(child.AsObject(), L"Delete")));
  Var out;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, InvokeName(child.AsObject(), L"GetInfo", DISPATCH_METHOD, {}, &out))
      << "a deleted key's object has no members";
  EXPECT_EQ(0u, Prop(Call(k, L"EnumSubKeys"), L"SubKeys").Items().size());
}

TEST_F(RegKeyTest, ReadOnlyKeysRefuseWritesAndBadArgumentsAreRefused) {
  // The ordinary constructor makes the key first; the read-only form opens the same path and does
  // not create, as the missing key shows with 2, ERROR_FILE_NOT_FOUND.
  Var key = New(root_, {Var::Int(static_cast<LONG>(0x80000001)), Var::Str(WidePath().c_str())});
  ASSERT_TRUE(Succeeded(key));
  Var reader = New(root_, {Var::Int(static_cast<LONG>(0x80000001)), Var::Str(WidePath().c_str()),
                           Var::Int(0x10000000)});
  ASSERT_TRUE(Succeeded(reader));
  EXPECT_EQ(5, Prop(Call(reader.AsObject(), L"SetValue", {Var::Str(L"x"), Var::Int(1)}),
                    L"ErrorCode").AsInt());
  Var missing = New(root_, {Var::Int(static_cast<LONG>(0x80000001)),
                            Var::Str((WidePath() + L"\\none").c_str()), Var::Int(0x10000000)});
  EXPECT_EQ(2, Prop(missing, L"ErrorCode").AsInt());
  Var notRoot = New(root_, {Var::Int(0x1234), Var::Str(L"Software")});
  EXPECT_EQ(6, Prop(notRoot, L"ErrorCode").AsInt()) << "a plain number is no key handle";
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Construct(root_, {Var::Int(1)}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(key.AsObject(), L"GetValue", DISPATCH_METHOD, {}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            InvokeName(key.AsObject(), L"Flush", DISPATCH_PROPERTYGET, {}, &out));
}

class IniFileTest : public ClassObjectsTest {
 protected:
  void SetUp() override {
    ClassObjectsTest::SetUp();
    path_ = host_tools::TempFilePath("inifile");
    iniClass_ = Class(L"VYNINIFile", VYNINIFileGetDispID, INIFileObjectDispatch);
  }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    ClassObjectsTest::TearDown();
  }
  std::wstring WidePath() const { return std::wstring(path_.begin(), path_.end()); }
  std::string path_;
  IDispatchEx* iniClass_ = nullptr;
};

TEST_F(IniFileTest, ReaderKeepsSectionKeysFoldedAndSkipsWhatIsNoEntry) {
  // Only CR LF ends a line: with bare LF the section, A and B are one line and B is not found.
  // Inside a CR LF line a value stops at a bare LF, so A=1, LF, B=2 keeps A as 1 and drops B.
  // Entries before the first section and entries with an empty value are not kept. A leading
  // semicolon marks no comment, a repeated key keeps its last value, and blanks around sections,
  // keys and values are cut.
  struct Case {
    const char* text;
    const char* key;
    const char* expected;  // null: not found
  } cases[] = {
      {"[Main]\r\nName = Value\r\n", "main:NAME", "Value"},
      {"Loose=1\r\n[S]\r\nA=1\r\n", "S:A", "1"},
      {"Loose=1\r\n[S]\r\nA=1\r\n", ":Loose", nullptr},
      {"[S]\r\nEmpty=\r\n", "S:Empty", nullptr},
      {"[S]\nA=1\nB=2\n", "S:B", nullptr},
      {"[S]\r\nA=1\nB=2\r\n", "S:A", "1"},
      {"[S]\r\nA=1\nB=2\r\n", "S:B", nullptr},
      {"[S]\r\nA=\nB=2\r\n", "S:A", nullptr},
      {"[S]\r\n;note=x\r\n", "S:;note", "x"},
      {"[S]\r\nA=1\r\nA=2\r\n", "S:A", "2"},
      {"[ Spaced ]\r\n k \t= v v \r\n", "Spaced:k", "v v"},
  };
  for (const Case& c : cases) {
    KeyedList* table = VYNINIParseText(c.text, false, false);
    int found = 0;
    // The key is section:key, matched without regard to case. A miss leaves found at 0 and hands
    // back the default.
    std::string value = IniTableLookup(c.key, table, "default", &found);
    if (c.expected) {
      EXPECT_EQ(1, found) << c.text;
      EXPECT_EQ(c.expected, value) << c.text;
    } else {
      EXPECT_EQ(0, found) << c.text;
      EXPECT_EQ("default", value) << c.text;
    }
    KeyedList::Delete(table);
  }
  // With the second argument true, the @Def entry stays out of the table and goes to the
  // definitions that FindAtDefinition searches; A is stored as usual.
  KeyedList* table = VYNINIParseText("[S]\r\n@Def=42\r\nA=1\r\n", true, false);
  int found = 0;
  IniTableLookup("S:@Def", table, "", &found);
  EXPECT_EQ(0, found);
  std::string value;
  EXPECT_TRUE(FindAtDefinition("S:@Def", &value));
  EXPECT_EQ("42", value);
  // A value looked up is the caller's own: changing or removing the entry afterwards leaves it whole.
  static_assert(std::is_same<decltype(IniTableLookup("", nullptr, nullptr, nullptr)), std::string>::value,
                "a looked-up value is an owned string, not a view into the table");
  auto kept = IniTableLookup("S:A", table, "", &found);
  EXPECT_TRUE(IniTableSet(table, "S:A", "2"));
  EXPECT_TRUE(IniTableRemove(table, "S:A"));
  EXPECT_EQ("1", std::string(kept));
  EXPECT_EQ("", IniTableLookup("S:A", table, nullptr, &found));
  KeyedList::Delete(table);
}

TEST_F(IniFileTest, WrittenFileReadsBackWithPythonConfigparser) {
  // The file opens with a UTF-8 byte order mark, which must not keep [Main] from being recognised.
  // The size leaves out the literal's closing zero.
  const char text[] = "\xEF\xBB\xBF[Main]\r\nName = Old\r\nGone=1\r\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(path_, text, sizeof(text) - 1));
  Var ini = New(iniClass_, {Var::Str(WidePath().c_str())});
  ASSERT_TRUE(Succeeded(ini));
  IDispatchEx* f = ini.AsObject();
  Var got = Call(f, L"Get", {Var::Str(L"MAIN"), Var::Str(L"name"), Var::Str(L"d")});
  EXPECT_TRUE(Succeeded(got));
  EXPECT_EQ(L"Old", Prop(got, L"Value").AsText());
  EXPECT_TRUE(Succeeded(Call(f, L"Set", {Var::Str(L"Main"), Var::Str(L"Name"), Var::Str(L"New")})));
  EXPECT_TRUE(Succeeded(Call(f, L"Set", {Var::Str(L"Other"), Var::Str(L"Port"), Var::Str(L"5060")})));
  EXPECT_TRUE(Succeeded(Call(f, L"Delete", {Var::Str(L"Main"), Var::Str(L"Gone")})));
  Var gone = Call(f, L"Get", {Var::Str(L"Main"), Var::Str(L"Gone"), Var::Str(L"d")});
  EXPECT_FALSE(Succeeded(gone));
  EXPECT_EQ(L"d", Prop(gone, L"Value").AsText());
  EXPECT_EQ(L"New", Prop(Call(f, L"Get", {Var::Str(L"main"), Var::Str(L"name"), Var::Str(L"")}),
                         L"Value").AsText());

  // An outside parser reads the file straight after Set and Delete, so both must have reached the
  // disk without a separate save call. utf-8-sig accepts the file with or without the byte order
  // mark.
  std::string output;
  std::string unixPath = host_tools::UnixPathOf(path_);
  ASSERT_FALSE(unixPath.empty());
  ASSERT_TRUE(
      host_tools::RunHostShell(
          "python3 -c 'import configparser,sys; c=configparser.ConfigParser(); "
          "c.read(sys.argv[1], encoding=\\\"utf-8-sig\\\"); "
          "print(c[\\\"Main\\\"][\\\"Name\\\"], c[\\\"Other\\\"][\\\"Port\\\"], "
          "\\\"Gone\\\" in c[\\\"Main\\\"])' '" + unixPath + "'",
          &output));
  EXPECT_EQ("New 5060 False\n", output);

  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(f, L"Get", DISPATCH_METHOD, {Var::Str(L"a")}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Construct(iniClass_, {}, &out));
}

TEST_F(IniFileTest, CreateOptionsAndUnreadableFiles) {
  const char text[] = "[S]\r\nA=1\r\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(path_, text, sizeof(text) - 1));
  // Option 1 empties an existing file on opening, so A is gone; without options the content is
  // kept.
  Var emptied = New(iniClass_, {Var::Str(WidePath().c_str()), Var::Int(1)});
  ASSERT_TRUE(Succeeded(emptied));
  EXPECT_FALSE(Succeeded(Call(emptied.AsObject(), L"Get",
                              {Var::Str(L"S"), Var::Str(L"A"), Var::Str(L"")})));
  std::string missing = path_ + ".missing";
  std::wstring wideMissing(missing.begin(), missing.end());
  // Without options an absent file is a failure in the answer object; option 2 creates it.
  Var absent = New(iniClass_, {Var::Str(wideMissing.c_str())});
  EXPECT_FALSE(Succeeded(absent));
  Var made = New(iniClass_, {Var::Str(wideMissing.c_str()), Var::Int(2)});
  EXPECT_TRUE(Succeeded(made));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(missing.c_str()));
  DeleteFileA(missing.c_str());
}

}  // namespace
