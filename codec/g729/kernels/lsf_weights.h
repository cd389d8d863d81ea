// Weights of the LSF quantisers' searches before their scaling: from each
// frequency's gap to its neighbours (Q13), 1.0 where the gap is wide and
// 10*x^2 + 1 below it (Q11), the fifth and sixth weighted 1.2 more. Internal
// linkage: the processor builds include this too, each keeping its own copy.
#ifndef CODEC_G729_KERNELS_LSF_WEIGHTS_H_
#define CODEC_G729_KERNELS_LSF_WEIGHTS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/primitives/lpc_lsp.h"

namespace g729 {
namespace {

inline void LsfGapWeights(const int16_t* lsf, int16_t* w) {
  int16_t gap[kLpcOrder];
  gap[0] = WrapSub16(lsf[1], 9221);  // 1 + 0.04*pi in Q13
  for (int32_t i = 1; i < kLpcOrder - 1; ++i) {
    gap[i] = Wrap16(static_cast<int32_t>(lsf[i + 1]) - lsf[i - 1] - 8192);
  }
  gap[9] = WrapSub16(15485, lsf[8]);  // 0.92*pi - 1 in Q13
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    if (gap[i] > 0) {
      w[i] = 2048;
    } else {
      const int32_t t = Wrap16((static_cast<int32_t>(gap[i]) * gap[i]) >> 13);
      w[i] = Wrap16(((5 * t) >> 1) + 2048);  // 10*x^2 + 1 in Q11
    }
  }
  w[4] = Wrap16((static_cast<int32_t>(w[4]) * 19661) >> 14);  // x1.2
  w[5] = Wrap16((static_cast<int32_t>(w[5]) * 19661) >> 14);
}

}  // namespace
}  // namespace g729

#endif  // CODEC_G729_KERNELS_LSF_WEIGHTS_H_
