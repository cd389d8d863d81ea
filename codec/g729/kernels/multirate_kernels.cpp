/*
 * Plain scalar arithmetic for correlating, scaling and rounding 16-bit signals, and for the pulse
 * searches built on those correlations. G729PulsePairCorrMatrix scales a copy of the impulse
 * response by its energy and hands it to G729SearchMatrixBuild, which fills the matrix from
 * running sums. The track functions hold almost no logic: they run shared templates on scalar
 * steps, so the sequence of a search is changed in the template and its arithmetic in the steps.
 * Sums that may wrap are kept in uint32_t, because signed overflow is undefined in C++. Nothing is
 * kept between calls.
 */
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/kernels/track_search_core.h"
#include "codec/g729/kernels/track_search_scalar_ops.h"
#include "codec/g729/kernels/track_sums.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/build_trace.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

constexpr int32_t kLen = 40;

// The left count of a negative shift, negated in 64 bits (-2^31 too) and
// held to 32, where every left shift gives 0.
int32_t LeftCount(int32_t shift) {
  const int64_t left = -static_cast<int64_t>(shift);
  return left > 32 ? 32 : static_cast<int32_t>(left);
}

}  // namespace

void G729SignSplitKernel(const int16_t* d, int16_t* signs, int16_t* magnitudes) {
  G729_NOTE_BUILD(SignSplit, kSlotGeneric);
  for (int32_t i = 0; i < kLen; ++i) {
    signs[i] = static_cast<int16_t>(d[i] < 0 ? -1 : 1);
    magnitudes[i] = d[i] < 0 ? Wrap16(-static_cast<int32_t>(d[i])) : d[i];
  }
}

void VecMulShift16(const int16_t* a, const int16_t* b, int16_t* dst, int32_t count, int32_t shift) {
  for (int32_t i = 0; i < count; ++i) {
    // The product is at most 2^30 and fits 32 bits; only the narrowing can lose bits: 300 * 300
    // with shift 0 is 90000, stored as 24464.
    dst[i] = Wrap16(ShrArith32(static_cast<int32_t>(a[i]) * b[i], shift));
  }
}

void G729LagCorrelation(const int16_t* x, int32_t n, int32_t* r, int32_t m) {
  for (int32_t k = 0; k < m; ++k) {
    // Saturation waits for the full 64-bit sum, so a partial sum beyond 32 bits that later terms
    // bring back still gives the exact result.
    int64_t sum = 0;
    for (int32_t j = 0; j < n; ++j) sum += static_cast<int32_t>(x[j]) * x[j - k];
    r[k] = Sat32(sum);
  }
}

void G729WindowedAutocorrelationKernel(const int16_t* x, int32_t count, int32_t* r, int32_t lags) {
  G729LagCorrelation(x, count, r, lags);
}

PrimitiveStatus G729BackwardCorrelation(const int16_t* h, const int16_t* x, int32_t len, int32_t* d,
                                        int32_t shift) {
  if (h == nullptr || x == nullptr || d == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) {
    uint32_t sum = 0;
    for (int32_t j = 0; j < len - i; ++j) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(x[i + j]) * h[j]);
    }
    const int32_t s = static_cast<int32_t>(sum);
    // The sum has already wrapped to 32 bits here, so a right shift cannot recover bits lost above
    // bit 31.
    d[i] = shift >= 0 ? ShrArith32(s, shift) : WrapShl32(s, LeftCount(shift));
  }
  return StatusOk;
}

void G729RoundShift32To16(const int32_t* src, int16_t* dst, int32_t len, int32_t shift) {
  for (int32_t i = 0; i < len; ++i) {
    int32_t t;
    if (shift > 0) {
      // From 32 up the rounding term is 0, which keeps the count of this shift in range. Halves
      // round upwards: with shift 1, 5 gives 3 and -5 gives -2.
      const int32_t rnd = shift >= 32 ? 0 : static_cast<int32_t>(uint32_t{1} << (shift - 1));
      t = ShrArith32(WrapAdd32(src[i], rnd), shift);
    } else {
      t = WrapShl32(src[i], LeftCount(shift));
    }
    dst[i] = Sat16(t);
  }
}

void G729SearchMatrixBuild(const int16_t* h, int32_t* rr) {
  // One running sum per distance: after the term n it is the correlation of
  // the positions 39 - n - dist and 39 - n; every product is formed once.
  for (int32_t dist = 0; dist < kLen; ++dist) {
    // The sum restarts for each distance and is stored after every term, so 820 products fill the
    // whole matrix. At distance 0 the first term, h[0]^2, is the energy of position 39 and lands
    // in rr[39]: a pulse on the last position keeps one sample of the response.
    uint32_t sum = 0;
    for (int32_t n = 0; n + dist < kLen; ++n) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(h[n]) * h[n + dist]);
      G729SearchMatrixStore(rr, dist, n, static_cast<int32_t>(sum));
    }
  }
}

