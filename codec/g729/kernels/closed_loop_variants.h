// Processor builds (SSE2 ... AVX) of the normalised correlation of the
// closed-loop pitch search, one per source file x86/closed_loop_<level>.cpp.
// Each gives exactly G729NormalizedCorrelation's statuses and values
// (pitch_kernels.h): the filtered excitation of the first lag comes from the
// level's convolution, its energy, inverse square root and correlation with
// the target from the level's builds, and each further lag updates the 40
// samples eight at a time with the generic saturating terms and sums. The
// closed-loop searches of a slot call its slot's build
// (kNormalizedCorrelationBuilds) and its slot's lag selections (the one
// source in lag_select_core.h over the slot's interpolation). Pure
// functions; any thread.
#ifndef CODEC_G729_KERNELS_CLOSED_LOOP_VARIANTS_H_
#define CODEC_G729_KERNELS_CLOSED_LOOP_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/pitch_kernels.h"
#include "codec/g729/status.h"

namespace g729 {

#define G729_DECLARE_CLOSED_LOOP_VARIANTS(S)                                                    \
  PrimitiveStatus G729NormalizedCorrelation##S(const int16_t* exc, const int16_t* x,            \
                                               const int16_t* h, int32_t tLo, int32_t tHi,      \
                                               int16_t* corr, int32_t length)

#define G729_DECLARE_LAG_SELECT_VARIANTS(S)                                                     \
  void G729ClosedLoopLagSelect##S(const int16_t* corr, int32_t flag, int32_t tMin, int32_t tMax, \
                                  int32_t* frac, int32_t* lag);                                  \
  void G729RestrictedLagSelect##S(const int16_t* corr, int32_t tMin, int32_t tMax,               \
                                  int32_t* frac, int32_t* lag)

G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSE2);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSE3);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSSE3);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_SSE41);
G729_DECLARE_CLOSED_LOOP_VARIANTS(_AVX);
G729_DECLARE_LAG_SELECT_VARIANTS(_SSE2);
G729_DECLARE_LAG_SELECT_VARIANTS(_SSE3);
G729_DECLARE_LAG_SELECT_VARIANTS(_SSSE3);
G729_DECLARE_LAG_SELECT_VARIANTS(_SSE41);
G729_DECLARE_LAG_SELECT_VARIANTS(_AVX);
// The 40-sample update of the filtered excitation with its shift built in
// (13 with scaling 1, 15 with scaling 3): G729ExcitationUpdate(h, s, 40, e,
// shift, shift - 12), eight samples a step. SSE4.1 and AVX blocks only;
// nothing calls them (the normalised correlation takes shifts 12 and 14).
void G729ExcitationUpdate40Shift13_SSE41(const int16_t* h, int16_t* s, int32_t e);
void G729ExcitationUpdate40Shift15_SSE41(const int16_t* h, int16_t* s, int32_t e);
void G729ExcitationUpdate40Shift13_AVX(const int16_t* h, int16_t* s, int32_t e);
void G729ExcitationUpdate40Shift15_AVX(const int16_t* h, int16_t* s, int32_t e);
// The interpolation of the normalised correlation: one body for SSE2 and
// SSE3, one for SSSE3 and up (eight products by one multiply-add).
int16_t G729InterpolateCorrelation_SSE2(const int16_t* p, int32_t f);
int16_t G729InterpolateCorrelation_SSSE3(const int16_t* p, int32_t f);

using G729NormalizedCorrelationFn = PrimitiveStatus (*)(const int16_t*, const int16_t*,
                                                        const int16_t*, int32_t, int32_t, int16_t*,
                                                        int32_t);
inline constexpr G729NormalizedCorrelationFn kNormalizedCorrelationBuilds[kDispatchSlots] = {
    &G729NormalizedCorrelation,       &G729NormalizedCorrelation_SSE2,
    &G729NormalizedCorrelation_SSE3,  &G729NormalizedCorrelation_SSSE3,
    &G729NormalizedCorrelation_SSE41, &G729NormalizedCorrelation_AVX};
using G729ClosedLoopLagSelectFn = void (*)(const int16_t*, int32_t, int32_t, int32_t, int32_t*,
                                           int32_t*);
inline constexpr G729ClosedLoopLagSelectFn kClosedLoopLagSelectBuilds[kDispatchSlots] = {
    &G729ClosedLoopLagSelect,       &G729ClosedLoopLagSelect_SSE2,
    &G729ClosedLoopLagSelect_SSE3,  &G729ClosedLoopLagSelect_SSSE3,
    &G729ClosedLoopLagSelect_SSE41, &G729ClosedLoopLagSelect_AVX};
using G729RestrictedLagSelectFn = void (*)(const int16_t*, int32_t, int32_t, int32_t*, int32_t*);
inline constexpr G729RestrictedLagSelectFn kRestrictedLagSelectBuilds[kDispatchSlots] = {
    &G729RestrictedLagSelect,       &G729RestrictedLagSelect_SSE2,
    &G729RestrictedLagSelect_SSE3,  &G729RestrictedLagSelect_SSSE3,
    &G729RestrictedLagSelect_SSE41, &G729RestrictedLagSelect_AVX};

}  // namespace g729

#endif  // CODEC_G729_KERNELS_CLOSED_LOOP_VARIANTS_H_
