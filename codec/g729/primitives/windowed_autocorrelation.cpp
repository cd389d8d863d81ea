/*
 * Windows 145 samples and correlates them at 31 lags in two blocks: 80 older samples feed a memory
 * that decays from call to call, while the newest 35 count for the current result alone. One
 * template holds the arithmetic and its slot number picks the lag kernel, so the public function
 * and the dispatch rows take the same steps. The memory is read before it is updated, so it has to
 * be cleared before the first frame, and frames have to come in order.
 */
#include "codec/g729/primitives/windowed_autocorrelation.h"

#include <cstring>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lag_correlation_variants.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {

namespace {

// The body of every slot: the slot's lag correlations.
template <int32_t kSlot>
PrimitiveStatus WindowedAutocorrelationAt(const int16_t* x, int32_t* r,
                                          G729AutocorrelationMemory* memory) {
  if (x == nullptr || r == nullptr || memory == nullptr) return StatusNullPointer;
  constexpr int32_t kLags = kG729WindowedAutocorrelationLags;
  alignas(16) int16_t w[kG729WindowedAutocorrelationInput];
  VecMulShift16(x, G729HybridWindow, w, kG729WindowedAutocorrelationInput, 15);
  int32_t recursive[kLags];
  int32_t recent[kLags];
  // The kernel reads up to 30 samples before its pointer: lag 30 reaches w[0] from the first block
  // and w[80] from the second.
  kWindowedAutocorrelationKernelBuilds[kSlot](w + 30, 80, recursive, kLags);
  kWindowedAutocorrelationKernelBuilds[kSlot](w + 110, 35, recent, kLags);
  for (int32_t k = 0; k < kLags; ++k) {
    const int32_t m = memory->value[k];
    // The decay is 10368 / 32768, applied to the two halves apart so that 32 bits suffice. A
    // memory of 100000 splits into 1 and 17232, giving 2 * (10368 + 5452) = 31640.
    const int32_t decayed =
        2 * (SplitHigh(m) * kG729HybridWindowDecay + ((SplitLow(m) * kG729HybridWindowDecay) >> 15));
    memory->value[k] = AddSat32(decayed, recursive[k]);
    const int32_t sum = AddSat32(memory->value[k], recent[k]);
    // Only r is capped. The memory keeps the uncapped value, and the recent part never enters it;
    // negative sums pass unchanged.
    r[k] = sum > 0x3FFFFFFF ? 0x3FFFFFFF : sum;
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729WindowedAutocorrelation(const int16_t* x, int32_t* r,
                                            G729AutocorrelationMemory* memory) {
  return WindowedAutocorrelationAt<kSlotGeneric>(x, r, memory);
}

namespace {

// The body of every slot: the memory's 32-bit values cleared as 16-bit
// halves by the slot's zeroing.
template <int32_t kSlot>
PrimitiveStatus WindowedAutocorrelationInitAt(G729AutocorrelationMemory* memory) {
  if (memory == nullptr) return StatusNullPointer;
  constexpr int32_t kHalves = static_cast<int32_t>(sizeof(G729AutocorrelationMemory::value) / 2);
  int16_t halves[kHalves];
  // The 124 bytes are cleared as 62 halves in a local array and then copied, so the 32-bit values
  // are not accessed through a 16-bit pointer.
  VecZero16_Dispatch.CallSlot(kSlot, halves, kHalves);
  std::memcpy(memory->value, halves, sizeof(memory->value));
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729WindowedAutocorrelationInit(G729AutocorrelationMemory* memory) {
  return WindowedAutocorrelationInitAt<kSlotGeneric>(memory);
}

PrimitiveStatus G729WindowedAutocorrelationStateSize(int32_t* size) {
  if (size == nullptr) return StatusNullPointer;
  *size = static_cast<int32_t>(sizeof(G729AutocorrelationMemory));
  return StatusOk;
}

G729_DISPATCH_ROW(G729WindowedAutocorrelation, G729WindowedAutocorrelation,
                  WindowedAutocorrelationAt<kSlotSse2>, WindowedAutocorrelationAt<kSlotSse3>,
                  WindowedAutocorrelationAt<kSlotSsse3>, WindowedAutocorrelationAt<kSlotSse41>,
                  WindowedAutocorrelationAt<kSlotAvx>);
G729_DISPATCH_ROW(G729WindowedAutocorrelationInit, G729WindowedAutocorrelationInit,
                  WindowedAutocorrelationInitAt<kSlotSse2>, WindowedAutocorrelationInitAt<kSlotSse3>,
                  WindowedAutocorrelationInitAt<kSlotSsse3>,
                  WindowedAutocorrelationInitAt<kSlotSse41>, WindowedAutocorrelationInitAt<kSlotAvx>);
G729_DISPATCH_ROW_SAME(G729WindowedAutocorrelationStateSize, G729WindowedAutocorrelationStateSize);

}  // namespace g729