int32_t G729PulsePairCorrMatrix(const int16_t* h, int32_t* rr) {
  alignas(16) int16_t hs[kLen];
  int32_t energy = 0;
  VecEnergy16(h, kLen, 0, &energy);
  // The order of these tests matters: the first two remove the energies for which the shift count
  // below would be useless or negative.
  if ((energy >> 15) == 0) {
    VecZero16(hs, kLen);
  } else if ((energy >> 15) > 32000) {
    VecShiftRight16(h, 1, hs, kLen);
  } else {
    // A shift by k multiplies the energy by 2^(2k), hence the halving. An energy of 2^20 has norm
    // 10, so k = 4 and the energy becomes 2^28. Taking 1 off first keeps the scaled energy below
    // 2^30. The limit of 32000 above keeps the energy under 2^30 too, so the norm is at least 1
    // and k is never negative.
    const int32_t k = (Norm32(energy) - 1) >> 1;
    VecShiftLeft16(h, k, hs, kLen);
  }
  G729SearchMatrixBuild(hs, rr);
  return 0;
}

void G729TrackCorrSums(const int32_t* words, int16_t* diag, int32_t* sums) {
  TrackCorrSumsWith(words, diag, sums,
                    [](const int32_t* a, const int32_t* b, int32_t n, uint32_t* out) {
                      for (int32_t i = 0; i < n; ++i) {
                        // The cast takes the sample from the low half and restores its sign: -1 is
                        // held as 65535 and reads back as -1.
                        out[i] = static_cast<uint32_t>(static_cast<int16_t>(a[i]) *
                                                       static_cast<int16_t>(b[i]));
                      }
                    });
}

void G729TrackCorrMatrix(const int16_t* hs, int16_t* diag, int16_t* cross) {
  G729TrackCorrMatrixWith<G729TrackSearchScalarOps>(hs, diag, cross);
}

void G729TrackCorrMatrixApplySigns(int16_t* cross, const int16_t* sign, const int16_t* signNeg) {
  track_search::ApplySigns(cross, sign, signNeg);
}

void G729TrackNormalize(const int16_t* h, const int16_t* sign, const int16_t* signNeg, int16_t* hs,
                        int16_t* hsNeg, int16_t* diag, int16_t* cross) {
  G729TrackNormalizeWith<G729TrackSearchScalarOps>(h, sign, signNeg, hs, hsNeg, diag, cross);
}

void G729StridedCorrelation(const int16_t* x, const int16_t* y, int32_t n, int32_t step, int16_t* out,
                            int32_t count, int32_t shift) {
  // The guard avoids a shift by -1 when shift is 0.
  const uint32_t rnd = shift >= 1 && shift <= 32 ? uint32_t{1} << (shift - 1) : 0;
  for (int32_t k = 0; k < count; ++k) {
    // The overlap shrinks by step per output: n = 40, step = 5, k = 2 leaves 30 products starting
    // at y[10]. Once k * step reaches n the sum is empty and the output is 0 for shifts up to 31.
    const int32_t len = n - k * step;
    uint32_t sum = 0;
    for (int32_t j = 0; j < len; ++j) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(x[j]) * y[k * step + j]);
    }
    out[k] = Wrap16(ShrArith32(static_cast<int32_t>(sum + rnd), shift));
  }
}

void G729BuildTrackCodevector(const int16_t* positions, const int16_t* sign, const int16_t* hr,
                              int16_t* code, int16_t* y, int16_t* words) {
  G729BuildTrackCodevectorWith<G729TrackSearchScalarOps>(positions, sign, hr, code, y, words);
}

void G729TrackPairStage(int32_t pulses, int16_t* d, const int16_t* res, const int16_t* h,
                        int16_t* best, int16_t* sign, int16_t* signNeg) {
  G729TrackPairSearchWith<G729TrackSearchScalarOps>(pulses, d, res, h, best, sign, signNeg);
}

// A caller that needs the original d afterwards has to keep a copy, since the search changes it.
void G729TrackPairSearch10(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code, int16_t* y,
                           int16_t* index) {
  G729TrackPairSearch10With<G729TrackSearchScalarOps>(d, res, h, code, y, index);
}

void G729TrackPairSearch12(int16_t* d, const int16_t* res, const int16_t* h, int16_t* code, int16_t* y,
                           int16_t* index) {
  G729TrackPairSearch12With<G729TrackSearchScalarOps>(d, res, h, code, y, index);
}

}  // namespace g729
