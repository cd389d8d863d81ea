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
};

// Under the recording lock and only while recording is active: stores the
// start mark when none is stored yet; enciphers the data in place with the
// cipher context in CBC mode when one is set (the chaining value runs on
// across calls; a length that is not a multiple of 8 leaves the data as
// they are); then appends a copy of the bytes to the memory list (memory
// mode) or writes them to the recording file. Returns 1.
int RecordingWrite(void* data, RecordingState* state, DWORD length, LONG_PTR startMark);
