// One processor level of the comfort-noise LSF quantiser's steps: the scalar
// sources of primitives/sid_lsf_variants.h compiled with this level's flag,
// the first-stage residuals taken by this level's subtraction and the
// smallest scores found by this level's minimum search. Included once by each
// sid_lsf_<level>.cpp, which defines G729_SIMD_LEVEL (1 SSE2 ... 5 AVX) and
// G729_SIMD_SUFFIX.
#include <cstdint>

#include "codec/g729/primitives/sid_lsf_variants.h"
#include "codec/g729/vector/vector_ops_variants.h"

#include "codec/g729/x86/simd_level.h"

namespace g729 {

namespace {

// The level's subtraction: SSE2 and SSE3 have their own bodies, the SSSE3
// body serves the levels above it.
#if G729_SIMD_LEVEL >= 3
constexpr SidSubFn kLevelSub = &VecSub16_SSSE3;
#else
constexpr SidSubFn kLevelSub = &G729_V(VecSub16);
#endif

}  // namespace

G729_SIMD_ENTRY void G729_V(G729SidLsfWeights)(const int16_t* lsf, int16_t* w) {
  SidLsfWeightsBody(lsf, w);
}

G729_SIMD_ENTRY void G729_V(G729SidLsfStage1Search)(const int16_t (*target)[kLpcOrder],
                                                    SidCandidate* candidates) {
  SidLsfStage1Body<&G729_V(VecMinIndex16), kLevelSub>(target, candidates);
}

G729_SIMD_ENTRY void G729_V(G729SidLsfStage2Search)(const SidCandidate* candidates,
                                                    const int16_t* w, int16_t* chosen,
                                                    int16_t* second) {
  SidLsfStage2Body<&G729_V(VecMinIndex16)>(candidates, w, chosen, second);
}

}  // namespace g729
