// Fixed-codebook searches of the multi-rate encoder: the 11-bit two-pulse
// codebook of the 6.4 kbit/s mode and the ten- and twelve-pulse five-track
// codebooks of the 11.8 kbit/s mode. Stateless and re-entrant; all working
// storage lives in the call. Codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_MULTIRATE_CODEBOOK_SEARCH_H_
#define CODEC_G729_PRIMITIVES_MULTIRATE_CODEBOOK_SEARCH_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/status.h"

namespace g729 {

// Two-pulse search. d: backward-filtered target (40), h: impulse response
// (Q12, 40); writes code (40, pulses of +8191 / -8192), y (40, the filtered
// code vector), sign (bit 0 pulse A positive, bit 1 pulse B positive) and
// index (9 bits: 16 * Gray(B position index) + Gray(A position index)).
// Checks: d, h, code, y, sign or index null -8 (in that order).
PrimitiveStatus G729FixedCodebookSearchMatrix(const int16_t* d, const int16_t* h, int16_t* code,
                                              int16_t* y, int16_t* sign, int16_t* index);

// Five-track search. flag 0: ten pulses, five 7-bit words; any other flag:
// twelve pulses, words of 13, 10, 7, 7 and 7 bits. x: target, cn: residual
// after long-term prediction, h: impulse response (Q12), all 40 and only
// read; writes code (40, pulses of 4096), y (40) and words (5).
// Checks: x, cn, h, code, y or words null -8 (in that order).
PrimitiveStatus G729FixedCodebookSearchTracks(int32_t flag, const int16_t* x, const int16_t* cn,
                                              const int16_t* h, int16_t* code, int16_t* y,
                                              int16_t* words);

G729_DECLARE_DISPATCH(G729FixedCodebookSearchMatrix);
G729_DECLARE_DISPATCH(G729FixedCodebookSearchTracks);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_MULTIRATE_CODEBOOK_SEARCH_H_
