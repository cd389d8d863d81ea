// Processor builds (SSE2 ... AVX) of the full-rate algebraic codebook search
// kernel, one per source file x86/full_search_<level>.cpp: the focused search
// of full_search_core.h over vector steps, with the same code vector, indices,
// budget and weighted matrix as G729FixedCodebookSearchKernel for every input.
// The search entry of a slot calls its slot's build
// (kFixedCodebookSearchKernelBuilds).
#ifndef CODEC_G729_KERNELS_FULL_SEARCH_VARIANTS_H_
#define CODEC_G729_KERNELS_FULL_SEARCH_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/codebook_kernels.h"

namespace g729 {

#define G729_DECLARE_FULL_SEARCH_VARIANTS(S)                                                    \
  void G729FixedCodebookSearchKernel##S(const int16_t* d, int32_t* rr, int16_t* code,           \
                                        int16_t* budget, bool firstSubframe,                    \
                                        G729CodebookIndices* indices)

G729_DECLARE_FULL_SEARCH_VARIANTS(_SSE2);
G729_DECLARE_FULL_SEARCH_VARIANTS(_SSE3);
G729_DECLARE_FULL_SEARCH_VARIANTS(_SSSE3);
G729_DECLARE_FULL_SEARCH_VARIANTS(_SSE41);
G729_DECLARE_FULL_SEARCH_VARIANTS(_AVX);

using G729FixedCodebookSearchKernelFn = void (*)(const int16_t*, int32_t*, int16_t*, int16_t*, bool,
                                                 G729CodebookIndices*);
inline constexpr G729FixedCodebookSearchKernelFn kFixedCodebookSearchKernelBuilds[kDispatchSlots] = {
    &G729FixedCodebookSearchKernel,       &G729FixedCodebookSearchKernel_SSE2,
    &G729FixedCodebookSearchKernel_SSE3,  &G729FixedCodebookSearchKernel_SSSE3,
    &G729FixedCodebookSearchKernel_SSE41, &G729FixedCodebookSearchKernel_AVX};

}  // namespace g729

#endif  // CODEC_G729_KERNELS_FULL_SEARCH_VARIANTS_H_
