/*
 * Turns bytes into Base64 text and back, in one call or in pieces. The encoder cuts its input into
 * groups of three; with the stream flag a remainder waits in the state's carry until the next call
 * completes it or Base64EncodeFinish pads it. The decoder collects four accepted characters in the
 * state's quad before it writes bytes, so a text may be cut anywhere. Positions and lengths in the
 * states restart with each encode or decode call, while carry, line count and quad run on. The two
 * size functions give callers the room to allocate.
 */
#include "runtime/base64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGroupsPerLine = 19;

// Writes one group of 1 to 3 bytes as 4 characters (padded with "=").
void EncodeGroup(const uint8_t* in, int count, char* out) {
  // Puts the bytes at the top of a 24-bit value, missing ones as 0. For "f" (0x66) the first two
  // six-bit parts are 25 and 32, "Z" and "g", and padding makes it "Zg==".
  uint32_t v = static_cast<uint32_t>(in[0]) << 16;
  if (count > 1) v |= static_cast<uint32_t>(in[1]) << 8;
  if (count > 2) v |= in[2];
  out[0] = kAlphabet[(v >> 18) & 0x3F];
  out[1] = kAlphabet[(v >> 12) & 0x3F];
  out[2] = count > 1 ? kAlphabet[(v >> 6) & 0x3F] : '=';
  out[3] = count > 2 ? kAlphabet[v & 0x3F] : '=';
}

// Writes one group at the state's output position, with a line break after
// every 19 groups when asked.
void PutGroup(char* output, Base64EncodeState* state, const uint8_t* in, int count,
              int flags) {
  EncodeGroup(in, count, output + state->outputLength);
  state->outputLength += 4;
  if (flags & kBase64LineBreak) {
    // The count lives in the state, so a line begun in one call is broken at the right place in a
    // later one.
    if (++state->lineGroups >= kGroupsPerLine) {
      output[state->outputLength++] = '\r';
      output[state->outputLength++] = '\n';
      state->lineGroups = 0;
    }
  }
}

int DecodeValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBase64Char(char c) { return c == '=' || DecodeValue(c) >= 0; }

// Bytes that one complete quad yields.
int QuadBytes(const char quad[4]) {
  // The third character decides first: "=" there means one byte, whatever the fourth is.
  if (quad[2] == '=') return 1;
  if (quad[3] == '=') return 2;
  return 3;
}

}  // namespace

size_t Base64Encode(char* output, const void* data, Base64EncodeState* state,
                    size_t length, int flags) {
  state->inputPosition = 0;
  state->outputLength = 0;
  // Returns before the carry is looked at, so an empty call does not flush it; Base64EncodeFinish
  // does that.
  if (length == 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  size_t pos = 0;

  // Complete a group carried from the previous call.
  if (state->carryLength > 0) {
    while (state->carryLength < 3 && pos < length) state->carry[state->carryLength++] = in[pos++];
    // Still no full group: the input is consumed into the carry and nothing is written.
    if (state->carryLength < 3) {
      state->inputPosition = static_cast<int>(pos);
      return 0;
    }
    PutGroup(output, state, state->carry, 3, flags);
    state->carryLength = 0;
  }

  while (length - pos >= 3) {
    PutGroup(output, state, in + pos, 3, flags);
    pos += 3;
  }

  size_t rest = length - pos;
  if (rest > 0) {
    if (flags & kBase64Stream) {
      // The carry is empty at this point, either from the start or because its group was just
      // written, so the one or two remaining bytes can go to its front.
      std::memcpy(state->carry, in + pos, rest);
      state->carryLength = static_cast<int>(rest);
    } else {
      PutGroup(output, state, in + pos, static_cast<int>(rest), flags);
    }
    pos += rest;
  }
  state->inputPosition = static_cast<int>(pos);
  return static_cast<size_t>(state->outputLength);
}

size_t Base64EncodeFinish(char* output, Base64EncodeState* state) {
  if (state->carryLength > 0) {
    // Writes at the start of output, not at outputLength, and adds no line break.
    EncodeGroup(state->carry, state->carryLength, output);
    state->outputLength += 4;
    state->carryLength = 0;
    std::memset(state->carry, 0, sizeof(state->carry));
  }
  return static_cast<size_t>(state->outputLength);
}

size_t Base64EncodedSize(size_t length, int flags) {
  size_t size = (length + 2) / 3 * 4;
  // For 57 bytes the text is 76 characters, so this adds 4 and gives 80; one call writes 78, and
  // the other 2 are for a break left over from a previous call.
  if (flags & kBase64LineBreak) size += 2 * (size / 76 + 1);
  return size;
}

size_t Base64Decode(Base64DecodeState* state, const char* text, void* output,
                    size_t outputSize) {
  // A quad begun by the previous call of a stream goes on in this one.
  state->inputPosition = 0;
  state->outputLength = 0;
  // The position indexes quad, so a value outside 0 to 3 is replaced before use.
  if (state->quadPosition < 0 || state->quadPosition > 3) state->quadPosition = 0;
  if (!text) return 0;
  uint8_t* out = static_cast<uint8_t*>(output);
  size_t written = 0;
  const char* p = text;
  for (; *p; ++p) {
    char c = *p;
    if (!IsBase64Char(c)) continue;
    // "=" takes a place in the quad like any other accepted character; it adds zero bits below,
    // and QuadBytes then leaves out the bytes it stands for.
    state->quad[state->quadPosition++] = c;
    if (state->quadPosition < 4) continue;
    state->quadPosition = 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
      int d = DecodeValue(state->quad[i]);
      v = (v << 6) | static_cast<uint32_t>(d < 0 ? 0 : d);
    }
    uint8_t bytes[3] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
    int n = QuadBytes(state->quad);
    // Once the output is full, further bytes are dropped but scanning goes on, so inputPosition
    // still reaches the end of the text.
    for (int i = 0; i < n && written < outputSize; i++) out[written++] = bytes[i];
  }
  state->inputPosition = static_cast<int>(p - text);
  state->outputLength = static_cast<int>(written);
  return written;
}

size_t Base64DecodedSize(const char* text) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  size_t size = length / 4 * 3;
  if (length >= 2 && text[length - 1] == '=' && text[length - 2] == '=') {
    // Size is unsigned: for the text "==" it is 0, and a plain subtraction would wrap to a huge
    // number.
    size -= size >= 2 ? 2 : size;
  } else if (length >= 1 && text[length - 1] == '=') {
    size -= size >= 1 ? 1 : size;
  }
  // A malformed text (padding inside, stray characters) can decode to more
  // than the length rule says; never report less than the decoder writes.
  size_t exact = 0;
  int quad = 0;
  char chars[4] = {};
  for (const char* p = text; *p; ++p) {
    if (!IsBase64Char(*p)) continue;
    chars[quad++] = *p;
    if (quad == 4) {
      exact += static_cast<size_t>(QuadBytes(chars));
      quad = 0;
    }
  }
  // For "QUJD==" the length rule gives 3 - 2 = 1, but the complete quad "QUJD" decodes to 3 bytes,
  // so 3 is returned.
  return exact > size ? exact : size;
}
