/*
 * Exercises the process allocator with its page cache, and then the record checks, reference
 * counts, handle tests and locks used along with it. The live block count and the page cache
 * belong to the whole process, so the page tests compare with a count taken at their start, and
 * the cache test empties the cache first. Memory that must be unreadable, guarded or read-only is
 * built from virtual pages. Behaviour that depends on threads, such as a raised allocation failure
 * or a held lock, is observed from a second thread.
 */
#include "runtime/heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/heap_pages.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

namespace {

bool AllZero(const void* block, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < length; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Given a block, HeapValidate checks just that block, and it gives false for an address that is
// not a block of this heap, such as one from VirtualAlloc.
bool FromProcessHeap(const void* block) {
  return HeapValidate(GetProcessHeap(), 0, block) != FALSE;
}

TEST(HeapAlloc, BlocksAreZeroFilledWithTwoSpareBytes) {
  // Size 0 belongs in the list because it still yields a real block, made of the two spare bytes
  // alone.
  for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{64}, size_t{4093}, size_t{100000}}) {
    SCOPED_TRACE(size);
    void* block = MemAlloc(size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(FromProcessHeap(block));
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), size + 2);
    EXPECT_TRUE(AllZero(block, size + 2));
    MemFree(block);
  }
}

TEST(HeapAlloc, OperatorNewUsesTheProcessHeap) {
  volatile size_t none = 0;  // keeps the compiler from sizing the block itself
  void* empty = ::operator new(none);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, empty), 2u);
  EXPECT_TRUE(AllZero(empty, 2));
  ::operator delete(empty);

  // 33 characters and the two spare bytes make the 35 checked below.
  char* text = new char[33];
  EXPECT_TRUE(FromProcessHeap(text));
  EXPECT_TRUE(AllZero(text, 35));
  delete[] text;

  // Standard library containers go through the same operators.
  std::vector<int> numbers(1000, 7);
  EXPECT_TRUE(FromProcessHeap(numbers.data()));
  // 500 characters are far more than a string keeps inside itself, so data() has to point to an
  // allocated block.
  std::string long_text(500, 'x');
  EXPECT_TRUE(FromProcessHeap(long_text.data()));
  auto shared = std::make_shared<double>(1.5);
  EXPECT_EQ(*shared, 1.5);

  // An alignment of 64 is above what the heap gives, so new takes the align_val_t form and
  // AlignedAlloc. If the raw block were at 0x1010 in a 64-bit build, the search would start at
  // 0x1018, the object would sit at 0x1040 and the raw pointer at 0x1038.
  struct alignas(64) Wide {
    char bytes[100];
  };
  Wide* wide = new Wide;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
  EXPECT_TRUE(AllZero(wide->bytes, sizeof(wide->bytes)));
  // The matching delete passes the alignment again, which tells AlignedFree to fetch the raw
  // pointer from just below the object.
  delete wide;

  delete static_cast<int*>(nullptr);  // releasing null is a no-op
  MemFree(nullptr);
}

TEST(HeapAlloc, ReAllocReadsZeroBeyondTheOldSize) {
  unsigned char* block = static_cast<unsigned char*>(MemAlloc(16));
  // The fill stops at byte 16, so the old block's two spare bytes are still zero when they become
  // ordinary bytes of the grown block.
  memset(block, 0xAB, 16);
  block = static_cast<unsigned char*>(MemReAlloc(5000, block));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0xAB);
  // From byte 16 to the end of the new block, spare bytes included: 4986 bytes.
  EXPECT_TRUE(AllZero(block + 16, 5000 + 2 - 16));
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), 5002u);
  MemFree(block);

  void* fresh = MemReAlloc(10, nullptr);
  EXPECT_TRUE(AllZero(fresh, 12));
  // The returned pointer is already freed. It is compared here but must not be read through.
  EXPECT_EQ(FreeRecord(fresh), fresh);
}

// A failed allocation raises STATUS_NO_MEMORY instead of returning null. The
// allocation runs on its own thread; a vectored handler ends that thread with
// the exception code as its exit code.
DWORD g_failing_thread = 0;

