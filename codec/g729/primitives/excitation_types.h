// Records shared by the pitch, fixed-codebook and gain primitives of the
// G.729 coder (encoder and decoder sides).
//
// All of them are plain caller-owned data: a primitive reads and writes the
// record it is handed and keeps no pointer to it after returning.
#ifndef CODEC_G729_PRIMITIVES_EXCITATION_TYPES_H_
#define CODEC_G729_PRIMITIVES_EXCITATION_TYPES_H_

#include <cstdint>

namespace g729 {

// ---- Excitation buffer ---------------------------------------------------------
// The adaptive codebook: 154 samples of past excitation followed by the
// 40 samples of the current subframe. Primitives take a pointer to element 0.
inline constexpr int32_t kG729SubframeLength = 40;
inline constexpr int32_t kG729FrameLength = 80;
inline constexpr int32_t kG729ExcitationHistory = 154;
inline constexpr int32_t kG729ExcitationBufferLength = kG729ExcitationHistory + kG729SubframeLength;

// Integer lag T0 and its fraction in thirds of a sample (-1, 0, +1); the
// delay is T0 + frac/3.
struct G729PitchDelay {
  int16_t lag;
  int16_t frac;
};

// Smallest and largest pitch delays of the coder.
inline constexpr int32_t kG729PitchLagMin = 20;
inline constexpr int32_t kG729PitchLagMax = 143;

// ---- Gains ---------------------------------------------------------------------

// Past quantised fixed-codebook energies in dB (Q10), value[0] the newest.
// Encoders and decoders start with all four at kG729GainPredictorStart.
struct G729GainPredictorMemory {
  int16_t value[4];
};
inline constexpr int16_t kG729GainPredictorStart = -14336;  // -14 dB

// Normalised correlations of a pitch-gain computation: energy mantissa,
// 15 minus its normalisation count, cross-correlation mantissa, 15 minus its
// normalisation count.
struct G729GainCoefficients {
  int16_t yy;
  int16_t yyExp;
  int16_t xy;
  int16_t xyExp;
};

// ---- Fixed (algebraic) codebook --------------------------------------------------

// Pulse-pair correlations of the impulse response. Position p lies in track
// p mod 5 at index p div 5. Entries 0..39: the diagonal, entry 8t + i for
// position 5i + t. Then nine 8x8 row-major blocks of the track pairs
// (0,1) (0,2) (0,3) (0,4) (1,2) (1,3) (1,4) (2,3) (2,4), row = index in the
// lower track: block b starts at entry 40 + 64b.
inline constexpr int32_t kG729CorrelationMatrixSize = 616;
struct G729CorrelationMatrix {
  int32_t value[kG729CorrelationMatrixSize];
};

// Codebook words of the 4-pulse codebook: the sign word (bit 0 track-0 pulse
// positive, bit 1 track 1, bit 2 track 2, bit 3 the fourth pulse) and the
// 13-bit position word i0 + 8*i1 + 64*i2 + 512*i3 with
// i3 = 2*(p3 div 5) + (p3 mod 5 - 3) for the fourth pulse at p3.
struct G729CodebookIndices {
  int16_t signs;
  int16_t positions;
};

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_EXCITATION_TYPES_H_
