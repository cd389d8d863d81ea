// Bit packing of G.729 frames: the 80-bit speech frame (10 bytes) and the
// 15-bit silence-description frame of the discontinuous-transmission mode
// (2 bytes, one zero bit at the end). Fields are written most significant
// bit first in parameter order.
//
// Pure functions over caller-owned buffers; any thread.
#ifndef CODEC_G729_BITSTREAM_H_
#define CODEC_G729_BITSTREAM_H_

#include <cstdint>

namespace g729 {

// Frame types of the codec module's bitstream records.
enum G729FrameType : int32_t {
  kFrameErased = -1,        // decoder only: no bitstream
  kFrameNoTransmission = 0, // inactive frame that sends nothing
  kFrameSid = 1,            // silence description, 2 bytes
  kFrame6k4 = 2,            // 6.4 kbit/s, 8 bytes
  kFrame8k = 3,             // 8 kbit/s, 10 bytes
  kFrame11k8 = 4,           // 11.8 kbit/s, 15 bytes
};

inline constexpr int32_t kSpeechParamCount = 11;
inline constexpr int32_t kSpeechFrameBytes = 10;
inline constexpr int32_t kSidParamCount = 4;
inline constexpr int32_t kSidFrameBytes = 2;

// Bytes of a frame of the given type; -1 for an unknown type.
int32_t G729FrameTypeBytes(int32_t frameType);

// Speech parameters in order: L0L1 (8 bits), L2L3 (10), P1 (8), P0 (1),
// C1 (13), S1 (4), GA1GB1 (7), P2 (5), C2 (13), S2 (4), GA2GB2 (7).
// Bits above a field's width are ignored.
void G729PackSpeech(const int16_t params[kSpeechParamCount], uint8_t out[kSpeechFrameBytes]);
void G729UnpackSpeech(const uint8_t in[kSpeechFrameBytes], int16_t params[kSpeechParamCount]);

// Parity bit of the first subframe's pitch index: 1 plus bits 2..7 of the
// index, modulo 2.
int16_t G729PitchParity(int32_t pitchIndex);

// Pitch index of the first subframe (8 bits): 3 T0 - 58 + frac for
// T0 <= 85, else T0 + 112.
int16_t G729PitchIndexFirst(int32_t t0, int32_t frac);
// Lowest delay of the second subframe's 5-bit range around the first
// subframe's integer delay: max(20, t0First - 5), at most 134.
int32_t G729SecondSubframeMinDelay(int32_t t0First);
// Pitch index of the second subframe: 3 (T0 - T0min) + frac + 2.
int16_t G729PitchIndexSecond(int32_t t0, int32_t frac, int32_t t0First);
// Inverses of the two indices (delay and fraction in thirds).
void G729DecodePitchIndexFirst(int32_t index, int32_t* t0, int32_t* frac);
void G729DecodePitchIndexSecond(int32_t index, int32_t t0First, int32_t* t0, int32_t* frac);

// SID parameters in order: predictor switch (1 bit), first stage (5),
// second stage (4), energy index (5).
void G729PackSid(const int16_t params[kSidParamCount], uint8_t out[kSidFrameBytes]);
void G729UnpackSid(const uint8_t in[kSidFrameBytes], int16_t params[kSidParamCount]);

}  // namespace g729

#endif  // CODEC_G729_BITSTREAM_H_
