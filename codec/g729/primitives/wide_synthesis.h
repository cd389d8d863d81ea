// The decoder's synthesis filter 1/A(z) with coefficients held to 24
// fractional bits. Tonal signals put the poles of A(z) close to the unit
// circle, where the 12-bit coefficients of the shared filters move the
// resonances enough to change the decoded waveform audibly from another
// decoder's; the wide coefficients keep the resonances where the LSPs put
// them. The generic body below is the reference; each processor slot has a
// vector body of its own (x86/wide_synthesis_*.cpp) with the same outputs.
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

// An output of the filter clamped to 16 bits; a clamp sets *clamped.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
inline int64_t G729ClampWideOutput(int64_t v, bool* clamped) {
  if (v > 32767) {
    *clamped = true;
    return 32767;
  }
  if (v < -32768) {
    *clamped = true;
    return -32768;
  }
  return v;
}
}  // namespace

using G729SynthesisFilterWideBody = bool (*)(const int64_t* a, const int16_t* x, int16_t* y,
                                             const int16_t* memory);

// The bodies of the filter in slot order (generic, SSE2 ... AVX, as the
// dispatch tables): the same outputs and result from every one.
extern const G729SynthesisFilterWideBody kG729SynthesisFilterWideSlots[6];

// The filter in the processor slot the codec runs in (CpuDispatchIndex).
bool G729SynthesisFilterWideInSlot(const int64_t* a, const int16_t* x, int16_t* y,
                                   const int16_t* memory);

// Coefficients whose magnitudes stay below this (every A(z) made from LSPs:
// no coefficient passes 252 in Q24) let the vector bodies form their sums of
// products in double precision exactly; others take the generic body.
inline constexpr int64_t kG729WideVectorLimit = int64_t{1} << 33;

#define G729_DECLARE_WIDE_SYNTHESIS_VARIANT(S)                                            \
  bool G729SynthesisFilterWide##S(const int64_t* a, const int16_t* x, int16_t* y, \
                                  const int16_t* memory)
G729_DECLARE_WIDE_SYNTHESIS_VARIANT(_SSE2);
G729_DECLARE_WIDE_SYNTHESIS_VARIANT(_SSE3);
G729_DECLARE_WIDE_SYNTHESIS_VARIANT(_SSSE3);
G729_DECLARE_WIDE_SYNTHESIS_VARIANT(_SSE41);
G729_DECLARE_WIDE_SYNTHESIS_VARIANT(_AVX);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_WIDE_SYNTHESIS_H_
