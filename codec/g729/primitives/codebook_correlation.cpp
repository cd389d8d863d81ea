/*
 * Builds the two inputs of the codebook search by checking the arguments, preparing the scale and
 * handing the sums to a kernel. Each operation is one template on the slot number, so the checks
 * and the scaling choice are the same in each build and only the primitives and kernels differ.
 * The public functions are the generic instances, and the dispatch rows list them ahead of the
 * processor ones.
 */
#include "codec/g729/primitives/codebook_correlation.h"

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/codebook_kernels.h"
#include "codec/g729/kernels/correlation_kernels_variants.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

// The body of every slot: the slot's build of the correlation kernel.
template <int32_t kSlot>
PrimitiveStatus CorrelateTargetAt(const int16_t* h, const int16_t* x, int32_t len, int16_t* d) {
  if (h == nullptr || x == nullptr || d == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadLength;
  int32_t scale = 2;
  kCorrelateTargetKernelBuilds[kSlot](h, x, d, len, &scale);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729CorrelateTarget(const int16_t* h, const int16_t* x, int32_t len, int16_t* d) {
  return CorrelateTargetAt<kSlotGeneric>(h, x, len, d);
}

namespace {

// The body of every slot: the slot's vector primitives and matrix kernel.
template <int32_t kSlot>
PrimitiveStatus CodebookCorrMatrixAt(const int16_t* h, G729CorrelationMatrix* rr) {
  if (h == nullptr || rr == nullptr) return StatusNullPointer;
  constexpr int32_t kLen = kG729SubframeLength;
  int32_t energy = 0;
  VecDotProduct16_Dispatch.CallSlot(kSlot, h, h, kLen, &energy, 0);
  alignas(32) int16_t scaled[kLen];
  // A saturated energy gives 65535 here and so takes the halving branch.
  const int32_t e = energy >> 15;
  if (e <= 0) {
    VecZero16_Dispatch.CallSlot(kSlot, scaled, kLen);
  } else if (e > 32000) {
    VecShiftRight16_Dispatch.CallSlot(kSlot, h, 1, scaled, kLen);
  } else {
    // For h[0] = 1000 the energy is 1000000, Norm32 is 11 and the shift is 5. Energies reaching
    // this branch are at most 1048608767, below 2^30, so Norm32 is at least 1 and the shift is not
    // negative. The scaled energy also stays below 2^30.
    VecShiftLeft16_Dispatch.CallSlot(kSlot, h, (Norm32(energy) - 1) >> 1, scaled, kLen);
  }
  kCodebookCorrMatrixKernelBuilds[kSlot](scaled, rr->value);
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729CodebookCorrMatrix(const int16_t* h, G729CorrelationMatrix* rr) {
  return CodebookCorrMatrixAt<kSlotGeneric>(h, rr);
}

G729_DISPATCH_ROW(G729CorrelateTarget, G729CorrelateTarget, CorrelateTargetAt<kSlotSse2>,
                  CorrelateTargetAt<kSlotSse3>, CorrelateTargetAt<kSlotSsse3>,
                  CorrelateTargetAt<kSlotSse41>, CorrelateTargetAt<kSlotAvx>);
G729_DISPATCH_ROW(G729CodebookCorrMatrix, G729CodebookCorrMatrix, CodebookCorrMatrixAt<kSlotSse2>,
                  CodebookCorrMatrixAt<kSlotSse3>, CodebookCorrMatrixAt<kSlotSsse3>,
                  CodebookCorrMatrixAt<kSlotSse41>, CodebookCorrMatrixAt<kSlotAvx>);

}  // namespace g729
