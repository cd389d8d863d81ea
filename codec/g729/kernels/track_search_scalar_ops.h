// The scalar steps of the five-track search (track_search_core.h): the
// generic build's, and the base of the test's reference for the processor
// builds. Included by generic translation units only (the processor builds
// have their own steps), so these inline functions are never compiled with
// a processor level's instructions.
#ifndef CODEC_G729_KERNELS_TRACK_SEARCH_SCALAR_OPS_H_
#define CODEC_G729_KERNELS_TRACK_SEARCH_SCALAR_OPS_H_

#include <cstdint>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/energy_dot.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/comfort_noise.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

// The generic build's steps: the magnitude and energy sums of a pair wrap or
// saturate as the generic search does (see track_search_core.h).
struct G729TrackSearchScalarOps {
  static void Energy(const int16_t* x, int32_t n, int32_t* e) { VecEnergy16(x, n, 0, e); }
  static void InvSqrt(int32_t* v, int32_t n) { G729InvSqrt32(v, n); }
  static void Zero(int16_t* x, int32_t n) { VecZero16(x, n); }
  static void AddInPlace(const int16_t* src, int16_t* dst, int32_t n) { VecAdd16InPlace(src, dst, n); }
  static void SubInPlace(const int16_t* src, int16_t* dst, int32_t n) { VecSub16InPlace(src, dst, n); }
  static void ShiftLeft(const int16_t* src, int32_t shift, int16_t* dst, int32_t n) {
    VecShiftLeft16(src, shift, dst, n);
  }
  static void ShiftRight(const int16_t* src, int32_t shift, int16_t* dst, int32_t n) {
    VecShiftRight16(src, shift, dst, n);
  }
  static void CorrSums(const int32_t* words, int16_t* diag, int32_t* sums) {
    G729TrackCorrSums(words, diag, sums);
  }
  static void Convert(const int32_t* src, int16_t* dst, int32_t n, int32_t shift) {
    VecConvert32To16Sat(src, dst, n, shift);
  }
  static void Normalize(const int16_t* h, const int16_t* sign, const int16_t* signNeg, int16_t* hs,
                        int16_t* hsNeg, int16_t* diag, int16_t* cross) {
    G729TrackNormalize(h, sign, signNeg, hs, hsNeg, diag, cross);
  }
  static void ApplySigns(int16_t* cross, const int16_t* sign, const int16_t* signNeg) {
    G729TrackCorrMatrixApplySigns(cross, sign, signNeg);
  }
  static void Strided(const int16_t* x, const int16_t* y, int32_t n, int16_t* out) {
    G729StridedCorrelation(x, y, n, 5, out, 8, 15);
  }
  static void BuildCodevector(const int16_t* positions, const int16_t* sign, const int16_t* hr,
                              int16_t* code, int16_t* y, int16_t* words) {
    G729BuildTrackCodevector(positions, sign, hr, code, y, words);
  }
  static bool Improves(int32_t sq, int32_t alp, int32_t sqBest, int32_t alpBest) {
    return WrapSub32(WrapMul32(alpBest, sq), WrapMul32(sqBest, alp)) > 0;
  }
  static void PairScores(int16_t ps1, int16_t alp1, const int16_t* dy, const int16_t* ycor,
                         const int16_t* crossRow, int32_t* sq, int32_t* alp2) {
    for (int32_t j = 0; j < 8; ++j) {
      const int16_t ps2 = AddSat16(ps1, dy[j]);
      alp2[j] = AddSat16(alp1, WrapAdd16(ycor[j], crossRow[j]));
      sq[j] = Wrap16((static_cast<int32_t>(ps2) * ps2) >> 15);
    }
  }
};

}  // namespace g729

#endif  // CODEC_G729_KERNELS_TRACK_SEARCH_SCALAR_OPS_H_
