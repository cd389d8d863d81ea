// 32-byte aligned allocation of the codec's working memory, through a
// process-wide table of allocation hooks.
//
// A block of n bytes is carved from a raw block of n + 36 + (pointer size - 4)
// bytes taken from the allocate hook: the aligned address is raw + 35 + extra,
// rounded down to a multiple of 32, and the raw pointer is kept in the
// pointer-sized word just below it. Blocks are given back only with
// AlignedFree. Any thread may free a block that another thread allocated.
#ifndef CODEC_G729_VECTOR_ALIGNED_ALLOC_H_
#define CODEC_G729_VECTOR_ALIGNED_ALLOC_H_

#include <cstddef>
#include <cstdint>

#include "codec/g729/dispatch.h"

namespace g729 {

inline constexpr size_t kAlignedBlockAlignment = 32;
// Extra bytes the allocate hook is asked for beyond the requested size.
inline constexpr size_t kAlignedBlockOverhead = 32 + sizeof(void*);

struct AllocationHooks {
  void* (*allocate)(size_t bytes);
  void* (*allocateZeroed)(size_t count, size_t size);
  void* (*reallocate)(void* block, size_t bytes);
  void (*free)(void* block);
};

// The hook table (initially the C run-time's malloc, calloc, realloc, free).
// Read by AlignedAlloc/AlignedFree; nothing in the codec writes it.
AllocationHooks& AllocationHookTable();

// Replaces the hooks (tests); returns the previous table. Not thread-safe:
// call only while no block is being allocated or freed.
AllocationHooks SetAllocationHooksForTesting(const AllocationHooks& hooks);

// Size of 0 or less, or a failed hook: null. The memory is not cleared.
void* AlignedAlloc(int32_t size);
// Null does nothing.
void AlignedFree(void* block);

// Dispatch-entry bodies (one body serves all six slots).
void* AlignedAllocEntry(int32_t size);
void AlignedFreeEntry(void* block);

G729_DECLARE_DISPATCH_AS(AlignedAlloc, AlignedAllocEntry);
G729_DECLARE_DISPATCH_AS(AlignedFree, AlignedFreeEntry);

}  // namespace g729

#endif  // CODEC_G729_VECTOR_ALIGNED_ALLOC_H_
