/*
 * Checks the owners of kernel handles, GDI objects and device contexts, the closing functions that
 * clear the caller's variable, a heap pointer and a section guard. The handle and GDI tests create
 * real system objects, end an owner's scope or call a closing function, then ask Windows whether
 * the object still exists. Raw copies of the values are kept outside the owners for those later
 * queries.
 */
#include "runtime/scoped_handle.h"

#include <gtest/gtest.h>

#include "runtime/locks.h"

namespace {

TEST(ScopedHandle, ClosesOnScopeEndAndKeepsLastError) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  HANDLE dup = nullptr;
  // A second handle to the same event keeps the event alive after the first is closed, so the test
  // can tell closing one handle from losing the object.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), raw, GetCurrentProcess(), &dup, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  {
    ScopedHandle owned(raw);
    EXPECT_TRUE(owned.IsValid());
    // Set last in the scope, so that the owner's destructor is what runs between this call and the
    // check below.
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The duplicate still works; the original number no longer does.
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(raw, &flags));
  ScopedHandle keep(dup);
  EXPECT_TRUE(SetEvent(keep.get()));
}

TEST(ScopedHandle, MoveReleaseAndReset) {
  ScopedHandle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle b(std::move(a));
  EXPECT_FALSE(a.IsValid());
  EXPECT_TRUE(b.IsValid());
  HANDLE raw = b.release();
  EXPECT_FALSE(b.IsValid());
  ScopedHandle c;
  // c takes over the value b gave up, so the event has one owner again when the test ends.
  c.reset(raw);
  EXPECT_EQ(c.get(), raw);
  ScopedHandle invalid(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(invalid.IsValid());
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(CloseOwnedHandle(h));
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(CloseOwnedHandle(h));
}

TEST(ScopedSelectObject, RestoresOldObject) {
  ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_BITMAP);
  {
    ScopedGdiObject bitmap(CreateCompatibleBitmap(dc.get(), 4, 4));
    // Declared after the bitmap and so destroyed before it: the old bitmap is selected back first,
    // because GDI does not delete a bitmap that is still selected into a DC.
    ScopedSelectObject select(dc.get(), bitmap.get());
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), bitmap.get());
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), before);
}

TEST(ScopedBitmapDC, SelectsForTheScopeAndDeletesTheDC) {
  ScopedGdiObject bitmap(CreateCompatibleBitmap(ScopedWindowDC(nullptr).get(), 4, 4));
  ASSERT_TRUE(bitmap);
  HDC seen = nullptr;
  {
    ScopedBitmapDC memory(nullptr, bitmap.get());
    ASSERT_TRUE(memory);
    seen = memory.get();
    EXPECT_EQ(GetCurrentObject(seen, OBJ_BITMAP), bitmap.get());
    EXPECT_EQ(GetObjectType(seen), static_cast<DWORD>(OBJ_MEMDC));
  }
  // The DC is gone; the bitmap, deselected, is still there to be deleted.
  EXPECT_EQ(GetObjectType(seen), 0u);
  EXPECT_EQ(GetObjectType(bitmap.get()), static_cast<DWORD>(OBJ_BITMAP));
}

TEST(CloseOwnedValue, ClearsTheRecordFieldOfEachKind) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(DeleteOwnedDC(dc));
  EXPECT_EQ(dc, nullptr);
  EXPECT_FALSE(DeleteOwnedDC(dc));

  SOCKET none = INVALID_SOCKET;
  EXPECT_FALSE(CloseOwnedSocket(none));
  // An unset socket stays INVALID_SOCKET, whereas the INVALID_HANDLE_VALUE below is turned into
  // null.
  EXPECT_EQ(none, INVALID_SOCKET);

  HANDLE invalid = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(CloseOwnedHandle(invalid));
  EXPECT_EQ(invalid, nullptr);

  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ seen = brush;
  EXPECT_TRUE(DeleteOwnedGdiObject(brush));
  EXPECT_EQ(brush, nullptr);
  EXPECT_EQ(GetObjectType(seen), 0u);
  EXPECT_FALSE(DeleteGdiObject(seen));
}

TEST(CloseKernelHandle, AnswersTheSystemsAnswer) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(CloseKernelHandle(event));
  // The first close leaves the number in the variable, so the second one reaches the system with a
  // stale handle and sets the error checked next.
  EXPECT_FALSE(CloseKernelHandle(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(HeapUniquePtr, FreesWithTheRuntimeAllocator) {
  HeapUniquePtr<char> text(MemStrDup("abc"));
  EXPECT_STREQ(text.get(), "abc");
}

// Runs on a second thread because a critical section can be re-entered by its owner: a try from
// the test's own thread would succeed even if the guard had not left. Exit code 1 means the
// section was held.
DWORD WINAPI TryTakeSection(void* parameter) {
  auto* section = static_cast<CriticalSection*>(parameter);
  if (!section->TryEnter()) return 1;
  section->Leave();
  return 0;
}

TEST(CriticalSection, GuardLeavesOnScopeEnd) {
  CriticalSection cs;
  {
    SectionLock lock(cs.get());
    EXPECT_TRUE(lock.IsLocked());
  }
  // Another thread can take it now.
  ScopedHandle thread(CreateThread(nullptr, 0, TryTakeSection, &cs, 0, nullptr));
  WaitForSingleObject(thread.get(), 5000);
  // 9 is neither exit code of the thread function, so a failed query cannot pass as success.
  DWORD code = 9;
  GetExitCodeThread(thread.get(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
