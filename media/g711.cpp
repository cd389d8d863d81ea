/*
 * Converts 16-bit samples to logarithmic 8-bit codes and back. The buffer functions at the end
 * loop over the single-sample ones, keep nothing between calls and need room for count elements in
 * out.
 */
#include "media/g711.h"

namespace webrtc::voe {

namespace {
constexpr int kUlawBias = 0x84;
// Clip plus bias is 32767, so the biased magnitude fits the 15 bits that the exponent search
// covers.
constexpr int kUlawClip = 32635;
}  // namespace

uint8_t LinearToUlaw(int16_t sample) {
  int value = sample;
  int sign = 0;
  if (value < 0) {
    value = -value;
    sign = 0x80;
  }
  if (value > kUlawClip) value = kUlawClip;
  value += kUlawBias;
  int exponent = 7;
  // Sample 1000 is 1132 with the bias; its top bit, 1024, gives exponent 3, then mantissa 1 and
  // code 0xCE, which decodes to 988.
  for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) exponent--;
  int mantissa = (value >> (exponent + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

int16_t UlawToLinear(uint8_t code) {
  int u = ~code & 0xFF;
  int t = ((u & 0x0F) << 3) + kUlawBias;
  t <<= (u & 0x70) >> 4;
  return static_cast<int16_t>((u & 0x80) ? (kUlawBias - t) : (t - kUlawBias));
}

uint8_t LinearToAlaw(int16_t sample) {
  int value = sample;
  int mask;
  if (value >= 0) {
    mask = 0xD5;
  } else {
    mask = 0x55;
    // Maps -1 to 0 and -32768 to 32767.
    value = -value - 1;
  }
  value >>= 3;  // 13-bit magnitude
  if (value > 0xFFF) value = 0xFFF;
  int code;
  if (value < 32) {
    code = value >> 1;
  } else {
    int segment = 1;
    // Sample 1000 is 125 here, giving segment 2, low bits 15 and code 0xFA.
    for (int v = value >> 5; v > 1; v >>= 1) segment++;
    code = (segment << 4) | ((value >> segment) & 0x0F);
  }
  return static_cast<uint8_t>(code ^ mask);
}

int16_t AlawToLinear(uint8_t code) {
  int a = code ^ 0x55;
  int t = (a & 0x0F) << 4;
  int segment = (a & 0x70) >> 4;
  if (segment == 0) {
    t += 8;
  } else {
    // Restores the leading bit (0x100) and adds half a step (8), so 0xFA decodes to 1008.
    t += 0x108;
    t <<= segment - 1;
  }
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}

void EncodeUlaw(const int16_t* samples, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; i++) out[i] = LinearToUlaw(samples[i]);
}
void DecodeUlaw(const uint8_t* codes, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; i++) out[i] = UlawToLinear(codes[i]);
}
void EncodeAlaw(const int16_t* samples, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; i++) out[i] = LinearToAlaw(samples[i]);
}
void DecodeAlaw(const uint8_t* codes, size_t count, int16_t* out) {
  for (size_t i = 0; i < count; i++) out[i] = AlawToLinear(codes[i]);
}

}  // namespace webrtc::voe
