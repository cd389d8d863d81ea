// Aligned allocation through the allocation hooks.
#include "codec/g729/vector/aligned_alloc.h"

#include <cstdlib>
#include <cstring>

namespace g729 {

namespace {

// AlignedAlloc draws from allocate and AlignedFree returns to free, so a block must be released
// under hooks that match the ones it came from.
AllocationHooks g_hooks = {
    [](size_t bytes) -> void* { return std::malloc(bytes); },
    [](size_t count, size_t size) -> void* { return std::calloc(count, size); },
    [](void* block, size_t bytes) -> void* { return std::realloc(block, bytes); },
    [](void* block) { std::free(block); },
};

}  // namespace

AllocationHooks& AllocationHookTable() { return g_hooks; }

AllocationHooks SetAllocationHooksForTesting(const AllocationHooks& hooks) {
  const AllocationHooks previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

void* AlignedAlloc(int32_t size) {
  if (size <= 0) return nullptr;
  // The size is widened before the addition, so a large int32_t cannot overflow. The overhead
  // covers the pointer word plus up to 31 bytes of rounding.
  void* raw = g_hooks.allocate(static_cast<size_t>(size) + kAlignedBlockOverhead);
  if (raw == nullptr) return nullptr;
  // The raw pointer is kept in a pointer-sized word just below the aligned
  // block, so the block starts at least sizeof(void*) bytes past raw.
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  // With 8-byte pointers, raw = 0x1010 gives first = 0x1018 and aligned = 0x1020, a gap of 16; raw
  // = 0x1000 also gives 0x1020, a gap of 32.
  const uintptr_t aligned = (first + (kAlignedBlockAlignment - 1)) & ~uintptr_t{kAlignedBlockAlignment - 1};
  unsigned char* block = static_cast<unsigned char*>(raw) + (aligned - reinterpret_cast<uintptr_t>(raw));
  std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
  return block;
}

void AlignedFree(void* block) {
  if (block == nullptr) return;
  void* raw = nullptr;
  // Reads the word AlignedAlloc stored below the block, so a pointer from any other source, or one
  // moved inside the block, would hand a meaningless address to the hook.
  std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
  g_hooks.free(raw);
}

void* AlignedAllocEntry(int32_t size) {
  if (size <= 0) return nullptr;
  return AlignedAlloc(size);
}

void AlignedFreeEntry(void* block) { AlignedFree(block); }

G729_DISPATCH_ROW(AlignedAlloc, AlignedAllocEntry, AlignedAllocEntry, AlignedAllocEntry,
                  AlignedAllocEntry, AlignedAllocEntry, AlignedAllocEntry);
G729_DISPATCH_ROW(AlignedFree, AlignedFreeEntry, AlignedFreeEntry, AlignedFreeEntry,
                  AlignedFreeEntry, AlignedFreeEntry, AlignedFreeEntry);

}  // namespace g729
