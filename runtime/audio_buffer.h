// VYNCBUFFER: the locked byte ring that carries audio between the microphone
// and speaker hooks, the players and the recorders, which run on different
// threads. A writer never blocks and never fails: when the ring is full the
// oldest bytes are overwritten. A reader that asks for more than is buffered
// gets silence and consumes nothing.
//
// Every operation takes the buffer's lock block ("VYNCBUFFER", spin count
// 4000). The reference count is interlocked; the owners (a hook and a
// player, typically) each hold one reference and release it with Release.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "runtime/heap.h"
#include "runtime/locks.h"

constexpr char kVYNCBUFFERTag[] = "+VYNCBUFFER";

struct VYNCBUFFER : CountedTaggedRecord {
  DWORD writePosition = 0;  // 0 .. capacity - 1
  DWORD readPosition = 0;   // 0 .. capacity - 1
  DWORD fillCount = 0;      // bytes buffered, 0 .. capacity
  DWORD capacity = 0;
  LONG skipCount = 0;       // reads still to skip
  uint8_t* data = nullptr;  // capacity + 3 bytes
  LockBlock* lock = nullptr;

  // Tag, one reference, a zero-filled data block and the lock block.
  explicit VYNCBUFFER(DWORD capacityBytes);
  // Frees the data block and the lock block.
  ~VYNCBUFFER();
  VYNCBUFFER(const VYNCBUFFER&) = delete;
  VYNCBUFFER& operator=(const VYNCBUFFER&) = delete;

  // A new buffer from the process heap with one reference.
  static VYNCBUFFER* Create(DWORD capacityBytes);
  // Destroys and frees the record (whatever its count).
  static void Delete(VYNCBUFFER* buffer);
  // Adds one reference; answers the buffer.
  static VYNCBUFFER* AddRef(VYNCBUFFER* buffer) { return CountedTaggedRecord::AddRef(buffer); }
  // Drops one reference; the last one deletes the buffer. Returns the
  // remaining count (a count already at 0 or below is returned unchanged).
  static LONG Release(VYNCBUFFER* buffer);

  // Appends the bytes; when the ring overflows the oldest bytes go. Returns
  // 0, or minus the number of buffered bytes overwritten by the last piece.
  static int Write(VYNCBUFFER* buffer, const void* bytes, DWORD length);
  // With a skip count above 0: drops it by one and returns 0 leaving the
  // output untouched. With fewer than length bytes buffered: zero-fills the
  // output (silence), consumes nothing and returns 0. Otherwise copies
  // length bytes out (a null output consumes without copying) and returns
  // 1.
  static int Read(VYNCBUFFER* buffer, void* output, DWORD length);
  // Zeroes the data; positions, fill and skip counts 0.
  static void Clear(VYNCBUFFER* buffer);
  // A new zero-filled data block of the new capacity, then as Clear.
  static void Reset(VYNCBUFFER* buffer, DWORD capacityBytes);
  // Sets the number of reads to skip.
  static void SetSkipCount(VYNCBUFFER* buffer, LONG count);
  // Bytes buffered now.
  static DWORD Available(VYNCBUFFER* buffer);

  // Accepts a pointer from an untrusted place (writable for the record's
  // size and tagged "+VYNCBUFFER").
  static bool IsValid(const void* pointer) {
    return IsValidRecord(pointer, sizeof(VYNCBUFFER), kVYNCBUFFERTag);
  }
};

// The address of a lock block's critical section.
inline CRITICAL_SECTION* LockBlockSection(LockBlock* block) {
  return block ? &block->section : nullptr;
}
// Tries to enter the block's section without waiting; false for null.
inline bool TryEnterObjectLock(LockBlock* block) {
  return block && TryEnterSection(&block->section);
}
