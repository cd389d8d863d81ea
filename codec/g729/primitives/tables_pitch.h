// Fractional-pitch interpolation filters of the G.729 coder (Q15,
// Hamming-windowed sinc, taps at one-third-sample spacing).
#ifndef CODEC_G729_PRIMITIVES_TABLES_PITCH_H_
#define CODEC_G729_PRIMITIVES_TABLES_PITCH_H_

#include <cstdint>

namespace g729 {

// 13 taps: interpolation of the normalised correlation in the closed-loop
// pitch search (4 neighbours on each side).
extern const int16_t G729InterpolationFilterCorrelation[13];
// 31 taps: interpolation of the past excitation into the adaptive-codebook
// vector (10 neighbours on each side). Taps 10, 20 and 30 are 0.
extern const int16_t G729InterpolationFilterExcitation[31];

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_TABLES_PITCH_H_
