// The load cache and whole-file reads.
//
// Skins and definition files are loaded again and again as windows are
// made. The load cache keeps what such a load produced (an image copy, a
// parsed definitions store) under the canonical path of its file; entries
// with a finite lifetime expire that long after their last use, examined
// every 30 seconds by a thread timer of the thread that added the first
// entry (its callback runs whenever that thread dispatches messages).
//
// ReadFileToBuffer is the common whole-file reader: package entries, plain
// files and URLs alike (it opens through CreateFileExt).
//
// Threads: any thread may find and add. A node handed out by LoadCacheFind
// is read after the cache's lock is released and can be expired on the
// timer's thread, so a caller takes what it needs from it at once.
#pragma once

#include <windows.h>

#include <cstdint>

class KeyedList;
struct LLITEM;

constexpr DWORD kLoadCacheForever = 0xFFFFFFFF;
constexpr UINT kLoadCacheExpiryIntervalMs = 30000;

// The process-wide cache list (key the canonical path, ignoring case; data
// and data size words as the caller stores them; the node owns neither
// unless the caller sets its release callback).
KeyedList* LoadCacheList();

// The cached node of a path (any of its forms), or null; a hit stamps the
// node with the current tick count.
LLITEM* LoadCacheFind(const char* path);

// Stores data and size under the path's canonical form with a lifetime in
// milliseconds (kLoadCacheForever: never expires); an entry of the same path
// is replaced. The first call of the process starts the expiry timer. The
// node, or null for an empty path.
LLITEM* LoadCacheAdd(const char* path, void* data, uintptr_t size, DWORD lifetime);

// The size word of a cache node.
uintptr_t LoadCacheEntrySize(const LLITEM* node);
// The lifetime of a cache node.
DWORD LoadCacheEntryLifetime(const LLITEM* node);

// The clock of an expiry pass (GetTickCount unless a test gives another).
using LoadCacheClock = DWORD (*)();

// One expiry pass: removes every node whose lifetime has passed since its
// last use (running its release callback). The clock is read once the
// cache's lock is held, so a node that a find stamps while the pass waits
// for the lock is never older than the pass. Answers the number removed.
int LoadCacheExpire(LoadCacheClock clock = nullptr);

// The bytes ReadFileToBuffer allocates for a file of `size` bytes (the size
// and the 516 zero bytes after it), or 0 when that does not fit in `limit`
// (the address space of the build: a 32-bit size_t cannot hold it).
size_t WholeFileBufferSize(DWORD size, size_t limit = SIZE_MAX);

// Reads a whole file into a new heap buffer (MemAlloc; the caller frees it)
// of its size plus 516 zero bytes, so it reads as a zero-terminated narrow
// or wide text. 1 when the file could be opened (an unreadable size gives a
// null buffer and the count 0xFFFFFFFF), else 0 with the buffer null and the
// open's last error (ERROR_NOT_ENOUGH_MEMORY for a file too large for the
// buffer).
int ReadFileToBuffer(const char* path, char** buffer, DWORD* count = nullptr);
// The same with the buffer bounded by `limit` bytes (WholeFileBufferSize);
// ReadFileToBuffer bounds it by the address space of the build.
int ReadFileToBufferWithin(const char* path, char** buffer, DWORD* count, size_t limit);
