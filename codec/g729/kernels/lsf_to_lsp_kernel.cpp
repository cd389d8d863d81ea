// Cosine of a normalised frequency by table lookup with linear interpolation.
#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/lsp_conversion_variants.h"
#include "codec/g729/tables_lsp.h"

namespace g729 {

PrimitiveStatus G729LsfToLspKernel(const int16_t* slope, int32_t shift, const int16_t* freq,
                                   int16_t* lsp) {
  return LsfToLspKernelBody(slope, shift, freq, lsp);
}

}  // namespace g729
