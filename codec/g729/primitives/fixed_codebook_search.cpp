/*
 * Wraps the two pulse searches around their per-slot kernels. Each search has one template body
 * that checks its arguments, sees to the 15-bit right shift of the correlation matrix and calls
 * the kernel of its slot. The public functions are the generic instantiations, and the dispatch
 * rows at the end list these beside the processor ones. Arguments are checked before the matrix is
 * touched, because the shift is done in place and cannot be undone.
 */
#include "codec/g729/primitives/fixed_codebook_search.h"

#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/kernels/full_search_variants.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/vector/vector_ops.h"
#include "codec/g729/vector/vector_ops_variants.h"

namespace g729 {

namespace {

// The matrix shift of each slot.
using ShiftRight32Fn = PrimitiveStatus (*)(int32_t, int32_t*, int32_t);
// Indexed by slot number, so the entries must stay in slot order; a misplaced one would run
// instructions of another processor level.
constexpr ShiftRight32Fn kShiftRight32Builds[kDispatchSlots] = {
    &VecShiftRight32InPlace,       &VecShiftRight32InPlace_SSE2,  &VecShiftRight32InPlace_SSE3,
    &VecShiftRight32InPlace_SSSE3, &VecShiftRight32InPlace_SSE41, &VecShiftRight32InPlace_AVX};

// The body of every slot: the matrix shift and the search (with its sign
// folding and block scans); the processor builds shift the matrix in the
// same pass as they fold the signs.
template <int32_t kSlot>
PrimitiveStatus FixedCodebookSearchReducedAt(const int16_t* d, G729CorrelationMatrix* rr,
                                             int16_t* code, G729CodebookIndices* indices) {
  if (d == nullptr || rr == nullptr || code == nullptr || indices == nullptr) {
    return StatusNullPointer;
  }
  // The raw kernels take the matrix unshifted and scale it themselves. Shifting it here for them
  // as well would drop another 15 bits.
  if (kSlot == kSlotGeneric) {
    kShiftRight32Builds[kSlot](15, rr->value, kG729CorrelationMatrixSize);
    kFixedCodebookSearchReducedKernelBuilds[kSlot](d, rr->value, code, indices);
  } else {
    kFixedCodebookSearchReducedRawKernelBuilds[kSlot](d, rr->value, code, indices);
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729FixedCodebookSearchReduced(const int16_t* d, G729CorrelationMatrix* rr,
                                               int16_t* code, G729CodebookIndices* indices) {
  return FixedCodebookSearchReducedAt<kSlotGeneric>(d, rr, code, indices);
}

namespace {

// The body of every slot of the full-rate search: the slot's matrix shift
// and search kernel.
template <int32_t kSlot>
PrimitiveStatus FixedCodebookSearchAt(const int16_t* d, G729CorrelationMatrix* rr, int16_t* code,
                                      G729CodebookIndices* indices, int16_t* budget,
                                      int32_t subframe) {
  if (d == nullptr || rr == nullptr || code == nullptr || budget == nullptr || indices == nullptr) {
    return StatusNullPointer;
  }
  // Only the low 16 bits count: 0x10028 is taken as 40, while 65535 becomes -1 and is refused.
  const int16_t sub = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(subframe)));
  if (sub < 0) return StatusRangeError;
  kShiftRight32Builds[kSlot](15, rr->value, kG729CorrelationMatrixSize);
  // The kernel learns only whether this is the first subframe, so 40 and any other positive value
  // act alike.
  kFixedCodebookSearchKernelBuilds[kSlot](d, rr->value, code, budget, sub == 0, indices);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729FixedCodebookSearch(const int16_t* d, G729CorrelationMatrix* rr, int16_t* code,
                                        G729CodebookIndices* indices, int16_t* budget,
                                        int32_t subframe) {
  return FixedCodebookSearchAt<kSlotGeneric>(d, rr, code, indices, budget, subframe);
}

// The word 1234 is 2 + 8*2 + 64*3 + 512*2, which gives positions 10, 11, 17 and 8.
void G729DecodePulsePositions(int16_t positions, int32_t out[4]) {
  const int32_t w = static_cast<uint16_t>(positions);
  out[0] = 5 * (w & 7);
  out[1] = 5 * ((w >> 3) & 7) + 1;
  out[2] = 5 * ((w >> 6) & 7) + 2;
  // The low bit of i3 chooses track 3 or 4 and the upper three bits the index: i3 = 3 gives 5 + 3
  // + 1 = 9.
  const int32_t i3 = (w >> 9) & 15;
  out[3] = 5 * (i3 >> 1) + 3 + (i3 & 1);
}

G729_DISPATCH_ROW(G729FixedCodebookSearch, G729FixedCodebookSearch,
                  FixedCodebookSearchAt<kSlotSse2>, FixedCodebookSearchAt<kSlotSse3>,
                  FixedCodebookSearchAt<kSlotSsse3>, FixedCodebookSearchAt<kSlotSse41>,
                  FixedCodebookSearchAt<kSlotAvx>);
G729_DISPATCH_ROW(G729FixedCodebookSearchReduced, G729FixedCodebookSearchReduced,
                  FixedCodebookSearchReducedAt<kSlotSse2>, FixedCodebookSearchReducedAt<kSlotSse3>,
                  FixedCodebookSearchReducedAt<kSlotSsse3>, FixedCodebookSearchReducedAt<kSlotSse41>,
                  FixedCodebookSearchReducedAt<kSlotAvx>);

}  // namespace g729
