// LPC to LSP conversion by root search, full (60-interval grid, 4 bisections)
// and reduced complexity (50-interval grid, 2 bisections). When the search
// cannot find all ten roots the previous frame's pairs stand in.
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/kernels/lsp_search_variants.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

// The body of every slot: the slot's polynomials and evaluation of the grid
// points.
template <int32_t kSlot>
PrimitiveStatus LpcToLspAt(const int16_t* A, const int16_t* oldLsp, int16_t* lsp,
                           int32_t intervals, int32_t bisections, int32_t grid) {
  if (A == nullptr || oldLsp == nullptr || lsp == nullptr) return StatusNullPointer;
  // Roots go to a local vector so that a failed search leaves no partial result
  // behind even when lsp and oldLsp are the same array.
  int16_t roots[kLpcOrder];
  const int32_t n = G729LspRootSearchWith(
      intervals, bisections, grid, A, roots, 12,
      kSlot == kSlotGeneric ? nullptr : kChebyshevValuesBuilds[kSlot],
      kLspPolynomialsBuilds[kSlot]);
  VecCopy16_Dispatch.CallSlot(kSlot, n < kLpcOrder ? oldLsp : roots, lsp, kLpcOrder);
  return StatusOk;
}

template <int32_t kSlot>
PrimitiveStatus LpcToLspFullAt(const int16_t* A, const int16_t* oldLsp, int16_t* lsp) {
  return LpcToLspAt<kSlot>(A, oldLsp, lsp, 60, 4, 0);
}

template <int32_t kSlot>
PrimitiveStatus LpcToLspReducedAt(const int16_t* A, const int16_t* oldLsp, int16_t* lsp) {
  return LpcToLspAt<kSlot>(A, oldLsp, lsp, 50, 2, 1);
}

}  // namespace

PrimitiveStatus G729LpcToLsp(const int16_t* A, const int16_t* oldLsp, int16_t* lsp) {
  return LpcToLspFullAt<kSlotGeneric>(A, oldLsp, lsp);
}

PrimitiveStatus G729LpcToLspReduced(const int16_t* A, const int16_t* oldLsp, int16_t* lsp) {
  return LpcToLspReducedAt<kSlotGeneric>(A, oldLsp, lsp);
}

G729_DISPATCH_ROW(G729LpcToLsp, G729LpcToLsp, LpcToLspFullAt<kSlotSse2>, LpcToLspFullAt<kSlotSse3>,
                  LpcToLspFullAt<kSlotSsse3>, LpcToLspFullAt<kSlotSse41>, LpcToLspFullAt<kSlotAvx>);
G729_DISPATCH_ROW(G729LpcToLspReduced, G729LpcToLspReduced, LpcToLspReducedAt<kSlotSse2>,
                  LpcToLspReducedAt<kSlotSse3>, LpcToLspReducedAt<kSlotSsse3>,
                  LpcToLspReducedAt<kSlotSse41>, LpcToLspReducedAt<kSlotAvx>);

}  // namespace g729
