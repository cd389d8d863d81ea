#include "package/load_cache.h"

#include <cstring>

#include "package/vfs.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/paths.h"
#include "runtime/scoped_handle.h"

namespace {

// Cache nodes keep the caller's size word in user word 2 and the lifetime in
// user word 3 (set again on every store: user words survive a replacement).
struct CacheOwner {
  KeyedList* list = KeyedList::Create();
  ~CacheOwner() {
    KeyedList::Delete(list);
    list = nullptr;
  }
};

CacheOwner& Owner() {
  static CacheOwner owner;
  return owner;
}

// Zero bytes after a whole file's content.
constexpr size_t kWholeFileSpare = 516;

// Identifier of the expiry timer, made by the first addition; never killed.
volatile LONG g_timerStarted = 0;

// The key of a path: its canonical form; null for no path.
HeapUniquePtr<char> CacheKeyOf(const char* path) {
  if (!path || !*path) return nullptr;
  HeapUniquePtr<char> canonical(CanonicalizePathCopy(path));
  if (!canonical || !*canonical) return nullptr;
  return canonical;
}

DWORD SystemTicks() { return GetTickCount(); }

void CALLBACK ExpiryTimerProc(HWND, UINT, UINT_PTR, DWORD) { LoadCacheExpire(); }

}  // namespace

KeyedList* LoadCacheList() { return Owner().list; }

uintptr_t LoadCacheEntrySize(const LLITEM* node) { return node ? node->user2 : 0; }

DWORD LoadCacheEntryLifetime(const LLITEM* node) {
  return node ? static_cast<DWORD>(node->user3) : 0;
}

LLITEM* LoadCacheFind(const char* path) {
  HeapUniquePtr<char> canonical = CacheKeyOf(path);
  if (!canonical) return nullptr;
  KeyedList* list = LoadCacheList();
  KeyedListLock lock(list);
  LONG position = list->FindString(canonical.get(), 0);
  if (position < 0) return nullptr;
  LLITEM* node = list->GetNodeAt(position);
  if (node) node->tickStamp = GetTickCount();
  return node;
}

LLITEM* LoadCacheAdd(const char* path, void* data, uintptr_t size, DWORD lifetime) {
  if (!InterlockedExchange(&g_timerStarted, 1)) {
    SetTimer(nullptr, 0, kLoadCacheExpiryIntervalMs, ExpiryTimerProc);
  }
  HeapUniquePtr<char> canonical = CacheKeyOf(path);
  if (!canonical) return nullptr;
  KeyedList* list = LoadCacheList();
  KeyedListLock lock(list);
  LLITEM* node = list->SetString(canonical.get(), 0, data, nullptr, 0);
  if (node) {
    node->user2 = size;
    node->user3 = lifetime;
  }
  return node;
}

int LoadCacheExpire(LoadCacheClock clock) {
  KeyedList* list = LoadCacheList();
  KeyedListLock lock(list);
  const DWORD now = (clock ? clock : SystemTicks)();
  int removed = 0;
  for (LONG i = 0; i < list->Count();) {
    LLITEM* node = list->GetNodeAt(i);
    DWORD lifetime = LoadCacheEntryLifetime(node);
    if (!LLITEM::IsValid(node) || lifetime == kLoadCacheForever) {
      ++i;
      continue;
    }
    DWORD elapsed = now - node->tickStamp;
    if (now < node->tickStamp) elapsed -= 1;  // the tick counter wrapped
    if (elapsed >= lifetime) {
      list->RemoveAt(i);  // the node now at i is looked at next
      ++removed;
    } else {
      ++i;
    }
  }
  return removed;
}

size_t WholeFileBufferSize(DWORD size, size_t limit) {
  // The heap adds its own spare bytes to the block as well.
  if (static_cast<ULONGLONG>(size) + kWholeFileSpare + kHeapSpareBytes > limit) return 0;
  return static_cast<size_t>(size) + kWholeFileSpare;
}

int ReadFileToBuffer(const char* path, char** buffer, DWORD* count) {
  return ReadFileToBufferWithin(path, buffer, count, SIZE_MAX);
}

int ReadFileToBufferWithin(const char* path, char** buffer, DWORD* count, size_t limit) {
  if (!buffer) return 0;
  *buffer = nullptr;
  if (count) *count = 0;
  HANDLE file = CreateFileExt(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD size = VFSGetFileSize(file);
  if (size != INVALID_FILE_SIZE) {
    size_t bytes = WholeFileBufferSize(size, limit);
    if (!bytes) {
      VFSCloseHandle(&file);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    char* data = static_cast<char*>(MemAlloc(bytes));
    DWORD done = 0;
    DWORD total = 0;
    // Large files may come in several reads; stop at the end or an error.
    while (total < size && VFSReadFile(file, data + total, size - total, &done) && done) {
      total += done;
    }
    *buffer = data;
  }
  VFSCloseHandle(&file);
  if (count) *count = size;
  return 1;
}
