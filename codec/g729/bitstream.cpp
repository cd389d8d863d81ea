/*
 * Turns codec parameters into packed frame bytes and back, and maps pitch delays to and from their
 * transmitted indices. Speech and SID frames share one pair of bit routines, Pack and Unpack, and
 * differ only in the width table and byte count passed in. The second subframe's pitch index is
 * relative to a window derived from the first subframe's integer delay, so that delay must be
 * decoded first.
 */
#include "codec/g729/bitstream.h"

namespace g729 {

namespace {

// The widths add up to 80 bits, exactly kSpeechFrameBytes; Unpack relies on this sum to stay
// inside its input.
constexpr int kSpeechBits[kSpeechParamCount] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
constexpr int kSidBits[kSidParamCount] = {1, 5, 4, 5};

// Writes the fields MSB first; bytes not fully covered are padded with 0.
// Fields of up to 16 bits gather in a bit accumulator that spills whole bytes.
void Pack(const int16_t* params, const int* bits, int count, uint8_t* out, int bytes) {
  int pos = 0;
  uint32_t acc = 0;
  int held = 0;
  for (int p = 0; p < count; ++p) {
    const int n = bits[p];
    // The mask drops bits above the field, including the sign extension of a negative value, which
    // would otherwise spoil earlier fields. At most 7 bits are pending here and the widest field
    // is 13, so the live bits fit easily in acc.
    acc = (acc << n) | (static_cast<uint16_t>(params[p]) & ((1u << n) - 1u));
    held += n;
    while (held >= 8) {
      held -= 8;
      out[pos++] = static_cast<uint8_t>(acc >> held);
    }
  }
  // Left-aligns the remainder. The 15 SID bits leave 7 pending, which move up by one and leave a
  // zero in the last bit; a speech frame ends with none pending.
  if (held > 0) out[pos++] = static_cast<uint8_t>(acc << (8 - held));
  while (pos < bytes) out[pos++] = 0;
}

// Reads the fields MSB first through a bit accumulator filled a byte at a time.
void Unpack(const uint8_t* in, const int* bits, int count, int16_t* params) {
  int pos = 0;
  uint32_t acc = 0;
  int held = 0;
  for (int p = 0; p < count; ++p) {
    const int n = bits[p];
    while (held < n) {
      acc = (acc << 8) | in[pos++];
      held += 8;
    }
    held -= n;
    params[p] = static_cast<int16_t>((acc >> held) & ((1u << n) - 1u));
  }
}

}  // namespace

int32_t G729FrameTypeBytes(int32_t frameType) {
  switch (frameType) {
    case kFrameErased:
    case kFrameNoTransmission:
      return 0;
    case kFrameSid:
      return kSidFrameBytes;
    case kFrame6k4:
      return 8;
    case kFrame8k:
      return kSpeechFrameBytes;
    case kFrame11k8:
      return 15;
    default:
      return -1;
  }
}

void G729PackSpeech(const int16_t params[kSpeechParamCount], uint8_t out[kSpeechFrameBytes]) {
  Pack(params, kSpeechBits, kSpeechParamCount, out, kSpeechFrameBytes);
}

void G729UnpackSpeech(const uint8_t in[kSpeechFrameBytes], int16_t params[kSpeechParamCount]) {
  Unpack(in, kSpeechBits, kSpeechParamCount, params);
}

int16_t G729PitchParity(int32_t pitchIndex) {
  int32_t sum = 1;
  for (int b = 2; b <= 7; ++b) sum += (pitchIndex >> b) & 1;
  return static_cast<int16_t>(sum & 1);
}

int16_t G729PitchIndexFirst(int32_t t0, int32_t frac) {
  // Up to 85 the index counts thirds: (20, -1) gives 60 - 58 - 1 = 1. At 85 the fraction must not
  // be positive, since (85, 1) would give 198, which is the index of 86.
  return static_cast<int16_t>(t0 <= 85 ? 3 * t0 - 58 + frac : t0 + 112);
}

int32_t G729SecondSubframeMinDelay(int32_t t0First) {
  int32_t t0Min = t0First - 5;
  if (t0Min < 20) t0Min = 20;
  // The window spans ten integer delays and must end by 143, so a first delay of 142 gives 134 and
  // not 137.
  if (t0Min + 9 > 143) t0Min = 143 - 9;
  return t0Min;
}

int16_t G729PitchIndexSecond(int32_t t0, int32_t frac, int32_t t0First) {
  return static_cast<int16_t>(3 * (t0 - G729SecondSubframeMinDelay(t0First)) + frac + 2);
}

void G729DecodePitchIndexFirst(int32_t index, int32_t* t0, int32_t* frac) {
  if (index < 197) {
    *t0 = (index + 2) / 3 + 19;
    *frac = index - 3 * *t0 + 58;
  } else {
    *t0 = index - 112;
    *frac = 0;
  }
}

void G729DecodePitchIndexSecond(int32_t index, int32_t t0First, int32_t* t0, int32_t* frac) {
  // Rounds to the nearest integer delay, so the fraction stays within -1 to 1: index 4 gives i = 1
  // and fraction -1, index 5 gives i = 1 and fraction 0.
  const int32_t i = (index + 2) / 3 - 1;
  *t0 = G729SecondSubframeMinDelay(t0First) + i;
  *frac = index - 2 - 3 * i;
}

void G729PackSid(const int16_t params[kSidParamCount], uint8_t out[kSidFrameBytes]) {
  Pack(params, kSidBits, kSidParamCount, out, kSidFrameBytes);
}

void G729UnpackSid(const uint8_t in[kSidFrameBytes], int16_t params[kSidParamCount]) {
  Unpack(in, kSidBits, kSidParamCount, params);
}

}  // namespace g729
