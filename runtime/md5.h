// MD5 message digest (RFC 1321) and its hexadecimal text form.
//
// All functions work on caller-owned contexts; they share no state and may be
// called from any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct MD5Context {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // bit count, low word first
  uint8_t buffer[64];  // input not yet transformed
};

// Characters of a hex digest including its terminating zero.
constexpr size_t kMD5HexSize = 33;

void MD5Init(MD5Context* context);
// Accepts any length (0 included).
void MD5Update(MD5Context* context, const void* data, size_t length);
// Pads, writes the 16-byte digest and clears the whole context.
void MD5Final(uint8_t digest[16], MD5Context* context);

// The block transform and the little-endian word/byte conversions.
void MD5Transform(uint32_t state[4], const uint8_t block[64]);
void MD5Encode(uint8_t* output, const uint32_t* input, size_t length);
void MD5Decode(uint32_t* output, const uint8_t* input, size_t length);
void MD5CopyBytes(void* output, const void* input, size_t length);

// Writes 32 lower-case hex characters and a terminating zero (33 bytes).
void MD5DigestToHex(const uint8_t digest[16], char* text);

// Digest of a buffer, fed to MD5Update in pieces of 32768 bytes. Writes the
// hex text (33 bytes) when text is not null. Returns 1.
int MD5BufferToHex(size_t length, const void* data, char* text);

// Reads up to size bytes from the handle; returns FALSE on a failed read and
// stores the bytes read (0 at the end of the file).
using MD5FileReadFunction = BOOL (*)(HANDLE file, void* buffer, DWORD size,
                                     DWORD* read);

// Digest of a file from its current position to its end, read through the
// handle until a read returns 0 bytes. The reader defaults to ReadFile; the
// virtual file system passes its own reader so that package handles work
// too. Writes 33 bytes of hex text. Returns 1, or 0 when a read fails (the
// text is then left empty and the last error is the read's).
int MD5FileToHex(HANDLE file, char* text, MD5FileReadFunction reader = nullptr);
