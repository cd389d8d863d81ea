// Shared by the voice-engine layer's files (channels and base, settings,
// audio and network threads): limits and small sample helpers. Internal to
// media/.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace webrtc::voe::internal {

constexpr int kMaxChannels = 32;
constexpr int kFrameMs = 10;
constexpr uint64_t kFirstRtcpMs = 250;
constexpr uint64_t kRtcpIntervalMs = 5000;
constexpr int kMaxFrameSamples = 480;  // 10 ms at 48 kHz
constexpr size_t kMaxQueuedEvents = 64;

inline int16_t Saturate(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

inline void ScaleSamples(int16_t* samples, int count, float gain) {
  if (gain == 1.0f) return;
  for (int i = 0; i < count; i++) {
    samples[i] = Saturate(static_cast<int32_t>(std::lround(samples[i] * gain)));
  }
}

inline uint32_t RandomWord() {
  // Seeded from the clock and a per-process counter; RTP only needs values a
  // peer cannot confuse between streams, not secrecy.
  static std::atomic<uint32_t> counter{0x9E3779B9u};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint32_t x = static_cast<uint32_t>(now.QuadPart) ^ (counter.fetch_add(0x6D2B79F5u) * 2654435761u) ^
               GetCurrentThreadId();
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// The DTMF frequency pairs of events 0-15 (0-9, *, #, A-D).
inline void DtmfFrequencies(int event, int* low, int* high) {
  static const int kLow[4] = {697, 770, 852, 941};
  static const int kHigh[4] = {1209, 1336, 1477, 1633};
  // Keypad row and column of each event.
  static const int kRow[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
  static const int kCol[16] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 2, 3, 3, 3, 3};
  *low = kLow[kRow[event]];
  *high = kHigh[kCol[event]];
}

// Adds the tone pair of a DTMF event to count samples at rate.
inline void AddDtmfTone(int event, double amplitude, int rate, int16_t* samples, int count, double* phase1,
                 double* phase2) {
  constexpr double kTwoPi = 6.28318530717958647692;
  int low = 0, high = 0;
  DtmfFrequencies(event, &low, &high);
  for (int i = 0; i < count; i++) {
    double v = samples[i] + amplitude * (std::sin(*phase1) + std::sin(*phase2));
    samples[i] = Saturate(static_cast<int32_t>(std::lround(v)));
    *phase1 = std::fmod(*phase1 + kTwoPi * low / rate, kTwoPi);
    *phase2 = std::fmod(*phase2 + kTwoPi * high / rate, kTwoPi);
  }
}

// The peak of one tone at -attenuation dBm0 (0 dBm0 is a sine of about 22700
// peak in 16-bit audio).
inline double DtmfAmplitude(int attenuationDb) { return 22700.0 * std::pow(10.0, -attenuationDb / 20.0); }

inline bool ParseAddress(const char* text, uint32_t* address) {
  if (!text || !*text) return false;
  in_addr a{};
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  *address = a.s_addr;
  return true;
}

}  // namespace webrtc::voe::internal
