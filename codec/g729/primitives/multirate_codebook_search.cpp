/*
 * Picks the pulses of a subframe's fixed codebook, two in one search and ten or twelve in the
 * other, and binds the builds of both to their dispatch rows. The two-pulse search is a shared
 * template run on scalar operations. The five-track search correlates the target with the
 * response, scales the result to 16 bits by its track maxima, and hands it with the residual and
 * response to the slot's pair search, which fills the outputs.
 */
#include "codec/g729/primitives/multirate_codebook_search.h"

#include <bit>

#include "codec/g729/basic_ops.h"
#include "codec/g729/kernels/matrix_search_core.h"
#include "codec/g729/kernels/multirate_kernels.h"
#include "codec/g729/primitives/multirate_search_variants.h"
#include "codec/g729/primitives/tables_multirate.h"
#include "codec/g729/vector/vector_ops.h"

namespace g729 {
namespace {

constexpr int32_t kLen = 40;

}  // namespace

PrimitiveStatus G729FixedCodebookSearchMatrix(const int16_t* d, const int16_t* h, int16_t* code,
                                              int16_t* y, int16_t* sign, int16_t* index) {
  return G729FixedCodebookSearchMatrixWith<G729MatrixSearchScalarOps>(d, h, code, y, sign, index);
}

namespace {

// The body of every slot: the slot's backward correlation, rounding and
// track-pair search.
template <int32_t kSlot>
PrimitiveStatus FixedCodebookSearchTracksAt(int32_t flag, const int16_t* x, const int16_t* cn,
                                            const int16_t* h, int16_t* code, int16_t* y,
                                            int16_t* words) {
  if (x == nullptr || cn == nullptr || h == nullptr || code == nullptr || y == nullptr ||
      words == nullptr) {
    return StatusNullPointer;
  }
  int32_t d32[kLen];
  kBackwardCorrelationBuilds[kSlot](h, x, kLen, d32, 0);
  // Scale so that the sum of the five track maxima is at most about 2^14.
  uint32_t total = 5;
  for (int32_t t = 0; t < 5; ++t) {
    int32_t top = 0;
    for (int32_t i = t; i < kLen; i += 5) {
      // Negating the 32-bit minimum would overflow, so such a sample is left out of its track's
      // maximum.
      if (d32[i] == kMin32) continue;
      const int32_t a = d32[i] < 0 ? -d32[i] : d32[i];
      if (a > top) top = a;
    }
    total += static_cast<uint32_t>(top);
  }
  // A total in [2^k, 2^(k+1)) gives shift k - 13: 2^20 has 11 leading zeros, so it is shifted by 7
  // to 2^13. Silence leaves the starting 5, with 29 leading zeros, and a left shift of 11.
  const int32_t shift = 18 - std::countl_zero(total);
  int16_t d[kLen];
  kRoundShift32To16Builds[kSlot](d32, d, kLen, shift);
  if (static_cast<int16_t>(flag) == 0) {  // the flag is a 16-bit value
    kTrackPairSearch10Builds[kSlot](d, cn, h, code, y, words);
  } else {
    kTrackPairSearch12Builds[kSlot](d, cn, h, code, y, words);
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus G729FixedCodebookSearchTracks(int32_t flag, const int16_t* x, const int16_t* cn,
                                              const int16_t* h, int16_t* code, int16_t* y,
                                              int16_t* words) {
  return FixedCodebookSearchTracksAt<kSlotGeneric>(flag, x, cn, h, code, y, words);
}

// The template argument must name the slot of its place in the row, because the body indexes the
// kernel tables with it.
G729_DISPATCH_ROW(G729FixedCodebookSearchMatrix, G729FixedCodebookSearchMatrix,
                  G729FixedCodebookSearchMatrix_SSE2, G729FixedCodebookSearchMatrix_SSE3,
                  G729FixedCodebookSearchMatrix_SSSE3, G729FixedCodebookSearchMatrix_SSE41,
                  G729FixedCodebookSearchMatrix_AVX);
G729_DISPATCH_ROW(G729FixedCodebookSearchTracks, G729FixedCodebookSearchTracks,
                  FixedCodebookSearchTracksAt<kSlotSse2>, FixedCodebookSearchTracksAt<kSlotSse3>,
                  FixedCodebookSearchTracksAt<kSlotSsse3>, FixedCodebookSearchTracksAt<kSlotSse41>,
                  FixedCodebookSearchTracksAt<kSlotAvx>);

}  // namespace g729
