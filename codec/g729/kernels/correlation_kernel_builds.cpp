// Per-slot tables of the correlation kernel builds.
#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/lag_max_correlation.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/pitch_kernels.h"

namespace g729 {

// Pastes the level suffixes onto one kernel name, generic first, so that the place in the list is
// the dispatch slot. The order must match the slot numbering: the entries of a table share one
// type, so a swapped pair still compiles. Fewer names than kDispatchSlots would leave null
// pointers at the end.
#define G729_KERNEL_BUILDS(name) \
  { &name, &name##_SSE2, &name##_SSE3, &name##_SSSE3, &name##_SSE41, &name##_AVX }

// The extern declarations in correlation_kernels_variants.h give these const tables external
// linkage; without them each would be local to this source file.
const AutocorrelationLagsFn kAutocorrelationLagsBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729AutocorrelationLags);
const LagMaxCorrelationFn kLagMaxCorrelationBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729LagMaxCorrelation);
const OpenLoopSectionSearchFn kOpenLoopSectionSearchBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729OpenLoopSectionSearch);
const DecimatedDotProductFn kDecimatedDotProductBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729DecimatedDotProduct);
const ClosedLoopPitchReducedKernelFn kClosedLoopPitchReducedKernelBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729ClosedLoopPitchReducedKernel);
const CorrelateTargetKernelFn kCorrelateTargetKernelBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729CorrelateTargetKernel);
const SignCorrectRrFn kSignCorrectRrBuilds[kDispatchSlots] = G729_KERNEL_BUILDS(G729SignCorrectRr);
const ConvolveFn kConvolveBuilds[kDispatchSlots] = G729_KERNEL_BUILDS(G729Convolve);
const CodebookCorrMatrixKernelFn kCodebookCorrMatrixKernelBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729CodebookCorrMatrixKernel);
const G729ReducedBlockScanFn kReducedBlockScanBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729ReducedBlockScan);
const FixedCodebookSearchReducedKernelFn kFixedCodebookSearchReducedKernelBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729FixedCodebookSearchReducedKernel);
// Same function type as the table above, but these builds shift the matrix right by 15 themselves,
// so a matrix already shifted belongs to the other table.
const FixedCodebookSearchReducedKernelFn kFixedCodebookSearchReducedRawKernelBuilds[kDispatchSlots] =
    G729_KERNEL_BUILDS(G729FixedCodebookSearchReducedRawKernel);

#undef G729_KERNEL_BUILDS

}  // namespace g729
