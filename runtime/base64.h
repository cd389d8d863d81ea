// Base64 (RFC 4648 standard alphabet, "=" padding) with optional 76-character
// lines and a streaming encoder.
//
// States are caller-owned and zero-initialised by the caller before the first
// call of a stream; nothing is shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>

// Base64Encode flags.
constexpr int kBase64Stream = 1;     // carry a last partial group to the next call
constexpr int kBase64LineBreak = 2;  // "\r\n" after every 19 groups (76 characters)

struct Base64EncodeState {
  int lineGroups;      // groups written on the current line (runs on across calls)
  int inputPosition;   // input consumed by the current call
  int outputLength;    // characters written by the current call
  int reserved[3];
  int carryLength;     // bytes carried to the next call (0 to 2)
  uint8_t carry[3];
};

struct Base64DecodeState {
  int inputPosition;
  int outputLength;
  int quadPosition;  // 0 to 3
  char quad[4];
};

// Encodes length bytes to output and returns the number of characters this
// call wrote (0 for length 0). Writes no terminating zero. The output must
// hold Base64EncodedSize(length, flags) characters, which also covers a
// carried group completed by this call and a line break left over from the
// previous call of a stream.
size_t Base64Encode(char* output, const void* data, Base64EncodeState* state,
                    size_t length, int flags);

// Writes a carried remainder as one padded group (4 characters), adds 4 to
// the state's output length and clears the carry. Returns the state's output
// length (callers set it to 0 before the call).
size_t Base64EncodeFinish(char* output, Base64EncodeState* state);

// Room for the encoded text: 4 * ceil(length / 3); with kBase64LineBreak also
// 2 per line break that can occur plus one more line break for a stream.
size_t Base64EncodedSize(size_t length, int flags);

// Decodes a zero-terminated text into output, skipping characters outside
// the alphabet and "=". Every complete quad gives 3 bytes (2 when it ends in
// "=", 1 when it ends in "=="). An incomplete last quad stays in the state
// and is completed by the next call with the same state (a text read in
// chunks); the last call of a stream drops it. Writes at most outputSize
// bytes and returns the number written.
size_t Base64Decode(Base64DecodeState* state, const char* text, void* output,
                    size_t outputSize);

// Room for the decoded bytes of a text: length / 4 * 3, less 1 when the text
// ends in "=" and less 2 when it ends in "=="; never less than the number of
// bytes Base64Decode writes for the text with a fresh state. A call that goes
// on from a quad carried in its state (a text read in chunks) can write up to
// 3 bytes more: such a caller keeps that much room besides. Null gives 0.
size_t Base64DecodedSize(const char* text);
