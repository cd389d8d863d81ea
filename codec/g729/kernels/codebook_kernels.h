// Kernels of the G.729 4-pulse algebraic codebook: the backward-filtered
// target, the pulse-pair correlation matrix, the sign folding of the matrix
// and the two depth-first searches (full and reduced complexity).
//
// Kernels check nothing: the primitives in primitives/codebook_correlation.h
// and primitives/fixed_codebook_search.h have checked their arguments. All
// are re-entrant and keep no state; the matrix and budget belong to the
// calling encoder.
#ifndef CODEC_G729_KERNELS_CODEBOOK_KERNELS_H_
#define CODEC_G729_KERNELS_CODEBOOK_KERNELS_H_

#include <cstdint>

#include "codec/g729/primitives/excitation_types.h"

namespace g729 {

// d[i] = low 16 bits of y[i] >> (*scale + 16 - n), y[i] = 2*sum_j x[i+j]*h[j]
// (the sum wrapping, the doubling saturating: a sum of 2^30 gives 2^31 - 1),
// n = min(Norm32(max |y|), 16) with |-2^31| taken as 2^31 - 1; *scale becomes
// *scale - n + 16.
// The primitive passes *scale = 2, which keeps |d| below 8192.
void G729CorrelateTargetKernel(const int16_t* h, const int16_t* x, int16_t* d, int32_t len,
                               int32_t* scale);

// Fills all 616 entries of rr from the 40-sample scaled response h (wrapping
// 32-bit running sums along each diagonal).
void G729CodebookCorrMatrixKernel(const int16_t* h, int32_t* rr);

// Sign folding of the nine cross blocks (rrCross = matrix entry 40 on):
// every entry e of row position a and column position b becomes
// (e * s) >> 15 (low 32 bits of the product) with s taken from `sign` when
// the row position is positive and from `signInv` otherwise, at the column
// position. Sign vectors are in track order (entry 8t + k for 5k + t) and
// hold 32767 or -32768.
void G729SignCorrectRr(const int32_t* sign, const int32_t* signInv, int32_t* rrCross);

// Reduced-complexity search on a matrix already shifted right by 15 (the
// cross blocks are sign-folded in place). Writes the 40-sample code vector
// (four pulses of 8191 or -8192) and the codebook words.
void G729FixedCodebookSearchReducedKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                          G729CodebookIndices* indices);

// The same search on the matrix as built (not yet shifted): every entry is
// first shifted right by 15 in place (arithmetic), then as above.
void G729FixedCodebookSearchReducedRawKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                             G729CodebookIndices* indices);

// The reduced search's result from its chosen pulses: p0..p2 on tracks 0..2,
// p3 on track t3 (3 or 4), each with its sign from sign[] (entry 8t + k);
// writes the code vector and the codebook words.
void G729ReducedSearchWriteCode(const int32_t* sign, int32_t p0, int32_t p1, int32_t p2, int32_t p3,
                                int32_t t3, int16_t* code, G729CodebookIndices* indices);

// The reduced search with the given sign folding (a build of G729SignCorrectRr)
// and block scan (a build of G729ReducedBlockScan); the processor variants
// pass the builds of their level.
using G729ReducedBlockScanFn = bool (*)(const int32_t* s1, const uint32_t* e1, const int32_t* cross,
                                        const int32_t* ev, const int32_t* inner, int32_t* bestCorr,
                                        int32_t* bestEnergy, int32_t* outer, int32_t* innerIndex);
void G729FixedCodebookSearchReducedKernelWith(const int16_t* d, int32_t* rr, int16_t* code,
                                              G729CodebookIndices* indices,
                                              void (*signCorrect)(const int32_t*, const int32_t*,
                                                                  int32_t*),
                                              G729ReducedBlockScanFn scan);

// One block stage of the reduced search: the 64 pulse pairs (outer c, inner
// d), c-major, against the running best (*bestCorr, *bestEnergy). For outer
// index c, s1[c] is the 16-bit sum of the three pulses so far and e1[c] their
// energy term (low 32 bits); cross[8c + d] is the outer/inner cross entry,
// ev[d] the inner pulse's energy term and inner[d] its correlation
// magnitude. A pair is taken when ReducedBlockBetter says so against the best
// as it stands; returns true when any pair was taken (the last one taken is
// in *outer, *innerIndex).
bool G729ReducedBlockScan(const int32_t* s1, const uint32_t* e1, const int32_t* cross,
                          const int32_t* ev, const int32_t* inner, int32_t* bestCorr,
                          int32_t* bestEnergy, int32_t* outer, int32_t* innerIndex);

// Candidate arithmetic of the block stage, shared by every build (internal
// linkage: each translation unit keeps its own copy).
namespace {
// Energy of a candidate: (e1 + 2 cross + ev + 8) >> 4, the sum wrapping in
// 32 bits, saturated to 16 bits (an energy above 32767 kept in its low 16
// bits would read as negative and win against every candidate).
inline int32_t ReducedBlockEnergy(uint32_t e1, int32_t cross, int32_t ev) {
  const uint32_t sum = e1 + 2 * static_cast<uint32_t>(cross) + static_cast<uint32_t>(ev) + 8;
  const int32_t shifted = static_cast<int32_t>(sum) >> 4;
  return shifted > 32767 ? 32767 : (shifted < -32768 ? -32768 : shifted);
}
// Square of the four-pulse sum s1 + inner, the sum saturated to 16 bits and
// the square (>> 15) to 32767: the largest sum keeps the largest square.
inline int32_t ReducedBlockSquare(int32_t s1, int32_t inner) {
  int32_t s = s1 + inner;
  s = s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
  const int32_t sq = (s * s) >> 15;
  return sq > 32767 ? 32767 : sq;
}
// Candidate (sq, en) replaces the best (sqB, enB) when enB*sq > sqB*en.
inline bool ReducedBlockBetter(int32_t sq, int32_t en, int32_t sqB, int32_t enB) {
  return static_cast<int64_t>(enB) * sq > static_cast<int64_t>(sqB) * en;
}
}  // namespace

// Full-complexity search on a matrix already shifted right by 15 (cross
// blocks weighted by the signs in place). *budget is the encoder's word of
// fourth-pulse passes; firstSubframe selects the start value of 30 + 75.
void G729FixedCodebookSearchKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                   int16_t* budget, bool firstSubframe,
                                   G729CodebookIndices* indices);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_CODEBOOK_KERNELS_H_
