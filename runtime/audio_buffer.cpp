/*
 * Moves bytes through a fixed-size ring under the record's own lock. Write copies in at
 * writePosition and pushes readPosition forward when it overruns unread bytes; Read copies out
 * from readPosition only when the whole request is buffered. Between calls writePosition equals
 * (readPosition + fillCount) modulo a non-zero capacity. The fill count has to be kept because
 * equal positions occur both when the ring is empty and when it is full. Create pairs with Delete,
 * or with the last Release.
 */
#include "runtime/audio_buffer.h"

#include <cstring>
#include <new>

#include "runtime/locks.h"

namespace {

constexpr DWORD kDataSpare = 3;

// Widens before adding, so that with a 64-bit size_t a capacity near 2^32 does not wrap to a tiny
// block.
uint8_t* NewData(DWORD capacity) {
  return static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(capacity) + kDataSpare));
}

}  // namespace

VYNCBUFFER::VYNCBUFFER(DWORD capacityBytes)
    : CountedTaggedRecord(kVYNCBUFFERTag),
      capacity(capacityBytes),
      data(NewData(capacityBytes)),
      lock(new LockBlock("VYNCBUFFER")) {
  ObjectLockGuard guard(lock);
  // Clears one byte past the ring as well; the spare bytes make room for it even at capacity 0.
  std::memset(data, 0, static_cast<size_t>(capacity) + 1);
  writePosition = readPosition = fillCount = 0;
  skipCount = 0;
}

// Takes no lock, since it destroys the lock itself: no other thread may still be using the buffer.
VYNCBUFFER::~VYNCBUFFER() {
  MemFree(data);
  data = nullptr;
  delete lock;
  lock = nullptr;
  MarkDying();
}

VYNCBUFFER* VYNCBUFFER::Create(DWORD capacityBytes) {
  void* block = MemAlloc(sizeof(VYNCBUFFER));
  return new (block) VYNCBUFFER(capacityBytes);
}

void VYNCBUFFER::Delete(VYNCBUFFER* buffer) {
  if (!buffer) return;
  // Create built the object by placement new in a MemAlloc block, so destruction and freeing are
  // two separate steps here.
  buffer->~VYNCBUFFER();
  MemFree(buffer);
}

LONG VYNCBUFFER::Release(VYNCBUFFER* buffer) { return ReleaseTaggedRecord(buffer); }

int VYNCBUFFER::Write(VYNCBUFFER* buffer, const void* bytes, DWORD length) {
  if (!buffer || !bytes || length == 0) return 0;
  ObjectLockGuard guard(buffer->lock);
  const DWORD capacity = buffer->capacity;
  if (capacity == 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  int result = 0;
  // Piece by piece up to the end of the data: a write longer than the ring
  // leaves its last capacity bytes.
  while (length > 0) {
    // Never 0, because writePosition stays below capacity; the loop therefore advances. Ten bytes
    // into an empty ring of 8 go as 8 and then 2: the second piece makes the fill 10, moves
    // readPosition to 2 and gives -2.
    DWORD piece = capacity - buffer->writePosition;
    if (piece > length) piece = length;
    std::memcpy(buffer->data + buffer->writePosition, in, piece);
    buffer->writePosition += piece;
    if (buffer->writePosition >= capacity) buffer->writePosition -= capacity;
    buffer->fillCount += piece;
    result = 0;
    if (buffer->fillCount > capacity) {
      DWORD excess = buffer->fillCount - capacity;
      buffer->readPosition = (buffer->readPosition + excess) % capacity;
      buffer->fillCount = capacity;
      result = -static_cast<int>(excess);
    }
    in += piece;
    length -= piece;
  }
  return result;
}

int VYNCBUFFER::Read(VYNCBUFFER* buffer, void* output, DWORD length) {
  if (!buffer) return 0;
  ObjectLockGuard guard(buffer->lock);
  // Comes before the length check, so a skipped read uses up one skip whatever is buffered.
  if (buffer->skipCount > 0) {
    buffer->skipCount--;
    return 0;
  }
  if (buffer->fillCount < length) {
    if (output && length) std::memset(output, 0, length);
    return 0;
  }
  // Also keeps a zero-capacity ring away from the modulo below: a longer read has already failed
  // the fill check.
  if (length == 0) return 1;
  const DWORD capacity = buffer->capacity;
  DWORD first = capacity - buffer->readPosition;
  if (first > length) first = length;
  if (output) {
    uint8_t* out = static_cast<uint8_t*>(output);
    std::memcpy(out, buffer->data + buffer->readPosition, first);
    if (length > first) std::memcpy(out + first, buffer->data, length - first);
  }
  buffer->readPosition = (buffer->readPosition + length) % capacity;
  buffer->fillCount -= length;
  return 1;
}

void VYNCBUFFER::Clear(VYNCBUFFER* buffer) {
  if (!buffer) return;
  ObjectLockGuard guard(buffer->lock);
  std::memset(buffer->data, 0, static_cast<size_t>(buffer->capacity) + 1);
  buffer->writePosition = buffer->readPosition = buffer->fillCount = 0;
  buffer->skipCount = 0;
}

void VYNCBUFFER::Reset(VYNCBUFFER* buffer, DWORD capacityBytes) {
  if (!buffer) return;
  ObjectLockGuard guard(buffer->lock);
  uint8_t* old = buffer->data;
  // Capacity and data must both be new before Clear runs, as it zeroes capacity + 1 bytes of the
  // current block.
  buffer->data = NewData(capacityBytes);
  buffer->capacity = capacityBytes;
  MemFree(old);
  Clear(buffer);  // the lock is re-entrant
}

void VYNCBUFFER::SetSkipCount(VYNCBUFFER* buffer, LONG count) {
  if (!buffer) return;
  ObjectLockGuard guard(buffer->lock);
  // Read tests for a count above 0, so zero or a negative count skips nothing.
  buffer->skipCount = count;
}

DWORD VYNCBUFFER::Available(VYNCBUFFER* buffer) {
  if (!buffer) return 0;
  ObjectLockGuard guard(buffer->lock);
  return buffer->fillCount;
}
