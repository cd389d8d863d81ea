// Process heap allocation, tagged records and record checks.
//
// Every block of the process comes from the process heap (but the page
// blocks of MemAllocPages), zero-filled and two bytes longer than asked for; a failed allocation raises the structured
// out-of-memory exception (STATUS_NO_MEMORY) instead of returning null. The
// global operators new and delete are replaced with the same rules for the
// whole process (heap_alloc.cpp, linked into every executable that links the
// runtime library).
//
// Tagged records: every record of our own that crosses threads, window
// properties or script begins with a 65-byte type tag ("+NAME", at most 64
// characters, zero-terminated) followed by a reserved 32-bit word. A pointer
// coming from an untrusted place is accepted only when IsWritableBlock() holds
// for the record's whole size and CheckRecordTag() matches its tag.
// Tagged record types must not have virtual functions (the tag must stay at
// offset 0).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Allocation. All functions are thread-safe (the process heap serialises).

// HEAP_ZERO_MEMORY | HEAP_GENERATE_EXCEPTIONS.
constexpr DWORD kHeapAllocFlags = 0xC;
// Bytes added to every allocation (always zero on return).
constexpr size_t kHeapSpareBytes = 2;

// A zero-filled block of size + 2 bytes from the process heap; never null
// (raises STATUS_NO_MEMORY on failure). Free with MemFree or operator delete.
void* MemAlloc(size_t size);
// Grows or shrinks a block from MemAlloc to size + 2 bytes; bytes beyond the
// old size read zero; the block may move. A null block allocates a new one.
// Never null (raises on failure).
void* MemReAlloc(size_t size, void* block);
// Returns a block to the process heap; null is a no-op.
void MemFree(void* block);
// Frees a record block like operator delete and returns the pointer it got
// (the pointer is dangling afterwards; it is returned only for identity).
void* FreeRecord(void* record);

// A zero-filled block of whole pages of its own (the system's pages, not
// the heap's), counted and raising as MemAlloc does; MemFreePages gives the
// pages back to the system at once. For large records made and freed at a
// high rate: the heap keeps what a busy minute held for the rest of the
// process's life, the system takes these back.
void* MemAllocPages(size_t size);
void MemFreePages(void* block);

// Typed convenience: allocates count zero-filled T slots (plus the spare
// bytes). For plain data only; no constructor runs.
template <typename T>
inline T* MemAllocArray(size_t count) {
  return static_cast<T*>(MemAlloc(count * sizeof(T)));
}

// Blocks from MemAlloc/MemReAlloc/MemStrDup and operator new not yet freed
// (for resource checks; the count is exact only while every block goes back
// through MemFree or operator delete).
LONG LiveHeapBlocks();

// Blocks of bounded process-wide caches (the log's pending lines): the same
// process heap and rules as MemAlloc, but not counted as live blocks, so
// that filling a cache to its bound is not taken for a leak. Free with
// MemFreeCacheBlock only.
void* MemAllocCacheBlock(size_t size);
void MemFreeCacheBlock(void* block);

// A standard-library allocator over the cache blocks.
template <typename T>
struct CacheAllocator {
  using value_type = T;
  CacheAllocator() = default;
  template <typename U>
  CacheAllocator(const CacheAllocator<U>&) {}
  T* allocate(size_t count) { return static_cast<T*>(MemAllocCacheBlock(count * sizeof(T))); }
  void deallocate(T* block, size_t) { MemFreeCacheBlock(block); }
  template <typename U>
  bool operator==(const CacheAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const CacheAllocator<U>&) const { return false; }
};

// Returns a heap copy of the text (zero-terminated; null gives null).
char* MemStrDup(const char* text);
wchar_t* MemWcsDup(const wchar_t* text);

// Symbol referenced at link time so the allocator object is always pulled
// into executables (see runtime/CMakeLists.txt).
extern "C" int VynHeapAllocatorLinked;

// ---------------------------------------------------------------------------
// Tagged records.

constexpr size_t kRecordTagSize = 65;       // bytes in the tag area
constexpr size_t kRecordTagMaxLength = 64;  // characters compared / copied

struct TaggedRecord {
  char typeTag[kRecordTagSize];
  // The word after the tag area (offset 68). Zeroed by every constructor;
  // unused by record types except the skin record (instance serial).
  DWORD reserved;

  // Zeroes the tag area, copies at most 64 characters of the tag, zeroes the
  // reserved word.
  explicit TaggedRecord(const char* tag);
  TaggedRecord(const TaggedRecord&) = delete;
  TaggedRecord& operator=(const TaggedRecord&) = delete;

  // Rewrites the tag (zeroes the area, copies at most 64 characters).
  void SetTag(const char* tag);
  // Overwrites the leading '+' with '-', so a stale pointer to a dying
  // record no longer passes CheckRecordTag.
  void MarkDying();

  static DWORD GetReservedWord(const TaggedRecord* record) {
    return record ? record->reserved : 0;
  }
};

static_assert(offsetof(TaggedRecord, reserved) == 68,
              "the reserved word follows the padded tag area");

// A tagged record with a reference count as its first field. The count is
// changed only with interlocked operations (several threads share these
// records). The constructor leaves it at 1.
struct CountedTaggedRecord : TaggedRecord {
  volatile LONG refCount;

  explicit CountedTaggedRecord(const char* tag) : TaggedRecord(tag), refCount(1) {}

  // Adds one reference (interlocked) and answers the record.
  template <typename T>
  static T* AddRef(T* record) {
    if (record) InterlockedIncrement(&record->refCount);
    return record;
  }
};

// Decrements *count unless it is <= 0. Returns the value the count had
// before (so a result of 1 means the caller released the last reference);
// 0 or below means nothing changed.
LONG InterlockedReleaseCount(volatile LONG* count);

// Releases one reference of a counted record and destroys + frees it when it
// was the last one. Returns the count after the release (0 after
// destruction, or the unchanged count when it was already 0 or below).
template <typename T>
LONG ReleaseTaggedRecord(T* record) {
  if (!record) return 0;
  LONG before = InterlockedReleaseCount(&record->refCount);
  if (before <= 0) return before;
  if (before == 1) {
    record->~T();
    MemFree(record);
    return 0;
  }
  return before - 1;
}

// True when address is not null and the length bytes from it lie in one
// committed, writable region (read-write, write-copy, or their execute
// forms). A record crossing into the next region is refused. Never faults.
bool IsWritableBlock(const void* address, size_t length);

// True when the record begins with the tag's characters (at most 64; a
// prefix test). False when either pointer is null or the bytes cannot be
// read. Never faults.
bool CheckRecordTag(const char* tag, const void* record);

// IsWritableBlock(record, size) && CheckRecordTag(tag, record).
inline bool IsValidRecord(const void* record, size_t size, const char* tag) {
  return IsWritableBlock(record, size) && CheckRecordTag(tag, record);
}
template <typename T>
inline bool IsValidRecordOf(const void* record, const char* tag) {
  return IsValidRecord(record, sizeof(T), tag);
}

// True when the handle is neither 0 nor INVALID_HANDLE_VALUE.
inline bool IsValidHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
inline bool IsValidHandleValue(HANDLE handle) { return IsValidHandle(handle); }
