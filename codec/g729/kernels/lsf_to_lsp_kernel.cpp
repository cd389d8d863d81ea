// Cosine of a normalised frequency by table lookup with linear interpolation.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

PrimitiveStatus G729LsfToLspKernel(const int16_t* slope, int32_t shift, const int16_t* freq,
                                   int16_t* lsp) {
  for (int32_t i = 0; i < kLpcOrder; ++i) {
    const int32_t f = freq[i];
    if (f < 0) return StatusDomainError;
    int32_t k = f >> 8;
    if (k > kCosineTableSize - 1) k = kCosineTableSize - 1;
    const int32_t offset = f & 0xFF;
    lsp[i] = Wrap16(G729CosineTable[k] + ShrArith32(offset * slope[k], shift));
  }
  return StatusOk;
}

}  // namespace g729
