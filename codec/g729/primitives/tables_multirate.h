// Constant tables of the 6.4 and 11.8 kbit/s modes of the multi-rate coder:
// the hybrid analysis window of the backward-adaptive LPC analysis, the
// impulse responses of the phase dispersion, the position and Gray-code
// tables of the two-pulse codebook and the pre-selection thresholds of the
// second gain codebook set. Read-only; shared by every thread.
#ifndef CODEC_G729_PRIMITIVES_TABLES_MULTIRATE_H_
#define CODEC_G729_PRIMITIVES_TABLES_MULTIRATE_H_

#include <cstdint>

namespace g729 {

// Hybrid window (Q15) over the 145-sample history of the backward-adaptive
// analysis: a geometric rise over positions 0..109, an arch over 110..144.
inline constexpr int32_t kG729HybridWindowLength = 145;
extern const int16_t G729HybridWindow[kG729HybridWindowLength];

// Decay of the recursive part of the windowed autocorrelation per call
// (0.5625^2 in Q15).
inline constexpr int16_t kG729HybridWindowDecay = 10368;

// Dispersion impulse responses (Q15) by mode: 0 strong, 1 medium, 2 none.
extern const int16_t G729DispersionResponse[3][40];

// Positions of the two pulses of the 11-bit codebook: pulse A on tracks 1
// and 3, pulse B on tracks 0, 1, 2 and 4.
extern const int16_t G729TwoPulseTrackA[16];
extern const int16_t G729TwoPulseTrackB[32];
// 5-bit Gray code.
extern const int16_t G729GrayCode32[32];

// Pre-selection thresholds of the second gain codebook set.
extern const int16_t G729GainThresholdsA2[2];
extern const int16_t G729GainThresholdsB2[2];

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_TABLES_MULTIRATE_H_
