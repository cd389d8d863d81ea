/*
 * Exercises handle objects from creation to last release, mostly with a test kind whose hooks
 * count how often the resource step and the always step run. Objects that share a kind and
 * identity share one usage counter, so the tests vary identities and release order to see which
 * close reaches the resource. Forced closes, named registration and the script-facing Id member
 * are covered too, and one test closes a real file. The fixture resets the counters before each
 * test and checks afterwards that no script object was left alive.
 */
#include "script/handle_object.h"

#include <gtest/gtest.h>

#include "runtime/com_pointer.h"
#include "runtime/handle_counters.h"
#include "runtime/variant_helpers.h"

namespace {

// A resource kind of the tests: counts its closes.
constexpr LONG kTestKind = 40;
// Kept at namespace scope because the hooks are plain function pointers, and these two ignore
// their context.
LONG g_resourceCloses = 0;
LONG g_alwaysSteps = 0;
void CloseTestResource(void*, VYNHANDLE*) { ++g_resourceCloses; }
void AlwaysTestStep(void*, VYNHANDLE*) { ++g_alwaysSteps; }

class HandleObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    // The cancel hook and the context stay null, as no test here calls Cancel.
    HandleKindHooks hooks;
    hooks.closeResource = CloseTestResource;
    hooks.everyClose = AlwaysTestStep;
    SetHandleKindHooks(kTestKind, hooks);
    g_resourceCloses = 0;
    g_alwaysSteps = 0;
    // Taken as a baseline, so TearDown compares against the objects alive before this test and not
    // against zero.
    objects_ = DispatchExLiveObjects();
  }
  void TearDown() override {
    SetHandleKindHooks(kTestKind, HandleKindHooks());
    EXPECT_EQ(objects_, DispatchExLiveObjects());
    CoUninitialize();
  }
  // The variant holds a reference of its own: callers clear it and still release the object
  // afterwards.
  static VARIANT AsVariant(CVYNDispatchEx* object) {
    VARIANT value;
    MakeVariantDispatch(&value, object);
    return value;
  }
  LONG objects_ = 0;
  MemberGroupPointer noGroup_;
};

TEST_F(HandleObjectTest, TheLastHandleObjectClosesTheResource) {
  // Identities differ per test so that counters of other tests do not mix.
  CVYNDispatchEx* first = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 1, 0x1001, noGroup_);
  CVYNDispatchEx* second = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 1, 0x1001, noGroup_);
  // The shared count falls from 2 to 1, so only the always step runs; the next release takes it to
  // 0 and runs both.
  first->Release();
  EXPECT_EQ(0, g_resourceCloses);
  EXPECT_EQ(1, g_alwaysSteps);
  second->Release();
  EXPECT_EQ(1, g_resourceCloses);
  EXPECT_EQ(2, g_alwaysSteps);
}

TEST_F(HandleObjectTest, AForcedCloseEndsTheResourceForEveryHolder) {
  CVYNDispatchEx* first = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 2, 0x1002, noGroup_);
  CVYNDispatchEx* second = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 2, 0x1002, noGroup_);
  VARIANT value = AsVariant(first);
  HandlePointer record;
  VYNGetHandleObject(&value, &record);
  VariantClear(&value);
  ASSERT_TRUE(record.IsSet());
  EXPECT_EQ(2u, record->value);
  // Two records share this counter, and forcing the first sets the kind to 0 only in its own
  // record. The second object's release therefore gets past the kind check, and must still not
  // close the resource again.
  EXPECT_EQ(1, VYNCloseHandleObject(true, record));
  EXPECT_EQ(1, g_resourceCloses);
  EXPECT_EQ(0, record->kind);
  EXPECT_EQ(0, VYNCloseHandleObject(false, record));  // already closed
  first->Release();
  second->Release();
  EXPECT_EQ(1, g_resourceCloses);
}

// A forced close forgets the count of the holders left: a later resource of
// the same kind and identity (a reused address) is closed by its own last
// holder.
TEST_F(HandleObjectTest, AResourceAfterAForcedCloseCountsItsOwnHolders) {
  CVYNDispatchEx* old = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 3, 0x1003, noGroup_);
  VARIANT value = AsVariant(old);
  HandlePointer record;
  VYNGetHandleObject(&value, &record);
  VariantClear(&value);
  ASSERT_TRUE(record.IsSet());
  EXPECT_EQ(1, VYNCloseHandleObject(true, record));
  // The old object's box still holds the closed record, so releasing the old object later
  // exercises a close on kind 0.
  record.Release();
  CVYNDispatchEx* fresh = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 3, 0x1003, noGroup_);
  // The fresh holder is counted from 1, so its release reaches 0 and makes the second resource
  // close. The old object's release then returns early and leaves the total at 2.
  fresh->Release();
  EXPECT_EQ(2, g_resourceCloses);
  old->Release();
  EXPECT_EQ(2, g_resourceCloses);
}

