// The writer of call recordings: appends recorded audio to the recording of
// a call, enciphered when the call records with a key, kept in memory or
// written to the open recording file.
#pragma once

#include <windows.h>

#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"

// The recording fields of a call's SIP record. The record owns the lock
// block, the cipher context, the list and the file handle; the writer only
// uses them.
struct RecordingState {
  LockBlock* lock = nullptr;          // "SIPREC"
  LONG active = 0;                    // nonzero while recording
  LONG_PTR startMark = 0;             // 0 or below: none stored yet
  BlowfishContext* cipher = nullptr;  // null: not enciphered
  LONG memoryMode = 0;                // nonzero: bytes go to `memory`
  KeyedList* memory = nullptr;        // one node per write, the bytes as its key
  HANDLE file = nullptr;              // open recording file (0 or -1: none)
  // Enciphered recordings: the plain bytes after the last whole 8-byte
  // block, held back until the next write completes the block.
  uint8_t pending[8] = {};
  DWORD pendingLength = 0;
};

// Under the recording lock and only while recording is active: stores the
// start mark when none is stored yet; then appends the bytes to the memory
// list (memory mode, one node per write) or writes them to the recording
// file. With a cipher context the bytes are enciphered in CBC mode as one
// stream whatever the lengths of the writes: the chaining value runs on
// across calls, and the bytes that do not fill a last 8-byte block are held
// back (never stored in clear) until a later write or RecordingFinish
// completes the block. The caller's data are left as they are. Returns 1.
int RecordingWrite(void* data, RecordingState* state, DWORD length, LONG_PTR startMark);

// Ends an enciphered recording's stream: bytes still held back are padded
// with zeros (silence) to a whole block, enciphered and stored, so that the
// stored length stays a multiple of 8 and the recording deciphers as one
// CBC stream. Call under the recording lock before the recording is made
// inactive. Returns 1.
int RecordingFinish(RecordingState* state);
