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

// Up-sampling filters of the long-term post-filter's 1/8-sample delay search,
// row phi - 1 for the phase phi/8 (phi = 1..7): 4 taps (the search) and 16
// taps (the final filter). Each table reads the same backwards.
extern const int16_t G729ShortInterpolationFilter[7][4];
extern const int16_t G729LongInterpolationFilter[7][16];

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_TABLES_PITCH_H_
