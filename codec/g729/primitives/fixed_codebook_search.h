// Searches of the G.729 4-pulse algebraic (fixed) codebook: the depth-first
// search of the full-complexity coder with its fourth-pulse budget, and the
// reduced-complexity search of the Annex A coder.
//
// Both take the backward-filtered target d (G729CorrelateTarget) and the
// correlation matrix (G729CodebookCorrMatrix) of the subframe; they shift and
// sign-weight the matrix in place, so a matrix serves one search only. They
// write the code vector (40 samples, four pulses of +8191 or -8192, Q13) and
// the codebook words. On a negative status nothing is written (the matrix is
// untouched). Re-entrant; codec code calls the `_Dispatch` entries.
#ifndef CODEC_G729_PRIMITIVES_FIXED_CODEBOOK_SEARCH_H_
#define CODEC_G729_PRIMITIVES_FIXED_CODEBOOK_SEARCH_H_

#include <cstdint>

#include "codec/g729/dispatch.h"
#include "codec/g729/primitives/excitation_types.h"
#include "codec/g729/status.h"

namespace g729 {

// budget: the encoder's word of fourth-pulse passes, carried from the first
// to the second subframe of a frame; subframe: 0 for the first subframe
// (starts 105 passes), 40 for the second (75 plus what the first left).
// Statuses: -8 (d, rr, code, budget or indices null, in that order), -7 (the
// subframe value, as 16 bits, negative), else 0.
PrimitiveStatus G729FixedCodebookSearch(const int16_t* d, G729CorrelationMatrix* rr, int16_t* code,
                                        G729CodebookIndices* indices, int16_t* budget,
                                        int32_t subframe);

// Statuses: -8 (d, rr, code or indices null, in that order), else 0. Even a
// degenerate matrix that lets no candidate win gives four pulses inside
// their tracks and words that decode to the same code vector.
PrimitiveStatus G729FixedCodebookSearchReduced(const int16_t* d, G729CorrelationMatrix* rr,
                                               int16_t* code, G729CodebookIndices* indices);

// Pulse positions (0..39) encoded by a position word: tracks 0, 1, 2 and the
// fourth pulse (track 3 or 4).
void G729DecodePulsePositions(int16_t positions, int32_t out[4]);

G729_DECLARE_DISPATCH(G729FixedCodebookSearch);
G729_DECLARE_DISPATCH(G729FixedCodebookSearchReduced);

}  // namespace g729

#endif  // CODEC_G729_PRIMITIVES_FIXED_CODEBOOK_SEARCH_H_
