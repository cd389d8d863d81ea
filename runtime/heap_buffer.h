// Counted owners of one heap block: HeapBuffer (bytes or ANSI text, also
// used under the name HeapString) and WideHeapBuffer (UTF-16 text for COM
// and script boundaries).
//
// Blocks come from MemAlloc (runtime/heap.h): zero-filled with two spare
// bytes. HeapBuffer::Allocate(n) gives n + 3 zero bytes (n bytes, a
// terminator, two spare); WideHeapBuffer::Allocate(n) gives 2n + 3 zero
// bytes (n characters, a zero character, one byte more).
//
// A buffer owns its block and frees it when replaced or destroyed. Buffers
// are movable, not copyable, and not thread-safe (one owner at a time).
// Buffers that held passwords or key material are released with SecureFree
// or SecureAttach, which wipe the allocated size before freeing.
#pragma once

#include "runtime/heap.h"

class HeapBuffer {
 public:
  HeapBuffer() = default;
  // Takes over a heap block (size left 0: the block is never wiped).
  explicit HeapBuffer(char* block) : data(block) {}
  ~HeapBuffer() { Free(); }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  HeapBuffer(HeapBuffer&& other) noexcept : size(other.size), data(other.data) {
    other.size = 0;
    other.data = nullptr;
  }
  HeapBuffer& operator=(HeapBuffer&& other) noexcept;

  // n <= 0: size 0, data null (an old block is NOT freed: use on empty
  // buffers). Otherwise a new zero block of n + 3 bytes, size n.
  HeapBuffer& Allocate(int n);
  // Frees the old block (when set) and takes over the new one; the size is
  // left as it was. Returns the new block.
  char* Attach(char* block);
  // Wipes the old block's first size bytes, frees it, takes over the new
  // block. Returns the new block.
  char* SecureAttach(char* block);
  // Frees the block (when set); data becomes null, size is kept.
  void Free();
  // Free(), then the address of the data field, to be passed as the
  // out-parameter of a function that allocates a text.
  char** Reset();
  // Wipes the first size bytes of the block, frees it; data becomes null.
  void SecureFree();
  // Writes 0 over the first size bytes of the block (kept).
  void Wipe();
  // Gives the block to the caller (who frees it with MemFree); the buffer
  // is left empty.
  char* Detach();
  // Copies the text into a new block owned by the buffer (the old block is
  // freed; a null text leaves the buffer empty). Returns the new block.
  char* Assign(const char* text);
  char* Assign(const void* bytes, size_t length);

  char* Get() const { return data; }
  // The text, or "" when the buffer is empty.
  const char* Text() const { return data ? data : ""; }
  bool IsEmpty() const { return data == nullptr; }
  int Size() const { return size; }

  // Fields in this order: the allocated size (meaningful only after
  // Allocate) and the block.
  int size = 0;
  char* data = nullptr;
};

// The name under which a HeapBuffer owns a zero-terminated text made
// elsewhere and attached to it.
using HeapString = HeapBuffer;

class WideHeapBuffer {
 public:
  WideHeapBuffer() = default;
  explicit WideHeapBuffer(wchar_t* block) : data(block) {}
  ~WideHeapBuffer() { Free(); }
  WideHeapBuffer(const WideHeapBuffer&) = delete;
  WideHeapBuffer& operator=(const WideHeapBuffer&) = delete;
  WideHeapBuffer(WideHeapBuffer&& other) noexcept : count(other.count), data(other.data) {
    other.count = 0;
    other.data = nullptr;
  }
  WideHeapBuffer& operator=(WideHeapBuffer&& other) noexcept;

  // n <= 0: count 0, data null (an old block is not freed). Otherwise a new
  // zero block of 2n + 3 bytes, count n.
  WideHeapBuffer& Allocate(int n);
  wchar_t* Attach(wchar_t* block);
  void Free();
  wchar_t** Reset();
  // Wipes the first 2 * count bytes, frees the block.
  void SecureFree();
  // Writes 0 over the first 2 * count bytes (block kept).
  void Wipe();
  wchar_t* Detach();
  wchar_t* Assign(const wchar_t* text);

  wchar_t* Get() const { return data; }
  const wchar_t* Text() const { return data ? data : L""; }
  bool IsEmpty() const { return data == nullptr; }
  int Count() const { return count; }

  int count = 0;
  wchar_t* data = nullptr;
};

// Writes zero over length bytes one at a time (not optimised away).
void SecureZeroBytes(void* block, size_t length);
