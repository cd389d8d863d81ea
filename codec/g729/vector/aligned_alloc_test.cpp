/*
 * Checks the alignment, the stored raw pointer, the null results and the dispatch slots of the
 * aligned allocator. ScopedHooks swaps in logging hooks that write to a HookLog through g_log, and
 * puts the old table back when it goes out of scope. A log must therefore outlive its ScopedHooks,
 * and blocks taken under it are freed before the scope ends.
 */
#include "codec/g729/vector/aligned_alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace g729 {
namespace {

// Hooks that count calls and remember the last raw block.
struct HookLog {
  int allocs = 0;
  int frees = 0;
  size_t lastBytes = 0;
  void* lastRaw = nullptr;
  void* lastFreed = nullptr;
  bool fail = false;
  bool alignRaw = false;  // hand out 32-byte aligned raw blocks
};
// Not owned, and null outside a ScopedHooks, so the logging hooks may run only while one is alive.
HookLog* g_log = nullptr;

// Raw blocks handed out 32-byte aligned come from this pool (one at a time).
alignas(64) unsigned char g_pool[2048];

void* LoggingAllocate(size_t bytes) {
  // Counted before the failure check, so a refused request still shows up in allocs.
  ++g_log->allocs;
  g_log->lastBytes = bytes;
  if (g_log->fail) return nullptr;
  void* p = g_log->alignRaw ? (bytes <= sizeof g_pool ? g_pool : nullptr) : std::malloc(bytes);
  g_log->lastRaw = p;
  return p;
}
void LoggingFree(void* p) {
  ++g_log->frees;
  g_log->lastFreed = p;
  if (p != g_pool) std::free(p);
}

class ScopedHooks {
 public:
  explicit ScopedHooks(HookLog* log) {
    g_log = log;
    // Starts from the current table, so the two hooks that are not replaced keep working.
    AllocationHooks h = AllocationHookTable();
    h.allocate = &LoggingAllocate;
    h.free = &LoggingFree;
    previous_ = SetAllocationHooksForTesting(h);
  }
  ~ScopedHooks() {
    SetAllocationHooksForTesting(previous_);
    g_log = nullptr;
  }

 private:
  AllocationHooks previous_;
};

void* StoredRaw(void* block) {
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
  return raw;
}

TEST(AlignedAlloc, EverySizeIsAlignedAndUsable) {
  std::vector<void*> blocks;
  // All 4096 blocks stay live until the end, so a block that overlapped another would have its
  // stored raw pointer overwritten by the memset.
  for (int32_t size = 1; size <= 4096; ++size) {
    void* p = AlignedAlloc(size);
    ASSERT_NE(p, nullptr) << size;
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << size;
    std::memset(p, 0xC3, static_cast<size_t>(size));  // the whole block is writable
    blocks.push_back(p);
  }
  for (void* p : blocks) AlignedFree(p);
}

TEST(AlignedAlloc, RawPointerKeptInPointerSizedWordBelowBlock) {
  HookLog log;
  ScopedHooks hooks(&log);
  void* p = AlignedAlloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(log.allocs, 1);
  EXPECT_EQ(log.lastBytes, 1 + kAlignedBlockOverhead);
  EXPECT_EQ(StoredRaw(p), log.lastRaw);
  const uintptr_t gap = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(log.lastRaw);
  EXPECT_GE(gap, sizeof(void*));
  EXPECT_LE(gap, sizeof(void*) + 31);
  AlignedFree(p);
  EXPECT_EQ(log.frees, 1);
  EXPECT_EQ(log.lastFreed, log.lastRaw);
}

TEST(AlignedAlloc, AlignedRawBlockIsNeverReturnedItself) {
  HookLog log;
  log.alignRaw = true;
  ScopedHooks hooks(&log);
  for (int32_t size : {1, 31, 32, 33, 1000}) {
    void* p = AlignedAlloc(size);
    ASSERT_NE(p, nullptr);
    // From a 32-byte aligned raw block, the pointer word moves the start past raw, and rounding up
    // lands exactly 32 bytes on.
    EXPECT_EQ(static_cast<unsigned char*>(p), static_cast<unsigned char*>(log.lastRaw) + 32);
    AlignedFree(p);
  }
}

TEST(AlignedAlloc, NonPositiveSizesAndFailuresGiveNull) {
  HookLog log;
  ScopedHooks hooks(&log);
  EXPECT_EQ(AlignedAlloc(0), nullptr);
  EXPECT_EQ(AlignedAlloc(-5), nullptr);
  EXPECT_EQ(AlignedAllocEntry(0), nullptr);
  EXPECT_EQ(AlignedAlloc_Dispatch(-1), nullptr);
  // Sizes of 0 or less are refused before the hook is reached.
  EXPECT_EQ(log.allocs, 0);
  log.fail = true;
  EXPECT_EQ(AlignedAlloc(64), nullptr);
  EXPECT_EQ(log.allocs, 1);
  AlignedFree(nullptr);
  AlignedFreeEntry(nullptr);
  AlignedFree_Dispatch(nullptr);
  EXPECT_EQ(log.frees, 0);
}

TEST(AlignedAlloc, DispatchEntriesInEverySlot) {
  for (int32_t slot = 0; slot < kDispatchSlots; ++slot) {
    void* p = AlignedAlloc_Dispatch.CallSlot(slot, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    AlignedFree_Dispatch.CallSlot(slot, p);
  }
}

}  // namespace
}  // namespace g729
