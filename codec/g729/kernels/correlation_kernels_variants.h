// Processor builds (SSE2 ... AVX) of the correlation kernels on the G.729A
// road: the autocorrelation lags, the lag maximum-correlation search, the
// open-loop section search on every second sample, the decimated dot
// product, the integer-lag search of the reduced closed-loop pitch search,
// the target correlation and the sign correction of the codebook searches and
// the convolution of the pitch-gain computation and the pulse correlation
// matrix. One set per source file
// correlation_kernels_<level>.cpp.
//
// Every build gives exactly the generic kernel's outputs and status for every
// input: the wrapping sums are formed modulo 2^32 (any order gives the same
// value) and the exact sums in 64 bits, so nothing differs at the extremes.
// A G.729 primitive of a processor level calls the build of its own level;
// the k...Builds tables list the builds by dispatch slot (slot 0 is the
// generic kernel). Pure functions; any thread.
#ifndef CODEC_G729_KERNELS_CORRELATION_KERNELS_VARIANTS_H_
#define CODEC_G729_KERNELS_CORRELATION_KERNELS_VARIANTS_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/status.h"

namespace g729 {

// Same contracts as the generic kernels: G729AutocorrelationLags
// (lpc_lsp_kernels.h), G729LagMaxCorrelation (lag_max_correlation.h),
// G729OpenLoopSectionSearch, G729DecimatedDotProduct and
// G729ClosedLoopPitchReducedKernel (pitch_kernels.h), G729CorrelateTargetKernel
// G729SignCorrectRr and G729CodebookCorrMatrixKernel (codebook_kernels.h),
// G729Convolve (pitch_kernels.h), G729ReducedBlockScan,
// G729FixedCodebookSearchReducedKernel and G729FixedCodebookSearchReducedRawKernel
// (codebook_kernels.h).
#define G729_DECLARE_CORRELATION_VARIANTS(S)                                                     \
  void G729AutocorrelationLags##S(const int16_t* x, int32_t n, int32_t* out, int32_t count,      \
                                  int32_t shift, int32_t lagStart);                              \
  PrimitiveStatus G729LagMaxCorrelation##S(const int16_t* x, int32_t len, int32_t lagMin,        \
                                           int32_t lagMax, int32_t* maxOut, int32_t* lagOut);    \
  void G729OpenLoopSectionSearch##S(const int16_t* s, int32_t lagMin, int32_t lagEnd,            \
                                    int32_t step, int32_t* maxCorr, int32_t* bestLag);           \
  PrimitiveStatus G729DecimatedDotProduct##S(const int16_t* x, const int16_t* y, int32_t count,  \
                                             int32_t* result);                                   \
  void G729ClosedLoopPitchReducedKernel##S(const int16_t* x, const int16_t* exc, int32_t count,  \
                                           int32_t lagMin, int32_t lagMax, int32_t* maxCorr,     \
                                           int32_t* bestLag);                                    \
  void G729CorrelateTargetKernel##S(const int16_t* h, const int16_t* x, int16_t* d, int32_t len, \
                                    int32_t* scale);                                             \
  void G729SignCorrectRr##S(const int32_t* sign, const int32_t* signInv, int32_t* rrCross);       \
  PrimitiveStatus G729Convolve##S(const int16_t* x, const int16_t* h, int16_t* y, int32_t length, \
                                  int32_t shift);                                                \
  void G729CodebookCorrMatrixKernel##S(const int16_t* h, int32_t* rr);                           \
  bool G729ReducedBlockScan##S(const int32_t* s1, const uint32_t* e1, const int32_t* cross,      \
                               const int32_t* ev, const int32_t* inner, int32_t* bestCorr,       \
                               int32_t* bestEnergy, int32_t* outer, int32_t* innerIndex);     \
  void G729FixedCodebookSearchReducedKernel##S(const int16_t* d, int32_t* rr, int16_t* code,     \
                                               G729CodebookIndices* indices);                    \
  void G729FixedCodebookSearchReducedRawKernel##S(const int16_t* d, int32_t* rr, int16_t* code,  \
                                                  G729CodebookIndices* indices)

G729_DECLARE_CORRELATION_VARIANTS(_SSE2);
G729_DECLARE_CORRELATION_VARIANTS(_SSE3);
G729_DECLARE_CORRELATION_VARIANTS(_SSSE3);
G729_DECLARE_CORRELATION_VARIANTS(_SSE41);
G729_DECLARE_CORRELATION_VARIANTS(_AVX);

using AutocorrelationLagsFn = void (*)(const int16_t*, int32_t, int32_t*, int32_t, int32_t,
                                       int32_t);
using LagMaxCorrelationFn = PrimitiveStatus (*)(const int16_t*, int32_t, int32_t, int32_t,
                                                int32_t*, int32_t*);
using OpenLoopSectionSearchFn = void (*)(const int16_t*, int32_t, int32_t, int32_t, int32_t*,
                                         int32_t*);
using DecimatedDotProductFn = PrimitiveStatus (*)(const int16_t*, const int16_t*, int32_t,
                                                  int32_t*);
using ClosedLoopPitchReducedKernelFn = void (*)(const int16_t*, const int16_t*, int32_t, int32_t,
                                                int32_t, int32_t*, int32_t*);
using CorrelateTargetKernelFn = void (*)(const int16_t*, const int16_t*, int16_t*, int32_t,
                                         int32_t*);
using SignCorrectRrFn = void (*)(const int32_t*, const int32_t*, int32_t*);
using ConvolveFn = PrimitiveStatus (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);
using CodebookCorrMatrixKernelFn = void (*)(const int16_t*, int32_t*);
using FixedCodebookSearchReducedKernelFn = void (*)(const int16_t*, int32_t*, int16_t*,
                                                    G729CodebookIndices*);

// Build of each kernel per dispatch slot.
extern const AutocorrelationLagsFn kAutocorrelationLagsBuilds[kDispatchSlots];
extern const LagMaxCorrelationFn kLagMaxCorrelationBuilds[kDispatchSlots];
extern const OpenLoopSectionSearchFn kOpenLoopSectionSearchBuilds[kDispatchSlots];
extern const DecimatedDotProductFn kDecimatedDotProductBuilds[kDispatchSlots];
extern const ClosedLoopPitchReducedKernelFn kClosedLoopPitchReducedKernelBuilds[kDispatchSlots];
extern const CorrelateTargetKernelFn kCorrelateTargetKernelBuilds[kDispatchSlots];
extern const SignCorrectRrFn kSignCorrectRrBuilds[kDispatchSlots];
extern const ConvolveFn kConvolveBuilds[kDispatchSlots];
extern const CodebookCorrMatrixKernelFn kCodebookCorrMatrixKernelBuilds[kDispatchSlots];
extern const G729ReducedBlockScanFn kReducedBlockScanBuilds[kDispatchSlots];
extern const FixedCodebookSearchReducedKernelFn kFixedCodebookSearchReducedKernelBuilds[kDispatchSlots];
extern const FixedCodebookSearchReducedKernelFn kFixedCodebookSearchReducedRawKernelBuilds[kDispatchSlots];

}  // namespace g729

#endif  // CODEC_G729_KERNELS_CORRELATION_KERNELS_VARIANTS_H_