// A vectored handler sees the exceptions of the whole process and runs on the thread that raised
// them, so the thread id keeps it away from other threads.
LONG CALLBACK EndFailingThread(EXCEPTION_POINTERS* info) {
  if (GetCurrentThreadId() == g_failing_thread &&
      info->ExceptionRecord->ExceptionCode == STATUS_NO_MEMORY) {
    // The exception cannot be continued, so the thread is ended here, inside the handler, before
    // the search for other handlers goes on.
    ExitThread(STATUS_NO_MEMORY);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI AllocateTooMuch(void* size) {
  // The thread parameter carries the size itself, not an address to read it from.
  void* block = MemAlloc(reinterpret_cast<size_t>(size));
  return block == nullptr ? 1 : 2;  // never reached
}

TEST(HeapAlloc, PageBlocksAreZeroFilledCountedAndGivenBackWhenFreed) {
  const LONG before = LiveHeapBlocks();
  constexpr size_t kSize = 17000;
  char* block = static_cast<char*>(MemAllocPages(kSize));
  ASSERT_NE(nullptr, block);
  EXPECT_TRUE(AllZero(block, kSize + kHeapSpareBytes));
  // The block comes from VirtualAlloc, so the process heap does not know it, and MemFree must not
  // be used on it.
  EXPECT_FALSE(FromProcessHeap(block));
  EXPECT_EQ(before + 1, LiveHeapBlocks());
  memset(block, 0x5A, kSize);
  EXPECT_TRUE(IsWritableBlock(block, kSize));
  // The form without a size bypasses the cache and releases the pages at once, which the query
  // below relies on.
  MemFreePages(block);
  EXPECT_EQ(before, LiveHeapBlocks());
  // The pages are the system's again: a stale pointer meets no memory.
  MEMORY_BASIC_INFORMATION info = {};
  ASSERT_NE(0u, VirtualQuery(block, &info, sizeof(info)));
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), info.State);
  EXPECT_FALSE(IsWritableBlock(block, kSize));
  MemFreePages(nullptr);
  EXPECT_EQ(before, LiveHeapBlocks());
}

// Freed with their size, page blocks wait cleared in a small cache for the
// next block of that size; what the cache cannot hold, and what waited
// there unused, goes back to the system.
TEST(HeapAlloc, PageBlocksFreedWithTheirSizeAreKeptClearedForTheNextOfThatSize) {
  // Empties the cache of anything left by earlier code, so that the exact counts below start from
  // zero.
  MemReleaseIdlePages(0);
  const LONG before = LiveHeapBlocks();
  constexpr size_t kSize = 17000;
  char* block = static_cast<char*>(MemAllocPages(kSize));
  memset(block, 0x5A, kSize);
  // The size must be the one asked for at allocation. Both sides add the two spare bytes, so the
  // slot is stored and looked up as 17002.
  MemFreePages(block, kSize);
  EXPECT_EQ(before, LiveHeapBlocks()) << "a cached block is no live block";
  ASSERT_EQ(1, MemCachedPageBlocks());
  // A stale pointer meets a cleared block (no record tag is left there).
  EXPECT_TRUE(AllZero(block, kSize + kHeapSpareBytes));
  char* again = static_cast<char*>(MemAllocPages(kSize));
  // The only cached block has the right size, so it is taken out of its slot and handed back.
  EXPECT_EQ(block, again);
  EXPECT_EQ(0, MemCachedPageBlocks());
  EXPECT_EQ(before + 1, LiveHeapBlocks());
  // A block of another size is not served from the cache.
  MemFreePages(again, kSize);
  // Looked up as 34002, which does not match the cached 17002, so new pages are taken and the
  // first block stays in its slot.
  char* other = static_cast<char*>(MemAllocPages(2 * kSize));
  EXPECT_NE(block, other);
  EXPECT_TRUE(AllZero(other, 2 * kSize + kHeapSpareBytes));
  MemFreePages(other, 2 * kSize);
  // This count holds while these steps take less than two seconds, since a later allocation or
  // free also releases blocks idle for that long.
  EXPECT_EQ(2, MemCachedPageBlocks());
  // Blocks that waited less than the time asked stay; all go when asked.
  MemReleaseIdlePages(60000);
  EXPECT_EQ(2, MemCachedPageBlocks());
  // With 0 the test for age is true for every block, even one freed in the same tick.
  MemReleaseIdlePages(0);
  EXPECT_EQ(0, MemCachedPageBlocks());
  MEMORY_BASIC_INFORMATION info = {};
  ASSERT_NE(0u, VirtualQuery(block, &info, sizeof(info)));
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), info.State);
  // The cache is bounded: of 40 blocks freed at once 16 are kept, the
  // others given back at once.
  void* many[40];
  // The cache is empty here, so all 40 blocks come fresh from the system.
  for (void*& b : many) b = MemAllocPages(kSize);
  for (void* b : many) MemFreePages(b, kSize);
  // The first 16 frees fill the slots. From the 17th on, each block finds the cache full and is
  // released directly.
  EXPECT_EQ(16, MemCachedPageBlocks());
  EXPECT_EQ(before, LiveHeapBlocks());
  MemReleaseIdlePages(0);
  EXPECT_EQ(0, MemCachedPageBlocks());
}

