// The decoder's synthesis filter 1/A(z) with coefficients held to 24
// fractional bits. Tonal signals put the poles of A(z) close to the unit
// circle, where the 12-bit coefficients of the shared filters move the
// resonances enough to change the decoded waveform audibly from another
// decoder's; the wide coefficients keep the resonances where the LSPs put
// them. Plain scalar code, the same in every processor slot.
#ifndef CODEC_G729_PRIMITIVES_WIDE_SYNTHESIS_H_
#define CODEC_G729_PRIMITIVES_WIDE_SYNTHESIS_H_

#include <cstdint>

namespace g729 {

// A(z) of order 10 from ten LSPs (Q15, decreasing cosines) in Q24: a[0] is
// 2^24. The products of the two LSP polynomials are formed in 64 bits with
// each step rounded to Q24, so nothing is lost to 32-bit limits.
void G729LspToLpcWide(const int16_t* lsp, int64_t* a);

// 40 samples of y[n] = x[n] - sum a[k] y[n-k] (a in Q24), each output
// rounded to the nearest integer and clamped to 16 bits (the clamped value
// feeds back). `memory` holds the ten outputs before the block, oldest first.
// x and y may be the same array. Returns true when any output was clamped.
bool G729SynthesisFilterWide(const int64_t* a, const int16_t* x, int16_t* y,
                             const int16_t* memory);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_WIDE_SYNTHESIS_H_
