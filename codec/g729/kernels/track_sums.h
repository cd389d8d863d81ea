// The running sums of the 5-track search's matrix body, shared by the
// generic build and the processor builds, which differ only in how they form
// the exact products of the response words. Internal to the kernels.
#ifndef CODEC_G729_KERNELS_TRACK_SUMS_H_
#define CODEC_G729_KERNELS_TRACK_SUMS_H_

#include <cstdint>

namespace g729 {

// products(a, b, n, out): out[i] = low half of a[i] times low half of b[i]
// (each word holds a sample in its low half), i < n, as 32-bit values.
// diag[8t + m] = (0x8000 + sum of squares up to sample 39 - p) >> 16 and
// sums[64k + 8i + j] = 0x4000 + the correlation of positions k + 5i and
// ((k + 1) mod 5) + 5j, the running sums of each diagonal started at the pair
// nearest the end of the subframe; all sums wrap in 32 bits.
namespace {  // internal: each unit, generic or built for a processor level, has its own copy
template <typename Products>
inline void TrackCorrSumsWith(const int32_t* words, int16_t* diag, int32_t* sums,
                              Products products) {
  uint32_t p32[40];
  products(words, words, 40, p32);
  uint32_t sum = 0x8000;
  for (int32_t i = 0; i < 40; ++i) {
    sum += p32[i];
    const int32_t p = 39 - i;
    diag[8 * (p % 5) + p / 5] = static_cast<int16_t>(static_cast<int32_t>(sum) >> 16);
  }
  for (int32_t dist = 1; dist < 40; ++dist) {
    products(words, words + dist, 40 - dist, p32);
    uint32_t acc = 0x4000;
    for (int32_t n = 0; n + dist < 40; ++n) {
      acc += p32[n];
      const int32_t p = 39 - n - dist;
      const int32_t q = 39 - n;
      if ((p % 5 + 1) % 5 == q % 5) {
        sums[64 * (p % 5) + 8 * (p / 5) + q / 5] = static_cast<int32_t>(acc);
      } else if ((q % 5 + 1) % 5 == p % 5) {
        sums[64 * (q % 5) + 8 * (q / 5) + p / 5] = static_cast<int32_t>(acc);
      }
    }
  }
}
}  // namespace

}  // namespace g729

#endif  // CODEC_G729_KERNELS_TRACK_SUMS_H_