TEST(HeapAlloc, FailedAllocationRaises) {
  // The first size would overflow when the spare bytes are added, so WithSpare raises before the
  // heap is asked. The second passes that check and fails in HeapAlloc, so both ways of failing
  // are covered.
  const size_t sizes[] = {static_cast<size_t>(-1), static_cast<size_t>(-1) / 2 + 12345};
  for (size_t size : sizes) {
    PVOID handler = AddVectoredExceptionHandler(1, EndFailingThread);
    ASSERT_NE(handler, nullptr);
    DWORD id = 0;
    // Created suspended so that g_failing_thread is set before the thread can raise. Otherwise the
    // handler might not recognise it.
    HANDLE thread = CreateThread(nullptr, 0, AllocateTooMuch, reinterpret_cast<void*>(size),
                                 CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    g_failing_thread = id;
    ResumeThread(thread);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    // An exit code of 1 or 2 would mean that MemAlloc had returned.
    EXPECT_EQ(code, static_cast<DWORD>(STATUS_NO_MEMORY));
    CloseOwnedHandle(thread);
    RemoveVectoredExceptionHandler(handler);
  }
}

// --- Tagged records --------------------------------------------------------

struct TestRecord : TaggedRecord {
  explicit TestRecord(const char* tag) : TaggedRecord(tag) {}
  int payload = 0;
};

TEST(TaggedRecord, ConstructorWritesTagAndZeroesTheReservedWord) {
  void* raw = MemAlloc(sizeof(TestRecord));
  // Overwrites the zero fill of MemAlloc, so the zeros found later must have been written by the
  // constructor.
  memset(raw, 0xEE, sizeof(TestRecord));
  TestRecord* record = new (raw) TestRecord("+VYNTEST");
  EXPECT_STREQ(record->typeTag, "+VYNTEST");
  // The tag has 8 characters, so everything from byte 8 to the end of the field has to be zero.
  EXPECT_TRUE(AllZero(record->typeTag + 8, kRecordTagSize - 8));
  EXPECT_EQ(TaggedRecord::GetReservedWord(record), 0u);
  EXPECT_EQ(reinterpret_cast<char*>(&record->reserved) - reinterpret_cast<char*>(record), 68);
  // Placement new does not tie the object to its memory: the destructor is called by hand and the
  // block is freed separately.
  record->~TestRecord();
  MemFree(raw);

  // 81 characters, of which the record keeps 64 followed by a zero at index 64.
  std::string long_tag = "+" + std::string(80, 'L');
  TestRecord capped(long_tag.c_str());
  EXPECT_EQ(strlen(capped.typeTag), 64u);
  EXPECT_EQ(capped.typeTag[64], 0);
}

// The tag passed in is the prefix: "+VYNHANDLE" accepts a record tagged "+VYNHANDLEX", but not the
// other way round. The cases also show that a dying record answers to "-" in place of "+", and
// that a null tag or record gives false.
TEST(TaggedRecord, CheckRecordTagIsAPrefixTest) {
  std::unique_ptr<TestRecord> handle(new TestRecord("+VYNHANDLE"));
  std::unique_ptr<TestRecord> longer(new TestRecord("+VYNHANDLEX"));
  std::unique_ptr<TestRecord> dying(new TestRecord("+VYNHANDLE"));
  dying->MarkDying();
  std::string long_tag = "+" + std::string(70, 'Q');
  std::unique_ptr<TestRecord> capped(new TestRecord(long_tag.c_str()));

  struct Case {
    const char* tag;
    const void* record;
    bool expected;
  } cases[] = {
      {"+VYNHANDLE", handle.get(), true},
      {"+VYNHANDLE", longer.get(), true},
      {"+VYNHANDLEX", handle.get(), false},
      {"+VYNHANDLE", dying.get(), false},
      {"-VYNHANDLE", dying.get(), true},
      {"+LLITEM", handle.get(), false},
      {long_tag.c_str(), capped.get(), true},  // compared on its first 64 characters
      {nullptr, handle.get(), false},
      {"+VYNHANDLE", nullptr, false},
  };
  for (const Case& c : cases) {
    // The null case needs a text of its own for the trace.
    SCOPED_TRACE(c.tag ? c.tag : "(null)");
    EXPECT_EQ(CheckRecordTag(c.tag, c.record), c.expected);
  }
}

// Reserves four adjacent pages without committing them, so that each test can give every page its
// own protection and also check ranges that cross from one page into the next.
class VirtualPages : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, page_ * 4, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base_, nullptr);
  }
  // Releasing with size 0 frees the whole reservation, including pages that were committed or
  // decommitted separately.
  void TearDown() override { VirtualFree(base_, 0, MEM_RELEASE); }
  char* Commit(size_t index, DWORD protect) {
    return static_cast<char*>(VirtualAlloc(base_ + index * page_, page_, MEM_COMMIT, protect));
  }
  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(VirtualPages, IsWritableBlockRefusesWhatCannotBeWritten) {
  // page 0: read-write, page 1: execute-read-write (writable, another
  // region), page 2: read-only, page 3: reserved only.
  char* rw = Commit(0, PAGE_READWRITE);
  char* rwx = Commit(1, PAGE_EXECUTE_READWRITE);
  char* ro = Commit(2, PAGE_READWRITE);
  ASSERT_TRUE(rw && rwx && ro);
  // The tag is written while the page is still writable. The protection changes only afterwards.
  memcpy(ro, "+VYNHANDLE", 11);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(ro, page_, PAGE_READONLY, &old));
  char* reserved = base_ + 3 * page_;

  // In the case that runs past its region, 8 of the 16 bytes fall in page 1. That page is writable
  // too, but its different protection makes it another region, so false is expected.
  struct Case {
    const char* what;
    const void* address;
    size_t length;
    bool expected;
  } cases[] = {
      {"read-write page", rw, page_, true},
      {"inside read-write", rw + 100, 200, true},
      {"execute-read-write", rwx, 16, true},
      {"runs past its region", rw + page_ - 8, 16, false},
      {"longer than the region", rw, page_ + 1, false},
      {"read-only", ro, 8, false},
      {"reserved", reserved, 8, false},
      {"null", nullptr, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsWritableBlock(c.address, c.length), c.expected);
  }

  std::unique_ptr<TestRecord> heap_record(new TestRecord("+VYNTEST"));
  EXPECT_TRUE(IsWritableBlock(heap_record.get(), sizeof(TestRecord)));
  EXPECT_TRUE(IsValidRecordOf<TestRecord>(heap_record.get(), "+VYNTEST"));

  // Tag checks never fault: read-only memory can be read, the rest cannot.
  EXPECT_TRUE(CheckRecordTag("+VYNHANDLE", ro));
  // The tag matches, as the line before shows, so the refusal comes from the page being read-only.
  EXPECT_FALSE(IsValidRecord(ro, 16, "+VYNHANDLE"));
  EXPECT_FALSE(CheckRecordTag("+VYNHANDLE", reserved));
  EXPECT_FALSE(CheckRecordTag("+VYNHANDLE", reserved - 4));  // straddles into reserved memory
}

