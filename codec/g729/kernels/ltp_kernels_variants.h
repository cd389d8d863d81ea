// Processor builds (SSE2 ... AVX) of the fractional-delay long-term
// post-filter, its entry and its kernels; one set per source file
// x86/ltp_<level>.cpp.
//
// Results against the generic kernels (ltp_kernels.h):
//  - G729InterpolateSignal##S: same checks and statuses; the same outputs
//    except where an output leaves 16 bits: the 4-tap paths of SSE2 (pairs)
//    and of SSE4.1/AVX (blocks of four) store it saturated, a last odd output
//    (or the count mod 4 last ones) wrapped as the generic build does.
//  - G729CrossCorrelationLags##S: every kernel, short or long, doubles the
//    sum with saturation as the generic build does (a sum of 2^30 gives
//    2^31 - 1, never -2^31).
// With the post-filter's scaled inputs none of these differences can arise,
// so G729LongTermPostFilter##S gives the generic result bit for bit.
#ifndef CODEC_G729_KERNELS_LTP_KERNELS_VARIANTS_H_
#define CODEC_G729_KERNELS_LTP_KERNELS_VARIANTS_H_

#include <cstdint>

#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_LTP_VARIANTS(S)                                                           \
  PrimitiveStatus G729LongTermPostFilter##S(int32_t gamma, int32_t t0, const int16_t* src,     \
                                            int16_t* dst, int16_t* voicing);                   \
  PrimitiveStatus G729InterpolateSignal##S(const int16_t* h, const int16_t* x, int32_t taps,   \
                                           int16_t* y, int32_t n);                             \
  void G729CrossCorrelationLags##S(const int16_t* x, const int16_t* y, int32_t len,            \
                                   int32_t* out, int32_t count);                               \
  /* Headroom shift of 192 samples (as G729SignalHeadroom). */                                 \
  void G729SignalHeadroom##S(const int16_t* x, int16_t* shift);                                \
  /* r[0..m] = saturated doubled c(k) of x against y at lags 0..m. */                          \
  void G729CrossCorrLagsLong##S(const int16_t* y, const int16_t* x, int32_t* r, int32_t m,     \
                                int32_t len);                                                  \
  /* r[0..K-1] = c(k) doubled, saturated (r[0] written even for K < 1).  */                    \
  void G729CrossCorrLags##S(const int16_t* x, const int16_t* y, int32_t* r, int32_t len,       \
                            int32_t count);                                                    \
  /* 4-tap (T = 4) or 16-tap (any other T) filter: 4-tap outputs saturated in pairs,     */    \
  /* a last odd one and every 16-tap output wrapped.                                      */    \
  void G729InterpolateSignal4or16Mmx##S(const int16_t* h, const int16_t* y, int32_t taps,      \
                                        int16_t* out, int32_t count)

// Members of the SSSE3, SSE4.1 and AVX builds only.
#define G729_DECLARE_LTP_VARIANTS_SSSE3_UP(S)                                                  \
  /* Best of x against y, y - 1, y - 2 over 40 samples (ties to the first): its index; */      \
  /* *best = the doubled maximum, saturated.                                           */      \
  int32_t G729LagMaxCorrelation3##S(const int16_t* x, const int16_t* y, int32_t* best);        \
  void G729CrossCorrLags40x2##S(const int16_t* x, const int16_t* y, int32_t* r);               \
  void G729CrossCorrLags60x7##S(const int16_t* x, const int16_t* y, int32_t* r);               \
  void G729CrossCorrLags120x125##S(const int16_t* x, const int16_t* y, int32_t* r);            \
  /* 16 taps, 40 outputs, wrapped. */                                                          \
  void G729InterpolateSignal16x40##S(const int16_t* h, const int16_t* y, int16_t* out);        \
  /* Any taps 1..512, wrapped; scratch: 1024 bytes, 16-byte aligned. */                        \
  void G729InterpolateSignalLoop##S(const int16_t* h, const int16_t* y, int32_t taps,          \
                                    int16_t* out, int32_t count, void* scratch)

// 4-tap kernel of blocks of four (SSE4.1 and AVX): the first 4 floor(count/4)
// outputs saturated, the rest wrapped; with count < 4 the pair path.
#define G729_DECLARE_LTP_VARIANTS_SSE41_UP(S)                                                  \
  void G729InterpolateSignal4##S(const int16_t* h, const int16_t* y, int32_t taps,             \
                                 int16_t* out, int32_t count, void* scratch)

// Two-size kernel on 128-bit registers (SSE2, SSE3, SSSE3): as the Mmx one.
#define G729_DECLARE_LTP_VARIANTS_SSE2_TO_SSSE3(S)                                             \
  void G729InterpolateSignal4or16##S(const int16_t* h, const int16_t* y, int32_t taps,         \
                                     int16_t* out, int32_t count)

G729_DECLARE_LTP_VARIANTS(_SSE2);
G729_DECLARE_LTP_VARIANTS(_SSE3);
G729_DECLARE_LTP_VARIANTS(_SSSE3);
G729_DECLARE_LTP_VARIANTS(_SSE41);
G729_DECLARE_LTP_VARIANTS(_AVX);
G729_DECLARE_LTP_VARIANTS_SSSE3_UP(_SSSE3);
G729_DECLARE_LTP_VARIANTS_SSSE3_UP(_SSE41);
G729_DECLARE_LTP_VARIANTS_SSSE3_UP(_AVX);
G729_DECLARE_LTP_VARIANTS_SSE41_UP(_SSE41);
G729_DECLARE_LTP_VARIANTS_SSE41_UP(_AVX);
G729_DECLARE_LTP_VARIANTS_SSE2_TO_SSSE3(_SSE2);
G729_DECLARE_LTP_VARIANTS_SSE2_TO_SSSE3(_SSE3);
G729_DECLARE_LTP_VARIANTS_SSE2_TO_SSSE3(_SSSE3);

#undef G729_DECLARE_LTP_VARIANTS
#undef G729_DECLARE_LTP_VARIANTS_SSSE3_UP
#undef G729_DECLARE_LTP_VARIANTS_SSE41_UP
#undef G729_DECLARE_LTP_VARIANTS_SSE2_TO_SSSE3

}  // namespace g729

#endif  // CODEC_G729_KERNELS_LTP_KERNELS_VARIANTS_H_
