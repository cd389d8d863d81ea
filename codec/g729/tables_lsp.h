// Constant tables of the line-spectral-pair analysis, quantisation and
// conversion (the values of ITU-T G.729, Annex A and Annex B).
//
// Read-only data shared by the LPC/LSP primitives and kernels; safe to read
// from any thread.
#ifndef CODEC_G729_TABLES_LSP_H_
#define CODEC_G729_TABLES_LSP_H_

#include <cstdint>

namespace g729 {

inline constexpr int kLpcOrder = 10;          // order of the G.729 LPC filter
inline constexpr int kLspCodebook1Size = 128;  // first-stage LSF codebook rows
inline constexpr int kLspCodebook2Size = 32;   // second-stage LSF codebook rows
inline constexpr int kLspPredictorSets = 2;    // MA predictor sets (one index bit)
inline constexpr int kLspMaOrder = 4;          // MA predictor memory rows
inline constexpr int kSidCodebook1Size = 32;   // reduced first stage of the SID quantiser
inline constexpr int kSidCodebook2Size = 16;   // reduced second stage of the SID quantiser

// First-stage LSF codebook, Q13 radians (lspcb1).
extern const int16_t G729LspCodebook1[kLspCodebook1Size][kLpcOrder];
// Second-stage LSF codebook, Q13; elements 0..4 serve the lower half, 5..9
// the upper half (lspcb2).
extern const int16_t G729LspCodebook2[kLspCodebook2Size][kLpcOrder];
// MA predictor coefficients, Q15: [set][row k weighs memory row k][element] (fg).
extern const int16_t G729LspMaPredictor[kLspPredictorSets][kLspMaOrder][kLpcOrder];
// Weight of the current residual, Q15 (fg_sum).
extern const int16_t G729LspMaPredictorSum[kLspPredictorSets][kLpcOrder];
// Element-wise inverse of the weight above, Q12 (fg_sum_inv).
extern const int16_t G729LspMaPredictorSumInverse[kLspPredictorSets][kLpcOrder];

// Comfort-noise (SID) quantiser: predictor set 0 equals set 0 of the speech
// predictor; set 1 is 0.6 * speech set 0 + 0.4 * speech set 1 (noise_fg).
extern const int16_t G729SidMaPredictor[kLspPredictorSets][kLspMaOrder][kLpcOrder];
extern const int16_t G729SidMaPredictorSum[kLspPredictorSets][kLpcOrder];         // Q15
extern const int16_t G729SidMaPredictorSumInverse[kLspPredictorSets][kLpcOrder];  // Q12
// Rows of G729LspCodebook1 that the SID quantiser may use (PtrTab_1).
extern const int16_t G729SidCodebook1Map[kSidCodebook1Size];
// Rows of G729LspCodebook2: list 0 for elements 0..4, list 1 for 5..9 (PtrTab_2).
extern const int16_t G729SidCodebook2Map[2][kSidCodebook2Size];
// Weight of the first-stage distance per predictor set, Q15 (Mp).
extern const int16_t G729SidPredictorWeight[kLspPredictorSets];

// Start value of every row of a G729LsfPredictorMemory and of the decoder's
// last LSF vector: multiples of pi/11 in Q13.
extern const int16_t G729LsfStartVector[kLpcOrder];

// Root-search grids: 32768*cos(pi*k/N) truncated toward zero, k = 0..N, with
// the ends held at +-32760, followed by padding copies of -32760 that the
// search may read past the last point.
inline constexpr int kLspGrid60Points = 61;
inline constexpr int kLspGrid60Padding = 4;
inline constexpr int kLspGrid50Points = 51;
inline constexpr int kLspGrid50Padding = 2;
extern const int16_t G729LspGrid60[kLspGrid60Points + kLspGrid60Padding];
extern const int16_t G729LspGrid50[kLspGrid50Points + kLspGrid50Padding];

// Cosine table: 32768*cos(pi*k/64) rounded, k = 0..63, entry 0 held at 32767.
inline constexpr int kCosineTableSize = 64;
extern const int16_t G729CosineTable[kCosineTableSize];
// Slope of the inverse cosine over each cosine-table segment (one segment
// spans 256 units of normalised frequency with a shift of 12, or 512 with 11).
extern const int16_t G729AcosSlopeTable[kCosineTableSize];
// Slope of the cosine over each segment, for offsets 0..255 and a shift of 12.
extern const int16_t G729CosineSlopeTable[kCosineTableSize];

}  // namespace g729

#endif  // CODEC_G729_TABLES_LSP_H_
