// Heap buffers and strings.
#include "runtime/heap_buffer.h"

#include <cstring>

// The volatile pointer makes each store an observable effect, so the compiler must keep the loop
// even when the block is freed right afterwards.
void SecureZeroBytes(void* block, size_t length) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(block);
  for (size_t i = 0; i < length; ++i) p[i] = 0;
}

// ---------------------------------------------------------------------------
// HeapBuffer

HeapBuffer& HeapBuffer::operator=(HeapBuffer&& other) noexcept {
  // Without this test a self-move would free the block and then keep the pointer to it.
  if (this != &other) {
    Free();
    size = other.size;
    data = other.data;
    other.size = 0;
    other.data = nullptr;
  }
  return *this;
}

HeapBuffer& HeapBuffer::Allocate(int n) {
  if (n <= 0) {
    size = 0;
    data = nullptr;
    return *this;
  }
  // One byte is asked for the terminator and MemAlloc adds its two spare ones: n = 16 gives a
  // block of 19 bytes, while size stays 16.
  data = static_cast<char*>(MemAlloc(static_cast<size_t>(n) + 1));
  size = n;
  return *this;
}

char* HeapBuffer::Attach(char* block) {
  // Attaching the block already held frees nothing, so the pointer stays usable.
  if (data && data != block) MemFree(data);
  data = block;
  return block;
}

void HeapBuffer::Wipe() {
  if (data) SecureZeroBytes(data, static_cast<unsigned int>(size));
}

char* HeapBuffer::SecureAttach(char* block) {
  if (data && data != block) {
    Wipe();
    MemFree(data);
  }
  data = block;
  return block;
}

void HeapBuffer::Free() {
  if (data) {
    MemFree(data);
    data = nullptr;
  }
}

char** HeapBuffer::Reset() {
  Free();
  // The slot is null at this point. Whatever is stored through it ends up in MemFree, so it must
  // be a MemAlloc block.
  return &data;
}

void HeapBuffer::SecureFree() {
  if (data) {
    Wipe();
    MemFree(data);
    data = nullptr;
  }
}

char* HeapBuffer::Detach() {
  char* block = data;
  data = nullptr;
  return block;
}

char* HeapBuffer::Assign(const char* text) {
  // The copy is complete before Attach frees the old block, so text may point into that old block.
  return Attach(MemStrDup(text));
}

char* HeapBuffer::Assign(const void* bytes, size_t length) {
  // The byte after the copied ones stays zero, so the result also reads as text. Null bytes or
  // length 0 give a zeroed block, not null, and size is left alone.
  char* block = static_cast<char*>(MemAlloc(length + 1));
  if (bytes && length) memcpy(block, bytes, length);
  return Attach(block);
}

// ---------------------------------------------------------------------------
// WideHeapBuffer

WideHeapBuffer& WideHeapBuffer::operator=(WideHeapBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    count = other.count;
    data = other.data;
    other.count = 0;
    other.data = nullptr;
  }
  return *this;
}

WideHeapBuffer& WideHeapBuffer::Allocate(int n) {
  if (n <= 0) {
    count = 0;
    data = nullptr;
    return *this;
  }
  // For n = 3 this asks for 7 bytes and gets 9: six for the characters, two for the zero character
  // (one of them a spare byte) and one over.
  data = static_cast<wchar_t*>(MemAlloc(2 * static_cast<size_t>(n) + 1));
  count = n;
  return *this;
}

wchar_t* WideHeapBuffer::Attach(wchar_t* block) {
  if (data && data != block) MemFree(data);
  data = block;
  return block;
}

void WideHeapBuffer::Free() {
  if (data) {
    MemFree(data);
    data = nullptr;
  }
}

wchar_t** WideHeapBuffer::Reset() {
  Free();
  return &data;
}

void WideHeapBuffer::Wipe() {
  if (data) SecureZeroBytes(data, 2 * static_cast<size_t>(static_cast<unsigned int>(count)));
}

void WideHeapBuffer::SecureFree() {
  if (data) {
    Wipe();
    MemFree(data);
    data = nullptr;
  }
}

wchar_t* WideHeapBuffer::Detach() {
  wchar_t* block = data;
  data = nullptr;
  return block;
}

wchar_t* WideHeapBuffer::Assign(const wchar_t* text) {
  return Attach(MemWcsDup(text));
}
