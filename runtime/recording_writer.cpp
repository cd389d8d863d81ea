#include "runtime/recording_writer.h"

#include "runtime/locks.h"

int RecordingWrite(void* data, RecordingState* state, DWORD length, LONG_PTR startMark) {
  if (!state) return 1;
  ObjectLockGuard guard(state->lock);
  if (!state->active) return 1;
  if (state->startMark <= 0) state->startMark = startMark;
  if (!data || length == 0) return 1;
  if (state->cipher) {
    // Refused (left plain) when the length is not a multiple of 8.
    BlowfishEncryptChained(length, data, kBlowfishCBC, state->cipher, data);
  }
  if (state->memoryMode) {
    if (state->memory) state->memory->Insert(data, static_cast<LONG>(length), kListAppend, nullptr, nullptr, 0);
  } else if (IsValidHandle(state->file)) {
    DWORD written = 0;
    WriteFile(state->file, data, length, &written, nullptr);
  }
  return 1;
}
