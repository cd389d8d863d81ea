// Page blocks of records made and freed at a high rate, kept in a small
// cache between uses.
#pragma once

#include <windows.h>

#include <cstddef>

// Frees a block of MemAllocPages (runtime/heap.h) of the size it was asked
// with. The block is cleared and kept for the next MemAllocPages of that
// size while the cache has room (16 blocks of any sizes); otherwise, and
// once it has waited unused for two seconds, its pages go back to the
// system. A kept block does not count as live (LiveHeapBlocks).
void MemFreePages(void* block, size_t size);

// Gives the cached blocks unused for at least idleMs back to the system (0:
// all of them).
void MemReleaseIdlePages(DWORD idleMs);

// Blocks in the cache now.
int MemCachedPageBlocks();
