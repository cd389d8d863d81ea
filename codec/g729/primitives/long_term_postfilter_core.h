// The long-term post-filter of the full-complexity decoders written once
// over the kernels of one processor level: each build (generic, SSE2 ...
// AVX) passes its own kernels and gets the same checks, statuses and
// results.
#ifndef CODEC_G729_PRIMITIVES_LONG_TERM_POSTFILTER_CORE_H_
#define CODEC_G729_PRIMITIVES_LONG_TERM_POSTFILTER_CORE_H_

#include <cstdint>

#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/ltp_kernels.h"
#include "codec/g729/status.h"

namespace g729 {

struct LongTermPostFilterKernels {
  // Headroom shift of the 192-sample block at src - 152.
  int16_t (*headroom)(const int16_t* x);
  // Best of the integer delays t0-1..t0+1 of the scaled subframe p: *corr =
  // the doubled correlation, *lag = the smallest delay reaching it.
  void (*integerDelay)(const int16_t* p, int32_t t0, int32_t* corr, int32_t* lag);
  InterpolateSignalFn interpolate;
  CrossCorrelationLagsFn crossCorrelation;
  VecEnergy16Fn energy;
  VecDot16Fn dot;
};

PrimitiveStatus G729LongTermPostFilterWith(const LongTermPostFilterKernels& k, int32_t gamma,
                                           int32_t t0, const int16_t* src, int16_t* dst,
                                           int16_t* voicing);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_LONG_TERM_POSTFILTER_CORE_H_
