// G.711 companding (ITU-T G.711): 16-bit linear PCM to and from 8-bit mu-law
// (PCMU) and A-law (PCMA). Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace webrtc::voe {

uint8_t LinearToUlaw(int16_t sample);
int16_t UlawToLinear(uint8_t code);
uint8_t LinearToAlaw(int16_t sample);
int16_t AlawToLinear(uint8_t code);

// count samples to count bytes and back.
void EncodeUlaw(const int16_t* samples, size_t count, uint8_t* out);
void DecodeUlaw(const uint8_t* codes, size_t count, int16_t* out);
void EncodeAlaw(const int16_t* samples, size_t count, uint8_t* out);
void DecodeAlaw(const uint8_t* codes, size_t count, int16_t* out);

}  // namespace webrtc::voe
