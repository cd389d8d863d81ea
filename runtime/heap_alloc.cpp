// The process allocator: every block from the process heap, zero-filled,
// two spare bytes, and a failed allocation raises STATUS_NO_MEMORY.
//
// This file also replaces the global operators new and delete (all forms),
// so that every allocation in the process -- standard containers and linked
// libraries included -- follows the same rules. It defines
// VynHeapAllocatorLinked, which runtime/CMakeLists.txt forces into every
// executable linking the runtime library (-Wl,-u), so the replacement is
// never left out of a link.
#include "runtime/heap.h"
#include "runtime/heap_pages.h"
#include "runtime/locks.h"

#include <cstring>
#include <new>

int VynHeapAllocatorLinked = 1;  // C linkage from runtime/heap.h

namespace {

// Blocks handed out and not yet freed, for the resource checks of the tests.
volatile LONG g_liveBlocks = 0;

HANDLE ProcessHeap() {
  static HANDLE heap = GetProcessHeap();
  return heap;
}

[[noreturn]] void RaiseOutOfMemory() {
  RaiseException(STATUS_NO_MEMORY, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  // RaiseException with a non-continuable code does not return.
  for (;;) {
    ExitProcess(static_cast<UINT>(STATUS_NO_MEMORY));
  }
}

size_t WithSpare(size_t size) {
  if (size > static_cast<size_t>(-1) - kHeapSpareBytes - 64) RaiseOutOfMemory();
  return size + kHeapSpareBytes;
}

// Over-aligned blocks (alignment above what the heap gives): the block is
// allocated larger and the original pointer is kept just below the aligned
// address.
constexpr size_t kHeapAlignment = MEMORY_ALLOCATION_ALIGNMENT;

void* AlignedAlloc(size_t size, size_t alignment) {
  if (alignment <= kHeapAlignment) return MemAlloc(size);
  if (size > static_cast<size_t>(-1) / 2 || alignment > static_cast<size_t>(-1) / 4) {
    RaiseOutOfMemory();
  }
  char* raw = static_cast<char*>(MemAlloc(size + alignment + sizeof(void*)));
  uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void AlignedFree(void* block, size_t alignment) {
  if (!block) return;
  if (alignment <= kHeapAlignment) {
    MemFree(block);
    return;
  }
  MemFree(static_cast<void**>(block)[-1]);
}

}  // namespace

void* MemAlloc(size_t size) {
  void* block = HeapAlloc(ProcessHeap(), kHeapAllocFlags, WithSpare(size));
  if (!block) RaiseOutOfMemory();  // in case the heap did not raise itself
  InterlockedIncrement(&g_liveBlocks);
  return block;
}

void* MemReAlloc(size_t size, void* block) {
  if (!block) return MemAlloc(size);
  void* grown = HeapReAlloc(ProcessHeap(), kHeapAllocFlags, block, WithSpare(size));
  if (!grown) RaiseOutOfMemory();
  return grown;
}

void MemFree(void* block) {
  if (!block) return;
  InterlockedDecrement(&g_liveBlocks);
  HeapFree(ProcessHeap(), 0, block);
}

LONG LiveHeapBlocks() { return g_liveBlocks; }

namespace {

// Page blocks freed with their size wait in a small cache for the next block
// of the same size: records of one kind are made and freed at a high rate
// (one for every datagram the SIP listener reads), and pages fresh from the
// system cost a call into it and a fault for every page on first touch. A
// cached block is cleared when it goes in (a stale pointer meets no record
// there) and handed out as it is. The cache holds a few blocks at most, and
// one left unused for kPageCacheIdleMs goes back to the system at the next
// allocation or free, or at MemReleaseIdlePages.
constexpr int kPageCacheSlots = 16;
constexpr ULONGLONG kPageCacheIdleMs = 2000;

struct CachedPages {
  void* block;
  size_t size;
  ULONGLONG freedAt;
};

struct PageCache {
  CriticalSection lock;
  CachedPages slots[kPageCacheSlots];
  int count = 0;
};

PageCache& Pages() {
  static PageCache* cache = new (HeapAlloc(GetProcessHeap(), kHeapAllocFlags, sizeof(PageCache))) PageCache;
  return *cache;
}

// Takes the blocks unused for at least idleMs out of the cache (the caller
// holds its lock) into out; their number.
int TakeIdle(PageCache& cache, ULONGLONG now, ULONGLONG idleMs, void** out) {
  int taken = 0, kept = 0;
  for (int i = 0; i < cache.count; ++i) {
    if (now - cache.slots[i].freedAt >= idleMs) {
      out[taken++] = cache.slots[i].block;
    } else {
      cache.slots[kept++] = cache.slots[i];
    }
  }
  cache.count = kept;
  return taken;
}

void ReleaseBlocks(void** blocks, int count) {
  for (int i = 0; i < count; ++i) VirtualFree(blocks[i], 0, MEM_RELEASE);
}

}  // namespace

void* MemAllocPages(size_t size) {
  const size_t whole = WithSpare(size);
  PageCache& cache = Pages();
  void* idle[kPageCacheSlots];
  void* block = nullptr;
  int stale = 0;
  {
    SectionLock lock(cache.lock);
    // The most recently freed block of the size (its pages are the warmest).
    for (int i = cache.count - 1; i >= 0; --i) {
      if (cache.slots[i].size != whole) continue;
      block = cache.slots[i].block;
      cache.slots[i] = cache.slots[--cache.count];
      break;
    }
    if (cache.count) stale = TakeIdle(cache, GetTickCount64(), kPageCacheIdleMs, idle);
  }
  ReleaseBlocks(idle, stale);
  if (!block) block = VirtualAlloc(nullptr, whole, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) RaiseOutOfMemory();
  InterlockedIncrement(&g_liveBlocks);
  return block;
}

void MemFreePages(void* block) {
  if (!block) return;
  InterlockedDecrement(&g_liveBlocks);
  VirtualFree(block, 0, MEM_RELEASE);
}

void MemFreePages(void* block, size_t size) {
  if (!block) return;
  InterlockedDecrement(&g_liveBlocks);
  const size_t whole = WithSpare(size);
  memset(block, 0, whole);
  PageCache& cache = Pages();
  void* idle[kPageCacheSlots + 1];
  int stale = 0;
  {
    SectionLock lock(cache.lock);
    const ULONGLONG now = GetTickCount64();
    stale = TakeIdle(cache, now, kPageCacheIdleMs, idle);
    if (cache.count < kPageCacheSlots) {
      cache.slots[cache.count++] = {block, whole, now};
      block = nullptr;
    }
  }
  if (block) idle[stale++] = block;  // the cache is full
  ReleaseBlocks(idle, stale);
}

int MemCachedPageBlocks() {
  PageCache& cache = Pages();
  SectionLock lock(cache.lock);
  return cache.count;
}

void MemReleaseIdlePages(DWORD idleMs) {
  PageCache& cache = Pages();
  void* idle[kPageCacheSlots];
  int stale = 0;
  {
    SectionLock lock(cache.lock);
    stale = TakeIdle(cache, GetTickCount64(), idleMs, idle);
  }
  ReleaseBlocks(idle, stale);
}

void* MemAllocCacheBlock(size_t size) {
  void* block = HeapAlloc(ProcessHeap(), kHeapAllocFlags, WithSpare(size));
  if (!block) RaiseOutOfMemory();
  return block;
}

void MemFreeCacheBlock(void* block) {
  if (block) HeapFree(ProcessHeap(), 0, block);
}

// Found by name (GetProcAddress on the executable) by the resource checks
// of the test programs, which do not all link this library.
extern "C" __declspec(dllexport) long VynLiveHeapBlocks() { return g_liveBlocks; }

void* FreeRecord(void* record) {
  MemFree(record);
  return record;
}

char* MemStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = strlen(text);
  char* copy = static_cast<char*>(MemAlloc(n + 1));
  memcpy(copy, text, n);
  return copy;
}

wchar_t* MemWcsDup(const wchar_t* text) {
  if (!text) return nullptr;
  size_t n = wcslen(text);
  wchar_t* copy = static_cast<wchar_t*>(MemAlloc((n + 1) * sizeof(wchar_t)));
  memcpy(copy, text, n * sizeof(wchar_t));
  return copy;
}

// ---------------------------------------------------------------------------
// Global operators. The nothrow forms raise as well: no allocation in this
// process returns null.

void* operator new(size_t size) { return MemAlloc(size); }
void* operator new[](size_t size) { return MemAlloc(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return MemAlloc(size); }

void operator delete(void* block) noexcept { MemFree(block); }
void operator delete[](void* block) noexcept { MemFree(block); }
void operator delete(void* block, size_t) noexcept { MemFree(block); }
void operator delete[](void* block, size_t) noexcept { MemFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemFree(block); }

void* operator new(size_t size, std::align_val_t al) {
  return AlignedAlloc(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al) {
  return AlignedAlloc(size, static_cast<size_t>(al));
}
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return AlignedAlloc(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return AlignedAlloc(size, static_cast<size_t>(al));
}
void operator delete(void* block, std::align_val_t al) noexcept {
  AlignedFree(block, static_cast<size_t>(al));
}
void operator delete[](void* block, std::align_val_t al) noexcept {
  AlignedFree(block, static_cast<size_t>(al));
}
void operator delete(void* block, size_t, std::align_val_t al) noexcept {
  AlignedFree(block, static_cast<size_t>(al));
}
void operator delete[](void* block, size_t, std::align_val_t al) noexcept {
  AlignedFree(block, static_cast<size_t>(al));
}
void operator delete(void* block, std::align_val_t al, const std::nothrow_t&) noexcept {
  AlignedFree(block, static_cast<size_t>(al));
}
void operator delete[](void* block, std::align_val_t al, const std::nothrow_t&) noexcept {
  AlignedFree(block, static_cast<size_t>(al));
}