// A handle object made for a record already force-closed counts no holder:
// no usage count is left behind for the closed resource.
TEST_F(HandleObjectTest, AnObjectForAClosedRecordLeavesNoCount) {
  CVYNDispatchEx* old = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 4, 0x1004, noGroup_);
  VARIANT value = AsVariant(old);
  HandlePointer record;
  VYNGetHandleObject(&value, &record);
  VariantClear(&value);
  ASSERT_TRUE(record.IsSet());
  EXPECT_EQ(1, VYNCloseHandleObject(true, record));
  // The record's kind is already 0, so the new object is made without being counted, and its
  // release returns before touching the counter.
  CVYNDispatchEx* late = VYNCreateHandleObjectFor(record, noGroup_);
  ASSERT_TRUE(late);
  late->Release();
  old->Release();
  // An answer of 1 shows that the count started from zero; the line after takes this probe back
  // out.
  EXPECT_EQ(1, AdjustHandleCounter(1, record)) << "no count was left for the closed record";
  EXPECT_EQ(0, AdjustHandleCounter(-1, record));
}

TEST_F(HandleObjectTest, NamedHandlesAreRegisteredOnce) {
  CVYNDispatchEx* first = VYNCreateHandleObject("shared.name", nullptr, kTestKind, 3, 0x1003, noGroup_);
  // The name is taken, so this record gets one use, for its object, while the first has two: its
  // list entry and its object.
  CVYNDispatchEx* second = VYNCreateHandleObject("shared.name", nullptr, kTestKind, 4, 0x1004, noGroup_);
  HandlePointer found;
  NamedHandleFind("shared.name", &found);
  ASSERT_TRUE(found.IsSet());
  EXPECT_EQ(3u, found->value);  // the first keeps the name
  found.Release();
  second->Release();
  EXPECT_EQ(1, g_resourceCloses);  // the second was not registered: its one user is gone
  first->Release();
  // The named registration still counts one user of the first resource.
  EXPECT_EQ(1, g_resourceCloses);
  NamedHandleFind("shared.name", &found);
  ASSERT_TRUE(found.IsSet());
  // This gives back the use held by the registration: the count goes from 1 to 0, which closes the
  // resource and removes the name from the list.
  EXPECT_EQ(1, VYNCloseHandleObject(false, found));
  EXPECT_EQ(2, g_resourceCloses);
  found.Release();
  NamedHandleFind("shared.name", &found);
  EXPECT_FALSE(found.IsSet());
}

TEST_F(HandleObjectTest, OnlyHandleObjectsGiveRecords) {
  // A genuine dispatch object under another type name, so the type check itself has to turn it
  // away and not merely the variant's type.
  CVYNDispatchEx* other = CVYNDispatchEx::Create(L"VYNReturn", nullptr, nullptr, nullptr, 1);
  VARIANT values[3];
  MakeVariantLong(&values[0], 5);
  MakeVariantString("text", &values[1]);
  values[2] = AsVariant(other);
  for (VARIANT& value : values) {
    HandlePointer record;
    VYNGetHandleObject(&value, &record);
    EXPECT_FALSE(record.IsSet());
    VariantClear(&value);
  }
  other->Release();
}

TEST_F(HandleObjectTest, IdMemberAnswersTheValue) {
  CVYNDispatchEx* object = VYNCreateHandleObject(nullptr, nullptr, kTestKind, 77, 0x1005, noGroup_);
  BSTR name = SysAllocString(L"Id");
  DISPID id = 0;
  // The member is looked up by name and then invoked by its id, so the test passes through
  // registration, lookup and dispatch as a script call would.
  ASSERT_EQ(S_OK, object->GetDispID(name, 0, &id));
  SysFreeString(name);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(S_OK, object->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
  EXPECT_EQ(77u, V_UI4(&result));
  object->Release();
}

TEST_F(HandleObjectTest, FileHandlesAreClosedByTheirLastUser) {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  strcat(path, "vyncc_handle_test.tmp");
  // Windows deletes a file opened with this flag once its last handle is closed, so the missing
  // file at the end proves that the handle was really closed. The kind is a built-in one, so no
  // hook takes part.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CVYNDispatchEx* object = VYNCreateHandleObject(nullptr, nullptr, kHandleKindFile,
                                                 reinterpret_cast<uintptr_t>(file),
                                                 reinterpret_cast<uintptr_t>(file), noGroup_);
  object->Release();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path));  // deleted on close
}

}  // namespace
