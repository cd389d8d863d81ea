/*
 * Plain audio comes in through RecordingWrite and leaves through one sink, StoreBytes, which picks
 * the memory list or the file. When a cipher is set, the bytes first pass through a holding area
 * of under eight bytes, so only whole cipher blocks reach the sink. Both entry points take the
 * recording lock, which covers the held bytes and the chaining state. RecordingFinish must come
 * after the last write to flush what is held.
 */
#include "runtime/recording_writer.h"

#include <cstring>
#include <vector>

#include "runtime/locks.h"

namespace {

void StoreBytes(RecordingState* state, const void* data, DWORD length) {
  if (length == 0) return;
  if (state->memoryMode) {
    if (state->memory) state->memory->Insert(data, static_cast<LONG>(length), kListAppend, nullptr, nullptr, 0);
  } else if (IsValidHandle(state->file)) {
    DWORD written = 0;
    WriteFile(state->file, data, length, &written, nullptr);
  }
}

// The held-back bytes and the new ones, enciphered up to the last whole
// block; the rest is held back again.
void StoreEnciphered(RecordingState* state, const uint8_t* data, DWORD length) {
  // With writes of 220 bytes, the first enciphers 216 and holds 4; the second has 224 and holds
  // none.
  const DWORD total = state->pendingLength + length;
  const DWORD whole = total - total % kBlowfishBlockSize;
  if (whole == 0) {
    memcpy(state->pending + state->pendingLength, data, length);
    state->pendingLength = total;
    return;
  }
  std::vector<uint8_t> block(whole);
  memcpy(block.data(), state->pending, state->pendingLength);
  // Cannot go below zero: fewer than 8 bytes are ever held, and whole is at least 8 here.
  const DWORD taken = whole - state->pendingLength;
  memcpy(block.data() + state->pendingLength, data, taken);
  BlowfishEncryptChained(whole, block.data(), kBlowfishCBC, state->cipher, block.data());
  state->pendingLength = length - taken;
  memcpy(state->pending, data + taken, state->pendingLength);
  StoreBytes(state, block.data(), whole);
  SecureZeroMemory(block.data(), block.size());
}

}  // namespace

int RecordingWrite(void* data, RecordingState* state, DWORD length, LONG_PTR startMark) {
  if (!state) return 1;
  ObjectLockGuard guard(state->lock);
  if (!state->active) return 1;
  // Set before the data check, so an empty write can still supply the mark.
  if (state->startMark <= 0) state->startMark = startMark;
  if (!data || length == 0) return 1;
  if (state->cipher) {
    StoreEnciphered(state, static_cast<const uint8_t*>(data), length);
  } else {
    StoreBytes(state, data, length);
  }
  return 1;
}

int RecordingFinish(RecordingState* state) {
  if (!state) return 1;
  ObjectLockGuard guard(state->lock);
  if (state->cipher && state->pendingLength) {
    uint8_t block[kBlowfishBlockSize] = {};
    memcpy(block, state->pending, state->pendingLength);
    BlowfishEncryptChained(sizeof(block), block, kBlowfishCBC, state->cipher, block);
    StoreBytes(state, block, sizeof(block));
  }
  SecureZeroMemory(state->pending, sizeof(state->pending));
  // With nothing held, a second call stores no further block.
  state->pendingLength = 0;
  return 1;
}
