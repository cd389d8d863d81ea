// Correlations that prepare the G.729 algebraic codebook search of a
// subframe: the target filtered backwards through the impulse response, and
// the pulse-pair correlation matrix of the impulse response.
//
// Stateless and re-entrant; all arrays are the caller's. On a negative
// status nothing is written. Codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_CODEBOOK_CORRELATION_H_
#define CODEC_G729_PRIMITIVES_CODEBOOK_CORRELATION_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

// d[i] = 2*sum_j x[i+j]*h[j] (j < len-i, wrapping), shifted right by
// 18 - min(Norm32(max |.|), 16) and kept to 16 bits: every d lies in
// -8192..8191. Statuses: -8 (h, x or d null, in that order), -6 (len < 1),
// else 0.
PrimitiveStatus G729CorrelateTarget(const int16_t* h, const int16_t* x, int32_t len, int16_t* d);

// Scales the 40-sample response h for precision (zeroed when its energy is
// below 32768, halved when the energy exceeds 32000 * 32768, else shifted
// left by (Norm32(energy) - 1) / 2) and fills all 616 entries of rr with the
// wrapping 32-bit correlations of the scaled response.
// Statuses: -8 (h, then rr null), else 0.
PrimitiveStatus G729CodebookCorrMatrix(const int16_t* h, G729CorrelationMatrix* rr);

G729_DECLARE_DISPATCH(G729CorrelateTarget);
G729_DECLARE_DISPATCH(G729CodebookCorrMatrix);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_CODEBOOK_CORRELATION_H_