TEST_F(VirtualPages, RecordChecksOnUnmappedAndGuardPagesGiveFalse) {
  // The first access to a guard page raises an exception and clears its guard flag, so a check
  // that touched the page and caught the fault would still leave a trace.
  char* guarded = Commit(0, PAGE_READWRITE | PAGE_GUARD);
  ASSERT_NE(guarded, nullptr);
  EXPECT_FALSE(CheckRecordTag("+LLITEM", guarded));
  // The guard is still in place (checking did not touch the page).
  MEMORY_BASIC_INFORMATION info = {};
  ASSERT_NE(VirtualQuery(guarded, &info, sizeof(info)), 0u);
  EXPECT_TRUE(info.Protect & PAGE_GUARD);

  char* gone = Commit(1, PAGE_READWRITE);
  ASSERT_NE(gone, nullptr);
  memcpy(gone, "+LLITEM", 8);
  // Must be true first, so that the false after the decommit can only come from the lost page.
  EXPECT_TRUE(CheckRecordTag("+LLITEM", gone));
  // Decommitting drops the page but keeps its addresses reserved. The released allocation further
  // down gives up the addresses as well.
  ASSERT_TRUE(VirtualFree(gone, page_, MEM_DECOMMIT));
  EXPECT_FALSE(CheckRecordTag("+LLITEM", gone));
  EXPECT_FALSE(IsWritableBlock(gone, 8));

  // A whole released allocation.
  char* released = static_cast<char*>(VirtualAlloc(nullptr, page_, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(released, nullptr);
  memcpy(released, "+LLITEM", 8);
  VirtualFree(released, 0, MEM_RELEASE);
  EXPECT_FALSE(CheckRecordTag("+LLITEM", released));
  EXPECT_FALSE(IsWritableBlock(released, 8));
}

// The expected results follow from the value alone: null and -1 are refused, while 4 passes
// without being a handle opened here, and so does -2.
TEST(Handles, IsValidHandle) {
  struct Case {
    HANDLE handle;
    bool expected;
  } cases[] = {
      {nullptr, false},
      {INVALID_HANDLE_VALUE, false},
      {reinterpret_cast<HANDLE>(4), true},
      {GetCurrentProcess(), false},  // the pseudo handle is -1
      {reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidHandle(c.handle), c.expected);
    EXPECT_EQ(IsValidHandleValue(c.handle), c.expected);
  }
}

// --- Reference-counted records ---------------------------------------------

std::atomic<int> g_destroyed{0};

struct CountedRecord : CountedTaggedRecord {
  CountedRecord() : CountedTaggedRecord("+VYNCOUNTED") {}
  // Counts in a global, which can still be read once the record itself is gone.
  ~CountedRecord() { g_destroyed.fetch_add(1); }
};

TEST(CountedRecord, ReleaseDestroysOnTheLastReference) {
  g_destroyed = 0;
  CountedRecord* record = new CountedRecord();
  // The creator holds the first reference, so new needs no AddRef.
  EXPECT_EQ(record->refCount, 1);
  EXPECT_EQ(CountedTaggedRecord::AddRef(record), record);
  EXPECT_EQ(record->refCount, 2);
  EXPECT_EQ(ReleaseTaggedRecord(record), 1);
  EXPECT_EQ(g_destroyed, 0);
  // The last release deletes the record, so it must not be touched after this.
  EXPECT_EQ(ReleaseTaggedRecord(record), 0);
  EXPECT_EQ(g_destroyed, 1);

  // A record whose count is already 0 is left alone.
  CountedRecord* spent = new CountedRecord();
  spent->refCount = 0;
  EXPECT_EQ(ReleaseTaggedRecord(spent), 0);
  EXPECT_EQ(g_destroyed, 1);
  spent->refCount = -3;
  EXPECT_EQ(ReleaseTaggedRecord(spent), -3);
  EXPECT_EQ(g_destroyed, 1);
  // The refused releases left the record alive, so the test has to delete it itself.
  delete spent;
  // A bare nullptr gives no type to deduce, so the record type is spelled out.
  EXPECT_EQ(ReleaseTaggedRecord<CountedRecord>(nullptr), 0);
}

TEST(CountedRecord, CountsAreExactAcrossThreads) {
  g_destroyed = 0;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  CountedRecord* record = new CountedRecord();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each round takes two references and drops two, while the test keeps its own. The count thus
    // moves between 1 and 17 and cannot reach 0 early. A single lost update among the 320000
    // additions and as many releases would leave a final count other than 1.
    threads.emplace_back([record] {
      for (int i = 0; i < kRounds; ++i) {
        CountedTaggedRecord::AddRef(record);
        CountedTaggedRecord::AddRef(record);
        ReleaseTaggedRecord(record);
        ReleaseTaggedRecord(record);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(record->refCount, 1);
  EXPECT_EQ(g_destroyed, 0);
  ReleaseTaggedRecord(record);
  EXPECT_EQ(g_destroyed, 1);
}

// --- Locks -----------------------------------------------------------------

TEST(SectionLock, NullSectionLocksNothingButReportsLocked) {
  SectionLock lock(nullptr);
  EXPECT_TRUE(lock.IsLocked());
  lock.Unlock();
  EXPECT_FALSE(lock.IsLocked());
  // A second Unlock must change nothing, as the destructor may also run after an explicit one.
  lock.Unlock();
  EXPECT_FALSE(lock.IsLocked());
}

// The owning thread can enter a critical section again, so only another thread can tell whether it
// is held. The result is read after join, when the probe has finished writing it.
bool HeldElsewhere(CRITICAL_SECTION* section) {
  bool held = false;
  std::thread probe([&] {
    if (TryEnterSection(section)) {
      LeaveSection(section);
    } else {
      held = true;
    }
  });
  probe.join();
  return held;
}

TEST(SectionLock, HoldsTheSectionForItsScopeAndThroughExceptions) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  {
    SectionLock lock(&section);
    EXPECT_TRUE(HeldElsewhere(&section));
    SectionLock again(&section);  // re-entrant
    // Undoes only the inner entry. The outer lock still holds the section, so the probe keeps
    // failing.
    again.Unlock();
    EXPECT_TRUE(HeldElsewhere(&section));
  }
  EXPECT_FALSE(HeldElsewhere(&section));

  try {
    SectionLock lock(&section);
    // Unwinding runs the guard's destructor, which has to leave the section before the handler is
    // reached.
    throw 42;
  } catch (int) {
  }
  EXPECT_FALSE(HeldElsewhere(&section));
  DeleteCriticalSection(&section);
}

TEST(LockBlock, NameSpinCountAndLocking) {
  LockBlock* block = new LockBlock("VYNCBUFFER");
  EXPECT_EQ(block->spinCount, 4000u);
  EXPECT_STREQ(block->name, "VYNCBUFFER");
  EnterObjectLock(block);
  EXPECT_TRUE(HeldElsewhere(&block->section));
  LeaveObjectLock(block);
  {
    ObjectLockGuard guard(block);
    EXPECT_TRUE(HeldElsewhere(&block->section));
  }
  EXPECT_FALSE(HeldElsewhere(&block->section));
  DeleteObjectLock(block);
  delete block;  // the section is not deleted twice

  std::string long_name(200, 'n');
  LockBlock named(long_name.c_str());
  // The 200-character name is cut to 131 characters and still ends in a zero.
  EXPECT_EQ(strlen(named.name), 131u);
  LockBlock anonymous;
  EXPECT_STREQ(anonymous.name, "");
}

}  // namespace
