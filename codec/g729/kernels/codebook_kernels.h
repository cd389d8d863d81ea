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
// (wrapping), n = min(Norm32(max |y|), 16); *scale becomes *scale - n + 16.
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

// Full-complexity search on a matrix already shifted right by 15 (cross
// blocks weighted by the signs in place). *budget is the encoder's word of
// fourth-pulse passes; firstSubframe selects the start value of 30 + 75.
void G729FixedCodebookSearchKernel(const int16_t* d, int32_t* rr, int16_t* code,
                                   int16_t* budget, bool firstSubframe,
                                   G729CodebookIndices* indices);

}  // namespace g729

#endif  // CODEC_G729_KERNELS_CODEBOOK_KERNELS_H_
